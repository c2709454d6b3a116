/* The pieces of the zone location on small hand-made images: the object
 * labelling against OpenCV's connected components, the profile tools, the
 * line geometry and straightening, the cell templates and the pitch, the
 * column alignment and the block stage's refusals. */
#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <random>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "core/ImvaMemory.h"
#include "mrd/MRD.h"
#include "mrd/MRDAlign.h"
#include "mrd/MRDBlockImage.h"
#include "mrd/MRDFloodFill.h"
#include "mrd/MRDGeometry.h"
#include "mrd/MRDPreprocess.h"
#include "mrd/MRDTemplate.h"

using namespace imva;

namespace {

struct Labels {
    MRDFloodFillContext ff{};
    Labels(const std::vector<uint8_t>& img, int w, int h, uint8_t mask = 255) {
        EXPECT_EQ(MRDFloodFillCreate(&ff, w, h), 0);
        MRDFloodFillDetect(&ff, img.data(), w, h, mask);
    }
    ~Labels() { MRDFloodFillDestroy(&ff); }
};

std::vector<uint8_t> Image(const std::vector<const char*>& rows) {
    std::vector<uint8_t> img;
    for (const char* r : rows)
        for (const char* p = r; *p; ++p) img.push_back(*p == '#' ? 255 : 0);
    return img;
}

TEST(MRDFloodFill, EdgeCases) {
    {
        Labels l(std::vector<uint8_t>(12, 0), 4, 3);
        EXPECT_EQ(l.ff.objectCount, 0);
        EXPECT_TRUE(std::all_of(l.ff.labels, l.ff.labels + 12, [](uint32_t v) { return v == 0; }));
    }
    {
        const auto img = Image({"....", "..#.", "...."});
        Labels l(img, 4, 3);
        ASSERT_EQ(l.ff.objectCount, 1);
        const MRDObject& o = l.ff.objects[1];
        EXPECT_EQ(std::make_tuple(o.id, o.count, o.left, o.top, o.right, o.bottom, o.width, o.height),
                  std::make_tuple(1u, 1u, 2, 1, 2, 1, 1, 1));
    }
    {
        /* touching at a corner only: one object (8-connected) */
        Labels l(Image({"#...", ".#..", "...."}), 4, 3);
        EXPECT_EQ(l.ff.objectCount, 1);
    }
    {
        /* a U whose arms are labelled apart at first: one object with the
           left arm's label */
        Labels l(Image({"#..#", "#..#", "####"}), 4, 3);
        ASSERT_EQ(l.ff.objectCount, 1);
        EXPECT_EQ(l.ff.objects[1].id, 1u);
        EXPECT_EQ(l.ff.objects[1].count, 8u);
        EXPECT_EQ(l.ff.labels[3], 1u); /* the right arm relabelled */
    }
    {
        /* a mask of 128 over values 0 and 127 sees nothing */
        std::vector<uint8_t> img = {0, 127, 127, 0, 127, 0};
        Labels l(img, 3, 2, 128);
        EXPECT_EQ(l.ff.objectCount, 0);
    }
    {
        Labels l(std::vector<uint8_t>(9, 255), 1, 9);
        EXPECT_EQ(l.ff.capacity, 10);
        ASSERT_EQ(l.ff.objectCount, 1);
        EXPECT_EQ(l.ff.objects[1].height, 9);
    }
}

TEST(MRDFloodFill, SameComponentsAsOpenCv) {
    /* blobs of characters, strokes and specks */
    std::mt19937 rng(5);
    for (int round = 0; round < 4; ++round) {
        const int w = 97, h = 61;
        cv::Mat img = cv::Mat::zeros(h, w, CV_8U);
        for (int k = 0; k < 25; ++k) {
            const cv::Point a(int(rng() % w), int(rng() % h)), b(int(rng() % w), int(rng() % h));
            if (k % 3 == 0) cv::line(img, a, b, 255, 1 + int(rng() % 3));
            else if (k % 3 == 1) cv::circle(img, a, 1 + int(rng() % 6), 255, int(rng() % 2) ? -1 : 1);
            else img.at<uint8_t>(a) = 255;
        }
        std::vector<uint8_t> px(img.begin<uint8_t>(), img.end<uint8_t>());
        Labels l(px, w, h);
        cv::Mat labels, stats, centroids;
        const int n = cv::connectedComponentsWithStats(img, labels, stats, centroids, 8);
        std::multiset<std::tuple<int, int, int, int, int>> want, got;
        for (int k = 1; k < n; ++k)
            want.insert({stats.at<int>(k, cv::CC_STAT_LEFT), stats.at<int>(k, cv::CC_STAT_TOP),
                         stats.at<int>(k, cv::CC_STAT_WIDTH), stats.at<int>(k, cv::CC_STAT_HEIGHT),
                         stats.at<int>(k, cv::CC_STAT_AREA)});
        uint32_t previous = 0;
        for (int k = 1; k <= l.ff.objectCount; ++k) {
            const MRDObject& o = l.ff.objects[k];
            got.insert({o.left, o.top, o.width, o.height, int(o.count)});
            EXPECT_GT(o.id, previous) << "objects in the order of their smallest label";
            previous = o.id;
        }
        EXPECT_EQ(got, want) << round;
    }
}

TEST(MRDProfile, SmoothPeaksAndBands) {
    /* one pass: the middle (1 + 2*4 + 9) >> 2 = 4, the ends (4 + 2) / 3 and
       (4 + 18) / 3; a zero stays zero */
    uint32_t p[4] = {1, 4, 9, 0}, s[4];
    MRDSmoothProfile(p, s, 1, 4);
    EXPECT_EQ(std::vector<uint32_t>(p, p + 4), (std::vector<uint32_t>{2, 4, 5, 0}));
    const struct {
        std::vector<uint32_t> profile;
        std::vector<int32_t> peaks;
    } cases[] = {
        {{0, 3, 3, 3, 0}, {2}},           /* the middle of a plateau */
        {{0, 1, 2, 3}, {3}},              /* still rising at the end */
        {{5, 1, 5, 5, 1}, {0, 2}},        /* (rise 2 + 4 - 1) >> 1 = 2 */
        {{0, 0, 0}, {}},
    };
    for (const auto& c : cases) {
        std::vector<int32_t> peaks(c.profile.size());
        const int32_t n = MRDFindProfilePeaks(c.profile.data(), int32_t(c.profile.size()), peaks.data());
        EXPECT_EQ(std::vector<int32_t>(peaks.begin(), peaks.begin() + n), c.peaks);
    }
    /* the band ends on the first row below half the peak, at most b away */
    const uint32_t prof[12] = {0, 1, 4, 10, 10, 20, 10, 9, 10, 10, 10, 10};
    int32_t top, bottom;
    MRDPeakBand(prof, 12, 5, 4, &top, &bottom);
    EXPECT_EQ(top, 2);
    EXPECT_EQ(bottom, 7);
    MRDPeakBand(prof, 12, 5, 2, &top, &bottom);
    EXPECT_EQ(top, 3);
    EXPECT_EQ(bottom, 7);
}

TEST(MRDProfile, GapsShorterThanTheLimitAreFilled) {
    /* gaps of 3 between ink with a limit of 3 stay; of 2 are filled; a row
       that starts with paper is not filled before its first ink; a gap
       closed by ink in the last column is filled, one running into the
       last column is not */
    const auto img = Image({"#...#..#..", "..#..#....", ".#........", "......#..#", "......#..."});
    std::vector<uint8_t> smeared(img.size());
    uint32_t profile[5], scratch[5];
    MRDRowProfile(img.data(), 10, 5, 3, smeared.data(), profile, scratch);
    EXPECT_EQ(std::vector<uint8_t>(smeared.begin(), smeared.begin() + 10), Image({"#...####.."}));
    EXPECT_EQ(std::vector<uint8_t>(smeared.begin() + 10, smeared.begin() + 20), Image({"..####...."}));
    EXPECT_EQ(std::vector<uint8_t>(smeared.begin() + 30, smeared.begin() + 40), Image({"......####"}));
    EXPECT_EQ(std::vector<uint8_t>(smeared.begin() + 40, smeared.begin() + 50), Image({"......#..."}));
}

MRDLine OneLine(std::vector<MRDCharBox>& boxes) {
    MRDLine line{};
    line.boxes = boxes.data();
    line.count = int32_t(boxes.size());
    line.first = 0, line.last = line.count - 1;
    return line;
}

MRDCharBox Box(int l, int t, int r, int b) {
    MRDCharBox x{};
    x.left = l, x.top = t, x.right = r, x.bottom = b;
    x.width = r - l + 1, x.height = b - t + 1;
    x.centreX = (l + r) / 2.0, x.centreY = (t + b) / 2.0;
    return x;
}

TEST(MRDGeometry, RefineKeepsBoxesOfTooLittleInk) {
    const int w = 20, h = 12;
    std::vector<uint8_t> img(w * h, 0);
    for (int y = 2; y <= 9; ++y)
        for (int x = 3; x <= 8; ++x) img[y * w + x] = 255; /* 6 x 8 ink */
    for (int y = 2; y <= 9; ++y)
        for (int x = 13; x <= 17; ++x) img[y * w + x] = 255; /* 5 x 8 ink */
    std::vector<MRDCharBox> boxes = {Box(0, 0, 10, 11), Box(11, 0, 19, 11)};
    MRDLine line = OneLine(boxes);
    MRDRefineBoxes(img.data(), w, h, &line);
    EXPECT_EQ(std::make_tuple(boxes[0].left, boxes[0].top, boxes[0].right, boxes[0].bottom), std::make_tuple(3, 2, 8, 9));
    EXPECT_EQ(std::make_tuple(boxes[1].left, boxes[1].right, boxes[1].width), std::make_tuple(11, 19, 9));
}

/* A box takes the rectangle of its ink only when the ink is more than 5
 * pixels each way and either 1.1 x its width is below its height or its
 * height is at least 0.8 x the box's height. */
TEST(MRDGeometry, RefineTakesTheInkOnEachSideOfItsRules) {
    const struct {
        int iw, ih, boxHeight;
        bool taken;
    } cases[] = {
        {50, 56, 100, true}, {50, 55, 100, false}, /* 1.1 x 50 = 55 */
        {10, 11, 100, false},                      /* 1.1 x 10 is 11 exactly */
        {90, 80, 100, true}, {90, 79, 100, false}, /* 0.8 x 100 = 80 */
        {6, 8, 100, true},   {5, 8, 100, false},   /* more than 5 across */
        {10, 6, 7, true},    {10, 5, 6, false},    /* more than 5 down */
    };
    for (const auto& c : cases) {
        const int w = 100, h = c.boxHeight;
        std::vector<uint8_t> img(size_t(w) * h, 0);
        for (int y = 0; y < c.ih; ++y)
            for (int x = 2; x < 2 + c.iw; ++x) img[size_t(y) * w + x] = 255;
        std::vector<MRDCharBox> boxes = {Box(0, 0, w - 1, h - 1)};
        MRDLine line = OneLine(boxes);
        MRDRefineBoxes(img.data(), w, h, &line);
        const auto got = std::make_tuple(boxes[0].left, boxes[0].right, boxes[0].top, boxes[0].bottom, boxes[0].height);
        const auto expected = c.taken ? std::make_tuple(2, 1 + c.iw, 0, c.ih - 1, c.ih) : std::make_tuple(0, w - 1, 0, h - 1, h);
        EXPECT_EQ(got, expected) << c.iw << " x " << c.ih << " in " << c.boxHeight;
    }
}

/* The box rows fall back to the band (0..99, middle 49.5) for a box lower
 * than it is wide, higher than 1.4 x the mean height (50: 70), starting
 * below row 24 or ending above row 74; in two lines a box wider than the
 * mean height is marked wide. */
TEST(MRDGeometry, BoxRowsFallBackToTheBandOnEachSideOfItsRules) {
    const struct {
        MRDCharBox box;
        bool reset, wide;
    } cases[] = {
        {Box(0, 10, 9, 79), false, false},  {Box(0, 10, 9, 80), true, false},  /* height 70, 71 */
        {Box(0, 24, 9, 79), false, false},  {Box(0, 25, 9, 79), true, false},  /* top */
        {Box(0, 10, 9, 74), false, false},  {Box(0, 10, 9, 73), true, false},  /* bottom */
        {Box(0, 10, 49, 74), false, false}, {Box(0, 10, 50, 74), false, true}, /* width 50, 51 */
        {Box(0, 10, 64, 74), false, true},  {Box(0, 10, 65, 74), true, true},  /* height 65, width 65, 66 */
    };
    for (const auto& c : cases) {
        std::vector<MRDCharBox> boxes = {c.box};
        MRDLine line = OneLine(boxes);
        MRDResetBoxRows(&line, 0, 99, 50, true);
        const std::string what = std::to_string(c.box.left) + "," + std::to_string(c.box.top) + " " +
                                 std::to_string(c.box.right) + "," + std::to_string(c.box.bottom);
        EXPECT_EQ(std::make_tuple(boxes[0].top, boxes[0].bottom),
                  c.reset ? std::make_tuple(0, 99) : std::make_tuple(c.box.top, c.box.bottom))
            << what;
        EXPECT_EQ(boxes[0].kind, c.wide ? 1 : 0) << what;
    }
}

/* Each box's rows are the first and last rows of full ink (255) of the
 * smeared strip in its columns, searched from the band's ends (rows 5 and
 * 25) towards its centre row 15; a box with none keeps the band, and
 * ink outside the band or fainter than 255 does not count. The mean
 * height is the boxes' mean, truncated. */
TEST(MRDGeometry, BoxRowsComeFromTheSmearedInkInsideTheBand) {
    const int w = 40, h = 30;
    std::vector<uint8_t> sm(size_t(w) * h, 0);
    auto ink = [&](int x0, int x1, int y0, int y1, uint8_t v) {
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) sm[size_t(y) * w + x] = v;
    };
    ink(2, 6, 8, 20, 255);   /* rows 8 .. 20 */
    ink(10, 14, 0, 29, 255); /* past both band ends */
    ink(18, 22, 9, 22, 254); /* not full ink */
    ink(27, 27, 12, 17, 255); /* one column of a wider box */
    std::vector<MRDCharBox> boxes = {Box(2, 0, 6, 0), Box(10, 0, 14, 0), Box(18, 0, 22, 0), Box(26, 0, 30, 0)};
    MRDLine line = OneLine(boxes);
    EXPECT_EQ(MRDBoxRowsFromBands(sm.data(), w, h, &line, 5, 25, 15), (13 + 21 + 21 + 6) / 4);
    const std::vector<std::pair<int, int>> rows = {{8, 20}, {5, 25}, {5, 25}, {12, 17}};
    for (size_t k = 0; k < boxes.size(); ++k) {
        EXPECT_EQ(std::make_pair(boxes[k].top, boxes[k].bottom), rows[k]) << k;
        EXPECT_EQ(boxes[k].height, rows[k].second - rows[k].first + 1) << k;
        EXPECT_DOUBLE_EQ(boxes[k].centreY, (rows[k].first + rows[k].second) / 2.0) << k;
    }
}

/* A run curve of two boxes (centres (4, 2) and (10, 8)) on 20 columns
 * towards the band middle 5: it falls from 5 at column 0 to the first
 * centre, keeps each box's row over the box, climbs between the boxes, and
 * returns to 5 at the last column. */
TEST(MRDGeometry, RunCurveTendsToTheBandMiddleAtBothEnds) {
    const MRDCharBox boxes[2] = {Box(3, 0, 5, 4), Box(9, 6, 11, 10)};
    std::vector<double> curve(20, -1);
    MRDRunCurve(boxes, 2, 5.0, 20, curve.data());
    const std::pair<int, double> worked[] = {{0, 5.0}, {1, 4.25}, {2, 3.5}, {3, 2.0},       {4, 2.0},
                                             {5, 3.0}, {8, 6.0},  {9, 8.0}, {11, 23.0 / 3}, {19, 5.0}};
    for (const auto& [x, v] : worked) EXPECT_DOUBLE_EQ(curve[size_t(x)], v) << x;
}

TEST(MRDGeometry, CurveOfOneBoxAndStraighteningWithFlatCurves) {
    std::vector<MRDCharBox> one = {Box(4, 2, 7, 9)};
    MRDLine line = OneLine(one);
    std::vector<double> curve(12, -1);
    double mean;
    int32_t rect[4];
    MRDLineCurve(&line, 12, 10, curve.data(), &mean, rect);
    EXPECT_EQ(std::vector<int32_t>(rect, rect + 4), (std::vector<int32_t>{12, 0, 10, 0}));
    EXPECT_DOUBLE_EQ(mean, 5.5);
    for (int x = 0; x < 12; ++x) EXPECT_DOUBLE_EQ(curve[x], x >= 4 && x <= 7 ? 5.5 : 0.0) << x;
    /* curves equal to their means: the rows are copied, the last becomes 0 */
    const int w = 5, h = 8;
    std::vector<uint8_t> bin(w * h), gray(w * h), ob(w * h), og(w * h);
    for (int i = 0; i < w * h; ++i) bin[i] = i % 3 ? 255 : 0, gray[i] = uint8_t(i * 6);
    std::vector<double> c1(w, 2.0), c2(w, 5.0);
    const double* curves[2] = {c1.data(), c2.data()};
    const double means[2] = {2.0, 5.0};
    MRDStraighten(bin.data(), gray.data(), w, h, curves, means, 2, ob.data(), og.data());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int i = y * w + x;
            EXPECT_EQ(og[i], y == h - 1 ? 0 : gray[i]) << x << "," << y;
            EXPECT_EQ(ob[i], y == h - 1 ? 0 : bin[i]) << x << "," << y;
        }
}

TEST(MRDGeometry, BoxesInOneColumnAndLinesOnOneRowDivideByNothing) {
    /* Two boxes with the same centre column: the pair's slope is 0, so the
     * curve is flat on both sides of them. */
    std::vector<MRDCharBox> stacked = {Box(4, 2, 7, 5), Box(4, 6, 7, 9)};
    MRDLine line = OneLine(stacked);
    std::vector<double> curve(12, -1);
    double mean;
    int32_t rect[4];
    MRDLineCurve(&line, 12, 10, curve.data(), &mean, rect);
    for (int x = 0; x < 12; ++x) EXPECT_DOUBLE_EQ(curve[x], x < 4 ? 3.5 : 7.5) << x;
    /* Two lines on the same mean row: the rows between them are none, and
     * that row is copied from its curve like those above it. */
    const int w = 5, h = 8;
    std::vector<uint8_t> bin(w * h), gray(w * h), ob(w * h), og(w * h);
    for (int i = 0; i < w * h; ++i) bin[i] = i % 3 ? 255 : 0, gray[i] = uint8_t(i * 6);
    std::vector<double> c(w, 4.0);
    const double* curves[2] = {c.data(), c.data()};
    const double means[2] = {4.0, 4.0};
    MRDStraighten(bin.data(), gray.data(), w, h, curves, means, 2, ob.data(), og.data());
    for (int x = 0; x < w; ++x) EXPECT_EQ(og[4 * w + x], gray[4 * w + x]) << x;
}

TEST(MRDAlign, AnAnchorPairOnOneRowStandsUpright) {
    /* Both bands on the same rows: every ink run pairs with itself, and the
     * column through a pair is upright. The ink stays where it was. */
    const int w = 60, h = 20;
    std::vector<uint8_t> gap(w * h, 0), gray(w * h, 200), bin(w * h, 0);
    for (int y = 5; y <= 14; ++y)
        for (int x = 0; x < w; ++x) {
            const bool ink = x % 10 >= 3 && x % 10 <= 7 && x >= 10 && x < 58; /* runs 10 apart */
            bin[y * w + x] = ink ? 255 : 0, gray[y * w + x] = ink ? 20 : 200;
            gap[y * w + x] = ink ? 0 : 128;
        }
    const std::vector<uint8_t> before = bin;
    EXPECT_EQ(MRDAlignColumns(gap.data(), gray.data(), bin.data(), w, h, 5, 14, 5, 14), 0);
    for (int x = 0; x < w - 1; ++x) EXPECT_EQ(bin[10 * w + x], before[10 * w + x]) << x;
}

TEST(MRDTemplates, GridsOfTheThreeGroups) {
    MRDTemplateSet set;
    ASSERT_EQ(MRDTemplateCreate(&set), 0);
    EXPECT_EQ(std::vector<int32_t>(set.counts, set.counts + 3), (std::vector<int32_t>{88, 72, 60}));
    const MRDTemplate& t0 = set.groups[0][0];
    EXPECT_EQ(t0.lineWidth, 724);
    EXPECT_EQ(t0.pitch, 16);
    EXPECT_EQ(t0.boundaries[9], 9);
    EXPECT_EQ(t0.boundaries[10], 10);
    EXPECT_EQ(t0.boundaries[11], 26);
    EXPECT_EQ(t0.boundaries[54], 714); /* the last cell boundary */
    EXPECT_EQ(t0.boundaries[55], 714); /* the first of the right margin */
    EXPECT_EQ(t0.boundaries[64], 723);
    EXPECT_EQ(t0.centres[0], 18);
    EXPECT_EQ(set.groups[0][87].lineWidth, 1072);
    EXPECT_EQ(set.groups[1][71].lineWidth, 880);
    EXPECT_EQ(set.groups[1][71].pitch, 23); /* (int)(860 / 36) */
    EXPECT_EQ(set.groups[2][0].lineWidth, 500);
    EXPECT_EQ(set.groups[2][59].pitch, 23);
    MRDTemplateFree(&set);
    MRDTemplateFree(&set); /* a freed set is empty */
}

TEST(MRDTemplates, PitchFromEverySecondRun) {
    /* gaps of 3 and ink of 17: run centres 20 apart, every distance + 1 is
       21; the three-bin sums of 20, 21 and 22 tie and the smallest wins */
    const int w = 400, h = 3;
    std::vector<uint8_t> gap(w * h, 0);
    for (int x = 0; x < w; ++x)
        if (x % 20 < 3) gap[w + x] = 128;
    EXPECT_EQ(MRDEstimatePitch(gap.data(), w, h, 1, -1, -1), 20);
    /* no run ends on a row of one sort: nothing counted */
    EXPECT_EQ(MRDEstimatePitch(gap.data(), w, h, 0, 2, -1), 0);
}

TEST(MRDTemplates, EmptyGapMapFitsNoGrid) {
    /* pitch 0: no template lies within two pixels of it */
    const int w = 1200, h = 200;
    std::vector<uint8_t> gap(w * h, 0), gray(w * h, 255);
    std::vector<MRDCharBox> boxes(w);
    MRDLine lines[3] = {};
    for (MRDLine& l : lines) l.boxes = boxes.data(), l.first = l.last = -1;
    MRDTemplateSet set;
    ASSERT_EQ(MRDTemplateCreate(&set), 0);
    const int32_t rows[3] = {50, 100, 0}, bands[3][2] = {{40, 60}, {90, 110}, {0, 0}};
    EXPECT_EQ(MRDTemplateMethod(gap.data(), gray.data(), w, h, rows, bands, &set, lines, false, 0, -1), -4002);
    EXPECT_EQ(lines[0].first, -1);
    MRDTemplateFree(&set);
}

/* Upright ink columns 5 wide in both lines, centred at 12, 61, 110, 159,
 * 208 (the pitch 49, whose window is 39.2 .. 61.25), then 39, 40, 61 and
 * 62 apart: the spacings inside the window (40, 61) become the mean pitch
 * of the runs in it (48), those outside (39, 62) are kept. At the pitch 20
 * the window's ends are whole: columns at 12, 32, 52, 72, 92, then 16
 * (0.8 x 20), 25 (1.25 x), 15 and 26 apart land at 12, 31, 50, 69, 88, 107,
 * 126 (mean 19), then 141 and 167; both ends belong to the window, for the
 * run distances as for the column spacings. At the pitch 42
 * (window 33.6 .. 52.5) the columns stand 42 apart, then 33, 34, 52 and 53:
 * 34 and 52 become 42 (the mean of the distances in the window is 42.75),
 * 33 and 53 are kept; each of them lies within 2 per cent of a window end,
 * so a window from 0.816, 0.784, 1.275 or 1.225 pitch moves one of them;
 * the columns land at 12, 54, 96, 138, 180, 213, 255, 297 and 350. */
TEST(MRDAlign, SpacingsFrom0_8To1_25PitchBecomeTheMeanPitch) {
    const struct {
        int w;
        std::vector<int> centres;
        std::vector<std::pair<int, int>> columns;
    } cases[] = {
        {200,
         {12, 32, 52, 72, 92, 108, 133, 148, 174},
         {{10, 14}, {29, 33}, {48, 52}, {67, 71}, {86, 90}, {105, 108}, {125, 128}, {139, 143}, {165, 169}}},
        {480,
         {12, 61, 110, 159, 208, 247, 287, 348, 410},
         {{10, 14}, {58, 62}, {106, 110}, {154, 158}, {202, 206}, {241, 245}, {289, 292}, {338, 341}, {399, 403}}},
        {480,
         {12, 54, 96, 138, 180, 213, 247, 299, 352},
         {{10, 14}, {52, 56}, {94, 98}, {136, 140}, {178, 182}, {211, 216}, {252, 257}, {295, 299}, {348, 352}}},
    };
    for (const auto& c : cases) {
        const int w = c.w, h = 20;
        std::vector<uint8_t> gap(w * h, 0), gray(w * h, 255), bin(w * h, 0);
        for (int y = 0; y < h; ++y) {
            const bool band = (y >= 2 && y <= 8) || (y >= 11 && y <= 17);
            for (int x = 0; x < w && band; ++x) {
                bool ink = false;
                for (int m : c.centres) ink |= x >= m - 2 && x <= m + 2;
                if (ink) bin[y * w + x] = 255, gray[y * w + x] = 0;
                else gap[y * w + x] = 128;
            }
        }
        ASSERT_EQ(MRDAlignColumns(gap.data(), gray.data(), bin.data(), w, h, 2, 8, 11, 17), 0);
        for (int row : {5, 14}) {
            std::vector<std::pair<int, int>> ink;
            for (int x = 0, start = -1; x <= w; ++x) {
                const bool on = x < w && gap[size_t(row) * w + x] != 128;
                if (on && start < 0) start = x;
                if (!on && start >= 0) ink.emplace_back(start, x - 1), start = -1;
            }
            EXPECT_EQ(ink, c.columns) << "width " << w << " row " << row;
        }
    }
}

TEST(MRDAlign, WithoutPairsTheStripIsCopiedButItsLastColumn) {
    const int w = 30, h = 20;
    std::vector<uint8_t> gap(w * h, 0), gray(w * h), bin(w * h, 0);
    for (int i = 0; i < w * h; ++i) gray[i] = uint8_t(100 + i % 50);
    const std::vector<uint8_t> before = gray;
    EXPECT_EQ(MRDAlignColumns(gap.data(), gray.data(), bin.data(), w, h, 2, 8, 11, 17), 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) EXPECT_EQ(gray[y * w + x], x == w - 1 ? 0 : before[y * w + x]) << x << "," << y;
    /* no ink: every column of both bands is a gap, nothing outside them */
    for (int y = 0; y < h; ++y) {
        const bool band = (y >= 2 && y <= 8) || (y >= 11 && y <= 17);
        EXPECT_EQ(gap[y * w + 5], band ? 128 : 0) << y;
    }
}

TEST(MRDBlockImage, OneProfilePeakIsNoZone) {
    /* a single line of ink: one peak */
    const int w = 300, h = 200;
    std::vector<uint8_t> bin(w * h, 0), gray(w * h, 220);
    for (int y = 90; y < 110; ++y)
        for (int x = 10; x < 290; ++x)
            if (x % 20 < 14) bin[y * w + x] = 255, gray[y * w + x] = 30;
    std::vector<MRDCharBox> boxes(3 * w);
    MRDLine lines[3] = {};
    for (int l = 0; l < 3; ++l) lines[l].boxes = boxes.data() + l * w, lines[l].first = lines[l].last = -1;
    int32_t out[12];
    EXPECT_EQ(MRDBlockImagePreprocess(bin.data(), gray.data(), w, h, 14, 20, lines, out, false), -4002);
}

TEST(MRDBlockImage, LineSpansOnEachSideOfTheirStrictBounds) {
    /* Full-width bands of ink, 16 rows each, whose middle rows are the
     * profile peaks; b = 20. Two lines form a candidate for spans strictly
     * between b and 3.25 b, three for spans strictly between 2 b and 4 b. A
     * candidate goes on to the template search (which fails here with
     * -4002 or places the lines); none leaves the lines unfound with 0. */
    const int w = 300, h = 200, b = 20;
    auto run = [&](std::vector<int> centres, bool three) {
        std::vector<uint8_t> bin(w * h, 0), gray(w * h, 220);
        for (int c : centres)
            for (int y = c - 7; y <= c + 8; ++y)
                for (int x = 0; x < w; ++x) bin[y * w + x] = 255, gray[y * w + x] = 30;
        std::vector<MRDCharBox> boxes(3 * w);
        MRDLine lines[3] = {};
        for (int l = 0; l < 3; ++l) lines[l].boxes = boxes.data() + l * w, lines[l].first = lines[l].last = -1;
        int32_t out[12];
        const int32_t action = MRDBlockImagePreprocess(bin.data(), gray.data(), w, h, 14, b, lines, out, three);
        EXPECT_TRUE(action == 0 || action == -4002) << action;
        return action != 0 || lines[0].first >= 0;
    };
    /* Peaks of more than 0.5 W (two lines) or 0.7 W (three lines) count:
     * bands of ink as wide as the smoothed peak just reaches that share, and
     * one column narrower. */
    auto peakOf = [&](int inked) {
        std::vector<uint8_t> bin(w * h, 0), smeared(w * h);
        for (int y = 53; y <= 68; ++y)
            for (int x = 0; x < inked; ++x) bin[y * w + x] = 255;
        uint32_t profile[h], scratch[h];
        MRDRowProfile(bin.data(), w, h, 28, smeared.data(), profile, scratch);
        return profile[60];
    };
    for (const double share : {0.5, 0.7}) {
        int inked = 1;
        while (!(peakOf(inked) > share * w)) ++inked;
        auto narrowed = [&](int columns, std::vector<int> centres, bool three) {
            std::vector<uint8_t> bin(w * h, 0), gray(w * h, 220);
            for (int c : centres)
                for (int y = c - 7; y <= c + 8; ++y)
                    for (int x = 0; x < columns; ++x) bin[y * w + x] = 255, gray[y * w + x] = 30;
            std::vector<MRDCharBox> boxes(3 * w);
            MRDLine lines[3] = {};
            for (int l = 0; l < 3; ++l) lines[l].boxes = boxes.data() + l * w, lines[l].first = lines[l].last = -1;
            int32_t out[12];
            const int32_t action = MRDBlockImagePreprocess(bin.data(), gray.data(), w, h, 14, b, lines, out, three);
            return action != 0 || lines[0].first >= 0;
        };
        const bool three = share > 0.6;
        const std::vector<int> centres = three ? std::vector<int>{60, 90, 120} : std::vector<int>{60, 100};
        EXPECT_TRUE(narrowed(inked, centres, three)) << share << " " << inked;
        EXPECT_FALSE(narrowed(inked - 1, centres, three)) << share << " " << inked;
    }
    const struct {
        int span;
        bool candidate;
    } pairs[] = {{20, false}, {21, true}, {64, true}, {65, false}};
    for (const auto& c : pairs) EXPECT_EQ(run({60, 60 + c.span - 1}, false), c.candidate) << "two, span " << c.span;
    const struct {
        int span;
        bool candidate;
    } triples[] = {{40, false}, {41, true}, {79, true}, {80, false}};
    for (const auto& c : triples) {
        const int last = 40 + c.span - 1;
        EXPECT_EQ(run({40, (40 + last) / 2, last}, true), c.candidate) << "three, span " << c.span;
    }
}

/* The zone location's hand-over to the block stage, caught for the vote
 * cases below (the block stage itself finds no zone on their pages); every
 * other call goes through. */
struct BlockStageCatch {
    bool on = false;
    std::vector<uint8_t> window;
    int32_t width = 0, charWidth = 0, charHeight = 0;
    bool threeLine = false;
} blockStage;

}  // namespace

#define BLOCK_STAGE _ZN4imva23MRDBlockImagePreprocessEPhS0_iiiiPNS_7MRDLineEPib
#define WRAPPED(a, b) a##b
#define REAL_OF(f) WRAPPED(__real_, f)
#define WRAP_OF(f) WRAPPED(__wrap_, f)
extern "C" int32_t REAL_OF(BLOCK_STAGE)(uint8_t*, uint8_t*, int32_t, int32_t, int32_t, int32_t, MRDLine*, int32_t*, bool);
extern "C" int32_t WRAP_OF(BLOCK_STAGE)(uint8_t* binary, uint8_t* gray, int32_t w, int32_t h, int32_t cw, int32_t ch,
                                        MRDLine* lines, int32_t* extents, bool threeLine) {
    if (!blockStage.on) return REAL_OF(BLOCK_STAGE)(binary, gray, w, h, cw, ch, lines, extents, threeLine);
    blockStage.window.assign(binary, binary + size_t(w) * h);
    blockStage.width = w, blockStage.charWidth = cw, blockStage.charHeight = ch;
    blockStage.threeLine = threeLine;
    return 0;
}

namespace {

/* Two characters of a band lying less than 4 apart (the nearer edges,
 * plus one) touch and take no part in the vote: a top pair 1 blank column
 * apart (3) leaves the bottom pair to win, 2 blank columns (4) keep it and
 * the top band wins the tie as the first. The winner is turned to the
 * foot, into the window's rows. */
TEST(MRDPreprocess, TouchingCharactersLeaveTheVote) {
    for (const auto& [blank, top] : {std::pair{1, false}, std::pair{2, true}, std::pair{3, true}}) {
        const int w = 500, h = 500;
        std::vector<uint8_t> page(size_t(w) * h, 230);
        auto rect = [&](int x0, int y0) {
            for (int y = y0; y < y0 + 20; ++y)
                for (int x = x0; x < x0 + 10; ++x) page[size_t(y) * w + x] = 20;
        };
        rect(100, 50), rect(110 + blank, 50); /* the top pair */
        rect(300, 430), rect(340, 430);       /* the bottom pair, far apart */
        MRDContext* c = new MRDContext;
        MRDContextClear(c);
        MRDZoneWindows z{};
        blockStage = BlockStageCatch{};
        blockStage.on = true;
        EXPECT_EQ(MRDPreprocessImage(page.data(), w, h, 2, false, c, &z), 0) << blank;
        blockStage.on = false;
        ASSERT_EQ(blockStage.width, w);
        /* Row 439 of the page is row 139 of the window; turned by 180 degrees
         * the top pair's first character lies at columns 390..399. */
        auto ink = [&](int x) { return blockStage.window[size_t(139) * w + x] != 0; };
        EXPECT_EQ(ink(395), top) << blank << " blank columns";
        EXPECT_EQ(ink(305), !top) << blank << " blank columns";
        FreeMemoryBlock(z.binary);
        FreeMemoryBlock(z.gray);
        MRDContextFree(c);
        delete c;
    }
}

/* A page of a card's size at 200 dpi (at most 749 x 499, or 499 x 749)
 * is read for three lines; one pixel more either way for two. */
TEST(MRDDetection, CardSizedPagesAskForThreeLines) {
    ASSERT_EQ(MRDDatabaseLoad(MRD_DATABASE_PATH), 0);
    const struct {
        int w, h;
        bool three;
    } cases[] = {{749, 499, true},  {750, 499, false}, {749, 500, false},
                 {499, 749, true},  {500, 749, false}, {499, 750, false}};
    for (const auto& c : cases) {
        std::vector<uint8_t> page(size_t(c.w) * c.h, 230);
        for (int k = 0; k < 8; ++k)
            for (int y = c.h - 60; y < c.h - 40; ++y)
                for (int x = 60 + 20 * k; x < 72 + 20 * k; ++x) page[size_t(y) * c.w + x] = 20;
        MRDResult r{};
        blockStage = BlockStageCatch{};
        blockStage.on = true;
        EXPECT_EQ(MRDDetectionMain(page.data(), uint32_t(c.w), uint32_t(c.h), 200, 2, &r), -4002);
        blockStage.on = false;
        EXPECT_EQ(blockStage.width, c.w) << c.w << " x " << c.h; /* the block stage was reached */
        EXPECT_EQ(blockStage.threeLine, c.three) << c.w << " x " << c.h;
        MRDFreeMemory(&r);
    }
    MRDDatabaseRelease();
}

/* A zone side whose objects only stack (no two on one line) has no angle
 * sample: the page is turned by 0 degrees and keeps its size. */
TEST(MRDPreprocess, AZoneSideWithoutAnAngleSampleIsLevel) {
    const int w = 500, h = 500;
    std::vector<uint8_t> page(size_t(w) * h, 230);
    for (int y0 : {30, 80})
        for (int y = y0; y < y0 + 20; ++y)
            for (int x = 100; x < 110; ++x) page[size_t(y) * w + x] = 20;
    MRDContext* c = new MRDContext;
    MRDContextClear(c);
    MRDZoneWindows z{};
    blockStage = BlockStageCatch{};
    blockStage.on = true;
    EXPECT_EQ(MRDPreprocessImage(page.data(), w, h, 2, false, c, &z), 0);
    blockStage.on = false;
    EXPECT_EQ(blockStage.width, w);
    FreeMemoryBlock(z.binary);
    FreeMemoryBlock(z.gray);
    MRDContextFree(c);
    delete c;
}

TEST(MRDPreprocess, PagesWithoutAZone) {
    MRDContext* c = new MRDContext;
    /* no ink: no object, success with no line */
    std::vector<uint8_t> blank(500 * 400, 230);
    MRDContextClear(c);
    MRDZoneWindows z{};
    EXPECT_EQ(MRDPreprocessImage(blank.data(), 500, 400, 2, false, c, &z), 0);
    EXPECT_EQ(c->lines[0].first, -1);
    EXPECT_EQ(z.gray, nullptr);
    /* a mode that is neither grey nor colour */
    EXPECT_EQ(MRDPreprocessImage(blank.data(), 500, 400, 3, false, c, &z), -4002);
    /* a turned page lower than the zone window: refused, nothing kept */
    std::vector<uint8_t> low(600 * 120, 230);
    for (int x = 20; x < 580; ++x)
        if (x % 20 < 12)
            for (int y = 40; y < 60; ++y) low[y * 600 + x] = 20;
    EXPECT_EQ(MRDPreprocessImage(low.data(), 600, 120, 2, true, c, &z), -4002);
    EXPECT_EQ(z.gray, nullptr);
    EXPECT_EQ(c->lines[0].boxes, nullptr);
    MRDContextFree(c);
    delete c;
}

}  // namespace
