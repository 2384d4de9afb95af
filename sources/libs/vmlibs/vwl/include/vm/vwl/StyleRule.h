#pragma once
// One stored rule for one property: a selector of the sheet text and one of
// its rule's declarations, both shared with the rule's other stored rules, so
// a rule of many selectors holds each declaration once and a rule of many
// declarations each selector once.

#include "vm/vwl/Selector.h"
#include "vm/vwl/StyleParser2.h"

#include <cstdint>
#include <memory>

namespace VM::VWL {

struct StyleRule {
    std::shared_ptr<const Selector> selector;
    std::shared_ptr<const StyleParser2::tDeclaration> declaration;
    // The selector's, which orders the rules of a property.
    std::uint32_t specificity = 0;
};

}  // namespace VM::VWL
