#pragma once
// Helpers of the style-language tests: a diagnostics recorder and a short
// text form of parsed rules, so that tables can say what a sheet gives.

#include "vm/vwl/Library.h"
#include "vm/vwl/StyleParser2.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace VM::VWL::Testing {

// Records every diagnostic broadcast while it lives.
class DiagnosticsRecorder {
public:
    DiagnosticsRecorder()
        : m_handle(addDiagnosticsListener([this](std::string message) { m_messages.push_back(std::move(message)); })) {}
    ~DiagnosticsRecorder() { removeDiagnosticsListener(m_handle); }
    DiagnosticsRecorder(const DiagnosticsRecorder&) = delete;
    DiagnosticsRecorder& operator=(const DiagnosticsRecorder&) = delete;

    const std::vector<std::string>& messages() const { return m_messages; }
    void clear() { m_messages.clear(); }

private:
    std::vector<std::string> m_messages;
    std::size_t m_handle;
};

// The diagnostic of a syntax error in a top-level text.
inline std::string parseError(int line, const std::string& message) {
    return "Stylesheet error: :" + std::to_string(line) + " - PARSER ERROR at line " + std::to_string(line) + ": " +
           message;
}

// One rule of so many selectors ("<prefix>s0, <prefix>s1" ...) and
// declarations ("p0: 1; p1: 1;" ...), on a line of its own.
inline std::string ruleOf(int selectors, int declarations, const std::string& prefix) {
    std::string text;
    for (int i = 0; i < selectors; ++i)
        text += (i ? ", " : "") + prefix + "s" + std::to_string(i);
    text += " {";
    for (int i = 0; i < declarations; ++i)
        text += " p" + std::to_string(i) + ": 1;";
    return text + " }\n";
}

// i10 int, f10.5 float, c#AARRGGBB colour, b1 bool, 'text' text, and the unit after a slash.
inline std::string renderValue(const StyleParser2::tPropertyValue& value) {
    char buffer[64];
    std::string text;
    switch (value.value.index()) {
    case 0:
        text = "empty";
        break;
    case 1: {
        const float number = std::get<float>(value.value);
        if (std::isnan(number))
            text = "fnan";
        else if (std::isinf(number))
            text = number > 0 ? "finf" : "f-inf";
        else {
            std::snprintf(buffer, sizeof buffer, "f%g", static_cast<double>(number));
            text = buffer;
        }
        break;
    }
    case 2:
        std::snprintf(buffer, sizeof buffer, "c#%08X", static_cast<unsigned>(std::get<std::uint32_t>(value.value)));
        text = buffer;
        break;
    case 3:
        text = "i" + std::to_string(std::get<std::int32_t>(value.value));
        break;
    case 4:
        text = std::get<bool>(value.value) ? "b1" : "b0";
        break;
    case 5:
        text = "'" + std::get<StyleText>(value.value).str() + "'";
        break;
    default:
        text = "kind" + std::to_string(value.value.index());
        break;
    }
    return text + "/" + std::to_string(value.unit);
}

inline std::string renderAttributes(const AttibuteSelector& attributes) {
    static const char* const operators[] = {"?", "?", "=", "^=", "$=", "*=", "!="};
    std::string text;
    for (const auto& [name, rules] : attributes.conditions()) {
        for (const auto& [rule, value] : rules)
            text += "[" + name.str() + operators[rule] + value + "]";
    }
    return text;
}

template <class tSimple>
std::string renderSimple(const tSimple& simple) {
    std::string text = simple.type.str().empty() ? "*" : simple.type.str();
    if (!simple.styleClass.str().empty())
        text += "." + simple.styleClass.str();
    if (!simple.id.str().empty())
        text += "#" + simple.id.str();
    return text + renderAttributes(simple.attributes);
}

// As written: farthest ancestor first, " :: " for a direct parent, " " for
// any ancestor; the subject's states in table order.
inline std::string renderSelector(const Selector& selector) {
    static const char* const states[] = {"enabled", "selected", "down", "over", "focus", "input", "dormant"};
    std::string text;
    for (auto ancestor = selector.ancestors.rbegin(); ancestor != selector.ancestors.rend(); ++ancestor)
        text += renderSimple(*ancestor) + (ancestor->relation ? " :: " : " ");
    text += renderSimple(selector);
    for (std::size_t i = 0; i < Selector::kStateCount; ++i) {
        if (selector.states[i] != Selector::Any)
            text += std::string(selector.states[i] == Selector::MustBeFalse ? ":!" : ":") + states[i];
    }
    return text;
}

// "A, B { x=i1/0; y=c#FF000000/6 }", rules joined by " | ".
inline std::string renderRules(const std::vector<StyleParser2::tRule>& rules) {
    std::string text;
    for (const StyleParser2::tRule& rule : rules) {
        if (!text.empty())
            text += " | ";
        for (std::size_t i = 0; i < rule.selectors.size(); ++i)
            text += (i ? ", " : "") + renderSelector(rule.selectors[i]);
        text += " {";
        for (std::size_t i = 0; i < rule.declarations.size(); ++i)
            text += (i ? "; " : " ") + rule.declarations[i].key.str() + "=" + renderValue(rule.declarations[i].value);
        text += " }";
    }
    return text;
}

}  // namespace VM::VWL::Testing
