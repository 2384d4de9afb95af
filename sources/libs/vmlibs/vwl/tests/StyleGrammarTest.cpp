// The style-sheet language as tables: sheet texts and the rules and
// diagnostics they give.

#include "StyleTestSupport.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <thread>
#include <vector>

namespace VM::VWL {
namespace {

using Testing::DiagnosticsRecorder;
using Testing::parseError;
using Testing::renderRules;

// A table row: a sheet text and the rules it should give as renderRules writes them, rules joined
// by " | ", each as its selectors then "{ name=value }", and an empty string when no rule is kept.
// In the value tables, the letter before a value and the number after its slash set apart the
// kinds: i, f, b, c or a quoted text, and 0 bare, 1 px, 2 %, 3 boolean, 4 url, 5 word, 6 colour.
struct SheetCase {
    const char* sheet;
    const char* rules;
};

// Parses the sheet in a fresh StyleParser2 and renders its rules; complete, when given, receives
// what processString returned, so a caller that only wants the rules passes nothing.
std::string parsed(const std::string& sheet, bool* complete = nullptr) {
    StyleParser2 parser;
    const bool all = parser.processString(sheet.c_str());
    if (complete)
        *complete = all;
    return renderRules(parser.rules());
}

// Each sheet parses whole into its rules, and nothing is reported.
template <std::size_t N>
void expectCleanParses(const SheetCase (&cases)[N]) {
    // Each case gets its own DiagnosticsRecorder, made before the parse, so the parse's reports
    // land in it and no case's messages are counted against the next.
    for (const SheetCase& c : cases) {
        DiagnosticsRecorder diagnostics;
        bool complete = false;
        EXPECT_EQ(c.rules, parsed(c.sheet, &complete)) << c.sheet;
        EXPECT_TRUE(complete) << c.sheet;
        // The streamed front() is evaluated only when the expectation fails, that is when messages
        // is not empty, so it never reads an empty vector.
        EXPECT_TRUE(diagnostics.messages().empty()) << c.sheet << ": " << diagnostics.messages().front();
    }
}

// The cases show how selectors are normalised: spaces inside <> and around "::" drop out, an empty
// class ("Bar.") and an unknown state (":bogus") vanish without a report, states come out as
// ":!enabled:over" whatever their order, a state on an ancestor ("A:over B") is dropped, a
// repeated attribute with the same operator keeps the last value, and any line end or comment
// between simple selectors is one descendant space.
TEST(StyleGrammarTest, SelectorFormsGiveTheirRecords) {
    const SheetCase cases[] = {
        {"Bar { a: 1 }", "Bar { a=i1/0 }"},
        {"* { a: 1 }", "* { a=i1/0 }"},
        {"Foo<Bar> { a: 1 }", "Foo<Bar> { a=i1/0 }"},
        {"Foo< Bar > { a: 1 }", "Foo<Bar> { a=i1/0 }"},
        {"*<x>.c { a: 1 }", "*.c { a=i1/0 }"},
        {"*.FirmwareUpdaterMainWidget { a: 1 }", "*.FirmwareUpdaterMainWidget { a=i1/0 }"},
        {"*#id { a: 1 }", "*#id { a=i1/0 }"},
        {"Bar.1-x#-y { a: 1 }", "Bar.1-x#-y { a=i1/0 }"},
        {"Bar.{ a: 1 }", "Bar { a=i1/0 }"},
        {"Bar[ background=error ] { a: 1 }", "Bar[background=error] { a=i1/0 }"},
        {"Bar[a=b][c^=d][e$=f][g*=h][i!=j] { a: 1 }", "Bar[a=b][c^=d][e$=f][g*=h][i!=j] { a=i1/0 }"},
        {"Bar[a=b][a=c][a!=d] { a: 1 }", "Bar[a=c][a!=d] { a=i1/0 }"},
        {"*:down { a: 1 }", "*:down { a=i1/0 }"},
        {"Button#quit:!enabled:over { a: 1 }", "Button#quit:!enabled:over { a=i1/0 }"},
        {"Button:bogus { a: 1 }", "Button { a=i1/0 }"},
        {"Bar#a::Label.b Item:over:!enabled { a: 1 }", "Bar#a :: Label.b Item:!enabled:over { a=i1/0 }"},
        {"A::B { a: 1 }", "A :: B { a=i1/0 }"},
        {"A :: B { a: 1 }", "A :: B { a=i1/0 }"},
        {"A\n::\nB { a: 1 }", "A :: B { a=i1/0 }"},
        {"A B { a: 1 }", "A B { a=i1/0 }"},
        {"A /* c */ B { a: 1 }", "A B { a=i1/0 }"},
        {"A\nB { a: 1 }", "A B { a=i1/0 }"},
        {"A:over B { a: 1 }", "A B { a=i1/0 }"},
        {"A , B\n,C{ a: 1 }", "A, B, C { a=i1/0 }"},
        {"Button#q:!enabled,\nButton#r { a: 1 }", "Button#q:!enabled, Button#r { a=i1/0 }"},
    };
    expectCleanParses(cases);
}

// Everything after the last space belongs to Item, the selector itself. Ancestors are stored
// nearest first: Label, reached by a space, has relation false; Bar, followed by "::", has
// relation true. The states are checked only by index.
TEST(StyleGrammarTest, StatesAndRelationsLandOnTheRightSimpleSelectors) {
    StyleParser2 parser;
    ASSERT_TRUE(parser.processString("Bar#a::Label.b Item:over:!enabled { x: 1 }"));
    ASSERT_EQ(1u, parser.rules().size());
    const Selector& selector = parser.rules()[0].selectors.at(0);
    EXPECT_EQ("Item", selector.type.str());
    EXPECT_EQ(1, selector.states[3]);
    EXPECT_EQ(0, selector.states[0]);
    ASSERT_EQ(2u, selector.ancestors.size());
    EXPECT_EQ("Label", selector.ancestors.front().type.str());
    EXPECT_EQ("b", selector.ancestors.front().styleClass.str());
    EXPECT_FALSE(selector.ancestors.front().relation);
    EXPECT_EQ("Bar", selector.ancestors.back().type.str());
    EXPECT_EQ("a", selector.ancestors.back().id.str());
    EXPECT_TRUE(selector.ancestors.back().relation);
    // A sheet parsed from a string names its source "(StyleParser2::processString)".
    EXPECT_EQ("(StyleParser2::processString)", selector.source.str());
}

// A number without a dot or exponent stays an integer, so "1e1" is a float. Values are clamped to
// plus or minus 1048576, floats printed to six digits. Only lowercase true and false are booleans.
// rgb() gives alpha FF; rgba's fourth number is the top byte; rgb(300,0,0) keeps 300 mod 256 = 44,
// hex 2C. A hex colour is read as one number ("#fff" gives 000FFF, twelve digits with leading
// zeros the same) and its alpha is always FF.
TEST(StyleGrammarTest, ValueFormsGiveTheirKindAndUnit) {
    const SheetCase cases[] = {
        {"x { a: 10; }", "x { a=i10/0 }"},
        {"x { a: 10 px}", "x { a=i10/1 }"},
        {"x { a: -7px }", "x { a=i-7/1 }"},
        {"x { a: +50% }", "x { a=i50/2 }"},
        {"x { a: 10.0 }", "x { a=f10/0 }"},
        {"x { a: 1e1 }", "x { a=f10/0 }"},
        {"x { a: 10.5px }", "x { a=f10.5/1 }"},
        {"x { a: .5 }", "x { a=f0.5/0 }"},
        {"x { a: 5. }", "x { a=f5/0 }"},
        {"x { a: 10 /* c */ }", "x { a=i10/0 }"},
        // Numbers beyond 2^20 are taken as 2^20; NaN as 0.
        {"x { a: 3000000000 }", "x { a=f1.04858e+06/0 }"},
        {"x { a: 2147483647 }", "x { a=i1048576/0 }"},
        {"x { a: -2147483648px }", "x { a=i-1048576/1 }"},
        {"x { a: 1048577 }", "x { a=i1048576/0 }"},
        {"x { a: 1048576 }", "x { a=i1048576/0 }"},
        {"x { a: -1e30 }", "x { a=f-1.04858e+06/0 }"},
        {"x { a: inf }", "x { a=f1.04858e+06/0 }"},
        {"x { a: NaN }", "x { a=f0/0 }"},
        {"x { a: true }", "x { a=b1/3 }"},
        {"x { a: false }", "x { a=b0/3 }"},
        {"x { a: True }", "x { a='True'/5 }"},
        {"x { a: url(\"a.png\") }", "x { a='a.png'/4 }"},
        {"x { a: URL( 'say \"hi\" // not a comment' ) }", "x { a='say \"hi\" // not a comment'/4 }"},
        {"x { a: url(\"it's\") }", "x { a='it's'/4 }"},
        {"x { a: center }", "x { a='center'/5 }"},
        {"x { a: x-1 }", "x { a='x-1'/5 }"},
        {"x { a: _u }", "x { a='_u'/5 }"},
        {"x { a: urgent }", "x { a='urgent'/5 }"},
        {"x { a: no }", "x { a='no'/5 }"},
        {"x { a: rgb(1, 2, 3) }", "x { a=c#FF010203/6 }"},
        {"x { a: RGB(1,2,3) }", "x { a=c#FF010203/6 }"},
        {"x { a: Rgba( 1 , 2 , 3 , 4 ) }", "x { a=c#04010203/6 }"},
        {"x { a: rgb( 300, 0, 0 ) }", "x { a=c#FF2C0000/6 }"},
        {"x { a: #ff0000 }", "x { a=c#FFFF0000/6 }"},
        {"x { a: #fff }", "x { a=c#FF000FFF/6 }"},
        {"x { a: #80ff0000 }", "x { a=c#FFFF0000/6 }"},
        {"x { a: #000000000fff }", "x { a=c#FF000FFF/6 }"},
        {"@define $c #ff0000;\nx { a: $c }", "x { a=c#FFFF0000/6 }"},
        {"@define $c 4px;\n@define $d $c;\nx { a: $d }", "x { a=i4/1 }"},
        {"x { a: 1; b: 2; }", "x { a=i1/0; b=i2/0 }"},
        {"x { }", ""},
        {"x { ; }", ""},
    };
    expectCleanParses(cases);
}

// Carriage return, CR LF and LF each end a line, and a "//" comment runs to the line end; inside a
// url's quotes "//" is text, as the value table shows.
TEST(StyleGrammarTest, CommentsAndEveryLineEndAreWhitespace) {
    const SheetCase cases[] = {
        {"// line\nA { a: 1 } // after\n", "A { a=i1/0 }"},
        {"/* block\n over lines */A{a:1}", "A { a=i1/0 }"},
        {"A { a: 1; /* b: 2; */ }", "A { a=i1/0 }"},
        {"A {\r\n a: 1;\r\n}\r\nB {\r b: 2;\r}\rC {\n c: 3;\n}\n", "A { a=i1/0 } | B { b=i2/0 } | C { c=i3/0 }"},
        {"Bar { background-color:rgb(32, 32, 32); /*margin:2; spacing:2;*/ }", "Bar { background-color=c#FF202020/6 }"},
    };
    // Unlike expectCleanParses, this loop leaves processString's result unchecked.
    for (const SheetCase& c : cases) {
        DiagnosticsRecorder diagnostics;
        EXPECT_EQ(c.rules, parsed(c.sheet)) << c.sheet;
        EXPECT_TRUE(diagnostics.messages().empty()) << c.sheet;
    }
}

// Two rules on one line share a number; a rule is numbered by the line of its first selector, so
// "D,\nE" takes D's line; and "\r\n" counts as one line end, since C and D differ by one.
TEST(StyleGrammarTest, RulesStartOnTheLineAfterALineEnd) {
    StyleParser2 parser;
    ASSERT_TRUE(parser.processString("A { a: 1 } B { b: 2 }\n\nC { c: 3 }\r\nD,\nE { d: 4 }"));
    std::vector<int> lines;
    for (const auto& rule : parser.rules())
        lines.push_back(rule.startLine);
    EXPECT_EQ((std::vector<int>{0, 0, 3, 4}), lines);
}

// Lines in errors count from 1 and are turned into full messages by parseError; rules is what
// survives recovery.
struct ErrorCase {
    const char* sheet;
    std::vector<std::pair<int, const char*>> errors;
    const char* rules;
};

// Every syntax error gives one diagnostic naming its own line; parsing goes
// on after it and keeps the rules around it.
TEST(StyleGrammarTest, EachSyntaxErrorIsReportedOnceAtItsLineAndParsingGoesOn) {
    // A bad token mostly drops its whole rule, but some errors keep it: a broken attribute
    // selector leaves the rule without that attribute, a bad colour leaves #00000000, an undefined
    // constant leaves 0, and a repeated @define keeps the first value. Units are lowercase only
    // ("10PX" fails) and rgba's alpha must be an integer. A report spanning lines names the line
    // where the value went wrong.
    const ErrorCase cases[] = {
        {"#id { a: 1 }\nB { b: 2 }", {{1, "Expecting statement, whitespace or eoi"}}, "B { b=i2/0 }"},
        {"Bar #x { a: 1 }\nB { b: 2 }", {{1, "Expecting selector relation operator or {"}}, "B { b=i2/0 }"},
        {"Button :down { a: 1 }", {{1, "Expecting selector relation operator or {"}}, ""},
        {"A { a: 1 }\nButton: down { a: 1 }\nB { b: 2 }", {{2, "Expecting Identifier"}}, "A { a=i1/0 } | B { b=i2/0 }"},
        {"x { a: 10PX }\nB { b: 2 }", {{1, "Expecting } or ;"}}, "B { b=i2/0 }"},
        {"x { a: infinite }", {{1, "Expecting } or ;"}}, ""},
        {"x { a: trueColor }", {{1, "Expecting } or ;"}}, ""},
        {"x { a: rgb(1,2,3,4) }", {{1, "invalid color declaration"}}, "x { a=c#00000000/6 }"},
        {"x {\n a: rgba(1,\n2,3) }", {{2, "invalid color declaration"}}, "x { a=c#00000000/6 }"},
        {"x { b: 1; a: rgba(255, 0, 0, 0.5) }", {{1, "Expecting )"}}, "x { b=i1/0 }"},
        {"x { a: #123456789; b: 1 }", {{1, "Expecting unsigned-integer"}}, ""},
        {"x { a: #; b: 1 }", {{1, "Expecting unsigned-integer"}}, ""},
        {"x { a: url('abc\n) }\nB { b: 2 }", {{1, "Expecting '"}}, "B { b=i2/0 }"},
        {"x { a: 1;; }\nB { b: 2 }", {{1, "Expecting } or ;"}}, "B { b=i2/0 }"},
        {"x { a: 'abc' }", {{1, "Expecting sequence"}}, ""},
        {"x { a: url(\"a.png)\n}\nB { b: 2 }", {{1, "Expecting \""}}, "B { b=i2/0 }"},
        {"x { a: url2; b: 1 }", {{1, "Expecting ("}}, ""},
        {"x { a: rgbx; b: 1 }", {{1, "Expecting ("}}, ""},
        {"x { a: url(a) }", {{1, "Expecting string"}}, ""},
        {"x { a: url('a' x) }", {{1, "Expecting )"}}, ""},
        {"x { a: rgb(x) }", {{1, "Expecting unnamed-rule"}}, ""},
        {"x { a: $ }", {{1, "Expecting Identifier"}}, ""},
        {"@import url(\"\xFF.txt\");\nB { b: 2 }", {{1, "Failed to import stylesheet \xFF.txt"}}, "B { b=i2/0 }"},
        {"x { a: -x }", {{1, "Expecting sequence"}}, ""},
        {"x { a: 1; b; c: 2; }\nB { b: 2 }", {{1, "Expecting :"}}, "x { a=i1/0 } | B { b=i2/0 }"},
        {"x { b 5; }\nB { b: 2 }", {{1, "Expecting :"}}, "B { b=i2/0 }"},
        {"x[ step = S0 ] { a: 1 }", {{1, "Expecting keyword"}}, "x { a=i1/0 }"},
        {"x[ step=S0 ] { a: 1 }", {}, "x[step=S0] { a=i1/0 }"},
        {"x[step=] { a: 1 }", {{1, "Expecting Identifier"}}, "x { a=i1/0 }"},
        {"x[ ] { a: 1 }", {{1, "Expecting attribute declaration"}}, "x { a=i1/0 }"},
        // An attribute selector stops at its block: the rule goes, with one
        // report, and the next rule stands.
        {"A[x=a { a: 1; } B[y=b] { b: 2; }", {{1, "Expecting ]"}}, "B[y=b] { b=i2/0 }"},
        {"C, A[x=a\n{ a: 1 }\nB { b: 2 }", {{2, "Expecting ]"}}, "B { b=i2/0 }"},
        {"A[x=a b /* { */ ] { a: 1 }", {{1, "Expecting ]"}}, "A[x=a] { a=i1/0 }"},
        // A value that is no identifier: each broken selector is reported once.
        {"A[x=1 { a: 1; } B[y=2] { b: 2; }",
         {{1, "Expecting Identifier"}, {1, "Expecting Identifier"}},
         "B { b=i2/0 }"},
        {"x[a=b { a: 1 }]\nB { b: 2 }",
         {{1, "Expecting ]"}, {1, "Expecting statement, whitespace or eoi"}},
         "B { b=i2/0 }"},
        {"A, B:, C { a: 1 }\nD { d: 2 }", {{1, "Expecting Identifier"}}, "D { d=i2/0 }"},
        {"Foo<> { a: 1 }\nB { b: 2 }", {{1, "Expecting Identifier"}}, "B { b=i2/0 }"},
        {"Foo<Bar { a: 1 }\nB { b: 2 }", {{1, "Expecting >"}}, "B { b=i2/0 }"},
        {"@define x 1;\nB { b: 2 }", {{1, "Expecting unnamed-rule"}}, "B { b=i2/0 }"},
        {"@define $ 1;\nB { b: 2 }", {{1, "Expecting Identifier"}}, "B { b=i2/0 }"},
        {"@define $x;\nB { b: 2 }", {{1, "Expecting WS"}}, "B { b=i2/0 }"},
        {"@define$x 1;\nB { b: 2 }", {{1, "Expecting WS"}}, "B { b=i2/0 }"},
        {"@define $x ;\nB { b: 2 }", {{1, "Expecting Property"}}, "B { b=i2/0 }"},
        {"@import x;\nB { b: 2 }", {{1, "Expecting URL"}}, "B { b=i2/0 }"},
        {"@import;\nB { b: 2 }", {{1, "Expecting WS"}}, "B { b=i2/0 }"},
        {"@define $x 1\nB { b: 2 }", {{2, "Expecting ;"}}, ""},
        {"A { a: 1 }\n@IMPORT url(\"a\");\nB { b: 2 }",
         {{2, "Expecting statement, whitespace or eoi"}},
         "A { a=i1/0 } | B { b=i2/0 }"},
        {"x { a: $u; b: 1 }", {{1, "use of undefined constant u"}}, "x { a=i0/0; b=i1/0 }"},
        {"@define $c 1;\n@define $c 2;\nx { a: $c }", {{2, "constant already defined"}}, "x { a=i1/0 }"},
        // An unclosed comment is reported where it opens, not where the text ends.
        {"A { a: 1 }\n/* open\n\n\n\n", {{2, "Expecting statement, whitespace or eoi"}}, "A { a=i1/0 }"},
        // A trailing comma does not move later reports down a line.
        {"A, \n{ a: 1 }\n\n#x { }\nB { b: 2 }",
         {{1, "Expecting selector relation operator or {"}, {4, "Expecting statement, whitespace or eoi"}},
         "B { b=i2/0 }"},
        // A block without its "}" is dropped; it does not join the next one.
        {"A { a: 1 \nB { b: 2 }\nC { c: 3 }", {{2, "Expecting } or ;"}}, "C { c=i3/0 }"},
        // The parts of a broken simple selector do not leak into the next.
        {"A.cls#id[k=v]:\n{ x: 1 }\nB { b: 2 }", {{1, "Expecting Identifier"}}, "B { b=i2/0 }"},
        {"A B.cls#id:\n{ x: 1 }\nC { c: 3 }", {{1, "Expecting Identifier"}}, "C { c=i3/0 }"},
        // Recovery skips to any line end the grammar accepts.
        {"#bad\rB { b: 2 }\rC { c: 3 }",
         {{1, "Expecting statement, whitespace or eoi"}},
         "B { b=i2/0 } | C { c=i3/0 }"},
        {"\r\r\n#bad\r\nB { b: 2 }\r#bad\rC { c: 3 }",
         {{3, "Expecting statement, whitespace or eoi"}, {5, "Expecting statement, whitespace or eoi"}},
         "B { b=i2/0 } | C { c=i3/0 }"},
        // Recovery skips comments, also a "}" inside one.
        {"x { a: 1 b /* } */ }\nB { b: 2 }", {{1, "Expecting } or ;"}}, "B { b=i2/0 }"},
        {"\xEF\xBB\xBF", {{1, "Expecting statement, whitespace or eoi"}}, ""},
    };
    for (const ErrorCase& c : cases) {
        DiagnosticsRecorder diagnostics;
        StyleParser2 parser;
        // processString returns true even when errors were reported, since parsing recovers and
        // goes on.
        EXPECT_TRUE(parser.processString(c.sheet)) << c.sheet;
        std::vector<std::string> expected;
        for (const auto& [line, message] : c.errors)
            expected.push_back(Testing::parseError(line, message));
        EXPECT_EQ(expected, diagnostics.messages()) << c.sheet;
        EXPECT_EQ(c.rules, renderRules(parser.rules())) << c.sheet;
        // parser.errors() holds each file's error lines; their total must equal the expected
        // reports, so every error is both reported and recorded once.
        std::size_t recorded = 0;
        for (const auto& [file, lines] : parser.errors())
            recorded += lines.size();
        EXPECT_EQ(c.errors.size(), recorded) << c.sheet;
    }
}

TEST(StyleGrammarTest, AMessageNamesItsLineAndIsNeverCut) {
    std::string sheet(11, '\n');
    sheet += "x { a: $" + std::string(2000, 'k') + "%d%s }";
    DiagnosticsRecorder diagnostics;
    StyleParser2 parser;
    parser.processString(sheet.c_str());
    ASSERT_EQ(2u, diagnostics.messages().size());
    EXPECT_EQ(parseError(12, "use of undefined constant " + std::string(2000, 'k')), diagnostics.messages()[0]);
    EXPECT_EQ(parseError(12, "Expecting } or ;"), diagnostics.messages()[1]);
}

// Huge or deeply nested texts cost an error, never the stack: run on a
// thread with the default stack, as a worker would.
TEST(StyleGrammarTest, MegabytesOfNestingOrOneLongSelectorGiveAnErrorNotAStackOverflow) {
    // Strings rather than pointers, so rows of several megabytes can be built at run time.
    struct BigCase {
        std::string sheet;
        std::vector<std::string> errors;
        std::string rules;
    };
    // 1 << 20 = 1 048 576 pairs of "A ", a 2 MiB selector far past the 256 simple selectors
    // allowed below; it is refused with one report and B still parses.
    const std::string manySelectors = [] {
        std::string text;
        for (int i = 0; i < 1 << 20; ++i)
            text += "A ";
        return text;
    }();
    const BigCase cases[] = {
        {std::string(4 << 20, '('), {parseError(1, "Expecting statement, whitespace or eoi")}, ""},
        {"A { a: " + std::string(4 << 20, '(') + " }\nB { b: 2 }",
         {parseError(1, "Expecting sequence")},
         "B { b=i2/0 }"},
        {std::string(4 << 20, '[') + "\nB { b: 2 }",
         {parseError(1, "Expecting statement, whitespace or eoi")},
         "B { b=i2/0 }"},
        {manySelectors + "{ a: 1 }\nB { b: 2 }",
         {parseError(1, "Expecting selector relation operator or {")},
         "B { b=i2/0 }"},
        {"A" + std::string(4 << 20, 'a') + " { }\nB { b: 2 }", {}, "B { b=i2/0 }"},
        {"/*" + std::string(4 << 20, '*'), {parseError(1, "Expecting statement, whitespace or eoi")}, ""},
    };
    for (const BigCase& c : cases) {
        DiagnosticsRecorder diagnostics;
        std::string rules;
        // The parse runs on a new thread so it has a default-sized stack; rules is captured by
        // reference and read only after join, and the recorder on the test's thread still receives
        // the worker's reports.
        std::thread worker([&] {
            StyleParser2 parser;
            parser.processString(c.sheet.c_str());
            rules = renderRules(parser.rules());
        });
        worker.join();
        EXPECT_EQ(c.errors, diagnostics.messages()) << c.sheet.substr(0, 20);
        EXPECT_EQ(c.rules, rules) << c.sheet.substr(0, 20);
    }
}

// The largest count that parses without a report, beside the 1 048 576 selectors refused above.
TEST(StyleGrammarTest, ASelectorMayHoldUpTo256SimpleSelectors) {
    std::string longest;
    for (int i = 0; i < 256; ++i)
        longest += "A ";
    DiagnosticsRecorder diagnostics;
    StyleParser2 parser;
    EXPECT_TRUE(parser.processString((longest + "{ a: 1 }").c_str()));
    ASSERT_EQ(1u, parser.rules().size());
    // The last of the 256 simple selectors is the selector itself, so 255 remain as ancestors.
    EXPECT_EQ(255u, parser.rules()[0].selectors.at(0).ancestors.size());
    EXPECT_TRUE(diagnostics.messages().empty());
}

}  // namespace
}  // namespace VM::VWL
