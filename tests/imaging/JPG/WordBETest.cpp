/* The 16-bit stream word writer: low 16 bits, high byte first, on any host. */
#include <gtest/gtest.h>

#include "JPG/JPGWordBE.h"

TEST(JpgPutWordBE, WritesTheLowSixteenBitsHighByteFirst) {
    struct Case {
        int value;
        uint8_t hi, lo;
    };
    const Case cases[] = {{0x1234, 0x12, 0x34}, {0xFFD8, 0xFF, 0xD8}, {0x12345, 0x23, 0x45}, {-1, 0xFF, 0xFF}, {0, 0, 0}};
    for (const Case& c : cases) {
        uint8_t out[3] = {0xAA, 0xAA, 0xAA};
        imva::jpgPutWordBE(c.value, out);
        EXPECT_EQ(out[0], c.hi) << c.value;
        EXPECT_EQ(out[1], c.lo) << c.value;
        EXPECT_EQ(out[2], 0xAA) << "third byte untouched";
    }
}
