/*
 * Scores a selector's specificity as a weighted sum over the selector itself and its ancestors. It
 * also maps state names to their indices.
 */
#include "vm/vwl/Selector.h"

namespace VM::VWL {
namespace {

template <class tSimple>
std::uint32_t simpleValue(const tSimple& simple) {
    // The weights are 0x1000000 for an id, 0x10000 for a class, 16 per attribute condition and 1
    // for a type. Each constrained state adds 256 in specificity. For example, a type with a class
    // and one state scores 0x10000 + 256 + 1.
    std::uint32_t value = 0;
    if (!simple.id.str().empty())
        value += 0x1000000u;
    if (!simple.styleClass.str().empty())
        value += 0x10000u;
    value += 16u * static_cast<std::uint32_t>(simple.attributes.conditions().size());
    if (!simple.type.str().empty())
        value += 1u;
    return value;
}

}  // namespace

std::uint32_t Selector::specificity() const {
    std::uint32_t total = simpleValue(*this);
    for (const SimpleSelector& ancestor : ancestors)
        total += simpleValue(ancestor);
    for (std::int32_t state : states) {
        if (state != Any)
            total += 256u;
    }
    return total;
}

// The index follows this order of names, and an unknown name gives -1.
int Selector::stateIndex(GP::Identifier name) {
    static const GP::Identifier names[kStateCount] = {
        GP::Identifier("enabled"), GP::Identifier("selected"), GP::Identifier("down"),    GP::Identifier("over"),
        GP::Identifier("focus"),   GP::Identifier("input"),    GP::Identifier("dormant"),
    };
    for (std::size_t i = 0; i < kStateCount; ++i) {
        if (names[i] == name)
            return static_cast<int>(i);
    }
    return -1;
}

}  // namespace VM::VWL
