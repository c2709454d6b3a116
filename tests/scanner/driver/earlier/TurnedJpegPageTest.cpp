/* The earlier build's page end of a JPEG page of a fixed length whose size
 * comes from the scanner, on a model that lets the caller ask for JPEG: it
 * keeps the page's width and height when the scanner turns the page. */
#include <gtest/gtest.h>

#include "JpegCheck.h"
#include "ScanRun.h"

using namespace ovrdrv_test;

TEST(EarlierPageEnd, AFixedLengthJpegPageTheScannerTurnsKeepsItsSize) {
    Session s(Link::Net, vexo_emu::gen2::SentrelD110());
    ASSERT_EQ(s.opened, 0);
    Load(s, Sheets(1));
    /* 300 pixels by 450 lines; the scanner is asked to turn the page a
     * quarter, so that its size comes from the scanner. The later build
     * reports such a page 450 pixels wide and 300 lines high. */
    SCANPARAMETER_VER200 p = ScanParameter(0x04000004, 24, 1, 450, 300);
    p.CtrlMode = 2;
    ScanPlan plan;
    plan.afterStartJob = [&] {
        HWIMAGEPROCPARAMETER_VER200 hw = {};
        hw.Version = 200;
        hw.Size = sizeof hw;
        hw.Rotate = 1;
        ASSERT_EQ(OvrSetHWProcess(kApp, &s.handle, &hw, 0), 0);
    };
    const ScanResult r = RunScan(s, p, plan);
    ASSERT_EQ(r.setParameter, 0);
    ASSERT_EQ(r.startJob, 0);
    ASSERT_EQ(r.pages.size(), 1u) << s.served.DriverLogText();
    EXPECT_EQ(r.pages[0].stop, 0);
    EXPECT_EQ(r.pages[0].lines, 450);
    const Decoded d = Decode(r.pages[0].data);
    ASSERT_TRUE(d.ok) << s.served.DriverLogText();
    EXPECT_EQ(d.width, 300u);
    EXPECT_EQ(d.height, 450u);
}
