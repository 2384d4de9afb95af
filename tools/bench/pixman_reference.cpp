// The picture benchmark's yardstick: the same operations on the same 627 by 335
// ARGB pictures with pixman, built natively against Debian's libpixman-1-dev.
// Never part of the product. Prints "name=Mpixel/s" words for uia_picture_benchmark.

#include <pixman.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

constexpr int kWidth = 627;
constexpr int kHeight = 335;

// As the benchmark measures: the fastest of the runs made within half a second,
// `prepare` untimed before each run.
double megapixelsPerSecond(int pixelsPerRun, const std::function<void()>& prepare, const std::function<void()>& run) {
    using Clock = std::chrono::steady_clock;
    double best = 1e9, spent = 0;
    while (spent < 0.5) {
        prepare();
        const auto start = Clock::now();
        run();
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        best = std::min(best, seconds);
        spent += seconds;
    }
    return pixelsPerRun / best / 1e6;
}

// The benchmark's gradient, premultiplied as pixman expects.
std::vector<std::uint32_t> gradient(unsigned alpha) {
    std::vector<std::uint32_t> pixels(kWidth * kHeight);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const unsigned channels[3] = {static_cast<unsigned>(x & 0xFF), static_cast<unsigned>(y & 0xFF), 0x40};
            std::uint32_t p = alpha << 24;
            for (int c = 0; c < 3; ++c)
                p |= (channels[c] * alpha + 127) / 255 << (16 - 8 * c);
            pixels[y * kWidth + x] = p;
        }
    return pixels;
}

pixman_image_t* image(std::vector<std::uint32_t>& pixels, int width, int height) {
    return pixman_image_create_bits(PIXMAN_a8r8g8b8, width, height, pixels.data(), width * 4);
}

}  // namespace

int main() {
    const int pixels = kWidth * kHeight;
    std::vector<std::uint32_t> target(pixels);
    pixman_image_t* targetImage = image(target, kWidth, kHeight);
    auto clear = [&] { std::fill(target.begin(), target.end(), 0xFF203040u); };

    const double fill = megapixelsPerSecond(
        pixels, [] {}, [&] { pixman_fill(target.data(), kWidth, 32, 0, 0, kWidth, kHeight, 0xFF203040u); });

    std::vector<std::uint32_t> translucent = gradient(0x80);
    pixman_image_t* translucentImage = image(translucent, kWidth, kHeight);
    const double over = megapixelsPerSecond(pixels, clear, [&] {
        pixman_image_composite32(PIXMAN_OP_OVER, translucentImage, nullptr, targetImage, 0, 0, 0, 0, 0, 0, kWidth,
                                 kHeight);
    });

    std::vector<std::uint32_t> opaque = gradient(0xFF);
    pixman_image_t* opaqueImage = image(opaque, kWidth, kHeight);
    pixman_transform_t half;
    pixman_transform_init_scale(&half, pixman_double_to_fixed(0.5), pixman_double_to_fixed(0.5));
    pixman_image_set_transform(opaqueImage, &half);
    pixman_image_set_filter(opaqueImage, PIXMAN_FILTER_BILINEAR, nullptr, 0);
    pixman_image_set_repeat(opaqueImage, PIXMAN_REPEAT_PAD);
    const double resize = megapixelsPerSecond(
        4 * pixels, [] {},
        [&] {
            // A new picture for every run, as createScaled makes one.
            std::vector<std::uint32_t> scaled(4 * pixels);
            pixman_image_t* scaledImage = image(scaled, 2 * kWidth, 2 * kHeight);
            pixman_image_composite32(PIXMAN_OP_SRC, opaqueImage, nullptr, scaledImage, 0, 0, 0, 0, 0, 0, 2 * kWidth,
                                     2 * kHeight);
            pixman_image_unref(scaledImage);
        });

    std::printf("fill=%.1f over=%.1f resize=%.1f\n", fill, over, resize);
    pixman_image_unref(opaqueImage);
    pixman_image_unref(translucentImage);
    pixman_image_unref(targetImage);
    return 0;
}
