/* Faults of the device and the driver end a scan with the right SANE status. */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>

#include "EmulatedScanner.h"
#include "SaneEnv.h"
#include "SaneFrontEnd.h"
#include "ScanExpect.h"

using namespace vexo_test;

namespace {

const char kNet[] = "vexo_adv:netscan:2E4B:2C73";

struct Case {
    const char* fault;
    size_t pagesBefore;
    SANE_Status end;
    bool jpeg = false;  /* the driver hands out JPEG pages */
};

TEST(SaneFaults, EachFaultEndsTheBatchWithItsStatus) {
    const Case cases[] = {
        {"jam@1", 1, SANE_STATUS_JAMMED},          /* paper jam in the second page */
        {"vanish@0", 0, SANE_STATUS_IO_ERROR},     /* the device is gone mid-page */
        {"unmapped@0", 0, SANE_STATUS_IO_ERROR},   /* a driver code the table does not name */
        {"overflow@1", 1, SANE_STATUS_IO_ERROR},   /* more data than the page holds */
        {"multifeed@0", 0, SANE_STATUS_JAMMED},    /* a multi-feed without detection settings */
        /* A JPEG page half as wide as its page information: not copied
         * out of the smaller decoded image. */
        {"narrow_jpeg@1", 1, SANE_STATUS_IO_ERROR, true},
    };
    for (const Case& c : cases) {
        SaneEnv env;
        env.Driver("sides", "3");
        env.Driver("fault", c.fault);
        if (c.jpeg) env.Driver("jpeg", "1");
        env.Apply();
        SaneFrontEnd fe;
        ASSERT_EQ(fe.Open(kNet), SANE_STATUS_GOOD);
        ASSERT_EQ(fe.Set("source", "ADF Front"), SANE_STATUS_GOOD);
        ASSERT_EQ(fe.Set("mode", "Gray"), SANE_STATUS_GOOD);
        ASSERT_EQ(fe.SetWord("resolution", 150), SANE_STATUS_GOOD);
        SANE_Status end;
        std::vector<Page> pages = fe.Batch(&end);
        EXPECT_EQ(pages.size(), c.pagesBefore) << c.fault;
        EXPECT_EQ(end, c.end) << c.fault << ": " << sane_strstatus(end);
    }
}

TEST(SaneFaults, APageShorterThanAnnouncedKeepsTheLinesThatCame) {
    SaneEnv env;
    env.Driver("sides", "1");
    env.Driver("fault", "short@0");
    env.Apply();
    SaneFrontEnd fe;
    ASSERT_EQ(fe.Open(kNet), SANE_STATUS_GOOD);
    ASSERT_EQ(fe.Set("source", "ADF Front"), SANE_STATUS_GOOD);
    ASSERT_EQ(fe.SetWord("resolution", 150), SANE_STATUS_GOOD);
    ASSERT_EQ(fe.SetWord("autocropdeskew", SANE_FALSE), SANE_STATUS_GOOD);
    Page p;
    ASSERT_EQ(fe.ScanOne(&p), SANE_STATUS_GOOD);
    EXPECT_EQ(p.params.lines, 225);
    EXPECT_EQ(p.data.size(), (size_t)p.params.bytes_per_line * 225);
}

/* A JPEG page whose image holds half the lines of its page information,
 * through scanimage: the page keeps the lines the image holds, the log says
 * so, and the batch goes on to the sheets after it (gray pages not
 * stretched as documents, so that each is its sheet's pattern). */
TEST(SaneFaults, AShortJpegPageKeepsTheLinesItsImageHolds) {
    SaneEnv env;
    env.Driver("sides", "3");
    env.Driver("jpeg", "1");
    env.Driver("fault", "short_jpeg@1");
    std::string out, err;
    EXPECT_EQ(env.Scanimage(std::string("-d ") + kNet +
                                " --source 'ADF Front' --mode Gray --resolution 150 --autocropdeskew=no "
                                "--gray_doc_type Normal --batch=page%d.pnm",
                            &out, &err, "SANE_DEBUG_VEXO_ADV=1"),
              0)
        << err;
    EXPECT_NE(err.find("Batch terminated, 3 pages scanned"), std::string::npos) << err;
    EXPECT_NE(err.find("the JPEG image holds 225 of the page's 450 rows: the page keeps them"), std::string::npos)
        << err;
    for (uint32_t side = 0; side < 3; ++side) {
        const PnmImage page = ReadPnm(env.Root() + "/page" + std::to_string(side + 1) + ".pnm");
        const int lines = side == 1 ? 225 : 450;
        ASSERT_EQ(page.width, 296) << side;
        ASSERT_EQ(page.height, lines) << side;
        double error = 0;
        for (int y = 0; y < lines; ++y)
            for (int x = 0; x < page.width; ++x)
                error += std::abs(int(page.data[size_t(y) * page.width + x]) - int(ExpectedByte(x, y, side, 0)));
        EXPECT_LT(error / page.data.size(), 3.0) << side; /* lossy, but the sheet's lines */
    }
}

TEST(SaneFaults, AnEmptyFeederAndAMissingDriver) {
    SaneEnv env;
    env.Driver("sides", "0");
    env.Apply();
    {
        SaneFrontEnd fe;
        ASSERT_EQ(fe.Open(kNet), SANE_STATUS_GOOD);
        Page p;
        EXPECT_EQ(fe.ScanOne(&p), SANE_STATUS_NO_DOCS);
        EXPECT_EQ(fe.ScanOne(&p), SANE_STATUS_NO_DOCS);
    }
    unlink((env.Root() + "/lib/vexo_adv/StubModel_x64.so.1.0").c_str());
    SaneFrontEnd fe;
    EXPECT_EQ(fe.Open(kNet), SANE_STATUS_INVAL);
    EXPECT_EQ(fe.Open("vexo_adv:netscan:1234:5678"), SANE_STATUS_INVAL);
}

/* A driver status without a SANE status of its own ends the batch as an I/O
 * error, and the backend's log says what failed: which call, or which page
 * and side was being transferred, with the driver's code. */
TEST(SaneFaults, AStatusWithoutASaneStatusSaysInTheLogWhatFailed) {
    struct LogCase {
        const char* source;
        const char* fault;
        const char* line;
    } cases[] = {
        {"ADF Front", "unmapped@1", "the image transfer of page 2 (front side) failed: driver status -2999 has no SANE "
                                    "status, reported as an I/O error"},
        {"ADF Duplex", "unmapped@3", "the image transfer of page 4 (rear side) failed: driver status -2999"},
        {"ADF Front", "vanish@0", "the image transfer of page 1 (front side) failed: driver status -2023"},
    };
    for (const LogCase& c : cases) {
        SaneEnv env;
        env.Driver("sides", "4");
        env.Driver("fault", c.fault);
        std::string out, err;
        env.Scanimage(std::string("-d ") + kNet + " --source '" + c.source +
                          "' --mode Gray --resolution 150 --autocropdeskew=no --batch=page%d.pnm",
                      &out, &err, "SANE_DEBUG_VEXO_ADV=1");
        EXPECT_NE(err.find("sane_start: Error during device I/O"), std::string::npos) << c.fault << ": " << err;
        EXPECT_NE(err.find(c.line), std::string::npos) << c.fault << ": " << err;
    }
}

}  // namespace
