// The key tables filled from the session's real layout (US, set by the test session).
#include "vm/uia/KeyCode.h"
#include "vm/uia/Keyboard.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

std::int64_t keyData(std::uint32_t scanCode, bool extended = false) {
    // Same layout as the key data in the table tests, widened to the 64-bit type translateKey
    // takes.
    return (static_cast<std::int64_t>(scanCode) << 16) | (extended ? 1 << 24 : 0) | 1;
}

TEST(KeyboardLayout, PrintableKeysAreTheUpperCaseCharactersOfTheUsLayout) {
    // Fills the tables from the layout the session really has.
    VM::UIA::buildKeyTables();
    struct Case {
        std::uint32_t virtualKey;
        std::uint32_t scanCode;
        std::uint32_t code;
        std::int32_t position;
    };
    // The grave key 0xC0 gives '`' as code but '~', its shifted US character, as position; the
    // quote key reports 0x22 as position; Enter gives 5 as both.
    const Case cases[] = {
        {'A', 0x1E, 'A', 'A'},  {'Z', 0x2C, 'Z', 'Z'},    {'7', 0x08, '7', '7'},  {0x20, 0x39, ' ', ' '},
        {0xBA, 0x27, ';', ';'}, {0xDE, 0x28, '\'', 0x22}, {0xC0, 0x29, '`', '~'}, {0xBD, 0x0C, '-', '-'},
        {0xBF, 0x35, '/', '/'}, {0xDC, 0x2B, '\\', '\\'}, {0x0D, 0x1C, 5, 5},     {0x68, 0x48, 0x800038, 0x800038},
    };
    ASSERT_EQ(0u, VM::UIA::currentModifiers()) << "no key may be held while the test runs";
    for (const Case& c : cases) {
        std::int32_t position = 0;
        EXPECT_EQ(c.code, VM::UIA::translateKey(c.virtualKey, keyData(c.scanCode), position, false))
            << std::hex << c.virtualKey;
        EXPECT_EQ(c.position, position) << std::hex << c.virtualKey;
    }
}

TEST(KeyboardLayout, RebuildingAfterALanguageChangeKeepsTheFixedCodes) {
    VM::UIA::buildKeyTables();
    // After a rebuild from the current layout, F1 keeps its fixed code and 'Q' still comes from
    // the layout.
    VM::UIA::rebuildKeyCharacters();
    std::int32_t position = 0;
    EXPECT_EQ(static_cast<std::uint32_t>(VM::UIA::KeyCode::F1),
              VM::UIA::translateKey(0x70, keyData(0x3B), position, false));
    EXPECT_EQ('Q', VM::UIA::translateKey('Q', keyData(0x10), position, false));
}

}  // namespace
