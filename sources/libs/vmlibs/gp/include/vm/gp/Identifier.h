#pragma once
// Interned strings: one process-wide entry per distinct text, so identifiers
// compare as pointers and hash as a field read.

#include <cstddef>
#include <cstdint>
#include <string>

namespace VM::GP {

namespace DETAIL {
// Immutable once published; lives until the identifier table is destroyed at exit.
struct IdentifierEntry {
    IdentifierEntry* next;
    const std::string text;
    const std::uint64_t hash;
};
}  // namespace DETAIL

class Identifier {
public:
    // Both intern the text: equal bytes (NUL included) give the same handle.
    Identifier(const char* chars, std::size_t length);
    explicit Identifier(const std::string& text);

    static Identifier empty();
    // True when an identifier of the text was made already: making another
    // holds nothing more.
    static bool isInterned(const char* chars, std::size_t length);

    const std::string& str() const { return m_entry->text; }
    // CityHash64 (version 1.1) of the text.
    std::uint64_t hash() const { return m_entry->hash; }
    // True when the whole text equals the NUL-terminated string; a text holding
    // a NUL never does.
    bool equals(const char* text) const;

    friend bool operator==(Identifier a, Identifier b) { return a.m_entry == b.m_entry; }
    friend bool operator!=(Identifier a, Identifier b) { return a.m_entry != b.m_entry; }

private:
    const DETAIL::IdentifierEntry* m_entry;
};

}  // namespace VM::GP
