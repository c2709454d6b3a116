/* Bad-column filling on generated pages: the flagged columns take the pixels
 * of one good column line by line, runs are counted, the rest stays; and the
 * entries' checks, status pairs, conversions and in-place work. */
#include <gtest/gtest.h>

#include <vector>

#include <omp.h>

#include "CDC/CDCPageFix.h"
#include "core/ImvaMemory.h"
#include "ScanGenerator.h"

namespace {

/* A 200 dpi page (5.8 x 7 inches of an A6-like document on a light backing)
 * with a bad sensor column at x = 600. */
scangen::Page Page(int channels) {
    scangen::PageSpec s;
    s.dpi = 200;
    s.channels = channels;
    s.scanWidth = 6.0, s.scanHeight = 7.0, s.docWidth = 5.0, s.docHeight = 6.0;
    s.centreX = 3.0, s.centreY = 3.5;
    s.angle = 1.0;
    s.badColumn = 600;
    return scangen::Render(s);
}

/* The column of the source that column x of the output repeats on every
 * line, -1 when there is none besides x itself. */
int RepeatedColumn(const std::vector<uint8_t>& src, const uint8_t* out, int width, int height, int bpp, int x) {
    for (int c = x - 200; c <= x + 200; ++c) {
        if (c == x || c < 0 || c >= width) continue;
        bool same = true;
        for (int y = 0; y < height && same; ++y)
            for (int b = 0; b < bpp; ++b)
                same = same && out[(size_t(y) * width + x) * bpp + b] == src[(size_t(y) * width + c) * bpp + b];
        if (same) return c;
    }
    return -1;
}

TEST(BadPixelFill, FlaggedColumnsTakeAGoodColumnAndRunsAreCounted) {
    struct Case {
        int channels, extra; /* a second bad column beside the first (0: none) */
        long count;
    } cases[] = {{3, 0, 1}, {4, 0, 1}, {3, 601, 1}, {3, 900, 2}};
    for (const Case& c : cases) {
        scangen::Page page = Page(c.channels);
        if (c.extra)
            for (int y = 0; y < page.height; ++y)
                for (int b = 0; b < c.channels; ++b) page.pixels[(size_t(y) * page.width + c.extra) * c.channels + b] = 40;
        uint8_t* dst = nullptr;
        long count = -1, status = 7;
        const long bits = 8 * c.channels, seq = c.channels == 4 ? 2 : 1;
        ASSERT_EQ(imva::cdcFillBadPixel(1, 0, page.pixels.data(), &dst, bits, seq, seq, page.width, page.height,
                                        page.stride, 0, 0, 200, 200, &count, &status),
                  0);
        EXPECT_EQ(status, 0);
        EXPECT_EQ(count, c.count) << c.channels << " / " << c.extra;
        for (int x : {600, c.extra}) {
            if (!x) continue;
            const int from = RepeatedColumn(page.pixels, dst, page.width, page.height, c.channels, x);
            EXPECT_NE(from, -1) << x;
            EXPECT_NE(from, 600);
            EXPECT_NE(from, c.extra);
        }
        size_t changed = 0;
        for (int y = 0; y < page.height; ++y)
            for (int x = 0; x < page.width; ++x)
                if (x != 600 && x != c.extra)
                    changed += memcmp(dst + (size_t(y) * page.width + x) * c.channels,
                                      page.pixels.data() + (size_t(y) * page.width + x) * c.channels, size_t(c.channels)) != 0;
        EXPECT_EQ(changed, 0u);
        imva::FreeMemoryBlock(dst);
    }
}

TEST(BadPixelFill, InPlaceConvertedAndThreadCountAlike) {
    const scangen::Page page = Page(3);
    /* in place: only the flagged column changes; the caller's lines are the destination */
    std::vector<uint8_t> self = page.pixels;
    std::vector<const uint8_t*> lines(page.height);
    for (int y = 0; y < page.height; ++y) lines[y] = self.data() + size_t(y) * page.stride;
    uint8_t* dst = self.data();
    long count = 0, status = 7;
    omp_set_num_threads(1);
    ASSERT_EQ(imva::cdcFillBadPixel_2D(0, 0, lines.data(), &dst, 24, 1, 1, page.width, page.height, page.stride, 0, 0,
                                       200, 200, &count, &status),
              0);
    EXPECT_EQ(dst, self.data());
    EXPECT_EQ(count, 1);
    EXPECT_NE(self, page.pixels);
    /* BGR to RGB into a new block, with eight threads: the same page, channels swapped */
    std::vector<uint8_t> bgr = page.pixels;
    for (size_t i = 0; i < bgr.size(); i += 3) std::swap(bgr[i], bgr[i + 2]);
    uint8_t* out = nullptr;
    omp_set_num_threads(8);
    ASSERT_EQ(imva::cdcFillBadPixel(0, 0, bgr.data(), &out, 24, 3, 1, page.width, page.height, page.stride, 0, 0, 200,
                                    200, &count, &status),
              0);
    EXPECT_EQ(std::vector<uint8_t>(out, out + self.size()), self);
    imva::FreeMemoryBlock(out);
}

TEST(BadPixelFill, EntriesCheckAndReport) {
    const scangen::Page page = Page(3);
    std::vector<const uint8_t*> lines(page.height);
    for (int y = 0; y < page.height; ++y) lines[y] = page.pixels.data() + size_t(y) * page.stride;
    struct Case {
        long bits, srcSeq, dstSeq, res, doSet, setStride;
        long result, status;
    } cases[] = {
        {24, 1, 1, 49, 0, 0, -4002, -1014},  /* resolution below 50 */
        {24, 1, 1, 50, 0, 0, 0, 0},
        {24, 1, 0, 200, 0, 0, -4002, -1006},
        {8, 0, 1, 200, 0, 0, -4002, -1006},
        {24, 1, 2, 200, 1, 3 * 1200, -4003, -1007}, /* the widened rows do not fit the stride */
        {24, 1, 2, 200, 1, 4 * 1200, 0, 0},
    };
    for (const Case& c : cases) {
        uint8_t* dst = nullptr;
        long count = -1, status = 7;
        const long r = imva::cdcFillBadPixel_2D(0, 0, lines.data(), &dst, c.bits, c.srcSeq, c.dstSeq, page.width,
                                                page.height, page.stride, c.doSet, c.setStride, c.res, c.res, &count,
                                                &status);
        const int what = int(&c - cases);
        EXPECT_EQ(r, c.result) << what;
        EXPECT_EQ(status, c.status) << what;
        EXPECT_EQ(dst != nullptr, c.result == 0) << what;
        if (c.result != 0) {
            EXPECT_EQ(count, 0) << what;
        } else if (c.res == 200) {
            EXPECT_EQ(count, 1) << what;
        }
        if (dst) imva::FreeMemoryBlock(dst);
    }
    /* the line entry needs the status; the contiguous one works without it */
    uint8_t* dst = nullptr;
    long count = -1;
    EXPECT_EQ(imva::cdcFillBadPixel_2D(0, 0, lines.data(), &dst, 24, 1, 1, page.width, page.height, page.stride, 0, 0,
                                       200, 200, &count, nullptr),
              -4003);
    EXPECT_EQ(count, -1);
    EXPECT_EQ(dst, nullptr);
    EXPECT_EQ(imva::cdcFillBadPixel(0, 0, page.pixels.data(), &dst, 24, 1, 1, page.width, page.height, page.stride, 0,
                                    0, 200, 200, &count, nullptr),
              0);
    EXPECT_EQ(count, 1);
    ASSERT_NE(dst, nullptr);
    imva::FreeMemoryBlock(dst);
    long status = 7;
    EXPECT_EQ(imva::cdcFillBadPixel(0, 0, nullptr, &dst, 24, 1, 1, page.width, page.height, page.stride, 0, 0, 200,
                                    200, &count, &status),
              -4003);
    EXPECT_EQ(status, -1013);
}

}  // namespace
