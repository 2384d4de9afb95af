// The state table shared by file, memory and module-resource storages, run
// over the same ten bytes in each.

#include "TempFolder.h"

#include "vm/gp/FileStream.h"
#include "vm/gp/MemoryStorage.h"
#include "vm/gp/ResourceStream.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

namespace VM::GP {
namespace {

enum class Kind { File, Memory, Resource };

// Gives each instantiation a readable suffix in the test names.
const char* kindName(Kind kind) {
    switch (kind) {
    case Kind::File:
        return "file";
    case Kind::Memory:
        return "memory";
    case Kind::Resource:
        return "resource";
    }
    return "?";
}

const std::string tenBytes("\x00\x01\x02\x03\x04\x05\x06\x07\x08\x09", 10);

// One read-only storage over the ten bytes, with whatever owns it.
class TenByteStorage {
public:
    // Builds one storage over the same ten bytes for each kind: a file written to the temporary
    // folder and opened read-only without a lock, a MemoryStorage attached to tenBytes and wrapped
    // in a Stream, or resource 1 of type TTFd.
    TenByteStorage(Kind kind, const Testing::TempFolder& folder) {
        switch (kind) {
        case Kind::File: {
            auto stream = std::make_unique<FileStream>();
            stream->fileStorage().open(folder.write("ten.bin", tenBytes), IStorage::AccessRead, FileStorage::NoLock);
            m_owner = std::move(stream);
            break;
        }
        case Kind::Memory: {
            auto memory = std::make_unique<MemoryStorage>();
            memory->attach(static_cast<const void*>(tenBytes.data()), 10);
            m_owner = std::make_unique<Stream>(memory.get());
            m_memory = std::move(memory);
            break;
        }
        case Kind::Resource: {
            // The module's own copy of ten-bytes.bin.
            auto stream = std::make_unique<ResourceStream>();
            stream->open(nullptr, 1, "TTFd");
            m_owner = std::move(stream);
            break;
        }
        }
    }

    // Each kind returns its storage through the owning stream.
    IStorage& storage() { return *m_owner->storage(); }

private:
    // Declared before m_owner, so it is destroyed after the Stream that points at it (members are
    // destroyed in reverse order).
    std::unique_ptr<MemoryStorage> m_memory;
    std::unique_ptr<Stream> m_owner;
};

enum class Op { Read, Write, Seek, Seek32, Tell };

// Together, result and state are checked after every step.
struct Expect {
    std::int64_t result;  // count for reads and writes, position after seeks and tells
    std::int32_t state;
};

struct Step {
    Op op;
    std::int64_t argument;
    std::int32_t origin;
    Expect expect;
    // Used only when the kind is File; other kinds always use expect.
    std::optional<Expect> fileExpect;  // where stdio files differ
};

struct Case {
    const char* name;
    std::vector<Step> steps;
};

// Short aliases keep the state table on few lines.
constexpr std::int32_t Closed = IStorage::Closed;
constexpr std::int32_t Ok = IStorage::Ok;
constexpr std::int32_t AtEnd = IStorage::AtEnd;
constexpr std::int32_t Error = IStorage::Error;
constexpr std::int32_t Start = IStorage::FromStart;
constexpr std::int32_t Here = IStorage::FromPosition;
constexpr std::int32_t End = IStorage::FromEnd;

// Each case starts on a fresh storage at position 0. In the first case, two 4-byte reads reach
// position 8, the third read returns only 2 bytes and sets Error, and the seek to 0 from Start
// returns to Ok. The last case shows a refused write also sets Error, cleared again by an absolute
// seek.
const std::vector<Case> stateCases = {
    {"a short read is an error until an absolute seek",
     {{Op::Read, 4, 0, {4, Ok}, {}},
      {Op::Read, 4, 0, {4, Ok}, {}},
      {Op::Read, 4, 0, {2, Error}, {}},
      {Op::Seek, 0, Start, {0, Ok}, {}}}},
    // stdio sets its end indicator only when a read runs past the end.
    {"reading exactly to the end", {{Op::Read, 10, 0, {10, AtEnd}, Expect{10, Ok}}, {Op::Read, 1, 0, {0, Error}, {}}}},
    {"a relative seek is ignored in the error state",
     {{Op::Read, 11, 0, {10, Error}, {}},
      {Op::Seek, 1, Here, {10, Error}, {}},
      {Op::Read, 1, 0, {0, Error}, {}},
      {Op::Seek, 0, Start, {0, Ok}, {}},
      {Op::Seek, 3, Here, {3, Ok}, {}}}},
    {"relative seeks",
     {{Op::Read, 4, 0, {4, Ok}, {}},
      {Op::Seek, -2, Here, {2, Ok}, {}},
      {Op::Read, 3, 0, {3, Ok}, {}},
      {Op::Seek, 5, Here, {10, AtEnd}, Expect{10, Ok}}}},
    // Files may be positioned past their end; memory may not.
    {"seeking from the end",
     {{Op::Read, 3, 0, {3, Ok}, {}},
      {Op::Seek, 2, End, {3, Error}, Expect{12, Ok}},
      {Op::Seek, 0, End, {10, AtEnd}, Expect{10, Ok}},
      {Op::Seek, -3, End, {7, Ok}, {}},
      {Op::Read, 3, 0, {3, AtEnd}, Expect{3, Ok}}}},
    // Where a failed seek leaves a file is up to the C runtime, so start at 0.
    {"seeking before the start",
     {{Op::Seek, -1, Start, {0, Error}, {}}, {Op::Read, 4, 0, {0, Error}, {}}, {Op::Tell, 0, 0, {0, Error}, {}}}},
    {"32-bit seeks sign-extend", {{Op::Seek32, -4, End, {6, Ok}, {}}, {Op::Read, 4, 0, {4, AtEnd}, Expect{4, Ok}}}},
    {"an unknown origin keeps the position", {{Op::Read, 3, 0, {3, Ok}, {}}, {Op::Seek, 5, 7, {3, Ok}, {}}}},
    {"writes without write access are refused",
     {{Op::Read, 2, 0, {2, Ok}, {}},
      {Op::Write, 4, 0, {0, Error}, {}},
      {Op::Seek, 0, Start, {0, Ok}, {}},
      {Op::Read, 10, 0, {10, AtEnd}, Expect{10, Ok}}}},
};

// Each test gets its own temporary folder for the file kind.
class StorageStateTest : public ::testing::TestWithParam<Kind> {
protected:
    Testing::TempFolder m_folder;
};

TEST_P(StorageStateTest, FollowsTheStateTable) {
    for (const Case& stateCase : stateCases) {
        SCOPED_TRACE(stateCase.name);
        // A new storage for each case, so no state or position carries over from the case before.
        TenByteStorage under(GetParam(), m_folder);
        IStorage& storage = under.storage();
        ASSERT_EQ(storage.state(), Ok);
        ASSERT_EQ(storage.accessMode(), IStorage::AccessRead);

        for (std::size_t index = 0; index < stateCase.steps.size(); ++index) {
            SCOPED_TRACE("step " + std::to_string(index));
            const Step& step = stateCase.steps[index];
            // File steps use fileExpect when a case gives one, since stdio reports the end and
            // positions past it differently.
            const Expect expect = GetParam() == Kind::File && step.fileExpect ? *step.fileExpect : step.expect;
            std::int64_t result = 0;
            switch (step.op) {
            case Op::Read: {
                const std::int64_t position = storage.tell64();
                // The buffer is prefilled with 0xEE, and only the first result bytes are compared
                // with tenBytes from the position before the read.
                std::string buffer(static_cast<std::size_t>(step.argument), '\xEE');
                result = static_cast<std::int64_t>(storage.read(buffer.data(), buffer.size()));
                EXPECT_EQ(buffer.substr(0, static_cast<std::size_t>(result)),
                          tenBytes.substr(static_cast<std::size_t>(position), static_cast<std::size_t>(result)));
                break;
            }
            case Op::Write: {
                const std::string bytes(static_cast<std::size_t>(step.argument), '\xEE');
                result = static_cast<std::int64_t>(storage.write(bytes.data(), bytes.size()));
                break;
            }
            case Op::Seek:
                // A seek step's result is the position tell64 reports afterwards, not anything
                // returned by the seek.
                storage.seek64(step.argument, step.origin);
                result = storage.tell64();
                break;
            case Op::Seek32:
                // The 32-bit seek and tell: -4 from End must give 6, so the offset is
                // sign-extended rather than treated as a large unsigned value.
                storage.seek(static_cast<std::int32_t>(step.argument), step.origin);
                result = storage.tell();
                break;
            case Op::Tell:
                result = storage.tell64();
                break;
            }
            EXPECT_EQ(result, expect.result);
            EXPECT_EQ(storage.state(), expect.state);
        }
    }
}

// Each kind is default-constructed and never opened. Every operation must then do nothing: reads
// and writes return 0, both tells return -1, the state stays Closed and no flags are set.
TEST_P(StorageStateTest, ClosedStoragesDoNothing) {
    std::unique_ptr<IStorage> storage;
    switch (GetParam()) {
    case Kind::File:
        storage = std::make_unique<FileStorage>();
        break;
    case Kind::Memory:
        storage = std::make_unique<MemoryStorage>();
        break;
    case Kind::Resource:
        storage = std::make_unique<ResourceStorage>();
        break;
    }
    char byte = 0;
    EXPECT_FALSE(storage->isOpen());
    EXPECT_EQ(storage->read(&byte, 1), 0u);
    EXPECT_EQ(storage->write(&byte, 1), 0u);
    storage->seek64(0, Start);
    EXPECT_EQ(storage->tell64(), -1);
    EXPECT_EQ(storage->tell(), -1);
    EXPECT_EQ(storage->state(), Closed);
    EXPECT_EQ(storage->flags(), 0);
}

// Runs both tests once for each of the three storage kinds.
INSTANTIATE_TEST_SUITE_P(Kinds, StorageStateTest, ::testing::Values(Kind::File, Kind::Memory, Kind::Resource),
                         [](const auto& info) { return std::string(kindName(info.param)); });

}  // namespace
}  // namespace VM::GP
