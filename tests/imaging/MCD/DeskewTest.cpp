/* Rotation resampling of one document, against OpenCV's affine warp. */
#include <gtest/gtest.h>

#include <cmath>
#include <opencv2/imgproc.hpp>
#include <random>
#include <vector>

#include "MCD/MCDInternal.h"

namespace {

using namespace imva;

/* A smooth random page: blurred noise, so that neighbours differ little and
 * two bilinear samplers agree to a level. */
cv::Mat SmoothPage(int w, int h, int type, uint32_t seed) {
    cv::Mat m(h, w, type);
    cv::RNG rng(seed);
    rng.fill(m, cv::RNG::UNIFORM, 0, 256);
    cv::GaussianBlur(m, m, cv::Size(0, 0), 3.0);
    // Blurring pulls the noise towards the middle of the range. Stretching it back to 0 to 255
    // keeps enough contrast for a misplaced sample to differ by more than the one level the
    // comparison allows.
    cv::normalize(m, m, 0, 255, cv::NORM_MINMAX);
    return m;
}

// The braces zero the rest of the record. The tests pair scan mode 2 with 1-byte pages, 4 with
// 3-byte pages and 16 with 4-byte pages.
NIDATA Record(uint8_t scanMode, uint16_t outMode) {
    NIDATA ni{};
    ni.InImage.ScanMode = scanMode;
    ni.OutImage.OutMode = outMode;
    return ni;
}

TEST(MCDDeskew, MatchesAffineWarpInsideAndFillsOutside) {
    const int w = 320, h = 240;
    const cv::Mat page = SmoothPage(w, h, CV_8UC1, 7);
    for (double angle : {0.03, -0.1, 0.35, -0.7, 1.2}) {
        // The window lies in the deskewed frame and may start left of the page; its negative
        // columns supply some of the fill pixels.
        const int x0 = -20, y0 = 15, x1 = 260, y1 = 230;
        const int ow = x1 - x0, oh = y1 - y0;
        std::vector<uint8_t> out(size_t(ow * oh), 0x5A);
        NIDATA ni = Record(2, 2);
        // Of the four fill values 1, 2, 3 and 77, a one-channel page uses the last.
        ASSERT_EQ(MCDDeskew(page.data, w, h, x0, y0, x1, y1, 1, angle, out.data(), 0, 1, 1, 2, 3, 77, &ni), 0);
        /* The fixed-point rotation itself, as the warp's inverse map. */
        const double c = int(std::cos(angle) * 2048.0) / 2048.0, s = int(std::sin(angle) * 2048.0) / 2048.0;
        // The reference must use the same truncated factors. At 0.03 the sine becomes 61/2048,
        // about 0.0002 too small, which over 260 columns shifts the sample by some 0.05 pixel. The
        // third column of the matrix adds the window's origin.
        const cv::Mat M = (cv::Mat_<double>(2, 3) << c, -s, c * x0 - s * y0, s, c, s * x0 + c * y0);
        cv::Mat ref;
        cv::warpAffine(page, ref, M, cv::Size(ow, oh), cv::INTER_LINEAR | cv::WARP_INVERSE_MAP, cv::BORDER_REPLICATE);
        int inside = 0, fill = 0;
        for (int y = 0; y < oh; ++y) {
            for (int x = 0; x < ow; ++x) {
                const double u = c * (x + x0) - s * (y + y0), v = s * (x + x0) + c * (y + y0);
                const uint8_t got = out[size_t(y * ow + x)];
                // Bilinear sampling needs a right and a lower neighbour, so the page ends at w - 1
                // and h - 1. With w = 320, u below 318.99 must match and u from 319.01 must be
                // fill. The band between is left unchecked, since rounding can tip it either way.
                if (u >= 0.01 && v >= 0.01 && u < w - 1.01 && v < h - 1.01) {
                    ASSERT_LE(std::abs(int(got) - int(ref.at<uint8_t>(y, x))), 1) << angle << " at " << x << "," << y;
                    ++inside;
                } else if (u < -0.01 || v < -0.01 || u >= w - 0.99 || v >= h - 0.99) {
                    ASSERT_EQ(got, 77) << angle << " at " << x << "," << y;
                    ++fill;
                }
            }
        }
        // These counts keep the test from passing with hardly any pixel compared.
        EXPECT_GT(inside, 5000) << angle;
        EXPECT_GT(fill, 0);
    }
}

TEST(MCDDeskew, AngleZeroCopiesTheWindowAndTheLastRowAndColumnAreFill) {
    const int w = 50, h = 40;
    const cv::Mat page = SmoothPage(w, h, CV_8UC1, 8);
    const int x0 = 3, y0 = 2, x1 = 50, y1 = 40;  // reaches the last column and row
    std::vector<uint8_t> out(size_t((x1 - x0) * (y1 - y0)));
    NIDATA ni = Record(2, 2);
    MCDDeskew(page.data, w, h, x0, y0, x1, y1, 1, 0.0, out.data(), 0, 1, 0, 0, 0, 9, &ni);
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            // Even without rotation, column 49 and row 39 lack a neighbour to blend with and come
            // out as fill 9.
            const uint8_t expect = (x > w - 2 || y > h - 2) ? 9 : page.at<uint8_t>(y, x);
            ASSERT_EQ(out[size_t((y - y0) * (x1 - x0) + x - x0)], expect) << x << "," << y;
        }
}

TEST(MCDDeskew, ColourOutputLayoutsAndPerChannelFill) {
    const int w = 40, h = 30;
    cv::Mat page = SmoothPage(w, h, CV_8UC3, 9);
    struct Case {
        uint16_t outMode;
        int bytes;
        int pad;  // index of the zero byte, -1 for none
        int first;
    };
    // Mode 8 puts a zero byte after the colour and mode 16 puts it before. Mode 0 falls back to
    // the scan mode, here 4, and so gives 3 bytes a pixel.
    const Case cases[] = {{4, 3, -1, 0}, {8, 4, 3, 0}, {16, 4, 0, 1}, {0, 3, -1, 0}};
    for (const Case& c : cases) {
        const int x0 = -5, y0 = 0, x1 = 20, y1 = 10;  // five fill columns on the left
        // The buffer starts at a non-zero marker, so a padding byte that is skipped rather than
        // written as 0 is noticed.
        std::vector<uint8_t> out(size_t((x1 - x0) * (y1 - y0) * c.bytes), 0xEE);
        // The call may change OutMode in the record, so each case needs a fresh one.
        NIDATA ni = Record(4, c.outMode);
        // A colour page takes its fill from the first three values, 255, 0 and 0, and not from the
        // 128 used for one channel.
        MCDDeskew(page.data, w, h, x0, y0, x1, y1, 1, 0.0, out.data(), 0, 3, 255, 0, 0, 128, &ni);
        EXPECT_EQ(ni.OutImage.OutMode, c.outMode ? c.outMode : 4);  // 0 becomes the scan mode
        for (int y = 0; y < y1 - y0; ++y)
            for (int x = 0; x < x1 - x0; ++x) {
                const uint8_t* o = &out[size_t((y * (x1 - x0) + x) * c.bytes)];
                const uint8_t red[3] = {255, 0, 0};
                // The page pointer is formed only from x = 5 on, where x + x0 is no longer
                // negative.
                const uint8_t* expect = x < 5 ? red : page.ptr<uint8_t>(y, x + x0);
                for (int k = 0; k < 3; ++k) ASSERT_EQ(o[c.first + k], expect[k]) << c.outMode << " " << x << "," << y;
                if (c.pad >= 0) ASSERT_EQ(o[c.pad], 0);
            }
    }
    /* A 4-byte page in mode 16 reads its colour from bytes 1 to 3. */
    std::vector<uint8_t> page16(size_t(w * h * 4));
    // Pixel 3 holds 250, 3, 3, 3, so a read that starts at byte 0 would bring 250 into the output.
    for (size_t i = 0; i < page16.size(); ++i) page16[i] = (i % 4 == 0) ? 250 : uint8_t(i / 4 % 200);
    std::vector<uint8_t> out(4 * 3);
    NIDATA ni = Record(16, 4);
    // The channel count passed is still 3; scan mode 16 in the record is what tells the 4-byte
    // layout.
    MCDDeskew(page16.data(), w, h, 0, 0, 4, 1, 1, 0.0, out.data(), 0, 3, 0, 0, 0, 0, &ni);
    for (int x = 0; x < 4; ++x)
        for (int k = 0; k < 3; ++k) EXPECT_EQ(out[size_t(x * 3 + k)], x % 200);
}

TEST(MCDDeskew, NullPageAndEmptyWindow) {
    std::vector<uint8_t> out(16, 0xEE);
    NIDATA ni = Record(2, 2);
    EXPECT_EQ(MCDDeskew(nullptr, 4, 4, 0, 0, 4, 4, 1, 0.1, out.data(), 0, 1, 0, 0, 0, 0, &ni), -4002);
    std::vector<uint8_t> page(16, 1);
    // The first window has no width and the second a height of -1. Both count as success and must
    // leave the buffer alone.
    EXPECT_EQ(MCDDeskew(page.data(), 4, 4, 3, 3, 3, 9, 1, 0.1, out.data(), 0, 1, 0, 0, 0, 0, &ni), 0);
    EXPECT_EQ(MCDDeskew(page.data(), 4, 4, 3, 3, 9, 2, 1, 0.1, out.data(), 0, 1, 0, 0, 0, 0, &ni), 0);
    for (uint8_t v : out) EXPECT_EQ(v, 0xEE);
}

TEST(MCDDeskewOnly, WritesOnlyPixelsOnThePageAtTheOffset) {
    const int w = 60, h = 45;
    const cv::Mat page = SmoothPage(w, h, CV_8UC1, 10);
    const double angle = 0.2;
    const int x1 = 80, y1 = 70, offX = -10, offY = 0;
    std::vector<uint8_t> canvas(size_t(x1 * y1), 0xC3), full(size_t(x1 * y1), 0xC3);
    NIDATA ni = Record(2, 2);
    // The offset shifts the window, so canvas pixel 0,0 samples the deskewed point -10,0.
    MCDDeskewOnly(page.data, w, h, 0, 0, x1, y1, angle, canvas.data(), 1, offX, offY, &ni);
    /* The same window through the full resampler, which fills off-page pixels. */
    std::vector<uint8_t> ref(size_t(x1 * y1));
    MCDDeskew(page.data, w, h, offX, offY, x1 + offX, y1 + offY, 1, angle, ref.data(), 0, 1, 0, 0, 0, 0, &ni);
    MCDDeskew(page.data, w, h, offX, offY, x1 + offX, y1 + offY, 1, angle, full.data(), 0, 1, 0, 0, 0, 1, &ni);
    int kept = 0;
    for (size_t i = 0; i < canvas.size(); ++i) {
        // The two reference runs differ only in their fill, 0 and 1. A page pixel gives the same
        // value in both, even when it is itself 0 or 1, so only off-page pixels read 0 in one and
        // 1 in the other.
        const bool off = ref[i] == 0 && full[i] == 1;
        if (off) {
            ASSERT_EQ(canvas[i], 0xC3) << i;
            ++kept;
        } else {
            ASSERT_EQ(canvas[i], ref[i]) << i;
        }
    }
    EXPECT_GT(kept, 0);
}

}  // namespace
