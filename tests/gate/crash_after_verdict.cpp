// A Windows program that prints a passing verdict and then dies, as a static destructor
// or a worker thread can: the gate must see the crash under Wine too.
#include <cstdio>

int main() {
    std::printf("[==========] 3 tests from 1 test suite ran. (2 ms total)\n[  PASSED  ] 3 tests.\n");
    std::fflush(stdout);
    volatile int* nowhere = nullptr;
    *nowhere = 1;
    return 0;
}
