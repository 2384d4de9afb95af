#include "picture/MeteredColourContext.h"

#include <lcms2_plugin.h>

#include <cstddef>
#include <cstdlib>
#include <cstring>

namespace VM::UIA::DETAIL {

namespace {

// Little CMS's allocations, each behind a header that keeps the meter it was
// counted by (none for the context's own block, made before its user data is
// reachable) and its size, so a free gives back exactly what was counted.
struct alignas(std::max_align_t) BlockHeader {
    InputMeter* meter;
    std::size_t bytes;
};

void* meteredMalloc(cmsContext context, cmsUInt32Number size) {
    const std::size_t bytes = sizeof(BlockHeader) + size;
    auto* header = static_cast<BlockHeader*>(std::malloc(bytes));
    if (!header)
        return nullptr;
    header->meter = static_cast<InputMeter*>(cmsGetContextUserData(context));
    header->bytes = bytes;
    if (header->meter)
        header->meter->countMemory(bytes);
    return header + 1;
}

void meteredFree(cmsContext, void* block) {
    if (!block)
        return;
    BlockHeader* header = static_cast<BlockHeader*>(block) - 1;
    if (header->meter)
        header->meter->releaseMemory(header->bytes);
    std::free(header);
}

void* meteredRealloc(cmsContext context, void* block, cmsUInt32Number size) {
    void* grown = meteredMalloc(context, size);
    if (!grown || !block)
        return grown;
    const std::size_t old = (static_cast<BlockHeader*>(block) - 1)->bytes - sizeof(BlockHeader);
    std::memcpy(grown, block, old < size ? old : size);
    meteredFree(context, block);
    return grown;
}

cmsPluginMemHandler meteredMemory = {
    {cmsPluginMagicNumber, LCMS_VERSION, cmsPluginMemHandlerSig, nullptr},
    meteredMalloc,
    meteredFree,
    meteredRealloc,
    nullptr,
    nullptr,
    nullptr,
};

}  // namespace

MeteredColourContext::MeteredColourContext(InputMeter& meter) { m_context = cmsCreateContext(&meteredMemory, &meter); }

MeteredColourContext::~MeteredColourContext() {
    if (m_context)
        cmsDeleteContext(m_context);
}

}  // namespace VM::UIA::DETAIL
