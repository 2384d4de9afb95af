#pragma once
// The style-sheet grammar for one text: what the rules' actions collect until
// a selector, a declaration or a style block is complete. The rules are kept
// out of this header (they are heavy to compile) and shared by every grammar
// of a thread.

#include "style/LineIndex.h"
#include "vm/vwl/StyleParser2.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace VM::VWL {

class StyleGrammar {
public:
    // A selector of more simple selectors than this is an error: no sheet
    // needs one, and it bounds what one selector can cost.
    static constexpr std::size_t kMaxSimpleSelectors = 256;

    StyleGrammar(StyleParser2& parser, std::string source);
    ~StyleGrammar();
    StyleGrammar(const StyleGrammar&) = delete;
    StyleGrammar& operator=(const StyleGrammar&) = delete;

    // Runs the start rule over the text; true when it matched all of it.
    bool parse(const char* begin, const char* end);

private:
    struct Rules;  // the grammar's rules, in StyleGrammar.cpp
    friend struct Rules;

    struct SimpleSelectorParts {
        std::string type;
        std::string typeArgument;
        std::string styleClass;
        std::string id;
        std::vector<StyleParser2::tStateSelector> states;
        std::vector<StyleParser2::tAttrSelector> attributes;
        bool relation = false;
    };
    // What an error recovery throws away of the pending state.
    enum class eDiscard { Nothing, SimpleSelector, Selector, Declaration, Rule };

    // Actions; `here` is the position the action belongs to.
    void countLine(const char* here);
    void setType(const std::string& type) { m_current.type = type; }
    void setTypeArgument(const std::string& argument) { m_current.typeArgument = argument; }
    void setClass(const std::string& styleClass) { m_current.styleClass = styleClass; }
    void setId(const std::string& id) { m_current.id = id; }
    void setRelation(bool relation) { m_current.relation = relation; }
    void addAttributeSelector(const std::string& name, int rule, const std::string& value);
    void addStateSelector(bool negated, const std::string& name);
    bool closeSimpleSelector();
    void closeSelector();
    Selector convertSelector();
    GP::Identifier identifier(const std::string& text);
    void setPendingName(const std::string& name) { m_pendingName = name; }
    void setPendingValue(const StyleParser2::tPropertyValue& value) { m_pendingValue = value; }
    void addDeclaration();
    void closeStyle();
    StyleParser2::tPropertyValue textValue(const std::string& text, int unit);
    void defineConstant(const StyleParser2::tConstant& constant, const char* here);
    void importStyleSheet(const std::string& name, const char* here);
    StyleParser2::tPropertyValue constantValue(const std::string& name, const char* here);
    std::uint32_t makeColor(const std::vector<unsigned>& components, bool withAlpha, const char* here);

    // Error recovery: reports what was expected at errorAt, throws away what
    // `discard` names, then skips to the stop character outside comments
    // ('\n' stands for any line end). Gives the position to go on from.
    // Meeting giveUp (when not NUL) first ends the skip on it instead, and
    // the style block being parsed is dropped when it closes.
    const char* onError(const char* errorAt, const char* end, const std::string& what, char stop, bool consume,
                        eDiscard discard, char giveUp = '\0');
    void reportExpectation(const std::string& what, const char* at);
    void reportParseError(const std::string& message, const char* at);
    // False, with the error reported, for a name (a file's or a font family's)
    // longer than InputBudget::kStyleNameCharacters: nothing is done with it.
    bool acceptsName(const std::string& what, const std::string& name, const char* at);
    // False once the pending rule's selectors times its declarations pass
    // what the parser may still store: the rule is dropped whole at its end,
    // so what it collected is let go at once and nothing more is kept.
    bool keepsPending();
    // Lets the pending rule and its charged bytes go.
    void discardPendingRule();

    StyleParser2& m_parser;
    std::string m_source;
    std::unique_ptr<DETAIL::LineIndex> m_lines;
    SimpleSelectorParts m_current;
    std::vector<SimpleSelectorParts> m_chain;
    std::string m_pendingName;
    StyleParser2::tPropertyValue m_pendingValue;
    StyleParser2::tRule m_pendingRule;
    // What the pending rule holds, charged to the parser; its selectors and
    // declarations as written, kept or not.
    std::uint64_t m_pendingBytes = 0;
    std::uint64_t m_pendingSelectors = 0;
    std::uint64_t m_pendingDeclarations = 0;
    bool m_pendingTooMany = false;
    // The line index, charged to the parser while the grammar lives.
    std::uint64_t m_lineBytes = 0;
    // The pending rule is broken and is dropped, not added, when its block closes.
    bool m_dropRule = false;
    const char* m_here = nullptr;
    const char* m_colorAt = nullptr;
};

}  // namespace VM::VWL
