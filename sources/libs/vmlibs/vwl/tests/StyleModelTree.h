#pragma once
// A model tree for the matching tests: nodes with exactly what selector
// matching reads of a widget (type, id, class, attributes, parent, the bar's
// direction, the seven states), so that many trees can be built cheaply.

#include "vm/gp/Identifier.h"
#include "vm/vwl/IdentifierLess.h"
#include "vm/vwl/SelectorMatching.h"

#include <array>
#include <deque>
#include <map>
#include <optional>
#include <string>

namespace VM::VWL::Testing {

struct ModelNode {
    GP::Identifier type = GP::Identifier::empty();
    GP::Identifier id = GP::Identifier::empty();
    GP::Identifier styleClass = GP::Identifier::empty();
    std::map<GP::Identifier, std::string, IdentifierLess> attributes;
    const ModelNode* parent = nullptr;
    std::optional<bool> horizontal;  // set only for bars
    std::array<bool, Selector::kStateCount> states{true, false, false, false, false, false, false};
};

// Owns the nodes of one tree; nodes never move once made.
class ModelTree {
public:
    // type ".class" "#id" in any order after the type, e.g. "Bar#top.panel".
    ModelNode& add(const std::string& description, const ModelNode* parent = nullptr) {
        ModelNode& node = m_nodes.emplace_back();
        node.parent = parent;
        std::string* part = &m_scratch[0];
        for (auto& text : m_scratch)
            text.clear();
        for (char c : description) {
            if (c == '.')
                part = &m_scratch[1];
            else if (c == '#')
                part = &m_scratch[2];
            else
                *part += c;
        }
        node.type = GP::Identifier(m_scratch[0]);
        node.styleClass = GP::Identifier(m_scratch[1]);
        node.id = GP::Identifier(m_scratch[2]);
        return node;
    }
    // A chain from the root down; the last node is returned.
    ModelNode& chain(std::initializer_list<std::string> descriptions) {
        const ModelNode* parent = nullptr;
        ModelNode* last = nullptr;
        for (const std::string& description : descriptions) {
            last = &add(description, parent);
            parent = last;
        }
        return *last;
    }

private:
    std::deque<ModelNode> m_nodes;
    std::array<std::string, 3> m_scratch;
};

}  // namespace VM::VWL::Testing

namespace VM::VWL {

template <>
struct StyleNodeAccess<Testing::ModelNode> {
    using Node = Testing::ModelNode;
    static const Node* parent(const Node& n) { return n.parent; }
    static GP::Identifier typeName(const Node& n) { return n.type; }
    static GP::Identifier id(const Node& n) { return n.id; }
    static GP::Identifier styleClass(const Node& n) { return n.styleClass; }
    static const std::string* attribute(const Node& n, GP::Identifier name) {
        auto found = n.attributes.find(name);
        return found == n.attributes.end() ? nullptr : &found->second;
    }
    static AttibuteSelector::tAttributeValue horizontal(const Node& n) {
        if (n.horizontal)
            return *n.horizontal;
        return AttibuteSelector::tDoesntExist{};
    }
    static bool state(const Node& n, int index) { return n.states[static_cast<std::size_t>(index)]; }
};

}  // namespace VM::VWL
