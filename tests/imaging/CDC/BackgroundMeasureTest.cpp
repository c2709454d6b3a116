/* The background measurement of a page's first lines at 100 dpi (no
 * reduction): the zone of background lines at the top, whose columns end
 * where two windows of lines differ by more than the luminance difference
 * plus 12 (a document edge of a smaller step stays inside the zone), and the
 * noise search, which accepts the smallest noise level at which the zone
 * shows (almost) no edges, or no fewer than a level before. */
#include <gtest/gtest.h>
#include <omp.h>

#include <random>
#include <vector>

#include "CDC/CDCEdgeProcessing.h"
#include "CDC/CDCGetBackground.h"
#include "CDC/CDCInfoSettings.h"
#include "TeamCount.h"

using namespace imva;

namespace {

constexpr int kW = 200, kH = 30;

/* kH lines of kW gray pixels: `upper` above line `row`, `lower` from it on. */
std::vector<uint8_t> Zone(int upper, int lower, int row) {
    std::vector<uint8_t> z(size_t(kW) * kH);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) z[size_t(y) * kW + x] = uint8_t(y < row ? upper : lower);
    return z;
}

TEST(BackgroundMeasure, TheNoiseSearchAcceptsTheLevelAtWhichTheZoneIsQuiet) {
    cdcDefaultBackgroundLumDiff(1, 0, 0, 18);
    struct Case {
        int upper, lower;
        int sides;
        int status, lumDiff, lumVDiff;
    } cases[] = {
        /* flat: no edge at level 8, lowered once to 7, accepted at 7 + 1 (above 160), and 2 more without sides */
        {230, 230, 1, 1, 8, 11},
        {230, 230, 0, 1, 10, 11},
        /* one step along the whole zone is structure: its edge count stays from level 8 to 10, accepted at 10 + 1 */
        {220, 240, 1, 1, 11, 14},
        {220, 243, 0, 1, 13, 14},
    };
    for (const Case& c : cases) {
        const std::vector<uint8_t> z = Zone(c.upper, c.lower, kH / 2);
        CdcBgValue v{};
        const int r = cdcGetBackgroundValue(0, 0, c.sides, 0, 0, z.data(), z.data(), nullptr, 8, 1, 0, kW, kW, kW, kW,
                                            kH, 100, 100, &v);
        const std::string what = std::to_string(c.upper) + " over " + std::to_string(c.lower);
        EXPECT_EQ(r, c.status) << what;
        EXPECT_EQ(v.lumDiff, c.lumDiff) << what;
        EXPECT_EQ(v.lumVDiff, c.lumVDiff) << what;
    }
}

TEST(BackgroundMeasure, TheZoneEndsWhereTwoWindowsDifferByMoreThanTheThresholdAnd12) {
    /* 100 dpi: skip 3 lines, windows of 2; threshold 18 + 12 = 30. A step of
     * 30 at line 20 is background; 31 ends every column at 20 - 2 - 3 = 15
     * (the first window pair that straddles the step starts at line 18). */
    struct Case {
        int step, wanted, height;
    } cases[] = {{30, 20, 20}, {31, 20, 15}, {-31, 20, 15}, {31, 12, 12}};
    for (const Case& c : cases) {
        const std::vector<uint8_t> z = Zone(200, 200 + c.step, 20);
        std::vector<uint8_t> out(z.size(), 0);
        int height = -1, black = -1;
        const int r = cdcGetBackground(z.data(), out.data(), kW, kH, 8, 1, 0, kW, 100, 100, c.wanted, kW, 18, 12,
                                       &height, &black);
        const std::string what = "step " + std::to_string(c.step) + " wanted " + std::to_string(c.wanted);
        EXPECT_EQ(r, 1) << what;
        EXPECT_EQ(height, c.height) << what;
        EXPECT_EQ(out[size_t(height - 1) * kW], 200) << what;
    }
}

/* The noise search marks the zone's edges again at every level it tries:
 * a zone of a few rows is marked on one thread, a large plane by the team,
 * with the same marks, and on eight threads the zone starts no team. */
TEST(BackgroundMeasure, TheZoneIsMarkedOnOneThreadAndAPlaneByTheTeamAlike) {
    struct Case {
        int w, h, side, vertical;
        bool team;
    } cases[] = {
        {848, 22, 1, 1, false},  /* the zone of an A4 page at 100 dpi */
        {851, 30, 0, 0, false},
        {1201, 611, 1, 1, true},  /* past the bar */
    };
    std::mt19937 rng(53);
    const int before = omp_get_max_threads();
    for (const Case& c : cases) {
        std::vector<uint8_t> lum(size_t(c.w) * c.h);
        for (auto& v : lum) v = uint8_t(180 + rng() % 40);
        std::vector<uint8_t> edges[2];
        long teams = 0;
        const int threads[2] = {1, 8};
        for (int t = 0; t < 2; ++t) {
            omp_set_num_threads(threads[t]);
            edges[t].assign(lum.size(), 0);
            const vexo_test::TeamCount started;
            ASSERT_EQ(cdcGetEdges(c.side, c.vertical, lum.data(), edges[t].data(), c.w, c.h, c.w, c.w, 6, 190, 200), 1);
            teams = started.Teams();
        }
        omp_set_num_threads(before);
        EXPECT_EQ(edges[0], edges[1]) << c.w << "x" << c.h;
        EXPECT_EQ(teams > 0, c.team) << c.w << "x" << c.h << ": " << teams << " teams on eight threads";
    }
}

}  // namespace
