#pragma once
// Real windows in tests: an application bound to the process's module for the
// length of a test, a window that records its events, message pumping and
// input driven through the X server.

#include "vm/uia/Application.h"
#include "vm/uia/EventData.h"
#include "vm/uia/StandaloneWindow.h"

#include "MessagePumping.h"
#include "XSession.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace WindowTest {

// One event as a window or the application received it, with its payload copied.
struct Event {
    std::int32_t code = 0;
    VM::UIA::MouseEventData mouse;
    VM::UIA::KeyEventData key;
    std::string text;
    std::int32_t value = 0;  // commands, menu ids, modifier masks, size states
};

std::string describe(const std::vector<Event>& events);
Event recordEvent(std::int32_t code, void* data);

class TestApplication : public VM::UIA::Application {
public:
    bool handleEvent(std::int32_t code, void* data, std::uint64_t context) override;

    std::vector<Event> events;
    // The source window of the last event (the context word points at it).
    VM::UIA::WindowBase* lastSource = nullptr;
    bool allowQuit = true;
    std::set<std::int32_t> handledCodes;
};

class RecordingWindow : public VM::UIA::StandaloneWindow {
public:
    RecordingWindow();
    ~RecordingWindow() override;
    bool handleEvent(std::int32_t code, void* data, std::uint64_t context) override;

    HWND hwnd() const;
    // Events of the codes given, in order.
    std::vector<Event> eventsOf(std::initializer_list<std::int32_t> codes) const;

    std::vector<Event> events;
    std::set<std::int32_t> handledCodes;
    // Runs before the default answer; set handled to answer.
    std::function<void(std::int32_t code, void* data, bool& handled)> onEvent;

    // Counts across all windows of this class; operator delete keeps the
    // memory, so a second deletion of one object is counted, never a crash.
    static void* operator new(std::size_t size);
    static void operator delete(void* p);
    static int deletionsOf(const void* p);
    static void resetDeletions();
};

// A fresh TestApplication bound to the module, and the window layer started.
class WindowFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    TestApplication& application() { return *m_application; }
    // A visible window of the given client size at the given screen position of its client area.
    RecordingWindow* createWindow(int width, int height, std::uint32_t options = 0, int x = 100, int y = 100);
    // A hidden window of default size, for messages sent to it directly.
    RecordingWindow* createHiddenWindow(bool autoDelete = false);

    std::vector<RecordingWindow*> m_windows;  // deleted at tear-down unless auto-deleting

private:
    TestApplication* m_application = nullptr;
};

using VM::UIA::Testing::pumpMessages;
using VM::UIA::Testing::pumpUntil;
using VM::UIA::Testing::runX;

}  // namespace WindowTest
