#include "vm/gp/SystemInfo.h"

#include "common/SystemInfoDetail.h"

namespace VM::GP::DETAIL {

// Only the low 10 bits, the primary-language part of a Windows language identifier, are compared,
// so sublanguage bits never change the index.
std::int32_t languageIndex(unsigned languageId) {
    switch (languageId & 0x3FF) {
    case 9:
        return 0;
    case 12:
        return 1;
    case 7:
        return 2;
    case 17:
        return 3;
    case 10:
        return 4;
    case 16:
        return 6;
    // 5 is the fallback index, which is why the last listed case returns 6.
    default:
        return 5;
    }
}

}  // namespace VM::GP::DETAIL
