#include "picture/ColourProfile.h"

#include "vm/uia/InputBudget.h"

#include <initializer_list>

namespace VM::UIA::DETAIL {

namespace {

constexpr std::size_t kHeaderBytes = 128;
// Little CMS reads no more tags than this.
constexpr std::uint32_t kMostTags = 100;
constexpr std::uint32_t kMostChannels = 15;

constexpr std::uint32_t signature(const char (&name)[5]) {
    return std::uint32_t{static_cast<std::uint8_t>(name[0])} << 24 |
           std::uint32_t{static_cast<std::uint8_t>(name[1])} << 16 |
           std::uint32_t{static_cast<std::uint8_t>(name[2])} << 8 | std::uint32_t{static_cast<std::uint8_t>(name[3])};
}

// Big-endian fields of one tag's bytes; a field past the end reads as past
// every limit, so a short tag fails the check that reads it.
class TagBytes {
public:
    TagBytes(const std::uint8_t* bytes, std::uint32_t size) : m_bytes(bytes), m_size(size) {}
    std::uint32_t size() const { return m_size; }
    std::uint32_t u8(std::uint32_t at) const { return at < m_size ? m_bytes[at] : UINT32_MAX; }
    std::uint32_t u16(std::uint32_t at) const {
        return at <= m_size && m_size - at >= 2 ? std::uint32_t{m_bytes[at]} << 8 | m_bytes[at + 1] : UINT32_MAX;
    }
    std::uint32_t u32(std::uint32_t at) const {
        return at <= m_size && m_size - at >= 4
                   ? std::uint32_t{m_bytes[at]} << 24 | std::uint32_t{m_bytes[at + 1]} << 16 |
                         std::uint32_t{m_bytes[at + 2]} << 8 | m_bytes[at + 3]
                   : UINT32_MAX;
    }
    std::uint32_t type() const { return u32(0); }
    // A part of `bytes` bytes at `at` lies within the tag.
    bool holds(std::uint64_t at, std::uint64_t bytes) const { return at <= m_size && bytes <= m_size - at; }

private:
    const std::uint8_t* m_bytes;
    std::uint32_t m_size;
};

// The entries of a colour table, each point count checked, or 0 when a count
// is outside 2..kIccGridPoints or the table could not lie within a profile
// (33^15 entries would pass what 64 bits hold, and its bytes wrap to a few).
std::uint64_t tableEntries(const std::uint32_t* points, std::uint32_t dimensions) {
    std::uint64_t entries = 1;
    for (std::uint32_t i = 0; i < dimensions; ++i) {
        if (points[i] < 2 || points[i] > InputBudget::kIccGridPoints)
            return 0;
        entries *= points[i];
        if (entries > InputBudget::kIccProfileBytes)
            return 0;
    }
    return entries;
}

// The bytes of one curve (`curv` or `para`) at `at`, or 0 when it is neither or
// does not fit its tag.
std::uint64_t curveBytes(const TagBytes& tag, std::uint32_t at) {
    const std::uint32_t type = tag.u32(at);
    std::uint64_t bytes = 0;
    if (type == signature("curv")) {
        bytes = 12 + 2 * std::uint64_t{tag.u32(at + 8)};
    } else if (type == signature("para")) {
        constexpr std::uint32_t kParameters[] = {1, 3, 4, 5, 7};
        const std::uint32_t function = tag.u16(at + 8);
        if (function >= 5)
            return 0;
        bytes = 12 + 4 * std::uint64_t{kParameters[function]};
    }
    return bytes != 0 && tag.holds(at, bytes) ? bytes : 0;
}

// `count` curves, one after another on 4-byte boundaries, from `at`.
bool curvesFit(const TagBytes& tag, std::uint32_t at, std::uint32_t count) {
    std::uint64_t offset = at;
    for (std::uint32_t i = 0; i < count; ++i) {
        if (offset > tag.size())
            return false;
        const std::uint64_t bytes = curveBytes(tag, static_cast<std::uint32_t>(offset));
        if (bytes == 0)
            return false;
        offset += (bytes + 3) & ~std::uint64_t{3};
    }
    return true;
}

// A table tag (lut8, lut16, lutAtoB, lutBtoA): channels Little CMS takes, a
// grid within kIccGridPoints a side and every table within the tag, so what
// the library allocates for it is bounded by the tag's own bytes.
bool tableFits(const TagBytes& tag) {
    const std::uint32_t in = tag.u8(8), out = tag.u8(9);
    if (in == 0 || in > kMostChannels || out == 0 || out > kMostChannels)
        return false;
    const std::uint32_t type = tag.type();
    if (type == signature("mft1") || type == signature("mft2")) {
        const bool wide = type == signature("mft2");
        const std::uint32_t grid = tag.u8(10);
        std::uint32_t points[kMostChannels];
        for (std::uint32_t i = 0; i < in; ++i)
            points[i] = grid;
        const std::uint64_t entries = grid == 0 ? 0 : tableEntries(points, in);
        if (grid != 0 && entries == 0)
            return false;
        const std::uint64_t inEntries = wide ? tag.u16(48) : 256, outEntries = wide ? tag.u16(50) : 256;
        const std::uint64_t sample = wide ? 2 : 1, start = wide ? 52 : 48;
        const std::uint64_t tables = (in * inEntries + entries * out + out * outEntries) * sample;
        return inEntries >= 2 && outEntries >= 2 && inEntries <= 4096 && outEntries <= 4096 && tag.holds(start, tables);
    }
    // lutAtoB and lutBtoA: curve sets, a matrix and a table at offsets within the tag.
    const bool toPcs = type == signature("mAB ");
    const std::uint32_t curvesB = tag.u32(12), matrix = tag.u32(16), curvesM = tag.u32(20), table = tag.u32(24),
                        curvesA = tag.u32(28);
    // B curves sit on the PCS side, A curves on the device side.
    const std::uint32_t pcsChannels = toPcs ? out : in, deviceChannels = toPcs ? in : out;
    if ((curvesB != 0 && !curvesFit(tag, curvesB, pcsChannels)) ||
        (curvesM != 0 && !curvesFit(tag, curvesM, pcsChannels)) ||
        (curvesA != 0 && !curvesFit(tag, curvesA, deviceChannels)) || (matrix != 0 && !tag.holds(matrix, 48)))
        return false;
    if (table == 0)
        return true;
    std::uint32_t points[16];
    for (std::uint32_t i = 0; i < 16; ++i) {
        points[i] = tag.u8(table + i);
        // Little CMS refuses a single point in any of the sixteen.
        if (points[i] == 1 || points[i] == UINT32_MAX)
            return false;
    }
    const std::uint64_t entries = tableEntries(points, in);
    const std::uint32_t precision = tag.u8(table + 16);
    return entries != 0 && (precision == 1 || precision == 2) &&
           tag.holds(std::uint64_t{table} + 20, entries * out * precision);
}

// The tags a transform to sRGB reads, each of a type it reads as the simple kinds.
bool readTagFits(std::uint32_t name, const TagBytes& tag) {
    const std::uint32_t type = tag.type();
    if (name == signature("A2B0") || name == signature("A2B1") || name == signature("A2B2"))
        return (type == signature("mft1") || type == signature("mft2") || type == signature("mAB ")) && tableFits(tag);
    if (name == signature("rTRC") || name == signature("gTRC") || name == signature("bTRC") ||
        name == signature("kTRC"))
        return curveBytes(tag, 0) != 0;
    if (name == signature("rXYZ") || name == signature("gXYZ") || name == signature("bXYZ") ||
        name == signature("wtpt"))
        return type == signature("XYZ ") && tag.size() >= 20;
    if (name == signature("chad"))
        return type == signature("sf32") && tag.size() >= 44;
    // Any other table tag is held to the same bounds, though this transform never reads it.
    if (type == signature("mft1") || type == signature("mft2") || type == signature("mAB ") ||
        type == signature("mBA "))
        return tableFits(tag);
    return true;
}

bool isPipelineTag(std::uint32_t name, std::uint32_t type) {
    const std::uint32_t prefix = name & 0xFFFFFF00u;
    return prefix == (signature("D2B0") & 0xFFFFFF00u) || prefix == (signature("B2D0") & 0xFFFFFF00u) ||
           type == signature("mpet");
}

}  // namespace

const char* skinProfileProblem(const std::uint8_t* bytes, std::size_t size, cmsColorSpaceSignature space) {
    if (size > InputBudget::kIccProfileBytes)
        return "it is larger than 64 KB";
    if (size < kHeaderBytes + 4)
        return "it is shorter than a profile's header";
    const TagBytes header(bytes, static_cast<std::uint32_t>(size));
    // Little CMS reads no further than the size the header declares.
    const std::uint32_t declared = header.u32(0) < size ? header.u32(0) : static_cast<std::uint32_t>(size);
    const TagBytes profile(bytes, declared);
    if (profile.u32(36) != signature("acsp"))
        return "it is not a colour profile";
    const std::uint32_t deviceClass = profile.u32(12);
    if (deviceClass != signature("scnr") && deviceClass != signature("mntr") && deviceClass != signature("prtr") &&
        deviceClass != signature("spac"))
        return "it is not an input, display, output or colour space profile";
    if (profile.u32(16) != static_cast<std::uint32_t>(space))
        return "it is of another colour space than the picture";
    if (profile.u32(20) != signature("XYZ ") && profile.u32(20) != signature("Lab "))
        return "its connection space is neither XYZ nor Lab";
    const std::uint32_t count = profile.u32(kHeaderBytes);
    if (count > kMostTags || !profile.holds(kHeaderBytes + 4, std::uint64_t{count} * 12))
        return "its tag table does not fit it";
    bool table = false, matrix = true;
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint32_t entry = kHeaderBytes + 4 + 12 * i;
        const std::uint32_t name = profile.u32(entry), offset = profile.u32(entry + 4), length = profile.u32(entry + 8);
        if (length < 8 || !profile.holds(offset, length))
            return "a tag lies outside it";
        const TagBytes tag(bytes + offset, length);
        if (isPipelineTag(name, tag.type()))
            return "it holds a multi-process-element pipeline";
        if (!readTagFits(name, tag))
            return "a tag is not of the simple kinds, or its table is too fine or larger than the tag";
        table = table || name == signature("A2B0");
    }
    if (!table) {
        for (const std::uint32_t wanted : {signature("rXYZ"), signature("gXYZ"), signature("bXYZ"), signature("rTRC"),
                                           signature("gTRC"), signature("bTRC")}) {
            bool found = false;
            for (std::uint32_t i = 0; i < count && !found; ++i)
                found = profile.u32(kHeaderBytes + 4 + 12 * i) == wanted;
            matrix = matrix && found;
        }
        if (space != cmsSigRgbData || !matrix)
            return "it has neither a table nor a matrix and curves";
    }
    return nullptr;
}

}  // namespace VM::UIA::DETAIL
