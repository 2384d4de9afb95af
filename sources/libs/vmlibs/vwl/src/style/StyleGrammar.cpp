// The rules of the style-sheet grammar, in parser combinators. This is the
// only translation unit that sees them: they take long to compile.
//
// No rule refers to itself, directly or through others, and every repetition
// is a loop, so the parse needs a fixed depth of stack whatever the text.
//
// Building the rules costs far more than parsing a small sheet, so built
// rules are kept in a pool and reused; their actions reach the grammar whose
// text is being parsed through the rules' active-grammar slot.

#include "style/StyleGrammar.h"

#include "vm/uia/InputBudget.h"

#include <boost/phoenix/bind/bind_function.hpp>
#include <boost/phoenix/bind/bind_member_function.hpp>
#include <boost/phoenix/operator.hpp>
#include <boost/spirit/include/qi.hpp>

#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>
#include <type_traits>
#include <utility>
#include <vector>

namespace VM::VWL {
namespace {

namespace qi = boost::spirit::qi;
namespace phx = boost::phoenix;
using Iterator = const char*;
using Value = StyleParser2::tPropertyValue;

// Sheet numbers feed sizes, margins, offsets and indices: kept within
// kStyleNumber they stay far from overflow in any sum with a window's sizes.
constexpr std::int32_t kNumberLimit = UIA::InputBudget::kStyleNumber;
Value intValue(std::int32_t number) { return {std::clamp(number, -kNumberLimit, kNumberLimit), Property::UnitNone}; }
Value floatValue(float number) {
    const float limit = static_cast<float>(kNumberLimit);
    return {std::isnan(number) ? 0.0f : std::clamp(number, -limit, limit), Property::UnitNone};
}
Value withUnit(Value value, int unit) {
    value.unit = static_cast<Property::eUnit>(unit);
    return value;
}
Value boolValue(bool flag) { return {flag, Property::UnitBool}; }
Value colorValue(std::uint32_t color) { return {color, Property::UnitColor}; }
std::uint32_t hexColor(unsigned value) { return 0xFF000000u | (value & 0x00FFFFFFu); }
StyleParser2::tConstant makeConstant(const std::string& name, const Value& value) { return {name, value}; }

// A literal describes itself by its own text, anything else by its tag (a
// rule's name, "sequence", "eoi", "symbols", "unsigned-integer").
std::string describe(const boost::spirit::info& what) {
    if (what.tag == "literal-char" || what.tag == "literal-string") {
        if (const auto* text = boost::get<boost::spirit::utf8_string>(&what.value))
            return *text;
    }
    return what.tag;
}

}  // namespace

struct StyleGrammar::Rules {
    using Rule = qi::rule<Iterator>;
    using TextRule = qi::rule<Iterator, std::string()>;
    using ValueRule = qi::rule<Iterator, Value()>;
    using ColorRule = qi::rule<Iterator, std::uint32_t()>;

    // A reference to the active-grammar slot: read when an action runs, not
    // when the rules are built.
    using ActiveGrammar = std::decay_t<decltype(phx::ref(std::declval<StyleGrammar*&>()))>;

    // The recovery of a rule that carries one (see StyleGrammar::onError).
    struct Recovery {
        ActiveGrammar grammar;
        char stop;
        bool consume;
        qi::error_handler_result result;
        eDiscard discard;
        char giveUp = '\0';  // see StyleGrammar::onError

        template <class Arguments, class Context>
        void operator()(Arguments& arguments, Context&, qi::error_handler_result& action) const {
            Iterator& position = boost::fusion::at_c<0>(arguments);
            const Iterator end = boost::fusion::at_c<1>(arguments);
            const Iterator errorAt = boost::fusion::at_c<2>(arguments);
            const boost::spirit::info& what = boost::fusion::at_c<3>(arguments);
            position = grammar()->onError(errorAt, end, describe(what), stop, consume, discard, giveUp);
            action = result;
        }
    };

    static void mark(StyleGrammar* grammar, const boost::iterator_range<Iterator>& here) {
        grammar->m_here = here.begin();
    }
    static void countLine(StyleGrammar* grammar) { grammar->countLine(grammar->m_here); }
    static void defineConstant(StyleGrammar* grammar, const StyleParser2::tConstant& constant) {
        grammar->defineConstant(constant, grammar->m_here);
    }
    static void importStyleSheet(StyleGrammar* grammar, const std::string& name) {
        grammar->importStyleSheet(name, grammar->m_here);
    }
    static Value constantValue(StyleGrammar* grammar, const std::string& name) {
        return grammar->constantValue(name, grammar->m_here);
    }
    static Value textValue(StyleGrammar* grammar, const std::string& text, int unit) {
        return grammar->textValue(text, unit);
    }
    static bool stopsReading(StyleGrammar* grammar) { return grammar->m_parser.stopsReading(); }
    // Apart from the other mark: line ends inside the colour move that one.
    static void markColor(StyleGrammar* grammar, const boost::iterator_range<Iterator>& here) {
        grammar->m_colorAt = here.begin();
    }
    static std::uint32_t makeColor(StyleGrammar* grammar, const std::vector<unsigned>& components, bool withAlpha) {
        return grammar->makeColor(components, withAlpha, grammar->m_colorAt);
    }

    Rules();
    // Rules no parse is using, or new ones; given back when the parse ends.
    static std::unique_ptr<Rules> take();
    static void giveBack(std::unique_ptr<Rules> rules);
    struct Idle {
        std::mutex mutex;
        std::vector<std::unique_ptr<Rules>> rules;
    };
    static Idle& idle();

    // The grammar whose text is being parsed with these rules; an import's parse
    // stands in for the importing one until it returns.
    StyleGrammar* m_active = nullptr;

    qi::symbols<char, int> attributeOperators;
    qi::symbols<char, int> units;

    Rule Mark, ColorMark, lineEnd, EOL, blank, lineComment, blockComment, quietBlockComment, WS, quietSpace;
    Rule comma, semicolon, openParen, closeParen;
    TextRule Identifier, identifierTail, ConstIdentifier, doubleQuoted, singleQuoted, QuotedString;
    TextRule typeName, typeArgument;
    Rule TypeSelector, StyleSelector, ElementSelector, Attribute, AttributeSelector, stateBody, StateSelector;
    Rule SimpleSelector, childRelation, descendantRelation, SelectorRelations, Selector, Selectors;
    qi::rule<Iterator, int()> unit;
    qi::rule<Iterator, std::int32_t()> integer;
    ValueRule NumericProperty, BoolProperty, URLProperty, ColorProperty, ConstantProperty, StringProperty, Property;
    TextRule URL;
    qi::rule<Iterator, std::vector<unsigned>()> colorComponents;
    ColorRule rgb, rgba, HexColor, Color;
    Rule Declaration, Properties, Style;
    qi::rule<Iterator, StyleParser2::tConstant()> constantBody;
    Rule Constant, Import, ATDeclaration, Statement, Unread, Stylesheet;
};

StyleGrammar::Rules::Rules() {
    using qi::_1;
    using qi::_2;
    using qi::_pass;
    using qi::_val;
    using qi::lit;
    using qi::standard::char_;
    using qi::standard::no_case;
    const ActiveGrammar g = phx::ref(m_active);

    attributeOperators.add("=", AttibuteSelector::Equal)("^=", AttibuteSelector::BeginsWith)(
        "$=", AttibuteSelector::EndsWith)("*=", AttibuteSelector::Contains)("!=", AttibuteSelector::NotEqual);
    units.add("px", Property::UnitPixels)("%", Property::UnitPercent);

    // Lexical rules.
    Mark = qi::raw[qi::eps][phx::bind(&Rules::mark, g, _1)];
    ColorMark = qi::raw[qi::eps][phx::bind(&Rules::markColor, g, _1)];
    lineEnd = lit("\r\n") | lit('\r') | lit('\n');
    EOL = (lineEnd >> Mark)[phx::bind(&Rules::countLine, g)];
    blank = lit(' ') | lit('\t');
    lineComment = lit("//") >> *(char_ - lineEnd);
    blockComment = lit("/*") >> *(EOL | (char_ - lineEnd - lit("*/"))) >> lit("*/");
    quietBlockComment = lit("/*") >> *(char_ - lit("*/")) >> lit("*/");
    WS = +(blank | lineComment | blockComment | EOL);
    quietSpace = +(blank | lineComment | quietBlockComment | lineEnd);
    comma = lit(',') >> -WS;
    semicolon = lit(';') >> -WS;
    openParen = lit('(') >> -WS;
    closeParen = -WS >> lit(')');
    Identifier = qi::raw[(char_('_') | char_("a-zA-Z")) >> *(char_("a-zA-Z0-9") | char_('_') | char_('-'))];
    identifierTail = qi::raw[*(char_("a-zA-Z0-9") | char_('_') | char_('-'))];
    ConstIdentifier = lit('$') > Identifier;
    doubleQuoted = qi::raw[*(char_ - lit('"') - lineEnd)];
    singleQuoted = qi::raw[*(char_ - lit('\'') - lineEnd)];
    QuotedString = (lit('"') > doubleQuoted > lit('"')) | (lit('\'') > singleQuoted > lit('\''));

    // Selectors.
    typeName = qi::standard::string("*") | Identifier;
    typeArgument = lit('<') > -WS > Identifier > -WS > lit('>');
    TypeSelector = typeName[phx::bind(&StyleGrammar::setType, g, _1)] >>
                   -typeArgument[phx::bind(&StyleGrammar::setTypeArgument, g, _1)];
    StyleSelector = lit('.') > identifierTail[phx::bind(&StyleGrammar::setClass, g, _1)];
    ElementSelector = lit('#') > identifierTail[phx::bind(&StyleGrammar::setId, g, _1)];
    Attribute = (Identifier > attributeOperators >
                 Identifier)[phx::bind(&StyleGrammar::addAttributeSelector, g, _1, _2, qi::_3)];
    AttributeSelector = lit('[') > -WS > Attribute > -WS > lit(']');
    stateBody = (qi::matches[lit('!')] > Identifier)[phx::bind(&StyleGrammar::addStateSelector, g, _1, _2)];
    StateSelector = !lit("::") >> (lit(':') > stateBody);
    SimpleSelector = TypeSelector >> -StyleSelector >> -ElementSelector >> *AttributeSelector >> *StateSelector;
    childRelation = &(-quietSpace >> lit("::")) >> -WS >> lit("::") >> -WS;
    descendantRelation = !(quietSpace >> (lit(',') | lit('{'))) >> WS;
    SelectorRelations = childRelation[phx::bind(&StyleGrammar::setRelation, g, true)] |
                        descendantRelation[phx::bind(&StyleGrammar::setRelation, g, false)];
    Selector = (SimpleSelector[_pass = phx::bind(&StyleGrammar::closeSimpleSelector, g)] % SelectorRelations) >> -WS;
    Selectors = Selector[phx::bind(&StyleGrammar::closeSelector, g)] % comma;

    // Values.
    unit = units | qi::attr(0);
    integer = &(qi::int_ >> -quietSpace >> unit >> -quietSpace >> (lit(';') | lit('}'))) >> qi::int_;
    NumericProperty = (integer[_val = phx::bind(&intValue, _1)] | qi::float_[_val = phx::bind(&floatValue, _1)]) >>
                      -WS >> unit[_val = phx::bind(&withUnit, _val, _1)];
    BoolProperty = lit("true")[_val = phx::bind(&boolValue, true)] | lit("false")[_val = phx::bind(&boolValue, false)];
    URL = no_case[lit("url")] > -WS > openParen > QuotedString > closeParen;
    URLProperty = URL[_val = phx::bind(&Rules::textValue, g, _1, int(Property::UnitURL))];
    colorComponents = (qi::uint_ >> -WS) % comma;
    rgba = (ColorMark >> (no_case[lit("rgba")] > -WS > openParen > colorComponents >
                          closeParen))[_val = phx::bind(&Rules::makeColor, g, _1, true)];
    rgb = (ColorMark >> (no_case[lit("rgb")] > -WS > openParen > colorComponents >
                         closeParen))[_val = phx::bind(&Rules::makeColor, g, _1, false)];
    HexColor = lit('#') > qi::hex[_val = phx::bind(&hexColor, _1)];
    Color = rgba | rgb | HexColor;
    ColorProperty = Color[_val = phx::bind(&colorValue, _1)];
    ConstantProperty = (Mark >> ConstIdentifier)[_val = phx::bind(&Rules::constantValue, g, _1)];
    StringProperty = Identifier[_val = phx::bind(&Rules::textValue, g, _1, int(Property::UnitWord))];
    Property = NumericProperty | BoolProperty | URLProperty | ColorProperty | ConstantProperty | StringProperty;

    // Statements.
    Declaration = Identifier[phx::bind(&StyleGrammar::setPendingName, g, _1)] > -WS > lit(':') > -WS >
                  (Property[phx::bind(&StyleGrammar::setPendingValue, g, _1)] >> -WS);
    Properties = Declaration[phx::bind(&StyleGrammar::addDeclaration, g)] % semicolon;
    Style = Selectors > -WS > lit('{') > -WS > -Properties > -lit(';') > -quietSpace > lit('}');
    constantBody = (ConstIdentifier > WS > Property)[_val = phx::bind(&makeConstant, _1, _2)];
    Constant = (lit("@define") > WS > constantBody > Mark)[phx::bind(&Rules::defineConstant, g, _1)];
    Import = (lit("@import") > WS > URL > Mark)[phx::bind(&Rules::importStyleSheet, g, _1)];
    ATDeclaration = (Import | Constant) > -WS > lit(';');
    Statement = Style[phx::bind(&StyleGrammar::closeStyle, g)] | ATDeclaration;
    // Once the parser stops reading (its budget spent), the rest of the text is
    // passed over. An alternative of its own: a statement's recovery leaves
    // the position where it ends, which a sequence around it would undo.
    Unread = qi::eps[_pass = phx::bind(&Rules::stopsReading, g)] >> qi::omit[+char_];
    Stylesheet = *(Unread | Statement | WS) > qi::eoi;

    // Names, as the "Expecting" messages give them.
    EOL.name("EOL");
    WS.name("WS");
    comma.name(",");
    semicolon.name(";");
    openParen.name("(");
    closeParen.name(")");
    Identifier.name("Identifier");
    ConstIdentifier.name("ConstIdentifier");
    doubleQuoted.name("String");
    singleQuoted.name("String");
    QuotedString.name("QuotedString");
    TypeSelector.name("TypeSelector");
    StyleSelector.name("StyleSelector");
    ElementSelector.name("ElementSelector");
    Attribute.name("Attribute");
    AttributeSelector.name("AttributeSelector");
    StateSelector.name("StateSelector");
    SimpleSelector.name("SimpleSelector");
    SelectorRelations.name("SelectorRelations");
    Selector.name("Selector");
    Selectors.name("Selectors");
    NumericProperty.name("NumericProperty");
    BoolProperty.name("BoolProperty");
    URL.name("URL");
    URLProperty.name("URLProperty");
    HexColor.name("HexColor");
    Color.name("Color");
    ColorProperty.name("ColorProperty");
    ConstantProperty.name("ConstantProperty");
    StringProperty.name("StringProperty");
    Property.name("Property");
    Declaration.name("Declaration");
    Properties.name("Properties");
    Style.name("Style");
    Constant.name("Constant");
    Import.name("Import");
    ATDeclaration.name("ATDeclaration");
    Statement.name("Statement");
    Stylesheet.name("Stylesheet");
    // Unnamed, reported as "unnamed-rule": the colour components, the
    // constant body, the state body, the type name and argument.

    // Recovery: the rule, its stop character, whether the stop is consumed,
    // and whether the rule is then taken as matched or run again.
    qi::on_error<qi::retry>(Identifier, Recovery{g, '\n', true, qi::retry, eDiscard::Nothing});
    // An attribute selector never runs on into its block: met before a "]",
    // the "{" ends the recovery there and the rule is dropped.
    qi::on_error<qi::accept>(AttributeSelector, Recovery{g, ']', true, qi::accept, eDiscard::Nothing, '{'});
    // A broken selector is skipped up to its block, which then goes with the
    // whole rule: skipping to the line end instead would leave the block
    // behind to be read as a second error, and it would eat the next rule.
    qi::on_error<qi::accept>(Selector, Recovery{g, '{', false, qi::accept, eDiscard::Rule});
    qi::on_error<qi::accept>(Declaration, Recovery{g, '}', false, qi::accept, eDiscard::Declaration});
    qi::on_error<qi::retry>(Style, Recovery{g, '}', true, qi::retry, eDiscard::Rule});
    qi::on_error<qi::retry>(Stylesheet, Recovery{g, '\n', true, qi::retry, eDiscard::Rule});
}

// Not a thread_local object: under MinGW the destructor of one can run after
// the thread's storage is gone, and a thread that has parsed then crashes as it ends.
StyleGrammar::Rules::Idle& StyleGrammar::Rules::idle() {
    static Idle idle;
    return idle;
}

std::unique_ptr<StyleGrammar::Rules> StyleGrammar::Rules::take() {
    {
        std::lock_guard<std::mutex> lock(idle().mutex);
        if (!idle().rules.empty()) {
            std::unique_ptr<Rules> rules = std::move(idle().rules.back());
            idle().rules.pop_back();
            return rules;
        }
    }
    // The rules refer to each other by address: built in place, never moved.
    return std::make_unique<Rules>();
}

void StyleGrammar::Rules::giveBack(std::unique_ptr<Rules> rules) {
    std::lock_guard<std::mutex> lock(idle().mutex);
    idle().rules.push_back(std::move(rules));
}

StyleGrammar::StyleGrammar(StyleParser2& parser, std::string source) : m_parser(parser), m_source(std::move(source)) {}

StyleGrammar::~StyleGrammar() {
    discardPendingRule();
    m_parser.releaseBytes(m_lineBytes);
}

bool StyleGrammar::parse(const char* begin, const char* end) {
    const std::uint64_t lineBytes = DETAIL::LineIndex::bytesFor(begin, end);
    if (!m_parser.holdBytes(lineBytes, 0))
        return false;
    m_lineBytes = lineBytes;
    m_lines = std::make_unique<DETAIL::LineIndex>(begin, end);
    m_here = begin;
    // An import's parse runs inside the importing one, on the same thread and the same rules.
    thread_local Rules* t_inUse = nullptr;
    std::unique_ptr<Rules> taken = t_inUse ? nullptr : Rules::take();
    Rules& rules = taken ? *taken : *t_inUse;
    // Put back on every way out: an import's parse returns to the importing one.
    struct Scope {
        Rules& rules;
        StyleGrammar* const outer;
        std::unique_ptr<Rules>& taken;
        ~Scope() {
            rules.m_active = outer;
            if (taken) {
                t_inUse = nullptr;
                Rules::giveBack(std::move(taken));
            }
        }
    } scope{rules, rules.m_active, taken};
    t_inUse = &rules;
    rules.m_active = this;
    Iterator position = begin;
    const bool matched = qi::parse(position, end, rules.Stylesheet);
    return matched && position == end;
}

}  // namespace VM::VWL
