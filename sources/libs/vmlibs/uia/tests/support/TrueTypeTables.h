#pragma once
// TrueType files changed table by table, for the font tests and the font
// benchmark: a table put in (its directory rebuilt), a control value table
// that makes a face of a given size, a pre-program that runs as long as
// FreeType lets it.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <map>
#include <utility>
#include <string>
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

// Big-endian fields of 16 or 32 bits, and runs of them joined.
inline Bytes fields(int bytes, std::initializer_list<std::uint32_t> values) {
    Bytes out(values.size() * static_cast<std::size_t>(bytes));
    std::size_t at = 0;
    for (std::uint32_t value : values) {
        putBigEndian(out, at, value, bytes);
        at += static_cast<std::size_t>(bytes);
    }
    return out;
}
inline Bytes be16(std::initializer_list<std::uint32_t> values) { return fields(2, values); }
inline Bytes be32(std::initializer_list<std::uint32_t> values) { return fields(4, values); }
inline Bytes joined(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& part : parts)
        out.insert(out.end(), part.begin(), part.end());
    return out;
}

// The tables every face here shares: an em of 2048 units, one advance for
// all glyphs, `mapped[i]` the glyph of character 'A' + i.
struct Maxima {
    std::uint32_t points = 0, contours = 0, parts = 0, depth = 0;
};
inline std::map<std::string, Bytes> commonTables(std::uint32_t glyphs, const std::vector<std::uint16_t>& mapped,
                                                 const Maxima& maxima) {
    constexpr std::uint32_t kEm = 2048;
    const auto count = static_cast<std::uint32_t>(mapped.size());
    Bytes glyphArray;
    for (std::uint16_t glyph : mapped)
        glyphArray.insert(glyphArray.end(), {static_cast<std::uint8_t>(glyph >> 8), static_cast<std::uint8_t>(glyph)});
    std::map<std::string, Bytes> tables;
    tables["head"] = joined({be32({0x10000, 0x10000, 0, 0x5F0F3CF5}), be16({0x000B, kEm}), be32({0, 0, 0, 0}),
                             be16({0, 0, kEm, kEm, 0, 8, 2, 1, 0})});
    tables["hhea"] = joined({be32({0x10000}), be16({kEm, 0, 0, kEm, 0, 0, kEm, 1, 0, 0, 0, 0, 0, 0, 0, 1})});
    tables["maxp"] =
        joined({be32({0x10000}), be16({glyphs, maxima.points, maxima.contours, maxima.points, maxima.contours, 2, 0, 0,
                                       0, 0, 0, 0, maxima.parts, maxima.depth})});
    tables["hmtx"] = joined({be16({1600, 0}), Bytes(2 * (glyphs - 1), 0)});
    tables["cmap"] = joined(
        {be16({0, 1, 3, 1}), be32({12}),
         be16({4, 32 + 2 * count, 0, 4, 4, 1, 0, 'A' + count - 1, 0xFFFF, 0, 'A', 0xFFFF, 0, 1, 4, 0}), glyphArray});
    tables["post"] = joined({be32({0x30000, 0}), be16({0, 0}), be32({0, 0, 0, 0, 0})});
    return tables;
}

// How 'loca' gives where each glyph starts: long offsets of 32 bits, or short
// ones of 16 bits that hold half the offset (so at most 128 KB of 'glyf').
enum class Offsets { Long, Short };

// A TrueType font of these glyphs after an empty glyph 0.
inline Bytes fontOfGlyphs(const std::vector<Bytes>& glyphs, const std::vector<std::uint16_t>& mapped,
                          const Maxima& maxima, Offsets offsets = Offsets::Long) {
    const bool isShort = offsets == Offsets::Short;
    const auto entry = [isShort](std::size_t at) {
        const auto offset = static_cast<std::uint32_t>(at);
        return isShort ? be16({offset / 2}) : be32({offset});
    };
    Bytes glyf, loca = joined({entry(0), entry(0)});
    for (const Bytes& glyph : glyphs) {
        glyf.insert(glyf.end(), glyph.begin(), glyph.end());
        glyf.resize((glyf.size() + 3) & ~std::size_t{3}, 0);
        loca = joined({loca, entry(glyf.size())});
    }
    std::map<std::string, Bytes> tables = commonTables(static_cast<std::uint32_t>(glyphs.size() + 1), mapped, maxima);
    // The head's indexToLocFormat.
    putBigEndian(tables["head"], 50, isShort ? 0 : 1, 2);
    tables["glyf"] = glyf;
    tables["loca"] = loca;
    return fontOf(tables);
}

// One triangle inside the em square: three on-curve points of 16-bit steps.
inline Bytes triangleGlyph() {
    return joined(
        {be16({1, 200, 200, 1400, 1400, 2, 0}), Bytes{1, 1, 1}, be16({200, 1200, 0xFDA8}), be16({200, 0, 1200})});
}

// One simple glyph of `copies` contours, each the triangle of triangleGlyph():
// what a composite of as many copies of it loads as.
inline Bytes trianglesGlyph(std::uint32_t copies) {
    Bytes ends, xs, ys;
    for (std::uint32_t i = 0; i < copies; ++i) {
        ends = joined({ends, be16({3 * i + 2})});
        // From the last triangle's apex (800, 1400) back to (200, 200), then as the first.
        xs = joined({xs, be16({i == 0 ? 200u : 0xFDA8u, 1200, 0xFDA8})});
        ys = joined({ys, be16({i == 0 ? 200u : 0xFB50u, 0, 1200})});
    }
    return joined({be16({copies, 200, 200, 1400, 1400}), ends, be16({0}), Bytes(3 * copies, 1), xs, ys});
}

// A composite of `copies` copies of one glyph, all in the same place.
inline Bytes compositeGlyph(std::uint16_t part, std::uint32_t copies) {
    Bytes glyph = be16({0xFFFF, 200, 200, 1400, 1400});
    for (std::uint32_t i = 0; i < copies; ++i) {
        // ARG_1_AND_2_ARE_WORDS | ARGS_ARE_XY_VALUES, MORE_COMPONENTS but for the last
        const std::uint32_t flags = 0x0003 | (i + 1 < copies ? 0x0020 : 0);
        glyph = joined({glyph, be16({flags, part, 0, 0})});
    }
    return glyph;
}

// 'A' drawn by a composite `levels` deep, each level `copies` copies of the
// level below, the leaf (a triangle, or an empty glyph) at the bottom.
inline Bytes fontOfNestedComposites(std::uint32_t levels, std::uint32_t copies, const Bytes& leaf = triangleGlyph()) {
    std::vector<Bytes> glyphs = {leaf};
    for (std::uint32_t level = 1; level <= levels; ++level)
        glyphs.push_back(compositeGlyph(static_cast<std::uint16_t>(level), copies));
    return fontOfGlyphs(glyphs, {static_cast<std::uint16_t>(levels + 1)}, Maxima{3, 1, copies, levels});
}

// 'A' drawn by one composite of `parts` triangles.
inline Bytes fontOfWideComposite(std::uint32_t parts) {
    return fontOfGlyphs({triangleGlyph(), compositeGlyph(1, parts)}, {2}, Maxima{3, 1, parts, 1});
}

// A character map (Windows Unicode, format 4) of one segment a character,
// each character on its glyph.
inline Bytes characterMap(const std::map<std::uint16_t, std::uint16_t>& glyphOf) {
    const auto segments = static_cast<std::uint32_t>(glyphOf.size() + 1);
    std::uint32_t power = 1, log = 0;
    while (power * 2 <= segments)
        power *= 2, ++log;
    Bytes ends, starts, deltas;
    for (const auto& [character, glyph] : glyphOf) {
        ends = joined({ends, be16({character})});
        starts = joined({starts, be16({character})});
        deltas = joined({deltas, be16({(glyph - character) & 0xFFFFu})});
    }
    // The closing segment, on glyph 0.
    ends = joined({ends, be16({0xFFFF})});
    starts = joined({starts, be16({0xFFFF})});
    deltas = joined({deltas, be16({1})});
    const auto length = static_cast<std::uint32_t>(16 + 8 * segments);
    return joined({be16({0, 1, 3, 1}), be32({12}),
                   be16({4, length, 0, 2 * segments, 2 * power, log, 2 * segments - 2 * power}), ends, be16({0}),
                   starts, deltas, Bytes(2 * segments, 0)});
}

// Every printable ASCII character on one glyph.
inline std::map<std::uint16_t, std::uint16_t> printableOn(std::uint16_t glyph) {
    std::map<std::uint16_t, std::uint16_t> glyphOf;
    for (std::uint16_t c = 0x20; c < 0x7F; ++c)
        glyphOf[c] = glyph;
    return glyphOf;
}

// The font with a character map of `records` encodings, every one pointing at
// one table of `groups` groups (format 12), each of one character on glyph 1.
inline Bytes withCharacterMaps(const Bytes& font, std::uint32_t records, std::uint32_t groups) {
    const std::uint32_t subtableAt = 4 + 8 * records;
    Bytes cmap = be16({0, records});
    for (std::uint32_t i = 0; i < records; ++i)
        cmap = joined({cmap, be16({3, 10}), be32({subtableAt})});
    Bytes subtable = joined({be16({12, 0}), be32({16 + 12 * groups, 0, groups})});
    subtable.resize(subtable.size() + 12 * std::size_t{groups});
    for (std::uint32_t i = 0; i < groups; ++i) {
        putBigEndian(subtable, 16 + 12 * std::size_t{i}, 'A' + 2 * i, 4);
        putBigEndian(subtable, 20 + 12 * std::size_t{i}, 'A' + 2 * i, 4);
        putBigEndian(subtable, 24 + 12 * std::size_t{i}, 1, 4);
    }
    return withTable(font, "cmap", joined({cmap, subtable}));
}

// The font with empty tables added, listed before its own, until its
// directory lists `count` tables.
inline Bytes withTablesListed(const Bytes& font, std::size_t count) {
    std::map<std::string, Bytes> tables = tablesOf(font);
    for (std::size_t i = 0; tables.size() < count; ++i) {
        // Digits sort before the letters of every tag a font's own tables have.
        const std::string tag = {static_cast<char>('0' + i / 1000 % 10), static_cast<char>('0' + i / 100 % 10),
                                 static_cast<char>('0' + i / 10 % 10), static_cast<char>('0' + i % 10)};
        tables[tag] = Bytes{};
    }
    return fontOf(tables);
}

// The font with a 'name' table naming its family.
inline Bytes withFamilyName(const Bytes& font, const std::string& family) {
    Bytes name = be16({0, 1, 18, 3, 1, 0x409, 1, static_cast<std::uint32_t>(2 * family.size()), 0});
    for (char c : family)
        name.insert(name.end(), {0, static_cast<std::uint8_t>(c)});
    return withTable(font, "name", name);
}

// The font with an embedded one-bit strike at `ppem` pixels of glyph 1: a
// full square the outline is not.
inline Bytes withEmbeddedSquare(const Bytes& font, std::uint8_t ppem) {
    // One BitmapSize record, its index subtable array of one range (glyph 1),
    // format 1 (offsets of 4 bytes) of images of format 1 (small metrics, byte-aligned rows).
    const std::uint32_t imageBytes = 5u + ppem;
    const Bytes lineMetrics = {ppem, 0, ppem, 1, 0, 0, 0, 0, ppem, 0, 0, 0};
    Bytes eblc = joined({be32({0x20000, 1}), be32({56, 8 + 8 + 8, 1, 0}), lineMetrics, lineMetrics, be16({1, 1}),
                         Bytes{ppem, ppem, 1, 1}, be16({1, 1}), be32({8}), be16({1, 1}), be32({4, 0, imageBytes})});
    Bytes ebdt = joined({be32({0x20000}), Bytes{ppem, 8, 0, ppem, ppem}});
    ebdt.resize(ebdt.size() + ppem, 0xFF);
    std::map<std::string, Bytes> tables = tablesOf(font);
    tables["EBLC"] = eblc;
    tables["EBDT"] = ebdt;
    return fontOf(tables);
}

// An OpenType font of CFF outlines: 'A' a triangle drawn by a Type 2 charstring.
inline Bytes cffFont() {
    const auto number = [](std::int32_t value) {  // a charstring's 16-bit operand
        return Bytes{28, static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value)};
    };
    const auto dictNumber = [](std::uint32_t value) { return joined({Bytes{29}, be32({value})}); };
    const Bytes triangle = joined({number(200),
                                   number(200),
                                   {21},
                                   number(1200),
                                   number(0),
                                   {5},
                                   number(-600),
                                   number(1200),
                                   {5, 14}});  // rmoveto, rlineto, rlineto, endchar
    const Bytes charStrings =
        joined({be16({2}), Bytes{1, 1, 2, static_cast<std::uint8_t>(2 + triangle.size())}, Bytes{14}, triangle});
    const Bytes privateDict = {139, 20};  // defaultWidthX 0
    // Header, Name INDEX of "T", Top DICT INDEX, empty String and Global Subr INDEXes.
    constexpr std::uint32_t kTopDictBytes = 17, kCharStringsAt = 4 + 6 + (5 + kTopDictBytes) + 2 + 2;
    const std::uint32_t privateAt = kCharStringsAt + static_cast<std::uint32_t>(charStrings.size());
    const Bytes topDict = joined({dictNumber(kCharStringsAt), {17}, dictNumber(2), dictNumber(privateAt), {18}});
    const Bytes cff = joined({Bytes{1, 0, 4, 1}, be16({1}), Bytes{1, 1, 2, 'T'}, be16({1}),
                              Bytes{1, 1, static_cast<std::uint8_t>(1 + topDict.size())}, topDict, be16({0}), be16({0}),
                              charStrings, privateDict});
    std::map<std::string, Bytes> tables = commonTables(2, {1}, {});
    tables["maxp"] = joined({be32({0x5000}), be16({2})});
    tables["CFF "] = cff;
    Bytes font = fontOf(tables);
    std::copy_n("OTTO", 4, font.begin());
    return font;
}

// The font's tables stored uncompressed in a WOFF file, which FreeType's sfnt
// reads as the font itself.
inline Bytes woffOf(const Bytes& font) {
    const std::map<std::string, Bytes> tables = tablesOf(font);
    const auto count = static_cast<std::uint32_t>(tables.size());
    std::uint32_t at = 44 + 20 * count, sfntSize = 12 + 16 * count;
    Bytes directory, data;
    for (const auto& [tag, table] : tables) {
        const auto length = static_cast<std::uint32_t>(table.size());
        directory.insert(directory.end(), tag.begin(), tag.end());
        directory = joined({directory, be32({at + static_cast<std::uint32_t>(data.size()), length, length, 0})});
        data.insert(data.end(), table.begin(), table.end());
        data.resize((data.size() + 3) & ~std::size_t{3}, 0);
        sfntSize += (length + 3) & ~3u;
    }
    const auto total = static_cast<std::uint32_t>(44 + directory.size() + data.size());
    return joined({Bytes{'w', 'O', 'F', 'F'}, be32({0x10000, total}), be16({count, 0}), be32({sfntSize}), be16({1, 0}),
                   be32({0, 0, 0, 0, 0}), directory, data});
}

// A point of an outline in font units: on the curve, or the control of a
// conic (a quadratic curve) between its neighbours.
struct Point {
    int x = 0, y = 0;
    bool onCurve = true;
};
using Contour = std::vector<Point>;

// A font of one glyph for every printable ASCII character: one contour,
// `declaredPoints` the most its 'maxp' says a glyph holds (by default the
// truth). Its em is 2048 units, its box and advance the glyph's width.
inline Bytes fontOfContour(const Contour& contour, int declaredPoints = -1) {
    constexpr std::uint32_t kEm = 2048;
    const auto points = static_cast<std::uint32_t>(contour.size());
    int width = kEm, height = kEm;
    for (const Point& point : contour)
        width = std::max(width, point.x), height = std::max(height, point.y);
    const auto w = static_cast<std::uint32_t>(width), h = static_cast<std::uint32_t>(height);
    Bytes glyph = be16({1, 0, 0, w, h, points - 1u, 0});
    for (const Point& point : contour)
        glyph.push_back(point.onCurve ? 1 : 0);
    // Each step two bytes in x, then in y.
    Bytes xs, ys;
    int x = 0, y = 0;
    for (const Point& point : contour) {
        for (auto [steps, step] : {std::make_pair(&xs, point.x - x), std::make_pair(&ys, point.y - y)})
            steps->insert(steps->end(), {static_cast<std::uint8_t>(step >> 8), static_cast<std::uint8_t>(step)});
        x = point.x, y = point.y;
    }
    glyph = joined({glyph, xs, ys});
    glyph.resize((glyph.size() + 3) & ~std::size_t{3}, 0);
    // Format 4: 0x20 to 0x7E through the glyph array, each on glyph 1; then the closing segment.
    constexpr std::uint32_t kPrintable = 0x7F - 0x20;
    Bytes glyphArray(2 * kPrintable, 0);
    for (std::size_t i = 1; i < glyphArray.size(); i += 2)
        glyphArray[i] = 1;
    const std::uint32_t declared = declaredPoints < 0 ? points : static_cast<std::uint32_t>(declaredPoints);
    std::map<std::string, Bytes> tables;
    tables["glyf"] = glyph;
    tables["loca"] = be32({0, 0, static_cast<std::uint32_t>(glyph.size())});
    tables["head"] = joined({be32({0x10000, 0x10000, 0, 0x5F0F3CF5}), be16({0x000B, kEm}), be32({0, 0, 0, 0}),
                             be16({0, 0, w, h, 0, 8, 2, 1, 0})});
    tables["hhea"] = joined({be32({0x10000}), be16({h, 0, 0, w, 0, 0, w, 1, 0, 0, 0, 0, 0, 0, 0, 2})});
    tables["maxp"] = joined({be32({0x10000}), be16({2, declared, 1, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0})});
    tables["hmtx"] = be16({w, 0, w, 0});
    tables["cmap"] =
        joined({be16({0, 1, 3, 1}), be32({12}),
                be16({4, 32 + 2 * kPrintable, 0, 4, 4, 1, 0, 0x7E, 0xFFFF, 0, 0x20, 0xFFFF, 0, 1, 4, 0}), glyphArray});
    tables["post"] = joined({be32({0x30000, 0}), be16({0, 0}), be32({0, 0, 0, 0, 0})});
    return fontOf(tables);
}

// A star of `points` points inside the em square, so its bitmap is as small as any letter's.
inline Bytes fontOfManyPoints(std::uint16_t points, int declaredPoints = -1) {
    Contour star;
    for (int i = 0; i < points; ++i) {
        const double angle = 6.283185307179586 * i / points, radius = i % 2 ? 600 : 1000;
        star.push_back(
            {1024 + static_cast<int>(radius * std::cos(angle)), 1024 + static_cast<int>(radius * std::sin(angle))});
    }
    return fontOfContour(star, declaredPoints);
}

// A serpentine of `edges` vertical edges one em tall, `step` units apart, each
// cut in `pieces` lines, closed along its foot: the smooth rasteriser's worst,
// every row crossed by every edge. 500 edges of 64 pieces 16 units apart (about
// 4 em) are 32,503 points.
inline Contour serpentine(int edges, int pieces, int step = 16) {
    constexpr int kEm = 2048, kFoot = 16;
    Contour contour;
    for (int edge = 0; edge < edges; ++edge)
        for (int k = 0; k <= pieces; ++k) {
            const int rise = (kEm - kFoot) * k / pieces;
            contour.push_back({8 + edge * step, kFoot + (edge % 2 ? kEm - kFoot - rise : rise)});
        }
    const int right = 8 + (edges - 1) * step + 4;
    contour.insert(contour.end(), {{right, kFoot}, {right, 0}, {4, 0}});
    return contour;
}

// A serpentine of conics: `arches` arches along the foot, `step` units wide,
// each a conic over a control two em up, so one em tall: every row crossed
// twice by every arch, while the lines between its on-curve points all lie
// on the foot. 450 arches are 901 points, a pixel each at 512 px.
inline Contour serpentineOfConics(int arches, int step = 4) {
    constexpr int kEm = 2048;
    Contour contour;
    for (int arch = 0; arch < arches; ++arch)
        contour.insert(contour.end(), {{arch * step, 0}, {arch * step + step / 2, 2 * kEm, false}});
    contour.push_back({arches * step, 0});
    return contour;
}

}  // namespace TrueTypeTables
