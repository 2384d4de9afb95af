/*
 * Helpers that turn test state into readable output: describeRegion renders a region as text,
 * samePixels compares two pictures pixel by pixel and reports the first mismatch, and writePicture
 * saves a picture as a PNG. The three functions are independent of each other and keep no state
 * between calls.
 */
#include "WidgetTestSupport.h"

#include <png.h>

#include <cstdio>
#include <filesystem>
#include <sstream>

namespace VM::VWL::Testing {

std::string describeRegion(const GP::Region& region) {
    std::ostringstream out;
    // Each rectangle is appended as "(left,top,right,bottom)" with no separator, so two rectangles
    // read like "(0,0,10,10)(20,0,30,10)".
    auto rect = [&](const GP::Rect& r) {
        out << "(" << r.left << "," << r.top << "," << r.right << "," << r.bottom << ")";
    };
    // An empty region gives the word "empty", so a message never ends in nothing.
    if (region.isEmpty())
        return "empty";
    // For a single rectangle the bounds are that rectangle, so no node list is walked.
    if (region.isSingleRect()) {
        rect(region.bounds());
        return out.str();
    }
    // Otherwise each node's rectangle is written in list order.
    for (const GP::RegionNode* node = region.firstNode(); node; node = node->next)
        rect(node->rect);
    return out.str();
}

::testing::AssertionResult samePixels(const UIA::Picture& expected, const UIA::Picture& actual) {
    // Sizes are checked first, so the loops below never index past the smaller picture.
    if (expected.width() != actual.width() || expected.height() != actual.height())
        return ::testing::AssertionFailure() << "sizes differ";
    // The scan goes row by row, so the difference reported has the lowest y and then the lowest x.
    for (int y = 0; y < expected.height(); ++y)
        for (int x = 0; x < expected.width(); ++x)
            if (pixelAt(expected, x, y) != pixelAt(actual, x, y)) {
                // The buffer of 96 bytes holds the fixed text, two coordinates and two eight-digit
                // hex values, and snprintf truncates rather than overrunning it.
                char text[96];
                std::snprintf(text, sizeof text, "first difference at (%d, %d): expected %08X, got %08X", x, y,
                              static_cast<unsigned>(pixelAt(expected, x, y)),
                              static_cast<unsigned>(pixelAt(actual, x, y)));
                return ::testing::AssertionFailure() << text;
            }
    return ::testing::AssertionSuccess();
}

void writePicture(const UIA::Picture& picture, const std::string& name) {
    // The relative path resolves against the current working directory, and an existing folder is
    // left as it is.
    std::filesystem::create_directories("pictures");
    const std::string path = "pictures/" + name + ".png";
    // The libpng simplified API takes a zeroed png_image with its version field set.
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(picture.width());
    image.height = static_cast<png_uint_32>(picture.height());
    // BGRA means four bytes per pixel, which is why the row stride passed below is width * 4.
    image.format = PNG_FORMAT_BGRA;
    // The absolute path is printed only when the write succeeded; a failed write prints nothing.
    if (png_image_write_to_file(&image, path.c_str(), 0, picture.pixels(), picture.width() * 4, nullptr))
        std::printf("picture written: %s\n", std::filesystem::absolute(path).string().c_str());
}

}  // namespace VM::VWL::Testing
