// The page tests' own main: it takes the reference switches (PageReference.h) out of the
// arguments, then hands the rest to GoogleTest, which must know every one of them.

#include "PageReference.h"

#include <gtest/gtest.h>

#include <cstdio>

int main(int argc, char** argv) {
    VM::TEST::takePageReferenceSwitches(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    if (argc > 1) {
        std::fprintf(stderr, "app_tests: unknown argument %s\n", argv[1]);
        return 2;
    }
    return RUN_ALL_TESTS();
}
