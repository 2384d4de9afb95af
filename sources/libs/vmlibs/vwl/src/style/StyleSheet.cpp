#include "vm/vwl/StyleSheet.h"

#include "style/DeclarationFolder.h"
#include "style/StyleMemory.h"
#include "vm/gp/Stream.h"
#include "vm/vwl/Library.h"
#include "vm/vwl/ManagerContainer.h"
#include "vm/vwl/Widget.h"
#include "vm/vwl/WidgetStyleAccess.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstring>
#include <optional>

namespace VM::VWL {
namespace {

constexpr std::size_t kCandidateBuckets = 2048;
constexpr std::size_t kEmptiedCandidateBuckets = 8;

// What a property's candidates hold in the cache: their node and their pointers.
std::uint64_t candidateBytes(std::size_t count) {
    return DETAIL::kNodeBytes + sizeof(std::pair<const GP::Identifier, StyleSheet::tCandidates>) +
           (count == 0 ? 0 : count * sizeof(const StyleRule*) + DETAIL::kHeapBlockBytes);
}

// A widget's entry in the cache, beside its candidates.
constexpr std::uint64_t kCandidateWidgetBytes = DETAIL::kNodeBytes + sizeof(void*) + 48;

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
    m_memory.release(m_candidateBytes);
    m_candidateBytes = 0;
}

void StyleSheet::forgetWidget(const void* node) {
    const auto found = m_candidateCache.find(node);
    if (found == m_candidateCache.end())
        return;
    std::uint64_t bytes = kCandidateWidgetBytes;
    for (const auto& entry : found->second)
        bytes += candidateBytes(entry.second.capacity());
    m_candidateCache.erase(found);
    m_memory.release(bytes);
    m_candidateBytes -= bytes;
}

bool StyleSheet::load(const std::string& name) {
    bool loaded = false;
    if (std::shared_ptr<GP::Stream> stream =
            m_owner ? m_owner->getResourceStream(name, ManagerContainer::KindStyleSheet, true) : nullptr) {
        // A sheet from the skin folder is charged to the skin's meter; the program's own is not.
        const std::shared_ptr<UIA::InputMeter>& meter = m_owner->skinMeter();
        std::optional<StyleParser2> parser(std::in_place, m_owner, meter);
        const bool parsed = parser->parseStream(*stream, name);
        // A skin's sheet that its budget or a limit cut short may style the
        // page half-way, without words: it is refused whole, and the
        // program's own sheet of that name stands in, its imports the
        // program's own too. Without one, the rules read so far stay.
        const bool cut = meter && parser->cutShort();
        const bool whole = parsed && !cut && take(*parser);
        std::shared_ptr<GP::Stream> own =
            whole || !meter ? nullptr
                            : m_owner->getStreamFromGPResources(name, ManagerContainer::KindStyleSheet, false);
        if (own) {
            // What the skin's parse holds goes before the program's sheet is folded.
            parser.reset();
            loaded = takeProgramsOwn(*own, name);
        } else {
            if (parsed && cut)
                take(*parser);
            loaded = parsed;
        }
    }
    clearCandidateCache();
    return loaded;
}

bool StyleSheet::take(const StyleParser2& parser) {
    const bool stored = applyParsed(parser);
    takeConstants(parser);
    return stored;
}

bool StyleSheet::takeProgramsOwn(GP::Stream& own, const std::string& name) {
    ManagerContainer* owner = m_owner;
    StyleParser2 programs([owner](const std::string& resolved) {
        return StyleParser2::tImport{owner->getStreamFromGPResources(resolved, ManagerContainer::KindStyleSheet, true),
                                     resolved, std::string()};
    });
    if (!programs.parseStream(own, name))
        return false;
    take(programs);
    broadcastDiagnostic("VWL::StyleSheet - the skin's style sheet " + name +
                        " was not taken in whole; the program's own is used instead");
    return true;
}

bool StyleSheet::processString(const char* text) {
    // A text in memory is the program's own: nothing of it is charged.
    StyleParser2 parser(m_owner);
    const bool parsed = parser.processString(text);
    if (parsed)
        applyParsed(parser);
    clearCandidateCache();
    return parsed;
}

bool StyleSheet::applyParsed(const StyleParser2& parser) {
    // Rule pointers of the candidate cache point into the rules dropped here.
    clearCandidateCache();
    m_rules.clear();
    m_constants.clear();
    m_reportedFonts.clear();
    m_memory = MemoryAccount(parser.meter());
    m_reportedSpent = false;

    const DETAIL::DeclarationFolder folder(m_owner,
                                           [this](const std::string& description) { reportMissingFont(description); });
    bool whole = true;
    for (const StyleParser2::tRule& rule : parser.rules()) {
        if (!storeRule(rule, folder)) {
            reportSpent(fmt::format("the rules from {0}:{1} on are dropped", rule.selectors.front().source.str(),
                                    rule.startLine));
            whole = false;
            break;
        }
    }
    // Higher specificity first; equal ones keep text order.
    for (auto& [property, ordered] : m_rules) {
        std::stable_sort(ordered.begin(), ordered.end(),
                         [](const StyleRule& a, const StyleRule& b) { return a.specificity > b.specificity; });
    }
    return whole;
}

bool StyleSheet::storeRule(const StyleParser2::tRule& rule, const DETAIL::DeclarationFolder& folder) {
    std::uint64_t pictureBytes = 0;
    const auto charge = [&](std::uint64_t bytes) {
        if (!m_memory.charge(bytes))
            return false;
        pictureBytes += bytes;
        return true;
    };
    std::optional<std::vector<StyleParser2::tDeclaration>> folded = folder.fold(rule.declarations, charge);
    // Each selector and each declaration once, shared by the stored rules; each
    // stored rule twice over, for the vector's growth and the ordering's buffer.
    std::uint64_t bytes = 0;
    for (const Selector& selector : rule.selectors)
        bytes += DETAIL::kSharedBlockBytes + DETAIL::selectorBytes(selector);
    if (folded) {
        bytes += folded->size() * (DETAIL::kSharedBlockBytes + sizeof(StyleParser2::tDeclaration));
        bytes += folded->size() * rule.selectors.size() * 2 * sizeof(StyleRule);
        for (const StyleParser2::tDeclaration& declaration : *folded) {
            if (m_rules.count(declaration.key) == 0)
                bytes += DETAIL::kNodeBytes + sizeof(decltype(m_rules)::value_type);
        }
    }
    if (!folded || !m_memory.charge(bytes)) {
        m_memory.release(pictureBytes);
        return false;
    }

    std::vector<StyleRule> shared;
    shared.reserve(rule.selectors.size());
    for (const Selector& selector : rule.selectors)
        shared.push_back(StyleRule{std::make_shared<const Selector>(selector), nullptr, selector.specificity()});
    for (StyleParser2::tDeclaration& declaration : *folded) {
        const auto held = std::make_shared<const StyleParser2::tDeclaration>(std::move(declaration));
        std::vector<StyleRule>& stored = m_rules[held->key];
        for (const StyleRule& selector : shared)
            stored.push_back(StyleRule{selector.selector, held, selector.specificity});
    }
    return true;
}

void StyleSheet::takeConstants(const StyleParser2& parser) {
    // Their texts are shared with the parser's.
    const std::uint64_t bytes =
        parser.constants().size() * (DETAIL::kNodeBytes + sizeof(decltype(m_constants)::value_type));
    std::uint64_t names = 0;
    for (const auto& constant : parser.constants())
        names += DETAIL::textHeapBytes(constant.first.size());
    if (!m_memory.charge(bytes + names)) {
        reportSpent("its constants are not kept");
        return;
    }
    m_constants = parser.constants();
}

const StyleSheet::tCandidates& StyleSheet::candidates(const Widget& widget, GP::Identifier property) {
    const std::vector<StyleRule>* all = rules(property);
    const auto fill = [&](tCandidates& made) {
        if (!all)
            return;
        for (const StyleRule& rule : *all) {
            if (SelectorMatching::matchSelector(*rule.selector, widget, false))
                made.push_back(&rule);
        }
    };
    // Once the meter refuses to keep them, candidates are matched again at
    // each call: the widget keeps its look, at the cost of time.
    const auto uncached = [&]() -> const tCandidates& {
        reportSpent("rules are matched without a cache");
        m_uncached.clear();
        fill(m_uncached);
        return m_uncached;
    };
    auto entry = m_candidateCache.find(&widget);
    if (entry == m_candidateCache.end()) {
        if (!m_memory.charge(kCandidateWidgetBytes))
            return uncached();
        m_candidateBytes += kCandidateWidgetBytes;
        entry = m_candidateCache.emplace(&widget, tPropertyCandidates()).first;
    }
    tPropertyCandidates& perProperty = entry->second;
    auto found = perProperty.find(property);
    if (found != perProperty.end())
        return found->second;
    // Counted first, so the cache is charged before it grows.
    std::size_t count = 0;
    if (all) {
        for (const StyleRule& rule : *all)
            count += SelectorMatching::matchSelector(*rule.selector, widget, false) ? 1 : 0;
    }
    const std::uint64_t bytes = candidateBytes(count);
    if (!m_memory.charge(bytes))
        return uncached();
    m_candidateBytes += bytes;
    tCandidates& made = perProperty[property];
    made.reserve(count);
    fill(made);
    return made;
}

StyleSheet::tCandidates StyleSheet::matchingRules(const Widget& widget, GP::Identifier property) {
    tCandidates matching;
    for (const StyleRule* rule : candidates(widget, property)) {
        if (SelectorMatching::matchSelector(*rule->selector, widget, true))
            matching.push_back(rule);
    }
    return matching;
}

const StyleParser2::tPropertyValue* StyleSheet::find(const Widget& widget, GP::Identifier property) {
    for (const StyleRule* rule : candidates(widget, property)) {
        if (SelectorMatching::matchSelector(*rule->selector, widget, true) &&
            SelectorMatching::matchStates(rule->selector->states, widget))
            return &rule->declaration->value;
    }
    return nullptr;
}

const std::vector<StyleRule>* StyleSheet::rules(GP::Identifier property) const {
    auto found = m_rules.find(property);
    return found == m_rules.end() ? nullptr : &found->second;
}

void StyleSheet::reportMissingFont(const std::string& description) {
    if (m_reportedFonts.count(description) != 0)
        return;
    // The record is kept with the sheet: a refused one is neither kept nor reported.
    if (!m_memory.charge(DETAIL::kNodeBytes + sizeof(std::string) + DETAIL::textHeapBytes(description.size())))
        return;
    m_reportedFonts.insert(description);
    broadcastDiagnostic("VWL::StyleSheet - font not found, the default font is used instead: " + description);
}

void StyleSheet::reportSpent(const std::string& what) {
    if (m_reportedSpent)
        return;
    m_reportedSpent = true;
    broadcastDiagnostic("VWL::StyleSheet - the skin's memory is spent: " + what);
}

}  // namespace VM::VWL
