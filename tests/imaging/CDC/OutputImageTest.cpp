/* The deskewed and cropped output of a strip, pixel by pixel, against a
 * plain transcription of the rendering rule: each output point (X, Y) of the
 * crop box is mapped into the source in 1/2048 pixel (C = cos, S = sin of the
 * negated angle, both times 2048 and cut toward zero), read bilinearly with
 * 7-bit weights from the two rows and columns around it, padded outside the
 * source, and placed in the output by the quarter turn. The cases put points
 * on both sides of every source edge (the last column reads its own value
 * again, a point one column or row past the edge is padding) and run every
 * turn on a box that is not square, through the gray path, the byte-for-byte
 * colour path and the reordering colour path. */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <vector>

#include "CDC/CDCCommon.h"
#include "CDC/CDCReadData.h"

using namespace imva;

namespace {

constexpr int kW = 37, kH = 29;
constexpr uint8_t kPad = 9;

/* A source whose value changes along both axes by different, non-linear
 * steps, so that any error in a weight, a fraction or a row shows. */
uint8_t Source(int x, int y, int channel) { return uint8_t((x * x * 7 + y * 13 + x * y * 3 + channel * 71) % 251); }

struct Case {
    double angle;
    int rotate;
    int x0, y0, w, h; /* crop box in the deskewed plane, and the output size before the turn */
    int srcChannels, srcSeq, dstChannels, dstSeq;
};

/* Expected output pixel value of channel k (of the output's R, G, B order) at
 * output byte position, computed from the rule in floating-free integers, one
 * point at a time. */
struct Oracle {
    const Case& c;
    int C, S;
    explicit Oracle(const Case& cs)
        : c(cs), C(int(std::cos(cs.angle * 0.01745329) * 2048)), S(int(std::sin(-cs.angle * 0.01745329) * 2048)) {}
    /* Source value of colour k (0 red, 1 green, 2 blue) at column x, row y,
     * the last column and row standing for the ones past them. */
    int Read(int x, int y, int k) const {
        x = x >= kW ? kW - 1 : x;
        y = y >= kH ? kH - 1 : y;
        return Source(x, y, k);
    }
    /* -1: padding. */
    int Value(int X, int Y, int k) const {
        const long px = long(X) * C - long(Y) * S, py = long(X) * S + long(Y) * C;
        const long cx = long(std::floor(px / 2048.0)), cy = long(std::floor(py / 2048.0));
        if (cx < 0 || cx >= kW || cy < 0 || cy >= kH) return -1;
        const long fx = long(std::floor(px / 16.0)) - 128 * cx, fy = long(std::floor(py / 16.0)) - 128 * cy;
        const long top = (128 - fx) * Read(int(cx), int(cy), k) + fx * Read(int(cx) + 1, int(cy), k);
        const long bottom = (128 - fx) * Read(int(cx), int(cy) + 1, k) + fx * Read(int(cx) + 1, int(cy) + 1, k);
        return int(((128 - fy) * top + fy * bottom) / 16384);
    }
};

/* Where colour k of a pixel sits for a channel sequence (the engine's table). */
int Position(int channels, int seq, int k) {
    if (channels == 1) return 0;
    static const int table[6][3] = {{0, 1, 2}, {0, 1, 2}, {0, 1, 2}, {2, 1, 0}, {2, 1, 0}, {1, 2, 3}};
    return table[seq][k];
}

void Check(const Case& c) {
    const bool turned = c.rotate == 90 || c.rotate == 270;
    const int outW = turned ? c.h : c.w, outH = turned ? c.w : c.h;
    std::vector<uint8_t> src(size_t(kW) * kH * c.srcChannels);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            for (int k = 0; k < (c.srcChannels == 1 ? 1 : 3); ++k)
                src[(size_t(y) * kW + x) * c.srcChannels + Position(c.srcChannels, c.srcSeq, k)] = Source(x, y, k);
    std::vector<uint8_t*> rows;
    for (int y = 0; y < kH; ++y) rows.push_back(src.data() + size_t(y) * kW * c.srcChannels);
    const int dstStep = outW * c.dstChannels + 3;
    std::vector<uint8_t> dst(size_t(dstStep) * outH, 0xEE);
    CDC_BACKGROUND_INFO bg{};
    CDC_INPUT_INFO in{};
    CDC_INFO info{};
    CDC_DOC_INFO doc{};
    CDC_OUTPUT_INFO out{};
    bg.DoPadColor = 1;
    bg.PaddedColorR = bg.PaddedColorG = bg.PaddedColorB = kPad;
    in.XResolution = in.YResolution = 100;
    info.fScaleX = info.fScaleY = 1.0f;
    out.OutWidth = outW;
    out.OutHeight = outH;
    out.nOutRotate = c.rotate;
    out.dOutAngle[0] = c.angle;
    out.CropPosX_Beg = c.x0;
    out.CropPosX_End = c.x0 + c.w;
    out.CropPosY_Beg = c.y0;
    out.CropPosY_End = c.y0 + c.h;
    uint8_t pad[3];
    int padDoc = -1;
    uint8_t irPad = 0;
    const CdcRender r{rows.data(), dst.data(), c.srcChannels, c.srcSeq, c.dstChannels, c.dstSeq, kW, kH,
                      kW * c.srcChannels, dstStep, pad, &padDoc, nullptr, nullptr, 0, 0, &irPad};
    char what[96];
    snprintf(what, sizeof what, "angle %.1f turn %d box %d,%d %dx%d channels %d/%d seq %d/%d", c.angle, c.rotate,
             c.x0, c.y0, c.w, c.h, c.srcChannels, c.dstChannels, c.srcSeq, c.dstSeq);
    ASSERT_EQ(cdcGetOutputImage(&bg, &in, &info, &doc, &out, r), 1) << what;
    const Oracle o(c);
    int padded = 0, inside = 0;
    for (int v = 0; v < c.h; ++v)
        for (int u = 0; u < c.w; ++u) {
            int col = u, row = v;
            if (c.rotate == 90) col = outW - 1 - v, row = u;
            if (c.rotate == 180) col = outW - 1 - u, row = outH - 1 - v;
            if (c.rotate == 270) col = v, row = outH - 1 - u;
            const uint8_t* p = dst.data() + size_t(row) * dstStep + size_t(col) * c.dstChannels;
            for (int k = 0; k < (c.dstChannels == 1 ? 1 : 3); ++k) {
                const int want = o.Value(c.x0 + u, c.y0 + v, k);
                const int got = p[Position(c.dstChannels, c.dstSeq, k)];
                (want < 0 ? padded : inside) += k == 0;
                ASSERT_EQ(got, want < 0 ? kPad : want) << what << ": point " << u << "," << v << " colour " << k;
            }
            if (c.dstChannels == 4) ASSERT_EQ(p[c.dstSeq == 5 ? 0 : 3], 0) << what;
        }
    /* every case shows both the source and the padding around it */
    EXPECT_GT(padded, 0) << what;
    EXPECT_GT(inside, 0) << what;
}

TEST(OutputImage, EveryPointFollowsTheBilinearRuleAndTheQuarterTurn) {
    const Case cases[] = {
        /* angle 0: points on the source (copied), one column and row past its edges (padding) */
        {0.0, 0, -2, -3, kW + 4, kH + 5, 1, 0, 1, 0},
        {0.0, 90, -2, -3, kW + 4, kH + 5, 1, 0, 1, 0},
        /* turned both ways: fractions in both axes */
        {1.7, 0, -1, -2, kW + 2, kH + 1, 1, 0, 1, 0},
        {-2.3, 0, -3, -1, kW + 3, kH + 4, 1, 0, 1, 0},
        {4.9, 180, -4, -4, kW + 6, kH + 2, 1, 0, 1, 0},
        {-0.6, 270, -1, -1, kW + 2, kH + 3, 1, 0, 1, 0},
        {3.1, 90, 2, -2, kW - 6, kH + 3, 1, 0, 1, 0},
        /* colour, same order in and out (byte for byte) */
        {2.2, 0, -2, -2, kW + 3, kH + 3, 3, 1, 3, 1},
        {-1.4, 270, -2, -1, kW + 3, kH + 2, 3, 1, 3, 1},
        /* colour reordered: RGB in, BGR out; RGB in, four bytes out */
        {-3.6, 90, -3, -2, kW + 5, kH + 3, 3, 1, 3, 3},
        {1.1, 180, -1, -2, kW + 2, kH + 4, 3, 1, 4, 2},
        {0.4, 0, -2, -1, kW + 4, kH + 2, 4, 5, 4, 5},
    };
    for (const Case& c : cases) Check(c);
}

}  // namespace
