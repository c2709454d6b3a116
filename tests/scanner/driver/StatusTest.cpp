/* The status list of the page call-back, the split of combined codes and
 * the JFIF writer's errors as driver codes. */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "OvrDrvStatus.h"

using namespace ovrdrv;

namespace {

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
    for (int e = 1; e >= -9; --e) EXPECT_EQ(AnalyzeOvrJFIFWriterErr(e), wanted[1 - e]) << e;
}

TEST(StatusList, TheTableKeepsItsRowsAndTexts) {
    int rows = 0;
    while (ErrorTable[rows].code != 65535) ++rows;
    EXPECT_EQ(rows, 31);
    EXPECT_STREQ(StatusText(-2019), "not find scanner");
    EXPECT_STREQ(StatusText(-60001), "EOP+Blank peper");
    EXPECT_STREQ(StatusText(-12345), "");
}
