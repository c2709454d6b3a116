/* JPEG pages for the caller, from a model that lets the caller ask for JPEG
 * (this target's device table holds such a model): the scanner's JPEG
 * passed through as the caller's JFIF, and a short sheet of a fixed length
 * decoded, padded and encoded again. The JFIF is decoded with libjpeg and
 * compared with the emulator's page source. */
#include <gtest/gtest.h>

#include "JpegCheck.h"
#include "ScanRun.h"

using namespace ovrdrv_test;
using vexo_emu::Side;

namespace {

constexpr uint32_t kJpegColour = 0x04000004, kJpegGray = 0x06000002;

}  // namespace

/* At 300 dpi the scanner's JPEG passes through; at 200 dpi the model scans
 * at another resolution and scales: the page is decoded, scaled by the stage
 * chain and encoded again. */
TEST(OvrScanJpegPass, ScannerJpegPagesReachTheCallerAsJfif) {
    struct Case {
        uint32_t mode;
        uint16_t dpi;
        bool decoded;
    };
    for (const Case c : {Case{kJpegColour, 300, false}, Case{kJpegGray, 300, false}, Case{kJpegColour, 200, true}}) {
        SCOPED_TRACE(testing::Message() << c.mode << " at " << c.dpi);
        Session s(Link::Net, vexo_emu::gen2::SentrelD110());
        ASSERT_EQ(s.opened, 0);
        Load(s, Sheets(2));
        const uint32_t lines = 3u * c.dpi / 2;
        const SCANPARAMETER_VER200 p = ScanParameter(c.mode, c.mode == kJpegGray ? 8 : 24, 1, lines, c.dpi);
        const ScanResult r = RunScan(s, p);
        ASSERT_EQ(r.startJob, 0) << s.served.DriverLogText();
        ASSERT_EQ(r.pages.size(), 2u) << s.served.DriverLogText();
        for (unsigned i = 0; i < 2; ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(r.pages[i].stop, 0);
            EXPECT_TRUE(r.pages[i].Has(kEop));
            const Decoded d = Decode(r.pages[i].data);
            ASSERT_TRUE(d.ok) << s.served.DriverLogText();
            EXPECT_EQ(d.width, p.PixelNum);
            ASSERT_EQ(d.height, lines);
            EXPECT_EQ(d.warnings, 0);
            const std::vector<uint8_t> source = ExpectedSide(Geometry(p, lines), i, Side::Front);
            ASSERT_EQ(d.pixels.size(), source.size());
            EXPECT_LT(MeanError(d.pixels, source, source.size()), 3.0);
        }
        EXPECT_EQ(r.stopJob, 0);
        const std::string log = s.served.DriverLogText();
        EXPECT_EQ(log.find("JpegDecodeThread: Start decode") != std::string::npos, c.decoded);
        EXPECT_EQ(log.find("JpegEncodeThread: encode result") != std::string::npos, c.decoded);
    }
}

/* A page length that is not a whole number of 16-line strips reaches the
 * caller with exactly that many lines. */
TEST(OvrScanJpegPass, AShortSheetOfAFixedLengthIsDecodedPaddedAndEncodedAgain) {
    for (const uint32_t lines : {480u, 470u}) {
        SCOPED_TRACE(lines);
        Session s(Link::Net, vexo_emu::gen2::SentrelD110());
        ASSERT_EQ(s.opened, 0);
        Load(s, Sheets(1, 100));  // 300 lines of the page
        SCANPARAMETER_VER200 p = ScanParameter(kJpegColour, 24, 1, lines, 300);
        p.CtrlMode = 2;
        const ScanResult r = RunScan(s, p);
        ASSERT_EQ(r.pages.size(), 1u) << s.served.DriverLogText();
        EXPECT_EQ(r.pages[0].stop, 0);
        const Decoded d = Decode(r.pages[0].data);
        ASSERT_TRUE(d.ok) << s.served.DriverLogText();
        ASSERT_EQ(d.height, lines);
        EXPECT_EQ(d.warnings, 0);
        const std::vector<uint8_t> sheet = ExpectedSide(Geometry(p, 300), 0, Side::Front);
        EXPECT_LT(MeanError(d.pixels, sheet, sheet.size()), 4.0);
        /* The padding is one colour (the blocks at the seam left out). */
        const size_t from = sheet.size() + 16 * size_t(p.BytesPerLine);
        for (size_t i = from; i < d.pixels.size(); ++i) ASSERT_NEAR(int(d.pixels[i]), int(d.pixels.back()), 3) << i;
        const std::string log = s.served.DriverLogText();
        EXPECT_NE(log.find("JpegDecodeThread: Need do padding lines = "), std::string::npos);
        EXPECT_NE(log.find("JpegEncodeThread: encode result"), std::string::npos);
    }
}

/* JPEG pages the caller asked for cannot travel in duplex modes 0, 2 and 3
 * (the rear follows the front's block sizes, or a page's last units follow
 * the raw page's layout): the job is refused, and the next one runs. */
TEST(OvrScanJpegPass, DuplexJpegPagesInModesZeroTwoAndThreeAreRefused) {
    for (uint8_t mode : {0, 2, 3}) {
        SCOPED_TRACE(int(mode));
        Profile profile = vexo_emu::gen2::SentrelD110();
        profile.duplexMode = mode;
        Session s(Link::Net, profile);
        ASSERT_EQ(s.opened, 0);
        Load(s, Sheets(2));
        const ScanResult refused = RunScan(s, ScanParameter(kJpegColour, 24, 4, 450, 300));
        ASSERT_FALSE(refused.pages.empty());
        EXPECT_EQ(refused.pages[0].start, -2005) << s.served.DriverLogText();
        const ScanResult r = RunScan(s, ScanParameter(kJpegColour, 24, 1, 450, 300));
        ASSERT_EQ(r.pages.size(), 2u) << s.served.DriverLogText();
        EXPECT_EQ(r.pages[0].stop, 0);
        EXPECT_TRUE(Decode(r.pages[0].data).ok);
    }
}

/* The read thread wraps the scanner's JPEG of a page it passes through as
 * JFIF, also on a scanner whose inquiry says that it sends whole streams
 * (byte 96 with the low bits 01): only a page the driver encoded again
 * itself on such a scanner keeps its own stream. */
TEST(OvrScanJpegPass, PassedThroughJpegIsWrappedWhateverTheInquirySays) {
    for (const uint8_t byte96 : {0xF0, 0xF1}) {
        SCOPED_TRACE(int(byte96));
        Profile profile = vexo_emu::gen2::SentrelD110();
        profile.inquiry[96] = byte96;
        Session s(Link::Net, profile);
        ASSERT_EQ(s.opened, 0);
        Load(s, Sheets(1));
        const SCANPARAMETER_VER200 p = ScanParameter(kJpegColour, 24, 1, 450, 300);
        const ScanResult r = RunScan(s, p);
        ASSERT_EQ(r.pages.size(), 1u) << s.served.DriverLogText();
        EXPECT_EQ(r.pages[0].stop, 0);
        const Decoded d = Decode(r.pages[0].data);
        ASSERT_TRUE(d.ok) << s.served.DriverLogText();
        ASSERT_EQ(d.height, 450u);
        const std::vector<uint8_t> source = ExpectedSide(Geometry(p, 450), 0, Side::Front);
        ASSERT_EQ(d.pixels.size(), source.size());
        EXPECT_LT(MeanError(d.pixels, source, source.size()), 3.0);
    }
}
