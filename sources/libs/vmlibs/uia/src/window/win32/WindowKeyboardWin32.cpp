// Keyboard messages of a window: key, text, dead-character and modifier events,
// and the accelerator steps (host mode 1 only).
#include "window/win32/WindowImplWin32.h"

#include "vm/gp/Text.h"
#include "vm/uia/AppModule.h"
#include "vm/uia/Application.h"
#include "vm/uia/EventCode.h"
#include "vm/uia/EventData.h"
#include "vm/uia/KeyCode.h"
#include "vm/uia/Keyboard.h"
#include "vm/uia/WindowBase.h"

#include <string>
#include <utility>

namespace VM::UIA::DETAIL {

namespace {

constexpr LPARAM kContextBit = 1 << 29;   // Alt held
constexpr LPARAM kPreviousBit = 1 << 30;  // key was down: auto-repeat

// Handled here when Alt is held with any key other than Alt itself, or for F10. Alt alone is left
// to default processing.
bool isSystemKeyForUs(WPARAM wParam, LPARAM lParam) {
    return ((lParam & kContextBit) && wParam != VK_MENU) || wParam == VK_F10;
}

bool isHighSurrogate(WPARAM unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool isLowSurrogate(WPARAM unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

}  // namespace

// A character beyond the Basic Multilingual Plane arrives as two messages, high
// surrogate first: the high one waits for its partner and the pair is one
// character. Empty while a high surrogate waits, and for a unit left unpaired.
std::string WindowImplWin32::characterText(WPARAM unit) {
    // Any waiting high surrogate is taken and cleared first, so a unit that does not complete it
    // drops it. For example, a high surrogate followed by 'a' yields just "a".
    const wchar_t high = std::exchange(m_highSurrogate, L'\0');
    if (isHighSurrogate(unit)) {
        m_highSurrogate = static_cast<wchar_t>(unit);
        return std::string();
    }
    if (isLowSurrogate(unit)) {
        // A low surrogate with no high surrogate before it yields nothing.
        if (high == L'\0')
            return std::string();
        const wchar_t pair[2] = {high, static_cast<wchar_t>(unit)};
        return GP::utf16ToUtf8(pair, 2);
    }
    const wchar_t text[1] = {static_cast<wchar_t>(unit)};
    return GP::utf16ToUtf8(text, 1);
}

LRESULT WindowImplWin32::onKeyboardMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    // When the owner's filter claims the message, no event is sent and default processing handles
    // it.
    if (m_owner && m_owner->filterKeyMessage(message, wParam, lParam))
        return defaultProc(message, wParam, lParam);
    switch (message) {
    case WM_SETFOCUS:
        sendEvent(EventCode::FocusIn, nullptr, false);
        break;
    case WM_KILLFOCUS:
        sendEvent(EventCode::FocusOut, nullptr, false);
        break;
    case WM_INPUTLANGCHANGE:
        rebuildKeyCharacters();
        break;
    case WM_KEYDOWN:
    case WM_IME_KEYDOWN:
        return onKeyDown(message, wParam, lParam);
    case WM_SYSKEYDOWN:
        // A system key-down changes the modifiers even when the key itself is not handled here, so
        // the check comes first.
        checkModifiers();
        if (isSystemKeyForUs(wParam, lParam))
            return onKeyDown(message, wParam, lParam);
        break;
    case WM_KEYUP:
    case WM_IME_KEYUP:
        return onKeyUp(message, wParam, lParam);
    case WM_SYSKEYUP:
        if (isSystemKeyForUs(wParam, lParam))
            return onKeyUp(message, wParam, lParam);
        // A system key-up that is not handled still updates the modifiers; one that is handled
        // gets its check inside onKeyUp.
        checkModifiers();
        break;
    case WM_CHAR:
    case WM_IME_CHAR:
    case WM_SYSCHAR:
        return onCharacter(message, wParam, lParam);
    case WM_DEADCHAR:
        // A zero unit is skipped, and a high surrogate waits for its partner before any event is
        // sent.
        if (wParam != 0) {
            std::string text = characterText(wParam);
            if (!text.empty())
                sendEvent(EventCode::DeadCharacter, &text, true);
        }
        break;
    default:
        break;
    }
    return defaultProc(message, wParam, lParam);
}

void WindowImplWin32::checkModifiers() {
    // ModifiersChanged is sent only on a change from the last sent set. acceleratorStep also reads
    // m_lastModifiers.
    const std::uint32_t modifiers = currentModifiers();
    if (modifiers == m_lastModifiers)
        return;
    m_lastModifiers = modifiers;
    ModifiersChangedData data;
    data.modifiers = static_cast<std::int32_t>(modifiers);
    sendEvent(EventCode::ModifiersChanged, &data, true);
}

LRESULT WindowImplWin32::onKeyDown(UINT message, WPARAM wParam, LPARAM lParam) {
    // The key-down of WM_SYSKEYDOWN comes after its own modifiers check.
    if (message != WM_SYSKEYDOWN)
        checkModifiers();
    std::int32_t position = KeyCode::None;
    const std::uint32_t code = translateKey(static_cast<std::uint32_t>(wParam), lParam, position, false);
    // Each key-down clears the saved code, so a stale code never reaches the character step.
    m_lastKeyCode = 0;
    bool handled = false;
    if (code != 0 || position != KeyCode::None) {
        KeyEventData data;
        data.key = code;
        data.positionKey = position;
        // Bit 30 is set on auto-repeat, so only the first press counts as firstPress.
        data.firstPress = (lParam & kPreviousBit) == 0;
        handled = sendEvent(EventCode::KeyDown, &data, true);
    }
    if (handled)
        return 0;
    const bool firstPress = (lParam & kPreviousBit) == 0;
    // Only host mode 1 keeps the code, and only for a first press of a plain or system key-down,
    // not an IME one. WM_CHAR can then match it against accelerators.
    if (hostMode() == 1 && firstPress && (message == WM_KEYDOWN || message == WM_SYSKEYDOWN))
        m_lastKeyCode = code;
    // System key-downs try accelerators only at their character step, through WM_SYSCHAR.
    if (message != WM_SYSKEYDOWN && acceleratorStep(false, m_lastKeyCode))
        return 0;
    return defaultProc(message, wParam, lParam);
}

LRESULT WindowImplWin32::onKeyUp(UINT message, WPARAM wParam, LPARAM lParam) {
    std::int32_t position = KeyCode::None;
    const std::uint32_t code = translateKey(static_cast<std::uint32_t>(wParam), lParam, position, true);
    bool handled = false;
    if (code != 0 || position != KeyCode::None) {
        KeyEventData data;
        data.key = code;
        data.positionKey = position;
        handled = sendEvent(EventCode::KeyUp, &data, true);
    }
    // Checked after KeyUp is sent, so the release of a modifier key is reported after its own key
    // event.
    checkModifiers();
    return handled ? 0 : defaultProc(message, wParam, lParam);
}

LRESULT WindowImplWin32::onCharacter(UINT message, WPARAM wParam, LPARAM lParam) {
    // Units below 0x20 bring no text input and go on to the accelerator step. For example, Ctrl+C
    // arrives as 0x03.
    if (message != WM_SYSCHAR && wParam >= 0x20) {
        std::string text = characterText(wParam);
        // A surrogate half still waiting, or left unpaired, is consumed without an event.
        if (text.empty() && (isHighSurrogate(wParam) || isLowSurrogate(wParam)))
            return 0;
        if (sendEvent(EventCode::TextInput, &text, true)) {
            // Text taken by the owner clears the saved code, so the same keystroke does not also
            // fire an accelerator.
            m_lastKeyCode = 0;
            return 0;
        }
    }
    const std::uint32_t code = m_lastKeyCode;
    m_lastKeyCode = 0;
    // Alt+character goes to default processing unless setHandleSystemCharacters turned handling
    // on.
    if (message == WM_SYSCHAR && !m_handleSystemCharacters)
        return defaultProc(message, wParam, lParam);
    if (acceleratorStep(true, code))
        return 0;
    return defaultProc(message, wParam, lParam);
}

bool WindowImplWin32::acceleratorStep(bool characterStep, std::uint32_t code) {
    if (hostMode() != 1 || code == 0)
        return false;
    // Control combinations match only at key-down. At that step only function keys or Control
    // combinations are tried. For example, Ctrl+S matches at key-down, while a plain letter can
    // match only at the character step.
    if (characterStep) {
        if (m_lastModifiers & Modifiers::Control)
            return false;
    } else if (!(code & KeyCode::FunctionKey) && !(m_lastModifiers & Modifiers::Control)) {
        return false;
    }
    Application* application = currentApplication();
    const std::int32_t id = application ? application->accelerators().lookup(code) : 0;
    // ZoomWindow is carried out directly, without a Command event to the owner.
    if (id == CommandId::ZoomWindow) {
        zoom();
        m_lastKeyCode = 0;
        return true;
    }
    // Ids below 1 mean no accelerator matched.
    if (id < 1)
        return false;
    CommandEventData command;
    command.commandId = id;
    if (!sendEvent(EventCode::Command, &command, true))
        return false;
    m_lastKeyCode = 0;
    return true;
}

}  // namespace VM::UIA::DETAIL
