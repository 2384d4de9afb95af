#include "vm/uia/DataObjectHolder.h"
#include "vm/uia/DragImage.h"
#include "vm/uia/DragPayload.h"
#include "vm/uia/EventCode.h"
#include "vm/uia/EventData.h"
#include "vm/uia/InternalClipBoardFormat.h"
#include "vm/uia/Picture.h"
#include "vm/uia/WindowingDragDropDelegate.h"

#include "../src/win32/DropTargetImplWin32.h"
#include "DragTestSupport.h"
#include "XInput.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

namespace EventCode = VM::UIA::EventCode;
using UiaTest::EventLog;
using UiaTest::RecordingTarget;
using VM::UIA::DragEventData;

struct Carried : VM::UIA::DragPayload {
    Carried() : DragPayload(42) {}
};

// One real drag, as a user makes it: the button pressed over our source
// window, the mouse moved by the X server onto our drop target window, the
// button released there. OLE runs it; only input comes from outside.
TEST(DragThroughXServer, InternalDataDraggedOntoOurWindowIsDroppedThere) {
    ASSERT_TRUE(SUCCEEDED(OleInitialize(nullptr)));
    {
        UiaTest::PlainWindow source(40, 40, 120, 120);
        UiaTest::PlainWindow target(400, 300, 200, 150);
        EventLog log;
        RecordingTarget window("window", log);
        RecordingTarget sourceTarget("source", log);
        const void* dropped = nullptr;
        VM::GP::Point dropPosition;
        window.onEvent = [&](std::int32_t code, void* data) {
            auto* drag = static_cast<DragEventData*>(data);
            if (code == EventCode::DragOver) {
                drag->acceptingTarget = &window;
                drag->effect = DROPEFFECT_COPY;
                return true;
            }
            if (code == EventCode::Drop) {
                VM::UIA::InternalClipBoardFormat internal;
                if (drag->data->readFormat(internal))
                    dropped = internal.payload();
                dropPosition = drag->position;
            }
            return code == EventCode::Drop || code == EventCode::DragLeave;
        };
        std::int32_t result = -1;
        sourceTarget.onEvent = [&](std::int32_t code, void* data) {
            if (code == EventCode::DragFinished)
                result = *static_cast<std::int32_t*>(data);
            return true;
        };
        VM::UIA::DETAIL::DropTargetImplWin32 dropTarget(target.handle(), window, nullptr);
        ASSERT_TRUE(dropTarget.isRegistered());
        // Both windows mapped on the X server before the press.
        const DWORD shown = GetTickCount();
        UiaTest::pumpUntil([shown] { return GetTickCount() - shown > 100; });

        ASSERT_TRUE(UiaTest::startXdotool(L"mousemove 100 100 mousedown 1"));
        // OLE reads the button from this thread's key state, which follows
        // the messages the thread has taken.
        ASSERT_TRUE(UiaTest::pumpUntil([] { return (GetKeyState(VK_LBUTTON) & 0x8000) != 0; }))
            << "the X server's button press never reached Wine";
        // The rest of the gesture runs while OLE's drag loop waits for it; a
        // watchdog lets the button go should the gesture get lost.
        ASSERT_TRUE(UiaTest::startXdotool(
            L"sleep 0.2 mousemove 200 150 sleep 0.1 mousemove 450 340 sleep 0.1 mousemove 460 350 sleep 0.2 mouseup 1"));
        HANDLE finished = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        std::thread watchdog([finished] {
            if (WaitForSingleObject(finished, 10000) == WAIT_TIMEOUT)
                UiaTest::startXdotool(L"mouseup 1");
        });
        const void* carried = nullptr;
        {
            auto image = std::make_shared<VM::UIA::DragImage>();
            image->picture = std::make_shared<VM::UIA::Picture>();
            image->picture->resize(24, 12, true);
            image->picture->fill(0xFF336699u);
            VM::UIA::WindowingDragDropDelegate delegate;
            bool completed = false;
            auto payload = std::make_shared<Carried>();
            carried = payload.get();
            delegate.startInternalDrag(&sourceTarget, std::move(payload), DROPEFFECT_COPY | DROPEFFECT_MOVE,
                                       nullptr, image, [&] { completed = true; });
            EXPECT_TRUE(completed);
        }
        SetEvent(finished);
        watchdog.join();
        CloseHandle(finished);
        EXPECT_EQ(carried, dropped);
        EXPECT_EQ(60, dropPosition.x);
        EXPECT_EQ(50, dropPosition.y);
        EXPECT_EQ(DROPEFFECT_COPY, result);
        EXPECT_EQ("window 1300", log.empty() ? "" : log.front());
    }
    OleUninitialize();
}

}  // namespace
