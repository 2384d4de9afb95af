#include "vm/vwl/ResolvedStyle.h"

#include "vm/uia/Font.h"
#include "vm/vwl/Edge.h"
#include "vm/vwl/Pane.h"
#include "vm/vwl/StyleSheet.h"
#include "vm/vwl/Widget.h"
#include "vm/vwl/WidgetStyleAccess.h"

#include <algorithm>
#include <bitset>
#include <optional>
#include <variant>

namespace VM::VWL {
namespace {

namespace Names = PropertyNames;
using tValue = StyleParser2::tPropertyValue;

// A list's entry whose states equal an earlier entry's is never the current
// one (the earlier holds whenever it does), so it is left out: a list keeps at
// most one entry per combination of states, however many rules match.
class StatesSeen {
public:
    bool contains(const SelectorMatching::tStates& states) const { return m_seen[indexOf(states)]; }
    void add(const SelectorMatching::tStates& states) { m_seen[indexOf(states)] = true; }

private:
    static std::size_t indexOf(const SelectorMatching::tStates& states) {
        std::size_t index = 0;
        for (std::int32_t state : states)
            index = index * 3 + static_cast<std::size_t>(std::clamp(state, Selector::MustBeFalse, Selector::Any));
        return index;
    }

    // Each state must be false, must be true or may be either.
    static constexpr std::size_t kCombinations = 3 * 3 * 3 * 3 * 3 * 3 * 3;
    static_assert(Selector::kStateCount == 7, "one factor of 3 per state");
    static_assert(Selector::MustBeFalse == 0 && Selector::MustBeTrue == 1 && Selector::Any == 2, "states as digits");
    std::bitset<kCombinations> m_seen;
};

// Fills a list from the matching rules: "no" gives the list's nothing-value,
// a value of the list's unit and kind itself, anything else is skipped.
template <class T, class tConvert>
void fill(ResolvedStyle::tList<T>& list, const Widget& widget, GP::Identifier name, const T& no, tConvert convert) {
    list.clear();
    StatesSeen seen;
    for (const StyleRule* rule : matchingRulesFor(widget, name)) {
        const tValue& value = rule->declaration->value;
        const SelectorMatching::tStates& states = rule->selector->states;
        if (seen.contains(states))
            continue;
        if (value.isNo()) {
            list.push_back({states, no});
            seen.add(states);
        } else if (auto converted = convert(value)) {
            list.push_back({states, *converted});
            seen.add(states);
        }
    }
}

template <class T>
auto held(Property::eUnit unit) {
    return [unit](const tValue& value) -> std::optional<T> {
        if (value.unit != unit)
            return std::nullopt;
        if (const T* found = std::get_if<T>(&value.value))
            return *found;
        return std::nullopt;
    };
}

// Alignment words and booleans know no "no" of their own.
template <class T, class tConvert>
void fillWithoutNo(ResolvedStyle::tList<T>& list, const Widget& widget, GP::Identifier name, tConvert convert) {
    list.clear();
    StatesSeen seen;
    for (const StyleRule* rule : matchingRulesFor(widget, name)) {
        const SelectorMatching::tStates& states = rule->selector->states;
        if (seen.contains(states))
            continue;
        if (auto converted = convert(rule->declaration->value)) {
            list.push_back({states, *converted});
            seen.add(states);
        }
    }
}

// A vertical word the keywords do not know reads as centre.
std::int32_t verticalOrCentre(const std::string& word) {
    return Names::verticalAlignmentValue(word).value_or(Edge::Center);
}

template <std::int32_t (*tKeyword)(const std::string&)>
std::optional<std::int32_t> alignmentWord(const tValue& value) {
    const StyleText* word = std::get_if<StyleText>(&value.value);
    if (!word || value.unit != Property::UnitWord)
        return std::nullopt;
    return tKeyword(word->str());
}

}  // namespace

ResolvedStyle::ResolvedStyle(const Widget& widget, const UIA::Font* defaultFont)
    : m_widget(&widget), m_defaultFont(defaultFont) {}

void ResolvedStyle::collect() {
    const Widget& widget = *m_widget;
    for (int kind = 0; kind < Names::kColorKindCount; ++kind) {
        fill(m_colours[kind], widget, Names::colorName(kind), 0u, held<std::uint32_t>(Property::UnitColor));
        fill(m_palettes[kind], widget, Names::paletteName(kind), 0, held<std::int32_t>(Property::UnitNone));
    }
    fill(m_fonts, widget, Names::font, static_cast<const UIA::Font*>(nullptr),
         held<const UIA::Font*>(Property::UnitFont));
    fillWithoutNo(m_horizontalAlignments, widget, Names::horizontalAlignment,
                  alignmentWord<Names::horizontalAlignmentValue>);
    fillWithoutNo(m_verticalAlignments, widget, Names::verticalAlignment, alignmentWord<verticalOrCentre>);
    fill(m_pictures, widget, Names::picture, LazyPicture(), held<LazyPicture>(Property::UnitPicture));
    fill(m_dyeMasks, widget, Names::dyeMaskPicture, LazyPicture(), held<LazyPicture>(Property::UnitPicture));
    fill(m_frames, widget, Names::animationIndex, 0, held<std::int32_t>(Property::UnitNone));
    fill(m_dyeMaskFrames, widget, Names::dyeMaskAnimationIndex, 0, held<std::int32_t>(Property::UnitNone));
    fill(m_pictureOffsets, widget, Names::pictureDisplacement, GP::Point{0, 0}, held<GP::Point>(Property::UnitPoint));
    fill(m_textOffsets, widget, Names::textDisplacement, GP::Point{0, 0}, held<GP::Point>(Property::UnitPoint));
    fillWithoutNo(m_includesMargin, widget, Names::pictureIncludesMargin,
                  [](const tValue& value) { return value.asBool(); });
}

bool ResolvedStyle::statesHold(const SelectorMatching::tStates& states) const {
    return SelectorMatching::matchStates(states, *m_widget);
}

std::uint32_t ResolvedStyle::colour(int layer, bool border, int paletteIndex) const {
    if (layer < 0 || layer >= Names::kColorKindCount)
        return 0;
    const int kind = !border ? layer : (layer != 0 ? 6 : 5);
    const std::uint32_t own = current(m_colours[kind], 0u);
    const std::int32_t palette = current(m_palettes[kind], 0);
    if (palette != 0) {
        Pane* pane = m_widget->pane();
        if (pane && pane->rootWidget())
            return pane->rootWidget()->getStyleColour(Names::paletteColorName(palette, paletteIndex), own);
    }
    return own;
}

UIA::Font* ResolvedStyle::currentFont() const {
    // The font cache owns the font and lends it out mutable; the style value
    // only shares it.
    UIA::Font* font = const_cast<UIA::Font*>(current(m_fonts, m_defaultFont));
    if (font)
        font->setScale(m_widget->paneScale());
    return font;
}

std::int32_t ResolvedStyle::alignment() const {
    return current(m_horizontalAlignments, 4096) | current(m_verticalAlignments, 0);
}

}  // namespace VM::VWL
