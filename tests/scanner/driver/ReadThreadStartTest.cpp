/* The start of a page's read thread after an end of file inside the last
 * fixed-length page: the lines that page already delivered decide whether
 * the new page ends at once, fails, or is read. */
#include <gtest/gtest.h>

#include <vector>

#include "OvrDrvStatus.h"
#include "ScanEngine.h"
#include "ScanRun.h"

using namespace ovrdrv_test;

namespace {

struct Call {
    bool data;
    DWORD size;
    long lines, pixels;
    int64_t first;  // the first entry of the status list
};

std::vector<Call> calls;

long Record(DWORD, void*, void* ptr, DWORD size, long lines, long pixels, void* list) {
    calls.push_back({ptr != nullptr, size, lines, pixels, static_cast<STATUSLIST_VER200*>(list)->Status[0]});
    return 0;
}

}  // namespace

/* With the carried offset at the page's line count no line is left: one
 * empty end of page with the image's width. One line more than the page has
 * is a failure: no data, size 0, lines and pixels -1, status -2999. */
TEST(OvrReadThreadStart, TheCarriedEndOfFileEndsOrFailsThePageBeforeAnyRead) {
    Session s(Link::Net, RawProfile());
    ASSERT_EQ(s.opened, 0);
    SCANPARAMETER_VER200 p = ScanParameter(2, 8, 1, 40);
    ASSERT_EQ(OvrSetParameter(kApp, &s.handle, &p), 0);
    ovrdrv::CScannerManagerScannerItem* item = s.item();
    struct Case {
        uint32_t offset;
        Call expected;
        int carryAfter;
    };
    const Case cases[] = {
        {40, {false, 0, 0, 123, ovrdrv::kEndOfPage}, 0},
        {41, {false, 0, -1, -1, ovrdrv::kUnknownError}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.offset);
        calls.clear();
        item->pImageBackFunc = Record;
        item->dwImageWidth = 123;
        item->blEOFCarry = 1;
        item->dwEOFOffsetLines = c.offset;
        ovrdrv::APReadThread(item);
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].data, c.expected.data);
        EXPECT_EQ(calls[0].size, c.expected.size);
        EXPECT_EQ(calls[0].lines, c.expected.lines);
        EXPECT_EQ(calls[0].pixels, c.expected.pixels);
        EXPECT_EQ(calls[0].first, c.expected.first);
        EXPECT_EQ(item->blEOFCarry, c.carryAfter);
    }
    item->blEOFCarry = 0;
    item->dwEOFOffsetLines = 0;
    item->pImageBackFunc = nullptr;
}
