/* Which stages the models choose for their page and background chains,
 * and what their records hold. */
#include "GammaShaping.h"
#include "Kt120Models.h"
#include "ModelFixture.h"
#include "RmModels.h"
#include "SectionedSensorModels.h"

using namespace ovrlld;
using namespace ovrlld_test;

namespace {

using ChainSelection = ModelFixture;
using Ids = std::vector<uint32_t>;

TEST_F(ChainSelection, BaseChainOrder) {
    Alignments(1);
    /* Colour as asked, no cut: no processing at all. */
    Prepare(ModelId::CKt170, Request(4, 24, 300));
    EXPECT_TRUE(Stages(0).empty());
    EXPECT_EQ(Stages(1), Stages(0));

    /* Feature 44: line art scanned as gray, scaled from 300 dpi. */
    Prepare(ModelId::CHn110, Request(0, 1, 200));
    EXPECT_EQ(Stages(0), (Ids{28, 19, 13}));
    EXPECT_EQ(StageRecord<CImageProcess_Parameter_SWGamma>(0, 0).dwBytesPerPixel, 1u);
    EXPECT_EQ(StageRecord<CImageProcess_Parameter_Scale>(0, 1).blLineart, 0);
    EXPECT_EQ(StageRecord<CImageProcess_Parameter_G8ToLineart>(0, 2).bThreshold, 128);

    /* The filter's gamma table for a gray request. */
    bGammaTable[2][5] = 99;
    SCANPARAMETER g = Request(2, 8, 300);
    g.ColorFilter = 2;
    Prepare(ModelId::CHn110, g);
    ASSERT_EQ(Stages(0), (Ids{28}));
    EXPECT_EQ(StageRecord<CImageProcess_Parameter_SWGamma>(0, 0).bTable[0][5], 99);
    /* A filter above 3 names no table of the side: the tables of a scan
     * without a filter (the device takes 4 as no filter; 8 and up would lie
     * past the eight tables). */
    bGammaTable[1][5] = 77;
    for (uint8_t filter : {4, 9}) {
        g.ColorFilter = filter;
        Prepare(ModelId::CHn110, g);
        ASSERT_EQ(Stages(0), (Ids{28}));
        EXPECT_EQ(StageRecord<CImageProcess_Parameter_SWGamma>(0, 0).bTable[0][5], 77) << int(filter);
    }

    /* Colour pack of inquiry byte 94; cuts of an edge margin in bytes for 1-bit data. */
    Inq(94, 0x40);
    Prepare(ModelId::CKt170, Request(4, 24, 300));
    EXPECT_EQ(Stages(0), (Ids{18}));
}

TEST_F(ChainSelection, HalftoneRules) {
    Alignments(8);
    Inq(63, 4);
    Inq(67, 20);
    struct Case {
        ModelId id;
        uint8_t pattern;
        uint32_t stage;
        uint8_t index;
    } const cases[] = {
        /* The base rule: the device's pattern id at byte 64 + n, 16 and above give 0. */
        {ModelId::CHn110, 3, 14, 0},  {ModelId::CHn110, 10, 15, 0}, {ModelId::CHn110, 0, 15, 0},
        {ModelId::CHn110, 5, 15, 0},
        /* Feature 31: five patterns, index n - 1. */
        {ModelId::CTz230, 5, 14, 4},  {ModelId::CTz230, 6, 15, 0},
        /* The Rm rule: the pattern number itself up to the device's count. */
        {ModelId::CRm140, 4, 14, 4},  {ModelId::CRm140, 5, 15, 0},
    };
    for (const Case& c : cases) {
        SCANPARAMETER h = Request(1, 1, 300);
        h.HTPatternNo = c.pattern;
        Prepare(c.id, h);
        const Ids ids = Stages(0);
        ASSERT_FALSE(ids.empty()) << model_->Row()->name;
        EXPECT_EQ(ids.back(), c.stage) << model_->Row()->name << " pattern " << int(c.pattern);
        if (c.stage == 14)
            EXPECT_EQ(StageRecord<CImageProcess_Parameter_G8ToHalftone>(0, uint32_t(ids.size() - 1)).bTableIndex,
                      c.index)
                << model_->Row()->name;
    }
}

TEST_F(ChainSelection, PerSideCutsAndScales) {
    Alignments(8);
    CScanner& m = Make(ModelId::CRm140);
    Prepare(Request(2, 8, 300, 300, 2550, 3300, 4));
    auto& rm = static_cast<CRmModel&>(m);
    rm.m_FrontCut = {0, 0, 6, 0};
    rm.m_RearCut = {0, 0, 6, 0};
    m.InitializeImageVariables();
    EXPECT_EQ(Stages(0), (Ids{22}));
    EXPECT_EQ(Stages(1), (Ids{22}));
    EXPECT_EQ(StageRecord<CImageProcess_Parameter_CutImage>(0, 0).blDelayCutTop, 1);
    EXPECT_EQ(StageRecord<CImageProcess_Parameter_CutImage>(1, 0).blDelayCutTop, 0);
    rm.m_RearCut = {};
    m.InitializeImageVariables();
    EXPECT_TRUE(Stages(1).empty());

    /* An open length scales by the resolution rate. */
    SCANPARAMETER open = Request(2, 8, 200);
    OpenLength(open);
    Prepare(open);
    ASSERT_EQ(Stages(0), (Ids{19}));
    const auto& scale = StageRecord<CImageProcess_Parameter_Scale>(0, 0);
    EXPECT_EQ(scale.blYByRate, 1);
    EXPECT_EQ(scale.dwYRateFraction[0], 200u);
    EXPECT_EQ(scale.dwYRateFraction[1], 200u);
    EXPECT_EQ(scale.dwDestWidth, 2550u * 200 / 300);

    /* A preview on the Kt120 family takes the nearest scaler. */
    SCANPARAMETER preview = Request(2, 8, 250);
    preview.ExtScanParam = 0x4000;
    Prepare(ModelId::CKt120, preview);
    EXPECT_EQ(Stages(0), (Ids{20}));
    Prepare(ModelId::CKt120, Request(2, 8, 250));
    EXPECT_EQ(Stages(0), (Ids{19}));

    /* The line difference of CKt220U runs the other way round. */
    CScanner& u = Make(ModelId::CKt220U);
    Prepare(Request(4, 24, 300, 300, 2550, 3300, 4));
    static_cast<CKt120&>(u).m_dwColorLineDifference = 12;
    u.InitializeImageVariables();
    const auto& front = StageRecord<CImageProcess_Parameter_LineDifference>(0, 0);
    const auto& rear = StageRecord<CImageProcess_Parameter_LineDifference>(1, 0);
    EXPECT_EQ(std::vector<uint32_t>(front.dwSkipLines, front.dwSkipLines + 3), (Ids{24, 12, 0}));
    EXPECT_EQ(std::vector<uint32_t>(rear.dwSkipLines, rear.dwSkipLines + 3), (Ids{0, 12, 24}));
}

TEST_F(ChainSelection, DeviceJpegAndDepthOfTheRequest) {
    Alignments(8);
    Inq(129, 0x08);
    Prepare(ModelId::CRm140, Request(4, 24, 300, 300, 2400));
    EXPECT_TRUE(Stages(0).empty());
    /* Gray over device JPEG colour? No: gray goes to JPEG gray, which is no conversion. */
    Prepare(ModelId::CRm140, Request(2, 8, 300, 300, 2400));
    EXPECT_EQ(+New().ScanMode, 11);
    EXPECT_TRUE(Stages(0).empty());
    /* Line art scanned as JPEG gray and thresholded. */
    Prepare(ModelId::CRm140, Request(0, 1, 300, 300, 2400));
    EXPECT_EQ(Stages(0), (Ids{13}));
    /* 48-bit colour over 24-bit JPEG colour gets its depth doubled. */
    Prepare(ModelId::CRm140, Request(4, 48, 300, 300, 2400));
    EXPECT_EQ(Stages(0), (Ids{kStageC24ToC48}));
    EXPECT_EQ(StageRecord<CImageProcess_Parameter_Pixel>(0, 0).Pixel, 2400u);
}

TEST_F(ChainSelection, SectionedSensorUnpack) {
    Alignments(1);
    Prepare(ModelId::CKt230, Request(4, 24, 600, 600, 2400));
    ASSERT_FALSE(Stages(0).empty());
    EXPECT_EQ(Stages(0)[0], uint32_t(kStageWq120RgbCisPack));
    const auto& r = StageRecord<CImageProcess_Parameter_Wq120RgbCisPack>(0, 0);
    EXPECT_EQ(r.dwPixelsPerSection, 8064u / 4);
    EXPECT_EQ(r.dwBytesPerPixel, 3u);
    EXPECT_EQ(r.dwPixels, 4800u);
    EXPECT_EQ(std::vector<uint8_t>(r.bSectionOrder, r.bSectionOrder + 4), (std::vector<uint8_t>{3, 0, 1, 2}));
    EXPECT_EQ(std::vector<uint8_t>(r.bCutSection, r.bCutSection + 8),
              (std::vector<uint8_t>{0, 48, 0, 48, 0, 84, 0, 48}));
    EXPECT_EQ(r.blReverse, 1);

    /* CKt240: a rear record of its own, mirrored by the downward switch in duplex. */
    CScanner& m = Make(ModelId::CKt240);
    NVMDATA nvm = {};
    nvm.SideEdgeADFRearPage = -100;
    m.SetNvmData(&nvm);
    Inq(102, 0x80 | 0x10 | 0x08);
    Inq(103, 0x1B);  // 0, 1, 2, 3
    Prepare(Request(2, 8, 300, 300, 2550, 3300, 4));
    const auto& front = StageRecord<CImageProcess_Parameter_Wq120RgbCisPack>(0, 0);
    const auto& rear = StageRecord<CImageProcess_Parameter_Wq120RgbCisPack>(1, 0);
    EXPECT_EQ(front.blReverse, 1);
    EXPECT_EQ(rear.blReverse, 1);
    EXPECT_EQ(rear.dwLeft, 0u);  // a negative side shift is clamped
    EXPECT_EQ(std::vector<uint8_t>(front.bSectionOrder, front.bSectionOrder + 4),
              (std::vector<uint8_t>{0, 1, 2, 3}));
}

TEST_F(ChainSelection, BackgroundChains) {
    Alignments(8);
    Inq(95, 0x04);
    InqWord(85, 2400);
    /* Device and request of one mode class: no conversion. */
    Prepare(ModelId::CRm140, Request(4, 24, 300, 300, 2400, 3300, 1));
    EXPECT_EQ(Stages(2), (Ids{26}));
    EXPECT_EQ(Stages(3), Stages(2));
    /* A colour pack alone is dropped. */
    Inq(94, 0x40);
    Prepare(ModelId::CKt170, Request(4, 24, 300, 300, 2400, 3300, 1));
    EXPECT_TRUE(Stages(2).empty());
    Inq(94, 0);
    /* Without feature 20 the capture is the feeder's full width. */
    InqWord(85, 2550);
    Prepare(ModelId::CKt170, Request(2, 8, 200, 200, 2550, 3300, 1));
    EXPECT_EQ(Stages(2), (Ids{20}));
    EXPECT_EQ(StageRecord<CImageProcess_Parameter_Scale>(2, 0).dwSrcWidth, 1696u);
    InqWord(85, 2400);
    /* Line art scanned as gray: threshold; halftone: the pattern rule. */
    Prepare(ModelId::CRm140, Request(0, 1, 300, 300, 2400, 3300, 1));
    EXPECT_EQ(Stages(2), (Ids{13}));
    Inq(63, 3);
    SCANPARAMETER h = Request(1, 1, 300, 300, 2400, 3300, 1);
    h.HTPatternNo = 10;
    Prepare(ModelId::CRm140, h);
    EXPECT_EQ(Stages(2), (Ids{15}));
    /* A halftone request scanned as colour (a side-cropping model). */
    h.HTPatternNo = 2;
    Inq(66, 5);
    Prepare(ModelId::CKt200, Request(4, 24, 300, 300, 2400, 3300, 1));
    SCANPARAMETER bw = Request(1, 1, 300, 300, 2400, 3300, 1);
    bw.HTPatternNo = 2;
    CScanner& kt = Make(ModelId::CKt170);
    Prepare(Request(4, 24, 300, 300, 2400, 3300, 1));
    kt.m_SaveScanParameter = bw;
    kt.InitializeBackgroundVariables();
    EXPECT_EQ(Stages(2), (Ids{6, 14}));
    EXPECT_EQ(StageRecord<CImageProcess_Parameter_G8ToHalftone>(2, 1).bTableIndex, 4);
    /* A Kv9 YCC device side for a colour request. */
    kt.m_NewScanParameter.ScanMode = 6;
    kt.m_NewScanParameter.BitsPerPixel = 12;
    kt.m_SaveScanParameter = Request(4, 24, 300, 300, 2400, 3300, 1);
    kt.InitializeBackgroundVariables();
    EXPECT_EQ(Stages(2), (Ids{16, 26}));
    /* CTz230: a gamma stage per side. */
    Inq(38, 6);
    Prepare(ModelId::CTz230, Request(2, 8, 300, 300, 2400, 3300, 4));
    EXPECT_EQ(Stages(2), (Ids{28}));
    EXPECT_EQ(Stages(3), (Ids{28}));
    EXPECT_NE(&StageRecord<CImageProcess_Parameter_SWGamma>(2, 0), &StageRecord<CImageProcess_Parameter_SWGamma>(3, 0));
}

TEST_F(ChainSelection, GammaCurves) {
    uint8_t ramp[256], table[256];
    for (int i = 0; i < 256; ++i) ramp[i] = uint8_t(i);
    struct Case {
        ModelId id;
        uint8_t mode, filter;
        std::vector<std::pair<int, int>> points;
    } const cases[] = {
        {ModelId::CTz110, 2, 1, {{0, 31}, {1, 33}, {50, 152}, {80, 225}, {92, 254}, {93, 255}, {255, 255}}},
        {ModelId::CTz140, 0, 2, {{0, 19}, {20, 85}, {40, 145}, {78, 254}, {79, 255}}},
        {ModelId::Tz120i, 1, 2, {{0, 0}, {1, 3}, {40, 137}, {73, 251}, {74, 255}}},
    };
    for (const Case& c : cases) {
        CScanner& m = Make(c.id);
        std::memcpy(table, ramp, sizeof table);
        SCANPARAMETER p = Request(c.mode, c.mode == 2 ? 8 : 1, 300);
        p.ColorFilter = c.filter;
        m.AdjustSendingGammaTable(table, 1, &p);
        for (const auto& point : c.points) EXPECT_EQ(table[point.first], point.second) << m.Row()->name << point.first;
        /* Colour, filter 0, and the base model leave the table. */
        p.ScanMode = 4;
        std::memcpy(table, ramp, sizeof table);
        m.AdjustSendingGammaTable(table, 1, &p);
        EXPECT_EQ(std::memcmp(table, ramp, 256), 0);
    }
    CScanner& rm = Make(ModelId::CRm140);
    SCANPARAMETER p = Request(2, 8, 300);
    p.ColorFilter = 1;
    std::memcpy(table, ramp, sizeof table);
    rm.AdjustSendingGammaTable(table, 1, &p);
    EXPECT_EQ(std::memcmp(table, ramp, 256), 0);
    /* A table is composed with the curve, not replaced. */
    uint8_t inverse[256];
    for (int i = 0; i < 256; ++i) inverse[i] = uint8_t(255 - i);
    MakeSpecialGamma(inverse, table, 1.0, 31, 0, 105, 0);
    EXPECT_EQ(table[50], 255 - 152);
}

}  // namespace
