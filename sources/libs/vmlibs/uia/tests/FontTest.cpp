/*
 * Tests the text font against FreeType itself. Widths, line height, glyph coverage, alignment,
 * underline and clipping are compared with values FreeType computes from the same font bytes. The
 * fixture reads the test font once per test in SetUp, and makeFont wraps those bytes in a fresh
 * memory stream for each Font, so the fonts it makes and each Reference share identical data.
 * Helpers build descriptions and rectangles, and inkedRows and the per-pixel loops turn drawn
 * Pictures into expectations. UTF-8 iteration with combining marks and malformed bytes, fit modes,
 * render-cache sharing by size and hinting, the pixel-size bound and the text shortener are also
 * covered.
 */
#include "vm/uia/Font.h"

#include "vm/uia/Picture.h"
#include "vm/uia/Utf8CharacterIterator.h"

#include "DecodeTestSupport.h"

#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

using VM::GP::Rect;
using VM::UIA::Font;
using VM::UIA::FontDescription;
using VM::UIA::Picture;
using VM::UIA::TextAlignment;

// Fills in only name, size and style flags; every other FontDescription field keeps its default,
// which the data-less and resource tests build on.
FontDescription description(int size, int flags = 0, const char* name = "DejaVuSans.ttf") {
    FontDescription d;
    d.name = name;
    d.size = size;
    d.styleFlags = flags;
    return d;
}

// Right and bottom are exclusive edges, as the pixel loops below treat them: rect(10, 5, 50, 25)
// covers x 10 to 49 and y 5 to 24.
Rect rect(int l, int t, int r, int b) {
    Rect x;
    x.left = l, x.top = t, x.right = r, x.bottom = b;
    return x;
}

// FreeType's own view of one glyph at a pixel size, unhinted.
struct Reference {
    // Loads its own copy of the font bytes. The bytes member must outlive the face, because
    // FT_New_Memory_Face reads from that buffer instead of copying it; the destructor body frees
    // the face before the members are destroyed.
    explicit Reference(int size) {
        FT_Init_FreeType(&library);
        bytes = DecodeTest::readTestFont();
        FT_New_Memory_Face(library, bytes.data(), static_cast<FT_Long>(bytes.size()), 0, &face);
        FT_Set_Pixel_Sizes(face, 0, size);
        this->size = size;
    }
    ~Reference() {
        FT_Done_Face(face);
        FT_Done_FreeType(library);
    }
    // Renders unhinted and rounds the 26.6 fixed-point advance to whole pixels: an advance of 650
    // is 10.16 px and gives 10.
    int advance(FT_ULong c) {
        FT_Load_Char(face, c, FT_LOAD_RENDER | FT_LOAD_NO_HINTING);
        return static_cast<int>(std::rint(face->glyph->advance.x / 64.0));
    }
    // The ascent comes from the top of the face's bounding box, scaled by size / units_per_EM and
    // rounded. The drawing tests place the baseline this many rows below the top of the box.
    int ascent() const { return static_cast<int>(std::lround(double(size) * face->bbox.yMax / face->units_per_EM)); }
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    std::vector<std::uint8_t> bytes;
    int size;
};

class FontTest : public ::testing::Test {
protected:
    // The ASSERT ends the test before any font is made from empty bytes.
    void SetUp() override {
        bytes = DecodeTest::readTestFont();
        ASSERT_FALSE(bytes.empty()) << "font file missing: " << UIA_TEST_FONT;
    }
    // The name only goes into the description; the bytes are always those of the test font.
    Font makeFont(int size, int flags = 0, const char* name = "DejaVuSans.ttf") {
        DecodeTest::MemoryStream in(bytes);
        return Font(in.stream, description(size, flags, name));
    }
    std::vector<std::uint8_t> bytes;
};

// With no data there is no render cache, yet the line height is still 10 and any text measures 0.
TEST(FontWithoutData, MeasuresTenAndDrawsNothing) {
    Font font(description(12));  // resource id 0: nothing to load
    EXPECT_EQ(nullptr, font.renderCache());
    EXPECT_EQ(10, font.lineHeight());
    EXPECT_EQ(0, font.textWidth("abc", -1));
    Picture p;
    p.resize(20, 20, true);
    p.fill(0);
    font.drawText(p, rect(0, 0, 20, 20), "abc", -1, 0xFFFFFFFF, 0, 0);
    // Each of the 20 x 20 = 400 pixels keeps the 0 it was filled with, so nothing is drawn.
    for (int i = 0; i < 400; ++i)
        ASSERT_EQ(0u, p.pixels()[i]);
}

// How the program loads its own fonts: "TTFd" resource 1 of uia_tests holds the test font.
TEST_F(FontTest, LoadsFromATTFdResourceById) {
    // An empty name together with a resource id selects loading from the program's resources
    // instead of from a stream.
    FontDescription fromResource = description(16, 0, "");
    fromResource.resourceId = 1;
    Font font(fromResource);
    ASSERT_NE(nullptr, font.renderCache());
    Font fromFile = makeFont(16);
    // Equal line height and width to the file-loaded font show that both paths yield the same face
    // at the same size.
    EXPECT_EQ(fromFile.lineHeight(), font.lineHeight());
    EXPECT_EQ(fromFile.textWidth("Marvolt Q7", -1), font.textWidth("Marvolt Q7", -1));
    EXPECT_GT(font.textWidth("Marvolt Q7", -1), 0);

    // An id with no resource behind it gives a font without a render cache instead of an error.
    FontDescription missing = fromResource;
    missing.resourceId = 7;
    EXPECT_EQ(nullptr, Font(missing).renderCache());
}

TEST_F(FontTest, WidthsAndLineHeightFollowFreeType) {
    Reference ref(16);
    Font font = makeFont(16);
    ASSERT_NE(nullptr, font.renderCache());
    EXPECT_EQ(ref.advance('A'), font.advance('A'));
    // Width stops at the first line break, so only A, V and a count. A length of 1 counts only A.
    EXPECT_EQ(ref.advance('A') + ref.advance('V') + ref.advance('a'), font.textWidth("AVa\nxyz", -1));
    EXPECT_EQ(ref.advance('A'), font.textWidth("AVa", 1));
    // The widest line wins, here xxx; the empty line after the trailing break adds nothing.
    EXPECT_EQ(3 * ref.advance('x'), font.maxLineWidth("AV\nxxx\n"));
    const FT_Face f = ref.face;
    // Line height is the bounding-box height in pixels, plus one row when the underline's top row
    // (ascent minus underline_position) falls at or past that height, so the underline stays
    // inside the line.
    const int height = static_cast<int>(std::lround(16.0 * (f->bbox.yMax - f->bbox.yMin) / f->units_per_EM));
    const int underline = static_cast<int>(std::lround(16.0 * f->underline_position / f->units_per_EM));
    EXPECT_EQ(height + (ref.ascent() - underline >= height ? 1 : 0), font.lineHeight());
}

TEST_F(FontTest, RenderCachesAreSharedBySizeAndHinting) {
    // Equal size and hinting share one cache pointer, while the Hinting flag gets a cache of its
    // own.
    Font a = makeFont(12), b = makeFont(12), hinted = makeFont(12, FontDescription::Hinting);
    EXPECT_EQ(a.renderCache(), b.renderCache());
    EXPECT_NE(a.renderCache(), hinted.renderCache());
    Font large = makeFont(24);
    // At scale 2 a 12 px font uses the cache of a 24 px font, and scale 1 brings it back to the
    // shared 12 px cache.
    a.setScale(2.0f);
    EXPECT_EQ(large.renderCache(), a.renderCache());
    const auto atTwo = a.renderCache();
    a.setScale(1.0f);
    EXPECT_EQ(b.renderCache(), a.renderCache());
    // atTwo is the 24 px cache, so a different pointer after scaling back shows that setScale
    // switches caches instead of changing one in place.
    EXPECT_NE(atTwo, a.renderCache());
}

TEST_F(FontTest, CombiningMarksComposeAndMissingGlyphsAreQuestionMarks) {
    Font font = makeFont(20);
    // e followed by combining acute U+0301 composes into U+00E9 and is measured as that single
    // glyph.
    EXPECT_EQ(font.advance(0xE9), font.textWidth("e\xCC\x81", -1));
    EXPECT_EQ(font.advance('?'), font.advance(0x4E00));  // no CJK in this font
    // U+4E00 is measured as '?', and measuring goes on normally with the A after it.
    EXPECT_EQ(font.advance('?') + font.advance('A'), font.textWidth("\xE4\xB8\x80"
                                                                    "A",
                                                                    -1));
    // Drawn the same way as their stand-ins, pixel for pixel.
    const auto drawn = [&font](const char* text) {
        // Top-left alignment puts both texts at the same pen position; the pixels are copied out
        // for comparison.
        Picture p;
        p.resize(40, 30, true);
        p.fill(0);
        font.drawText(p, rect(0, 0, 40, 30), text, -1, 0xFF000000, TextAlignment::Left | TextAlignment::Top, 0);
        return std::vector<std::uint32_t>(p.pixels(), p.pixels() + 40 * 30);
    };
    // The precomposed and decomposed forms of é give identical pixels.
    EXPECT_EQ(drawn("\xC3\xA9"), drawn("e\xCC\x81"));
    EXPECT_EQ(drawn("?"), drawn("\xE4\xB8\x80"));
    // Different pixels for '?' and 'e' show that real glyphs were drawn, so the equal comparisons
    // above are not just two empty pictures.
    EXPECT_NE(drawn("?"), drawn("e"));
}

TEST(Utf8CharacterIterator, CharactersAndMalformedBytes) {
    using VM::UIA::Utf8CharacterIterator;
    const struct {
        const char* text;
        std::vector<std::pair<std::uint32_t, int>> expected;
    } cases[] = {
        {"e\xCC\x81x", {{0xE9, 3}, {'x', 1}}},
        {"e\xCC\x81\xCC\x81\xCC\x81\xCC\x81", {{0xE9, 7}, {0x301, 2}}},  // at most three marks join
        {"\xFF"
         "A",
         {{0xFFFD, 1}, {'A', 1}}},
        {"\xE4\xB8", {{0xFFFD, 1}, {0xFFFD, 1}}},
        {"", {}},
    };
    // Each pair is the first code point and the number of bytes consumed. Four marks join as e
    // plus three marks (1 + 2 + 2 + 2 = 7 bytes), and the fourth mark comes alone in 2 bytes. A
    // truncated three-byte sequence gives one U+FFFD per byte, so malformed input still advances;
    // the cap of 10 ends a loop that would not stop.
    for (const auto& c : cases) {
        Utf8CharacterIterator it(c.text, nullptr);
        std::vector<std::pair<std::uint32_t, int>> seen;
        while (it.next() && seen.size() < 10)
            seen.emplace_back(it.codePoints[0], it.length);
        EXPECT_EQ(c.expected, seen) << c.text;
    }
    // Decomposed mode splits é into e and U+0301, the reverse of the default composition.
    Utf8CharacterIterator decomposed("\xC3\xA9", nullptr, Utf8CharacterIterator::Decomposed);
    ASSERT_TRUE(decomposed.next());
    EXPECT_EQ(static_cast<std::uint32_t>('e'), decomposed.codePoints[0]);
    EXPECT_EQ(0x301u, decomposed.codePoints[1]);
}

TEST_F(FontTest, MalformedTextIsMeasuredAndEnds) {
    Font font = makeFont(14);
    // The stray byte 0xFF is measured as the replacement glyph U+FFFD.
    EXPECT_EQ(font.advance(0xFFFD) + font.advance('A'), font.textWidth("\xFF"
                                                                       "A",
                                                                       -1));
    // The whole two-byte text fits in 1000 px: the malformed byte does not stop the fit early.
    EXPECT_EQ(2, font.fitLength("\xFF"
                                "A",
                                1000, Font::FitInside));
}

TEST_F(FontTest, FitLengthModes) {
    Font font = makeFont(16);
    const int w = font.advance('m');
    // Above 4 px, the room and overshoot in each nearest case differ, so neither case is a tie.
    ASSERT_GT(w, 4);
    // With w = advance('m'): at 2w - 1, Nearest takes 2 because it overshoots by 1 while leaving w
    // - 1, but Inside takes 1. At w + 1, Overflow takes the 2nd character that crosses the limit.
    // Exactly 2w fits 2 inside, and width 0 overflows nothing.
    const struct {
        int maxWidth, mode, expected;
    } cases[] = {
        {w + w - 1, Font::FitNearest, 2},  // overshoot 1 < room w - 1
        {w + 1, Font::FitNearest, 1},      // overshoot w - 1 > room 1
        {w + w - 1, Font::FitInside, 1},  {w + 1, Font::FitOverflow, 2},
        {2 * w, Font::FitInside, 2},      {0, Font::FitOverflow, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.expected, font.fitLength("mmm", c.maxWidth, c.mode)) << c.maxWidth << " " << c.mode;
    // A line break ends the fit even with room to spare.
    EXPECT_EQ(1, font.fitLength("m\nm", 1000, Font::FitInside));
}

TEST_F(FontTest, AlignmentOffsets) {
    Font font = makeFont(16);
    const int w = font.textWidth("Hi", -1);
    // Centring rounds half up: with 51 px of room the offset is (51 + 1) / 2 = 26.
    EXPECT_EQ((100 - w + 1) / 2, font.alignmentOffset("Hi", 0, 100));
    EXPECT_EQ(100 - w, font.alignmentOffset("Hi", TextAlignment::Right, 100));
    EXPECT_EQ(0, font.alignmentOffset("Hi", TextAlignment::Left, 100));
    // Text wider than the width, centred by the default flags 0, gets offset 0 and not a negative
    // one.
    EXPECT_EQ(0, font.alignmentOffset("Hi there, far too wide", 0, 20));
}

// Rows of the picture that hold any non-zero pixel.
std::vector<int> inkedRows(const Picture& p) {
    // Scanning a row stops at its first inked pixel, so each row appears once, in increasing
    // order.
    std::vector<int> rows;
    for (int y = 0; y < p.height(); ++y)
        for (int x = 0; x < p.width(); ++x)
            if (p.pixels()[y * p.width() + x]) {
                rows.push_back(y);
                break;
            }
    return rows;
}

TEST_F(FontTest, DrawnGlyphMatchesFreeTypeCoverage) {
    Reference ref(24);
    Font font = makeFont(24);
    Picture p;
    p.resize(40, 40, true);
    p.fill(0);
    // The full block is drawn in white at the top left of a 40 x 40 picture.
    font.drawText(p, rect(0, 0, 40, 40), "\xE2\x96\x88", -1, 0xFFFFFFFF, TextAlignment::Top | TextAlignment::Left, 0);
    FT_Load_Char(ref.face, 0x2588, FT_LOAD_RENDER | FT_LOAD_NO_HINTING);  // full block
    const FT_GlyphSlot g = ref.face->glyph;
    bool sawFull = false;
    for (int y = 0; y < 40; ++y) {
        for (int x = 0; x < 40; ++x) {
            // Maps each picture pixel into the FreeType bitmap. The baseline is at the ascent, so
            // the bitmap's top row sits at ascent - bitmap_top, and it starts bitmap_left columns
            // in.
            const int c = x - g->bitmap_left, r = y - (ref.ascent() - g->bitmap_top);
            unsigned coverage = 0;
            if (c >= 0 && r >= 0 && c < static_cast<int>(g->bitmap.width) && r < static_cast<int>(g->bitmap.rows))
                coverage = g->bitmap.buffer[r * g->bitmap.pitch + c];
            // Expected colour is 255 * coverage / 256 truncated: coverage 128 gives 127. The alpha
            // byte is the coverage itself.
            const unsigned channel = 255 * coverage >> 8;
            // Zero coverage must leave the whole pixel 0, not only its alpha.
            const std::uint32_t expected = coverage ? coverage << 24 | channel << 16 | channel << 8 | channel : 0;
            ASSERT_EQ(expected, p.pixels()[y * 40 + x]) << x << "," << y;
            sawFull |= expected == 0xFFFEFEFE;
        }
    }
    EXPECT_TRUE(sawFull);  // coverage 255 over transparent: colour * 255 / 256, alpha 255
}

// The last drawText argument, 3, is extra spacing between lines.
TEST_F(FontTest, LinesAlignmentAndClip) {
    Font font = makeFont(12);
    Picture p;
    p.resize(60, 80, true);
    p.fill(0);
    font.drawText(p, rect(0, 0, 60, 80), "I\nI", -1, 0xFFFFFFFF, TextAlignment::Top, 3);
    const auto rows = inkedRows(p);
    ASSERT_FALSE(rows.empty());
    // The first break in the run of consecutive inked rows marks where the second line's ink
    // begins.
    const auto gap = std::adjacent_find(rows.begin(), rows.end(), [](int a, int b) { return b != a + 1; });
    ASSERT_NE(rows.end(), gap);
    const int firstLineTop = rows.front(), secondLineTop = *(gap + 1);
    EXPECT_EQ(font.lineHeight() + 3, secondLineTop - firstLineTop);

    // Text wider than its box stays inside the box.
    Picture q;
    q.resize(60, 30, true);
    q.fill(0);
    // Right-aligned text far wider than the 40 px box must be cut at all four edges.
    font.drawText(q, rect(10, 5, 50, 25), "WWWWWWWWWWWW", -1, 0xFFFFFFFF, TextAlignment::Right, 0);
    for (int y = 0; y < 30; ++y) {
        for (int x = 0; x < 60; ++x) {
            if (x < 10 || x >= 50 || y < 5 || y >= 25) {
                ASSERT_EQ(0u, q.pixels()[y * 60 + x]) << x << "," << y;
            }
        }
    }
    // No clip remains active on the picture after drawText returns.
    EXPECT_FALSE(q.clipActive());
}

// Text that fits its box, placed by each alignment: the same pixels as drawn at
// a top-left corner, moved by the room left over (halved, rounded as the
// drawing rounds, when centred).
TEST_F(FontTest, AlignmentPlacesTextThatFitsItsBox) {
    Font font = makeFont(16);
    const char* text = "\xE2\x96\x88I\xE2\x96\x88";  // full block, I, full block
    const Rect box = rect(10, 5, 110, 45);
    // Room left in the 100 x 40 box after the text's advances and one line height.
    const int roomX = 100 - font.textWidth(text, -1), roomY = 40 - font.lineHeight();
    // More than 10 px of room each way makes every shift large enough to show.
    ASSERT_GT(roomX, 10);
    ASSERT_GT(roomY, 10);
    const std::uint32_t colour = 0xFFFFFFFF;
    // The text with its pen at (kMargin, kMargin + ascent) and room all round,
    // so that none of its ink is cut (a glyph may reach left of its pen):
    // centred across a box 2 * kMargin wider than the text.
    constexpr int kMargin = 20;
    Picture corner;
    corner.resize(160, 90, true);
    corner.fill(0);
    // Reference drawing in a 160 x 90 picture, big enough to keep kMargin clear around the text on
    // every side.
    font.drawText(corner, rect(0, kMargin, 2 * kMargin + font.textWidth(text, -1), 70), text, -1, colour,
                  TextAlignment::Top, 0);

    const struct {
        const char* name;
        int flags, dx, dy;
    } cases[] = {
        {"right", TextAlignment::Right | TextAlignment::Top, roomX, 0},
        {"centred", TextAlignment::Top, (roomX + 1) / 2, 0},
        {"bottom", TextAlignment::Left | TextAlignment::Bottom, 0, roomY},
        {"centred vertically", TextAlignment::Left, 0, roomY / 2},
        {"right and bottom", TextAlignment::Right | TextAlignment::Bottom, roomX, roomY},
        {"centred both ways", 0, (roomX + 1) / 2, roomY / 2},
    };
    // Horizontal centring rounds half up while vertical centring truncates: 41 px of room gives dx
    // 21 but dy 20.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Picture p;
        p.resize(120, 50, true);
        p.fill(0);
        font.drawText(p, box, text, -1, colour, c.flags, 0);
        int inked = 0;
        for (int y = 0; y < 50; ++y) {
            for (int x = 0; x < 120; ++x) {
                // Ink that overhangs the advances is cut at the box's edge.
                const int sx = x - box.left - c.dx + kMargin, sy = y - box.top - c.dy + kMargin;
                // Outside the box every pixel must stay 0. Inside it, each pixel must equal the
                // reference pixel shifted by the case's offset.
                const bool inBox = x >= box.left && x < box.right && y >= box.top && y < box.bottom;
                const std::uint32_t expected = inBox ? corner.pixels()[sy * 160 + sx] : 0;
                ASSERT_EQ(expected, p.pixels()[y * 120 + x]) << x << "," << y;
                inked += expected != 0;
            }
        }
        // More than 100 inked pixels rules out a pass where nothing was drawn.
        EXPECT_GT(inked, 100);
    }
}

// The underline is a bar in the text colour, as wide as the advances, at the
// face's underline position and thickness below the baseline.
TEST_F(FontTest, UnderlineIsABarUnderTheAdvances) {
    Reference ref(16);
    Font font = makeFont(16, FontDescription::Underline);
    const Rect box = rect(10, 5, 110, 45);
    // Spaces have no ink, so the only set pixels are the underline's.
    const int width = 2 * ref.advance(' ');
    ASSERT_EQ(width, font.textWidth("  ", -1));
    const int top = ref.ascent() + box.top -
                    static_cast<int>(std::lround(16.0 * ref.face->underline_position / ref.face->units_per_EM));
    // Thickness rounds up, so even a very thin underline covers at least one row.
    const int thickness = static_cast<int>(std::ceil(16.0 * ref.face->underline_thickness / ref.face->units_per_EM));
    ASSERT_GE(thickness, 1);
    Picture p;
    p.resize(120, 50, true);
    p.fill(0);
    // The expected bar pixels are exactly the text colour at full alpha, from box.right - width to
    // the box's right edge.
    font.drawText(p, box, "  ", -1, 0xFF336699, TextAlignment::Right | TextAlignment::Top, 0);
    for (int y = 0; y < 50; ++y) {
        for (int x = 0; x < 120; ++x) {
            const bool bar = x >= box.right - width && x < box.right && y >= top && y < top + thickness;
            ASSERT_EQ(bar ? 0xFF336699u : 0u, p.pixels()[y * 120 + x]) << x << "," << y;
        }
    }
}

// A size from a style sheet reaches FreeType only up to a bound; above it the
// font has no glyphs, as for any font FreeType cannot make.
TEST_F(FontTest, PixelSizesAboveTheBoundGetNoRenderCache) {
    const struct {
        int size;
        bool made;
    } cases[] = {
        {12, true},
        {VM::UIA::FontEngine::kMaxPixelSize, true},
        {VM::UIA::FontEngine::kMaxPixelSize + 1, false},
        {4000, false},
        {-3, false},
    };
    for (const auto& c : cases) {
        // For each size, only whether a render cache exists is compared with the table.
        Font font = makeFont(c.size, 0, "DejaVuSans-bound.ttf");
        EXPECT_EQ(c.made, font.renderCache() != nullptr) << c.size;
        // A font with no render cache falls back to line height 10, as the data-less font does.
        if (!c.made)
            EXPECT_EQ(10, font.lineHeight()) << c.size;
    }
}

TEST_F(FontTest, ShortenerMeasuresWithTheFont) {
    Font font = makeFont(12);
    VM::UIA::TextShortener shortener(VM::GP::TextShortener::EllipsisAtEnd, "...", 3);
    const std::string text = "A rather long line of text";
    // Half the full width forces the text to be shortened.
    const int maxWidth = font.textWidth(text.c_str(), -1) / 2;
    std::string out;
    // The font pointer lets the shortener measure candidate strings in this font's pixels.
    shortener.shorten(out, text.c_str(), text.size(), &font, maxWidth);
    EXPECT_LE(font.textWidth(out.c_str(), -1), maxWidth);
    EXPECT_GT(out.size(), 3u);
    // The result fits, keeps more than the ellipsis alone, and ends with "...".
    EXPECT_EQ("...", out.substr(out.size() - 3));
}

}  // namespace
