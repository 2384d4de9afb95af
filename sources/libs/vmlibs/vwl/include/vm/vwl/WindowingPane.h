#pragma once
// A pane with a host window: cursor, screen coordinates, clipboard, file
// dialog, keyboard focus and drag events go through the window.

#include "vm/vwl/Pane.h"

namespace VM::VWL {

class WindowingPane : public Pane {
public:
    void setCursor(HCURSOR cursor) override;
    void setStandardCursor(int index) override;
    void setCursorPosition(const GP::Point& screen) override;
    void resetCursor() override;
    GP::Point toScreen(const GP::Point& point) const override;
    void beginRelativeMouse() override;
    void endRelativeMouse() override;
    std::string clipboardText() override;
    void setClipboardText(const std::string& text) override;
    void setHostPointer(void* pointer) override;
    void clearHostPointer() override;
    void runFileDialog(bool save, const std::string& title, const std::wstring& initialPath,
                       std::function<void(const std::wstring&)> onChosen) override;
    bool handleEvent(std::int32_t code, void* data) override;
    void setTextInputActive(bool active) override;
    void setKeyboardFocus() override;
    void releaseInputFocus() override;

private:
    UIA::WindowBase* host() const { return const_cast<WindowingPane*>(this)->hostWindow(); }
};

}  // namespace VM::VWL
