// Library start-up, the resource look-up in module resources and in a skin
// folder, and the font and picture caches.

#include "HostilePictures.h"
#include "SkinFolderSupport.h"
#include "StyleTestSupport.h"
#include "TempFolder.h"

#include "vm/gp/Log.h"
#include "vm/gp/MessageBox.h"
#include "vm/gp/ResourceStream.h"
#include "vm/gp/Text.h"
#include "vm/uia/Picture.h"
#include "vm/uia/PictureProperties.h"
#include "vm/vwl/ManagerContainer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

namespace VM::VWL {
namespace {

using GP::Testing::TempFolder;
using Testing::DiagnosticsRecorder;
using Testing::moduleResource;
using Testing::SkinFolderTest;

// Gives the tests a local picture-properties type; it adds nothing to UIA::PictureProperties.
struct Properties : UIA::PictureProperties {};

// A container exists only between init_vwl and exit_vwl. Starting again after a stop must give a
// new one, so exit_vwl has to leave nothing behind that blocks a second start.
TEST(LibraryTest, StartsStopsAndStartsAgain) {
    init_vwl();
    EXPECT_TRUE(isInitialised());
    EXPECT_NE(nullptr, managerContainer());
    exit_vwl();
    EXPECT_FALSE(isInitialised());
    EXPECT_EQ(nullptr, managerContainer());
    init_vwl();
    EXPECT_NE(nullptr, managerContainer());
    exit_vwl();
}

// The handler writes the message box text to stderr instead of showing a box, so the death test
// can match it. The second init_vwl without an exit_vwl must end the process with exit code 1.
TEST(LibraryDeathTest, ASecondStartIsAnAssertionFailure) {
    EXPECT_EXIT(
        {
            GP::setMessageBoxHandler([](const std::string& text, GP::MessageBoxButtons, GP::MessageBoxAnswer,
                                        GP::MessageBoxIcon, const char*) {
                std::fprintf(stderr, "[box:%s]", text.c_str());
                return GP::MessageBoxAnswer::OK;
            });
            init_vwl();
            init_vwl();
        },
        ::testing::ExitedWithCode(1), "\\[box:Error init_vwl:27\\]");
}

// Listeners run in the order they were added. The index each add returns removes only that
// listener, so "y" reaches only the second one and "z" reaches none.
TEST(LibraryTest, DiagnosticsReachEveryListenerInOrderUntilRemoved) {
    std::string journal;
    const std::size_t first = addDiagnosticsListener([&](std::string m) { journal += "1:" + m + ";"; });
    const std::size_t second = addDiagnosticsListener([&](std::string m) { journal += "2:" + m + ";"; });
    broadcastDiagnostic("x");
    removeDiagnosticsListener(first);
    broadcastDiagnostic("y");
    removeDiagnosticsListener(second);
    broadcastDiagnostic("z");
    EXPECT_EQ("1:x;2:x;2:y;", journal);
}

// The default font has no name, so it is found through resource id 1 and the shared font engine.
TEST(LibraryTest, TheDefaultFontIsResourceOneAtTwelvePixels) {
    const UIA::FontDescription& description = defaultFontDescription();
    EXPECT_TRUE(description.name.empty());
    EXPECT_EQ(1, description.resourceId);
    EXPECT_EQ(12, description.size);
    EXPECT_EQ(0, description.styleFlags);
    EXPECT_EQ(&UIA::FontEngine::instance(), description.engine);
}

// Module resources, the skin folder option off.
TEST(ModuleResourceTest, PicturesSheetsAndFontsComeFromTheModule) {
    // With the skin folder off, every kind is looked up in the module. The test expects the last
    // argument to control reporting: a sheet name asked for as a picture with false fails
    // silently. A missing picture asked for with true leaves exactly one diagnostic.
    setSkinFolderEnabled(false);
    DiagnosticsRecorder diagnostics;
    ManagerContainer container;
    EXPECT_TRUE(container.getResourceStream("Tile.png", ManagerContainer::KindPicture, true));
    EXPECT_EQ(ManagerContainer::ModeModule, container.resourceMode());
    EXPECT_TRUE(container.getResourceStream("base.txt", ManagerContainer::KindStyleSheet, true));
    EXPECT_TRUE(container.getResourceStream("sans.ttf", ManagerContainer::KindFont, true));
    EXPECT_FALSE(container.getResourceStream("base.txt", ManagerContainer::KindPicture, false));
    EXPECT_TRUE(diagnostics.messages().empty());
    EXPECT_FALSE(container.getResourceStream("gone.png", ManagerContainer::KindPicture, true));
    EXPECT_EQ(
        std::vector<std::string>{
            "VWL::ManagerContainer::getStreamFromGPResources - can't load linked resource gone.png"},
        diagnostics.messages());
}

// Fonts are cached per description: asking twice gives the same pointer. A font named "sans.ttf"
// is a different font from the one found by id. A missing name gives null and one report.
TEST(ModuleResourceTest, EachFontIsLoadedOnce) {
    setSkinFolderEnabled(false);
    DiagnosticsRecorder diagnostics;
    ManagerContainer container;
    UIA::Font* byId = container.getFont(defaultFontDescription());
    ASSERT_NE(nullptr, byId);
    EXPECT_EQ(byId, container.getFont(defaultFontDescription()));
    UIA::FontDescription byName;
    byName.name = "sans.ttf";
    byName.size = 14;
    UIA::Font* named = container.getFont(byName);
    ASSERT_NE(nullptr, named);
    EXPECT_NE(byId, named);
    EXPECT_EQ(named, container.getFont(byName));
    EXPECT_GT(named->lineHeight(), 0);
    byName.name = "gone.ttf";
    EXPECT_EQ(nullptr, container.getFont(byName));
    EXPECT_EQ(
        std::vector<std::string>{
            "VWL::ManagerContainer::getStreamFromGPResources - can't load linked resource gone.ttf"},
        diagnostics.messages());
}

// Two lazy pictures with the same name and equal properties share one cached picture. Different
// properties give a separate one, so the cache key includes the properties.
TEST(ModuleResourceTest, PicturesAreCachedPerNameAndPropertiesAndMarginsScale) {
    setSkinFolderEnabled(false);
    ManagerContainer container;
    Properties properties;
    properties.setFrameCount(2);
    properties.setFixedLeft(3);
    properties.setFixedLeftRight(true);
    LazyPicture first(container, "tile.png", properties);
    LazyPicture second(container, "tile.png", properties);
    Properties other;
    LazyPicture third(container, "tile.png", other);
    const UIA::Picture* picture = first.get(1.0f);
    ASSERT_NE(nullptr, picture);
    EXPECT_EQ(picture, second.get(1.0f));
    EXPECT_NE(picture, third.get(1.0f));
    EXPECT_EQ(2, picture->frameCount());
    EXPECT_EQ(3, picture->fixedLeft());
    EXPECT_EQ(UIA::PictureProperties::kFixedLeftRight, picture->fixedMarginFlags());
    EXPECT_TRUE(picture->hasAlpha());

    // Fixed margins scale with the picture: a fixed left of 3 at scale 2.0 becomes 6.
    std::shared_ptr<UIA::Picture> scaled = container.loadPicture("tile.png", properties, 2.0f);
    ASSERT_TRUE(scaled);
    EXPECT_EQ(6, scaled->fixedLeft());
}

// Each paint asks the lazy picture again: a missing picture is looked up and
// reported once, for that picture and for every other asking for the same name.
TEST(ModuleResourceTest, AMissingPictureIsLookedUpAndReportedOnce) {
    // Each get is a paint. Three paints at two scales, plus a second LazyPicture for the same
    // name, must still look the name up and report it only once for the whole container.
    setSkinFolderEnabled(false);
    DiagnosticsRecorder diagnostics;
    ManagerContainer container;
    Properties properties;
    LazyPicture missing(container, "nowhere.png", properties);
    for (int paint = 0; paint < 3; ++paint) {
        EXPECT_EQ(nullptr, missing.get(1.0f)) << paint;
        EXPECT_EQ(nullptr, missing.get(2.0f)) << paint;
    }
    LazyPicture again(container, "nowhere.png", properties);
    EXPECT_EQ(nullptr, again.get(1.0f));
    EXPECT_EQ(std::vector<std::string>{"VWL::ManagerContainer::getStreamFromGPResources - can't load linked resource "
                                       "nowhere.png"},
              diagnostics.messages());
}

TEST(LazyPictureTest, EachScaleIsMadeOnceAndAMissingScaleIsEnlarged) {
    auto base = std::make_shared<UIA::Picture>();
    ASSERT_TRUE(base->resize(4, 3, false));
    std::vector<float> asked;
    LazyPicture picture([&](float scale) -> std::shared_ptr<const UIA::Picture> {
        asked.push_back(scale);
        return scale == 1.0f ? base : nullptr;
    });
    const UIA::Picture* doubled = picture.get(2.0f);
    ASSERT_NE(nullptr, doubled);
    EXPECT_EQ(8, doubled->width());
    EXPECT_EQ(6, doubled->height());
    EXPECT_EQ(doubled, picture.get(2.0f));
    EXPECT_EQ(base.get(), picture.get(1.0f));
    EXPECT_EQ((std::vector<float>{2.0f, 1.0f}), asked);

    // A copy shares the cache of the picture it was copied from, so it returns the same doubled
    // picture.
    LazyPicture copy = picture;
    EXPECT_EQ(doubled, copy.get(2.0f));
    // A default-constructed LazyPicture has no factory and gives null.
    EXPECT_EQ(nullptr, LazyPicture().get(1.0f));
}

// A copy that cannot be made is remembered too, rather than asked for at every paint.
TEST(LazyPictureTest, AScaleThatCannotBeMadeIsNotTriedAgain) {
    // At scale 1000 the 100x100 base would need 100000 x 100000 pixels, so enlarging fails. That
    // failure is cached: the second ask does not call the factory again, and the base fetched
    // during the first ask serves get(1.0f).
    auto base = std::make_shared<UIA::Picture>();
    ASSERT_TRUE(base->resize(100, 100, false));
    std::vector<float> asked;
    LazyPicture picture([&](float scale) -> std::shared_ptr<const UIA::Picture> {
        asked.push_back(scale);
        return scale == 1.0f ? base : nullptr;
    });
    EXPECT_EQ(nullptr, picture.get(1000.0f));  // 100000 x 100000 pixels: no copy
    EXPECT_EQ(nullptr, picture.get(1000.0f));
    EXPECT_EQ(base.get(), picture.get(1.0f));
    EXPECT_EQ((std::vector<float>{1000.0f, 1.0f}), asked);
}

// With a folder named "skin" present, pictures are looked up under skin/pictures, including
// subfolders, and sheets under skin/stylesheets. The wide tile has no alpha and the deep one has,
// which tells the two files apart.
TEST_F(SkinFolderTest, ResourcesComeOnlyFromTheSkinFolder) {
    m_folder.write("skin/pictures/tile.png", moduleResource("TILE-WIDE.PNG", "PICTURE"));
    m_folder.write("skin/pictures/deep/er/tile.png", moduleResource("TILE.PNG", "PICTURE"));
    m_folder.write("skin/stylesheets/own.txt", "A { a: 1 }");
    ManagerContainer container;
    Properties properties;
    std::shared_ptr<UIA::Picture> picture = container.loadPicture("tile.png", properties, 1.0f);
    EXPECT_EQ(ManagerContainer::ModeSkinFolder, container.resourceMode());
    EXPECT_EQ((m_folder.path() / "skin").wstring(), container.skinFolder());
    ASSERT_TRUE(picture);
    EXPECT_FALSE(picture->hasAlpha());
    std::shared_ptr<UIA::Picture> deep = container.loadPicture("deep/er/tile.png", properties, 1.0f);
    ASSERT_TRUE(deep);
    EXPECT_TRUE(deep->hasAlpha());
    EXPECT_TRUE(container.getResourceStream("own.txt", ManagerContainer::KindStyleSheet, true));
    EXPECT_TRUE(m_diagnostics.messages().empty());

    // In skin mode a sheet missing from the folder is not taken from the module. The report names
    // the skin path.
    EXPECT_FALSE(container.getResourceStream("base.txt", ManagerContainer::KindStyleSheet, true));
    EXPECT_EQ(std::vector<std::string>{"VWL::ManagerContainer::getResourceStream - can't find resource: " +
                                       skinPath("stylesheets/base.txt")},
              m_diagnostics.messages());
}

// A plain file named "skin" leaves the container in module mode, and nothing is reported.
TEST_F(SkinFolderTest, APlainFileNamedSkinIsNotASkinFolder) {
    m_folder.write("skin", "not a folder");
    ManagerContainer container;
    EXPECT_TRUE(container.getResourceStream("base.txt", ManagerContainer::KindStyleSheet, true));
    EXPECT_EQ(ManagerContainer::ModeModule, container.resourceMode());
    EXPECT_TRUE(m_diagnostics.messages().empty());
}

// The first look-up fixes the mode. A folder created afterwards is ignored by this container but
// used by the next one.
TEST_F(SkinFolderTest, TheModeIsDecidedOncePerContainer) {
    ManagerContainer container;
    EXPECT_TRUE(container.getResourceStream("base.txt", ManagerContainer::KindStyleSheet, true));
    m_folder.write("skin/stylesheets/own.txt", "A { a: 1 }");
    EXPECT_FALSE(container.getResourceStream("own.txt", ManagerContainer::KindStyleSheet, false));
    ManagerContainer later;
    EXPECT_TRUE(later.getResourceStream("own.txt", ManagerContainer::KindStyleSheet, false));
}

// The sheet as a user meets it: in the skin folder, importing itself three
// times under other spellings. Each spelling is one sheet, read once.
TEST_F(SkinFolderTest, ASheetImportingItselfUnderOtherSpellingsIsReadOnce) {
    // One sheet imports itself three times under different spellings, then declares a single rule.
    m_folder.write("skin/stylesheets/X.txt", "@import url(\"./X.txt\");\n@import url(\".//X.txt\");\n"
                                             "@import url(\".///x.TXT\");\nX { x: 1 }\n");
    ManagerContainer container;
    std::shared_ptr<GP::Stream> stream = container.getResourceStream("X.txt", ManagerContainer::KindStyleSheet, true);
    ASSERT_TRUE(stream);
    StyleParser2 parser(&container);
    ASSERT_TRUE(parser.parseStream(*stream, "X.txt"));
    // The top-level text is not an import: it is read once more as "./X.txt".
    EXPECT_EQ("X { x=i1/0 } | X { x=i1/0 }", Testing::renderRules(parser.rules()));
    // The test expects the rule read twice and five recursive-import reports, all checked below.
    EXPECT_EQ(5u, m_diagnostics.messages().size());
    for (const std::string& message : m_diagnostics.messages())
        EXPECT_NE(std::string::npos, message.find("recursive import of stylesheet")) << message;
}

// Each name climbs out of the folder, is absolute, is a network share, is root- or drive-relative,
// or uses "..." or ".. ". Each is refused with exactly one diagnostic. Diagnostics are cleared per
// name so that count holds for every case.
TEST_F(SkinFolderTest, NamesThatLeaveTheSkinFolderAreRefused) {
    m_folder.write("skin/pictures/inside.txt", "in");
    m_folder.write("secret.txt", "secret");
    const std::string outside = GP::utf16ToUtf8((m_folder.path() / "secret.txt").wstring());
    const std::string names[] = {"..\\..\\secret.txt",   "../../secret.txt", outside,
                                 "\\\\server\\share\\x", "//server/share/x", "\\secret.txt",
                                 "C:secret.txt",         "a/.../secret.txt", ".. \\x"};
    ManagerContainer container;
    for (const std::string& name : names) {
        m_diagnostics.clear();
        EXPECT_FALSE(container.getResourceStream(name, ManagerContainer::KindPicture, true)) << name;
        EXPECT_EQ(std::vector<std::string>{"VWL::ManagerContainer::getResourceStream - refused resource name outside "
                                           "the skin folder: " +
                                           name},
                  m_diagnostics.messages());
    }
    // A "./" prefix that stays inside the folder is still accepted.
    EXPECT_TRUE(container.getResourceStream("./inside.txt", ManagerContainer::KindPicture, true));
}

TEST_F(SkinFolderTest, AMissingScaledPictureIsEnlargedAndOnlyTheUnscaledNameIsReported) {
    m_folder.write("skin/pictures/a.png", moduleResource("TILE.PNG", "PICTURE"));
    m_folder.write("skin/pictures/b.png", moduleResource("TILE.PNG", "PICTURE"));
    m_folder.write("skin/pictures/b@2x.png", moduleResource("TILE-WIDE.PNG", "PICTURE"));
    ManagerContainer container;
    Properties properties;
    LazyPicture a(container, "a.png", properties);
    const UIA::Picture* enlarged = a.get(2.0f);
    ASSERT_NE(nullptr, enlarged);
    EXPECT_EQ(64, enlarged->width());
    LazyPicture b(container, "b.png", properties);
    const UIA::Picture* own = b.get(2.0f);
    ASSERT_NE(nullptr, own);
    EXPECT_EQ(32, own->width());
    EXPECT_FALSE(own->hasAlpha());
    EXPECT_TRUE(m_diagnostics.messages().empty());

    // A missing picture is reported once, under its unscaled name only.
    LazyPicture gone(container, "gone.png", properties);
    EXPECT_EQ(nullptr, gone.get(2.0f));
    EXPECT_EQ(std::vector<std::string>{"VWL::ManagerContainer::getResourceStream - can't find resource: " +
                                       skinPath("pictures/gone.png")},
              m_diagnostics.messages());
}

// The fonts folder exists but the file does not, so the first request fails with one report.
// Unlike a picture, a font miss is not remembered, and the same container finds the file once it
// is written.
TEST_F(SkinFolderTest, AMissingFontIsTriedAgainAtTheNextRequest) {
    std::filesystem::create_directories(m_folder.path() / "skin" / "fonts");
    ManagerContainer container;
    UIA::FontDescription description;
    description.name = "later.ttf";
    description.size = 12;
    EXPECT_EQ(nullptr, container.getFont(description));
    EXPECT_EQ(1u, m_diagnostics.messages().size());
    m_folder.write("skin/fonts/later.ttf", moduleResource("SANS.TTF", "TTFd"));
    EXPECT_NE(nullptr, container.getFont(description));
}

// The log's lines while it lives.
class LogLines {
public:
    // Sends every log line into m_lines as UTF-8.
    LogLines() {
        GP::Log::setOutput([this](const std::wstring& line) { m_lines.push_back(GP::utf16ToUtf8(line)); });
    }
    // Resets the output to an empty function so the callback cannot outlive this object.
    ~LogLines() { GP::Log::setOutput({}); }
    const std::vector<std::string>& lines() const { return m_lines; }

private:
    std::vector<std::string> m_lines;
};

// Pictures in a skin folder that declare far more than they hold: each fails
// fast, is decoded and reported once however often it is painted, and no picture
// is kept for it (a good file put in its place later is not looked at by this
// container, a new one finds it).
TEST_F(SkinFolderTest, OversizedPicturesFailOnceAndNothingIsKept) {
    using namespace HostilePictures;
    // Each case is a picture whose header claims far more than its bytes hold.
    const struct {
        const char* name;
        Bytes bytes;
    } cases[] = {
        {"huge.jpg", jpegWithoutScanData(30000, 30000)},
        {"huge.png", pngOfSize(30000, 30000)},
        {"palette.png", pngWithHugeSuggestedPalette()},
        {"huge.tga", tgaWithoutPixels(16384, 16384)},
    };
    ManagerContainer container;
    Properties properties;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own file, cleared diagnostics and a fresh log capture, so the counts
        // below belong to this case alone.
        m_folder.write(std::string("skin/pictures/") + c.name, std::string(c.bytes.begin(), c.bytes.end()));
        m_diagnostics.clear();
        LogLines log;
        LazyPicture picture(container, c.name, properties);
        // Three paints, plus a second LazyPicture below, must give one decode report in total.
        for (int paint = 0; paint < 3; ++paint)
            EXPECT_EQ(nullptr, picture.get(1.0f)) << paint;
        LazyPicture other(container, c.name, properties);
        EXPECT_EQ(nullptr, other.get(1.0f));
        EXPECT_EQ(std::vector<std::string>{std::string("VWL::ManagerContainer::loadPicture - can't decode picture ") +
                                           c.name},
                  m_diagnostics.messages());
        // A non-empty log shows the decoder ran. Its size is kept to prove later that it does not
        // run again.
        EXPECT_FALSE(log.lines().empty());
        const std::size_t decoded = log.lines().size();

        // A good picture replaces the bad one. This container still answers null without decoding,
        // since its log line count is unchanged. A fresh container loads the good file.
        m_folder.write(std::string("skin/pictures/") + c.name, moduleResource("TILE.PNG", "PICTURE"));
        LazyPicture later(container, c.name, properties);
        EXPECT_EQ(nullptr, later.get(1.0f));
        EXPECT_EQ(decoded, log.lines().size());
        ManagerContainer fresh;
        EXPECT_NE(nullptr, fresh.loadPicture(c.name, properties, 1.0f));
    }
}

}  // namespace
}  // namespace VM::VWL
