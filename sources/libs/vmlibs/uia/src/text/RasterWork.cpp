#include "text/RasterWork.h"

#include "vm/uia/InputBudget.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <vector>

namespace VM::UIA::DETAIL {

namespace {

// FreeType 2.12's smooth rasteriser (ftgrays.c) on a 64-bit build: cells of 24
// bytes in a pool of 16 KB, bands of at most an eighth of the pool's cells in
// rows, each band's first cells taken by its row heads.
constexpr std::int64_t kPoolCells = 16384 / 24;
constexpr std::int64_t kBandRows = kPoolCells / 8;
constexpr std::int64_t kPointerBytes = 8, kCellBytes = 24;

// How the rasteriser spends its time, and why this bounds it. It renders the
// outline band after band of rows; for each band it decomposes the whole
// outline again (a step a segment: a segment wholly above or below the band
// is passed over at once), flattens each conic that reaches the band into
// 2^k lines, and walks each line that reaches the band cell by cell, also
// outside the band (a step a cell). Each time a line enters a cell of the band
// it walks that row's list of cells, sorted by column, to find or insert it.
// When a band holds more cells than the pool, its work is thrown away and it
// is done again as two halves. So, with t(r) the cells lines may enter in row
// r and d(r) = min(t(r), columns + 1) the distinct cells it may hold:
//   steps = sum over attempted bands (segments + conic pieces and cells
//           crossed by the lines that reach the band),
//   walks = sum over attempted bands, over their rows, t(r) * d(r) (the
//           sweep's pass over the row's cells included),
// where a band is taken to overflow, and so is halved, whenever the sum of
// d(r) over its rows may pass the pool: never less than the true work.
struct Counter {
    std::int64_t xMin = 0, yMin = 0;  // the cell of the outline's corner, in pixels
    std::int64_t rows = 0, columns = 0;
    std::uint64_t stepsLimit = 0;
    std::uint64_t segments = 0;  // each visited every band
    // Per row: what starts there and what ends there (cost of each band's
    // overlapping pieces), and the cells entered in it (a difference array).
    std::vector<std::uint64_t> startingAt, endingAt;
    std::vector<std::int64_t> touches;
    std::uint64_t pieces = 0;  // lines made of conics, each counted once
    bool tooCostly = false;
    FT_Vector at{};

    std::int64_t rowOf(FT_Pos y) const { return std::clamp<std::int64_t>((y >> 6) - yMin, 0, rows - 1); }

    // Steps each band pays that reaches rows first to last.
    void reaching(std::int64_t first, std::int64_t last, std::uint64_t steps) {
        startingAt[static_cast<std::size_t>(first)] += steps;
        endingAt[static_cast<std::size_t>(last)] += steps;
    }

    // A line: the cells it enters, in and out of a band that it reaches, and
    // at most `across + 2` in any one row.
    void line(const FT_Vector& from, const FT_Vector& to) {
        const std::int64_t dx = std::llabs(std::int64_t{to.x} - from.x), dy = std::llabs(std::int64_t{to.y} - from.y);
        const std::int64_t columns = std::llabs((std::int64_t{to.x} >> 6) - (from.x >> 6));
        const std::int64_t first = rowOf(std::min(from.y, to.y)), last = rowOf(std::max(from.y, to.y));
        // Within one row a line moves at most dx / dy pixels across, 64 / 64 in 26.6.
        const std::int64_t across = dy == 0 ? columns : std::min<std::int64_t>(columns, (dx + dy - 1) / dy);
        reaching(first, last, static_cast<std::uint64_t>(columns + (last - first) + 2));
        touches[static_cast<std::size_t>(first)] += across + 2;
        touches[static_cast<std::size_t>(last) + 1] -= across + 2;
    }

    static int moveTo(const FT_Vector* to, void* user) {
        auto& self = *static_cast<Counter*>(user);
        self.at = *to;
        ++self.segments;
        return 0;
    }

    static int lineTo(const FT_Vector* to, void* user) {
        auto& self = *static_cast<Counter*>(user);
        ++self.segments;
        self.line(self.at, *to);
        self.at = *to;
        return 0;
    }

    // Flattened as ftgrays.c does (its DDA in 32.32 fixed point of its 24.8
    // coordinates): a band its three points reach visits every piece.
    static int conicTo(const FT_Vector* control, const FT_Vector* to, void* user) {
        auto& self = *static_cast<Counter*>(user);
        ++self.segments;
        const std::int64_t p0x = std::int64_t{self.at.x} * 4, p0y = std::int64_t{self.at.y} * 4;
        const std::int64_t bx = std::int64_t{control->x} * 4 - p0x, by = std::int64_t{control->y} * 4 - p0y;
        const std::int64_t ax = std::int64_t{to->x} * 4 - std::int64_t{control->x} * 4 - bx;
        const std::int64_t ay = std::int64_t{to->y} * 4 - std::int64_t{control->y} * 4 - by;
        std::int64_t deviation = std::max(std::llabs(ax), std::llabs(ay));
        int shift = 0;
        if (deviation > 64) {
            do {
                deviation >>= 2;
                ++shift;
            } while (deviation > 64);
        }
        if (shift == 0) {
            self.line(self.at, *to);
            self.at = *to;
            return 0;
        }
        self.pieces += std::uint64_t{1} << shift;
        if (self.pieces > self.stepsLimit) {
            self.tooCostly = true;
            return 1;
        }
        const FT_Pos low = std::min({self.at.y, control->y, to->y}), high = std::max({self.at.y, control->y, to->y});
        self.reaching(self.rowOf(low), self.rowOf(high), std::uint64_t{1} << shift);
        const auto shifted = [](std::int64_t value, int by) {
            return static_cast<std::int64_t>(static_cast<std::uint64_t>(value) << by);
        };
        const std::int64_t rx = shifted(ax, 33 - 2 * shift), ry = shifted(ay, 33 - 2 * shift);
        std::int64_t qx = shifted(bx, 33 - shift) + shifted(ax, 32 - 2 * shift);
        std::int64_t qy = shifted(by, 33 - shift) + shifted(ay, 32 - 2 * shift);
        std::int64_t px = shifted(p0x, 32), py = shifted(p0y, 32);
        FT_Vector from = self.at;
        for (std::uint64_t count = std::uint64_t{1} << shift; count > 0; --count) {
            px += qx;
            py += qy;
            qx += rx;
            qy += ry;
            // Back to 26.6, rounded down as TRUNC rounds the 24.8 value down to its cell.
            const FT_Vector piece{static_cast<FT_Pos>((px >> 32) >> 2), static_cast<FT_Pos>((py >> 32) >> 2)};
            self.line(from, piece);
            from = piece;
        }
        self.at = *to;
        return 0;
    }

    static int cubicTo(const FT_Vector*, const FT_Vector*, const FT_Vector*, void* user) {
        // TrueType outlines have none: an outline that does is not measured.
        static_cast<Counter*>(user)->tooCostly = true;
        return 1;
    }
};

}  // namespace

RasterWork rasterWork(const FT_Outline_& outline, std::uint64_t stepsLimit) {
    const RasterWork past{std::numeric_limits<std::uint64_t>::max(), std::numeric_limits<std::uint64_t>::max()};
    FT_BBox box;
    FT_Outline_Get_CBox(&outline, &box);
    Counter counter;
    counter.xMin = box.xMin >> 6;
    counter.yMin = box.yMin >> 6;
    counter.columns = ((std::int64_t{box.xMax} + 63) >> 6) - counter.xMin;
    counter.rows = ((std::int64_t{box.yMax} + 63) >> 6) - counter.yMin;
    if (outline.n_points <= 0 || counter.rows <= 0 || counter.columns <= 0)
        return {};
    counter.stepsLimit = stepsLimit;
    const auto rows = static_cast<std::size_t>(counter.rows);
    counter.startingAt.assign(rows, 0);
    counter.endingAt.assign(rows, 0);
    counter.touches.assign(rows + 1, 0);
    const FT_Outline_Funcs funcs{Counter::moveTo, Counter::lineTo, Counter::conicTo, Counter::cubicTo, 0, 0};
    FT_Outline copy = outline;
    if (FT_Outline_Decompose(&copy, &funcs, &counter) != 0 || counter.tooCostly)
        return past;

    // Prefix sums over rows: cost of pieces ending before a row and starting from it,
    // and each row's distinct cells and walk.
    std::vector<std::uint64_t> endedBefore(rows + 1, 0), startedBefore(rows + 1, 0), cells(rows + 1, 0),
        walked(rows + 1, 0);
    std::int64_t touchesHere = 0;
    for (std::size_t r = 0; r < rows; ++r) {
        touchesHere += counter.touches[r];
        const auto t = static_cast<std::uint64_t>(touchesHere);
        const std::uint64_t distinct = std::min<std::uint64_t>(t, static_cast<std::uint64_t>(counter.columns) + 1);
        endedBefore[r + 1] = endedBefore[r] + counter.endingAt[r];
        startedBefore[r + 1] = startedBefore[r] + counter.startingAt[r];
        cells[r + 1] = cells[r] + distinct;
        walked[r + 1] = walked[r] + t * distinct + t;
    }
    const std::uint64_t allPieces = startedBefore[rows];

    RasterWork work;
    const auto attempt = [&](std::int64_t low, std::int64_t high) {
        const auto lo = static_cast<std::size_t>(low), hi = static_cast<std::size_t>(high);
        // What reaches the band: all, but what ends below it or starts above it.
        const std::uint64_t reaching = allPieces - endedBefore[lo] - (allPieces - startedBefore[hi]);
        work.steps += counter.segments + reaching;
        work.walks += walked[hi] - walked[lo];
        const std::int64_t heads = (((high - low) * kPointerBytes) + kCellBytes - 1) / kCellBytes;
        return cells[hi] - cells[lo] <= static_cast<std::uint64_t>(kPoolCells - 1 - heads);
    };
    std::int64_t bandRows = counter.rows;
    if (bandRows > kBandRows) {
        const std::int64_t bands = (bandRows + kBandRows - 1) / kBandRows;
        bandRows = (bandRows + bands - 1) / bands;
    }
    for (std::int64_t y = 0; y < counter.rows && work.steps <= stepsLimit; y += bandRows) {
        // Depth first, the lower half before the upper, as the rasteriser halves a band.
        std::vector<std::pair<std::int64_t, std::int64_t>> pending{{y, std::min(y + bandRows, counter.rows)}};
        while (!pending.empty() && work.steps <= stepsLimit) {
            const auto [low, high] = pending.back();
            pending.pop_back();
            const std::int64_t half = (high - low) / 2;
            if (attempt(low, high) || half == 0)
                continue;
            pending.push_back({low + half, high});
            pending.push_back({low, low + half});
        }
    }
    return work.steps > stepsLimit ? past : work;
}

std::uint64_t rasterUnits(const FT_Outline_& outline) {
    constexpr std::uint64_t kLimit = InputBudget::kFontGlyphRasterWork;
    const RasterWork work = rasterWork(outline, kLimit / InputBudget::kFontRasterStepWork);
    if (work.steps > kLimit / InputBudget::kFontRasterStepWork ||
        work.walks > kLimit / InputBudget::kFontRasterWalkWork)
        return kLimit + 1;
    return work.steps * InputBudget::kFontRasterStepWork + work.walks * InputBudget::kFontRasterWalkWork;
}

}  // namespace VM::UIA::DETAIL
