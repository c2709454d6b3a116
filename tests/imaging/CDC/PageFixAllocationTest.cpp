/* The page corrections when memory runs out: every block the corner fill,
 * the bad-column fill and the laminator cut take from the library allocator
 * is made to fail in turn; each failure is reported as no memory, and
 * nothing is left allocated or handed out. */
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "CDC/CDCPageFix.h"
#include "core/ImvaMemory.h"
#include "ScanGenerator.h"

namespace {

scangen::Page Card() {
    scangen::PageSpec s;
    s.dpi = 300;
    s.docWidth = s.scanWidth = 3.37, s.docHeight = s.scanHeight = 2.13;
    s.centreX = 3.37 / 2, s.centreY = 2.13 / 2;
    s.backing = scangen::Backing::Dark;
    s.cornerRadius = 0.12;
    s.badColumn = 500;
    return scangen::Render(s);
}

using Call = std::function<long(uint8_t** dst, long* status)>;

void Sweep(const char* what, const Call& call) {
    uint8_t* dst = nullptr;
    long status = 7;
    imva::SetAllocationFailure(1u << 30);
    ASSERT_EQ(call(&dst, &status), 0) << what;
    const uint64_t blocks = imva::AllocationsCounted();
    imva::SetAllocationFailure(0);
    imva::FreeMemoryBlock(dst);
    ASSERT_GE(blocks, 2u) << what;  /* the destination and at least one work block */
    for (uint64_t k = 1; k <= blocks; ++k) {
        dst = nullptr;
        status = 7;
        imva::SetAllocationFailure(k);
        const long r = call(&dst, &status);
        imva::SetAllocationFailure(0);
        EXPECT_EQ(r, -4001) << what << ", block " << k;
        EXPECT_EQ(status, -1012) << what << ", block " << k;
        EXPECT_EQ(dst, nullptr) << what << ", block " << k;
    }
}

TEST(PageFixAllocation, EveryBlockFailingIsReportedAndFreed) {
    const scangen::Page p = Card();
    Sweep("corner fill", [&](uint8_t** dst, long* status) {
        return imva::cdcFillCorner(1, 0, p.pixels.data(), dst, 24, 1, 1, p.width, p.height, p.stride, 0, 0, 300, 300,
                                   0.16, 0.16, 0.16, 0.16, 255, 255, 255, status);
    });
    Sweep("bad-column fill", [&](uint8_t** dst, long* status) {
        long count = 0;
        return imva::cdcFillBadPixel(0, 0, p.pixels.data(), dst, 24, 1, 1, p.width, p.height, p.stride, 0, 0, 300,
                                     300, &count, status);
    });
}

TEST(PageFixAllocation, TheLaminatorCutReportsEveryFailingBlock) {
    scangen::PageSpec s;
    s.dpi = 300;
    s.docWidth = 3.0, s.docHeight = 2.0, s.scanWidth = 3.1, s.scanHeight = 2.1;
    s.centreX = 1.55, s.centreY = 1.05;
    s.backing = scangen::Backing::Dark;
    const scangen::Page p = scangen::Render(s);
    Sweep("laminator cut", [&](uint8_t** dst, long* status) {
        long w = 0, h = 0;
        return imva::cdcLaminatorFixedSize(p.pixels.data(), dst, 24, 1, p.width, p.height, p.stride, 1, 0, 0, &w, &h,
                                           300, 300, 0, 0, 0, 0, 3.0, 2.0, 0.1, 0.1, status);
    });
}

/* The ID-card types: the check's planes, masks and profiles and every mask
 * pass on a card's rear (the front check fails first, so every step runs). */
TEST(PageFixAllocation, TheIdCardCutReportsEveryFailingBlock) {
    scangen::PageSpec s;
    s.dpi = 100;
    s.idCard = scangen::IdCard::Rear;
    s.docWidth = 3.14, s.docHeight = 1.89, s.scanWidth = 3.48, s.scanHeight = 2.23;
    s.centreX = 1.74, s.centreY = 1.115;
    s.sleeve = 0.3;
    s.backing = scangen::Backing::Dark;
    const scangen::Page p = scangen::Render(s);
    Sweep("ID-card cut", [&](uint8_t** dst, long* status) {
        long w = 0, h = 0;
        return imva::cdcLaminatorFixedSize(p.pixels.data(), dst, 24, 1, p.width, p.height, p.stride, 1, 0, 0, &w, &h,
                                           100, 100, 1, 0, 0, 0, 0, 0, 0, 0, status);
    });
}

}  // namespace
