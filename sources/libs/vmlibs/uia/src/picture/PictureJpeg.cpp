#include "vm/uia/Picture.h"

#include "picture/ColourProfile.h"
#include "picture/MeteredColourContext.h"
#include "picture/DecodeLog.h"
#include "vm/gp/IStorage.h"
#include "vm/gp/Stream.h"
#include "vm/uia/InputBudget.h"

#include <fmt/format.h>

#include <cstdio>  // jpeglib.h needs FILE
#include <csetjmp>
#include <jpeglib.h>
#include <jerror.h>  // after jpeglib.h: the codes of its errors
#include <lcms2.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

// libjpeg reports errors by longjmp: the function that calls setjmp holds no
// object with a destructor, and everything it acquires lives in a JpegJob
// that releases it on every path.

namespace VM::UIA {

namespace {

constexpr std::size_t kBufferSize = 512;

struct StorageSource {
    jpeg_source_mgr manager;
    GP::IStorage* storage;
    // Charged with the work of each byte read, once the header shows a JPEG;
    // the bytes read before are counted until then.
    Picture* picture;
    bool charging;
    std::uint64_t uncharged;
    JOCTET buffer[kBufferSize];
};

void initSource(j_decompress_ptr) {}

boolean fillInputBuffer(j_decompress_ptr cinfo) {
    auto* source = reinterpret_cast<StorageSource*>(cinfo->src);
    std::size_t got = 0;
    try {
        got = source->storage->read(source->buffer, kBufferSize);
    } catch (...) {
        got = 0;  // no exception may unwind through libjpeg
    }
    if (!source->charging)
        source->uncharged += got;
    // No data, or no budget for it: the decoder suspends, which fails the decode.
    if (got == 0 || (source->charging && !source->picture->chargeWork("JPEG", got * InputBudget::kJpegByteWork)))
        return FALSE;
    source->manager.next_input_byte = source->buffer;
    source->manager.bytes_in_buffer = got;
    return TRUE;
}

void skipInputData(j_decompress_ptr cinfo, long count) {
    if (count <= 0)
        return;
    auto* source = reinterpret_cast<StorageSource*>(cinfo->src);
    const auto n = static_cast<std::size_t>(count);
    if (n <= source->manager.bytes_in_buffer) {
        source->manager.next_input_byte += n;
        source->manager.bytes_in_buffer -= n;
        return;
    }
    const std::size_t rest = n - source->manager.bytes_in_buffer;
    source->manager.bytes_in_buffer = 0;
    try {
        source->storage->seek64(static_cast<std::int64_t>(rest), GP::IStorage::FromPosition);
    } catch (...) {
        // The next refill finds whatever the storage has left.
    }
}

void termSource(j_decompress_ptr) {}

struct JumpingErrors {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
    // Set once the header is read: the file is a JPEG, and why it fails is worth a line.
    bool reportErrors = false;
    // A skin's picture (one whose budget has a meter): formats it may not use are refused with a line.
    bool skinPicture = false;
    // The picture told of such a refusal.
    Picture* picture = nullptr;
};

// Besides the picture, libjpeg's own buffers (whole-image coefficients of a
// progressive file) stay within this: without a backing store, libjpeg refuses
// a file that needs more.
constexpr long kJpegMemoryMax = static_cast<long>(2 * Picture::kMaxDecodedBytes);
static_assert(2 * Picture::kMaxDecodedBytes <= LONG_MAX, "max_memory_to_use is a long");

struct FreeDeleter {
    void operator()(JOCTET* p) const { std::free(p); }
};

void jump(j_common_ptr cinfo) { std::longjmp(reinterpret_cast<JumpingErrors*>(cinfo->err)->jump, 1); }

void logProblem(const char* reason) noexcept {
    try {
        DETAIL::logDecodeProblem("JPEG", reason);
    } catch (...) {
        // No exception may unwind through libjpeg; the refusal stands without its line.
    }
}

// A skin's JPEG is an 8-bit Huffman-coded baseline, extended or progressive
// file: the kinds the updater needs, whose cost a byte and a block the weights
// were measured on. An arithmetic-coded scan costs far more for its bytes.
constexpr const char* kArithmeticRefused = "refused: arithmetic coding, which a skin's picture may not use";
constexpr const char* kFrameRefused = "refused: a lossless or hierarchical frame, which a skin's picture may not use";
constexpr const char* kPrecisionRefused = "refused: samples of other than 8 bits, which a skin's picture may not use";

// Why a skin's picture is of a kind it may not use, once its header is read; null when it is not.
const char* refusedKind(j_decompress_ptr cinfo) {
    if (cinfo->arith_code)
        return kArithmeticRefused;
    if (cinfo->data_precision != 8)
        return kPrecisionRefused;
    return nullptr;
}

// libjpeg refuses these inside jpeg_read_header, before the picture is known to
// be a JPEG worth a line; a skin's picture says why all the same.
const char* refusedInHeader(j_common_ptr cinfo) {
    switch (cinfo->err->msg_code) {
    case JERR_SOF_UNSUPPORTED:
        return kFrameRefused;
    case JERR_BAD_PRECISION:
        return kPrecisionRefused;
    default:
        return nullptr;
    }
}

void errorExit(j_common_ptr cinfo) {
    const auto* errors = reinterpret_cast<JumpingErrors*>(cinfo->err);
    if (const char* refusal = errors->skinPicture && !errors->reportErrors ? refusedInHeader(cinfo) : nullptr) {
        errors->picture->refuseOverLimit();
        logProblem(refusal);
    } else if (errors->reportErrors) {
        char message[JMSG_LENGTH_MAX] = {};
        cinfo->err->format_message(cinfo, message);
        logProblem(message);
    }
    jump(cinfo);
}

// The blocks of the current scan's row of blocks (one row of MCUs when the
// scan interleaves its components, a component's sampling rows otherwise).
std::uint64_t blocksInRow(j_decompress_ptr cinfo) {
    const int rows = cinfo->comps_in_scan == 1 ? cinfo->cur_comp_info[0]->v_samp_factor : 1;
    return std::uint64_t{cinfo->MCUs_per_row} * static_cast<std::uint64_t>(cinfo->blocks_in_MCU) *
           static_cast<std::uint64_t>(rows);
}

void silentMessage(j_common_ptr) {}

// Converts rows without a profile pair.
enum class Layout { Grey, Rgb, Cmyk, CmykInverted };

struct JpegJob {
    JpegJob(Picture& p, GP::IStorage& storage) : picture(p) {
        std::memset(&source, 0, sizeof source);
        source.storage = &storage;
        source.picture = &p;
        source.manager.init_source = initSource;
        source.manager.fill_input_buffer = fillInputBuffer;
        source.manager.skip_input_data = skipInputData;
        source.manager.resync_to_restart = jpeg_resync_to_restart;
        source.manager.term_source = termSource;
    }
    // colourContext, a member, goes after the transform and profiles made in it.
    ~JpegJob() {
        dropColourTransform();
        if (created)
            jpeg_destroy_decompress(&cinfo);
    }
    // The pixels go on as they are decoded.
    void dropColourTransform() {
        if (transform)
            cmsDeleteTransform(transform);
        if (inputProfile)
            cmsCloseProfile(inputProfile);
        if (outputProfile)
            cmsCloseProfile(outputProfile);
        transform = nullptr;
        inputProfile = outputProfile = nullptr;
    }
    JpegJob(const JpegJob&) = delete;
    JpegJob& operator=(const JpegJob&) = delete;

    Picture& picture;
    jpeg_decompress_struct cinfo{};
    JumpingErrors errors{};
    StorageSource source;
    jpeg_progress_mgr progress{};
    int chargedScan = 0;
    JDIMENSION chargedRow = 0;
    MemoryCharge buffers;
    bool created = false;
    std::unique_ptr<JOCTET, FreeDeleter> profileBytes;
    unsigned int profileSize = 0;
    cmsHPROFILE inputProfile = nullptr;
    cmsHPROFILE outputProfile = nullptr;
    cmsHTRANSFORM transform = nullptr;
    std::unique_ptr<DETAIL::MeteredColourContext> colourContext;
    Layout layout = Layout::Rgb;
    std::vector<JSAMPLE> row;
};

// Called before each step of the input: libjpeg reads every scan of a
// progressive file before the first row, each a pass over all its blocks, so a
// small file of many scans is a great deal of work. The scans are limited, and
// each row of blocks is charged before it is decoded.
void monitorInput(j_common_ptr common) {
    if (!common->is_decompressor)
        return;
    auto* cinfo = reinterpret_cast<j_decompress_ptr>(common);
    if (cinfo->input_scan_number > InputBudget::kJpegMaxScans) {
        char reason[80];
        std::snprintf(reason, sizeof reason, "more than %d scans, the limit of a progressive file",
                      InputBudget::kJpegMaxScans);
        static_cast<JpegJob*>(common->client_data)->picture.refuseOverLimit();
        logProblem(reason);
        jump(common);
    }
    auto* job = static_cast<JpegJob*>(common->client_data);
    if (cinfo->input_iMCU_row >= cinfo->total_iMCU_rows ||
        (cinfo->input_scan_number == job->chargedScan && cinfo->input_iMCU_row == job->chargedRow))
        return;
    job->chargedScan = cinfo->input_scan_number;
    job->chargedRow = cinfo->input_iMCU_row;
    if (!job->picture.chargeWork("JPEG", blocksInRow(cinfo) * InputBudget::kJpegBlockWork))
        jump(common);
}

// libjpeg's own memory for the picture, from its header: whole-image
// coefficients for a file of several scans (two bytes each, every component's
// blocks rounded to its sampling), and generously its rows (several buffers of
// each component's sample rows). libjpeg is held to it (max_memory_to_use).
std::uint64_t decoderBytes(j_decompress_ptr cinfo) {
    std::uint64_t coefficients = 0;
    if (cinfo->progressive_mode || cinfo->comps_in_scan < cinfo->num_components) {
        for (int c = 0; c < cinfo->num_components; ++c) {
            const jpeg_component_info& component = cinfo->comp_info[c];
            const auto roundUp = [](std::uint64_t value, int factor) {
                const auto f = static_cast<std::uint64_t>(factor < 1 ? 1 : factor);
                return (value + f - 1) / f * f;
            };
            coefficients += roundUp(component.width_in_blocks, component.h_samp_factor) *
                            roundUp(component.height_in_blocks, component.v_samp_factor) * sizeof(JBLOCK);
        }
    }
    const std::uint64_t rows = std::uint64_t{cinfo->output_width} * static_cast<std::uint64_t>(cinfo->num_components) *
                               static_cast<std::uint64_t>(cinfo->max_v_samp_factor) * DCTSIZE * 6;
    return coefficients + rows + (512u << 10);
}

// The profile from the saved APP2 markers; none when they are absent or do not
// make one whole set (libjpeg warns and gives nothing).
void collectProfile(JpegJob& job) {
    JOCTET* bytes = nullptr;
    unsigned int size = 0;
    if (jpeg_read_icc_profile(&job.cinfo, &bytes, &size) && bytes) {
        job.profileBytes.reset(bytes);
        job.profileSize = size;
    }
}

// The colour transform for an embedded profile, made in `context` (null: Little
// CMS's own); false when Little CMS makes none.
bool prepareTransform(JpegJob& job, cmsContext context, cmsUInt32Number inputFormat, cmsColorSpaceSignature space) {
    job.inputProfile = cmsOpenProfileFromMemTHR(context, job.profileBytes.get(), job.profileSize);
    if (!job.inputProfile || cmsGetColorSpace(job.inputProfile) != space)
        return false;
    job.outputProfile = cmsCreate_sRGBProfileTHR(context);
    if (!job.outputProfile)
        return false;
    // The alpha byte is an extra channel the transform leaves alone.
    job.transform = cmsCreateTransformTHR(context, job.inputProfile, inputFormat, job.outputProfile, TYPE_BGRA_8,
                                          INTENT_PERCEPTUAL, 0);
    return job.transform != nullptr;
}

// The bytes of the profile the saved APP2 markers carry, before they are put together.
std::uint64_t profilePayloadBytes(j_decompress_ptr cinfo) {
    constexpr unsigned kOverhead = 14;  // "ICC_PROFILE\0", then the marker's number and count
    std::uint64_t bytes = 0;
    for (jpeg_saved_marker_ptr marker = cinfo->marker_list; marker; marker = marker->next) {
        if (marker->marker == JPEG_APP0 + 2 && marker->data_length >= kOverhead &&
            std::memcmp(marker->data, "ICC_PROFILE", 12) == 0)
            bytes += marker->data_length - kOverhead;
    }
    return bytes;
}

void ignoreProfile(const char* reason) noexcept {
    try {
        DETAIL::logDecodeProblem("JPEG",
                                 fmt::format("colour profile ignored, the picture taken as sRGB: {}", reason).c_str());
    } catch (...) {
        // The profile is ignored all the same.
    }
}

// A skin picture's profile is used only when it is of the simple kinds and its
// transform fits the meter, each checked before Little CMS sees it; otherwise
// it is ignored and the picture taken as sRGB, with one line. False only when
// the skin's work is spent.
bool prepareSkinProfile(JpegJob& job, cmsUInt32Number inputFormat, cmsColorSpaceSignature space) noexcept {
    const std::shared_ptr<InputMeter>& meter = job.picture.budget().meter;
    if (profilePayloadBytes(&job.cinfo) > InputBudget::kIccProfileBytes) {
        ignoreProfile("it is larger than 64 KB");
        return true;
    }
    collectProfile(job);
    if (!job.profileBytes)
        return true;
    if (const char* problem = DETAIL::skinProfileProblem(job.profileBytes.get(), job.profileSize, space)) {
        ignoreProfile(problem);
        return true;
    }
    // Held while Little CMS builds; what it keeps is counted block by block.
    const MemoryCharge building(meter, InputBudget::kIccTransformBytes);
    if (!building) {
        ignoreProfile("building its transform would pass the skin's memory budget");
        return true;
    }
    if (!job.picture.chargeWork("JPEG", InputBudget::kIccTransformWork))
        return false;
    try {
        job.colourContext = std::make_unique<DETAIL::MeteredColourContext>(*meter);
    } catch (const std::bad_alloc&) {
        ignoreProfile("no memory for its transform");
        return true;
    }
    if (job.colourContext->get() && prepareTransform(job, job.colourContext->get(), inputFormat, space))
        return true;
    job.dropColourTransform();
    ignoreProfile("Little CMS makes no transform of it");
    return true;
}

bool prepareOutput(JpegJob& job) noexcept {
    try {
        if (!job.picture.resize(job.cinfo.output_width, job.cinfo.output_height, true))
            return false;
        job.row.resize(static_cast<std::size_t>(job.cinfo.output_components) * job.cinfo.output_width);
    } catch (const std::bad_alloc&) {
        return false;
    }
    job.picture.fill(0xFFFFFFFFu);
    return true;
}

void convertRow(const JpegJob& job, const JSAMPLE* in, std::uint32_t* out, JDIMENSION width) {
    if (job.transform) {
        cmsDoTransform(job.transform, in, out, width);
        return;
    }
    for (JDIMENSION x = 0; x < width; ++x) {
        std::uint32_t r, g, b;
        switch (job.layout) {
        case Layout::Grey:
            r = g = b = in[x];
            break;
        case Layout::Rgb:
            r = in[3 * x], g = in[3 * x + 1], b = in[3 * x + 2];
            break;
        default: {
            // Without a profile, the plain subtractive formula; Adobe files store inverted inks.
            const JSAMPLE* p = in + 4 * x;
            const bool inverted = job.layout == Layout::CmykInverted;
            const std::uint32_t c = inverted ? p[0] : 255u - p[0], m = inverted ? p[1] : 255u - p[1],
                                y = inverted ? p[2] : 255u - p[2], k = inverted ? p[3] : 255u - p[3];
            r = c * k / 255, g = m * k / 255, b = y * k / 255;
            break;
        }
        }
        out[x] = 0xFF000000u | r << 16 | g << 8 | b;
    }
}

bool decodeGuarded(JpegJob* job) {
    j_decompress_ptr cinfo = &job->cinfo;
    if (setjmp(job->errors.jump))
        return false;
    cinfo->err = jpeg_std_error(&job->errors.manager);
    job->errors.manager.error_exit = errorExit;
    job->errors.manager.output_message = silentMessage;
    job->errors.skinPicture = job->picture.budget().meter != nullptr;
    job->errors.picture = &job->picture;
    jpeg_create_decompress(cinfo);
    job->created = true;
    cinfo->mem->max_memory_to_use = kJpegMemoryMax;
    cinfo->client_data = job;
    job->progress.progress_monitor = monitorInput;
    cinfo->progress = &job->progress;
    cinfo->src = &job->source.manager;
    jpeg_save_markers(cinfo, JPEG_APP0 + 2, 0xFFFF);
    if (jpeg_read_header(cinfo, TRUE) != JPEG_HEADER_OK)
        return false;
    // Before anything of the picture is charged or decoded.
    if (job->errors.skinPicture) {
        if (const char* refusal = refusedKind(cinfo)) {
            job->picture.refuseOverLimit();
            logProblem(refusal);
            return false;
        }
    }
    // Before anything of the picture's size exists, libjpeg's buffers included.
    if (!job->picture.admitDeclaredSize("JPEG", cinfo->image_width, cinfo->image_height) ||
        !job->picture.chargeWork("JPEG", job->source.uncharged * InputBudget::kJpegByteWork))
        return false;
    job->source.charging = true;
    job->errors.reportErrors = true;

    bool profileUsed = false;
    cmsUInt32Number inputFormat = 0;
    cmsColorSpaceSignature space = cmsSigRgbData;
    const auto channels = static_cast<cmsUInt32Number>(cinfo->num_components);
    switch (cinfo->jpeg_color_space) {
    case JCS_GRAYSCALE:
        cinfo->out_color_space = JCS_GRAYSCALE;
        inputFormat = COLORSPACE_SH(PT_GRAY) | CHANNELS_SH(channels) | BYTES_SH(1);
        job->layout = Layout::Grey;
        break;
    case JCS_RGB:
        cinfo->out_color_space = JCS_RGB;
        inputFormat = COLORSPACE_SH(PT_RGB) | CHANNELS_SH(channels) | BYTES_SH(1);
        profileUsed = true;
        break;
    case JCS_YCbCr:
        cinfo->out_color_space = JCS_RGB;
        break;
    case JCS_CMYK:
    case JCS_YCCK:
        cinfo->out_color_space = JCS_CMYK;
        inputFormat =
            COLORSPACE_SH(PT_CMYK) | CHANNELS_SH(channels) | BYTES_SH(1) | (cinfo->saw_Adobe_marker ? FLAVOR_SH(1) : 0);
        space = cmsSigCmykData;
        job->layout = cinfo->saw_Adobe_marker ? Layout::CmykInverted : Layout::Cmyk;
        profileUsed = true;
        break;
    default:
        return false;
    }

    // The pixels and libjpeg's buffers are charged before any scan is read, a
    // colour transform after them, the output before its first row.
    jpeg_calc_output_dimensions(cinfo);
    // The colour conversions above expect exactly these layouts.
    const int expected = job->layout == Layout::Grey ? 1 : job->layout == Layout::Rgb ? 3 : 4;
    if (cinfo->output_components != expected || !prepareOutput(*job))
        return false;
    const std::uint64_t buffers = std::min<std::uint64_t>(decoderBytes(cinfo), kJpegMemoryMax);
    job->buffers = job->picture.chargeMemory("JPEG", buffers);
    if (!job->buffers)
        return false;
    if (profileUsed && job->picture.budget().meter) {
        if (!prepareSkinProfile(*job, inputFormat, space))
            return false;
    } else if (profileUsed) {
        collectProfile(*job);
        if (job->profileBytes && !prepareTransform(*job, nullptr, inputFormat, space))
            return false;
    }
    cinfo->mem->max_memory_to_use = static_cast<long>(buffers);
    if (!jpeg_start_decompress(cinfo))
        return false;
    const std::uint64_t pixelWork = job->transform ? InputBudget::kJpegProfilePixelWork : InputBudget::kJpegPixelWork;
    if (!job->picture.chargeWork("JPEG", std::uint64_t{cinfo->output_width} * cinfo->output_height * pixelWork))
        return false;
    while (cinfo->output_scanline < cinfo->output_height) {
        const JDIMENSION y = cinfo->output_scanline;
        JSAMPROW rows[1] = {job->row.data()};
        if (jpeg_read_scanlines(cinfo, rows, 1) != 1)
            return false;
        convertRow(*job, job->row.data(), job->picture.pixels() + static_cast<std::size_t>(y) * cinfo->output_width,
                   cinfo->output_width);
    }
    jpeg_finish_decompress(cinfo);
    return true;
}

}  // namespace

bool Picture::decodeJpeg(GP::Stream& stream, int, bool determineAlpha) {
    GP::IStorage* storage = stream.storage();
    if (!storage)
        return false;
    JpegJob job(*this, *storage);
    if (!decodeGuarded(&job))
        return false;
    if (determineAlpha)
        setHasAlpha(false);
    return true;
}

}  // namespace VM::UIA
