#pragma once
// A text value of a style sheet (a word, a URL): immutable, and shared by every
// value that names it, so a constant's uses and a rule's selectors hold one
// copy. The bytes it holds stay charged to the skin's meter while any holder
// lives.

#include "vm/uia/InputMeter.h"

#include <cstdint>
#include <memory>
#include <string>

namespace VM::VWL {

class StyleText {
public:
    // The empty text.
    StyleText();
    // Takes the text in; the charge (see bytesOf) goes with the last holder.
    StyleText(std::string text, UIA::MemoryCharge charge);
    // Uncharged: the program's own texts.
    explicit StyleText(std::string text) : StyleText(std::move(text), UIA::MemoryCharge()) {}

    const std::string& str() const { return m_held->text; }

    // What a text like this one holds once taken in: its shared block and,
    // past the small-string buffer, its characters.
    static std::uint64_t bytesOf(const std::string& text);

    friend bool operator==(const StyleText& a, const StyleText& b) { return a.str() == b.str(); }
    friend bool operator!=(const StyleText& a, const StyleText& b) { return !(a == b); }

private:
    struct Held {
        std::string text;
        UIA::MemoryCharge charge;
    };
    std::shared_ptr<const Held> m_held;
};

}  // namespace VM::VWL
