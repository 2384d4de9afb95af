#pragma once
// The user-interface language code ("ENG", "DEU", ...).

#include <string>

namespace VM::GP {

// Null or empty takes the user's default language. At most 15 characters are kept.
void setLanguageCode(const char* code);
void setLanguage(const char* code);
std::string languageCode();

namespace DETAIL {

// The code for a Windows language id (only its primary language counts).
const char* languageCodeFor(unsigned languageId);

}  // namespace DETAIL

}  // namespace VM::GP
