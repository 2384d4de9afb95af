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

// A skin file is read whole before it is looked at: none may be larger than
// the folder it belongs to.
constexpr std::uint64_t kSkinFileBytes = kSkinFolderBytes;
// The decoded pictures the widget toolkit keeps, all together; a picture that
// would pass it is refused.
constexpr std::uint64_t kKeptPictureBytes = std::uint64_t{96} << 20;
// The sheets one parse reads (a sheet and its imports together): 64 times
// the updater's own sheet of 16 KB.
constexpr std::uint64_t kStyleSheetBytes = std::uint64_t{1} << 20;
// Stored rules one style sheet may expand to (each selector of a rule with
// each of its declarations); the updater's own sheet needs a few hundred.
constexpr std::uint64_t kStyleRules = 20000;
// Errors one parse records and reports one by one; the rest are counted in
// one last line.
constexpr std::uint64_t kStyleErrors = 100;
// A parse stops reading at this many errors: each recovery costs time.
constexpr std::uint64_t kStyleErrorsRead = 10000;
// Largest magnitude of a number in a style sheet (sizes, margins, offsets,
// indices, scales); larger ones are taken as this. The window is 627 pixels.
constexpr std::int32_t kStyleNumber = 1 << 20;

}  // namespace VM::UIA::InputBudget
