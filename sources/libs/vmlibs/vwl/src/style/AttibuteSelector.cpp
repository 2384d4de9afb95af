/*
 * Tests an attribute's value against a selector's conditions. A boolean value must agree with
 * every condition, where a condition counts as true only for the text "true" or "yes". A text
 * value must pass each condition's rule, found in a table of comparison functions indexed by rule
 * number.
 */
#include "vm/vwl/AttibuteSelector.h"

namespace VM::VWL {
namespace {

using tTest = bool (*)(const std::string& value, const std::string& condition);

bool equal(const std::string& v, const std::string& c) { return v == c; }
bool beginsWith(const std::string& v, const std::string& c) { return v.compare(0, c.size(), c) == 0; }
bool endsWith(const std::string& v, const std::string& c) {
    return v.size() >= c.size() && v.compare(v.size() - c.size(), c.size(), c) == 0;
}
bool contains(const std::string& v, const std::string& c) { return v.find(c) != std::string::npos; }
bool notEqual(const std::string& v, const std::string& c) { return v != c; }

// Indexed by eRule.
const tTest kTests[] = {nullptr, nullptr, equal, beginsWith, endsWith, contains, notEqual};

}  // namespace

// A rule number outside the table, or one of the first two slots, which hold no test, is never
// met.
bool AttibuteSelector::holds(int rule, const std::string& value, const std::string& condition) {
    if (rule < 0 || rule >= static_cast<int>(sizeof kTests / sizeof kTests[0]) || !kTests[rule])
        return false;
    return kTests[rule](value, condition);
}

// An empty condition list holds for any boolean or text value; a value of any other kind always
// fails.
bool AttibuteSelector::holdsAll(const tAttributeValue& value, const tRuleTexts& conditions) {
    if (const bool* flag = boost::get<bool>(&value)) {
        for (const auto& condition : conditions) {
            // Any other condition text, such as "1", reads as false, so it matches only a false
            // flag.
            if (*flag != (condition.second == "true" || condition.second == "yes"))
                return false;
        }
        return true;
    }
    const std::string* text = boost::get<std::string>(&value);
    if (!text)
        return false;
    for (const auto& [rule, condition] : conditions) {
        if (!holds(rule, *text, condition))
            return false;
    }
    return true;
}

}  // namespace VM::VWL
