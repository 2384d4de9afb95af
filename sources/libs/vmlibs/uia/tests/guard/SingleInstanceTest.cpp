// The single-instance guard between two real processes: this executable starts
// copies of itself as the second instance. What a copy does is said by the
// environment variable UIA_GUARD_CHILD; its command line carries only the argument
// that the guard forwards.
#include "vm/uia/AppModule.h"
#include "vm/uia/Application.h"
#include "vm/uia/EventCode.h"

#include "MessagePumping.h"
#include "ProgramRun.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

const wchar_t ChildVariable[] = L"UIA_GUARD_CHILD";
const wchar_t InstanceVariable[] = L"UIA_GUARD_INSTANCE";

// Records what the first instance's application receives.
class GuardApplication : public VM::UIA::Application {
public:
    bool handleEvent(std::int32_t code, void* data, std::uint64_t context) override {
        if (code == VM::UIA::EventCode::AppOpenFile) {
            openedFiles.push_back(**static_cast<std::wstring**>(data));
            return true;
        }
        if (code == VM::UIA::EventCode::AppOpenUrl) {
            openedUrls.push_back(*static_cast<std::string*>(data));
            return true;
        }
        return Application::handleEvent(code, data, context);
    }
    std::vector<std::wstring> openedFiles;
    std::vector<std::string> openedUrls;
};

class GuardModule : public VM::UIA::AppModule {
public:
    bool init() override { return true; }
    void exit(bool) override { releaseApplication(); }
};

GuardModule guardModule;

GuardApplication& application() { return *static_cast<GuardApplication*>(VM::UIA::currentApplication()); }

std::wstring environment(const wchar_t* name) {
    wchar_t value[512] = {};
    const DWORD length = GetEnvironmentVariableW(name, value, 512);
    return length > 0 && length < 512 ? std::wstring(value, length) : std::wstring();
}

std::wstring ownPath() {
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    return path;
}

std::wstring instanceName() { return L"UiaGuardTest-" + std::to_wstring(GetCurrentProcessId()); }

using VM::UIA::Testing::ProgramRun;

// Starts a copy of this program as the second instance and, with pump, dispatches
// this thread's messages until it ends (the copy's WM_COPYDATA waits for them);
// without, this thread answers nothing, as a hung first instance.
ProgramRun runSecondInstance(const std::wstring& child, const std::wstring& argument, bool pump = true) {
    SetEnvironmentVariableW(ChildVariable, child.c_str());
    SetEnvironmentVariableW(InstanceVariable, instanceName().c_str());
    const ProgramRun run = VM::UIA::Testing::runProgram(
        ownPath(), argument.empty() ? L"" : L"\"" + argument + L"\"", VM::UIA::Testing::kProgramWaitMilliseconds,
        pump ? VM::UIA::Testing::Waiting::PumpingMessages : VM::UIA::Testing::Waiting::Blocked);
    SetEnvironmentVariableW(ChildVariable, nullptr);
    // What the copy left for this thread, such as the restore of a window.
    VM::UIA::Testing::pumpMessages(0);
    return run;
}

// ---- The second instance ----

// "guard MODE": the guard's answer as exit code (1 must not run, 0 may run).
int childGuard(int mode) {
    const std::string name = [] {
        const std::wstring wide = environment(InstanceVariable);
        return std::string(wide.begin(), wide.end());
    }();
    return VM::UIA::Application::isAlreadyRunning(name, mode) ? 1 : 0;
}

// "send KIND": a crafted WM_COPYDATA to the marker; the marker's answer as exit code.
int childSend(const std::wstring& kind) {
    const HWND marker = FindWindowExW(HWND_MESSAGE, nullptr, nullptr, environment(InstanceVariable).c_str());
    if (!marker)
        return 100;
    std::vector<unsigned char> payload;
    ULONG_PTR dwData = 10003;
    auto utf16 = [&](const std::wstring& units) {
        payload.resize(units.size() * 2);
        memcpy(payload.data(), units.data(), payload.size());
    };
    auto utf8 = [&](const std::string& bytes) {
        dwData = 10006;
        payload.assign(bytes.begin(), bytes.end());
    };
    const std::wstring existing = ownPath();
    if (kind == L"path")
        utf16(existing + L'\0');
    else if (kind == L"path-without-nul")
        utf16(existing);
    else if (kind == L"path-odd-size") {
        utf16(existing + L'\0');
        payload.push_back(0);
    } else if (kind == L"path-size-0")
        payload.clear();
    else if (kind == L"path-oversized")
        utf16(std::wstring(40000, L'a') + L'\0');
    else if (kind == L"url")
        utf8(std::string("https://example.com/q7", 23));
    else if (kind == L"url-without-nul")
        utf8("https://example.com/q7");
    else if (kind == L"url-size-0")
        utf8("");
    else if (kind == L"url-oversized")
        utf8(std::string(20000, 'a') + '\0');
    else if (kind == L"unknown-kind") {
        utf8(std::string("x", 2));
        dwData = 10004;
    } else
        return 101;
    // The payload ends exactly where its stated size ends: nothing of ours lies behind it.
    COPYDATASTRUCT data = {};
    data.dwData = dwData;
    data.cbData = static_cast<DWORD>(payload.size());
    data.lpData = payload.empty() ? nullptr : payload.data();
    if (kind == L"path-size-0" || kind == L"url-size-0") {
        static unsigned char none[1] = {'h'};
        data.lpData = none;
    }
    return static_cast<int>(SendMessageW(marker, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data)));
}

const wchar_t* const payloadKinds[] = {
    L"path", L"path-without-nul", L"path-odd-size", L"path-size-0",   L"path-oversized",
    L"url",  L"url-without-nul",  L"url-size-0",    L"url-oversized", L"unknown-kind",
};

// "send-all": every payload kind in one process; bit i of the exit code is the answer to kind i.
int childSendAll() {
    int answers = 0;
    for (int i = 0; i < static_cast<int>(std::size(payloadKinds)); ++i) {
        const int answer = childSend(payloadKinds[i]);
        if (answer > 1)
            return answer;
        answers |= answer << i;
    }
    return answers;
}

int runChild(const std::wstring& child) {
    if (child.rfind(L"guard ", 0) == 0)
        return childGuard(std::stoi(child.substr(6)));
    if (child == L"send-all")
        return childSendAll();
    if (child.rfind(L"send ", 0) == 0)
        return childSend(child.substr(5));
    return 102;
}

// ---- The first instance ----

const char ApplicationName[] = "GUARD TEST APP";

TEST(SingleInstance, WithoutAnApplicationTheGuardAnswersFalseAndDecidesNothing) {
    ASSERT_EQ(nullptr, VM::UIA::currentApplication());
    const std::wstring name = instanceName();
    EXPECT_FALSE(VM::UIA::Application::isAlreadyRunning(std::string(name.begin(), name.end()), 0));
    EXPECT_EQ(nullptr, FindWindowExW(HWND_MESSAGE, nullptr, nullptr, name.c_str()));

    ASSERT_TRUE(guardModule.setApplication(new GuardApplication()));
    application().setName(ApplicationName);
}

TEST(SingleInstance, TheFirstStartLeavesOneMessageOnlyStaticMarker) {
    const std::wstring name = instanceName();
    const std::string narrow(name.begin(), name.end());
    EXPECT_FALSE(VM::UIA::Application::isAlreadyRunning(narrow, 0));
    EXPECT_FALSE(VM::UIA::Application::isAlreadyRunning(narrow, 0));
    const HWND marker = FindWindowExW(HWND_MESSAGE, nullptr, nullptr, name.c_str());
    ASSERT_NE(nullptr, marker);
    EXPECT_EQ(nullptr, FindWindowExW(HWND_MESSAGE, marker, nullptr, name.c_str()));
    wchar_t className[64] = {};
    GetClassNameW(marker, className, 64);
    EXPECT_EQ(0, lstrcmpiW(L"Static", className)) << className;
}

TEST(SingleInstance, ASecondStartForwardsItsArgumentAndDoesNotRun) {
    GuardApplication& app = application();
    const std::wstring existing = ownPath();
    const std::string url = "https://example.com/q7?a=1#b";

    EXPECT_TRUE(runSecondInstance(L"guard 0", existing).exitedWith(1));
    EXPECT_EQ(std::vector<std::wstring>{existing}, app.openedFiles);

    EXPECT_TRUE(runSecondInstance(L"guard 0", std::wstring(url.begin(), url.end())).exitedWith(1));
    EXPECT_EQ(std::vector<std::string>{url}, app.openedUrls);

    // Non-ASCII text arrives as UTF-8.
    EXPECT_TRUE(runSecondInstance(L"guard 0", L"https://example.com/\u00fc").exitedWith(1));
    ASSERT_EQ(2u, app.openedUrls.size());
    EXPECT_EQ("https://example.com/\xc3\xbc", app.openedUrls[1]);

    // Mode 1 without an argument: the second instance may run.
    EXPECT_TRUE(runSecondInstance(L"guard 1", L"").exitedWith(0));
    EXPECT_EQ(1u, app.openedFiles.size());
}

// Any local process may forward up to the cap; the first instance decides on it
// without running out of stack, and so does the second start.
TEST(SingleInstance, AddressesUpToTheCapReachTheFirstInstance) {
    GuardApplication& app = application();
    app.openedUrls.clear();
    for (const std::size_t length : {std::size_t{5000}, std::size_t{8192}}) {
        SCOPED_TRACE(length);
        const std::string url = "http://" + std::string(length - 7, 'a');
        EXPECT_TRUE(runSecondInstance(L"guard 0", std::wstring(url.begin(), url.end())).exitedWith(1));
        ASSERT_FALSE(app.openedUrls.empty());
        EXPECT_EQ(url, app.openedUrls.back());
    }
    EXPECT_EQ(2u, app.openedUrls.size());
}

// A first instance that answers nothing: the second start gives its argument up
// after a bounded wait and still does not run.
TEST(SingleInstance, ASecondStartDoesNotWaitForeverOnAFirstInstanceThatDoesNotAnswer) {
    GuardApplication& app = application();
    app.openedUrls.clear();
    const DWORD started = GetTickCount();
    EXPECT_TRUE(runSecondInstance(L"guard 0", L"https://example.com/hung", false).exitedWith(1));
    EXPECT_LT(GetTickCount() - started, 15000u);
    // The abandoned message may still arrive; it changes nothing for the second start.
    VM::UIA::Testing::pumpMessages(0);
    app.openedUrls.clear();
}

TEST(SingleInstance, ASecondStartRestoresTheFirstInstancesWindowWhateverItsTitle) {
    WNDCLASSW windowClass = {};
    windowClass.lpfnWndProc = DefWindowProcW;
    windowClass.lpszClassName = L"UiaGuardTestMainWindow";
    RegisterClassW(&windowClass);
    // Its caption differs from the application's name, as the updater's does.
    const HWND window = CreateWindowExW(0, L"UiaGuardTestMainWindow", L"OMQ7 Updater", WS_OVERLAPPEDWINDOW, 10, 10, 300,
                                        200, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(nullptr, window);
    ShowWindow(window, SW_SHOWMINIMIZED);
    ASSERT_TRUE(IsIconic(window));

    EXPECT_TRUE(runSecondInstance(L"guard 0", L"").exitedWith(1));
    EXPECT_FALSE(IsIconic(window));
    EXPECT_TRUE(IsWindowVisible(window));
    DestroyWindow(window);
    UnregisterClassW(L"UiaGuardTestMainWindow", nullptr);
}

TEST(SingleInstance, TheMarkerRefusesMalformedPayloadsFromAnotherProcess) {
    GuardApplication& app = application();
    app.openedFiles.clear();
    app.openedUrls.clear();
    // Only the two well-formed payloads (kinds 0 and 5) are answered.
    const ProgramRun run = runSecondInstance(L"send-all", L"");
    ASSERT_TRUE(run.exited());
    const std::uint32_t answers = run.exitCode;
    for (int i = 0; i < static_cast<int>(std::size(payloadKinds)); ++i)
        EXPECT_EQ(i == 0 || i == 5 ? 1u : 0u, (answers >> i) & 1u) << payloadKinds[i];
    EXPECT_LT(answers, 1u << std::size(payloadKinds));
    EXPECT_EQ(std::vector<std::wstring>{ownPath()}, app.openedFiles);
    EXPECT_EQ(std::vector<std::string>{"https://example.com/q7"}, app.openedUrls);
}

TEST(SingleInstance, InHostModesTwoThreeFiveAndEightTheMarkerAnswersNothing) {
    GuardApplication& app = application();
    app.openedUrls.clear();
    for (const std::int32_t mode : {2, 3, 5, 8}) {
        VM::UIA::hostMode() = mode;
        EXPECT_TRUE(runSecondInstance(L"send url", L"").exitedWith(0)) << mode;
    }
    VM::UIA::hostMode() = 0;
    EXPECT_TRUE(app.openedUrls.empty());
    guardModule.releaseApplication();
}

}  // namespace

int main(int argc, char** argv) {
    const std::wstring child = environment(ChildVariable);
    if (!child.empty()) {
        // The second instance needs an application of its own for the guard to run.
        guardModule.setApplication(new GuardApplication());
        const int code = runChild(child);
        guardModule.releaseApplication();
        return code;
    }
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
