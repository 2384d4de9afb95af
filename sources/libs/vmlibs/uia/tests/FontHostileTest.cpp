// Font files of a skin folder that would make FreeType render glyphs far
// larger than their pixel size, or that are too large to keep: refused before
// anything of that size is made, so text falls back (the face) or shows
// nothing (the glyph) at no cost.

#include "vm/uia/Font.h"

#include "vm/uia/InputBudget.h"
#include "vm/uia/Picture.h"

#include "DecodeTestSupport.h"
#include "PeakMemory.h"
#include "TrueTypeTables.h"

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

// The em square shrunk from 2048 units to 16, so every outline is 128 times
// its size; the bounding box in 'head' shrunk with it (an honest box) or left
// as it was (a box of hundreds of em).
Bytes shrunkEm(const Bytes& font, bool shrinkBox) {
    using TrueTypeTables::bigEndian;
    using TrueTypeTables::putBigEndian;
    Bytes head = TrueTypeTables::tablesOf(font).at("head");
    putBigEndian(head, 18, 16, 2);
    if (shrinkBox)
        for (std::size_t field = 36; field < 44; field += 2)
            putBigEndian(head, field,
                         static_cast<std::uint16_t>(static_cast<std::int16_t>(bigEndian(head, field, 2)) / 128), 2);
    return TrueTypeTables::withTable(font, "head", head);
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
    const Bytes font = DecodeTest::readTestFont();
    ASSERT_FALSE(font.empty()) << "font file missing: " << UIA_TEST_FONT;
    ASSERT_EQ(2048u, TrueTypeTables::bigEndian(TrueTypeTables::tablesOf(font).at("head"), 18, 2));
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
        // The file's bytes, read once and kept, and the rest small.
        EXPECT_LT(added, InputBudget::kFontFileBytes + InputBudget::kFontFileBytes / 2);
        EXPECT_LT(seconds, InputBudget::kWindowSeconds);
    }
}

// A file of 4 MB that is mostly control values, which FreeType converts into
// every face it opens: 8 MB a face. One file is one face whatever the sizes.
TEST(HostileFonts, OneFileAtManySizesIsOneFace) {
    const Bytes font = TrueTypeTables::withControlValuesTo(DecodeTest::readTestFont(), InputBudget::kFontFileBytes);
    const struct {
        const char* name;
        int sizes;
    } rows[] = {{"one size", 1}, {"fifty sizes", 50}};
    int n = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        FontDescription description;
        description.name = "control-values-" + std::to_string(++n) + ".ttf";
        PeakMemory::Scope memory;
        std::vector<Font> fonts;
        for (int size = 10; size < 10 + row.sizes; ++size) {
            description.size = size;
            DecodeTest::MemoryStream in(font);
            fonts.emplace_back(in.stream, description);
            ASSERT_NE(nullptr, fonts.back().renderCache());
        }
        const std::uint64_t added = memory.added();
        std::printf("%-12s peak memory +%llu KB\n", row.name, static_cast<unsigned long long>(added >> 10));
        // The file's bytes and its face's converted control values, once.
        EXPECT_LT(added, 4 * InputBudget::kFontFileBytes);
    }
}

// The engine keeps a file under its key: a later stream for the key is not
// read at all, whatever size it is asked at.
TEST(HostileFonts, AKnownFileIsNotReadAgain) {
    const Bytes font = DecodeTest::readTestFont();
    const struct {
        int size;
        bool made;
        std::int64_t read;
    } rows[] = {{12, true, static_cast<std::int64_t>(font.size())}, {13, true, 0}, {12, true, 0}, {600, false, 0}};
    FontDescription description;
    description.name = "read-once.ttf";
    for (const auto& row : rows) {
        SCOPED_TRACE(row.size);
        description.size = row.size;
        DecodeTest::MemoryStream in(font);
        const Font made(in.stream, description);
        EXPECT_EQ(row.made, made.renderCache() != nullptr);
        EXPECT_EQ(row.read, in.storage.tell64());
    }
}

}  // namespace
