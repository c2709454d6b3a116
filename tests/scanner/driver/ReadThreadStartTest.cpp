/* Page starts of the read path: after an end of file inside the last
 * fixed-length page, the lines that page already delivered decide whether
 * the new page ends at once, fails, or is read; a rear page starts from the
 * read state its front page's end left. */
#include <gtest/gtest.h>

#include <vector>

#include "CExtPipe.h"
#include "OvrDrvStatus.h"
#include "PipePacket.h"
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

/* The rear page of a sheet whose rear pipe carries its own packets (duplex
 * modes 6 and 7) starts after the front's end of page: a first rear packet
 * that carries a status fails the block without an end of page. */
TEST(OvrReadThreadStart, ARearPageFailingOnItsFirstPacketReportsNoEndOfPage) {
    using namespace ovrdrv;
    Session s(Link::Net, RawProfile());
    ASSERT_EQ(s.opened, 0);
    SCANPARAMETER_VER200 p = ScanParameter(2, 8, 4, 40);
    ASSERT_EQ(OvrSetParameter(kApp, &s.handle, &p), 0);
    CScannerManagerScannerItem* item = s.item();
    auto* front = new CExtPipe(1 << 20, 1 << 20);
    auto* rear = new CExtPipe(1 << 20, 1 << 20);
    item->PipeCreated[0] = front;
    item->PipeCreated[1] = rear;
    item->pReadPipe = front;
    item->pReadPipeRear = rear;
    item->blDuplex = 1;
    item->blDuplexBothPageStatus = 1;
    item->bLastADFStatus = 1;
    item->GetBufferStatus.bFillZero = 1;
    ResetReadState(item);
    /* As the front page's end leaves the read state. */
    item->ReadScanStatus.dwPreviousType = kPacketEOP;
    item->GetBufferStatus.dwType = kPacketEOP;
    item->blRearPage = 1;
    StartPage(item);
    PipePacketHeader failed = MakePacket(kPacketImage, 1);
    failed.dwStatus = int32_t(kUnknownError);
    ASSERT_TRUE(WritePacket(rear, failed));
    std::vector<uint8_t> block(p.BytesPerLine);
    READSCAN_PARAM q = {};
    q.pBuffer = block.data();
    q.dwBufferSize = uint32_t(block.size());
    EXPECT_FALSE(ReadScanInternal(item, &q));
    EXPECT_EQ(item->dwStatus, int32_t(kUnknownError));
    EXPECT_EQ(q.blEOP, 0u);
    EXPECT_EQ(q.dwEffectiveSize, 0u);
    item->dwStatus = 0;
    item->blRearPage = 0;
    item->blDuplex = item->blDuplexBothPageStatus = 0;
    EndJob(item);
}
