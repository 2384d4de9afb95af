/*
 * Replaces the program's global operator new and delete. failNextAllocation arms a per-thread
 * flag; the next call here on that thread disarms it, records the failure and throws
 * std::bad_alloc.
 */
#include "FailingAllocation.h"

#include <cstdlib>
#include <new>

namespace VM::TEST {
namespace {

thread_local bool t_failNext = false;
thread_local bool t_failed = false;

}  // namespace

void failNextAllocation() {
    t_failNext = true;
    t_failed = false;
}

bool allocationFailed() { return t_failed; }

}  // namespace VM::TEST

void* operator new(std::size_t size) {
    if (VM::TEST::t_failNext) {
        VM::TEST::t_failNext = false;
        VM::TEST::t_failed = true;
        throw std::bad_alloc();
    }
    // malloc(0) may return null, so a zero-size request asks for one byte instead of being taken
    // for a failure.
    if (void* memory = std::malloc(size ? size : 1))
        return memory;
    throw std::bad_alloc();
}

void operator delete(void* memory) noexcept { std::free(memory); }

void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
