#include "vm/uia/Keyboard.h"

#include "window/KeyTables.h"
#include "vm/uia/AppModule.h"

#include <windows.h>

namespace VM::UIA {

namespace {

bool s_textInputFlag = false;
// Asking the layout about every key costs more than the rest of the start-up
// of the window layer, and no key is needed before the first frame: the
// characters are read when the first key comes.
bool s_charactersRead = false;

char16_t upperCase(char16_t unit) {
    // With a zero high word CharUpperW converts the one character in the low word.
    const LPWSTR upper = CharUpperW(reinterpret_cast<LPWSTR>(static_cast<ULONG_PTR>(unit)));
    return static_cast<char16_t>(reinterpret_cast<ULONG_PTR>(upper) & 0xFFFF);
}

// What the key gives in the current layout with no key held; an all-zero state
// keeps Shift, Control and the locks out of it.
std::int32_t layoutCharacter(std::uint32_t virtualKey, std::uint32_t scanCode) {
    BYTE state[256] = {};
    wchar_t units[10] = {};
    const int count = ToUnicode(virtualKey, scanCode, state, units, 10, 0);
    const char16_t unit = DETAIL::keyCharacterUnit(count, reinterpret_cast<const char16_t*>(units));
    return unit == 0 ? 0 : upperCase(unit);
}

}  // namespace

void buildKeyTables() {
    DETAIL::KeyTables& tables = DETAIL::keyTables();
    if (!tables.isBuilt())
        tables.build();
    s_charactersRead = false;
}

void ensureKeyCharacters() {
    if (!s_charactersRead)
        rebuildKeyCharacters();
}

void rebuildKeyCharacters() {
    DETAIL::keyTables().rebuildCharacters([](std::uint32_t virtualKey) {
        return layoutCharacter(virtualKey, MapVirtualKeyW(virtualKey, MAPVK_VK_TO_VSC));
    });
    // A dead key met above would still wait in the keyboard state; two spaces use it up.
    BYTE state[256] = {};
    wchar_t units[10];
    ToUnicode(VK_SPACE, 0x39, state, units, 10, 0);
    ToUnicode(VK_SPACE, 0x39, state, units, 10, 0);
    s_charactersRead = true;
}

std::uint32_t translateKey(std::uint32_t virtualKey, std::int64_t keyData, std::int32_t& positionKey, bool cache) {
    ensureKeyCharacters();
    const std::int32_t code = DETAIL::keyTables().translate(virtualKey, static_cast<std::uint32_t>(keyData),
                                                            positionKey, cache, layoutCharacter);
    return static_cast<std::uint32_t>(code) | currentModifiers();
}

std::uint32_t currentModifiers() {
    DETAIL::KeyState state;
    state.shift = GetKeyState(VK_SHIFT) < 0;
    state.control = GetKeyState(VK_CONTROL) < 0;
    state.alt = GetKeyState(VK_MENU) < 0;
    state.capsLockOn = (GetKeyState(VK_CAPITAL) & 1) != 0;
    state.windowsKey = GetKeyState(VK_LWIN) < 0 || GetKeyState(VK_RWIN) < 0;
    state.altHeldAsync = GetAsyncKeyState(VK_MENU) < 0;
    return DETAIL::modifiersOf(state, hostMode() == 8);
}

std::int32_t wheelDeltaPerNotch() { return WHEEL_DELTA; }

bool textInputFlag() { return s_textInputFlag; }
void setTextInputFlag(bool on) { s_textInputFlag = on; }

}  // namespace VM::UIA
