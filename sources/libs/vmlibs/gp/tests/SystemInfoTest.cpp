/*
 * Checks the system description in four parts. They are a language-id table and a helper that
 * finds the greatest value a monotone predicate accepts. The live SystemInfo is compared against
 * direct Windows calls, and COM start and stop bookkeeping is checked.
 */
#include "vm/gp/SystemInfo.h"

#include "../src/common/SystemInfoDetail.h"
#include "vm/gp/COM.h"

#include <windows.h>
#include <objbase.h>

#include <gtest/gtest.h>

namespace {

// Id 0 appears in no other row and gets index 5, the same as 0x0419.
TEST(SystemInfo, LanguageIndexTable) {
    const struct {
        unsigned languageId;
        std::int32_t index;
    } cases[] = {
        {0x0409, 0}, {0x0809, 0}, {0x040C, 1}, {0x0407, 2}, {0x0411, 3}, {0x0C0A, 4}, {0x0410, 6}, {0x0419, 5}, {0, 5},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.index, VM::GP::DETAIL::languageIndex(c.languageId)) << c.languageId;
}

TEST(SystemInfo, VersionProbeFindsTheGreatestAcceptedValue) {
    // The predicate accepts every n up to truth. Needing fewer than 25 calls for truth 1000 rules
    // out counting up one value at a time.
    for (std::int32_t truth : {0, 1, 2, 3, 6, 10, 31, 32, 33, 1000}) {
        int calls = 0;
        const std::int32_t found = VM::GP::DETAIL::greatestAccepted([&](std::int32_t n) {
            ++calls;
            return n <= truth;
        });
        EXPECT_EQ(truth, found);
        EXPECT_LT(calls, 25) << truth;
    }
}

TEST(SystemInfo, InitDescribesThisSystem) {
    ASSERT_TRUE(VM::GP::SystemInfo::init());
    const VM::GP::SystemInfo info = VM::GP::systemInfo();
    EXPECT_EQ(VM::GP::SystemInfo::kOSNative, info.osKind);  // a 64-bit process
    EXPECT_GE(info.osMajorVersion, 6);

    SYSTEM_INFO system;
    GetSystemInfo(&system);
    EXPECT_GE(info.logicalProcessors, 1);
    EXPECT_GE(info.cores, 1);
    EXPECT_GE(info.packages, 1);
    EXPECT_LE(info.cores, info.logicalProcessors);
    EXPECT_NE(0u, info.cpuFeatures2 & 0x2);  // long mode, or this would not run
    EXPECT_NE(0u, info.cpuFeatures & 0x8);   // SSE2 is part of x86-64
    EXPECT_FALSE(info.cpuBrand.empty());
    EXPECT_NE(' ', info.cpuBrand[0]);

    wchar_t name[257];
    // The length goes in as the buffer size without the terminator and comes back as the number of
    // characters written.
    DWORD length = 256;
    ASSERT_TRUE(GetComputerNameW(name, &length));
    EXPECT_EQ(std::string(name, name + length), info.computerName);
}

// initCOM starts COM only on its first call. The extra CoInitialize returns S_FALSE, and its own
// CoUninitialize balances it. A fresh S_OK after exitCOM shows that exitCOM undid exactly the
// start it made.
TEST(COM, StartsOnceAndStopsOnlyWhatItStarted) {
    VM::GP::exitCOM();  // nothing started: harmless
    ASSERT_TRUE(VM::GP::initCOM());
    EXPECT_FALSE(VM::GP::initCOM());
    EXPECT_EQ(S_FALSE, CoInitialize(nullptr));  // already started on this thread
    CoUninitialize();
    VM::GP::exitCOM();
    const HRESULT again = CoInitialize(nullptr);
    EXPECT_EQ(S_OK, again);
    if (SUCCEEDED(again))
        CoUninitialize();
}

}  // namespace
