// The grammar's actions and its error recovery. They live apart from the
// rules so that changing them does not recompile the parser combinators.

#include "style/StyleGrammar.h"

#include "style/StyleMemory.h"
#include "vm/uia/InputBudget.h"
#include "vm/vwl/PropertyNames.h"

#include <algorithm>
#include <map>

namespace VM::VWL {
namespace {

// Expectation texts that read better than the failing part's own name.
const std::map<std::string, std::string>& expectationTexts() {
    // Built once, on the first call. The keys are what describe() gives for the failing part, a
    // literal's own text or a rule's tag, and reportExpectation falls back to that name when it
    // has no entry here.
    static const std::map<std::string, std::string> texts = {
        {"eoi", "statement, whitespace or eoi"},
        {"{", "selector relation operator or {"},
        {"}", "} or ;"},
        {"symbols", "keyword"},
        {"ConstIdentifier", "const identifier"},
        {"Value", "value declaration"},
        {"Attribute", "attribute declaration"},
        {"QuotedString", "string"},
    };
    return texts;
}

// A UTF-8 continuation byte has the bit pattern 10xxxxxx. Every other byte starts a character, so
// counting the bytes that are not continuations counts the characters.
bool continuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// Counted in UTF-8 characters, without walking a name that is too long by its bytes alone.
bool longerThan(const std::string& name, std::size_t characters) {
    // A name with no more bytes than the limit cannot have more characters than the limit.
    if (name.size() <= characters)
        return false;
    // A UTF-8 character takes at most 4 bytes, so with a limit of 10, a 45-byte name has at least
    // 12 characters and is refused without counting.
    if (name.size() > 4 * characters)
        return true;
    return static_cast<std::size_t>(
               std::count_if(name.begin(), name.end(), [](char c) { return !continuationByte(c); })) > characters;
}

// The start of a refused name for its message, in whole characters.
std::string prefixOf(const std::string& name) {
    // The name is cut at 16 bytes, then the cut steps back while it falls on a continuation byte.
    // So if a 3-byte character sits at bytes 14 to 16, the prefix keeps bytes 0 to 13. A name
    // shorter than 16 bytes is kept whole.
    std::size_t end = std::min<std::size_t>(name.size(), 16);
    while (end > 0 && end < name.size() && continuationByte(name[end]))
        --end;
    return name.substr(0, end);
}

// The properties whose text names a file or a font family.
bool namesFileOrFamily(const std::string& property) {
    namespace Names = PropertyNames;
    // The property is matched by the text of the four identifiers.
    for (const GP::Identifier& name : {Names::fontName, Names::fontFamily, Names::image, Names::dyeMask}) {
        if (property == name.str())
            return true;
    }
    return false;
}

}  // namespace

void StyleGrammar::countLine(const char* here) {
    // The rule's start line follows each line end only while nothing of the rule has been
    // collected: no selector counted and no simple selector closed. The error skip in onError
    // calls this too.
    if (m_pendingSelectors == 0 && m_chain.empty())
        m_pendingRule.startLine = m_lines->lineAt(here);
}

void StyleGrammar::addAttributeSelector(const std::string& name, int rule, const std::string& value) {
    m_current.attributes.push_back({identifier(name), static_cast<AttibuteSelector::eRule>(rule), value});
}

void StyleGrammar::addStateSelector(bool negated, const std::string& name) {
    m_current.states.push_back({negated, identifier(name)});
}

bool StyleGrammar::closeSimpleSelector() {
    // The return value is the Selector rule's _pass. When it is false, the 257th simple selector
    // counts as not matched and m_current is left as it is.
    if (m_chain.size() >= kMaxSimpleSelectors)
        return false;
    m_chain.push_back(std::move(m_current));
    // Reset after the move, because a moved-from member holds no defined value.
    m_current = SimpleSelectorParts();
    return true;
}

void StyleGrammar::closeSelector() {
    // If a recovery has cleared the chain, there is nothing to close.
    if (m_chain.empty())
        return;
    // The selector is counted as written even if it is not kept, because keepsPending compares the
    // written counts.
    ++m_pendingSelectors;
    if (keepsPending() && m_parser.chargeRulePart(m_pendingRule.startLine)) {
        Selector selector = convertSelector();
        const std::uint64_t bytes = DETAIL::selectorBytes(selector);
        // When the parser refuses the bytes, the selector is dropped, but it stays counted.
        if (m_parser.holdBytes(bytes, m_pendingRule.startLine)) {
            m_pendingBytes += bytes;
            m_pendingRule.selectors.push_back(std::move(selector));
        }
    }
    m_chain.clear();
}

GP::Identifier StyleGrammar::identifier(const std::string& text) {
    return m_parser.holdIdentifier(text, m_lines->lineAt(m_here));
}

Selector StyleGrammar::convertSelector() {
    Selector selector;
    selector.source = identifier(m_source);
    selector.line = m_pendingRule.startLine;
    // The walk runs from the last simple selector back to the first. For "A B::C" the chain is [A,
    // B, C]: C becomes the subject, then B and then A are pushed as ancestors. B gets C's
    // relation, which is true for the child relation, and A gets B's relation, which is false.
    for (std::size_t i = m_chain.size(); i-- > 0;) {
        const SimpleSelectorParts& parts = m_chain[i];
        std::string type;
        // A type of "*" gives an empty type, and any argument written with it is dropped.
        // Otherwise an argument is appended as "Type<Argument>".
        if (parts.type != "*") {
            type = parts.type;
            if (!parts.typeArgument.empty())
                type += "<" + parts.typeArgument + ">";
        }
        AttibuteSelector attributes;
        for (const StyleParser2::tAttrSelector& attribute : parts.attributes)
            attributes.add(attribute.name, attribute.rule, attribute.value);

        if (i + 1 == m_chain.size()) {
            selector.type = identifier(type);
            selector.styleClass = identifier(parts.styleClass);
            selector.id = identifier(parts.id);
            for (const StyleParser2::tStateSelector& state : parts.states) {
                const int index = Selector::stateIndex(state.name);
                // A state name without an index is ignored.
                if (index >= 0)
                    selector.states[index] = state.negated ? Selector::MustBeFalse : Selector::MustBeTrue;
            }
            selector.attributes = std::move(attributes);
        } else {
            SimpleSelector ancestor;
            ancestor.type = identifier(type);
            ancestor.styleClass = identifier(parts.styleClass);
            ancestor.id = identifier(parts.id);
            ancestor.attributes = std::move(attributes);
            // The relation written between this one and the next belongs to the next.
            ancestor.relation = m_chain[i + 1].relation;
            selector.ancestors.push_back(std::move(ancestor));
        }
    }
    return selector;
}

void StyleGrammar::addDeclaration() {
    // The name is empty when a recovery has cleared the declaration being parsed.
    if (m_pendingName.empty())
        return;
    const StyleText* text = std::get_if<StyleText>(&m_pendingValue.value);
    // The refused declaration is neither counted nor stored, and the value is reset just as after
    // a kept one.
    if (text && namesFileOrFamily(m_pendingName) && !acceptsName(m_pendingName, text->str(), m_here)) {
        m_pendingName.clear();
        m_pendingValue = StyleParser2::tPropertyValue{std::int32_t{0}, Property::UnitNone};
        return;
    }
    // The declaration is counted before keepsPending for the same reason as selectors: the limit
    // applies to what was written.
    ++m_pendingDeclarations;
    // The value's text charged itself when it was made.
    if (keepsPending() && m_parser.chargeRulePart(m_pendingRule.startLine) &&
        m_parser.holdBytes(sizeof(StyleParser2::tDeclaration), m_pendingRule.startLine)) {
        m_pendingBytes += sizeof(StyleParser2::tDeclaration);
        m_pendingRule.declarations.push_back({m_pendingValue, identifier(m_pendingName)});
    }
    m_pendingName.clear();
    m_pendingValue = StyleParser2::tPropertyValue{std::int32_t{0}, Property::UnitNone};
}

void StyleGrammar::closeStyle() {
    // There are three outcomes. A broken block is ignored. A block over the limit is reported to
    // dropRules, but only if it had both selectors and declarations. A complete block passes its
    // bytes to the parser, which is why m_pendingBytes is zeroed before discardPendingRule would
    // release them.
    if (m_dropRule) {
        // Broken: neither stored nor counted.
    } else if (m_pendingTooMany) {
        if (m_pendingSelectors != 0 && m_pendingDeclarations != 0)
            m_parser.dropRules(m_pendingRule.startLine);
    } else if (!m_pendingRule.selectors.empty() && !m_pendingRule.declarations.empty()) {
        m_parser.addRule(std::move(m_pendingRule), m_pendingBytes);
        m_pendingBytes = 0;
    }
    m_dropRule = false;
    discardPendingRule();
}

bool StyleGrammar::keepsPending() {
    if (m_pendingTooMany)
        return false;
    // Taking the maximum with 1 lets selectors count before the first declaration. For example,
    // with 100 rules left, 20 selectors and 6 declarations give 120, and the rule is over the
    // limit.
    if (m_pendingSelectors * std::max<std::uint64_t>(m_pendingDeclarations, 1) <= m_parser.rulesLeft())
        return true;
    m_pendingTooMany = true;
    m_parser.releaseBytes(m_pendingBytes);
    m_pendingBytes = 0;
    // Swapping with empty vectors frees their storage, which clear() would keep.
    std::vector<Selector>().swap(m_pendingRule.selectors);
    std::vector<StyleParser2::tDeclaration>().swap(m_pendingRule.declarations);
    return false;
}

void StyleGrammar::discardPendingRule() {
    // After addRule, m_pendingBytes is zero, so nothing is released twice.
    m_parser.releaseBytes(m_pendingBytes);
    m_pendingBytes = 0;
    m_pendingSelectors = 0;
    m_pendingDeclarations = 0;
    m_pendingTooMany = false;
    m_pendingRule = StyleParser2::tRule();
}

StyleParser2::tPropertyValue StyleGrammar::textValue(const std::string& text, int unit) {
    return {m_parser.holdText(text, m_lines->lineAt(m_here)), static_cast<Property::eUnit>(unit)};
}

void StyleGrammar::defineConstant(const StyleParser2::tConstant& constant, const char* here) {
    m_parser.defineConstant(static_cast<std::uint32_t>(m_lines->lineAt(here)), constant);
}

void StyleGrammar::importStyleSheet(const std::string& name, const char* here) {
    if (!acceptsName("@import", name, here))
        return;
    m_parser.importStyleSheet(static_cast<std::uint32_t>(m_lines->lineAt(here)), name);
}

StyleParser2::tPropertyValue StyleGrammar::constantValue(const std::string& name, const char* here) {
    return m_parser.constantValue(name, m_lines->lineAt(here));
}

std::uint32_t StyleGrammar::makeColor(const std::vector<unsigned>& components, bool withAlpha, const char* here) {
    // rgb() needs exactly 3 components and rgba() exactly 4. Any other count is reported and gives
    // 0.
    if (components.size() != (withAlpha ? 4u : 3u)) {
        reportParseError("invalid color declaration", here);
        return 0;
    }
    // Each component keeps only its low 8 bits, so 300 becomes 44. For example, rgb(255,128,0)
    // gives 0xFFFF8000, and in rgba() the fourth component replaces the opaque 0xFF alpha.
    const std::uint32_t rgb = ((components[0] & 255u) << 16) | ((components[1] & 255u) << 8) | (components[2] & 255u);
    return rgb | (withAlpha ? (components[3] & 255u) << 24 : 0xFF000000u);
}

const char* StyleGrammar::onError(const char* errorAt, const char* end, const std::string& what, char stop,
                                  bool consume, eDiscard discard, char giveUp) {
    reportExpectation(what, errorAt);

    // What the broken part collected must not leak into the next selector,
    // declaration or block.
    switch (discard) {
    case eDiscard::Nothing:
        break;
    case eDiscard::Declaration:
        m_pendingName.clear();
        break;
    // Each coarser level falls through to clear the finer ones as well. A rule that is discarded
    // here is already gone, so the drop flag is cleared with it.
    case eDiscard::Rule:
        discardPendingRule();
        m_dropRule = false;
        m_pendingName.clear();
        [[fallthrough]];
    case eDiscard::Selector:
        m_chain.clear();
        [[fallthrough]];
    case eDiscard::SimpleSelector:
        m_current = SimpleSelectorParts();
        break;
    }

    // Past so many errors the text is no sheet, and each recovery has its cost: the rest is not read.
    m_parser.chargeRecovery(m_lines->lineAt(errorAt));
    if (m_parser.stopsReading())
        return end;

    bool inLineComment = false;
    bool inBlockComment = false;
    const char* p = errorAt;
    bool found = false;
    while (p != end) {
        const char c = *p;
        // "\r\n" counts as a single line end. A line end closes a line comment, and with a '\n'
        // stop it ends the skip unless it falls inside a block comment.
        if (c == '\r' || c == '\n') {
            const char* next = p + 1;
            if (c == '\r' && next != end && *next == '\n')
                ++next;
            inLineComment = false;
            countLine(next);
            p = next;
            if (stop == '\n' && !inBlockComment) {
                found = true;
                break;
            }
            continue;
        }
        if (c == stop && !inLineComment && !inBlockComment) {
            ++p;
            found = true;
            break;
        }
        // The skip stops on the giveUp character without consuming it, so the Style rule still
        // finds its "{", and the block is dropped when it closes.
        if (giveUp != '\0' && c == giveUp && !inLineComment && !inBlockComment) {
            m_dropRule = true;
            return p;
        }
        // Comments are recognised by looking one character ahead, so the last character of the
        // text never opens one.
        if (p + 1 != end) {
            const char n = p[1];
            if (inBlockComment) {
                if (c == '*' && n == '/')
                    inBlockComment = false;
            } else if (!inLineComment && c == '/') {
                inLineComment = n == '/';
                inBlockComment = n == '*';
            }
        }
        ++p;
    }
    // Back onto the stop character, for the rule after this one to take.
    if (!consume && found)
        --p;
    return p;
}

void StyleGrammar::reportExpectation(const std::string& what, const char* at) {
    const auto& texts = expectationTexts();
    const auto text = texts.find(what);
    // For example, a failing "}" reads "Expecting } or ;".
    reportParseError("Expecting " + (text == texts.end() ? what : text->second), at);
}

bool StyleGrammar::acceptsName(const std::string& what, const std::string& name, const char* at) {
    // No file has a longer name, and each use of one costs its length.
    if (!longerThan(name, UIA::InputBudget::kStyleNameCharacters))
        return true;
    reportParseError(what + " \"" + prefixOf(name) + "...\" refused: a name has at most " +
                         std::to_string(UIA::InputBudget::kStyleNameCharacters) + " characters",
                     at);
    return false;
}

void StyleGrammar::reportParseError(const std::string& message, const char* at) {
    // Errors are reported by line, taken from the line index of this text.
    m_parser.reportParseError(m_lines->lineAt(at), message);
}

}  // namespace VM::VWL
