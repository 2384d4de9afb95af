#pragma once
// The test a forwarded text passes before it is treated as a web address.

namespace VM::UIA {

// What a whole-text match of the URI-reference expression of RFC 3986 appendix B
// answers, in linear time: every text passes unless a line break follows its first
// '#'. Null does not.
bool isUrl(const char* text);

}  // namespace VM::UIA
