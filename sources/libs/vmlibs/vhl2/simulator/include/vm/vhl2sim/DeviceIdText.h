#pragma once
// Texts of the simulated units' ids and interface paths, shared by the simulated drivers,
// the kernel-mode test driver and the tests. The digits need nothing but the compiler;
// the string forms only exist where the standard library does.

#include <stdint.h>

namespace VM::VHL2::SIM {

// Four upper-case hexadecimal digits, as device ids show vendor, product and revision.
inline void hex4(uint16_t value, wchar_t digits[4]) {
    for (int i = 0; i < 4; ++i)
        digits[i] = L"0123456789ABCDEF"[(value >> (12 - 4 * i)) & 15];
}

}  // namespace VM::VHL2::SIM

#if __STDC_HOSTED__
#include <cwctype>
#include <string>

namespace VM::VHL2::SIM {

inline std::wstring hex4(uint16_t value) {
    wchar_t digits[4];
    hex4(value, digits);
    return std::wstring(digits, 4);
}

// Interface paths compare without regard to case.
inline std::wstring lowerCase(std::wstring text) {
    for (wchar_t& c : text)
        c = wchar_t(std::towlower(c));
    return text;
}

}  // namespace VM::VHL2::SIM
#endif
