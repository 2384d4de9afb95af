/*
 * Runs Application's Win32 message loop on the test thread and checks posted functions, quit
 * requests, one-shot timers, event timers and exception logging in it. TestApplication answers the
 * quit query with a flag the test sets. runWithDeadline bounds each run with a thread timer that
 * posts a quit after 5 s. LogCapture collects log lines in a vector under a mutex.
 * runOnWorkerWhilePumping dispatches this thread's messages while a worker makes calls that wait
 * for the user-interface thread. Each test ends its loop with a posted or timed requestQuit.
 */
#include "vm/gp/Log.h"
#include "vm/uia/Application.h"
#include "vm/uia/EventCode.h"
#include "vm/uia/EventData.h"
#include "../src/application/win32/EventTimerManagerWinBridge.h"
#include "../src/application/win32/InternalWindow.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cctype>
#include <functional>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using VM::UIA::Application;

// An application whose quit query answer the test sets.
class TestApplication : public Application {
public:
    // The data for a quit query is written as a bool through the pointer; returning true marks the
    // event handled, and every other code goes to Application.
    bool handleEvent(std::int32_t code, void* data, std::uint64_t context) override {
        if (code == VM::UIA::EventCode::AppQuitQuery) {
            ++quitQueries;
            *static_cast<bool*>(data) = allowQuit;
            return true;
        }
        return Application::handleEvent(code, data, context);
    }
    bool allowQuit = true;
    int quitQueries = 0;
};

// Runs the loop with a safety net: a stuck loop ends the test after 5 s instead of hanging CTest.
void runWithDeadline(Application& application) {
    // A thread timer with no window fires its procedure on this thread's loop, where
    // PostQuitMessage ends run; it is killed afterwards so it cannot end a later test's loop.
    const UINT_PTR guard = SetTimer(nullptr, 0, 5000, [](HWND, UINT, UINT_PTR, DWORD) { PostQuitMessage(1); });
    application.run();
    KillTimer(nullptr, guard);
}

// Captures the always-on log lines while it lives.
class LogCapture {
public:
    LogCapture() {
        // The lock keeps a line written from another thread from racing a copy taken by lines().
        VM::GP::Log::setOutput([this](const std::wstring& line) {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_lines.push_back(line);
        });
    }
    // Clears the output, so the callback that captures this is not called after the capture is
    // gone.
    ~LogCapture() { VM::GP::Log::setOutput(nullptr); }
    std::vector<std::wstring> lines() {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Returns a copy, so callers can read the lines without holding the lock.
        return m_lines;
    }

private:
    std::mutex m_mutex;
    std::vector<std::wstring> m_lines;
};

// Runs f on a worker while this thread dispatches its messages, as the loop would.
void runOnWorkerWhilePumping(const std::function<void()>& f) {
    std::atomic<bool> done{false};
    std::thread worker([&] {
        f();
        done = true;
    });
    MSG msg;
    // The worker's calls can wait for this thread to answer, so this thread dispatches messages
    // until the worker finishes; Sleep(1) avoids a busy spin when the queue is empty.
    while (!done) {
        if (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        } else {
            Sleep(1);
        }
    }
    worker.join();
}

// A window that records the WM_APP messages it receives into the shared order.
std::vector<std::string>* markerLog = nullptr;
// A window procedure cannot capture, so the log is reached through the global, which is null
// outside the marker test.
LRESULT CALLBACK markerProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_APP && markerLog)
        markerLog->push_back("marker");
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

TEST(MessageLoop, FunctionsPostedFromAWorkerRunInPostingOrderOnTheUserInterfaceThread) {
    TestApplication app;
    std::vector<std::string> order;
    std::vector<DWORD> threads;
    auto record = [&](const char* name) {
        return [&, name] {
            order.push_back(name);
            threads.push_back(GetCurrentThreadId());
        };
    };
    // All four posts are queued and the worker joined before run starts; the quit is posted last,
    // so A, B and C run first.
    std::thread worker([&] {
        app.postToMainThread(record("A"));
        app.postToMainThread(record("B"));
        app.postToMainThread(record("C"));
        app.postToMainThread([&] { app.requestQuit(); });
    });
    worker.join();
    runWithDeadline(app);

    EXPECT_EQ((std::vector<std::string>{"A", "B", "C"}), order);
    const DWORD uiThread = GetCurrentThreadId();
    // Each function ran on the thread that called run, not on the worker that posted it.
    EXPECT_EQ((std::vector<DWORD>{uiThread, uiThread, uiThread}), threads);
    EXPECT_TRUE(app.isQuitRequested());
}

TEST(MessageLoop, AFunctionPostedInsideABatchRunsInTheNextBatch) {
    TestApplication app;
    std::vector<std::string> order;
    markerLog = &order;
    WNDCLASSW windowClass = {};
    windowClass.lpfnWndProc = markerProc;
    windowClass.lpszClassName = L"MessageLoopTestMarker";
    RegisterClassW(&windowClass);
    const HWND marker =
        CreateWindowExW(0, L"MessageLoopTestMarker", L"", 0, 0, 0, 1, 1, HWND_MESSAGE, nullptr, nullptr, nullptr);
    ASSERT_NE(nullptr, marker);

    // One batch message queued. The marker is queued before the next batch's
    // message, so a next-batch function runs after it; one run in the same batch
    // would run before it.
    app.postToMainThread([&] {
        order.push_back("A");
        PostMessageW(marker, WM_APP, 0, 0);
        app.postToMainThread([&] {
            order.push_back("B");
            app.requestQuit();
        });
        order.push_back("end of A");
    });
    runWithDeadline(app);

    // The marker lands between A's batch and B's, so B came in a later batch.
    EXPECT_EQ((std::vector<std::string>{"A", "end of A", "marker", "B"}), order);
    markerLog = nullptr;
    DestroyWindow(marker);
    UnregisterClassW(L"MessageLoopTestMarker", nullptr);
}

// A posted function that runs a nested loop (a message box, a file dialog, a drag)
// while a worker posts: the nested batches run once each, the outer function once.
TEST(MessageLoop, APostedFunctionRunningANestedLoopWhileAWorkerPostsRunsOnce) {
    TestApplication app;
    constexpr int kPosts = 300;
    int outerRuns = 0;
    int innerRuns = 0;
    bool outerEnded = false;
    app.postToMainThread([&] {
        // If the nested loop below dispatched this same function again, the second run returns at
        // once, and the test expects outerRuns to stay 1.
        if (++outerRuns > 1)
            return;
        std::thread worker([&] {
            for (int i = 0; i < kPosts; ++i)
                app.postToMainThread([&] { ++innerRuns; });
        });
        // The nested loop's own 4 s limit ends before runWithDeadline's 5 s guard.
        const DWORD deadline = GetTickCount() + 4000;
        MSG msg;
        while (innerRuns < kPosts && GetTickCount() < deadline) {
            if (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
                TranslateMessage(&msg);
                DispatchMessageW(&msg);
            } else {
                Sleep(1);
            }
        }
        worker.join();
        outerEnded = true;
        // Quits only after the nested loop has ended, so the outer run finishes before the loop
        // stops.
        app.postToMainThread([&] { app.requestQuit(); });
    });
    runWithDeadline(app);

    EXPECT_EQ(1, outerRuns);
    EXPECT_TRUE(outerEnded);
    EXPECT_EQ(kPosts, innerRuns);
    EXPECT_TRUE(app.isQuitRequested());
}

TEST(MessageLoop, TheQuitCommandAsksTheQueryAndARefusalKeepsTheLoopRunning) {
    TestApplication app;
    VM::UIA::CommandEventData quit{VM::UIA::CommandId::Quit};
    VM::UIA::CommandEventData other{VM::UIA::CommandId::ShowToolbar};
    std::vector<std::string> steps;

    app.allowQuit = false;
    app.postToMainThread([&] {
        // The quit command counts as handled even when the query refuses it; the other command is
        // not handled here.
        EXPECT_TRUE(app.sendEvent(VM::UIA::EventCode::Command, &quit, 0));
        EXPECT_FALSE(app.sendEvent(VM::UIA::EventCode::Command, &other, 0));
        EXPECT_FALSE(app.isQuitRequested());
        steps.push_back("refused");
        app.postToMainThread([&] {
            steps.push_back("still running");
            app.allowQuit = true;
            EXPECT_TRUE(app.sendEvent(VM::UIA::EventCode::Command, &quit, 0));
            EXPECT_TRUE(app.isQuitRequested());
        });
    });
    runWithDeadline(app);

    EXPECT_EQ((std::vector<std::string>{"refused", "still running"}), steps);
    // One query per quit command sent; the refusal left the loop running for the second.
    EXPECT_EQ(2, app.quitQueries);
}

TEST(MessageLoop, RequestQuitEndsTheLoopEvenWhenTheQueryWouldRefuse) {
    TestApplication app;
    app.allowQuit = false;
    bool after = false;
    app.postToMainThread([&] { app.requestQuit(); });
    // Queued before the quit message is posted, so it still runs.
    app.postToMainThread([&] { after = true; });
    runWithDeadline(app);
    EXPECT_TRUE(app.isQuitRequested());
    EXPECT_TRUE(after);
    // requestQuit ends the loop without asking the query.
    EXPECT_EQ(0, app.quitQueries);
}

TEST(MessageLoop, OneShotTimersFireOnceIncludingIdZeroAndTimersRequestedFromAWorker) {
    TestApplication app;
    std::map<std::uint64_t, int> fired;
    std::map<std::uint64_t, DWORD> firedOn;
    const DWORD uiThread = GetCurrentThreadId();
    auto counter = [&](std::uint64_t* id) {
        return [&, id] {
            ++fired[*id];
            firedOn[*id] = GetCurrentThreadId();
        };
    };
    // Seeded with 99 so an id that was never assigned is caught.
    std::uint64_t first = 99, belowOneMs = 99, stopped = 99, fromWorker = 99, stoppedFromWorker = 99;
    // Durations appear to be microseconds: 999 is named below one millisecond, and 1,000,000 spans
    // the one-second tick count below.
    first = app.startTimer(15000, counter(&first));
    belowOneMs = app.startTimer(999, counter(&belowOneMs));
    stopped = app.startTimer(20000, counter(&stopped));
    app.stopTimer(stopped);
    // A worker's request waits for the user-interface thread to answer it.
    runOnWorkerWhilePumping([&] {
        fromWorker = app.startTimer(10000, counter(&fromWorker));
        stoppedFromWorker = app.startTimer(10000, counter(&stoppedFromWorker));
        app.stopTimer(stoppedFromWorker);
    });
    // Long after the others: every timer had the chance to fire more than once.
    app.startTimer(250000, [&] {
        app.stopTimer(first);  // already fired: nothing happens
        app.requestQuit();
    });
    runWithDeadline(app);

    // Ids are handed out from 0 in start order, the stopped timer and the worker's timers
    // included, so the first timer has id zero.
    EXPECT_EQ(0u, first);
    EXPECT_EQ(1u, belowOneMs);
    EXPECT_EQ(2u, stopped);
    EXPECT_EQ(3u, fromWorker);
    // Each timer that was not stopped fired exactly once; the two stopped ones never did.
    EXPECT_EQ((std::map<std::uint64_t, int>{{first, 1}, {belowOneMs, 1}, {fromWorker, 1}}), fired);
    for (const auto& entry : firedOn)
        EXPECT_EQ(uiThread, entry.second) << entry.first;
}

// SetTimer failing on the user-interface thread: a worker's request is refused
// with the invalid id, and the function is not kept for an id that never fires.
TEST(MessageLoop, AWorkersOneShotTimerWhoseSetTimerFailsIsRefused) {
    using VM::UIA::InternalWindow;
    TestApplication app;
    bool ran = false;
    std::uint64_t refused = 0;
    std::uint64_t accepted = Application::InvalidTimerId;
    // This SetTimer returns 0, which Win32 uses for failure; it is reset with nullptr before the
    // next start, so the second timer can succeed.
    InternalWindow::setSetTimerFunction([](HWND, UINT_PTR, UINT, TIMERPROC) -> UINT_PTR { return 0; });
    runOnWorkerWhilePumping([&] { refused = app.startTimer(1000, [&] { ran = true; }); });
    InternalWindow::setSetTimerFunction(nullptr);
    runOnWorkerWhilePumping([&] { accepted = app.startTimer(1000, [&] { app.requestQuit(); }); });
    runWithDeadline(app);

    EXPECT_EQ(Application::InvalidTimerId, refused);
    EXPECT_NE(Application::InvalidTimerId, accepted);
    EXPECT_TRUE(app.isQuitRequested());
    // The refused function never ran, so it was not kept under any id.
    EXPECT_FALSE(ran);
}

TEST(MessageLoop, ExceptionsFromPostedFunctionsAndTimersAreLoggedAndTheLoopGoesOn) {
    LogCapture log;
    TestApplication app;
    std::vector<std::string> ran;
    app.postToMainThread([] { throw std::runtime_error("posted failure"); });
    // Calling an empty std::function throws std::bad_function_call, whose text varies between
    // libraries, so the second log line is checked only by its prefix.
    app.postToMainThread(std::function<void()>());
    app.postToMainThread([&] { ran.push_back("after the failures"); });
    app.startTimer(0, [&] {
        ran.push_back("timer");
        throw std::runtime_error("timer failure");
    });
    app.startTimer(30000, [&] { app.requestQuit(); });
    runWithDeadline(app);

    // Both posted functions ran before the zero-length timer, and the throwing first function did
    // not stop the one after it.
    EXPECT_EQ((std::vector<std::string>{"after the failures", "timer"}), ran);
    const std::vector<std::wstring> lines = log.lines();
    ASSERT_EQ(3u, lines.size());
    EXPECT_EQ(L"UIA.Exception: posted function: exception: posted failure\n", lines[0]);
    EXPECT_EQ(0u, lines[1].find(L"UIA.Exception: posted function: exception: ")) << lines[1];
    EXPECT_EQ(L"UIA.Exception: one-shot timer: exception: timer failure\n", lines[2]);
}

TEST(MessageLoop, TheInternalWindowClassIsNamedWithARandomVersion4Uuid) {
    TestApplication app;
    const std::wstring& name = VM::UIA::InternalWindow::className();
    const std::wstring prefix = L"UIA_InternalWindow_";
    // 36 characters is the 8-4-4-4-12 hex form with four dashes.
    ASSERT_EQ(prefix.size() + 36, name.size());
    EXPECT_EQ(prefix, name.substr(0, prefix.size()));
    const std::wstring uuid = name.substr(prefix.size());
    for (std::size_t i = 0; i < uuid.size(); ++i) {
        if (i == 8 || i == 13 || i == 18 || i == 23)
            EXPECT_EQ(L'-', uuid[i]);
        else
            EXPECT_TRUE(std::isxdigit(uuid[i]) && !std::isupper(uuid[i])) << i;
    }
    // The first digit of the third group gives the version, here 4.
    EXPECT_EQ(L'4', uuid[14]);
    // Creating the application already created a window of this class.
    EXPECT_NE(nullptr, FindWindowW(name.c_str(), nullptr));
}

// Counts real ticks of the Win32 thread timer.
class TickCounter : public VM::UIA::EventTarget {
public:
    bool handleEvent(std::int32_t code, void*, std::uint64_t context) override {
        // Counts only tick events whose context is 40; it answers true to every event.
        if (code == VM::UIA::EventCode::TimerTick && context == 40)
            ++ticks;
        return true;
    }
    int ticks = 0;
};

TEST(MessageLoop, TheWin32ThreadTimerTicksAbout25TimesASecond) {
    TestApplication app;
    TickCounter counter;
    VM::UIA::EventTimer* timer = VM::UIA::EventTimerManager::addTimer(&counter, 0, -10);
    ASSERT_NE(nullptr, timer);
    // Runs the loop for one second, so about 25 ticks fit.
    app.startTimer(1000000, [&] { app.requestQuit(); });
    runWithDeadline(app);
    VM::UIA::EventTimerManager::removeTimer(timer);
    // Wine's timers jitter; 25 is exact.
    EXPECT_GE(counter.ticks, 18);
    EXPECT_LE(counter.ticks, 27);
}

TEST(MessageLoop, AFloodOfPostedMessagesCannotStarveTheEventTimers) {
    TestApplication app;
    TickCounter counter;
    VM::UIA::EventTimer* timer = VM::UIA::EventTimerManager::addTimer(&counter, 0, 0);
    // Each function posts the next: the queue always holds a posted message, which
    // Windows delivers before any WM_TIMER.
    const DWORD end = GetTickCount() + 400;
    // Each run posts the next until 400 ms have passed, keeping a posted message always queued.
    std::function<void()> flood = [&] {
        if (GetTickCount() < end)
            app.postToMainThread(flood);
        else
            app.requestQuit();
    };
    app.postToMainThread(flood);
    runWithDeadline(app);
    VM::UIA::EventTimerManager::removeTimer(timer);
    // Caught up every third tick or so: 400 ms give about 4; none without the catch-up.
    EXPECT_GE(counter.ticks, 2);
}

// Throws from its first tick, quits on its second.
class ThrowingTickTarget : public VM::UIA::EventTarget {
public:
    explicit ThrowingTickTarget(Application& app) : m_app(app) {}
    bool handleEvent(std::int32_t code, void*, std::uint64_t) override {
        if (code != VM::UIA::EventCode::TimerTick)
            return false;
        if (++ticks == 1)
            throw std::runtime_error("tick failure");
        m_app.requestQuit();
        return true;
    }
    int ticks = 0;

private:
    Application& m_app;
};

TEST(MessageLoop, AnExceptionFromATimerEventIsLoggedAndTheTimerGoesOn) {
    LogCapture log;
    TestApplication app;
    ThrowingTickTarget target(app);
    VM::UIA::EventTimer* timer = VM::UIA::EventTimerManager::addTimer(&target, 0, 0);
    runWithDeadline(app);
    VM::UIA::EventTimerManager::removeTimer(timer);
    EXPECT_EQ(2, target.ticks);
    // Only the first tick threw, so exactly one line is logged; the second tick quit the loop.
    EXPECT_EQ(std::vector<std::wstring>{L"UIA.Exception: event timer tick: exception: tick failure\n"}, log.lines());
}

// A bridge that does nothing, so the manager sets no Win32 timer of its own and the test drives
// the Win bridge by hand.
class IdleBridge : public VM::UIA::AbstractEventTimerManagerOsBridge {
public:
    void start(std::int32_t) override {}
    void stop() override {}
};

TEST(MessageLoop, AWinBridgeStartsOnceAndAStoppedTimersQueuedTickIsIgnored) {
    // The manager's clock always reads 0.
    VM::UIA::EventTimerManager manager(std::make_unique<IdleBridge>(), [] { return std::int64_t{0}; });
    TickCounter counter;
    VM::UIA::EventTimerManager::addTimer(&counter, 0, 0);
    VM::UIA::EventTimerManagerWinBridge bridge(manager);
    bridge.start(40);
    const std::uint64_t id = bridge.timerId();
    EXPECT_NE(0u, id);
    // A second start keeps the running timer and its id.
    bridge.start(40);
    EXPECT_EQ(id, bridge.timerId());
    bridge.stop();
    EXPECT_EQ(0u, bridge.timerId());
    // A WM_TIMER that was queued before the stop: the table no longer knows the id.
    VM::UIA::EventTimerManagerWinBridge::timerProc(nullptr, WM_TIMER, static_cast<UINT_PTR>(id), 0);
    // Id 0, the value timerId reports while stopped, is ignored as well.
    VM::UIA::EventTimerManagerWinBridge::timerProc(nullptr, WM_TIMER, 0, 0);
    EXPECT_EQ(0, counter.ticks);

    bridge.start(40);
    // After a restart, a tick under the new live id reaches the counter.
    VM::UIA::EventTimerManagerWinBridge::timerProc(nullptr, WM_TIMER, static_cast<UINT_PTR>(bridge.timerId()), 0);
    EXPECT_EQ(1, counter.ticks);
}

}  // namespace
