/*
 * Connects the pane to its host window and to platform services: cursors, screen coordinates,
 * relative mouse, clipboard text, file dialogs, keyboard focus and text input. Most calls do
 * nothing, or return an empty value, while no host is attached. handleEvent routes drag-over
 * events through hit testing to widgets and handles capture and focus loss. All other events go on
 * to Pane.
 */
#include "vm/vwl/WindowingPane.h"

#include "vm/uia/Clipboard.h"
#include "vm/uia/EventCode.h"
#include "vm/uia/FileDialog.h"
#include "vm/uia/Keyboard.h"
#include "vm/uia/StandaloneWindow.h"
#include "vm/uia/StandardCursors.h"
#include "vm/uia/TextClipBoardFormat.h"
#include "vm/vwl/Widget.h"

#include "widget/CursorPosition.h"

namespace VM::VWL {

void WindowingPane::setCursor(HCURSOR cursor) {
    if (UIA::WindowBase* window = host())
        window->setCursor(cursor);
}

// Indices outside the standard cursor table are ignored.
void WindowingPane::setStandardCursor(int index) {
    if (index >= 0 && index < UIA::StandardCursorCount)
        setCursor(UIA::standardCursors[index]);
}

void WindowingPane::setCursorPosition(const GP::Point& screen) {
    if (host())
        DETAIL::setCursorPosition(screen);
}

void WindowingPane::resetCursor() {
    if (UIA::WindowBase* window = host())
        window->resetCursor();
}

// Pane coordinates become window coordinates, then screen coordinates. Without a host the window
// coordinates are returned.
GP::Point WindowingPane::toScreen(const GP::Point& point) const {
    GP::Point p = toWindow(point);
    if (UIA::WindowBase* window = host())
        window->clientToScreen(p);
    return p;
}

void WindowingPane::beginRelativeMouse() {
    if (UIA::WindowBase* window = host())
        window->beginRelativeMouse();
}

void WindowingPane::endRelativeMouse() {
    if (UIA::WindowBase* window = host())
        window->endRelativeMouse();
}

// An unreadable clipboard gives an empty string.
std::string WindowingPane::clipboardText() {
    if (!host())
        return {};
    UIA::TextClipBoardFormat format;
    return UIA::readClipboard(format) ? format.text() : std::string();
}

void WindowingPane::setClipboardText(const std::string& text) {
    if (!host())
        return;
    UIA::TextClipBoardFormat format;
    format.setText(text);
    UIA::setClipboard(format);
}

// Only a standalone window carries a host pointer, so other window kinds ignore these calls.
void WindowingPane::setHostPointer(void* pointer) {
    if (auto* window = dynamic_cast<UIA::StandaloneWindow*>(host()))
        window->setHost(pointer);
}

void WindowingPane::clearHostPointer() {
    if (auto* window = dynamic_cast<UIA::StandaloneWindow*>(host()))
        window->setHost(nullptr);
}

void WindowingPane::runFileDialog(bool save, const std::string& title, const std::wstring& initialPath,
                                  std::function<void(const std::wstring&)> onChosen) {
    if (!host())
        return;
    UIA::FileDialog dialog;
    dialog.setTitle(title);
    dialog.setInitialPath(initialPath);
    // onChosen runs only when the dialog reports a choice and a callback was given.
    if (dialog.run(save ? 1 : 0, nullptr) && onChosen)
        onChosen(dialog.path());
}

bool WindowingPane::handleEvent(std::int32_t code, void* data) {
    // A widget that claims the drag during hit testing takes it as is. Otherwise the event bubbles
    // from the hit widget up through its ancestors, each seeing the position relative to itself.
    // The absolute position is restored after every call.
    if (code == UIA::EventCode::DragOver) {
        auto* event = static_cast<UIA::DragEventData*>(data);
        if (!event)
            return false;
        setPointerPosition(event->position);
        const HitResult hit = hitTestDrag(code, event, event->position);
        if (hit.claimed)
            return true;
        const GP::Point saved = event->position;
        // Held per call: a handler may take its widget or an ancestor out of the tree.
        for (std::shared_ptr<Widget> w = hit.widget; w; w = shared(w->parent())) {
            event->position = {saved.x - w->absolutePosition().x, saved.y - w->absolutePosition().y};
            const bool handled = w->handleEvent(code, event, 0);
            event->position = saved;
            if (handled)
                return true;
        }
        return false;
    }
    // Other drag events are swallowed unhandled instead of reaching Pane.
    if (code > UIA::EventCode::DragOver && code <= UIA::EventCode::LastDragEvent)
        return false;
    // Losing capture also clears hover, so no widget stays hovered.
    if (code == UIA::EventCode::CaptureLost) {
        setHover(nullptr);
        setCapture(nullptr);
        return true;
    }
    if (code == UIA::EventCode::FocusOut) {
        dropFocus();
        return true;
    }
    return Pane::handleEvent(code, data);
}

void WindowingPane::setTextInputActive(bool active) {
    if (host() && UIA::textInputFlag())
        UIA::setTextInputFlag(active);
}

void WindowingPane::setKeyboardFocus() {
    if (UIA::WindowBase* window = host())
        window->setFocus();
}

// Focus leaves the widgets and activation goes to the top-level window. Nothing happens without a
// host or a focused widget.
void WindowingPane::releaseInputFocus() {
    UIA::WindowBase* window = host();
    if (!window || !focusWidget())
        return;
    dropFocus();
    window->activateTopLevel();
}

}  // namespace VM::VWL
