#pragma once
// TrueType files changed table by table, for the font tests and the font
// benchmark: a table put in (its directory rebuilt), a control value table
// that makes a face of a given size, a pre-program that runs as long as
// FreeType lets it.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace TrueTypeTables {

using Bytes = std::vector<std::uint8_t>;

inline std::uint32_t bigEndian(const Bytes& b, std::size_t at, int bytes) {
    std::uint32_t value = 0;
    for (int i = 0; i < bytes; ++i)
        value = value << 8 | b[at + i];
    return value;
}

inline void putBigEndian(Bytes& b, std::size_t at, std::uint32_t value, int bytes) {
    for (int i = bytes - 1; i >= 0; --i, value >>= 8)
        b[at + i] = static_cast<std::uint8_t>(value);
}

// The tables of a font file by tag.
inline std::map<std::string, Bytes> tablesOf(const Bytes& font) {
    std::map<std::string, Bytes> tables;
    const std::size_t count = bigEndian(font, 4, 2);
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t record = 12 + 16 * i;
        const std::size_t offset = bigEndian(font, record + 8, 4), length = bigEndian(font, record + 12, 4);
        tables[std::string(font.begin() + record, font.begin() + record + 4)] =
            Bytes(font.begin() + offset, font.begin() + offset + length);
    }
    return tables;
}

// A font file of these tables; checksums are left zero (FreeType does not read them).
inline Bytes fontOf(const std::map<std::string, Bytes>& tables) {
    const auto count = static_cast<std::uint32_t>(tables.size());
    std::uint32_t power = 1, log = 0;
    while (power * 2 <= count)
        power *= 2, ++log;
    Bytes font(12 + 16 * tables.size(), 0);
    putBigEndian(font, 0, 0x00010000, 4);
    putBigEndian(font, 4, count, 2);
    putBigEndian(font, 6, power * 16, 2);
    putBigEndian(font, 8, log, 2);
    putBigEndian(font, 10, count * 16 - power * 16, 2);
    std::size_t record = 12;
    for (const auto& [tag, data] : tables) {
        std::memcpy(&font[record], tag.data(), 4);
        putBigEndian(font, record + 8, static_cast<std::uint32_t>(font.size()), 4);
        putBigEndian(font, record + 12, static_cast<std::uint32_t>(data.size()), 4);
        font.insert(font.end(), data.begin(), data.end());
        font.resize((font.size() + 3) & ~std::size_t{3}, 0);
        record += 16;
    }
    return font;
}

inline Bytes withTable(const Bytes& font, const std::string& tag, Bytes table) {
    std::map<std::string, Bytes> tables = tablesOf(font);
    tables[tag] = std::move(table);
    return fontOf(tables);
}

// The font grown to `size` bytes by its control value table: FreeType copies
// that table into each face it opens (twice its size), and into each hinted size.
inline Bytes withControlValuesTo(const Bytes& font, std::size_t size) {
    std::map<std::string, Bytes> tables = tablesOf(font);
    tables.erase("cvt ");
    const std::size_t rest = fontOf(tables).size() + 16;
    return withTable(font, "cvt ", Bytes((size - rest) & ~std::size_t{1}, 0));
}

// The font with a pre-program that shifts the whole twilight zone again and
// again: FreeType runs it at each hinted size until its limit of a million
// instructions stops it, half a million shifts of every point. At 6000 points
// that takes about ten seconds on the build machine, at 65000 a hundred.
inline Bytes withLongPreProgram(const Bytes& font, std::uint16_t twilightPoints) {
    std::map<std::string, Bytes> tables = tablesOf(font);
    // FreeType lets a program use at most twice as many twilight points as control values.
    tables["cvt "] = Bytes(twilightPoints + 1u, 0);
    putBigEndian(tables["maxp"], 16, twilightPoints, 2);
    if (bigEndian(tables["maxp"], 24, 2) < 8)
        putBigEndian(tables["maxp"], 24, 8, 2);
    Bytes program = {0xB0, 0x00, 0x16};  // PUSHB 0, SZPS: every zone pointer at the twilight zone
    const std::size_t loop = program.size();
    for (int i = 0; i < 2000; ++i)
        program.insert(program.end(), {0xB0, 0x00, 0x36});  // PUSHB 0, SHZ: shift zone 0
    // JMPR jumps from itself, after the three bytes of its PUSHW.
    const auto back =
        static_cast<std::int16_t>(static_cast<std::ptrdiff_t>(loop) - static_cast<std::ptrdiff_t>(program.size() + 3));
    program.insert(program.end(), {0xB8, static_cast<std::uint8_t>(back >> 8), static_cast<std::uint8_t>(back),
                                   0x1C});  // PUSHW back, JMPR
    tables["prep"] = program;
    return fontOf(tables);
}

inline Bytes packed(std::initializer_list<std::pair<std::uint32_t, int>> fields) {
    Bytes out;
    for (const auto& [value, bytes] : fields) {
        out.resize(out.size() + static_cast<std::size_t>(bytes));
        putBigEndian(out, out.size() - static_cast<std::size_t>(bytes), value, bytes);
    }
    return out;
}

// A font of one glyph for every printable ASCII character: a star of `points`
// points inside the em square, so its bitmap is as small as any letter's.
inline Bytes fontOfManyPoints(std::uint16_t points) {
    constexpr int kEm = 2048;
    Bytes glyph = packed({{1, 2}, {0, 2}, {0, 2}, {kEm, 2}, {kEm, 2}, {points - 1u, 2}, {0, 2}});
    glyph.insert(glyph.end(), points, 1);  // on the curve, two-byte steps
    Bytes xs, ys;
    int x = 0, y = 0;
    for (int i = 0; i < points; ++i) {
        const double angle = 6.283185307179586 * i / points, radius = i % 2 ? 600 : 1000;
        const int nx = kEm / 2 + static_cast<int>(radius * std::cos(angle));
        const int ny = kEm / 2 + static_cast<int>(radius * std::sin(angle));
        const Bytes dx = packed({{static_cast<std::uint16_t>(nx - x), 2}});
        const Bytes dy = packed({{static_cast<std::uint16_t>(ny - y), 2}});
        xs.insert(xs.end(), dx.begin(), dx.end());
        ys.insert(ys.end(), dy.begin(), dy.end());
        x = nx, y = ny;
    }
    glyph.insert(glyph.end(), xs.begin(), xs.end());
    glyph.insert(glyph.end(), ys.begin(), ys.end());
    glyph.resize((glyph.size() + 3) & ~std::size_t{3}, 0);
    std::map<std::string, Bytes> tables;
    tables["glyf"] = glyph;
    tables["loca"] = packed({{0, 4}, {0, 4}, {static_cast<std::uint32_t>(glyph.size()), 4}});
    tables["head"] = packed({{0x10000, 4},
                             {0x10000, 4},
                             {0, 4},
                             {0x5F0F3CF5, 4},
                             {0x000B, 2},
                             {kEm, 2},
                             {0, 4},
                             {0, 4},
                             {0, 4},
                             {0, 4},
                             {0, 2},
                             {0, 2},
                             {kEm, 2},
                             {kEm, 2},
                             {0, 2},
                             {8, 2},
                             {2, 2},
                             {1, 2},
                             {0, 2}});
    tables["hhea"] = packed({{0x10000, 4},
                             {kEm, 2},
                             {0, 2},
                             {0, 2},
                             {kEm, 2},
                             {0, 2},
                             {0, 2},
                             {kEm, 2},
                             {1, 2},
                             {0, 2},
                             {0, 2},
                             {0, 2},
                             {0, 2},
                             {0, 2},
                             {0, 2},
                             {0, 2},
                             {2, 2}});
    tables["maxp"] = packed({{0x10000, 4},
                             {2, 2},
                             {points, 2},
                             {1, 2},
                             {0, 2},
                             {0, 2},
                             {2, 2},
                             {0, 2},
                             {0, 2},
                             {0, 2},
                             {0, 2},
                             {0, 2},
                             {0, 2},
                             {0, 2},
                             {0, 2}});
    tables["hmtx"] = packed({{kEm, 2}, {0, 2}, {kEm, 2}, {0, 2}});
    // Format 4: 0x20 to 0x7E through the glyph array, each on glyph 1; then the closing segment.
    constexpr std::uint32_t kPrintable = 0x7F - 0x20;
    Bytes cmap = packed({{0, 2}, {1, 2},    {3, 2},      {1, 2}, {12, 4}, {4, 2},    {32 + 2 * kPrintable, 2},
                         {0, 2}, {4, 2},    {4, 2},      {1, 2}, {0, 2},  {0x7E, 2}, {0xFFFF, 2},
                         {0, 2}, {0x20, 2}, {0xFFFF, 2}, {0, 2}, {1, 2},  {4, 2},    {0, 2}});
    for (std::uint32_t c = 0; c < kPrintable; ++c)
        cmap.insert(cmap.end(), {0, 1});
    tables["cmap"] = cmap;
    tables["post"] = packed({{0x30000, 4}, {0, 4}, {0, 2}, {0, 2}, {0, 4}, {0, 4}, {0, 4}, {0, 4}, {0, 4}});
    return fontOf(tables);
}

}  // namespace TrueTypeTables
