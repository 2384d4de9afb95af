#pragma once
// Attribute conditions of one simple selector: per attribute name, at most
// one text per operator (a later condition replaces an earlier one).

#include "vm/gp/Identifier.h"
#include "vm/vwl/IdentifierLess.h"

#include <boost/variant.hpp>

#include <map>
#include <string>

namespace VM::VWL {

class AttibuteSelector {
public:
    enum eRule {
        Equal = 2,       // "="
        BeginsWith = 3,  // "^="
        EndsWith = 4,    // "$="
        Contains = 5,    // "*="
        NotEqual = 6,    // "!="
    };
    // What an attribute getter answers for a widget that has no such attribute.
    struct tDoesntExist {};
    using tAttributeValue = boost::variant<tDoesntExist, bool, std::string>;
    using tRuleTexts = std::map<int, std::string>;
    using tConditions = std::map<GP::Identifier, tRuleTexts, IdentifierLess>;

    void add(GP::Identifier name, eRule rule, const std::string& value) { m_conditions[name][rule] = value; }
    bool empty() const { return m_conditions.empty(); }
    const tConditions& conditions() const { return m_conditions; }

    // The operator's test of a value against a condition text; an operator
    // the grammar does not produce never holds.
    static bool holds(int rule, const std::string& value, const std::string& condition);
    // Every condition of one name against the attribute's value: a bool
    // compares with "true"/"yes" whatever the operator; a missing attribute
    // never holds.
    static bool holdsAll(const tAttributeValue& value, const tRuleTexts& conditions);

private:
    tConditions m_conditions;
};

}  // namespace VM::VWL
