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
 * which JPEG sides cannot follow, modes 2 and 3 cut a page's last units by
 * the raw page's layout, and mode 1 has no plan that decodes interleaved
 * JPEG sides through a stage chain (a page one pixel wider than the
 * device's boundary is scaled): the device is asked for raw sides instead,
 * which reach the caller as from a scanner without JPEG (exactly the
 * source when nothing is scaled), and the next simplex job takes JPEG
 * again. */
TEST(OvrScanJpeg, DuplexModesThatCannotCarryJpegSidesScanRawSides) {
    struct Case {
        uint8_t mode;
        uint32_t pixels;
    };
    for (const Case c : {Case{0, 200}, Case{2, 200}, Case{3, 200}, Case{1, 201}}) {
        SCOPED_TRACE(testing::Message() << "duplex mode " << int(c.mode) << ", " << c.pixels << " pixels");
        SCANPARAMETER_VER200 p = ScanParameter(4, 24, 4, 320);
        p.PixelNum = c.pixels;
        p.BytesPerLine = 3 * c.pixels;
        std::vector<std::vector<uint8_t>> expected;
        if (c.pixels == p.XRes) {
            for (unsigned i = 0; i < 4; ++i)
                expected.push_back(ExpectedSide(Geometry(p, 320), i / 2, i % 2 ? Side::Rear : Side::Front));
        } else {
            Session raw(Link::Net, RawProfile(c.mode));
            Load(raw, Sheets(2, 160));
            for (const ScannedPage& page : RunScan(raw, p).pages) expected.push_back(page.data);
            ASSERT_EQ(expected.size(), 4u);
        }
        Profile profile = vexo_emu::gen2::SentrelD110();
        profile.duplexMode = c.mode;
        Session s(Link::Net, profile);
        ASSERT_EQ(s.opened, 0);
        Load(s, Sheets(2, 160));
        const ScanResult r = RunScan(s, p);
        ASSERT_EQ(r.startJob, 0) << s.served.DriverLogText();
        ASSERT_EQ(r.pages.size(), 4u) << s.served.DriverLogText();
        EXPECT_EQ(s.served.server()->WithScanner([](Scanner& sc) { return int(sc.window().compression); }), 0);
        for (unsigned i = 0; i < r.pages.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(r.pages[i].start, 0);
            EXPECT_EQ(r.pages[i].stop, 0);
            ASSERT_EQ(r.pages[i].data.size(), size_t(p.BytesPerLine) * 320) << s.served.DriverLogText();
            EXPECT_TRUE(r.pages[i].data == expected[i]);
        }
        EXPECT_EQ(r.stopJob, 0);
        Load(s, Sheets(1, 160));
        const ScanResult simplex = RunScan(s, ScanParameter(4, 24, 1, 320));
        ASSERT_EQ(simplex.pages.size(), 1u) << s.served.DriverLogText();
        EXPECT_EQ(simplex.pages[0].stop, 0);
        EXPECT_NE(s.served.server()->WithScanner([](Scanner& sc) { return int(sc.window().compression); }), 0);
    }
}

/* Every duplex transfer mode that can carry JPEG sides hands the caller both
 * decoded sides of each sheet in order: a page per side (4), alternating
 * blocks (7), each side ended by an end of file (6), one stream of interleave
 * units (1): with units of 16 lines a side fits in its first unit, with
 * units of one line the sides, of different lengths, take several and the
 * longer one ends alone. */
TEST(OvrScanJpeg, JpegSidesArriveInEveryDuplexModeThatCarriesThem) {
    struct Case {
        uint8_t mode;
        uint16_t unitLines;
    };
    for (const Case c : {Case{4, 16}, Case{7, 16}, Case{6, 16}, Case{1, 16}, Case{1, 1}}) {
        SCOPED_TRACE(testing::Message() << "duplex mode " << int(c.mode) << ", units of " << c.unitLines);
        Profile profile = vexo_emu::gen2::SentrelD110();
        profile.duplexMode = c.mode;
        profile.demuxLines = c.unitLines;
        Session s(Link::Net, profile);
        ASSERT_EQ(s.opened, 0);
        Load(s, Sheets(2, 150));
        const SCANPARAMETER_VER200 p = ScanParameter(4, 24, 4);
        const ScanResult r = RunScan(s, p);
        ASSERT_EQ(r.startJob, 0) << s.served.DriverLogText();
        ASSERT_EQ(r.pages.size(), 4u) << s.served.DriverLogText();
        for (unsigned i = 0; i < r.pages.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(r.pages[i].stop, 0);
            const std::vector<uint8_t> source = ExpectedSide(Geometry(p, 300), i / 2, i % 2 ? Side::Rear : Side::Front);
            ASSERT_EQ(r.pages[i].data.size(), source.size()) << s.served.DriverLogText();
            EXPECT_LT(MeanError(r.pages[i].data, source, source.size()), 3.0);
        }
        EXPECT_EQ(r.stopJob, 0);
        EXPECT_FALSE(s.item()->blAPJobWorking);
    }
}

/* A multi-feed reported at the end of a JPEG side is handled as on a raw
 * side: with detection set to stop, the job ends with the multi-feed;
 * otherwise the page arrives whole with the warning in its status list and
 * from OvrStopScan, and the batch goes on. Then a plain job runs. */
TEST(OvrScanJpeg, AMultifeedOnAJpegSheetStopsTheJobOrGoesOnAsAWarning) {
    constexpr int64_t kMultifeed = -3101;
    for (bool goOn : {false, true}) {
        SCOPED_TRACE(goOn);
        Session s(Link::Net, vexo_emu::gen2::SentrelD110());
        ASSERT_EQ(s.opened, 0);
        std::vector<FeederSheet> sheets = Sheets(2, 150);
        sheets[0].multiFeed = true;
        Load(s, sheets);
        SCANPARAMETER_VER200 p = ScanParameter(2, 8, 1);
        if (!goOn) p.ExtParam0 = 0x10;  // detection stops the scan
        const ScanResult r = RunScan(s, p);
        ASSERT_GE(r.pages.size(), 1u) << s.served.DriverLogText();
        const std::vector<uint8_t> first = ExpectedSide(Geometry(p, 300), 0, Side::Front);
        if (goOn) {
            ASSERT_EQ(r.pages.size(), 2u) << s.served.DriverLogText();
            EXPECT_TRUE(r.pages[0].Has(kMultifeed)) << s.served.DriverLogText();
            EXPECT_EQ(r.pages[0].stop, kMultifeed) << s.served.DriverLogText();
            ASSERT_EQ(r.pages[0].data.size(), first.size());
            EXPECT_LT(MeanError(r.pages[0].data, first, first.size()), 3.0);
            EXPECT_FALSE(r.pages[1].Has(kMultifeed));
            EXPECT_EQ(r.pages[1].stop, 0);
        } else {
            EXPECT_EQ(r.pages.size(), 1u) << s.served.DriverLogText();
            EXPECT_TRUE(r.pages[0].Has(kMultifeed)) << s.served.DriverLogText();
            EXPECT_EQ(r.pages[0].stop, kMultifeed) << s.served.DriverLogText();
        }
        EXPECT_FALSE(s.item()->blAPJobWorking);
        Load(s, Sheets(1, 150));
        const ScanResult next = RunScan(s, p);
        ASSERT_EQ(next.pages.size(), 1u) << s.served.DriverLogText();
        EXPECT_EQ(next.pages[0].stop, 0);
        const unsigned sheet = s.served.server()->WithScanner([](Scanner& sc) { return sc.SheetsFed() - 1; });
        const std::vector<uint8_t> source = ExpectedSide(Geometry(p, 300), sheet, Side::Front);
        ASSERT_EQ(next.pages[0].data.size(), source.size());
        EXPECT_LT(MeanError(next.pages[0].data, source, source.size()), 3.0);
        EXPECT_EQ(next.stopJob, 0);
    }
}

/* On a duplex sheet the multi-feed of the front reaches the caller in the
 * same pages, status lists and OvrStopScan results from JPEG sides as from
 * raw ones, in both styles. */
TEST(OvrScanJpeg, ADuplexMultifeedOnJpegSidesIsReportedAsOnRawSides) {
    struct Seen {
        long start, stop;
        bool multifeed;
        size_t bytes;
        bool operator==(const Seen& o) const {
            return start == o.start && stop == o.stop && multifeed == o.multifeed && bytes == o.bytes;
        }
    };
    auto scan = [](Profile profile, bool goOn) {
        Session s(Link::Net, profile);
        std::vector<FeederSheet> sheets = Sheets(2, 150);
        sheets[0].multiFeed = true;
        Load(s, sheets);
        SCANPARAMETER_VER200 p = ScanParameter(4, 24, 4);
        if (!goOn) p.ExtParam0 = 0x10;
        std::vector<Seen> seen;
        for (const ScannedPage& page : RunScan(s, p).pages)
            seen.push_back({page.start, page.stop, page.Has(-3101), page.data.size()});
        return seen;
    };
    for (uint8_t mode : {4, 7}) {
        for (bool goOn : {false, true}) {
            SCOPED_TRACE(testing::Message() << "duplex mode " << int(mode) << (goOn ? ", warning" : ", stop"));
            Profile jpeg = vexo_emu::gen2::SentrelD110();
            jpeg.duplexMode = mode;
            const std::vector<Seen> raw = scan(RawProfile(mode), goOn);
            ASSERT_FALSE(raw.empty());
            EXPECT_EQ(raw[0].stop, -3101);
            EXPECT_TRUE(raw[0].multifeed);
            EXPECT_TRUE(scan(jpeg, goOn) == raw);
        }
    }
}

namespace {

/* What a client that died after the front page of a duplex sheet leaves in
 * the scanner (transfer mode 4): the sheet, fed under that client's window
 * (JPEG colour, 300 pixels wide), with its rear page still to read. The
 * window is that of a job scanned before. */
void LeaveARearPage(Session& s) {
    s.served.server()->WithScanner([](Scanner& sc) {
        using vexo_emu::gen2::Block;
        const vexo_emu::gen2::Bytes window = sc.window().raw;
        const Block setWindow = {0xE4, 0, 0, 0, 0, 0, 0, 0, 0, 0, uint8_t(window.size()), 0};
        const Block reserve = {0xE6, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
        const Block read = {0xA8, 0, 0, 0, 0, 0, 0, 0, 0x01, 0x00, 0x00, 0};  // 64 KiB of image data
        const Block sense = {0xE3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 44, 0};
        const Block release = {0xE7, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
        sc.Exchange(setWindow, window);
        sc.Exchange(reserve);
        while (sc.Exchange(read).status == 0) {
        }
        sc.Exchange(sense);
        sc.Exchange(release);
        return 0;
    });
}

}  // namespace

/* A later job on a scanner that still holds such a page of another window,
 * in colour and narrower: the job's start ends what the scanner holds
 * (the job's release ejects the sheet), and the job scans the next sheet;
 * a scanner that ignores that release sends the old page, whose header
 * (the size its end reports) is the other window's: it is refused before
 * anything of it is decoded, and the page ends with an error. */
TEST(OvrScanJpeg, APageLeftFromAnEarlierJobIsNeverDecodedIntoThisJobsLines) {
    for (const bool releaseIgnored : {false, true}) {
        SCOPED_TRACE(releaseIgnored ? "the scanner ignores the release" : "the release ejects the sheet");
        Profile profile = vexo_emu::gen2::SentrelD110();
        profile.duplexMode = 4;
        Session s(Link::Net, profile);
        ASSERT_EQ(s.opened, 0);
        Load(s, Sheets(3, 100));
        /* One sheet, both sides, in page mode: the next sheet stays in the feeder. */
        SCANPARAMETER_VER200 wide = ScanParameter(4, 24, 4, 300, 300);
        wide.CtrlMode = 1;
        ScanPlan sheet;
        sheet.maxPages = 2;
        EXPECT_EQ(RunScan(s, wide, sheet).stopJob, 0) << s.served.DriverLogText();
        LeaveARearPage(s);
        if (releaseIgnored)
            s.served.server()->WithScanner([](Scanner& sc) {
                sc.AddFault(vexo_emu::ParseFault("ignore@op=E7"));
                return 0;
            });
        const SCANPARAMETER_VER200 p = ScanParameter(4, 24, 1, 200, 200);
        ScanPlan one;
        one.maxPages = 1;
        const ScanResult r = RunScan(s, p, one);
        ASSERT_EQ(r.pages.size(), 1u) << s.served.DriverLogText();
        const std::string log = s.served.DriverLogText();
        if (releaseIgnored) {
            EXPECT_NE(r.pages[0].stop, 0) << log;
            EXPECT_NE(log.find("IOThread: the page's header (300 x 300, 600 bytes a line) does not fit the window"),
                      std::string::npos)
                << log;
            continue;
        }
        EXPECT_EQ(r.pages[0].stop, 0) << log;
        const std::vector<uint8_t> source = ExpectedSide(Geometry(p, 200), 2, Side::Front);
        ASSERT_EQ(r.pages[0].data.size(), source.size()) << log;
        EXPECT_LT(MeanError(r.pages[0].data, source, source.size()), 3.0);
    }
}
