/* Colour, gray and YCC stages against OpenCV's conversions and worked values. */
#include <opencv2/imgproc.hpp>

#include "StageRun.h"

using namespace ovrshared;
using namespace ovrshared_test;

namespace {

// Red, green and blue weights of luma; they add up to 1, so white keeps its full value.
constexpr double kY[3] = {0.299, 0.587, 0.114};

// Zeroing the record leaves gamma off and its tables at 0; a test that turns gamma on must fill
// the tables itself.
CImageProcess_Parameter_YCCToC24 YccRecord(uint32_t pixels) {
    CImageProcess_Parameter_YCCToC24 r = {};
    r.Pixel = pixels;
    r.fYCCRPart = kY[0];
    r.fYCCGPart = kY[1];
    r.fYCCBPart = kY[2];
    return r;
}

TEST(ColourStages, DepthDoubling) {
    const CImageProcess_Parameter_Pixel r = {2};
    auto chain = OneStage(kStageG8ToG16, r);
    // Repeating the byte multiplies it by 257, so 7 becomes 0x0707 and 255 reaches the full 65535.
    // It also makes the result the same in either byte order.
    EXPECT_EQ(Strip(*chain, {0, 7, 255}), (Bytes{0, 0, 7, 7, 255, 255}));
    auto colour = OneStage(kStageC24ToC48, r);
    EXPECT_EQ(Strip(*colour, {1, 2, 3}), (Bytes{1, 1, 2, 2, 3, 3}));
}

TEST(ColourStages, ColourToGrayWeighsOrPicksAChannel) {
    const int w = 97, h = 13;
    Bytes rgb = RandomBytes(size_t(w) * h * 3, 1);
    CImageProcess_Parameter_C24ToGray r = {uint32_t(w), 0.212671, 0.71516, 0.072169, 0};
    auto chain = OneStage(kStageC24ToG8, r);
    const Bytes gray = Strip(*chain, rgb);
    cv::Mat expected;
    cv::transform(AsMat(rgb, h, w, 3), expected, cv::Matx13d(r.CofficientR, r.CofficientG, r.CofficientB));
    // OpenCV rounds to the nearest value where the stage truncates, so a difference of 1 is
    // expected.
    EXPECT_LE(MaxDifference(gray, Flat(expected)), 1);

    auto twice = OneStage(kStageC24ToG16, r);
    const Bytes wide = Strip(*twice, rgb);
    ASSERT_EQ(wide.size(), 2 * gray.size());
    for (size_t i = 0; i < gray.size(); ++i) ASSERT_TRUE(wide[2 * i] == gray[i] && wide[2 * i + 1] == gray[i]);

    /* Filters 1 to 3 pick the pixel's first, second or third byte. A filter
     * above 3 names no byte of the pixel (4 would read the next pixel's
     * first byte, and past the strip at its last pixel): it weighs the
     * three channels as filter 0 does. */
    for (const uint8_t filter : {1, 2, 3, 4, 255}) {
        SCOPED_TRACE(int(filter));
        r.ColorFilter = filter;
        // A new chain is built for each filter because the record is copied at set-up; changing r
        // would not reach a chain that already exists.
        const Bytes picked = Strip(*OneStage(kStageC24ToG8, r), rgb);
        ASSERT_EQ(picked.size(), gray.size());
        if (filter > 3) {
            EXPECT_EQ(picked, gray);
            continue;
        }
        for (size_t i = 0; i < picked.size(); ++i) ASSERT_EQ(picked[i], rgb[3 * i + filter - 1u]) << i;
    }
}

TEST(ColourStages, ColourToGrayWorkedValues) {
    /* Weights are the coefficients x 10000 truncated; the weighted sum is
     * divided by 10000, truncating, and its low byte kept. */
    const struct {
        // Several rows sit where a change of rounding would show: 729970 gives 72, while rounding
        // to nearest would give 73. The last row keeps 382 - 256 = 126, so an overflowing sum
        // wraps and is not clamped.
        double r, g, b;
        uint8_t pixel[3];
        uint8_t gray;
    } rows[] = {
        {0.299, 0.587, 0.114, {255, 255, 255}, 255},  // 2550000
        {0.299, 0.587, 0.114, {0, 0, 0}, 0},
        {0.299, 0.587, 0.114, {1, 1, 1}, 1},          // 10000
        {0.299, 0.587, 0.114, {128, 128, 128}, 128},  // 1280000
        {0.299, 0.587, 0.114, {255, 0, 0}, 76},       // 762450
        {0.299, 0.587, 0.114, {0, 255, 0}, 149},      // 1496850
        {0.299, 0.587, 0.114, {0, 0, 255}, 29},       // 290700
        {0.299, 0.587, 0.114, {100, 150, 200}, 140},  // 1407500
        {0.299, 0.587, 0.114, {5, 102, 102}, 72},     // 729970, just under 73 x 10000
        {0.29999, 0.5, 0.2, {255, 255, 255}, 254},    // weights 2999 (from 2999.9) + 5000 + 2000
        {0.5, 0.5, 0.5, {255, 255, 255}, 126},        // 382, low byte
    };
    for (const auto& row : rows) {
        const CImageProcess_Parameter_C24ToGray r = {1, row.r, row.g, row.b, 0};
        const Bytes pixel(row.pixel, row.pixel + 3);
        EXPECT_EQ(Strip(*OneStage(kStageC24ToG8, r), pixel), Bytes{row.gray})
            << row.r << " " << row.g << " " << row.b << " on " << int(row.pixel[0]) << ","
            << int(row.pixel[1]) << "," << int(row.pixel[2]);
        EXPECT_EQ(Strip(*OneStage(kStageC24ToG16, r), pixel), (Bytes{row.gray, row.gray}));
    }
}

TEST(ColourStages, Kv9YccToRgbMatchesOpenCv) {
    const int w = 64, h = 10;
    // Six bytes describe a block of 2 x 2 pixels: four luma values, then two chroma values shared
    // by the block. 64 x 10 pixels make 32 x 5 groups, 960 bytes.
    Bytes groups = RandomBytes(size_t(w / 2) * 6 * (h / 2), 2);
    /* The full-resolution YCrCb picture the groups describe. */
    Bytes ycc(size_t(w) * h * 3);
    for (int pair = 0; pair < h / 2; ++pair)
        for (int g = 0; g < w / 2; ++g) {
            const uint8_t* q = &groups[(size_t(pair) * (w / 2) + g) * 6];
            const int at[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};  // TL, BL, TR, BR as (row, column)
            for (int i = 0; i < 4; ++i) {
                uint8_t* px = &ycc[((size_t(2 * pair + at[i][0]) * w) + 2 * g + at[i][1]) * 3];
                // Luma runs down the left column before the right one, so q[1] belongs to the line
                // below. OpenCV's order is Y, Cr, Cb, which makes q[4] Cr and q[5] Cb.
                px[0] = q[i];
                px[1] = q[4];
                px[2] = q[5];
            }
        }
    auto chain = OneStage(kStageKv9YCCToC24, YccRecord(w));
    const Bytes rgb = Strip(*chain, groups);
    cv::Mat expected;
    cv::cvtColor(AsMat(ycc, h, w, 3), expected, cv::COLOR_YCrCb2RGB);
    // The two conversions use different fixed-point coefficients and rounding, so a small
    // difference is allowed.
    EXPECT_LE(MaxDifference(rgb, Flat(expected)), 2);

    /* Neutral chroma gives gray; the gamma tables map each channel. */
    Bytes neutral = {10, 20, 30, 40, 128, 128};
    // Chroma of 128 adds nothing, so each pixel is its luma three times. The second luma value,
    // 20, is the bottom-left pixel and therefore comes out third, after 30.
    EXPECT_EQ(Strip(*OneStage(kStageKv9YCCToC24, YccRecord(2)), neutral),
              (Bytes{10, 10, 10, 30, 30, 30, 20, 20, 20, 40, 40, 40}));
    auto record = YccRecord(2);
    record.blApplyGamma = 1;
    // Table 1 serves red, 2 green and 3 blue. Only red is inverted, so the first output byte must
    // be 255 - 10 = 245.
    for (int i = 0; i < 256; ++i) record.bGammaTable[1][i] = uint8_t(255 - i);
    for (int i = 0; i < 256; ++i) record.bGammaTable[2][i] = record.bGammaTable[3][i] = uint8_t(i);
    EXPECT_EQ(Strip(*OneStage(kStageKv9YCCToC24, record), neutral)[0], 245);
    // Red comes to about 255 + 1.402 x 127 = 433 and has to be clamped; keeping the low byte would
    // give 177.
    Bytes red = {255, 255, 255, 255, 255, 128};
    EXPECT_EQ(Strip(*OneStage(kStageKv9YCCToC24, YccRecord(2)), red)[0], 255);
}

TEST(ColourStages, RgbToKv9YccRoundTrip) {
    const int w = 40, h = 8;
    /* Colours constant over each 2 x 2 block: the round trip keeps them. */
    Bytes rgb(size_t(w) * h * 3);
    Bytes blocks = RandomBytes(size_t(w / 2) * (h / 2) * 3, 3);
    // Halving the random byte and adding 64 keeps channels within 64 to 191, away from the clamps
    // that would spoil the round trip. The halved coordinates give the four pixels of a block the
    // same colour, so sharing chroma costs nothing.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 3; ++c)
                rgb[(size_t(y) * w + x) * 3 + c] = uint8_t(64 + blocks[((y / 2) * (w / 2) + x / 2) * 3 + c] / 2);
    CImageProcess_Parameter_C24ToKv9YCC r = {uint32_t(w), kY[0], kY[1], kY[2]};
    const Bytes groups = Strip(*OneStage(kStageC24ToKv9YCC, r), rgb);
    // A block of four pixels shrinks from 12 bytes to 6.
    ASSERT_EQ(groups.size(), rgb.size() / 2);
    cv::Mat luma;
    cv::cvtColor(AsMat(rgb, h, w, 3), luma, cv::COLOR_RGB2YCrCb);
    EXPECT_LE(std::abs(int(groups[0]) - int(luma.at<cv::Vec3b>(0, 0)[0])), 1);
    const Bytes back = Strip(*OneStage(kStageKv9YCCToC24, YccRecord(w)), groups);
    EXPECT_LE(MaxDifference(back, rgb), 3);
    /* An odd last line is left out. */
    Bytes odd = rgb;
    // Adds a ninth line, which has no partner to form blocks with; the output must stay at the
    // size for eight.
    odd.resize(rgb.size() + size_t(w) * 3, 100);
    EXPECT_EQ(Strip(*OneStage(kStageC24ToKv9YCC, r), odd).size(), groups.size());
}

TEST(ColourStages, Ycc422ToRgbAndTrueGray) {
    const int w = 50, pairs = 3;
    // A pair of lines takes four rows of w bytes: two of luma, one of Cb and one of Cr. Both lines
    // share the chroma rows, so 200 bytes hold 100 pixels.
    Bytes rows = RandomBytes(size_t(w) * 4 * pairs, 4);
    Bytes ycc(size_t(w) * 2 * pairs * 3);
    for (int pair = 0; pair < pairs; ++pair)
        for (int line = 0; line < 2; ++line)
            for (int k = 0; k < w; ++k) {
                const uint8_t* base = &rows[size_t(pair) * 4 * w];
                uint8_t* px = &ycc[((size_t(pair) * 2 + line) * w + k) * 3];
                px[0] = base[line * w + k];
                // The strip stores Cb before Cr while OpenCV wants Cr first, hence row 3 before
                // row 2.
                px[1] = base[3 * w + k];  // Cr
                px[2] = base[2 * w + k];  // Cb
            }
    const Bytes rgb = Strip(*OneStage(kStageBrakkYCC422ToC24, YccRecord(w)), rows);
    cv::Mat expected;
    cv::cvtColor(AsMat(ycc, 2 * pairs, w, 3), expected, cv::COLOR_YCrCb2RGB);
    EXPECT_LE(MaxDifference(rgb, Flat(expected)), 2);

    CImageProcess_Parameter_YCC422ToTrueGray g = {};
    g.Pixel = uint32_t(w);
    // True gray is the luma itself: the two Y rows of a pair pass through unchanged and the two
    // chroma rows are dropped, halving the size.
    const Bytes gray = Strip(*OneStage(kStageBrakkYCC422ToTrueGray, g), rows);
    ASSERT_EQ(gray.size(), size_t(w) * 2 * pairs);
    for (int pair = 0; pair < pairs; ++pair)
        EXPECT_TRUE(std::equal(gray.begin() + pair * 2 * w, gray.begin() + (pair + 1) * 2 * w,
                               rows.begin() + pair * 4 * w));
    g.blApplyGamma = 1;
    for (int i = 0; i < 256; ++i) g.bTable[i] = uint8_t(i / 2);
    EXPECT_EQ(Strip(*OneStage(kStageBrakkYCC422ToTrueGray, g), rows)[0], rows[0] / 2);
}

TEST(ColourStages, Ycc422ToRgbLookupAtTheEndsOfItsRange) {
    /* Per pixel (Y, Cb, Cr): the lookup index of each colour is
     * (Y x 2000 + chroma terms) / 2000 with the coefficients 2804, -1428,
     * -688, 3544; indices -1, 0, 1 and 254, 255, 256 on either end, plain
     * (clamped) and through the gamma tables (below 0 their first entry,
     * above 255 their last). */
    const struct {
        // Worked through for Y 128, Cb 90, Cr 200, so chroma offsets -38 and 72: red is (256000 +
        // 201888) / 2000 = 228, green (256000 - 102816 + 26144) / 2000 = 89, blue (256000 -
        // 134672) / 2000 = 60. Division truncates towards zero: -2804 / 2000 is index -1, not -2.
        uint8_t y, cb, cr;
        uint8_t plain[3], gamma[3];
    } rows[] = {
        {0, 128, 128, {0, 0, 0}, {255, 0, 165}},          // indices 0, 0, 0
        {1, 128, 128, {1, 1, 1}, {254, 7, 164}},          // 1, 1, 1
        {254, 128, 128, {254, 254, 254}, {1, 242, 91}},   // 254, 254, 254
        {255, 128, 128, {255, 255, 255}, {0, 249, 90}},   // 255, 255, 255
        {0, 128, 127, {0, 0, 0}, {255, 0, 165}},          // -1, 0, 0
        {0, 128, 129, {1, 0, 0}, {254, 0, 165}},          // 1, 0, 0
        {76, 128, 255, {254, 0, 76}, {1, 0, 233}},        // 254, -14, 76
        {77, 128, 255, {255, 0, 77}, {0, 0, 232}},        // 255, -13, 77
        {78, 128, 255, {255, 0, 78}, {0, 0, 235}},        // 256, -12, 78
        {0, 127, 128, {0, 0, 0}, {255, 0, 165}},          // 0, 0, -1
        {0, 129, 128, {0, 0, 1}, {255, 0, 164}},          // 0, 0, 1
        {29, 255, 128, {29, 0, 254}, {226, 0, 91}},       // 29, -14, 254
        {30, 255, 128, {30, 0, 255}, {225, 0, 90}},       // 30, -13, 255
        {31, 255, 128, {31, 0, 255}, {224, 0, 90}},       // 31, -12, 256
        {128, 90, 200, {228, 89, 60}, {27, 111, 153}},    // 228, 89, 60
    };
    const uint32_t n = sizeof rows / sizeof rows[0];
    /* One pair of lines: both Y rows alike, then the Cb and the Cr row. */
    Bytes strip(4 * n);
    for (uint32_t k = 0; k < n; ++k) {
        strip[k] = strip[n + k] = rows[k].y;
        strip[2 * n + k] = rows[k].cb;
        strip[3 * n + k] = rows[k].cr;
    }
    auto gammaRecord = YccRecord(n);
    gammaRecord.blApplyGamma = 1;
    // Three unlike tables make a swapped channel visible. Their first entries are 255, 0 and 165
    // and their last 0, 249 and 90, which are the values expected wherever an index leaves the
    // range.
    for (int v = 0; v < 256; ++v) {
        gammaRecord.bGammaTable[1][v] = uint8_t(255 - v);
        gammaRecord.bGammaTable[2][v] = uint8_t(v * 7);
        gammaRecord.bGammaTable[3][v] = uint8_t(v ^ 0xA5);
    }
    auto plainChain = OneStage(kStageBrakkYCC422ToC24, YccRecord(n));
    auto gammaChain = OneStage(kStageBrakkYCC422ToC24, gammaRecord);
    const Bytes plain = Strip(*plainChain, strip);
    const Bytes mapped = Strip(*gammaChain, strip);
    ASSERT_EQ(plain.size(), 6u * n);
    ASSERT_EQ(mapped.size(), 6u * n);
    // Both output lines must match the same row of the table, since their luma is equal and their
    // chroma shared.
    for (uint32_t k = 0; k < n; ++k)
        for (uint32_t line = 0; line < 2; ++line)
            for (int c = 0; c < 3; ++c) {
                const size_t at = (line * n + k) * 3 + c;
                EXPECT_EQ(plain[at], rows[k].plain[c]) << "pixel " << k << " line " << line << " colour " << c;
                EXPECT_EQ(mapped[at], rows[k].gamma[c]) << "pixel " << k << " line " << line << " colour " << c;
            }
}

}  // namespace
