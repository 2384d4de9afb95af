#pragma once
// Directions and alignments shared by bar layout and text: the same values as
// the window layer's text-alignment flags.

#include <cstdint>

namespace VM::VWL {

struct Edge {
    static constexpr std::int32_t Center = 0;
    static constexpr std::int32_t Right = 1;
    static constexpr std::int32_t Bottom = 16;
    static constexpr std::int32_t Top = 256;
    static constexpr std::int32_t Left = 4096;
};

}  // namespace VM::VWL
