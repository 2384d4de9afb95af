#include "text/MeteredFreeType.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_MODULE_H
#include FT_SYSTEM_H

#include <cstdlib>
#include <cstring>

namespace VM::UIA::DETAIL {

namespace {

// Each block starts with its size, so that freeing it gives back what it took;
// 16 bytes keep the block as aligned as malloc's own.
constexpr std::size_t kHeader = 16;

struct MeteredMemory {
    FT_MemoryRec_ record{};
    std::shared_ptr<InputMeter> meter;
};

InputMeter& meterOf(FT_Memory memory) { return *static_cast<MeteredMemory*>(memory->user)->meter; }

unsigned char* startOf(void* block) { return static_cast<unsigned char*>(block) - kHeader; }

std::uint64_t bytesOf(const unsigned char* start) {
    std::uint64_t bytes = 0;
    std::memcpy(&bytes, start, sizeof bytes);
    return bytes;
}

void* withHeader(unsigned char* start, std::uint64_t bytes) {
    std::memcpy(start, &bytes, sizeof bytes);
    return start + kHeader;
}

void* allocate(FT_Memory memory, long size) {
    if (size <= 0)
        return nullptr;
    const std::uint64_t bytes = static_cast<std::uint64_t>(size) + kHeader;
    if (!meterOf(memory).chargeMemory(bytes))
        return nullptr;
    auto* start = static_cast<unsigned char*>(std::malloc(bytes));
    if (!start) {
        meterOf(memory).releaseMemory(bytes);
        return nullptr;
    }
    return withHeader(start, bytes);
}

void release(FT_Memory memory, void* block) {
    if (!block)
        return;
    unsigned char* start = startOf(block);
    const std::uint64_t bytes = bytesOf(start);
    std::free(start);
    meterOf(memory).releaseMemory(bytes);
}

// On a refusal the block stays as it was, as FreeType expects of a failed realloc.
void* reallocate(FT_Memory memory, long, long newSize, void* block) {
    if (!block)
        return allocate(memory, newSize);
    if (newSize <= 0)
        return nullptr;
    unsigned char* start = startOf(block);
    const std::uint64_t before = bytesOf(start);
    const std::uint64_t after = static_cast<std::uint64_t>(newSize) + kHeader;
    if (after > before && !meterOf(memory).chargeMemory(after - before))
        return nullptr;
    auto* moved = static_cast<unsigned char*>(std::realloc(start, after));
    if (!moved) {
        if (after > before)
            meterOf(memory).releaseMemory(after - before);
        return nullptr;
    }
    if (after < before)
        meterOf(memory).releaseMemory(before - after);
    return withHeader(moved, after);
}

}  // namespace

FreeTypeLibrary meteredFreeTypeLibrary(std::shared_ptr<InputMeter> meter) {
    if (!meter)
        return nullptr;
    auto memory = std::make_unique<MeteredMemory>();
    memory->meter = std::move(meter);
    memory->record.user = memory.get();
    memory->record.alloc = allocate;
    memory->record.free = release;
    memory->record.realloc = reallocate;
    FT_Library library = nullptr;
    if (FT_New_Library(&memory->record, &library) != 0)
        return nullptr;
    FT_Add_Default_Modules(library);
    FT_Set_Default_Properties(library);
    // A module refused its memory is silently left out: without the TrueType
    // driver the library would only fail every skin font for the wrong reason.
    if (!FT_Get_Module(library, "truetype")) {
        FT_Done_Library(library);
        return nullptr;
    }
    MeteredMemory* held = memory.release();
    return FreeTypeLibrary(library, [held](FT_Library done) {
        FT_Done_Library(done);
        delete held;
    });
}

}  // namespace VM::UIA::DETAIL
