/*
 * Builds and queries the tables that turn key messages into key codes. build fills a virtual-key
 * table, a pristine copy of it and a scan-code table of key positions. rebuildCharacters restores
 * the virtual-key table from that copy and fills in layout characters. translate reads the
 * virtual-key table and asks the layout callback about keys without an entry, optionally caching
 * the answer. It then adds the numpad flag and looks up the key's position by scan code.
 * modifiersOf turns a key state into a modifier mask.
 */
#include "window/KeyTables.h"

#include "vm/uia/EventCode.h"
#include "vm/uia/KeyCode.h"

namespace VM::UIA::DETAIL {

namespace {

namespace K = KeyCode;

// A numpad key shares its character's code and is told apart by NumpadFlag alone.
constexpr std::int32_t numpad(std::int32_t code) { return code | K::NumpadFlag; }

// Virtual keys as the platform numbers them.
constexpr std::uint32_t kVkReturn = 0x0D;
constexpr std::uint32_t kVkPrior = 0x21;
constexpr std::uint32_t kVkDown = 0x28;
constexpr std::uint32_t kVkInsert = 0x2D;
constexpr std::uint32_t kVkDelete = 0x2E;
constexpr std::uint32_t kVkNumpad0 = 0x60;
constexpr std::uint32_t kVkDivide = 0x6F;

void fillVirtualKeys(KeyTables::tTable& t) {
    t.fill(K::None);
    t[0x08] = K::Backspace;
    t[0x09] = K::Tab;
    t[0x0D] = K::Enter;
    t[0x1B] = K::Escape;
    // Virtual keys 0x21 to 0x28 take these eight codes in order, for example 0x24 gives Home.
    const std::int32_t navigation[] = {K::PageUp, K::PageDown, K::End, K::Home, K::Left, K::Up, K::Right, K::Down};
    for (int i = 0; i < 8; ++i)
        t[0x21 + i] = navigation[i];
    t[0x2D] = K::Insert;
    t[0x2E] = K::Delete;
    // 0x60 to 0x69 are the numpad digits, so 0x63 gives numpad('3').
    for (int i = 0; i < 10; ++i)
        t[0x60 + i] = numpad('0' + i);
    t[0x6A] = numpad('*');
    t[0x6B] = numpad('+');
    t[0x6D] = numpad('-');
    t[0x6E] = numpad(',');
    t[0x6F] = numpad('/');
    // F1 + i, so this relies on KeyCode's function keys being consecutive: 0x7B gives F12.
    for (int i = 0; i < 12; ++i)
        t[0x70 + i] = K::F1 + i;
    t[0x90] = K::NumLock;
}

// Key positions of a US keyboard; numpad keys sit at their scan code + 0x80.
void fillScanCodes(KeyTables::tTable& t) {
    t.fill(K::None);
    // Writes each character's own code to consecutive scan codes, so 0x10 gets 'Q' and 0x11 gets
    // 'W'.
    auto run = [&t](std::size_t first, const char* characters) {
        for (std::size_t i = 0; characters[i] != 0; ++i)
            t[first + i] = static_cast<unsigned char>(characters[i]);
    };
    t[0x01] = K::Escape;
    run(0x02, "1234567890-=");
    t[0x0E] = K::Backspace;
    t[0x0F] = K::Tab;
    run(0x10, "QWERTYUIOP[]");
    t[0x1C] = K::Enter;
    run(0x1E, "ASDFGHJKL;\"~");
    t[0x2B] = '\\';
    run(0x2C, "ZXCVBNM,./");
    t[0x39] = ' ';
    for (int i = 0; i < 10; ++i)
        t[0x3B + i] = K::F1 + i;
    t[0x47] = K::Home;
    t[0x48] = K::Up;
    t[0x49] = K::PageUp;
    t[0x4B] = K::Left;
    t[0x4D] = K::Right;
    t[0x4F] = K::End;
    t[0x50] = K::Down;
    t[0x51] = K::PageDown;
    t[0x52] = K::Insert;
    t[0x53] = K::Delete;
    t[0x57] = K::F1 + 10;
    t[0x58] = K::F1 + 11;
    t[0xB5] = numpad('/');
    t[0xB7] = numpad('*');
    t[0xC5] = K::NumLock;
    // The keypad block starts at 0xC7, which is scan code 0x47 plus 0x80; its 13 characters fill
    // 0xC7 to 0xD3 in order.
    const char* keypad = "789-456+1230,";
    for (std::size_t i = 0; keypad[i] != 0; ++i)
        t[0xC7 + i] = numpad(keypad[i]);
}

bool isNumpadKey(std::uint32_t virtualKey, std::uint32_t keyData) {
    const bool extended = (keyData & kExtendedKeyBit) != 0;
    // Enter counts as the numpad's key only when the extended bit is set.
    if (virtualKey == kVkReturn)
        return extended;
    // Numpad 0 through Divide are numpad keys whatever the extended bit says.
    if (virtualKey >= kVkNumpad0 && virtualKey <= kVkDivide)
        return true;
    // The navigation keys of the numpad (Num Lock off) are the non-extended ones.
    const bool navigation =
        (virtualKey >= kVkPrior && virtualKey <= kVkDown) || virtualKey == kVkInsert || virtualKey == kVkDelete;
    return navigation && !extended;
}

}  // namespace

// Count 1 and any negative count, such as -1 for a dead key, take units[0]; count 3 takes
// units[2].
char16_t keyCharacterUnit(int count, const char16_t* units) {
    if (count == 0)
        return 0;
    return count < 2 ? units[0] : units[count - 1];
}

void KeyTables::build() {
    fillVirtualKeys(m_virtualKeys);
    // The copy is taken before any layout character is added, so rebuildCharacters can restart
    // from it.
    m_pristineVirtualKeys = m_virtualKeys;
    fillScanCodes(m_scanCodes);
    m_built = true;
}

void KeyTables::rebuildCharacters(const std::function<std::int32_t(std::uint32_t virtualKey)>& character) {
    // Restoring first drops the characters of an earlier layout, including the ones translate
    // cached.
    m_virtualKeys = m_pristineVirtualKeys;
    for (std::uint32_t vk = 0; vk < kSize; ++vk) {
        // Keys with a fixed code keep it; only empty slots ask the layout.
        if (m_virtualKeys[vk] != K::None)
            continue;
        if (const std::int32_t c = character(vk))
            m_virtualKeys[vk] = c;
    }
}

std::int32_t KeyTables::translate(std::uint32_t virtualKey, std::uint32_t keyData, std::int32_t& positionKey,
                                  bool cache, const tLayoutCharacter& character) {
    const std::uint32_t scanCode = scanCodeOf(keyData);
    // Virtual keys of 256 and up have no slot and always ask the layout.
    std::int32_t code = virtualKey < kSize ? m_virtualKeys[virtualKey] : K::None;
    if (code == K::None) {
        code = character(virtualKey, scanCode);
        // A 0 answer is never stored, so that key asks the layout again on every message.
        if (code != 0 && cache && virtualKey < kSize)
            m_virtualKeys[virtualKey] = code;
    }
    const bool numpadKey = isNumpadKey(virtualKey, keyData);
    // ORing is harmless for table entries that already carry the flag, such as numpad('5').
    if (numpadKey)
        code |= K::NumpadFlag;
    // A crafted message may carry any scan code: a numpad one from 0x80 up has no position.
    const std::uint32_t index = numpadKey ? scanCode + 0x80 : scanCode;
    // Numpad keys are looked up at scan code + 0x80, so a numpad Home with scan code 0x47 reads
    // slot 0xC7; an index of 256 or more gives None.
    positionKey = index < kSize ? m_scanCodes[index] : K::None;
    return code;
}

KeyTables& keyTables() {
    static KeyTables tables;
    return tables;
}

// The mask is 0 unless shift, control, alt or caps lock is set, so the Windows key alone gives 0,
// while the Windows key with shift gives Shift | WindowsKey.
std::uint32_t modifiersOf(const KeyState& state, bool hostReadsAsyncAlt) {
    std::uint32_t mask = 0;
    if (state.shift)
        mask |= Modifiers::Shift;
    if (state.control)
        mask |= Modifiers::Control;
    if (state.alt)
        mask |= Modifiers::Alt;
    if (state.capsLockOn)
        mask |= Modifiers::CapsLock;
    if (mask == 0)
        return 0;
    if (state.windowsKey)
        mask |= Modifiers::WindowsKey;
    if (hostReadsAsyncAlt && state.altHeldAsync)
        mask |= Modifiers::Alt;
    return mask;
}

}  // namespace VM::UIA::DETAIL
