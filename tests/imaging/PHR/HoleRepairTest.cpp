/* Punch-hole repair against a small independent reference of the
 * inverse-distance fill (neighbours found by scanning, shapes by plain
 * geometry), the agreement cases, and the repair entry's refusals. */
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "core/ImvaMemory.h"
#include "PHR/PHRHoleRepair.h"
#include "PHR/PHRMain.h"

namespace {

using namespace imva;

enum Kind { kCircle, kSquare, kDouble, kEllipse };

struct Hole {
    Kind kind;
    int l, t, r, b;          /* the hole's box */
    int l2, t2, r2, b2;      /* second hole of a double punch */
};

bool InCircle(double x, double y, int l, int t, int r, int b, double d) {
    const double cx = (l + r) / 2.0, cy = (t + b) / 2.0;
    return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= d * d / 4;
}

bool Inside(const Hole& h, int x, int y) {
    switch (h.kind) {
        case kCircle: return InCircle(x, y, h.l, h.t, h.r, h.b, h.r - h.l + 1);
        case kSquare: return x >= h.l && x <= h.r && y >= h.t && y <= h.b;
        case kDouble:
            return InCircle(x, y, h.l, h.t, h.r, h.b, h.r - h.l + 1) ||
                   InCircle(x, y, h.l2, h.t2, h.r2, h.b2, h.r2 - h.l2 + 1);
        case kEllipse: {
            const int w = h.r - h.l + 1, hh = h.b - h.t + 1;
            if (w < hh) { /* upright stadium: half-discs of diameter w at top and bottom */
                const int k = (w + 1) / 2;
                return (y >= h.t + k && y <= h.b - k && x >= h.l && x <= h.r) ||
                       InCircle(x, y, h.l, h.t, h.r, h.t + w - 1, w) || InCircle(x, y, h.l, h.b - w + 1, h.r, h.b, w);
            }
            const int k = (hh + 1) / 2;
            return (x >= h.l + k && x <= h.r - k && y >= h.t && y <= h.b) ||
                   InCircle(x, y, h.l, h.t, h.l + hh - 1, h.b, hh) || InCircle(x, y, h.r - hh + 1, h.t, h.r, h.b, hh);
        }
    }
    return false;
}

struct Page {
    int w, h, mode, bpp, first, channels;
    std::vector<uint8_t> px;
    uint8_t* at(int x, int y) { return px.data() + (size_t(y) * w + x) * bpp + first; }
};

/* The reference fill of one hole pixel from neighbour values and distances. */
void Fill(uint8_t* out, int channels, const int d[4], uint8_t v[4][3], const uint8_t bg[3]) {
    bool use[4] = {};
    bool pair = false;
    for (int a = 0; a < 4; ++a)
        for (int b = a + 1; b < 4; ++b) {
            if (!d[a] || !d[b]) continue;
            bool ok = true;
            for (int c = 0; c < channels; ++c) ok = ok && std::abs(v[a][c] - v[b][c]) <= 19;
            if (ok) use[a] = use[b] = pair = true;
        }
    if (!pair)
        for (int k = 0; k < 4; ++k) use[k] = d[k] > 0;
    std::vector<int> s;
    for (int k = 0; k < 4; ++k)
        if (use[k]) s.push_back(k);
    for (int c = 0; c < channels; ++c) {
        if (s.empty()) {
            out[c] = bg[c];
        } else if (s.size() == 1) {
            out[c] = v[s[0]][c];
        } else {
            /* weight of a direction: the product of the other directions' distances */
            uint64_t w[4] = {}, sum = 0, acc = 0;
            for (size_t i = 0; i < s.size(); ++i) {
                w[i] = 1;
                for (size_t j = 0; j < s.size(); ++j)
                    if (j != i) w[i] *= uint64_t(d[s[j]]);
            }
            if (s.size() == 4) {
                auto big = [&] { return w[0] >= 65536 || w[1] >= 65536 || w[2] >= 65536 || w[3] >= 65536; };
                while (big())
                    for (auto& x : w) x = (x + 1) / 2;
            }
            for (size_t i = 0; i < s.size(); ++i) sum += w[i], acc += w[i] * v[s[i]][c];
            out[c] = uint8_t(acc / (sum ? sum : 1));
        }
    }
}

void Reference(Page& p, const std::vector<Hole>& holes, int n, const uint8_t bg[3]) {
    /* repair order: circles, squares, doubles, ellipses */
    for (Kind kind : {kCircle, kSquare, kDouble, kEllipse})
        for (const Hole& h : holes) {
            if (h.kind != kind) continue;
            int l = h.l, t = h.t, r = h.r, b = h.b;
            if (kind == kDouble) l = std::min(l, h.l2), t = std::min(t, h.t2), r = std::max(r, h.r2), b = std::max(b, h.b2);
            const int x0 = std::max(l - 2, 0), y0 = std::max(t - 2, 0);
            const int x1 = std::min(r + 2, p.w - 1), y1 = std::min(b + 2, p.h - 1);
            if (x1 < x0 || y1 < y0 || x1 - x0 + 1 > n || y1 - y0 + 1 > n) continue;
            auto hole = [&](int x, int y) { return Inside(h, x, y); };
            for (int y = y0; y <= y1; ++y)
                for (int x = x0; x <= x1; ++x) {
                    if (!hole(x, y)) continue;
                    const int dx[4] = {0, 0, -1, 1}, dy[4] = {-1, 1, 0, 0};
                    int d[4] = {};
                    uint8_t v[4][3] = {};
                    for (int k = 0; k < 4; ++k)
                        for (int s = 1;; ++s) {
                            const int xx = x + dx[k] * s, yy = y + dy[k] * s;
                            if (xx < x0 || xx > x1 || yy < y0 || yy > y1) break;
                            if (!hole(xx, yy)) {
                                d[k] = s;
                                for (int c = 0; c < p.channels; ++c) v[k][c] = p.at(xx, yy)[c];
                                break;
                            }
                        }
                    Fill(p.at(x, y), p.channels, d, v, bg);
                }
        }
}

Page RandomPage(int w, int h, int mode, uint32_t seed) {
    Page p{w, h, mode, PHRBytesPerPixel(mode), PHRFirstChannel(mode), mode == 2 ? 1 : 3, {}};
    std::mt19937 rng(seed);
    p.px.resize(size_t(w) * h * p.bpp);
    /* Smooth paper with streaks, so that neighbours both agree and not. */
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < p.bpp; ++c) {
                const bool streak = (x / 5 + y / 7 + c) % 4 == 0;
                p.px[(size_t(y) * w + x) * p.bpp + c] = uint8_t(streak ? rng() % 90 : 200 + rng() % 40);
            }
    return p;
}

std::vector<Hole> RandomHoles(int w, int h, std::mt19937& rng) {
    std::vector<Hole> holes;
    for (int i = 0; i < 12; ++i) {
        const Kind k = Kind(i % 4);
        const int sw = 3 + int(rng() % 12), sh = k == kCircle || k == kDouble ? sw : 3 + int(rng() % 12);
        /* anywhere, including past every border */
        const int l = int(rng() % (w + 10)) - 8, t = int(rng() % (h + 10)) - 8;
        Hole hole{k, l, t, l + sw - 1, t + sh - 1, 0, 0, 0, 0};
        if (k == kDouble) {
            const int s2 = 3 + int(rng() % 10);
            hole.l2 = l + sw + int(rng() % 4), hole.t2 = t + int(rng() % 3);
            hole.r2 = hole.l2 + s2 - 1, hole.b2 = hole.t2 + s2 - 1;
        }
        holes.push_back(hole);
    }
    return holes;
}

TEST(PHRHoleRepair, MatchesTheReferenceFillOnEveryMode) {
    std::mt19937 rng(31);
    const uint8_t bgRGB[3] = {230, 220, 210};
    for (int mode : {2, 4, 8, 16})
        for (int round = 0; round < 6; ++round) {
            SCOPED_TRACE(testing::Message() << "mode " << mode << " round " << round);
            const int w = 20 + int(rng() % 40), h = 20 + int(rng() % 40);
            Page page = RandomPage(w, h, mode, uint32_t(round * 7 + mode));
            const auto holes = RandomHoles(w, h, rng);
            std::vector<PHRHoleBox> c, s, e;
            std::vector<PHRDoubleHoleBox> d;
            for (const Hole& x : holes) {
                const PHRHoleBox b{x.l, x.t, x.r, x.b, 0};
                if (x.kind == kCircle) c.push_back(b);
                if (x.kind == kSquare) s.push_back(b);
                if (x.kind == kEllipse) e.push_back(b);
                if (x.kind == kDouble) d.push_back({x.l, x.t, x.r, x.b, x.l2, x.t2, x.r2, x.b2, 0});
            }
            /* 24 dpi: the work area is 28 pixels, so some boxes are too large. */
            const int res = 24, n = PHRMaskSide(res);
            ASSERT_EQ(n, 28);
            Page expect = page;
            const uint8_t bg[3] = {mode == 2 ? PHRBackgroundGray(230, 220, 210) : bgRGB[0], bgRGB[1], bgRGB[2]};
            Reference(expect, holes, n, bg);
            ASSERT_EQ(PHRHoleRepair(page.px.data(), w, h, res, mode, c.data(), int(c.size()), s.data(), int(s.size()),
                                    d.data(), int(d.size()), e.data(), int(e.size()), PHRColor{230, 220, 210}),
                      0);
            EXPECT_EQ(page.px, expect.px);
        }
}

TEST(PHRHoleRepair, WorkAreaSidesAndFourDirectionMean) {
    const int sides[][2] = {{150, 177}, {200, 236}, {300, 354}, {400, 472}, {600, 708}};
    for (auto& s : sides) EXPECT_EQ(PHRMaskSide(s[0]), s[1]);
    uint8_t out = 0;
    PHRInterpolate4Gray(1, 1, 1, 1, 10, 20, 30, 40, &out);
    EXPECT_EQ(out, 25);
    /* Weights 3*5*7 = 105, 2*5*7 = 70, 2*3*7 = 42, 2*3*5 = 30. */
    PHRInterpolate4Gray(2, 3, 5, 7, 200, 100, 50, 0, &out);
    EXPECT_EQ(out, (200 * 105 + 100 * 70 + 50 * 42) / 247);
    /* Large distances halve all weights until each is below 65536. */
    PHRInterpolate4Gray(100, 100, 100, 1, 0, 0, 0, 255, &out);
    uint64_t w[4] = {10000, 10000, 10000, 1000000};
    while (w[3] >= 65536)
        for (auto& x : w) x = (x + 1) / 2;
    EXPECT_EQ(out, 255 * w[3] / (w[0] + w[1] + w[2] + w[3]));
    /* Halving rounds up: 117260, 2665, 2860, 1804 become 58630, 1333, 1430,
     * 902, and 255 x 58630 / 62295 is just below 240 (with 1332 for the odd
     * 2665 it would be 240 exactly). */
    PHRInterpolate4Gray(1, 44, 41, 65, 255, 0, 0, 0, &out);
    EXPECT_EQ(out, 239);
}

/* A gray page of one value with a square hole of another, repaired alone. */
std::vector<uint8_t> Square(int w, int h, uint8_t paper, int l, int t, int r, int b, uint8_t bgGray) {
    std::vector<uint8_t> px(size_t(w) * h, paper);
    for (int y = std::max(t, 0); y <= std::min(b, h - 1); ++y)
        for (int x = std::max(l, 0); x <= std::min(r, w - 1); ++x) px[size_t(y) * w + x] = 0;
    const PHRHoleBox box{l, t, r, b, 0};
    EXPECT_EQ(PHRHoleRepair(px.data(), w, h, 200, 2, nullptr, 0, &box, 1, nullptr, 0, nullptr, 0,
                            PHRColor{bgGray, bgGray, bgGray}),
              0);
    return px;
}

TEST(PHRHoleRepair, AgreementCasesAndBorders) {
    /* A hole on plain paper becomes paper. */
    for (uint8_t v : Square(30, 30, 240, 10, 10, 18, 18, 0)) ASSERT_EQ(v, 240);
    /* A dark horizontal line through the hole: left and right ends agree,
     * above and below agree; the fill row by row keeps the two apart only
     * by distance, so the line's row takes a mix weighted towards the ends. */
    std::vector<uint8_t> px(30 * 30, 240);
    for (int x = 0; x < 30; ++x) px[15 * 30 + x] = 20;
    std::vector<uint8_t> up = px;
    for (int y = 12; y <= 18; ++y)
        for (int x = 12; x <= 18; ++x) px[y * 30 + x] = 0;
    const PHRHoleBox box{12, 12, 18, 18, 0};
    ASSERT_EQ(PHRHoleRepair(px.data(), 30, 30, 200, 2, nullptr, 0, &box, 1, nullptr, 0, nullptr, 0, {255, 255, 255}), 0);
    /* On the line's row: left and right (dark, 20) agree, up and down (paper) agree. */
    uint8_t mean;
    PHRInterpolate4Gray(4, 4, 1, 7, 240, 240, 20, 20, &mean);
    EXPECT_EQ(px[15 * 30 + 12], mean);
    /* Above the line, next to the left: left 240, right 240, up 240, down = the line 20:
     * the dark value agrees with nothing and is left out. */
    EXPECT_EQ(px[13 * 30 + 12], 240);
    /* A square hole clipped at the left border: its first columns have no
     * left neighbour and fill from up, down and right (all paper). */
    for (uint8_t v : Square(20, 20, 200, -3, 5, 4, 10, 0)) ASSERT_EQ(v, 200);
    /* A hole over the whole page sees nothing: the background colour, not black. */
    for (uint8_t v : Square(6, 6, 100, -5, -5, 12, 12, 180)) ASSERT_EQ(v, 180);
    /* A hole across the page's whole top sees only the paper below it: it
     * takes that one neighbour, not black and not the background colour. */
    for (uint8_t v : Square(20, 20, 200, -5, -5, 24, 3, 0)) ASSERT_EQ(v, 200);
}

TEST(PHRHoleRepair, DoublePunchDrawsEachDiscWithItsOwnDiameter) {
    const int w = 60, h = 30;
    std::vector<uint8_t> px(size_t(w) * h, 250);
    /* first hole 7 wide, second 13 wide: paint both black as real holes. */
    const PHRDoubleHoleBox d{5, 10, 11, 16, 25, 7, 37, 19, 0};
    const Hole hole{kDouble, 5, 10, 11, 16, 25, 7, 37, 19};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (Inside(hole, x, y)) px[size_t(y) * w + x] = 0;
    ASSERT_EQ(PHRHoleRepair(px.data(), w, h, 200, 2, nullptr, 0, nullptr, 0, &d, 1, nullptr, 0, {250, 250, 250}), 0);
    for (uint8_t v : px) ASSERT_EQ(v, 250) << "no rim of the larger hole is left";
}

TEST(PHRHoleRepair, ModesAndPadBytes) {
    const int w = 16, h = 16;
    for (int mode : {1, 8, 16, 32}) {
        std::vector<uint8_t> px(size_t(w) * h * 4);
        for (size_t i = 0; i < px.size(); ++i) px[i] = uint8_t(i % 4 == (mode == 16 ? 0 : 3) ? 0x5A : 200);
        for (int y = 5; y < 10; ++y)
            for (int x = 5; x < 10; ++x)
                for (int c = 0; c < 4; ++c)
                    if (c != (mode == 16 ? 0 : 3)) px[(size_t(y) * w + x) * 4 + c] = 0;
        const auto before = px;
        const PHRHoleBox box{5, 5, 9, 9, 0};
        ASSERT_EQ(PHRHoleRepair(px.data(), w, h, 200, mode, nullptr, 0, &box, 1, nullptr, 0, nullptr, 0, {1, 2, 3}), 0);
        if (mode == 1 || mode == 32) {
            EXPECT_EQ(px, before);
            continue;
        }
        for (size_t i = 0; i < px.size(); ++i)
            ASSERT_EQ(px[i], i % 4 == size_t(mode == 16 ? 0 : 3) ? 0x5A : 200) << mode << " " << i;
    }
}

/* A box list as the detection hands it to a caller. */
PHRHoleBoxList NewList(int squares, int circles, int ellipses, int doubles) {
    PHRHoleBoxList l{};
    l.pSquareHoles = static_cast<int32_t*>(AllocateMemory(nullptr, kPHRListRoom * 16, 0));
    l.pCircleHoles = static_cast<int32_t*>(AllocateMemory(nullptr, kPHRListRoom * 16, 0));
    l.pEllipseHoles = static_cast<int32_t*>(AllocateMemory(nullptr, kPHRListRoom * 16, 0));
    l.pDoublePunchHoles = static_cast<int32_t*>(AllocateMemory(nullptr, kPHRListRoom * 32, 0));
    l.nSquareHoles = squares, l.nCircleHoles = circles, l.nEllipseHoles = ellipses, l.nDoublePunchHoles = doubles;
    return l;
}

void FreeList(PHRHoleBoxList& l) {
    FreeMemoryBlock(l.pSquareHoles);
    FreeMemoryBlock(l.pCircleHoles);
    FreeMemoryBlock(l.pEllipseHoles);
    FreeMemoryBlock(l.pDoublePunchHoles);
}

TEST(PHRRepairMain, RepairsACopyAndReleasesTheArrays) {
    const int w = 80, h = 60;
    std::vector<uint8_t> src(size_t(w) * h * 3, 230);
    for (int y = 20; y < 30; ++y)
        for (int x = 2; x < 12; ++x)
            for (int c = 0; c < 3; ++c) src[(size_t(y) * w + x) * 3 + c] = 10;
    PHRHoleBoxList l = NewList(1, 0, 0, 0);
    const int32_t box[4] = {2, 20, 11, 29};
    memcpy(l.pSquareHoles, box, sizeof box);
    uint8_t* out = nullptr;
    ASSERT_EQ(PHRRepairMain(src.data(), w, h, 200, 4, 255, 255, 255, 150, &l, &out), 0);
    for (size_t i = 0; i < src.size(); ++i) ASSERT_EQ(out[i], 230) << i;
    EXPECT_EQ(src[(25 * w + 5) * 3], 10) << "the source is left alone";
    FreeMemoryBlock(out);
    /* All counts 0: a copy of the source. */
    PHRHoleBoxList empty = NewList(0, 0, 0, 0);
    std::vector<uint8_t> dst(src.size(), 1);
    uint8_t* slot = dst.data();
    ASSERT_EQ(PHRRepairMain(src.data(), w, h, 200, 4, 255, 255, 255, 50, &empty, &slot), 0);
    EXPECT_EQ(dst, src);
}

TEST(PHRRepairMain, RefusalsReleaseNothing) {
    std::vector<uint8_t> src(40 * 40, 200);
    struct Case {
        const char* what;
        int width, height, resolution, mode, square;
        int status;
    };
    const Case cases[] = {
        {"mode 3", 40, 40, 200, 3, 1, -4003},      {"mode 32", 40, 40, 200, 32, 1, -4003},
        {"zero resolution", 40, 40, 0, 2, 1, -4003}, {"384 boxes pass", 40, 40, 200, 2, 384, 0},
        {"385 boxes", 40, 40, 200, 2, 385, -4003}, {"zero width", 0, 40, 200, 2, 1, -4003},
        {"negative height", 40, -1, 200, 2, 1, -4003},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PHRHoleBoxList l = NewList(c.square, 0, 0, 0);
        for (int i = 0; i < kPHRListRoom; ++i) {
            const int32_t b[4] = {i % 40, 0, i % 40, 0};
            memcpy(l.pSquareHoles + 4 * i, b, sizeof b);
        }
        uint8_t* out = nullptr;
        EXPECT_EQ(PHRRepairMain(src.data(), c.width, c.height, uint16_t(c.resolution), uint8_t(c.mode), 255, 255, 255,
                                50, &l, &out),
                  c.status);
        if (c.status != 0) {
            EXPECT_EQ(out, nullptr);
            FreeList(l); /* still the caller's */
        }
        FreeMemoryBlock(out);
    }
    PHRHoleBoxList missing = NewList(0, 0, 0, 0);
    int32_t* circles = missing.pCircleHoles;
    missing.pCircleHoles = nullptr;
    uint8_t* out = nullptr;
    EXPECT_EQ(PHRRepairMain(src.data(), 40, 40, 200, 2, 255, 255, 255, 50, &missing, &out), -4005);
    missing.pCircleHoles = circles;
    FreeList(missing);
}

TEST(PHRRepairMain, AllocationFailureSweep) {
    std::vector<uint8_t> src(50 * 50, 200);
    for (uint64_t nth = 1;; ++nth) {
        PHRHoleBoxList l = NewList(1, 0, 0, 0);
        const int32_t b[4] = {10, 10, 20, 20};
        memcpy(l.pSquareHoles, b, sizeof b);
        uint8_t* out = nullptr;
        SetAllocationFailure(nth);
        const int s = PHRRepairMain(src.data(), 50, 50, 200, 2, 255, 255, 255, 50, &l, &out);
        const uint64_t counted = AllocationsCounted();
        SetAllocationFailure(0);
        if (s == 0) {
            EXPECT_GT(nth, counted) << "success only once every allocation has been had";
            FreeMemoryBlock(out);
            break;
        }
        EXPECT_EQ(s, -4001);
        EXPECT_EQ(out, nullptr);
        FreeList(l);
    }
}

}  // namespace
