/* Inpainting from the nearest unmasked pixels of the row and column: the
 * short row, unequal distances, four directions, the four-byte pixel
 * types, and the pixels the weights cannot settle. */
#include <gtest/gtest.h>

#include <vector>

#include "primitives/ImvaInpaint.h"

namespace {

using namespace imva;

TEST(Inpaint, EightBitCases) {
    struct Case {
        int width, height;
        std::vector<uint8_t> image, mask, expected;
    };
    const Case cases[] = {
        {4, 1, {10, 0, 0, 40}, {0, 1, 1, 0}, {10, 20, 30, 40}},
        {1, 4, {10, 0, 0, 40}, {0, 1, 1, 0}, {10, 20, 30, 40}},
        /* distances 1 and 3, 2 and 2, 3 and 1 */
        {5, 1, {0, 9, 9, 9, 100}, {0, 1, 1, 1, 0}, {0, 25, 50, 75, 100}},
        /* four neighbours at distance 1, weights 3 each: (10 + 20 + 30 + 40) x 3 / 12 */
        {3, 3, {0, 10, 0, 30, 99, 40, 0, 20, 0}, {0, 0, 0, 0, 1, 0, 0, 0, 0}, {0, 10, 0, 30, 25, 40, 0, 20, 0}},
        /* right pixel of row 1: up at 1, left at 2, weights 2 and 1: (2 x 90 + 30) / 3;
         * middle one: up and left at 1: (50 + 30) / 2 */
        {3, 2, {10, 50, 90, 30, 0, 0}, {0, 0, 0, 0, 1, 1}, {10, 50, 90, 30, 40, 70}},
        /* a single neighbour: its value (the weights alone would be 0 / 0) */
        {3, 1, {0, 0, 60}, {1, 1, 0}, {60, 60, 60}},
        /* no unmasked pixel at all: left as it is */
        {2, 1, {7, 8}, {1, 1}, {7, 8}},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        std::vector<uint8_t> img = c.image;
        ASSERT_EQ(ImvaInpaint(img.data(), c.mask.data(), c.width, c.height, 4), 0) << i;
        EXPECT_EQ(img, c.expected) << i;
    }
}

TEST(Inpaint, FourBytePixelsKeepTheirUnfilledByte) {
    const std::vector<uint8_t> mask = {0, 1, 0};
    std::vector<uint8_t> a = {10, 20, 30, 40, 1, 2, 3, 4, 30, 40, 50, 60};
    ASSERT_EQ(ImvaInpaint(a.data(), mask.data(), 3, 1, 8), 0);
    EXPECT_EQ(a, (std::vector<uint8_t>{10, 20, 30, 40, 20, 30, 40, 4, 30, 40, 50, 60}));
    std::vector<uint8_t> b = {10, 20, 30, 40, 1, 2, 3, 4, 30, 40, 50, 60};
    ASSERT_EQ(ImvaInpaint(b.data(), mask.data(), 3, 1, 16), 0);
    EXPECT_EQ(b, (std::vector<uint8_t>{10, 20, 30, 40, 1, 30, 40, 50, 30, 40, 50, 60}));
}

TEST(Inpaint, TypesOutsideTheSupportedBits) {
    const std::vector<uint8_t> mask = {0, 1, 0};
    std::vector<uint8_t> img = {10, 0, 40};
    EXPECT_EQ(ImvaInpaint(img.data(), mask.data(), 3, 1, 2), 0); /* accepted, changes nothing */
    EXPECT_EQ(img, (std::vector<uint8_t>{10, 0, 40}));
    for (int type : {0, 1, 0x20, 0x41}) EXPECT_EQ(ImvaInpaint(img.data(), mask.data(), 3, 1, type), -4003) << type;
}

}  // namespace
