// What reading a style sheet costs on this machine beside the work the skin's
// meter charges for it: for texts of several kinds (bytes alone, error
// recoveries, selectors, declarations, stored rules), the fastest of a few
// parses with the sheet's folding and ordering, in nanoseconds, and the units
// charged (InputBudget's weights, a unit meant as about a nanosecond). A ratio
// of units to nanoseconds under 1 is work the weights do not cover; its
// inverse, the nanoseconds a unit, is printed beside it.
// Not a test: run by hand, under Wine.

#include "CostliestUnit.h"
#include "vm/uia/InputBudget.h"
#include "vm/uia/InputMeter.h"
#include "vm/vwl/StyleParser2.h"
#include "vm/vwl/StyleSheet.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

using VM::VWL::StyleParser2;
using VM::VWL::StyleSheet;

constexpr int kRuns = 5;

std::shared_ptr<VM::UIA::InputMeter> unlimitedMeter() {
    const std::uint64_t all = std::numeric_limits<std::uint64_t>::max();
    return std::make_shared<VM::UIA::InputMeter>(all, all, all);
}

struct Measure {
    double nanoseconds = std::numeric_limits<double>::max();
    std::uint64_t units = 0;
};

// Parses the text charged to a meter without limits, then takes its rules
// into a sheet: the fastest of a few runs, and what the meter was charged.
Measure measure(const std::string& text) {
    Measure best;
    for (int i = 0; i < kRuns; ++i) {
        const auto meter = unlimitedMeter();
        const auto start = std::chrono::steady_clock::now();
        {
            StyleParser2 parser(nullptr, meter);
            parser.processString(text.c_str());
            StyleSheet sheet(nullptr);
            sheet.applyParsed(parser);
        }
        const std::chrono::duration<double, std::nano> took = std::chrono::steady_clock::now() - start;
        best.nanoseconds = std::min(best.nanoseconds, took.count());
        best.units = meter->workDone();
    }
    return best;
}

std::string repeated(const std::string& unit, std::size_t bytes) {
    std::string text;
    while (text.size() + unit.size() <= bytes)
        text += unit;
    return text;
}

// Rules as a sheet writes them: ids, classes, states, ancestors, and values of every form.
std::string typicalRules(std::size_t bytes) {
    std::string text;
    for (int i = 0; text.size() < bytes; ++i) {
        const std::string n = std::to_string(i);
        text += "/* panel " + n + " */\n";
        text += "Bar#Panel" + n + " Label.caption" + n + ", Button#Action" + n + ":over:!down {\n";
        text += "    background-color: rgb(32, 64, " + std::to_string(i % 256) + ");\n";
        text += "    foreground-color: #A0B0C0;\n    font-size: 13px;\n    margin-left: " + n + ";\n";
        text += "    image: url(\"Bg_Panel_" + n + ".png\");\n    fixed: 6;\n    horizontal-alignment: center;\n}\n";
        text += "@define $colour" + n + " rgba(1, 2, 3, 4);\n";
    }
    return text;
}

// "<before>0<after><before>1<after>..." for so many numbers.
std::string numbered(int count, const std::string& before, const std::string& after) {
    std::string text;
    for (int i = 0; i < count; ++i)
        text += before + std::to_string(i) + after;
    return text;
}

// One rule of so many selectors and declarations.
std::string ruleOf(int selectors, int declarations) {
    return numbered(selectors - 1, "*#s", ",") + "*#z{" + numbered(declarations, "p", ":1;") + "}\n";
}

}  // namespace

int main() {
    const std::size_t size = VM::UIA::InputBudget::kStyleSheetBytes;
    const int errors = static_cast<int>(VM::UIA::InputBudget::kStyleErrorsRead) - 1;
    struct Kind {
        const char* name;
        std::string text;
    };
    const Kind kinds[] = {
        {"typical rules", typicalRules(size)},
        {"one comment", "/*" + std::string(size - 4, 'x') + "*/"},
        {"line comments", repeated("// a comment of a line\n", size)},
        {"blank lines", repeated(" \t\r\n", size)},
        {"a long word", "* { x: " + std::string(size - 10, 'w') + " }"},
        {"a long url", "* { x: url(\"" + std::string(size - 16, 'u') + "\") }"},
        {"numbers and comments", repeated("* { x: 1 /* c */ /* d */ ; y: 2.5 /**/ }\n", size)},
        {"selectors with spaces", repeated("A   B   C   D   E   F,\n", size - 10) + "Z { x: 1 }"},
        {"constants", repeated("@define $c1 #102030;\n", size)},
        {"one-line rules", repeated("*#a{x:1}\n", size)},
        {"stray characters", repeated("%\n", 2 * errors)},
        {"broken declarations", repeated("A { a: }\n", 9 * errors)},
        {"broken selectors", repeated("A > B { a: 1 }\n", 15 * errors)},
        {"broken values", repeated("A { a: trueX }\n", 14 * errors)},
        {"20000 x 1 in one rule", ruleOf(20000, 1)},
        {"1 x 20000 in one rule", ruleOf(1, 20000)},
        {"short selectors", repeated("a,", 2 * 19999) + "a{x:1}"},
        {"short declarations", "*{" + repeated("a:1;", 4 * 19999) + "}"},
        {"100 x 200 in one rule", ruleOf(100, 200)},
        {"200 x 100 in one rule", ruleOf(200, 100)},
    };
    CostliestUnit costliest;
    std::printf("%-24s %10s %12s %12s %7s %9s\n", "text", "bytes", "ns", "units", "ratio", "ns a unit");
    for (const Kind& kind : kinds) {
        const Measure taken = measure(kind.text);
        std::printf("%-24s %10zu %12.0f %12llu %7.2f %9.3f\n", kind.name, kind.text.size(), taken.nanoseconds,
                    static_cast<unsigned long long>(taken.units), static_cast<double>(taken.units) / taken.nanoseconds,
                    costliest.add(kind.name, taken.nanoseconds, static_cast<double>(taken.units)));
    }
    costliest.print();
    return 0;
}
