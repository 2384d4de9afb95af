#include "text/MeteredFreeType.h"

#include "vm/uia/InputBudget.h"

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
    auto* start = static_cast<unsigned char*>(std::malloc(bytes));
    if (!start)
        return nullptr;
    meterOf(memory).countMemory(bytes);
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

void* reallocate(FT_Memory memory, long, long newSize, void* block) {
    if (!block)
        return allocate(memory, newSize);
    if (newSize <= 0)
        return nullptr;
    unsigned char* start = startOf(block);
    const std::uint64_t before = bytesOf(start);
    const std::uint64_t after = static_cast<std::uint64_t>(newSize) + kHeader;
    auto* moved = static_cast<unsigned char*>(std::realloc(start, after));
    if (!moved)
        return nullptr;
    if (after > before)
        meterOf(memory).countMemory(after - before);
    else
        meterOf(memory).releaseMemory(before - after);
    return withHeader(moved, after);
}

// FreeType's default modules that a TrueType face never needs: the other
// formats' drivers (PCF's with its gzip, LZW and bzip2 streams), the hinters,
// the PostScript helpers, the other renderers and Debian's validators. Drivers
// go before the helpers they use.
constexpr const char* kUnwantedModules[] = {
    "type1", "cff",     "t1cid",    "pfr",     "type42", "winfonts", "pcf",    "bdf",     "autofitter",
    "psaux", "psnames", "pshinter", "raster1", "sdf",    "bsdf",     "ot-svg", "gxvalid", "otvalid",
};
constexpr const char* kWantedModules[] = {"sfnt", "truetype", "smooth"};

}  // namespace

FreeTypeLibrary meteredFreeTypeLibrary(std::shared_ptr<InputMeter> meter) {
    if (!meter || !roomForCall(meter.get(), InputBudget::kFreeTypeLibraryBytes))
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
    // The module classes are not exported by every build of FreeType (Debian's
    // shared one hides them), so the defaults are added and the rest removed.
    FT_Add_Default_Modules(library);
    for (const char* name : kUnwantedModules)
        if (FT_Module module = FT_Get_Module(library, name))
            FT_Remove_Module(library, module);
    FT_Set_Default_Properties(library);
    for (const char* name : kWantedModules) {
        if (!FT_Get_Module(library, name)) {
            FT_Done_Library(library);
            return nullptr;
        }
    }
    MeteredMemory* held = memory.release();
    return FreeTypeLibrary(library, [held](FT_Library done) {
        FT_Done_Library(done);
        delete held;
    });
}

bool roomForCall(InputMeter* meter, std::uint64_t bytes) {
    if (!meter)
        return true;
    // Charged and given back at once: the call's own blocks are counted as it takes them.
    if (!meter->chargeMemory(bytes))
        return false;
    meter->releaseMemory(bytes);
    return true;
}

}  // namespace VM::UIA::DETAIL
