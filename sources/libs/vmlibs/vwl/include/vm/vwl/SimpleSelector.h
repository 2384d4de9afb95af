#pragma once
// An ancestor in a selector: what the text wrote before the subject.

#include "vm/gp/Identifier.h"
#include "vm/vwl/AttibuteSelector.h"

namespace VM::VWL {

struct SimpleSelector {
    GP::Identifier type = GP::Identifier::empty();  // empty: any type
    GP::Identifier styleClass = GP::Identifier::empty();
    GP::Identifier id = GP::Identifier::empty();
    AttibuteSelector attributes;
    // True: joined to the next simple selector with "::" (its direct parent);
    // false: joined with white space (any ancestor).
    bool relation = false;
};

}  // namespace VM::VWL
