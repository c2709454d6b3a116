/* Scalers against OpenCV's remap and resize, bi-level stages against
 * OpenCV's threshold and a slow transcription of the error diffusion. */
#include <opencv2/imgproc.hpp>

#include "StageFunctions.h"
#include "StageRun.h"

using namespace ovrlld;
using namespace ovrlld_test;

namespace {

// All other fields start at zero, so scaling by rate and line art stay off unless a test sets
// them.
CImageProcess_Parameter_Scale Scale(uint32_t sw, uint32_t sh, uint32_t dw, uint32_t dh, bool colour) {
    CImageProcess_Parameter_Scale r = {};
    r.dwSrcWidth = sw;
    r.dwSrcLength = sh;
    r.dwDestWidth = dw;
    r.dwDestLength = dh;
    r.blColor = colour;
    return r;
}

/* OpenCV's bilinear interpolation at the positions the stage samples:
 * x = i * sw / dw, y = k * (sh - 1) / (dh - 1), held at the last sample. */
Bytes RemapLinear(Bytes& src, int sw, int sh, int dw, int dh, int channels) {
    cv::Mat mapX(dh, dw, CV_32F), mapY(dh, dw, CV_32F);
    for (int k = 0; k < dh; ++k)
        for (int i = 0; i < dw; ++i) {
            // The limit matters when enlarging: from 120 to 300 pixels, i = 299 gives 119.6, which
            // is held at 119.
            mapX.at<float>(k, i) = float(std::min(i * double(sw) / dw, double(sw - 1)));
            // The last destination line falls exactly on the last source line. A single line would
            // divide by zero and takes position 0 instead.
            mapY.at<float>(k, i) = float(dh > 1 ? k * double(sh - 1) / (dh - 1) : 0);
        }
    cv::Mat out;
    cv::remap(AsMat(src, sh, sw, channels), out, mapX, mapY, cv::INTER_LINEAR, cv::BORDER_REPLICATE);
    return Flat(out);
}

TEST(ScaleStages, BilinearMatchesOpenCvWholeOrInStrips) {
    struct Case {
        // Shrinking, enlarging, equal size, and a mix that widens while it shortens.
        int sw, sh, dw, dh, channels;
    } const cases[] = {{200, 150, 133, 100, 1}, {120, 90, 300, 200, 3}, {100, 100, 100, 100, 1}, {90, 80, 200, 45, 3}};
    for (const Case& c : cases) {
        Bytes src = SmoothImage(c.sw, c.sh, c.channels, unsigned(c.sw));
        const auto r = Scale(c.sw, c.sh, c.dw, c.dh, c.channels == 3);
        auto chain = OneStage(kStageBiLinearScale, r);
        const Bytes whole = Strip(*chain, src);
        ASSERT_EQ(whole.size(), size_t(c.dw) * c.dh * c.channels);
        // Two levels are allowed for rounding in the two interpolations. The smooth source keeps a
        // tiny shift in position from turning into a large difference.
        EXPECT_LE(MaxDifference(whole, RemapLinear(src, c.sw, c.sh, c.dw, c.dh, c.channels)), 2) << c.sw << "x" << c.sh;
        if (c.sw == c.dw && c.sh == c.dh) EXPECT_EQ(whole, src);
        // The chain has already run a whole image and has to begin again at the first line before
        // the strips.
        chain->Reset();
        // Strips of 7 lines do not divide the image evenly: 150 lines make 21 strips and 3 lines
        // over. Lines interpolated across a strip's edge need source lines from both sides, and
        // the result must still be identical.
        const Bytes strips = StripsOf(*chain, src, size_t(c.sw) * c.channels, 7);
        ASSERT_EQ(strips.size(), whole.size());
        EXPECT_EQ(strips, whole) << c.sw << "x" << c.sh;
    }
}

TEST(ScaleStages, NearestByLengthOrRateAndLineArt) {
    /* Odd destination sizes: no position falls on a half, where rounding rules differ. */
    for (const bool colour : {false, true}) {
        // A half would need 320 * i to equal 63 times an odd number, which is impossible, as one
        // side is even and the other odd. The same holds for 96 to 47.
        const int sw = 160, sh = 96, dw = 63, dh = 47, ch = colour ? 3 : 1;
        Bytes src = RandomBytes(size_t(sw) * sh * ch, 12);
        const auto r = Scale(sw, sh, dw, dh, colour);
        const Bytes out = Strip(*OneStage(kStageNearestScale, r), src);
        cv::Mat mapX(dh, dw, CV_32F), mapY(dh, dw, CV_32F);
        for (int k = 0; k < dh; ++k)
            for (int i = 0; i < dw; ++i) {
                mapX.at<float>(k, i) = i * float(double(sw) / dw);
                mapY.at<float>(k, i) = float(k * (double(sh) / dh));
            }
        cv::Mat expected;
        cv::remap(AsMat(src, sh, sw, ch), expected, mapX, mapY, cv::INTER_NEAREST, cv::BORDER_REPLICATE);
        EXPECT_EQ(out, Flat(expected)) << colour;
    }

    /* By rate 1/2 on a 10-line strip: source lines 0, 2, 4, 6, 8. */
    const int sw = 160;
    // Both lengths are zero, so the output height can come only from the rate and the strip.
    auto rate = Scale(sw, 0, sw, 0, false);
    rate.blYByRate = 1;
    rate.dwYRateFraction[0] = 1;
    rate.dwYRateFraction[1] = 2;
    Bytes ten = RandomBytes(size_t(sw) * 10, 13);
    const Bytes half = Strip(*OneStage(kStageNearestScale, rate), ten);
    ASSERT_EQ(half.size(), size_t(sw) * 5);
    for (int k = 0; k < 5; ++k) EXPECT_TRUE(std::equal(half.begin() + k * sw, half.begin() + (k + 1) * sw, ten.begin() + 2 * k * sw));

    /* Line art: bits mapped as pixels. */
    auto art = Scale(64, 4, 32, 4, false);
    art.blLineart = 1;
    Bytes bits = RandomBytes(8 * 4, 14);
    const Bytes small = Strip(*OneStage(kStageNearestScale, art), bits);
    ASSERT_EQ(small.size(), 4u * 4);
    for (int y = 0; y < 4; ++y)
        for (int i = 0; i < 32; ++i) {
            // Rounds to the nearest pixel: i = 9 gives 18.5, cut to 18. Destination bit 0x40 of
            // byte 1 must then equal source bit 0x20 of byte 2.
            const int x = int(i * 2.0f + 0.5f);
            EXPECT_EQ(bool(small[y * 4 + i / 8] & (0x80 >> (i % 8))), bool(bits[y * 8 + x / 8] & (0x80 >> (x % 8))));
        }

    /* The plain scale-up takes the source pixel below the position. */
    auto up = Scale(40, 30, 100, 75, true);
    Bytes colour = RandomBytes(40 * 30 * 3, 15);
    cv::Mat big;
    // OpenCV's nearest resize rounds down: for i = 4 the position 4 * 40 / 100 = 1.6 takes pixel
    // 1, where rounding would take 2.
    cv::resize(AsMat(colour, 30, 40, 3), big, cv::Size(100, 75), 0, 0, cv::INTER_NEAREST);
    EXPECT_EQ(Strip(*OneStage(kStageHighQualityScaleUp, up), colour), Flat(big));
}

// Walks the pixels through one pointer, so the matrix must be continuous, and a count that is no
// multiple of 8 loses its rest. The first pixel goes to the top bit: pixel 10 sets 0x20 in byte 1.
Bytes PackBits(const cv::Mat& black) {  // 255 = black
    Bytes out(black.total() / 8, 0);
    const uint8_t* p = black.ptr<uint8_t>();
    for (size_t i = 0; i < out.size() * 8; ++i)
        if (p[i]) out[i / 8] |= uint8_t(0x80 >> (i % 8));
    return out;
}

TEST(BiLevelStages, ThresholdAndHalftone) {
    const int w = 64, h = 16;
    Bytes gray = RandomBytes(size_t(w) * h, 16);
    const CImageProcess_Parameter_G8ToLineart art = {uint32_t(w), 128};
    cv::Mat black;
    // The inverted threshold makes values above 128 white and 128 itself black, which the row of
    // 128 and 129 below pins down as 0xAA.
    cv::threshold(AsMat(gray, h, w, 1), black, 128, 255, cv::THRESH_BINARY_INV);
    EXPECT_EQ(Strip(*OneStage(kStageG8ToLineart, art), gray), PackBits(black));
    EXPECT_EQ(Strip(*OneStage(kStageG8ToLineart, art), Bytes{128, 129, 128, 129, 128, 129, 128, 129}), (Bytes{0xAA}));

    // Index 16 is past the last table and must give the same screen as index 0.
    for (const uint8_t index : {0, 3, 16}) {
        CImageProcess_Parameter_G8ToHalftone r = {};
        r.Pixel = uint32_t(w);
        r.bTableIndex = index;
        auto chain = OneStage(kStageG8ToHalftone, r);
        // Strips of 3 lines do not fit the 8-line matrix, so the stage has to carry its matrix row
        // from one strip to the next.
        const Bytes out = StripsOf(*chain, gray, size_t(w), 3);
        cv::Mat matrix(8, 8, CV_8U, const_cast<uint8_t*>(&stages::CImageProcess_HalftoneTable[index < 16 ? index : 0][0]));
        cv::Mat screen;
        cv::repeat(matrix, h / 8, w / 8, screen);
        // A pixel equal to its screen value counts as black.
        cv::Mat halftone = AsMat(gray, h, w, 1) <= screen;
        EXPECT_EQ(out, PackBits(halftone)) << int(index);
    }
    CImageProcess_Parameter_G8ToHalftone custom = {};
    custom.Pixel = 8;
    custom.blCustomHalftoneTable = 1;
    std::memset(custom.bCustomTable, 100, 64);
    EXPECT_EQ(Strip(*OneStage(kStageG8ToHalftone, custom), Bytes{100, 101, 100, 101, 100, 101, 100, 101}), (Bytes{0xAA}));
}

/* The error diffusion's rules, written out slowly. */
Bytes DiffuseSlowly(const Bytes& gray, int w, int h) {
    // Holds the errors of two lines, which swap roles on each line. A pixel's error is stored one
    // cell to the right, so on odd lines cur[0] is the last cell of the line above. The start
    // value counts: with all cells at -1, e is -16 / 16 = -1.
    std::vector<int> rows(size_t(2) * w + 45, -1);
    Bytes out(size_t(w) * h / 8, 0);
    auto dark = [&](int x, int y) { return 255 - gray[size_t(y) * w + x]; };
    for (int y = 0; y < h; ++y) {
        int* cur = rows.data() + (y % 2 ? w : 0);
        const int* prev = rows.data() + (y % 2 ? 0 : w);
        for (int x = 0; x < w; ++x) {
            const bool last = x == w - 1;
            const int yb = y + 1 < h ? y + 1 : y;
            // At the right edge and on the last line, the missing neighbours are replaced by the
            // pixel's own column or line.
            const int d = dark(x, y), r = last ? d : dark(x + 1, y), b = dark(x, yb), br = last ? b : dark(x + 1, yb);
            int e = 0;
            // Errors are added only where the four pixels are nearly flat. A vertical edge of 35
            // sums to 70 and still gets them; one of 36 sums to 72 and does not.
            if (std::abs(d - r) + std::abs(br - b) + std::abs(d - b) + std::abs(br - r) < 71) {
                const int ul = prev[x], u = last ? ul : prev[x + 1], ur = last ? ul : prev[x + 2];
                e = (5 * u + ul + 3 * ur + 7 * cur[x]) / 16;
            }
            const int v = d + e;
            const bool black = v >= 128;
            // What is carried on is the distance to the output: v = 200 turns black and leaves
            // -55, v = 100 stays white and leaves 100. Values outside 0 to 255 leave nothing.
            cur[x + 1] = v >= 256 || v < 0 ? 0 : v >= 128 ? v - 255 : v;
            if (black) out[(size_t(y) * w + x) / 8] |= uint8_t(0x80 >> ((size_t(y) * w + x) % 8));
        }
    }
    return out;
}

TEST(BiLevelStages, ErrorDiffusion) {
    const int w = 48, h = 12;
    const CImageProcess_Parameter_Pixel r = {uint32_t(w)};
    EXPECT_EQ(Strip(*OneStage(kStageG8ToErrorDiffusion, r), Bytes(w * h, 255)), Bytes(w * h / 8, 0));
    EXPECT_EQ(Strip(*OneStage(kStageG8ToErrorDiffusion, r), Bytes(w * h, 0)), Bytes(w * h / 8, 0xFF));
    const Bytes smooth = SmoothImage(w, h, 1, 17);
    EXPECT_EQ(Strip(*OneStage(kStageG8ToErrorDiffusion, r), smooth), DiffuseSlowly(smooth, w, h));
    /* A mid gray comes out about half black. */
    const Bytes mid = Strip(*OneStage(kStageG8ToErrorDiffusion, r), Bytes(w * h, 128));
    int ones = 0;
    for (uint8_t b : mid) ones += __builtin_popcount(b);
    // Of 576 pixels, 288 are expected to be black, give or take 57.
    EXPECT_NEAR(ones, w * h / 2, w * h / 10);
}

}  // namespace
