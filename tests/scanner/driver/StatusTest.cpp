/* The status list of the page call-back, the split of combined codes and
 * the JFIF writer's errors as driver codes. */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "OvrDrvStatus.h"

using namespace ovrdrv;

namespace {

// Zero marks a free slot, so the result holds the codes in slot order without the gaps.
std::vector<long> Entries(const STATUSLIST_VER200& list) {
    std::vector<long> v;
    for (int64_t s : list.Status)
        if (s) v.push_back(long(s));
    return v;
}

}  // namespace

TEST(StatusList, EntriesInTheirOrderAndAtMostSix) {
    struct Case {
        long status, message;
        // Each flag adds one code after those of status and message, in the order eof (-2045), eos
        // (-2038), eop (-2022). The codes -60000 and -60001 each split into -2022 plus -3101 or
        // -2039. With -60000, -60001 and all three flags that makes seven codes, so the eop entry,
        // being last, is dropped.
        int eop, eof, eos;
        std::vector<long> wanted;
    } cases[] = {
        {0, 0, 0, 0, 0, {}},
        {-2022, 0, 0, 0, 0, {-2022}},
        {-60001, -2009, 1, 0, 0, {-2022, -2039, -2009, -2022}},
        {-60000, 0, 0, 1, 1, {-2022, -3101, -2045, -2038}},
        {-3101, -60000, 1, 1, 1, {-3101, -2022, -3101, -2045, -2038, -2022}},
        {-60000, -60001, 1, 1, 1, {-2022, -3101, -2022, -2039, -2045, -2038}},
        {-60002, 0, 1, 0, 0, {-2022}},  // a combined code the table does not know adds nothing
    };
    for (const Case& c : cases) {
        STATUSLIST_VER200 list;
        // The fill is nonzero so that a slot or reserved field the call leaves unwritten shows up
        // as a wrong value.
        std::memset(&list, 0xAB, sizeof list);
        AnalyzeStatusToList(c.status, c.message, c.eop, c.eof, c.eos, &list);
        EXPECT_EQ(list.Version, 200);
        EXPECT_EQ(list.Size, 88);
        EXPECT_EQ(Entries(list), c.wanted) << c.status << " " << c.message;
        for (int64_t r : list.lReserved) EXPECT_EQ(r, 0);
    }
}

TEST(StatusList, JfifWriterErrorsBecomeDriverCodes) {
    const long wanted[11] = {0, 0, -2005, -2999, -2005, -2999, -2006, -2006, -2999, -2005, 0};
    // The index 1 - e maps the writer's 1 to element 0 and -9 to element 10; for example -1 reads
    // element 2, -2005.
    for (int e = 1; e >= -9; --e) EXPECT_EQ(AnalyzeOvrJFIFWriterErr(e), wanted[1 - e]) << e;
}

/* Every row of the status table, in its order, with its text. */
TEST(StatusList, TheTableKeepsItsRowsAndTexts) {
    // Rows are compared by position, not by code, because 172 stands in two rows with different
    // texts.
    const struct {
        long code;
        const char* text;
    } rows[] = {
        {0, "OK"},
        {-2000, "Driver Busy"},
        {-2001, "Scanner Busy"},
        {-2003, "HandShake Time Out"},
        {-2005, "Parameter Check Error"},
        {-2006, "Allocate Memory Failed"},
        {-2008, "Scanner locked"},
        {-2009, "Scanner Warm up"},
        {-2010, "Read Abort"},
        {-2013, "Paper Jam"},
        {-2044, "Staple detected"},
        {-2014, "ADF Cover Open"},
        {-2033, "Occur skew"},
        {-3101, "Multiple feed"},
        {-2018, "not find winaspi"},
        {-2019, "not find scanner"},
        {-2021, "Back to Home Position Failed"},
        {-2022, "end of page"},
        {-2023, "System error"},
        {-2024, "Write NVRAM error"},
        {-2999, "unknow error"},
        {-3003, "Flatbed DRAM Error"},
        {-3004, "ADF DRAM Error"},
        {-3005, "Flatbed Lamp Error"},
        {-3006, "ADF Lamp Error"},
        {172, "Read data time out"},
        {172, "Send data time out"},
        {-3007, "Flatbed cover open"},
        {-2015, "No paper in ADF"},
        {-60000, "EOP+Multifeed"},
        {-60001, "EOP+Blank peper"},
    };
    // The row with code 65535 ends the table and is not counted.
    int n = 0;
    while (ErrorTable[n].code != 65535) ++n;
    // This has to stop the test on a mismatch, since the loop below indexes rows with the table's
    // own count.
    ASSERT_EQ(n, 31);
    for (int i = 0; i < n; ++i) {
        EXPECT_EQ(ErrorTable[i].code, rows[i].code) << "row " << i;
        EXPECT_STREQ(ErrorTable[i].text, rows[i].text) << "row " << i;
        EXPECT_LE(std::strlen(ErrorTable[i].text), 31u);
    }
    EXPECT_STREQ(ErrorTable[31].text, "");
    EXPECT_STREQ(StatusText(-2018), "not find winaspi");
    // An unlisted code yields an empty string; EXPECT_STREQ would fail on a null pointer here.
    EXPECT_STREQ(StatusText(-12345), "");
}
