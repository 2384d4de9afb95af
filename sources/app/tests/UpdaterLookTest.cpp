// The updater's look as the program carries it: the sheet parses cleanly, every picture
// it names is a resource of the size and frame count the page is laid out for, the two
// fonts, the window icon and the version block.

#include "StyleTestSupport.h"

#include "vm/gp/Module.h"
#include "vm/gp/ResourceStream.h"
#include "vm/gp/Stream.h"
#include "vm/gp/Text.h"
#include "vm/uia/AppModule.h"
#include "vm/uia/Font.h"
#include "vm/uia/Picture.h"
#include "vm/uia/PictureProperties.h"
#include "vm/vwl/Library.h"
#include "vm/vwl/ManagerContainer.h"
#include "vm/vwl/StyleParser2.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace VM::TEST {
namespace {

using VWL::ManagerContainer;
using VWL::Testing::DiagnosticsRecorder;

// One row of the look's picture table: the whole file's pixel size and its frame count. The test
// further down requires the height to divide evenly by the frames (Busywheel: 264 / 12 = 22 per
// frame).
struct tPicture {
    const char* name;  // as the sheet writes it
    int width;
    int height;
    // Passed to loadPicture as the frame count, and compared with an `animations:` value wherever
    // the sheet gives one beside this picture.
    int frames;
};

// Every picture the look uses, with the size the page is laid out for.
const tPicture kPictures[] = {
    {"Bg_Header_FU.png", 609, 38, 1},
    {"Logo_VM.png", 29, 21, 1},
    {"Bg_Inner_FU.png", 100, 100, 1},
    {"Bg_Content.png", 100, 100, 1},
    {"Text_Display.png", 100, 72, 4},
    {"device.png", 92, 68, 1},
    {"Bg_Status.png", 100, 153, 3},
    {"Icon_Big_Status.png", 23, 46, 2},
    {"Busywheel.png", 22, 264, 12},
    {"button_forward_FU.png", 105, 231, 7},
    {"button_forward_focus_FU.png", 105, 231, 7},
    {"Bg_Overlay_FU.png", 450, 274, 1},
    {"bottom_bar.png", 67, 19, 1},
    {"button.png", 80, 60, 3},
    {"logo.png", 22, 17, 1},
    {"scrollbar_bg.png", 16, 55, 1},
    {"scrollbar_bg_ho.png", 55, 16, 1},
    {"scrollbar_dec.png", 16, 11, 1},
    {"scrollbar_dec_ho.png", 11, 16, 1},
    {"scrollbar_inc.png", 16, 11, 1},
    {"scrollbar_inc_ho.png", 11, 16, 1},
    {"scrollbar_slider_gr_wide.png", 12, 29, 1},
    {"scrollbar_slider_ho.png", 29, 12, 1},
    {"selection.png", 15, 15, 1},
    {"top_bar.png", 65, 19, 1},
    {"top_dotted.png", 27, 27, 1},
    {"tree_bg.png", 33, 32, 1},
};

// Lowercases byte by byte through unsigned char so that tolower never sees a negative value; the
// sheet and the table may spell a name in different case ("Icon_Small_Status.png" becomes
// "icon_small_status.png").
std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

// Rewinds before reading, so the stream's current position does not matter; a short read shrinks
// the string to the bytes actually read rather than leaving trailing zeros.
std::string readAll(GP::Stream& stream) {
    GP::IStorage& storage = *stream.storage();
    storage.seek64(0, GP::IStorage::FromEnd);
    std::string bytes(static_cast<std::size_t>(storage.tell64()), '\0');
    storage.seek64(0, GP::IStorage::FromStart);
    bytes.resize(storage.read(bytes.data(), bytes.size()));
    return bytes;
}

// Gives an empty string both when there is no such resource and when it is empty, so callers test
// the size rather than telling the two apart.
std::string resourceBytes(ManagerContainer& container, const std::string& name, int kind) {
    std::shared_ptr<GP::Stream> stream = container.getResourceStream(name, kind, true);
    return stream ? readAll(*stream) : std::string();
}

// Reads four bytes at `at`, most significant first; each char goes through uint8_t so a high byte
// is not sign-extended. For example, 00 00 02 61 gives 609. The caller must ensure at + 3 is
// inside `bytes`.
std::uint32_t bigEndian32(const std::string& bytes, std::size_t at) {
    return std::uint32_t(std::uint8_t(bytes[at])) << 24 | std::uint32_t(std::uint8_t(bytes[at + 1])) << 16 |
           std::uint32_t(std::uint8_t(bytes[at + 2])) << 8 | std::uint8_t(bytes[at + 3]);
}

class UpdaterLookTest : public ::testing::Test {
protected:
    // Runs in every test after both members have been built and before the test body asks the
    // container for anything.
    UpdaterLookTest() { VWL::setSkinFolderEnabled(false); }

    std::string sheetText() {
        return resourceBytes(m_container, "FirmwareUpdaterStyles.txt", ManagerContainer::KindStyleSheet);
    }

    // Declared before the container, so it is built first and destroyed last; tests expect its
    // messages to stay empty while they load resources.
    DiagnosticsRecorder m_diagnostics;
    ManagerContainer m_container;
};

TEST_F(UpdaterLookTest, TheSheetParsesWithoutADiagnostic) {
    std::shared_ptr<GP::Stream> stream =
        m_container.getResourceStream("FirmwareUpdaterStyles.txt", ManagerContainer::KindStyleSheet, true);
    ASSERT_TRUE(stream);
    VWL::StyleParser2 parser(&m_container);
    ASSERT_TRUE(parser.parseStream(*stream, "FirmwareUpdaterStyles.txt"));
    EXPECT_TRUE(parser.errors().empty());
    // More than 40 rules rules out a sheet that parses cleanly but was cut short.
    EXPECT_GT(parser.rules().size(), 40u);

    EXPECT_EQ(std::vector<std::string>{}, m_diagnostics.messages());
}

TEST_F(UpdaterLookTest, TheSheetsConstantsAreThePalette) {
    VWL::StyleParser2 parser(&m_container);
    ASSERT_TRUE(parser.processString(sheetText().c_str()));
    const std::map<std::string, std::string> expected = {
        {"colorBlack", "c#FF000000/6"},
        {"colorWhite", "c#FFFFFFFF/6"},
        {"colorBackground", "c#FFF2F2F2/6"},
        {"colorButtonFont", "c#E6102331/6"},
        {"colorButtonFontOver", "c#FF46647A/6"},
        {"colorButtonFontDisabled", "c#FFB6C3CB/6"},
        {"colorNavi", "c#E60A141A/6"},
        {"colorNaviDisabled", "c#4C0A141A/6"},
        {"colorNaviOver", "c#FF676E73/6"},
        {"colorHeadline", "c#E616344A/6"},
        {"colorLabel", "c#E60A141A/6"},
        {"fontButtonSize", "i13/0"},
        {"fontLabelSize", "i12/0"},
        {"fontOverlaySize", "i12/0"},
    };
    for (const auto& [name, value] : expected) {
        auto found = parser.constants().find(name);
        ASSERT_NE(parser.constants().end(), found) << name;
        // Each constant is compared in its rendered form, so both the value and its kind must
        // match.
        EXPECT_EQ(value, VWL::Testing::renderValue(found->second)) << name;
    }
    // These three are only checked to be defined exactly once, not for their values.
    for (const char* name : {"fontRaldoId", "iconBigStatus", "iconSmallStatus"})
        EXPECT_EQ(1u, parser.constants().count(name)) << name;
}

// The sheet names exactly the pictures of the table (the small status icon is only
// defined, never used, and has no resource), and where a rule gives a frame count beside
// a picture it is the picture's.
TEST_F(UpdaterLookTest, TheSheetNamesEveryPictureOfTheTableWithItsFrameCount) {
    const std::string sheet = sheetText();
    ASSERT_FALSE(sheet.empty());
    std::map<std::string, int> frames;
    for (const tPicture& picture : kPictures)
        frames[lower(picture.name)] = picture.frames;

    // Captures the quoted file name of every url("….png"), whether it appears in a rule or in an
    // @define.
    const std::regex url(R"re(url\("([^"]+\.png)"\))re", std::regex::icase);
    std::set<std::string> named;
    for (auto it = std::sregex_iterator(sheet.begin(), sheet.end(), url); it != std::sregex_iterator(); ++it)
        named.insert(lower((*it)[1]));
    // The small status icon enters `named` only through its @define; erase returning 1 proves it
    // was there exactly once, and removing it lets `named` equal the table.
    EXPECT_EQ(1u, named.erase("icon_small_status.png"));
    const std::regex animations(R"(animations\s*:\s*(\d+))");
    // Matches one brace block with no nested braces; only the first url in each block is checked
    // against its animations count.
    const std::regex block(R"(\{[^}]*\})");
    for (auto it = std::sregex_iterator(sheet.begin(), sheet.end(), block); it != std::sregex_iterator(); ++it) {
        const std::string body = it->str();
        std::smatch picture;
        if (!std::regex_search(body, picture, url))
            continue;
        std::smatch count;
        // The frames.count guard skips pictures that are not in the table, so frames[] never
        // inserts an entry and never adds to `expected`.
        if (std::regex_search(body, count, animations) && frames.count(lower(picture[1]))) {
            EXPECT_EQ(frames[lower(picture[1])], std::stoi(count[1])) << picture[1];
        }
    }
    // The map's keys are already lowercased, matching the form of `named`.
    std::set<std::string> expected;
    for (const auto& [name, count] : frames)
        expected.insert(name);
    EXPECT_EQ(expected, named);
    EXPECT_NE(std::string::npos, sheet.find("@define $iconSmallStatus url(\"Icon_Small_Status.png\");"));
    // The defined but unused icon must also have no picture resource.
    EXPECT_FALSE(m_container.getResourceStream("Icon_Small_Status.png", ManagerContainer::KindPicture, false));
}

TEST_F(UpdaterLookTest, EveryPictureIsAnEightBitRgbaPngOfItsSizeAndFrames) {
    for (const tPicture& expected : kPictures) {
        SCOPED_TRACE(expected.name);
        const std::string bytes = resourceBytes(m_container, expected.name, ManagerContainer::KindPicture);
        // 33 bytes is the 8-byte signature plus the IHDR chunk: length (4), type (4), 13 data
        // bytes and CRC (4). Width sits at offset 16, height at 20, bit depth at 24 and colour
        // type at 25.
        ASSERT_GE(bytes.size(), 33u);
        EXPECT_EQ(std::string("\x89PNG\r\n\x1a\n", 8), bytes.substr(0, 8));
        EXPECT_EQ("IHDR", bytes.substr(12, 4));
        EXPECT_EQ(std::uint32_t(expected.width), bigEndian32(bytes, 16));
        EXPECT_EQ(std::uint32_t(expected.height), bigEndian32(bytes, 20));
        EXPECT_EQ(8, bytes[24]) << "bit depth";
        // Colour type 6 is PNG truecolour with alpha.
        EXPECT_EQ(6, bytes[25]) << "colour type";

        UIA::PictureProperties properties;
        properties.setFrameCount(expected.frames);
        std::shared_ptr<UIA::Picture> picture = m_container.loadPicture(expected.name, properties, 1.0f);
        ASSERT_TRUE(picture);
        // The loaded picture reports the whole file's size, not one frame's.
        EXPECT_EQ(expected.width, picture->width());
        EXPECT_EQ(expected.height, picture->height());
        EXPECT_EQ(expected.frames, picture->frameCount());
        EXPECT_EQ(0, expected.height % expected.frames);
    }
    EXPECT_EQ(std::vector<std::string>{}, m_diagnostics.messages());
}

// The display face is the bold one: the same text is wider than in the default font.
TEST_F(UpdaterLookTest, BothFontsLoadAndTheDisplayFaceIsTheBoldOne) {
    UIA::FontDescription display;
    display.name = "raldo.ttf";
    display.size = 12;
    UIA::Font* raldo = m_container.getFont(display);
    UIA::Font* standard = m_container.getFont(VWL::defaultFontDescription());
    ASSERT_NE(nullptr, raldo);
    ASSERT_NE(nullptr, standard);
    // The same string must measure wider in raldo.ttf than in the default font.
    EXPECT_GT(raldo->textWidth("UPDATE AVAILABLE", -1), standard->textWidth("UPDATE AVAILABLE", -1));
    EXPECT_EQ(std::vector<std::string>{}, m_diagnostics.messages());
}

#pragma pack(push, 2)
// A resource icon-group entry: with 2-byte packing it is 14 bytes and ends in a WORD resource id.
// A width of 0 means 256.
struct tIconDirEntry {
    BYTE width;
    BYTE height;
    BYTE colours;
    BYTE reserved;
    WORD planes;
    WORD bitCount;
    DWORD bytes;
    WORD id;
};
#pragma pack(pop)

TEST(UpdaterResourcesTest, IconGroupOneHoldsFiveImagesFromSixteenTo256Pixels) {
    HINSTANCE module = nullptr;
    GP::moduleHandle(module);
    HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(14));  // RT_GROUP_ICON
    ASSERT_NE(nullptr, found);
    // The group starts with three WORDs: reserved, type and image count. The entries follow
    // directly after them.
    const auto* header = static_cast<const WORD*>(LockResource(LoadResource(module, found)));
    ASSERT_NE(nullptr, header);
    EXPECT_EQ(1, header[1]);  // icons, not cursors
    ASSERT_EQ(5, header[2]);
    const auto* entries = reinterpret_cast<const tIconDirEntry*>(header + 3);
    std::vector<int> sizes;
    for (int i = 0; i < 5; ++i) {
        // A byte cannot hold 256, so a 0 width entry stands for the 256-pixel image.
        sizes.push_back(entries[i].width == 0 ? 256 : entries[i].width);
        EXPECT_EQ(32, entries[i].bitCount) << i;
    }
    std::sort(sizes.begin(), sizes.end());
    EXPECT_EQ((std::vector<int>{16, 24, 32, 48, 256}), sizes);

    // Asks for the 32-pixel image of group 1; the handle is destroyed because it was loaded
    // without sharing.
    HICON icon = static_cast<HICON>(LoadImageW(module, MAKEINTRESOURCEW(1), IMAGE_ICON, 32, 32, 0));
    EXPECT_NE(nullptr, icon);
    if (icon)
        DestroyIcon(icon);
}

// Reads a string from the running module's version block under language 0000 and code page 04b0
// (1200, UTF-16). Any failure or empty value gives "(none)".
std::string versionValue(const std::string& key) {
    const std::wstring path = GP::moduleFileName();
    DWORD unused = 0;
    const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &unused);
    std::vector<char> block(size);
    char* value = nullptr;
    UINT length = 0;
    if (size == 0 || !GetFileVersionInfoW(path.c_str(), 0, size, block.data()) ||
        !VerQueryValueA(block.data(), ("\\StringFileInfo\\000004b0\\" + key).c_str(), reinterpret_cast<void**>(&value),
                        &length) ||
        length == 0)
        return "(none)";
    // The reported length may include the terminating NUL; strnlen trims it.
    return std::string(value, strnlen(value, length));
}

// FileVersion has two blanks before the revision tag, and fileVersionString must report the same
// text.
TEST(UpdaterResourcesTest, TheVersionBlockCarriesTheFileVersionWithTwoBlanks) {
    const std::map<std::string, std::string> expected = {
        {"FileVersion", "1.2.0  (R286)"}, {"ProductVersion", "1.2.0 (x64)"},    {"FileDescription", "OMQ7 Updater"},
        {"InternalName", "OMQ7 Updater"}, {"OriginalFilename", "OMQ7 Updater"},
    };
    for (const auto& [key, value] : expected)
        EXPECT_EQ(value, versionValue(key)) << key;
    // For these keys only their presence is checked, not their text.
    for (const char* key : {"CompanyName", "ProductName", "LegalCopyright"})
        EXPECT_NE("(none)", versionValue(key)) << key;
    std::string fileVersion;
    EXPECT_TRUE(UIA::fileVersionString(nullptr, fileVersion));
    EXPECT_EQ("1.2.0  (R286)", fileVersion);
}

}  // namespace
}  // namespace VM::TEST
