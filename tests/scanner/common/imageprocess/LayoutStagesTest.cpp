/* Sensor unpacking, channel delay, planes, gamma, mirror, padding and the
 * cut, against the same layouts built with OpenCV's matrix operations. */
#include <opencv2/imgproc.hpp>

#include "StageRun.h"

using namespace ovrshared;
using namespace ovrshared_test;

namespace {

TEST(LayoutStages, BrakkSensorLineToPixelOrder) {
    for (const uint32_t resolution : {300u, 600u})
        for (const uint32_t size : {1u, 3u})
            for (const uint8_t reverse : {0, 1}) {
                // Both line lengths divide by 3, giving segments of 1720 or 860 pixels.
                const int n = resolution == 600 ? 5160 : 2580;
                const int lines = 3;
                Bytes sensor = RandomBytes(size_t(n) * size * lines, 5 + size);
                // The window starts at pixel 17 and is n - 40 wide, so it ends at n - 23, the
                // column range taken below.
                const CImageProcess_Parameter_BrakkCisPack r = {resolution, size, 17, uint32_t(n - 40), reverse, {}};
                const Bytes out = Strip(*OneStage(kStageBrakkCisPack, r), sensor);
                /* Sensor pixel 3i + s is segment s, position i: a transpose of (n/3 x 3). */
                Bytes expected;
                for (int l = 0; l < lines; ++l) {
                    cv::Mat line(n / 3, 3, CV_8UC(int(size)), sensor.data() + size_t(l) * n * size);
                    // Transposing puts all of segment 0 first, then 1, then 2: sensor pixel 3i + s
                    // moves to s x n/3 + i. With n = 2580, pixel 4 (i = 1, s = 1) lands at 861.
                    cv::Mat order = line.t();
                    order = order.reshape(int(size), 1);
                    // The mirror comes before the window is cut, so the 17 pixels are skipped from
                    // the left of the mirrored line.
                    if (reverse) cv::flip(order, order, 1);
                    const Bytes row = Flat(order.colRange(17, n - 23));
                    expected.insert(expected.end(), row.begin(), row.end());
                }
                EXPECT_EQ(out, expected) << resolution << " " << size << " " << int(reverse);
            }
}

TEST(LayoutStages, Wq120SectionsReorderedAndCut) {
    const int p = 64, bpp = 3, lines = 2;
    Bytes sensor = RandomBytes(size_t(4) * p * bpp * lines, 7);
    CImageProcess_Parameter_Wq120RgbCisPack r = {};
    r.dwPixelsPerSection = p;
    r.dwBytesPerPixel = bpp;
    r.dwLeft = 5;
    // The cuts remove 4 + 6 + 6 + 4 = 20 of 256 pixels and the left edge 5 more, so 231 are real
    // and the last 25 are white.
    r.dwPixels = 4 * p;  // more than the kept pixels: white at the end
    // Pairs of pixels to drop at the start and end of a section. They are indexed by the section's
    // number on the sensor, not by its place in the output: section 3 comes out first but uses the
    // last pair, 1 and 3.
    const uint8_t cuts[8] = {0, 4, 2, 4, 0, 6, 1, 3};
    std::memcpy(r.bCutSection, cuts, 8);
    const uint8_t order[4] = {3, 0, 1, 2};
    std::memcpy(r.bSectionOrder, order, 4);
    for (const uint8_t reverse : {0, 1}) {
        r.blReverse = reverse;
        const Bytes out = Strip(*OneStage(kStageWq120RgbCisPack, r), sensor);
        Bytes expected;
        for (int l = 0; l < lines; ++l) {
            std::vector<cv::Mat> planes;
            // A sensor line holds one plane of 4p bytes for each byte of a pixel, with the four
            // sections interleaved inside the plane.
            for (int b = 0; b < bpp; ++b)
                planes.emplace_back(p, 4, CV_8U, sensor.data() + (size_t(l) * bpp + b) * 4 * p);
            cv::Mat pixels;  // (4P) x bpp, pixel q of section s at row 4q + s
            cv::merge(planes, pixels);
            pixels = pixels.reshape(bpp, p);  // p rows of 4 sections
            std::vector<cv::Mat> kept;
            for (int k = 0; k < 4; ++k) {
                const int s = order[k];
                cv::Mat section = pixels.col(s).rowRange(cuts[2 * s], p - cuts[2 * s + 1]).clone();
                kept.push_back(section);
            }
            cv::Mat joined;
            cv::vconcat(kept, joined);
            joined = joined.reshape(bpp, 1).clone();
            if (reverse) cv::flip(joined, joined, 1);
            Bytes row = Flat(joined);
            // The left edge is taken off after joining and mirroring, so in reverse it removes
            // pixels from the other end of the sensor line.
            row.erase(row.begin(), row.begin() + 5 * bpp);
            row.resize(size_t(4) * p * bpp, 255);
            expected.insert(expected.end(), row.begin(), row.end());
        }
        EXPECT_EQ(out, expected) << int(reverse);
    }
}

TEST(LayoutStages, ChannelDelay) {
    const int w = 11, lines = 20;
    Bytes page = RandomBytes(size_t(w) * 3 * lines, 8);
    const CImageProcess_Parameter_LineDifference r = {uint32_t(w), {0, 4, 8}};
    auto chain = OneStage(kStageLineDifference, r);
    // The second round feeds the same page after a reset. Lines still held from the first page
    // would otherwise be mixed into its start and change the count.
    for (int round = 0; round < 2; ++round) {
        chain->Reset();
        const Bytes out = StripsOf(*chain, page, size_t(w) * 3, 3);
        // A line can be put out once its latest channel, 8 lines further on, has arrived, so 20
        // input lines give 12.
        ASSERT_EQ(out.size(), size_t(w) * 3 * (lines - 8));
        /* Output line k takes channel c from input line k + skip[c]. */
        for (int k = 0; k < lines - 8; ++k)
            for (int x = 0; x < w; ++x)
                for (int c = 0; c < 3; ++c)
                    ASSERT_EQ(out[(size_t(k) * w + x) * 3 + c], page[(size_t(k + r.dwSkipLines[c]) * w + x) * 3 + c]);
    }
}

TEST(LayoutStages, PlanesGammaMirrorPaddingAndCopy) {
    const int w = 23, h = 5;
    Bytes planar = RandomBytes(size_t(w) * 3 * h, 9);
    const CImageProcess_Parameter_Pixel pixel = {uint32_t(w)};
    const Bytes packed = Strip(*OneStage(kStageQX771ColorPack, pixel), planar);
    Bytes expected;
    for (int y = 0; y < h; ++y) {
        std::vector<cv::Mat> planes;
        // A planar line is three runs of w bytes, one for each channel; merging them gives the
        // packed pixels.
        for (int c = 0; c < 3; ++c) planes.emplace_back(1, w, CV_8U, planar.data() + (size_t(y) * 3 + c) * w);
        cv::Mat row;
        cv::merge(planes, row);
        const Bytes b = Flat(row);
        expected.insert(expected.end(), b.begin(), b.end());
    }
    EXPECT_EQ(packed, expected);
    // Unpacking undoes packing exactly, so the original planes must come back.
    EXPECT_EQ(Strip(*OneStage(kStageBackgroundColorUnpack, pixel), packed), planar);

    Bytes rgb = RandomBytes(size_t(w) * 3 * h, 10);
    CImageProcess_Parameter_SWGamma gamma = {3, uint32_t(w), {}};
    Bytes lut(256 * 3);
    for (int i = 0; i < 256; ++i) {
        // The stage keeps a table per channel, while cv::LUT wants the three interleaved, so both
        // are filled from the same values. Unlike tables reveal a swapped channel.
        gamma.bTable[0][i] = lut[3 * i] = uint8_t(255 - i);
        gamma.bTable[1][i] = lut[3 * i + 1] = uint8_t(i / 2);
        gamma.bTable[2][i] = lut[3 * i + 2] = uint8_t(i);
    }
    cv::Mat mapped;
    cv::LUT(AsMat(rgb, h, w, 3), cv::Mat(1, 256, CV_8UC3, lut.data()), mapped);
    EXPECT_EQ(Strip(*OneStage(kStageSWGamma, gamma), rgb), Flat(mapped));

    const CImageProcess_Parameter_HorizontalMirror mirror = {uint32_t(w), 3};
    cv::Mat flipped;
    cv::flip(AsMat(rgb, h, w, 3), flipped, 1);
    EXPECT_EQ(Strip(*OneStage(kStageHorizontalMirror, mirror), rgb), Flat(flipped));

    // Widths here are bytes, not pixels: 3 on the left and 6 on the right are one and two colour
    // pixels in OpenCV's border.
    const CImageProcess_Parameter_LeftRightPadding pad = {uint32_t(w) * 3, 3, 6, 220};
    cv::Mat padded;
    cv::copyMakeBorder(AsMat(rgb, h, w, 3), padded, 0, 0, 1, 2, cv::BORDER_CONSTANT, cv::Scalar(220, 220, 220));
    EXPECT_EQ(Strip(*OneStage(kStageLeftRightPadding, pad), rgb), Flat(padded));
    const CImageProcess_Parameter_LeftRightPadding small = {10, 3, 5, 255};
    // 10 + 3 + 5 = 18: the line length is not rounded up to any alignment.
    EXPECT_EQ(Strip(*OneStage(kStageLeftRightPadding, small), Bytes(10, 1)).size(), 18u);

    EXPECT_EQ(Strip(*OneStage(kStageNoProcessing, pixel), rgb), rgb);
}

TEST(LayoutStages, CutDropsOrDelaysTheTop) {
    const int w = 30, h = 10;
    Bytes page = RandomBytes(size_t(w) * 3 * h, 11);
    for (const uint8_t delay : {0, 1}) {
        const CImageProcess_Parameter_CutImage r = {1, delay, uint32_t(w), 4, 6, 3};
        auto chain = OneStage(kStageCutImage, r);
        const Bytes out = StripsOf(*chain, page, size_t(w) * 3, 4);
        const int firstLine = delay ? 0 : 3;
        const cv::Mat expected = AsMat(page, h, w, 3).rowRange(firstLine, firstLine + 7).colRange(4, w - 6);
        EXPECT_EQ(out, Flat(expected.clone())) << int(delay);
        /* A new page starts again. */
        chain->Reset();
        // Without the reset the top lines would already count as passed and the second page would
        // give more than 7 lines.
        EXPECT_EQ(StripsOf(*chain, page, size_t(w) * 3, 10).size(), out.size());
    }
}

/* Cuts that take the whole line or more keep nothing of it: the stage
 * initialises and its output is empty, with or without the delayed top. */
TEST(LayoutStages, CutsWiderThanTheLineKeepNothing) {
    const Bytes page(10 * 4, 7);
    for (const uint8_t delay : {0, 1})
        for (const uint32_t right : {4u, 5u}) {
            SCOPED_TRACE(testing::Message() << int(delay) << " " << right);
            // 6 + 4 takes exactly the 10 bytes of the line and 6 + 5 one more than it has. In
            // unsigned arithmetic 10 - 11 would wrap to 4294967295, so the width left has to be
            // stopped at 0.
            const CImageProcess_Parameter_CutImage r = {0, delay, 10, 6, right, 1};
            EXPECT_TRUE(Strip(*OneStage(kStageCutImage, r), page).empty());
        }
}

}  // namespace
