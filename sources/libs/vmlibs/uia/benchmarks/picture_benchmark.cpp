// Megapixels per second of the picture kernels on a window-sized picture.
// Not a test: run by hand to compare kernel implementations.
//   uia_picture_benchmark [fill=F over=O resize=R]
// The optional words are a reference's figures, printed beside ours with the
// ratio: tools/bench/picture-vs-pixman.sh passes pixman's.

#include "vm/uia/ImageKernels.h"
#include "vm/uia/Picture.h"
#include "vm/uia/PictureCombiner.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>

namespace {

constexpr int kWidth = 627;
constexpr int kHeight = 335;

std::map<std::string, double> referenceFigures;

// The fastest of the runs made within half a second, so that other load on the
// machine counts as little as it can; `prepare` runs untimed before each run.
void report(const char* name, const char* referenceName, int pixelsPerRun, const std::function<void()>& prepare,
            const std::function<void()>& run) {
    using Clock = std::chrono::steady_clock;
    double best = 1e9, spent = 0;
    int runs = 0;
    while (spent < 0.5) {
        prepare();
        const auto start = Clock::now();
        run();
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        best = std::min(best, seconds);
        spent += seconds;
        ++runs;
    }
    const double ours = pixelsPerRun / best / 1e6;
    std::printf("%-22s %10.1f Mpixel/s  (best of %d runs)", name, ours, runs);
    const auto reference = referenceName ? referenceFigures.find(referenceName) : referenceFigures.end();
    if (reference != referenceFigures.end())
        std::printf("   reference %10.1f Mpixel/s   ratio %.2f", reference->second, ours / reference->second);
    std::printf("\n");
}

void gradient(VM::UIA::Picture& p, unsigned alpha) {
    for (int y = 0; y < p.height(); ++y)
        for (int x = 0; x < p.width(); ++x)
            p.pixels()[y * p.width() + x] =
                alpha << 24 | static_cast<unsigned>(x & 0xFF) << 16 | static_cast<unsigned>(y & 0xFF) << 8 | 0x40;
}

}  // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const char* equals = std::strchr(argv[i], '=');
        if (!equals) {
            std::fprintf(stderr, "usage: uia_picture_benchmark [fill=F over=O resize=R]\n");
            return 2;
        }
        referenceFigures[std::string(argv[i], static_cast<std::size_t>(equals - argv[i]))] = std::atof(equals + 1);
    }
#ifdef __OPTIMIZE__
    std::puts("optimized build");
#else
    std::puts("unoptimized build: these are not the product's figures");
#endif
    using VM::UIA::Picture;
    const int pixels = kWidth * kHeight;
    Picture target;
    target.resize(kWidth, kHeight, true);

    const auto nothing = [] {};
    report("fill", "fill", pixels, nothing, [&] { target.fill(0xFF203040); });

    Picture translucent;
    translucent.resize(kWidth, kHeight, true);
    gradient(translucent, 0x80);
    translucent.setHasAlpha(true);
    report(
        "OVER (copyPicture)", "over", pixels, [&] { target.fill(0xFF203040); },
        [&] { VM::UIA::copyPicture(target, 0, 0, translucent, 0, nullptr); });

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
    report("nine-slice blend", nullptr, pixels, nothing,
           [&] { VM::UIA::blendPictureNineSlice(target, whole, frame, 0, nullptr); });

    Picture source;
    source.resize(kWidth, kHeight, true);
    gradient(source, 0xFF);
    std::unique_ptr<Picture> scaled;
    report("linear resize x2", "resize", 4 * pixels, nothing, [&] { scaled = source.createScaled(2.0f, false); });
    return 0;
}
