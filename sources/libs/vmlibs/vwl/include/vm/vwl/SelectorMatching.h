#pragma once
// Matching selectors against a tree node. The algorithm is written once for
// any node type that specialises StyleNodeAccess: widgets, and the model trees
// of the tests.

#include "vm/gp/Identifier.h"
#include "vm/vwl/AttibuteSelector.h"
#include "vm/vwl/Selector.h"
#include "vm/vwl/SimpleSelector.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace VM::VWL {

// Specialisations provide:
//   static const tNode* parent(const tNode&);
//   static GP::Identifier typeName(const tNode&), id(const tNode&), styleClass(const tNode&);
//   static const std::string* attribute(const tNode&, GP::Identifier);  // null: not carried
//   static AttibuteSelector::tAttributeValue horizontal(const tNode&);   // tDoesntExist: not a bar
//   static bool state(const tNode&, int index);                         // Selector's state table
template <class tNode>
struct StyleNodeAccess;

namespace SelectorMatching {

using tStates = std::array<std::int32_t, Selector::kStateCount>;

// The getters consulted for an attribute a node does not carry itself.
template <class tNode>
AttibuteSelector::tAttributeValue getterValue(const tNode& node, GP::Identifier name) {
    using Access = StyleNodeAccess<tNode>;
    using tGetter = AttibuteSelector::tAttributeValue (*)(const tNode&);
    struct Entry {
        GP::Identifier name;
        tGetter getter;
    };
    static const Entry table[] = {
        {GP::Identifier(std::string("getClass")),
         [](const tNode& n) { return AttibuteSelector::tAttributeValue(Access::typeName(n).str()); }},
        {GP::Identifier(std::string("getStyle")),
         [](const tNode& n) { return AttibuteSelector::tAttributeValue(Access::styleClass(n).str()); }},
        {GP::Identifier(std::string("getId")),
         [](const tNode& n) { return AttibuteSelector::tAttributeValue(Access::id(n).str()); }},
        {GP::Identifier(std::string("isHorizontal")), [](const tNode& n) { return Access::horizontal(n); }},
    };
    for (const Entry& entry : table) {
        if (entry.name == name)
            return entry.getter(node);
    }
    return AttibuteSelector::tDoesntExist{};
}

template <class tNode>
bool matchAttributes(const AttibuteSelector& conditions, const tNode& node) {
    for (const auto& [name, texts] : conditions.conditions()) {
        const std::string* carried = StyleNodeAccess<tNode>::attribute(node, name);
        const AttibuteSelector::tAttributeValue value =
            carried ? AttibuteSelector::tAttributeValue(*carried) : getterValue(node, name);
        if (!AttibuteSelector::holdsAll(value, texts))
            return false;
    }
    return true;
}

template <class tNode>
bool matchStates(const tStates& states, const tNode& node) {
    for (std::size_t i = 0; i < states.size(); ++i) {
        if (states[i] == Selector::Any)
            continue;
        if (StyleNodeAccess<tNode>::state(node, static_cast<int>(i)) != (states[i] == Selector::MustBeTrue))
            return false;
    }
    return true;
}

// A type written with an argument ("tree<Bar>") is also matched by the bare
// type before the '<'.
inline bool matchType(GP::Identifier selectorType, GP::Identifier nodeType) {
    if (selectorType == nodeType)
        return true;
    const std::string& node = nodeType.str();
    const std::size_t bracket = node.find('<');
    if (bracket == std::string::npos)
        return false;
    const std::string& wanted = selectorType.str();
    return bracket == wanted.size() && node.compare(0, bracket, wanted) == 0;
}

// tSimple: the subject (Selector) or an ancestor (SimpleSelector).
template <class tNode, class tSimple>
bool matchSimple(const tSimple& simple, const tNode& node, bool attributeTests) {
    using Access = StyleNodeAccess<tNode>;
    if (!simple.id.str().empty() && simple.id != Access::id(node))
        return false;
    if (!simple.styleClass.str().empty() && simple.styleClass != Access::styleClass(node))
        return false;
    if (!simple.type.str().empty() && !matchType(simple.type, Access::typeName(node)))
        return false;
    return !attributeTests || matchAttributes(simple.attributes, node);
}

// Places the ancestor selectors on the node's ancestors: an ancestor joined
// with "::" must sit on the direct parent of the node the previous one took,
// one joined with white space on any node above it. A greedy walk that only
// restarts its first step misses placements where a later "::" step needs an
// earlier white-space step to take a higher node, so every placement is
// decided here, from the farthest selector down, in one pass per selector.
template <class tNode>
bool matchSelector(const Selector& selector, const tNode& node, bool attributeTests) {
    if (!matchSimple(selector, node, attributeTests))
        return false;
    if (selector.ancestors.empty())
        return true;

    std::vector<const tNode*> chain;  // chain[0] is the node, then its ancestors nearest first
    for (const tNode* at = &node; at; at = StyleNodeAccess<tNode>::parent(*at))
        chain.push_back(at);
    const std::size_t height = chain.size();
    if (height <= selector.ancestors.size())
        return false;

    // placed[p]: the selectors from the current one up can be placed with the
    // current one on chain[p]; above[p]: some q >= p has placed[q].
    std::vector<char> placed(height + 1, 0), above(height + 1, 0);
    bool farther = false;  // whether a farther selector exists
    bool fartherDirect = false;
    for (auto ancestor = selector.ancestors.rbegin(); ancestor != selector.ancestors.rend(); ++ancestor) {
        std::vector<char> here(height + 1, 0);
        for (std::size_t p = 1; p < height; ++p) {
            if (farther && !(fartherDirect ? placed[p + 1] : above[p + 1]))
                continue;
            here[p] = matchSimple(*ancestor, *chain[p], attributeTests) ? 1 : 0;
        }
        placed.swap(here);
        above[height] = 0;
        for (std::size_t p = height; p-- > 0;)
            above[p] = static_cast<char>(placed[p] || above[p + 1]);
        farther = true;
        fartherDirect = ancestor->relation;
    }
    // The nearest selector against the node itself.
    return fartherDirect ? placed[1] != 0 : above[1] != 0;
}

}  // namespace SelectorMatching
}  // namespace VM::VWL
