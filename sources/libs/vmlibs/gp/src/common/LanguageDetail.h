#pragma once

namespace VM::GP::DETAIL {

// GetUserDefaultLangID.
unsigned userDefaultLanguageId();

}  // namespace VM::GP::DETAIL
