// What a skin's style sheets cost the skin's one meter: memory held for the
// sheet's values, constants, rules and candidates, and work for its bytes,
// recoveries and rules, each charged before it is paid. Constructs that repeat
// hold what they repeat once; what passes the budget is refused, reported
// once, and the rest of the sheet is dropped while what was stored stays.

#include "SkinFolderSupport.h"
#include "StyleTestSupport.h"
#include "StyledWidget.h"

#include "vm/uia/InputBudget.h"
#include "vm/uia/InputMeter.h"
#include "vm/vwl/ManagerContainer.h"
#include "vm/vwl/StyleSheet.h"
#include "vm/vwl/StyleSheetManager.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace VM::VWL {
namespace {

using Testing::DiagnosticsRecorder;
using Testing::ruleOf;

std::string word(std::size_t length) { return std::string(length, 'w'); }

// Work left that no sheet here spends.
constexpr std::uint64_t kPlentyOfWork = std::uint64_t{1} << 28;

// A value written once, named by every use.
std::string constantUses(int count, std::size_t length) {
    std::string text = "@define $c " + word(length) + ";\n";
    for (int i = 0; i < count; ++i)
        text += "*#u" + std::to_string(i) + "{x:$c}\n";
    return text;
}

std::string selectorsOfOneValue(int count, std::size_t length) {
    std::string text;
    for (int i = 0; i < count; ++i)
        text += (i ? ",*#s" : "*#s") + std::to_string(i);
    return text + "{x:" + word(length) + "}\n";
}

std::string declarationsOfOneConstant(int count, std::size_t length) {
    std::string text = "@define $c " + word(length) + ";\n*#d{";
    for (int i = 0; i < count; ++i)
        text += "x" + std::to_string(i) + ":$c;";
    return text + "}\n";
}

// One picture named by every rule, with the same frame count or, when each
// has its own, as a picture reference of its own, which copies the name.
std::string pictureReferences(int count, std::size_t length, bool ownFrames) {
    std::string text = "@define $p url(\"" + std::string(length, 'p') + ".png\");\n";
    for (int i = 0; i < count; ++i)
        text += "*#p" + std::to_string(i) + "{image:$p;animations:" + std::to_string(ownFrames ? i + 1 : 1) + "}\n";
    return text;
}

// A skin folder of sheets, loaded as the global sheet of a container of its own.
class SheetBudgetTest : public Testing::SkinFolderTest {
protected:
    void SetUp() override {
        SkinFolderTest::SetUp();
        std::filesystem::create_directories(m_folder.path() / "skin" / "stylesheets");
    }
    void writeSheet(const std::string& name, const std::string& text) {
        m_folder.write("skin/stylesheets/" + name, text);
    }
    // The meter left with only so many bytes (and units) to give.
    static void leave(UIA::InputMeter& meter, std::uint64_t bytes, std::uint64_t units) {
        ASSERT_TRUE(meter.chargeMemory(meter.memoryTotal() - meter.memoryHeld() - bytes));
        ASSERT_TRUE(meter.chargeWork(meter.workTotal() - meter.workDone() - units));
    }
    static std::size_t stored(const StyleSheet& sheet, const char* property) {
        const std::vector<StyleRule>* rules = sheet.rules(GP::Identifier(property));
        return rules ? rules->size() : 0;
    }
};

// Uses of a constant, selectors of one rule, declarations of one rule, rules
// naming one picture: each holds the long value once, whatever the count (the
// old parser kept a copy per use, the old sheet two per stored rule).
TEST_F(SheetBudgetTest, ARepeatedLongValueIsHeldOnceFromTwiceToAHundredTimes) {
    constexpr std::size_t kLength = 64 << 10;
    // What one use adds beside the value: its selector, its declaration, its stored rule.
    constexpr std::uint64_t kPerUse = 1024;
    const struct {
        const char* name;
        std::function<std::string(int)> sheet;
        const char* property;
        std::function<std::size_t(int)> stored;
        // What the value holds once: its text, and for a picture also its reference.
        std::uint64_t once;
    } rows[] = {
        {"uses of a constant", [](int n) { return constantUses(n, kLength); }, "x", [](int n) { return n; }, kLength},
        {"selectors of one value", [](int n) { return selectorsOfOneValue(n, kLength); }, "x", [](int n) { return n; },
         kLength},
        {"declarations of one constant", [](int n) { return declarationsOfOneConstant(n, kLength); }, "x0",
         [](int) { return 1; }, kLength},
        // A picture's name has at most 260 characters.
        {"rules naming one picture", [](int n) { return pictureReferences(n, 256, false); }, "picture",
         [](int n) { return n; }, 3 * 260},
    };
    const int base = 50;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        std::uint64_t held[2] = {};
        for (int times : {2, 100}) {
            SCOPED_TRACE(times);
            writeSheet("main.txt", row.sheet(times * base));
            m_diagnostics.clear();
            ManagerContainer container;
            // The built-in sheet is the program's own: it costs the skin nothing.
            EXPECT_EQ(0u, container.skinMeter()->memoryHeld());
            ASSERT_TRUE(container.styleSheetManager()->setStyleSheet("main.txt"));
            const StyleSheet& sheet = container.styleSheetManager()->globalSheet();
            EXPECT_EQ(row.stored(times * base), stored(sheet, row.property));
            EXPECT_EQ(std::vector<std::string>{}, m_diagnostics.messages());
            const std::uint64_t now = container.skinMeter()->memoryHeld();
            EXPECT_GE(now, row.once) << "the value is charged";
            EXPECT_LE(now, row.once + static_cast<std::uint64_t>(times * base) * kPerUse) << "once";
            held[times == 100] = now;
        }
        EXPECT_LE(held[1] - held[0], static_cast<std::uint64_t>(98 * base) * kPerUse);
    }
}

// A construct that copies what it repeats reaches the budget: from there the
// rest of the sheet is dropped, reported once, and what was stored stays. A
// picture reference copies a name of at most 260 characters, so the room is
// passed at thousands of them, not at a hundred.
TEST_F(SheetBudgetTest, ACopyingConstructStopsAtTheBudgetWhateverItsCount) {
    constexpr std::uint64_t kRoom = 5 << 20;
    // Each reference holds the name twice (the ".png" makes it 260 characters).
    constexpr std::size_t kLength = 2 * 256;
    // Two declarations a rule: at twice the count, within the 20,000 stored rules.
    const int base = 4500;
    std::size_t kept[2] = {};
    for (int times : {1, 2}) {
        SCOPED_TRACE(times);
        writeSheet("main.txt", "*#first{image:url(\"first.png\")}\n" + pictureReferences(times * base, 256, true));
        m_diagnostics.clear();
        ManagerContainer container;
        const std::shared_ptr<UIA::InputMeter>& meter = container.skinMeter();
        const std::uint64_t before = meter->memoryHeld();
        leave(*meter, kRoom, meter->workTotal());
        ASSERT_TRUE(container.styleSheetManager()->setStyleSheet("main.txt"));
        const StyleSheet& sheet = container.styleSheetManager()->globalSheet();
        kept[times == 2] = stored(sheet, "picture");
        EXPECT_GE(kept[times == 2], 2u) << "the first rules stay";
        EXPECT_LT(kept[times == 2], static_cast<std::size_t>(kRoom / kLength));
        ASSERT_EQ(1u, m_diagnostics.messages().size()) << m_diagnostics.messages().front();
        EXPECT_EQ(0u, m_diagnostics.messages()[0].find(
                          "VWL::StyleSheet - the skin's memory is spent: the rules from main.txt:"));
        EXPECT_NE(std::string::npos, m_diagnostics.messages()[0].find(" on are dropped"));
        EXPECT_LE(meter->memoryHeld() - before, meter->memoryTotal() - before);
    }
    EXPECT_LE(kept[1], kept[0]) << "no more is kept for more uses";
}

// One sheet imported under spellings Windows takes for one file, which a
// name's own key does not fold, is read once. A sheet names files in the
// program's code page: "\xC3\x9A" (U+00DA in UTF-8) reads as "\u00C3\u0161" and
// "\xC3\x8A" as "\u00C3\u0160", one name in two cases.
TEST_F(SheetBudgetTest, OneSheetImportedUnderManySpellingsIsReadOnce) {
    // Per letter: its lower and its upper spelling in the sheet, and the file's own (lower) letters.
    const struct {
        const char* lower;
        const char* upper;
        const char* file;
    } letters[] = {
        {"\xC3\x9A", "\xC3\x8A", "\xC3\x83\xC5\xA1"},
        {"\xC3\x9C", "\xC3\x8C", "\xC3\x83\xC5\x93"},
        {"\xC3\x9E", "\xC3\x8E", "\xC3\x83\xC5\xBE"},
    };
    constexpr int kLetters = 6;
    std::string file;
    for (int letter = 0; letter < kLetters; ++letter)
        file += letters[letter % 3].file;
    writeSheet(file + ".txt", "*#i{x:1}\n/*" + std::string(32 << 10, ' ') + "*/\n");
    std::uint64_t held[2] = {};
    for (int spellings : {2, 60}) {
        SCOPED_TRACE(spellings);
        std::string main;
        for (int i = 0; i < spellings; ++i) {
            // Each letter in the case of one bit of i.
            std::string name;
            for (int letter = 0; letter < kLetters; ++letter)
                name += (i >> letter) & 1 ? letters[letter % 3].upper : letters[letter % 3].lower;
            main += "@import url(\"" + name + ".txt\");\n";
        }
        writeSheet("main.txt", main);
        m_diagnostics.clear();
        ManagerContainer container;
        ASSERT_TRUE(container.styleSheetManager()->setStyleSheet("main.txt"));
        EXPECT_EQ(1u, stored(container.styleSheetManager()->globalSheet(), "x"));
        ASSERT_EQ(static_cast<std::size_t>(spellings - 1), m_diagnostics.messages().size())
            << ::testing::PrintToString(m_diagnostics.messages());
        EXPECT_NE(std::string::npos, m_diagnostics.messages().back().find("recursive import of stylesheet"));
        held[spellings == 60] = container.skinMeter()->memoryHeld();
    }
    // No more for more spellings: only the names the first run interned for good are not paid again.
    EXPECT_LE(held[1], held[0]);
}

// Each refusal and what stands in for what was refused.
TEST_F(SheetBudgetTest, ARefusedChargeStopsTheSheetThereAndKeepsWhatCameBefore) {
    const std::string rules = "*#a{x:1}\n*#b{x:2}\n*#c{x:" + word(200 << 10) + "}\n*#d{x:4}\n";
    const std::uint64_t sheetWork = rules.size() * UIA::InputBudget::kStyleWorkPerByte;
    // A rule of one selector and one declaration.
    const std::uint64_t ruleWork = 2 * UIA::InputBudget::kStyleWorkPerRulePart + UIA::InputBudget::kStyleWorkPerRule;
    const struct {
        const char* name;
        std::uint64_t bytes;
        std::uint64_t units;
        bool loaded;
        std::size_t stored;
        std::string message;
    } rows[] = {
        {"enough of both", 1 << 20, kPlentyOfWork, true, 4, ""},
        {"memory for the text but not the long value", rules.size() + (50 << 10), kPlentyOfWork, true, 2,
         Testing::parseError(3, "the skin's memory is spent: the rest is not read")},
        {"no memory for the text: the built-in sheet stays", rules.size() / 2, kPlentyOfWork, false, 0,
         "Stylesheet error: :0 - Stylesheet of " + std::to_string(rules.size()) +
             " bytes refused: the skin's memory is spent"},
        {"work for the text and two rules", 1 << 20, sheetWork + 2 * ruleWork + ruleWork / 2, true, 2,
         Testing::parseError(3, "the skin's work budget is spent: the rest is not read")},
        {"no work for the text: the built-in sheet stays", 1 << 20, sheetWork - 1, false, 0,
         "Stylesheet error: :0 - Stylesheet of " + std::to_string(rules.size()) +
             " bytes refused: the skin's work budget is spent"},
    };
    writeSheet("main.txt", rules);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        m_diagnostics.clear();
        ManagerContainer container;
        leave(*container.skinMeter(), row.bytes, row.units);
        StyleSheetManager& manager = *container.styleSheetManager();
        EXPECT_EQ(row.loaded, manager.setStyleSheet("main.txt"));
        EXPECT_EQ(row.stored, stored(manager.globalSheet(), "x"));
        if (!row.loaded) {
            EXPECT_EQ("", manager.globalSheetName());
            EXPECT_EQ(4u, stored(manager.globalSheet(), "background-color")) << "the built-in sheet";
        }
        EXPECT_EQ(row.message.empty() ? std::vector<std::string>{} : std::vector<std::string>{row.message},
                  m_diagnostics.messages());
    }
}

// A skin's sheet that is not taken in would leave the page to the built-in
// sheet, where it shows no words: the program's own sheet of that name stands
// in, its imports the program's own, never the skin's.
TEST_F(SheetBudgetTest, ASkinSheetRefusedWholeGivesWayToTheProgramsOwn) {
    const std::string large(UIA::InputBudget::kStyleSheetBytes + 1, '\n');
    const std::string small = "*#a{x:1}\n";
    const struct {
        const char* name;
        std::string text;
        std::uint64_t units;  // left on the meter
        std::string refusal;
    } rows[] = {
        {"larger than a sheet may be", large, kPlentyOfWork,
         "Stylesheet error: :0 - Stylesheet of " + std::to_string(large.size()) +
             " bytes refused: the sheets of one parse hold at most " +
             std::to_string(UIA::InputBudget::kStyleSheetBytes) + " bytes"},
        {"no work left for its text", small, small.size() * UIA::InputBudget::kStyleWorkPerByte - 1,
         "Stylesheet error: :0 - Stylesheet of " + std::to_string(small.size()) +
             " bytes refused: the skin's work budget is spent"},
    };
    // The skin's own base.txt differs from the program's: an import must not reach it.
    writeSheet("base.txt", "Bar { x: 2; }\n");
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        m_diagnostics.clear();
        writeSheet("imports-base.txt", row.text);
        ManagerContainer container;
        leave(*container.skinMeter(), 1 << 20, row.units);
        StyleSheetManager& manager = *container.styleSheetManager();
        EXPECT_TRUE(manager.setStyleSheet("imports-base.txt"));
        EXPECT_EQ("imports-base.txt", manager.globalSheetName());
        // Bar from the program's base.txt, Label from the program's imports-base.txt.
        EXPECT_EQ(2u, stored(manager.globalSheet(), "margin"));
        EXPECT_EQ(0u, stored(manager.globalSheet(), "x"));
        EXPECT_EQ(0u, stored(manager.globalSheet(), "background-color")) << "not the built-in sheet";
        EXPECT_EQ((std::vector<std::string>{row.refusal, "VWL::StyleSheet - the skin's style sheet imports-base.txt "
                                                         "was not taken in whole; the program's own is used instead"}),
                  m_diagnostics.messages());
    }
}

// A skin's sheet that its budget or a limit cuts short would style the page
// half-way (a page cut before its first rule is bare): it is refused whole and
// the program's own sheet of that name stands in. Without one, what was read
// stays (ARefusedChargeStopsTheSheetThereAndKeepsWhatCameBefore).
TEST_F(SheetBudgetTest, ASkinSheetCutShortGivesWayToTheProgramsOwn) {
    const std::string rules = "*#a{x:1}\n*#b{x:2}\n*#c{x:" + word(200 << 10) + "}\n*#d{x:4}\n";
    const std::uint64_t sheetWork = rules.size() * UIA::InputBudget::kStyleWorkPerByte;
    const std::uint64_t ruleWork = 2 * UIA::InputBudget::kStyleWorkPerRulePart + UIA::InputBudget::kStyleWorkPerRule;
    const std::string errors = [] {
        std::string text;
        for (int i = 0; i < 10000; ++i)
            text += "%\n";
        return text + "*#a{x:1}\n";
    }();
    const std::string imports = [] {
        std::string text = "*#a{x:1}\n";
        for (int i = 0; i < 65; ++i)
            text += "@import url(\"more" + std::to_string(i) + ".txt\");\n";
        return text;
    }();
    for (int i = 0; i < 65; ++i)
        writeSheet("more" + std::to_string(i) + ".txt", "*#m" + std::to_string(i) + "{x:3}\n");
    const struct {
        const char* name;
        std::string text;
        std::uint64_t bytes;  // left on the meter
        std::uint64_t units;
    } rows[] = {
        {"the memory spent at a long value", rules, rules.size() + (50 << 10), kPlentyOfWork},
        {"the work spent after two rules", rules, 1 << 20, sheetWork + 2 * ruleWork + ruleWork / 2},
        {"a first rule past the stored rules", ruleOf(150, 150, "a") + "*#b{x:1}\n", 1 << 20, kPlentyOfWork},
        {"errors up to the last read", errors, 1 << 20, kPlentyOfWork},
        {"an import past the imports of one parse", imports, 1 << 20, kPlentyOfWork},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        m_diagnostics.clear();
        writeSheet("imports-base.txt", row.text);
        ManagerContainer container;
        leave(*container.skinMeter(), row.bytes, row.units);
        StyleSheetManager& manager = *container.styleSheetManager();
        EXPECT_TRUE(manager.setStyleSheet("imports-base.txt"));
        EXPECT_EQ("imports-base.txt", manager.globalSheetName());
        EXPECT_EQ(0u, stored(manager.globalSheet(), "x")) << "nothing of the skin's sheet";
        EXPECT_EQ(2u, stored(manager.globalSheet(), "margin")) << "the program's sheet and its import";
        ASSERT_FALSE(m_diagnostics.messages().empty());
        EXPECT_EQ("VWL::StyleSheet - the skin's style sheet imports-base.txt was not taken in whole; the program's own "
                  "is used instead",
                  m_diagnostics.messages().back());
        // What the skin's parse held went with it (but for the names it interned for good).
        EXPECT_LT(container.skinMeter()->memoryHeld() - (container.skinMeter()->memoryTotal() - row.bytes),
                  std::uint64_t{64} << 10);
    }
}

// Once the work is spent, nothing later is read: not the rest of the sheet,
// not its imports, not another sheet.
TEST_F(SheetBudgetTest, OnceTheWorkIsSpentLaterImportsAndSheetsAreRefused) {
    const std::string main = "*#a{x:1}\n*#b{x:2}\n@import url(\"more.txt\");\n";
    writeSheet("main.txt", main);
    writeSheet("more.txt", "*#m{x:3}\n");
    writeSheet("other.txt", "*#o{x:4}\n");
    ManagerContainer container;
    // The text and its first rule, with one unit to spare.
    const std::uint64_t ruleWork = 2 * UIA::InputBudget::kStyleWorkPerRulePart + UIA::InputBudget::kStyleWorkPerRule;
    leave(*container.skinMeter(), 1 << 20, main.size() * UIA::InputBudget::kStyleWorkPerByte + ruleWork + 1);
    StyleSheetManager& manager = *container.styleSheetManager();
    EXPECT_TRUE(manager.setStyleSheet("main.txt"));
    EXPECT_EQ(1u, stored(manager.globalSheet(), "x"));
    EXPECT_FALSE(manager.setStyleSheet("other.txt"));
    EXPECT_EQ("main.txt", manager.globalSheetName());
    EXPECT_EQ((std::vector<std::string>{
                  Testing::parseError(2, "the skin's work budget is spent: the rest is not read"),
                  "Stylesheet error: :0 - Stylesheet of 9 bytes refused: the skin's work budget is spent"}),
              m_diagnostics.messages());
}

// The candidates a widget meets are kept per widget: they too are charged,
// and given back when the widget or the cache goes. Once the memory is spent
// they are matched again at each look-up: the widget keeps its look.
TEST_F(SheetBudgetTest, CandidatesAreChargedAndMatchedWithoutACacheOnceTheMemoryIsSpent) {
    std::string text;
    for (int i = 0; i < 1000; ++i)
        text += "Button{x:" + std::to_string(i) + "}\n";
    writeSheet("main.txt", text);
    ManagerContainer container;
    StyleSheetManager& manager = *container.styleSheetManager();
    ASSERT_TRUE(manager.setStyleSheet("main.txt"));
    StyleSheet& sheet = manager.globalSheet();
    const std::shared_ptr<UIA::InputMeter>& meter = container.skinMeter();
    const std::uint64_t loaded = meter->memoryHeld();
    const auto first = Testing::makeStyled("Button#first");
    EXPECT_EQ(1000u, sheet.candidates(*first, GP::Identifier("x")).size());
    EXPECT_GE(meter->memoryHeld() - loaded, 1000 * sizeof(const StyleRule*));
    sheet.forgetWidget(first.get());
    EXPECT_EQ(loaded, meter->memoryHeld());

    leave(*meter, 0, meter->workTotal() - meter->workDone());
    const auto second = Testing::makeStyled("Button#second");
    EXPECT_EQ(1000u, sheet.candidates(*second, GP::Identifier("x")).size());
    EXPECT_FALSE(sheet.hasCachedCandidates(second.get()));
    const StyleParser2::tPropertyValue* value = sheet.find(*second, GP::Identifier("x"));
    ASSERT_NE(nullptr, value);
    EXPECT_EQ(0, std::get<std::int32_t>(value->value)) << "the first rule, as with a cache";
    EXPECT_EQ(std::vector<std::string>{"VWL::StyleSheet - the skin's memory is spent: rules are matched without a "
                                       "cache"},
              m_diagnostics.messages());
}

}  // namespace
}  // namespace VM::VWL
