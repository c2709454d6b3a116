/* Dilation and erosion of the framed mark image. */
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "MCD/MCDInternal.h"

namespace {

using namespace imva;

using Image = std::vector<uint8_t>;

Image Dilate(const Image& src, long w, long h) {
    Image out(src.size(), 0x11);
    MCDDilation(src.data(), w, h, out.data());
    return out;
}

Image Erode(const Image& src, long w, long h) {
    Image out(src.size(), 0x11);
    MCDErosion(src.data(), w, h, out.data());
    return out;
}

TEST(MCDDilation, InteriorPixelGrowsIntoAPlusAndReachesTheFrame) {
    const long w = 9, h = 9;
    Image src(81, 0);
    src[4 * w + 4] = 255;
    src[3 * w + 2] = 255;  // column 2: its left neighbour in column 1 is frame
    src[0] = 77;           // frame values pass through
    const Image out = Dilate(src, w, h);
    Image expect(81, 0);
    for (auto [x, y] : {std::pair{4, 4}, {3, 4}, {5, 4}, {4, 3}, {4, 5}, {2, 3}, {1, 3}, {3, 3}, {2, 2}, {2, 4}})
        expect[size_t(y * w + x)] = 255;
    expect[0] = 77;
    EXPECT_EQ(out, expect);
}

TEST(MCDDilation, FramePixelsDoNotGrowAndSmallImagesPassThrough) {
    const long w = 8, h = 8;
    Image src(64, 0);
    src[1 * w + 4] = 255;  // frame row 1
    src[4 * w + 6] = 255;  // frame column 6 = width - 2
    EXPECT_EQ(Dilate(src, w, h), src);
    for (auto [sw, sh] : {std::pair{4L, 10L}, {10L, 4L}, {3L, 3L}}) {
        std::mt19937 rng(uint32_t(sw * sh));
        Image s(size_t(sw * sh));
        for (auto& p : s) p = (rng() & 1) ? 255 : 0;
        EXPECT_EQ(Dilate(s, sw, sh), s);
        EXPECT_EQ(Erode(s, sw, sh), s);
    }
}

TEST(MCDErosion, RunsLoseTheirEndPixelsOnlyAcross) {
    const long w = 11, h = 7;
    Image src(size_t(w * h), 0);
    const uint8_t row[11] = {0, 0, 0, 0, 255, 255, 255, 255, 0, 0, 0};
    for (long x = 0; x < w; ++x) src[size_t(3 * w + x)] = row[x];
    const Image out = Erode(src, w, h);
    const uint8_t expect[11] = {0, 0, 0, 0, 0, 255, 255, 0, 0, 0, 0};
    for (long x = 0; x < w; ++x) EXPECT_EQ(out[size_t(3 * w + x)], expect[x]) << x;

    /* Vertical lines one, two and three pixels wide: only the middle of the third survives. */
    Image lines(size_t(20 * 9), 0);
    for (long y = 0; y < 9; ++y)
        for (long x : {3L, 7L, 8L, 12L, 13L, 14L}) lines[size_t(y * 20 + x)] = 255;
    const Image e = Erode(lines, 20, 9);
    for (long y = 2; y <= 6; ++y)
        for (long x = 0; x < 20; ++x) EXPECT_EQ(e[size_t(y * 20 + x)], x == 13 ? 255 : 0) << x << "," << y;
    for (long x = 0; x < 20; ++x) EXPECT_EQ(e[size_t(x)], lines[size_t(x)]);  // frame row copied

    /* A one-pixel gap closed by dilation stays closed. */
    Image gap(size_t(w * h), 0);
    for (long x = 3; x <= 7; ++x) gap[size_t(3 * w + x)] = x == 5 ? 0 : 255;
    const Image closed = Erode(Dilate(gap, w, h), w, h);
    EXPECT_EQ(closed[size_t(3 * w + 5)], 255);
}

TEST(MCDErosion, OtherValuesAreCopiedAndTheFrameNeighbourIsCut) {
    const long w = 8, h = 6;
    Image src(size_t(w * h), 0);
    src[2 * w + 3] = 128;
    src[2 * w + 6] = 255;  // frame column width - 2, after an interior 0
    const Image out = Erode(src, w, h);
    EXPECT_EQ(out[2 * w + 3], 128);
    EXPECT_EQ(out[2 * w + 6], 0);
}

}  // namespace
