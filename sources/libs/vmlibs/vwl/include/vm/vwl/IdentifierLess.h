#pragma once
// A strict order on identifiers, by text, for ordered maps keyed by them.

#include "vm/gp/Identifier.h"

namespace VM::VWL {

struct IdentifierLess {
    bool operator()(const GP::Identifier& a, const GP::Identifier& b) const { return a != b && a.str() < b.str(); }
};

}  // namespace VM::VWL
