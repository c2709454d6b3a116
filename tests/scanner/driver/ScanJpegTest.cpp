/* JPEG sides from the scanner over the network link, decoded by a model
 * that hands the caller raster pages: near the emulator's page source (JPEG
 * is lossy), and padded with the background to a fixed length. */
#include <gtest/gtest.h>

#include "JpegCheck.h"
#include "ScanRun.h"

using namespace ovrdrv_test;
using vexo_emu::gen2::FeederSheet;
using vexo_emu::Side;

/* The model takes the scanner's JPEG for colour and gray and decodes it for
 * the caller's raster. */
TEST(OvrScanJpeg, JpegSidesAreDecodedIntoTheCallersRaster) {
    struct Case {
        uint32_t mode;
        uint8_t bits;
        uint16_t method;
    };
    for (const Case c : {Case{4, 24, 1}, Case{2, 8, 1}, Case{4, 24, 4}}) {
        SCOPED_TRACE(testing::Message() << c.mode << " method " << c.method);
        /* Duplex JPEG sides come a whole page at a time (transfer mode 4). */
        Profile profile = vexo_emu::gen2::SentrelD110();
        profile.duplexMode = 4;
        Session s(Link::Net, profile);
        ASSERT_EQ(s.opened, 0);
        Load(s, Sheets(2, 150));
        const SCANPARAMETER_VER200 p = ScanParameter(c.mode, c.bits, c.method);
        const ScanResult r = RunScan(s, p);
        ASSERT_EQ(r.startJob, 0) << s.served.DriverLogText();
        const bool duplex = c.method == 4;
        ASSERT_EQ(r.pages.size(), duplex ? 4u : 2u) << s.served.DriverLogText();
        for (unsigned i = 0; i < r.pages.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(r.pages[i].stop, 0);
            EXPECT_TRUE(r.pages[i].Has(kEop));
            const Side side = duplex && i % 2 ? Side::Rear : Side::Front;
            const std::vector<uint8_t> source = ExpectedSide(Geometry(p, 300), duplex ? i / 2 : i, side);
            ASSERT_EQ(r.pages[i].data.size(), source.size()) << s.served.DriverLogText();
            EXPECT_LT(MeanError(r.pages[i].data, source, source.size()), 3.0);
        }
        EXPECT_EQ(r.stopJob, 0);
        EXPECT_NE(s.served.DriverLogText().find("JpegDecodeThread: Start decode page"), std::string::npos);
    }
}

TEST(OvrScanJpeg, AShortJpegSheetOfAFixedLengthIsPaddedWithTheBackground) {
    Session s(Link::Net, vexo_emu::gen2::SentrelD110());
    ASSERT_EQ(s.opened, 0);
    Load(s, Sheets(1, 100));  // 200 lines of a 300-line page
    SCANPARAMETER_VER200 p = ScanParameter(4, 24, 1, 300);
    p.CtrlMode = 2;
    const ScanResult r = RunScan(s, p);
    ASSERT_EQ(r.pages.size(), 1u) << s.served.DriverLogText();
    EXPECT_EQ(r.pages[0].stop, 0);
    const std::vector<uint8_t>& got = r.pages[0].data;
    ASSERT_EQ(got.size(), size_t(p.BytesPerLine) * 300) << s.served.DriverLogText();
    const std::vector<uint8_t> sheet = ExpectedSide(Geometry(p, 200), 0, Side::Front);
    EXPECT_LT(MeanError(got, sheet, sheet.size()), 3.0);
    for (size_t i = sheet.size(); i < got.size(); ++i) ASSERT_EQ(got[i], got.back()) << "byte " << i;
}

/* Duplex mode 0 carries the rear as bare bytes of the front's block sizes,
 * which JPEG sides cannot follow: the job is refused, and the next one runs. */
TEST(OvrScanJpeg, JpegSidesInDuplexModeZeroAreRefused) {
    Session s(Link::Net, vexo_emu::gen2::SentrelD110());
    ASSERT_EQ(s.opened, 0);
    Load(s, Sheets(2));
    const ScanResult refused = RunScan(s, ScanParameter(4, 24, 4));
    ASSERT_FALSE(refused.pages.empty());
    EXPECT_EQ(refused.pages[0].start, -2005) << s.served.DriverLogText();
    const SCANPARAMETER_VER200 p = ScanParameter(4, 24, 1);
    const ScanResult r = RunScan(s, p);
    ASSERT_EQ(r.pages.size(), 2u) << s.served.DriverLogText();
    EXPECT_EQ(r.pages[0].stop, 0);
}
