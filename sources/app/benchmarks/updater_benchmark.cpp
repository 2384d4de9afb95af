// What the updater costs where a person would notice: the time from starting the program
// to its first painted frame, beside a bare Win32 window program under the same Wine; and
// one 40 ms tick of its window while idle and while the wheel turns, the tick alone (as the
// toolkit's own benchmark measures it) and with the message pump that copies it to the screen.
// Not a test: run by hand, from the build folder of the program.

#include "UpdateWizardMainWidget.h"

#include "vm/uia/AppModule.h"
#include "vm/uia/Application.h"
#include "vm/uia/EventCode.h"
#include "vm/uia/Init.h"
#include "vm/uia/StandaloneWindow.h"
#include "vm/uia/WindowParams.h"
#include "vm/gp/Init.h"
#include "vm/vwl/Library.h"
#include "vm/vwl/StyleSheetManager.h"
#include "vm/vwl/Window.h"

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

// Q7_BENCHMARKED_UPDATER, the file name of the program that is started and timed, comes
// from the build.

namespace {

constexpr int startUpRuns = 9;

using Clock = std::chrono::steady_clock;

class BenchModule : public VM::UIA::AppModule {
public:
    bool init() override { return true; }
    void exit(bool) override {}
};
BenchModule s_module;

// The header bar's colour at (300, 10) of the page, and the bare program's fill.
constexpr COLORREF paintedColour = RGB(47, 77, 99);

std::wstring besideThisProgram(const wchar_t* name) {
    wchar_t path[MAX_PATH];
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring folder(path);
    return folder.substr(0, folder.find_last_of(L"\\/") + 1) + name;
}

// Milliseconds from CreateProcess until the window's client point shows the painted colour.
double timeToFirstFrame(const std::wstring& program, const wchar_t* title) {
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    // The updater's closing report would mix with the figures.
    startup.dwFlags = STARTF_USESTDHANDLES;
    PROCESS_INFORMATION process{};
    std::wstring commandLine = L"\"" + program + L"\"";
    const auto start = Clock::now();
    if (!CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &process)) {
        std::fprintf(stderr, "cannot start %ls: CreateProcessW failed with error %lu\n", program.c_str(),
                     GetLastError());
        return -1;
    }
    double elapsed = -1;
    HDC screen = GetDC(nullptr);
    while (Clock::now() - start < std::chrono::seconds(20)) {
        HWND hwnd = FindWindowW(nullptr, title);
        POINT point{300, 10};
        if (hwnd && IsWindowVisible(hwnd) && ClientToScreen(hwnd, &point) &&
            GetPixel(screen, point.x, point.y) == paintedColour) {
            elapsed = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
            PostMessageW(hwnd, WM_CLOSE, 0, 0);
            break;
        }
        Sleep(1);
    }
    ReleaseDC(nullptr, screen);
    if (WaitForSingleObject(process.hProcess, 10000) != WAIT_OBJECT_0)
        TerminateProcess(process.hProcess, 1);
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
    return elapsed;
}

void reportStartUp() {
    const std::string updaterName = Q7_BENCHMARKED_UPDATER;
    const std::wstring updater = besideThisProgram(std::wstring(updaterName.begin(), updaterName.end()).c_str());
    const std::wstring bare = besideThisProgram(L"bare_window.exe");
    std::vector<double> updaterTimes, bareTimes;
    for (int run = 0; run < startUpRuns; ++run) {
        bareTimes.push_back(timeToFirstFrame(bare, L"Bare window"));
        updaterTimes.push_back(timeToFirstFrame(updater, L"OMQ7 Updater"));
    }
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    const double bareMedian = median(bareTimes);
    const double updaterMedian = median(updaterTimes);
    std::printf("start to first painted frame (median of %d, -1 = never)\n", startUpRuns);
    std::printf("  %-44s %8.1f ms\n", "bare Win32 window program", bareMedian);
    std::printf("  %-44s %8.1f ms  (%s)\n", "the updater (simulated controller found)", updaterMedian,
                updaterName.c_str());
    if (bareMedian > 0 && updaterMedian > 0)
        std::printf("  %-44s %8.2f\n", "ratio updater / bare", updaterMedian / bareMedian);
}

void pump() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

template <class Body>
void reportTicks(const char* name, int ticks, Body tick) {
    const auto start = Clock::now();
    for (int i = 0; i < ticks; ++i)
        tick();
    const double us = std::chrono::duration<double, std::micro>(Clock::now() - start).count() / ticks;
    std::printf("  %-44s %8.2f us  (%d ticks)\n", name, us, ticks);
}

bool reportTicks() {
    if (!s_module.setApplication(new VM::UIA::Application))
        return false;
    bool created = false;
    VM::GP::init(0x424E4348, "Benchmark");
    VM::UIA::init();
    VM::VWL::init_vwl();
    VM::VWL::styleSheetManager()->setStyleSheet("FirmwareUpdaterStyles.txt");
    {
        VM::UpdateWizardMainWidget::tTexts texts;
        texts.productName = "Orvex Marvolt Q7";
        texts.productCode = texts.productCode2 = "OMQ7";
        texts.appName = "OMQ7 Updater";
        texts.appTitle = "ORVEX MARVOLT Q7 UPDATER";
        auto page = VM::UpdateWizardMainWidget::create(texts);
        page->setCallbacks(
            [] { return true; }, [] { return true; }, [] { return true; },
            [](VM::UpdateResult& result) {
                result.store(0);  // runs for ever: the wheel keeps turning
                return true;
            },
            [](VM::VHL2::USBDeviceInfo& info, std::string& installed, std::string& newest, bool& available) {
                info.serialNumber = "Q7A1000001";
                info.bcdDevice = 0x0012;
                installed = "0.1.2";
                newest = "0.2.0";
                available = true;
            });
        auto* window = new VM::VWL::Window<VM::UIA::StandaloneWindow>;
        window->setRootWidget(page, "FirmwareUpdaterMainWidget");
        VM::UIA::WindowParams params;
        params.setTitle("Tick benchmark");
        params.options = VM::UIA::WindowParams::OptionFixedSize;
        params.rect = {0, 0, 627, 335};
        params.fields |= VM::UIA::WindowParams::FieldSize | VM::UIA::WindowParams::FieldSizeIsClient;
        created = window->create(params);
        if (created) {
            window->show(true);
            auto tick = [&] { window->handleEvent(VM::UIA::EventCode::TimerTick, nullptr, 0); };
            auto tickAndPump = [&] {
                tick();
                pump();  // the copy of what changed to the screen
            };
            for (int i = 0; i < 10; ++i)
                tickAndPump();
            std::printf("one 40 ms tick of the updater's window (mean)\n");
            reportTicks("idle, the tick", 5000, tick);
            reportTicks("idle, the tick and the message pump", 500, tickAndPump);
            page->step();  // UPDATE: the wheel starts
            reportTicks("updating (the wheel turns), the tick", 500, tick);
            reportTicks("updating, the tick and the message pump", 500, tickAndPump);
        } else {
            std::fprintf(stderr, "the benchmark's window could not be created\n");
        }
        window->destroy();
        delete window;
        pump();
    }
    VM::VWL::exit_vwl();
    VM::UIA::exit();
    VM::GP::exit();
    s_module.releaseApplication();
    return created;
}

}  // namespace

int main() {
    reportStartUp();
    return reportTicks() ? 0 : 1;
}
