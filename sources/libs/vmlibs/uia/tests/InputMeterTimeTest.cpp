// The clock behind a skin's work counts: it runs only inside WorkTime scopes,
// nested scopes count once, and past its total every charge is refused as
// though the units were spent.

#include "ControlledClock.h"

#include "vm/uia/InputMeter.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace VM::UIA {
namespace {

using Testing::ControlledClock;

// Time total in nanoseconds for each row's meter; the rows pass this much, half of it, or one
// nanosecond more.
constexpr std::uint64_t kCeiling = 4'000;

// One thing a row does to the meter, in order.
struct Step {
    // Pass carries the nanoseconds the clock advances; Charge carries whether chargeWork is
    // expected to grant.
    enum Kind { Open, Close, Pass, Charge } kind;
    std::uint64_t nanoseconds = 0;
    bool granted = false;
};
Step open() { return {Step::Open}; }
Step close() { return {Step::Close}; }
Step pass(std::uint64_t nanoseconds) { return {Step::Pass, nanoseconds}; }
Step granted() { return {Step::Charge, 0, true}; }
Step refused() { return {Step::Charge, 0, false}; }

struct Row {
    const char* name;
    std::vector<Step> steps;
    // Nanoseconds the meter counted inside scopes over the whole row.
    std::uint64_t timeSpent;
    bool workSpent;
    // Times the clock was read: only as scopes open and close, and at charges inside them.
    std::uint64_t readings;
};

TEST(InputMeterTimeTest, TheClockRunsInsideScopesOnlyAndPastItsTotalRefusesEveryCharge) {
    // Readings worked for two rows: two separate scopes each read at open, at their one charge and
    // at close, giving 6; in the nested row only the outer scope's open and close and its one
    // charge read the clock, giving 3, while all 4,000 ns pass inside it.
    const Row rows[] = {
        {"charges outside any scope never read the clock",
         {granted(), pass(10 * kCeiling), granted(), granted()},
         0,
         false,
         0},
        {"time between scopes is not counted",
         {open(), pass(1'000), granted(), close(), pass(10 * kCeiling), open(), pass(1'000), granted(), close(),
          granted()},
         2'000,
         false,
         6},
        {"nested scopes count their time once",
         {open(), pass(1'000), open(), pass(1'000), open(), pass(1'000), close(), close(), pass(1'000), granted(),
          close()},
         4'000,
         false,
         3},
        {"exactly the total is still within it",
         {open(), pass(kCeiling), granted(), close(), granted()},
         kCeiling,
         false,
         3},
        {"the total reached mid-way refuses the next charge in the scope and every later one",
         {open(), pass(kCeiling / 2), granted(), pass(kCeiling / 2), granted(), pass(1), refused(), refused(), close(),
          refused(), open(), refused(), close()},
         kCeiling + 1,
         true,
         7},
        {"scopes' times add up over the meter's life",
         {open(), pass(1'500), close(), open(), pass(1'500), close(), open(), pass(1'000), granted(), pass(1),
          refused(), close()},
         kCeiling + 1,
         true,
         8},
        {"a scope that ends past the total spends the work without a charge inside it",
         {open(), pass(kCeiling + 1), close(), refused()},
         kCeiling + 1,
         true,
         2},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ControlledClock clock;
        // A work total of 1,000,000 is far above the row's 10-unit charges, so every refusal here
        // comes from the time total; the controlled clock's function replaces the default steady
        // clock.
        InputMeter meter(100, 1'000'000, kCeiling, clock.function());
        // Scopes are kept as a stack, so Close always ends the innermost one; destroying the
        // unique_ptr ends that WorkTime scope.
        std::vector<std::unique_ptr<InputMeter::WorkTime>> open;
        int charge = 0;
        for (const Step& step : row.steps) {
            switch (step.kind) {
            case Step::Open:
                open.push_back(std::make_unique<InputMeter::WorkTime>(&meter));
                break;
            case Step::Close:
                ASSERT_FALSE(open.empty());
                open.pop_back();
                break;
            case Step::Pass:
                clock.pass(step.nanoseconds);
                break;
            case Step::Charge:
                // The charge index is printed so a failing row shows which of its charges went
                // wrong.
                EXPECT_EQ(step.granted, meter.chargeWork(10)) << "charge " << charge;
                ++charge;
                break;
            }
        }
        // Every row closes its scopes, so all of their time is counted before timeSpent is read.
        ASSERT_TRUE(open.empty());
        EXPECT_EQ(row.timeSpent, meter.timeSpent());
        EXPECT_EQ(row.workSpent, meter.workSpent());
        EXPECT_EQ(row.readings, clock.readings());
    }
}

// The default clock is the steady one: a scope of real work counts real time.
TEST(InputMeterTimeTest, TheDefaultClockCountsRealTimeInsideAScope) {
    InputMeter meter(100, 1000);
    // The two-argument constructor takes InputBudget::kSkinWorkNanoseconds as its time total.
    EXPECT_EQ(InputBudget::kSkinWorkNanoseconds, meter.timeTotal());
    {
        const InputMeter::WorkTime time(&meter);
        const std::uint64_t start = InputMeter::steadyNanoseconds();
        // Busy-waits 2 ms by the steady clock while the scope is open, so at least that much real
        // time is counted.
        while (InputMeter::steadyNanoseconds() - start < 2'000'000) {}
    }
    EXPECT_GE(meter.timeSpent(), 2'000'000u);
    // This holds only while kSkinWorkNanoseconds is well above the 2 ms spent here.
    EXPECT_LT(meter.timeSpent(), InputBudget::kSkinWorkNanoseconds);
}

}  // namespace
}  // namespace VM::UIA
