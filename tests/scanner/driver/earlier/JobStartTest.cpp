/* The earlier build's job start and page end where they differ from the
 * later build's, on its own model behind the emulated scanner's network
 * front: the application buffer of a page over 50 MiB capped in whole
 * device lines, and the JPEG work buffers sized by the transfer unit. */
#include <gtest/gtest.h>

#include <string>

#include "ScanRun.h"

using namespace ovrdrv_test;

namespace {

constexpr uint32_t kGray = 2, kColor = 4;

/* The first number after text in the log (-1 when the text is missing). */
long long Number(const std::string& log, const std::string& text) {
    const size_t at = log.find(text);
    return at == std::string::npos ? -1 : std::stoll(log.substr(at + text.size()));
}

/* The model's scanner sending raw pages (no JPEG transfer offered). */
Profile RawRm120() {
    Profile p = vexo_emu::gen2::Rm120Dpi200();
    p.inquiry[52] = uint8_t(p.inquiry[52] & ~0x10);
    p.inquiry[51] = uint8_t(p.inquiry[51] & ~0x01);
    p.inquiry[71] = 8;  // gray pixel boundary
    return p;
}

}  // namespace

TEST(EarlierJobStart, TheBufferOfALargePageIsCappedInWholeDeviceLines) {
    Session s(Link::Net, RawRm120());
    ASSERT_EQ(s.opened, 0);
    Load(s, Sheets(1));
    /* 8.5 inch of 8-bit gray at 200 dpi, 31,000 lines: 1,700 bytes a line
     * for the caller, 52,700,000 bytes a page. The model scans 2,552 pixels
     * a line at 300 by 200 dpi. */
    SCANPARAMETER_VER200 p = ScanParameter(kGray, 8, 1, 31000, 200);
    p.Width = 2550;
    p.PixelNum = p.BytesPerLine = 1700;
    ASSERT_EQ(OvrSetParameter(kApp, &s.handle, &p), 0);
    ASSERT_EQ(OvrStartJob(kApp, &s.handle), 0);
    PageCollector::Get().Reset(2);  // the first block cancels the job
    EXPECT_EQ(OvrStartScan(kApp, &s.handle, &PageCollector::Callback, 0), 0);
    OvrStopScan(kApp, &s.handle, 1);
    OvrStopJob(kApp, &s.handle);
    const std::string log = s.served.DriverLogText();
    ASSERT_EQ(Number(log, "IO.ScanParameter.PixelNum  = "), 2552) << log;
    EXPECT_NE(log.find("AP buffer size more than 50MB , need decrease."), std::string::npos);
    /* 52,428,800 / 2,552 = 20,544 lines of the device (by the caller's
     * lines, 30,840 of 1,700 bytes: 52,428,000). */
    EXPECT_EQ(Number(log, "Reallocate AP buffer size="), 20544LL * 2552);
}

TEST(EarlierJobStart, TheJpegWorkBuffersHoldOneTransferUnit) {
    Session s(Link::Net, vexo_emu::gen2::Rm120Dpi200());
    ASSERT_EQ(s.opened, 0);
    Load(s, Sheets(1));
    /* A colour page that the scanner sends as JPEG and the model decodes. */
    const SCANPARAMETER_VER200 p = ScanParameter(kColor, 24, 1, 450, 300);
    const ScanResult r = RunScan(s, p);
    ASSERT_EQ(r.pages.size(), 1u);
    EXPECT_EQ(r.pages[0].data.size(), size_t(p.BytesPerLine) * p.LineNum);
    const std::string log = s.served.DriverLogText();
    const long long unit = Number(log, "Allocate buffer size=") / 16;
    ASSERT_EQ(unit, 0x40000) << log;
    EXPECT_EQ(log.find("Jpeg decode buffer size="), std::string::npos);
    /* 262,144 bytes hold 291 lines of 900 bytes: 18 strips of 16 (the later
     * build's buffer of 19 strips decodes 304 lines at a time). */
    EXPECT_EQ(Number(log, "Jpeg Decode Lines = "), 288);
}
