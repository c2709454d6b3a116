/* Corner filling of card images: the dark-side band test, the corner depth
 * profile and its clean-up, the templates, the pair rule, the card-size
 * test and the entry's checks, status pairs and conversions. */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include <omp.h>

#include "CDC/CDCDocProcess.h"
#include "CDC/CDCPageFix.h"
#include "core/ImvaLifecycle.h"
#include "core/ImvaMemory.h"
#include "ScanGenerator.h"
#include "TempDir.h"

namespace {

const int kGray[4] = {0, 0, 0, 0};

/* A gray image whose column x is dark (20) from the top for depth[x] rows and
 * white below. */
std::vector<uint8_t> DepthImage(int width, int height, const std::vector<int>& depth) {
    std::vector<uint8_t> img(size_t(width) * height, 220);
    for (int x = 0; x < width; ++x)
        for (int y = 0; y < (x < int(depth.size()) ? depth[x] : 0); ++y) img[size_t(y) * width + x] = 20;
    return img;
}

TEST(CornerFill, ASideBandIsDarkWithEnoughDarkAndNearDarkPixelsOnEnoughLines) {
    /* depth 48, length 1000: dark lines need dark + round(0.8 near) >= 850 and
     * there must be round(0.9 * 48) = 43 of them */
    struct Case {
        int lines, dark, near;
        bool cleared;
    } cases[] = {{43, 850, 0, true},  {42, 850, 0, false}, {43, 849, 0, false}, {43, 800, 62, true},
                 {43, 800, 61, false}, {48, 1000, 0, true}};
    for (const Case& c : cases) {
        const int W = 1000, H = 60;
        std::vector<uint8_t> img(size_t(W) * H, 200);
        for (int y = 0; y < c.lines; ++y) {
            for (int x = 0; x < c.dark; ++x) img[size_t(y) * W + x] = 63;
            for (int x = c.dark; x < c.dark + c.near; ++x) img[size_t(y) * W + x] = (x & 1) ? 64 : 71;
            if (c.dark + c.near < W) img[size_t(y) * W + c.dark + c.near] = 72;  /* not near-dark */
        }
        int a = 1, b = 1;
        ASSERT_EQ(imva::cdcCheckBorderColor(0.8, &a, &b, img.data(), 1, kGray, 48, W, W, 1, 300, 300, 43, 850), 1);
        EXPECT_EQ(a == 0 && b == 0, c.cleared) << c.lines << " lines of " << c.dark << " + " << c.near;
        EXPECT_EQ(a, b);
    }
    int a = 1;
    const uint8_t px = 0;
    EXPECT_EQ(imva::cdcCheckBorderColor(0.8, &a, nullptr, &px, 1, kGray, 1, 1, 1, 1, 300, 300, 1, 1), -2);
    EXPECT_EQ(imva::cdcCheckBorderColor(0.8, nullptr, nullptr, nullptr, 1, kGray, 0, 1, 1, 1, 300, 300, 1, 1), 1);
}

/* At 300 dpi: u = 6 columns, T = 11, h = 6; L = D = 48, M = G = 120. */
struct Profile {
    std::vector<int> store = std::vector<int>(48 + 240, -1);
    int* at() { return store.data() + 120; }
};

int Detect(const std::vector<int>& depth, Profile* p, int type = 0) {
    const int W = 400, H = 400;
    const std::vector<uint8_t> img = DepthImage(W, H, depth);
    int found = 0;
    EXPECT_EQ(imva::cdcDetectCornerOfImage(&found, type, p->at(), img.data(), 1, kGray, W, H, 1, W, 300, 300, 48, 120,
                                           48, 120),
              1);
    return found;
}

std::vector<int> Slope() {
    std::vector<int> d(168);
    for (int x = 0; x < 168; ++x) d[x] = std::max(0, 40 - x);
    return d;
}

TEST(CornerFill, TheCornerProfileLosesItsNarrowPeaksAndNotches) {
    struct Case {
        int x, value, expected;
    } cases[] = {
        {20, 34, 18}, /* 13 above the lowest left neighbour (21), 20 above the lowest right one (14): (21 + 14 + 1) >> 1 */
        {20, 32, 32}, /* 11 above its left neighbour: not more than T, kept (and the notch it
                         leaves at x = 14 .. 19 is raised, below) */
        {20, 12, 20}, /* 9 below x = 19 (21) and 7 below x = 21 (19): (21 + 19 + 1) >> 1 */
        {20, 16, 16}, /* 3 below x = 21: no deeper neighbour within reach on the right */
        {20, 20, 20}, /* the plain slope keeps its depths */
    };
    for (const Case& c : cases) {
        std::vector<int> depth = Slope();
        depth[c.x] = c.value;
        Profile p;
        ASSERT_EQ(Detect(depth, &p), 1) << c.value;
        EXPECT_EQ(p.at()[c.x], c.expected) << "depth " << c.value;
        for (int x = 0; x < 48; ++x) {
            int expect = std::max(0, 40 - x);
            /* between x - 6 (6 deeper) and a kept peak of 32 at most 6 away: their rounded mean */
            if (c.value == 32 && x >= 14 && x < 20) expect = ((46 - x) + 32 + 1) >> 1;
            if (x != c.x) {
                EXPECT_EQ(p.at()[x], expect) << "column " << x << ", depth " << c.value;
            }
        }
        /* type 0 repeats the end depths into the margins */
        EXPECT_EQ(p.at()[-1], p.at()[0]);
        EXPECT_EQ(p.at()[48], p.at()[47]);
    }
    /* the templates' types: left margin (D + G + depth[0] + 1) >> 1, right margin 0 */
    Profile p;
    ASSERT_EQ(Detect(Slope(), &p, 1), 1);
    EXPECT_EQ(p.at()[-1], 48);  /* (48 + 120 + 40 + 1) >> 1 = 104, limited to D */
    EXPECT_EQ(p.at()[48], 0);
}

TEST(CornerFill, ADarkBandAlongTheWholeRangeIsABorderNotACorner) {
    struct Case {
        std::vector<int> depth;
        int found;
    } cases[] = {
        {std::vector<int>(168, 60), 0},  /* every column at full depth */
        {std::vector<int>(168, 30), 0},  /* every column 30 deep: 30 of 48 depths everywhere (63 %) */
        {std::vector<int>(168, 12), 1},  /* 12 deep: 25 % of the depths, but fewer than A = 18 and A' = 13 */
        {Slope(), 1},
    };
    /* v (columns at full depth): with 18 of 48 columns (38 %) the band is a
     * border (v >= A = 18 and p >= 25); 17 columns (35 %) stay a corner */
    std::vector<int> wide(168, 0), narrow(168, 0);
    for (int x = 0; x < 18; ++x) wide[x] = 60;
    for (int x = 0; x < 17; ++x) narrow[x] = 60;
    for (auto& c : cases) {
        Profile p;
        EXPECT_EQ(Detect(c.depth, &p), c.found) << c.depth[0];
        if (!c.found) {
            EXPECT_EQ(p.at()[10], 0);
        }
    }
    Profile p;
    EXPECT_EQ(Detect(wide, &p), 0);
    EXPECT_EQ(Detect(narrow, &p), 1);
}

TEST(CornerFill, TemplatesAndTheirMatch) {
    std::vector<int> store(48 + 240, 7);
    int* f = store.data() + 120;
    /* no profile: the full 48 x 48 quarter circle */
    ASSERT_EQ(imva::cdcCreateCornerFilter(1, f, nullptr, 48, 120, 48, 12, 12), 1);
    EXPECT_EQ(f[0], 48);
    EXPECT_EQ(f[24], 6);   /* 48 - round(48 * sqrt(0.75)) */
    EXPECT_EQ(f[47], 0);
    EXPECT_EQ(f[-120], 48);
    EXPECT_EQ(f[48], 0);
    EXPECT_EQ(f[167], 0);
    /* a profile whose radius round(sqrt(area * 3.49485)) is below 12: the full template */
    std::vector<int> tiny(48 + 240, 0);
    tiny[120] = 20;  /* area 20: r = 8 */
    ASSERT_EQ(imva::cdcCreateCornerFilter(1, f, tiny.data() + 120, 48, 120, 48, 12, 12), 1);
    EXPECT_EQ(f[24], 6);
    /* area 100: r = round(sqrt(349.485)) = 19: a 19 x 19 quarter circle */
    tiny[120] = 100;
    ASSERT_EQ(imva::cdcCreateCornerFilter(1, f, tiny.data() + 120, 48, 120, 48, 12, 12), 1);
    EXPECT_EQ(f[0], 19);
    EXPECT_EQ(f[19], 0);
    /* straight cut without a profile: 48 - round(48 x / 48) */
    ASSERT_EQ(imva::cdcCreateCornerFilter(2, f, nullptr, 48, 120, 48, 12, 12), 1);
    EXPECT_EQ(f[0], 48);
    EXPECT_EQ(f[10], 38);
    EXPECT_EQ(f[47], 1);
    EXPECT_EQ(imva::cdcCreateCornerFilter(3, f, nullptr, 48, 120, 48, 12, 12), -2);
    EXPECT_EQ(imva::cdcCreateCornerFilter(1, nullptr, nullptr, 48, 120, 48, 12, 12), -2);

    /* the quarter circle matches itself; a profile rising towards its inner
     * end is refused before the scores */
    ASSERT_EQ(imva::cdcCreateCornerFilter(1, f, nullptr, 48, 120, 48, 12, 12), 1);
    std::vector<int> same(f - 120, f + 168);
    int matched = 0;
    ASSERT_EQ(imva::cdcCheckCorner(1.0, &matched, 1, same.data() + 120, 48, 48, f, 3, 3, 18, 18, 3, 3, 70, 80), 1);
    EXPECT_EQ(matched, 1);
    std::vector<int> rising(48 + 240, 0);
    for (int x = 0; x < 48; ++x) rising[120 + x] = x / 2;
    matched = 0;
    ASSERT_EQ(imva::cdcCheckCorner(1.0, &matched, 1, rising.data() + 120, 48, 48, f, 3, 3, 18, 18, 3, 3, 70, 80), 1);
    EXPECT_EQ(matched, 0);
    /* the quarter circle moved 10 columns out matches within the shifts, not without them */
    std::vector<int> moved(48 + 240, 0);
    for (int x = 0; x < 48; ++x) moved[120 + x] = x + 10 < 48 ? f[x + 10] : 0;
    matched = 0;
    ASSERT_EQ(imva::cdcCheckCorner(1.0, &matched, 1, moved.data() + 120, 48, 48, f, 3, 3, 18, 18, 3, 3, 70, 80), 1);
    EXPECT_EQ(matched, 1);
    matched = 0;
    ASSERT_EQ(imva::cdcCheckCorner(1.0, &matched, 1, moved.data() + 120, 48, 48, f, 3, 3, 0, 0, 3, 3, 70, 80), 1);
    EXPECT_EQ(matched, 0);
}

TEST(CornerFill, TheFillPaintsTheProfileAndStopsAtTheImage) {
    const int W = 20, H = 10;
    std::vector<uint8_t> img(size_t(W) * H * 3, 0);
    std::vector<int> store(4 + 8, 0);
    int* p = store.data() + 4;
    p[0] = 3, p[1] = 15, p[2] = 0, p[3] = 1;
    const uint8_t fill[4] = {1, 2, 3, 9};
    /* bottom-right corner, radius 0: exactly the profile, column 1 the whole height */
    uint8_t* corner = img.data() + size_t(H - 1) * W * 3 + (W - 1) * 3;
    ASSERT_EQ(imva::cdcFillCornerOfImage(p, corner, 3, W, H, -3, -W * 3, 4, fill, 0), 1);
    const int expect[4] = {3, 10, 0, 1};
    for (int x = 0; x < 4; ++x)
        for (int y = 0; y < H; ++y) {
            const uint8_t* px = img.data() + size_t(H - 1 - y) * W * 3 + (W - 1 - x) * 3;
            EXPECT_EQ(px[0] == 1 && px[1] == 2 && px[2] == 3, y < expect[x]) << x << "," << y;
        }
    /* radius 1: (3 + 3 + 15 + 1) / 3 = 7 at column 0 */
    std::fill(img.begin(), img.end(), 0);
    ASSERT_EQ(imva::cdcFillCornerOfImage(p, corner, 3, W, H, -3, -W * 3, 4, fill, 1), 1);
    int painted = 0;
    for (int y = 0; y < H; ++y) painted += img[size_t(H - 1 - y) * W * 3 + (W - 1) * 3] == 1;
    EXPECT_EQ(painted, 7);
}

/* The fill by a given profile: a smoothed copy of the measured one (the
 * caller's margins untouched), or with radius 0 the fixed profile as it is. */
TEST(CornerFill, TheFixedFillPaintsACopyOrTheFixedProfile) {
    const int W = 20, H = 10;
    std::vector<uint8_t> img(size_t(W) * H, 0);
    std::vector<int> store(4 + 8, -7), fixed = {2, 12, 1, 0};
    int* p = store.data() + 4;
    p[0] = 3, p[1] = 15, p[2] = 0, p[3] = 1;
    const uint8_t fill[4] = {5, 0, 0, 0};
    uint8_t* corner = img.data() + size_t(H - 1) * W + (W - 1); /* bottom-right, gray */
    auto painted = [&](int x) {
        int n = 0;
        for (int y = 0; y < H; ++y) n += img[size_t(H - 1 - y) * W + (W - 1 - x)] == 5;
        return n;
    };
    ASSERT_EQ(imva::cdcFillFixedCornerOfImage(p, fixed.data(), corner, 1, W, H, -1, -W, 4, fill, 0), 1);
    const int byFixed[4] = {2, 10, 1, 0};
    for (int x = 0; x < 4; ++x) EXPECT_EQ(painted(x), byFixed[x]) << x;
    /* radius 1: (3 + 3 + 15 + 1) / 3 = 7, (3 + 15 + 0 + 1) / 3 = 6, (15 + 0 + 1 + 1) / 3 = 5, (0 + 1 + 1 + 1) / 3 = 1 */
    std::fill(img.begin(), img.end(), 0);
    ASSERT_EQ(imva::cdcFillFixedCornerOfImage(p, fixed.data(), corner, 1, W, H, -1, -W, 4, fill, 1), 1);
    const int smoothed[4] = {7, 6, 5, 1};
    for (int x = 0; x < 4; ++x) EXPECT_EQ(painted(x), smoothed[x]) << x;
    EXPECT_EQ(store[3], -7); /* the caller's margins stay */
    EXPECT_EQ(store[8], -7);
    /* Nothing to do, missing pointers, no memory. */
    EXPECT_EQ(imva::cdcFillFixedCornerOfImage(nullptr, nullptr, nullptr, 1, W, H, -1, -W, 0, fill, 1), 1);
    EXPECT_EQ(imva::cdcFillFixedCornerOfImage(p, nullptr, corner, 1, W, H, -1, -W, 4, fill, 1), -2);
    imva::SetAllocationFailure(1);
    EXPECT_EQ(imva::cdcFillFixedCornerOfImage(p, fixed.data(), corner, 1, W, H, -1, -W, 4, fill, 1), -9);
    imva::SetAllocationFailure(0);
}

/* A white card of 1011 x 639 (3.37 x 2.13 inches at 300 dpi) whose chosen
 * corners show a dark quarter circle of radius 36 pixels, in RGB. */
std::vector<uint8_t> Card(const bool round[4], int W = 1011, int H = 639) {
    std::vector<uint8_t> img(size_t(W) * H * 3, 230);
    const int R = 36;
    for (int c = 0; c < 4; ++c) {
        if (!round[c]) continue;
        for (int a = 0; a < R; ++a)
            for (int b = 0; b < R; ++b)
                if (std::hypot(R - a - 0.5, R - b - 0.5) > R) {
                    const int x = c & 1 ? W - 1 - a : a, y = c & 2 ? H - 1 - b : b;
                    uint8_t* px = img.data() + (size_t(y) * W + x) * 3;
                    px[0] = px[1] = px[2] = 15;
                }
    }
    return img;
}

/* Which corners still hold the dark backing after the fill. */
std::vector<bool> DarkCorners(const std::vector<uint8_t>& img, int W, int H) {
    std::vector<bool> dark(4);
    for (int c = 0; c < 4; ++c) {
        const int x = c & 1 ? W - 1 : 0, y = c & 2 ? H - 1 : 0;
        dark[c] = img[(size_t(y) * W + x) * 3] < 64;
    }
    return dark;
}

TEST(CornerFill, RoundCornersAreFilledByThePairRule) {
    struct Case {
        bool round[4];  /* top-left, top-right, bottom-left, bottom-right */
        bool filled;    /* the round corners come out filled */
    } cases[] = {
        {{true, true, false, false}, true},   /* the two top corners: a side pair */
        {{true, false, true, false}, true},   /* the two left corners */
        {{true, false, false, true}, false},  /* a diagonal pair: nothing */
        {{false, true, true, false}, false},
        {{true, true, true, false}, true},    /* three: all */
        {{true, true, true, true}, true},
        {{true, false, false, false}, false}, /* one: nothing */
    };
    const double ranges[4] = {0.16, 0.16, 0.16, 0.16};
    const long fill[4] = {250, 240, 230, 0};
    for (const Case& c : cases) {
        std::vector<uint8_t> img = Card(c.round);
        const std::vector<uint8_t> before = img;
        ASSERT_EQ(imva::ImvaFillCorner(1, 0, img.data(), 8, 3, 1, 1011, 639, 1011 * 3, 300, 300, ranges, fill), 1);
        const std::vector<bool> dark = DarkCorners(img, 1011, 639);
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(dark[k], c.round[k] && !c.filled) << "case " << (&c - cases) << " corner " << k;
        if (c.filled) {
            EXPECT_EQ(img[0 + 0], c.round[0] ? 250 : 230);
        }
        /* nothing but the corners changes */
        for (size_t i = 0; i < img.size(); i += 3) {
            const size_t p = i / 3;
            const int x = int(p % 1011), y = int(p / 1011);
            const bool inCorner = (x < 48 || x >= 1011 - 48) && (y < 48 || y >= 639 - 48);
            if (!inCorner) {
                ASSERT_EQ(img[i], before[i]) << x << "," << y;
            }
        }
    }
    /* type 0 fills any corner found, a single one too */
    const bool one[4] = {false, false, false, true};
    std::vector<uint8_t> img = Card(one);
    ASSERT_EQ(imva::ImvaFillCorner(0, 0, img.data(), 8, 3, 1, 1011, 639, 1011 * 3, 300, 300, ranges, fill), 1);
    EXPECT_EQ(DarkCorners(img, 1011, 639), std::vector<bool>(4, false));
    EXPECT_EQ(img[(size_t(638) * 1011 + 1010) * 3 + 1], 240);
}

/* At 300 dpi the fill paints the corner's profile smoothed over 0.005 inch
 * (rounded: 2 columns) on each side: the top-left corner's painted depth
 * per column is the quarter circle's depth averaged over five columns, the
 * ends repeated. */
TEST(CornerFill, TheProfileIsSmoothedOverTwoColumnsAt300Dpi) {
    const bool all[4] = {true, true, true, true};
    std::vector<uint8_t> img = Card(all);
    const double ranges[4] = {0.16, 0.16, 0.16, 0.16};
    const long fill[4] = {250, 240, 230, 0};
    ASSERT_EQ(imva::ImvaFillCorner(0, 0, img.data(), 8, 3, 1, 1011, 639, 1011 * 3, 300, 300, ranges, fill), 1);
    const int L = 48, r = 2;
    std::vector<int> depth(L + 2 * r, 0);
    for (int a = 0; a < L; ++a)
        for (int b = 0; a < 36 && b < 36; ++b) depth[size_t(a + r)] += std::hypot(36 - a - 0.5, 36 - b - 0.5) > 36;
    for (int k = 0; k < r; ++k) depth[size_t(k)] = depth[size_t(r)], depth[size_t(L + r + k)] = depth[size_t(L + r - 1)];
    for (int a = 0; a < L; ++a) {
        int sum = 0;
        for (int k = -r; k <= r; ++k) sum += depth[size_t(a + r + k)];
        int painted = 0;
        while (painted < 639 && img[(size_t(painted) * 1011 + size_t(a)) * 3] == 250) ++painted;
        EXPECT_EQ(painted, (sum + r) / (2 * r + 1)) << "column " << a;
    }
}

TEST(CornerFill, OnlyCardsAreFilled) {
    const double ranges[4] = {0.16, 0.16, 0.16, 0.16};
    const long fill[4] = {255, 255, 255, 0};
    const bool all[4] = {true, true, true, true};
    struct Case {
        int W, H, resX, resY, result;
        bool filled;
    } cases[] = {
        {1011, 639, 300, 300, 1, true},
        {1011, 682, 300, 320, 1, true},     /* R = 310 */
        {1011, 852, 300, 400, -4, false},   /* 400 / 300 is not below 1.1 */
        {2550, 3300, 300, 300, 2, false},   /* letter: neither a card nor its proportions */
        {2480, 3508, 300, 300, 1, true},    /* A4: not a card, but of nearly its proportions (R = 1089) */
        {1011, 639, 0, 0, 1, true},         /* no resolutions: R = (1011 + 639) / 5.5 = 300 */
        {160, 101, 0, 0, 2, false},         /* R = 47: too small */
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> img = Card(all, c.W, c.H);
        EXPECT_EQ(imva::ImvaFillCorner(0, 0, img.data(), 8, 3, 1, c.W, c.H, c.W * 3, c.resX, c.resY, ranges, fill),
                  c.result)
            << c.W << "x" << c.H;
        EXPECT_EQ(DarkCorners(img, c.W, c.H)[0], !c.filled) << c.W << "x" << c.H;
    }
}

TEST(CornerFill, OneAndEightThreadsFillAlike) {
    const bool all[4] = {true, true, true, false};
    const double ranges[4] = {0.16, 0.16, 0.16, 0.16};
    const long fill[4] = {1, 2, 3, 0};
    std::vector<uint8_t> one = Card(all), eight = one;
    omp_set_num_threads(1);
    ASSERT_EQ(imva::ImvaFillCorner(1, 0, one.data(), 8, 3, 1, 1011, 639, 1011 * 3, 300, 300, ranges, fill), 1);
    omp_set_num_threads(8);
    ASSERT_EQ(imva::ImvaFillCorner(1, 0, eight.data(), 8, 3, 1, 1011, 639, 1011 * 3, 300, 300, ranges, fill), 1);
    EXPECT_EQ(one, eight);
    EXPECT_NE(one, Card(all));
}

/* The entry: checks and status pairs, the destination, the conversion. */
TEST(CornerFill, TheEntryChecksConvertsAndReports) {
    const bool all[4] = {true, true, true, true};
    const std::vector<uint8_t> card = Card(all);
    const int W = 1011, H = 639;
    struct Case {
        long type, fixed, bits, srcSeq, dstSeq, doSet, setStride;
        double range;
        long result, status;
    } cases[] = {
        {1, 0, 24, 1, 1, 0, 0, 0.16, 0, 0},
        {0, 0, 24, 1, 2, 0, 0, 0.16, 0, 0},           /* widened to four bytes */
        {1, 0, 24, 1, 0, 0, 0, 0.16, -4002, -1006},   /* colour to gray */
        {1, 0, 16, 1, 1, 0, 0, 0.16, -4002, -1006},
        {1, 0, 24, 6, 1, 0, 0, 0.16, -4002, -1006},
        {1, 0, 24, 5, 1, 0, 0, 0.16, -4002, -1006},   /* a four-byte order on three-byte pixels */
        {1, 0, 24, 2, 1, 0, 0, 0.16, -4002, -1006},
        {1, 0, 8, 3, 0, 0, 0, 0.16, -4002, -1006},    /* a colour order on gray pixels */
        {3, 0, 24, 1, 1, 0, 0, 0.16, -4003, -1007},   /* refused by the core */
        {1, 1, 24, 1, 1, 0, 0, 0.16, -4002, -1014},   /* the fixed shape is not built */
        {1, 0, 24, 1, 1, 0, 0, 0, 0, 0},              /* no ranges: copied only */
        {1, 0, 24, 1, 2, 1, 3 * W, 0.16, -4003, -1007}, /* a stride too short for the widened rows */
        {1, 0, 24, 1, 2, 1, 4 * W, 0.16, 0, 0},
    };
    for (const Case& c : cases) {
        uint8_t* dst = nullptr;
        long status = 7;
        const long r = imva::cdcFillCorner(c.type, c.fixed, card.data(), &dst, c.bits, c.srcSeq, c.dstSeq, W, H,
                                           W * 3, c.doSet, c.setStride, 300, 300, c.range, c.range, c.range, c.range,
                                           255, 255, 255, &status);
        const int what = int(&c - cases);
        EXPECT_EQ(r, c.result) << what;
        EXPECT_EQ(status, c.status) << what;
        EXPECT_EQ(dst != nullptr, c.result == 0) << what;
        if (dst) {
            const int bpp = c.dstSeq == 2 ? 4 : 3;
            const long stride = c.doSet ? c.setStride : W * bpp;
            EXPECT_EQ(dst[0] > 200, c.range > 0) << what;
            EXPECT_EQ(dst[stride * 300 + 500 * bpp], 230) << what;
            if (bpp == 4) {
                EXPECT_EQ(dst[stride * 300 + 500 * 4 + 3], 230) << what;  /* the fourth byte from byte 0 */
            }
            imva::FreeMemoryBlock(dst);
        }
    }
    long status = 7;
    uint8_t* dst = nullptr;
    EXPECT_EQ(imva::cdcFillCorner(1, 0, card.data(), &dst, 24, 1, 1, W, H, W * 3, 0, 0, 300, 300, .16, .16, .16, .16,
                                  0, 0, 0, nullptr),
              -4003);
    EXPECT_EQ(imva::cdcFillCorner(1, 0, nullptr, &dst, 24, 1, 1, W, H, W * 3, 0, 0, 300, 300, .16, .16, .16, .16, 0, 0,
                                  0, &status),
              -4003);
    EXPECT_EQ(status, -1013);
    EXPECT_EQ(imva::cdcFillCorner(1, 0, card.data(), &dst, 24, 1, 1, W, H, W * 3 - 1, 0, 0, 300, 300, .16, .16, .16,
                                  .16, 0, 0, 0, &status),
              -4003);
    EXPECT_EQ(status, -1007);
    /* a letter page: returned unfilled as a remark */
    std::vector<uint8_t> letter = Card(all, 2550, 3300);
    EXPECT_EQ(imva::cdcFillCorner(1, 0, letter.data(), &dst, 24, 1, 1, 2550, 3300, 2550 * 3, 0, 0, 300, 300, .16, .16,
                                  .16, .16, 0, 0, 0, &status),
              0);
    EXPECT_EQ(status, -1024);
    ASSERT_NE(dst, nullptr);
    EXPECT_EQ(dst[0], 15);
    imva::FreeMemoryBlock(dst);
    /* in place, BGR to RGB: the channels swap soundly; widening in place is refused */
    std::vector<uint8_t> bgr = card;
    for (size_t i = 0; i < bgr.size(); i += 3) bgr[i] = 10, bgr[i + 1] = 100, bgr[i + 2] = 200;
    uint8_t* self = bgr.data();
    EXPECT_EQ(imva::cdcFillCorner(1, 0, bgr.data(), &self, 24, 3, 1, W, H, W * 3, 0, 0, 300, 300, 0, 0, 0, 0, 0, 0, 0,
                                  &status),
              0);
    EXPECT_EQ(self, bgr.data());
    EXPECT_EQ(bgr[0], 200);
    EXPECT_EQ(bgr[1], 100);
    EXPECT_EQ(bgr[2], 10);
    EXPECT_EQ(imva::cdcFillCorner(1, 0, bgr.data(), &self, 24, 3, 2, W, H, W * 3, 0, 0, 300, 300, .16, .16, .16, .16,
                                  0, 0, 0, &status),
              -4003);
    EXPECT_EQ(status, -1007);
}

/* The three page entries dump every argument, one line each, and their
 * status at level 2, as the other entries of the engine do. */
TEST(CornerFill, ThePageEntriesLogTheirArgumentsAtTheEntryLevel) {
    const bool all[4] = {true, true, true, true};
    const std::vector<uint8_t> card = Card(all);
    const int W = 1011, H = 639;
    vexo_test::TempDir dir;
    imva::SetDebugMode(2, dir.path().c_str());
    long status = 7, count = 7;
    uint8_t* dst = nullptr;
    EXPECT_EQ(imva::cdcFillCorner(1, 0, card.data(), &dst, 24, 1, 1, W, H, W * 3, 0, 0, 300, 300, .16, .16, .16, .16,
                                  10, 20, 30, &status),
              0);
    imva::FreeMemoryBlock(dst);
    dst = nullptr;
    EXPECT_EQ(imva::cdcEdgeClean(0, 0, card.data(), &dst, 24, 1, 1, W, H, W * 3, 0, 0, 300, 300, nullptr, 0, .1, .1,
                                 .1, .1, &status),
              0);
    imva::FreeMemoryBlock(dst);
    dst = nullptr;
    imva::cdcFillBadPixel(0, 0, card.data(), &dst, 24, 1, 1, W, H, W * 3, 0, 0, 300, 300, &count, &status);
    imva::FreeMemoryBlock(dst);
    imva::SetDebugMode(0, "");
    const std::string log = vexo_test::ReadFile(dir.file("DebugLog.Log"));
    for (const char* line :
         {"cdcFillCorner In: lType=1\n", "cdcFillCorner In: byFillR=10\n", "cdcFillCorner In: byFillG=20\n",
          "cdcFillCorner In: byFillB=30\n", "cdcFillCorner In: plStatus=0x", "cdcFillCorner Out: *plStatus=0\n",
          "cdcEdgeClean In: lDoStrongDetect=0\n", "cdcEdgeClean In: plStatus=0x", "cdcEdgeClean Out: *plStatus=",
          "cdcFillBadPixel_2D In: pSrc2D=0x", "cdcFillBadPixel_2D In: plBadPixelsCount=0x",
          "cdcFillBadPixel_2D In: plStatus=0x", "cdcFillBadPixel_2D Out: plBadPixelsCount[0]="})
        EXPECT_NE(log.find(line), std::string::npos) << line;
}

/* Generated cards with rounded and cut corners on a dark backing, cropped
 * to the card: every corner is filled, within a pixel of the outline. */
TEST(CornerFill, GeneratedCardsHaveTheirCornersFilled) {
    struct Case {
        double radius;
        bool cut;
        long type;
    } cases[] = {{0.12, false, 1}, {0.12, false, 0}, {0.10, true, 2}, {0.10, true, 0}};
    for (const Case& c : cases) {
        scangen::PageSpec s;
        s.dpi = 300;
        s.docWidth = s.scanWidth = 3.37, s.docHeight = s.scanHeight = 2.13;
        s.centreX = 3.37 / 2, s.centreY = 2.13 / 2;
        s.backing = scangen::Backing::Dark;
        s.cornerRadius = c.radius, s.cornerCut = c.cut;
        const scangen::Page page = scangen::Render(s);
        uint8_t* dst = nullptr;
        long status = 7;
        ASSERT_EQ(imva::cdcFillCorner(c.type, 0, page.pixels.data(), &dst, 24, 1, 1, page.width, page.height,
                                      page.stride, 0, 0, 300, 300, 0.16, 0.16, 0.16, 0.16, 255, 0, 255, &status),
                  0);
        EXPECT_EQ(status, 0);
        int left = 0, painted = 0;
        for (int y = 0; y < page.height; ++y)
            for (int x = 0; x < page.width; ++x) {
                const double d = scangen::DocDistance(s, (x + 0.5) / 300, (y + 0.5) / 300) * 300;
                const uint8_t* px = dst + size_t(y) * page.stride + size_t(x) * 3;
                const bool magenta = px[0] == 255 && px[1] == 0 && px[2] == 255;
                if (d < -1.5) left += !magenta;       /* backing outside the outline */
                if (d > 2.5) painted += magenta;      /* paper inside it */
            }
        EXPECT_EQ(left, 0) << c.radius << (c.cut ? " cut" : " round") << ", type " << c.type;
        EXPECT_EQ(painted, 0) << c.radius << (c.cut ? " cut" : " round") << ", type " << c.type;
        imva::FreeMemoryBlock(dst);
    }
}

}  // namespace
