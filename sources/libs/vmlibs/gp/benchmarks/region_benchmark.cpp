// Prints timings of region union and intersection over a few hundred random
// rectangles, so that later changes to the region code can be compared.
//   gp_region_benchmark [rectangle count]

#include "vm/gp/Region.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

namespace {

using VM::GP::Rect;
using VM::GP::Region;
using Clock = std::chrono::steady_clock;

// The fixed seed gives the same rectangles on every run, so figures stay comparable. Left and top
// fall in 0..999 and each side is 5..104 long, so no rectangle is empty; e.g. left 10 with a draw
// of 0 gives right 15.
std::vector<Rect> randomRects(std::size_t count, std::uint32_t seed) {
    std::mt19937 rng(seed);
    std::vector<Rect> rects(count);
    for (Rect& r : rects) {
        const auto left = static_cast<std::int32_t>(rng() % 1000);
        const auto top = static_cast<std::int32_t>(rng() % 1000);
        r = Rect{left, top, left + 5 + static_cast<std::int32_t>(rng() % 100),
                 top + 5 + static_cast<std::int32_t>(rng() % 100)};
    }
    return rects;
}

Region byAddRect(const std::vector<Rect>& rects) {
    Region region;
    for (const Rect& r : rects)
        region.addRect(r);
    return region;
}

// Runs `work` until at least 200 ms have passed; prints microseconds per run.
template <class Work>
void measure(const char* name, std::size_t rects, Work work) {
    // Only the last run's node count is kept and printed.
    std::int64_t nodes = 0;
    long runs = 0;
    const Clock::time_point start = Clock::now();
    Clock::duration elapsed{};
    // The do-while runs work at least once, so runs is never zero in the division below.
    do {
        nodes = work();
        ++runs;
        elapsed = Clock::now() - start;
    } while (elapsed < std::chrono::milliseconds(200));
    // Total elapsed time over the number of runs, e.g. 200.5 ms over 100 runs prints 2005.00
    // us/run.
    const double micros = std::chrono::duration<double, std::micro>(elapsed).count() / runs;
    std::printf("%-40s %6zu rects %8lld nodes %8ld runs %12.2f us/run\n", name, rects, static_cast<long long>(nodes),
                runs, micros);
}

}  // namespace

int main(int argc, char** argv) {
#ifdef __OPTIMIZE__
    std::puts("optimized build");
#else
    std::puts("unoptimized build: these are not the product's figures");
#endif
    // Defaults to 300; an argument strtoul cannot parse gives 0, so every case then runs on empty
    // inputs.
    const std::size_t count = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 300;
    // The node pool is acquired before any Region is made; the braces below destroy a, b and every
    // timed Region before releaseNodePool runs.
    if (!Region::acquireNodePool()) {
        std::fprintf(stderr, "no node pool\n");
        return 1;
    }
    {
        const std::vector<Rect> first = randomRects(count, 1);
        const std::vector<Rect> second = randomRects(count, 2);
        // Both regions are built once, outside any timing, so the banded cases measure only the
        // union or intersection itself.
        const Region a = byAddRect(first);
        const Region b = byAddRect(second);

        measure("addRect, one by one", count, [&] { return byAddRect(first).nodeCount(); });
        measure("unite with each rectangle in turn", count, [&] {
            Region region;
            for (const Rect& r : first)
                Region::unite(region, region, Region(r));
            return region.nodeCount();
        });
        measure("unite of two banded regions", 2 * count, [&] {
            Region result;
            Region::unite(result, a, b);
            return result.nodeCount();
        });
        measure("intersect of two banded regions", 2 * count, [&] {
            Region result;
            Region::intersect(result, a, b);
            return result.nodeCount();
        });
        measure("intersect with each rectangle in turn", count, [&] {
            // Sums the node counts of every intersection, since result is overwritten each pass.
            std::int64_t nodes = 0;
            Region result;
            for (const Rect& r : second) {
                Region::intersect(result, a, Region(r));
                nodes += result.nodeCount();
            }
            return nodes;
        });
    }
    Region::releaseNodePool();
    return 0;
}
