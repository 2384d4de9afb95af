/*
 * Reads the user's default language identifier from the platform.
 */
#include "common/LanguageDetail.h"

#include <windows.h>

namespace VM::GP::DETAIL {

unsigned userDefaultLanguageId() { return GetUserDefaultLangID(); }

}  // namespace VM::GP::DETAIL
