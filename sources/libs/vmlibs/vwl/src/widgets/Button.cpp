/*
 * Turns pane mouse events, timer ticks and key presses into the button's signals. handleMouse
 * sends each pane event code to one handler. The handlers share two flags: m_secondPress marks a
 * press that belongs to a double click, and m_hoverTimerRunning tells onTimer whether the button's
 * single timer is counting the hover delay or the auto-repeat. A press arms the timer with the
 * pane's first repeat delay. onTimer then emits repeated and re-arms with the repeat interval
 * while the button stays down; release and click stop it. handleKey maps an Enter key-down to
 * clicked or doubleClicked according to m_keyRole.
 */
#include "vm/vwl/Button.h"

#include "vm/uia/EventCode.h"
#include "vm/uia/KeyCode.h"
#include "vm/vwl/Pane.h"
#include "vm/vwl/PaneEventCode.h"

namespace VM::VWL {

namespace {

// The key code without modifier and keypad bits.
constexpr std::uint32_t kKeyCodeMask = 0x1FFFF;
// Only the top byte is kept. handleKey passes these bits on as the signal's modifiers, so Enter
// held with a modifier still matches Enter.
constexpr std::uint32_t kModifierMask = 0xFF000000;

// Indices of the pane's timing values.
constexpr int kFirstRepeatDelay = 0;
// Indices passed to timing(), which reads the value from the pane.
constexpr int kRepeatInterval = 1;

// Builds the signal record for a mouse gesture. first is 1 for every mouse-driven signal; only
// handleKey can clear it, on a key repeat. secondPress is 1 only for the press of a double click,
// or for a click that follows one.
ButtonImpl::tSignalData mouseData(const UIA::MouseEventData& event, bool secondPress) {
    ButtonImpl::tSignalData d;
    d.modifiers = event.modifiers;
    d.first = 1;
    d.secondPress = secondPress ? 1 : 0;
    return d;
}

}  // namespace

Button::~Button() = default;

// The identifier is built once, on the first call, and the same value is returned after that.
GP::Identifier Button::typeName() const {
    static const GP::Identifier name(std::string("Button"));
    return name;
}

// Uses shared_from_this, so the button must already be owned by a std::shared_ptr when init runs.
// The result is that same object, typed as Button.
std::shared_ptr<Button> Button::init(const std::string& text, const char* styleClass) {
    setRepaintOnHover(true);
    installTextPainter();
    markDirty(0);
    setStyleClass(styleClass);
    changeText(text);
    return std::static_pointer_cast<Button>(shared_from_this());
}

// With no pane both timing values are 0. A press then calls setTimer(0), the value onRelease uses
// to stop the timer, so no repeat starts.
std::int32_t Button::timing(int index) const { return pane() ? pane()->timing(index) : 0; }

// Codes not listed here are ignored. A right click hands the whole mouse record to its slot and
// emits none of the press or click signals.
void Button::handleMouse(std::int32_t code, const UIA::MouseEventData& event) {
    switch (code) {
    case UIA::EventCode::MouseEnter:
        onEntered();
        break;
    case UIA::EventCode::MouseLeave:
        onExited();
        break;
    case PaneEventCode::LeftPress:
        onPress(event);
        break;
    case PaneEventCode::LeftRelease:
        onRelease();
        break;
    case PaneEventCode::LeftClick:
        onClick(event);
        break;
    case PaneEventCode::RightClick:
        rightClicked(&event);
        break;
    case PaneEventCode::LeftDoubleClickPress:
        onDoubleClickPress(event);
        break;
    default:
        break;
    }
}

// A hover delay of 0 or less starts no timer, so entering alone never leads to hoverTimeout.
void Button::onEntered() {
    entered();
    if (m_hoverDelay > 0) {
        m_hoverTimerRunning = true;
        setTimer(m_hoverDelay);
    }
}

// Leaving stops a pending hover timer without emitting hoverTimeout, unlike cancelHover. The
// repeat timer is left running, so a button held while the mouse leaves keeps repeating.
void Button::onExited() {
    exited();
    m_secondPress = false;
    if (m_hoverTimerRunning) {
        m_hoverTimerRunning = false;
        setTimer(0);
    }
}

// cancelHover clears the hover flag before the timer is re-armed. Without that, the first tick
// after the press would be taken as the hover time-out and no repeat would start.
void Button::onPress(const UIA::MouseEventData& event) {
    m_secondPress = false;
    cancelHover();
    setTimer(timing(kFirstRepeatDelay));
    // The pane follows the press of a double click with the double-click
    // press, which signals it; one physical press gives one pressed.
    if (event.action == UIA::MouseAction::DoubleClick)
        return;
    const ButtonImpl::tSignalData d = mouseData(event, false);
    pressed(&d, event.position);
}

// The clicked or doubleClicked signal is emitted right at the second press, not at the release.
// m_secondPress stays set until a release, a click or leaving clears it.
void Button::onDoubleClickPress(const UIA::MouseEventData& event) {
    m_secondPress = true;
    cancelHover();
    setTimer(timing(kFirstRepeatDelay));
    const ButtonImpl::tSignalData d = mouseData(event, true);
    pressed(&d, event.position);
    // m_doubleClicks decides whether the second press counts as a double click or as a second
    // click marked with secondPress 1.
    if (m_doubleClicks)
        doubleClicked(&d);
    else
        clicked(&d);
}

// Stopping the timer here ends any auto-repeat. released is emitted for every release the pane
// reports, including one outside the button.
void Button::onRelease() {
    cancelHover();
    setTimer(0);
    m_secondPress = false;
    released();
}

// m_secondPress is read into the record before it is cleared, so this click carries the mark and
// the next one is plain.
void Button::onClick(const UIA::MouseEventData& event) {
    cancelHover();
    setTimer(0);
    const ButtonImpl::tSignalData d = mouseData(event, m_secondPress);
    m_secondPress = false;
    clicked(&d);
}

// Cutting the hover short still emits hoverTimeout, at once. The timer itself is left for the
// caller to re-arm or stop.
void Button::cancelHover() {
    if (!m_hoverTimerRunning)
        return;
    hoverTimeout();
    m_hoverTimerRunning = false;
}

// The one timer serves two roles, and the flag picks between them. The hover time-out fires once
// and is not re-armed; the repeat re-arms itself on every tick.
void Button::onTimer() {
    if (m_hoverTimerRunning) {
        m_hoverTimerRunning = false;
        hoverTimeout();
        return;
    }
    // The release may never come (another window took the capture): the
    // repeat ends when the button is no longer held down on this button.
    if (!isDown())
        return;
    repeated();
    // The next tick comes after the repeat interval, not the first delay. With a first delay of 5
    // ticks and an interval of 1, repeated comes on ticks 5, 6, 7 and so on.
    setTimer(timing(kRepeatInterval));
}

// Returns false for a key-up, a null record or any key other than Enter. Any Enter key-down is
// reported as handled, even with a role that emits nothing. The key code is compared after
// masking, so the keypad flag and modifiers do not stop the match.
bool Button::handleKey(std::int32_t code, const void* data) {
    if (code != UIA::EventCode::KeyDown || !data)
        return false;
    const auto& key = *static_cast<const UIA::KeyEventData*>(data);
    if ((key.key & kKeyCodeMask) != static_cast<std::uint32_t>(UIA::KeyCode::Enter))
        return false;
    ButtonImpl::tSignalData d;
    d.modifiers = key.key & kModifierMask;
    // A held key's auto-repeat arrives with firstPress false, which gives first 0.
    d.first = key.firstPress ? 1 : 0;
    if (m_keyRole == KeyClick)
        clicked(&d);
    else if (m_keyRole == KeyDoubleClick)
        doubleClicked(&d);
    return true;
}

}  // namespace VM::VWL
