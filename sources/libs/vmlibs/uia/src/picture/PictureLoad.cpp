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
    const std::string line = fmt::format("{}: {}", format, reason);
    GP::Log::write(kPictureLogChannel, line.data(), line.size());
}

bool acceptDeclaredSize(const char* format, std::uint64_t width, std::uint64_t height) {
    if (Picture::decodedSizeAllowed(width, height))
        return true;
    const std::string reason = fmt::format("{} x {} pixels is above the limit of {} a side and {} bytes", width, height,
                                           Picture::kMaxDecodedSide, Picture::kMaxDecodedBytes);
    logDecodeProblem(format, reason.c_str());
    return false;
}

}  // namespace DETAIL

bool Picture::decodedSizeAllowed(std::uint64_t width, std::uint64_t height) {
    return width <= kMaxDecodedSide && height <= kMaxDecodedSide && width * height * 4 <= kMaxDecodedBytes;
}

bool Picture::load(GP::Stream& stream, int unused, bool determineAlpha) {
    GP::IStorage* storage = stream.storage();
    const std::int64_t start = storage ? storage->tell() : -1;
    const auto rewind = [storage, start] {
        if (storage)
            storage->seek64(start, GP::IStorage::FromStart);
    };
    if (decodePng(stream, unused, determineAlpha))
        return true;
    rewind();
    if (decodeJpeg(stream, unused, determineAlpha))
        return true;
    rewind();
    return decodeTga(stream, unused, determineAlpha);
}

}  // namespace VM::UIA
