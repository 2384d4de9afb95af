// The clock behind a skin's counts, driven by the test: once the time spent
// inside the skin's work passes its total, a picture's decode and a sheet's
// parse stop at their next charge, and every later picture, font and sheet is
// refused, each reported once.

#include "ControlledClock.h"
#include "HostilePictures.h"
#include "SkinFolderSupport.h"
#include "StyleTestSupport.h"

#include "vm/uia/Font.h"
#include "vm/uia/InputBudget.h"
#include "vm/uia/InputMeter.h"
#include "vm/uia/PictureProperties.h"
#include "vm/vwl/Library.h"
#include "vm/vwl/ManagerContainer.h"
#include "vm/vwl/StyleSheet.h"
#include "vm/vwl/StyleSheetManager.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace VM::VWL {
namespace {

using Testing::moduleResource;
namespace InputBudget = UIA::InputBudget;

// Past the total by a nanosecond.
constexpr std::uint64_t kPastTheTotal = InputBudget::kSkinWorkNanoseconds + 1;

struct Properties : UIA::PictureProperties {
    Properties() { setFrameCount(1); }
};

// A grey PNG whose image data comes in many chunks: each chunk is charged as
// the decoder reaches it, so the decode charges all the way through.
std::string pngOfManyChunks(std::uint32_t side, std::size_t chunks) {
    using namespace HostilePictures;
    Bytes rows;
    for (std::uint32_t y = 0; y < side; ++y) {
        rows.push_back(0);  // unfiltered
        rows.insert(rows.end(), side, static_cast<std::uint8_t>(y));
    }
    const Bytes packed = deflated(rows);
    Bytes png = pngSignature();
    appendPngChunk(png, "IHDR", pngHeader(side, side, 8, 0));
    const std::size_t each = packed.size() / chunks + 1;
    for (std::size_t at = 0; at < packed.size(); at += each)
        appendPngChunk(png, "IDAT", Bytes(packed.begin() + at, packed.begin() + std::min(packed.size(), at + each)));
    appendPngChunk(png, "IEND", {});
    return std::string(png.begin(), png.end());
}

std::string sheetOfRules(int count) {
    std::string text;
    for (int i = 0; i < count; ++i)
        text += "*#r" + std::to_string(i) + "{x:" + std::to_string(i) + "}\n";
    return text;
}

UIA::FontDescription fontOf(const std::string& name) {
    UIA::FontDescription description;
    description.name = name;
    description.size = 12;
    return description;
}

std::size_t stored(const StyleSheet& sheet) {
    const std::vector<StyleRule>* rules = sheet.rules(GP::Identifier("x"));
    return rules ? rules->size() : 0;
}

// A skin of a costly picture and sheet, and a picture, font and sheet to ask
// for after them; the meters' clock is the test's.
class SkinTimeTest : public Testing::SkinFolderTest {
protected:
    void SetUp() override {
        SkinFolderTest::SetUp();
        setSkinWorkClock(m_clock.function());
        m_folder.write("skin/pictures/costly.png", pngOfManyChunks(512, 200));
        m_folder.write("skin/pictures/later.png", moduleResource("TILE.PNG", "PICTURE"));
        m_folder.write("skin/fonts/later.ttf", moduleResource("SANS.TTF", "TTFd"));
        m_folder.write("skin/stylesheets/costly.txt", sheetOfRules(400));
        m_folder.write("skin/stylesheets/later.txt", "*#later{x:1}\n");
    }
    void TearDown() override {
        setSkinWorkClock(nullptr);
        SkinFolderTest::TearDown();
    }

    // The clock's readings while it runs.
    template <typename F>
    std::uint64_t readingsOf(F&& run) {
        const std::uint64_t before = m_clock.readings();
        run();
        return m_clock.readings() - before;
    }

    // Asks for the later picture, font and sheet: each is had while time is left.
    void askForTheRest(ManagerContainer& container, bool had) {
        EXPECT_EQ(had, LazyPicture(container, "later.png", Properties()).get(1.0f) != nullptr);
        EXPECT_EQ(had, container.getFont(fontOf("later.ttf")) != nullptr);
        EXPECT_EQ(had, container.styleSheetManager()->setStyleSheet("later.txt"));
    }

    UIA::Testing::ControlledClock m_clock;
};

const char* const kLaterRefused[] = {
    "VWL::ManagerContainer::openResource - the skin's work budget is spent: no more of its files are looked up",
    "VWL::ManagerContainer::getFont - refused font later.ttf: the skin's work budget of 1000000000 units or 4 s is "
    "spent; the default font is used instead",
    "Stylesheet error: :0 - Stylesheet of 13 bytes refused: the skin's work budget is spent",
};

TEST_F(SkinTimeTest, APictureDecodeStopsAtItsNextChargeOnceTheTimeIsSpentAndNothingLaterIsRead) {
    std::uint64_t wholeReadings = 0;
    std::uint64_t wholeWork = 0;
    {
        ManagerContainer container;
        wholeReadings = readingsOf([&] { EXPECT_TRUE(LazyPicture(container, "costly.png", Properties()).get(1.0f)); });
        wholeWork = container.skinMeter()->workDone();
        askForTheRest(container, true);
        EXPECT_FALSE(container.skinMeter()->workSpent());
        ASSERT_EQ(std::vector<std::string>{}, m_diagnostics.messages());
    }
    // The clock is read as the look-up opens, charges and closes, as the decode
    // opens, at each of its charges and as it closes.
    ASSERT_GT(wholeReadings, 100u) << "a chunk's charge should read the clock";

    ManagerContainer container;
    const std::shared_ptr<UIA::InputMeter>& meter = container.skinMeter();
    const std::uint64_t cut = wholeReadings / 2;
    m_clock.jumpAfter(cut, kPastTheTotal);
    // The charge that read the moved clock was the last: the decode's scope then closed.
    EXPECT_EQ(cut + 1, readingsOf([&] { EXPECT_FALSE(LazyPicture(container, "costly.png", Properties()).get(1.0f)); }));
    EXPECT_TRUE(meter->workSpent());
    EXPECT_GT(meter->timeSpent(), meter->timeTotal());
    const std::uint64_t work = meter->workDone();
    EXPECT_LT(work, wholeWork);
    EXPECT_EQ(std::vector<std::string>{"VWL::ManagerContainer::loadPicture - refused picture costly.png: decoding it "
                                       "would take the skin's work past 1000000000 units or 4 s; no more of its "
                                       "pictures are decoded"},
              m_diagnostics.messages());

    m_diagnostics.clear();
    askForTheRest(container, false);
    EXPECT_EQ(work, meter->workDone());
    EXPECT_EQ(std::vector<std::string>(std::begin(kLaterRefused), std::end(kLaterRefused)), m_diagnostics.messages());
}

TEST_F(SkinTimeTest, ASheetParseStopsAtItsNextChargeOnceTheTimeIsSpentAndKeepsWhatCameBefore) {
    std::uint64_t wholeReadings = 0;
    {
        ManagerContainer container;
        wholeReadings = readingsOf([&] { EXPECT_TRUE(container.styleSheetManager()->setStyleSheet("costly.txt")); });
        EXPECT_EQ(400u, stored(container.styleSheetManager()->globalSheet()));
        askForTheRest(container, true);
        ASSERT_EQ(std::vector<std::string>{}, m_diagnostics.messages());
    }
    ASSERT_GT(wholeReadings, 400u) << "each rule's charges should read the clock";

    ManagerContainer container;
    const std::shared_ptr<UIA::InputMeter>& meter = container.skinMeter();
    m_clock.jumpAfter(wholeReadings / 2, kPastTheTotal);
    StyleSheetManager& manager = *container.styleSheetManager();
    EXPECT_TRUE(manager.setStyleSheet("costly.txt"));
    const std::size_t kept = stored(manager.globalSheet());
    EXPECT_GT(kept, 50u);
    EXPECT_LT(kept, 350u);
    EXPECT_TRUE(meter->workSpent());
    ASSERT_EQ(1u, m_diagnostics.messages().size());
    EXPECT_EQ(Testing::parseError(static_cast<int>(kept) + 1, "the skin's work budget is spent: the rest is not read"),
              m_diagnostics.messages().front());

    m_diagnostics.clear();
    const std::uint64_t work = meter->workDone();
    askForTheRest(container, false);
    EXPECT_EQ(work, meter->workDone());
    EXPECT_EQ("costly.txt", manager.globalSheetName());
    EXPECT_EQ(kept, stored(manager.globalSheet()));
    EXPECT_EQ(std::vector<std::string>(std::begin(kLaterRefused), std::end(kLaterRefused)), m_diagnostics.messages());
}

// A name's look-up in the folder times itself, whoever asks for it: with the
// total passed at each reading its charge is refused and the folder not read,
// though a charge outside any scope, on the same clock, reads nothing.
TEST_F(SkinTimeTest, ANameLookUpIsTimedInAScopeOfItsOwn) {
    const struct {
        const char* name;
        std::uint64_t step;
        bool found;
        std::vector<std::string> messages;
    } rows[] = {
        {"the clock standing", 0, true, {}},
        {"each reading past the total", kPastTheTotal, false, {kLaterRefused[0]}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        m_diagnostics.clear();
        ManagerContainer container;
        const std::shared_ptr<UIA::InputMeter>& meter = container.skinMeter();
        ASSERT_NE(nullptr, meter);
        // The folders on its path listed first, and what one look-up among them costs.
        m_clock.stepEachReading(0);
        container.openResource("first.png", ManagerContainer::KindPicture, false);
        const std::uint64_t listed = meter->workDone();
        container.openResource("first.png", ManagerContainer::KindPicture, false);
        const std::uint64_t lookUp = meter->workDone() - listed;
        ASSERT_GE(lookUp, InputBudget::kSkinNameWork);
        m_clock.stepEachReading(row.step);
        const std::uint64_t readings = m_clock.readings();
        const std::uint64_t work = meter->workDone();
        ASSERT_TRUE(meter->chargeWork(1));
        ASSERT_EQ(readings, m_clock.readings());

        EXPECT_EQ(row.found,
                  container.openResource("later.png", ManagerContainer::KindPicture, true).stream != nullptr);
        // As its scope opened, at its charge and as it closed.
        EXPECT_EQ(readings + 3, m_clock.readings());
        EXPECT_EQ(!row.found, meter->workSpent());
        EXPECT_EQ(work + 1 + (row.found ? lookUp : 0), meter->workDone());
        EXPECT_EQ(row.messages, m_diagnostics.messages());
    }
}

}  // namespace
}  // namespace VM::VWL
