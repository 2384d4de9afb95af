#pragma once
// A push button with a text. It turns the pane's mouse codes and the Enter key
// into signals; its look per state (normal, over, down, disabled) comes from
// the style sheet.

#include "vm/gp/Geometry.h"
#include "vm/uia/EventData.h"
#include "vm/vwl/TextPanel.h"

#include <boost/signals2/signal.hpp>

#include <cstdint>
#include <memory>
#include <string>

namespace VM::VWL {

namespace ButtonImpl {

// What the button signals pass.
struct tSignalData {
    std::uint32_t modifiers = 0;
    // 1 for mouse events; for the Enter key its first-press flag.
    std::uint8_t first = 0;
    // 1 when the event belongs to the second press of a double click.
    std::uint8_t secondPress = 0;
};

}  // namespace ButtonImpl

class Button : public TextPanel<Button> {
public:
    // What the Enter key does.
    enum eKeyRole : std::int32_t { KeyNone = 0, KeyClick = 1, KeyDoubleClick = 2 };

    template <class... tArgs>
    using tSignal = boost::signals2::signal<void(tArgs...)>;

    Button() = default;
    ~Button() override;

    GP::Identifier typeName() const override;
    void handleMouse(std::int32_t code, const UIA::MouseEventData& event) override;
    bool handleKey(std::int32_t code, const void* data) override;
    void onTimer() override;

    std::shared_ptr<Button> init(const std::string& text, const char* styleClass);

    void setKeyRole(std::int32_t role) { m_keyRole = role; }
    // Ticks from the pointer entering until hoverTimeout; 0 or less: none.
    void setHoverDelay(std::int32_t ticks) { m_hoverDelay = ticks; }
    // A double-click press emits doubleClicked instead of clicked.
    void setDoubleClicks(bool on) { m_doubleClicks = on; }

    // Once per physical left press; the second press of a double click is
    // signalled with secondPress 1.
    tSignal<const ButtonImpl::tSignalData*, const GP::Point&> pressed;
    tSignal<const ButtonImpl::tSignalData*> clicked;
    tSignal<const ButtonImpl::tSignalData*> doubleClicked;
    tSignal<> entered;
    tSignal<const UIA::MouseEventData*> rightClicked;
    // Every auto-repeat step while the left button is held down on the button.
    tSignal<> repeated;
    tSignal<> hoverTimeout;
    tSignal<> exited;
    tSignal<> released;

private:
    void onPress(const UIA::MouseEventData& event);
    void onDoubleClickPress(const UIA::MouseEventData& event);
    void onEntered();
    void onExited();
    void onRelease();
    void onClick(const UIA::MouseEventData& event);
    void cancelHover();
    std::int32_t timing(int index) const;

    std::int32_t m_keyRole = KeyNone;
    std::int32_t m_hoverDelay = 0;
    bool m_secondPress = false;
    bool m_hoverTimerRunning = false;
    bool m_doubleClicks = false;
};

}  // namespace VM::VWL
