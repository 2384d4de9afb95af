#include "WidgetWindowSupport.h"

#include "vm/uia/AppModule.h"
#include "vm/uia/EventCode.h"
#include "vm/uia/Init.h"
#include "vm/uia/WindowParams.h"
#include "vm/vwl/Library.h"

#include <atomic>
#include <cstdio>

namespace VM::VWL::Testing {

namespace {

class TestModule : public UIA::AppModule {
public:
    bool init() override { return true; }
    void exit(bool) override {}
};

TestModule s_module;

// Never quits: a window's destruction asks the application to.
class TestApplication : public UIA::Application {
public:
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
    ASSERT_TRUE(module->setApplication(new TestApplication));
    ASSERT_TRUE(UIA::init());
    init_vwl();
    // The pointer waits in a corner, away from where the windows appear.
    ASSERT_TRUE(runX("xdotool mousemove 0 0"));
}

void WidgetWindowFixture::TearDown() {
    for (WidgetWindow* window : m_windows) {
        window->destroy();
        delete window;
    }
    m_windows.clear();
    pumpMessages(0);
    exit_vwl();
    UIA::exit();
    if (UIA::AppModule* module = UIA::AppModule::instance())
        module->releaseApplication();
}

WidgetWindow* WidgetWindowFixture::createWindow(const std::shared_ptr<Widget>& root, int width, int height, int x,
                                                int y) {
    auto* window = new WidgetWindow;
    m_windows.push_back(window);
    window->setRootWidget(root, "root");
    UIA::WindowParams params;
    params.fields = UIA::WindowParams::FieldSize | UIA::WindowParams::FieldSizeIsClient |
                    UIA::WindowParams::FieldPosition | UIA::WindowParams::FieldPositionIsClient;
    params.options = UIA::WindowParams::OptionFixedSize;
    params.rect = GP::Rect{x, y, x + width, y + height};
    params.setTitle("Widget window test");
    window->create(params);
    window->show(true);
    pumpMessages(50);
    return window;
}

HWND hwndOf(UIA::WindowBase&) {
    // The test windows are the only ones with this title; one lives at a time.
    return FindWindowW(nullptr, L"Widget window test");
}

void pumpMessages(int milliseconds) {
    const DWORD end = GetTickCount() + static_cast<DWORD>(milliseconds);
    do {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        if (milliseconds > 0)
            Sleep(5);
    } while (static_cast<int>(end - GetTickCount()) > 0);
}

bool pumpUntil(const std::function<bool()>& condition, int timeoutMilliseconds) {
    const DWORD end = GetTickCount() + static_cast<DWORD>(timeoutMilliseconds);
    for (;;) {
        pumpMessages(0);
        if (condition())
            return true;
        if (static_cast<int>(end - GetTickCount()) <= 0)
            return false;
        Sleep(5);
    }
}

bool runX(const std::string& commandLine) {
    // Wine starts Unix programs without a process handle: the shell leaves
    // its exit status in a file, the sign that the command is done.
    static std::atomic<int> counter{0};
    const std::string statusFile =
        "/tmp/q7-vwl-x-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(++counter);
    const std::string script = "exec </dev/null >/dev/null 2>&1; " + commandLine + "; echo $? > " + statusFile +
                               ".part; mv " + statusFile + ".part " + statusFile;
    std::wstring command = L"/bin/sh -c \"";
    for (char c : script)
        command += static_cast<wchar_t>(c);
    command += L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(L"Z:\\bin\\sh", command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &process))
        return false;
    if (process.hProcess)
        CloseHandle(process.hProcess);
    if (process.hThread)
        CloseHandle(process.hThread);
    std::wstring dosPath = L"Z:";
    for (char c : statusFile)
        dosPath += c == '/' ? L'\\' : static_cast<wchar_t>(c);
    int status = -1;
    const bool done = pumpUntil(
        [&] {
            std::FILE* f = _wfopen(dosPath.c_str(), L"r");
            if (!f)
                return false;
            if (std::fscanf(f, "%d", &status) != 1)
                status = -1;
            std::fclose(f);
            return true;
        },
        10000);
    DeleteFileW(dosPath.c_str());
    return done && status == 0;
}

std::string screenPoint(HWND hwnd, int x, int y) {
    POINT p{x, y};
    ClientToScreen(hwnd, &p);
    return std::to_string(p.x) + " " + std::to_string(p.y);
}

std::vector<std::uint32_t> screenPixels(HWND hwnd, int width, int height) {
    POINT origin{0, 0};
    ClientToScreen(hwnd, &origin);
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ previous = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, width, height, screen, origin.x, origin.y, SRCCOPY);
    GdiFlush();
    std::vector<std::uint32_t> pixels(static_cast<const std::uint32_t*>(bits),
                                      static_cast<const std::uint32_t*>(bits) + width * height);
    SelectObject(memory, previous);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    for (std::uint32_t& p : pixels)
        p &= 0xFFFFFF;
    return pixels;
}

}  // namespace VM::VWL::Testing
