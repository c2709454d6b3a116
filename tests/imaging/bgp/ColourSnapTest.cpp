/* The finishing steps of background processing on small pages: the colour
 * snap against a plain transcription of its decision (every pixel of random
 * pages near random colour lists, gray and colour, hinted or not, inside and
 * at the edge bands, with runs and repeated lines), its worked tolerances,
 * and the removal of the whole background. */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "bgp/BGP.h"

namespace {

using Bytes = std::vector<uint8_t>;


/* The settings of one snap call, as background processing passes them. */
struct SnapSettings {
    float edgeInch = 0.8f;
    int32_t chroma = 6, neutral = 2, seed = 0;
    std::array<int32_t, 3> inner{16, 4, 4}, edge{24, 4, 4};
    int32_t distance = 64, ratioBase = 6;
};

/* A page, its working image, foreground mask and region mask, each with its
 * own size and resolution. The destination starts as a marker page, so that
 * "left alone" and "copied from the source" differ. */
struct SnapScene {
    int32_t spp = 3, seq = 0, w = 0, h = 0, res = 300, yres = 0; /* yres 0: as res */
    Bytes src, dst;
    int32_t workSpp = 3, ww = 0, wh = 0, wres = 300;
    Bytes work;
    int32_t mw = 0, mh = 0, mres = 300;
    Bytes mask;
    int32_t rw = 0, rh = 0, rres = 300;
    Bytes region;
    int32_t count = 0;
    std::vector<BGPColorEntry> list = std::vector<BGPColorEntry>(17);
};

int32_t Snap(SnapScene& s, const SnapSettings& c) {
    return imva::bgpColorSnap(s.count, s.list.data(), 8, s.spp, s.seq, s.src.data(), s.dst.data(), s.w, s.h,
                              s.w * s.spp, s.w * s.spp, s.res, s.yres ? s.yres : s.res, s.work.data(), s.workSpp, 0, s.ww, s.wh,
                              s.ww * s.workSpp, s.wres, s.mask.data(), s.mw, s.mh, s.mw, s.mres, s.region.data(), s.rw,
                              s.rh, s.rw, s.rres, c.edgeInch, c.chroma, c.neutral, c.seed, c.inner.data(),
                              c.edge.data(), c.distance, c.ratioBase);
}

std::vector<int32_t> Positions(int32_t dstRes, int32_t srcRes, int32_t dstLen, int32_t srcLen) {
    std::vector<int32_t> t(size_t(dstLen) + 16);
    EXPECT_EQ(imva::bgpGetPosition(t.data() + 8, dstRes, srcRes, dstLen, srcLen, 8, 12), 1);
    return std::vector<int32_t>(t.begin() + 8, t.end() - 8);
}

int32_t Deviation(int32_t v) { return 100 * v >= 12800 ? ((100 * v) >> 7) - 100 : 100 - 100 * v / 128; }

int32_t Ratio(int32_t c1, int32_t c2) { return c2 == 0 ? 9999 : 100 * c1 / c2; }

bool Within(int32_t v, int32_t lo, int32_t hi) { return v >= lo && v <= hi; }

/* The entry a colour working pixel snaps to (0 for none), step by step as
 * the decision pass reads. */
int32_t ColourChoice(const SnapScene& s, const SnapSettings& c, const uint8_t* rgb, int32_t h, bool edge) {
    const int32_t t = std::max(0, (17 - c.seed) / 3 + c.ratioBase);
    const auto& I = c.inner;
    const auto& E = c.edge;
    const std::array<int32_t, 3> Z{0, 0, 0};
    const auto& T = edge ? E : I;
    const int32_t px[3] = {rgb[0], rgb[1], rgb[2]};
    int32_t lcc[3];
    imva::bgpRGBToLCC(px, lcc);
    const int32_t L = lcc[0], C1 = lcc[1], C2 = lcc[2];
    const int32_t r = Ratio(C1, C2), d1 = Deviation(C1), d2 = Deviation(C2), dr = std::abs(100 - r);
    const int32_t Lm = (c.chroma + c.neutral) / 2;
    int32_t k = 0;
    if (((d1 >= Lm || d2 >= Lm) && dr >= Lm) || (d1 >= c.chroma && d2 >= c.chroma))
        k = 1;
    else if (d1 <= c.neutral && d2 <= c.neutral && dr <= c.neutral)
        k = 2;
    const bool hinted = h > 0;
    int32_t best = hinted ? h : 0;
    int32_t dmax = c.distance + E[1] + E[2], rmax = t + 4;
    if (hinted) dmax = (dmax * 52429) >> 16, rmax = (rmax * 52429) >> 16;
    std::array<int32_t, 3> S = T;
    bool locked = false;
    for (int32_t j = 1; j <= s.count; ++j) {
        const BGPColorEntry& e = s.list[size_t(j)];
        const int32_t dist = std::abs(L - e.LCC[0]) + std::abs(C1 - e.LCC[1]) + std::abs(C2 - e.LCC[2]);
        const int32_t rd = std::abs(r - e.lC1C2Ratio), f = e.lFeatureType;
        auto take = [&](const std::array<int32_t, 3>& sel, bool lock) {
            best = j, dmax = std::min(dmax, dist), rmax = std::min(rmax, rd), S = sel, locked = locked || lock;
        };
        if (f == 1 && k == 1) {
            if (rd <= t && Within(C1, e.LCCRangeL[1], e.LCCRangeH[1]) && Within(C2, e.LCCRangeL[2], e.LCCRangeH[2]) &&
                dist < dmax + I[1])
                take(T, true);
            continue;
        }
        if (f == 2 && k == 2) {
            if (dist < dmax + T[0] && Within(L, e.LCCRangeL[0] - T[0], e.LCCRangeH[0] + T[0])) take(E, true);
            continue;
        }
        if (locked) continue;
        if (k == 0 && f == 0 && rd <= t && dist < dmax) {
            best = j, dmax = dist, rmax = std::min(rmax, rd), S = T;
            continue;
        }
        if (dist < dmax + I[0] && (k == 0 || !hinted || f == 0)) {
            if (rd <= c.neutral && k + f == 2) {
                take(Z, false);
            } else if ((k == f || k == 1) && rd <= rmax) {
                best = j, dmax = std::min(dmax, dist), rmax = rd, S = k == f ? T : Z;
            }
        }
    }
    if (!best) return 0;
    const BGPColorEntry& e = s.list[size_t(best)];
    const bool inside = Within(L, e.LCCRangeL[0] - S[0], e.LCCRangeH[0] + S[0]) &&
                        Within(C1, e.LCCRangeL[1] - S[1], e.LCCRangeH[1] + S[1]) &&
                        Within(C2, e.LCCRangeL[2] - S[2], e.LCCRangeH[2] + S[2]) && std::abs(r - e.lC1C2Ratio) <= t;
    return inside ? best : 0;
}

/* The same for a one-channel page. */
int32_t GrayChoice(const SnapScene& s, const SnapSettings& c, int32_t v, int32_t h, bool edge) {
    const int32_t T0 = edge ? c.edge[0] : c.inner[0];
    int32_t best = h > 0 ? h : 0, dmax = h > 0 ? (c.distance * 52429) >> 16 : c.distance;
    for (int32_t j = 1; j <= s.count; ++j)
        if (std::abs(v - s.list[size_t(j)].LCC[0]) < dmax) best = j, dmax = std::abs(v - s.list[size_t(j)].LCC[0]);
    if (!best) return 0;
    const BGPColorEntry& e = s.list[size_t(best)];
    return Within(v, e.LCCRangeL[0] - T0, e.LCCRangeH[0] + T0) ? best : 0;
}

/* The whole snap, line by line: the decision pass, the run pass and the
 * repeated lines. */
Bytes ExpectedSnap(const SnapScene& s, const SnapSettings& c) {
    Bytes d = s.dst;
    const int32_t yres = s.yres ? s.yres : s.res;
    const auto wc = Positions(s.res, s.wres, s.w, s.ww), wr = Positions(yres, s.wres, s.h, s.wh);
    const auto mc = Positions(s.res, s.mres, s.w, s.mw), mr = Positions(yres, s.mres, s.h, s.mh);
    const auto rc = Positions(s.res, s.rres, s.w, s.rw), rr = Positions(yres, s.rres, s.h, s.rh);
    int32_t seq[4] = {};
    EXPECT_EQ(imva::bgpGetRGBChannelSequence(s.spp, s.seq, seq), 1);
    const int32_t channels = s.spp == 1 ? 1 : 3;
    if (s.spp == 1) seq[0] = 0;
    const int32_t ex = int32_t(float(s.res) * c.edgeInch + 0.5f), ey = int32_t(float(yres) * c.edgeInch + 0.5f);
    auto at = [&](Bytes& b, int32_t x, int32_t y, int32_t ch) -> uint8_t& {
        return b[(size_t(y) * s.w + x) * s.spp + seq[ch]];
    };
    auto copy = [&](int32_t x, int32_t y, int32_t fx, int32_t fy, const Bytes& from) {
        for (int32_t ch = 0; ch < channels; ++ch) at(d, x, y, ch) = from[(size_t(fy) * s.w + fx) * s.spp + seq[ch]];
    };
    std::vector<uint8_t> flags(size_t(s.w));
    for (int32_t y = 0; y < s.h; ++y) {
        auto foreground = [&](int32_t x) { return s.mask[size_t(mr[y]) * s.mw + mc[x]] == 0; };
        if (y > 0 && wr[y] == wr[y - 1]) {
            for (int32_t x = 0; x < s.w; ++x)
                if (foreground(x))
                    copy(x, y, x, y, s.src);
                else if (flags[x] == 255)
                    copy(x, y, x, y - 1, d);
            continue;
        }
        std::fill(flags.begin(), flags.end(), 0);
        const bool edgeLine = y < ey || s.h - y <= ey;
        for (int32_t x = 0; x < s.w; ++x) {
            if (foreground(x)) {
                copy(x, y, x, y, s.src);
                continue;
            }
            if (x > 0 && wc[x] == wc[x - 1]) continue;
            const bool edge = edgeLine || x < ex || s.w - x <= ex;
            const uint8_t* w = &s.work[(size_t(wr[y]) * s.ww + wc[x]) * s.workSpp];
            const int32_t h = int8_t(s.region[size_t(rr[y]) * s.rw + rc[x]]);
            const int32_t j = s.spp == 1 ? GrayChoice(s, c, w[0], h, edge) : ColourChoice(s, c, w, h, edge);
            if (!j) continue;
            flags[x] = 255;
            for (int32_t ch = 0; ch < channels; ++ch) at(d, x, y, ch) = uint8_t(s.list[size_t(j)].RGB[ch]);
        }
        for (int32_t x = 1; x < s.w; ++x)
            if (foreground(x)) {
                copy(x, y, x, y, s.src);
            } else if (wc[x] == wc[x - 1] && flags[x - 1] == 255) {
                flags[x] = 255;
                copy(x, y, x - 1, y, d);
            }
    }
    return d;
}

/* A random colour list: chromatic, neutral and undecided entries around
 * random colours (neutral ones near gray), ranges a few levels wide. */
void RandomList(SnapScene& s, std::mt19937& rng, int32_t count) {
    s.count = count;
    for (int32_t j = 1; j <= count; ++j) {
        BGPColorEntry& e = s.list[size_t(j)];
        std::memset(&e, 0, sizeof e);
        const bool gray = rng() % 3 == 0;
        const int32_t base = 40 + int32_t(rng() % 180);
        for (int ch = 0; ch < 3; ++ch)
            e.RGB[ch] = std::clamp(base + (gray ? int32_t(rng() % 5) - 2 : int32_t(rng() % 121) - 60), 0, 255);
        imva::bgpRGBToLCC(e.RGB, e.LCC);
        for (int ch = 0; ch < 3; ++ch) {
            e.LCCRangeL[ch] = e.LCC[ch] - int32_t(rng() % (ch == 0 ? 14 : 7));
            e.LCCRangeH[ch] = e.LCC[ch] + 1 + int32_t(rng() % (ch == 0 ? 14 : 7));
        }
        e.lUsed = 1;
        e.lIndex = e.lColorIndex = j;
        e.lC1C2Ratio = Ratio(e.LCC[1], e.LCC[2]) + int32_t(rng() % 7) - 3;
        e.lFeatureType = int32_t(rng() % 3);
    }
}

/* Working pixels near the list's colours (and a few anywhere), hints of the
 * listed colours, of none (0, 255) and a foreground of a few pixels. */
SnapScene RandomScene(std::mt19937& rng, int32_t spp, int32_t seq, int32_t w, int32_t h, int32_t res, int32_t wres,
                      int32_t count, int32_t yres = 0) {
    SnapScene s;
    s.spp = spp, s.seq = seq, s.w = w, s.h = h, s.res = res, s.yres = yres;
    RandomList(s, rng, count);
    s.src.resize(size_t(w) * h * spp);
    for (auto& b : s.src) b = uint8_t(rng());
    s.dst.assign(s.src.size(), 0);
    for (size_t i = 0; i < s.dst.size(); ++i) s.dst[i] = uint8_t(s.src[i] ^ 0x5A);
    s.wres = wres, s.ww = w * wres / res, s.wh = h * wres / (yres ? yres : res);
    s.workSpp = spp == 1 ? 1 : 3;
    s.work.resize(size_t(s.ww) * s.wh * s.workSpp);
    const int32_t noise = 1 + int32_t(rng() % 10);
    for (size_t p = 0; p < size_t(s.ww) * s.wh; ++p) {
        const BGPColorEntry& e = s.list[1 + rng() % count];
        for (int32_t ch = 0; ch < s.workSpp; ++ch) {
            const int32_t v = rng() % 12 == 0 ? int32_t(rng() % 256)
                                              : e.RGB[ch] + int32_t(rng() % (2 * noise + 1)) - noise;
            s.work[p * s.workSpp + ch] = uint8_t(std::clamp(v, 0, 255));
        }
        if (spp != 1 && rng() % 4 == 0) /* near gray */
            s.work[p * 3 + 1] = s.work[p * 3 + 2] = uint8_t(std::clamp(s.work[p * 3] + int32_t(rng() % 3) - 1, 0, 255));
    }
    s.mw = w, s.mh = h, s.mres = res;
    s.mask.resize(size_t(w) * h);
    for (auto& m : s.mask) m = rng() % 10 == 0 ? 0 : 255;
    s.rw = s.ww, s.rh = s.wh, s.rres = wres;
    s.region.resize(size_t(s.rw) * s.rh);
    for (auto& r : s.region) {
        const uint32_t kind = rng() % 3;
        r = kind == 0 ? 0 : kind == 1 ? 255 : uint8_t(1 + rng() % count);
    }
    return s;
}

/* A one-pixel page over a one-pixel working image, in the background and
 * without a hint: source (1, 2, 3), marker destination (9, 9, 9). */
SnapScene OnePixel(const Bytes& work, int32_t count) {
    SnapScene s;
    s.w = s.h = s.ww = s.wh = s.mw = s.mh = s.rw = s.rh = 1;
    s.src = {1, 2, 3}, s.dst = {9, 9, 9}, s.work = work, s.mask = {255}, s.region = {255};
    s.count = count;
    return s;
}

void ExpectSnapAsDecided(SnapScene s, const SnapSettings& c, const char* what) {
    const Bytes want = ExpectedSnap(s, c);
    ASSERT_EQ(Snap(s, c), 1) << what;
    size_t wrong = 0, first = 0;
    for (size_t i = 0; i < want.size(); ++i)
        if (s.dst[i] != want[i] && wrong++ == 0) first = i;
    EXPECT_EQ(wrong, 0u) << what << ": first at byte " << first;
}

/* How many destination bytes the snap wrote with a listed colour. */
size_t SnappedBytes(const SnapScene& before, const Bytes& after) {
    size_t n = 0;
    for (size_t i = 0; i < after.size(); ++i) n += after[i] != before.dst[i] && after[i] != before.src[i];
    return n;
}

TEST(ColourSnap, EveryPixelAsTheDecisionRulesGiveOnRandomColourPages) {
    /* The pipeline's settings and neighbours of each constant: the seeds give
     * the ratio tolerances 11, 6, 4 and 3; an edge band of 3 pixels puts a
     * good share of the pixels in the edge tolerance. */
    struct Case {
        int32_t seed;
        float edgeInch;
        int32_t distance, chroma, neutral;
        std::array<int32_t, 3> inner, edge;
    } cases[] = {{0, 0.01f, 64, 6, 2, {16, 4, 4}, {24, 4, 4}},  {17, 0.01f, 64, 6, 2, {16, 4, 4}, {24, 4, 4}},
                 {25, 0.8f, 64, 6, 2, {16, 4, 4}, {24, 4, 4}},  {26, 0.01f, 40, 6, 2, {16, 4, 4}, {24, 4, 4}},
                 {16, 0.0f, 64, 8, 3, {16, 4, 4}, {24, 4, 4}},  {5, 0.01f, 20, 6, 2, {16, 4, 4}, {24, 4, 4}},
                 {0, 0.02f, 90, 5, 1, {16, 4, 4}, {24, 4, 4}},  {0, 0.01f, 64, 6, 2, {16, 1, 2}, {24, 6, 5}},
                 {17, 0.0f, 64, 6, 2, {10, 2, 1}, {30, 7, 6}}};
    std::mt19937 rng(2024);
    size_t snapped = 0, total = 0;
    for (const auto& cs : cases)
        for (int round = 0; round < 12; ++round) {
            SnapSettings c;
            c.seed = cs.seed, c.edgeInch = cs.edgeInch, c.distance = cs.distance;
            c.chroma = cs.chroma, c.neutral = cs.neutral, c.inner = cs.inner, c.edge = cs.edge;
            const int32_t spp = round % 3 == 2 ? 4 : 3, seq = int32_t(rng() % (spp == 4 ? 6 : 5));
            SnapScene s = RandomScene(rng, spp, seq, 24, 18, 300, 300, 1 + int32_t(rng() % 5), round % 4 == 3 ? 600 : 0);
            ExpectSnapAsDecided(s, c, "colour");
            SnapScene run = s;
            Snap(run, c);
            snapped += SnappedBytes(s, run.dst), total += s.dst.size();
        }
    /* The pages are near enough to their colours for the rules to matter. */
    EXPECT_GT(snapped * 5, total);
    EXPECT_LT(snapped * 5, total * 4);
}

TEST(ColourSnap, EveryPixelAsTheDecisionRulesGiveOnRandomGrayPages) {
    std::mt19937 rng(77);
    for (int32_t distance : {64, 30, 8})
        for (int round = 0; round < 12; ++round) {
            SnapSettings c;
            c.distance = distance, c.edgeInch = round % 2 ? 0.01f : 0.0f;
            c.inner = {int32_t(rng() % 20), 4, 4}, c.edge = {int32_t(rng() % 30), 4, 4};
            SnapScene s = RandomScene(rng, 1, 0, 24, 18, 300, 300, 1 + int32_t(rng() % 5));
            ExpectSnapAsDecided(s, c, "gray");
        }
}

TEST(ColourSnap, RunsTakeTheirFirstPixelAndRepeatedLinesTheLineAbove) {
    /* A 600-dpi page over a 150-dpi working image: runs of four columns (the
     * first of two) and groups of four lines that share a working line. */
    std::mt19937 rng(9);
    for (int32_t spp : {1, 3})
        for (int round = 0; round < 6; ++round) {
            SnapScene s = RandomScene(rng, spp, 0, 40, 24, 600, 150, 3);
            for (auto& m : s.mask) m = rng() % 6 == 0 ? 0 : 255;
            SnapSettings c;
            c.edgeInch = 0.005f;
            ExpectSnapAsDecided(s, c, spp == 1 ? "gray runs" : "colour runs");
        }
    /* One line by hand: the page's columns lie over working columns 0, 0,
     * 1, 1, 1, 1, 1, 1; the run of column 2 matches, the foreground pixel
     * at 4 stops it, and the repeated line copies what was snapped above
     * (its own foreground from the source). */
    SnapScene s;
    s.spp = 1, s.w = 8, s.h = 2, s.res = 600, s.workSpp = 1, s.ww = 2, s.wh = 1, s.wres = 150;
    s.src = Bytes(16, 10), s.dst = Bytes(16, 99), s.work = {250, 100};
    s.mw = 8, s.mh = 2, s.mres = 600, s.mask = Bytes(16, 255);
    s.mask[4] = s.mask[8 + 2] = 0;
    s.rw = 2, s.rh = 1, s.rres = 150, s.region = {255, 255};
    s.count = 1;
    s.list[1].LCC[0] = 100, s.list[1].LCCRangeL[0] = 98, s.list[1].LCCRangeH[0] = 103, s.list[1].RGB[0] = 77;
    SnapSettings c;
    c.edgeInch = 0;
    ASSERT_EQ(Snap(s, c), 1);
    EXPECT_EQ(s.dst, (Bytes{99, 99, 77, 77, 10, 99, 99, 99, 99, 99, 10, 77, 99, 99, 99, 99}));
}

/* A gray scene of one working pixel per page pixel, all background. */
SnapScene GrayScene(int32_t w, int32_t h, int32_t res, uint8_t level, uint8_t hint) {
    SnapScene s;
    s.spp = 1, s.workSpp = 1, s.w = s.ww = s.mw = s.rw = w, s.h = s.wh = s.mh = s.rh = h;
    s.res = s.wres = s.mres = s.rres = res;
    s.src = Bytes(size_t(w) * h, 1), s.dst = Bytes(size_t(w) * h, 2), s.work = Bytes(size_t(w) * h, level);
    s.mask = Bytes(size_t(w) * h, 255), s.region = Bytes(size_t(w) * h, hint);
    return s;
}

void SetLevel(BGPColorEntry& e, int32_t L, int32_t lo, int32_t hi, int32_t out) {
    e.lIndex = e.lColorIndex = e.lUsed = 1;
    e.LCC[0] = L, e.LCCRangeL[0] = lo, e.LCCRangeH[0] = hi, e.RGB[0] = out;
}

TEST(ColourSnap, GrayDistanceLimitHintAndTolerances) {
    /* Entry 1: level 100, snaps to 77; entry 2: level 250, range 140..255,
     * snaps to 33. Without a hint the distance limit is 64: 37 is entry 1's
     * (distance 63), 36 nobody's. A hint names entry 2 and shortens the limit
     * to 51 (80 %): 150 is still entry 1's, 151 is left to the hint. The
     * entry found is tested against its range widened by the inner
     * tolerance 16: with 98..103, 82 and 119 snap, 81 and 120 do not. */
    const struct {
        uint8_t level, hint;
        int32_t lo, hi;
        uint8_t out;
    } cases[] = {{150, 2, 60, 160, 77}, {151, 2, 60, 160, 33}, {152, 255, 60, 160, 77},
                 {37, 0, 30, 160, 77},  {36, 0, 30, 160, 2},   {119, 0, 98, 103, 77},
                 {120, 0, 98, 103, 2},  {82, 0, 98, 103, 77},  {81, 0, 98, 103, 2}};
    for (const auto& c : cases) {
        SnapScene s = GrayScene(1, 1, 300, c.level, c.hint);
        s.count = 2;
        SetLevel(s.list[1], 100, c.lo, c.hi, 77);
        SetLevel(s.list[2], 250, 140, 255, 33);
        s.list[2].lIndex = s.list[2].lColorIndex = 2;
        SnapSettings set;
        set.edgeInch = 0;
        ASSERT_EQ(Snap(s, set), 1);
        EXPECT_EQ(s.dst[0], c.out) << int(c.level) << " hint " << int(c.hint);
    }
    /* The earlier of two entries at equal distance is tested. */
    SnapScene s = GrayScene(1, 1, 300, 120, 0);
    s.count = 2;
    SetLevel(s.list[1], 110, 100, 121, 50);
    SetLevel(s.list[2], 130, 119, 140, 60);
    SnapSettings set;
    set.edgeInch = 0;
    ASSERT_EQ(Snap(s, set), 1);
    EXPECT_EQ(s.dst[0], 50);
}

/* The region mask names a colour by its number (lIndex); after a colour
 * was taken out of the list the later ones sit one place up. A pixel of
 * level 100 lies 70 and 150 levels from every entry, too far without its
 * hint: its hint 3 names the colour in place 2 (range 95..175, snaps to 77),
 * not the colour in place 3 (colour 4, 245..255, whose range would leave
 * the pixel as it is). */
TEST(ColourSnap, AHintNamesItsColourByNumberAfterTheListMovedUp) {
    SnapScene s = GrayScene(1, 1, 300, 100, 3);
    s.count = 3;
    SetLevel(s.list[1], 30, 20, 40, 11);
    SetLevel(s.list[2], 170, 95, 175, 77);
    SetLevel(s.list[3], 250, 245, 256, 33);
    s.list[2].lIndex = s.list[2].lColorIndex = 3;
    s.list[3].lIndex = s.list[3].lColorIndex = 4;
    SnapSettings set;
    set.edgeInch = 0;
    ASSERT_EQ(Snap(s, set), 1);
    EXPECT_EQ(s.dst[0], 77);
    /* A hint naming no listed colour is no hint. */
    s = GrayScene(1, 1, 300, 100, 2);
    s.count = 3;
    SetLevel(s.list[1], 30, 20, 40, 11);
    SetLevel(s.list[2], 170, 95, 175, 77);
    SetLevel(s.list[3], 250, 245, 256, 33);
    s.list[2].lIndex = s.list[2].lColorIndex = 3;
    s.list[3].lIndex = s.list[3].lColorIndex = 4;
    ASSERT_EQ(Snap(s, set), 1);
    EXPECT_EQ(s.dst[0], 2);
    /* A list longer than 16 colours is read to its end. */
    s = GrayScene(1, 1, 300, 100, 255);
    s.count = 18;
    s.list.resize(19);
    for (int j = 1; j <= 17; ++j) SetLevel(s.list[size_t(j)], 250, 245, 256, 33);
    SetLevel(s.list[18], 100, 90, 110, 77);
    ASSERT_EQ(Snap(s, set), 1);
    EXPECT_EQ(s.dst[0], 77);
}

TEST(ColourSnap, EdgeBandsRoundTheirWidth) {
    /* 0.8 inch at 100 dpi: 80 pixels; 0.805 inch 80.5, rounded to 81; 0.804
     * inch 80. Lines and columns closer to an edge than the band, or that
     * far from the last one, are in it: there a level 124 meets the range
     * 98..103 widened by the edge tolerance 24, inside it misses the range
     * widened by 16. */
    for (const float inch : {0.8f, 0.805f, 0.804f}) {
        const int32_t e = inch == 0.805f ? 81 : 80;
        SnapScene s = GrayScene(200, 300, 100, 124, 255);
        s.count = 1;
        SetLevel(s.list[1], 100, 98, 103, 77);
        SnapSettings set;
        set.edgeInch = inch;
        ASSERT_EQ(Snap(s, set), 1);
        for (int32_t y = 0; y < 300; ++y)
            for (int32_t x = 0; x < 200; ++x) {
                const bool inner = y >= e && 300 - y > e && x >= e && 200 - x > e;
                ASSERT_EQ(s.dst[size_t(y) * 200 + x], inner ? 2 : 77) << inch << ": " << x << "," << y;
            }
    }
}

TEST(ColourSnap, DistanceLimitsOfTheColourDecision) {
    /* A chromatic pixel against a chromatic entry of its own chroma, its L
     * range open: taken while the distance stays below the limit 64 + 4 + 4
     * plus the inner C1 tolerance 4, so up to 75. The pixel (253, 153, 113):
     * L 173, C1 198, C2 113, ratio 175. */
    for (const int32_t entryL : {100, 98, 97}) {
        SnapScene s = OnePixel({253, 153, 113}, 1);
        BGPColorEntry& e = s.list[1];
        e.lIndex = e.lColorIndex = 1, e.lFeatureType = 1, e.lC1C2Ratio = 175;
        e.LCC[0] = entryL, e.LCC[1] = 198, e.LCC[2] = 113;
        e.LCCRangeL[0] = 0, e.LCCRangeH[0] = 255, e.LCCRangeL[1] = 190, e.LCCRangeH[1] = 206;
        e.LCCRangeL[2] = 105, e.LCCRangeH[2] = 121;
        e.RGB[0] = 11, e.RGB[1] = 22, e.RGB[2] = 33;
        SnapSettings set;
        set.edgeInch = 0;
        set.inner = {16, 4, 9}; /* the C2 tolerance does not count here */
        ASSERT_EQ(Snap(s, set), 1);
        EXPECT_EQ(s.dst == (Bytes{11, 22, 33}), 173 - entryL < 76) << "distance " << 173 - entryL;
    }
    /* An undecided pixel (108, 104, 100): L 104, C1 132, C2 128, ratio 103,
     * at distance 10 from two undecided entries: the later one, whose ratio
     * lies 2 off where the earlier's matched, does not replace it. */
    SnapScene s = OnePixel({108, 104, 100}, 2);
    for (int j = 1; j <= 2; ++j) {
        BGPColorEntry& e = s.list[size_t(j)];
        e.lIndex = e.lColorIndex = j, e.lFeatureType = 0, e.lC1C2Ratio = j == 1 ? 103 : 105;
        e.LCC[0] = j == 1 ? 94 : 114, e.LCC[1] = 132, e.LCC[2] = 128;
        e.LCCRangeL[0] = e.LCC[0] - 4, e.LCCRangeH[0] = e.LCC[0] + 6;
        e.LCCRangeL[1] = 130, e.LCCRangeH[1] = 134, e.LCCRangeL[2] = 126, e.LCCRangeH[2] = 130;
        e.RGB[0] = e.RGB[1] = e.RGB[2] = 10 * j;
    }
    SnapSettings set;
    set.edgeInch = 0;
    ASSERT_EQ(Snap(s, set), 1);
    EXPECT_EQ(s.dst, (Bytes{10, 10, 10}));
}

TEST(ColourSnap, RatioToleranceFollowsTheSnapToleranceSeed) {
    /* The pixel (200, 100, 60): L 120, C1 198, C2 113, ratio 175, chromatic;
     * a chromatic entry of its own LCC whose ratio lies d above. The seed
     * gives the ratio tolerance max(0, (17 - seed) / 3 + 6), truncating
     * toward zero: 11, 6, 4 and 3. */
    const struct {
        int32_t seed, d;
        bool snaps;
    } cases[] = {{0, 11, true},  {0, 12, false}, {17, 6, true},  {17, 7, false}, {25, 4, true},
                 {25, 5, false}, {26, 3, true},  {26, 4, false}, {40, 0, true},  {40, 1, false}};
    for (const auto& c : cases) {
        SnapScene s = OnePixel({200, 100, 60}, 1);
        BGPColorEntry& e = s.list[1];
        e.lIndex = e.lColorIndex = 1, e.lFeatureType = 1;
        const int32_t lcc[3] = {120, 198, 113};
        for (int ch = 0; ch < 3; ++ch) e.LCC[ch] = lcc[ch], e.LCCRangeL[ch] = lcc[ch] - 3, e.LCCRangeH[ch] = lcc[ch] + 3;
        e.lC1C2Ratio = 175 + c.d;
        e.RGB[0] = 11, e.RGB[1] = 22, e.RGB[2] = 33;
        SnapSettings set;
        set.seed = c.seed, set.edgeInch = 0;
        ASSERT_EQ(Snap(s, set), 1);
        EXPECT_EQ(s.dst == (Bytes{11, 22, 33}), c.snaps) << c.seed << " " << c.d;
        EXPECT_EQ(s.dst == (Bytes{9, 9, 9}), !c.snaps) << c.seed << " " << c.d;
    }
}

TEST(ColourSnap, ACandidateUpToFourPastTheRatioToleranceStillHoldsTheChoice) {
    /* The chromatic pixel (200, 100, 60) (L 120, C1 198, C2 113, ratio 175,
     * ratio tolerance 11 at seed 0) against two undecided entries: the first
     * of its own LCC with its ratio d off, the second 20 levels lighter with
     * the pixel's ratio. Up to 11 + 4 off, the first is chosen (and, past 11,
     * does not snap), its distance 0 keeping the second out; from 16 on the
     * second is chosen. */
    const struct {
        int32_t d;
        Bytes want;
    } cases[] = {{11, {11, 22, 33}}, {15, {9, 9, 9}}, {16, {44, 55, 66}}};
    for (const auto& c : cases) {
        SnapScene s = OnePixel({200, 100, 60}, 2);
        for (int j = 1; j <= 2; ++j) {
            BGPColorEntry& e = s.list[size_t(j)];
            e.lIndex = e.lColorIndex = j, e.lFeatureType = 0;
            e.LCC[0] = j == 1 ? 120 : 140, e.LCC[1] = 198, e.LCC[2] = 113;
            e.LCCRangeL[0] = 110, e.LCCRangeH[0] = 150, e.LCCRangeL[1] = 195, e.LCCRangeH[1] = 201;
            e.LCCRangeL[2] = 110, e.LCCRangeH[2] = 116;
            e.lC1C2Ratio = j == 1 ? 175 + c.d : 175;
            e.RGB[0] = 11 * j * j, e.RGB[1] = 22 + 33 * (j - 1), e.RGB[2] = 33 * j;
        }
        SnapSettings set;
        set.edgeInch = 0;
        ASSERT_EQ(Snap(s, set), 1);
        EXPECT_EQ(s.dst, c.want) << "ratio " << c.d << " off";
    }
}

TEST(RemoveAllRegion, FillsTheBackgroundAndRestoresTheForegroundInEveryLayout) {
    std::mt19937 rng(3);
    const int32_t fill[3] = {12, 200, 77};
    for (int32_t spp : {1, 3, 4})
        /* Order 5 puts B in a fourth byte; a one-channel page has one order. */
        for (int32_t seq = 0; seq <= (spp == 4 ? 5 : spp == 3 ? 4 : 0); ++seq) {
            /* A page of 300 x 200 dpi over a 100-dpi mask: each mask byte covers 3 x 2 pixels. */
            const int32_t w = 17, h = 11, mw = 6, mh = 6, bpl = w * spp + 3;
            Bytes src(size_t(bpl) * h), dst(src.size());
            for (auto& b : src) b = uint8_t(rng());
            for (auto& b : dst) b = uint8_t(rng());
            Bytes mask(size_t(mw) * mh);
            for (auto& m : mask) m = rng() % 3 == 0 ? 0 : uint8_t(1 + rng() % 255);
            const Bytes before = dst;
            ASSERT_EQ(imva::bgpRemoveAllRegion(fill, 8, spp, seq, src.data(), dst.data(), w, h, bpl, bpl, 300, 200,
                                               mask.data(), mw, mh, mw, 100),
                      1);
            int32_t pos[4] = {};
            imva::bgpGetRGBChannelSequence(spp, seq, pos);
            const int32_t fourth = 6 - pos[0] - pos[1] - pos[2];
            const auto cols = Positions(300, 100, w, mw), rows = Positions(200, 100, h, mh);
            for (int32_t y = 0; y < h; ++y)
                for (int32_t x = 0; x < w; ++x) {
                    const bool fore = mask[size_t(rows[y]) * mw + cols[x]] == 0;
                    const size_t o = size_t(y) * bpl + size_t(x) * spp;
                    for (int32_t ch = 0; ch < std::min(spp, 3); ++ch) {
                        const size_t b = o + (spp == 1 ? 0 : pos[ch]);
                        ASSERT_EQ(dst[b], fore ? src[b] : uint8_t(fill[ch])) << spp << "/" << seq << " " << x << "," << y;
                    }
                    /* The fourth sample of every line is the first line's. */
                    if (spp == 4) ASSERT_EQ(dst[o + fourth], before[size_t(x) * 4 + fourth]) << seq << " " << x << "," << y;
                }
            /* Bytes past the pixels are not written. */
            for (int32_t y = 0; y < h; ++y)
                for (int32_t b = w * spp; b < bpl; ++b) ASSERT_EQ(dst[size_t(y) * bpl + b], before[size_t(y) * bpl + b]);
        }
}

TEST(ColourSnap, EmptyListAndRefusals) {
    std::mt19937 rng(1);
    SnapScene s = RandomScene(rng, 3, 0, 8, 8, 300, 300, 2);
    SnapSettings c;
    const Bytes before = s.dst;
    s.count = 0;
    EXPECT_EQ(Snap(s, c), 1);
    EXPECT_EQ(s.dst, before);
    s.count = 2;
    SnapScene bad = s;
    bad.workSpp = 2;
    EXPECT_EQ(Snap(bad, c), -2);
    bad = s, bad.rres = 0;
    EXPECT_EQ(Snap(bad, c), -2);
    bad = s, bad.mw = 0;
    EXPECT_EQ(Snap(bad, c), -2);
    bad = s, bad.seq = 6;
    EXPECT_EQ(Snap(bad, c), -2);
    EXPECT_EQ(s.dst, before);
    const int32_t fill[3] = {1, 2, 3};
    EXPECT_EQ(imva::bgpRemoveAllRegion(nullptr, 8, 3, 0, s.src.data(), s.dst.data(), 8, 8, 24, 24, 300, 300,
                                       s.mask.data(), 8, 8, 8, 300),
              -2);
    EXPECT_EQ(imva::bgpRemoveAllRegion(fill, 8, 3, 0, s.src.data(), s.dst.data(), 8, 8, 24, 24, 300, 300,
                                       s.mask.data(), 8, 8, 8, 0),
              -2);
}

}  // namespace
