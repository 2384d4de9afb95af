/*
 * Compares a rendered page picture with its PNG reference, or writes the picture as that reference
 * when asked. takePageReferenceSwitches fills two file-level settings that matchesPageReference
 * reads, so main must call it first. Both sides are handled as BGRA, one uint32 per pixel, so the
 * check is a plain integer compare. A size or pixel mismatch writes the picture as
 * <name>.failed.png beside the reference, and a later match removes that file.
 */
#include "PageReference.h"

#include <png.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

namespace VM::TEST {
namespace {

namespace fs = std::filesystem;

bool writeReferences = false;
// The build's default folder; the --page-pictures= switch replaces it.
fs::path referenceFolder(Q7_PAGE_PICTURES_DIR);

bool writePng(const UIA::Picture& picture, const fs::path& path) {
    // MinGW's library refuses to overwrite.
    std::error_code ignored;
    fs::remove(path, ignored);
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(picture.width());
    image.height = static_cast<png_uint_32>(picture.height());
    // Written as BGRA with a row stride of width*4 bytes, the same layout readPng asks for when
    // reading back.
    image.format = PNG_FORMAT_BGRA;
    return png_image_write_to_file(&image, path.string().c_str(), 0, picture.pixels(), picture.width() * 4, nullptr) !=
           0;
}

bool readPng(const fs::path& path, png_image& image, std::vector<std::uint32_t>& pixels) {
    image = png_image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.string().c_str()))
        return false;
    image.format = PNG_FORMAT_BGRA;
    // Sized from the header read by begin_read; finish_read converts whatever format the file
    // holds into BGRA in this buffer.
    pixels.assign(std::size_t(image.width) * image.height, 0);
    return png_image_finish_read(&image, nullptr, pixels.data(), image.width * 4, nullptr) != 0;
}

}  // namespace

void takePageReferenceSwitches(int& argc, char** argv) {
    const std::size_t folderSwitchLength = std::strlen(kPagePicturesSwitch);
    // Compacts argv in place. kept starts at 1 so the program name stays, and each argument that
    // is not one of the two switches moves down.
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        // The write switch must match exactly. The folder switch is a prefix, and its value is the
        // rest of the argument: --page-pictures=/tmp/p gives /tmp/p.
        if (std::strcmp(argv[i], kWritePageReferencesSwitch) == 0)
            writeReferences = true;
        else if (std::strncmp(argv[i], kPagePicturesSwitch, folderSwitchLength) == 0)
            referenceFolder = argv[i] + folderSwitchLength;
        else
            argv[kept++] = argv[i];
    }
    // The kept arguments end with a null entry, as argv does, and argc shrinks to their count.
    argv[kept] = nullptr;
    argc = kept;
}

::testing::AssertionResult matchesPageReference(const UIA::Picture& picture, const std::string& name) {
    const fs::path reference = referenceFolder / (name + ".png");
    const fs::path failed = referenceFolder / (name + ".failed.png");
    // In write mode nothing is compared: the assertion passes whenever the file could be written.
    if (writeReferences) {
        if (!writePng(picture, reference))
            return ::testing::AssertionFailure() << "could not write the reference " << reference.string();
        std::printf("reference written: %s\n", reference.string().c_str());
        return ::testing::AssertionSuccess();
    }

    png_image image;
    std::vector<std::uint32_t> expected;
    if (!readPng(reference, image, expected))
        return ::testing::AssertionFailure() << "the reference " << reference.string() << " is missing or unreadable";
    std::size_t differing = 0;
    int firstX = -1, firstY = -1;
    // Pixels are compared only when the sizes agree. Otherwise differing stays 0, and the message
    // below reports the two sizes.
    if (int(image.width) == picture.width() && int(image.height) == picture.height()) {
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                if (expected[std::size_t(y) * image.width + x] != picture.pixels()[y * picture.width() + x] &&
                    differing++ == 0) {
                    firstX = x;
                    firstY = y;
                }
        if (differing == 0) {
            std::error_code ignored;
            fs::remove(failed, ignored);  // a picture left by an earlier failing run
            return ::testing::AssertionSuccess();
        }
    }
    // Written whether the sizes or the pixels differ; the result of this write is not checked.
    writePng(picture, failed);
    ::testing::AssertionResult result = ::testing::AssertionFailure();
    if (differing == 0)
        result << "the picture is " << picture.width() << " x " << picture.height() << ", the reference " << image.width
               << " x " << image.height;
    else
        result << differing << " pixel(s) differ from the reference, the first at (" << firstX << ", " << firstY << ")";
    return result << "; this run's picture: " << failed.string()
                  << " (tools/page-pictures.sh makes it the reference when the change is meant)";
}

}  // namespace VM::TEST
