/* The block-wise revision of one plane on hand-set reference blocks: rows
 * inserted and dropped at the worked step points, the two-band model's
 * bands, and blocks that reach past the plane. */
#include <gtest/gtest.h>

#include "core/ImvaDebug.h"
#include "core/ImvaMemory.h"
#include "ImFixtures.h"
#include "im/ImMagnification.h"

namespace {

/* A plane whose every row holds 6 x its row index, so a row blend shows as
 * 6a + 3. */
std::vector<uint8_t> RowPlane(int W, int H) {
    std::vector<uint8_t> p(size_t(W) * H);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) p[size_t(y) * W + x] = uint8_t((6 * y) % 256);
    return p;
}

/* The debug picture of a 3 x 3 grid on a 16 x 16 plane: the measured
 * columns 2, 7, 13 and rows 2, 7, 13 are green, the destination columns
 * and rows 2, 7, 12 (steps of 5 from the second on) red over them, each
 * block origin a red cross of five by five pixels that stops at W - 2 and
 * H - 2, and every other pixel the input level in all three bytes. */
TEST(ImRevision, TheDebugPictureDrawsTheGridsAndTheBlockOrigins) {
    const int W = 16, H = 16;
    imtest::ReferenceFolder folder;
    std::vector<imtest::Block> blocks;
    for (int y : {2, 7, 13})
        for (int x : {2, 7, 13}) blocks.push_back({x, y, 0, 0, 5, 5});
    imtest::WriteReference(folder, false, 300, 3, 3, 5, 5, blocks);
    std::vector<uint8_t> in(size_t(W) * H);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) in[size_t(y) * W + x] = uint8_t(16 * x + y);
    std::vector<uint8_t> out(in.size(), 255);
    imva::DebugVarInitilize(imva::kDebugImages, folder.path().c_str());
    const int32_t r = imva::IM_Revision_OriImage(in.data(), out.data(), 300, 3, 3, 5, 5, 9, W, H, 1, 0,
                                                 folder.path(), 0, 300);
    imva::DebugVarInitilize(0, "");
    ASSERT_EQ(r, 0);
    NIDATA ni{};
    uint8_t* picture = nullptr;
    ASSERT_EQ(imva::LoadTiffFile((folder.path() + "IMPointImage.tif").c_str(), &ni, &picture), 0);
    ASSERT_EQ(int(ni.InImage.Pixel), W);
    ASSERT_EQ(int(ni.InImage.Line), H);
    ASSERT_EQ(int(ni.InImage.BitsPerPixel), 24);
    const struct {
        int x, y;
        uint8_t rgb[3];
        const char* what;
    } cases[] = {
        {13, 10, {0, 255, 0}, "measured column"},
        {12, 10, {255, 0, 0}, "destination column"},
        {10, 13, {0, 255, 0}, "measured row"},
        {10, 12, {255, 0, 0}, "destination row"},
        {11, 13, {255, 0, 0}, "cross, left end"},
        {14, 13, {255, 0, 0}, "cross at W - 2"},
        {15, 13, {0, 255, 0}, "past W - 2: the row's green"},
        {13, 11, {255, 0, 0}, "cross, upper end"},
        {13, 14, {255, 0, 0}, "cross at H - 2"},
        {13, 15, {0, 255, 0}, "past H - 2: the column's green"},
        {0, 13, {255, 0, 0}, "cross of (2, 13) at column 0"},
        {5, 5, {85, 85, 85}, "input level"},
    };
    for (const auto& c : cases) {
        const uint8_t* px = picture + size_t(c.y) * ni.InImage.BytesPerLine + size_t(c.x) * 3;
        EXPECT_EQ(px[0], c.rgb[0]) << c.what;
        EXPECT_EQ(px[1], c.rgb[1]) << c.what;
        EXPECT_EQ(px[2], c.rgb[2]) << c.what;
    }
    imva::FreeMemoryBlock(picture);
}

/* Three block rows of one block: the middle block (rows 5 to 14 of the scan)
 * carries the vertical change; the first and last rows never change. */
std::vector<uint8_t> ReviseMiddle(int vvd, int W, int H) {
    imtest::ReferenceFolder folder;
    imtest::WriteReference(folder, false, 300, 1, 3, W, 10,
                           {{0, 0, 0, 0, W, 5}, {0, 5, 0, vvd, W, 10}, {0, 15, 0, 0, W, 0}});
    const auto in = RowPlane(W, H);
    std::vector<uint8_t> out(in.size(), 255);
    EXPECT_EQ(imva::IM_Revision_OriImage(in.data(), out.data(), 300, 1, 3, W, 10, 3, W, H, 1, 0, folder.path(), 0,
                                         300),
              0);
    return out;
}

TEST(ImRevision, RowsInsertedAndDroppedAtTheStepPoints) {
    const int W = 4, H = 40;
    /* Two rows inserted into a block of 10 (step points of 3). */
    const int inserted[10] = {0, 6, 12, 15, 18, 24, 27, 30, 36, 42};
    auto out = ReviseMiddle(-2, W, H);
    for (int j = 0; j < 10; ++j) EXPECT_EQ(out[size_t(5 + j) * W], 30 + inserted[j]) << j;
    /* Two rows dropped: source rows 3 and 7 of the block are left out. */
    const int dropped[8] = {0, 1, 2, 4, 5, 6, 8, 9};
    out = ReviseMiddle(2, W, H);
    for (int j = 0; j < 8; ++j) EXPECT_EQ(out[size_t(5 + j) * W], 6 * (5 + dropped[j])) << j;
    /* The first and last block rows are copied as they are. */
    for (int y = 0; y < 5; ++y) EXPECT_EQ(out[size_t(y) * W], 6 * y);
    for (int y = 15; y < H; ++y) EXPECT_EQ(out[size_t(y) * W + 1], (6 * y) % 256);
}

TEST(ImRevision, TwoBandModelMovesTheTrailingBand) {
    /* 300 dpi, side 0: the trailing band is 1300 rows; 500/100000 of the
     * leading 5700 rows (29 rows) are dropped, so band 2 starts at 5671. */
    const int W = 2, H = 7000;
    imtest::ReferenceFolder folder;
    imtest::WriteReference(folder, false, 300, 1, 4, W, 10,
                           {{0, 0, 0, 0, 0, 0}, {0, 0, 0, 500, W, 0}, {0, 0, 0, 0, W, 0}, {0, 0, 0, 0, 0, 0}});
    std::vector<uint8_t> in(size_t(W) * H);
    for (int y = 0; y < H; ++y) in[size_t(y) * W] = in[size_t(y) * W + 1] = uint8_t((y * 7) % 256);
    std::vector<uint8_t> out(in.size(), 255);
    ASSERT_EQ(imva::IM_Revision_OriImage(in.data(), out.data(), 300, 1, 4, W, 10, 4, W, H, 1, 1, folder.path(), 0,
                                         300),
              0);
    for (int j = 0; j < 1300; ++j) ASSERT_EQ(out[size_t(5671 + j) * W], in[size_t(5700 + j) * W]) << j;
    /* Below the moved band the rows stay as they were. */
    for (int y = 6971; y < H; ++y) EXPECT_EQ(out[size_t(y) * W + 1], 255) << y;
    /* Side 1: a band of 120 mm (1418 rows). */
    std::fill(out.begin(), out.end(), 255);
    imva::IM_Revision_OriImage(in.data(), out.data(), 300, 1, 4, W, 10, 4, W, H, 1, 1, folder.path(), 1, 300);
    const int m = 1418, lost = 28; /* ceil(500 / 100000 x 5582) */
    EXPECT_EQ(out[size_t(H - m - lost) * W], in[size_t(H - m) * W]);
}

/* A 3 x 3 grid of 4 x 4 blocks over a 12 x 12 plane whose pixel (x, y)
 * holds 10 x + y; only the middle block (4, 4) changes, so its columns 4 to 7
 * are written by it alone. Columns dropped (h = 1) from a block one column
 * wide copy that column, from a block of no columns nothing (the origin
 * keeps the 0 that marks every block's destination); with rows and
 * columns inserted (h = v = -1: steps of 1) its first row takes one blended
 * column only: 44, (44 + 54) / 2, 54, 64. */
TEST(ImRevision, NarrowBlocksAndTheColumnInsertLimit) {
    const int W = 12, H = 12;
    std::vector<uint8_t> in(size_t(W) * H);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) in[size_t(y) * W + x] = uint8_t(10 * x + y);
    const struct {
        int h, v, bwx;
        int row4[4]; /* columns 4 to 7; -1: not written */
    } cases[] = {
        {1, 0, 1, {44, -1, -1, -1}},
        {1, 0, 0, {0, -1, -1, -1}}, /* the block origin's mark 0 stays */
        {-1, -1, 4, {44, 49, 54, 64}},
    };
    for (const auto& c : cases) {
        imtest::ReferenceFolder folder;
        std::vector<imtest::Block> blocks;
        for (int y = 0; y < 12; y += 4)
            for (int x = 0; x < 12; x += 4) blocks.push_back({x, y, 0, 0, 4, 4});
        blocks[4] = {4, 4, c.h, c.v, c.bwx, 4};
        imtest::WriteReference(folder, false, 300, 3, 3, 4, 4, blocks);
        std::vector<uint8_t> out(in.size(), 255);
        ASSERT_EQ(imva::IM_Revision_OriImage(in.data(), out.data(), 300, 3, 3, 4, 4, 9, W, H, 1, 0, folder.path(), 0,
                                             300),
                  0);
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(int(out[size_t(4) * W + 4 + k]), c.row4[k] < 0 ? 255 : c.row4[k])
                << "h " << c.h << " v " << c.v << " width " << c.bwx << " column " << 4 + k;
    }
}

TEST(ImRevision, BlocksPastThePlaneStayInside) {
    /* Blocks that start outside, reach past the edges or carry huge changes
     * write only inside the plane (checked under ASan). */
    const int W = 7, H = 5;
    imtest::ReferenceFolder folder;
    imtest::WriteReference(folder, false, 300, 3, 3, 1000000, 1000000,
                           {{-5, -5, -3, -3, 100, 100}, {3, 0, -7, 9, 100, 100}, {6, 0, 5, -5, 100, 100},
                            {0, 2, 4, -4, 50, 50},    {2, 2, -2000000000, 2000000000, 2000000000, 9},
                            {9, 9, 1, 1, 1, 1},       {0, 4, 0, 0, 9, 9},  {1, 4, 3, 3, 9, 9}, {2147483647, 4, 0, 0, 9, 9}});
    const auto in = RowPlane(W, H);
    for (int band = 0; band < 2; ++band) {
        std::vector<uint8_t> out(in.size(), 255);
        EXPECT_EQ(imva::IM_Revision_OriImage(in.data(), out.data(), 300, 3, 3, 1000000, 1000000, 9, W, H, 1, band,
                                             folder.path(), 0, 300),
                  0);
    }
    /* A block count beyond any chart is refused as memory. */
    std::vector<uint8_t> out(in.size(), 255);
    EXPECT_EQ(imva::IM_Revision_OriImage(in.data(), out.data(), 300, 3, 3, 1, 1, 2000000000, W, H, 1, 0,
                                         folder.path(), 0, 300),
              -4001);
    EXPECT_EQ(out, std::vector<uint8_t>(in.size(), 255));
}

}  // namespace
