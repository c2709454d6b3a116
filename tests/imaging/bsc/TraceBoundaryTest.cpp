/* The boundary trace: a lone pixel ends at once, a 3 x 3 block closes
 * after its eight boundary pixels. */
#include <gtest/gtest.h>

#include <vector>

#include "bsc/BSCTraceBoundary.h"

namespace {

using namespace imva;

// The mark plane starts at 9, so checking every pixel shows that the trace writes the whole plane:
// 1 at the start, 255 elsewhere. The 5 preset in closed must survive, as a lone pixel leaves that
// output untouched.
TEST(TraceBoundary, LonePixelEndsAtOnceWithOnlyTheStartMarked) {
    constexpr int w = 5, h = 4;
    std::vector<uint8_t> img(w * h, 0), mark(w * h, 9);
    img[2 * w + 2] = 255;
    int closed = 5, steps = -1;
    ASSERT_EQ(ImvaTraceBoundary(img.data(), w, h, 2, 2, mark.data(), &closed, &steps), 0);
    EXPECT_EQ(closed, 5);
    EXPECT_EQ(steps, 1);
    for (int i = 0; i < w * h; ++i) EXPECT_EQ(mark[i], i == 2 * w + 2 ? 1 : 255) << i;
}

TEST(TraceBoundary, BlockClosesAfterItsBoundary) {
    constexpr int w = 7, h = 7;
    std::vector<uint8_t> img(w * h, 0), mark(w * h, 0);
    for (int y = 2; y <= 4; ++y)
        for (int x = 2; x <= 4; ++x) img[y * w + x] = 255;
    int closed = 0, steps = 0;
    ASSERT_EQ(ImvaTraceBoundary(img.data(), w, h, 2, 2, mark.data(), &closed, &steps), 0);
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(steps, 8);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // The centre (3, 3) has only block pixels around it and gets 255 like the background;
            // the other eight pixels match the eight steps.
            const bool ring = img[y * w + x] == 255 && !(x == 3 && y == 3);
            EXPECT_EQ(mark[y * w + x], ring ? 1 : 255) << x << "," << y;
        }
}

}  // namespace
