// Crafted keyboard messages through the real window procedure.
#include "WindowTestSupport.h"

#include "vm/uia/EventCode.h"
#include "vm/uia/KeyCode.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace {

using WindowTest::Event;
using WindowTest::RecordingWindow;
using WindowTest::WindowFixture;
namespace EC = VM::UIA::EventCode;

using KeyMessages = WindowFixture;

// These are the Win32 key-message lParam flags: bit 24 for an extended key, bit 29 for the Alt
// context and bit 30 when the key was already down. Bit 31, the release transition, is written
// inline in the key-up case.
constexpr LPARAM kExtended = 1 << 24;
constexpr LPARAM kAltContext = 1 << 29;
constexpr LPARAM kRepeat = 1 << 30;
// Puts a repeat count of 1 in the low word and the scan code in bits 16 to 23, then ORs in the
// flags. For example, keyData(0x10) is 0x00100001 and keyData(0x48, kExtended) is 0x01480001.
LPARAM keyData(unsigned scanCode, LPARAM flags = 0) { return 1 | (static_cast<LPARAM>(scanCode) << 16) | flags; }

// Replaces the thread's whole keyboard state: every listed key is marked down, and Caps Lock is
// either toggled or not. Each call starts from all keys up, so holdKeys({}) releases everything
// and turns Caps Lock off.
void holdKeys(std::initializer_list<int> keys, bool capsLockOn = false) {
    BYTE state[256] = {};
    for (int vk : keys)
        state[vk] = 0x80;
    state[VK_CAPITAL] |= capsLockOn ? 0x01 : 0x00;  // toggled, not held
    SetKeyboardState(state);
}

// What one event should be: the code and, by kind, key and position, text or value.
struct Expected {
    std::int32_t code;
    std::uint32_t key = 0;
    std::int32_t position = 0;
    std::string text;
    // Only compared for ModifiersChanged, just as key and position are only compared for KeyDown
    // and KeyUp.
    std::int32_t value = 0;
    // Only compared for KeyDown. keyUp passes false, but that value is never checked.
    bool firstPress = true;
};
Expected keyDown(std::uint32_t key, std::int32_t position, bool firstPress = true) {
    return Expected{EC::KeyDown, key, position, "", 0, firstPress};
}
Expected keyUp(std::uint32_t key, std::int32_t position) { return Expected{EC::KeyUp, key, position, "", 0, false}; }
// Text is compared for every event, so every other helper leaves it empty.
Expected text(const std::string& t) { return Expected{EC::TextInput, 0, 0, t}; }
Expected dead(const std::string& t) { return Expected{EC::DeadCharacter, 0, 0, t}; }
Expected modifiers(std::int32_t mask) { return Expected{EC::ModifiersChanged, 0, 0, "", mask}; }

// The message, wParam and lParam go to the window unchanged. Expected lists the events in the
// order they must arrive. capsLockOn comes last so most cases can leave it out.
struct Case {
    const char* name;
    std::initializer_list<int> held;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    std::vector<Expected> expected;
    bool capsLockOn = false;
};

TEST_F(KeyMessages, EachMessageGivesItsEvents) {
    const int None = VM::UIA::KeyCode::None;
    // An empty expected list means none of the five recorded codes may appear, as with the Windows
    // key alone, Backspace and a system character. Both numpad 8 cases share scan code 0x48 and
    // the same position. Only the arrow, sent with the extended flag, gets the arrow's position.
    // Scan codes from 0x7F upward keep the key but give no position.
    const Case cases[] = {
        {"a letter", {}, WM_KEYDOWN, 'Q', keyData(0x10), {keyDown('Q', 'Q')}},
        {"auto-repeat", {}, WM_KEYDOWN, 'Q', keyData(0x10, kRepeat), {keyDown('Q', 'Q', false)}},
        {"key up", {}, WM_KEYUP, 'Q', keyData(0x10, kRepeat | (1 << 31)), {keyUp('Q', 'Q')}},
        {"numpad 8, Num Lock off", {}, WM_KEYDOWN, VK_UP, keyData(0x48), {keyDown(0x80000E, 0x800038)}},
        {"numpad 8, Num Lock on", {}, WM_KEYDOWN, VK_NUMPAD8, keyData(0x48), {keyDown(0x800038, 0x800038)}},
        {"arrow Up",
         {},
         WM_KEYDOWN,
         VK_UP,
         keyData(0x48, kExtended),
         {keyDown(VM::UIA::KeyCode::Up, VM::UIA::KeyCode::Up)}},
        {"numpad Enter", {}, WM_KEYDOWN, VK_RETURN, keyData(0x1C, kExtended), {keyDown(0x800005, None)}},
        {"numpad scan code 0x7F", {}, WM_KEYDOWN, VK_NUMPAD8, keyData(0x7F), {keyDown(0x800038, None)}},
        {"numpad scan code 0x80", {}, WM_KEYDOWN, VK_NUMPAD8, keyData(0x80), {keyDown(0x800038, None)}},
        {"numpad scan code 0xFF", {}, WM_KEYDOWN, VK_NUMPAD8, keyData(0xFF), {keyDown(0x800038, None)}},
        {"Shift alone",
         {VK_SHIFT},
         WM_KEYDOWN,
         VK_SHIFT,
         keyData(0x2A),
         {modifiers(0x10000000), keyDown(0x10000000, None)}},
        {"Windows key alone", {VK_LWIN}, WM_KEYDOWN, VK_LWIN, keyData(0x5B, kExtended), {}},
        {"Windows key with Control",
         {VK_CONTROL, VK_LWIN},
         WM_KEYDOWN,
         VK_LWIN,
         keyData(0x5B, kExtended),
         {modifiers(0x21000000), keyDown(0x21000000, None)}},
        {"Control+Q", {VK_CONTROL}, WM_KEYDOWN, 'Q', keyData(0x10), {modifiers(0x20000000), keyDown(0x20000051, 'Q')}},
        {"Caps Lock on", {}, WM_KEYDOWN, 'Q', keyData(0x10), {modifiers(0x02000000), keyDown(0x02000051, 'Q')}, true},
        {"Alt+F",
         {VK_MENU},
         WM_SYSKEYDOWN,
         'F',
         keyData(0x21, kAltContext),
         {modifiers(0x40000000), keyDown(0x40000046, 'F')}},
        {"Alt alone", {VK_MENU}, WM_SYSKEYDOWN, VK_MENU, keyData(0x38, kAltContext), {modifiers(0x40000000)}},
        {"F10", {}, WM_SYSKEYDOWN, VK_F10, keyData(0x44), {keyDown(0x1000A, 0x1000A)}},
        {"Alt+F released", {}, WM_SYSKEYUP, 'F', keyData(0x21, kAltContext), {keyUp('F', 'F')}},
        {"a character", {}, WM_CHAR, 'a', keyData(0x1E), {text("a")}},
        {"a character beyond ASCII", {}, WM_CHAR, 0xE9, keyData(0x1E), {text("\xC3\xA9")}},
        {"Backspace gives no text", {}, WM_CHAR, 0x08, keyData(0x0E), {}},
        {"a dead key", {}, WM_DEADCHAR, '^', keyData(0x07), {dead("^")}},
        {"a system character is no text", {}, WM_SYSCHAR, 'f', keyData(0x21, kAltContext), {}},
    };
    for (const Case& c : cases) {
        RecordingWindow* window = createHiddenWindow();
        // The state has to be in place before the synchronous send, because the reported modifiers
        // depend on it, as the Shift, Control and Caps Lock cases show.
        holdKeys(c.held, c.capsLockOn);
        const std::vector<Expected>& expected = c.expected;
        SendMessageW(window->hwnd(), c.message, c.wParam, c.lParam);
        // The keyboard is released right after the send, so the next case starts with no keys
        // held.
        holdKeys({});
        const std::vector<Event> got =
            window->eventsOf({EC::KeyDown, EC::KeyUp, EC::TextInput, EC::ModifiersChanged, EC::DeadCharacter});
        // Sizes are asserted first so that the indexing below stays in range, and the events that
        // did arrive are printed on a mismatch.
        ASSERT_EQ(expected.size(), got.size()) << c.name << ": " << WindowTest::describe(got);
        for (std::size_t i = 0; i < got.size(); ++i) {
            const Expected& e = expected[i];
            EXPECT_EQ(e.code, got[i].code) << c.name << " #" << i;
            if (e.code == EC::KeyDown || e.code == EC::KeyUp) {
                EXPECT_EQ(e.key, got[i].key.key) << c.name << " #" << i;
                EXPECT_EQ(e.position, got[i].key.positionKey) << c.name << " #" << i;
            }
            if (e.code == EC::KeyDown) {
                EXPECT_EQ(e.firstPress, got[i].key.firstPress) << c.name << " #" << i;
            }
            EXPECT_EQ(e.text, got[i].text) << c.name << " #" << i;
            if (e.code == EC::ModifiersChanged) {
                EXPECT_EQ(e.value, got[i].value) << c.name << " #" << i;
            }
        }
    }
}

// Characters beyond the Basic Multilingual Plane come as two units, one message
// each: the pair is one character, and a unit without its partner is no text.
TEST_F(KeyMessages, SurrogatePairsGiveOneCharacter) {
    // The expected texts are the UTF-8 forms of the two characters that the units below make up.
    const std::string grinning = "\xF0\x9F\x98\x80";  // U+1F600, D83D DE00
    const std::string clef = "\xF0\x9D\x84\x9E";      // U+1D11E, D834 DD1E
    // A high unit followed by anything other than a low unit is dropped. After two high units only
    // the later one pairs, and a letter after a lone high unit still passes as text.
    const struct {
        const char* name;
        std::vector<std::pair<UINT, WPARAM>> messages;
        std::vector<Expected> expected;
    } cases[] = {
        {"a pair", {{WM_CHAR, 0xD83D}, {WM_CHAR, 0xDE00}}, {text(grinning)}},
        {"two pairs",
         {{WM_CHAR, 0xD83D}, {WM_CHAR, 0xDE00}, {WM_CHAR, 0xD834}, {WM_CHAR, 0xDD1E}},
         {text(grinning), text(clef)}},
        {"a dead pair", {{WM_DEADCHAR, 0xD834}, {WM_DEADCHAR, 0xDD1E}}, {dead(clef)}},
        {"a low unit alone", {{WM_CHAR, 0xDE00}}, {}},
        {"a high unit alone", {{WM_CHAR, 0xD83D}}, {}},
        {"a high unit, then a letter", {{WM_CHAR, 0xD83D}, {WM_CHAR, 'a'}}, {text("a")}},
        {"two high units, then a low one", {{WM_CHAR, 0xD834}, {WM_CHAR, 0xD83D}, {WM_CHAR, 0xDE00}}, {text(grinning)}},
    };
    for (const auto& c : cases) {
        // Every failure inside this iteration is labelled with the case name.
        SCOPED_TRACE(c.name);
        // Each case gets its own window, so no earlier case has sent units to the window whose
        // results are read.
        RecordingWindow* window = createHiddenWindow();
        for (const auto& m : c.messages)
            SendMessageW(window->hwnd(), m.first, m.second, keyData(0x1E));
        const std::vector<Event> got = window->eventsOf({EC::TextInput, EC::DeadCharacter});
        ASSERT_EQ(c.expected.size(), got.size()) << WindowTest::describe(got);
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(c.expected[i].code, got[i].code) << i;
            EXPECT_EQ(c.expected[i].text, got[i].text) << i;
        }
    }
}

TEST_F(KeyMessages, AnUnhandledKeyGoesToTheApplicationAndAHandledOneStops) {
    RecordingWindow* window = createHiddenWindow();
    SendMessageW(window->hwnd(), WM_KEYDOWN, 'Q', keyData(0x10));
    // The key is not handled, so the application receives it as its first and only event.
    ASSERT_EQ(1u, application().events.size());
    EXPECT_EQ(EC::KeyDown, application().events[0].code);
    EXPECT_EQ(static_cast<std::uint32_t>('Q'), application().events[0].key.key);

    window->handledCodes = {EC::KeyDown};
    // A handled key returns 0 from the send and does not reach the application, so its count stays
    // at one.
    EXPECT_EQ(0, SendMessageW(window->hwnd(), WM_KEYDOWN, 'Q', keyData(0x10)));
    EXPECT_EQ(1u, application().events.size());
}

TEST_F(KeyMessages, AFilteringWindowHandsKeysToTheDefaultProcedureWithoutEvents) {
    class FilteringWindow : public RecordingWindow {
    public:
        // Returning true for WM_KEYDOWN hands that message to the default procedure without an
        // event, while WM_CHAR is not filtered and still yields text.
        bool filterKeyMessage(std::uint32_t message, std::uint64_t, std::int64_t) override {
            return message == WM_KEYDOWN;
        }
    };
    auto* window = new FilteringWindow;
    m_windows.push_back(window);
    window->create(VM::UIA::WindowParams{});
    SendMessageW(window->hwnd(), WM_KEYDOWN, 'Q', keyData(0x10));
    SendMessageW(window->hwnd(), WM_CHAR, 'q', keyData(0x10));
    const std::vector<Event> got = window->eventsOf({EC::KeyDown, EC::TextInput});
    // Only the character message produced an event; the filtered key-down produced none.
    ASSERT_EQ(1u, got.size());
    EXPECT_EQ(EC::TextInput, got[0].code);
}

}  // namespace
