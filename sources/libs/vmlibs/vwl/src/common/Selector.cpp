/*
 * Maps a state name to its index in the fixed list below by identifier equality, giving -1 for any
 * other name.
 */
#include "vm/vwl/Selector.h"

namespace VM::VWL {

int Selector::stateIndex(GP::Identifier name) {
    static const GP::Identifier names[kStateCount] = {
        GP::Identifier("enabled"), GP::Identifier("selected"), GP::Identifier("down"),
        GP::Identifier("over"),    GP::Identifier("focus"),    GP::Identifier("input"),
        GP::Identifier("dormant"),
    };
    for (std::size_t i = 0; i < kStateCount; ++i) {
        if (names[i] == name)
            return static_cast<int>(i);
    }
    // Callers must check for -1 before using the result as an index.
    return -1;
}

}  // namespace VM::VWL
