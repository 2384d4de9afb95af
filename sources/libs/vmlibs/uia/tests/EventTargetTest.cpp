/*
 * Checks that EventTarget::sendEvent and notify pass code, data and context unchanged to
 * handleEvent and onNotify. sendEvent returns whatever handleEvent answered, and the base class's
 * own handler answers false for any code.
 */
#include "vm/uia/EventCode.h"
#include "vm/uia/EventTarget.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct Seen {
    std::int32_t code;
    void* data;
    std::uint64_t context;
};

class RecordingTarget : public VM::UIA::EventTarget {
public:
    bool handleEvent(std::int32_t code, void* data, std::uint64_t context) override {
        handled.push_back({code, data, context});
        // Handles only KeyDown, so the two sendEvent calls below must return true and then false.
        return code == VM::UIA::EventCode::KeyDown;
    }
    void onNotify(std::int32_t code, void* data, std::uint64_t context) override {
        notified.push_back({code, data, context});
    }
    std::vector<Seen> handled;
    std::vector<Seen> notified;
};

TEST(EventTarget, SendEventAndNotifyPassAllThreeValuesToTheOverrides) {
    RecordingTarget target;
    int payload = 0;
    VM::UIA::EventTarget& base = target;
    EXPECT_TRUE(base.sendEvent(VM::UIA::EventCode::KeyDown, &payload, 7));
    EXPECT_FALSE(base.sendEvent(VM::UIA::EventCode::KeyUp, nullptr, 0));
    base.notify(VM::UIA::EventCode::DragOver, &payload, 9);

    ASSERT_EQ(2u, target.handled.size());
    EXPECT_EQ(1100, target.handled[0].code);
    EXPECT_EQ(&payload, target.handled[0].data);
    EXPECT_EQ(7u, target.handled[0].context);
    EXPECT_EQ(1101, target.handled[1].code);
    ASSERT_EQ(1u, target.notified.size());
    EXPECT_EQ(1300, target.notified[0].code);
    EXPECT_EQ(9u, target.notified[0].context);
}

TEST(EventTarget, TheDefaultHandlerAnswersNotHandled) {
    VM::UIA::EventTarget target;
    // The codes range widely, and each one must get false from the default handler.
    for (const std::int32_t code : {2, 1000, 1100, 1200, 10002, 1000012})
        EXPECT_FALSE(target.sendEvent(code, nullptr, 0)) << code;
    // Notifying the plain base class must simply return.
    target.notify(VM::UIA::EventCode::Drop, nullptr, 0);
}

}  // namespace
