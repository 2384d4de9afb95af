#pragma once
// Upper case of one code point as the platform's user interface sees it.

namespace VM::GP::DETAIL {

// The single-character upper case for code points up to U+FFFF; code points
// above it come back unchanged.
char32_t upperCaseWin32(char32_t codePoint);

}  // namespace VM::GP::DETAIL
