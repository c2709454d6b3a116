/* Faults of the device and the driver end a scan with the right SANE status. */
#include <gtest/gtest.h>
#include <unistd.h>

#include "SaneEnv.h"
#include "SaneFrontEnd.h"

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
