#include "vm/uia/Picture.h"

#include "picture/DecodeLog.h"
#include "vm/gp/IStorage.h"
#include "vm/gp/Stream.h"
#include "vm/uia/InputBudget.h"

#include <fmt/format.h>
#include <png.h>

#include <csetjmp>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <vector>

// libpng reports errors by longjmp: the function that calls setjmp holds no
// object with a destructor, and no C++ exception leaves a callback or crosses
// a libpng frame.

namespace VM::UIA {

namespace {

// What the guarded part and libpng's callbacks need besides libpng's structures.
struct PngJob {
    PngJob(Picture* p, GP::IStorage* s) : picture(p), storage(s) {
        position = storage->tell64();
        storage->seek64(0, GP::IStorage::FromEnd);
        end = storage->tell64();
        storage->seek64(position, GP::IStorage::FromStart);
    }

    Picture* picture;
    GP::IStorage* storage;
    // Where the stream is read, and where it ends: no chunk is walked past
    // its end, whatever its length says. Counted here, not asked of the file.
    std::int64_t position = 0;
    std::int64_t end = 0;
    std::vector<png_bytep> rows;
    MemoryCharge buffers;
    bool transparencyExpanded = false;
    int colourType = 0;
    // libpng's warnings, written as one line when the decode ends.
    std::uint64_t warnings = 0;
    std::string firstWarning;
};

// Each chunk's header is read alone: the chunk, whatever its kind and whether
// or not anything of it is kept, is charged before its data is read, on the
// bytes its length says that the stream holds. The image data, the only chunk
// libpng inflates here, at inflate's worst a byte.
bool chargeChunk(PngJob& job, png_const_bytep header) {
    const std::int64_t left = std::max<std::int64_t>(job.end - job.position, 0);
    const std::uint64_t length = std::min<std::uint64_t>(png_get_uint_32(header), static_cast<std::uint64_t>(left));
    const bool imageData = std::memcmp(header + 4, "IDAT", 4) == 0;
    const std::uint64_t byteWork = imageData ? InputBudget::kPngImageDataByteWork : InputBudget::kPngChunkByteWork;
    return job.picture->chargeWork("PNG", InputBudget::kPngChunkWork + length * byteWork);
}

void readFromStorage(png_structp png, png_bytep data, size_t length) {
    auto* job = static_cast<PngJob*>(png_get_io_ptr(png));
    size_t got = 0;
    try {
        got = job->storage->read(data, length);
    } catch (...) {
        got = 0;  // reported below, outside the handler, by libpng's own jump
    }
    job->position += static_cast<std::int64_t>(got);
    if (got != length)
        png_error(png, "unexpected end of data");
    if ((png_get_io_state(png) & PNG_IO_MASK_LOC) == PNG_IO_CHUNK_HDR && length == 8 && !chargeChunk(*job, data))
        png_longjmp(png, 1);  // the refusal has its line
}

// Ancillary chunks of a skin picture are small: none may make libpng allocate
// more than this (a chunk's length field is read before its data is there).
constexpr png_alloc_size_t kChunkMallocMax = 8u << 20;
constexpr png_uint_32 kChunkCacheMax = 128;
constexpr std::size_t kSignatureSize = 8;
// libpng only warns about a chunk above the chunk limit and may still allocate
// its claimed length; no block of its own (rows, chunks, zlib) is near this.
constexpr png_alloc_size_t kLargestBlock = 16u << 20;

png_voidp boundedMalloc(png_structp, png_alloc_size_t size) {
    if (size <= kLargestBlock)
        return std::malloc(size);
    try {
        const std::string reason = fmt::format("a block of {} bytes is above the limit of {}", size, kLargestBlock);
        DETAIL::logDecodeProblem("PNG", reason.c_str());
    } catch (...) {
        // No exception may unwind through libpng; the refusal stands without its line.
    }
    return nullptr;
}

void plainFree(png_structp, png_voidp block) { std::free(block); }

// Only called once the signature has been seen, so the file is a PNG worth a
// line. An ancillary chunk above the chunk limit is only a warning to libpng.
void jumpOnError(png_structp png, png_const_charp message) {
    DETAIL::logDecodeProblem("PNG", message ? message : "error");
    png_longjmp(png, 1);
}
// Counted, not written: a file can hold a warning in every few bytes.
void countWarning(png_structp png, png_const_charp message) {
    auto* job = static_cast<PngJob*>(png_get_error_ptr(png));
    if (job->warnings++ == 0) {
        try {
            job->firstWarning = message ? message : "warning";
        } catch (...) {
            // Counted without its text.
        }
    }
}

void logWarnings(const PngJob& job) {
    if (job.warnings == 0)
        return;
    DETAIL::logDecodeProblemNoexcept("PNG", job.warnings == 1 ? job.firstWarning
                                                              : std::to_string(job.warnings) +
                                                                    " warnings, the first: " + job.firstWarning);
}

// The work of all rows, known from the header: libpng inflates and unfilters
// each pass's rows and walks every row of the picture in each pass.
std::uint64_t decodeWork(png_uint_32 width, png_uint_32 height, int bitsPerPixel, bool interlaced) {
    std::uint64_t bytes = 0;
    const auto rows = [&](std::uint64_t columns, std::uint64_t count) {
        if (columns != 0)
            bytes += count * (1 + (columns * static_cast<std::uint64_t>(bitsPerPixel) + 7) / 8);
    };
    if (!interlaced) {
        rows(width, height);
    } else {
        for (int pass = 0; pass < 7; ++pass)
            rows(PNG_PASS_COLS(width, pass), PNG_PASS_ROWS(height, pass));
    }
    const std::uint64_t passes = interlaced ? 7 : 1;
    return bytes * InputBudget::kPngByteWork + std::uint64_t{width} * height * InputBudget::kPngPixelWork +
           std::uint64_t{height} * passes * InputBudget::kPngRowWork;
}

// Beside the pixels: the row pointers, libpng's two rows at their widest
// (16-bit RGBA before it is stripped), its read buffer and zlib's window and state.
std::uint64_t decoderBytes(png_uint_32 width, png_uint_32 height) {
    return std::uint64_t{height} * sizeof(png_bytep) + 3 * (std::uint64_t{width} * 8 + 64) + (64u << 10);
}

bool prepareRows(PngJob& job, png_uint_32 width, png_uint_32 height) noexcept {
    try {
        if (!job.picture->resize(width, height, true))
            return false;
        job.rows.resize(height);
    } catch (const std::bad_alloc&) {
        return false;
    }
    auto* pixels = reinterpret_cast<png_bytep>(job.picture->pixels());
    for (png_uint_32 y = 0; y < height; ++y)
        job.rows[y] = pixels + static_cast<std::size_t>(y) * width * 4;
    return true;
}

bool decodeGuarded(png_structp png, png_infop info, PngJob* job) {
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_read_info(png, info);
    png_uint_32 width = 0, height = 0;
    int depth = 0, colourType = 0, interlace = 0;
    if (!png_get_IHDR(png, info, &width, &height, &depth, &colourType, &interlace, nullptr, nullptr))
        return false;
    if (!job->picture->admitDeclaredSize("PNG", width, height))
        return false;
    const int bitsPerPixel = depth * png_get_channels(png, info);
    // libpng's buffers come with the update below, the pixels after it, the work
    // with the first row: each is charged before it is paid.
    job->buffers = job->picture->chargeMemory("PNG", decoderBytes(width, height));
    if (!job->buffers)
        return false;
    if (png_get_valid(png, info, PNG_INFO_tRNS)) {
        png_set_tRNS_to_alpha(png);
        job->transparencyExpanded = true;
    }
    if (depth == 16)
        png_set_strip_16(png);
    switch (colourType) {
    case PNG_COLOR_TYPE_GRAY:
        png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
        png_set_gray_to_rgb(png);
        break;
    case PNG_COLOR_TYPE_RGB:
        png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
        png_set_bgr(png);
        break;
    case PNG_COLOR_TYPE_PALETTE:
        png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
        png_set_palette_to_rgb(png);
        png_set_bgr(png);
        break;
    case PNG_COLOR_TYPE_GRAY_ALPHA:
        png_set_gray_to_rgb(png);
        break;
    case PNG_COLOR_TYPE_RGB_ALPHA:
        png_set_bgr(png);
        break;
    default:
        return false;
    }
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    // The rows below are exactly width * 4 bytes; anything else would overrun them.
    if (png_get_rowbytes(png, info) != static_cast<size_t>(width) * 4)
        return false;
    if (!prepareRows(*job, width, height) ||
        !job->picture->chargeWork("PNG", decodeWork(width, height, bitsPerPixel, interlace != PNG_INTERLACE_NONE)))
        return false;
    png_read_image(png, job->rows.data());
    png_read_end(png, nullptr);
    job->colourType = colourType;
    return true;
}

bool anyTransparent(const Picture& picture) {
    const std::size_t count = static_cast<std::size_t>(picture.width()) * picture.height();
    for (std::size_t i = 0; i < count; ++i)
        if ((picture.pixels()[i] >> 24) < 255)
            return true;
    return false;
}

}  // namespace

bool Picture::decodePng(GP::Stream& stream, int, bool determineAlpha) {
    GP::IStorage* storage = stream.storage();
    if (!storage)
        return false;
    png_byte signature[kSignatureSize] = {};
    try {
        if (storage->read(signature, kSignatureSize) != kSignatureSize)
            return false;
    } catch (...) {
        return false;
    }
    if (png_sig_cmp(signature, 0, kSignatureSize) != 0)
        return false;
    PngJob job(this, storage);
    png_structp png = png_create_read_struct_2(PNG_LIBPNG_VER_STRING, &job, jumpOnError, countWarning, nullptr,
                                               boundedMalloc, plainFree);
    if (!png)
        return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return false;
    }
    png_set_read_fn(png, &job, readFromStorage);
    png_set_sig_bytes(png, static_cast<int>(kSignatureSize));
    png_set_user_limits(png, Picture::kMaxDecodedSide, Picture::kMaxDecodedSide);
    png_set_chunk_malloc_max(png, kChunkMallocMax);
    png_set_chunk_cache_max(png, kChunkCacheMax);
    // Only IHDR, PLTE, tRNS and the image data shape the pixels (no gamma or
    // profile is applied): every other chunk, text chunks that inflate to
    // megabytes included, is skipped unread instead of decoded and kept.
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
    // Nor are their checksums: a wrong one on an ancillary chunk is no reason
    // to warn (critical chunks still fail).
    png_set_crc_action(png, PNG_CRC_DEFAULT, PNG_CRC_QUIET_USE);
    const bool decoded = decodeGuarded(png, info, &job);
    png_destroy_read_struct(&png, &info, nullptr);
    logWarnings(job);
    if (!decoded)
        return false;
    // Alpha can come from the colour type or from an expanded tRNS chunk.
    const bool mayHaveAlpha = job.colourType == PNG_COLOR_TYPE_PALETTE || job.colourType == PNG_COLOR_TYPE_GRAY_ALPHA ||
                              job.colourType == PNG_COLOR_TYPE_RGB_ALPHA || job.transparencyExpanded;
    setHasAlpha(determineAlpha && mayHaveAlpha && anyTransparent(*this));
    return true;
}

}  // namespace VM::UIA
