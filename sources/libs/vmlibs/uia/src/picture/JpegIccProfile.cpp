/*
 * Joins the ICC profile pieces found in a JPEG's APP2 markers into one byte vector, copying each
 * payload after its 14-byte prefix in sequence order.
 */
#include "picture/JpegIccProfile.h"

#include <cstring>

namespace VM::UIA::DETAIL {

namespace {
constexpr char kSignature[12] = {'I', 'C', 'C', '_', 'P', 'R', 'O', 'F', 'I', 'L', 'E', '\0'};
constexpr std::size_t kOverhead = 14;
}  // namespace

std::vector<std::uint8_t> assembleIccProfile(const std::vector<IccMarker>& app2Markers) {
    std::vector<const IccMarker*> pieces;
    // Stays -1 until the first signed marker fixes the expected count; a count of 0 then rejects
    // every marker, since no sequence number fits.
    int count = -1;
    for (const IccMarker& marker : app2Markers) {
        if (marker.length < kOverhead || std::memcmp(marker.data, kSignature, sizeof kSignature) != 0)
            continue;
        const int sequence = marker.data[12];
        const int markerCount = marker.data[13];
        if (count < 0) {
            count = markerCount;
            pieces.assign(static_cast<std::size_t>(count), nullptr);
        }
        if (markerCount != count || sequence == 0 || sequence > count || pieces[sequence - 1])
            return {};
        pieces[sequence - 1] = &marker;
    }
    std::vector<std::uint8_t> profile;
    for (const IccMarker* piece : pieces) {
        if (!piece)
            return {};
        profile.insert(profile.end(), piece->data + kOverhead, piece->data + piece->length);
    }
    return profile;
}

}  // namespace VM::UIA::DETAIL
