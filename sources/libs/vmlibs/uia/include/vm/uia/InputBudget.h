#pragma once
// What outside files (a skin folder's pictures, fonts and style sheets) may
// cost. A skin folder of up to kSkinFolderBytes on disk keeps the updater
// under kProcessBytes of memory in all and lets its window show within
// kWindowSeconds, whatever the files hold: every limit below is derived from
// these three, and what does not fit is refused and reported, never allowed to
// grow.

#include <cstdint>

namespace VM::UIA::InputBudget {

constexpr std::uint64_t kSkinFolderBytes = std::uint64_t{32} << 20;
constexpr std::uint64_t kProcessBytes = std::uint64_t{300} << 20;
constexpr int kWindowSeconds = 10;

}  // namespace VM::UIA::InputBudget
