#pragma once
// One stored rule for one property: a selector of the sheet text and one of
// its rule's declarations.

#include "vm/vwl/Selector.h"
#include "vm/vwl/StyleParser2.h"

namespace VM::VWL {

struct StyleRule {
    Selector selector;
    StyleParser2::tDeclaration declaration;
};

}  // namespace VM::VWL
