/*
 * Tests DropTargetImplWin32 by calling its IDropTarget methods directly with screen points,
 * against a real popup window registered for drops. Every DragOver that reaches the window's owner
 * target is copied into m_seen and handed to m_answer. m_answer decides the accepting target, the
 * effect and the listeners, and if it is unset the drag is refused. Each RecordingTarget writes
 * the events and notices it gets into one shared log, so the tests compare who heard what, and in
 * which order, across enter, over, leave and drop. SetUp creates OLE, then the window, then the
 * target, and TearDown undoes them in reverse.
 */
#include "vm/uia/DataObjectHolder.h"
#include "vm/uia/EventCode.h"
#include "vm/uia/EventData.h"
#include "vm/uia/InternalClipBoardFormat.h"
#include "vm/uia/TextClipBoardFormat.h"

#include "../src/exchange/DragState.h"
#include "../src/exchange/win32/DropTargetImplWin32.h"
#include "DragTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace {

namespace EventCode = VM::UIA::EventCode;
using UiaTest::EventLog;
using UiaTest::RecordingTarget;
using VM::UIA::DragEventData;
using VM::UIA::DETAIL::DropTargetImplWin32;

// The window sits at screen (100, 120), so a point of kLeft + 15, kTop + 7 reaches the handler as
// client (15, 7).
constexpr int kLeft = 100, kTop = 120;
// The scroll bit of an OLE drop effect; the target passes it back unchanged when no target accepts
// the drag.
constexpr DWORD kScroll = 0x80000000u;

// Two distinct window addresses. The target is built with kThisWindow, and an internal payload
// whose source is kOtherWindow is refused.
VM::UIA::WindowBase* const kThisWindow = reinterpret_cast<VM::UIA::WindowBase*>(std::uintptr_t(0x1000));
VM::UIA::WindowBase* const kOtherWindow = reinterpret_cast<VM::UIA::WindowBase*>(std::uintptr_t(0x2000));

// Builds a data object carrying the text "dragged", which the drop handler of m_other reads back.
std::unique_ptr<VM::UIA::DataObjectHolder> textDrag() {
    VM::UIA::TextClipBoardFormat text;
    text.setText("dragged");
    return VM::UIA::makeDataObject(text);
}

// The window of the drop target and a widget inside it that accepts drags;
// the handler of the window decides what the record says.
class DropTarget : public ::testing::Test {
protected:
    void SetUp() override {
        // OLE must be initialized before a window can be registered for drops; the ASSERT stops
        // the test if it is not.
        ASSERT_TRUE(SUCCEEDED(OleInitialize(nullptr)));
        m_window = std::make_unique<UiaTest::PlainWindow>(kLeft, kTop, 200, 100);
        // The target is bound to the window handle, to m_owner as the window's handler, and to
        // kThisWindow as its identity. It is held through the DropTargetRelease deleter.
        m_target.reset(new DropTargetImplWin32(m_window->handle(), m_owner, kThisWindow));
        // The window's handler only answers drag-over (code 1300, sent on enter as well as over).
        // It keeps a copy of the record and lets m_answer decide, and returning false means the
        // window refuses.
        m_owner.onEvent = [this](std::int32_t code, void* data) {
            if (code != EventCode::DragOver)
                return false;
            auto* drag = static_cast<DragEventData*>(data);
            m_seen = *drag;
            return m_answer ? m_answer(*drag) : false;
        };
    }
    void TearDown() override {
        // The target goes first, then the window, and OleUninitialize only after both are gone.
        m_target.reset();
        m_window.reset();
        OleUninitialize();
    }

    // The widget takes the drag with this effect and listens.
    bool acceptedByWidget(DragEventData& drag, DWORD effect) {
        // The widget becomes the accepting target with the given effect, and m_listener is added
        // to the listeners. Returning true tells the target that the window took the drag.
        drag.acceptingTarget = &m_widget;
        drag.effect = static_cast<std::int32_t>(effect);
        drag.listeners.push_back(&m_listener);
        return true;
    }

    EventLog m_log;
    RecordingTarget m_owner{"window", m_log};
    RecordingTarget m_widget{"widget", m_log};
    RecordingTarget m_other{"other", m_log};
    RecordingTarget m_listener{"listener", m_log};
    std::function<bool(DragEventData&)> m_answer;
    // A copy of the last drag-over record the window saw, checked for position, modifiers and
    // allowed effects.
    DragEventData m_seen;
    std::unique_ptr<UiaTest::PlainWindow> m_window;
    std::unique_ptr<DropTargetImplWin32, VM::UIA::DETAIL::DropTargetRelease> m_target;
};

TEST_F(DropTarget, RegistersAndAnswersOnlyItsInterfaces) {
    EXPECT_TRUE(m_target->isRegistered());
    void* answer = nullptr;
    // A successful QueryInterface adds a reference, which the Release below balances.
    EXPECT_EQ(S_OK, m_target->QueryInterface(IID_IDropTarget, &answer));
    EXPECT_EQ(static_cast<IDropTarget*>(m_target.get()), answer);
    m_target->Release();
    EXPECT_EQ(E_NOINTERFACE, m_target->QueryInterface(IID_IDataObject, &answer));
    // A second registration for the window fails while ours stands.
    EXPECT_EQ(DRAGDROP_E_ALREADYREGISTERED, RegisterDragDrop(m_window->handle(), m_target.get()));
}

TEST_F(DropTarget, EnterCarriesClientPositionModifiersAndAllowedEffects) {
    const auto data = textDrag();
    m_answer = [this](DragEventData& drag) { return acceptedByWidget(drag, DROPEFFECT_COPY); };
    DWORD effect = DROPEFFECT_COPY | DROPEFFECT_MOVE;
    // MK_LBUTTON | MK_SHIFT | MK_ALT must arrive as Shift | Alt only; the button is not among the
    // modifiers.
    ASSERT_EQ(S_OK, m_target->DragEnter(data->object(), MK_LBUTTON | MK_SHIFT | MK_ALT, POINTL{kLeft + 15, kTop + 7},
                                        &effect));
    EXPECT_EQ(static_cast<DWORD>(DROPEFFECT_COPY), effect);
    EXPECT_EQ(15, m_seen.position.x);
    EXPECT_EQ(7, m_seen.position.y);
    EXPECT_EQ(VM::UIA::Modifiers::Shift | VM::UIA::Modifiers::Alt, m_seen.modifiers);
    EXPECT_EQ(DROPEFFECT_COPY | DROPEFFECT_MOVE, static_cast<DWORD>(m_seen.allowedEffects));
    // While the widget accepts, only the window gets the event and the listener gets a notice; the
    // widget itself hears nothing.
    EXPECT_EQ((EventLog{"window 1300", "listener ~1300"}), m_log);

    // A refusing window answers DROPEFFECT_NONE and the widget hears it left.
    m_answer = [](DragEventData& drag) {
        // The record is reset before each handler call: effect 0 and no accepting target.
        EXPECT_EQ(0, drag.effect);
        EXPECT_EQ(nullptr, drag.acceptingTarget);
        drag.effect = DROPEFFECT_COPY;  // ignored: the window does not take it
        return false;
    };
    m_log.clear();
    effect = DROPEFFECT_COPY;
    ASSERT_EQ(S_OK, m_target->DragOver(MK_LBUTTON, POINTL{kLeft + 150, kTop + 50}, &effect));
    // A handler that returns false gives DROPEFFECT_NONE, whatever effect it wrote.
    EXPECT_EQ(static_cast<DWORD>(DROPEFFECT_NONE), effect);
    // The widget that accepted before is told with 1303 (drag leave) that the drag is no longer
    // over it.
    EXPECT_EQ((EventLog{"window 1300", "widget 1303"}), m_log);
    // Ends the drag so the next test starts clean.
    m_target->DragLeave();
}

TEST_F(DropTarget, MovingToAnotherWidgetTellsThePreviousOneAndDropGoesToTheLast) {
    const auto data = textDrag();
    m_answer = [this](DragEventData& drag) { return acceptedByWidget(drag, DROPEFFECT_MOVE); };
    DWORD effect = DROPEFFECT_COPY | DROPEFFECT_MOVE;
    m_target->DragEnter(data->object(), MK_LBUTTON, POINTL{kLeft + 5, kTop + 5}, &effect);
    m_answer = [this](DragEventData& drag) {
        drag.acceptingTarget = &m_other;
        drag.effect = DROPEFFECT_COPY;
        return true;
    };
    m_log.clear();
    effect = DROPEFFECT_COPY | DROPEFFECT_MOVE;
    // The handler now names m_other, so the widget, as the previous acceptor, gets drag leave and
    // the effect becomes m_other's COPY.
    m_target->DragOver(MK_LBUTTON, POINTL{kLeft + 50, kTop + 5}, &effect);
    EXPECT_EQ(static_cast<DWORD>(DROPEFFECT_COPY), effect);
    EXPECT_EQ((EventLog{"window 1300", "widget 1303"}), m_log);

    m_log.clear();
    m_other.onEvent = [](std::int32_t code, void* payload) {
        if (code == EventCode::Drop) {
            auto* drag = static_cast<DragEventData*>(payload);
            EXPECT_EQ(50, drag->position.x);
            VM::UIA::TextClipBoardFormat text;
            EXPECT_TRUE(drag->data->readFormat(text));
            EXPECT_EQ("dragged", text.text());
        }
        return true;
    };
    effect = DROPEFFECT_COPY | DROPEFFECT_MOVE;
    // The drop goes straight to the last acceptor without asking the window again: m_other gets
    // the drop (1301), then the end (1303). The position is in client coordinates, so x is 50.
    ASSERT_EQ(S_OK, m_target->Drop(data->object(), 0, POINTL{kLeft + 50, kTop + 5}, &effect));
    EXPECT_EQ(static_cast<DWORD>(DROPEFFECT_COPY), effect);
    EXPECT_EQ((EventLog{"other 1301", "other 1303"}), m_log);
}

TEST_F(DropTarget, LeaveAndRefusedDropTellTheAcceptingTargetAndListeners) {
    const auto data = textDrag();
    m_answer = [this](DragEventData& drag) { return acceptedByWidget(drag, DROPEFFECT_COPY); };
    DWORD effect = DROPEFFECT_COPY;
    m_target->DragEnter(data->object(), MK_LBUTTON, POINTL{kLeft + 5, kTop + 5}, &effect);
    m_log.clear();
    ASSERT_EQ(S_OK, m_target->DragLeave());
    // Leaving tells the acceptor with an event and the listener with a notice.
    EXPECT_EQ((EventLog{"widget 1303", "listener ~1303"}), m_log);

    // Entered again, nobody takes it: the drop reports nothing dropped.
    m_answer = nullptr;
    effect = DROPEFFECT_COPY;
    m_target->DragEnter(data->object(), MK_LBUTTON, POINTL{kLeft + 5, kTop + 5}, &effect);
    // With no m_answer the window refuses, so the drag enters with nothing accepting it.
    EXPECT_EQ(static_cast<DWORD>(DROPEFFECT_NONE), effect);
    m_log.clear();
    effect = DROPEFFECT_COPY;
    m_target->Drop(data->object(), 0, POINTL{kLeft + 5, kTop + 5}, &effect);
    EXPECT_EQ(static_cast<DWORD>(DROPEFFECT_NONE), effect);
    // A drop with no acceptor answers DROPEFFECT_NONE and calls nobody.
    EXPECT_EQ(EventLog{}, m_log);
}

TEST_F(DropTarget, ScrollEffectWithoutAcceptingTargetHandsTheDragToTheFirstListener) {
    const auto data = textDrag();
    m_answer = [this](DragEventData& drag) {
        drag.effect = static_cast<std::int32_t>(kScroll);
        drag.listeners = {&m_listener, &m_other};
        return true;
    };
    DWORD effect = DROPEFFECT_COPY;
    m_target->DragEnter(data->object(), MK_LBUTTON, POINTL{kLeft + 5, kTop + 5}, &effect);
    // The scroll effect comes back to OLE even though no target accepts.
    EXPECT_EQ(kScroll, effect);
    m_log.clear();
    effect = DROPEFFECT_COPY;
    m_target->Drop(data->object(), 0, POINTL{kLeft + 5, kTop + 5}, &effect);
    // The listener accepted with effect 0: it hears the end, not a drop.
    EXPECT_EQ(static_cast<DWORD>(DROPEFFECT_NONE), effect);
    // At the drop, m_listener, the first listener, gets the drag as an event, then the notice, and
    // m_other gets only the notice.
    EXPECT_EQ((EventLog{"listener 1303", "listener ~1303", "other ~1303"}), m_log);
}

TEST_F(DropTarget, InternalDragIsRefusedByAnyOtherWindow) {
    int payload = 0;
    const struct {
        const char* name;
        VM::UIA::WindowBase* source;
        DWORD effect;
        EventLog log;
    } cases[] = {
        {"from this window", kThisWindow, DROPEFFECT_MOVE, {"window 1300", "listener ~1300"}},
        {"from another window", kOtherWindow, DROPEFFECT_NONE, {}},
    };
    m_answer = [this](DragEventData& drag) { return acceptedByWidget(drag, DROPEFFECT_MOVE); };
    for (const auto& c : cases) {
        // Each case wraps the same payload with a different source window.
        const auto data = VM::UIA::makeDataObject(VM::UIA::InternalClipBoardFormat(&payload, c.source));
        m_log.clear();
        DWORD effect = DROPEFFECT_MOVE;
        m_target->DragEnter(data->object(), MK_LBUTTON, POINTL{kLeft + 5, kTop + 5}, &effect);
        EXPECT_EQ(c.effect, effect) << c.name;
        EXPECT_EQ(c.log, m_log) << c.name;
        // Ends each case's drag, so the second case enters afresh.
        m_target->DragLeave();
    }
}

// Widgets freed between drag-over and drop: the drop finds no accepting target
// and calls none of them.
TEST_F(DropTarget, TargetsDeletedBetweenDragOverAndDropAreNotCalled) {
    const auto data = textDrag();
    auto widget = std::make_unique<RecordingTarget>("gone widget", m_log);
    auto listener = std::make_unique<RecordingTarget>("gone listener", m_log);
    m_answer = [&](DragEventData& drag) {
        drag.acceptingTarget = widget.get();
        drag.effect = DROPEFFECT_COPY;
        drag.listeners = {listener.get(), &m_listener};
        return true;
    };
    DWORD effect = DROPEFFECT_COPY;
    m_target->DragEnter(data->object(), MK_LBUTTON, POINTL{kLeft + 5, kTop + 5}, &effect);
    ASSERT_EQ(static_cast<DWORD>(DROPEFFECT_COPY), effect);
    // Both objects are destroyed after the enter and before the drop.
    widget.reset();
    listener.reset();
    m_log.clear();
    effect = DROPEFFECT_COPY;
    m_target->Drop(data->object(), 0, POINTL{kLeft + 5, kTop + 5}, &effect);
    EXPECT_EQ(static_cast<DWORD>(DROPEFFECT_NONE), effect);
    // Only the surviving listener is notified; the deleted acceptor and listener get nothing, and
    // the effect is NONE.
    EXPECT_EQ((EventLog{"listener ~1303"}), m_log);
}

// A listener deleted by an earlier listener's notice is skipped.
TEST_F(DropTarget, AListenerDeletedByAnotherDuringTheLeaveIsSkipped) {
    // Listed before doomed, it destroys doomed from its own drag-leave notice, so doomed is gone
    // before its turn comes.
    class DeletingListener : public VM::UIA::EventTarget {
    public:
        explicit DeletingListener(std::unique_ptr<RecordingTarget>& victim) : m_victim(victim) {}
        void onNotify(std::int32_t code, void*, std::uint64_t) override {
            if (code == EventCode::DragLeave)
                m_victim.reset();
        }

    private:
        std::unique_ptr<RecordingTarget>& m_victim;
    };
    const auto data = textDrag();
    auto doomed = std::make_unique<RecordingTarget>("doomed", m_log);
    DeletingListener deleting(doomed);
    m_answer = [&](DragEventData& drag) {
        drag.listeners = {&deleting, doomed.get()};
        return true;
    };
    DWORD effect = DROPEFFECT_COPY;
    m_target->DragEnter(data->object(), MK_LBUTTON, POINTL{kLeft + 5, kTop + 5}, &effect);
    ASSERT_NE(nullptr, doomed);
    m_log.clear();
    m_target->DragLeave();
    EXPECT_EQ(nullptr, doomed);
    // The deleting listener writes nothing, and doomed is never reached, so the log stays empty.
    EXPECT_EQ(EventLog{}, m_log);
}

// Goes as a deleted target goes (its destructor makes the drag forget it) but keeps
// its memory, so a later call is written down instead of reading freed memory.
class DyingTarget : public VM::UIA::EventTarget {
public:
    DyingTarget(std::string name, EventLog& log) : m_name(std::move(name)), m_log(log) {}
    // Does what a destructor would do to the drag, but the object stays valid, so any later call
    // shows up in the log as "after its deletion".
    void die() {
        m_dead = true;
        VM::UIA::DETAIL::forgetDragTarget(this);
    }
    bool handleEvent(std::int32_t code, void*, std::uint64_t) override {
        m_log.push_back(m_name + (m_dead ? " after its deletion " : " ") + std::to_string(code));
        return true;
    }
    void onNotify(std::int32_t code, void*, std::uint64_t) override {
        m_log.push_back(m_name + (m_dead ? " after its deletion ~" : " ~") + std::to_string(code));
    }

private:
    std::string m_name;
    EventLog& m_log;
    bool m_dead = false;
};

// The window's handler lists a target and deletes it before it returns: nothing calls
// that target afterwards, neither over the window nor at the drop.
TEST_F(DropTarget, ATargetListedAndDeletedByTheSameHandlerIsNeverCalled) {
    // In the listener case the widget still takes the drop with COPY. In the accepting-target case
    // nothing is left to take it, so the effect is NONE and only m_listener hears the end. In
    // neither case does doomed appear in the log.
    const struct {
        const char* name;
        std::function<void(DragEventData&, DyingTarget&)> list;
        DWORD dropped;
        EventLog log;
    } cases[] = {
        {"a listener",
         [this](DragEventData& drag, DyingTarget& doomed) {
             acceptedByWidget(drag, DROPEFFECT_COPY);
             drag.listeners.push_back(&doomed);
         },
         DROPEFFECT_COPY,
         {"window 1300", "listener ~1300", "widget 1301", "listener ~1301", "widget 1303", "listener ~1303"}},
        {"the accepting target",
         [this](DragEventData& drag, DyingTarget& doomed) {
             drag.acceptingTarget = &doomed;
             drag.effect = DROPEFFECT_COPY;
             drag.listeners.push_back(&m_listener);
         },
         DROPEFFECT_NONE,
         {"window 1300", "listener ~1300", "listener ~1303"}},
    };
    const auto data = textDrag();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_log.clear();
        // A fresh DyingTarget for each case; m_answer is replaced in every pass, so it refers to
        // the current one.
        DyingTarget doomed("doomed", m_log);
        m_answer = [&](DragEventData& drag) {
            c.list(drag, doomed);
            // Called inside the same handler call that listed doomed, after it was listed.
            doomed.die();
            return true;
        };
        DWORD effect = DROPEFFECT_COPY;
        m_target->DragEnter(data->object(), MK_LBUTTON, POINTL{kLeft + 5, kTop + 5}, &effect);
        effect = DROPEFFECT_COPY;
        m_target->Drop(data->object(), 0, POINTL{kLeft + 5, kTop + 5}, &effect);
        EXPECT_EQ(c.dropped, effect);
        EXPECT_EQ(c.log, m_log);
    }
}

// OLE holds the target through a drag; the window goes meanwhile: the target
// stays alive for OLE, answers nothing, and goes with OLE's last reference.
TEST_F(DropTarget, OleHoldingTheTargetPastItsWindowFindsItAliveAndSilent) {
    const auto data = textDrag();
    IDropTarget* held = m_target.get();
    // The extra reference keeps the object alive after m_target is released, as OLE would during a
    // drag.
    held->AddRef();
    m_answer = [this](DragEventData& drag) { return acceptedByWidget(drag, DROPEFFECT_COPY); };
    DWORD effect = DROPEFFECT_COPY;
    held->DragEnter(data->object(), MK_LBUTTON, POINTL{kLeft + 5, kTop + 5}, &effect);
    m_target.reset();
    m_log.clear();
    effect = DROPEFFECT_COPY;
    EXPECT_EQ(S_OK, held->DragOver(MK_LBUTTON, POINTL{kLeft + 6, kTop + 5}, &effect));
    // With its window gone, the target answers DragOver with NONE and sends nothing.
    EXPECT_EQ(static_cast<DWORD>(DROPEFFECT_NONE), effect);
    EXPECT_EQ(EventLog{}, m_log);
    // Dropped there: nothing is dropped, and whoever accepted hears the drag left.
    effect = DROPEFFECT_COPY;
    EXPECT_EQ(S_OK, held->Drop(data->object(), 0, POINTL{kLeft + 6, kTop + 5}, &effect));
    EXPECT_EQ(static_cast<DWORD>(DROPEFFECT_NONE), effect);
    // The drop still tells the widget and listener accepted at enter that the drag left, and
    // nothing is dropped.
    EXPECT_EQ((EventLog{"widget 1303", "listener ~1303"}), m_log);
    m_log.clear();
    EXPECT_EQ(S_OK, held->DragLeave());
    EXPECT_EQ(EventLog{}, m_log);
    // The reference taken here was the last one, so Release returns 0.
    EXPECT_EQ(0u, held->Release());
}

}  // namespace
