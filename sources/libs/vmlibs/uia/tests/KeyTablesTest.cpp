/*
 * Tests KeyTables, which turns a key message's virtual key and key data into a character code and
 * a position, against a FakeLayout so that no real keyboard layout is read. Tables builds the
 * fixed table, fills the characters from a US-like fake, and then zeroes the fake's lookup count,
 * so each test counts only its own layout queries. translate passes the cache flag and a
 * two-argument lookup; rebuildCharacters takes a one-argument lookup. keyCharacterUnit and
 * modifiersOf are tested on their own as free functions.
 */
#include "../src/window/KeyTables.h"

#include "vm/uia/KeyCode.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>

namespace {

using VM::UIA::DETAIL::keyCharacterUnit;
using VM::UIA::DETAIL::KeyState;
using VM::UIA::DETAIL::KeyTables;
using VM::UIA::DETAIL::modifiersOf;
namespace K = VM::UIA::KeyCode;

// Bit 24 of the key data marks an extended key, such as the arrow block or the numpad Enter.
constexpr std::uint32_t kExtended = 1u << 24;
std::uint32_t keyData(std::uint32_t scanCode, bool extended = false) {
    // Packs key data as Win32 key messages lay it out: the scan code from bit 16, the extended
    // flag in bit 24 and a repeat count of 1. For example, 'Q' with scan code 0x10 gives
    // 0x00100001.
    return (scanCode << 16) | (extended ? kExtended : 0) | 1;
}

// A layout that knows only what is listed; every other key gives nothing.
struct FakeLayout {
    std::map<std::uint32_t, std::int32_t> characters;
    int lookups = 0;

    // The second argument is ignored; every call is counted, so tests can see when the tables
    // skipped the layout.
    std::int32_t operator()(std::uint32_t virtualKey, std::uint32_t) {
        ++lookups;
        const auto it = characters.find(virtualKey);
        return it == characters.end() ? 0 : it->second;
    }
};

// Only letters and digits, as their upper-case characters, plus space, 0xBA and 0xDE are known;
// every other key returns 0.
FakeLayout usLayout() {
    FakeLayout layout;
    for (std::uint32_t c = 'A'; c <= 'Z'; ++c)
        layout.characters[c] = static_cast<std::int32_t>(c);
    for (std::uint32_t c = '0'; c <= '9'; ++c)
        layout.characters[c] = static_cast<std::int32_t>(c);
    layout.characters[0x20] = ' ';
    layout.characters[0xBA] = ';';
    layout.characters[0xDE] = '\'';
    return layout;
}

struct Tables {
    KeyTables tables;
    FakeLayout layout = usLayout();

    Tables() {
        tables.build();
        tables.rebuildCharacters([this](std::uint32_t vk) { return layout(vk, 0); });
        // Building called the layout too; zeroing here makes lookup counts in tests start from
        // their own calls.
        layout.lookups = 0;
    }
    std::int32_t translate(std::uint32_t vk, std::uint32_t data, std::int32_t& position, bool cache = false) {
        return tables.translate(vk, data, position, cache,
                                [this](std::uint32_t v, std::uint32_t s) { return layout(v, s); });
    }
};

struct KeyCase {
    const char* name;
    std::uint32_t virtualKey;
    std::uint32_t scanCode;
    bool extended;
    std::int32_t code;
    std::int32_t position;
};

TEST(TranslateKey, CodesAndPositionsOfKeyMessages) {
    // Numpad keys carry bit 0x800000 in code and position. Numpad 8 has position 0x800038, that
    // bit plus '8' (0x38), whether Num Lock is on or off, so the position follows the physical key
    // while the code changes. The extended numpad Enter and the crafted scan codes still get a
    // code but report K::None as position.
    const KeyCase cases[] = {
        {"letter", 'Q', 0x10, false, 'Q', 'Q'},
        {"digit", '1', 0x02, false, '1', '1'},
        {"space", 0x20, 0x39, false, ' ', ' '},
        {"quote key reports the double quote position", 0xDE, 0x28, false, '\'', 0x22},
        {"Enter", 0x0D, 0x1C, false, K::Enter, K::Enter},
        {"numpad Enter", 0x0D, 0x1C, true, 0x800005, K::None},
        {"Escape", 0x1B, 0x01, false, K::Escape, K::Escape},
        {"Backspace", 0x08, 0x0E, false, K::Backspace, K::Backspace},
        {"arrow Up", 0x26, 0x48, true, K::Up, K::Up},
        {"numpad 8, Num Lock off", 0x26, 0x48, false, 0x80000E, 0x800038},
        {"numpad 8, Num Lock on", 0x68, 0x48, false, 0x800038, 0x800038},
        {"numpad 0, Num Lock off", 0x2D, 0x52, false, 0x800008, 0x800030},
        {"Insert", 0x2D, 0x52, true, K::Insert, K::Insert},
        {"numpad decimal, Num Lock on", 0x6E, 0x53, false, 0x80002C, 0x80002C},
        {"numpad decimal, Num Lock off", 0x2E, 0x53, false, 0x800009, 0x80002C},
        {"Delete", 0x2E, 0x53, true, K::Delete, K::Delete},
        {"numpad slash", 0x6F, 0x35, true, 0x80002F, 0x80002F},
        {"numpad star", 0x6A, 0x37, false, 0x80002A, 0x80002A},
        {"numpad minus", 0x6D, 0x4A, false, 0x80002D, 0x80002D},
        {"F1", 0x70, 0x3B, false, K::F1, K::F1},
        {"F11", 0x7A, 0x57, false, K::F1 + 10, K::F1 + 10},
        {"F12", 0x7B, 0x58, false, K::F12, K::F12},
        {"Num Lock", 0x90, 0x45, true, K::NumLock, K::None},
        {"Shift alone has no code", 0x10, 0x2A, false, 0, K::None},
        {"left Windows key has no code", 0x5B, 0x5B, true, 0, K::None},
        // A numpad key's position is at scan code + 0x80; crafted scan codes go past the table.
        {"numpad scan code 0x7F", 0x68, 0x7F, false, 0x800038, K::None},
        {"numpad scan code 0x80", 0x68, 0x80, false, 0x800038, K::None},
        {"numpad scan code 0xFF", 0x68, 0xFF, false, 0x800038, K::None},
        {"main-keyboard scan code 0xFF", 'Q', 0xFF, false, 'Q', K::None},
    };
    Tables t;
    for (const KeyCase& c : cases) {
        // Seeded with a value no case expects, so a translate that left the position unwritten
        // would fail.
        std::int32_t position = 12345;
        EXPECT_EQ(c.code, t.translate(c.virtualKey, keyData(c.scanCode, c.extended), position)) << c.name;
        EXPECT_EQ(c.position, position) << c.name;
    }
}

TEST(TranslateKey, TheQuoteKeysPositionDoesNotFollowTheLayout) {
    Tables t;
    t.layout.characters[0xDE] = 0xC4;  // a layout with an umlaut on that key
    t.tables.rebuildCharacters([&t](std::uint32_t vk) { return t.layout(vk, 0); });
    std::int32_t position = 0;
    EXPECT_EQ(0xC4, t.translate(0xDE, keyData(0x28), position));
    // The code follows the layout's 0xC4, but the position stays 0x22.
    EXPECT_EQ(0x22, position);
}

TEST(TranslateKey, AKeyWithoutEntryAsksTheLayoutAndCachesOnlyWhenAsked) {
    Tables t;
    std::int32_t position = 0;
    t.layout.characters[0xC0] = '`';  // not known when the tables were built

    EXPECT_EQ('`', t.translate(0xC0, keyData(0x29), position, false));
    // Without the cache flag the table entry stays K::None.
    EXPECT_EQ(K::None, t.tables.virtualKeys()[0xC0]);
    EXPECT_EQ('`', t.translate(0xC0, keyData(0x29), position, true));
    EXPECT_EQ('`', t.tables.virtualKeys()[0xC0]);
    // One layout query per uncached call: the first two calls each asked once.
    EXPECT_EQ(2, t.layout.lookups);
    EXPECT_EQ('`', t.translate(0xC0, keyData(0x29), position, false));
    EXPECT_EQ(2, t.layout.lookups) << "a cached key is not looked up again";

    // A key above the table is looked up every time and never stored.
    t.layout.characters[0x1F0] = 'X';
    // 0x1F0 is beyond the 256 keys the table covers, so even with the cache flag each call asks
    // the layout again, taking the count from 2 to 4.
    EXPECT_EQ('X', t.translate(0x1F0, keyData(0x2D), position, true));
    EXPECT_EQ('X', t.translate(0x1F0, keyData(0x2D), position, true));
    EXPECT_EQ(4, t.layout.lookups);
}

TEST(RebuildCharacters, StartsFromThePristineTableAndAsksOnlyForKeysWithoutCode) {
    Tables t;
    std::int32_t position = 0;
    t.layout.characters[0xC0] = '`';
    t.translate(0xC0, keyData(0x29), position, true);

    FakeLayout other;  // a layout with no characters at all
    std::uint32_t askedFixedKey = 0;
    // Records whether the rebuild asked about Backspace (0x08), F1 (0x70) or 0x60, three keys
    // whose codes are fixed.
    t.tables.rebuildCharacters([&](std::uint32_t vk) {
        if (vk == 0x08 || vk == 0x70 || vk == 0x60)
            askedFixedKey = vk;
        return other(vk, 0);
    });
    EXPECT_EQ(0u, askedFixedKey);
    EXPECT_EQ(K::None, t.tables.virtualKeys()[0xC0]) << "cached entries go with the old layout";
    EXPECT_EQ(K::None, t.tables.virtualKeys()['A']);
    EXPECT_EQ(K::Backspace, t.tables.virtualKeys()[0x08]);
    // 256 - 42 = 214 lookups, one for every key that has no fixed code.
    EXPECT_EQ(256 - 42, other.lookups) << "every key but the 42 with fixed codes";
}

TEST(KeyCharacterUnit, PicksTheUnitThatStandsForTheKey) {
    const char16_t units[] = {u'^', u'e', u'x'};
    // As the cases show, a count n from 1 to 3 picks unit n - 1, a negative count picks the first
    // unit as for a dead key, and 0 gives 0.
    EXPECT_EQ(0, keyCharacterUnit(0, units));
    EXPECT_EQ(u'^', keyCharacterUnit(1, units));
    EXPECT_EQ(u'^', keyCharacterUnit(-1, units)) << "dead key";
    EXPECT_EQ(u'e', keyCharacterUnit(2, units));
    EXPECT_EQ(u'x', keyCharacterUnit(3, units));
}

TEST(ModifiersOf, WindowsKeyOnlyWithAnotherModifierAndAsyncAltOnlyInItsHostMode) {
    struct Case {
        const char* name;
        KeyState state;
        bool hostReadsAsyncAlt;
        std::uint32_t mask;
    };
    auto state = [](bool shift, bool control, bool alt, bool caps, bool windows, bool asyncAlt) {
        KeyState s;
        s.shift = shift, s.control = control, s.alt = alt, s.capsLockOn = caps, s.windowsKey = windows;
        s.altHeldAsync = asyncAlt;
        return s;
    };
    // Shift, Control, Alt and Caps Lock give 0x10000000, 0x20000000, 0x40000000 and 0x02000000,
    // and all four sum to 0x72000000. The Windows key adds 0x01000000 only next to another
    // modifier. The async Alt adds the Alt bit only in host mode and only next to another
    // modifier.
    const Case cases[] = {
        {"nothing", state(false, false, false, false, false, false), false, 0},
        {"Shift", state(true, false, false, false, false, false), false, 0x10000000},
        {"Control", state(false, true, false, false, false, false), false, 0x20000000},
        {"Alt", state(false, false, true, false, false, false), false, 0x40000000},
        {"Caps Lock on", state(false, false, false, true, false, false), false, 0x02000000},
        {"all four", state(true, true, true, true, false, false), false, 0x72000000},
        {"Windows key alone", state(false, false, false, false, true, false), false, 0},
        {"Windows key with Control", state(false, true, false, false, true, false), false, 0x21000000},
        {"async Alt outside its host mode", state(true, false, false, false, false, true), false, 0x10000000},
        {"async Alt in its host mode", state(true, false, false, false, false, true), true, 0x50000000},
        {"async Alt alone in its host mode", state(false, false, false, false, false, true), true, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.mask, modifiersOf(c.state, c.hostReadsAsyncAlt)) << c.name;
}

}  // namespace
