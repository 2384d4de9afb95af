// Megapixels per second of the picture kernels on a window-sized picture.
// Not a test: run by hand to compare kernel implementations.

#include "vm/uia/ImageKernels.h"
#include "vm/uia/Picture.h"
#include "vm/uia/PictureCombiner.h"

#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>

namespace {

constexpr int kWidth = 627;
constexpr int kHeight = 335;

void report(const char* name, int pixelsPerRun, const std::function<void()>& run) {
    using Clock = std::chrono::steady_clock;
    int runs = 0;
    const auto start = Clock::now();
    auto elapsed = Clock::duration::zero();
    while (elapsed < std::chrono::milliseconds(500)) {
        run();
        ++runs;
        elapsed = Clock::now() - start;
    }
    const double seconds = std::chrono::duration<double>(elapsed).count();
    std::printf("%-22s %10.1f Mpixel/s  (%d runs)\n", name, runs * static_cast<double>(pixelsPerRun) / seconds / 1e6,
                runs);
}

void gradient(VM::UIA::Picture& p, unsigned alpha) {
    for (int y = 0; y < p.height(); ++y)
        for (int x = 0; x < p.width(); ++x)
            p.pixels()[y * p.width() + x] = alpha << 24 | static_cast<unsigned>(x & 0xFF) << 16 |
                                           static_cast<unsigned>(y & 0xFF) << 8 | 0x40;
}

}  // namespace

int main() {
#ifdef __OPTIMIZE__
    std::puts("optimized build");
#else
    std::puts("unoptimized build: these are not the product's figures");
#endif
    using VM::UIA::Picture;
    const int pixels = kWidth * kHeight;
    Picture target;
    target.resize(kWidth, kHeight, true);

    report("fill", pixels, [&] { target.fill(0xFF203040); });

    Picture translucent;
    translucent.resize(kWidth, kHeight, true);
    gradient(translucent, 0x80);
    translucent.setHasAlpha(true);
    report("OVER (copyPicture)", pixels, [&] {
        target.fill(0xFF203040);
        VM::UIA::copyPicture(target, 0, 0, translucent, 0, nullptr);
    });

    Picture frame;
    frame.resize(60, 40, true);
    gradient(frame, 0xC0);
    frame.setHasAlpha(true);
    frame.setFixedTopBottom(true);
    frame.setFixedLeftRight(true);
    frame.setFixedTop(12);
    frame.setFixedBottom(12);
    frame.setFixedLeft(16);
    frame.setFixedRight(16);
    frame.computePatchMasks();
    VM::GP::Rect whole;
    whole.right = kWidth;
    whole.bottom = kHeight;
    report("nine-slice blend", pixels, [&] { VM::UIA::blendPictureNineSlice(target, whole, frame, 0, nullptr); });

    Picture source;
    source.resize(kWidth, kHeight, true);
    gradient(source, 0xFF);
    std::unique_ptr<Picture> scaled;
    report("linear resize x2", 4 * pixels, [&] { scaled = source.createScaled(2.0f, false); });
    return 0;
}
