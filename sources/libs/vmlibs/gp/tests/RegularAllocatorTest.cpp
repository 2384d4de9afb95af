/*
 * Exercises RegularAllocator, a pool that hands out fixed-size elements from blocks whose element
 * count doubles up to a cap. It does so through CountingAllocator, a subclass that counts the
 * block allocations passing through its overrides and can be told to refuse them. The tests cover
 * distinct and aligned elements, block growth and return, reuse of freed elements, refused blocks,
 * the 32-byte aligned layout, the acquire/release reference count, and use from several threads.
 * Each pool is acquired before its first allocate and released at the end.
 */
#include "vm/gp/RegularAllocator.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <new>
#include <set>
#include <thread>
#include <vector>

namespace {

using VM::GP::DA::RegularAllocator;

// 24-byte elements, a first block of 4 and later blocks doubling to at most 16, so growth and the
// cap are reached within a few dozen allocations.
RegularAllocator::tSettings smallPool(std::uint32_t flags = 0) {
    RegularAllocator::tSettings settings;
    settings.elementSize = 24;
    settings.firstBlockElements = 4;
    settings.maxBlockElements = 16;
    settings.flags = flags;
    return settings;
}

// Counts the blocks it hands out and can be told to refuse them.
class CountingAllocator : public RegularAllocator {
public:
    using RegularAllocator::RegularAllocator;

    // Throws before counting when refusing, so blocksLive only counts blocks actually handed out;
    // the byte size is kept for the aligned-layout comparison.
    void* allocateBlock(std::size_t bytes) override {
        if (refuse)
            throw std::bad_alloc();
        ++blocksLive;
        lastBlockBytes = bytes;
        return RegularAllocator::allocateBlock(bytes);
    }
    void freeBlock(void* memory) override {
        --blocksLive;
        RegularAllocator::freeBlock(memory);
    }

    bool refuse = false;
    int blocksLive = 0;
    std::size_t lastBlockBytes = 0;
};

// Allocates count elements in a row and returns them in allocation order.
std::vector<void*> take(RegularAllocator& pool, int count) {
    std::vector<void*> elements;
    for (int i = 0; i < count; ++i)
        elements.push_back(pool.allocate());
    return elements;
}

// Forty elements fill blocks of 4, 8 and 16 and spill 12 into a second block of 16, so
// distinctness, pointer alignment and writing all 24 bytes are checked across several blocks.
// Freeing nullptr is expected to do nothing.
TEST(RegularAllocator, ElementsAreDistinctWritableAndAligned) {
    CountingAllocator pool(smallPool());
    ASSERT_TRUE(pool.acquire());
    const std::vector<void*> elements = take(pool, 40);
    EXPECT_EQ(40u, std::set<void*>(elements.begin(), elements.end()).size());
    for (void* element : elements) {
        EXPECT_EQ(0u, reinterpret_cast<std::uintptr_t>(element) % alignof(void*));
        std::memset(element, 0xA5, 24);
    }
    EXPECT_EQ(40u, pool.usedElementCount());
    for (void* element : elements)
        pool.free(element);
    EXPECT_EQ(0u, pool.usedElementCount());
    pool.free(nullptr);
    pool.release();
}

TEST(RegularAllocator, BlocksDoubleUpToTheCapAndEmptyBlocksButTheFirstGoBack) {
    CountingAllocator pool(smallPool());
    ASSERT_TRUE(pool.acquire());
    EXPECT_EQ(1u, pool.blockCount());
    // Right after acquire only the first block of 4 exists, and the next block would hold 8.
    EXPECT_EQ(8u, pool.nextBlockElementCount());

    // Blocks of 4, 8, 16, 16: the count stops doubling at the cap.
    std::vector<void*> elements = take(pool, 4 + 8 + 16 + 1);
    // 29 elements fill blocks of 4, 8 and 16, and the 29th starts a fourth block, which is capped
    // at 16.
    EXPECT_EQ(4u, pool.blockCount());
    EXPECT_EQ(16u, pool.nextBlockElementCount());

    // Emptying the last block gives it back and the next block is again of its size.
    pool.free(elements.back());
    elements.pop_back();
    EXPECT_EQ(3u, pool.blockCount());
    EXPECT_EQ(3, pool.blocksLive);

    // The first block stays even when empty.
    for (int i = 0; i < 4; ++i)
        pool.free(elements[i]);
    // Freeing the four elements of the first block leaves all three blocks in place.
    EXPECT_EQ(3u, pool.blockCount());

    for (std::size_t i = 4; i < elements.size(); ++i)
        pool.free(elements[i]);
    // Freeing the rest empties the blocks of 8 and 16, which are returned, leaving only the first.
    EXPECT_EQ(1u, pool.blockCount());
    pool.release();
    EXPECT_EQ(0, pool.blocksLive);
}

// After element 2 is freed, the next allocate returns that same address and no new block is made.
TEST(RegularAllocator, AFreedElementIsHandedOutAgainBeforeANewBlock) {
    CountingAllocator pool(smallPool());
    ASSERT_TRUE(pool.acquire());
    std::vector<void*> elements = take(pool, 4);
    pool.free(elements[2]);
    EXPECT_EQ(elements[2], pool.allocate());
    EXPECT_EQ(1u, pool.blockCount());
    pool.release();
}

// With OneBlockOnly, the fifth allocate throws instead of adding a block. Without it, a refused
// block also surfaces as bad_alloc. A refused first block makes acquire fail and leaves the pool
// at reference count 0 and uninitialised.
TEST(RegularAllocator, RefusedBlocksBecomeBadAlloc) {
    {
        CountingAllocator pool(smallPool(RegularAllocator::OneBlockOnly));
        ASSERT_TRUE(pool.acquire());
        take(pool, 4);
        EXPECT_THROW(pool.allocate(), std::bad_alloc);
        EXPECT_EQ(1u, pool.blockCount());
        pool.release();
    }
    {
        CountingAllocator pool(smallPool());
        ASSERT_TRUE(pool.acquire());
        take(pool, 4);
        pool.refuse = true;
        EXPECT_THROW(pool.allocate(), std::bad_alloc);
        pool.release();
    }
    {
        CountingAllocator pool(smallPool());
        pool.refuse = true;
        EXPECT_FALSE(pool.acquire());
        EXPECT_EQ(0, pool.referenceCount());
        EXPECT_FALSE(pool.isInitialised());
    }
}

TEST(RegularAllocator, AlignedElementAreasStartOn32Bytes) {
    CountingAllocator plain(smallPool());
    CountingAllocator aligned(smallPool(RegularAllocator::AlignElementArea32));
    ASSERT_TRUE(plain.acquire());
    ASSERT_TRUE(aligned.acquire());
    // With these settings, the aligned pool asks for 24 more bytes per block than the plain one.
    EXPECT_EQ(plain.lastBlockBytes + 24, aligned.lastBlockBytes);
    // The first element's header starts the area.
    void* first = aligned.allocate();
    // Going back one pointer-sized header from the element must land on a multiple of 32.
    EXPECT_EQ(0u, (reinterpret_cast<std::uintptr_t>(first) - sizeof(void*)) % 32);
    aligned.free(first);
    plain.release();
    aligned.release();
}

TEST(RegularAllocator, ReferenceCountedLife) {
    CountingAllocator pool(smallPool());
    // With the reference count already at 0, release must not go negative.
    pool.release();  // below 1: nothing
    EXPECT_EQ(0, pool.referenceCount());

    ASSERT_TRUE(pool.acquire());
    ASSERT_TRUE(pool.acquire());
    EXPECT_EQ(2, pool.referenceCount());
    EXPECT_TRUE(pool.isInitialised());
    // Ten elements need the first block of 4 and a second of 8.
    const std::vector<void*> elements = take(pool, 10);  // blocks of 4 and 8
    pool.release();
    EXPECT_EQ(2, pool.blocksLive);

    // The last release while elements are out (regions destroyed later) keeps
    // their blocks; giving them back afterwards is safe and returns the second.
    pool.release();
    EXPECT_EQ(0, pool.referenceCount());
    EXPECT_EQ(2, pool.blocksLive);
    EXPECT_TRUE(pool.isInitialised());
    for (void* element : elements)
        pool.free(element);
    EXPECT_EQ(0u, pool.usedElementCount());
    EXPECT_EQ(1, pool.blocksLive);

    // Found set up by the next acquire; a last release with nothing out frees every
    // block, and the acquire after it starts afresh.
    ASSERT_TRUE(pool.acquire());
    EXPECT_EQ(1, pool.blocksLive);
    pool.release();
    EXPECT_EQ(0, pool.blocksLive);
    EXPECT_FALSE(pool.isInitialised());

    ASSERT_TRUE(pool.acquire());
    EXPECT_EQ(1, pool.blocksLive);
    // After a full teardown, growth starts over, so the next block is again 8 elements rather than
    // 16.
    EXPECT_EQ(8u, pool.nextBlockElementCount());
    pool.release();
}

// Four threads each take 20 elements, fill them with their own byte, check the first and last
// byte, and free them, over 50 rounds. If any element were given to two threads at once, one
// thread's check would see the other's byte and count it.
TEST(RegularAllocator, ThreadsShareOnePool) {
    CountingAllocator pool(smallPool());
    ASSERT_TRUE(pool.acquire());
    std::vector<std::thread> threads;
    std::vector<int> corrupted(4, 0);
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&pool, &corrupted, t] {
            for (int round = 0; round < 50; ++round) {
                std::vector<void*> mine = take(pool, 20);
                for (void* element : mine)
                    std::memset(element, t + 1, 24);
                for (void* element : mine) {
                    const auto* bytes = static_cast<const unsigned char*>(element);
                    corrupted[t] += bytes[0] != t + 1 || bytes[23] != t + 1;
                    pool.free(element);
                }
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(std::vector<int>(4, 0), corrupted);
    EXPECT_EQ(0u, pool.usedElementCount());
    pool.release();
}

}  // namespace
