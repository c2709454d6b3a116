/* The crop without deskew through the one-call export: a turned document on
 * a dark backing comes out as the upright box around it, every pixel the
 * source's own, the backing beside its corners included (no paper painted
 * along the sides). */
#include <gtest/gtest.h>

#include "ExportDriver.h"

namespace {

constexpr int kDpi = 200;

TEST(CropWithoutDeskew, EveryPixelIsTheSourcePixel) {
    for (double angle : {3.0, -2.0}) {
        const cdctest::Scan scan =
            cdctest::FromPage(scangen::Render(cdctest::A5(angle, scangen::Backing::Dark, kDpi, 1)), kDpi);
        cdctest::CropLibrary lib;
        NIDATA ni = lib.Record(scan, 1, 1);
        ni.OutImage.AutoCrop = 0x01;
        ni.OutImage.Rotate = 0;
        const cdctest::Document d = lib.OneCall(scan, &ni);
        ASSERT_TRUE(d.found()) << angle << ": msg " << d.msg << " status " << d.status;
        /* the box's place on the scan: where the page's middle row is the source's */
        const int w = d.width, h = d.height;
        ASSERT_LT(w, scan.width);
        ASSERT_LT(h, scan.height);
        auto out = [&](int x, int y) { return d.image[size_t(y) * w + x]; };
        auto src = [&](int x, int y) { return scan.pixels[size_t(y) * scan.width + x]; };
        int bx = -1, by = -1;
        for (int y = 0; y + h <= scan.height && bx < 0; ++y)
            for (int x = 0; x + w <= scan.width && bx < 0; ++x) {
                bool same = true;
                for (int k = 0; k < w && same; ++k) same = out(k, h / 2) == src(x + k, y + h / 2);
                if (same) bx = x, by = y;
            }
        ASSERT_GE(bx, 0) << angle << ": the page's middle row is no row of the source";
        int changed = 0, dark = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                changed += out(x, y) != src(bx + x, by + y);
                dark += (x < 4 || x >= w - 4) && out(x, y) < 64;
            }
        EXPECT_EQ(changed, 0) << angle;
        /* the backing beside the corners is there to see */
        EXPECT_GT(dark, 0) << angle;
    }
}

}  // namespace
