/*
 * Defines the identifiers of the style property names, maps colour kinds to and from their colour
 * and palette names, and turns alignment and font-style words into numbers. Colour and palette
 * names are built once into a static table on first use. Palette colour names are made on demand
 * and cached per palette and index pair.
 */
#include "vm/vwl/PropertyNames.h"

#include "vm/vwl/Edge.h"

#include <map>
#include <utility>

namespace VM::VWL::PropertyNames {
namespace {

GP::Identifier named(const char* text) { return GP::Identifier(std::string(text)); }

}  // namespace

const GP::Identifier margin = named("margin"), marginLeft = named("margin-left"), marginRight = named("margin-right"),
                     marginTop = named("margin-top"), marginBottom = named("margin-bottom");
const GP::Identifier outerMargin = named("outer-margin"), outerMarginLeft = named("outer-margin-left"),
                     outerMarginRight = named("outer-margin-right"), outerMarginTop = named("outer-margin-top"),
                     outerMarginBottom = named("outer-margin-bottom");
const GP::Identifier minWidth = named("min-width"), maxWidth = named("max-width"), minHeight = named("min-height"),
                     maxHeight = named("max-height"), width = named("width"), height = named("height"), x = named("x"),
                     y = named("y"), zIndex = named("z-index");
const GP::Identifier drawForeground = named("draw_foreground"),
                     pictureIncludesMargin = named("picture-includes-margin"), spacing = named("spacing"),
                     lineSpacing = named("line-spacing");
const GP::Identifier horizontalAlignment = named("horizontal-alignment"),
                     verticalAlignment = named("vertical-alignment");
const GP::Identifier font = named("font"), picture = named("picture"), animationIndex = named("animation-index");
const GP::Identifier dyeMaskPicture = named("dye-mask-picture"),
                     dyeMaskAnimationIndex = named("dye-mask-animation-index"),
                     pictureDisplacement = named("picture-displacement"), textDisplacement = named("text-displacement");
const GP::Identifier fontSize = named("font-size"), fontHinting = named("font-hinting"),
                     fontStyle = named("font-style"), fontResid = named("font-resid"), fontName = named("font-name"),
                     fontFamily = named("font-family");
const GP::Identifier image = named("image"), dyeMask = named("dye-mask"), animations = named("animations"),
                     dyeMaskAnimations = named("dye-mask-animations");
const GP::Identifier fixed = named("fixed"), fixedTop = named("fixed-top"), fixedBottom = named("fixed-bottom"),
                     fixedLeft = named("fixed-left"), fixedRight = named("fixed-right");
const GP::Identifier relativeLeft = named("relative-left"), relativeTop = named("relative-top"),
                     foregroundRelativeLeft = named("foreground-relative-left"),
                     foregroundRelativeTop = named("foreground-relative-top");

namespace {

// The order of these names fixes each kind's number; for example, "dye-color" is kind 4.
const char* const kColorNames[kColorKindCount] = {
    "background-color", "selection-background-color", "foreground-color",        "selection-foreground-color",
    "dye-color",        "background-border-color",    "foreground-border-color",
};

const std::pair<GP::Identifier, GP::Identifier>& kindNames(int kind) {
    // Built once, on first use. Each kind's palette name is its colour name followed by
    // "-palette", such as "dye-color-palette".
    static const auto table = [] {
        std::map<int, std::pair<GP::Identifier, GP::Identifier>> made;
        for (int i = 0; i < kColorKindCount; ++i)
            made.emplace(
                i, std::make_pair(named(kColorNames[i]), GP::Identifier(std::string(kColorNames[i]) + "-palette")));
        return made;
    }();
    // std::map::at throws std::out_of_range for a kind outside 0 to kColorKindCount - 1. colorName
    // and paletteName pass the kind through unchecked.
    return table.at(kind);
}

}  // namespace

// A linear search over the kinds. Any name that is not a colour name, palette names included,
// gives -1.
int colorKind(GP::Identifier name) {
    for (int i = 0; i < kColorKindCount; ++i) {
        if (kindNames(i).first == name)
            return i;
    }
    return -1;
}

// The mirror of colorKind: it matches palette names only, and gives -1 for anything else.
int paletteKind(GP::Identifier name) {
    for (int i = 0; i < kColorKindCount; ++i) {
        if (kindNames(i).second == name)
            return i;
    }
    return -1;
}

GP::Identifier colorName(int kind) { return kindNames(kind).first; }
GP::Identifier paletteName(int kind) { return kindNames(kind).second; }

GP::Identifier paletteColorName(int palette, int paletteIndex) {
    // User-interface thread only, like every style look-up.
    static std::map<std::pair<int, int>, GP::Identifier> names;
    const auto key = std::make_pair(palette, paletteIndex);
    auto found = names.find(key);
    if (found == names.end()) {
        // Each pair is made once and never removed. For example, (2, 5) gives "palette2-color5".
        const std::string text = "palette" + std::to_string(palette) + "-color" + std::to_string(paletteIndex);
        found = names.emplace(key, GP::Identifier(text)).first;
    }
    return found->second;
}

// "right" gives 1 and "center" gives 0. Every other word, "left" included, gives 4096, the same
// value ResolvedStyle::alignment uses when no rule sets one.
std::int32_t horizontalAlignmentValue(const std::string& word) {
    if (word == "right")
        return 1;
    if (word == "center")
        return 0;
    return 4096;
}

// An unknown word gives nothing, so the caller picks the fallback; ResolvedStyle reads it as
// centre.
std::optional<std::int32_t> verticalAlignmentValue(const std::string& word) {
    if (word == "top")
        return Edge::Top;
    if (word == "bottom")
        return Edge::Bottom;
    if (word == "center")
        return Edge::Center;
    return std::nullopt;
}

// The values are distinct bits, so DeclarationFolder combines several words with OR. An unknown
// word adds nothing.
std::int32_t fontStyleFlag(const std::string& word) {
    if (word == "bold")
        return 1;
    if (word == "italic")
        return 2;
    if (word == "underline")
        return 4;
    return 0;
}

}  // namespace VM::VWL::PropertyNames
