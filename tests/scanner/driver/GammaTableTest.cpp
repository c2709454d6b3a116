/* The gamma tables a caller sets, over the direct network link: a table of
 * the device's size is stored as it is; one of another size goes through a
 * buffer of the device's size, widened to 16-bit entries on a device with
 * 16-bit tables, taken byte for byte on an 8-bit one, the entries beyond the
 * caller's table 0. */
#include <gtest/gtest.h>

#include <vector>

#include "ExportSession.h"

using namespace ovrdrv_test;

namespace {

Profile Device(bool wide) {
    Profile p = vexo_emu::gen2::SentrelD110();
    if (wide) p.inquiry[120] = 0x1D;  // 16-bit gamma entries
    return p;
}

/* What the red table of head 1 holds after setting `size` bytes i % 256 + 1. */
std::vector<uint8_t> Stored(bool wide, int size, long* result) {
    Session s(Link::Net, Device(wide));
    EXPECT_EQ(s.opened, 0);
    std::vector<uint8_t> table(static_cast<size_t>(size));
    for (int i = 0; i < size; ++i) table[size_t(i)] = uint8_t(i % 256 + 1);
    *result = OvrSetGamma(kApp, &s.handle, table.data(), size, 8, 1, 1);
    const int length = s.item()->wGammaTableHalfSize / 4;
    const uint8_t* red = s.item()->pGammaTable + length;
    return std::vector<uint8_t>(red, red + length);
}

}  // namespace

TEST(GammaTable, TablesOfAnotherSizeAreBroughtToTheDevicesSize) {
    const struct {
        bool wide;
        int size;
        int given;  // caller's bytes that reach the table
    } cases[] = {
        {false, 256, 256}, {false, 128, 128}, {false, 300, 256},
        {true, 512, 512},  {true, 256, 256},  {true, 100, 100}, {true, 600, 256},
    };
    for (const auto& c : cases) {
        long result = -1;
        const std::vector<uint8_t> got = Stored(c.wide, c.size, &result);
        EXPECT_EQ(result, 0) << c.wide << " " << c.size;
        const bool asIs = c.size == int(got.size());
        std::vector<uint8_t> want(got.size(), 0);
        for (int i = 0; i < c.given; ++i) {
            const uint8_t v = uint8_t(i % 256 + 1);
            if (asIs || !c.wide) want[size_t(i)] = v;
            else want[size_t(2 * i + 1)] = v;  // high byte of entry i
        }
        EXPECT_EQ(got, want) << (c.wide ? "16-bit" : "8-bit") << " device, " << c.size << " bytes";
    }
}
