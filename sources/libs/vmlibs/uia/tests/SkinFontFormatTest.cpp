// A skin's font is a TrueType font and nothing else: every other format
// FreeType reads (OpenType's CFF, WOFF, bitmap formats, compressed streams)
// is refused before FreeType sees it, its library holds no driver for them,
// and a face FreeType would hint whatever it is asked (a "tricky" one) is
// refused too. The program's own fonts keep FreeType's every module.

#include "vm/uia/FontFile.h"

#include "vm/uia/FontEngine.h"
#include "vm/uia/InputBudget.h"

#include "DecodeTestSupport.h"
#include "TrueTypeTables.h"

#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_MODULE_H

#include <zlib.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

using DecodeTest::Bytes;
using DecodeTest::skinMeter;
using VM::UIA::FontFile;
using VM::UIA::InputMeter;
namespace InputBudget = VM::UIA::InputBudget;

Bytes readFile(const char* path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

Bytes gunzipped(const Bytes& compressed) {
    z_stream stream{};
    if (compressed.empty() || inflateInit2(&stream, 16 + MAX_WBITS) != Z_OK)
        return {};
    Bytes out;
    stream.next_in = const_cast<Bytef*>(compressed.data());
    stream.avail_in = static_cast<uInt>(compressed.size());
    int status = Z_OK;
    while (status == Z_OK) {
        unsigned char block[16384];
        stream.next_out = block;
        stream.avail_out = sizeof block;
        status = inflate(&stream, Z_NO_FLUSH);
        out.insert(out.end(), block, block + (sizeof block - stream.avail_out));
    }
    inflateEnd(&stream);
    return status == Z_STREAM_END ? out : Bytes{};
}

// A BDF font of one character, 'A', mapped in Unicode.
Bytes bdfFont() {
    std::string text = "STARTFONT 2.1\nFONT -test-test-medium-r-normal--16-160-75-75-c-80-iso10646-1\n"
                       "SIZE 16 75 75\nFONTBOUNDINGBOX 8 16 0 -2\nSTARTPROPERTIES 4\nFONT_ASCENT 14\n"
                       "FONT_DESCENT 2\nCHARSET_REGISTRY \"ISO10646\"\nCHARSET_ENCODING \"1\"\nENDPROPERTIES\n"
                       "CHARS 1\nSTARTCHAR A\nENCODING 65\nSWIDTH 500 0\nDWIDTH 8 0\nBBX 8 16 0 -2\nBITMAP\n";
    for (int row = 0; row < 16; ++row)
        text += "FF\n";
    text += "ENDCHAR\nENDFONT\n";
    return Bytes(text.begin(), text.end());
}

FontFile::eOutcome outcomeOf(const Bytes& bytes, std::shared_ptr<InputMeter> meter) {
    FontFile::eOutcome outcome = FontFile::Made;
    DecodeTest::MemoryStream in(bytes);
    FontFile::open(in.stream, std::move(meter), &outcome);
    return outcome;
}

TEST(SkinFontFormats, OnlyTrueTypeOutlinesAreASkinsFont) {
    const Bytes dejaVu = DecodeTest::readTestFont();
    const Bytes pcfCompressed = readFile(UIA_TEST_PCF_FONT);
    const Bytes fnt = readFile(UIA_TEST_FNT_FONT);
    ASSERT_FALSE(dejaVu.empty()) << "font file missing: " << UIA_TEST_FONT;
    ASSERT_FALSE(pcfCompressed.empty()) << "font file missing: " << UIA_TEST_PCF_FONT;
    ASSERT_FALSE(fnt.empty()) << "font file missing: " << UIA_TEST_FNT_FONT;
    const Bytes pcf = gunzipped(pcfCompressed);
    ASSERT_FALSE(pcf.empty());
    const Bytes triangle = TrueTypeTables::fontOfWideComposite(1);
    const struct {
        const char* name;
        Bytes bytes;
        FontFile::eOutcome program, skin;
    } rows[] = {
        {"a TrueType font", dejaVu, FontFile::Made, FontFile::Made},
        {"a TrueType font made here", triangle, FontFile::Made, FontFile::Made},
        {"an OpenType font of CFF outlines", TrueTypeTables::cffFont(), FontFile::Made, FontFile::NotTrueType},
        {"a WOFF font of TrueType outlines", TrueTypeTables::woffOf(dejaVu), FontFile::Made, FontFile::NotTrueType},
        {"a BDF font", bdfFont(), FontFile::Made, FontFile::NotTrueType},
        {"a PCF font", pcf, FontFile::Made, FontFile::NotTrueType},
        {"a PCF font compressed with gzip", pcfCompressed, FontFile::Made, FontFile::NotTrueType},
        // FreeType maps no Windows FNT font to Unicode.
        {"a Windows FNT font", fnt, FontFile::NotAFont, FontFile::NotTrueType},
        {"a TrueType face of a family FreeType calls tricky", TrueTypeTables::withFamilyName(dejaVu, "MingLiU"),
         FontFile::Made, FontFile::NotTrueType},
        {"a small TrueType face of a tricky family", TrueTypeTables::withFamilyName(triangle, "DFKaiShu"),
         FontFile::Made, FontFile::NotTrueType},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.program, outcomeOf(row.bytes, nullptr));
        const auto meter = skinMeter();
        EXPECT_EQ(row.skin, outcomeOf(row.bytes, meter));
        EXPECT_EQ(0u, meter->memoryHeld());
    }
}

// FreeType checks the table each encoding of a character map points at: a map
// of thousands of encodings over one table of 4 MB costs it seconds to open.
TEST(SkinFontFormats, ACharacterMapOfMoreEncodingsThanAFaceNeedsIsRefusedBeforeFreeTypeReadsIt) {
    constexpr auto kMaps = static_cast<std::uint32_t>(InputBudget::kFontCharacterMaps);
    const Bytes triangle = TrueTypeTables::fontOfWideComposite(1);
    const struct {
        const char* name;
        std::uint32_t records, groups;
        FontFile::eOutcome skin;
    } rows[] = {
        {"as many encodings as the bound", kMaps, 1000, FontFile::Made},
        {"one encoding more", kMaps + 1, 1000, FontFile::NotAFont},
        {"twice the bound's encodings over a table of 3 MB", 2 * kMaps, 250000, FontFile::NotAFont},
        {"a hundred times the bound's encodings over a table of 3 MB", 100 * kMaps, 250000, FontFile::NotAFont},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const Bytes font = TrueTypeTables::withCharacterMaps(triangle, row.records, row.groups);
        ASSERT_LE(font.size(), InputBudget::kFontFileBytes);
        const auto meter = skinMeter();
        EXPECT_EQ(row.skin, outcomeOf(font, meter));
        // The file's bytes and what opening its face took, no more.
        EXPECT_LE(meter->workDone(), InputBudget::kFontFileWork + font.size() * InputBudget::kFontFileByteWork);
        EXPECT_EQ(0u, meter->memoryHeld());
    }
}

// FreeType's opening of a face costs about the square of the tables its
// directory lists (0.84 s at 65,000). With room for the file alone a refused
// directory is "not a font", never "over memory": it is refused before the
// library FreeType needs is made, and so before FreeType reads it.
TEST(SkinFontFormats, ADirectoryOfMoreTablesThanAFaceNeedsIsRefusedBeforeFreeTypeReadsIt) {
    constexpr auto kTables = static_cast<std::size_t>(InputBudget::kFontTables);
    const Bytes dejaVu = DecodeTest::readTestFont();
    ASSERT_FALSE(dejaVu.empty()) << "font file missing: " << UIA_TEST_FONT;
    ASSERT_LT(TrueTypeTables::tablesOf(dejaVu).size(), kTables / 2);
    const struct {
        const char* name;
        std::size_t tables;
        FontFile::eOutcome skin, roomForTheFileAlone;
    } rows[] = {
        {"as many tables as the bound", kTables, FontFile::Made, FontFile::OverMemory},
        {"one table more", kTables + 1, FontFile::NotAFont, FontFile::NotAFont},
        {"twice the bound's tables", 2 * kTables, FontFile::NotAFont, FontFile::NotAFont},
        {"a hundred times the bound's tables", 100 * kTables, FontFile::NotAFont, FontFile::NotAFont},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const Bytes font = TrueTypeTables::withTablesListed(dejaVu, row.tables);
        ASSERT_EQ(row.tables, TrueTypeTables::bigEndian(font, 4, 2));
        const auto meter = skinMeter();
        EXPECT_EQ(row.skin, outcomeOf(font, meter));
        EXPECT_EQ(0u, meter->memoryHeld());
        const auto fileAlone = std::make_shared<InputMeter>(font.size(), InputBudget::kSkinWorkUnits);
        EXPECT_EQ(row.roomForTheFileAlone, outcomeOf(font, fileAlone));
        EXPECT_EQ(0u, fileAlone->memoryHeld());
    }
}

// A meter with room for the file and the skin's FreeType library (made first
// and kept) and a given room beside them: the face opens only with room for
// what opening it may take, 65536 bytes and 8 a byte of the tables FreeType
// turns into arrays of its own (here the character map of 46 bytes, and the
// control values); one byte less refuses it as over memory without FreeType
// opening it. A file refused for what it lists is refused for that, before
// FreeType would open it.
TEST(SkinFontFormats, AFaceOpensOnlyWithRoomForItsEstimate) {
    const Bytes triangle = TrueTypeTables::fontOfWideComposite(1);
    // FreeType copies the control values into the face.
    const Bytes controlValues = TrueTypeTables::withControlValuesTo(triangle, InputBudget::kFontFileBytes);
    const std::uint64_t libraryBytes = [] {
        const auto probe = skinMeter();
        const VM::UIA::DETAIL::FreeTypeLibrary library = VM::UIA::FontEngine::instance().library(probe);
        return probe->memoryHeld();
    }();
    ASSERT_GT(libraryBytes, 0u);
    const struct {
        const char* name;
        Bytes font;
        std::uint64_t room;  // beside the library and the file
        FontFile::eOutcome outcome;
    } rows[] = {
        // 65536 + 8 * 46.
        {"a face with room for its estimate", triangle, 65904, FontFile::Made},
        {"a face with a byte less", triangle, 65903, FontFile::OverMemory},
        // Control values of 4,193,868 bytes: 65536 + 8 * (46 + 4193868).
        {"4 MB of control values with room for their estimate", controlValues, 33616848, FontFile::Made},
        {"4 MB of control values with a byte less", controlValues, 33616847, FontFile::OverMemory},
        {"a character map of one encoding more than the bound, without room for the face",
         TrueTypeTables::withCharacterMaps(triangle, InputBudget::kFontCharacterMaps + 1, 1000), 65535,
         FontFile::NotAFont},
        {"a directory of one table more than the bound, without room for the face",
         TrueTypeTables::withTablesListed(triangle, InputBudget::kFontTables + 1), 65535, FontFile::NotAFont},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const auto meter =
            std::make_shared<InputMeter>(libraryBytes + row.font.size() + row.room, InputBudget::kSkinWorkUnits);
        const VM::UIA::DETAIL::FreeTypeLibrary library = VM::UIA::FontEngine::instance().library(meter);
        ASSERT_EQ(libraryBytes, meter->memoryHeld());
        EXPECT_EQ(row.outcome, outcomeOf(row.font, meter));
        // Nothing of a face is left.
        EXPECT_EQ(libraryBytes, meter->memoryHeld());
    }
}

// FreeType 2.12's library record up to its modules (its internal ftobjs.h):
// no public call lists what a library holds.
struct LibraryHead {
    FT_Memory memory;
    FT_Int versionMajor, versionMinor, versionPatch;
    FT_UInt moduleCount;
    FT_Module modules[32];
};
struct ModuleHead {
    const FT_Module_Class* moduleClass;
};

std::vector<std::string> modulesOf(FT_Library library) {
    const auto* head = reinterpret_cast<const LibraryHead*>(library);
    std::vector<std::string> names;
    for (FT_UInt i = 0; i < head->moduleCount && i < 32; ++i)
        names.push_back(reinterpret_cast<const ModuleHead*>(head->modules[i])->moduleClass->module_name);
    std::sort(names.begin(), names.end());
    return names;
}

TEST(SkinFontFormats, ASkinsLibraryHoldsOnlyTheTrueTypeDriverItsTablesAndTheSmoothRenderer) {
    const auto meter = skinMeter();
    const VM::UIA::DETAIL::FreeTypeLibrary skin = VM::UIA::FontEngine::instance().library(meter);
    const VM::UIA::DETAIL::FreeTypeLibrary program = VM::UIA::FontEngine::instance().library(nullptr);
    ASSERT_NE(nullptr, skin);
    ASSERT_NE(nullptr, program);
    FT_Int major = 0, minor = 0, patch = 0;
    FT_Library_Version(skin.get(), &major, &minor, &patch);
    ASSERT_EQ(2, major);
    ASSERT_EQ(12, minor) << "the record read here is FreeType 2.12's";
    EXPECT_EQ((std::vector<std::string>{"sfnt", "smooth", "truetype"}), modulesOf(skin.get()));
    const std::vector<std::string> programs = modulesOf(program.get());
    for (const char* name : {"cff", "type1", "pcf", "bdf", "winfonts", "autofitter", "truetype"})
        EXPECT_NE(programs.end(), std::find(programs.begin(), programs.end(), name)) << name;
    EXPECT_GT(meter->memoryHeld(), 0u);
}

}  // namespace
