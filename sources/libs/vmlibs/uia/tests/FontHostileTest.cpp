// Font files of a skin folder that would make FreeType render glyphs far
// larger than their pixel size, or that are too large to keep: refused before
// anything of that size is made, so text falls back (the face) or shows
// nothing (the glyph) at no cost.

#include "vm/uia/Font.h"

#include "vm/uia/InputBudget.h"
#include "vm/uia/Picture.h"

#include "DecodeTestSupport.h"
#include "PeakMemory.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using DecodeTest::Bytes;
using VM::GP::Rect;
using VM::UIA::Font;
using VM::UIA::FontDescription;
using VM::UIA::Picture;
using VM::UIA::TextAlignment;
namespace InputBudget = VM::UIA::InputBudget;

Bytes dejaVuSans() {
    std::ifstream in(UIA_TEST_FONT, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::size_t bigEndian(const Bytes& b, std::size_t at, int bytes) {
    std::size_t value = 0;
    for (int i = 0; i < bytes; ++i)
        value = value << 8 | b[at + i];
    return value;
}

void putBigEndian16(Bytes& b, std::size_t at, int value) {
    b[at] = static_cast<std::uint8_t>(value >> 8);
    b[at + 1] = static_cast<std::uint8_t>(value);
}

// Where the font's 'head' table starts; 0 when it has none.
std::size_t headTable(const Bytes& font) {
    const std::size_t tables = bigEndian(font, 4, 2);
    for (std::size_t i = 0; i < tables; ++i) {
        const std::size_t record = 12 + 16 * i;
        if (font[record] == 'h' && font[record + 1] == 'e' && font[record + 2] == 'a' && font[record + 3] == 'd')
            return bigEndian(font, record + 8, 4);
    }
    return 0;
}

// The em square shrunk from 2048 units to 16, so every outline is 128 times
// its size; the bounding box in 'head' shrunk with it (an honest box) or left
// as it was (a box of hundreds of em).
Bytes shrunkEm(Bytes font, bool shrinkBox) {
    const std::size_t head = headTable(font);
    putBigEndian16(font, head + 18, 16);
    if (shrinkBox)
        for (std::size_t field = head + 36; field < head + 44; field += 2)
            putBigEndian16(font, field, static_cast<std::int16_t>(bigEndian(font, field, 2)) / 128);
    return font;
}

Bytes paddedTo(Bytes font, std::uint64_t size) {
    font.resize(static_cast<std::size_t>(size), 0);
    return font;
}

struct Case {
    const char* name;
    Bytes bytes;
    bool loads;  // a render cache is made
    bool draws;  // its glyphs land in the picture
};

TEST(HostileFonts, RefusedBeforeRendering) {
    const Bytes font = dejaVuSans();
    ASSERT_FALSE(font.empty()) << "font file missing: " << UIA_TEST_FONT;
    ASSERT_EQ(2048u, bigEndian(font, headTable(font) + 18, 2));
    const Case cases[] = {
        {"the font as it is", font, true, true},
        {"em square of 16 units, box of hundreds of em", shrunkEm(font, false), false, false},
        {"em square of 16 units, box shrunk with it", shrunkEm(font, true), true, false},
        {"file at the size limit", paddedTo(font, InputBudget::kFontFileBytes), true, true},
        {"file one byte above the size limit", paddedTo(font, InputBudget::kFontFileBytes + 1), false, false},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A name of its own: the engine keeps a file's bytes under its name.
        FontDescription description;
        description.name = "hostile-" + std::to_string(++n) + ".ttf";
        description.size = 48;
        Picture picture;
        ASSERT_TRUE(picture.resize(400, 80, true));
        picture.fill(0);

        const auto start = std::chrono::steady_clock::now();
        PeakMemory::Scope memory;
        DecodeTest::MemoryStream in(c.bytes);
        Font made(in.stream, description);
        made.drawText(picture, Rect{0, 0, 400, 80}, "Hello, world", -1, 0xFF000000u,
                      TextAlignment::Left | TextAlignment::Top, 0);
        const std::uint64_t added = memory.added();
        const auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::printf("%-50s %s in %.3f s, peak memory +%llu KB\n", c.name, made.renderCache() ? "loaded" : "refused",
                    seconds, static_cast<unsigned long long>(added >> 10));

        EXPECT_EQ(c.loads, made.renderCache() != nullptr);
        bool drawn = false;
        for (int i = 0; i < 400 * 80 && !drawn; ++i)
            drawn = picture.pixels()[i] != 0;
        EXPECT_EQ(c.draws, drawn);
        if (c.loads && !c.draws)
            EXPECT_EQ(0, made.textWidth("Hello", -1));
        // The file's bytes twice (read, then kept) and the rest small.
        EXPECT_LT(added, 3 * InputBudget::kFontFileBytes);
        EXPECT_LT(seconds, InputBudget::kWindowSeconds);
    }
}

}  // namespace
