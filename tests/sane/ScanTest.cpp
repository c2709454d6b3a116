/* Scans through Debian's dll and scanimage with the test driver: page order,
 * sides, formats and resolutions, the pipeline's output bytes, the counter
 * files, cancel. */
#include <gtest/gtest.h>

#include <omp.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "EmulatedScanner.h"
#include "SaneEnv.h"
#include "SaneFrontEnd.h"
#include "ScanExpect.h"

using namespace vexo_test;

namespace {

const char kNet[] = "vexo_adv:netscan:2E4B:2C73";

/* Device width 600 and length 900 at 300 dpi; the scanner's lines are cut to
 * its pixel boundary of 8 at the resolution it scans (600 dpi at most). */
uint32_t Pixels(int res) {
    const int scan = res > 600 ? 600 : res;
    return (600u * scan / 300) / 8 * 8 * res / scan;
}
uint32_t Lines(int res) { return 900u * res / 300; }

void ExpectPage(const Page& p, int channels, uint32_t side, int res) {
    ASSERT_EQ(p.params.pixels_per_line, (SANE_Int)Pixels(res));
    ASSERT_EQ(p.params.lines, (SANE_Int)Lines(res));
    ASSERT_EQ(p.params.bytes_per_line, (SANE_Int)Pixels(res) * channels);
    ASSERT_EQ(p.data.size(), (size_t)p.params.bytes_per_line * p.params.lines);
    for (uint32_t y = 0; y < Lines(res); ++y)
        for (uint32_t x = 0; x < Pixels(res); ++x)
            for (int c = 0; c < channels; ++c)
                ASSERT_EQ(p.data[(size_t)y * p.params.bytes_per_line + x * channels + c], ExpectedByte(x, y, side, c))
                    << "side " << side << " at " << x << "," << y << " channel " << c;
}

class SaneScan : public ::testing::Test {
protected:
    void Open(const char* source, const char* mode, int res) {
        env.Apply();
        fe = std::make_unique<SaneFrontEnd>();
        ASSERT_EQ(fe->Open(kNet), SANE_STATUS_GOOD);
        ASSERT_EQ(fe->Set("source", source), SANE_STATUS_GOOD);
        ASSERT_EQ(fe->Set("mode", mode), SANE_STATUS_GOOD);
        ASSERT_EQ(fe->SetWord("resolution", res), SANE_STATUS_GOOD);
        /* the stub's pattern pages are checked whole: no crop */
        ASSERT_EQ(fe->SetWord("autocropdeskew", SANE_FALSE), SANE_STATUS_GOOD);
        if (std::string(mode) == "Color") {
            ASSERT_EQ(fe->Set("color-match-type", "None"), SANE_STATUS_GOOD);
        }
        /* and gray pages are not stretched as documents */
        if (std::string(mode) == "Gray") {
            ASSERT_EQ(fe->Set("gray_doc_type", "Normal"), SANE_STATUS_GOOD);
        }
    }
    /* A gray job at 150 dpi whose multi-feeds are asked about ("Ask" mode). */
    void OpenAskMode(const char* source) {
        Open(source, "Gray", 150);
        ASSERT_EQ(fe->Set("ultrasonic", "Enable"), SANE_STATUS_GOOD);
        ASSERT_EQ(fe->SetWord("stop-scanning-after-multifeed", SANE_TRUE), SANE_STATUS_GOOD);
        ASSERT_EQ(fe->Set("stop-scanning-after-multifeed-mode", "Ask"), SANE_STATUS_GOOD);
    }
    SaneEnv env;
    std::unique_ptr<SaneFrontEnd> fe;
};

TEST_F(SaneScan, DuplexColourBatchInPageOrderEndsWithNoDocs) {
    env.Driver("sides", "6");
    Open("ADF Duplex", "Color", 300);
    SANE_Status end;
    std::vector<Page> pages = fe->Batch(&end);
    EXPECT_EQ(end, SANE_STATUS_NO_DOCS);
    ASSERT_EQ(pages.size(), 6u);
    for (uint32_t i = 0; i < 6; ++i) {
        EXPECT_EQ(pages[i].params.format, SANE_FRAME_RGB);
        ExpectPage(pages[i], 3, i, 300);
    }
    const std::string log = ReadFile(env.Home() + "/BlankPage_vexo_adv.log");
    EXPECT_EQ(log, "JobScanPages: 6\n");
    EXPECT_EQ(ReadFile(env.Home() + "/Additional_Scan_Result.log"), "JobScanPages : 6\n");
}

/* A paper sensor that fails before a later page ends the batch with the
 * failure, not as an empty feeder. */
TEST_F(SaneScan, AFailedPaperQueryEndsTheBatchWithItsFailure) {
    env.Driver("sides", "3");
    env.Driver("sensor_fault_side", "1");
    Open("ADF Front", "Gray", 150);
    Page p;
    ASSERT_EQ(fe->ScanOne(&p), SANE_STATUS_GOOD);
    ExpectPage(p, 1, 0, 150);
    EXPECT_EQ(fe->ScanOne(&p), SANE_STATUS_IO_ERROR);
}

/* The backend sizes the image library's teams for the page while the reader
 * reads the next one; the front end's thread keeps its own setting. */
TEST_F(SaneScan, TheFrontEndsTeamSettingOutlastsEveryPage) {
#if defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "OpenMP's runtime is not built for ThreadSanitizer: teams of more than one thread report races";
#endif
    const int saved = omp_get_max_threads();
    for (int team : {2, omp_get_num_procs()}) {
        env.Driver("sides", "2");
        Open("ADF Front", "Color", 300);
        omp_set_num_threads(team);
        for (uint32_t i = 0; i < 2; ++i) {
            Page p;
            ASSERT_EQ(fe->ScanOne(&p), SANE_STATUS_GOOD) << team;
            EXPECT_EQ(omp_get_max_threads(), team) << "page " << i;
            ExpectPage(p, 3, i, 300);
        }
        fe.reset();
    }
    omp_set_num_threads(saved);
}

TEST_F(SaneScan, SimplexGreyAtSeveralResolutions) {
    for (int res : {150, 300, 600}) {
        env.Driver("sides", "2");
        Open("ADF Front", "Gray", res);
        SANE_Status end;
        std::vector<Page> pages = fe->Batch(&end);
        EXPECT_EQ(end, SANE_STATUS_NO_DOCS) << res;
        ASSERT_EQ(pages.size(), 2u) << res;
        for (uint32_t i = 0; i < 2; ++i) {
            EXPECT_EQ(pages[i].params.depth, 8);
            ExpectPage(pages[i], 1, i, res);
        }
        fe.reset();
    }
}

/* The scanner's own processing reaches the driver at the places of its
 * record: the magnification switches at bytes 9 and 10, the orientation at
 * 13, crop and deskew (3) at 14, the four margins at 15 to 22, the turn at
 * 23. */
TEST_F(SaneScan, TheScannersOwnProcessingReachesItsBytePlaces) {
    /* abilities: magnification both ways, orientation, crop, deskew, turn */
    const uint32_t abilities = 1u | 1u << 14 | 1u << 16 | 1u << 22 | 1u << 24 | 1u << 26 | 1u << 28;
    const struct {
        const char* rotate;
        const char* bytes;
    } cases[] = {
        {"270", "C8 00 84 00 00 00 00 00 00 01 01 00 00 00 03 00 00 00 00 00 00 00 00 03 "},
        {"Auto Orientation", "C8 00 84 00 00 00 00 00 00 01 01 00 00 01 03 00 00 00 00 00 00 00 00 00 "},
    };
    for (const auto& c : cases) {
        env.Driver("sides", "1");
        env.Driver("cap0", std::to_string(abilities));
        Open("ADF Front", "Gray", 300);
        ASSERT_EQ(fe->SetWord("autocropdeskew", SANE_TRUE), SANE_STATUS_GOOD);
        ASSERT_EQ(fe->Set("rotate", c.rotate), SANE_STATUS_GOOD) << c.rotate;
        SANE_Status end;
        fe->Batch(&end);
        const std::string log = env.DriverLog();
        EXPECT_NE(log.find(std::string("OvrSetHWProcess side=0 ") + c.bytes), std::string::npos)
            << c.rotate << "\n" << log;
        fe.reset();
    }
}

TEST_F(SaneScan, LineArtIsBinarisedByTheFixedThreshold) {
    env.Driver("sides", "1");
    Open("ADF Front", "Lineart", 300);
    ASSERT_EQ(fe->Set("binarization", "Fixed Processing"), SANE_STATUS_GOOD);
    Page p;
    ASSERT_EQ(fe->ScanOne(&p), SANE_STATUS_GOOD);
    EXPECT_EQ(p.params.depth, 1);
    ASSERT_EQ(p.params.bytes_per_line, (SANE_Int)(Pixels(300) + 7) / 8);
    for (uint32_t y = 0; y < Lines(300); ++y)
        for (uint32_t x = 0; x < Pixels(300); ++x) {
            bool black = p.data[y * p.params.bytes_per_line + x / 8] >> (7 - x % 8) & 1;
            ASSERT_EQ(black, stubdrv::PatternValue(x, y, 0, 0) < 128) << x << "," << y;
        }
}

TEST_F(SaneScan, ARequestAbove600DpiIsScannedAt600AndResampled) {
    env.Driver("sides", "1");
    Open("ADF Front", "Gray", 1200);
    Page p;
    ASSERT_EQ(fe->ScanOne(&p), SANE_STATUS_GOOD);
    EXPECT_EQ(p.params.pixels_per_line, (SANE_Int)Pixels(1200));
    EXPECT_EQ(p.params.lines, (SANE_Int)Lines(1200));
    EXPECT_NE(env.DriverLog().find("OvrSetParameter XRes=600 PixelNum=1200 LineNum=1800"), std::string::npos);
    const uint32_t W = Pixels(1200);
    EXPECT_EQ(p.data[0], ExpectedByte(0, 0, 0, 0));
    EXPECT_EQ(p.data[(size_t)(Lines(1200) - 1) * W + W - 1], ExpectedByte(1199, 1799, 0, 0));
}

/* Line art with the edge extended by a white border: the whole page, its
 * border rows included, goes out inverted (1 black), also when the width is
 * no whole number of bytes. */
TEST_F(SaneScan, LineArtWithTheEdgeExtendedIsInvertedWhole) {
    env.Driver("sides", "1");
    env.Driver("pixel_bound", "1");
    env.Driver("width", "603");
    Open("ADF Front", "Lineart", 300);
    ASSERT_EQ(fe->Set("binarization", "Fixed Processing"), SANE_STATUS_GOOD);
    ASSERT_EQ(fe->SetWord("edge-cleanup", SANE_TRUE), SANE_STATUS_GOOD);
    ASSERT_EQ(fe->SetWord("edge-extend", SANE_TRUE), SANE_STATUS_GOOD);
    ASSERT_EQ(fe->SetWord("edge-cleanup-range", 2), SANE_STATUS_GOOD);
    Page p;
    ASSERT_EQ(fe->ScanOne(&p), SANE_STATUS_GOOD);
    ASSERT_EQ(p.params.depth, 1);
    ASSERT_NE(p.params.pixels_per_line % 8, 0);
    const size_t bpl = (size_t)p.params.bytes_per_line;
    ASSERT_EQ(p.data.size(), bpl * p.params.lines);
    for (int y : {0, p.params.lines - 1}) {
        /* the border's pixels, up to the last whole byte of the row */
        const size_t whole = (size_t)p.params.pixels_per_line / 8;
        for (size_t i = 0; i < whole; ++i) ASSERT_EQ(p.data[(size_t)y * bpl + i], 0) << "row " << y << " byte " << i;
    }
}

/* A split page is read as two halves, side by side or one above the
 * other: in reads smaller than a half's line, and in reads of whole lines
 * whose last one finds fewer lines left in the half than it could take
 * (1300 bytes: eight half lines of 150 bytes or four whole lines of 300,
 * 450 and 225 lines), which end at the half. */
TEST_F(SaneScan, SplitPagesAreReadAsTwoHalves) {
    for (const bool vertical : {true, false})
        for (const bool smallReadsFirst : {true, false}) {
            SCOPED_TRACE(testing::Message() << (vertical ? "vertical" : "horizontal")
                                            << (smallReadsFirst ? ", small reads first" : ", whole lines first"));
            env.Driver("sides", "1");
            Open("ADF Front", "Gray", 150);
            ASSERT_EQ(fe->Set("split-image", vertical ? "Vertical" : "Horizontal"), SANE_STATUS_GOOD);
            Page first, second, none;
            ASSERT_EQ(fe->ScanOne(&first, smallReadsFirst ? 100 : 1300), SANE_STATUS_GOOD);
            ASSERT_EQ(fe->ScanOne(&second, smallReadsFirst ? 1300 : 100), SANE_STATUS_GOOD);
            const uint32_t width = vertical ? Pixels(150) / 2 : Pixels(150);
            const uint32_t lines = vertical ? Lines(150) : Lines(150) / 2;
            ASSERT_EQ(first.params.pixels_per_line, (SANE_Int)width);
            ASSERT_EQ(first.params.lines, (SANE_Int)lines);
            ASSERT_EQ(first.data.size(), (size_t)width * lines);
            ASSERT_EQ(second.data.size(), first.data.size());
            for (uint32_t y = 0; y < lines; y += 7)
                for (uint32_t x = 0; x < width; ++x) {
                    ASSERT_EQ(first.data[y * width + x], ExpectedByte(x, y, 0, 0));
                    ASSERT_EQ(second.data[y * width + x],
                              vertical ? ExpectedByte(x + width, y, 0, 0) : ExpectedByte(x, y + lines, 0, 0));
                }
            EXPECT_EQ(fe->ScanOne(&none), SANE_STATUS_NO_DOCS);
            fe.reset();
        }
}

TEST_F(SaneScan, MultiStreamGivesEveryFormatOfEachSide) {
    env.Driver("sides", "2");
    Open("ADF Duplex", "Color", 150);
    ASSERT_EQ(fe->Set("multistream-list", "Color + Gray + BW"), SANE_STATUS_GOOD);
    ASSERT_EQ(fe->Set("binarization", "Fixed Processing"), SANE_STATUS_GOOD);
    SANE_Status end;
    std::vector<Page> pages = fe->Batch(&end);
    EXPECT_EQ(end, SANE_STATUS_NO_DOCS);
    ASSERT_EQ(pages.size(), 6u);
    const int depths[6] = {8, 8, 1, 8, 8, 1};
    const SANE_Frame frames[6] = {SANE_FRAME_RGB, SANE_FRAME_GRAY, SANE_FRAME_GRAY,
                                  SANE_FRAME_RGB, SANE_FRAME_GRAY, SANE_FRAME_GRAY};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(pages[i].params.depth, depths[i]) << i;
        EXPECT_EQ(pages[i].params.format, frames[i]) << i;
    }
    ExpectPage(pages[3], 3, 1, 150);
}

/* Every format of a multi-stream page is made from the page as processed:
 * turned half round, each format is the unturned page's, turned. */
TEST_F(SaneScan, MultiStreamFormatsAreOfTheProcessedPage) {
    auto scan = [&](const char* rotation) {
        env.Driver("sides", "1");
        Open("ADF Front", "Color", 100);
        EXPECT_EQ(fe->Set("multistream-list", "Color + Gray"), SANE_STATUS_GOOD);
        EXPECT_EQ(fe->Set("rotate", rotation), SANE_STATUS_GOOD);
        SANE_Status end;
        std::vector<Page> pages = fe->Batch(&end);
        EXPECT_EQ(end, SANE_STATUS_NO_DOCS);
        return pages;
    };
    const std::vector<Page> plain = scan("None"), turned = scan("180");
    ASSERT_EQ(plain.size(), 2u);
    ASSERT_EQ(turned.size(), 2u);
    for (int i = 0; i < 2; ++i) {
        const SANE_Parameters& p = plain[i].params;
        ASSERT_EQ(turned[i].params.pixels_per_line, p.pixels_per_line) << i;
        ASSERT_EQ(turned[i].params.lines, p.lines) << i;
        const int channels = p.format == SANE_FRAME_RGB ? 3 : 1;
        for (int y = 0; y < p.lines; ++y)
            for (int x = 0; x < p.pixels_per_line; ++x)
                for (int c = 0; c < channels; ++c)
                    ASSERT_EQ(turned[i].data[(size_t)(p.lines - 1 - y) * p.bytes_per_line +
                                             (size_t)(p.pixels_per_line - 1 - x) * channels + c],
                              plain[i].data[(size_t)y * p.bytes_per_line + (size_t)x * channels + c])
                        << "format " << i << " at " << x << "," << y;
    }
}

/* The scanner's counters of the pad and the rollers, read again when a
 * cancel ends the job, show every side the job fed, through either
 * interface of the driver (the legacy one's stub keeps a pad count alone). */
TEST_F(SaneScan, TheCountersAfterACancelShowEverySideFed) {
    const struct {
        bool legacy;
        std::vector<const char*> counters;
    } cases[] = {{false, {"padscan-count", "roller-count", "reverse-roller-count", "pickup-roller-count"}},
                 {true, {"padscan-count"}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.legacy ? "legacy interface" : "driver interface");
        if (c.legacy) env.UseDriver(STUB_LEGACY_DRIVER_PATH, "StubModel");
        env.Driver("sides", "2");
        Open("ADF Front", "Gray", 150);
        std::vector<SANE_Word> before;
        for (const char* counter : c.counters) before.push_back(fe->GetWord(counter));
        SANE_Status end;
        EXPECT_EQ(fe->Batch(&end).size(), 2u);
        EXPECT_EQ(end, SANE_STATUS_NO_DOCS);
        sane_cancel(fe->handle());
        for (size_t i = 0; i < before.size(); ++i)
            EXPECT_EQ(fe->GetWord(c.counters[i]), before[i] + 2) << c.counters[i];
        fe.reset();
    }
}

TEST_F(SaneScan, MultiFeedsThatTheSettingsLetPassAreCounted) {
    env.Driver("sides", "3");
    env.Driver("fault", "multifeed@1");
    Open("ADF Front", "Gray", 150);
    ASSERT_EQ(fe->Set("ultrasonic", "Enable"), SANE_STATUS_GOOD);
    SANE_Status end;
    std::vector<Page> pages = fe->Batch(&end);
    EXPECT_EQ(end, SANE_STATUS_NO_DOCS);
    EXPECT_EQ(pages.size(), 3u);
    EXPECT_EQ(ReadFile(env.Home() + "/MultiFeed_vexo_adv.log"), "Multi-Feed Page Number: 2\nMulti-Feed Count: 1\n");
    EXPECT_EQ(ReadFile(env.Home() + "/Additional_Scan_Result.log"),
              "MultiFeedPageNumber : 2\nMultiFeedTotalCount : 1\nJobScanPages : 3\n");
}

TEST_F(SaneScan, CancelStopsTheJobAndTheDeviceScansAgain) {
    /* Above 600 dpi the reader holds one page, so the second is in the driver at the cancel. */
    env.Driver("sides", "12");
    env.Driver("fault", "hang@1");
    Open("ADF Front", "Gray", 1200);
    ASSERT_EQ(sane_start(fe->handle()), SANE_STATUS_GOOD);
    std::vector<SANE_Byte> buf(1000);
    SANE_Int len = 0;
    ASSERT_EQ(sane_read(fe->handle(), buf.data(), 1000, &len), SANE_STATUS_GOOD);
    for (int i = 0; i < 6000 && env.DriverLog().find("OvrStartScan side=1") == std::string::npos; ++i) usleep(10000);
    sane_cancel(fe->handle());
    EXPECT_EQ(sane_read(fe->handle(), buf.data(), 1000, &len), SANE_STATUS_CANCELLED);
    EXPECT_EQ(len, 0);
    /* no page is handed out any more: options are set again */
    EXPECT_EQ(fe->SetWord("resolution", 1200), SANE_STATUS_GOOD);
    EXPECT_NE(env.DriverLog().find("OvrStopScan control=1"), std::string::npos) << env.DriverLog();
    EXPECT_NE(env.DriverLog().find("OvrStopJob"), std::string::npos);
    Page p;
    ASSERT_EQ(fe->ScanOne(&p), SANE_STATUS_GOOD);
    EXPECT_EQ(p.params.pixels_per_line, (SANE_Int)Pixels(1200));
}

SANE_Handle g_interrupted = nullptr;
void CancelFromTheHandler(int) { sane_cancel(g_interrupted); }

/* sane_cancel only asks for the end, as it may run in a signal handler: a
 * start that waits for a page returns SANE_STATUS_CANCELLED, and the start
 * after it begins a new job. A cancel after a page read to its end (how a
 * front end ends a job of one page) ends that job between the calls: the
 * next start begins a new job and gives its page. */
TEST_F(SaneScan, ACancelEndsTheStartThatWaitsOrTheNextStart) {
    env.Driver("sides", "12");
    env.Driver("fault", "hang@1");
    Open("ADF Front", "Gray", 1200); /* one transfer buffer: the second page hangs in the driver */
    g_interrupted = fe->handle();
    struct sigaction act {}, old {};
    act.sa_handler = CancelFromTheHandler;
    sigaction(SIGUSR1, &act, &old);
    Page p;
    ASSERT_EQ(fe->ScanOne(&p), SANE_STATUS_GOOD);
    const pthread_t self = pthread_self();
    std::thread ctrlC([&] {
        for (int i = 0; i < 6000 && env.DriverLog().find("OvrStartScan side=1") == std::string::npos; ++i) usleep(10000);
        usleep(50000);
        pthread_kill(self, SIGUSR1);
    });
    EXPECT_EQ(sane_start(fe->handle()), SANE_STATUS_CANCELLED);
    ctrlC.join();
    sigaction(SIGUSR1, &old, nullptr);
    EXPECT_NE(env.DriverLog().find("OvrStopJob"), std::string::npos);
    ASSERT_EQ(fe->ScanOne(&p), SANE_STATUS_GOOD);
    EXPECT_EQ(p.params.pixels_per_line, (SANE_Int)Pixels(1200));
    const std::string before = env.DriverLog();
    sane_cancel(fe->handle());
    ASSERT_EQ(fe->ScanOne(&p), SANE_STATUS_GOOD);
    EXPECT_EQ(p.data.size(), (size_t)p.params.bytes_per_line * p.params.lines);
    const std::string after = env.DriverLog().substr(before.size());
    const size_t stop = after.find("OvrStopJob"), start = after.find("OvrStartJob");
    EXPECT_NE(stop, std::string::npos) << after;
    EXPECT_NE(start, std::string::npos) << after;
    EXPECT_LT(stop, start) << after;
}

/* Between the pages of a batch (after a page's EOF, before the next start)
 * options are read and set as a front end likes (xsane sets the gamma
 * tables before every start); the batch goes on with the values it started
 * with, and the next job takes the new ones. While a page is being read, and
 * for the options that operate the device while a job holds it, sets are
 * refused as busy. */
TEST_F(SaneScan, OptionsSetBetweenPagesTakeEffectWithTheNextJob) {
    env.Driver("sides", "8");
    Open("ADF Front", "Gray", 150);
    Page p;
    ASSERT_EQ(fe->ScanOne(&p), SANE_STATUS_GOOD);
    ExpectPage(p, 1, 0, 150);
    std::vector<SANE_Int> identity(256);
    for (int i = 0; i < 256; ++i) identity[i] = i;
    EXPECT_EQ(sane_control_option(fe->handle(), fe->Find("gamma-table"), SANE_ACTION_SET_VALUE, identity.data(), nullptr),
              SANE_STATUS_GOOD);
    SANE_Int info = 0;
    EXPECT_EQ(fe->Set("mode", "Color", &info), SANE_STATUS_GOOD);
    EXPECT_EQ(info & SANE_INFO_RELOAD_OPTIONS, SANE_INFO_RELOAD_OPTIONS);
    EXPECT_EQ(fe->Set("color-match-type", "None"), SANE_STATUS_GOOD);
    EXPECT_EQ(fe->SetWord("resolution", 300), SANE_STATUS_GOOD);
    EXPECT_EQ(fe->GetString("mode"), "Color");
    EXPECT_EQ(fe->GetWord("resolution"), 300);
    EXPECT_FALSE(fe->Descriptor("color-match-type")->cap & SANE_CAP_INACTIVE);
    EXPECT_EQ(fe->Press("reset-roller-count"), SANE_STATUS_DEVICE_BUSY);
    /* The second page as the job began: grey at 150 dpi with the default curve. */
    ASSERT_EQ(sane_start(fe->handle()), SANE_STATUS_GOOD);
    EXPECT_EQ(fe->SetWord("resolution", 200), SANE_STATUS_DEVICE_BUSY);
    EXPECT_EQ(fe->GetWord("resolution"), 300);
    Page second;
    sane_get_parameters(fe->handle(), &second.params);
    std::vector<SANE_Byte> buf(65536);
    SANE_Int len = 0;
    SANE_Status st;
    while ((st = sane_read(fe->handle(), buf.data(), (SANE_Int)buf.size(), &len)) == SANE_STATUS_GOOD)
        second.data.insert(second.data.end(), buf.begin(), buf.begin() + len);
    EXPECT_EQ(st, SANE_STATUS_EOF);
    ExpectPage(second, 1, 1, 150);
    sane_cancel(fe->handle());
    /* The next job: colour at 300 dpi through the identity gamma table (the
     * test driver counts the sides of each job from 0 again). */
    ASSERT_EQ(fe->GetString("mode"), "Color");
    ASSERT_EQ(fe->ScanOne(&p), SANE_STATUS_GOOD);
    ASSERT_EQ(p.params.format, SANE_FRAME_RGB);
    ASSERT_EQ(p.params.pixels_per_line, (SANE_Int)Pixels(300));
    ASSERT_EQ(p.data.size(), (size_t)Pixels(300) * 3 * Lines(300));
    const uint32_t side = p.data[0] / 16;
    for (uint32_t y = 0; y < Lines(300); y += 5)
        for (uint32_t x = 0; x < Pixels(300); ++x)
            for (int c = 0; c < 3; ++c)
                ASSERT_EQ(p.data[((size_t)y * Pixels(300) + x) * 3 + c], stubdrv::PatternValue(x, y, side, c))
                    << x << "," << y << " channel " << c;
}

/* A scanner that sends JPEG pages: the reader decodes each with the image library. */
TEST_F(SaneScan, JpegPagesAreDecodedBeforeThePipeline) {
    for (const char* mode : {"Color", "Gray"}) {
        env.Driver("sides", "2");
        env.Driver("jpeg", "1");
        Open("ADF Front", mode, 150);
        const int ch = std::string(mode) == "Color" ? 3 : 1;
        SANE_Status end;
        std::vector<Page> pages = fe->Batch(&end);
        EXPECT_EQ(end, SANE_STATUS_NO_DOCS);
        ASSERT_EQ(pages.size(), 2u) << mode;
        EXPECT_NE(env.DriverLog().find(ch == 3 ? "ScanMode=0x5000004" : "ScanMode=0x6000002"), std::string::npos);
        for (uint32_t side = 0; side < 2; ++side) {
            const Page& p = pages[side];
            ASSERT_EQ(p.params.pixels_per_line, (SANE_Int)Pixels(150));
            ASSERT_EQ(p.params.lines, (SANE_Int)Lines(150));
            ASSERT_EQ(p.data.size(), (size_t)Pixels(150) * Lines(150) * ch);
            double error = 0;
            for (uint32_t y = 0; y < Lines(150); ++y)
                for (uint32_t x = 0; x < Pixels(150); ++x)
                    for (int c = 0; c < ch; ++c)
                        error += std::abs((int)p.data[((size_t)y * Pixels(150) + x) * ch + c] -
                                          (int)ExpectedByte(x, y, side, c));
            EXPECT_LT(error / p.data.size(), 3.0) << mode << " side " << side; /* lossy, but the same page */
        }
        fe.reset();
    }
}

/* In "Ask" mode a multi-feed page waits for the user's answer through option 20. */
TEST_F(SaneScan, AMultiFeedInAskModeWaitsForTheUsersAnswer) {
    for (int answer : {1, 2, 3}) {
        env.Driver("sides", "3");
        env.Driver("fault", "multifeed@1");
        OpenAskMode("ADF Front");
        Page p;
        ASSERT_EQ(fe->ScanOne(&p), SANE_STATUS_GOOD);
        ExpectPage(p, 1, 0, 150);
        ASSERT_EQ(static_cast<int>(fe->ScanOne(&p)), -3101);
        ASSERT_EQ(fe->SetWord("stop-scanning-after-multifeed-ask-mode-status", answer), SANE_STATUS_GOOD);
        if (answer == 3) { /* "stop" ends a one-sided batch at once */
            EXPECT_EQ(fe->ScanOne(&p), SANE_STATUS_NO_DOCS);
            fe.reset();
            continue;
        }
        ASSERT_EQ(fe->ScanOne(&p), SANE_STATUS_GOOD) << answer;
        ExpectPage(p, 1, answer == 1 ? 1 : 2, 150); /* kept, or dropped and the next one follows */
        if (answer == 1) {
            ASSERT_EQ(fe->ScanOne(&p), SANE_STATUS_GOOD);
        }
        EXPECT_EQ(fe->ScanOne(&p), SANE_STATUS_NO_DOCS);
        fe.reset();
    }
}

/* Duplex "Ask" mode: the user is asked at the front side of a multi-fed
 * sheet, and option 20 reads 0 until the answer. "Keep" keeps the page;
 * "delete" and "stop" drop it and leave a rear skip pending: the next rear
 * side that reports the multi-feed too is dropped, or after "stop" ends the
 * batch, while every good page is delivered and the batch goes on; a later
 * answer replaces the earlier one. A multi-feed that only a rear side
 * reports, with no skip pending, is kept and not asked about. */
TEST_F(SaneScan, DuplexMultiFeedAnswersKeepOrDropTheSheetAskedAbout) {
    struct Case {
        const char* fault;
        std::vector<int> answers; /* one a question */
        std::vector<uint32_t> sides;
    } cases[] = {
        {"multifeed@2,multifeed@3", {1}, {0, 1, 2, 3, 4, 5}},
        {"multifeed@2,multifeed@3", {2}, {0, 1, 4, 5}},
        {"multifeed@2,multifeed@3", {3}, {0, 1}},
        {"multifeed@2", {1}, {0, 1, 2, 3, 4, 5}},
        {"multifeed@2", {2}, {0, 1, 3, 4, 5}},
        {"multifeed@2", {3}, {0, 1, 3, 4, 5}},
        {"multifeed@3", {}, {0, 1, 2, 3, 4, 5}},
        /* the skip waits for a later sheet's rear side */
        {"multifeed@0,multifeed@3", {3}, {1, 2}},
        {"multifeed@0,multifeed@5", {2}, {1, 2, 3, 4}},
        /* "keep" about a later sheet clears it */
        {"multifeed@0,multifeed@2,multifeed@3", {3, 1}, {1, 2, 3, 4, 5}},
        {"multifeed@0,multifeed@2", {2, 1}, {1, 2, 3, 4, 5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.fault) + ", answers " + ::testing::PrintToString(c.answers));
        env.Driver("sides", "6");
        env.Driver("fault", c.fault);
        OpenAskMode("ADF Duplex");
        std::vector<uint32_t> sides;
        size_t questions = 0;
        int st = 0; /* -3101 asks the user: no SANE status */
        for (int i = 0; i < 12; ++i) {
            Page p;
            st = static_cast<int>(fe->ScanOne(&p));
            if (st == -3101) {
                ASSERT_LT(questions, c.answers.size());
                EXPECT_EQ(fe->GetWord("stop-scanning-after-multifeed-ask-mode-status"), 0) << "question " << questions;
                ASSERT_EQ(fe->SetWord("stop-scanning-after-multifeed-ask-mode-status", c.answers[questions++]),
                          SANE_STATUS_GOOD);
                continue;
            }
            if (st != SANE_STATUS_GOOD) break;
            uint32_t side = 0;
            while (side < 6 && p.data[0] != ExpectedByte(0, 0, side, 0)) ++side;
            sides.push_back(side);
            ExpectPage(p, 1, side, 150);
        }
        EXPECT_EQ(st, SANE_STATUS_NO_DOCS);
        EXPECT_EQ(questions, c.answers.size());
        EXPECT_EQ(sides, c.sides);
        fe.reset();
    }
}

/* A selection made on the scanner's display answers the question too, and
 * option 20 then reads it. */
TEST_F(SaneScan, TheScannersDisplayAnswersAMultiFeedQuestion) {
    env.Driver("sides", "3");
    env.Driver("fault", "multifeed@1");
    env.Driver("lcd_selection", "1");
    OpenAskMode("ADF Front");
    Page p;
    ASSERT_EQ(fe->ScanOne(&p), SANE_STATUS_GOOD);
    ASSERT_EQ(static_cast<int>(fe->ScanOne(&p)), -3101);
    EXPECT_EQ(fe->GetWord("stop-scanning-after-multifeed-ask-mode-status"), 0);
    for (uint32_t side : {1, 2}) {
        ASSERT_EQ(fe->ScanOne(&p), SANE_STATUS_GOOD);
        ExpectPage(p, 1, side, 150); /* the display kept the multi-fed page */
    }
    EXPECT_EQ(fe->GetWord("stop-scanning-after-multifeed-ask-mode-status"), 1);
    EXPECT_EQ(fe->ScanOne(&p), SANE_STATUS_NO_DOCS);
    /* the display's question is then cleared */
    EXPECT_NE(env.DriverLog().find("OvrGeneralOperation 2 0x4014 type=6 count=8 level=1"), std::string::npos);
    /* and the answer with the job's end */
    sane_cancel(fe->handle());
    EXPECT_EQ(fe->GetWord("stop-scanning-after-multifeed-ask-mode-status"), 0);
}

/* A display that fails to answer, or to clear its question, ends the batch
 * with the multi-fed page's own status; the page is not delivered. */
class SaneScanAskDisplay : public SaneScan, public ::testing::WithParamInterface<const char*> {};

TEST_P(SaneScanAskDisplay, AFailedDisplayEndsTheBatchWithTheMultiFeed) {
    env.Driver("sides", "3");
    env.Driver("fault", "multifeed@1");
    env.Driver("lcd_selection", "1");
    env.Driver(GetParam(), "1");
    OpenAskMode("ADF Front");
    Page p;
    ASSERT_EQ(fe->ScanOne(&p), SANE_STATUS_GOOD);
    ASSERT_EQ(static_cast<int>(fe->ScanOne(&p)), -3101);
    EXPECT_EQ(fe->ScanOne(&p), SANE_STATUS_JAMMED);
}

INSTANTIATE_TEST_SUITE_P(Faults, SaneScanAskDisplay, ::testing::Values("fail_lcd_sensor", "fail_lcd_reset"));

/* The legacy interface: the backend starts each page and pulls it through
 * ReadScan, or through ReadScanEx while the page is to be cropped. */
TEST(SaneScanLegacy, PagesArePulledThroughTheLegacyReadFunctions) {
    /* Without the crop the area is the options' (scanimage sets br-x and br-y to the
     * ranges' maxima, the device's 2 x 3 inches on the step: 600 x 900 pixels, the width
     * cut to the boundary of 8). */
    /* With the crop the driver's whole 600 x 900 page goes to the image library, which crops the stub's
     * pattern as a document (the pixels are then not the pattern's own). */
    struct Case { const char* crop; uint32_t w, h; bool exact; } cases[] = {{"yes", 600, 900, false}, {"no", 600, 900, true}};
    for (const Case& c : cases) {
        const char* crop = c.crop;
        SaneEnv env;
        env.UseDriver(STUB_LEGACY_DRIVER_PATH, "StubModel");
        env.Driver("sides", "2");
        std::string out, err;
        ASSERT_EQ(env.Scanimage(std::string("-d ") + kNet + " --source 'ADF Front' --mode Gray --gray_doc_type Normal --resolution 300 " +
                                    "--autocropdeskew=" + crop + " --batch=legacy%d.pnm",
                                &out, &err),
                  0)
            << err;
        EXPECT_NE(err.find("Batch terminated, 2 pages scanned"), std::string::npos) << err;
        const std::string header =
            "P5\n# SANE data follows\n" + std::to_string(c.w) + " " + std::to_string(c.h) + "\n255\n";
        for (int i = 1; i <= 2; ++i) {
            std::string pnm = ReadFile(env.Root() + "/legacy" + std::to_string(i) + ".pnm");
            if (!c.exact) {
                unsigned w = 0, h = 0;
                ASSERT_EQ(sscanf(pnm.c_str(), "P5\n# SANE data follows\n%u %u", &w, &h), 2) << pnm.substr(0, 40);
                EXPECT_NEAR(w, c.w, 0.05 * c.w) << i;
                EXPECT_NEAR(h, c.h, 0.05 * c.h) << i;
                continue;
            }
            ASSERT_EQ(pnm.compare(0, header.size(), header), 0) << crop << ": " << pnm.substr(0, 40);
            ASSERT_EQ(pnm.size(), header.size() + (size_t)c.w * c.h);
            const uint8_t* d = reinterpret_cast<const uint8_t*>(pnm.data() + header.size());
            for (uint32_t y = 0; c.exact && y < c.h; y += 5)
                for (uint32_t x = 0; x < c.w; ++x) ASSERT_EQ(d[y * c.w + x], ExpectedByte(x, y, i - 1, 0)) << i;
        }
    }
}

/* A legacy driver's page read through ReadScanEx (the crop on) is as long
 * as the lines that came, and no longer than those the reader asked for: a
 * driver that claims 300 lines more than it was asked for gives a page of
 * the lines asked for, and one that ends a page before its first line ends
 * the batch with the I/O error, the page before kept. */
TEST(SaneScanLegacy, APageIsTheLinesAskedForThatCame) {
    struct Case {
        const char* knob;
        int status, pages;
    } cases[] = {{"extra_lines", 0, 3}, {"no_lines", SANE_STATUS_IO_ERROR, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.knob);
        SaneEnv env;
        env.UseDriver(STUB_LEGACY_DRIVER_PATH, "StubModel");
        env.Driver("sides", "3");
        env.Driver("lie_page", "2");
        env.Driver(c.knob, std::string(c.knob) == "extra_lines" ? "300" : "1");
        std::string out, err;
        EXPECT_EQ(env.Scanimage(std::string("-d ") + kNet +
                                    " --source 'ADF Front' --mode Gray --gray_doc_type Normal --resolution 300 "
                                    "--autocropdeskew=yes --batch=legacy%d.pnm",
                                &out, &err),
                  c.status)
            << err;
        EXPECT_NE(err.find("Batch terminated, " + std::to_string(c.pages) + (c.pages == 1 ? " page" : " pages")),
                  std::string::npos)
            << err;
        for (int i = 1; i <= c.pages; ++i) {
            const PnmImage page = ReadPnm(env.Root() + "/legacy" + std::to_string(i) + ".pnm");
            EXPECT_NEAR(page.width, 600, 30) << i;
            EXPECT_NEAR(page.height, 900, 45) << i;
        }
        EXPECT_FALSE(FileExists(env.Root() + "/legacy" + std::to_string(c.pages + 1) + ".pnm"));
    }
}

/* A legacy scanner that sends JPEG pages: the backend sends it the job's
 * quantisation tables, the reader wraps every page into a JFIF image with
 * them and the decode thread decodes the pages in page order. */
TEST(SaneScanLegacy, JpegPagesAreWrappedAndDecodedInPageOrder) {
    for (const char* mode : {"Color", "Gray"}) {
        SaneEnv env;
        env.UseDriver(STUB_LEGACY_DRIVER_PATH, "StubModel");
        env.Driver("sides", "3");
        env.Driver("jpeg", "1");
        std::string out, err;
        ASSERT_EQ(env.Scanimage(std::string("-d ") + kNet + " --source 'ADF Front' --mode " + mode +
                                    " --resolution 300 --autocropdeskew=no --batch=jpeg%d.pnm",
                                &out, &err),
                  0)
            << err;
        EXPECT_NE(err.find("Batch terminated, 3 pages scanned"), std::string::npos) << mode << ": " << err;
        for (int i = 0; i < 3 && !::testing::Test::HasFailure(); ++i)
            ExpectSourcePage(ReadPnm(env.Root() + "/jpeg" + std::to_string(i + 1) + ".pnm"), 300, i,
                             vexo_emu::Side::Front, false);
    }
}

/* scanimage --batch writes one file per page and stops at the empty feeder. */
TEST(SaneScanimage, BatchDuplexWritesEveryPage) {
    SaneEnv env;
    env.Driver("sides", "4");
    std::string out, err;
    ASSERT_EQ(env.Scanimage(std::string("-d ") + kNet +
                                " --source 'ADF Duplex' --mode Gray --gray_doc_type Normal --resolution 150 --autocropdeskew=no"
                                " --batch=page%d.pnm",
                            &out, &err),
              0)
        << err;
    EXPECT_NE(err.find("Batch terminated, 4 pages scanned"), std::string::npos) << err;
    for (int i = 1; i <= 4; ++i) {
        std::string pnm = ReadFile(env.Root() + "/page" + std::to_string(i) + ".pnm");
        /* without the crop the area is the options', the device's whole 2 x 3 inches (cut to the boundary of 8) */
        std::string header = "P5\n# SANE data follows\n296 450\n255\n";
        ASSERT_EQ(pnm.compare(0, header.size(), header), 0) << pnm.substr(0, 40);
        ASSERT_EQ(pnm.size(), header.size() + 296u * 450u);
        const uint8_t* d = reinterpret_cast<const uint8_t*>(pnm.data() + header.size());
        for (uint32_t y = 0; y < 450; y += 3)
            for (uint32_t x = 0; x < 296; ++x) ASSERT_EQ(d[y * 296 + x], ExpectedByte(x, y, i - 1, 0)) << i;
    }
}

/* The "Automatic" source of a scanner with a flatbed and a feeder: an empty
 * feeder scans from the flatbed, an area wider than the flatbed cut to its
 * width from the left edge; with paper the feeder scans duplex over the
 * whole area (the feeder is the wider here). */
TEST(SaneScanimage, TheAutomaticSourceScansTheFlatbedOrTheFeeder) {
    struct Case { const char* sides; int pages; uint32_t width; } cases[] = {{"0", 1, 200}, {"2", 2, 296}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sides);
        SaneEnv env;
        env.Driver("device_type", std::to_string(0x20 | 0x80 | 0x04 | 0x10));
        env.Driver("flatbed_width", "400");
        env.Driver("flatbed_page", "1");
        env.Driver("sides", c.sides);
        std::string out, err;
        ASSERT_EQ(env.Scanimage(std::string("-d ") + kNet +
                                    " --source Automatic --mode Gray --gray_doc_type Normal --resolution 150 "
                                    "--autocropdeskew=no --batch=auto%d.pnm",
                                &out, &err, "SANE_DEBUG_VEXO_ADV=3"),
                  0)
            << err;
        EXPECT_NE(err.find(c.pages == 1 ? "Batch terminated, 1 page scanned" : "Batch terminated, 2 pages scanned"),
                  std::string::npos)
            << err;
        EXPECT_EQ(err.find("dwCurrentWidth > s->newAbility.FlatbedMaxWidth\n") != std::string::npos, c.pages == 1);
        EXPECT_NE(err.find(c.pages == 1 ? "ScanMethod is Flatbed" : "ScanMethod is ADF Duplex"), std::string::npos);
        for (int i = 1; i <= c.pages; ++i) {
            const std::string pnm = ReadFile(env.Root() + "/auto" + std::to_string(i) + ".pnm");
            const std::string header = "P5\n# SANE data follows\n" + std::to_string(c.width) + " 450\n255\n";
            ASSERT_EQ(pnm.compare(0, header.size(), header), 0) << pnm.substr(0, 40);
            ASSERT_EQ(pnm.size(), header.size() + c.width * 450u);
            const uint8_t* d = reinterpret_cast<const uint8_t*>(pnm.data() + header.size());
            for (uint32_t y = 0; y < 450; y += 7)
                for (uint32_t x = 0; x < c.width; ++x)
                    ASSERT_EQ(d[y * c.width + x], ExpectedByte(x, y, i - 1, 0)) << i << " at " << x << "," << y;
        }
    }
}

/* Cache mode "None" with a page count of its own ends a feeder job after
 * that many pages, paper left in the feeder or not. */
TEST(SaneScanimage, CacheModeNoneWithACountEndsTheJobAfterThatManyPages) {
    SaneEnv env;
    env.Driver("sides", "5");
    std::string out, err;
    ASSERT_EQ(env.Scanimage(std::string("-d ") + kNet +
                                " --source 'ADF Front' --mode Gray --resolution 150 --autocropdeskew=no --cachemode None"
                                " --cachemode-use-default=no --cachemode-value 2 --batch=count%d.pnm",
                            &out, &err),
              0)
        << err;
    EXPECT_NE(err.find("Batch terminated, 2 pages scanned"), std::string::npos) << err;
}

/* The legacy record's builder refuses an empty area (SANE_STATUS_INVAL) and
 * logs its result as the driver interface's does. */
TEST(SaneScanimage, TheLegacyBuilderRefusesAnEmptyArea) {
    struct Case { const char* area; int status; const char* line; } cases[] = {
        {"", 0, "<=BuildNewScanParameter(), ret = 1\n"}, {" -x 0", 4, "<=BuildNewScanParameter(), ret = 0\n"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.area);
        SaneEnv env;
        env.UseDriver(STUB_LEGACY_DRIVER_PATH, "StubModel");
        env.Driver("sides", "1");
        std::string out, err;
        EXPECT_EQ(env.Scanimage(std::string("-d ") + kNet + " --source 'ADF Front' --mode Gray --resolution 150 " +
                                    "--autocropdeskew=no" + c.area + " --batch=legacy%d.pnm",
                                &out, &err, "SANE_DEBUG_VEXO_ADV=3"),
                  c.status)
            << err;
        EXPECT_NE(err.find(c.line), std::string::npos) << err;
        if (c.status) EXPECT_NE(err.find("sane_start: Invalid argument"), std::string::npos) << err;
    }
}

/* Counter files that cannot be opened are skipped with their log lines; the
 * batch is not affected. Each read is logged at level 2; the job end's wait
 * for the reader (and the reader's end, with the front end's text of its
 * status), an option's activity and the gamma step at level 3. */
TEST(SaneScanimage, DebugLinesOfAJobAndCounterFilesThatCannotBeOpened) {
    struct Case { const char* level; std::vector<std::string> lines, absent; } cases[] = {
        {"2", {"!pBlankPageLogFile\n", "!pAdditionScanResultFile\n", "=>sane_read(), max_len = ",
               "<=sane_read(), read size = 0, remain size = 0, status = SANE_STATUS_EOF\n"},
         {"wait for GetScanDataThread stop"}},
        {"3",
         {"wait for GetScanDataThread stop\n", "wait for GetScanDataThread stop - done\n", "Option Active : [ TRUE ]\n",
          "Option Settable : [ TRUE ]\n", "Apply Gamma table\n", "apply gamma table used time:",
          "\t\t<=GetDataFromScannerThreadProc(), Ret_Status = [ Document feeder out of documents ]\n"},
         {}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        SaneEnv env;
        env.Driver("sides", "2");
        for (const char* file : {"BlankPage_vexo_adv.log", "Additional_Scan_Result.log"})
            ASSERT_EQ(mkdir((env.Home() + "/" + file).c_str(), 0700), 0) << file;
        std::string out, err;
        ASSERT_EQ(env.Scanimage(std::string("-d ") + kNet +
                                    " --source 'ADF Front' --mode Gray --resolution 150 --autocropdeskew=no --batch=page%d.pnm",
                                &out, &err, std::string("SANE_DEBUG_VEXO_ADV=") + c.level),
                  0)
            << err;
        EXPECT_NE(err.find("Batch terminated, 2 pages scanned"), std::string::npos) << err;
        for (const std::string& line : c.lines) EXPECT_NE(err.find(line), std::string::npos) << line;
        for (const std::string& line : c.absent) EXPECT_EQ(err.find(line), std::string::npos) << line;
    }
}

/* scanimage ends cleanly after batches whose pages went through the image
 * library's parallel loops (the dynamic threshold of lineart, crop and
 * deskew): the backend's close unloads the image library and the driver while
 * the OpenMP runtime's worker threads still wait for work. Here they wait
 * spinning, so that a runtime unloaded under them fails at once. */
TEST(SaneScanimage, EndsCleanlyAfterBatchesThroughTheParallelImageSteps) {
    for (const char* args : {"--mode Lineart --autocropdeskew=no", "--mode Gray --autocropdeskew=yes"})
        for (int run = 0; run < 3; ++run) {
            SaneEnv env;
            env.Driver("sides", "1");
            /* Two threads, unless the run keeps OpenMP to one (the runtime is
             * not instrumented for ThreadSanitizer). */
            const char* threads = std::getenv("OMP_NUM_THREADS");
            std::string err;
            const int status = env.Scanimage(std::string("-d ") + kNet + " --source 'ADF Front' --resolution 150 " + args +
                                                 " --batch=page%d.pnm",
                                             nullptr, &err,
                                             std::string("OMP_NUM_THREADS=") + (threads ? threads : "2") +
                                                 " GOMP_SPINCOUNT=100000000 ASAN_OPTIONS=detect_leaks=0:handle_segv=0");
            EXPECT_EQ(status, 0) << args << ", run " << run << ": " << err;
            EXPECT_NE(err.find("Batch terminated, 1 page scanned"), std::string::npos) << err;
        }
}

/* An image library without advanced colour dropout and without form-line removal:
 * those steps are left out (and the log says so) and the page is converted
 * plainly, so that every page is what its parameters say: a dropout colour
 * of the advanced dropout becomes the plain dropout of that colour, the
 * custom dropout the plain grey conversion (3 R + 6 G + B) / 10, and a
 * lineart page keeps black for the dark pixels. The dropout scans in colour,
 * so the document colour curve comes first. */
TEST(SaneScanimage, PagesWithoutTheLibrarysDropoutAndFormLineStepsMatchTheirParameters) {
    const auto colour = [](uint32_t x, uint32_t y, int c) { return DocumentCurve(stubdrv::PatternValue(x, y, 0, c)); };
    const auto red = [&](uint32_t x, uint32_t y) { return colour(x, y, 0); };
    const auto green = [&](uint32_t x, uint32_t y) { return colour(x, y, 1); };
    const auto grey = [&](uint32_t x, uint32_t y) {
        return uint8_t((3 * colour(x, y, 0) + 6 * colour(x, y, 1) + colour(x, y, 2)) / 10);
    };
    const auto greyScan = [](uint32_t x, uint32_t y) { return stubdrv::PatternValue(x, y, 0, 0); };
    struct Case {
        const char* args;
        int depth;
        std::function<uint8_t(uint32_t, uint32_t)> value; /* grey value; lineart: black below 128 */
        const char* log;
    } cases[] = {
        {"--mode Gray --gray_doc_type Normal --adv-color-dropout=yes --color-dropout=Red", 8, red,
         "advanced colour dropout not done"},
        {"--mode Lineart --binarization 'Fixed Processing' --binarization-value 128 --adv-color-dropout=yes "
         "--color-dropout=Green", 1, green, "advanced colour dropout not done"},
        {"--mode Lineart --binarization 'Fixed Processing' --binarization-value 128 --color-dropout=Custom", 1, grey,
         "advanced colour dropout not done"},
        {"--mode Lineart --binarization 'Fixed Processing' --binarization-value 128 --form-line-removal=Horizontal "
         "--form-line-removal-line-length=20", 1, greyScan, "form-line removal not done"},
    };
    /* Each case on its own, so that every failing one shows. */
    const auto check = [](const Case& c) {
        SaneEnv env;
        env.UseImageLibrary(IMVARA_SANS_DROPOUT_SO_PATH);
        env.Driver("sides", "1");
        std::string out, err;
        ASSERT_EQ(env.Scanimage(std::string("-d ") + kNet + " --source 'ADF Front' --resolution 150 --autocropdeskew=no " +
                                    c.args + " --batch=page%d.pnm",
                                &out, &err, "SANE_DEBUG_VEXO_ADV=2"),
                  0)
            << err;
        const PnmImage page = ReadPnm(env.Root() + "/page1.pnm");
        ASSERT_EQ(page.depth, c.depth);
        ASSERT_EQ(page.channels, 1);
        ASSERT_EQ(page.width, 296);
        const size_t bpl = c.depth == 1 ? (page.width + 7) / 8 : page.width;
        ASSERT_EQ(page.data.size(), bpl * page.height) << "a page of another depth than its parameters";
        for (int y = 0; y < page.height; ++y)
            for (int x = 0; x < page.width; ++x) {
                const uint8_t v = c.value(x, y);
                if (c.depth == 8) {
                    ASSERT_EQ(page.data[y * bpl + x], Gamma18(v)) << x << "," << y;
                } else {
                    const bool black = page.data[y * bpl + x / 8] & (0x80 >> (x % 8));
                    ASSERT_EQ(black, v < 128) << x << "," << y;
                }
            }
        EXPECT_NE(err.find(c.log), std::string::npos) << err.substr(0, 2000);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        check(c);
    }
}

}  // namespace
