// Rule matching on widget trees, the order of rules, the built-in sheet,
// loading and the folding of convenience names.

#include "StyleTestSupport.h"
#include "StyledWidget.h"
#include "TempFolder.h"
#include "WidgetTestSupport.h"

#include "vm/uia/Picture.h"
#include "vm/uia/PictureProperties.h"
#include "vm/vwl/ManagerContainer.h"
#include "vm/vwl/PropertyNames.h"
#include "vm/vwl/StyleSheet.h"
#include "vm/vwl/StyleSheetManager.h"
#include "vm/vwl/WidgetFlags.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

namespace VM::VWL {
namespace {

using GP::Testing::TempFolder;
using Testing::DiagnosticsRecorder;
using Testing::StyledChain;
using Testing::StyledWidget;
using Testing::VwlFixture;

namespace Names = PropertyNames;

// Flags that probe turns into widget state on the subject. All false leaves a plain, settled,
// enabled widget.
struct States {
    bool over = false, down = false, focus = false, input = false, selected = false, disabled = false, dormant = false;
};

// The int that the sheet gives the chain's last widget for "z-index" now, or -1.
class MatchTest : public VwlFixture {
protected:
    // Parses the text into a sheet local to this call and hangs it on a new Pane. It builds the
    // chain, sets the states, then asks the sheet for zIndex on the last widget. Attributes,
    // selection, enabling, focus and input are applied before settle(), while press and hover come
    // after it.
    int probe(const char* sheetText, const std::vector<std::string>& chain,
              const std::map<std::string, std::string>& attributes = {}, const States& states = {}) {
        StyleSheet sheet(managerContainer());
        // A parse failure names the sheet text but does not stop the probe, which then usually
        // returns -1.
        EXPECT_TRUE(sheet.processString(sheetText)) << sheetText;
        Pane pane;
        // The pane keeps only a pointer. Because pane and tree are declared after sheet, they are
        // destroyed before it when probe returns.
        pane.setStyleSheet(&sheet);
        StyledChain tree(pane, chain);
        StyledWidget& subject = tree.subject();
        for (const auto& [name, value] : attributes)
            subject.setAttribute(GP::Identifier(name), value);
        subject.dormant = states.dormant;
        subject.setFlag(WidgetFlags::Selected, states.selected);
        // Enabling is only ever switched off here; a widget with disabled unset keeps its default.
        if (states.disabled)
            subject.setEnabled(false);
        if (states.focus) {
            // The Focusable flag is set before the pane is given the widget as its focus widget,
            // and AcceptsInput is set the same way before setInputWidget below.
            subject.setFlag(WidgetFlags::Focusable, true);
            pane.setFocusWidget(tree.subjectPointer());
        }
        if (states.input) {
            subject.setFlag(WidgetFlags::AcceptsInput, true);
            pane.setInputWidget(tree.subjectPointer());
        }
        tree.settle();
        if (states.down)
            tree.press();
        if (states.over)
            pane.setHover(tree.subjectPointer());
        const StyleParser2::tPropertyValue* value = sheet.find(subject, Names::zIndex);
        // get_if yields null for any other alternative of the variant, so a non-integer z-index
        // also reads as -1.
        const std::int32_t* number = value ? std::get_if<std::int32_t>(&value->value) : nullptr;
        return number ? *number : -1;
    }
};

// Each case builds a fresh sheet through probe, so cases never share state. The specificity rows
// show an id outweighing a class, a second state outweighing one, a state on `*` outweighing a
// bare type, and an ancestor in the selector outweighing none. On equal weight, whether from a
// repeated rule, a repeated declaration or a reordered list, the earlier one wins.
TEST_F(MatchTest, TypesIdsClassesAttributesStatesChainsAndLists) {
    // One row: the sheet text, the chain from root to subject, attributes and states set on the
    // subject only, and the expected z-index, or -1 for no match.
    struct Case {
        const char* sheet;
        std::vector<std::string> chain;
        std::map<std::string, std::string> attributes;
        States states;
        int expected;
    };
    // One States per single flag, plus selectedOver, which combines two flags to test specificity
    // between state counts.
    States over, down, focus, input, selected, disabled, dormant, selectedOver;
    // The chained assignment sets exactly one flag in each of the seven single-state values.
    over.over = down.down = focus.focus = input.input = selected.selected = disabled.disabled = dormant.dormant = true;
    selectedOver.selected = selectedOver.over = true;
    // `tree` matches `tree<Bar>` but not `trees<Bar>`. `!=` fails when the attribute is absent.
    // The getter names match the widget's own type, class or id, and getId also matches a plain
    // attribute of that name. An unknown state such as `:unheard` still matches. A state written
    // on an ancestor matches without that state being set, but an ancestor's attribute is checked.
    // With `::`, the right name must sit directly under the left: A,B,X,B,C,D matches `A::B C::D`,
    // but A,X,B,X,C,D has no B directly under A.
    const Case cases[] = {
        // Type, id, class.
        {"Button { z-index: 1 }", {"Bar", "Button"}, {}, {}, 1},
        {"Button { z-index: 1 }", {"Bar", "Label"}, {}, {}, -1},
        {"*#ok { z-index: 2 }", {"Bar", "Button#ok"}, {}, {}, 2},
        {"*#ok { z-index: 2 }", {"Bar", "Button#cancel"}, {}, {}, -1},
        {"*.wide { z-index: 3 }", {"Button.wide"}, {}, {}, 3},
        {"*.wide { z-index: 3 }", {"Button.narrow"}, {}, {}, -1},
        {"tree<Bar> { z-index: 4 }", {"tree<Bar>"}, {}, {}, 4},
        {"tree { z-index: 4 }", {"tree<Bar>"}, {}, {}, 4},
        {"tree<Foo> { z-index: 4 }", {"tree<Bar>"}, {}, {}, -1},
        {"tree { z-index: 4 }", {"trees<Bar>"}, {}, {}, -1},
        // Every attribute operator.
        {"Item[step=S1] { z-index: 5 }", {"Item"}, {{"step", "S1"}}, {}, 5},
        {"Item[step=S1] { z-index: 5 }", {"Item"}, {{"step", "S10"}}, {}, -1},
        {"Item[step^=S1] { z-index: 6 }", {"Item"}, {{"step", "S10"}}, {}, 6},
        {"Item[step^=S1] { z-index: 6 }", {"Item"}, {{"step", "T1"}}, {}, -1},
        {"Item[name$=end] { z-index: 7 }", {"Item"}, {{"name", "the-end"}}, {}, 7},
        {"Item[name$=end] { z-index: 7 }", {"Item"}, {{"name", "ending"}}, {}, -1},
        {"Item[name*=mid] { z-index: 8 }", {"Item"}, {{"name", "amidst"}}, {}, 8},
        {"Item[name*=mid] { z-index: 8 }", {"Item"}, {{"name", "none"}}, {}, -1},
        {"Item[step!=S1] { z-index: 9 }", {"Item"}, {{"step", "S2"}}, {}, 9},
        {"Item[step!=S1] { z-index: 9 }", {"Item"}, {{"step", "S1"}}, {}, -1},
        {"Item[step!=S1] { z-index: 9 }", {"Item"}, {}, {}, -1},
        {"Item[step^=S][step$=x] { z-index: 10 }", {"Item"}, {{"step", "Sax"}}, {}, 10},
        {"Item[step^=S][step$=x] { z-index: 10 }", {"Item"}, {{"step", "Say"}}, {}, -1},
        // The getters, for names the widget does not carry.
        {"*[getClass=Button] { z-index: 11 }", {"Button"}, {}, {}, 11},
        {"*[getStyle=wide] { z-index: 12 }", {"Button.wide"}, {}, {}, 12},
        {"*[getId=ok] { z-index: 13 }", {"Button#ok"}, {}, {}, 13},
        {"*[getId=ok] { z-index: 13 }", {"Button"}, {{"getId", "ok"}}, {}, 13},
        {"*[isHorizontal=false] { z-index: 14 }", {"Label"}, {}, {}, -1},
        {"*[colour=red] { z-index: 15 }", {"Label"}, {}, {}, -1},
        // States on the subject, negated states, states written on ancestors.
        {"Button:over { z-index: 16 }", {"Button"}, {}, over, 16},
        {"Button:over { z-index: 16 }", {"Button"}, {}, {}, -1},
        {"Button:down { z-index: 17 }", {"Bar", "Button"}, {}, down, 17},
        {"Button:down { z-index: 17 }", {"Bar", "Button"}, {}, over, -1},
        {"Button:focus { z-index: 18 }", {"Button"}, {}, focus, 18},
        {"Button:input { z-index: 19 }", {"Button"}, {}, input, 19},
        {"Button:selected { z-index: 20 }", {"Button"}, {}, selected, 20},
        {"Button:dormant { z-index: 21 }", {"Button"}, {}, dormant, 21},
        {"Button:!enabled { z-index: 22 }", {"Button"}, {}, disabled, 22},
        {"Button:!enabled { z-index: 22 }", {"Button"}, {}, {}, -1},
        {"Button:!over { z-index: 23 }", {"Button"}, {}, over, -1},
        {"Button:unheard { z-index: 24 }", {"Button"}, {}, {}, 24},
        {"Bar:over Button { z-index: 25 }", {"Bar", "Button"}, {}, {}, 25},
        // Descendant and direct-parent chains.
        {"Bar#top Button { z-index: 26 }", {"Bar#top", "Bar", "Bar", "Button"}, {}, {}, 26},
        {"Bar#top Button { z-index: 26 }", {"Bar#other", "Bar", "Button"}, {}, {}, -1},
        {"Bar#DesignWidget Scrollbar::Button { z-index: 27 }",
         {"Bar#DesignWidget", "Bar", "Scrollbar", "Button"},
         {},
         {},
         27},
        {"Bar#DesignWidget Scrollbar::Button { z-index: 27 }",
         {"Bar#DesignWidget", "Scrollbar", "Bar", "Button"},
         {},
         {},
         -1},
        {"A::B C::D { z-index: 28 }", {"A", "B", "X", "B", "C", "D"}, {}, {}, 28},
        {"A::B C::D { z-index: 28 }", {"A", "X", "B", "X", "C", "D"}, {}, {}, -1},
        {"Bar[kind=outer] Button { z-index: 29 }", {"Bar", "Button"}, {}, {}, -1},
        // Lists.
        {"Label, Button { z-index: 30 }", {"Label"}, {}, {}, 30},
        {"Label, Button { z-index: 30 }", {"Button"}, {}, {}, 30},
        {"Label, Button { z-index: 30 }", {"Bar"}, {}, {}, -1},
        // Specificity, ties to the earlier rule.
        {"Button#a:selected:over { z-index: 31 } Button#a:over { z-index: 32 }", {"Button#a"}, {}, selectedOver, 31},
        {"Button#a:selected:over { z-index: 31 } Button#a:over { z-index: 32 }", {"Button#a"}, {}, over, 32},
        {"*#x { z-index: 33 } *.Main { z-index: 34 }", {"Bar.Main#x"}, {}, {}, 33},
        {"Button.c { z-index: 35 } Button#i { z-index: 36 }", {"Button.c#i"}, {}, {}, 36},
        {"Button { z-index: 37 } Button { z-index: 38 }", {"Button"}, {}, {}, 37},
        {"Button { z-index: 39; z-index: 40 }", {"Button"}, {}, {}, 39},
        {"Label, Button { z-index: 41 } Button, Label { z-index: 42 }", {"Button"}, {}, {}, 41},
        {"* { z-index: 43 } *:over { z-index: 44 }", {"Button"}, {}, over, 44},
        {"* { z-index: 43 } *:over { z-index: 44 }", {"Button"}, {}, {}, 43},
        {"Button { z-index: 45 } *:over { z-index: 46 }", {"Button"}, {}, over, 46},
        {"Button { z-index: 47 } Bar Button { z-index: 48 }", {"Bar", "Button"}, {}, {}, 48},
    };
    // The joined chain is used only in the failure message.
    for (const Case& c : cases) {
        std::string chain;
        for (const std::string& part : c.chain)
            chain += part + " ";
        EXPECT_EQ(c.expected, probe(c.sheet, c.chain, c.attributes, c.states)) << c.sheet << " on " << chain;
    }
}

// Candidates are cached per widget. Hover only filters the cached list at find time, while
// changing an ancestor's class or loading new text discards cached lists.
TEST_F(MatchTest, AStateChangeNeedsNoNewCandidatesButAnAncestorChangeIsDroppedWithTheCache) {
    StyleSheet sheet(managerContainer());
    ASSERT_TRUE(sheet.processString("Bar#top Button { z-index: 1 } Bar#top Button:over { z-index: 2 }"));
    Pane pane;
    pane.setStyleSheet(&sheet);
    StyledChain tree(pane, {"Bar#top", "Button"});
    // Both rules are candidates whether or not the subject is hovered, since `:over` is checked
    // later by find.
    EXPECT_EQ(2u, sheet.candidates(tree.subject(), Names::zIndex).size());
    EXPECT_TRUE(sheet.hasCachedCandidates(&tree.subject()));

    // Hovering and unhovering switch the answer between the two cached candidates without
    // rebuilding them.
    pane.setHover(tree.subjectPointer());
    EXPECT_EQ(2, std::get<std::int32_t>(sheet.find(tree.subject(), Names::zIndex)->value));
    pane.setHover(nullptr);
    EXPECT_EQ(1, std::get<std::int32_t>(sheet.find(tree.subject(), Names::zIndex)->value));

    // A new class under the same pane drops the cached rules of the subtree.
    tree.at(0).setStyleClass("other");
    // The class changed on the root, tree.at(0), yet the cache of the subject below it is gone.
    EXPECT_FALSE(sheet.hasCachedCandidates(&tree.subject()));
    // Loading drops everything and gives the cache its small size again.
    EXPECT_GE(StyleSheet(nullptr).candidateBuckets(), 2048u);
    // Refills the cache so the following load has something to drop.
    sheet.candidates(tree.subject(), Names::zIndex);
    sheet.processString("Button { z-index: 3 }");
    EXPECT_FALSE(sheet.hasCachedCandidates(&tree.subject()));
    EXPECT_LE(sheet.candidateBuckets(), 16u);
    EXPECT_EQ(3, std::get<std::int32_t>(sheet.find(tree.subject(), Names::zIndex)->value));
}

// A pane with no sheet of its own resolves styles through the manager's global sheet.
TEST_F(MatchTest, TheBuiltInSheetGivesGreysAndADarkBar) {
    Pane pane;  // no sheet of its own: the global one
    StyledChain tree(pane, {"Bar", "Button"});
    StyleSheet& global = StyleSheetManager::instance().globalSheet();
    EXPECT_EQ(&global, pane.styleSheet());
    // Returns 0 when no rule gives the colour. std::get throws if a rule gives a non-uint32 value.
    const auto colour = [&](Widget& widget, GP::Identifier name) {
        const StyleParser2::tPropertyValue* value = global.find(widget, name);
        return value ? std::get<std::uint32_t>(value->value) : 0u;
    };
    EXPECT_EQ(0xFFC0C0C0u, colour(tree.subject(), Names::colorName(0)));
    EXPECT_EQ(0xFF808080u, colour(tree.subject(), Names::colorName(5)));
    EXPECT_EQ(0xFF000000u, colour(tree.subject(), Names::colorName(2)));
    // The bar, tree.at(0), gets a background different from the button's.
    EXPECT_EQ(0xFF202020u, colour(tree.at(0), Names::colorName(0)));
    pane.setHover(tree.subjectPointer());
    EXPECT_EQ(0xFFD0D0D0u, colour(tree.subject(), Names::colorName(0)));
    tree.press();
    // Both states hold: "*:down" comes first in the text.
    EXPECT_EQ(0xFFB0B0B0u, colour(tree.subject(), Names::colorName(0)));
}

// Sheets as files of a skin folder in the current directory.
class SheetLoadTest : public VwlFixture {
protected:
    // The working directory and the skin flag are set before the base fixture's SetUp. TearDown
    // undoes them in reverse order, so the saved directory is restored last.
    void SetUp() override {
        m_saved = std::filesystem::current_path();
        std::filesystem::current_path(m_folder.path());
        std::filesystem::create_directories(m_folder.path() / "skin" / "stylesheets");
        setSkinFolderEnabled(true);
        VwlFixture::SetUp();
    }
    void TearDown() override {
        VwlFixture::TearDown();
        setSkinFolderEnabled(false);
        std::filesystem::current_path(m_saved);
    }
    // Paths are relative to the temporary folder, which is also the current directory during the
    // test.
    void writeSheet(const std::string& name, const std::string& bytes) {
        m_folder.write("skin/stylesheets/" + name, bytes);
    }
    // Reads the global sheet's background colour. Both "no rule" and "not a uint32" give 0.
    std::uint32_t background(Widget& widget) {
        const StyleParser2::tPropertyValue* value =
            StyleSheetManager::instance().globalSheet().find(widget, Names::colorName(0));
        const std::uint32_t* colour = value ? std::get_if<std::uint32_t>(&value->value) : nullptr;
        return colour ? *colour : 0;
    }

    TempFolder m_folder;
    // The working directory before SetUp, restored in TearDown.
    std::filesystem::path m_saved;
};

TEST_F(SheetLoadTest, ALoadedSheetReplacesTheBuiltInOneAndAFailedLoadKeepsThePrevious) {
    DiagnosticsRecorder diagnostics;
    StyleSheetManager& manager = StyleSheetManager::instance();
    Pane pane;
    StyledChain tree(pane, {"Bar", "Button"});
    // Before any load the global sheet is the built-in one.
    EXPECT_EQ(0xFFC0C0C0u, background(tree.subject()));

    // `@define` makes a constant that the rule then uses as `$c`.
    writeSheet("app.txt", "@define $c #FF102030;\nButton { background-color: $c; }");
    EXPECT_TRUE(manager.setStyleSheet("app.txt"));
    EXPECT_EQ("app.txt", manager.globalSheetName());
    EXPECT_EQ(0xFF102030u, background(tree.subject()));
    // The built-in rules are gone: the bar has no background now.
    EXPECT_EQ(0u, background(tree.at(0)));
    // The constant is stored under its name without the `$`.
    EXPECT_EQ(1u, manager.globalSheet().constants().count("c"));

    // The explicit length of 8 keeps the embedded NUL bytes that a plain C-string constructor
    // would cut off.
    writeSheet("wide.txt", std::string("\xFF\xFE"
                                       "B\0u\0t\0",
                                       8));
    // Cleared so that exactly the two failing loads below are counted.
    diagnostics.clear();
    EXPECT_FALSE(manager.setStyleSheet("wide.txt"));
    EXPECT_FALSE(manager.setStyleSheet("missing.txt"));
    // One message per failed load, in call order: first the encoding report, then the missing
    // file.
    ASSERT_EQ(2u, diagnostics.messages().size());
    EXPECT_NE(std::string::npos, diagnostics.messages()[0].find("Unsupported buffer encoding"));
    EXPECT_NE(std::string::npos, diagnostics.messages()[1].find("can't find resource"));
    // Neither failure touched the loaded name, its rules or its constants.
    EXPECT_EQ("app.txt", manager.globalSheetName());
    EXPECT_EQ(0xFF102030u, background(tree.subject()));
    EXPECT_EQ(1u, manager.globalSheet().constants().count("c"));

    // The same name again is nothing, not a second load.
    writeSheet("app.txt", "Button { background-color: #FF000001; }");
    // The file has changed on disk, yet the call returns true and the old colour stays: the same
    // name is not read again.
    EXPECT_TRUE(manager.setStyleSheet("app.txt"));
    EXPECT_EQ(0xFF102030u, background(tree.subject()));
}

TEST_F(SheetLoadTest, ASheetThatFailedToLoadCanBeLoadedLaterUnderTheSameName) {
    StyleSheetManager& manager = StyleSheetManager::instance();
    Pane pane;
    StyledChain tree(pane, {"Button"});
    // A failed first load leaves the name empty and the built-in sheet in place.
    EXPECT_FALSE(manager.setStyleSheet("late.txt"));
    EXPECT_EQ("", manager.globalSheetName());
    EXPECT_EQ(0xFFC0C0C0u, background(tree.subject()));

    writeSheet("late.txt", "Button { background-color: #FF0000FF; }");
    // The earlier failure is not remembered, so the same name loads once the file exists.
    EXPECT_TRUE(manager.setStyleSheet("late.txt"));
    EXPECT_EQ("late.txt", manager.globalSheetName());
    EXPECT_EQ(0xFF0000FFu, background(tree.subject()));
}

TEST_F(SheetLoadTest, ASheetWithSyntaxErrorsIsStillTakenIn) {
    DiagnosticsRecorder diagnostics;
    Pane pane;
    StyledChain tree(pane, {"Button"});
    writeSheet("broken.txt", "Button { background-color: #FF00FF00; }\nLabel { oops }\n");
    // The bad rule produces diagnostics, but the load still reports success and keeps the valid
    // Button rule.
    EXPECT_TRUE(StyleSheetManager::instance().setStyleSheet("broken.txt"));
    EXPECT_FALSE(diagnostics.messages().empty());
    EXPECT_EQ(0xFF00FF00u, background(tree.subject()));
}

// What a rule's folded names give, read from the sheet's rule store.
class FoldTest : public VwlFixture {
protected:
    // Parses the text into the given sheet, replacing what it held, and returns the first stored
    // rule's value for the name, or null when no rule carries it.
    const StyleParser2::tPropertyValue* folded(StyleSheet& sheet, const char* text, GP::Identifier name) {
        EXPECT_TRUE(sheet.processString(text)) << text;
        const std::vector<StyleRule>* rules = sheet.rules(name);
        return rules && !rules->empty() ? &rules->front().declaration->value : nullptr;
    }
    // std::get throws if the font entry holds anything but a font pointer.
    const UIA::Font* fontOf(StyleSheet& sheet, const char* text) {
        const StyleParser2::tPropertyValue* value = folded(sheet, text, Names::font);
        return value ? std::get<const UIA::Font*>(value->value) : nullptr;
    }
    // Builds a font description that differs from the default only in resource id, size and style
    // flags, and fetches it from the manager container; equal pointers mean the same font.
    const UIA::Font* cached(std::int32_t resourceId, std::int32_t size, std::int32_t flags) {
        UIA::FontDescription description = defaultFontDescription();
        description.resourceId = resourceId;
        description.size = size;
        description.styleFlags = flags;
        return managerContainer()->getFont(description);
    }
};

TEST_F(FoldTest, FontsPicturesAndOffsetsAreBuiltPerRule) {
    StyleSheet sheet(managerContainer());
    // Makes sure the font exists, so the comparisons below are not null against null.
    ASSERT_NE(nullptr, cached(1, 14, 0));
    EXPECT_EQ(cached(1, 14, 0), fontOf(sheet, "A { font-size: 14 }"));
    // A size that leaves the description at its default produces no font entry.
    EXPECT_EQ(nullptr, folded(sheet, "A { font-size: 12 }", Names::font));
    // Both font-style declarations end up in one set of style flags rather than the second
    // replacing the first.
    EXPECT_EQ(cached(1, 12, 5), fontOf(sheet, "A { font-style: bold; font-style: underline }"));
    // A `px` suffix gives the same font as a bare number.
    EXPECT_EQ(cached(1, 16, 0), fontOf(sheet, "A { font-size: 16px }"));
    // Each rule starts again from the default description.
    EXPECT_TRUE(sheet.processString("A { font-size: 14 } B { font-style: italic }"));
    EXPECT_EQ(cached(1, 14, 0), std::get<const UIA::Font*>(sheet.rules(Names::font)->at(0).declaration->value.value));
    EXPECT_EQ(cached(1, 12, 2), std::get<const UIA::Font*>(sheet.rules(Names::font)->at(1).declaration->value.value));
    // A fraction folds nothing and loses nothing.
    EXPECT_EQ(nullptr, folded(sheet, "A { font-size: 14.5; margin: 3 }", Names::font));
    EXPECT_NE(nullptr, sheet.rules(Names::margin));
    EXPECT_NE(nullptr, sheet.rules(Names::fontSize));

    // `image: no` stores a picture value without a provider, which is distinct from having no
    // picture entry at all.
    const StyleParser2::tPropertyValue* picture = folded(sheet, "A { image: no }", Names::picture);
    ASSERT_NE(nullptr, picture);
    EXPECT_EQ(Property::UnitPicture, picture->unit);
    EXPECT_FALSE(std::get<LazyPicture>(picture->value).hasProvider());
    // A frame count alone makes no picture.
    EXPECT_EQ(nullptr, folded(sheet, "A { animations: 4 }", Names::picture));
    picture = folded(sheet, "A { image: url(\"tile.png\"); animations: 2 }", Names::picture);
    ASSERT_NE(nullptr, picture);
    EXPECT_TRUE(std::get<LazyPicture>(picture->value).hasProvider());

    // A single side fills one coordinate of the point and leaves the other at 0.
    const StyleParser2::tPropertyValue* offset = folded(sheet, "A { relative-top: 3 }", Names::pictureDisplacement);
    ASSERT_NE(nullptr, offset);
    EXPECT_EQ(0, std::get<GP::Point>(offset->value).x);
    EXPECT_EQ(3, std::get<GP::Point>(offset->value).y);
    // The foreground names fold into textDisplacement rather than pictureDisplacement.
    offset = folded(sheet, "A { foreground-relative-left: 2px }", Names::textDisplacement);
    ASSERT_NE(nullptr, offset);
    EXPECT_EQ(2, std::get<GP::Point>(offset->value).x);
}

TEST_F(FoldTest, HintingAndResourceIdChangeTheDescriptionAndAFamilyIsLookedUpByName) {
    StyleSheet sheet(managerContainer());
    ASSERT_NE(nullptr, cached(1, 12, UIA::FontDescription::Hinting));
    EXPECT_EQ(cached(1, 12, UIA::FontDescription::Hinting), fontOf(sheet, "A { font-hinting: true }"));
    // Setting hinting and then clearing it returns to the default description.
    EXPECT_EQ(nullptr, folded(sheet, "A { font-hinting: true; font-hinting: false }", Names::font))
        << "hinting cleared again: the default description, no font entry";
    EXPECT_EQ(nullptr, folded(sheet, "A { font-hinting: yes }", Names::font)) << "only a bool sets it";
    // Resource id 1 with size 13 gives the same font as the cached description.
    EXPECT_EQ(cached(1, 13, 0), fontOf(sheet, "A { font-resid: 1; font-size: 13 }"));

    // No font of that resource id or family exists: the stand-in is stored
    // and the report names the description the sheet made.
    const UIA::Font* standIn = managerContainer()->getFont(defaultFontDescription());
    // The last two rows show that whichever of font-family or font-name comes later decides the
    // name in the report.
    const struct {
        const char* sheet;
        const char* description;
    } missing[] = {
        {"A { font-resid: 7 }", "resource 7 (12 px, style 0)"},
        {"A { font-family: Sans; font-size: 14 }", "Sans (14 px, style 8)"},
        {"A { font-family: Sans; font-name: url(\"other.ttf\") }", "other.ttf (12 px, style 0)"},
        {"A { font-name: url(\"other.ttf\"); font-family: Sans; font-style: bold }", "Sans (12 px, style 9)"},
    };
    for (const auto& c : missing) {
        SCOPED_TRACE(c.sheet);
        // A fresh recorder and sheet per row, so exactly one report must name this row's
        // description.
        DiagnosticsRecorder diagnostics;
        StyleSheet fresh(managerContainer());
        EXPECT_EQ(standIn, fontOf(fresh, c.sheet));
        int named = 0;
        for (const std::string& message : diagnostics.messages())
            named += message.find(std::string("font not found, the default font is used instead: ") + c.description) !=
                     std::string::npos;
        EXPECT_EQ(1, named);
    }
}

TEST_F(FoldTest, ADyeMaskIsItsOwnPictureWithItsOwnFramesAndSharedMargins) {
    StyleSheet sheet(managerContainer());
    const char* const text = "A { dye-mask: url(\"tile.png\"); dye-mask-animations: 4; animations: 2; fixed-left: 3; "
                             "dye-mask-animation-index: 1 }";
    // The mask has 4 frames from dye-mask-animations while the picture's `animations: 2` is
    // ignored, but the fixed-left margin is shared with it.
    const StyleParser2::tPropertyValue* mask = folded(sheet, text, Names::dyeMaskPicture);
    ASSERT_NE(nullptr, mask);
    EXPECT_EQ(Property::UnitPicture, mask->unit);
    LazyPicture lazy = std::get<LazyPicture>(mask->value);
    // get builds the picture from the lazy value; the test requires it not to be null before
    // reading frames and margins.
    const UIA::Picture* made = lazy.get(1.0f);
    ASSERT_NE(nullptr, made);
    EXPECT_EQ(4, made->frameCount()) << "the dye mask's own frame count, not the picture's";
    EXPECT_EQ(3, made->fixedLeft());
    EXPECT_TRUE(made->fixedMarginFlags() & UIA::PictureProperties::kFixedLeftRight);
    // The mask does not create a picture entry, because there is no image.
    EXPECT_EQ(nullptr, sheet.rules(Names::picture)) << "no image, no picture";
    ASSERT_NE(nullptr, sheet.rules(Names::dyeMaskAnimationIndex));
    // dye-mask-animation-index is not folded into the mask; it stays a plain integer rule.
    EXPECT_EQ(1, std::get<std::int32_t>(sheet.rules(Names::dyeMaskAnimationIndex)->front().declaration->value.value));

    mask = folded(sheet, "A { dye-mask: no }", Names::dyeMaskPicture);
    ASSERT_NE(nullptr, mask);
    EXPECT_FALSE(std::get<LazyPicture>(mask->value).hasProvider()) << "no: explicitly no mask";
    EXPECT_EQ(nullptr, folded(sheet, "A { dye-mask-animations: 2 }", Names::dyeMaskPicture))
        << "a frame count alone makes no mask";
}

TEST_F(FoldTest, AMissingFontFallsBackToTheDefaultFontAndIsReportedOnce) {
    DiagnosticsRecorder diagnostics;
    StyleSheet sheet(managerContainer());
    // Two rules name the same missing file.
    ASSERT_TRUE(sheet.processString("A { font-name: url(\"nowhere.ttf\") } B { font-name: url(\"nowhere.ttf\") }"));
    const UIA::Font* standIn = managerContainer()->getFont(defaultFontDescription());
    ASSERT_NE(nullptr, standIn);
    ASSERT_EQ(2u, sheet.rules(Names::font)->size());
    for (const StyleRule& rule : *sheet.rules(Names::font))
        EXPECT_EQ(standIn, std::get<const UIA::Font*>(rule.declaration->value.value));
    int reports = 0;
    for (const std::string& message : diagnostics.messages())
        reports += message.find("font not found") != std::string::npos;
    // The missing file is reported once, not once per rule.
    EXPECT_EQ(1, reports);
}

}  // namespace
}  // namespace VM::VWL
