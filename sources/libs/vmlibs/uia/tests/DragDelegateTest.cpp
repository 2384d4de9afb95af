/*
 * Tests the process-wide drag-and-drop delegate, its Win32 drop source and the way drags are
 * started and ended. The NOP delegate answers every query as empty and drops what it is given. The
 * windowing delegate reads text, file lists and internal payloads from an event's data holder, and
 * accepts an internal block only when it names the payload that the shared drag state holds for a
 * running drag. The StartedDrag fixture replaces the drag runner with playDrag, so each started
 * drag runs at once through the real drop source and drag-over step and records what it saw in the
 * global played. Tests that install a delegate or touch the drag state reset both at the end,
 * because they outlive a single test.
 */
#include "vm/uia/Application.h"
#include "vm/uia/DataObjectHolder.h"
#include "vm/uia/DragImage.h"
#include "vm/uia/DragPayload.h"
#include "vm/uia/EventCode.h"
#include "vm/uia/EventData.h"
#include "vm/uia/FileListClipBoardFormat.h"
#include "vm/uia/InternalClipBoardFormat.h"
#include "vm/uia/NOPDragDropDelegate.h"
#include "vm/uia/Picture.h"
#include "vm/uia/TextClipBoardFormat.h"
#include "vm/uia/WindowingDragDropDelegate.h"

#include "vm/gp/Application.h"

#include "../src/exchange/DragState.h"
#include "../src/exchange/WindowDragSteps.h"
#include "../src/exchange/win32/DragRunnerWin32.h"
#include "../src/exchange/win32/DropSourceImplWin32.h"
#include "DragTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <utility>

namespace {

namespace EventCode = VM::UIA::EventCode;
using UiaTest::EventLog;
using UiaTest::RecordingTarget;
using VM::UIA::DragEventData;
using VM::UIA::DragPayload;

// A fixed address compared only by identity: the tests check that the internal block and the drag
// report it back unchanged.
VM::UIA::WindowBase* const kSourceWindow = reinterpret_cast<VM::UIA::WindowBase*>(std::uintptr_t(0x3000));

// Internal-data lookups by id match against the type id passed to DragPayload here.
struct Sample : DragPayload {
    explicit Sample(std::int32_t typeId) : DragPayload(typeId) {}
};

// The event borrows the holder, which must outlive it.
DragEventData eventOver(VM::UIA::DataObjectHolder& holder) {
    DragEventData event;
    event.data = &holder;
    return event;
}

TEST(DragDropDelegate, NothingHappensWithoutTheWindowingDelegate) {
    // Null resets the delegate, and the next line checks that the NOP delegate answers afterwards.
    VM::UIA::setDragDropDelegate(nullptr);
    auto& nop = VM::UIA::dragDropDelegate();
    EXPECT_NE(nullptr, dynamic_cast<VM::UIA::NOPDragDropDelegate*>(&nop));
    VM::UIA::TextClipBoardFormat text;
    text.setText("there");
    const auto holder = VM::UIA::makeDataObject(text);
    DragEventData event = eventOver(*holder);
    // Even with text in the data, every query answers empty, false or null, and internal ids are
    // 0.
    EXPECT_FALSE(nop.text(event).has_value());
    EXPECT_FALSE(nop.hasText(event));
    EXPECT_FALSE(VM::UIA::dragReadFormat(event, text));
    EXPECT_FALSE(VM::UIA::dragHasFormat(event, CF_UNICODETEXT));
    EXPECT_EQ(nullptr, nop.nativeDataObject(event));
    EXPECT_EQ(0, nop.internalFormatId("anything"));

    auto payload = std::make_shared<Sample>(7);
    const std::weak_ptr<Sample> watched = payload;
    bool completed = false;
    // Neither start runs a drag or calls its completion. The payload is not kept either: after the
    // move, watched expiring shows that no one holds it.
    nop.startInternalDrag(std::move(payload), DROPEFFECT_MOVE, kSourceWindow, nullptr, [&] { completed = true; });
    nop.startTextDrag("t", DROPEFFECT_COPY, nullptr, [&] { completed = true; });
    EXPECT_FALSE(completed);
    EXPECT_TRUE(watched.expired());
}

TEST(DragDropDelegate, TheApplicationInstallsTheWindowingDelegate) {
    VM::UIA::setDragDropDelegate(nullptr);
    {
        // Constructing an Application installs the windowing delegate. The reset afterwards keeps
        // it out of later tests.
        VM::UIA::Application application;
        EXPECT_NE(nullptr, dynamic_cast<VM::UIA::WindowingDragDropDelegate*>(&VM::UIA::dragDropDelegate()));
    }
    VM::UIA::setDragDropDelegate(nullptr);
}

TEST(DragDropDelegate, WindowingQueriesReadTheDragsData) {
    VM::UIA::setDragDropDelegate(std::make_unique<VM::UIA::WindowingDragDropDelegate>());
    auto& windowing = VM::UIA::dragDropDelegate();
    ASSERT_TRUE(SUCCEEDED(OleInitialize(nullptr)));
    {
        VM::UIA::TextClipBoardFormat text;
        text.setText("a \xE2\x99\xAA");
        const auto textHolder = VM::UIA::makeDataObject(text);
        DragEventData event = eventOver(*textHolder);
        EXPECT_EQ("a \xE2\x99\xAA", windowing.text(event).value_or("(none)"));
        EXPECT_TRUE(windowing.hasText(event));
        EXPECT_FALSE(windowing.hasFileList(event));
        EXPECT_FALSE(windowing.fileList(event).has_value());
        // A holder with text only has no internal block, so internalData is null, and the native
        // object is the holder's own.
        EXPECT_EQ(nullptr, windowing.internalData(event));
        EXPECT_EQ(textHolder->object(), windowing.nativeDataObject(event));

        VM::UIA::FileListClipBoardFormat files;
        files.setPaths({L"C:\\x.wav"});
        const auto fileHolder = VM::UIA::makeDataObject(files);
        event = eventOver(*fileHolder);
        EXPECT_TRUE(windowing.hasFileList(event));
        EXPECT_EQ(std::vector<std::wstring>{L"C:\\x.wav"},
                  windowing.fileList(event).value_or(std::vector<std::wstring>{}));
        EXPECT_FALSE(windowing.text(event).has_value());

        // As while our internal drag runs: its payload is the live one.
        const std::int32_t sampleId = windowing.internalFormatId("test.sample");
        auto live = std::make_shared<Sample>(sampleId);
        Sample* const sample = live.get();
        // internalData accepts a block only while the shared state is running with this payload,
        // so the test sets both fields and clears them afterwards.
        VM::UIA::DETAIL::DragState& state = VM::UIA::DETAIL::dragState();
        state.internalPayload = live;
        state.running = true;
        const auto internalHolder = VM::UIA::makeDataObject(VM::UIA::InternalClipBoardFormat(sample, kSourceWindow));
        event = eventOver(*internalHolder);
        EXPECT_EQ(sample, windowing.internalData(event));
        EXPECT_EQ(sample, VM::UIA::dragInternalData(event));
        // The id lookup matches the payload's type id, and one past it finds nothing.
        EXPECT_EQ(sample, windowing.findInternalData(event, sampleId));
        EXPECT_TRUE(windowing.hasInternalData(event, sampleId));
        EXPECT_EQ(nullptr, windowing.findInternalData(event, sampleId + 1));
        EXPECT_FALSE(windowing.hasInternalData(event, sampleId + 1));
        state.running = false;
        state.internalPayload.reset();

        // An event with no data answers empty or null rather than failing.
        DragEventData empty;
        EXPECT_FALSE(windowing.text(empty).has_value());
        EXPECT_EQ(nullptr, windowing.nativeDataObject(empty));
    }
    OleUninitialize();
    VM::UIA::setDragDropDelegate(nullptr);
}

// Another program that learnt the per-process format name can drop a block of its
// own: only a block that names the payload of the drag this process runs counts,
// and nothing in a forged one is read.
TEST(DragDropDelegate, AnInternalBlockCountsOnlyWhenItNamesTheRunningDragsPayload) {
    VM::UIA::setDragDropDelegate(std::make_unique<VM::UIA::WindowingDragDropDelegate>());
    auto& windowing = VM::UIA::dragDropDelegate();
    ASSERT_TRUE(SUCCEEDED(OleInitialize(nullptr)));
    const std::int32_t sampleId = windowing.internalFormatId("test.sample");
    auto live = std::make_shared<Sample>(sampleId);
    VM::UIA::DETAIL::DragState& state = VM::UIA::DETAIL::dragState();
    // Only the first case is accepted: the running drag's own payload address, while the state
    // runs with a live payload. A wrong or null address, no running drag, or no payload in the
    // state each gives null and false.
    const struct {
        const char* name;
        void* blockPayload;
        bool running;
        bool livePayload;
        bool accepted;
    } cases[] = {
        {"the running drag's payload", live.get(), true, true, true},
        {"a forged address", reinterpret_cast<void*>(std::uintptr_t(0x41414140)), true, true, false},
        {"a null address", nullptr, true, true, false},
        {"no drag running", live.get(), false, true, false},
        {"a drag without internal payload", live.get(), true, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        state.running = c.running;
        // Both state fields are set before each block is built, so no case inherits the previous
        // one's state.
        state.internalPayload = c.livePayload ? live : nullptr;
        const auto holder = VM::UIA::makeDataObject(VM::UIA::InternalClipBoardFormat(c.blockPayload, kSourceWindow));
        DragEventData event = eventOver(*holder);
        EXPECT_EQ(c.accepted ? live.get() : nullptr, windowing.internalData(event));
        EXPECT_EQ(c.accepted, windowing.hasInternalData(event, sampleId));
    }
    state.running = false;
    state.internalPayload.reset();
    OleUninitialize();
    VM::UIA::setDragDropDelegate(nullptr);
}

TEST(DragDropDelegate, InternalFormatIdsCountOnFromTheApplicationCode) {
    VM::UIA::WindowingDragDropDelegate windowing;
    const std::int32_t first = windowing.internalFormatId("ids.first");
    // Ids start above VM::GP::applicationCode() and rise by one for each new name, and a known
    // name gets its earlier id back.
    EXPECT_GT(first, static_cast<std::int32_t>(VM::GP::applicationCode()));
    EXPECT_EQ(first + 1, windowing.internalFormatId("ids.second"));
    EXPECT_EQ(first, windowing.internalFormatId("ids.first"));
    EXPECT_EQ(first, VM::UIA::WindowingDragDropDelegate().internalFormatId("ids.first"));  // process-wide
}

TEST(DragDropSource, EndsOnEscapeOrWithoutButtons) {
    ASSERT_TRUE(SUCCEEDED(OleInitialize(nullptr)));
    {
        // No data object and no image: only the answers to key states are under test.
        VM::UIA::DETAIL::DropSourceImplWin32 source(nullptr, nullptr);
        // Any mouse button held keeps the drag going. With no button held it drops, even while
        // Shift and Ctrl are down.
        const struct {
            BOOL escape;
            DWORD keys;
            HRESULT answer;
        } cases[] = {
            {FALSE, MK_LBUTTON, S_OK},   {FALSE, MK_RBUTTON | MK_SHIFT, S_OK},
            {FALSE, MK_MBUTTON, S_OK},   {FALSE, MK_SHIFT | MK_CONTROL, DRAGDROP_S_DROP},
            {FALSE, 0, DRAGDROP_S_DROP},
        };
        for (const auto& c : cases)
            EXPECT_EQ(c.answer, source.QueryContinueDrag(c.escape, c.keys)) << c.keys;
        EXPECT_FALSE(source.wasCancelled());
        // Escape cancels even with a button held, and wasCancelled records it.
        EXPECT_EQ(DRAGDROP_S_CANCEL, source.QueryContinueDrag(TRUE, MK_LBUTTON));
        EXPECT_TRUE(source.wasCancelled());
        // No cursors of its own: OLE's default cursors are asked for, here for the copy effect.
        EXPECT_EQ(DRAGDROP_S_USEDEFAULTCURSORS, source.GiveFeedback(DROPEFFECT_COPY));
        void* answer = nullptr;
        EXPECT_EQ(S_OK, source.QueryInterface(IID_IDropSource, &answer));
        EXPECT_EQ(static_cast<IDropSource*>(&source), answer);
        // The source lives on the stack and starts with no references. The query adds one, and
        // Release returns 0 while the object lives on until its scope ends.
        EXPECT_EQ(0u, source.Release());
        EXPECT_EQ(E_NOINTERFACE, source.QueryInterface(IID_IDropTarget, &answer));
    }
    OleUninitialize();
}

TEST(DragDropSource, DragImageWithOrWithoutTheShellsHelper) {
    ASSERT_TRUE(SUCCEEDED(OleInitialize(nullptr)));
    {
        VM::UIA::TextClipBoardFormat text;
        const auto data = VM::UIA::makeDataObject(text);
        for (bool alpha : {true, false}) {
            auto image = std::make_shared<VM::UIA::DragImage>();
            image->picture = std::make_shared<VM::UIA::Picture>();
            // A 16x8 picture with an alpha channel, filled with one colour; setHasAlpha then flags
            // the alpha as used or not.
            ASSERT_TRUE(image->picture->resize(16, 8, true));
            image->picture->fill(0x80FF0000u);
            image->picture->setHasAlpha(alpha);
            image->hotSpot = {4, 2};
            // Wine's helper is missing or answers "not implemented"; either
            // way the drag goes on without image and nothing leaks.
            VM::UIA::DETAIL::DropSourceImplWin32 source(data->object(), image.get());
            // The drag keeps answering S_OK with either image, whether or not an image could be
            // set up.
            EXPECT_EQ(S_OK, source.QueryContinueDrag(FALSE, MK_LBUTTON));
            (void)source.hasDragImage();
        }
    }
    OleUninitialize();
}

// Stands in for DoDragDrop: plays one drag through the real drop source and
// our own drop steps, as OLE would over one of our windows.
struct PlayedDrag {
    BOOL escape = FALSE;
    DWORD keys = 0;
    DWORD effect = DROPEFFECT_NONE;
    VM::UIA::EventTarget* listener = nullptr;
    std::string text;
    void* payload = nullptr;
    VM::UIA::WindowBase* sourceWindow = nullptr;
    // Copied from the shared drag state when the runner starts, so tests can check that it was set
    // during the drag.
    bool running = false;
    // Counts the runner's calls, so a nested start can be shown never to reach it.
    int runs = 0;
    // Runs inside the drag, as a handler in DoDragDrop's loop would.
    std::function<void()> inside;
};
// A global because playDrag is a plain function pointer and cannot capture; the fixture resets it
// in SetUp.
PlayedDrag played;

// Reads the text and the internal block as a drop target would. When a listener is set, it lets
// that listener join through dragOverStep, then asks the real source whether to go on with the set
// escape and keys. Any answer but a drop becomes a cancel, and the set effect is written back.
HRESULT STDAPICALLTYPE playDrag(IDataObject* data, IDropSource* source, DWORD, DWORD* effect) {
    ++played.runs;
    played.running = VM::UIA::DETAIL::dragState().running;
    // std::exchange clears inside before it runs, so a nested start that reached the runner again
    // would not run it a second time.
    if (auto inside = std::exchange(played.inside, nullptr))
        inside();
    VM::UIA::DataObjectHolder holder(data);
    VM::UIA::TextClipBoardFormat text;
    if (holder.readFormat(text))
        played.text = text.text();
    VM::UIA::InternalClipBoardFormat internal;
    if (holder.readFormat(internal)) {
        played.payload = internal.payload();
        played.sourceWindow = internal.sourceWindow();
    }
    if (played.listener != nullptr) {
        EventLog ignored;
        RecordingTarget window("window", ignored);
        // Adds the listener to the event's list during the over step, so it is among those told of
        // the drag's end.
        window.onEvent = [](std::int32_t, void* record) {
            static_cast<DragEventData*>(record)->listeners.push_back(played.listener);
            return false;
        };
        DragEventData over;
        over.data = &holder;
        VM::UIA::DETAIL::dragOverStep(window, kSourceWindow, over);
    }
    const HRESULT answer = source->QueryContinueDrag(played.escape, played.keys);
    *effect = played.effect;
    // Only one step is played, so an S_OK from the source, which would go on, also ends as a
    // cancel here.
    return answer == DRAGDROP_S_DROP ? DRAGDROP_S_DROP : DRAGDROP_S_CANCEL;
}

class StartedDrag : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(SUCCEEDED(OleInitialize(nullptr)));
        played = PlayedDrag{};
        // Every drag m_delegate starts now goes through playDrag, until TearDown sets null back.
        VM::UIA::DETAIL::setDragRunner(&playDrag);
    }
    void TearDown() override {
        VM::UIA::DETAIL::setDragRunner(nullptr);
        OleUninitialize();
    }

    VM::UIA::WindowingDragDropDelegate m_delegate;
    EventLog m_log;
    RecordingTarget m_source{"source", m_log};
    RecordingTarget m_listener{"listener", m_log};
};

TEST_F(StartedDrag, ResultSaysCancelledNothingDroppedOrTheEffect) {
    const struct {
        const char* name;
        BOOL escape;
        DWORD keys;
        DWORD effect;
        // Escape gives the cancelled result even though an effect was set, and a drop that nothing
        // accepted gives its own result. An accepted drop gives the effect itself.
        std::int32_t result;
    } cases[] = {
        {"Escape, though the target had accepted", TRUE, MK_LBUTTON, DROPEFFECT_COPY, 64},
        {"dropped where nothing accepts", FALSE, 0, DROPEFFECT_NONE, 128},
        {"moved", FALSE, 0, DROPEFFECT_MOVE, DROPEFFECT_MOVE},
    };
    for (const auto& c : cases) {
        played.escape = c.escape;
        played.keys = c.keys;
        played.effect = c.effect;
        std::int32_t result = -1;
        // The source target hears DragFinished with a pointer to the drag's result and records it.
        m_source.onEvent = [&](std::int32_t code, void* data) {
            if (code == EventCode::DragFinished)
                result = *static_cast<std::int32_t*>(data);
            return true;
        };
        m_delegate.startInternalDrag(&m_source, std::make_shared<Sample>(1), DROPEFFECT_COPY | DROPEFFECT_MOVE,
                                     kSourceWindow, nullptr, nullptr);
        EXPECT_EQ(c.result, result) << c.name;
    }
}

TEST_F(StartedDrag, EndIsToldToSourceAndListenersThenCompletionThenPayloadGoes) {
    played.effect = DROPEFFECT_COPY;
    played.listener = &m_listener;
    auto payload = std::make_shared<Sample>(5);
    Sample* const raw = payload.get();
    const std::weak_ptr<Sample> watched = payload;
    bool payloadAliveAtCompletion = false;
    // The completion logs its turn and checks whether the payload is still held when it runs.
    m_delegate.startInternalDrag(&m_source, std::move(payload), DROPEFFECT_COPY, kSourceWindow, nullptr, [&] {
        m_log.push_back("completion");
        payloadAliveAtCompletion = !watched.expired();
    });
    // The shared state was running inside the runner and is cleared after it returns.
    EXPECT_TRUE(played.running);
    EXPECT_FALSE(VM::UIA::DETAIL::dragState().running);
    EXPECT_EQ(raw, played.payload);
    EXPECT_EQ(kSourceWindow, played.sourceWindow);
    // The listener hears first, then the source, then the listener again, and completion comes
    // last.
    EXPECT_EQ((EventLog{"listener ~1300", "source 1304", "listener ~1304", "completion"}), m_log);
    EXPECT_TRUE(payloadAliveAtCompletion);
    // Nothing holds the payload after the drag, so the delegate has released it.
    EXPECT_TRUE(watched.expired());

    // A text drag has no source target: only the listeners hear its end.
    m_log.clear();
    m_delegate.startTextDrag("words", DROPEFFECT_COPY, nullptr, nullptr);
    // The text reached playDrag through the data object.
    EXPECT_EQ("words", played.text);
    EXPECT_EQ((EventLog{"listener ~1300", "listener ~1304"}), m_log);
}

// A handler inside a running drag starts another: it is not started, and the
// running drag keeps its payload until it ends.
TEST_F(StartedDrag, ADragStartedInsideARunningOneIsNotStartedAndTheFirstKeepsItsPayload) {
    auto first = std::make_shared<Sample>(1);
    Sample* const firstRaw = first.get();
    const std::weak_ptr<Sample> firstWatched = first;
    auto second = std::make_shared<Sample>(2);
    const std::weak_ptr<Sample> secondWatched = second;
    bool secondCompleted = false;
    bool firstIsLiveAfterTheNestedStart = false;
    // Runs inside the first drag. Both nested starts are refused, so neither completion runs and
    // the second payload is dropped.
    played.inside = [&] {
        m_delegate.startInternalDrag(&m_listener, std::move(second), DROPEFFECT_COPY, kSourceWindow, nullptr,
                                     [&] { secondCompleted = true; });
        m_delegate.startTextDrag("nested", DROPEFFECT_COPY, nullptr, [&] { secondCompleted = true; });
        firstIsLiveAfterTheNestedStart = VM::UIA::DETAIL::dragState().internalPayload.get() == firstRaw;
    };
    m_delegate.startInternalDrag(&m_source, std::move(first), DROPEFFECT_COPY, kSourceWindow, nullptr, nullptr);
    // Only the outer drag reached the runner.
    EXPECT_EQ(1, played.runs);
    EXPECT_TRUE(firstIsLiveAfterTheNestedStart);
    EXPECT_FALSE(secondCompleted);
    EXPECT_TRUE(secondWatched.expired());
    EXPECT_TRUE(firstWatched.expired());
    // No listener was added, so only the source's end event is logged, and the refused nested
    // starts told no one.
    EXPECT_EQ((EventLog{"source 1304"}), m_log);
}

}  // namespace
