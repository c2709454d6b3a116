/* The base scan-parameter preparation and the models that keep it. */
#include "ModelFixture.h"

using namespace ovrlld;
using namespace ovrlld_test;

namespace {

using BasePreparation = ModelFixture;

// The largest length wraps instead of being refused. With byte 91 at 8, method 4 and mode 2, the
// line boundary is the word at 142, here 16. Rounding 0xFFFFFFFF lines up to 16 adds one extra
// line and overflows 32 bits to 0, while LineNum and HiWordLength keep 0xFFFF each.
TEST_F(BasePreparation, OpenLengthKeepsItsFieldsWhileTheCountsWrapToTheBoundary) {
    Alignments(8);
    Inq(91, 8);
    InqWord(142, 16);
    SCANPARAMETER r = Request(2, 8, 300, 300, 2550, 3300, 4);
    OpenLength(r);
    const CScanner& m = Prepare(ModelId::CKt170, r);
    EXPECT_EQ(+New().LineNum, 0xFFFF);
    EXPECT_EQ(+New().HiWordLength, 0xFFFF);
    EXPECT_EQ(m.m_dwExtraLines, 1u);
    EXPECT_EQ(m.m_dwScanLines, 0u);
    // Taking the extra line off again gives back the open length, because the unsigned subtraction
    // 0 - 1 wraps to 0xFFFFFFFF.
    EXPECT_EQ(m.m_dwScanLines - m.m_dwExtraLines, 0xFFFFFFFFu);
}

TEST_F(BasePreparation, LowestResolutionHalftoneAndBinaryAsGray) {
    Alignments(8);
    Inq(57, 16);
    /* 50 dpi: both 75, line art scanned as gray, pixels at 75 dpi rounded up
     * to the application's line-art alignment. */
    SCANPARAMETER low = Request(0, 1, 600, 50);
    const CScanner& m = Prepare(ModelId::CKt170, low);
    EXPECT_EQ(+New().XRes, 75);
    EXPECT_EQ(+New().YRes, 75);
    EXPECT_TRUE(m.m_bNeedResize);
    EXPECT_EQ(+New().ScanMode, 2);
    EXPECT_EQ(+New().PixelNum, 640);  // 2550 x 75 / 300 = 637, up to 16

    /* Pattern limit (feature 39 without 31): pattern 5 over 4 patterns is gray. */
    Inq(63, 4);
    // Pattern 5 is above the count of 4, so the scan falls back to gray and the pattern number is
    // cleared. With the count raised to 5 the same request stays in halftone mode 1: the limit is
    // inclusive.
    SCANPARAMETER ht = Request(1, 1, 300);
    ht.HTPatternNo = 5;
    Prepare(ModelId::Tz130, ht);
    EXPECT_EQ(+New().ScanMode, 2);
    EXPECT_EQ(+New().HTPatternNo, 0);
    Inq(63, 5);
    Prepare(ModelId::Tz130, ht);
    EXPECT_EQ(+New().ScanMode, 1);

    /* Binary as gray (feature 44) recomputes the width; a count above the
     * request is cut at the right. */
    SCANPARAMETER art = Request(0, 1, 300);
    // Width 2551 is rounded up to 16, the alignment still set in byte 57, which gives 2560 pixels.
    // The request wants 2544, so 2560 - 2544 = 16 are cut and no scaling is needed.
    art.Width = 2551;
    art.PixelNum = 2544;
    const CScanner& hn = Prepare(ModelId::CHn110, art);
    EXPECT_EQ(+New().ScanMode, 2);
    EXPECT_FALSE(hn.m_bNeedResize);
    EXPECT_EQ(+New().PixelNum, 2560);
    EXPECT_EQ(hn.m_dwCutRightPixels, 16u);
    // Now the request wants more pixels than the 2560 scanned. 2560 - 2600 would wrap in an
    // unsigned cut, so the cut has to stay 0 and the resize flag covers the gap.
    art.PixelNum = 2600;
    const CScanner& narrow = Prepare(ModelId::CHn110, art);
    EXPECT_TRUE(narrow.m_bNeedResize);
    EXPECT_EQ(narrow.m_dwCutRightPixels, 0u);
}

// Where the feeder request names 0 lines, the model chooses: on CKt170 mode 2 gets 1, mode 6 gets
// 2 and mode 7 none. A count in the request is kept up to 100, so 37 stays and 150 becomes 100.
// Method 0 gives no lines on CKt170, whatever the mode 2 request asks for.
TEST_F(BasePreparation, BackgroundLinesOnTheFeeder) {
    Inq(95, 0x04);
    struct Case {
        ModelId id;
        uint8_t mode, method, lines, expected;
    } const cases[] = {
        {ModelId::CKt170, 7, 1, 0, 0},  {ModelId::CKt170, 2, 1, 0, 1},    {ModelId::CKt170, 6, 4, 0, 2},
        {ModelId::CKt170, 2, 1, 150, 100}, {ModelId::CKt170, 2, 1, 37, 37}, {ModelId::CKt170, 2, 0, 0, 0},
        /* CKt180SC: any method, every mode above 6 gets 1. */
        {ModelId::CKt180SC, 7, 0, 0, 1},
        /* CTz190: mode 12 like 6. */
        {ModelId::CTz190, 12, 0, 0, 2}, {ModelId::CTz190, 7, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCANPARAMETER r = Request(c.mode, c.mode == 2 ? 8 : 24, 300, 300, 2550, 3300, c.method);
        r.byBackgroundLines = c.lines;
        Prepare(c.id, r);
        EXPECT_EQ(+New().byBackgroundLines, c.expected) << int(c.mode) << " " << int(c.lines);
    }
}

TEST_F(BasePreparation, EdgeMarginYccAndRearOnly) {
    Alignments(8);
    SCANPARAMETER g = Request(2, 8, 300);
    // The margin widens the window by 8 pixels on each side: Left moves from 16 to 8 and the width
    // grows to 2550 + 8 + 8 = 2566. The same 8 are then cut from either side, which restores the
    // width asked for.
    g.Left = 16;
    const CScanner& m = Prepare(ModelId::CKt170Plus, g);
    EXPECT_EQ(+New().PixelNum, 2550 + 16);
    EXPECT_EQ(m.m_dwCutLeftPixels, 8u);
    EXPECT_EQ(m.m_dwCutRightPixels, 8u);
    EXPECT_EQ(+New().Left, 8);

    /* YCC 4:2:0 by resolution feature only in speed mode. */
    CScanner& c2 = Make(ModelId::CKt170C2_35);
    c2.SetQualityMode(false);
    Prepare(Request(4, 24, 200));
    EXPECT_EQ(+New().ScanMode, 6);
    EXPECT_EQ(+New().BitsPerPixel, 12);
    c2.SetQualityMode(true);
    Prepare(Request(4, 24, 200));
    EXPECT_EQ(+New().ScanMode, 4);
    /* A YCC request where no feature allows it becomes RGB. */
    Prepare(ModelId::CKt170, Request(6, 12, 300));
    EXPECT_EQ(+New().ScanMode, 4);
    EXPECT_EQ(+New().BitsPerPixel, 24);

    /* A rear-only request stays rear-only without feature 15. */
    Prepare(ModelId::CKt170, Request(2, 8, 300, 300, 2550, 3300, 5));
    EXPECT_EQ(+New().ScanMethod, 5);
    EXPECT_EQ(+New().ExtScanParam, 0);
}

/* A model whose YCC 4:2:0 features name the four resolutions 150, 200,
 * 300 and 600 scans colour as YCC at those resolutions only, in speed
 * mode; a resolution one off any of them scans RGB. */
TEST_F(BasePreparation, YccAtEachOfItsFourResolutionsOnly) {
    Alignments(8);
    for (const uint16_t res : {149, 150, 151, 199, 200, 201, 299, 300, 301, 599, 600, 601}) {
        CScanner& m = Make(ModelId::CKt170C2_35);
        m.SetQualityMode(false);
        Prepare(Request(4, 24, res));
        const bool ycc = res == 150 || res == 200 || res == 300 || res == 600;
        EXPECT_EQ(+New().ScanMode, ycc ? 6 : 4) << res;
        EXPECT_EQ(+New().BitsPerPixel, ycc ? 12 : 24) << res;
    }
}

TEST_F(BasePreparation, FeederLengthCapAt600Dpi) {
    // Byte 91 and the word at 87 limit a feeder page to 3000 units of 1/300 inch, whatever the
    // resolution. The length 5000 becomes 3000, and at 600 dpi that makes 3000 x 600 / 300 = 6000
    // lines. Method 0 is not limited.
    Inq(91, 0x80);
    InqWord(87, 3000);
    SCANPARAMETER r = Request(2, 8, 600, 600, 2550, 5000, 1);
    const CScanner& m = Prepare(ModelId::CKt170, r);
    EXPECT_EQ(m.m_dwScanLength, 3000u);
    EXPECT_EQ(m.m_dwScanLines, 6000u);
    r.ScanMethod = 0;
    const CScanner& flatbed = Prepare(ModelId::CKt170, r);
    EXPECT_EQ(flatbed.m_dwScanLength, 5000u);
    /* Feature 55 of the current object lifts it. */
    r.ScanMethod = 1;
    EXPECT_EQ(Prepare(ModelId::CNetworkMFP, r).m_dwScanLength, 5000u);
}

TEST_F(BasePreparation, NativeResolutionsOfTheModelsWithoutTheLowestResolutionStep) {
    Alignments(8);
    // The direction of a snap depends on the model: 250 dpi goes up to 300 on CKt120C2L but down
    // to 200 on CKt170SC, which leaves 301 alone. On CHn110 a vertical 50 pulls both axes to 75,
    // and CTz190 lowers a vertical 200 to the horizontal 100.
    struct Case {
        ModelId id;
        uint8_t mode, bits;
        uint16_t xres, yres;
        uint16_t newX, newY;
        uint8_t newMode;
        bool resize;
    } const cases[] = {
        {ModelId::CKt120C2L, 1, 1, 150, 150, 200, 200, 2, true},
        {ModelId::CKt120C2L, 4, 24, 200, 200, 200, 200, 4, false},
        {ModelId::CKt120C2L, 2, 8, 250, 250, 300, 300, 2, true},
        {ModelId::CHn110, 2, 8, 600, 50, 75, 75, 2, true},
        {ModelId::CHn110, 4, 24, 400, 400, 600, 600, 4, true},
        {ModelId::CGp110, 2, 8, 1000, 1000, 1200, 1200, 4, true},
        {ModelId::CGp120, 0, 1, 300, 300, 300, 300, 2, false},
        {ModelId::CKt170SC, 2, 8, 250, 250, 200, 200, 2, true},
        {ModelId::CKt170SC, 2, 8, 301, 301, 301, 301, 2, false},
        {ModelId::CKt180SC, 0, 1, 280, 280, 200, 200, 2, true},
        {ModelId::CTz190, 0, 1, 100, 100, 100, 100, 2, false},
        {ModelId::CTz190, 0, 1, 100, 200, 100, 100, 2, true},
    };
    for (const Case& c : cases) {
        const CScanner& m = Prepare(c.id, Request(c.mode, c.bits, c.xres, c.yres));
        EXPECT_EQ(+New().XRes, c.newX) << m.Row()->name << " " << c.xres;
        EXPECT_EQ(+New().YRes, c.newY) << m.Row()->name << " " << c.xres;
        EXPECT_EQ(+New().ScanMode, c.newMode) << m.Row()->name << " " << c.xres;
        // In this table the flag is set exactly where the prepared resolution differs from the
        // request. A change of mode alone, as from binary to gray on CGp120 at 300 dpi, does not
        // set it.
        EXPECT_EQ(m.m_bNeedResize, c.resize) << m.Row()->name << " " << c.xres;
    }
    /* CKt120C2L keeps the pattern of a halftone request and marks the gray scan. */
    SCANPARAMETER ht = Request(1, 1, 150);
    ht.HTPatternNo = 3;
    const CScanner& c2l = Prepare(ModelId::CKt120C2L, ht);
    EXPECT_EQ(+New().HTPatternNo, 3);
    EXPECT_TRUE(c2l.m_bGrayForBinary);
    /* CGp110 keeps the alignment of the application's gray mode. */
    Inq(55, 16);
    Inq(54, 2);
    // CGp110 scans this gray request in colour mode 4, yet the 16 of byte 55 has to apply and not
    // the 2 of byte 54. The width 2551 x 1200 / 300 = 10204 is even already but leaves 12 when
    // divided by 16, so an alignment of 2 would fail the check.
    Prepare(ModelId::CGp110, Request(2, 8, 1000, 1000, 2551));
    EXPECT_EQ(New().PixelNum % 16, 0);
    /* CKt170NoBatch counts its pages by sides. */
    Prepare(ModelId::CKt170NoBatch, Request(2, 8, 300, 300, 2550, 3300, 4));
    EXPECT_EQ(+New().byTotalpages, 2);
    Prepare(ModelId::CKt170NoBatch, Request(2, 8, 300, 300, 2550, 3300, 1));
    EXPECT_EQ(+New().byTotalpages, 1);
}

/* Each end of each native-resolution step of the four models whose step
 * replaces the lowest-resolution one: what stays, what snaps up and what
 * snaps down, the 75-dpi floor of the vertical resolution, and the binary
 * and gray requests' new modes. */
TEST_F(BasePreparation, NativeResolutionStepsAtEachEnd) {
    Alignments(8);
    // The rows sit just below, on and just above a step, so a changed comparison shows up: 199
    // goes to 200, 200 stays, 201 goes to 300. On CHn110 a vertical 74 takes both axes to 75,
    // while 600 x 75 is scanned as asked.
    struct Case {
        ModelId id;
        uint8_t mode, bits;
        uint16_t xres, yres;
        uint16_t newX, newY;
        uint8_t newMode;
        bool resize;
    } const cases[] = {
        {ModelId::CKt120C2L, 2, 8, 199, 199, 200, 200, 2, true},   {ModelId::CKt120C2L, 2, 8, 200, 200, 200, 200, 2, false},
        {ModelId::CKt120C2L, 2, 8, 201, 201, 300, 300, 2, true},   {ModelId::CKt120C2L, 2, 8, 299, 299, 300, 300, 2, true},
        {ModelId::CKt120C2L, 2, 8, 300, 300, 300, 300, 2, false},  {ModelId::CKt120C2L, 2, 8, 301, 301, 600, 600, 2, true},
        {ModelId::CKt120C2L, 4, 24, 600, 600, 600, 600, 4, false}, {ModelId::CKt120C2L, 4, 24, 250, 250, 300, 300, 4, true},
        {ModelId::CKt120C2L, 0, 1, 300, 300, 300, 300, 2, false},
        {ModelId::CHn110, 2, 8, 299, 299, 300, 300, 2, true},      {ModelId::CHn110, 2, 8, 300, 300, 300, 300, 2, false},
        {ModelId::CHn110, 2, 8, 301, 301, 600, 600, 2, true},      {ModelId::CHn110, 2, 8, 600, 600, 600, 600, 2, false},
        {ModelId::CHn110, 2, 8, 600, 74, 75, 75, 2, true},         {ModelId::CHn110, 2, 8, 600, 75, 600, 75, 2, false},
        {ModelId::CHn110, 0, 1, 300, 300, 300, 300, 2, false},     {ModelId::CGp120, 2, 8, 299, 299, 300, 300, 2, true},
        {ModelId::CGp120, 2, 8, 300, 300, 300, 300, 2, false},     {ModelId::CGp120, 2, 8, 301, 301, 600, 600, 2, true},
        {ModelId::CGp120, 2, 8, 599, 599, 600, 600, 2, true},      {ModelId::CGp120, 2, 8, 600, 600, 600, 600, 2, false},
        {ModelId::CGp120, 2, 8, 601, 601, 1200, 1200, 2, true},    {ModelId::CGp120, 2, 8, 1200, 1200, 1200, 1200, 2, false},
        {ModelId::CGp120, 2, 8, 1200, 74, 75, 75, 2, true},        {ModelId::CGp120, 0, 1, 600, 600, 600, 600, 2, false},
        {ModelId::CGp110, 2, 8, 600, 600, 600, 600, 4, false},     {ModelId::CGp110, 0, 1, 599, 599, 600, 600, 4, true},
        {ModelId::CGp110, 4, 24, 601, 601, 1200, 1200, 4, true},   {ModelId::CGp110, 4, 24, 1200, 1200, 1200, 1200, 4, false},
    };
    for (const Case& c : cases) {
        const CScanner& m = Prepare(c.id, Request(c.mode, c.bits, c.xres, c.yres));
        const std::string what = std::string(m.Row()->name) + " " + std::to_string(c.mode) + " at " +
                                 std::to_string(c.xres) + " x " + std::to_string(c.yres);
        EXPECT_EQ(+New().XRes, c.newX) << what;
        EXPECT_EQ(+New().YRes, c.newY) << what;
        EXPECT_EQ(+New().ScanMode, c.newMode) << what;
        // The depth follows from the prepared mode, which is 2 or 4 in every row. CGp110 therefore
        // scans even its gray and binary requests at 24 bits.
        EXPECT_EQ(+New().BitsPerPixel, c.newMode == 4 ? 24 : 8) << what;
        EXPECT_EQ(m.m_bNeedResize, c.resize) << what;
    }
}

TEST_F(BasePreparation, ZeroAlignmentAndLineBoundaryDoNotStopThePreparation) {
    // An unguarded rounding would divide by these zeros. The size 2551 x 3301 is odd both ways,
    // and the loops try 6 modes, 5 resolutions and 3 methods, 90 requests, on each model.
    Alignments(0);
    Inq(91, 8);
    InqWord(142, 0);
    for (size_t i = 0; i < kModelCatalogueSize; ++i)
        for (uint8_t mode : {0, 1, 2, 4, 6, 12})
            for (uint16_t x : {50, 150, 250, 400, 1200})
                for (uint8_t method : {0, 4, 5}) {
                    SCANPARAMETER r = Request(mode, mode < 2 ? 1 : mode == 2 ? 8 : 24, x, x, 2551, 3301, method);
                    const CScanner& m = Prepare(kModelCatalogue[i].id, r);
                    // The boundary depends on the prepared mode and method, so it is asked for
                    // after Prepare. The test for 0 below protects the modulo.
                    const uint32_t boundary = model_->GetLineBoundary();
                    if (boundary) EXPECT_EQ(m.m_dwScanLines % boundary, 0u) << m.Row()->name;
                    // The cuts are unsigned, so a negative difference would show up as a huge
                    // value. This bound catches such a wrap without fixing the exact cut.
                    EXPECT_LT(m.m_dwCutLeftPixels, 0x80000000u) << m.Row()->name;
                    EXPECT_LT(m.m_dwCutRightPixels, 0x80000000u) << m.Row()->name;
                }
}

}  // namespace
