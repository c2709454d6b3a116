#include <gtest/gtest.h>

#include "OvrDriverState.h"

using namespace ovrlld;

/* The device's JPEG data is read with the format's standard tables until a
 * tagged send replaces them. */
TEST(DriverState, DeviceJpegTablesStartAsTheStandardOnes) {
    const struct {
        const uint8_t* table;
        int index;
        uint8_t value;
    } cases[] = {
        {bDQT_Y, 0, 16},         {bDQT_Y, 63, 99},         {bDQT_C, 0, 17},          {bDQT_C, 9, 21},
        {bDHT_Y_DC_L, 1, 1},     {bDHT_Y_DC_L, 2, 5},      {bDHT_C_DC_L, 1, 3},      {bDHT_Y_AC_L, 15, 0x7d},
        {bDHT_C_AC_L, 15, 0x77}, {bDHT_Y_DC_V, 11, 11},    {bDHT_C_DC_V, 11, 11},    {bDHT_Y_AC_V, 0, 0x01},
        {bDHT_Y_AC_V, 161, 0xfa}, {bDHT_C_AC_V, 0, 0x00},  {bDHT_C_AC_V, 161, 0xfa}, {bDHT_Y_AC_V, 162, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(c.table[c.index], c.value) << c.index;
}
