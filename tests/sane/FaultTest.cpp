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
};

TEST(SaneFaults, EachFaultEndsTheBatchWithItsStatus) {
    const Case cases[] = {
        {"jam@1", 1, SANE_STATUS_JAMMED},          /* paper jam in the second page */
        {"vanish@0", 0, SANE_STATUS_IO_ERROR},     /* the device is gone mid-page */
        {"unmapped@0", 0, SANE_STATUS_IO_ERROR},   /* a driver code the table does not name */
        {"overflow@1", 1, SANE_STATUS_IO_ERROR},   /* more data than the page holds */
        {"multifeed@0", 0, SANE_STATUS_JAMMED},    /* a multi-feed without detection settings */
    };
    for (const Case& c : cases) {
        SaneEnv env;
        env.Driver("sides", "3");
        env.Driver("fault", c.fault);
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

}  // namespace
