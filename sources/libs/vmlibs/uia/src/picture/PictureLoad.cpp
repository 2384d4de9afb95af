/*
 * Runs the format decoders in turn and keeps the budget checks they share. load tries PNG, then
 * JPEG, then TGA, and seeks the storage back to its starting point before each later try. When all
 * three fail, it clears the block and the pixels. The decoders call admitDeclaredSize, chargeWork
 * and chargeMemory before they allocate or work. Each of these records the kind of refusal in
 * m_refusal, which load resets, and writes one log line.
 */
#include "vm/uia/Picture.h"

#include "picture/DecodeLog.h"
#include "vm/gp/IStorage.h"
#include "vm/gp/Log.h"
#include "vm/gp/Stream.h"

#include <fmt/format.h>

namespace VM::UIA {

namespace DETAIL {

const char* const kPictureLogChannel = "+UIA.Picture.load";

void logDecodeProblem(const char* format, const char* reason) {
    // Each line reads "format: reason" on the picture log channel.
    const std::string line = fmt::format("{}: {}", format, reason);
    GP::Log::write(kPictureLogChannel, line.data(), line.size());
}

void logDecodeProblemNoexcept(const char* format, const std::string& reason) noexcept {
    try {
        logDecodeProblem(format, reason.c_str());
    } catch (...) {
        // Called from the decoders' callbacks, which no exception may leave; the refusal stands without its line.
    }
}

}  // namespace DETAIL

bool Picture::decodedSizeAllowed(std::uint64_t width, std::uint64_t height) {
    // Because && stops at the first false, the product is only computed once both sides are within
    // kMaxDecodedSide.
    return width <= kMaxDecodedSide && height <= kMaxDecodedSide && width * height * 4 <= kMaxDecodedBytes;
}

bool Picture::admitDeclaredSize(const char* format, std::uint64_t width, std::uint64_t height) noexcept {
    try {
        if (!decodedSizeAllowed(width, height)) {
            m_refusal = PictureRefusal::Limit;
            DETAIL::logDecodeProblem(format, fmt::format("{} x {} pixels is above the limit of {} a side and {} bytes",
                                                         width, height, kMaxDecodedSide, kMaxDecodedBytes)
                                                 .c_str());
            return false;
        }
        // Within the limit of one picture, so the product cannot wrap.
        if (width * height * 4 > m_budget.pixelBytes) {
            m_refusal = PictureRefusal::PixelBytes;
            DETAIL::logDecodeProblem(format, fmt::format("{} x {} pixels is above the {} bytes its budget has left",
                                                         width, height, m_budget.pixelBytes)
                                                 .c_str());
            return false;
        }
    } catch (...) {
        // A failure while formatting or writing the line still refuses; m_refusal keeps whatever
        // was already set.
        return false;  // no line to say why: refused all the same
    }
    return true;
}

bool Picture::chargeWork(const char* format, std::uint64_t units) noexcept {
    // A picture with no meter has no work budget, so every charge passes.
    if (!m_budget.meter || m_budget.meter->chargeWork(units))
        return true;
    m_refusal = PictureRefusal::Work;
    DETAIL::logDecodeProblemNoexcept(format, "refused: the work budget is spent");
    return false;
}

MemoryCharge Picture::chargeMemory(const char* format, std::uint64_t bytes) noexcept {
    // The returned charge holds the bytes for as long as the caller keeps it, for instance in a
    // decoder job's buffers.
    MemoryCharge charge(m_budget.meter, bytes);
    if (!charge) {
        m_refusal = PictureRefusal::Memory;
        DETAIL::logDecodeProblemNoexcept(format,
                                         "refused: " + std::to_string(bytes) + " bytes would pass the memory budget");
    }
    return charge;
}

bool Picture::load(GP::Stream& stream, int unused, bool determineAlpha) {
    const InputMeter::WorkTime time(m_budget.meter.get());
    m_refusal = PictureRefusal::None;
    GP::IStorage* storage = stream.storage();
    // Without storage, start is -1 and rewind does nothing; each decoder then fails at once.
    const std::int64_t start = storage ? storage->tell() : -1;
    const auto rewind = [storage, start] {
        if (storage)
            storage->seek64(start, GP::IStorage::FromStart);
    };
    if (decodePng(stream, unused, determineAlpha))
        return true;
    // A failed decoder may have consumed input (PNG reads its 8-byte signature first), so the next
    // one must start from the same place.
    rewind();
    if (decodeJpeg(stream, unused, determineAlpha))
        return true;
    rewind();
    if (decodeTga(stream, unused, determineAlpha))
        return true;
    // A failed decode holds nothing: a block made for it is given back with its charge.
    m_block.reset();
    m_pixels = nullptr;
    m_width = m_height = 0;
    m_allocatedSize = 0;
    return false;
}

}  // namespace VM::UIA
