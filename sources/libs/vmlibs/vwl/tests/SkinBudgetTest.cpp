// What a skin folder may cost: names that open devices, files past the
// per-file size, one file under many spellings, fonts that fail, the total of
// kept pictures, and the stored rules and errors of one sheet.

#include "HostilePictures.h"
#include "SkinFolderSupport.h"
#include "StyleTestSupport.h"

#include "vm/gp/MemoryStorage.h"
#include "vm/gp/Stream.h"
#include "vm/gp/Text.h"
#include "vm/uia/InputBudget.h"
#include "vm/uia/InputMeter.h"
#include "vm/uia/Picture.h"
#include "vm/uia/PictureProperties.h"
#include "vm/vwl/ManagerContainer.h"

#include <boost/filesystem/path.hpp>
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <zlib.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <set>

namespace VM::VWL {
namespace {

using Testing::DiagnosticsRecorder;
using Testing::moduleResource;
using Testing::ruleOf;

// A whole grey PNG of the size, black, each row unfiltered.
std::string greyPng(std::uint32_t width, std::uint32_t height) {
    using namespace HostilePictures;
    const Bytes raw(static_cast<std::size_t>(width + 1) * height, 0);
    uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
    Bytes packed(packedSize);
    EXPECT_EQ(Z_OK, compress(packed.data(), &packedSize, raw.data(), static_cast<uLong>(raw.size())));
    packed.resize(packedSize);
    Bytes png = pngSignature();
    appendPngChunk(png, "IHDR", pngHeader(width, height, 8, 0));
    appendPngChunk(png, "IDAT", packed);
    appendPngChunk(png, "IEND", {});
    return std::string(png.begin(), png.end());
}

struct Properties : UIA::PictureProperties {
    explicit Properties(std::int32_t frameCount = 1) { setFrameCount(frameCount); }
};

// A look-up of a picture once its folders are listed: kSkinNameWork, and each
// entry of the skin folder and of its pictures.
std::uint64_t lookUpWork(std::uint64_t entries) {
    return UIA::InputBudget::kSkinNameWork + entries * UIA::InputBudget::kSkinNameEntryWork;
}

// Work made of look-ups alone, among so many entries: decoding any picture
// here leaves a remainder.
bool onlyLookUps(std::uint64_t work, std::uint64_t entries) { return work % lookUpWork(entries) == 0; }

// Look-ups, and at most the walk of one PNG's chunks to its image data, which
// its header's refusal needs: nothing of it decoded.
bool notDecoded(std::uint64_t work, const std::string& png, std::uint64_t entries) {
    const std::uint64_t rest = work % lookUpWork(entries);
    return rest == 0 || rest == HostilePictures::pngChunkWalkWork(HostilePictures::Bytes(png.begin(), png.end()), true);
}

// The work done once the skin folder and its pictures are listed, as the first
// look-up there lists them: later look-ups are charged their entries alone.
std::uint64_t listPictures(ManagerContainer& container) {
    EXPECT_FALSE(container.openResource("listing.png", ManagerContainer::KindPicture, false).stream);
    return container.skinMeter()->workDone();
}

// A skin folder with its three subfolders.
class SkinBudgetTest : public Testing::SkinFolderTest {
protected:
    void SetUp() override {
        SkinFolderTest::SetUp();
        std::filesystem::create_directories(m_folder.path() / "skin" / "pictures");
        std::filesystem::create_directories(m_folder.path() / "skin" / "fonts");
    }
};

TEST_F(SkinBudgetTest, NamesOfDevicesAreRefusedInAnyComponentCaseAndExtension) {
    const char* const devices[] = {"CON",        "con.png",  "Aux.ttf",         "deep/PRN/x.png", "nul",
                                   "COM3",       "com9.jpg", "LPT1 .png",       "lpt5.a.b",       "x\\Com1\\y.png",
                                   "CONIN$.png", "conout$",  "lpt\xC2\xB9.png", "COM\xC2\xB3"};
    ManagerContainer container;
    for (const char* name : devices) {
        SCOPED_TRACE(name);
        m_diagnostics.clear();
        for (int ask = 0; ask < 3; ++ask)
            EXPECT_FALSE(container.getResourceStream(name, ManagerContainer::KindPicture, true));
        EXPECT_EQ(std::vector<std::string>{std::string("VWL::ManagerContainer::getResourceStream - refused resource "
                                                       "name of a device: ") +
                                           name},
                  m_diagnostics.messages());
    }
    // Names that only look like devices are files.
    const char* const files[] = {"COM10.png", "console.png", "com0.png", "nulls/x.png", "lpt.png", "auxiliary.png"};
    for (const char* name : files) {
        SCOPED_TRACE(name);
        m_folder.write(std::string("skin/pictures/") + name, "bytes");
        EXPECT_TRUE(container.getResourceStream(name, ManagerContainer::KindPicture, true));
    }
}

TEST_F(SkinBudgetTest, EverySpellingOfOneSkinFileOpensUnderOneKey) {
    // Names are narrow in the file-system code page, where 0xE4 and 0xC4 are a
    // letter's two cases; the file is made under the name the toolkit opens.
    const auto write = [this](const char* folder, const std::string& narrow, const char* bytes) {
        std::ofstream(m_folder.path() / "skin" / folder / boost::filesystem::path(narrow).wstring()) << bytes;
    };
    write("fonts", "R\xE4ldo.ttf", "one");
    write("fonts", "other.ttf", "two");
    write("pictures", "R\xE4ldo.ttf", "three");
    ManagerContainer container;
    const auto keyOf = [&container](const char* name, int kind) {
        const ManagerContainer::tOpenedResource opened = container.openResource(name, kind, true);
        EXPECT_TRUE(opened.stream) << name;
        return opened.key;
    };
    const std::string key = keyOf("R\xE4ldo.ttf", ManagerContainer::KindFont);
    EXPECT_EQ(0u, key.rfind("file:2:", 0)) << key;
    const char* const spellings[] = {"r\xE4ldo.ttf", "R\xC4LDO.TTF", "./R\xE4ldo.ttf.", ".\\R\xE4ldo.ttf  "};
    for (const char* spelling : spellings)
        EXPECT_EQ(key, keyOf(spelling, ManagerContainer::KindFont)) << spelling;
    EXPECT_NE(key, keyOf("other.ttf", ManagerContainer::KindFont));
    EXPECT_NE(key, keyOf("R\xE4ldo.ttf", ManagerContainer::KindPicture));
    EXPECT_FALSE(container.openResource("missing.ttf", ManagerContainer::KindFont, false).stream);
    EXPECT_TRUE(container.skinMeter());
}

// Every name looked up in the folder is charged, found or not, so names that
// multiply (spellings, missing files) stop at the work total; once it is spent
// nothing more is looked up, and that is reported once.
TEST_F(SkinBudgetTest, EveryLookUpIsChargedAndNoneIsMadeOnceTheWorkIsSpent) {
    m_folder.write("skin/pictures/present.png", moduleResource("TILE.PNG", "PICTURE"));
    ManagerContainer container;
    const std::shared_ptr<UIA::InputMeter>& meter = container.skinMeter();
    // The first look-up lists the skin folder (2 entries, 3 reads) and its
    // pictures (1 entry, 2 reads) at 7 000 a read; each is charged 1 250 000
    // and 1 500 for each of the 3 entries.
    const std::uint64_t lookUps = 10, listings = 35'000, each = 1'254'500;
    ASSERT_TRUE(meter->chargeWork(meter->workTotal() - listings - lookUps * each));
    for (std::uint64_t i = 0; i < 2 * lookUps; ++i) {
        const std::string name = i % 2 ? "present.png" : "missing" + std::to_string(i) + ".png";
        const ManagerContainer::tOpenedResource opened =
            container.openResource(name, ManagerContainer::KindPicture, false);
        EXPECT_EQ(i < lookUps && i % 2 == 1, opened.stream != nullptr) << name;
    }
    EXPECT_EQ(meter->workTotal(), meter->workDone());
    EXPECT_EQ(std::vector<std::string>{"VWL::ManagerContainer::openResource - the skin's work budget is spent: no "
                                       "more of its files are looked up"},
              m_diagnostics.messages());
}

TEST(SkinMeterTest, TheProgramsOwnResourcesHaveNoMeterAndKeysOfTheirNames) {
    ManagerContainer container;
    EXPECT_FALSE(container.skinMeter());
    const ManagerContainer::tOpenedResource opened =
        container.openResource("SANS.TTF", ManagerContainer::KindFont, false);
    EXPECT_TRUE(opened.stream);
    EXPECT_EQ("resource:2:sans.ttf", opened.key);
}

TEST_F(SkinBudgetTest, AFileLargerThanTheFileBudgetIsRefusedUnread) {
    const std::filesystem::path big = m_folder.path() / "skin" / "fonts" / "big.ttf";
    std::ofstream(big).put('x');
    std::filesystem::resize_file(big, UIA::InputBudget::kSkinFileBytes + 1);
    const std::filesystem::path fits = m_folder.path() / "skin" / "fonts" / "fits.ttf";
    std::ofstream(fits).put('x');
    std::filesystem::resize_file(fits, UIA::InputBudget::kSkinFileBytes);

    ManagerContainer container;
    for (int ask = 0; ask < 3; ++ask)
        EXPECT_FALSE(container.getResourceStream("big.ttf", ManagerContainer::KindFont, true));
    ASSERT_EQ(1u, m_diagnostics.messages().size());
    EXPECT_EQ("VWL::ManagerContainer::getResourceStream - refused resource of 33554433 bytes, more than 33554432: " +
                  GP::utf16ToUtf8(big.wstring()),
              m_diagnostics.messages()[0]);
    EXPECT_TRUE(container.getResourceStream("fits.ttf", ManagerContainer::KindFont, true));
}

TEST_F(SkinBudgetTest, OneFontFileUnderManySpellingsIsOneFont) {
    m_folder.write("skin/fonts/raldo.ttf", moduleResource("SANS.TTF", "TTFd"));
    ManagerContainer container;
    UIA::FontDescription description;
    description.size = 12;
    description.name = "raldo.ttf";
    const UIA::Font* first = container.getFont(description);
    ASSERT_NE(nullptr, first);
    const char* const spellings[] = {"./raldo.ttf", ".//raldo.ttf", "RALDO.TTF", "raldo.ttf.", ".\\raldo.ttf"};
    for (const char* spelling : spellings) {
        SCOPED_TRACE(spelling);
        description.name = spelling;
        EXPECT_EQ(first, container.getFont(description));
    }
    EXPECT_TRUE(m_diagnostics.messages().empty());
}

TEST_F(SkinBudgetTest, AFontThatFailsIsReadOnceReportedOnceAndNotReadAgain) {
    m_folder.write("skin/fonts/bad.ttf", "not a font at all");
    ManagerContainer container;
    UIA::FontDescription description;
    description.size = 12;
    const char* const spellings[] = {"bad.ttf", "./bad.ttf", "BAD.ttf", "bad.ttf", ".//bad.ttf"};
    for (const char* spelling : spellings) {
        description.name = spelling;
        EXPECT_EQ(nullptr, container.getFont(description)) << spelling;
    }
    EXPECT_EQ(std::vector<std::string>{"VWL::ManagerContainer::getFont - refused font bad.ttf: not a TrueType font; "
                                       "the default font is used instead"},
              m_diagnostics.messages());
    // A good file put in its place is not read by this container: the failure is remembered.
    m_folder.write("skin/fonts/bad.ttf", moduleResource("SANS.TTF", "TTFd"));
    description.name = "bad.ttf";
    EXPECT_EQ(nullptr, container.getFont(description));
    EXPECT_EQ(1u, m_diagnostics.messages().size());
}

// Spellings and sets of properties of one file: each reaches the one decoded
// copy of its pixels, read and decoded once (the work is charged once). Each set
// of properties is a picture of its own; the same set under any spelling is the
// same picture.
TEST_F(SkinBudgetTest, OneFileIsDecodedOnceWhateverItsSpellingAndProperties) {
    // Names are narrow in the file-system code page, where 0xEE and 0xCE are a
    // letter's two cases; another name of the file is a hard link.
    const std::filesystem::path folder = m_folder.path() / "skin" / "pictures";
    std::ofstream(folder / boost::filesystem::path("t\xEEle.png").wstring(), std::ios::binary) << greyPng(512, 256);
    std::filesystem::create_hard_link(folder / boost::filesystem::path("t\xEEle.png").wstring(),
                                      folder / "other-name.png");
    ManagerContainer container;
    const std::shared_ptr<UIA::InputMeter>& meter = container.skinMeter();
    ASSERT_TRUE(meter);
    Properties plain;
    const UIA::Picture* first = LazyPicture(container, "t\xEEle.png", plain).get(1.0f);
    ASSERT_NE(nullptr, first);
    const std::uint64_t work = meter->workDone(), memory = meter->memoryHeld();
    EXPECT_GT(work, 0u);
    EXPECT_GT(memory, 512u * 256 * 4);

    const auto framed = [](std::int32_t frames, std::int32_t orientation) {
        Properties properties(frames);
        properties.setFrameOrientation(orientation);
        return properties;
    };
    const auto margins = [](std::int32_t top, std::int32_t left) {
        Properties properties;
        properties.setFixedTop(top);
        properties.setFixedTopBottom(true);
        properties.setFixedLeft(left);
        properties.setFixedLeftRight(true);
        return properties;
    };
    const struct {
        const char* spelling;
        Properties properties;
        bool samePicture;  // as the first one, or one of its own sharing its pixels
    } rows[] = {
        {"t\xEEle.png", plain, true},          {"./t\xEEle.png", plain, true},
        {".//T\xCELE.png", plain, true},       {"t\xCEle.png", plain, true},
        {"t\xEEle.png.", plain, true},         {"./\\t\xEEle.png", plain, true},
        {"T\xCELE.PNG .", plain, true},        {"other-name.png", plain, true},
        {"t\xEEle.png", framed(2, 1), false},  {"t\xEEle.png", framed(4, 1), false},
        {"T\xCELE.png", framed(4, 0), false},  {"other-name.png", framed(27, 1), false},
        {"t\xCEle.png", margins(3, 5), false}, {"./t\xEEle.png", margins(3, 6), false},
    };
    std::set<const UIA::Picture*> pictures = {first};
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.spelling) + " in " + std::to_string(row.properties.frameCount()) + " frames");
        LazyPicture lazy(container, row.spelling, row.properties);
        const UIA::Picture* picture = lazy.get(1.0f);
        ASSERT_NE(nullptr, picture);
        EXPECT_EQ(first->pixels(), picture->pixels());
        EXPECT_EQ(row.properties.frameCount(), picture->frameCount());
        EXPECT_EQ(row.properties.fixedLeft(), picture->fixedLeft());
        if (row.samePicture)
            EXPECT_EQ(first, picture);
        // Asked again under the same spelling and properties: the same picture.
        EXPECT_EQ(picture, LazyPicture(container, row.spelling, row.properties).get(1.0f));
        pictures.insert(picture);
    }
    EXPECT_EQ(7u, pictures.size());
    // Among the skin folder's 2 entries and the pictures' 2.
    EXPECT_TRUE(onlyLookUps(meter->workDone() - work, 4));
    // Only the cache's records of names and properties, no second block of pixels.
    EXPECT_LT(meter->memoryHeld() - memory, 512u * 256 * 4 / 16);
    EXPECT_TRUE(m_diagnostics.messages().empty());
}

// A picture that fails, or that the budget refuses, is remembered by its file:
// no spelling or set of properties reads it again (a good file put in its
// place is not looked at), and it is reported once.
TEST_F(SkinBudgetTest, APictureThatFailsIsReadOnceWhateverItsSpelling) {
    using namespace HostilePictures;
    const struct {
        const char* name;
        Bytes bytes;
        const char* reported;
    } cases[] = {
        {"broken.png", pngOfSize(64, 64), "VWL::ManagerContainer::loadPicture - can't decode picture broken.png"},
        {"huge.png", pngOfSize(30000, 30000), "VWL::ManagerContainer::loadPicture - can't decode picture huge.png"},
        {"text.png", Bytes(100, 'x'), "VWL::ManagerContainer::loadPicture - can't decode picture text.png"},
    };
    ManagerContainer container;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_folder.write(std::string("skin/pictures/") + c.name, std::string(c.bytes.begin(), c.bytes.end()));
        m_diagnostics.clear();
        EXPECT_EQ(nullptr, LazyPicture(container, c.name, Properties()).get(1.0f));
        const std::uint64_t work = container.skinMeter()->workDone();
        m_folder.write(std::string("skin/pictures/") + c.name, moduleResource("TILE.PNG", "PICTURE"));
        const std::string upper = [&c] {
            std::string name = c.name;
            for (char& ch : name)
                ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
            return name;
        }();
        for (const std::string& spelling : {std::string(c.name), "./" + std::string(c.name), upper + "."}) {
            for (std::int32_t frames : {1, 2, 3}) {
                EXPECT_EQ(nullptr, LazyPicture(container, spelling, Properties(frames)).get(1.0f))
                    << spelling << " " << frames;
            }
        }
        EXPECT_EQ(std::vector<std::string>{c.reported}, m_diagnostics.messages());
        EXPECT_EQ(work, container.skinMeter()->workDone());
        ManagerContainer fresh;
        EXPECT_NE(nullptr, LazyPicture(fresh, c.name, Properties()).get(1.0f));
    }
}

// Distinct files each of 16 MB decoded: six fit the 96 MB of kept pictures, the
// seventh is refused on the size its header declares, before anything of it is
// decoded (no work is charged past its chunks' walk), and so is a small one after it. The first file
// under more frame counts takes nothing more.
TEST_F(SkinBudgetTest, KeptPicturesStopAtTheirTotalBeforeTheyAreDecoded) {
    static_assert(UIA::InputBudget::kDecodedPicturesBytes == std::uint64_t{96} << 20, "the rows below count to 96 MB");
    const std::string big = greyPng(2048, 2048);
    for (int i = 1; i <= 7; ++i)
        m_folder.write("skin/pictures/big" + std::to_string(i) + ".png", big);
    const std::string small = moduleResource("TILE.PNG", "PICTURE");
    m_folder.write("skin/pictures/small.png", small);
    ManagerContainer container;
    listPictures(container);
    const struct {
        const char* name;
        std::int32_t frames;
        bool kept;
        bool decoded;  // work charged for it
    } rows[] = {
        {"big1.png", 1, true, true},    {"big2.png", 1, true, true},   {"big3.png", 1, true, true},
        {"big4.png", 1, true, true},    {"big5.png", 1, true, true},   {"big6.png", 1, true, true},
        {"big7.png", 1, false, false},  {"big1.png", 64, true, false}, {"big1.png", 2, true, false},
        {"small.png", 1, false, false}, {"big7.png", 2, false, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.name) + " in " + std::to_string(row.frames) + " frames");
        const std::uint64_t work = container.skinMeter()->workDone();
        LazyPicture picture(container, row.name, Properties(row.frames));
        EXPECT_EQ(row.kept, picture.get(1.0f) != nullptr);
        const std::string& file = row.name == std::string("small.png") ? small : big;
        // Among the skin folder's 2 entries and the pictures' 8.
        EXPECT_EQ(row.decoded, !notDecoded(container.skinMeter()->workDone() - work, file, 10));
    }
    EXPECT_EQ((std::vector<std::string>{
                  "VWL::ManagerContainer::loadPicture - refused picture big7.png: it would take the pictures kept "
                  "past 100663296 bytes",
                  "VWL::ManagerContainer::loadPicture - refused picture small.png: it would take the pictures kept "
                  "past 100663296 bytes"}),
              m_diagnostics.messages());
}

// When the skin's memory is spent (by its fonts and sheets, here by the test),
// a picture that would pass it is refused before it is decoded and reported
// once; a smaller one that fits is still decoded.
TEST_F(SkinBudgetTest, APictureThatWouldPassTheSkinsMemoryIsRefusedBeforeItIsDecoded) {
    const std::string big = greyPng(2048, 1024);
    m_folder.write("skin/pictures/big.png", big);
    m_folder.write("skin/pictures/small.png", moduleResource("TILE.PNG", "PICTURE"));
    ManagerContainer container;
    const std::shared_ptr<UIA::InputMeter>& meter = container.skinMeter();
    const std::uint64_t listed = listPictures(container);
    ASSERT_TRUE(meter->chargeMemory(meter->memoryTotal() - meter->memoryHeld() - (4u << 20)));
    for (const char* spelling : {"big.png", "./BIG.png"})
        EXPECT_EQ(nullptr, LazyPicture(container, spelling, Properties()).get(1.0f)) << spelling;
    // Among the skin folder's 2 entries and the pictures' 2.
    EXPECT_TRUE(notDecoded(meter->workDone() - listed, big, 4));
    EXPECT_NE(nullptr, LazyPicture(container, "small.png", Properties()).get(1.0f));
    EXPECT_EQ(std::vector<std::string>{"VWL::ManagerContainer::loadPicture - refused picture big.png: it would take "
                                       "the skin's memory past 167772160 bytes"},
              m_diagnostics.messages());
}

// Once the skin's work is spent, the picture that spent it is refused, and
// every picture after it too, unread: each reported once, the skin going on
// without them. Broken PNGs of 4096 x 2048 at 16 bits a channel are charged
// their whole decode (about 10^9 units) from the header, before they fail: as
// many fit as the total allows, and the next one is refused.
TEST_F(SkinBudgetTest, OnceTheWorkIsSpentTheRemainingPicturesAreRefusedUnread) {
    using namespace HostilePictures;
    Bytes broken = pngSignature();
    appendPngChunk(broken, "IHDR", pngHeader(4096, 2048, 16, 6));
    appendPngChunk(broken, "IDAT", deflated(Bytes(64, 0)));
    appendPngChunk(broken, "IEND", {});
    const auto nameOf = [](std::uint64_t i) { return "broken" + std::to_string(i) + ".png"; };
    m_folder.write("skin/pictures/good.png", moduleResource("TILE.PNG", "PICTURE"));
    m_folder.write("skin/pictures/" + nameOf(1), std::string(broken.begin(), broken.end()));
    ManagerContainer container;
    const std::shared_ptr<UIA::InputMeter>& meter = container.skinMeter();
    const std::uint64_t listed = listPictures(container);
    EXPECT_EQ(nullptr, LazyPicture(container, nameOf(1), Properties()).get(1.0f));
    const std::uint64_t each = meter->workDone() - listed;
    ASSERT_GT(each, meter->workTotal() / 20) << "a broken picture should cost a good part of the total";
    const std::uint64_t fitting = (meter->workTotal() - listed) / each;
    std::vector<std::string> expected{"VWL::ManagerContainer::loadPicture - can't decode picture " + nameOf(1)};
    for (std::uint64_t i = 2; i <= fitting + 1; ++i) {
        m_folder.write("skin/pictures/" + nameOf(i), std::string(broken.begin(), broken.end()));
        EXPECT_EQ(nullptr, LazyPicture(container, nameOf(i), Properties()).get(1.0f)) << nameOf(i);
        expected.push_back(i <= fitting ? "VWL::ManagerContainer::loadPicture - can't decode picture " + nameOf(i)
                                        : fmt::format("VWL::ManagerContainer::loadPicture - refused picture {0}: "
                                                      "decoding it would take the skin's work past {1} units or 4 "
                                                      "s; no more of its pictures are decoded",
                                                      nameOf(i), UIA::InputBudget::kSkinWorkUnits));
    }
    EXPECT_TRUE(meter->workSpent());
    const std::uint64_t work = meter->workDone();
    // The refused one was looked up (among the 2 entries of the skin folder and
    // the 2 the pictures had when listed) and its chunks walked to the image
    // data, then refused before its decode.
    EXPECT_EQ(listed + fitting * each + lookUpWork(4) + pngChunkWalkWork(broken, true), work);
    for (const char* spelling : {"good.png", "./GOOD.png", "good.png"}) {
        for (std::int32_t frames : {1, 2})
            EXPECT_EQ(nullptr, LazyPicture(container, spelling, Properties(frames)).get(1.0f)) << spelling;
    }
    expected.push_back(
        "VWL::ManagerContainer::openResource - the skin's work budget is spent: no more of its files are looked up");
    EXPECT_EQ(expected, m_diagnostics.messages());
    EXPECT_EQ(work, meter->workDone());
}

// What the skin's budget or a limit refuses of a picture, the program's own
// picture of that name gives back, decoded from the module and never charged;
// a picture the skin simply lacks or that is broken stays the skin's (none).
TEST_F(SkinBudgetTest, ARefusedPictureIsDrawnFromTheProgramsOwn) {
    const std::string own = moduleResource("TILE.PNG", "PICTURE");
    UIA::Picture expected;
    GP::MemoryStorage storage;
    ASSERT_TRUE(storage.attach(own.data(), static_cast<std::int64_t>(own.size())));
    GP::Stream ownStream(&storage);
    ownStream.setByteOrder(GP::Stream::NativeByteOrder);
    ASSERT_TRUE(expected.load(ownStream, 0, true));
    const std::uint64_t nameWork = UIA::InputBudget::kSkinNameWork;
    const std::uint64_t unlimited = std::uint64_t{1} << 40;
    const struct {
        const char* name;
        std::string file;     // tile.png in the skin; empty for a sparse file past the file budget
        std::uint64_t bytes;  // left on the meter
        std::uint64_t units;
        bool standsIn;
    } rows[] = {
        {"no work left to look it up", greyPng(3, 5), unlimited, nameWork - 1, true},
        {"no work left to decode it", greyPng(3, 5), unlimited, nameWork + 1, true},
        {"no memory left for its pixels", greyPng(2048, 1024), 4 << 20, unlimited, true},
        {"a file past the file budget", "", unlimited, unlimited, true},
        {"enough of both", greyPng(3, 5), unlimited, unlimited, false},
        {"broken", "not a picture", unlimited, unlimited, false},
    };
    const std::filesystem::path tile = m_folder.path() / "skin" / "pictures" / "tile.png";
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        if (row.file.empty()) {
            std::ofstream(tile, std::ios::binary | std::ios::trunc).put('x');
            std::filesystem::resize_file(tile, UIA::InputBudget::kSkinFileBytes + 1);
        } else {
            m_folder.write("skin/pictures/tile.png", row.file);
        }
        ManagerContainer container;
        const std::shared_ptr<UIA::InputMeter>& meter = container.skinMeter();
        ASSERT_TRUE(meter->chargeMemory(meter->memoryTotal() - std::min(meter->memoryTotal(), row.bytes)));
        ASSERT_TRUE(meter->chargeWork(meter->workTotal() - std::min(meter->workTotal(), row.units)));
        const std::uint64_t held = meter->memoryHeld();
        for (const char* spelling : {"tile.png", "./TILE.png"}) {
            SCOPED_TRACE(spelling);
            LazyPicture lazy(container, spelling, Properties(1));
            const UIA::Picture* picture = lazy.get(1.0f);
            if (!row.standsIn) {
                EXPECT_TRUE(!picture || picture->width() == 3) << "the skin's own or none";
                continue;
            }
            ASSERT_NE(nullptr, picture);
            ASSERT_EQ(expected.width(), picture->width());
            ASSERT_EQ(expected.height(), picture->height());
            EXPECT_TRUE(std::equal(expected.pixels(), expected.pixels() + expected.width() * expected.height(),
                                   picture->pixels()));
        }
        if (row.standsIn)
            EXPECT_LT(meter->memoryHeld() - held, std::uint64_t(expected.width() * expected.height() * 4))
                << "its pixels are not charged";
    }
    // Missing from the skin: none, as the skin has it.
    std::filesystem::remove(tile);
    ManagerContainer container;
    EXPECT_EQ(nullptr, LazyPicture(container, "tile.png", Properties(1)).get(1.0f));
}

std::string sheetOf(std::size_t bytes, const std::string& rule) {
    std::string text = rule + "\n/*";
    text.append(bytes - text.size() - 2, ' ');
    return text + "*/";
}

TEST_F(SkinBudgetTest, TheSheetsOfOneParseStopAtTheirBytes) {
    static_assert(UIA::InputBudget::kStyleSheetBytes == 1 << 20, "the rows below count to 1 MB");
    const std::size_t half = 600000;
    m_folder.write("skin/stylesheets/main.txt",
                   "@import url(\"a.txt\");\n@import url(\"b.txt\");\n@import url(\"c.txt\");\nM { m: 1 }\n");
    m_folder.write("skin/stylesheets/a.txt", sheetOf(half, "A { a: 1 }"));
    m_folder.write("skin/stylesheets/b.txt", sheetOf(half, "B { b: 1 }"));
    m_folder.write("skin/stylesheets/c.txt", sheetOf(1000, "C { c: 1 }"));
    m_folder.write("skin/stylesheets/big.txt", sheetOf((std::size_t{1} << 20) + 1, "X { x: 1 }"));
    ManagerContainer container;

    StyleParser2 parser(&container);
    std::shared_ptr<GP::Stream> main = container.getResourceStream("main.txt", ManagerContainer::KindStyleSheet, true);
    ASSERT_TRUE(main);
    EXPECT_TRUE(parser.parseStream(*main, "main.txt"));
    EXPECT_EQ("A { a=i1/0 } | C { c=i1/0 } | M { m=i1/0 }", Testing::renderRules(parser.rules()));
    const std::vector<std::string> expected = {
        "Stylesheet error: b.txt:0 - Stylesheet of 600000 bytes refused: the sheets of one parse hold at most "
        "1048576 bytes",
        "Stylesheet error: :2 - PARSER ERROR at line 2: Failed to import stylesheet b.txt"};
    EXPECT_EQ(expected, m_diagnostics.messages());

    m_diagnostics.clear();
    StyleParser2 alone(&container);
    std::shared_ptr<GP::Stream> big = container.getResourceStream("big.txt", ManagerContainer::KindStyleSheet, true);
    ASSERT_TRUE(big);
    EXPECT_FALSE(alone.parseStream(*big, "big.txt"));
    EXPECT_TRUE(alone.rules().empty());
    EXPECT_EQ(1u, m_diagnostics.messages().size());
}

std::uint64_t storedRules(const StyleParser2& parser) {
    std::uint64_t stored = 0;
    for (const StyleParser2::tRule& rule : parser.rules())
        stored += static_cast<std::uint64_t>(rule.selectors.size()) * rule.declarations.size();
    return stored;
}

TEST(StyleBudgetTest, ASheetStoresAtMostItsRuleBudget) {
    static_assert(UIA::InputBudget::kStyleRules == 20000, "the rows below count to 20000");
    const struct {
        const char* name;
        std::string sheet;
        std::uint64_t stored;
        std::size_t rules;
        int droppedAtLine;
    } rows[] = {
        {"within", ruleOf(100, 100, "a") + ruleOf(100, 100, "b"), 20000, 2, 0},
        {"one rule past", ruleOf(1, 1, "x") + ruleOf(201, 100, "a"), 1, 1, 2},
        {"2000 x 2000", ruleOf(1, 1, "x") + ruleOf(2000, 2000, "a"), 1, 1, 2},
        {"the rest after the first past",
         ruleOf(100, 150, "a") + ruleOf(100, 60, "b") + ruleOf(1, 1, "c") + ruleOf(1, 1, "d"), 15000, 1, 2},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        DiagnosticsRecorder diagnostics;
        StyleParser2 parser;
        EXPECT_TRUE(parser.processString(row.sheet.c_str()));
        EXPECT_EQ(row.stored, storedRules(parser));
        EXPECT_EQ(row.rules, parser.rules().size());
        if (row.droppedAtLine == 0) {
            EXPECT_TRUE(diagnostics.messages().empty());
        } else {
            EXPECT_EQ(std::vector<std::string>{Testing::parseError(
                          row.droppedAtLine, "more than 20000 rules: this rule and those after it are dropped")},
                      diagnostics.messages());
        }
    }
}

// Recovering from a syntax error costs far more than reading a character:
// a text of nothing but errors is read up to its budget of errors and no further.
TEST(StyleBudgetTest, AParseStopsReadingAtItsBudgetOfErrors) {
    static_assert(UIA::InputBudget::kStyleErrorsRead == 10000, "the rows below count to 10000");
    const struct {
        const char* name;
        std::string sheet;
        std::size_t rules;
        const char* last;
    } rows[] = {
        {"one-character errors",
         std::string("A { a: 1 }\n") +
             [] {
                 std::string errors;
                 for (int i = 0; i < 200000; ++i)
                     errors += "%\n";
                 return errors;
             }() +
             "B { b: 1 }\n",
         1, "... and 9900 more errors, the rest is not read"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        DiagnosticsRecorder diagnostics;
        StyleParser2 parser;
        parser.processString(row.sheet.c_str());
        EXPECT_EQ(row.rules, parser.rules().size());
        ASSERT_EQ(101u, diagnostics.messages().size());
        EXPECT_EQ(std::string("Stylesheet error: :0 - ") + row.last, diagnostics.messages().back());
    }
}

TEST(StyleBudgetTest, ErrorsPastTheBudgetAreCountedInOneLastLine) {
    static_assert(UIA::InputBudget::kStyleErrors == 100, "the rows below count to 100");
    const struct {
        const char* name;
        int errors;
        const char* last;
    } rows[] = {
        {"within", 100, nullptr},
        {"one past", 101, "... and 1 more errors"},
        {"many past", 5000, "... and 4900 more errors"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        std::string sheet;
        for (int i = 0; i < row.errors; ++i)
            sheet += "A { a: $u; }\n";
        DiagnosticsRecorder diagnostics;
        StyleParser2 parser;
        EXPECT_TRUE(parser.processString(sheet.c_str()));
        EXPECT_EQ(static_cast<std::size_t>(row.errors), parser.rules().size());
        const std::size_t reported = row.last ? 101 : 100;
        ASSERT_EQ(reported, diagnostics.messages().size());
        EXPECT_EQ(Testing::parseError(100, "use of undefined constant u"), diagnostics.messages()[99]);
        std::size_t recorded = 0;
        for (const auto& [file, errors] : parser.errors())
            recorded += errors.size();
        EXPECT_EQ(reported, recorded);
        if (row.last) {
            EXPECT_EQ(std::string("Stylesheet error: :0 - ") + row.last, diagnostics.messages().back());
        }
    }
}

}  // namespace
}  // namespace VM::VWL
