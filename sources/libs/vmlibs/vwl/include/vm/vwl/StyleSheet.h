#pragma once
// The rules of one parsed style sheet, per property name in matching order
// (higher specificity first, then text order), and which of them applies to a
// widget now. The part of matching that neither attributes nor states affect
// is cached per widget and property. What a skin's sheet holds (its rules,
// values, constants and cached candidates) is charged to the skin's meter
// before it is held.

#include "vm/gp/Identifier.h"
#include "vm/vwl/IdentifierLess.h"
#include "vm/vwl/MemoryAccount.h"
#include "vm/vwl/StyleParser2.h"
#include "vm/vwl/StyleRule.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace VM::VWL {

class ManagerContainer;
class Widget;
namespace DETAIL {
class DeclarationFolder;
}

class StyleSheet {
public:
    using tCandidates = std::vector<const StyleRule*>;

    // The container opens the sheet and its imports and makes fonts and
    // pictures; without one, folded fonts and pictures are not made.
    explicit StyleSheet(ManagerContainer* owner);
    StyleSheet(const StyleSheet&) = delete;
    StyleSheet& operator=(const StyleSheet&) = delete;

    // True when the resource was found and parsed; otherwise the rules and
    // constants stay as they were. A skin's sheet that is found but not taken
    // in whole (refused or cut short by its budget or a limit, unreadable)
    // gives way to the program's own sheet of that name, when there is one.
    // The candidate cache is emptied either way.
    bool load(const std::string& name);
    // A text held in memory; taken in only when all of it was parsed. The
    // constants are not copied.
    bool processString(const char* text);
    // Replaces every rule by the parser's (after a successful parse), charged
    // to the parser's meter: once it refuses, that rule and the rules after it
    // are dropped, reported once, and those before stay. True when every rule
    // was stored.
    bool applyParsed(const StyleParser2& parser);

    // The rules of a property in matching order, or null.
    const std::vector<StyleRule>* rules(GP::Identifier property) const;
    const std::map<std::string, StyleParser2::tPropertyValue>& constants() const { return m_constants; }
    ManagerContainer* owner() const { return m_owner; }

    // The rules whose selector can match the widget whatever its attributes
    // and states. Once the meter refuses to keep them they are matched again
    // at each call, and the list lasts until the next.
    const tCandidates& candidates(const Widget& widget, GP::Identifier property);
    // The candidates that match with attribute tests, in matching order; states are not tested.
    tCandidates matchingRules(const Widget& widget, GP::Identifier property);
    // The declaration of the first rule that matches now, states included, or null.
    const StyleParser2::tPropertyValue* find(const Widget& widget, GP::Identifier property);

    void forgetWidget(const void* node);
    bool hasCachedCandidates(const void* node) const { return m_candidateCache.count(node) != 0; }
    // Empties the cache and gives it its small size again.
    void clearCandidateCache();
    std::size_t candidateBuckets() const { return m_candidateCache.bucket_count(); }
    // What the sheet holds charged to its meter now, beside its texts.
    std::uint64_t heldBytes() const { return m_memory.held(); }

private:
    // Takes the parser's rules and constants in; true when every rule was stored.
    bool take(const StyleParser2& parser);
    // The program's own sheet, opened under the name, in place of a skin's,
    // its imports the program's own.
    bool takeProgramsOwn(GP::Stream& own, const std::string& name);
    // 64-bit FNV-1a over the pointer's bytes, lowest first.
    struct PointerHash {
        std::size_t operator()(const void* pointer) const;
    };
    using tPropertyCandidates = std::map<GP::Identifier, tCandidates, IdentifierLess>;
    using tCandidateCache = std::unordered_map<const void*, tPropertyCandidates, PointerHash>;

    void reportMissingFont(const std::string& description);
    // Reported once per sheet: what could not be kept once the meter refused.
    void reportSpent(const std::string& what);
    // Folds one rule and stores it; false when the meter refused it.
    bool storeRule(const StyleParser2::tRule& rule, const DETAIL::DeclarationFolder& folder);
    void takeConstants(const StyleParser2& parser);

    ManagerContainer* m_owner;
    // Made before the members below and gone after them, so their bytes are
    // released once they are freed.
    MemoryAccount m_memory;
    std::map<GP::Identifier, std::vector<StyleRule>, IdentifierLess> m_rules;
    std::map<std::string, StyleParser2::tPropertyValue> m_constants;
    tCandidateCache m_candidateCache;
    // The candidates of the last call the meter refused to keep: at most one
    // property's rules.
    tCandidates m_uncached;
    std::set<std::string> m_reportedFonts;
    std::uint64_t m_candidateBytes = 0;
    bool m_reportedSpent = false;
};

}  // namespace VM::VWL
