/* Colour masks and their morphology: the colourfulness and dominant-channel
 * tests on each side of their thresholds, dilation and erosion with the
 * image border replicated, several passes, and the removal of mask runs
 * that touch the image's edges. */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CDC/CDCEdgeProcessing.h"
#include "core/ImvaMemory.h"

using namespace imva;

namespace {

/* A map from rows of '#' (mask bit 16 set, the byte 0x11) and '.' (0x01). */
std::vector<uint8_t> Map(const std::vector<std::string>& rows) {
    std::vector<uint8_t> m;
    for (const std::string& r : rows)
        for (char c : r) m.push_back(c == '#' ? 0x11 : 0x01);
    return m;
}

std::vector<std::string> Rows(const std::vector<uint8_t>& m, int w) {
    std::vector<std::string> rows;
    for (size_t i = 0; i < m.size(); i += size_t(w)) {
        std::string r;
        for (int x = 0; x < w; ++x) {
            const uint8_t v = m[i + size_t(x)];
            r += (v & 0x01) ? ((v & 0x10) ? '#' : '.') : (v == 0x80 ? 'r' : '?');
        }
        rows.push_back(r);
    }
    return rows;
}

TEST(MaskMorphology, ColourMaskModesAndBounds) {
    struct Case {
        uint8_t c0, c1, c2;
        int mode, threshold;
        uint8_t low, high;
        bool marked;
    } cases[] = {
        /* colourfulness: |c0 - c1| + |c1 - c2| + |c2 - c0| = 2 x (max - min) against the threshold */
        {100, 130, 115, 0, 60, 0, 255, true},  /* 60 */
        {100, 129, 115, 0, 60, 0, 255, false}, /* 58 */
        {60, 60, 55, 0, 60, 56, 255, true},    /* one channel below the low bound */
        {60, 60, 56, 0, 60, 56, 255, false},   /* at the low bound */
        {200, 200, 200, 0, 60, 0, 200, true},  /* at the high bound */
        {199, 199, 199, 0, 60, 0, 200, false},
        /* dominant channel: byte mode - 1 at least the others, the two excesses adding up to the threshold */
        {200, 160, 160, 1, 80, 0, 255, true},  /* 40 + 40 */
        {200, 161, 160, 1, 80, 0, 255, false}, /* 39 + 40 */
        {160, 200, 164, 2, 76, 0, 255, true},  /* 40 + 36 */
        {160, 200, 165, 2, 76, 0, 255, false},
        {100, 100, 140, 3, 80, 0, 255, true},
        {100, 141, 140, 3, 1, 0, 255, false},  /* the main channel is not the largest */
    };
    for (const Case& c : cases)
        for (int bpp : {3, 4}) {
            const uint8_t px[4] = {c.c0, c.c1, c.c2, 0};
            uint8_t map = 0x02;
            ASSERT_EQ(cdcGetRGBChEdges(px, &map, bpp, 1, 1, bpp, 1, c.mode, 0x40, c.threshold, c.low, c.high), 1);
            EXPECT_EQ(map, c.marked ? 0x42 : 0x02) << int(c.c0) << "," << int(c.c1) << "," << int(c.c2) << " mode "
                                                  << c.mode << " bpp " << bpp;
        }
    /* one byte per pixel: nothing to do; bad bounds, modes and sizes are refused */
    uint8_t px[3] = {0, 255, 0}, map = 0;
    EXPECT_EQ(cdcGetRGBChEdges(px, &map, 1, 1, 1, 1, 1, 0, 0x40, 0, 0, 255), 1);
    EXPECT_EQ(map, 0);
    EXPECT_EQ(cdcGetRGBChEdges(px, &map, 3, 1, 1, 3, 1, 0, 0x40, 0, 57, 56), -2);
    EXPECT_EQ(cdcGetRGBChEdges(px, &map, 3, 1, 1, 3, 1, 0, 0x40, 0, 56, 56), 1); /* equal bounds are accepted */
    EXPECT_EQ(cdcGetRGBChEdges(px, &map, 3, 1, 1, 3, 1, 4, 0x40, 0, 0, 255), -2);
    EXPECT_EQ(cdcGetRGBChEdges(px, &map, 3, 0, 1, 3, 1, 0, 0x40, 0, 0, 255), -2);
    EXPECT_EQ(cdcGetRGBChEdges(nullptr, &map, 3, 1, 1, 3, 1, 0, 0x40, 0, 0, 255), -2);
}

TEST(MaskMorphology, DilationAndErosionReplicateTheBorder) {
    const int w = 6;
    const std::vector<uint8_t> src = Map({
        "#.....",
        "......",
        "...#..",
        "......",
    });
    std::vector<uint8_t> dst(src.size(), 0);
    ASSERT_EQ(cdcDilateMask(src.data(), dst.data(), w, 4, w, w, 0x10, 1), 1);
    EXPECT_EQ(Rows(dst, w), (std::vector<std::string>{"##....", "#####.", "..###.", "..###."}));
    /* two passes, in place */
    std::vector<uint8_t> twice = src;
    ASSERT_EQ(cdcDilateMask(twice.data(), twice.data(), w, 4, w, w, 0x10, 2), 1);
    EXPECT_EQ(Rows(twice, w), (std::vector<std::string>{"######", "######", "######", ".#####"}));
    /* no pass: a copy */
    std::vector<uint8_t> copy(src.size(), 0);
    ASSERT_EQ(cdcDilateMask(src.data(), copy.data(), w, 4, w, w, 0x10, 0), 1);
    EXPECT_EQ(copy, src);
    /* a negative count runs no pass either (counting down from it would never end) */
    std::vector<uint8_t> none(src.size(), 0), noneEroded(src.size(), 0);
    ASSERT_EQ(cdcDilateMask(src.data(), none.data(), w, 4, w, w, 0x10, -1), 1);
    ASSERT_EQ(cdcErodeMask(src.data(), noneEroded.data(), w, 4, w, w, 0x10, -3), 1);
    EXPECT_EQ(none, src);
    EXPECT_EQ(noneEroded, src);

    /* Erosion: a corner pixel whose neighbours (the replicated ones included)
     * all carry the bit survives; a pixel beside a clear one does not. */
    const std::vector<uint8_t> block = Map({
        "##....",
        "##....",
        "....##",
        "....##",
    });
    std::vector<uint8_t> eroded(block.size(), 0);
    ASSERT_EQ(cdcErodeMask(block.data(), eroded.data(), w, 4, w, w, 0x10, 1), 1);
    EXPECT_EQ(Rows(eroded, w), (std::vector<std::string>{"#.....", "......", "......", ".....#"}));
    /* other bits of a byte are kept */
    for (uint8_t v : eroded) EXPECT_TRUE(v & 0x01);
    std::vector<uint8_t> bad(4);
    EXPECT_EQ(cdcErodeMask(nullptr, bad.data(), 2, 2, 2, 2, 0x10, 1), -2);
    EXPECT_EQ(cdcDilateMask(bad.data(), bad.data(), 2, 0, 2, 2, 0x10, 1), -2);
}

/* A pass whose line buffers cannot be had changes nothing and reports no
 * memory; of several passes the last one's status is the result. */
TEST(MaskMorphology, APassWithoutMemoryChangesNothing) {
    const int w = 4;
    const std::vector<uint8_t> src = Map({"....", ".#..", "....", "...."});
    std::vector<uint8_t> dst(src.size(), 0);
    SetAllocationFailure(1);
    EXPECT_EQ(cdcDilateMask(src.data(), dst.data(), w, 4, w, w, 0x10, 1), -9);
    SetAllocationFailure(0);
    EXPECT_EQ(dst, src); /* copied, not grown */
    /* the first of two passes fails, the second grows the copy once */
    SetAllocationFailure(1);
    EXPECT_EQ(cdcDilateMask(src.data(), dst.data(), w, 4, w, w, 0x10, 2), 1);
    SetAllocationFailure(0);
    EXPECT_EQ(Rows(dst, w), (std::vector<std::string>{"###.", "###.", "###.", "...."}));
    SetAllocationFailure(2);
    EXPECT_EQ(cdcErodeMask(src.data(), dst.data(), w, 4, w, w, 0x10, 2), -9);
    SetAllocationFailure(0);
    EXPECT_EQ(Rows(dst, w), (std::vector<std::string>{"....", "....", "....", "...."}));
}

TEST(MaskMorphology, RunsTouchingTheEdgeAreReplaced) {
    const int w = 7;
    const std::vector<uint8_t> src = Map({
        "#######",
        "#..#..#",
        "...#...",
        ".#.....",
        ".#..###",
    });
    std::vector<uint8_t> dst(src.size(), 0);
    ASSERT_EQ(cdcRemoveImageBorder(src.data(), dst.data(), w, 5, w, w, 0x10, 0x80), 1);
    /* the first row and the runs hanging from it, the column run from the
     * bottom, and the row run from the right edge */
    EXPECT_EQ(Rows(dst, w), (std::vector<std::string>{"rrrrrrr", "r..r..r", "...r...", ".r.....", ".r..rrr"}));
    std::vector<uint8_t> bad(4);
    EXPECT_EQ(cdcRemoveImageBorder(bad.data(), nullptr, 2, 2, 2, 2, 0x10, 0), -2);
}

}  // namespace
