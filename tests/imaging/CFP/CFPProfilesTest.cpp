/* The profile routines of the form-paper engine on small hand-made rows. */
#include <gtest/gtest.h>

#include <vector>

#include "CFP/CFPContFormPaperLib.h"

using namespace imva;

TEST(CFPProfiles, PaperStartsAtBrightness64GrayAndColour) {
    struct Case {
        int channels;
        std::vector<uint8_t> pixel;
        int paper;
    };
    /* Colour brightness is (R + 2 G + B) >> 2: 63 and 64 each side. */
    const Case cases[] = {{1, {63}, 0}, {1, {64}, 1}, {3, {63, 63, 63}, 0}, {3, {64, 64, 64}, 1},
                          {3, {0, 128, 0}, 1}, {3, {0, 127, 1}, 0}, {4, {67, 63, 63, 0}, 1}, {4, {66, 63, 63, 0}, 0}};
    for (const Case& c : cases) {
        const int w = 5, h = 3;
        std::vector<uint8_t> img;
        for (int i = 0; i < w * h; ++i) img.insert(img.end(), c.pixel.begin(), c.pixel.end());
        std::vector<int32_t> cols(w, 0), rows(h, 0);
        ASSERT_EQ(cfpPositionHistogram(img.data(), 8, c.channels, 1, w, h, w * c.channels, cols.data(), rows.data()), 1);
        EXPECT_EQ(cols[2], c.paper * h) << int(c.pixel[0]);
        EXPECT_EQ(rows[1], c.paper * w) << int(c.pixel[0]);
    }
    std::vector<int32_t> p(2);
    uint8_t px[4] = {};
    EXPECT_EQ(cfpPositionHistogram(px, 8, 1, 0, 4, 1, 4, nullptr, nullptr), -2);
    EXPECT_EQ(cfpPositionHistogram(px, 8, 2, 0, 1, 1, 4, p.data(), nullptr), -2);
    EXPECT_EQ(cfpPositionHistogram(px, 8, 3, 0, 2, 1, 5, p.data(), nullptr), -2); /* row shorter than its pixels */
}

TEST(CFPProfiles, WindowedPositionAndMinimumSpan) {
    /* Guards of 1 entry each side; one qualifying entry at index 4. */
    std::vector<int32_t> buf = {0, 0, 0, 0, 0, 9, 0, 0, 0, 0};
    const int32_t* prof = buf.data() + 1;
    int found = -1, start = -1, end = -1;
    ASSERT_EQ(cfpGetPosition(prof, 8, 0, 5, 0, &found, &start, &end), 1);
    EXPECT_EQ(found, 1);
    EXPECT_EQ(start, 4);
    EXPECT_EQ(end, 5);
    ASSERT_EQ(cfpGetPosition(prof, 8, 0, 5, 2, &found, &start, &end), 1);
    EXPECT_EQ(found, 0);
    EXPECT_EQ(start, 0);
    EXPECT_EQ(end, 8);
    /* A window of 3 spreads the entry over indices 3..5. */
    ASSERT_EQ(cfpGetPosition(prof, 8, 1, 9, 2, &found, &start, &end), 1);
    EXPECT_EQ(found, 1);
    EXPECT_EQ(start, 3);
    EXPECT_EQ(end, 6);
    /* Bad arguments still leave found 0, start 0, end count. */
    found = start = end = -1;
    EXPECT_EQ(cfpGetPosition(prof, 8, -1, 5, 0, &found, &start, &end), -2);
    EXPECT_EQ(found, 0);
    EXPECT_EQ(start, 0);
    EXPECT_EQ(end, 8);
}

TEST(CFPProfiles, HoleRunsNextToThePaperEdge) {
    /* One gray row: 3 dark, 2 paper, a dark run of 4, paper, a dark run of 6. */
    struct Case {
        std::vector<uint8_t> row;
        int depth, minRun, maxRun, want, window = 5;
    };
    const Case cases[] = {
        {{10, 10, 10, 200, 200, 10, 10, 10, 10, 200, 10, 10, 10, 10, 10, 10}, 13, 2, 10, 6},
        {{10, 10, 10, 200, 200, 10, 10, 10, 10, 200, 10, 10, 10, 10, 10, 10}, 13, 2, 6, 4},  /* 6 not below max */
        {{10, 10, 10, 200, 200, 10, 10, 10, 10, 200, 10, 10, 10, 10, 10, 10}, 9, 2, 10, 4},  /* scan stops short */
        {{10, 10, 10, 200, 200, 10, 10, 10, 10, 200, 10, 10, 10, 10, 10, 10}, 11, 2, 10, 4}, /* run cut at depth */
        {{10, 10, 10, 200, 200, 10, 10, 10, 10, 200, 10, 10, 10, 10, 10, 10}, 12, 5, 10, 5}, /* a run ended by depth */
        {{10, 10, 10, 10, 10, 10, 200}, 6, 2, 10, 6, 3}, /* no paper pixel in the window: from its first pixel */
    };
    for (const Case& c : cases) {
        int32_t prof = 0;
        const int w = int(c.row.size());
        ASSERT_EQ(cfpHolesHistogram(c.row.data(), 8, 1, 0, c.window, 1, w, 1, c.depth, 64, 48, 12, c.minRun, c.maxRun, &prof),
                  1);
        EXPECT_EQ(prof, c.want) << c.depth << " " << c.minRun << " " << c.maxRun;
    }
    /* Scanning leftwards from the last pixel finds the same runs mirrored. */
    std::vector<uint8_t> row = {10, 10, 10, 10, 10, 10, 200, 10, 10, 10, 10, 200, 200, 10, 10, 10};
    int32_t prof = 0;
    ASSERT_EQ(cfpHolesHistogram(row.data() + 15, 8, 1, 0, 5, 1, 16, -1, 13, 64, 48, 12, 2, 10, &prof), 1);
    EXPECT_EQ(prof, 6);
    /* A coloured dark pixel is no hole. */
    std::vector<uint8_t> colour = {200, 200, 200, 40, 10, 10, 40, 10, 10, 40, 10, 10};
    prof = 0;
    ASSERT_EQ(cfpHolesHistogram(colour.data(), 8, 3, 1, 1, 1, 12, 1, 4, 64, 48, 12, 2, 10, &prof), 1);
    EXPECT_EQ(prof, 0);
}

namespace {
std::vector<int32_t> Runs(const std::vector<int>& starts, int len, int count) {
    std::vector<int32_t> p(count, 0);
    for (int s : starts)
        for (int i = s; i < s + len; ++i) p[i] = 5;
    return p;
}
}  // namespace

TEST(CFPProfiles, HoleSeriesMidpointAndPitchCheck) {
    struct Case {
        std::vector<int> starts;
        int holes, found, position, size;
    };
    /* Runs of 10 entries; centres s + 5. */
    const Case cases[] = {
        {{10, 60, 110}, 2, 1, 90, 10},        /* midpoint of the second and third runs */
        {{10, 60, 110}, 3, 0, -1, -1},         /* a fourth run is missing */
        {{10, 60, 110, 160}, 3, 1, 140, 10},
        {{10, 60, 110, 200}, 3, 0, -1, -1},    /* pitch 90 against a mean of 50 */
        {{10, 60, 110, 184}, 3, 1, 152, 10},   /* pitch 74: within half the mean */
        {{10, 60, 110, 186}, 3, 0, -1, -1},    /* pitch 76: more than half off */
    };
    for (const Case& c : cases) {
        const auto prof = Runs(c.starts, 10, 260);
        int found = 0, pos = -1, size = -1;
        ASSERT_EQ(cfpSeekHolePos(prof.data(), 260, c.holes, 1, 5, 20, &found, &pos, &size), 1);
        EXPECT_EQ(found, c.found) << c.starts.back() << " N=" << c.holes;
        EXPECT_EQ(pos, c.position) << c.starts.back();
        EXPECT_EQ(size, c.size) << c.starts.back();
    }
    /* Runs outside minimum..maximum do not count. */
    auto prof = Runs({10, 60, 110}, 10, 260);
    for (int i = 30; i < 33; ++i) prof[i] = 5;
    int found = 0, pos = -1, size = -1;
    ASSERT_EQ(cfpSeekHolePos(prof.data(), 260, 2, 1, 5, 20, &found, &pos, &size), 1);
    EXPECT_EQ(pos, 90);
    EXPECT_EQ(cfpSeekHolePos(prof.data(), 260, 2, 1, 20, 20, &found, &pos, &size), -2);
}

TEST(CFPProfiles, PrintEdgesBetweenThePaperEdges) {
    const int w = 40;
    std::vector<uint8_t> row(w, 220);
    int32_t prof = 0;
    ASSERT_EQ(cfpEdgeHistogram(row.data(), 8, 1, 0, w, 1, w, 64, 2, 1, 24, 24, &prof), 1);
    EXPECT_EQ(prof, 0);
    /* One print pixel at 20 of a paper row: it and both neighbours at gap 1 count. */
    row[20] = 40;
    prof = 0;
    ASSERT_EQ(cfpEdgeHistogram(row.data(), 8, 1, 0, w, 1, w, 64, 2, 1, 24, 24, &prof), 1);
    EXPECT_EQ(prof, 3);
    /* A step of 23 is no edge, 24 is. */
    for (int step : {23, 24}) {
        std::vector<uint8_t> r(w, 200);
        for (int x = 20; x < w; ++x) r[x] = uint8_t(200 - step);
        prof = 0;
        ASSERT_EQ(cfpEdgeHistogram(r.data(), 8, 1, 0, w, 1, w, 64, 2, 1, 24, 24, &prof), 1);
        EXPECT_EQ(prof, step >= 24 ? 2 : 0) << step;
    }
    /* Colour: a hue change of equal brightness counts through the channel test. */
    std::vector<uint8_t> c(w * 3);
    for (int x = 0; x < w; ++x) {
        c[x * 3] = x < 20 ? 200 : 150;
        c[x * 3 + 1] = 150;
        c[x * 3 + 2] = x < 20 ? 150 : 200;
    }
    prof = 0;
    ASSERT_EQ(cfpEdgeHistogram(c.data(), 8, 3, 1, w, 1, w * 3, 64, 2, 1, 24, 24, &prof), 1);
    EXPECT_EQ(prof, 2);
}
