#include "common/UpperCase.h"

#include <windows.h>

namespace VM::GP::DETAIL {

char32_t upperCaseWin32(char32_t codePoint) {
    if (codePoint == 0 || codePoint > 0xFFFF)
        return codePoint;
    // With a zero high word CharUpperW treats its argument as one character
    // and returns the converted character in the low word.
    const LPWSTR upper = CharUpperW(reinterpret_cast<LPWSTR>(static_cast<ULONG_PTR>(codePoint)));
    return static_cast<char32_t>(reinterpret_cast<ULONG_PTR>(upper) & 0xFFFF);
}

}  // namespace VM::GP::DETAIL
