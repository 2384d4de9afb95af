/*
 * Checks moduleHandle and moduleFileName against the test executable, which holds the statically
 * linked library, and that repeated calls agree.
 */
#include "vm/gp/Module.h"

#include <windows.h>

#include <gtest/gtest.h>

namespace {

TEST(Module, HandleIsTheModuleThatHoldsTheLibrary) {
    HINSTANCE handle = nullptr;
    VM::GP::moduleHandle(handle);
    // The library is linked statically, so its module is the test executable.
    EXPECT_EQ(GetModuleHandleW(nullptr), handle);

    HINSTANCE again = nullptr;
    VM::GP::moduleHandle(again);
    EXPECT_EQ(handle, again);
}

TEST(Module, FileNameIsAFullPathAndEachCallGetsItsOwnValue) {
    std::wstring first = VM::GP::moduleFileName();
    const std::wstring second = VM::GP::moduleFileName();
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(first, second);
    EXPECT_EQ(L".exe", first.substr(first.size() - 4));
    EXPECT_NE(std::wstring::npos, first.find(L'\\'));

    // Clearing first after both calls shows that each call returns its own string: second and a
    // fresh call are unaffected.
    first.clear();
    EXPECT_FALSE(second.empty());
    EXPECT_EQ(second, VM::GP::moduleFileName());
}

}  // namespace
