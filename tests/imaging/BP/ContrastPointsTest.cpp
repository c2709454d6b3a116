/* The contrast points, banded over the team, against the single pass they
 * replace, kept here as the reference: the same count, the same kept points
 * in the same order, the same marks and histogram, at 1 and 8 threads. */
#include <gtest/gtest.h>
#include <omp.h>

#include <cstdlib>
#include <random>
#include <vector>

#include "BP/BPContrastPoints.h"

namespace {

using namespace imva;

struct Result {
    int count;
    std::vector<InfoPoint> points;
    std::vector<uint8_t> info;
    std::vector<int32_t> hist;
};

/* The single pass, pixel by pixel in row order. */
Result Reference(const std::vector<uint8_t>& work, int W, int nh, int bm, int th, bool all, int keep) {
    Result r{0, std::vector<InfoPoint>(7001, InfoPoint{7, -1, -1, {}}), std::vector<uint8_t>(work.size(), 255),
             std::vector<int32_t>(256, 3)};
    auto at = [&](int x, int y) { return int(work[size_t(y) * W + x]); };
    auto record = [&](int x, int y) {
        if (r.count <= keep) r.points[r.count].x = x, r.points[r.count].y = y;
        r.info[size_t(y) * W + x] = 0;
        ++r.count;
    };
    auto inner = [](int v) { return v >= 1 && v <= 254; };
    for (int y = bm; y < nh - bm; ++y)
        for (int x = bm; x < W - bm; ++x) {
            const int p = at(x, y), R = at(x + 1, y), D = at(x, y + 1), U = at(x, y - 1), L = at(x - 1, y);
            const int UL = at(x - 1, y - 1), UR = at(x + 1, y - 1), DL = at(x - 1, y + 1), DR = at(x + 1, y + 1);
            ++r.hist[p];
            bool horizontal = false;
            if (all || (inner(p) && inner(R) && D != 255 && UL != 255 && U != 255 && UR != 255 && L != 255 &&
                        DL != 255 && DR != 255)) {
                horizontal = std::abs(p - R) > th;
                if (horizontal) record(x, y);
            }
            if (all || (!horizontal && inner(p) && inner(D) && R != 255 && UL != 255 && U != 255 && UR != 255 &&
                        L != 255 && DL != 255 && DR != 255)) {
                if (std::abs(p - D) > th) record(x, y);
            }
        }
    return r;
}

Result Banded(const std::vector<uint8_t>& work, int W, int nh, int bm, int th, bool all, int keep, int threads) {
    Result r{0, std::vector<InfoPoint>(7001, InfoPoint{7, -1, -1, {}}), std::vector<uint8_t>(work.size(), 255),
             std::vector<int32_t>(256, 3)};
    const int before = omp_get_max_threads();
    omp_set_num_threads(threads);
    r.count = BPContrastPoints(work.data(), W, nh, bm, th, all, keep, r.points.data(), r.info.data(), r.hist.data());
    omp_set_num_threads(before);
    return r;
}

/* Levels drawn mostly from the edges of the tests (0, 1, 254, 255) and a
 * few runs of text-like contrast, so that every condition meets both sides. */
std::vector<uint8_t> Page(int W, int nh, std::mt19937& rng) {
    static const uint8_t kLevels[] = {0, 1, 2, 120, 160, 200, 253, 254, 255};
    std::vector<uint8_t> v(size_t(W) * nh);
    for (auto& b : v) b = rng() % 3 ? kLevels[rng() % 9] : uint8_t(rng());
    return v;
}

struct Case {
    int W, nh, bm, th;
    bool all;
    int keep;
};

/* Odd and even widths, one band and many, margins from 1 to the image's
 * half, thresholds below, inside and above the levels, the list cut at no
 * point, inside the first band and in a later band. */
const Case kCases[] = {
    {411, 583, 9, 35, false, 3000}, {411, 583, 9, 35, true, 5000}, {410, 583, 1, 0, false, 50},
    {37, 40, 6, 20, false, 7000},   {33, 300, 2, -1, true, 2000},  {1001, 97, 3, 254, false, 10},
    {64, 64, 32, 30, false, 100},   {64, 65, 31, 30, false, 100},  {9, 9, 1, 35, true, -1},
    {255, 701, 5, 255, true, 0},    {129, 1000, 1, 100, false, 4999},
};

TEST(ContrastPoints, BandsGiveTheSinglePassesPointsMarksAndHistogram) {
    std::mt19937 rng(61);
    for (const Case& c : kCases) {
        const std::vector<uint8_t> page = Page(c.W, c.nh, rng);
        const Result want = Reference(page, c.W, c.nh, c.bm, c.th, c.all, c.keep);
        for (int threads : {1, 8}) {
            SCOPED_TRACE(testing::Message() << c.W << "x" << c.nh << " margin " << c.bm << " th " << c.th << " all "
                                            << c.all << " keep " << c.keep << " threads " << threads);
            const Result got = Banded(page, c.W, c.nh, c.bm, c.th, c.all, c.keep, threads);
            EXPECT_EQ(got.count, want.count);
            EXPECT_EQ(got.info, want.info);
            EXPECT_EQ(got.hist, want.hist);
            bool same = true;
            for (size_t i = 0; i < want.points.size() && same; ++i)
                same = got.points[i].cls == want.points[i].cls && got.points[i].x == want.points[i].x &&
                       got.points[i].y == want.points[i].y;
            EXPECT_TRUE(same);
        }
    }
}

}  // namespace
