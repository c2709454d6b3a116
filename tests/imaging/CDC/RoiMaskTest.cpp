/* The region-of-interest mask checked against plain readings of its rules:
 * each border line computed from the shift formula, the marking beyond it
 * written as sets of rows and columns, the flood fill as a breadth-first
 * reachability and the shadow step as runs of dark pixels. */
#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <queue>
#include <random>
#include <vector>

#include "CDC/CDCCommon.h"
#include "CDC/CDCCropDeskew.h"
#include "CDC/CDCROIBorders.h"
#include "core/ImvaLifecycle.h"
#include "core/ImvaMemory.h"
#include "TempDir.h"

using namespace imva;

namespace {

constexpr int kPad = 16;
constexpr uint8_t kIn = 255, kOut = 0;

/* An analysis map: edge bytes with 16-pixel zero margins, a mask of its own
 * step (wider than the map, so that writes past a row would show) and a
 * luminance plane. */
struct Map {
    int W, H, es, ms;
    std::vector<uint8_t> edgeBuf, mask, lum;
    Map(int w, int h)
        : W(w), H(h), es(w + 2 * kPad), ms(w + 3), edgeBuf(size_t(es) * (h + 2 * kPad), 0),
          mask(size_t(ms) * h, kIn), lum(size_t(w) * h, 200) {}
    uint8_t* edge() { return edgeBuf.data() + kPad * es + kPad; }
    uint8_t& E(int x, int y) { return edgeBuf[size_t(y + kPad) * es + x + kPad]; }
    uint8_t E(int x, int y) const { return edgeBuf[size_t(y + kPad) * es + x + kPad]; }
    uint8_t& M(int x, int y) { return mask[size_t(y) * ms + x]; }
    uint8_t M(int x, int y) const { return mask[size_t(y) * ms + x]; }
    uint8_t& L(int x, int y) { return lum[size_t(y) * W + x]; }
    /* the edge map without margins, as a caller with a tight map passes it */
    std::vector<uint8_t> Tight() const {
        std::vector<uint8_t> t(size_t(W) * H);
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) t[size_t(y) * W + x] = E(x, y);
        return t;
    }
};

/* ---- the rules, read plainly ---- */

/* offset across a line after j steps along it, from the tangent */
int Shift(int j, double tan) {
    const double e = std::trunc(tan * 4096 + 0.5);
    if (j < 0) return -Shift(-j, tan);
    return int(std::floor((j * e + 2048) / 4096));
}

int Window(double margin, int R) { return std::min(16, int(std::trunc(margin * R + 0.5))); }

struct Rules {
    uint8_t em;
    int n;
    const Map* m;
    bool Edge(int x, int y) const { return (m->E(x, y) & em) != 0; }
    bool Near(int x, int y, bool horizontal) const {
        const int reach = n >= 2 ? n - 1 : 0;
        for (int d = -reach; d <= reach; ++d)
            if (horizontal ? Edge(x + d, y) : Edge(x, y + d)) return true;
        return false;
    }
};

/* The mask after marking beyond the flagged lines, sides in the order top,
 * left, right, bottom; without an edge map when edges is false. */
std::vector<uint8_t> ExpectBorders(const Map& m, std::vector<uint8_t> mask, bool edges, uint8_t em, int n,
                                   const int f[4], const int X[4], const int Y[4], double tan) {
    const int W = m.W, H = m.H;
    const Rules r{em, n, &m};
    auto marked = [&](int x, int y) { return mask[size_t(y) * m.ms + x] == kOut; };
    auto mark = [&](int x, int y) { mask[size_t(y) * m.ms + x] = kOut; };
    if (f[0]) {
        const auto line = [&](int k) { return Y[0] + Shift(k - X[0], tan); };
        if (!edges)
            for (int y = 0; y < std::max(0, std::min(line(0), line(W - 1))) && y < H; ++y)
                for (int x = 0; x < W; ++x) mark(x, y);
        for (int k = 0; k < W; ++k) {
            const int r0 = std::min(H, line(k));
            if (!edges) {
                for (int y = 0; y < r0; ++y) mark(k, y);
                continue;
            }
            int rs = 0;  /* the lowest row at or above the line without an edge near, else 0 */
            for (int y = 1; y <= std::max(r0, 0); ++y)
                if (!r.Near(k, y, true)) rs = y;
            std::vector<bool> pre(size_t(H), false);
            for (int y = 0; y < H; ++y) pre[size_t(y)] = marked(k, y);
            int stop = H - 1;  /* the first unmarked row with an edge near, from rs down */
            for (int y = H - 1; y >= rs; --y)
                if (!pre[size_t(y)] && r.Near(k, y, true)) stop = y;
            for (int y = 0; y <= stop; ++y) mark(k, y);
        }
    }
    if (f[1]) {
        const auto line = [&](int k) { return X[1] - Shift(k - Y[1], tan); };
        if (!edges) {
            const int c0 = std::min(line(0), line(H - 1));
            for (int y = 0; y < H; ++y)
                for (int x = 0; x < std::min(c0, W); ++x) mark(x, y);
        }
        for (int k = 0; k < H; ++k) {
            const int c0 = std::min(W, line(k));
            if (!edges) {
                for (int x = 0; x < c0; ++x) mark(x, k);
                continue;
            }
            int cs = 0;
            for (int x = 1; x <= std::max(c0, 0); ++x)
                if (!r.Near(x, k, false)) cs = x;
            std::vector<bool> pre(size_t(W), false);
            for (int x = 0; x < W; ++x) pre[size_t(x)] = marked(x, k);
            int stop = W - 1;
            for (int x = W - 1; x >= cs; --x)
                if (!pre[size_t(x)] && r.Near(x, k, false)) stop = x;
            for (int x = 0; x <= stop; ++x) mark(x, k);
        }
    }
    if (f[2]) {
        const auto line = [&](int k) { return X[2] - Shift(k - Y[2], tan); };
        if (!edges) {
            const int p0 = std::min(W - 1, std::max(line(0), line(H - 1)));
            for (int y = 0; y < H; ++y)
                for (int x = std::max(p0, 0); x < W; ++x) mark(x, y);
        }
        for (int k = 0; k < H; ++k) {
            const int c0 = std::max(0, line(k));
            if (!edges) {
                for (int x = c0; x < W; ++x) mark(x, k);
                continue;
            }
            int cs = W;  /* the first column at or right of the line without an edge near */
            for (int x = W - 1; x >= std::min(c0, W); --x)
                if (!r.Near(x, k, false)) cs = x;
            std::vector<bool> pre(size_t(W), false);
            for (int x = 0; x < W; ++x) pre[size_t(x)] = marked(x, k) || (cs < W && x >= cs);
            const int from = cs < W ? cs : W - 1;
            int stop = 0;  /* the walk leftward ends on the first unmarked pixel with an edge near */
            for (int x = 0; x <= from; ++x)
                if (!pre[size_t(x)] && r.Near(x, k, false)) stop = x;
            for (int x = stop; x < W; ++x) mark(x, k);
        }
    }
    if (f[3]) {
        const auto line = [&](int k) { return Y[3] + Shift(k - X[3], tan); };
        if (!edges) {
            const int r1 = std::min(H - 1, std::max(line(0), line(W - 1)));
            for (int y = std::max(r1 + 1, 0); y < H; ++y)
                for (int x = 0; x < W; ++x) mark(x, y);
        }
        for (int k = 0; k < W; ++k) {
            const int r0 = std::max(0, line(k));
            if (!edges) {
                for (int y = r0 + 1; y < H; ++y) mark(k, y);
                continue;
            }
            int rs = H;
            for (int y = H - 1; y >= std::min(r0, H); --y)
                if (!r.Near(k, y, true)) rs = y;
            std::vector<bool> pre(size_t(H), false);
            for (int y = 0; y < H; ++y) pre[size_t(y)] = marked(k, y) || (rs < H && y > rs);
            const int from = rs < H ? rs : H - 1;
            int stop = 0;
            for (int y = 0; y <= from; ++y)
                if (!pre[size_t(y)] && r.Near(k, y, true)) stop = y;
            for (int y = stop; y < H; ++y) mark(k, y);
        }
    }
    return mask;
}

/* Everything the outside reaches from its marked non-edge pixels through
 * pixels that are neither edge pixels nor within n - 1 of one. */
std::vector<uint8_t> ExpectFill(const Map& m, std::vector<uint8_t> mask, uint8_t em, int n) {
    const Rules r{em, n, &m};
    auto marked = [&](int x, int y) { return mask[size_t(y) * m.ms + x] == kOut; };
    std::queue<std::pair<int, int>> q;
    for (int y = 0; y < m.H; ++y)
        for (int x = 0; x < m.W; ++x)
            if (marked(x, y) && !r.Edge(x, y)) q.push({x, y});
    while (!q.empty()) {
        const auto [x, y] = q.front();
        q.pop();
        const int nb[4][2] = {{x - 1, y}, {x + 1, y}, {x, y - 1}, {x, y + 1}};
        for (const auto& p : nb) {
            const int u = p[0], v = p[1];
            if (u < 0 || v < 0 || u >= m.W || v >= m.H || marked(u, v) || r.Edge(u, v)) continue;
            if (n >= 2 && (r.Near(u, v, true) || r.Near(u, v, false))) continue;
            mask[size_t(v) * m.ms + u] = kOut;
            q.push({u, v});
        }
    }
    return mask;
}

/* Runs of dark, unmarked pixels of at most len pixels that start beside a
 * dark marked pixel, walking away from it by (dx, dy); all tests on `base`. */
std::vector<uint8_t> ExpectShadow(const Map& m, const std::vector<uint8_t>& base, int thr, const int t[4]) {
    std::vector<uint8_t> out = base;
    auto marked = [&](int x, int y) { return base[size_t(y) * m.ms + x] == kOut; };
    auto dark = [&](int x, int y) { return m.lum[size_t(y) * m.W + x] < thr; };
    auto in = [&](int x, int y) { return x >= 0 && y >= 0 && x < m.W && y < m.H; };
    const int dir[4][2] = {{0, 1}, {1, 0}, {-1, 0}, {0, -1}};  /* top, left, right, bottom */
    for (int s = 0; s < 4; ++s) {
        if (t[s] >= -1) continue;
        const int dx = dir[s][0], dy = dir[s][1], len = -t[s] - 1;
        for (int y = 0; y < m.H; ++y)
            for (int x = 0; x < m.W; ++x) {
                if (!in(x - dx, y - dy) || !marked(x - dx, y - dy) || !dark(x - dx, y - dy)) continue;
                for (int i = 0; i < len; ++i) {
                    const int u = x + i * dx, v = y + i * dy;
                    if (!in(u, v) || marked(u, v) || !dark(u, v)) break;
                    out[size_t(v) * m.ms + u] = kOut;
                }
            }
    }
    return out;
}

/* A tilted document outline with gaps, a few specks inside and out, and
 * bits the edge mask does not take. */
void DrawDocument(Map& m, std::mt19937& rng, double angle, bool gaps) {
    const double a = angle * M_PI / 180, c = std::cos(a), s = std::sin(a);
    const double cx = m.W / 2.0, cy = m.H / 2.0, hw = m.W * 0.33, hh = m.H * 0.33;
    std::uniform_real_distribution<double> unit(0, 1);
    for (double u = -1; u <= 1; u += 0.002) {
        const double pts[4][2] = {{u * hw, -hh}, {u * hw, hh}, {-hw, u * hh}, {hw, u * hh}};
        for (const auto& p : pts) {
            if (gaps && std::fabs(u - 0.3) < 0.04) continue;
            const int x = int(std::lround(cx + p[0] * c + p[1] * s)), y = int(std::lround(cy - p[0] * s + p[1] * c));
            if (x >= 0 && y >= 0 && x < m.W && y < m.H) m.E(x, y) |= 0x80;
        }
    }
    for (int y = 0; y < m.H; ++y)
        for (int x = 0; x < m.W; ++x) {
            const double v = unit(rng);
            if (v < 0.01) m.E(x, y) |= 0x20;
            else if (v < 0.03) m.E(x, y) |= 0x0F;
        }
}

void RandomMarks(Map& m, std::mt19937& rng, double p) {
    std::uniform_real_distribution<double> unit(0, 1);
    for (int y = 0; y < m.H; ++y)
        for (int x = 0; x < m.W; ++x)
            if (unit(rng) < p) m.M(x, y) = kOut;
}

::testing::AssertionResult SameMask(const Map& m, const std::vector<uint8_t>& want) {
    for (int y = 0; y < m.H; ++y)
        for (int x = 0; x < m.W; ++x)
            if (m.M(x, y) != want[size_t(y) * m.ms + x])
                return ::testing::AssertionFailure() << "first difference at (" << x << ", " << y << "): got "
                                                     << int(m.M(x, y)) << ", want " << int(want[size_t(y) * m.ms + x]);
    /* the bytes between rows belong to nobody */
    for (int y = 0; y < m.H; ++y)
        for (int x = m.W; x < m.ms; ++x)
            if (m.M(x, y) != want[size_t(y) * m.ms + x])
                return ::testing::AssertionFailure() << "a byte past row " << y << " was written";
    return ::testing::AssertionSuccess();
}

}  // namespace

TEST(RoiMask, TheShiftFormulaOnHandValues) {
    /* tan 0.25: e = 1024, so one row per four columns, rounded at the half */
    EXPECT_EQ(Shift(1, 0.25), 0);
    EXPECT_EQ(Shift(2, 0.25), 1);
    EXPECT_EQ(Shift(6, 0.25), 2);
    EXPECT_EQ(Shift(-2, 0.25), -1);
    /* a negative tangent: e = trunc(-409.6 + 0.5) = -409; (5 * -409 + 2048) >> 12 = 0, (6 * -409 + 2048) >> 12 = -1 */
    EXPECT_EQ(Shift(5, -0.1), 0);
    EXPECT_EQ(Shift(6, -0.1), -1);
    EXPECT_EQ(Shift(-6, -0.1), 1);
}

TEST(RoiMask, LinesWithoutAnEdgeMapFollowTheShiftFormula) {
    constexpr int W = 120, H = 90;
    struct Case {
        double tan;
        int X[4], Y[4];
    } cases[] = {
        {0.0, {60, 10, 110, 60}, {8, 45, 45, 80}},
        {0.0174, {30, 4, 100, 90}, {12, 20, 70, 77}},
        {-0.0524, {90, 15, 108, 20}, {10, 80, 5, 85}},
        {0.3, {0, 30, 119, 119}, {5, 0, 89, 60}},      /* lines that leave the map at one end */
        {-0.3, {119, 0, 100, 0}, {-4, 89, 0, 95}},     /* lines partly above, left, right and below the map */
        {0.05, {60, -5, 130, 60}, {100, 45, 45, -3}},  /* wholly beyond the map on every side */
        {0.25, {61, 30, 90, 59}, {20, 41, 50, 70}},    /* offsets that fall on exact halves */
        {-0.5, {40, 20, 100, 80}, {40, 30, 60, 50}},
    };
    for (const Case& c : cases)
        for (int flags = 0; flags < 16; ++flags) {
            const int f[4] = {flags & 1, (flags >> 1) & 1, (flags >> 2) & 1, (flags >> 3) & 1};
            Map m(W, H);
            const auto want = ExpectBorders(m, m.mask, false, 0xF0, 0, f, c.X, c.Y, c.tan);
            ASSERT_EQ(1, cdcSetROIBorders(0xF0, kOut, nullptr, 0, m.mask.data(), m.ms, W, H, 100, f, c.X, c.Y,
                                          c.tan, 0.02));
            ASSERT_TRUE(SameMask(m, want)) << "tan " << c.tan << " flags " << flags;
        }
}

TEST(RoiMask, WithAnEdgeMapEveryFlagCombinationFollowsTheBorderRules) {
    constexpr int W = 110, H = 130;
    std::mt19937 rng(17);
    struct Case {
        double angle, margin;
        int R;
    } cases[] = {{0.0, 0.0, 100}, {1.5, 0.02, 100}, {-4.0, 0.05, 100}, {3.0, 0.3, 100}, {-2.0, 0.02, 200},
                 {6.0, 0.01, 100}};
    for (const Case& c : cases) {
        Map base(W, H);
        DrawDocument(base, rng, c.angle, true);
        RandomMarks(base, rng, 0.02);
        const double tan = std::tan(-c.angle * 0.01745329);  /* the box tilts with the document */
        const int X[4] = {W / 2, W / 2 - 40, W / 2 + 40, W / 2}, Y[4] = {H / 2 - 48, H / 2, H / 2, H / 2 + 48};
        const int n = Window(c.margin, c.R);
        const std::vector<uint8_t> tight = base.Tight();
        for (int flags = 0; flags < 16; ++flags) {
            const int f[4] = {flags & 1, (flags >> 1) & 1, (flags >> 2) & 1, (flags >> 3) & 1};
            const auto want = ExpectBorders(base, base.mask, true, 0xF0, n, f, X, Y, tan);
            Map m = base;
            ASSERT_EQ(1, cdcSetROIBorders(0xF0, kOut, m.edge(), m.es, m.mask.data(), m.ms, W, H, c.R, f, X, Y, tan,
                                          c.margin));
            ASSERT_TRUE(SameMask(m, want)) << "angle " << c.angle << " margin " << c.margin << " flags " << flags;
            /* a map without margins is read through a copy with the same result */
            Map t = base;
            ASSERT_EQ(1, cdcSetROIBorders(0xF0, kOut, tight.data(), W, t.mask.data(), t.ms, W, H, c.R, f, X, Y, tan,
                                          c.margin));
            ASSERT_TRUE(SameMask(t, want)) << "tight, angle " << c.angle << " flags " << flags;
        }
    }
    /* the edge mask decides what an edge is: foreground specks and low bits do not stop a 0x80 walk */
    Map only(W, H);
    for (int x = 0; x < W; ++x) only.E(x, 40) = 0x2F;
    const int top[4] = {1, 0, 0, 0}, X[4] = {0, 0, 0, 0}, Y[4] = {10, 0, 0, 0};
    ASSERT_EQ(1, cdcSetROIBorders(0x80, kOut, only.edge(), only.es, only.mask.data(), only.ms, W, H, 100, top, X, Y,
                                  0, 0));
    for (int x = 0; x < W; ++x) ASSERT_EQ(kOut, only.M(x, H - 1)) << x;
}

TEST(RoiMask, TheFloodFillIsTheEdgeFreeReachability) {
    std::mt19937 rng(5);
    for (double margin : {0.0, 0.02, 0.05, 0.16})
        for (int trial = 0; trial < 4; ++trial) {
            Map m(90, 70);
            DrawDocument(m, rng, trial * 2.5 - 4, trial % 2 == 0);
            /* a few walls with doors, so that the walks branch */
            for (int y = 5; y < 65; ++y)
                if (y % 17 != 3) m.E(20 + trial, y) |= 0x40;
            for (int x = 0; x < 90; ++x) m.M(x, 0) = kOut;
            RandomMarks(m, rng, 0.003);
            const int n = Window(margin, 100);
            const auto want = ExpectFill(m, m.mask, 0xF0, n);
            ASSERT_EQ(1, cdcFillROIBorders(0xF0, kOut, nullptr, 0, m.edge(), m.es, m.mask.data(), m.ms, m.W, m.H, 100,
                                           margin, 0, 0, 0, 0, 0, 0));
            ASSERT_TRUE(SameMask(m, want)) << "margin " << margin << " trial " << trial;
        }
    /* a resolution whose stack would pass 32 bits: the fill is the same */
    {
        Map a(50, 40), b(50, 40);
        DrawDocument(a, rng, 1, true);
        for (int x = 0; x < 50; ++x) a.M(x, 0) = kOut;
        b = a;
        ASSERT_EQ(1, cdcFillROIBorders(0xF0, kOut, nullptr, 0, a.edge(), a.es, a.mask.data(), a.ms, 50, 40, 100, 0.0,
                                       0, 0, 0, 0, 0, 0));
        ASSERT_EQ(1, cdcFillROIBorders(0xF0, kOut, nullptr, 0, b.edge(), b.es, b.mask.data(), b.ms, 50, 40, 40000,
                                       0.0, 0, 0, 0, 0, 0, 0));
        EXPECT_TRUE(SameMask(b, a.mask));
    }
    /* a corridor with the outside in its middle: both ways are taken */
    Map c(60, 5);
    for (int x = 0; x < 60; ++x) c.E(x, 1) = c.E(x, 3) = 0x80;
    c.M(30, 2) = kOut;
    ASSERT_EQ(1, cdcFillROIBorders(0xF0, kOut, nullptr, 0, c.edge(), c.es, c.mask.data(), c.ms, 60, 5, 100, 0, 0, 0,
                                   0, 0, 0, 0));
    for (int x = 0; x < 60; ++x) {
        EXPECT_EQ(kOut, c.M(x, 2)) << x;
        EXPECT_EQ(kIn, c.M(x, 1)) << x;  /* edge pixels are never taken */
    }
    /* a marked edge pixel is no seed */
    Map e(20, 20);
    e.E(5, 5) = 0x80;
    e.M(5, 5) = kOut;
    ASSERT_EQ(1, cdcFillROIBorders(0xF0, kOut, nullptr, 0, e.edge(), e.es, e.mask.data(), e.ms, 20, 20, 100, 0, 0, 0,
                                   0, 0, 0, 0));
    EXPECT_EQ(kIn, e.M(6, 5));
}

TEST(RoiMask, AFullStackStillGivesTheWholeReachableArea) {
    /* At 50 dpi the stack holds 10000 positions; a 240 x 200 open area with
     * combs of edges makes the walk snake far deeper than that and leave
     * branches behind it. */
    Map m(240, 200);
    for (int x = 7; x < 240; x += 9)
        for (int y = (x / 9) % 2 ? 0 : 12; y < ((x / 9) % 2 ? 188 : 200); ++y) m.E(x, y) = 0x80;
    for (int y = 30; y < 200; y += 41)
        for (int x = 0; x < 230; ++x)
            if (x % 9 != 3) m.E(x, y) = 0x80;
    m.M(0, 0) = kOut;
    m.M(239, 199) = kOut;
    const auto want = ExpectFill(m, m.mask, 0xF0, 0);
    int reached = 0;
    for (int y = 0; y < m.H; ++y)
        for (int x = 0; x < m.W; ++x) reached += want[size_t(y) * m.ms + x] == kOut;
    ASSERT_GT(reached, 3 * 10000);
    ASSERT_EQ(1, cdcFillROIBorders(0xF0, kOut, nullptr, 0, m.edge(), m.es, m.mask.data(), m.ms, m.W, m.H, 50, 0, 0, 0,
                                   0, 0, 0, 0));
    EXPECT_TRUE(SameMask(m, want));
}

TEST(RoiMask, TheShadowStepTakesDarkRunsBesideTheOutside) {
    std::mt19937 rng(9);
    std::uniform_int_distribution<int> level(0, 79);
    struct Case {
        int thr, t[4];
        int shadowSwitch;
    } cases[] = {
        {40, {-4, 0, 0, 0}, 1},   {40, {0, -3, 0, 0}, 1},   {40, {0, 0, -6, 0}, 1},  {40, {0, 0, 0, -2}, 1},
        {40, {-5, -2, -3, -7}, 1}, {40, {-1, -1, 3, 0}, 1}, {24, {-4, 0, 0, -4}, 1}, {23, {-4, -4, -4, -4}, 1},
        {40, {-4, -4, -4, -4}, 0},
    };
    for (const Case& c : cases) {
        Map m(70, 60);
        /* dark shadow bands along every side and dark specks, the rest light */
        for (int y = 0; y < m.H; ++y)
            for (int x = 0; x < m.W; ++x) {
                const bool band = x < 12 || y < 12 || x >= m.W - 12 || y >= m.H - 12;
                m.L(x, y) = uint8_t(band || level(rng) < 8 ? level(rng) / 2 : 120 + level(rng));
            }
        /* the outside: a frame 4 pixels wide, which the fill widens by one;
         * edges everywhere within keep it there. Marked edge pixels inside
         * seed no fill but start shadow runs. */
        for (int y = 0; y < m.H; ++y)
            for (int x = 0; x < m.W; ++x) {
                if (x < 4 || y < 4 || x >= m.W - 4 || y >= m.H - 4) m.M(x, y) = kOut;
                if (x > 4 && y > 4 && x < m.W - 5 && y < m.H - 5) m.E(x, y) = 0x80;
            }
        RandomMarks(m, rng, 0.01);
        const auto filled = ExpectFill(m, m.mask, 0xF0, 0);
        const bool acts = c.shadowSwitch && c.thr > 23;
        const auto want = acts ? ExpectShadow(m, filled, c.thr, c.t) : filled;
        ASSERT_EQ(1, cdcFillROIBorders(0xF0, kOut, m.lum.data(), m.W, m.edge(), m.es, m.mask.data(), m.ms, m.W, m.H,
                                       100, 0, c.shadowSwitch, c.thr, c.t[0], c.t[1], c.t[2], c.t[3]));
        ASSERT_TRUE(SameMask(m, want)) << "threshold " << c.thr << " shadows " << c.t[0] << c.t[1] << c.t[2] << c.t[3];
        if (acts && c.t[0] == -4 && c.t[3] == 0) {
            /* the band below the top frame gains at most 3 rows */
            int gained = 0;
            for (int y = 4; y < 12; ++y) gained += m.M(30, y) == kOut && filled[size_t(y) * m.ms + 30] != kOut;
            EXPECT_LE(gained, 3);
        }
    }
    /* without a luminance plane the step does not run */
    Map m(30, 30);
    for (int x = 0; x < 30; ++x) {
        m.M(x, 0) = kOut;
        for (int y = 1; y < 30; ++y) m.E(x, y) = 0x80;
    }
    std::fill(m.lum.begin(), m.lum.end(), 0);
    const std::vector<uint8_t> before = m.mask;
    ASSERT_EQ(1, cdcFillROIBorders(0xF0, kOut, nullptr, 0, m.edge(), m.es, m.mask.data(), m.ms, 30, 30, 100, 0, 1, 40,
                                   -5, 0, 0, 0));
    EXPECT_TRUE(SameMask(m, before));
}

TEST(RoiMask, RefusalsLeaveTheMaskAlone) {
    Map m(40, 30);
    std::mt19937 rng(3);
    DrawDocument(m, rng, 2, false);
    const std::vector<uint8_t> before = m.mask;
    const int f[4] = {1, 1, 1, 1}, X[4] = {20, 5, 35, 20}, Y[4] = {4, 15, 15, 26};
    auto set = [&](uint8_t* mask, int ms, int w, int h, int R, const int* ff, const int* xx, const int* yy) {
        return cdcSetROIBorders(0xF0, kOut, m.edge(), m.es, mask, ms, w, h, R, ff, xx, yy, 0.01, 0.02);
    };
    auto fill = [&](const uint8_t* edge, int es, uint8_t* mask, int ms, int w, int h, int R) {
        return cdcFillROIBorders(0xF0, kOut, m.lum.data(), m.W, edge, es, mask, ms, w, h, R, 0.02, 1, 40, -4, -4, -4,
                                 -4);
    };
    uint8_t* mk = m.mask.data();
    EXPECT_EQ(2, set(mk, m.ms, 40, 30, 49, f, X, Y));
    EXPECT_EQ(2, set(nullptr, m.ms, 40, 30, 100, f, X, Y));
    EXPECT_EQ(2, set(mk, 0, 40, 30, 100, f, X, Y));
    EXPECT_EQ(2, set(mk, m.ms, 0, 30, 100, f, X, Y));
    EXPECT_EQ(2, set(mk, m.ms, 40, -1, 100, f, X, Y));
    EXPECT_EQ(-2, set(mk, m.ms, 40, 30, 100, nullptr, X, Y));
    EXPECT_EQ(-2, set(mk, m.ms, 40, 30, 100, f, nullptr, Y));
    EXPECT_EQ(-2, set(mk, m.ms, 40, 30, 100, f, X, nullptr));
    EXPECT_EQ(2, fill(m.edge(), m.es, mk, m.ms, 40, 30, 49));
    EXPECT_EQ(2, fill(m.edge(), m.es, nullptr, m.ms, 40, 30, 100));
    EXPECT_EQ(2, fill(m.edge(), m.es, mk, m.ms, 40, 0, 100));
    EXPECT_EQ(1, fill(nullptr, m.es, mk, m.ms, 40, 30, 100));
    EXPECT_EQ(1, fill(m.edge(), 0, mk, m.ms, 40, 30, 100));
    EXPECT_TRUE(SameMask(m, before));
    /* at 50 dpi the routines run */
    EXPECT_EQ(1, set(mk, m.ms, 40, 30, 50, f, X, Y));
}

TEST(RoiMask, AllocationFailuresFreeWhatWasTakenAndChangeNothing) {
    Map base(60, 50);
    std::mt19937 rng(11);
    DrawDocument(base, rng, -3, true);
    for (int y = 0; y < base.H; ++y)
        for (int x = 0; x < base.W; ++x) base.L(x, y) = uint8_t(y < 10 ? 10 : 150);
    const std::vector<uint8_t> tight = base.Tight();
    const int f[4] = {1, 1, 1, 1}, X[4] = {30, 8, 52, 30}, Y[4] = {6, 25, 25, 44};
    const int shadows[4] = {-4, 0, 0, -3};
    /* how many blocks each routine takes with a map that has no margins */
    Map probe = base;
    SetAllocationFailure(1000);
    ASSERT_EQ(1, cdcSetROIBorders(0xF0, kOut, tight.data(), base.W, probe.mask.data(), probe.ms, base.W, base.H, 100,
                                  f, X, Y, 0.02, 0.02));
    const uint64_t setBlocks = AllocationsCounted();
    SetAllocationFailure(1000);
    ASSERT_EQ(1, cdcFillROIBorders(0xF0, kOut, base.lum.data(), base.W, tight.data(), base.W, probe.mask.data(),
                                   probe.ms, base.W, base.H, 100, 0.02, 1, 40, shadows[0], shadows[1], shadows[2],
                                   shadows[3]));
    const uint64_t fillBlocks = AllocationsCounted();
    SetAllocationFailure(0);
    ASSERT_EQ(setBlocks, 2u);   /* the padded copy and the shift table */
    ASSERT_EQ(fillBlocks, 3u);  /* the padded copy, the stack and the shadow copy */
    for (uint64_t k = 1; k <= setBlocks; ++k) {
        Map m = base;
        SetAllocationFailure(k);
        EXPECT_EQ(-9, cdcSetROIBorders(0xF0, kOut, tight.data(), base.W, m.mask.data(), m.ms, base.W, base.H, 100, f,
                                       X, Y, 0.02, 0.02))
            << k;
        SetAllocationFailure(0);
        EXPECT_TRUE(SameMask(m, base.mask)) << k;
    }
    /* a map whose padded copy would not fit 32 bits is refused before anything is read */
    const uint8_t untouched[1] = {0};
    uint8_t mask[1] = {kIn};
    EXPECT_EQ(-9, cdcSetROIBorders(0xF0, kOut, untouched, 70000, mask, 70000, 70000, 70000, 100, f, X, Y, 0, 0));
    EXPECT_EQ(-9, cdcFillROIBorders(0xF0, kOut, nullptr, 0, untouched, 70000, mask, 70000, 70000, 70000, 100, 0, 0, 0,
                                    0, 0, 0, 0));
    EXPECT_EQ(kIn, mask[0]);
    const auto filled = ExpectFill(base, base.mask, 0xF0, Window(0.02, 100));
    for (uint64_t k = 1; k <= fillBlocks; ++k) {
        Map m = base;
        SetAllocationFailure(k);
        const int r = cdcFillROIBorders(0xF0, kOut, base.lum.data(), base.W, tight.data(), base.W, m.mask.data(),
                                        m.ms, base.W, base.H, 100, 0.02, 1, 40, shadows[0], shadows[1], shadows[2],
                                        shadows[3]);
        SetAllocationFailure(0);
        if (k < fillBlocks) {
            EXPECT_EQ(-9, r) << k;
            EXPECT_TRUE(SameMask(m, base.mask)) << k;
        } else {
            /* without the shadow copy the step is skipped: the fill alone */
            EXPECT_EQ(1, r);
            EXPECT_TRUE(SameMask(m, filled));
        }
    }
}

namespace {

/* The analysis state of a page at 100 dpi on a dark background: a document
 * of 3 x 4 inches tilted by `angle`, its outline edge pixels around
 * foreground, and a mask that is inside everywhere on the map. */
struct DrawnPage {
    static constexpr int W = 400, H = 500, kStep = W + 32;
    static constexpr double kHalfW = 150, kHalfH = 200;
    double c, s;
    std::vector<uint8_t> edge = std::vector<uint8_t>(size_t(kStep) * (H + 32), 0);
    std::vector<uint8_t> lum = std::vector<uint8_t>(size_t(W) * H, 20);
    CDC_INFO info{};
    const int shadowFlags[4] = {1, 1, 1, 1};

    DrawnPage(double angle, int setRoi) : c(std::cos(angle * M_PI / 180)), s(std::sin(angle * M_PI / 180)) {
        uint8_t* origin = edge.data() + 16 * kStep + 16;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                double u, v;
                Doc(x, y, &u, &v);
                const double du = kHalfW - std::fabs(u), dv = kHalfH - std::fabs(v);
                if (du < 0 || dv < 0) continue;
                origin[size_t(y) * kStep + x] = std::min(du, dv) < 1.5 ? 0xE0 : 0x20;
                lum[size_t(y) * W + x] = 200;
            }
        info.pEdge = edge.data();
        info.nEdgeSize = uint32_t(edge.size());
        info.pEdgeOrigin = origin;
        info.nEdgeStep = kStep;
        info.nWidth = W;
        info.nHeight = H;
        info.nResolution = 100;
        info.fScaleX = info.fScaleY = 3.0f;
        info.pSmpImageLum = lum.data();
        info.nSmpStep = W;
        info.nDocPos_Top = 20;
        info.nDocPos_Left = 20;
        info.nDocPos_Right = W - 20;
        info.nDocPos_Bottom = H - 20;
        info.nDoSetROI = setRoi;
        info.pROI = static_cast<uint8_t*>(cdcAllocateMemoryInternal(nullptr, uint32_t(edge.size())));
        std::fill(info.pROI, info.pROI + edge.size(), uint8_t(0));
        info.nROIStep = kStep;
        info.pROIOrigin = info.pROI + 16 * kStep + 16;
        for (int y = 0; y < H; ++y) {
            uint8_t* row = info.pROIOrigin + size_t(y) * kStep;
            std::fill(row, row + W, kIn);
        }
    }
    ~DrawnPage() {
        if (info.pROI) FreeMemoryInternal(info.pROI);
    }
    /* document coordinates of a map pixel, from the centre */
    void Doc(int x, int y, double* u, double* v) const {
        const double dx = x - W / 2.0, dy = y - H / 2.0;
        *u = dx * c - dy * s;
        *v = dx * s + dy * c;
    }
    int Run() {
        const CdcPageFlags p{1, 20, 1, 1, 1, 0, 1, 0, 1, 1, 0, shadowFlags, 0};
        int request = -1;
        return cdcCropDeskew(p, &info, &request, W * 3, 0, H * 3, 0.0);
    }
    uint8_t Mask(int x, int y) const { return info.pROIOrigin[size_t(y) * kStep + x]; }
};

}  // namespace

TEST(RoiMask, TheWholePageSequenceMarksTheBackgroundAroundTheDocumentWhenAsked) {
    for (double angle : {0.0, 2.5, -4.0}) {
        std::vector<uint8_t> masks[2];
        int borders[2][8];
        for (int threads : {1, 8}) {
            omp_set_num_threads(threads);
            DrawnPage page(angle, 1);
            ASSERT_EQ(1, page.Run()) << angle;
            ASSERT_NE(page.info.pROIOrigin, nullptr);
            for (int y = 0; y < DrawnPage::H; ++y)
                for (int x = 0; x < DrawnPage::W; ++x) {
                    double u, v;
                    page.Doc(x, y, &u, &v);
                    const double du = DrawnPage::kHalfW - std::fabs(u), dv = DrawnPage::kHalfH - std::fabs(v);
                    if (std::min(du, dv) > 2) {
                        ASSERT_EQ(kIn, page.Mask(x, y)) << "inside at " << x << "," << y << " angle " << angle;
                    } else if (std::min(du, dv) < -3) {
                        ASSERT_EQ(kOut, page.Mask(x, y)) << "outside at " << x << "," << y << " angle " << angle;
                    }
                }
            const int k = threads == 1 ? 0 : 1;
            masks[k].assign(page.info.pROIOrigin, page.info.pROIOrigin + size_t(DrawnPage::H) * DrawnPage::kStep);
            const CDC_INFO& i = page.info;
            const int b[8] = {i.nBorderPos_T_X, i.nBorderPos_L_X, i.nBorderPos_R_X, i.nBorderPos_B_X,
                              i.nBorderPos_T_Y, i.nBorderPos_L_Y, i.nBorderPos_R_Y, i.nBorderPos_B_Y};
            std::copy(b, b + 8, borders[k]);
        }
        omp_set_num_threads(omp_get_num_procs());
        EXPECT_EQ(masks[0], masks[1]) << angle;
        EXPECT_TRUE(std::equal(borders[0], borders[0] + 8, borders[1])) << angle;
    }
    /* without the switch the mask stays as the preprocessing left it */
    DrawnPage plain(2.5, 0);
    ASSERT_EQ(1, plain.Run());
    for (int y = 0; y < DrawnPage::H; ++y)
        for (int x = 0; x < DrawnPage::W; ++x) ASSERT_EQ(kIn, plain.Mask(x, y)) << x << "," << y;
}

TEST(RoiMask, TheMaskIsDumpedOnlyWhenTheDebugWordAsksForImages) {
    for (bool images : {false, true}) {
        vexo_test::TempDir dumps;
        SetDebugMode(images ? 0x40000005u : 0x00000005u, dumps.path().c_str());
        DrawnPage page(1.0, 1);
        ASSERT_EQ(1, page.Run());
        SetDebugMode(0, "");
        EXPECT_EQ(std::filesystem::exists(dumps.file("ImvaCDC_BorderROI.tif")), images);
    }
}

TEST(RoiMask, TheSequenceLogsEachBorderPointAfterItsSearchAndAtTheEnd) {
    vexo_test::TempDir logs;
    SetDebugMode(0x00000004u, logs.path().c_str());
    DrawnPage page(2.5, 0);
    ASSERT_EQ(1, page.Run());
    SetDebugMode(0, "");
    const std::string log = vexo_test::ReadFile(logs.file("DebugLog.Log"));
    for (const char* line : {"Ing: Cropping-Info->nBorderPos_T_X=", "Ing: Cropping-Info->nBorderPos_T_Y=",
                             "Ing: Cropping-Info->nBorderPos_L_X=", "Ing: Cropping-Info->nBorderPos_L_Y=",
                             "Ing: Cropping-Info->nBorderPos_R_X=", "Ing: Cropping-Info->nBorderPos_R_Y=",
                             "Ing: Cropping-Info->nBorderPos_B_X=", "Ing: Cropping-Info->nBorderPos_B_Y="})
        EXPECT_NE(log.find(line), std::string::npos) << line;
    /* the box as it ends, one line a value */
    const CDC_INFO& i = page.info;
    const std::pair<const char*, int> out[8] = {{"T_X", i.nBorderPos_T_X}, {"T_Y", i.nBorderPos_T_Y},
                                                {"L_X", i.nBorderPos_L_X}, {"L_Y", i.nBorderPos_L_Y},
                                                {"R_X", i.nBorderPos_R_X}, {"R_Y", i.nBorderPos_R_Y},
                                                {"B_X", i.nBorderPos_B_X}, {"B_Y", i.nBorderPos_B_Y}};
    for (const auto& o : out) {
        const std::string line =
            std::string("Out: Cropping-Info->nBorderPos_") + o.first + "=" + std::to_string(o.second) + "\n";
        EXPECT_NE(log.find(line), std::string::npos) << line;
    }
    EXPECT_LT(log.find("Out: Cropping-Info->nBorderPos_B_Y="), log.find("Out: RequestHeightLast="));
}
