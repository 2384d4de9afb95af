#pragma once
// A parsed style sheet as widgets meet it: the value of a property for a
// widget, and per widget a cache of the rules that could match it. The rule
// store itself (loading, ordering, matching) is built on this interface.

#include "vm/gp/Identifier.h"
#include "vm/vwl/IdentifierLess.h"
#include "vm/vwl/StyleParser2.h"

#include <map>
#include <unordered_map>
#include <vector>

namespace VM::VWL {

class Widget;
struct StyleRule;

class StyleSheet {
public:
    using tCandidates = std::vector<const StyleRule*>;

    // The value that applies to the widget now, or null.
    const StyleParser2::tPropertyValue* find(const Widget& widget, GP::Identifier name);
    // The rules whose selector could match the widget, cached per widget.
    const tCandidates& candidates(const Widget& widget, GP::Identifier name);
    bool hasCachedCandidates(const Widget* widget) const { return m_candidateCache.count(widget) != 0; }
    void forgetWidget(const Widget* widget) { m_candidateCache.erase(widget); }
    void clearCandidateCache() { m_candidateCache.clear(); }

private:
    std::unordered_map<const Widget*, std::map<GP::Identifier, tCandidates, IdentifierLess>> m_candidateCache;
};

}  // namespace VM::VWL
