#include "vm/vwl/StyleSheet.h"

#include "style/DeclarationFolder.h"
#include "vm/gp/Stream.h"
#include "vm/vwl/Library.h"
#include "vm/vwl/ManagerContainer.h"
#include "vm/vwl/Widget.h"
#include "vm/vwl/WidgetStyleAccess.h"

#include <cstring>

namespace VM::VWL {
namespace {

constexpr std::size_t kCandidateBuckets = 2048;
constexpr std::size_t kEmptiedCandidateBuckets = 8;

}  // namespace

std::size_t StyleSheet::PointerHash::operator()(const void* pointer) const {
    std::uint64_t bits = 0;
    static_assert(sizeof pointer <= sizeof bits, "a pointer fits in 64 bits");
    std::memcpy(&bits, &pointer, sizeof pointer);
    std::uint64_t hash = 0xcbf29ce484222325ull;
    for (int i = 0; i < 8; ++i) {
        hash ^= (bits >> (8 * i)) & 0xFF;
        hash *= 0x100000001b3ull;
    }
    return static_cast<std::size_t>(hash);
}

StyleSheet::StyleSheet(ManagerContainer* owner) : m_owner(owner), m_candidateCache(kCandidateBuckets) {
    m_candidateCache.max_load_factor(1.0f);
}

void StyleSheet::clearCandidateCache() {
    m_candidateCache = tCandidateCache(kEmptiedCandidateBuckets);
    m_candidateCache.max_load_factor(1.0f);
}

bool StyleSheet::load(const std::string& name) {
    bool loaded = false;
    if (std::shared_ptr<GP::Stream> stream =
            m_owner ? m_owner->getResourceStream(name, ManagerContainer::KindStyleSheet, true) : nullptr) {
        StyleParser2 parser(m_owner);
        if (parser.parseStream(*stream, name)) {
            applyParsed(parser);
            m_constants = parser.constants();
            loaded = true;
        }
    }
    clearCandidateCache();
    return loaded;
}

bool StyleSheet::processString(const char* text) {
    StyleParser2 parser(m_owner);
    const bool parsed = parser.processString(text);
    if (parsed)
        applyParsed(parser);
    clearCandidateCache();
    return parsed;
}

void StyleSheet::applyParsed(const StyleParser2& parser) {
    m_rules.clear();
    m_staging.clear();
    // Rule pointers of the candidate cache point into the rules just dropped.
    clearCandidateCache();

    const DETAIL::DeclarationFolder folder(m_owner,
                                           [this](const std::string& description) { reportMissingFont(description); });
    for (const StyleParser2::tRule& rule : parser.rules()) {
        for (const StyleParser2::tDeclaration& declaration : folder.fold(rule.declarations)) {
            auto& staged = m_staging[declaration.key];
            for (const Selector& selector : rule.selectors)
                // A multimap inserts after the equal keys: equal specificities keep text order.
                staged.emplace(selector.specificity(), StyleRule{selector, declaration});
        }
    }
    for (const auto& [property, staged] : m_staging) {
        std::vector<StyleRule>& ordered = m_rules[property];
        ordered.reserve(ordered.size() + staged.size());
        for (const auto& entry : staged)
            ordered.push_back(entry.second);
    }
}

const StyleSheet::tCandidates& StyleSheet::candidates(const Widget& widget, GP::Identifier property) {
    tPropertyCandidates& perProperty = m_candidateCache[&widget];
    auto found = perProperty.find(property);
    if (found != perProperty.end())
        return found->second;
    tCandidates& made = perProperty[property];
    if (const std::vector<StyleRule>* all = rules(property)) {
        for (const StyleRule& rule : *all) {
            if (SelectorMatching::matchSelector(rule.selector, widget, false))
                made.push_back(&rule);
        }
    }
    return made;
}

StyleSheet::tCandidates StyleSheet::matchingRules(const Widget& widget, GP::Identifier property) {
    tCandidates matching;
    for (const StyleRule* rule : candidates(widget, property)) {
        if (SelectorMatching::matchSelector(rule->selector, widget, true))
            matching.push_back(rule);
    }
    return matching;
}

const StyleParser2::tPropertyValue* StyleSheet::find(const Widget& widget, GP::Identifier property) {
    for (const StyleRule* rule : candidates(widget, property)) {
        if (SelectorMatching::matchSelector(rule->selector, widget, true) &&
            SelectorMatching::matchStates(rule->selector.states, widget))
            return &rule->declaration.value;
    }
    return nullptr;
}

const std::vector<StyleRule>* StyleSheet::rules(GP::Identifier property) const {
    auto found = m_rules.find(property);
    return found == m_rules.end() ? nullptr : &found->second;
}

void StyleSheet::reportMissingFont(const std::string& description) {
    if (m_reportedFonts.insert(description).second)
        broadcastDiagnostic("VWL::StyleSheet - font not found, the default font is used instead: " + description);
}

}  // namespace VM::VWL
