/*
 * Supports real-window tests. TestApplication and RecordingWindow pass every event through
 * recordEvent, which copies the payload by value into an Event so tests can assert on whole
 * sequences after dispatch. describe turns such a sequence into a short string for failure
 * messages. RecordingWindow allocates with malloc, and its operator delete only counts deletions
 * per address in a static map, so a double deletion shows up as a count of 2. WindowFixture binds
 * a fresh TestApplication before the window layer starts and releases it after exit. It also
 * tracks every window it creates, so TearDown can destroy the native windows before any objects
 * are deleted.
 */
#include "WindowTestSupport.h"

#include "vm/uia/AppModule.h"
#include "vm/uia/EventCode.h"
#include "vm/uia/Init.h"
#include "vm/uia/WindowBase.h"
#include "vm/uia/WindowImpl.h"
#include "vm/uia/WindowParams.h"
#include "../src/window/win32/WindowImplWin32.h"

#include <cstdlib>
#include <map>
#include <new>
#include <sstream>

// RecordingWindow's operator delete keeps the memory on purpose (it counts deletions).
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace WindowTest {

namespace EC = VM::UIA::EventCode;

namespace {

// init and exit do nothing, so the module only serves as the slot that the fixture binds its
// application to.
class TestModule : public VM::UIA::AppModule {
public:
    bool init() override { return true; }
    void exit(bool) override {}
};

// The process's module when no other test made one first.
TestModule s_module;

// The map is built on first call, so it is ready whenever the first RecordingWindow is
// constructed. It maps an object address to how many times that object was deleted.
std::map<const void*, int>& deletions() {
    static std::map<const void*, int> counts;
    return counts;
}

}  // namespace

// A null data, or a code not listed below, leaves only the code set; mouse, key, text and value
// keep their defaults.
Event recordEvent(std::int32_t code, void* data) {
    Event e;
    e.code = code;
    if (!data)
        return e;
    // Each cast must match the payload type that the sender passes with that code; a code paired
    // with the wrong case would be read as the wrong type.
    switch (code) {
    case EC::MouseButton:
    case EC::MouseDrag:
    case EC::MouseMove:
    case EC::MouseWheel:
    case EC::MouseEnter:
    case EC::MouseLeave:
        e.mouse = *static_cast<VM::UIA::MouseEventData*>(data);
        break;
    case EC::KeyDown:
    case EC::KeyUp:
        e.key = *static_cast<VM::UIA::KeyEventData*>(data);
        break;
    case EC::TextInput:
    case EC::DeadCharacter:
        e.text = *static_cast<std::string*>(data);
        break;
    case EC::ModifiersChanged:
        e.value = static_cast<VM::UIA::ModifiersChangedData*>(data)->modifiers;
        break;
    case EC::Command:
        e.value = static_cast<VM::UIA::CommandEventData*>(data)->commandId;
        break;
    case EC::UpdateMenuItem:
        e.value = static_cast<VM::UIA::MenuItemUpdateData*>(data)->commandId;
        break;
    case EC::WindowSizeState:
        // Unlike the other value cases, this payload is a bare int32, not a struct.
        e.value = *static_cast<std::int32_t*>(data);
        break;
    default:
        break;
    }
    return e;
}

// Each event becomes its numeric code plus any payload and a trailing space. For example, a mouse
// event at 10,20 with button 1 and action 0 reads "code(10,20 b1 a0) ".
std::string describe(const std::vector<Event>& events) {
    std::ostringstream out;
    for (const Event& e : events) {
        out << e.code;
        // This assumes that every code from MouseButton to MouseLeave is a mouse code carrying
        // MouseEventData.
        if (e.code >= EC::MouseButton && e.code <= EC::MouseLeave)
            out << "(" << e.mouse.position.x << "," << e.mouse.position.y << " b" << e.mouse.button << " a"
                << e.mouse.action << ")";
        if (e.code == EC::KeyDown || e.code == EC::KeyUp)
            out << std::hex << "(0x" << e.key.key << " p0x" << e.key.positionKey << std::dec << " f" << e.key.firstPress
                << ")";
        if (!e.text.empty())
            out << "(\"" << e.text << "\")";
        // A value of 0 cannot be told apart from no value, so it is left out.
        if (e.value)
            out << "(0x" << std::hex << e.value << std::dec << ")";
        out << ' ';
    }
    return out.str();
}

// The event is recorded before any answer is chosen, so events answered here also appear in the
// log.
bool TestApplication::handleEvent(std::int32_t code, void* data, std::uint64_t context) {
    events.push_back(recordEvent(code, data));
    // A nonzero context is read as the address of a WindowBase pointer; a zero context gives null.
    lastSource = context ? *reinterpret_cast<VM::UIA::WindowBase**>(static_cast<std::uintptr_t>(context)) : nullptr;
    // For a quit query, data is a bool that receives the answer; the event is always handled here,
    // so handledCodes and the base class never see it.
    if (code == EC::AppQuitQuery) {
        *static_cast<bool*>(data) = allowQuit;
        return true;
    }
    if (handledCodes.count(code))
        return true;
    return Application::handleEvent(code, data, context);
}

// The address starts at 0, so deletionsOf can tell a live window (0) from an address it never saw
// (-1).
RecordingWindow::RecordingWindow() { deletions()[this] = 0; }

RecordingWindow::~RecordingWindow() = default;

// handledCodes gives the default answer. When onEvent is set, it receives that default in answered
// and may change it, and the base class is then skipped entirely.
bool RecordingWindow::handleEvent(std::int32_t code, void* data, std::uint64_t context) {
    events.push_back(recordEvent(code, data));
    bool handled = handledCodes.count(code) != 0;
    if (onEvent) {
        bool answered = handled;
        onEvent(code, data, answered);
        return answered;
    }
    return handled || StandaloneWindow::handleEvent(code, data, context);
}

HWND RecordingWindow::hwnd() const { return VM::UIA::DETAIL::WindowImplWin32::hwndOf(this); }

// The output follows the order of events, not the order of codes; a code listed twice adds each
// matching event twice.
std::vector<Event> RecordingWindow::eventsOf(std::initializer_list<std::int32_t> codes) const {
    std::vector<Event> out;
    for (const Event& e : events)
        for (std::int32_t c : codes)
            if (e.code == c)
                out.push_back(e);
    return out;
}

// The memory is never freed, so an address is never reused by a later window and its deletion
// count stays unambiguous.
void* RecordingWindow::operator new(std::size_t size) {
    void* p = std::malloc(size);
    if (!p)
        throw std::bad_alloc();
    return p;
}

void RecordingWindow::operator delete(void* p) {
    // Kept: a second deletion must be counted, not corrupt the heap.
    ++deletions()[p];
}

// An address constructed before the last resetDeletions also gives -1.
int RecordingWindow::deletionsOf(const void* p) {
    const auto it = deletions().find(p);
    return it == deletions().end() ? -1 : it->second;
}

void RecordingWindow::resetDeletions() { deletions().clear(); }

// Each ASSERT returns from SetUp early, leaving the later steps undone. The application is bound
// before init, and the deletion counts are cleared after it.
void WindowFixture::SetUp() {
    VM::UIA::AppModule* module = VM::UIA::AppModule::instance();
    ASSERT_NE(nullptr, module);
    m_application = new TestApplication;
    ASSERT_TRUE(module->setApplication(m_application));
    ASSERT_TRUE(VM::UIA::init());
    RecordingWindow::resetDeletions();
    // No key may seem held from an earlier test.
    BYTE keys[256] = {};
    SetKeyboardState(keys);
}

void WindowFixture::TearDown() {
    // Native windows first: a window object deleted before its native window
    // leaves that window behind, and its class could not be unregistered.
    for (RecordingWindow* w : m_windows) {
        // Windows the test already deleted are skipped; their memory is still there, so the
        // address lookup remains possible.
        if (RecordingWindow::deletionsOf(w) != 0)
            continue;
        // The flag is read before destroy, so the choice of whether this loop deletes the window
        // does not rely on the object after destroy.
        const bool autoDelete = w->isAutoDelete();
        w->destroy();
        if (!autoDelete)
            delete w;
    }
    m_windows.clear();
    // The pointer waits in a corner, away from the next test's windows.
    SetCursorPos(GetSystemMetrics(SM_CXVIRTUALSCREEN) - 1, GetSystemMetrics(SM_CYVIRTUALSCREEN) - 1);
    // Pending messages are dispatched while the application is still bound, before exit.
    pumpMessages(0);
    VM::UIA::exit();
    // The module may be absent, in which case there is nothing to release.
    if (VM::UIA::AppModule* module = VM::UIA::AppModule::instance())
        module->releaseApplication();
    m_application = nullptr;
}

// Size and position describe the client area, so with the defaults a 200×150 window gets the rect
// {100, 100, 300, 250}. Messages are pumped after show so the window's first events are already
// recorded when it is returned.
RecordingWindow* WindowFixture::createWindow(int width, int height, std::uint32_t options, int x, int y) {
    auto* window = new RecordingWindow;
    m_windows.push_back(window);
    VM::UIA::WindowParams params;
    params.fields = VM::UIA::WindowParams::FieldSize | VM::UIA::WindowParams::FieldSizeIsClient |
                    VM::UIA::WindowParams::FieldPosition | VM::UIA::WindowParams::FieldPositionIsClient;
    params.options = options;
    params.rect = VM::GP::Rect{x, y, x + width, y + height};
    params.setTitle("Window test");
    window->create(params);
    window->show(true);
    pumpMessages(50);
    return window;
}

// The window is created from default params and never shown.
RecordingWindow* WindowFixture::createHiddenWindow(bool autoDelete) {
    auto* window = new RecordingWindow;
    m_windows.push_back(window);
    window->setAutoDelete(autoDelete);
    window->create(VM::UIA::WindowParams{});
    return window;
}

}  // namespace WindowTest
