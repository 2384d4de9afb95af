#pragma once
// The vocabulary the style sheets share with the widget code: property names
// (interned once, compared by identity), colour kinds and their palettes, and
// the keywords with a meaning of their own.

#include "vm/gp/Identifier.h"

#include <cstdint>
#include <optional>
#include <string>

namespace VM::VWL::PropertyNames {

// Names read by the widgets.
extern const GP::Identifier margin, marginLeft, marginRight, marginTop, marginBottom;
extern const GP::Identifier outerMargin, outerMarginLeft, outerMarginRight, outerMarginTop, outerMarginBottom;
extern const GP::Identifier minWidth, maxWidth, minHeight, maxHeight, width, height, x, y, zIndex;
extern const GP::Identifier drawForeground, pictureIncludesMargin, spacing, lineSpacing;
extern const GP::Identifier horizontalAlignment, verticalAlignment, font, picture, animationIndex;
extern const GP::Identifier dyeMaskPicture, dyeMaskAnimationIndex, pictureDisplacement, textDisplacement;

// Names the sheet loader folds into "font", the pictures and the displacements.
extern const GP::Identifier fontSize, fontHinting, fontStyle, fontResid, fontName, fontFamily;
extern const GP::Identifier image, dyeMask, animations, dyeMaskAnimations;
extern const GP::Identifier fixed, fixedTop, fixedBottom, fixedLeft, fixedRight;
extern const GP::Identifier relativeLeft, relativeTop, foregroundRelativeLeft, foregroundRelativeTop;

constexpr int kColorKindCount = 7;
// The kind index (0 background to 6 foreground border) of a colour name, or -1.
int colorKind(GP::Identifier name);
// The kind index of a palette name ("background-color-palette" ...), or -1.
int paletteKind(GP::Identifier name);
GP::Identifier colorName(int kind);
GP::Identifier paletteName(int kind);
// "palette<N>-color<P>", interned once per pair.
GP::Identifier paletteColorName(int palette, int paletteIndex);

// Keyword values: "left" 4096, "right" 1, "center" 0, any other word left.
std::int32_t horizontalAlignmentValue(const std::string& word);
// "top" 256, "bottom" 16, "center" 0; nothing for any other word, whose
// meaning each reader gives (the resolved style centre, a multi-line label left).
std::optional<std::int32_t> verticalAlignmentValue(const std::string& word);
// "bold" 1, "italic" 2, "underline" 4, any other word 0.
std::int32_t fontStyleFlag(const std::string& word);

}  // namespace VM::VWL::PropertyNames
