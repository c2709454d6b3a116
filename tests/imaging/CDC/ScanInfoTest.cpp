/* The setters of a strip: the side comparison of the background setter, and
 * the end-of-page gap, the crop compensation limit, the bad-pixel switches,
 * the background switch in effect and the infrared check of the scan
 * information, each on both sides of its limit. */
#include <gtest/gtest.h>

#include <cstring>

#include "CDC/CDCCommon.h"
#include "CDC/CDCInfoSettings.h"
#include "core/ImvaMemory.h"

using namespace imva;

namespace {

struct Records {
    CDC_BACKGROUND_INFO bg{};
    CDC_INPUT_INFO in{};
    CDC_INFO info{};
    CDC_DOC_INFO doc{};
    CDC_OUTPUT_INFO out{};
    ~Records() {
        cdcResetInfo(1, &bg, &in, &info, &doc, &out);
        cdcResetInfo(0, &bg, &in, &info, &doc, &out);
    }
    /* A background of `value` with matching sides and a luminance difference of 20. */
    int background(int value, int valueL, int valueR, int lumDiff = 20, int detectSide = 1) {
        return cdcSetBackgroundInfo(0, detectSide, 1, 1, nullptr, 16, 0, nullptr, 0, &bg, &in, value, lumDiff, lumDiff,
                                    0, 0, 128, valueL, valueR, 0, 0, 0, 0);
    }
};

CdcScanInfo Strip() {
    CdcScanInfo s{};
    s.width = 16, s.bytesPerLine = 16, s.xRes = s.yRes = 100;
    s.useLum = 1, s.switchBackground = 1, s.fillBadPixels = 1;
    return s;
}

TEST(ScanInfo, TheSidesMatchWithinTheLargerOf28AndSixTenthsOfTheDifference) {
    const struct {
        int lumDiff, valueL, detectSide, same;
    } cases[] = {{40, 128, 1, 1}, {40, 129, 1, 0}, {60, 136, 1, 1}, {60, 137, 1, 0}, {40, 100, 0, 0}};
    for (const auto& c : cases) {
        Records r;
        ASSERT_EQ(r.background(100, c.valueL, 100, c.lumDiff, c.detectSide), 1);
        EXPECT_EQ(r.bg.nDoDetectSideDiff[0], c.same) << c.lumDiff << "/" << c.valueL;
    }
}

TEST(ScanInfo, TheStripSettingsAndTheirLimits) {
    const struct {
        int pageMode;
        double gap, wantGap, compensation, wantCompensation;
        int disable, wantFill;
    } cases[] = {{0, 0.05, 0.08, 0.49, 0.49, 2, 1}, {1, 0.05, 0.0, 0.5, 0.5, 1, 0}, {0, 0.2, 0.2, -0.7, -0.5, 0, 1}};
    for (const auto& c : cases) {
        Records r;
        ASSERT_EQ(r.background(200, 200, 200), 1);
        CdcScanInfo s = Strip();
        s.pageMode = c.pageMode, s.eopGap = c.gap, s.compensation = c.compensation, s.disableBadPixels = c.disable;
        ASSERT_EQ(cdcSetScanInfo(s, &r.bg, &r.in, &r.info), 1);
        EXPECT_DOUBLE_EQ(r.in.dEOPGap, c.wantGap) << c.gap;
        EXPECT_DOUBLE_EQ(r.info.dExtraCropCompensation, c.wantCompensation) << c.compensation;
        EXPECT_EQ(r.info.DoFillBadPixels, c.wantFill) << c.disable;
    }
}

TEST(ScanInfo, WithoutInfraredTheBackgroundIsSwitchedOnADarkBackgroundOnly) {
    const struct {
        int value, valueL, on;
    } cases[] = {{64, 64, 1}, {65, 65, 0}, {64, 95, 1}, {64, 96, 0} /* sides past 20 + 11: no luminance */};
    for (const auto& c : cases) {
        Records r;
        ASSERT_EQ(r.background(c.value, c.valueL, c.value), 1);
        ASSERT_EQ(cdcSetScanInfo(Strip(), &r.bg, &r.in, &r.info), 1);
        EXPECT_EQ(r.info.nDoSetROI, c.on) << c.value << "/" << c.valueL;
    }
}

TEST(ScanInfo, ALaterStripWithAnotherInfraredModeIsRefused) {
    Records r;
    ASSERT_EQ(r.background(200, 200, 200), 1);
    ASSERT_EQ(cdcSetScanInfo(Strip(), &r.bg, &r.in, &r.info), 1);
    CdcScanInfo s = Strip();
    s.hasIR = 1;
    EXPECT_EQ(cdcSetScanInfo(s, &r.bg, &r.in, &r.info), -2);
    EXPECT_EQ(r.info.nCropFailed[0], 1);
    EXPECT_EQ(cdcSetScanInfo(Strip(), &r.bg, &r.in, &r.info), 1);
    EXPECT_EQ(r.info.nCropFailed[0], 0);
}

/* Rows of 16 bytes, each filled with `first` + its index. */
uint8_t* Rows(int count, int first) {
    auto* block = static_cast<uint8_t*>(cdcAllocateMemoryInternal(nullptr, uint64_t(count) * 16));
    for (int i = 0; i < count; ++i) memset(block + i * 16, first + i, 16);
    return block;
}

TEST(ScanInfo, TheKeptRowsJoinTheSeamAndStayInPlaceWhenTheJoinRunsOutOfMemory) {
    Records r;
    ASSERT_EQ(r.background(200, 200, 200), 1);
    r.in.pTopExImageNext[0] = Rows(2, 10), r.in.nTopExImageNextRows[0] = 2;
    r.in.pTopImageNext[0] = Rows(3, 20), r.in.nTopImageNextRows[0] = 3;
    r.in.carried[0] = CdcLineLayout{16, 0, 16, 0}; /* taken from strips laid out as Strip() */
    uint8_t* const kept = r.in.pTopImageNext[0];
    SetAllocationFailure(1);
    const int failed = cdcSetScanInfo(Strip(), &r.bg, &r.in, &r.info);
    SetAllocationFailure(0);
    EXPECT_EQ(failed, -9);
    EXPECT_EQ(r.info.nCropFailed[0], 1);
    EXPECT_EQ(r.in.pTopImageNext[0], kept);
    EXPECT_EQ(r.in.nTopImageNextRows[0], 3);
    ASSERT_EQ(r.in.nTopExImageRows[0], 2);

    /* The next strip of the page: the seam it prepared and the same kept rows join. */
    r.in.pTopExImageNext[0] = Rows(1, 40), r.in.nTopExImageNextRows[0] = 1;
    ASSERT_EQ(cdcSetScanInfo(Strip(), &r.bg, &r.in, &r.info), 1);
    EXPECT_EQ(r.in.nTopRowsAppended, 3);
    ASSERT_EQ(r.in.nTopExImageRows[0], 4);
    EXPECT_EQ(r.in.pTopImageNext[0], nullptr);
    EXPECT_EQ(r.in.nTopImageNextRows[0], 0);
    const int want[] = {40, 20, 21, 22};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(r.in.pTopExImage[0][i * 16], want[i]) << i;
        EXPECT_EQ(r.in.pTopExImage[0][i * 16 + 15], want[i]) << i;
    }
}

/* The seam and the rows below a page kept from strips of another width,
 * depth or pitch are dropped before the strip reads them; those of the same
 * layout join it. */
TEST(ScanInfo, KeptRowsOfAnotherLayoutAreDropped) {
    const struct {
        const char* what;
        int width, channels, bytesPerLine;
        bool below, seam; /* the kinds kept */
        int appended, rows;
    } cases[] = {{"same layout", 16, 0, 16, true, true, 3, 5},
                 {"narrower", 15, 0, 16, true, true, 0, 0},
                 {"colour", 16, 3, 16, true, true, 0, 0},
                 {"another pitch", 16, 0, 20, true, true, 0, 0},
                 {"narrower, the rows below only", 15, 0, 16, true, false, 0, 0},
                 {"narrower, the seam only", 15, 0, 16, false, true, 0, 0}};
    for (const auto& c : cases) {
        Records r;
        ASSERT_EQ(r.background(200, 200, 200), 1);
        if (c.below) r.in.pTopImageNext[0] = Rows(3, 20), r.in.nTopImageNextRows[0] = 3;
        if (c.seam) r.in.pTopExImageNext[0] = Rows(2, 10), r.in.nTopExImageNextRows[0] = 2;
        r.in.carried[0] = CdcLineLayout{16, 0, 16, 0};
        CdcScanInfo s = Strip();
        s.width = c.width, s.channels = c.channels, s.bytesPerLine = c.bytesPerLine;
        ASSERT_EQ(cdcSetScanInfo(s, &r.bg, &r.in, &r.info), 1) << c.what;
        EXPECT_EQ(r.in.nTopRowsAppended, c.appended) << c.what;
        EXPECT_EQ(r.in.nTopExImageRows[0], c.rows) << c.what;
        EXPECT_EQ(r.in.pTopImageNext[0], nullptr) << c.what;
        EXPECT_EQ(r.in.carried[0].bytesPerLine, c.bytesPerLine) << c.what;
    }
}

/* The seam a strip made current is freed by the side's next strip even when
 * the records last served the other side (a reset of the rear leaves them
 * so); a lost block fails the program's leak check. */
TEST(ScanInfo, TheSeamOfTheSidesLastStripGoesWhenTheRecordsLastServedTheOtherSide) {
    Records r;
    ASSERT_EQ(r.background(200, 200, 200), 1);
    CdcScanInfo s = Strip();
    s.hasIR = 1, s.irBytesPerLine = 16;
    r.in.nNewPage[0] = 1;
    r.in.carried[0] = CdcLineLayout{16, 0, 16, 16};
    r.in.pTopExImageNext[0] = Rows(2, 10), r.in.pTopExIRImageNext[0] = Rows(2, 30);
    r.in.nTopExImageNextRows[0] = 2;
    ASSERT_EQ(cdcSetScanInfo(s, &r.bg, &r.in, &r.info), 1);
    ASSERT_EQ(r.in.nTopExImageRows[0], 2);
    r.in.IsRearSide = 1;
    r.in.pTopExImageNext[0] = Rows(1, 40), r.in.pTopExIRImageNext[0] = Rows(1, 50);
    r.in.nTopExImageNextRows[0] = 1;
    ASSERT_EQ(cdcSetScanInfo(s, &r.bg, &r.in, &r.info), 1);
    EXPECT_EQ(r.in.nTopExImageRows[0], 1);
    ASSERT_NE(r.in.pTopExIRImage[0], nullptr);
    EXPECT_EQ(r.in.pTopExIRImage[0][0], 50);
}

}  // namespace
