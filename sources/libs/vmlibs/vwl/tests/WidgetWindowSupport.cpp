/*
 * Starts a real windowed environment for each widget test and tears it down again. SetUp gives the
 * process's AppModule an application that refuses quit queries, starts UIA and then the toolkit,
 * and moves the X pointer to the screen corner. createWindow builds a titled, fixed-size window
 * around a root widget, shows it, and records it in m_windows. TearDown destroys and deletes every
 * recorded window, lets the resulting messages run, and then shuts down the toolkit and UIA in the
 * reverse of SetUp's order before releasing the application. hwndOf finds the native window by its
 * title.
 */
#include "WidgetWindowSupport.h"

#include "vm/uia/AppModule.h"
#include "vm/uia/EventCode.h"
#include "vm/uia/Init.h"
#include "vm/uia/WindowParams.h"
#include "vm/vwl/Library.h"

namespace VM::VWL::Testing {

namespace {

// A module whose init always succeeds and whose exit does nothing.
class TestModule : public UIA::AppModule {
public:
    bool init() override { return true; }
    void exit(bool) override {}
};

// Constructed during static initialisation, before any fixture runs.
TestModule s_module;

// Never quits: a window's destruction asks the application to.
class TestApplication : public UIA::Application {
public:
    // A quit query is answered by writing false into the bool that data points to and returning
    // true as handled. Every other code goes to the base application.
    bool handleEvent(std::int32_t code, void* data, std::uint64_t context) override {
        if (code == UIA::EventCode::AppQuitQuery) {
            *static_cast<bool*>(data) = false;
            return true;
        }
        return UIA::Application::handleEvent(code, data, context);
    }
};

}  // namespace

void WidgetWindowFixture::SetUp() {
    UIA::AppModule* module = UIA::AppModule::instance();
    ASSERT_NE(nullptr, module);
    // TearDown's releaseApplication is the counterpart of this call.
    ASSERT_TRUE(module->setApplication(new TestApplication));
    ASSERT_TRUE(UIA::init());
    init_vwl();
    // The pointer waits in a corner, away from where the windows appear.
    ASSERT_TRUE(runX("xdotool mousemove 0 0"));
}

void WidgetWindowFixture::TearDown() {
    // Each window is destroyed before it is deleted.
    for (WidgetWindow* window : m_windows) {
        window->destroy();
        delete window;
    }
    m_windows.clear();
    // The messages left by the destructions are pumped before the toolkit and UIA shut down.
    pumpMessages(0);
    exit_vwl();
    UIA::exit();
    if (UIA::AppModule* module = UIA::AppModule::instance())
        module->releaseApplication();
}

WidgetWindow* WidgetWindowFixture::createWindow(const std::shared_ptr<Widget>& root, int width, int height, int x,
                                                int y) {
    // The window is recorded before creation, so TearDown destroys and frees it in every case.
    auto* window = new WidgetWindow;
    m_windows.push_back(window);
    // The root is set before the native window is created.
    window->setRootWidget(root, "root");
    UIA::WindowParams params;
    // The "client" fields make the rectangle describe the client area. With the defaults and a
    // 240x120 window, the rectangle is {100,100,340,220}, and the pane gets exactly 240x120.
    params.fields = UIA::WindowParams::FieldSize | UIA::WindowParams::FieldSizeIsClient |
                    UIA::WindowParams::FieldPosition | UIA::WindowParams::FieldPositionIsClient;
    params.options = UIA::WindowParams::OptionFixedSize;
    params.rect = GP::Rect{x, y, x + width, y + height};
    // hwndOf searches for this exact title.
    params.setTitle("Widget window test");
    window->create(params);
    window->show(true);
    // Messages are pumped so the window has been shown and processed before the caller uses it.
    pumpMessages(50);
    return window;
}

// The window argument is not used; the lookup goes by title only and returns the first match.
HWND hwndOf(UIA::WindowBase&) {
    // The test windows are the only ones with this title; one lives at a time.
    return FindWindowW(nullptr, L"Widget window test");
}

}  // namespace VM::VWL::Testing
