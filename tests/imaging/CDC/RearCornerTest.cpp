/* A duplex rear that takes its front's box on a striped backing: the side
 * searches are left to the top sweep's corners there, so a rear sheet whose
 * top-left corner lies beyond the scan's left edge has its top found and no
 * left. The mirrored front box then moves only to the rear's own top line:
 * the mirrored left point stands in for the missing one as it is, already
 * in source pixels. */
#include <gtest/gtest.h>

#include <cstdio>

#include "ExportDriver.h"

TEST(RearCorner, AMissingLeftIsTheMirroredFrontsAndTheBoxFollowsTheRearsTop) {
    constexpr int kDpi = 200;
    constexpr double kShift = -0.8; /* inches: the rear sheet's top-left corner lies off the scan */
    for (const double angle : {4.0, -4.0}) {
        const scangen::PageSpec front = cdctest::A5(angle, scangen::Backing::Striped, kDpi, 1);
        scangen::PageSpec rear = scangen::RearOf(front);
        rear.centreX += kShift;
        const cdctest::Scan f = cdctest::FromPage(scangen::Render(front), kDpi);
        const cdctest::Scan r = cdctest::FromPage(scangen::Render(rear), kDpi);
        cdctest::CropLibrary lib;
        NIDATA nf = lib.Record(f, 2, 1), nr = lib.Record(r, 2, 2);
        int used = 0;
        const cdctest::Document df = lib.Feed(f, 0, f.height, &nf, &used);
        const cdctest::Document dr = lib.Feed(r, 0, r.height, &nr, &used);
        char what[48];
        snprintf(what, sizeof what, "angle %.1f", angle);
        ASSERT_TRUE(df.found() && dr.found()) << what;
        EXPECT_EQ(dr.width, df.width) << what;
        EXPECT_EQ(dr.height, df.height) << what;
        /* The box keeps the mirrored front's place across, so the rear's
         * marks land kShift inches to the left; down the page they stay at
         * their rows, as the box's top runs along the sheet's own top. */
        const scangen::Truth t = scangen::Ground(rear);
        int checked = 0;
        for (const scangen::Point& m : t.fiducialsOut) {
            const double x = m.x + kShift * kDpi;
            if (x < 0.2 * kDpi) continue;
            ++checked;
            double cx = 0, cy = 0;
            ASSERT_TRUE(cdctest::DarkCentroid(dr, x, m.y, int(0.15 * kDpi), &cx, &cy)) << what;
            EXPECT_NEAR(cx, x, 0.04 * kDpi) << what;
            EXPECT_NEAR(cy, m.y, 0.04 * kDpi) << what;
        }
        EXPECT_GE(checked, 2) << what;
    }
}
