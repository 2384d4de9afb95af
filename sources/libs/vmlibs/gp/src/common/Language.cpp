/*
 * Holds the process-wide language code behind a mutex; it stays empty until setLanguageCode runs.
 */
#include "vm/gp/Language.h"

#include "common/LanguageDetail.h"

#include <algorithm>
#include <mutex>

namespace VM::GP {

namespace {

constexpr std::size_t maxCodeLength = 15;

std::mutex codeMutex;
std::string code;

}  // namespace

namespace DETAIL {

const char* languageCodeFor(unsigned languageId) {
    // Only the low 10 bits, the primary language, count: 0x0407 gives 7 and "DEU", and unlisted
    // languages fall back to "ENG".
    switch (languageId & 0x3FF) {
    case 7:
        return "DEU";
    case 10:
        return "SPA";
    case 12:
        return "FRA";
    case 16:
        return "ITA";
    case 17:
        return "JPN";
    default:
        return "ENG";
    }
}

}  // namespace DETAIL

void setLanguageCode(const char* value) {
    // Null or empty input takes the code for the user's default language; longer codes are cut to
    // 15 characters.
    std::string chosen = value && *value ? value : DETAIL::languageCodeFor(DETAIL::userDefaultLanguageId());
    chosen.resize(std::min(chosen.size(), maxCodeLength));
    std::lock_guard<std::mutex> lock(codeMutex);
    code = chosen;
}

void setLanguage(const char* value) { setLanguageCode(value); }

std::string languageCode() {
    std::lock_guard<std::mutex> lock(codeMutex);
    return code;
}

}  // namespace VM::GP
