#pragma once
// Hosts one widget tree: owns the root and the overlays, keeps hover, capture
// and focus, holds the widgets' one-shot timers, and turns widget changes into
// pixels (relayout passes, dirty collection, painting) and window input into
// widget calls. A plain pane knows no window.

#include "vm/gp/Geometry.h"
#include "vm/gp/Region.h"
#include "vm/uia/EventData.h"
#include "vm/vwl/HitResult.h"

#include <boost/signals2/signal.hpp>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

struct HICON__;
typedef HICON__* HICON;
typedef HICON HCURSOR;

namespace VM::UIA {
class WindowBase;
}

namespace VM::VWL {

class Canvas;
class StyleSheet;
class Widget;

class Pane {
public:
    // Bits of the update flags.
    static constexpr std::int32_t UpdateRepaint = 1;
    static constexpr std::int32_t UpdateRelayout = 2;
    static constexpr int MaxRelayoutPasses = 5;
    // Modes of paint.
    static constexpr int PaintRoot = 1;
    static constexpr int PaintOverlays = 2;
    static constexpr int PaintAll = 3;

    // Shows and hides pointer help for the widgets' help ids.
    class PointerHelpHandler {
    public:
        virtual ~PointerHelpHandler() = default;
        virtual void show(Widget* widget, const std::string& help, std::uint32_t id) = 0;
        virtual void hide() = 0;
        std::map<std::uint32_t, std::string> helpTexts;
    };

    Pane();
    virtual ~Pane();
    Pane(const Pane&) = delete;
    Pane& operator=(const Pane&) = delete;

    virtual GP::Rect getRect() const;
    virtual void invalidateAll();
    virtual void setCursor(HCURSOR /*cursor*/) {}
    virtual void setStandardCursor(int /*index*/) {}
    virtual void setCursorPosition(const GP::Point& /*screen*/) {}
    virtual void resetCursor() {}
    virtual GP::Point toScreen(const GP::Point& point) const { return toWindow(point); }
    virtual GP::Point toWindow(const GP::Point& point) const { return point; }
    virtual void update();
    virtual UIA::WindowBase* hostWindow() { return nullptr; }
    virtual void beginRelativeMouse() {}
    virtual void endRelativeMouse() {}
    virtual std::string clipboardText() { return {}; }
    virtual void setClipboardText(const std::string& /*text*/) {}
    virtual void setHostPointer(void* /*pointer*/) {}
    virtual void clearHostPointer() {}
    virtual void forwardToHost() {}
    virtual void runFileDialog(bool save, const std::string& title, const std::wstring& initialPath,
                               std::function<void(const std::wstring&)> onChosen);
    virtual void addOverlayWidget(std::shared_ptr<Widget> widget);
    virtual void removeOverlayWidget(Widget* widget);
    virtual bool dispatchKey(std::int32_t code, const void* data);
    virtual bool handleEvent(std::int32_t code, void* data);
    virtual void setTextInputActive(bool /*active*/) {}
    virtual void setKeyboardFocus() {}
    virtual void releaseInputFocus() {}

    // The tree and the cycle.
    void setRootWidget(std::shared_ptr<Widget> root, const std::string& id);
    const std::shared_ptr<Widget>& rootWidget() const { return m_root; }
    void setSize(const GP::Size& size);
    const GP::Size& size() const { return m_size; }
    StyleSheet* styleSheet() const;
    void updateAndCollect(GP::Region& dirty);
    void paint(Canvas& canvas, const GP::Region& region, int mode);
    void tickTimers();
    float scale() const { return m_scale; }

    // Input.
    bool dispatchMouse(std::int32_t code, const UIA::MouseEventData& event);
    HitResult hitTestMouse(std::int32_t code, const void* data, const GP::Point& pointer);
    HitResult hitTestDrag(std::int32_t code, const void* data, const GP::Point& pointer);
    void setHover(const std::shared_ptr<Widget>& widget);
    void setCapture(const std::shared_ptr<Widget>& widget);
    void setFocusWidget(const std::shared_ptr<Widget>& widget);
    void setInputWidget(const std::shared_ptr<Widget>& widget);
    void updateHover(const std::shared_ptr<Widget>& widget, const GP::Point& pointer, std::uint32_t modifiers);
    void clearHoverAndCapture();
    void forgetWidget(Widget* widget);
    void clearOverlays();
    void setTimerEntry(Widget* widget, std::int32_t ticks);
    std::int32_t timing(int index) const;
    void showPointerHelp(Widget* widget, const GP::Point& pointer);

    Widget* hoverWidget() const { return m_hover; }
    Widget* enteredWidget() const { return m_entered; }
    Widget* captureWidget() const { return m_capture; }
    Widget* focusWidget() const { return m_focus; }
    Widget* previousFocusWidget() const { return m_previousFocus; }
    Widget* inputWidget() const { return m_input; }
    bool buttonHeld(int button) const { return button >= 0 && button < 5 && m_buttons[button] != 0; }
    const GP::Point& pointerPosition() const { return m_pointer; }
    double wheelRemainder(int axis) const { return m_wheelRemainders[axis ? 1 : 0]; }
    const std::vector<std::shared_ptr<Widget>>& overlays() const { return m_overlays; }
    const std::map<Widget*, std::int32_t>& timers() const { return m_timers; }

    // Update flags, changed only atomically.
    void orUpdateFlags(std::int32_t bits) { m_updateFlags.fetch_or(bits); }
    void replaceUpdateFlags(std::int32_t bits) { m_updateFlags.exchange(bits); }
    std::int32_t updateFlags() const { return m_updateFlags.load(); }

    // Hooks no part of the library installs.
    void setMouseFilter(std::function<bool(Widget*, std::int32_t, const UIA::MouseEventData*)> filter, Widget* owner);
    void setHoverObserver(std::function<void(Widget*)> observer) { m_hoverObserver = std::move(observer); }
    void setPointerHelpHandler(PointerHelpHandler* handler) { m_pointerHelp = handler; }
    void setStyleSheet(StyleSheet* sheet) { m_styleSheet = sheet; }
    void setFocusKeys(bool on) { m_focusKeys = on; }

    // True when the first overlay is added, false when the last one goes.
    boost::signals2::signal<void(bool)> overlaysChanged;

protected:
    // The focus widget is marked for repaint and forgotten.
    void dropFocus();
    void setPointerPosition(const GP::Point& pointer) { m_pointer = pointer; }

private:
    void relayout(const GP::Rect& rect, GP::Region& dirty);
    void pressStep(const std::shared_ptr<Widget>& hit, const UIA::MouseEventData& event, const GP::Point& local);
    void releaseStep(const std::shared_ptr<Widget>& hit, const UIA::MouseEventData& event);
    void sendCode(Widget* widget, std::int32_t code, const UIA::MouseEventData& event);
    // Offers a key to the widget and its ancestors that have the flag and are enabled.
    bool offerKey(Widget* first, std::uint32_t flag, std::int32_t code, const void* data);

protected:
    // Null for a widget that is being destroyed.
    std::shared_ptr<Widget> shared(Widget* widget) const;

private:
    GP::Size m_size;
    StyleSheet* m_styleSheet = nullptr;
    std::shared_ptr<Widget> m_root;
    std::vector<std::shared_ptr<Widget>> m_overlays;
    Widget* m_hover = nullptr;
    Widget* m_entered = nullptr;
    Widget* m_capture = nullptr;
    bool m_doubleClick = false;
    Widget* m_focus = nullptr;
    Widget* m_previousFocus = nullptr;
    Widget* m_input = nullptr;
    bool m_focusKeys = true;
    std::atomic<std::int32_t> m_updateFlags{0};
    std::array<std::uint8_t, 5> m_buttons{};
    GP::Point m_pointer;
    std::array<double, 2> m_wheelRemainders{};  // horizontal, vertical
    std::map<Widget*, std::int32_t> m_timers;
    std::int32_t m_timerNesting = 0;
    std::int32_t m_lastFlags = 0;  // what the last relayout passes consumed
    std::function<bool(Widget*, std::int32_t, const UIA::MouseEventData*)> m_mouseFilter;
    Widget* m_mouseFilterOwner = nullptr;
    std::function<void(Widget*)> m_hoverObserver;
    PointerHelpHandler* m_pointerHelp = nullptr;
    float m_scale = 1.0f;
    std::array<std::int32_t, 2> m_timing{5, 1};
};

}  // namespace VM::VWL
