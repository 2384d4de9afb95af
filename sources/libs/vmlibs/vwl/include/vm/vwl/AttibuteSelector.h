#pragma once
// Attribute conditions of one simple selector: per attribute name, at most
// one text per operator (a later condition replaces an earlier one).

#include "vm/gp/Identifier.h"
#include "vm/vwl/IdentifierLess.h"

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
    using tConditions = std::map<GP::Identifier, std::map<int, std::string>, IdentifierLess>;

    void add(GP::Identifier name, eRule rule, const std::string& value) { m_conditions[name][rule] = value; }
    bool empty() const { return m_conditions.empty(); }
    const tConditions& conditions() const { return m_conditions; }

private:
    tConditions m_conditions;
};

}  // namespace VM::VWL
