#pragma once
// Shared by the picture targets: one decoder run over the fuzz bytes, on a picture that
// refuses blocks beyond a size limit, the way a caller guards against a small file that
// declares a huge picture.

#include "vm/gp/MemoryStorage.h"
#include "vm/gp/Stream.h"
#include "vm/uia/Picture.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace FuzzDecode {

// 512 x 512 pixels: above any skin picture, and small enough that a decoder that fills a
// whole picture from a few bytes (libjpeg pads a cut-off image) still runs fast.
constexpr std::uint64_t kMaxPixels = 512u * 512u;

class LimitedPicture : public VM::UIA::Picture {
public:
    bool allocate(std::uint32_t width, std::uint32_t height, bool force) override {
        if (std::uint64_t(width) * height > kMaxPixels)
            return false;
        return Picture::allocate(width, height, force);
    }
};

using Decoder = bool (VM::UIA::Picture::*)(VM::GP::Stream&, int, bool);

// One decode, determineAlpha taken from the input's length; a success must leave a whole
// picture.
inline void decode(Decoder decoder, const std::uint8_t* data, std::size_t size) {
    const bool determineAlpha = size & 1;
    VM::GP::MemoryStorage storage;
    storage.attach(data, static_cast<std::int64_t>(size));
    VM::GP::Stream stream(&storage);
    LimitedPicture picture;
    if (!(picture.*decoder)(stream, 0, determineAlpha))
        return;
    const std::uint64_t pixels = std::uint64_t(picture.width()) * picture.height();
    if (pixels > 0 && !picture.pixels())
        std::abort();
    // Touch every pixel so a block shorter than its size shows under the sanitizer.
    std::uint32_t sum = 0;
    for (std::uint64_t i = 0; i < pixels; ++i)
        sum += picture.pixels()[i];
    volatile std::uint32_t sink = sum;
    (void)sink;
}

}  // namespace FuzzDecode
