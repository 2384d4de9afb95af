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

// Everything held because of a skin, counted by one InputMeter: stored sheet
// rules, values and constants, font file bytes and FreeType's own memory for
// skin faces, glyph caches, decoded and scaled pictures, records of refusals.
// Beside the program's own 40-odd MB, its untracked overheads and one decode's
// transient buffers, this keeps the process under kProcessBytes.
constexpr std::uint64_t kSkinMemoryBytes = std::uint64_t{160} << 20;
// The work done on a skin (decoding, parsing, preparing fonts), counted by the
// same meter in units of about a nanosecond of this machine's time under Wine:
// each kind of work converts what it counts (pixels times passes, bytes parsed,
// glyphs prepared) with a weight of its own, so a slow machine refuses nothing
// a fast one accepts. Half the window's time, the rest left to the program.
constexpr std::uint64_t kSkinWorkUnits = std::uint64_t{5'000'000'000};

// All decoded pictures kept at once (the toolkit's caches count against it):
// under a third of the process, leaving the rest to the program, its fonts and
// the one picture being decoded.
constexpr std::uint64_t kDecodedPicturesBytes = std::uint64_t{96} << 20;
// One decoded picture: 96 MB / 3 = 32 MB, so its pixels and the decoder's own
// buffers (up to twice the pixels) fit beside a full cache: 96 + 3 * 32 < 300 MB.
constexpr std::uint64_t kDecodedPictureBytes = kDecodedPicturesBytes / 3;
// Scans of one progressive JPEG: each costs a pass over the whole picture.
constexpr int kJpegMaxScans = 500;

// One font file, whose bytes stay in memory while any of its sizes is in use:
// an eighth of the folder, and far above any face a skin needs.
constexpr std::uint64_t kFontFileBytes = kSkinFolderBytes / 8;
// A glyph's bitmap may reach this many times the pixel size on a side, plus a
// few pixels of rounding; text faces stay within about three.
constexpr int kGlyphSidePerPixelSize = 4;
constexpr int kGlyphSideSlack = 32;
// A face whose bounding box spans more em than this on a side is refused whole
// (its line height alone would be absurd).
constexpr int kFaceBoxPerEm = 32;

static_assert(kDecodedPicturesBytes + 3 * kDecodedPictureBytes < kProcessBytes, "one decode beside a full cache");

// A skin file is read whole before it is looked at: none may be larger than
// the folder it belongs to.
constexpr std::uint64_t kSkinFileBytes = kSkinFolderBytes;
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

// A skin's style sheets against the two totals. Memory (kSkinMemoryBytes),
// charged before it is held: each sheet's text and line index while it is
// parsed, the rule being read, the stored rules (each selector and each
// declaration once, shared by the rule's stored pairs), text values (once,
// shared by every use of a constant), constants, picture references, error
// records, cached candidates, and names interned for good. Work
// (kSkinWorkUnits), charged before it is done, with these weights, each the
// slowest kind of its work measured with vwl_style_benchmark under Wine on
// this machine, so the sheets of one parse (1 MB) cost at most about 0.25 s:
// a byte of a sheet, read and parsed (dense one-line rules: 90 to 130 ns);
constexpr std::uint64_t kStyleWorkPerByte = 100;
// an error recovery (5 to 10 us beside its bytes: a report and an exception);
constexpr std::uint64_t kStyleWorkPerError = 10000;
// a selector or declaration kept for a rule: made, copied into the sheet and
// folded (0.5 to 1 us, most of it for names not interned before);
constexpr std::uint64_t kStyleWorkPerRulePart = 1000;
// a stored rule, a selector with a declaration, ordered (60 to 110 ns).
constexpr std::uint64_t kStyleWorkPerRule = 150;

}  // namespace VM::UIA::InputBudget
