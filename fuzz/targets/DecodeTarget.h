#pragma once
// Shared by the picture targets: one decoder run over the fuzz bytes, with the
// product's own picture size limit, as the program's own picture and as a skin's.

#include "vm/gp/MemoryStorage.h"
#include "vm/gp/Stream.h"
#include "vm/uia/InputBudget.h"
#include "vm/uia/InputMeter.h"
#include "vm/uia/Picture.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace FuzzDecode {

using Decoder = bool (VM::UIA::Picture::*)(VM::GP::Stream&, int, bool);

// One decode, determineAlpha taken from the input's length; a success must leave a whole
// picture within the limit.
inline void decodeOnce(Decoder decoder, const std::uint8_t* data, std::size_t size,
                       const std::shared_ptr<VM::UIA::InputMeter>& meter) {
    const bool determineAlpha = size & 1;
    VM::GP::MemoryStorage storage;
    storage.attach(data, static_cast<std::int64_t>(size));
    VM::GP::Stream stream(&storage);
    VM::UIA::Picture picture;
    if (meter)
        picture.setBudget({meter, VM::UIA::InputBudget::kDecodedPicturesBytes});
    if (!(picture.*decoder)(stream, 0, determineAlpha))
        return;
    if (!VM::UIA::Picture::decodedSizeAllowed(picture.width(), picture.height()))
        std::abort();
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

// As the program's own pictures are decoded, then as a skin's, whose meter
// must hold nothing once the picture is gone.
inline void decode(Decoder decoder, const std::uint8_t* data, std::size_t size) {
    decodeOnce(decoder, data, size, nullptr);
    // A clock that stands still: a refusal depends on the input alone.
    auto meter = std::make_shared<VM::UIA::InputMeter>(
        VM::UIA::InputBudget::kSkinMemoryBytes, VM::UIA::InputBudget::kSkinWorkUnits,
        VM::UIA::InputBudget::kSkinWorkNanoseconds, &VM::UIA::InputMeter::stoppedNanoseconds);
    decodeOnce(decoder, data, size, meter);
    if (meter->memoryHeld() != 0)
        std::abort();
}

}  // namespace FuzzDecode
