#pragma once
// What the drag-and-drop tests share: targets that write down what reaches
// them, and a plain native window to drop on.

#include "vm/uia/EventTarget.h"

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

namespace UiaTest {

using EventLog = std::vector<std::string>;

// Writes "name code" for each event and "name ~code" for each notice.
class RecordingTarget : public VM::UIA::EventTarget {
public:
    RecordingTarget(std::string name, EventLog& log) : m_name(std::move(name)), m_log(log) {}

    std::function<bool(std::int32_t code, void* data)> onEvent;

    bool handleEvent(std::int32_t code, void* data, std::uint64_t) override {
        m_log.push_back(m_name + " " + std::to_string(code));
        return onEvent ? onEvent(code, data) : false;
    }
    void onNotify(std::int32_t code, void*, std::uint64_t) override {
        m_log.push_back(m_name + " ~" + std::to_string(code));
    }

private:
    std::string m_name;
    EventLog& m_log;
};

// A visible popup window at a fixed place on the screen.
class PlainWindow {
public:
    PlainWindow(int x, int y, int width, int height) {
        WNDCLASSW windowClass = {};
        windowClass.lpfnWndProc = DefWindowProcW;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.lpszClassName = L"UiaTestPlainWindow";
        RegisterClassW(&windowClass);
        m_window = CreateWindowExW(0, L"UiaTestPlainWindow", L"drop here", WS_POPUP | WS_VISIBLE, x, y, width, height,
                                   nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    }
    ~PlainWindow() { DestroyWindow(m_window); }
    PlainWindow(const PlainWindow&) = delete;
    PlainWindow& operator=(const PlainWindow&) = delete;

    HWND handle() const { return m_window; }

private:
    HWND m_window;
};

}  // namespace UiaTest
