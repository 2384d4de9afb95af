#include "vm/vwl/StyleSheet.h"

#include "vm/vwl/Widget.h"

namespace VM::VWL {

const StyleSheet::tCandidates& StyleSheet::candidates(const Widget& widget, GP::Identifier name) {
    // The rule store fills the entry from the rules that declare the property.
    return m_candidateCache[&widget][name];
}

const StyleParser2::tPropertyValue* StyleSheet::find(const Widget& widget, GP::Identifier name) {
    candidates(widget, name);
    return nullptr;
}

}  // namespace VM::VWL
