/* The one-call crop-deskew export with a caller-given output size (fixed-size
 * cropping), on the plain route and on the carrier-sheet route: a size whose
 * buffer the library's allocator cannot count is refused as memory that
 * cannot be had, and never written. */
#include <gtest/gtest.h>

#include <cstdio>

#include "ExportDriver.h"

namespace {

const char* kPageMode = "[Imvara]\nPageMode=1\n";

TEST(FixedSizeOutput, ASizeBeyondTheAllocatorIsRefusedOnBothRoutes) {
    struct Case {
        uint8_t route;
        uint32_t width, height;
        long msg, status;
    } cases[] = {
        /* 65536 x 4 bytes x 16384 lines = 2^32 bytes: one past the allocator's count */
        {0x15, 65536, 16384, -4001, -1012},
        {0x05, 65536, 16384, -4001, -1012},
        /* a size that fits: the page comes back at that size */
        {0x15, 1000, 1400, 0, 0},
        {0x05, 1000, 1400, 0, 0},
    };
    const scangen::PageSpec spec = cdctest::A5(1.5, scangen::Backing::Dark, 150, 4);
    const cdctest::Scan scan = cdctest::FromPage(scangen::Render(spec), 150);
    for (const Case& c : cases) {
        cdctest::CropLibrary lib(kPageMode);
        NIDATA ni = lib.Record(scan, 1, 1);
        ni.OutImage.AutoCrop = c.route;
        ni.OutImage.ImageWidth = c.width;
        ni.OutImage.ImageHeight = c.height;
        char what[64];
        snprintf(what, sizeof what, "route 0x%02X, %ux%u", c.route, c.width, c.height);
        const cdctest::Document d = lib.OneCall(scan, &ni);
        EXPECT_EQ(d.msg, c.msg) << what;
        EXPECT_EQ(d.status, c.status) << what;
        if (c.msg == 0) {
            EXPECT_EQ(d.width, int(c.width)) << what;
            EXPECT_EQ(d.height, int(c.height)) << what;
            EXPECT_EQ(d.image.size(), size_t(c.width) * c.height * 4) << what;
        } else {
            EXPECT_TRUE(d.image.empty()) << what;
        }
    }
}

}  // namespace
