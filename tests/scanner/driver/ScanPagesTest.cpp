/* Whole scans over the direct network link: the emulator's sheets arrive in
 * order and pixel-exact, simplex and in every duplex transfer mode, in batch
 * and page mode, with fixed and unknown lengths. */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include "BuildGeneration.h"
#include "ContinuousRun.h"
#include "ScanRun.h"

using namespace ovrdrv_test;
using vexo_emu::gen2::FeederSheet;
using vexo_emu::Side;

namespace {

constexpr uint32_t kGray = 2, kColor = 4;

/* Every page of the result against the sides of the fed sheets. */
void ExpectPages(const ScanResult& r, const SCANPARAMETER_VER200& p, size_t sheets, bool duplex, uint32_t lines,
                 const std::string& log, int64_t endCode = kEop) {
    const size_t want = duplex ? 2 * sheets : sheets;
    ASSERT_EQ(r.pages.size(), want) << log;
    const vexo_emu::PageGeometry g = Geometry(p, lines);
    for (size_t i = 0; i < want; ++i) {
        const ScannedPage& page = r.pages[i];
        EXPECT_EQ(page.start, 0) << "page " << i;
        EXPECT_EQ(page.stop, 0) << "page " << i;
        EXPECT_TRUE(page.Has(endCode)) << "page " << i;
        const Side side = duplex && i % 2 ? Side::Rear : p.ScanMethod == 5 ? Side::Rear : Side::Front;
        const std::vector<uint8_t> expected = ExpectedSide(g, unsigned(duplex ? i / 2 : i), side);
        ASSERT_EQ(page.data.size(), expected.size()) << "page " << i << "\n" << log;
        EXPECT_TRUE(page.data == expected) << "page " << i << " differs";
    }
    EXPECT_EQ(r.stopJob, 0);
}

}  // namespace

TEST(OvrScanPages, SimplexBatchOfGrayAndColourSheetsArriveInOrder) {
    for (uint32_t mode : {kGray, kColor}) {
        SCOPED_TRACE(mode);
        Session s(Link::Net, RawProfile());
        ASSERT_EQ(s.opened, 0);
        Load(s, Sheets(3));
        const SCANPARAMETER_VER200 p = ScanParameter(mode, mode == kGray ? 8 : 24, 1);
        const ScanResult r = RunScan(s, p);
        ASSERT_EQ(r.startJob, 0);
        ExpectPages(r, p, 3, false, 300, s.served.DriverLogText());
        EXPECT_FALSE(s.item()->blAPJobWorking);
    }
}

class OvrDuplexModes : public ::testing::TestWithParam<int> {};

TEST_P(OvrDuplexModes, BothSidesOfEverySheetArriveFrontFirst) {
    Session s(Link::Net, RawProfile(uint8_t(GetParam())));
    ASSERT_EQ(s.opened, 0);
    /* Modes 1 and 3 fill a side's last interleave unit, which the page's
     * length does not count: their page is a whole number of units. */
    const uint32_t lines = GetParam() == 1 || GetParam() == 3 ? 320 : 300;
    Load(s, Sheets(2, lines / 2));
    const SCANPARAMETER_VER200 p = ScanParameter(kColor, 24, 4, lines);
    const ScanResult r = RunScan(s, p);
    ASSERT_EQ(r.startJob, 0);
    /* Mode 6 ends each side with an end of file. */
    ExpectPages(r, p, 2, true, lines, s.served.DriverLogText(), GetParam() == 6 ? kEof : kEop);
}

INSTANTIATE_TEST_SUITE_P(Modes, OvrDuplexModes, ::testing::Values(0, 1, 2, 3, 4, 5, 6, 7));

TEST(OvrScanPages, PageModeStartsEachSheetOnTheCallersStart) {
    Session s(Link::Net, RawProfile());
    ASSERT_EQ(s.opened, 0);
    Load(s, Sheets(2));
    SCANPARAMETER_VER200 p = ScanParameter(kGray, 8, 4);
    p.CtrlMode = 1;
    const ScanResult r = RunScan(s, p);
    ExpectPages(r, p, 2, true, 300, s.served.DriverLogText());
}

TEST(OvrScanPages, RearOnlyScanDeliversTheRearSides) {
    Session s(Link::Net, RawProfile());
    ASSERT_EQ(s.opened, 0);
    Load(s, Sheets(2));
    const SCANPARAMETER_VER200 p = ScanParameter(kGray, 8, 5);
    const ScanResult r = RunScan(s, p);
    ExpectPages(r, p, 2, false, 300, s.served.DriverLogText());
}

TEST(OvrScanPages, UnknownLengthTakesTheSheetsOwnLength) {
    Session s(Link::Net, RawProfile());
    ASSERT_EQ(s.opened, 0);
    Load(s, {Sheets(1, 125)[0], Sheets(1, 210)[0]});
    const SCANPARAMETER_VER200 p = ScanParameter(kGray, 8, 1, 0xFFFFFFFFu);
    const ScanResult r = RunScan(s, p);
    ASSERT_EQ(r.pages.size(), 2u) << s.served.DriverLogText();
    const uint32_t lines[2] = {250, 420};
    for (unsigned i = 0; i < 2; ++i) {
        const std::vector<uint8_t> expected = ExpectedSide(Geometry(p, lines[i]), i, Side::Front);
        EXPECT_EQ(r.pages[i].data.size(), expected.size());
        EXPECT_TRUE(r.pages[i].data == expected) << "page " << i;
    }
}

/* A page of open length sized for 4 MiB of buffers: a longer sheet is read
 * to its own end, not cut where the buffer size is used up. */
TEST(OvrScanPages, AnOpenLengthPageLongerThanItsBufferSizeIsReadWhole) {
    Session s(Link::Net, RawProfile());
    ASSERT_EQ(s.opened, 0);
    Load(s, Sheets(1, 1650));
    const SCANPARAMETER_VER200 p = ScanParameter(kColor, 24, 1, 0xFFFFFFFFu, 300);
    const ScanResult r = RunScan(s, p);
    ASSERT_EQ(r.pages.size(), 1u) << s.served.DriverLogText();
    const std::vector<uint8_t> expected = ExpectedSide(Geometry(p, 4950), 0, Side::Front);
    ASSERT_GT(expected.size(), size_t(0x400000));
    EXPECT_EQ(r.pages[0].data.size(), expected.size());
    EXPECT_TRUE(r.pages[0].data == expected);
    EXPECT_EQ(r.pages[0].stop, 0);
}

/* A short sheet padded to a fixed length: the sheet, then the padding value
 * of the front background (a colour page: one value per channel). A slow
 * scanner (each block a while apart) lets the caller's read wait between
 * the sheet's blocks. */
TEST(OvrScanPages, AShortSheetOfAFixedLengthIsPaddedToTheLength) {
    struct Case {
        uint32_t mode;
        unsigned sheetInch100, pageLines, readDelayMs;
    };
    for (const Case c : {Case{kGray, 100, 300, 0}, Case{kGray, 400, 1000, 15}, Case{kColor, 100, 300, 0}}) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << ", delay " << c.readDelayMs);
        Session s(Link::Net, RawProfile());
        ASSERT_EQ(s.opened, 0);
        Load(s, Sheets(1, c.sheetInch100));
        s.served.server()->WithScanner([&](Scanner& sc) {
            sc.SetReadDelay(c.readDelayMs);
            return 0;
        });
        SCANPARAMETER_VER200 p = ScanParameter(c.mode, c.mode == kGray ? 8 : 24, 1, c.pageLines);
        p.CtrlMode = 2;  // fixed length
        const ScanResult r = RunScan(s, p);
        ASSERT_EQ(r.pages.size(), 1u) << s.served.DriverLogText();
        const std::vector<uint8_t> sheet = ExpectedSide(Geometry(p, c.sheetInch100 * 2), 0, Side::Front);
        const std::vector<uint8_t>& got = r.pages[0].data;
        ASSERT_EQ(got.size(), size_t(p.BytesPerLine) * c.pageLines) << s.served.DriverLogText();
        EXPECT_TRUE(std::equal(sheet.begin(), sheet.end(), got.begin()));
        const unsigned channels = c.mode == kGray ? 1 : 3;
        uint8_t pad[3];
        for (unsigned k = 0; k < channels; ++k) pad[k] = BackgroundPadding(p.PixelNum, k, channels);
        for (size_t i = sheet.size(); i < got.size(); ++i) ASSERT_EQ(got[i], pad[(i - sheet.size()) % channels]) << i;
    }
}

TEST(OvrScanPages, PipesForcedToTheirFilesKeepThePages) {
    Session s(Link::Net, RawProfile());
    ASSERT_EQ(s.opened, 0);
    Load(s, Sheets(3));
    SCANPARAMETER_VER200 p = ScanParameter(kColor, 24, 4);
    p.CacheMode = 0;
    p.CacheSize = 1;  // a one-byte memory limit: every pipe spills to its file
    const ScanResult r = RunScan(s, p);
    ExpectPages(r, p, 3, true, 300, s.served.DriverLogText());
}

/* A pipe file the disk cannot take fails the page with the memory status,
 * and the log tells the full disk. */
TEST(OvrScanPages, APipeFileTheDiskCannotTakeIsLoggedAsAFullDisk) {
    Session s(Link::Net, RawProfile());
    ASSERT_EQ(s.opened, 0);
    Load(s, Sheets(1));
    SCANPARAMETER_VER200 p = ScanParameter(kColor, 24, 4);
    p.CacheMode = 0;
    p.CacheSize = 1;
    signal(SIGXFSZ, SIG_IGN);
    struct rlimit old, limit;
    getrlimit(RLIMIT_FSIZE, &old);
    limit = {64 * 1024, old.rlim_max};
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    const ScanResult r = RunScan(s, p);
    setrlimit(RLIMIT_FSIZE, &old);
    ASSERT_FALSE(r.pages.empty());
    EXPECT_EQ(r.pages[0].start, -2006);
    const std::string log = s.served.DriverLogText();
    EXPECT_NE(log.find("memory allocation failed : DISK_FULL"), std::string::npos) << log;
    EXPECT_NE(log.find("Maybe Disk full for allocation"), std::string::npos) << log;
}

/* Sides of several transfer blocks each: mode 7 alternates their blocks,
 * mode 6 sends one whole side after the other. */
TEST(OvrScanPages, LongSidesOfModesSixAndSevenArriveWhole) {
    for (uint8_t mode : {6, 7}) {
        SCOPED_TRACE(int(mode));
        Session s(Link::Net, RawProfile(mode));
        ASSERT_EQ(s.opened, 0);
        Load(s, Sheets(2, 600));
        const SCANPARAMETER_VER200 p = ScanParameter(kColor, 24, 4, 1200);
        const ScanResult r = RunScan(s, p);
        ASSERT_EQ(r.startJob, 0);
        ExpectPages(r, p, 2, true, 1200, s.served.DriverLogText(), mode == 6 ? kEof : kEop);
    }
}

/* Mode 6 ends a front the scanner finds blank with an end of page, not of
 * file: the rear still follows it on its own page. */
TEST(OvrScanPages, ABlankFrontInModeSixIsFollowedByItsRear) {
    Session s(Link::Net, RawProfile(6));
    ASSERT_EQ(s.opened, 0);
    std::vector<vexo_emu::gen2::FeederSheet> sheets = Sheets(2);
    sheets[0].blank = true;
    Load(s, sheets);
    const SCANPARAMETER_VER200 p = ScanParameter(kGray, 8, 4);
    const uint32_t level = ovrshared::gdwDebugLevel;
    ovrshared::gdwDebugLevel = 3;
    const ScanResult r = RunScan(s, p);
    ovrshared::gdwDebugLevel = level;
    const std::string log = s.served.DriverLogText();
    ASSERT_EQ(r.pages.size(), 4u) << log;
    /* At debug level 3 each side's raw data is named after its end, and
     * the count of ends goes on from the sheet before. */
    const std::string folder = s.served.dir().file("log/");
    const char* names[] = {"OvrDrv-IORawRear001_EOF001.raw", "OvrDrv-IORawFront002_EOF002.raw",
                           "OvrDrv-IORawRear002_EOF002.raw"};
    for (unsigned i = 1; i < 4; ++i) {
        const std::string text = vexo_test::ReadFile(folder + names[i - 1]);
        EXPECT_TRUE(std::vector<uint8_t>(text.begin(), text.end()) == r.pages[i].data) << names[i - 1];
    }
    for (unsigned i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(r.pages[i].stop, 0);
        if (i) EXPECT_TRUE(r.pages[i].data == ExpectedSide(Geometry(p, 300), i / 2, i % 2 ? Side::Rear : Side::Front));
    }
    EXPECT_TRUE(r.pages[0].Has(-2039)) << log;
    EXPECT_NE(log.find("IOThread: EOF duplex write data to (Rear) pipe."), std::string::npos) << log;
}

/* A continuous scan feeds sheet after sheet without a page start of the
 * caller's between them: one read delivers them all, or, when the call-back
 * asks to stop at each page end, one read a page. Each sheet arrives whole,
 * its first bytes from the block that ended the sheet before it, its front
 * or, scanning the rear side only, its rear. */
TEST(OvrScanPages, AContinuousScanDeliversEverySheetOfTheFeeder) {
    for (const uint16_t method : {1, 5})
        for (const long answer : {0L, 3L}) {
            SCOPED_TRACE(testing::Message() << "method " << method << ", answer " << answer);
            Session s(Link::Net, RawProfile());
            ASSERT_EQ(s.opened, 0);
            const std::vector<unsigned> lengths = {130, 175, 200};
            Load(s, SheetsOf(lengths));
            const SCANPARAMETER_VER200 p = ScanParameter(kGray, 8, method, 0xFFFFFFFFu);
            const std::vector<std::vector<uint8_t>> pages = ScanContinuously(s, p, answer, 3);
            ASSERT_EQ(pages.size(), 3u) << s.served.DriverLogText();
            for (unsigned i = 0; i < 3; ++i) {
                const std::vector<uint8_t> expected =
                    ExpectedSide(Geometry(p, lengths[i] * 2), i, method == 5 ? Side::Rear : Side::Front);
                EXPECT_EQ(pages[i].size(), expected.size()) << "page " << i;
                EXPECT_TRUE(pages[i] == expected) << "page " << i;
            }
        }
}

/* At debug level 3 a continuous scan's raw files hold a file a page. The
 * earlier build's file of a page also takes the next page's first bytes,
 * which came in the block that ended it; the later build's holds the page. */
TEST(OvrScanPages, AContinuousScansRawFilesFollowItsBlocks) {
    Session s(Link::Net, RawProfile());
    ASSERT_EQ(s.opened, 0);
    Load(s, SheetsOf({130, 175}));
    const SCANPARAMETER_VER200 p = ScanParameter(kGray, 8, 1, 0xFFFFFFFFu);
    const uint32_t level = ovrshared::gdwDebugLevel;
    ovrshared::gdwDebugLevel = 3;
    const std::vector<std::vector<uint8_t>> pages = ScanContinuously(s, p, 0, 2);
    ovrshared::gdwDebugLevel = level;
    ASSERT_EQ(pages.size(), 2u) << s.served.DriverLogText();
    auto raw = [&](const char* name) {
        const std::string text = vexo_test::ReadFile(s.served.dir().file("log/") + name);
        return std::vector<uint8_t>(text.begin(), text.end());
    };
    const std::vector<uint8_t> first = raw("OvrDrv-IORawFront001.raw"), second = raw("OvrDrv-IORawFront002.raw");
    ASSERT_GE(first.size(), pages[0].size());
    EXPECT_TRUE(std::equal(pages[0].begin(), pages[0].end(), first.begin()));
    if (!ovrdrv::kEarlierBuild) {
        EXPECT_EQ(first.size(), pages[0].size());
        return;
    }
    ASSERT_GT(first.size(), pages[0].size());
    std::vector<uint8_t> both(first.begin() + long(pages[0].size()), first.end());
    both.insert(both.end(), second.begin(), second.end());
    EXPECT_TRUE(both == pages[1]);
}

/* A continuous scan of both sides: each sheet's front page, then its rear
 * page, each whole, and nothing after the last sheet, in one read or, when
 * the call-back asks to stop at each page end, one read a page (a rear page
 * then waits for the next read, after the feeder's last sheet too). Duplex
 * modes 0 and 1 go on with the next sheet inside the block that ends one,
 * modes 2 and 3 start it with the next block; modes 1 and 3 fill a side's
 * last interleave unit, so that their sheets are whole units. */
TEST(OvrScanPages, AContinuousDuplexScanDeliversBothSidesOfEverySheet) {
    struct Case {
        uint8_t mode;
        uint32_t scanMode;
        long answer;
    };
    for (const Case c : {Case{0, kGray, 0}, Case{0, kGray, 3}, Case{0, kColor, 0}, Case{1, kGray, 3},
                         Case{2, kGray, 0}, Case{3, kGray, 3}}) {
        SCOPED_TRACE(testing::Message() << "duplex mode " << int(c.mode) << ", scan mode " << c.scanMode
                                        << ", answer " << c.answer);
        Session s(Link::Net, RawProfile(c.mode));
        ASSERT_EQ(s.opened, 0);
        const bool units = c.mode == 1 || c.mode == 3;
        const std::vector<unsigned> lengths = {units ? 128u : 130u, units ? 176u : 175u, 200};
        Load(s, SheetsOf(lengths));
        const SCANPARAMETER_VER200 p = ScanParameter(c.scanMode, c.scanMode == kGray ? 8 : 24, 4, 0xFFFFFFFFu);
        const std::vector<std::vector<uint8_t>> pages = ScanContinuously(s, p, c.answer, 6);
        ASSERT_EQ(pages.size(), 6u) << s.served.DriverLogText();
        for (unsigned i = 0; i < 6; ++i) {
            const std::vector<uint8_t> expected =
                ExpectedSide(Geometry(p, lengths[i / 2] * 2), i / 2, i % 2 ? Side::Rear : Side::Front);
            EXPECT_EQ(pages[i].size(), expected.size()) << "page " << i;
            EXPECT_TRUE(pages[i] == expected) << "page " << i;
        }
    }
}

/* The same through the stage chains, both sides in step (100 dpi, which the
 * model scans at 200 dpi and halves; duplex modes 0 and 1): the pages are
 * those of continuous scans of the front and of the rear side alone. */
TEST(OvrScanPages, AContinuousDuplexScanRunsBothSidesThroughTheStageChains) {
    const std::vector<unsigned> lengths = {160, 192};
    SCANPARAMETER_VER200 p = ScanParameter(kGray, 8, 1, 0xFFFFFFFFu, 100);
    std::vector<std::vector<uint8_t>> sides[2];
    for (const uint16_t method : {1, 5}) {
        Session s(Link::Net, RawProfile());
        ASSERT_EQ(s.opened, 0);
        Load(s, SheetsOf(lengths));
        p.ScanMethod = method;
        sides[method == 5] = ScanContinuously(s, p, 0, 2);
        ASSERT_EQ(sides[method == 5].size(), 2u) << s.served.DriverLogText();
    }
    p.ScanMethod = 4;
    for (const uint8_t mode : {0, 1}) {
        SCOPED_TRACE(testing::Message() << "duplex mode " << int(mode));
        Session s(Link::Net, RawProfile(mode));
        ASSERT_EQ(s.opened, 0);
        Load(s, SheetsOf(lengths));
        const std::vector<std::vector<uint8_t>> pages = ScanContinuously(s, p, 0, 4);
        ASSERT_EQ(pages.size(), 4u) << s.served.DriverLogText();
        const std::string log = s.served.DriverLogText();
        EXPECT_NE(log.find(mode == 0 ? "Thread plan number = 13" : "Thread plan number = 15"), std::string::npos);
        for (unsigned i = 0; i < 4; ++i) {
            EXPECT_EQ(pages[i].size(), size_t(p.BytesPerLine) * lengths[i / 2]) << "page " << i;
            EXPECT_TRUE(pages[i] == sides[i % 2][i / 2]) << "page " << i;
        }
    }
}

/* Memory stays flat over a long continuous duplex batch (sixty pages of
 * sheets of changing lengths, handed out in blocks of 32 KiB, the rear sides
 * together more than twice the hold's largest room): a rear page in the
 * hold is that page alone when its first block goes out, and the hold's
 * room grows only to hold the longest page (its first room, the block, or
 * twice the longest). */
TEST(OvrScanPages, AContinuousDuplexScanKeepsItsMemoryFlatOverALongBatch) {
    Session s(Link::Net, RawProfile(0));
    ASSERT_EQ(s.opened, 0);
    std::vector<unsigned> lengths;
    for (unsigned i = 0; i < 30; ++i) lengths.push_back(100 + 40 * (i % 4));
    Load(s, SheetsOf(lengths));
    const SCANPARAMETER_VER200 p = ScanParameter(kGray, 8, 4, 0xFFFFFFFFu);
    const ovrdrv::CScannerManagerScannerItem* item = s.item();
    std::vector<uint64_t> heldAtRearStart, room;
    bool rear = false;
    auto probe = [&](bool first, bool end) {
        if (first && rear) heldAtRearStart.push_back(item->qwRearHoldSize);
        if (end) {
            room.push_back(item->qwRearHoldCapacity);
            rear = !rear;
        }
    };
    const std::vector<std::vector<uint8_t>> pages = ScanContinuously(s, p, 0, 60, probe, 32768);
    ASSERT_EQ(pages.size(), 60u) << s.served.DriverLogText();
    ASSERT_EQ(heldAtRearStart.size(), 30u);
    uint64_t longest = 0, total = 0;
    for (unsigned i = 0; i < 60; ++i) {
        const std::vector<uint8_t> expected =
            ExpectedSide(Geometry(p, lengths[i / 2] * 2), i / 2, i % 2 ? Side::Rear : Side::Front);
        ASSERT_TRUE(pages[i] == expected) << "page " << i;
        if (i % 2) EXPECT_EQ(heldAtRearStart[i / 2], expected.size()) << "page " << i;
        longest = std::max<uint64_t>(longest, expected.size());
        total += i % 2 ? expected.size() : 0;
    }
    ASSERT_FALSE(room.empty());
    const uint64_t bound = std::max<uint64_t>(room.front(), 2 * longest);
    EXPECT_GT(total, 2 * bound);  // a hold that never emptied would pass the bound
    for (size_t i = 0; i < room.size(); ++i) EXPECT_LE(room[i], bound) << "page " << i;
}

/* The rear hold of a continuous duplex job takes the longest page the job
 * may have, and no more: at 100 dpi, 500 pixels a line, the scanner's
 * longest page of 100 in is 5,000,000 bytes (more than the 4 MiB block). A sheet of 100.00 in (10,000
 * lines) comes through as two whole pages; one of 100.01 in (10,001) fails
 * with -2006 ("Allocate Memory Failed") in its front page, the sheet before
 * it kept whole. */
TEST(OvrScanPages, ARearPageLongerThanTheHoldFailsTheJob) {
    for (const unsigned length : {10000u, 10001u}) {
        SCOPED_TRACE(testing::Message() << "a sheet of " << length << " lines");
        const bool fits = length == 10000;
        Session s(Link::Net, RawProfile(0));
        ASSERT_EQ(s.opened, 0);
        const std::vector<unsigned> lengths = {150, length, 150};
        Load(s, SheetsOf(lengths));
        SCANPARAMETER_VER200 p = ScanParameter(kGray, 8, 4, 0xFFFFFFFFu, 100);
        p.Width = 1500;
        p.PixelNum = p.BytesPerLine = 500;
        p.CtrlMode = 4;  // continuous
        ASSERT_EQ(OvrSetParameter(kApp, &s.handle, &p), 0);
        ASSERT_EQ(OvrStartJob(kApp, &s.handle), 0);
        ContinuousPages& c = ContinuousPages::Get();
        c.Reset(0);
        ASSERT_EQ(OvrStartScan(kApp, &s.handle, &ContinuousPages::Callback, 0), 0);
        const std::vector<std::vector<uint8_t>> pages = c.WaitFor(fits ? 6 : 3);
        OvrStopScan(kApp, &s.handle, 0);
        EXPECT_EQ(OvrStopJob(kApp, &s.handle), 0);
        const std::string log = s.served.DriverLogText();
        EXPECT_NE(log.find("Rear page hold up to 5000000 bytes"), std::string::npos) << log;
        ASSERT_EQ(pages.size(), fits ? 6u : 2u) << log;
        for (unsigned i = 0; i < pages.size(); ++i)
            EXPECT_TRUE(pages[i] == ExpectedSide(Geometry(p, lengths[i / 2]), i / 2, i % 2 ? Side::Rear : Side::Front))
                << "page " << i;
        EXPECT_EQ(c.Codes(), fits ? std::vector<int64_t>{} : std::vector<int64_t>{-2006}) << log;
        EXPECT_FALSE(s.item()->blAPJobWorking);
    }
}

/* The duplex transfer modes that send a sheet's rear as a page of its own
 * cannot scan continuously: the job is refused before a thread starts, and
 * the next job runs. */
TEST(OvrScanPages, AContinuousDuplexScanInModesFourToSevenIsRefused) {
    for (uint8_t mode = 4; mode <= 7; ++mode) {
        SCOPED_TRACE(testing::Message() << "duplex mode " << int(mode));
        Session s(Link::Net, RawProfile(mode));
        ASSERT_EQ(s.opened, 0);
        Load(s, Sheets(2));
        SCANPARAMETER_VER200 p = ScanParameter(kGray, 8, 4, 0xFFFFFFFFu);
        p.CtrlMode = 4;  // continuous
        const ScanResult refused = RunScan(s, p);
        ASSERT_EQ(refused.pages.size(), 1u) << s.served.DriverLogText();
        EXPECT_EQ(refused.pages[0].start, -2005) << s.served.DriverLogText();
        EXPECT_EQ(refused.pages[0].stop, 0);
        EXPECT_EQ(refused.stopJob, 0);
        EXPECT_FALSE(s.item()->blAPJobWorking);
        const SCANPARAMETER_VER200 simplex = ScanParameter(kGray, 8, 1);
        const ScanResult r = RunScan(s, simplex);
        ASSERT_EQ(r.pages.size(), 2u) << s.served.DriverLogText();
        EXPECT_EQ(r.pages[0].stop, 0);
        EXPECT_TRUE(r.pages[0].data == ExpectedSide(Geometry(simplex, 300), 0, Side::Front));
    }
}

/* The job's page limit: the caller's pages of the job, counted by the page
 * end; the IO thread stops after as many page passes, half as many (rounded
 * up) in the modes that read both sides in one pass. What the limit leaves
 * stays in the feeder. */
TEST(OvrScanPages, TheJobEndsAtItsPageLimit) {
    struct Case {
        uint16_t method;
        uint8_t duplexMode;
        uint32_t jobPages;
        size_t pages;
        unsigned sheetsFed;
    };
    const Case cases[] = {
        {1, 0, 0, 4, 4}, {1, 0, 1, 1, 1}, {1, 0, 2, 2, 2}, {1, 0, 3, 3, 3}, {1, 0, 4, 4, 4}, {1, 0, 5, 4, 4},
        /* Both sides in one pass. */
        {4, 0, 1, 1, 1}, {4, 0, 2, 2, 1}, {4, 0, 3, 3, 2}, {4, 0, 4, 4, 2},
        /* Both sides in one pass, the rear through a pipe of its own. */
        {4, 7, 1, 1, 1}, {4, 7, 3, 3, 2}, {4, 6, 3, 3, 2},
        /* A page per side. */
        {4, 4, 1, 1, 1}, {4, 4, 2, 2, 1}, {4, 4, 3, 3, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "method " << c.method << ", duplex mode " << int(c.duplexMode) << ", "
                                        << c.jobPages << " job pages");
        Session s(Link::Net, RawProfile(c.duplexMode));
        ASSERT_EQ(s.opened, 0);
        Load(s, Sheets(4));
        SCANPARAMETER_VER200 p = ScanParameter(kGray, 8, c.method);
        p.JobPages = c.jobPages;
        const ScanResult r = RunScan(s, p);
        ASSERT_EQ(r.pages.size(), c.pages) << s.served.DriverLogText();
        for (size_t i = 0; i < r.pages.size(); ++i) {
            EXPECT_EQ(r.pages[i].stop, 0) << i;
            const bool duplex = c.method == 4;
            EXPECT_TRUE(r.pages[i].data ==
                        ExpectedSide(Geometry(p, 300), unsigned(duplex ? i / 2 : i), duplex && i % 2 ? Side::Rear : Side::Front))
                << i;
        }
        EXPECT_EQ(r.stopJob, 0);
        EXPECT_FALSE(s.item()->blAPJobWorking);
        EXPECT_EQ(s.served.server()->WithScanner([](Scanner& sc) { return sc.SheetsFed(); }), c.sheetsFed);
    }
}
