// Who deletes a window object and its implementation, and when; run under the
// test window's own count of deletions, which never frees, so a second deletion
// is counted rather than corrupting the heap.
#include "WindowTestSupport.h"

#include "vm/uia/DataObjectHolder.h"
#include "vm/uia/EventCode.h"
#include "vm/uia/TextClipBoardFormat.h"
#include "vm/uia/WindowParams.h"
#include "../src/exchange/win32/DropTargetImplWin32.h"
#include "../src/window/win32/WindowImplWin32.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <memory>

namespace {

using VM::UIA::WindowParams;
using WindowTest::RecordingWindow;
using WindowTest::WindowFixture;
namespace EC = VM::UIA::EventCode;

using WindowLifetime = WindowFixture;

TEST_F(WindowLifetime, AnAutoDeletedWindowIsDeletedExactlyOnceWithItsNativeWindow) {
    RecordingWindow* window = createHiddenWindow(true);
    HWND hwnd = window->hwnd();
    ASSERT_NE(nullptr, hwnd);
    EXPECT_EQ(0, RecordingWindow::deletionsOf(window));
    DestroyWindow(hwnd);
    EXPECT_EQ(1, RecordingWindow::deletionsOf(window));
    WindowTest::pumpMessages(20);
    SendMessageW(hwnd, WM_CLOSE, 0, 0);
    EXPECT_EQ(1, RecordingWindow::deletionsOf(window));
}

TEST_F(WindowLifetime, DestroyingTheWindowInsideAnotherOfItsMessagesDefersTheDeletion) {
    RecordingWindow* window = createHiddenWindow(true);
    HWND hwnd = window->hwnd();
    int deletionsInside = -1;
    bool nativeWindowInside = true;
    window->onEvent = [&](std::int32_t code, void* data, bool& handled) {
        if (code != EC::WindowClose)
            return;
        window->destroy();
        deletionsInside = RecordingWindow::deletionsOf(window);
        nativeWindowInside = IsWindow(hwnd) != 0;
        *static_cast<bool*>(data) = false;
        handled = true;
    };
    EXPECT_EQ(0, SendMessageW(hwnd, WM_CLOSE, 0, 0));
    EXPECT_FALSE(nativeWindowInside);
    EXPECT_EQ(0, deletionsInside) << "deleted under the running WM_CLOSE";
    EXPECT_EQ(1, RecordingWindow::deletionsOf(window)) << "deleted once WM_CLOSE returned";
}

TEST_F(WindowLifetime, AWindowObjectDeletedBeforeItsNativeWindowLeavesNoPointerBehind) {
    RecordingWindow* window = createHiddenWindow(false);
    HWND hwnd = window->hwnd();
    ASSERT_NE(0, GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    EXPECT_EQ(window, application().mainWindow());
    delete window;
    EXPECT_EQ(1, RecordingWindow::deletionsOf(window));
    EXPECT_EQ(nullptr, application().mainWindow()) << "the application forgets its deleted main window";
    ASSERT_TRUE(IsWindow(hwnd)) << "the native window outlives the object";
    EXPECT_EQ(0, GetWindowLongPtrW(hwnd, GWLP_USERDATA));

    // Every further message goes to the default procedure, none to freed memory.
    SendMessageW(hwnd, WM_MOUSEMOVE, 0, MAKELPARAM(3, 4));
    SendMessageW(hwnd, WM_KEYDOWN, 'A', 0x001E0001);
    SendMessageW(hwnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(50, 50));
    ShowWindow(hwnd, SW_SHOWNA);
    UpdateWindow(hwnd);
    SendMessageW(hwnd, WM_CLOSE, 0, 0);
    EXPECT_FALSE(IsWindow(hwnd)) << "WM_CLOSE reached the default procedure";
    EXPECT_EQ(1, RecordingWindow::deletionsOf(window));
}

// The updater creates its window with auto-delete; a creation handler that
// destroys it must not leave create() on a freed object or a freed main window,
// and create() tells its caller the window is gone.
TEST_F(WindowLifetime, CreateReportsAWindowDestroyedByItsCreationHandlerWhichIsDeletedOnce) {
    const struct {
        const char* name;
        bool autoDelete;
        bool destroyedWhenCreated;
    } cases[] = {
        {"auto-delete, destroyed by its creation handler", true, true},
        {"owned by the caller, destroyed by its creation handler", false, true},
        {"auto-delete, left standing", true, false},
        {"owned by the caller, left standing", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto* window = new RecordingWindow;
        window->setAutoDelete(c.autoDelete);
        HWND created = nullptr;
        window->onEvent = [&](std::int32_t code, void*, bool&) {
            if (code != EC::WindowCreated)
                return;
            created = window->hwnd();
            if (c.destroyedWhenCreated)
                window->destroy();
        };
        EXPECT_EQ(!c.destroyedWhenCreated, window->create(WindowParams{}));
        ASSERT_NE(nullptr, created);
        EXPECT_EQ(!c.destroyedWhenCreated, IsWindow(created) != 0);
        EXPECT_EQ(c.destroyedWhenCreated ? nullptr : window, application().mainWindow());
        EXPECT_EQ(c.autoDelete && c.destroyedWhenCreated ? 1 : 0, RecordingWindow::deletionsOf(window));
        if (!c.destroyedWhenCreated) {
            window->onEvent = nullptr;
            if (c.autoDelete)
                window->destroy();
            else
                m_windows.push_back(window);
        } else if (!c.autoDelete) {
            EXPECT_EQ(nullptr, window->impl());
            delete window;
        }
    }
}

// Destroyed from inside its own paint: the paint ends on the gone window without
// touching freed memory, and the object is deleted once, afterwards.
TEST_F(WindowLifetime, AWindowDestroyedFromItsPaintIsDeletedOnceAfterThePaint) {
    RecordingWindow* window = createHiddenWindow(true);
    HWND hwnd = window->hwnd();
    int deletionsInside = -1;
    window->onEvent = [&](std::int32_t code, void*, bool& handled) {
        if (code != EC::WindowPaint)
            return;
        window->destroy();
        deletionsInside = RecordingWindow::deletionsOf(window);
        handled = true;
    };
    ShowWindow(hwnd, SW_SHOWNA);
    InvalidateRect(hwnd, nullptr, FALSE);
    UpdateWindow(hwnd);
    EXPECT_FALSE(IsWindow(hwnd));
    EXPECT_EQ(0, deletionsInside);
    EXPECT_EQ(1, RecordingWindow::deletionsOf(window));
}

// A window that is a drop target, with its target held as OLE holds it while a drag
// is over the window (held is null when the window has none).
struct DropWindow {
    RecordingWindow* window = nullptr;
    VM::UIA::DETAIL::WindowImplWin32* impl = nullptr;
    IDropTarget* held = nullptr;
};

DropWindow createDropWindow(bool autoDelete) {
    DropWindow made;
    made.window = new RecordingWindow;
    made.window->setAutoDelete(autoDelete);
    WindowParams params;
    params.options = WindowParams::OptionDropTarget;
    made.window->create(params);
    made.impl = dynamic_cast<VM::UIA::DETAIL::WindowImplWin32*>(made.window->impl());
    made.held = made.impl ? made.impl->dropTarget() : nullptr;
    if (made.held)
        made.held->AddRef();
    return made;
}

std::unique_ptr<VM::UIA::DataObjectHolder> textDrag() {
    VM::UIA::TextClipBoardFormat text;
    text.setText("dragged");
    return VM::UIA::makeDataObject(text);
}

// OLE holds a window's drop target for the length of a drag over it; a drag
// handler that destroys the window must leave OLE a live, silent target.
TEST_F(WindowLifetime, AWindowDestroyedDuringADragOverItLeavesOleALiveDropTarget) {
    ASSERT_TRUE(SUCCEEDED(OleInitialize(nullptr)));
    for (const bool autoDelete : {true, false}) {
        SCOPED_TRACE(autoDelete ? "auto-delete" : "owned by the caller");
        const DropWindow made = createDropWindow(autoDelete);
        RecordingWindow* window = made.window;
        m_windows.push_back(window);
        HWND hwnd = window->hwnd();
        IDropTarget* held = made.held;
        ASSERT_NE(nullptr, held);
        window->onEvent = [&](std::int32_t code, void*, bool& handled) {
            if (code != EC::DragOver)
                return;
            window->destroy();
            handled = true;
        };
        const auto data = textDrag();
        DWORD effect = DROPEFFECT_COPY;
        EXPECT_EQ(S_OK, held->DragEnter(data->object(), MK_LBUTTON, POINTL{5, 5}, &effect));
        EXPECT_FALSE(IsWindow(hwnd));
        EXPECT_EQ(autoDelete ? 1 : 0, RecordingWindow::deletionsOf(window));
        effect = DROPEFFECT_COPY;
        EXPECT_EQ(S_OK, held->DragOver(MK_LBUTTON, POINTL{6, 5}, &effect));
        EXPECT_EQ(static_cast<DWORD>(DROPEFFECT_NONE), effect);
        EXPECT_EQ(S_OK, held->DragLeave());
        EXPECT_EQ(0u, held->Release());
    }
    OleUninitialize();
}

// The object goes while a message of its window still runs (as its destructor lets
// it go); a drag that a loop nested in that message delivers must not reach it.
TEST_F(WindowLifetime, AWindowReleasedInsideOneOfItsMessagesTakesNoFurtherDrag) {
    ASSERT_TRUE(SUCCEEDED(OleInitialize(nullptr)));
    const DropWindow made = createDropWindow(false);
    RecordingWindow* window = made.window;
    HWND hwnd = window->hwnd();
    auto* impl = made.impl;
    IDropTarget* held = made.held;
    ASSERT_NE(nullptr, held);
    window->handledCodes.insert(EC::DragOver);

    impl->enterMessage();
    window->forgetImpl();
    ASSERT_FALSE(impl->releaseOwner()) << "the implementation waits for the running message";
    const auto data = textDrag();
    DWORD effect = DROPEFFECT_COPY;
    EXPECT_EQ(S_OK, held->DragEnter(data->object(), MK_LBUTTON, POINTL{5, 5}, &effect));
    EXPECT_EQ(static_cast<DWORD>(DROPEFFECT_NONE), effect);
    EXPECT_TRUE(window->eventsOf({EC::DragOver}).empty()) << "the released owner was called";
    EXPECT_EQ(S_OK, RegisterDragDrop(hwnd, held)) << "the window's drop registration outlived its owner";
    RevokeDragDrop(hwnd);
    EXPECT_EQ(S_OK, held->DragLeave());
    impl->leaveMessage();  // deletes the implementation
    EXPECT_EQ(0u, held->Release());
    DestroyWindow(hwnd);
    delete window;
    OleUninitialize();
}

// Deletes itself from inside its own close handling.
class SelfDeletingWindow : public VM::UIA::StandaloneWindow {
public:
    explicit SelfDeletingWindow(bool& deleted) : m_deleted(deleted) {}
    ~SelfDeletingWindow() override { m_deleted = true; }
    bool handleEvent(std::int32_t code, void*, std::uint64_t) override {
        if (code != EC::WindowClose)
            return false;
        delete this;
        return true;
    }

private:
    bool& m_deleted;
};

TEST_F(WindowLifetime, AnObjectDeletedWhileItsWindowHandlesAMessageIsCutLooseSafely) {
    bool deleted = false;
    auto* window = new SelfDeletingWindow(deleted);
    window->create(WindowParams{});
    HWND hwnd = VM::UIA::DETAIL::WindowImplWin32::hwndOf(window);
    ASSERT_NE(nullptr, hwnd);
    // The close is allowed (the payload stays true): the default procedure destroys the window.
    SendMessageW(hwnd, WM_CLOSE, 0, 0);
    EXPECT_TRUE(deleted);
    EXPECT_FALSE(IsWindow(hwnd));
}

}  // namespace
