#pragma once
// A top-level window: a framed or frameless popup, created hidden. It hands its
// close to the application as the quit query, asks the application to quit
// when it is destroyed, and passes drag events on to the application.

#include "vm/uia/MainWindow.h"
#include "vm/uia/WindowParams.h"

namespace VM::UIA {

class Picture;

class StandaloneWindow : public MainWindow {
public:
    StandaloneWindow() = default;
    // Stops being the application's main window.
    ~StandaloneWindow() override;

    bool handleEvent(std::int32_t code, void* data, std::uint64_t context) override;

    // True when the window stands when this returns (or stood already). False when
    // its native window could not be made or was destroyed during its creation: the
    // object is then without one, and an auto-deleting object is already deleted.
    bool create(const WindowParams& params);

    // With true the window object is deleted with its native window.
    void setAutoDelete(bool autoDelete);
    bool isLayered() const { return m_layered; }
    bool isTransparent() const { return m_transparent; }
    // Pushes the picture to a layered window; false for other windows.
    bool updateLayered(const Picture& picture);

    // Untyped: the widget toolkit's window sets and clears it.
    void* host() const { return m_host; }
    void setHost(void* host) { m_host = host; }

private:
    void* m_host = nullptr;
};

}  // namespace VM::UIA
