/* Scalers against OpenCV's remap and resize, bi-level stages against
 * OpenCV's threshold and a slow transcription of the error diffusion. */
#include <opencv2/imgproc.hpp>

#include "StageFunctions.h"
#include "StageRun.h"

using namespace ovrshared;
using namespace ovrshared_test;

namespace {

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
            mapX.at<float>(k, i) = float(std::min(i * double(sw) / dw, double(sw - 1)));
            mapY.at<float>(k, i) = float(dh > 1 ? k * double(sh - 1) / (dh - 1) : 0);
        }
    cv::Mat out;
    cv::remap(AsMat(src, sh, sw, channels), out, mapX, mapY, cv::INTER_LINEAR, cv::BORDER_REPLICATE);
    return Flat(out);
}

TEST(ScaleStages, BilinearMatchesOpenCvWholeOrInStrips) {
    struct Case {
        int sw, sh, dw, dh, channels;
    } const cases[] = {{200, 150, 133, 100, 1}, {120, 90, 300, 200, 3}, {100, 100, 100, 100, 1}, {90, 80, 200, 45, 3}};
    for (const Case& c : cases) {
        Bytes src = SmoothImage(c.sw, c.sh, c.channels, unsigned(c.sw));
        const auto r = Scale(c.sw, c.sh, c.dw, c.dh, c.channels == 3);
        auto chain = OneStage(kStageBiLinearScale, r);
        const Bytes whole = Strip(*chain, src);
        ASSERT_EQ(whole.size(), size_t(c.dw) * c.dh * c.channels);
        EXPECT_LE(MaxDifference(whole, RemapLinear(src, c.sw, c.sh, c.dw, c.dh, c.channels)), 2) << c.sw << "x" << c.sh;
        if (c.sw == c.dw && c.sh == c.dh) EXPECT_EQ(whole, src);
        chain->Reset();
        const Bytes strips = StripsOf(*chain, src, size_t(c.sw) * c.channels, 7);
        ASSERT_EQ(strips.size(), whole.size());
        EXPECT_EQ(strips, whole) << c.sw << "x" << c.sh;
    }
}

TEST(ScaleStages, NearestByLengthOrRateAndLineArt) {
    /* Odd destination sizes: no position falls on a half, where rounding rules differ. */
    for (const bool colour : {false, true}) {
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
            const int x = int(i * 2.0f + 0.5f);
            EXPECT_EQ(bool(small[y * 4 + i / 8] & (0x80 >> (i % 8))), bool(bits[y * 8 + x / 8] & (0x80 >> (x % 8))));
        }

    /* Line art to a width that is not a whole number of bytes: each line
     * keeps its last pixels in a byte of its own. */
    auto ragged = Scale(24, 3, 10, 3, false);
    ragged.blLineart = 1;
    Bytes rows = RandomBytes(3 * 3, 16);
    const Bytes narrow = Strip(*OneStage(kStageNearestScale, ragged), rows);
    ASSERT_EQ(narrow.size(), 3u * 2);
    for (int y = 0; y < 3; ++y)
        for (int i = 0; i < 10; ++i) {
            const int x = int(i * 2.4f + 0.5f);
            EXPECT_EQ(bool(narrow[y * 2 + i / 8] & (0x80 >> (i % 8))), bool(rows[y * 3 + x / 8] & (0x80 >> (x % 8))))
                << y << " " << i;
        }

    /* The plain scale-up takes the source pixel below the position. */
    auto up = Scale(40, 30, 100, 75, true);
    Bytes colour = RandomBytes(40 * 30 * 3, 15);
    cv::Mat big;
    cv::resize(AsMat(colour, 30, 40, 3), big, cv::Size(100, 75), 0, 0, cv::INTER_NEAREST);
    EXPECT_EQ(Strip(*OneStage(kStageHighQualityScaleUp, up), colour), Flat(big));
}

TEST(ScaleStages, NearestCountsLinesAcrossStrips) {
    /* Each strip yields (lines seen) x dest / src - lines made so far, at
     * least 1 when the strip had lines; a strip that yields more lines than
     * it has takes line k x lines / yield of it. */
    const struct {
        const char* name;
        uint32_t srcLength, destLength, strip;
        std::vector<int> lines;  // page lines the output lines take, in order
    } cases[] = {
        {"enlarged 10 to 25 in strips of 3", 10, 25, 3,
         {0, 0, 0, 1, 1, 2, 2, 3, 3, 3, 4, 4, 4, 5, 5, 6, 6, 6, 7, 7, 8, 8, 9, 9, 9}},
        {"reduced 10 to 2 line by line", 10, 2, 1, {0, 9}},
        {"reduced 10 to 4 in strips of 5", 10, 4, 5, {0, 3, 5, 8}},  // trunc(k x 2.5 + 0.5) of each strip
    };
    const uint32_t w = 8;
    Bytes page;
    for (int y = 0; y < 10; ++y)
        for (uint32_t x = 0; x < w; ++x) page.push_back(uint8_t(16 * y + x));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto r = Scale(w, c.srcLength, w, c.destLength, false);
        auto chain = OneStage(kStageNearestScale, r);
        chain->Reset();
        const Bytes out = StripsOf(*chain, page, w, c.strip);
        Bytes expected;
        for (int line : c.lines) expected.insert(expected.end(), page.begin() + line * w, page.begin() + (line + 1) * w);
        EXPECT_EQ(out, expected);
    }
}

/* Widening by more than two: the last output pixels round past the line's
 * last pixel and take it, not the first pixel of the next line. 2 to 5:
 * positions 0, 0.4, 0.8, 1.2, 1.6 (+ 0.5) give pixels 0, 0, 1, 1, 1. */
TEST(ScaleStages, NearestWideningStaysInsideTheLine) {
    for (const bool colour : {false, true}) {
        SCOPED_TRACE(colour);
        const uint32_t ch = colour ? 3 : 1;
        Bytes src;
        for (uint8_t v = 1; v <= 4 * ch; ++v) src.push_back(v);  // 2 lines of 2 pixels
        const Bytes out = Strip(*OneStage(kStageNearestScale, Scale(2, 2, 5, 2, colour)), src);
        Bytes expected;
        for (uint32_t line = 0; line < 2; ++line)
            for (const uint32_t pixel : {0, 0, 1, 1, 1})
                for (uint32_t c = 0; c < ch; ++c) expected.push_back(src[(line * 2 + pixel) * ch + c]);
        EXPECT_EQ(out, expected);
    }
}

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
    cv::threshold(AsMat(gray, h, w, 1), black, 128, 255, cv::THRESH_BINARY_INV);
    EXPECT_EQ(Strip(*OneStage(kStageG8ToLineart, art), gray), PackBits(black));
    EXPECT_EQ(Strip(*OneStage(kStageG8ToLineart, art), Bytes{128, 129, 128, 129, 128, 129, 128, 129}), (Bytes{0xAA}));

    for (const uint8_t index : {0, 3, 16}) {
        CImageProcess_Parameter_G8ToHalftone r = {};
        r.Pixel = uint32_t(w);
        r.bTableIndex = index;
        auto chain = OneStage(kStageG8ToHalftone, r);
        const Bytes out = StripsOf(*chain, gray, size_t(w), 3);
        cv::Mat matrix(8, 8, CV_8U, const_cast<uint8_t*>(&stages::CImageProcess_HalftoneTable[index < 16 ? index : 0][0]));
        cv::Mat screen;
        cv::repeat(matrix, h / 8, w / 8, screen);
        cv::Mat halftone = AsMat(gray, h, w, 1) <= screen;
        EXPECT_EQ(out, PackBits(halftone)) << int(index);
    }
    CImageProcess_Parameter_G8ToHalftone custom = {};
    custom.Pixel = 8;
    custom.blCustomHalftoneTable = 1;
    std::memset(custom.bCustomTable, 100, 64);
    EXPECT_EQ(Strip(*OneStage(kStageG8ToHalftone, custom), Bytes{100, 101, 100, 101, 100, 101, 100, 101}), (Bytes{0xAA}));
}

/* The threshold matrix a halftone stage applies, found from uniform 8 x 8
 * pages: a pixel is black while its gray value is at most its threshold. */
std::vector<int> ThresholdsOf(const CImageProcess_Parameter_G8ToHalftone& r) {
    std::vector<int> thresholds(64, -1);
    for (int g = 0; g < 256; ++g) {
        auto chain = OneStage(kStageG8ToHalftone, r);
        const Bytes out = Strip(*chain, Bytes(64, uint8_t(g)));
        for (int i = 0; i < 64; ++i)
            if (out[size_t(i / 8)] & (0x80 >> (i % 8))) thresholds[size_t(i)] = g;
    }
    return thresholds;
}

TEST(BiLevelStages, HalftoneIndexSelectsTheBuiltInMatrix) {
    /* Matrix 0 as the stage's description gives it, row by row. */
    const std::vector<int> matrix0 = {
        127, 201, 174, 147, 120, 46,  73,  100, 103, 83,  56,  110, 137, 157, 184, 130,
        53,  19,  26,  90,  194, 228, 221, 151, 76,  39,  32,  63,  164, 208, 215, 178,
        117, 46,  70,  97,  124, 201, 171, 144, 140, 161, 188, 134, 107, 86,  59,  113,
        194, 228, 221, 154, 53,  19,  26,  93,  167, 208, 215, 181, 80,  39,  32,  66,
    };
    auto index = [](uint8_t i) {
        CImageProcess_Parameter_G8ToHalftone r = {};
        r.Pixel = 8;
        r.bTableIndex = i;
        return ThresholdsOf(r);
    };
    /* 0 and 12 are matrix 0, and so is every index of 16 or more. */
    for (const uint8_t i : {0, 12, 16, 17, 255}) EXPECT_EQ(index(i), matrix0) << int(i);
    /* 8 repeats 3, 9 to 11 repeat 4 to 6; 1 to 7 and 13 to 15 differ from 0. */
    EXPECT_EQ(index(8), index(3));
    for (uint8_t i = 9; i <= 11; ++i) EXPECT_EQ(index(i), index(uint8_t(i - 5))) << int(i);
    for (const uint8_t i : {1, 2, 3, 4, 5, 6, 7, 13, 14, 15}) EXPECT_NE(index(i), matrix0) << int(i);
    /* A custom matrix wins over the index. */
    CImageProcess_Parameter_G8ToHalftone custom = {};
    custom.Pixel = 8;
    custom.bTableIndex = 5;
    custom.blCustomHalftoneTable = 1;
    std::vector<int> own(64);
    for (int i = 0; i < 64; ++i) own[size_t(i)] = custom.bCustomTable[i] = uint8_t((i * 37) % 251);
    EXPECT_EQ(ThresholdsOf(custom), own);
}

/* The error diffusion's rules, written out slowly, for a page of w x h
 * pixels that arrives in strips of `strip` lines. */
Bytes DiffuseSlowly(const Bytes& gray, int w, int h, int strip = 0) {
    if (strip == 0) strip = h;
    std::vector<int> rows(size_t(2) * w + 45, -1);
    Bytes out(size_t(w) * h / 8, 0);
    auto dark = [&](int x, int y) { return 255 - gray[size_t(y) * w + x]; };
    for (int y = 0; y < h; ++y) {
        int* cur = rows.data() + (y % 2 ? w : 0);
        const int* prev = rows.data() + (y % 2 ? 0 : w);
        const int lastOfStrip = std::min(h, (y / strip + 1) * strip) - 1;
        for (int x = 0; x < w; ++x) {
            const bool last = x == w - 1;
            const int yb = y < lastOfStrip ? y + 1 : y;
            const int d = dark(x, y), r = last ? d : dark(x + 1, y), b = dark(x, yb), br = last ? b : dark(x + 1, yb);
            int e = 0;
            if (std::abs(d - r) + std::abs(br - b) + std::abs(d - b) + std::abs(br - r) < 71) {
                const int ul = prev[x], u = last ? ul : prev[x + 1], ur = last ? ul : prev[x + 2];
                e = (5 * u + ul + 3 * ur + 7 * cur[x]) / 16;
            }
            const int v = d + e;
            const bool black = v >= 128;
            cur[x + 1] = v >= 256 || v < 0 ? 0 : v >= 128 ? v - 255 : v;
            if (black) out[(size_t(y) * w + x) / 8] |= uint8_t(0x80 >> ((size_t(y) * w + x) % 8));
        }
    }
    return out;
}

TEST(BiLevelStages, ErrorDiffusionStopsAtEdges) {
    /* The first pixel of a page has darkness 128 and the start errors of -1
     * around it: diffused (e = -16 / 16 = -1) it comes out white, with no
     * diffusion black. Its contrast |d - r| + |br - b| + |d - b| + |br - r|
     * (r right, b below, br below right) is always even: 70 still diffuses,
     * 72 does not. The last pixel of a line takes r = d and br = b; the last
     * line of a strip is its own line below. Darkness 128 is gray 127. */
    auto g = [](int darkness) { return uint8_t(255 - darkness); };
    const struct {
        const char* name;
        int width;
        std::vector<int> line0, line1;  // darkness; an empty second line: a page of one line
        int strip;
        bool black;
    } cases[] = {
        {"right 35 away", 8, {128, 163}, {128, 163}, 0, false},
        {"right 36 away", 8, {128, 164}, {128, 164}, 0, true},
        {"below 35 away", 8, {128, 128}, {163, 163}, 0, false},
        {"below 36 away", 8, {128, 128}, {164, 164}, 0, true},
        {"all four terms, 70", 8, {128, 146}, {145, 163}, 0, false},
        {"all four terms, 72", 8, {128, 146}, {145, 164}, 0, true},
        {"one line, 70", 8, {128, 163}, {}, 0, false},
        {"one line, 72", 8, {128, 164}, {}, 0, true},
        {"last pixel of its line, below 35 away", 1, {128}, {163}, 0, false},
        {"last pixel of its line, below 36 away", 1, {128}, {164}, 0, true},
        {"below 36 away in the next strip", 8, {128, 128}, {164, 164}, 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        /* Lines of c.width pixels, the rest of each line as its last given
         * pixel; enough lines for whole output bytes. */
        const int lines = c.line1.empty() ? 1 : 2;
        const int h = c.width == 1 ? 8 : lines;
        Bytes page;
        for (int y = 0; y < h; ++y) {
            const std::vector<int>& l = y == 0 || c.line1.empty() ? c.line0 : c.line1;
            for (int x = 0; x < c.width; ++x) page.push_back(g(l[std::min<size_t>(size_t(x), l.size() - 1)]));
        }
        const CImageProcess_Parameter_Pixel r = {uint32_t(c.width)};
        auto chain = OneStage(kStageG8ToErrorDiffusion, r);
        const Bytes out = c.strip ? StripsOf(*chain, page, size_t(c.width), size_t(c.strip)) : Strip(*chain, page);
        ASSERT_EQ(out.size(), page.size() / 8);
        EXPECT_EQ(bool(out[0] & 0x80), c.black);
        EXPECT_EQ(out, DiffuseSlowly(page, c.width, h, c.strip));
    }
    /* A noisy page, full of edges, in strips of three lines. */
    const int w = 48, h = 12;
    const Bytes noisy = RandomBytes(size_t(w) * h, 5);
    const CImageProcess_Parameter_Pixel r = {uint32_t(w)};
    EXPECT_EQ(StripsOf(*OneStage(kStageG8ToErrorDiffusion, r), noisy, size_t(w), 3), DiffuseSlowly(noisy, w, h, 3));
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
    EXPECT_NEAR(ones, w * h / 2, w * h / 10);
}

}  // namespace
