#include "vm/uia/DataObjectHolder.h"
#include "vm/uia/DragImage.h"
#include "vm/uia/DragPayload.h"
#include "vm/uia/EventCode.h"
#include "vm/uia/EventData.h"
#include "vm/uia/InternalClipBoardFormat.h"
#include "vm/uia/Picture.h"
#include "vm/uia/WindowParams.h"
#include "vm/uia/WindowingDragDropDelegate.h"

#include "DragTestSupport.h"
#include "WindowTestSupport.h"

#include <gtest/gtest.h>

#include <ole2.h>

#include <thread>

namespace {

namespace EventCode = VM::UIA::EventCode;
using VM::UIA::DragEventData;
using WindowTest::RecordingWindow;

struct Carried : VM::UIA::DragPayload {
    Carried() : DragPayload(42) {}
};

class DragThroughXServer : public WindowTest::WindowFixture {};

// One real drag, as a user makes it: the button pressed in our window A, the
// mouse moved by the X server over our window B and back into A, released
// there. OLE runs the drag; only the input comes from outside. B is a drop
// target too, but A's internal data is not for it.
TEST_F(DragThroughXServer, InternalDataGoesBackToItsOwnWindowPastAnother) {
    RecordingWindow* a = createWindow(200, 150, VM::UIA::WindowParams::OptionDropTarget, 40, 40);
    RecordingWindow* b = createWindow(200, 150, VM::UIA::WindowParams::OptionDropTarget, 400, 300);
    const void* dropped = nullptr;
    VM::GP::Point dropPosition;
    a->onEvent = [&](std::int32_t code, void* data, bool& handled) {
        auto* drag = static_cast<DragEventData*>(data);
        if (code == EventCode::DragOver) {
            drag->acceptingTarget = a;
            drag->effect = DROPEFFECT_COPY;
            handled = true;
        } else if (code == EventCode::Drop) {
            VM::UIA::InternalClipBoardFormat internal;
            if (drag->data->readFormat(internal))
                dropped = internal.payload();
            dropPosition = drag->position;
            handled = true;
        }
    };
    UiaTest::EventLog log;
    UiaTest::RecordingTarget source("source", log);
    std::int32_t result = -1;
    source.onEvent = [&](std::int32_t code, void* data) {
        if (code == EventCode::DragFinished)
            result = *static_cast<std::int32_t*>(data);
        return true;
    };

    ASSERT_TRUE(WindowTest::runX("xdotool mousemove 100 100 mousedown 1"));
    // OLE reads the button from this thread's key state, which follows the
    // messages the thread has taken.
    ASSERT_TRUE(WindowTest::pumpUntil([] { return (GetKeyState(VK_LBUTTON) & 0x8000) != 0; }))
        << "the X server's button press never reached Wine";
    // The rest of the gesture runs while OLE's drag loop waits for it; a
    // watchdog lets the button go should the gesture get lost.
    ASSERT_TRUE(WindowTest::runX("(xdotool sleep 0.2 mousemove 200 150 sleep 0.1 mousemove 450 340 sleep 0.2 "
                                 "mousemove 460 350 sleep 0.2 mousemove 150 120 sleep 0.2 mousemove 160 130 "
                                 "sleep 0.2 mouseup 1 &)"));
    HANDLE finished = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::thread watchdog([finished] {
        if (WaitForSingleObject(finished, 10000) == WAIT_TIMEOUT)
            WindowTest::runX("xdotool mouseup 1");
    });
    auto image = std::make_shared<VM::UIA::DragImage>();
    image->picture = std::make_shared<VM::UIA::Picture>();
    image->picture->resize(24, 12, true);
    image->picture->fill(0xFF336699u);
    auto payload = std::make_shared<Carried>();
    const void* carried = payload.get();
    bool completed = false;
    VM::UIA::WindowingDragDropDelegate().startInternalDrag(
        &source, std::move(payload), DROPEFFECT_COPY | DROPEFFECT_MOVE, a, image, [&] { completed = true; });
    SetEvent(finished);
    watchdog.join();
    CloseHandle(finished);

    EXPECT_TRUE(completed);
    EXPECT_EQ(DROPEFFECT_COPY, result);
    EXPECT_EQ(carried, dropped);
    EXPECT_EQ(120, dropPosition.x);
    EXPECT_EQ(90, dropPosition.y);
    // A heard the drag leave for B and come back: runs of over, leave, over,
    // then the drop and its end.
    std::vector<std::int32_t> runs;
    for (const WindowTest::Event& e : a->eventsOf({EventCode::DragOver, EventCode::Drop, EventCode::DragLeave}))
        if (runs.empty() || runs.back() != e.code)
            runs.push_back(e.code);
    EXPECT_EQ((std::vector<std::int32_t>{1300, 1303, 1300, 1301, 1303}), runs);
    EXPECT_TRUE(b->eventsOf({EventCode::DragOver, EventCode::Drop}).empty());
}

}  // namespace
