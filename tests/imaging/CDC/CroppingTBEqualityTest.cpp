/* The top and bottom border sweeps against their first version, kept in
 * reference/: edge maps of a tilted document (up, down, level) with noise
 * dots and gaps in its edges, a band of marks outside the page, the corner
 * trace on and off, the side update with and without the horizontal pass,
 * the pre-check, shadows searched and not, the centre gap, marks inside the
 * page at the end of the 8-row windows and one row past it, and a document
 * edge at the map's first and last rows, so that every window reaches the
 * map's ends. The borders, corners, shadows and statuses must be equal. */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "CDC/CDCCropping.h"
#include "CDC/CDCRecords.h"
#include "reference/CroppingTBReference.h"

namespace {

struct Page {
    int W, H;
    double k;
    int top, bottom; /* document edge rows at the centre */
    int noise;       /* dots per thousand pixels */
    bool band;       /* a row of marks across the page outside the document */
    bool inner;      /* marks inside the page behind the edge's gaps */
};

struct Result {
    int status = 0;
    int found[4] = {}, shadow[4] = {};
    int border[8] = {};
};

std::vector<uint8_t> EdgeMap(const Page& p, unsigned seed) {
    std::mt19937 rng(seed);
    std::vector<uint8_t> map(size_t(p.W) * p.H, 0);
    auto mark = [&](int x, int y) {
        if (x >= 0 && x < p.W && y >= 0 && y < p.H) map[size_t(y) * p.W + x] |= uint8_t(0x40 << (rng() & 1));
    };
    const int left = p.W / 8, right = p.W - p.W / 8;
    for (int x = left; x < right; ++x) {
        const int dy = int(std::lround((x - p.W / 2) * p.k));
        if (rng() % 9 == 0) {
            /* A gap in the edge, with a mark inside the page 6 to 8 rows
             * from it: at, and one row past, the end of an 8-row window. */
            if (p.inner) mark(x, p.top + dy + 6 + x % 3), mark(x, p.bottom + dy - 6 - x % 3);
            continue;
        }
        mark(x, p.top + dy);
        if (rng() % 3 == 0) mark(x, p.top + dy + 1);
        mark(x, p.bottom + dy);
    }
    for (int y = p.top; y <= p.bottom; ++y) {
        const int dx = int(std::lround(-(y - p.H / 2) * p.k));
        mark(left + dx, y);
        mark(right + dx, y);
    }
    if (p.band)
        for (int x = 0; x < p.W; x += 2) mark(x, 3), mark(x, p.H - 4);
    for (int i = 0; i < p.W * p.H * p.noise / 1000; ++i) mark(int(rng() % p.W), int(rng() % p.H));
    return map;
}

}  // namespace

TEST(CroppingTBEquality, EverySweepAsTheFirstVersion) {
    const Page pages[] = {
        {283, 377, 0.03, 40, 330, 2, false, false}, {283, 377, -0.03, 40, 330, 2, false, false},
        {301, 250, 0.0, 0, 249, 1, false, false},   {200, 300, 0.05, 12, 290, 6, true, false},
        {257, 199, -0.01, 30, 170, 25, false, false}, {283, 377, 0.03, 40, 330, 2, false, true},
        {200, 300, -0.05, 12, 290, 6, true, true},
    };
    unsigned seed = 11;
    for (const Page& p : pages) {
        const std::vector<uint8_t> map = EdgeMap(p, seed++);
        std::vector<uint8_t> lum(size_t(p.W) * p.H);
        std::mt19937 rng(seed);
        for (size_t i = 0; i < lum.size(); ++i) lum[i] = uint8_t(200 - int((i / p.W) % 37) + int(rng() % 9));
        std::vector<int> comp(size_t(p.W));
        for (int x = 0; x < p.W; ++x) comp[size_t(x)] = x % 17 == 0 ? 3 : 0;
        for (int bottom = 0; bottom < 2; ++bottom)
            for (int corner = 0; corner < 2; ++corner)
                for (int b = 0; b < 2; ++b)
                    for (int preCheck = 0; preCheck < 2; ++preCheck)
                        for (int noShadow = 0; noShadow < 2; ++noShadow)
                            for (int gap = 0; gap < 2; ++gap) {
                                SCOPED_TRACE(::testing::Message()
                                             << "page " << p.W << "x" << p.H << " k " << p.k << " top " << p.top
                                             << " bottom " << bottom << " corner " << corner << " b " << b
                                             << " pre " << preCheck << " noShadow " << noShadow << " gap " << gap);
                                const double k = std::tan(std::atan(p.k));
                                const imva::CdcCropTB a{0xC0, preCheck, noShadow, 0, corner, b, 1, 0, gap,
                                                        6,    std::cos(std::atan(p.k)), k, 0.05, 0.02,
                                                        comp.data(), 12, p.W + 4, 3, 10, 8, 8, 0, 60, 5, 20, 24,
                                                        200, 8, 8, 2, 5, 4, 9, 5, 15, 4, 6, 4, 10, 18, 16, 40, 3};
                                auto run = [&](bool reference) {
                                    std::vector<uint8_t> edges(map);
                                    imva::CDC_INFO info;
                                    std::memset(&info, 0, sizeof info);
                                    info.nWidth = p.W, info.nHeight = p.H, info.nEdgeStep = p.W;
                                    info.nResolution = 100, info.fScaleY = 3.0f;
                                    info.pEdgeOrigin = edges.data();
                                    info.pSmpImageLum = lum.data(), info.nSmpStep = p.W;
                                    info.nDocPos_Top = p.top, info.nDocPos_Bottom = p.bottom;
                                    info.nDocPos_Left = p.W / 8, info.nDocPos_Right = p.W - p.W / 8;
                                    info.nBorderPos_L_X = p.W / 8, info.nBorderPos_L_Y = p.H / 2;
                                    info.nBorderPos_R_X = p.W - p.W / 8, info.nBorderPos_R_Y = p.H / 2;
                                    info.nBorderPos_T_X = p.W / 2, info.nBorderPos_T_Y = p.top;
                                    Result r;
                                    r.found[1] = r.found[2] = b;
                                    if (bottom)
                                        r.status = reference ? imva_reference::cdcCroppingBottom(a, &info, r.found, r.shadow)
                                                             : imva::cdcCroppingBottom(a, &info, r.found, r.shadow);
                                    else
                                        r.status = reference ? imva_reference::cdcCroppingTop(a, &info, r.found, r.shadow)
                                                             : imva::cdcCroppingTop(a, &info, r.found, r.shadow);
                                    const int border[8] = {info.nBorderPos_T_X, info.nBorderPos_L_X,
                                                           info.nBorderPos_R_X, info.nBorderPos_B_X,
                                                           info.nBorderPos_T_Y, info.nBorderPos_L_Y,
                                                           info.nBorderPos_R_Y, info.nBorderPos_B_Y};
                                    std::memcpy(r.border, border, sizeof border);
                                    return r;
                                };
                                const Result want = run(true), got = run(false);
                                ASSERT_EQ(got.status, want.status);
                                for (int i = 0; i < 4; ++i) {
                                    EXPECT_EQ(got.found[i], want.found[i]) << "found " << i;
                                    EXPECT_EQ(got.shadow[i], want.shadow[i]) << "shadow " << i;
                                }
                                for (int i = 0; i < 8; ++i) EXPECT_EQ(got.border[i], want.border[i]) << "border " << i;
                                if (::testing::Test::HasFailure()) return;
                            }
    }
}
