#pragma once
// Turning the platform's key messages into key codes (KeyCode.h), and the
// modifier mask of the moment. User-interface thread only.

#include <cstdint>

namespace VM::UIA {

// Builds the process-wide key tables once; the characters of the layout are
// filled in by the first ensureKeyCharacters or translateKey.
void buildKeyTables();
// rebuildKeyCharacters unless the characters are in since buildKeyTables.
// The message loop calls it for a key message before translating it, so that
// the lookups cannot disturb a dead key that the user typed.
void ensureKeyCharacters();
// Fills the printable keys of the current keyboard layout in anew; called
// again whenever the input language changes.
void rebuildKeyCharacters();

// The code of a virtual key with the current modifiers or'ed in; keyData is
// the key message's lParam (scan code in bits 16 to 23, extended-key bit 24).
// positionKey receives the code of the physical key on a US keyboard, or
// KeyCode::None. With cache, a character looked up in the layout is kept.
std::uint32_t translateKey(std::uint32_t virtualKey, std::int64_t keyData, std::int32_t& positionKey, bool cache);

// Shift, Control, Alt and Caps Lock as they stand now; the Windows-key bit only
// together with one of them, so the Windows key alone gives 0.
std::uint32_t currentModifiers();

std::int32_t wheelDeltaPerNotch();

// Read by the widget toolkit when the focus moves to a text widget.
bool textInputFlag();
void setTextInputFlag(bool on);

}  // namespace VM::UIA
