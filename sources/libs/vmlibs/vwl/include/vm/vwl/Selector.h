#pragma once
// One selector of a style rule: the subject's type, class, id, attribute
// conditions and states, and its ancestors nearest first.

#include "vm/gp/Identifier.h"
#include "vm/vwl/AttibuteSelector.h"
#include "vm/vwl/SimpleSelector.h"

#include <array>
#include <cstdint>
#include <list>

namespace VM::VWL {

struct Selector {
    static constexpr std::size_t kStateCount = 7;
    // Tri-state values.
    static constexpr std::int32_t MustBeFalse = 0;
    static constexpr std::int32_t MustBeTrue = 1;
    static constexpr std::int32_t Any = 2;

    // Index of a state name ("enabled", "selected", "down", "over", "focus",
    // "input", "dormant"), or -1 for a name outside the table.
    static int stateIndex(GP::Identifier name);

    // Rank among the rules of one property: ids outweigh classes, classes
    // attributes, attributes states, states types (unsigned 32-bit sum).
    std::uint32_t specificity() const;

    GP::Identifier type = GP::Identifier::empty();  // empty: any type
    GP::Identifier styleClass = GP::Identifier::empty();
    GP::Identifier id = GP::Identifier::empty();
    AttibuteSelector attributes;
    std::list<SimpleSelector> ancestors;
    std::array<std::int32_t, kStateCount> states{Any, Any, Any, Any, Any, Any, Any};
    GP::Identifier source = GP::Identifier::empty();
    std::int32_t line = 0;
};

}  // namespace VM::VWL
