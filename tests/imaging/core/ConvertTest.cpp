/*
 * Checks the pixel conversions: colour to gray, gray or colour to packed 1-bit, the brightness,
 * contrast and gamma table, and rotation. Most results are compared with OpenCV or with a slow
 * reference written here, and small hand-worked arrays pin down rounding, bit order and line ends.
 * Gray wraps the gray conversion for several tests, and the 1-bit colour test relies on it to
 * build its expected lines. Rotations run both into a separate block and in place, and the
 * ownership of the result differs between the two.
 */
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "core/ImvaConvert.h"
#include "core/ImvaDebug.h"
#include "core/ImvaMemory.h"
#include "TempDir.h"

namespace {

// Seeding the generator on each call makes the image depend on the arguments alone, so a failure
// can be repeated. The upper bound of randu is exclusive, so bytes range from 0 to 255.
cv::Mat RandomImage(int height, int width, int type, uint64_t seed) {
    cv::Mat m(height, width, type);
    cv::theRNG().state = seed;
    cv::randu(m, cv::Scalar::all(0), cv::Scalar::all(256));
    return m;
}

NIDATA ColorInput(uint32_t width, uint32_t height, uint8_t bits, uint8_t filter) {
    NIDATA ni;
    // Fields that a test does not name are zero, so they cannot vary from run to run.
    std::memset(&ni, 0, sizeof ni);
    ni.InImage.BitsPerPixel = bits;
    ni.InImage.Pixel = width;
    ni.InImage.Line = height;
    ni.OutImage.Gray.ColorFilter = filter;
    return ni;
}

// Converts a 24-bit image and checks the reported size on the way. The call is given no line
// length, so rgb must hold its rows without gaps, as the matrices made in these tests do.
cv::Mat Gray(const cv::Mat& rgb, uint8_t filter) {
    NIDATA ni = ColorInput(rgb.cols, rgb.rows, 24, filter);
    cv::Mat out(rgb.rows, rgb.cols, CV_8UC1, cv::Scalar(0));
    EXPECT_EQ(imva::Color2Gray(out.data, rgb.data, &ni), 0);
    // The unary plus passes a value instead of the member itself, so the reference parameters of
    // EXPECT_EQ bind to a temporary.
    EXPECT_EQ(+ni.OutImage.ImageWidth, static_cast<uint32_t>(rgb.cols));
    EXPECT_EQ(+ni.OutImage.ImageHeight, static_cast<uint32_t>(rgb.rows));
    return out;
}

bool Same(const cv::Mat& a, const cv::Mat& b) {
    // Size and type are compared first, because cv::norm throws on matrices that differ in either.
    return a.size == b.size && a.type() == b.type() && cv::norm(a, b, cv::NORM_INF) == 0;
}

}  // namespace

TEST(ConvertGray, ChannelFiltersEqualExtractChannel) {
    const cv::Mat rgb = RandomImage(23, 37, CV_8UC3, 1);
    // Filters 1, 2 and 3 pick the first, second and third channel; 9 stands for a value outside
    // the known ones and is expected to act like 1.
    struct Case {
        uint8_t filter;
        int channel;
    } cases[] = {{1, 0}, {2, 1}, {3, 2}, {9, 0}};
    for (const Case& c : cases) {
        cv::Mat expected;
        cv::extractChannel(rgb, expected, c.channel);
        EXPECT_TRUE(Same(Gray(rgb, c.filter), expected)) << "filter " << int(c.filter);
    }
}

TEST(ConvertGray, MixFilterIsTruncatedWeightedSum) {
    /* (3R + 6G + B) / 10 with integer division. */
    const uint8_t pixels[][3] = {{255, 255, 255}, {0, 0, 9}, {1, 2, 3}, {10, 0, 0}, {0, 255, 0}, {0, 0, 255}};
    // Worked by hand: {1, 2, 3} gives 3 + 12 + 3 = 18, so 1, where rounding would give 2; {0, 0,
    // 9} gives 9 / 10 = 0; {0, 255, 0} gives 1530 / 10 = 153.
    const uint8_t expected[] = {255, 0, 1, 3, 153, 25};
    // The matrix is only a header over the array and copies nothing. Its constructor takes a
    // non-const pointer, hence the cast; the pixels are only read.
    cv::Mat rgb(1, 6, CV_8UC3, const_cast<uint8_t*>(&pixels[0][0]));
    const cv::Mat gray = Gray(rgb, 0);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(gray.at<uint8_t>(0, i), expected[i]) << "pixel " << i;

    /* OpenCV weighs 0.299 / 0.587 / 0.114 and rounds; the weight differences
     * reach 3.6 levels at most, truncation adds below 1: tolerance 5. */
    const cv::Mat page = RandomImage(301, 413, CV_8UC3, 2);
    cv::Mat reference;
    cv::cvtColor(page, reference, cv::COLOR_RGB2GRAY);
    EXPECT_LE(cv::norm(Gray(page, 0), reference, cv::NORM_INF), 5.0);
}

TEST(ConvertGray, MixFilterMatchesTheFormulaOnEveryColour) {
    /* Every one of the 2^24 colours once, on a page of odd width whose rows
     * do not start on a vector boundary; the last row is padded with black. */
    constexpr int kWidth = 4099;
    // 2^24 / 4099 is 4093 with 9 left over, so there are 4094 rows and the last one holds 9
    // colours followed by black.
    constexpr int kHeight = (1 << 24) / kWidth + 1;
    cv::Mat rgb(kHeight, kWidth, CV_8UC3, cv::Scalar::all(0));
    for (uint32_t c = 0; c < (1u << 24); ++c) {
        // Indexing by colour number straight through the data works because a matrix that
        // allocates its own pixels this way has no gaps between rows.
        uint8_t* p = rgb.data + 3 * size_t(c);
        p[0] = uint8_t(c >> 16), p[1] = uint8_t(c >> 8), p[2] = uint8_t(c);
    }
    const cv::Mat gray = Gray(rgb, 0);
    for (size_t i = 0; i < size_t(kWidth) * kHeight; ++i) {
        const uint8_t* p = rgb.data + 3 * i;
        const int expected = (3 * p[0] + 6 * p[1] + p[2]) / 10;
        // An ASSERT stops at the first wrong colour; an EXPECT could print millions of failures.
        ASSERT_EQ(gray.data[i], expected) << "colour " << int(p[0]) << " " << int(p[1]) << " " << int(p[2]);
    }
}

TEST(ConvertGray, EightBitInputIsCopied) {
    const cv::Mat gray = RandomImage(5, 7, CV_8UC1, 3);
    // The filter is set to 2 to show that it has no effect on input that is already gray.
    NIDATA ni = ColorInput(7, 5, 8, 2);
    cv::Mat out(5, 7, CV_8UC1, cv::Scalar(0));
    EXPECT_EQ(imva::Color2Gray(out.data, gray.data, &ni), 0);
    EXPECT_TRUE(Same(out, gray));
    EXPECT_EQ(+ni.OutImage.ImageWidth, 7u);
    EXPECT_EQ(+ni.OutImage.ImageHeight, 5u);
    // Cleared so that the check below proves the second call set the width, and not the first.
    ni.OutImage.ImageWidth = 0;
    EXPECT_EQ(imva::Color2Gray(nullptr, gray.data, &ni), 0) << "a null destination only sets the sizes";
    EXPECT_EQ(+ni.OutImage.ImageWidth, 7u);
}

namespace {

/* Reference packing: cv::threshold gives the light pixels (at or above the
 * threshold), then 8 per byte from the top bit; after the line's full bytes
 * the partial byte is filled with the background's bit and any further bytes
 * are the background value. */
std::vector<uint8_t> ReferenceBW(const cv::Mat& gray, uint32_t outBytes, uint8_t threshold, uint8_t background) {
    cv::Mat light;
    // THRESH_BINARY keeps values strictly above its limit, so threshold - 1 turns the test into
    // "at or above". With threshold 0 the limit is -1 and all pixels are light.
    cv::threshold(gray, light, threshold - 1.0, 255, cv::THRESH_BINARY);
    const uint32_t width = gray.cols;
    const uint32_t full = width / 8;
    // The background is reduced to one bit by the same rule as a pixel: 200 against threshold 100
    // gives 1, and 40 against 128 gives 0.
    const bool bgBit = background >= threshold;
    std::vector<uint8_t> out(static_cast<size_t>(outBytes) * gray.rows);
    for (int y = 0; y < gray.rows; ++y) {
        for (uint32_t i = 0; i < outBytes; ++i) {
            uint8_t& b = out[y * outBytes + i];
            // The byte at index full is built bit by bit even when the width is a multiple of 8
            // and it holds no pixel. For width 16, threshold 128 and background 40, byte 2 is
            // therefore 0x00 and not 40; the raw value would start at byte 3.
            if (i > full) {
                b = background;
                continue;
            }
            for (uint32_t k = 0; k < 8; ++k) {
                const uint32_t x = i * 8 + k;
                const bool set = x < width ? light.at<uint8_t>(y, x) != 0 : bgBit;
                if (set) b |= 0x80 >> k;
            }
        }
    }
    return out;
}

}  // namespace

TEST(ConvertBW, Gray2BWEqualsThresholdAndPacking) {
    // The widths cover lines with and without a partial byte, each with or without spare output
    // bytes. Thresholds 0 and 255 are the extremes: at 0 all pixels are light, at 255 only the
    // value 255 is.
    struct Case {
        uint32_t width, outBytes;
        uint8_t threshold, background;
    } cases[] = {
        {10, 2, 128, 255}, {10, 3, 128, 255}, {10, 3, 100, 200}, {13, 2, 50, 0},  {16, 2, 128, 0},
        {16, 3, 128, 40},  {21, 2, 77, 255},  {9, 2, 0, 0},      {9, 2, 255, 255}, {1001, 127, 128, 255},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "width " << c.width << " out " << c.outBytes << " threshold "
                                        << int(c.threshold) << " background " << int(c.background));
        const int height = c.width > 100 ? 90 : 7;
        const cv::Mat gray = RandomImage(height, static_cast<int>(c.width), CV_8UC1, c.width);
        // Filled with 0x5A so that an output byte the conversion skips, or merges into instead of
        // overwriting, differs from the reference.
        std::vector<uint8_t> out(static_cast<size_t>(c.outBytes) * height, 0x5A);
        EXPECT_EQ(imva::Gray2BW(out.data(), gray.data, height, c.width, c.outBytes, c.threshold, c.background), 0);
        EXPECT_EQ(out, ReferenceBW(gray, c.outBytes, c.threshold, c.background));
    }
}

TEST(ConvertBW, Gray2BWLineEnd) {
    /* 10 pixels: the second byte holds pixels 9 and 10 in bits 7 and 6; a pixel
     * equal to the threshold is light. */
    const uint8_t line[10] = {128, 127, 0, 255, 200, 10, 128, 129, 130, 5};
    uint8_t out[3];
    imva::Gray2BW(out, line, 1, 10, 3, 128, 255);
    // The first eight pixels against 128 give 1 0 0 1 1 0 1 1, which is 0x9B. The last two give 1
    // 0, and six background bits of 1 complete 0xBF.
    EXPECT_EQ(out[0], 0x9B);
    EXPECT_EQ(out[1], 0xBF);
    EXPECT_EQ(out[2], 0xFF);
    imva::Gray2BW(out, line, 1, 10, 3, 128, 40);
    // Background 40 is below the threshold, so the six filler bits become 0 and only the bit of
    // pixel 9 remains.
    EXPECT_EQ(out[1], 0x80);
    EXPECT_EQ(out[2], 40) << "further bytes are the background value itself";
}

TEST(ConvertBW, Color2BWEqualsGrayThenGray2BW) {
    for (uint32_t width : {8u, 13u, 700u}) {
        // Rounds the width up to whole bytes and adds one spare byte, so the fill after the line
        // is compared too: 13 pixels give 2 + 1 = 3 bytes.
        const uint32_t outBytes = (width + 7) / 8 + 1;
        const cv::Mat rgb = RandomImage(40, static_cast<int>(width), CV_8UC3, width);
        // Filter 7 is outside the known ones; whatever gray it selects, both routes must select
        // the same.
        for (uint8_t filter : {0, 1, 2, 3, 7}) {
            SCOPED_TRACE(testing::Message() << "width " << width << " filter " << int(filter));
            const cv::Mat gray = Gray(rgb, filter);
            std::vector<uint8_t> expected(outBytes * 40), out(outBytes * 40);
            imva::Gray2BW(expected.data(), gray.data, 40, width, outBytes, 140, 255);
            // The colour line length is passed in bytes, three to a pixel, where Gray2BW takes the
            // width in pixels.
            EXPECT_EQ(imva::Color2BW(out.data(), rgb.data, 40, width * 3, outBytes, 140, 255, filter), 0);
            EXPECT_EQ(out, expected);
        }
    }
}

TEST(ConvertTable, BrightnessContrastGamma) {
    // Brightness, contrast and gamma are percentages with 100 as neutral. In "levels", shadow 50
    // and highlight 200 are stretched to the full range: index 125 gives 75 * 255 / 150 = 127.5,
    // cut to 127. In "gamma_2", index 64 gives 255 * sqrt(64 / 255), about 127.7, and 128 is
    // expected. A gamma of 0 gives 0 at the tested indexes although invert is set.
    struct Case {
        const char* name;
        uint32_t brightness, contrast;
        uint8_t highlight, shadow;
        uint16_t gamma;
        int invert;
        std::vector<std::pair<int, int>> expect;  /* index, value */
    } cases[] = {
        {"more_contrast", 100, 150, 255, 0, 100, 0, {{62, 0}, {63, 0}, {100, 73}, {191, 253}, {192, 255}}},
        {"full_contrast", 100, 200, 255, 0, 100, 0, {{0, 0}, {127, 0}, {128, 255}, {255, 255}}},
        {"less_contrast", 100, 50, 255, 0, 100, 0, {{0, 63}, {128, 127}, {255, 192}}},
        {"no_contrast", 100, 0, 255, 0, 100, 0, {{0, 127}, {254, 127}, {255, 128}}},
        {"levels", 100, 100, 200, 50, 100, 0, {{49, 0}, {50, 0}, {125, 127}, {199, 253}, {200, 255}}},
        {"levels_low_bound_below_0", 100, 400, 0, 100, 100, 0, {{0, 49}, {100, 177}, {148, 239}, {149, 255}}},
        {"brighter", 200, 100, 255, 0, 100, 0, {{0, 127}, {100, 227}, {128, 255}}},
        {"darker", 0, 100, 255, 0, 100, 0, {{0, 0}, {127, 0}, {200, 73}}},
        {"gamma_2", 100, 100, 255, 0, 200, 0, {{0, 0}, {64, 128}, {255, 255}}},
        {"gamma_half", 100, 100, 255, 0, 50, 0, {{128, 64}, {255, 255}}},
        {"gamma_0", 100, 100, 255, 0, 0, 1, {{0, 0}, {128, 0}, {255, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        uint8_t table[256];
        imva::BuildBrightnessContrastTable(table, c.brightness, c.contrast, c.highlight, c.shadow, c.gamma, c.invert);
        for (const auto& [index, value] : c.expect) EXPECT_EQ(table[index], value) << "index " << index;
    }

    uint8_t identity[256], inverted[256];
    // With all settings neutral the table must map each value to itself, so the inverted one
    // isolates the effect of the last argument.
    imva::BuildBrightnessContrastTable(identity, 100, 100, 255, 0, 100, 0);
    imva::BuildBrightnessContrastTable(inverted, 100, 100, 255, 0, 100, 1);
    for (int i = 0; i < 256; ++i) {
        ASSERT_EQ(identity[i], i);
        ASSERT_EQ(inverted[i], 255 - i);
    }
}

namespace {

struct Turn {
    int32_t angle;
    int cvCode;
    const char* name;
};
// Angles count counterclockwise, so 90 pairs with OpenCV's counterclockwise turn and 270 with its
// clockwise one.
const Turn kTurns[] = {
    {imva::kAngle90, cv::ROTATE_90_COUNTERCLOCKWISE, "90"},
    {imva::kAngle180, cv::ROTATE_180, "180"},
    {imva::kAngle270, cv::ROTATE_90_CLOCKWISE, "270"},
};

}  // namespace

TEST(ConvertRotate, EightAndTwentyFourBitEqualOpenCV) {
    struct Case {
        int bits, width, height, padding;
    } cases[] = {
        {8, 37, 23, 0}, {8, 523, 211, 3}, {24, 37, 23, 0}, {24, 301, 157, 2}, {8, 1, 5, 0}, {24, 5, 1, 1},
    };
    for (const Case& c : cases) {
        const int bpp = c.bits / 8;
        const int type = bpp == 1 ? CV_8UC1 : CV_8UC3;
        const int bpl = c.width * bpp + c.padding;
        // The buffer is made as a byte image of full line length, so the padding holds random
        // bytes as well. The matrix source below is a view of the same memory that skips the
        // padding.
        cv::Mat buffer = RandomImage(c.height, bpl, CV_8UC1, c.width);
        const cv::Mat source(c.height, c.width, type, buffer.data, bpl);
        uint8_t* dst = nullptr;  /* reused across turns: the block is re-allocated */
        for (const Turn& t : kTurns) {
            for (bool inPlace : {false, true}) {
                SCOPED_TRACE(testing::Message() << c.bits << " bit " << c.width << "x" << c.height << " pad "
                                                << c.padding << " angle " << t.name << (inPlace ? " in place" : ""));
                cv::Mat expected;
                cv::rotate(source, expected, t.cvCode);
                // Each turn works on a fresh copy, because an in-place turn overwrites its input
                // and the next turn needs the original.
                std::vector<uint8_t> work(buffer.data, buffer.data + buffer.total());
                uint8_t* in = inPlace ? work.data() : buffer.data;
                // In place, the out pointer is the variable that holds the input pointer. The
                // result is read through *out in both modes.
                uint8_t** out = inPlace ? &in : &dst;
                int32_t outBpl = 0, outW = 0, outH = 0;
                ASSERT_EQ(imva::RotateImage(in, out, c.bits, c.width, c.height, bpl, &outBpl, &outW, &outH, t.angle), 0);
                const bool quarter = t.angle != imva::kAngle180;
                EXPECT_EQ(outW, quarter ? c.height : c.width);
                EXPECT_EQ(outH, quarter ? c.width : c.height);
                // A quarter turn packs its lines, while a half turn keeps the source's line
                // length. For 24-bit 301 x 157 with 2 bytes of padding, the lines are 157 * 3 =
                // 471 bytes after a quarter turn and 905 after a half turn.
                EXPECT_EQ(outBpl, quarter ? c.height * bpp : bpl);
                EXPECT_TRUE(Same(cv::Mat(outH, outW, type, *out, outBpl), expected));
            }
        }
        imva::FreeMemoryBlock(dst);
    }
}

TEST(ConvertRotate, SmallGrayQuarterTurnAndNoOpAngles) {
    /* 3 x 2 turned by 90 degrees: 2 x 3, top-left is the source's top-right. */
    const uint8_t src[6] = {1, 2, 3, 4, 5, 6};
    uint8_t* dst = nullptr;
    int32_t bpl = 0, w = 0, h = 0;
    ASSERT_EQ(imva::RotateImage(src, &dst, 8, 3, 2, 3, &bpl, &w, &h, imva::kAngle90), 0);
    EXPECT_EQ(w, 2);
    EXPECT_EQ(h, 3);
    EXPECT_EQ(bpl, 2);
    // The source rows are 1 2 3 and 4 5 6. Reading the columns from right to left as rows gives 3
    // 6, then 2 5, then 1 4.
    EXPECT_EQ(std::vector<uint8_t>(dst, dst + 6), (std::vector<uint8_t>{3, 6, 2, 5, 1, 4}));

    /* Angle 0 copies; other angles and depths change nothing. */
    ASSERT_EQ(imva::RotateImage(src, &dst, 8, 3, 2, 3, &bpl, &w, &h, 0), 0);
    EXPECT_EQ(std::vector<uint8_t>(dst, dst + 6), std::vector<uint8_t>(src, src + 6));
    EXPECT_EQ(w, 3);
    EXPECT_EQ(h, 2);
    EXPECT_EQ(bpl, 3);
    uint8_t* const kept = dst;
    for (auto [bits, angle] : {std::pair{8, 45 * 128}, std::pair{16, imva::kAngle90}, std::pair{32, imva::kAngle180}}) {
        // The -1 marks a value the call has not written; the line length is checked for it below.
        int32_t b = -1, ow = -1, oh = -1;
        EXPECT_EQ(imva::RotateImage(src, &dst, bits, 3, 2, 3, &b, &ow, &oh, angle), 0);
        EXPECT_EQ(dst, kept);
        EXPECT_EQ(b, -1);
        EXPECT_EQ(std::vector<uint8_t>(dst, dst + 6), std::vector<uint8_t>(src, src + 6));
    }
    imva::FreeMemoryBlock(dst);
}

TEST(ConvertRotate, AnInPlaceTurnByNoAngleKeepsTheImage) {
    /* Nothing is turned, so nothing may be written back over the image. */
    for (int bits : {1, 8, 24}) {
        std::vector<uint8_t> image(4 * 6);
        // A step of 11 gives 24 different byte values, so any byte moved within the image would be
        // noticed.
        for (size_t i = 0; i < image.size(); ++i) image[i] = uint8_t(17 + 11 * i);
        const std::vector<uint8_t> before = image;
        uint8_t* in = image.data();
        int32_t bpl = 0, w = 0, h = 0;
        // Chosen so that a line is 6 bytes at each depth: 48, 6 or 2 pixels.
        const int32_t width = bits == 1 ? 48 : 6 * 8 / bits;
        ASSERT_EQ(imva::RotateImage(in, &in, bits, width, 4, 6, &bpl, &w, &h, 0), 0) << bits;
        EXPECT_EQ(in, image.data()) << bits;
        EXPECT_EQ(image, before) << bits;
        EXPECT_EQ(bpl, 6) << bits;
        EXPECT_EQ(w, width) << bits;
        EXPECT_EQ(h, 4) << bits;
    }
}

namespace {

// The leftmost pixel of a byte is its top bit: x = 10 lies in byte 1 under the mask 0x80 >> 2 =
// 0x20.
bool GetBit(const uint8_t* image, int bpl, int x, int y) { return image[y * bpl + x / 8] & (0x80 >> (x % 8)); }
// Only ever turns bits on, so the target must start out zeroed.
void SetBit(uint8_t* image, int bpl, int x, int y) { image[y * bpl + x / 8] |= 0x80 >> (x % 8); }

/* Bit-by-bit 1-bit turns over the full byte width; quarter turns keep the
 * top ⌊height/8⌋ × 8 lines. */
std::vector<uint8_t> ReferenceBitTurn(const std::vector<uint8_t>& in, int bpl, int height, int32_t angle,
                                      int* outBpl, int* outW, int* outH) {
    const int width = bpl * 8;
    if (angle == imva::kAngle180) {
        *outBpl = bpl, *outW = width, *outH = height;
    } else {
        *outBpl = height / 8, *outW = *outBpl * 8, *outH = width;
    }
    std::vector<uint8_t> out(static_cast<size_t>(*outBpl) * *outH, 0);
    for (int y = 0; y < *outH; ++y) {
        for (int x = 0; x < *outW; ++x) {
            int sx, sy;
            // Each output pixel looks up its source. At 90 degrees the top output line reads the
            // rightmost source column downwards; at 270 the leftmost column is read upwards. In
            // both, sy stays below outW, so the lines past the last multiple of 8 are not read.
            if (angle == imva::kAngle90) sx = width - 1 - y, sy = x;
            else if (angle == imva::kAngle270) sx = y, sy = *outW - 1 - x;
            else sx = width - 1 - x, sy = height - 1 - y;
            if (GetBit(in.data(), bpl, sx, sy)) SetBit(out.data(), *outBpl, x, y);
        }
    }
    return out;
}

}  // namespace

TEST(ConvertRotate, OneBitEqualsBitByBitReference) {
    // Heights 9, 17, 20 and 203 leave lines over after division by 8. Height 7 is less than one
    // byte, so its quarter turns have zero width and no bytes to compare.
    struct Case {
        int bpl, height;
    } cases[] = {{2, 20}, {1, 8}, {1, 9}, {3, 17}, {5, 7}, {400, 203}};
    for (const Case& c : cases) {
        const cv::Mat random = RandomImage(c.height, c.bpl, CV_8UC1, c.bpl * 1000 + c.height);
        const std::vector<uint8_t> image(random.data, random.data + random.total());
        for (const Turn& t : kTurns) {
            for (bool inPlace : {false, true}) {
                SCOPED_TRACE(testing::Message() << "bpl " << c.bpl << " height " << c.height << " angle " << t.name
                                                << (inPlace ? " in place" : ""));
                int rb, rw, rh;
                const auto expected = ReferenceBitTurn(image, c.bpl, c.height, t.angle, &rb, &rw, &rh);
                std::vector<uint8_t> work = image;
                // In place, dst already points at the input and the vector keeps ownership.
                // Otherwise it starts null, and the block the call returns must be freed below.
                uint8_t* dst = inPlace ? work.data() : nullptr;
                int32_t outBpl = 0, outW = 0, outH = 0;
                // The width passed is 3 pixels short of the full bytes, yet the reference turns
                // whole bytes: with 2 bytes per line the call gets 13, and a half turn must still
                // report 16.
                ASSERT_EQ(imva::RotateImage(work.data(), &dst, 1, c.bpl * 8 - 3, c.height, c.bpl, &outBpl, &outW,
                                            &outH, t.angle),
                          0);
                EXPECT_EQ(outBpl, rb);
                EXPECT_EQ(outW, rw);
                EXPECT_EQ(outH, rh);
                EXPECT_EQ(std::vector<uint8_t>(dst, dst + expected.size()), expected);
                if (!inPlace) imva::FreeMemoryBlock(dst);
            }
        }
    }
}

TEST(ConvertRotate, OneBitDirectionsAndDroppedLines) {
    struct Case {
        int32_t angle;
        size_t index;
        uint8_t value;
    } cases[] = {
        {imva::kAngle90, 7, 0x80},   /* top-left pixel ends bottom-left */
        {imva::kAngle270, 0, 0x01},  /* ... top-right */
        {imva::kAngle180, 7, 0x01},  /* ... bottom-right */
    };
    for (const Case& c : cases) {
        // Only the top-left pixel is set. With one byte per line the byte index is the line
        // number, so the corner it reaches identifies the turn.
        uint8_t image[8] = {0x80};
        uint8_t* dst = nullptr;
        int32_t bpl, w, h;
        ASSERT_EQ(imva::RotateImage(image, &dst, 1, 8, 8, 1, &bpl, &w, &h, c.angle), 0);
        for (size_t i = 0; i < 8; ++i) EXPECT_EQ(dst[i], i == c.index ? c.value : 0) << "angle " << c.angle << " byte " << i;
        imva::FreeMemoryBlock(dst);
    }

    /* 20 lines turn into 16 columns; lines 16 to 19 are dropped. */
    std::vector<uint8_t> image(2 * 20, 0);
    std::fill(image.begin() + 32, image.end(), 0xFF);
    for (int32_t angle : {imva::kAngle90, imva::kAngle270}) {
        uint8_t* dst = nullptr;
        int32_t bpl, w, h;
        ASSERT_EQ(imva::RotateImage(image.data(), &dst, 1, 16, 20, 2, &bpl, &w, &h, angle), 0);
        EXPECT_EQ(w, 16);
        EXPECT_EQ(h, 16);
        EXPECT_EQ(std::vector<uint8_t>(dst, dst + 32), std::vector<uint8_t>(32, 0));
        imva::FreeMemoryBlock(dst);
    }
}

TEST(ConvertRotate, AllocationFailureLeavesDestination) {
    vexo_test::TempDir dir;
    // Switches logging on at level 1, so that the allocator's failure message can be looked for in
    // the log.
    imva::DebugVarInitilize(1, dir.path().c_str());
    // Four bytes are enough here: the request has to fail before any pixel is read.
    uint8_t src[4] = {};
    uint8_t* const block = static_cast<uint8_t*>(imva::AllocateMemory(nullptr, 16, imva::kAllocZero));
    uint8_t* dst = block;
    int32_t bpl = -1, w = -1, h = -1;
    /* 65537 lines of 65536 bytes exceed what the allocator can hand out. */
    EXPECT_EQ(imva::RotateImage(src, &dst, 8, 65536, 65537, 65536, &bpl, &w, &h, imva::kAngle180), SS_LOWMEMORY);
    // The old block is still the caller's, which is why it is freed here through its own pointer.
    // 65537 * 65536 is 65536 above 2^32, so a product cut to 32 bits would look like a small
    // request and succeed.
    EXPECT_EQ(dst, block);
    EXPECT_EQ(bpl, -1);
    EXPECT_NE(vexo_test::ReadFile(dir.file("DebugLog.Log")).find("bytes memory fail!\n"), std::string::npos);
    imva::FreeMemoryBlock(block);
    // The debug settings outlive the test, so logging is switched off before the folder goes away.
    imva::DebugVarInitilize(0, "");
}
