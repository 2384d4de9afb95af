// Mouse messages of a window: buttons with capture, moves with enter and
// leave, the wheel, the re-centred hidden cursor and raw relative motion.
#include "window/win32/WindowImplWin32.h"

#include "window/WindowScale.h"

#include "vm/uia/EventCode.h"
#include "vm/uia/EventData.h"
#include "vm/uia/Keyboard.h"

#include <windowsx.h>

#include <cmath>
#include <vector>

namespace VM::UIA::DETAIL {

namespace {

// Pairs one window message with the button and action it reports, so that a single table lookup
// replaces a switch over fifteen message codes.
struct ButtonMessage {
    UINT message;
    std::int32_t button;
    std::int32_t action;
};

// Client presses, double clicks and releases, plus non-client presses and releases. Non-client
// double clicks are not listed, so buttonOf returns null for them and they reach the default
// procedure untouched.
const ButtonMessage kButtons[] = {
    {WM_LBUTTONDOWN, MouseButton::Left, MouseAction::Press},
    {WM_RBUTTONDOWN, MouseButton::Right, MouseAction::Press},
    {WM_MBUTTONDOWN, MouseButton::Middle, MouseAction::Press},
    {WM_LBUTTONDBLCLK, MouseButton::Left, MouseAction::DoubleClick},
    {WM_RBUTTONDBLCLK, MouseButton::Right, MouseAction::DoubleClick},
    {WM_MBUTTONDBLCLK, MouseButton::Middle, MouseAction::DoubleClick},
    {WM_LBUTTONUP, MouseButton::Left, MouseAction::Release},
    {WM_RBUTTONUP, MouseButton::Right, MouseAction::Release},
    {WM_MBUTTONUP, MouseButton::Middle, MouseAction::Release},
    {WM_NCLBUTTONDOWN, MouseButton::Left, MouseAction::Press},
    {WM_NCRBUTTONDOWN, MouseButton::Right, MouseAction::Press},
    {WM_NCMBUTTONDOWN, MouseButton::Middle, MouseAction::Press},
    {WM_NCLBUTTONUP, MouseButton::Left, MouseAction::Release},
    {WM_NCRBUTTONUP, MouseButton::Right, MouseAction::Release},
    {WM_NCMBUTTONUP, MouseButton::Middle, MouseAction::Release},
};

// Scans the table linearly and returns the first entry whose message matches, or null when none
// does. Callers that dereference the result pass only messages that are in the table.
const ButtonMessage* buttonOf(UINT message) {
    for (const ButtonMessage& b : kButtons)
        if (b.message == message)
            return &b;
    return nullptr;
}

// Relies on the non-client mouse button messages having consecutive codes, from the left button
// down to the middle button double click.
bool isNonClient(UINT message) { return message >= WM_NCLBUTTONDOWN && message <= WM_NCMBUTTONDBLCLK; }

// Reads the keyboard modifiers at the moment the event is built. Button and action stay 0 for
// moves, enters and leaves.
MouseEventData mouseData(GP::Point position, std::int32_t button = 0, std::int32_t action = 0) {
    MouseEventData data;
    data.position = position;
    data.modifiers = currentModifiers();
    data.button = button;
    data.action = action;
    return data;
}

}  // namespace

// The message carries physical pixels, and dividing by dpiScale gives scaled units. For example, x
// = 301 at scale 1.5 gives 200.67, which rounds to 201. GET_X_LPARAM keeps the sign, so positions
// left of or above the client area stay negative while the mouse is captured.
GP::Point WindowImplWin32::mousePosition(LPARAM lParam) const {
    const float s = dpiScale();
    return GP::Point{std::lroundf(GET_X_LPARAM(lParam) / s), std::lroundf(GET_Y_LPARAM(lParam) / s)};
}

LRESULT WindowImplWin32::onMouseMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_MOUSEMOVE)
        return onMouseMove(wParam, lParam);
    if (message == WM_INPUT)
        return onRawInput(wParam, lParam);

    // Button messages go through capture bookkeeping before the event is sent. Anything not in the
    // table falls through to the switch below.
    if (const ButtonMessage* b = buttonOf(message)) {
        // Non-client messages carry screen coordinates, which are converted to client coordinates
        // but not divided by dpiScale. The default procedure runs whatever the handler does, so
        // title-bar dragging and sizing still work.
        if (isNonClient(message)) {
            if (m_forwardNonClientClicks) {
                POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
                ScreenToClient(m_hwnd, &p);
                MouseEventData data = mouseData(GP::Point{p.x, p.y}, b->button, b->action);
                sendEvent(EventCode::MouseButton, &data, false);
            }
            return defaultProc(message, wParam, lParam);
        }
        // Only a release that follows a press seen here clears the capture state. The offset reset
        // makes later moves report the true cursor position again.
        if (b->action == MouseAction::Release) {
            if (m_captured) {
                m_captured = false;
                if (GetCapture() == m_hwnd)
                    ReleaseCapture();
                m_relativeOffset = GP::Point{};
            }
        } else {
            // The window is raised before capture is taken, and only for a right press in the
            // client area.
            if (message == WM_RBUTTONDOWN && m_bringToTopOnRightClick)
                BringWindowToTop(m_hwnd);
            // Each press starts a drag from the real cursor position, with no recentring offset
            // left over from an earlier drag.
            m_relativeOffset = GP::Point{};
            // Capture keeps moves and the release coming after the cursor leaves the window. The
            // check skips a second SetCapture when another button goes down during a drag.
            if (GetCapture() != m_hwnd)
                SetCapture(m_hwnd);
            m_captured = true;
        }
        // The event is sent only after the capture state has changed. A handled event returns 0,
        // and otherwise the default procedure gets the message.
        MouseEventData data = mouseData(mousePosition(lParam), b->button, b->action);
        return sendEvent(EventCode::MouseButton, &data, false) ? 0 : defaultProc(message, wParam, lParam);
    }

    switch (message) {
    // The wheel message carries screen coordinates, so it is converted like the non-client case.
    // The signed delta goes in the button field, and action is 0 with Shift held and 1 otherwise.
    // For example, one notch up with Shift gives button 120 and action 0.
    case WM_MOUSEWHEEL: {
        POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        ScreenToClient(m_hwnd, &p);
        MouseEventData data = mouseData(GP::Point{p.x, p.y}, GET_WHEEL_DELTA_WPARAM(wParam));
        data.action = (data.modifiers & Modifiers::Shift) ? 0 : 1;
        return sendEvent(EventCode::MouseWheel, &data, false) ? 0 : defaultProc(message, wParam, lParam);
    }
    // Clearing the flag makes the next move send MouseEnter again and re-arm leave tracking.
    case WM_MOUSELEAVE: {
        m_mouseInside = false;
        MouseEventData data = mouseData(GP::Point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
        sendEvent(EventCode::MouseLeave, &data, false);
        break;
    }
    // lParam is the window that is gaining capture. The ReleaseCapture done on a button release
    // gives null here, so only capture taken by another window reports CaptureLost.
    case WM_CAPTURECHANGED:
        if (lParam != 0 && reinterpret_cast<HWND>(lParam) != m_hwnd) {
            m_captured = false;
            sendEvent(EventCode::CaptureLost, nullptr, false);
        }
        break;
    // Capture loss and focus loss are both reported without checking who holds capture. The
    // message then goes on to the default procedure.
    case WM_CANCELMODE:
        m_captured = false;
        sendEvent(EventCode::CaptureLost, nullptr, false);
        sendEvent(EventCode::FocusOut, nullptr, false);
        break;
    // Returning TRUE stops the default procedure from setting the class cursor over the one chosen
    // here. With no cursor set, the default behaviour applies.
    case WM_SETCURSOR:
        if (m_cursor) {
            SetCursor(m_cursor);
            return TRUE;
        }
        break;
    // A click on a child window reaches this window only as a notification with no usable
    // position, so (-1, -1) is sent. Only presses are forwarded, and each of the three has a table
    // entry.
    case WM_PARENTNOTIFY:
        if (m_forwardNonClientClicks) {
            const UINT event = LOWORD(wParam);
            if (event == WM_LBUTTONDOWN || event == WM_RBUTTONDOWN || event == WM_MBUTTONDOWN) {
                MouseEventData data = mouseData(GP::Point{-1, -1}, buttonOf(event)->button, MouseAction::Press);
                sendEvent(EventCode::MouseButton, &data, false);
            }
        }
        break;
    default:
        break;
    }
    return defaultProc(message, wParam, lParam);
}

// The stored position is the unshifted one, which raw input reports. Moves report it plus the
// offset that recentring has accumulated.
LRESULT WindowImplWin32::onMouseMove(WPARAM wParam, LPARAM lParam) {
    m_lastMousePosition = mousePosition(lParam);
    const GP::Point position{m_lastMousePosition.x + m_relativeOffset.x, m_lastMousePosition.y + m_relativeOffset.y};
    if (m_captured) {
        // A hidden cursor held at the edge of the screen goes back to the centre,
        // and the moves go on counting from where they were.
        POINT cursor{};
        GetCursorPos(&cursor);
        // The virtual screen spans every monitor, so left and top may be negative. atEdge holds
        // within one pixel of any side.
        const int left = GetSystemMetrics(SM_XVIRTUALSCREEN), top = GetSystemMetrics(SM_YVIRTUALSCREEN);
        const int width = GetSystemMetrics(SM_CXVIRTUALSCREEN), height = GetSystemMetrics(SM_CYVIRTUALSCREEN);
        const bool atEdge =
            cursor.x - left <= 1 || cursor.y - top <= 1 || cursor.x - left >= width - 1 || cursor.y - top >= height - 1;
        // Only a hidden cursor (GetCursor returns null) is moved, and it goes to the centre of the
        // primary screen. For example, with the cursor at x = 0 and the centre at 960, the offset
        // grows by -960, so reported positions keep counting past the edge instead of stopping
        // there.
        if (atEdge && !GetCursor()) {
            const POINT centre{GetSystemMetrics(SM_CXSCREEN) / 2, GetSystemMetrics(SM_CYSCREEN) / 2};
            m_relativeOffset.x += cursor.x - centre.x;
            m_relativeOffset.y += cursor.y - centre.y;
            SetCursorPos(centre.x, centre.y);
        }
    }
    // Leave tracking fires once per request, so it is re-armed at each enter; MouseEnter always
    // precedes the move that caused it.
    if (!m_mouseInside) {
        m_mouseInside = true;
        MouseEventData enter = mouseData(position);
        sendEvent(EventCode::MouseEnter, &enter, false);
        TRACKMOUSEEVENT track{sizeof track, TME_LEAVE, m_hwnd, 0};
        TrackMouseEvent(&track);
    }
    MouseEventData data = mouseData(position);
    // While captured, the same move is reported as a drag instead of a move.
    const bool handled = sendEvent(m_captured ? EventCode::MouseDrag : EventCode::MouseMove, &data, false);
    return handled ? 0 : defaultProc(WM_MOUSEMOVE, wParam, lParam);
}

// Uses the two-call pattern: the first call only returns the size, and the second fills a buffer
// of that size.
LRESULT WindowImplWin32::onRawInput(WPARAM wParam, LPARAM lParam) {
    UINT size = 0;
    auto input = reinterpret_cast<HRAWINPUT>(lParam);
    // A failing size query or a zero size leaves the message to the default procedure.
    if (GetRawInputData(input, RID_INPUT, nullptr, &size, sizeof(RAWINPUTHEADER)) != 0 || size == 0)
        return defaultProc(WM_INPUT, wParam, lParam);
    std::vector<unsigned char> buffer(size);
    // The second call returns the number of bytes copied, and anything other than the expected
    // size counts as failure.
    if (GetRawInputData(input, RID_INPUT, buffer.data(), &size, sizeof(RAWINPUTHEADER)) != size)
        return defaultProc(WM_INPUT, wParam, lParam);
    const auto* raw = reinterpret_cast<const RAWINPUT*>(buffer.data());
    // Only relative mouse motion is turned into events. Keyboard and other devices, and absolute
    // motion, go to the default procedure.
    if (raw->header.dwType != RIM_TYPEMOUSE || (raw->data.mouse.usFlags & MOUSE_MOVE_ABSOLUTE))
        return defaultProc(WM_INPUT, wParam, lParam);
    // 10 is the middle of the system speed range (1 to 20) and is used if the query fails.
    int speed = 10;
    SystemParametersInfoW(SPI_GETMOUSESPEED, 0, &speed, 0);
    const double factor = relativeMotionFactor(speed);
    RelativeMouseEventData data;
    // The position is that of the last WM_MOUSEMOVE, without the recentring offset, while dx and
    // dy are raw device counts scaled by the speed factor.
    data.position = m_lastMousePosition;
    data.modifiers = currentModifiers();
    data.dx = raw->data.mouse.lLastX * factor;
    data.dy = raw->data.mouse.lLastY * factor;
    return sendEvent(EventCode::MouseRelativeMove, &data, false) ? 0 : defaultProc(WM_INPUT, wParam, lParam);
}

}  // namespace VM::UIA::DETAIL
