#pragma once
// The style attributes the page and the wheel set; the style sheet matches the same names
// in its attribute selectors. Made on first use, so they exist before any page is built.

#include "vm/gp/Identifier.h"

namespace VM::PageAttributes {

GP::Identifier background();
GP::Identifier hasFocus();
GP::Identifier icon();
GP::Identifier product();
GP::Identifier state();
GP::Identifier step();
GP::Identifier titleLength();

}  // namespace VM::PageAttributes
