/* The carrier-sheet step on generated sheets: what the rear of a duplex
 * sheet keeps of the front's recognition (the rear offset, the small
 * sheet's mirrored ends), the same result with 1 and 8 threads, and every
 * allocation failure of a recognised sheet's step. */
#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <vector>

#include "CDC/CDCCommon.h"
#include "CDCS/CDCSCarrierSheet.h"
#include "core/ImvaMemory.h"
#include "SleeveScene.h"

namespace {

scangen::CarrierSheetSpec Small(int type, double angle, bool rear) {
    scangen::CarrierSheetSpec s;
    s.type = type;
    s.angle = angle;
    s.rear = rear;
    s.docWidth = 2.4, s.docHeight = 2.6, s.docLeft = type == 6 ? 0.5 : 3.0;
    s.scanHeight = s.sheetTop + 3.8;
    return s;
}

sleeve::Seen Side(const scangen::Page& page, int mask, bool duplex, bool rear) {
    imva::m2sSetCarrierSheetType(1, uint32_t(mask));
    imva::M2sCarrierSheetParams p = sleeve::Step(page, 100);
    p.nIsDuplex = duplex;
    p.cdc.nIsRearSide = rear;
    p.cdc.nIsFirstDoc = !rear;
    long status = 0;
    imva::CdcContResult r;
    const long msg = imva::m2sCarrierSheet(p, page.pixels.data(), &r, &status);
    return sleeve::Keep(msg, status, r);
}

int SampleWidth() {
    imva::cdcSetRearSide(1);
    const int w = imva::cdcGetCDCInfo()->nWidth;
    imva::cdcSetRearSide(0);
    return w;
}

/* The rear of a duplex sheet keeps the front's type and ends and measures
 * how far its own pattern lies from the front's mirrored; only the small
 * sheet takes the rear's own ends, mirrored onto the front's side. The
 * rear's own reading is taken from the rear image run as a page by itself. */
struct Case {
    int type, mask;
    double angle;
};

void ExpectRear(const Case& c) {
    {
        const scangen::Page front = scangen::RenderCarrierSheet(Small(c.type, c.angle, false), nullptr);
        const scangen::Page rear = scangen::RenderCarrierSheet(Small(c.type, c.angle, true), nullptr);
        const sleeve::Seen alone = Side(rear, c.mask, false, false);
        const int W = SampleWidth();
        const sleeve::Seen f = Side(front, c.mask, true, false);
        const sleeve::Seen r = Side(rear, c.mask, true, true);
        const int code = c.mask == 1 ? 1 : c.mask;
        ASSERT_EQ(alone.type, code) << c.type;
        ASSERT_EQ(f.type, code) << c.type;
        EXPECT_EQ(r.msg, 0) << c.type;
        EXPECT_EQ(r.type, code) << c.type;
        const int offset = ((alone.lx - (W - f.rx)) + (alone.rx - (W - f.lx)) + 1) >> 1;
        EXPECT_EQ(r.rearOffset, offset) << c.type;
        /* a mirror image of the same sheet: the ends agree within a few
         * sample pixels, within a cell where they are not refined (type 5) */
        EXPECT_LE(std::abs(offset), c.type == 5 ? 13 : 4) << c.type;
        if (c.type == 6) {
            EXPECT_EQ(r.lx, W - alone.rx + offset) << c.type;
            EXPECT_EQ(r.ly, alone.ry) << c.type;
            EXPECT_EQ(r.rx, W - alone.lx + offset) << c.type;
            EXPECT_EQ(r.ry, alone.ly) << c.type;
        } else {
            EXPECT_EQ(r.lx, f.lx) << c.type;
            EXPECT_EQ(r.ly, f.ly) << c.type;
            EXPECT_EQ(r.rx, f.rx) << c.type;
            EXPECT_EQ(r.ry, f.ry) << c.type;
        }
    }
}

TEST(SleeveStep, TheRearOfADuplexType1Sheet) { ExpectRear({1, 1, 3.0}); }
TEST(SleeveStep, TheRearOfADuplexType5Sheet) { ExpectRear({5, 17, 5.0}); }
TEST(SleeveStep, TheRearOfADuplexSmallSheet) { ExpectRear({6, 32, -3.0}); }

/* A page with a recognised sheet: the step gives the same box and the same
 * kept sheet with 1 and 8 threads. */
TEST(SleeveStep, OneAndEightThreadsAgree) {
    const scangen::Page page = scangen::RenderCarrierSheet(Small(1, 2.5, false), nullptr);
    sleeve::Seen seen[2];
    for (int k = 0; k < 2; ++k) {
        omp_set_num_threads(k ? 8 : 1);
        seen[k] = Side(page, 1, false, false);
    }
    EXPECT_EQ(seen[0].type, 1);
    EXPECT_EQ(seen[0].type, seen[1].type);
    EXPECT_EQ(seen[0].lx, seen[1].lx);
    EXPECT_EQ(seen[0].ry, seen[1].ry);
    EXPECT_EQ(seen[0].height, seen[1].height);
    EXPECT_EQ(seen[0].r.dstWidth, seen[1].r.dstWidth);
    EXPECT_EQ(seen[0].r.dstHeight, seen[1].r.dstHeight);
    EXPECT_EQ(seen[0].r.angle, seen[1].r.angle);
}

/* Every allocation of a recognised sheet's step failed in turn: the step
 * reports the memory failure with no output size, or (where a part of the
 * work only loses a retry) succeeds; the next page is recognised again. */
TEST(SleeveStep, EveryAllocationFailure) {
    const scangen::Page page = scangen::RenderCarrierSheet(Small(1, 1.5, false), nullptr);
    omp_set_num_threads(2); /* the sweep checks the memory paths, not the team */
    imva::SetAllocationFailure(~uint64_t(0));
    const sleeve::Seen clean = Side(page, 1, false, false);
    const uint64_t total = imva::AllocationsCounted();
    imva::SetAllocationFailure(0);
    ASSERT_EQ(clean.type, 1);
    int failures = 0;
    for (uint64_t nth = 1; nth <= total; ++nth) {
        imva::SetAllocationFailure(nth);
        const sleeve::Seen s = Side(page, 1, false, false);
        imva::SetAllocationFailure(0);
        if (s.msg == 0) {
            EXPECT_GT(s.r.dstWidth, 0) << nth;
            continue;
        }
        ++failures;
        EXPECT_EQ(s.msg, -4001) << nth;
        EXPECT_EQ(s.status, -1012) << nth;
        EXPECT_EQ(s.r.dstWidth, 0) << nth;
        EXPECT_EQ(s.r.dstHeight, 0) << nth;
    }
    EXPECT_GT(failures, 0);
    const sleeve::Seen again = Side(page, 1, false, false);
    EXPECT_EQ(again.type, clean.type);
    EXPECT_EQ(again.r.dstWidth, clean.r.dstWidth);
    EXPECT_EQ(again.r.dstHeight, clean.r.dstHeight);
}


/* A strip-wise side whose work fails after the detection: it has no output,
 * and it reports the lines the detection (or, from the crop parameters on,
 * the crop) asked for so far. */
TEST(SleeveStep, AFailureAfterTheDetectionReportsTheLinesAskedSoFar) {
    const scangen::Page page = scangen::RenderCarrierSheet(Small(1, 1.5, false), nullptr);
    const long lines = page.height * 6 / 10;
    std::vector<uint8_t*> rows;
    for (long y = 0; y < lines; ++y) rows.push_back(const_cast<uint8_t*>(page.pixels.data()) + y * page.stride);
    imva::CSParam cs{};
    cs.CarrierSheetType = 1;
    imva::CDC_CROP_SETTINGS cp{};
    cp.nDoInternalSettings = 1;
    cp.nAdaptiveMode = 1;
    cp.nIsFirstDoc = 1;
    cp.nCDCFlags = 0x10000243;
    cp.lResolutionUnit = 300;
    cp.nDoSetPaddedColor = 1;
    cp.byFillR = cp.byFillG = cp.byFillB = 255;
    const imva::CDC_BORDER_SETTINGS side{};
    struct Run {
        int result;
        long has, request, w;
    };
    auto run = [&] {
        Run r{0, 0, -1, 0};
        long h = 0;
        r.result = imva::ImvaCarrierSheet_2D(&cs, &cp, &side, rows.data(), page.width, lines, page.stride, 8,
                                             page.channels, page.channels == 1 ? 0 : 1, 100, 100, nullptr, 0, &r.has,
                                             nullptr, nullptr, &r.request, nullptr, nullptr, &r.w, &h);
        return r;
    };
    omp_set_num_threads(2);
    imva::SetAllocationFailure(~uint64_t(0));
    const Run clean = run();
    const uint64_t total = imva::AllocationsCounted();
    imva::SetAllocationFailure(0);
    ASSERT_EQ(clean.result, 1);
    ASSERT_GT(clean.request, 0);
    int late = 0;
    for (uint64_t nth = 1; nth <= total; ++nth) {
        imva::SetAllocationFailure(nth);
        const Run r = run();
        imva::SetAllocationFailure(0);
        /* a failed detection passes the strip through; a later failure has no output */
        if (r.result >= 1 || r.has == 1) continue;
        ++late;
        EXPECT_EQ(r.result, -9) << nth;
        EXPECT_EQ(r.w, 0) << nth;
        EXPECT_GT(r.request, 0) << nth;
    }
    EXPECT_GT(late, 0);
    omp_set_num_threads(omp_get_num_procs());
}

}  // namespace
