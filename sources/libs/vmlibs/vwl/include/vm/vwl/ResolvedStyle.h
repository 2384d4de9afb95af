#pragma once
// The painting values of one widget, collected at each restyle: per property
// every value that could apply, each with the states under which it does, so
// that hover, press and focus change what is painted without a restyle.

#include "vm/gp/Geometry.h"
#include "vm/vwl/LazyPicture.h"
#include "vm/vwl/PropertyNames.h"
#include "vm/vwl/SelectorMatching.h"

#include <array>
#include <cstdint>
#include <vector>

namespace VM::UIA {
class Font;
}

namespace VM::VWL {

class Widget;

class ResolvedStyle {
public:
    template <class T>
    struct tEntry {
        SelectorMatching::tStates states;
        T value;
    };
    template <class T>
    using tList = std::vector<tEntry<T>>;

    ResolvedStyle(const Widget& widget, const UIA::Font* defaultFont);

    // Every list again, from the rules of the widget's sheet.
    void collect();

    // layer 0 background, 1 selection, 2 foreground, 4 dye; with border the
    // frame kind of the layer. A palette replaces the colour by the root
    // widget's "palette<N>-color<paletteIndex>" when the root gives one.
    std::uint32_t colour(int layer, bool border, int paletteIndex) const;
    // The current font at the pane's scale; null when the sheet says "no".
    UIA::Font* currentFont() const;
    std::int32_t alignment() const;
    // The entry itself, so that its pictures stay made per scale; null: none.
    LazyPicture* currentPicture() { return currentEntry(m_pictures); }
    LazyPicture* currentDyeMask() { return currentEntry(m_dyeMasks); }
    std::int32_t currentFrame() const { return current(m_frames, 0); }
    std::int32_t currentDyeMaskFrame() const { return current(m_dyeMaskFrames, 0); }
    GP::Point pictureOffset() const { return current(m_pictureOffsets, GP::Point{0, 0}); }
    GP::Point textOffset() const { return current(m_textOffsets, GP::Point{0, 0}); }
    bool pictureIncludesMargin() const { return current(m_includesMargin, false); }
    const UIA::Font* defaultFont() const { return m_defaultFont; }

private:
    bool statesHold(const SelectorMatching::tStates& states) const;
    // The first entry whose states hold for the widget now.
    template <class T>
    T current(const tList<T>& list, const T& fallback) const {
        for (const tEntry<T>& entry : list) {
            if (statesHold(entry.states))
                return entry.value;
        }
        return fallback;
    }

    template <class T>
    T* currentEntry(tList<T>& list) {
        for (tEntry<T>& entry : list) {
            if (statesHold(entry.states))
                return &entry.value;
        }
        return nullptr;
    }

    const Widget* m_widget;
    std::array<tList<std::uint32_t>, PropertyNames::kColorKindCount> m_colours;
    std::array<tList<std::int32_t>, PropertyNames::kColorKindCount> m_palettes;
    tList<const UIA::Font*> m_fonts;
    const UIA::Font* m_defaultFont;
    tList<std::int32_t> m_horizontalAlignments;
    tList<std::int32_t> m_verticalAlignments;
    tList<LazyPicture> m_pictures;
    tList<LazyPicture> m_dyeMasks;
    tList<std::int32_t> m_frames;
    tList<std::int32_t> m_dyeMaskFrames;
    tList<GP::Point> m_pictureOffsets;
    tList<GP::Point> m_textOffsets;
    tList<bool> m_includesMargin;
};

}  // namespace VM::VWL
