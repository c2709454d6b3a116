/* The sliver paint, its runs measured over the team, against the
 * single-threaded routine it replaces, kept here as the reference: the same
 * page at 1 and 8 threads, gray and colour, odd widths and padded rows, with
 * and without a window. */
#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

#include "CDC/CDCCommon.h"
#include "CDC/CDCPageFix.h"

namespace {

using namespace imva;

/* The single-threaded routine. */
void ReferencePaint(const CdcEdgeSlivers& f, uint8_t* page, int width, int height, long bytesPerLine,
                         int channels, int sequence, const CdcPageWindow* window) {
    constexpr int kMargin = 8; /* the erosion's brightness margin */
    if (!f.on || !page || width < 1 || height < 1) return;
    int pos[4] = {0, 1, 2, 3};
    if (channels > 1 && cdcGetRGBChannelSequence(channels, sequence, pos) < 1) return;
    auto at = [&](int x, int y) { return page + y * bytesPerLine + long(x) * channels; };
    auto level = [&](const uint8_t* o) {
        return channels == 1 ? int(o[0]) : (612 * o[pos[0]] + 1202 * o[pos[1]] + 233 * o[pos[2]]) >> 11;
    };
    /* The run from the edge inwards, at most the band deep: pixels of the
     * backing's level, then up to three pixels of the step from it to the
     * paper (rising: a page that was JPEG spreads the step), ended by paper:
     * a pixel well above the backing (twice its difference), brighter than
     * the step by the margin, with the next pixel no brighter by more than
     * the margin and no darker by more than twice it (the JPEG's overshoot
     * at the edge). A darker edge of the document itself (a sleeve, a
     * printed frame) or a dark area deeper than the band (a torn corner) is
     * no sliver and stays. The run takes the paper that ends it. */
    auto run = [&](int x, int y, int dx, int dy, int n) {
        if (window && (x < window->x0 || x >= window->x1 || y < window->y0 || y >= window->y1)) return 0;
        auto inside = [&](int i) { return x + i * dx >= 0 && x + i * dx < width && y + i * dy >= 0 && y + i * dy < height; };
        auto lv = [&](int i) { return level(at(x + i * dx, y + i * dy)); };
        int i = 0;
        while (i < n && inside(i) && lv(i) >= f.backingLow && lv(i) <= f.backingHigh) ++i;
        auto paper = [&](int j) {
            const int next = inside(j + 1) ? lv(j + 1) - lv(j) : 256;
            return lv(j) >= f.paperLow && next <= kMargin && next >= -2 * kMargin &&
                   (j == 0 || lv(j - 1) < lv(j) - kMargin);
        };
        int j = i, prev = i > 0 ? lv(i - 1) : -1;
        while (j < n && j - i < 3 && inside(j) && !paper(j) && lv(j) > prev) prev = lv(j++);
        return j > 0 && inside(j) && paper(j) ? j : 0;
    };
    auto paint = [&](int x, int y, int dx, int dy, int n) {
        const uint8_t* paper = at(x + n * dx, y + n * dy);
        for (int i = 0; i < n; ++i) std::memcpy(at(x + i * dx, y + i * dy), paper, size_t(channels));
    };
    /* Twice, all runs of a pass measured before any is painted: the corners
     * where two sides' slivers meet end in the paper the first pass gave
     * them. */
    std::vector<int> rows(size_t(height) * 2), cols(size_t(width) * 2);
    for (int pass = 0; pass < 2; ++pass) {
        for (int y = 0; y < height; ++y)
            rows[2 * y] = run(0, y, 1, 0, f.bandX), rows[2 * y + 1] = run(width - 1, y, -1, 0, f.bandX);
        for (int x = 0; x < width; ++x)
            cols[2 * x] = run(x, 0, 0, 1, f.bandY), cols[2 * x + 1] = run(x, height - 1, 0, -1, f.bandY);
        for (int y = 0; y < height; ++y) paint(0, y, 1, 0, rows[2 * y]), paint(width - 1, y, -1, 0, rows[2 * y + 1]);
        for (int x = 0; x < width; ++x) paint(x, 0, 0, 1, cols[2 * x]), paint(x, height - 1, 0, -1, cols[2 * x + 1]);
    }
}


/* A page of paper 195 to 205 with slivers of backing 20 to 40 along its
 * sides, a step between them and the paper, and dark print reaching the
 * edges. */
std::vector<uint8_t> SliverPage(int w, int h, int channels, long bpl, std::mt19937& rng) {
    std::vector<uint8_t> page(size_t(bpl) * h, 7);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            /* the sliver's depth (0 to 5) changes from row to row and from column to column */
            const int dx = std::min(x, w - 1 - x), dy = std::min(y, h - 1 - y);
            const int rowDepth = (y * 7) % 6, colDepth = (x * 5) % 6;
            const bool backing = dx < rowDepth || dy < colDepth, step = dx == rowDepth || dy == colDepth;
            int v = backing ? 20 + int(rng() % 21) : step ? 90 + int(rng() % 60) : 195 + int(rng() % 11);
            if (rng() % 40 == 0) v = int(rng() % 60);
            for (int c = 0; c < channels; ++c) page[size_t(y) * bpl + size_t(x) * channels + c] = uint8_t(v + c);
        }
    return page;
}

TEST(EdgeSliversEquality, TheTeamsRunsPaintTheSinglePassesPage) {
    const struct {
        int w, h, channels, pad;
        bool window;
    } cases[] = {{2464, 700, 1, 0, false}, {801, 601, 3, 5, false}, {333, 999, 1, 3, true}, {97, 33, 3, 1, true}};
    CdcEdgeSlivers f{1, 10, 11, 49, 60, 9, 9};
    std::mt19937 rng(89);
    const int before = omp_get_max_threads();
    for (const auto& c : cases) {
        const long bpl = long(c.w) * c.channels + c.pad;
        const std::vector<uint8_t> page = SliverPage(c.w, c.h, c.channels, bpl, rng);
        const CdcPageWindow win{0, c.h / 8, c.w, c.h - c.h / 5}; /* the side runs of its rows only */
        const CdcPageWindow* window = c.window ? &win : nullptr;
        std::vector<uint8_t> want = page;
        ReferencePaint(f, want.data(), c.w, c.h, bpl, c.channels, 0, window);
        EXPECT_NE(want, page) << "slivers to paint " << c.w << "x" << c.h << "x" << c.channels;
        for (int threads : {1, 8}) {
            omp_set_num_threads(threads);
            std::vector<uint8_t> got = page;
            cdcPaintEdgeSlivers(f, got.data(), c.w, c.h, bpl, c.channels, 0, window);
            EXPECT_EQ(got, want) << c.w << "x" << c.h << "x" << c.channels << ", " << threads << " threads";
        }
    }
    omp_set_num_threads(before);
}

}  // namespace
