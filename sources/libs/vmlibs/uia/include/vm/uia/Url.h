#pragma once
// The test a forwarded text passes before it is treated as a web address.

namespace VM::UIA {

// A whole-text match of the URI-reference expression of RFC 3986 appendix B:
// any text without line breaks passes. Null does not.
bool isUrl(const char* text);

}  // namespace VM::UIA
