/* Scans through Debian's dll and scanimage with the test driver: page order,
 * sides, formats and resolutions, the pipeline's output bytes, the counter
 * files, cancel. */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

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
        if (std::string(mode) == "Gray") ASSERT_EQ(fe->Set("gray_doc_type", "Normal"), SANE_STATUS_GOOD);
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

TEST_F(SaneScan, SplitPagesAreReadAsTwoHalves) {
    env.Driver("sides", "1");
    Open("ADF Front", "Gray", 150);
    ASSERT_EQ(fe->Set("split-image", "Vertical"), SANE_STATUS_GOOD);
    Page left, right;
    ASSERT_EQ(fe->ScanOne(&left, 100), SANE_STATUS_GOOD); /* smaller than a half line */
    ASSERT_EQ(fe->ScanOne(&right, 1000), SANE_STATUS_GOOD);
    const uint32_t half = Pixels(150) / 2;
    ASSERT_EQ(left.params.pixels_per_line, (SANE_Int)half);
    ASSERT_EQ(left.data.size(), (size_t)half * Lines(150));
    ASSERT_EQ(right.data.size(), left.data.size());
    for (uint32_t y = 0; y < Lines(150); y += 7)
        for (uint32_t x = 0; x < half; ++x) {
            ASSERT_EQ(left.data[y * half + x], ExpectedByte(x, y, 0, 0));
            ASSERT_EQ(right.data[y * half + x], ExpectedByte(x + half, y, 0, 0));
        }
    Page none;
    EXPECT_EQ(fe->ScanOne(&none), SANE_STATUS_NO_DOCS);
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
    for (int i = 0; i < 200 && env.DriverLog().find("OvrStartScan side=1") == std::string::npos; ++i) usleep(10000);
    sane_cancel(fe->handle());
    EXPECT_EQ(sane_read(fe->handle(), buf.data(), 1000, &len), SANE_STATUS_CANCELLED);
    EXPECT_EQ(len, 0);
    EXPECT_NE(env.DriverLog().find("OvrStopScan control=1"), std::string::npos) << env.DriverLog();
    EXPECT_NE(env.DriverLog().find("OvrStopJob"), std::string::npos);
    Page p;
    ASSERT_EQ(fe->ScanOne(&p), SANE_STATUS_GOOD);
    EXPECT_EQ(p.params.pixels_per_line, (SANE_Int)Pixels(1200));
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
    for (int answer : {1, 2}) {
        env.Driver("sides", "3");
        env.Driver("fault", "multifeed@1");
        Open("ADF Front", "Gray", 150);
        ASSERT_EQ(fe->Set("ultrasonic", "Enable"), SANE_STATUS_GOOD);
        ASSERT_EQ(fe->SetWord("stop-scanning-after-multifeed", SANE_TRUE), SANE_STATUS_GOOD);
        ASSERT_EQ(fe->Set("stop-scanning-after-multifeed-mode", "Ask"), SANE_STATUS_GOOD);
        Page p;
        ASSERT_EQ(fe->ScanOne(&p), SANE_STATUS_GOOD);
        ExpectPage(p, 1, 0, 150);
        ASSERT_EQ(static_cast<int>(fe->ScanOne(&p)), -3101);
        ASSERT_EQ(fe->SetWord("stop-scanning-after-multifeed-ask-mode-status", answer), SANE_STATUS_GOOD);
        ASSERT_EQ(fe->ScanOne(&p), SANE_STATUS_GOOD) << answer;
        ExpectPage(p, 1, answer == 1 ? 1 : 2, 150); /* kept, or dropped and the next one follows */
        if (answer == 1) {
            ASSERT_EQ(fe->ScanOne(&p), SANE_STATUS_GOOD);
        }
        EXPECT_EQ(fe->ScanOne(&p), SANE_STATUS_NO_DOCS);
        fe.reset();
    }
}

/* The legacy interface: the backend starts each page and pulls it through
 * ReadScan, or through ReadScanEx while the page is to be cropped. */
TEST(SaneScanLegacy, PagesArePulledThroughTheLegacyReadFunctions) {
    /* Without the crop the area is the options' (scanimage sets br-x and br-y to the
     * range's last step: 50.7921 and 76.1981 mm, 599 and 899 pixels, cut to the boundary of 8). */
    /* With the crop the driver's whole 600 x 900 page goes to the image library, which crops the stub's
     * pattern as a document (the pixels are then not the pattern's own). */
    struct Case { const char* crop; uint32_t w, h; bool exact; } cases[] = {{"yes", 600, 900, false}, {"no", 592, 899, true}};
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
        /* without the crop the area is the options' (cut to the boundary of 8) */
        std::string header = "P5\n# SANE data follows\n296 449\n255\n";
        ASSERT_EQ(pnm.compare(0, header.size(), header), 0) << pnm.substr(0, 40);
        ASSERT_EQ(pnm.size(), header.size() + 296u * 449u);
        const uint8_t* d = reinterpret_cast<const uint8_t*>(pnm.data() + header.size());
        for (uint32_t y = 0; y < 449; y += 3)
            for (uint32_t x = 0; x < 296; ++x) ASSERT_EQ(d[y * 296 + x], ExpectedByte(x, y, i - 1, 0)) << i;
    }
}

}  // namespace
