#pragma once
// The key tables behind translateKey, as plain data: the virtual-key table with
// the characters of the current layout filled in, its pristine copy, and the
// scan-code table of key positions. What the layout and the keys' state say
// comes in from the platform through the function arguments.

#include <array>
#include <cstdint>
#include <functional>

namespace VM::UIA::DETAIL {

// The upper-case character that a virtual key gives without modifiers in the
// current layout, or 0 when it gives none.
using tLayoutCharacter = std::function<std::int32_t(std::uint32_t virtualKey, std::uint32_t scanCode)>;

// Which of the UTF-16 units that a layout produced for a key stands for it:
// the first for one unit or a dead key (count -1), else the last; 0 for none.
char16_t keyCharacterUnit(int count, const char16_t* units);

// Key-message data bits.
constexpr std::uint32_t kExtendedKeyBit = 1u << 24;
inline std::uint32_t scanCodeOf(std::uint32_t keyData) { return (keyData >> 16) & 0xFF; }

class KeyTables {
public:
    static constexpr std::size_t kSize = 256;
    using tTable = std::array<std::int32_t, kSize>;

    // Fills the three tables; the layout characters are added by rebuildCharacters.
    void build();
    bool isBuilt() const { return m_built; }

    // Back to the pristine virtual-key table, then every key without a code gets
    // the character the layout gives for it (looked up with the key's scan code).
    void rebuildCharacters(const std::function<std::int32_t(std::uint32_t virtualKey)>& character);

    // The code of a key message without modifiers, and its position key.
    std::int32_t translate(std::uint32_t virtualKey, std::uint32_t keyData, std::int32_t& positionKey, bool cache,
                           const tLayoutCharacter& character);

    const tTable& virtualKeys() const { return m_virtualKeys; }
    const tTable& scanCodes() const { return m_scanCodes; }

private:
    tTable m_virtualKeys{};
    tTable m_pristineVirtualKeys{};
    tTable m_scanCodes{};
    bool m_built = false;
};

// The process-wide tables.
KeyTables& keyTables();

// The state of the modifier keys at one moment.
struct KeyState {
    bool shift = false;
    bool control = false;
    bool alt = false;
    bool capsLockOn = false;
    bool windowsKey = false;    // either Windows key held
    bool altHeldAsync = false;  // VK_MENU down right now, for the host mode that reads it
};

// The modifier mask of a state; hostReadsAsyncAlt is host mode 8.
std::uint32_t modifiersOf(const KeyState& state, bool hostReadsAsyncAlt);

}  // namespace VM::UIA::DETAIL
