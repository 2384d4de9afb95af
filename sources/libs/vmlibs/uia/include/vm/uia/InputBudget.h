#pragma once
// What outside files (a skin folder's pictures, fonts and style sheets) may
// cost. A skin folder of up to kSkinFolderBytes on disk keeps the updater
// under kProcessBytes of memory in all and lets its window show within
// kWindowSeconds, whatever the files hold: every limit below is derived from
// these three, and what does not fit is refused and reported, never allowed to
// grow.

#include <cstddef>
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
// a fast one accepts. Spent at the costliest weight the benchmarks measure
// (about 1 ns a unit, 1.7 on a machine running six times its cores), the whole
// total takes a quarter of the clock below, under half even so: the counts
// decide every skin, and the clock stops only what no weight foresaw.
constexpr std::uint64_t kSkinWorkUnits = std::uint64_t{1'000'000'000};
// Behind the units, the time spent inside the skin's work (its sheets parsed,
// pictures decoded and scaled, fonts opened and sized, glyphs loaded and
// rendered), summed over the process by the same meter's clock: past it every
// later charge is refused as though the units were spent. The units come first
// and are the same on every machine; the clock stops what a file made for it
// costs beyond its weights (10 to 150 times more per unit inside one library
// call). The updater's own skin takes about 0.1 s to start, 15 ms of it timed
// here by its window under Wine; the rest of the window's kWindowSeconds is
// left to the program's own start, the one library call under way when the
// time runs out, and a machine busier than this one.
constexpr std::uint64_t kSkinWorkNanoseconds = std::uint64_t{4'000'000'000};
static_assert(kSkinWorkNanoseconds < std::uint64_t{kWindowSeconds} * 1'000'000'000 / 2, "time left for the rest");

// Every name of a skin file looked up (a picture's, a font's, an imported
// sheet's), found or not: opening it to learn which file it is costs 490 000
// to 1 070 000 under Wine, 1 280 000 for a name in another case, which Wine
// finds by reading the folder (uia_font_benchmark).
constexpr std::uint64_t kSkinNameWork = 1'250'000;
// Beside it, each entry of each folder on the name's path: Wine finds a name
// missing, or in another case, by reading the whole folder (1 360 to 1 490 an
// entry, folders of 1 000 to 300 000 empty files; uia_font_benchmark --folders).
constexpr std::uint64_t kSkinNameEntryWork = 1'500;
// Each entry read listing a folder, which each folder costs once to learn its
// entries (4 600 to 6 600 an entry, Wine asking each one's attributes).
constexpr std::uint64_t kSkinFolderEntryWork = 7'000;

// All decoded pictures kept at once (the toolkit's caches count against it,
// each file once, however many sets of properties share its pixels), checked
// on the size a header declares before it is decoded: a first line within the
// skin's memory, under a third of the process, leaving the rest to the program,
// its fonts and the one picture being decoded.
constexpr std::uint64_t kDecodedPicturesBytes = std::uint64_t{96} << 20;
// One decoded picture: 96 MB / 3 = 32 MB, so its pixels and the decoder's own
// buffers (up to twice the pixels) fit beside a full cache: 96 + 3 * 32 < 300 MB.
constexpr std::uint64_t kDecodedPictureBytes = kDecodedPicturesBytes / 3;
// Scans of one progressive JPEG: each costs a pass over the whole picture.
constexpr int kJpegMaxScans = 500;

// The weights of picture work, each the worst this machine showed under Wine
// for what it counts, with some room (uia_decode_work_benchmark measures them).
// Pictures charge the skin's memory with each pixel block, decoded or copied,
// from the size a header declares before anything is decoded, and with the
// decoder's own buffers while it runs; their work as follows, before it is done.
//
// JPEG, for each block of each scan, at the start of its row of blocks: an AC
// refinement walks the 63 coefficients of every block even without data
// (37-61 ns measured).
constexpr std::uint64_t kJpegBlockWork = 64;
// JPEG, for each byte read: densely coded coefficients (a progressive picture
// of noise at quality 100: 22-25 ns a byte, its blocks and pixels included).
constexpr std::uint64_t kJpegByteWork = 24;
// JPEG, for each pixel put out, without a colour profile (YCbCr, CMYK: 7-10 ns)
// and through one (CMYK to sRGB: 30-36 ns).
constexpr std::uint64_t kJpegPixelWork = 10;
constexpr std::uint64_t kJpegProfilePixelWork = 36;
// A skin picture's embedded colour profile is used only when it is this small
// and of the simple kinds (matrix and curves, or a table); any other, a
// multi-process-element pipeline among them, is ignored and the picture taken
// as sRGB. The program's own pictures use any profile.
constexpr std::uint64_t kIccProfileBytes = std::uint64_t{64} << 10;
// A profile's table, a side: Little CMS samples the whole conversion on a grid
// of at most 33 points a side (17 from CMYK), so a finer table adds nothing.
constexpr std::uint32_t kIccGridPoints = 33;
// Building the transform of a profile of those kinds, charged before Little CMS
// starts: its work (matrix and curves 12 ms, an RGB table 30 ms, a CMYK table,
// sampled at each of 17^4 nodes, 60-64 ms), and the memory it holds meanwhile
// (at most 730 KB), whose blocks the meter counts as they are made and given
// back; what the transform keeps is counted until the decode ends.
constexpr std::uint64_t kIccTransformWork = 100'000'000;
constexpr std::uint64_t kIccTransformBytes = std::uint64_t{1} << 20;
// PNG, all before the first row: each byte of the inflated rows (filter bytes
// included), each pixel, and each row of each pass, as libpng walks every row
// of the picture in each of an interlaced picture's seven passes. Noise at
// 16 bits a channel, Paeth-filtered, costs 81-101 ns a pixel; one column of
// 16384 rows 120-210 ns a row, interlaced 160-280 ns.
constexpr std::uint64_t kPngByteWork = 13;
constexpr std::uint64_t kPngPixelWork = 10;
constexpr std::uint64_t kPngRowWork = 96;
// PNG, each chunk walked (chunks the updater never reads as well, before and
// after the image data), before its data is read: a part per chunk and a part
// per byte of it. Empty chunks cost 160 ns each with the meter's own reading of
// its clock (60 without), chunks of 100 bytes 210 ns, one of 16 MB 0.2 ns a
// byte (the image data's checksums about 1).
constexpr std::uint64_t kPngChunkWork = 200;
constexpr std::uint64_t kPngChunkByteWork = 1;
// PNG, each byte of the image data chunks in place of the above, before it is
// read: inflate's worst a compressed byte, beside the inflated rows' bytes
// above. Empty dynamic-Huffman blocks, whose code tables inflate builds for no
// output, cost 74-90 ns a byte (full tables in 30 bytes a block, one code in
// 12); empty fixed blocks 5, empty stored blocks 1.4, noise (its rows
// included) 22.
constexpr std::uint64_t kPngImageDataByteWork = 100;
// TGA, each pixel before the first: uncompressed 4-5 ns, run-length coded
// 39-70 ns (a packet for each pixel, two reads each).
constexpr std::uint64_t kTgaPixelWork = 6;
constexpr std::uint64_t kTgaRunLengthPixelWork = 72;
// A scaled copy, for each pixel of the picture and of the copy (a linear copy
// twice the size: 4.5-6 ns each).
constexpr std::uint64_t kPictureCopyPixelWork = 8;
// The 9-slice masks of each set of drawing properties, for each pixel (0.5 ns).
constexpr std::uint64_t kPatchMaskPixelWork = 1;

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

// A skin's fonts against kSkinMemoryBytes: each file's bytes (charged before
// they are read), FreeType's own memory for its face and sizes (its library's
// allocator charges every block), each glyph bitmap kept, and the toolkit's
// records of fonts, spellings and refusals. One file is one face whatever the
// sizes named, of TrueType outlines only, and its own TrueType instructions
// never run.
// Against kSkinWorkUnits, with weights measured by uia_font_benchmark under
// Wine on the build machine while other builds ran (what each cost there, in
// nanoseconds; idle, up to half as much):
// a file opened, before it is read: reading and FreeType's opening of its
// face (DejaVuSans: 210 000 to 450 000; 3.4 a byte at most, for a file of
// 4 MB of control values, which FreeType converts into each face);
constexpr std::uint64_t kFontFileWork = 100'000;
constexpr std::uint64_t kFontFileByteWork = 4;
// a pixel size of a face (600);
constexpr std::uint64_t kFontSizeWork = 1'000;
// a glyph loaded and rendered: a part per glyph (1 700 for one of 8 points at
// 12 px), per point of its outline (22 to 41, glyphs of 30 000 points) and per
// pixel of its bitmap (0.95 at 384 px); DejaVuSans' letters take 2 700 at
// 12 px, 67 000 at 512 px.
constexpr std::uint64_t kFontGlyphWork = 2'000;
// a character looked up in the face's character map, once a size (a glyph's
// index and its record, timed: 640 ns; characters that share a glyph load it once);
constexpr std::uint64_t kFontCharacterWork = 1'000;
constexpr std::uint64_t kFontGlyphPointWork = 50;
constexpr std::uint64_t kFontGlyphPixelWork = 1;
// A skin glyph's rendering, on the most FreeType's smooth rasteriser may do
// for its outline at its size (RasterWork.cpp derives the bound): each
// segment visited and cell crossed for each band of rows, and each cell passed
// walking a row's list of cells. uia_font_benchmark renders shapes made for it
// alone: 500 full-height edges at 512 px took 1.6 s for 258 million steps and
// 3.8 billion walks, a star of 30000 points 1.8 s for 553 million and 26
// billion, a 32,503-point serpentine 0.25 s for 40 million and 5.1 billion;
// letters 1 us to 0.2 ms. At these weights the worst took 0.28 ns a unit.
constexpr std::uint64_t kFontRasterStepWork = 8;
constexpr std::uint64_t kFontRasterWalkWork = 1;
// A glyph whose rendering may cost more is not drawn from the skin: DejaVu
// Sans' letters stay under 1.6 million at 512 px.
constexpr std::uint64_t kFontGlyphRasterWork = 50'000'000;
// A composite glyph's parts are each read alone before the glyph loads (about
// a glyph's load each), its tree no deeper and no larger than a text face's:
// accents on letters nest two or three deep of a few parts.
constexpr std::uint64_t kFontComponentWork = kFontGlyphWork;
constexpr int kFontComponentDepth = 8;
constexpr int kFontComponents = 64;
// Each part a composite lists, read with it (22 ns a part for a list of 6400).
// A part's points, read to learn the tree, are charged as points
// (kFontGlyphPointWork), and again when the glyph loads whole.
constexpr std::uint64_t kFontComponentListedWork = 50;

// A face's table directory lists at most this many tables: FreeType's opening
// of a face costs about the square of its entries (0.84 s at 65,000). A text
// face lists about 20.
constexpr int kFontTables = 64;

// A face's character map lists at most this many encodings: FreeType checks
// the table each one points at, so thousands pointing at one large table cost
// seconds to open. A text face lists a handful.
constexpr int kFontCharacterMaps = 32;

// What FreeType may take in one call on a skin's face, charged before the call
// (the meter counts, and never refuses, what it then takes): its library with
// the modules a TrueType face needs; a face opened from memory, which keeps
// arrays of up to eight times the bytes of the tables it reads (a charmap
// record of 8 bytes becomes one of about 64); a size; a glyph loaded, by the
// points, contours and parts it may hold, from the file's own declared
// maxima before its parts are known, from its parts once they are; and a
// bitmap rendered, by its pixels.
constexpr std::uint64_t kFreeTypeLibraryBytes = 64 << 10;
constexpr std::uint64_t kFontFaceBytes = 64 << 10;
constexpr std::uint64_t kFontFaceBytesPerFileByte = 8;
constexpr std::uint64_t kFontSizeBytes = 4 << 10;
constexpr std::uint64_t kFontLoadBytes = 4 << 10;
constexpr std::uint64_t kFontPointBytes = 64;
constexpr std::uint64_t kFontContourBytes = 8;
constexpr std::uint64_t kFontComponentBytes = 64;
constexpr std::uint64_t kFontRenderBytes = 4 << 10;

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
// A name a sheet gives a file (a font, a picture, an imported sheet) or a
// font family has at most MAX_PATH characters: the files are opened by narrow
// paths, so no file has a longer one, and each use of a name costs its length.
constexpr std::size_t kStyleNameCharacters = 260;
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
