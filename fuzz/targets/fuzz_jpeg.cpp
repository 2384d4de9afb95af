// decodeJpeg over arbitrary bytes, with the picture size limit on; the same bytes also go
// straight to the ICC profile assembly, cut into APP2 payloads, so the assembly meets sets
// of markers no JPEG mutation reaches quickly.

#include "DecodeTarget.h"

#include "picture/JpegIccProfile.h"

#include <vector>

namespace {

// Each payload: one length byte, then that many bytes (cut at the end of the input).
void assembleFromPieces(const std::uint8_t* data, std::size_t size) {
    std::vector<VM::UIA::DETAIL::IccMarker> markers;
    std::size_t at = 0;
    while (at < size) {
        const std::size_t length = std::min<std::size_t>(data[at], size - at - 1);
        markers.push_back({data + at + 1, length});
        at += 1 + length;
    }
    const std::vector<std::uint8_t> profile = VM::UIA::DETAIL::assembleIccProfile(markers);
    // The profile is only made of payload bytes past each 14-byte header.
    std::size_t most = 0;
    for (const auto& marker : markers)
        most += marker.length > 14 ? marker.length - 14 : 0;
    if (profile.size() > most)
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzDecode::decode(&VM::UIA::Picture::decodeJpeg, data, size);
    assembleFromPieces(data, size);
    return 0;
}
