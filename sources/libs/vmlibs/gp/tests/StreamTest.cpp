// Typed values in both byte orders, and the memory storage that streams
// write into.

#include "vm/gp/MemoryStorage.h"
#include "vm/gp/Stream.h"

#include <gtest/gtest.h>

#include <string>

namespace VM::GP {
namespace {

// The first case expects little-endian readings, so it matches only where Stream::NativeByteOrder
// is little-endian. The second passes byte order 0, and its expected values take the most
// significant byte first.
constexpr std::int32_t LittleEndian = Stream::NativeByteOrder;
constexpr std::int32_t Swapped = 0;

// Eleven bytes, exactly 1 + 2 + 4 + 4 for the four reads below, so the last read ends on the final
// byte.
const unsigned char valueBytes[] = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B};

struct ReadCase {
    std::int32_t byteOrder;
    std::uint8_t u8;
    std::uint16_t u16;
    std::uint32_t u32;
    std::int32_t i32;
};

TEST(StreamTest, ReadsInBothByteOrders) {
    // Each read takes the next bytes. u8 is 0x01. u16 takes 02 03, giving 0x0302 in little-endian
    // order or 0x0203 swapped. u32 takes 04 to 07, and i32 takes 08 to 0B.
    const ReadCase cases[] = {
        {LittleEndian, 0x01, 0x0302, 0x07060504u, 0x0B0A0908},
        {Swapped, 0x01, 0x0203, 0x04050607u, 0x08090A0B},
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE("byte order " + std::to_string(c.byteOrder));
        MemoryStorage memory;
        memory.attach(static_cast<const void*>(valueBytes), sizeof valueBytes);
        Stream stream(&memory);
        stream.setByteOrder(c.byteOrder);
        EXPECT_EQ(stream.readUInt8(), c.u8);
        EXPECT_EQ(stream.readUInt16(), c.u16);
        EXPECT_EQ(stream.readUInt32(), c.u32);
        EXPECT_EQ(stream.readInt32(), c.i32);
        // Consuming every byte leaves the storage AtEnd, not Error, so reading exactly to the end
        // does not count as a failure.
        EXPECT_EQ(memory.state(), IStorage::AtEnd);
    }
}

TEST(StreamTest, SignedReadsKeepTheSign) {
    const unsigned char minusTwo[] = {0xFE, 0xFF, 0xFF, 0xFF};
    MemoryStorage memory;
    memory.attach(static_cast<const void*>(minusTwo), sizeof minusTwo);
    // No byte order is set, so the default applies, and FE FF FF FF must come back as -2 rather
    // than a large unsigned value.
    EXPECT_EQ(Stream(&memory).readInt32(), -2);
}

TEST(StreamTest, WritesInBothByteOrders) {
    struct Case {
        std::int32_t byteOrder;
        std::string bytes;
    } cases[] = {
        {LittleEndian, std::string("\x7F\x04\x03\x02\x01\xFE\xFF\xFF\xFF", 9)},
        {Swapped, std::string("\x7F\x01\x02\x03\x04\xFF\xFF\xFF\xFE", 9)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("byte order " + std::to_string(c.byteOrder));
        MemoryStorage memory;
        // An empty block with granularity 16, so it can grow to take the 9 bytes written below.
        ASSERT_TRUE(memory.create(0, 16, 0.0f));
        Stream stream(&memory);
        stream.setByteOrder(c.byteOrder);
        EXPECT_EQ(stream.writeUInt8(0x7F), 1u);
        EXPECT_EQ(stream.writeUInt32(0x01020304u), 4u);
        EXPECT_EQ(stream.writeInt32(-2), 4u);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(memory.data()), 9), c.bytes);

        // The stream reads at the storage's own position, so seeking the storage back to the start
        // lets the same stream read back what it wrote.
        memory.seek64(0, IStorage::FromStart);
        EXPECT_EQ(stream.readUInt8(), 0x7F);
        EXPECT_EQ(stream.readUInt32(), 0x01020304u);
        EXPECT_EQ(stream.readInt32(), -2);
    }
}

TEST(StreamTest, MissingBytesReadAsZero) {
    const unsigned char oneByte[] = {0xAB};
    MemoryStorage memory;
    memory.attach(static_cast<const void*>(oneByte), 1);
    Stream stream(&memory);
    EXPECT_EQ(stream.readUInt32(), 0xABu);
    // A short read keeps the byte it got and leaves the rest zero, giving 0xAB, and sets Error.
    // The next read then yields 0.
    EXPECT_EQ(memory.state(), IStorage::Error);
    EXPECT_EQ(stream.readUInt16(), 0u);

    // A Stream without storage reads 0 and reports 0 bytes written.
    Stream detached;
    EXPECT_EQ(detached.storage(), nullptr);
    EXPECT_EQ(detached.readUInt32(), 0u);
    EXPECT_EQ(detached.writeUInt32(1), 0u);
}

// With granularity 8, the 10 needed bytes round up to 16 even when a factor is set. A 3-byte block
// with factor 1.0 ends at 12, which is 3 doubled twice. A 1-byte block with factor 0.1 ends at
// exactly 10, and a block already 12 long keeps its size.
TEST(MemoryStorageTest, GrowsByGranularityOrFactor) {
    struct Case {
        const char* name;
        std::int64_t initialSize;
        std::int64_t granularity;
        float factor;
        std::int64_t grownSize;  // after writing 10 bytes at the start
    } cases[] = {
        {"granularity rounds up", 0, 8, 0.0f, 16},
        {"granularity wins over factor", 4, 8, 2.0f, 16},
        {"factor doubles", 3, 0, 1.0f, 12},
        {"a small factor still grows", 1, 0, 0.1f, 10},
        {"an empty block takes what it needs", 0, 0, 1.0f, 10},
        {"room enough stays", 12, 0, 0.0f, 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryStorage memory;
        ASSERT_TRUE(memory.create(c.initialSize, c.granularity, c.factor));
        EXPECT_EQ(memory.write("0123456789", 10), 10u);
        EXPECT_EQ(memory.size(), c.grownSize);
        EXPECT_EQ(memory.tell64(), 10);
        // Only a block of exactly 10 bytes is full after the write, which gives AtEnd; any spare
        // room leaves the state Ok.
        EXPECT_EQ(memory.state(), c.grownSize == 10 ? IStorage::AtEnd : IStorage::Ok);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(memory.data()), 10), "0123456789");
    }
}

// A borrowed buffer and a block created with no granularity and no factor both cannot grow. Of 6
// bytes written at position 2, only the 4 that fit are stored, and the state becomes Error.
TEST(MemoryStorageTest, BlocksThatCannotGrowTakeWhatFits) {
    char borrowed[6] = {};
    MemoryStorage attached;
    attached.attach(borrowed, sizeof borrowed, IStorage::AccessReadWrite);
    MemoryStorage noRule;
    noRule.create(6, 0, 0.0f);

    for (MemoryStorage* memory : {&attached, &noRule}) {
        memory->seek64(2, IStorage::FromStart);
        EXPECT_EQ(memory->write("abcdef", 6), 4u);
        EXPECT_EQ(memory->state(), IStorage::Error);
        EXPECT_EQ(memory->size(), 6);
        EXPECT_EQ(memory->tell64(), 6);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(memory->data()) + 2, 4), "abcd");
    }
    EXPECT_EQ(std::string(borrowed + 2, 4), "abcd");
}

// Filling the buffer exactly gives AtEnd, unlike the overflow above, which gives Error.
TEST(MemoryStorageTest, WritingToTheEndReachesAtEnd) {
    char borrowed[4] = {};
    MemoryStorage memory;
    memory.attach(borrowed, sizeof borrowed, IStorage::AccessReadWrite);
    EXPECT_EQ(memory.write("ab", 2), 2u);
    EXPECT_EQ(memory.state(), IStorage::Ok);
    EXPECT_EQ(memory.write("cd", 2), 2u);
    EXPECT_EQ(memory.state(), IStorage::AtEnd);
    EXPECT_EQ(std::string(borrowed, 4), "abcd");
}

}  // namespace
}  // namespace VM::GP
