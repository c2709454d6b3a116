/* The side-cropping models: colour transfer types, side shifts and
 * padding, the duplex top cut, and their page and background chains. */
#include "ModelFixture.h"

using namespace ovrlld;
using namespace ovrlld_test;

namespace {

class SideCrop : public ModelFixture {
protected:
    // The cast is unchecked, so the current model must be one of the side-cropping ones. It is
    // looked up anew at each call and therefore follows the latest Make.
    const CSideCropModel& Crop() const { return static_cast<const CSideCropModel&>(*model_); }
};

TEST_F(SideCrop, LineArtScannedAsFullWidthColour) {
    Alignments(8);
    // Byte 57 is the line unit used below and is written after Alignments, which would set it to
    // 8.
    Inq(57, 4);
    SCANPARAMETER r = Request(0, 1, 200, 200, 2400);
    // Full-width scanning resets Left to 0, so this margin has to come back as a cut at the left.
    r.Left = 60;
    Prepare(ModelId::CKt130PLUS, r);
    EXPECT_EQ(+New().ScanMode, 4);
    EXPECT_EQ(+New().XRes, 300);
    EXPECT_EQ(+New().YRes, 300);
    EXPECT_EQ(+New().HTPatternNo, 0);
    EXPECT_TRUE(Crop().m_bNeedResize);
    EXPECT_EQ(Crop().Types().ColorInputDataType_Current, 3);
    EXPECT_EQ(+New().Width, 2580);
    EXPECT_EQ(+New().Left, 0);
    EXPECT_EQ(+New().PixelNum, 2580);
    /* Margins 60 and 2580 - 60 - 2400 = 120 at 300 dpi, shifted by 33 x 300 / 600 = 16. */
    EXPECT_EQ(Crop().m_nCutPixels[0], 76);
    // The shift moves the window without changing its size: 60 + 16 = 76 at the left, 120 - 16 =
    // 104 at the right, and 2580 - 76 - 104 = 2400 pixels remain.
    EXPECT_EQ(Crop().m_nCutPixels[1], 104);
    EXPECT_EQ(Crop().m_nCutPixels[2], 76);
    /* 3300 lines, one more for the colour transfer, up to the line unit 4. */
    EXPECT_EQ(Crop().m_dwScanLines, 3304u);
    // 3300 + 1 = 3301 lines are rounded up to 3304, and the 3 lines of rounding are the extra
    // ones.
    EXPECT_EQ(Crop().m_dwExtraLines, 3u);

    // With this filter line art is scanned as gray at the width of the request, not as full-width
    // colour.
    r.ColorFilter = 2;
    Prepare(ModelId::CKt130PLUS, r);
    EXPECT_EQ(+New().ScanMode, 2);
    EXPECT_EQ(+New().PixelNum, 2400);
}

TEST_F(SideCrop, TransferTypesFromTheConfiguration) {
    SCANPARAMETER wide = Request(4, 24, 300);
    // More pixels than the line of 2580 holds, so the scan is limited to the line and a resize
    // makes up the difference.
    wide.PixelNum = 3000;
    Prepare(ModelId::CKt130PLUS, wide);
    EXPECT_EQ(+New().PixelNum, 2580);
    EXPECT_TRUE(Crop().m_bNeedResize);
    EXPECT_EQ(Crop().Types().ColorInputDataType_300DPI, 0);
    EXPECT_EQ(Crop().Types().ColorInputDataType_600DPI, 0);

    // One number governs both resolutions. Here each of them ends in mode 12 with 16 bits, but the
    // 300 dpi scan keeps its window of 2550 while the 600 dpi scan takes the full line, 2 x 2580 =
    // 5160.
    Config("BrakkColorTransferType 1284\n");
    Prepare(ModelId::CKt130PLUS, Request(4, 24, 300));
    EXPECT_EQ(+New().ScanMode, 12);
    EXPECT_EQ(+New().BitsPerPixel, 16);
    EXPECT_EQ(+New().PixelNum, 2550);
    Prepare(ModelId::CKt130PLUS, Request(4, 24, 600));
    EXPECT_EQ(+New().ScanMode, 12);
    EXPECT_EQ(+New().PixelNum, 5160);
    Config("BrakkColorTransferType 256\n");
    // The same setting gives type 3 at 300 dpi and type 1 at 600 dpi, so the current type depends
    // on the resolution that was prepared last.
    Prepare(ModelId::CKt130PLUS, Request(4, 24, 300));
    EXPECT_EQ(Crop().Types().ColorInputDataType_Current, 3);
    Prepare(ModelId::CKt130PLUS, Request(4, 24, 600));
    EXPECT_EQ(Crop().Types().ColorInputDataType_Current, 1);
    /* The class statics are shared by the heirs of CKt130PLUS only. */
    Prepare(ModelId::CTz140, Request(4, 24, 600));
    // Still the 1 left by the last CKt130PLUS request: preparing CTz140 wrote to the slot of its
    // own design.
    EXPECT_EQ(CSideCropModel::TypesOf(CSideCropModel::Design::Kt130).ColorInputDataType_Current, 1);
    /* CKt210 never sets a type. */
    Prepare(ModelId::CKt210, Request(4, 24, 600));
    EXPECT_EQ(Crop().Types().ColorInputDataType_Current, 0);
}

TEST_F(SideCrop, DuplexTopCutFromTheLeadingEdges) {
    // The edge is in 1/600 inch with its sign reversed: -150 gives 0.25 inch, and 0.25 x 300 = 75
    // lines. The opposite sign cuts the same number of lines. 1801 is out of range and counts as
    // 0.
    struct Case {
        int16_t rear;
        double cutTop;
        uint32_t lines;
    } const cases[] = {{-150, 0.25, 75}, {150, -0.25, 75}, {1801, 0.0, 0}};
    for (const Case& c : cases) {
        // A new model for each case, so that no NVM data is carried over.
        CScanner& m = Make(ModelId::CKt130PLUS);
        NVMDATA nvm = {};
        nvm.LeadingEdgeADFRearPage = c.rear;
        m.SetNvmData(&nvm);
        Prepare(Request(2, 8, 300, 300, 2550, 3300, 4));
        EXPECT_DOUBLE_EQ(Crop().m_fCutTop, c.cutTop) << c.rear;
        EXPECT_EQ(Crop().m_dwCutTopLines, c.lines) << c.rear;
        EXPECT_EQ(Crop().m_dwScanLength, 3300u + c.lines) << c.rear;
    }
}

TEST_F(SideCrop, ShiftThatDoesNotFitKeepsTheWindow) {
    /* Cuts of 10 and 0: a shift of 16 does not fit; 40 and 30 move to 56 and 14. */
    struct Case {
        uint16_t left, width;
        int32_t l, r;
    } const cases[] = {{10, 2570, 10, 0}, {40, 2510, 56, 14}};
    // The right margin is what the line of 2580 leaves: 2580 - 10 - 2570 = 0, and 2580 - 40 - 2510
    // = 30. A shift of 16 would take the first below zero, so it is dropped whole and not
    // shortened.
    for (const Case& c : cases) {
        SCANPARAMETER r = Request(4, 24, 300, 300, c.width);
        r.Left = c.left;
        Prepare(ModelId::CKt130PLUS, r);
        EXPECT_EQ(Crop().m_nCutPixels[0], c.l);
        EXPECT_EQ(Crop().m_nCutPixels[1], c.r);
    }
}

TEST_F(SideCrop, ResolutionsOfTheVariants) {
    // The scan method matters for CKt140PLUS: 150 dpi gives 300 x 200 with method 1 and 300 x 300
    // with method 0. For CQuellBrakk, 300 x 600 / 450 = 400 matches the expected lines, while the
    // same ratio would take 500 to 666 and the result is 600.
    struct Case {
        ModelId id;
        uint8_t mode;
        uint16_t x, y, method;
        uint16_t newX, newY;
    } const cases[] = {
        {ModelId::CPyh110, 2, 150, 150, 0, 300, 200},  {ModelId::CPyh110, 2, 250, 250, 0, 300, 300},
        {ModelId::CKt140PLUS, 2, 150, 150, 1, 300, 200}, {ModelId::CKt140PLUS, 2, 150, 150, 0, 300, 300},
        {ModelId::CQuellBrakk, 2, 450, 300, 0, 600, 400}, {ModelId::CQuellBrakk, 2, 450, 500, 0, 600, 600},
        {ModelId::CKt200, 2, 150, 150, 1, 300, 200},   {ModelId::CKt200, 4, 150, 150, 0, 300, 150},
        {ModelId::CKt210, 4, 600, 600, 0, 600, 600},
    };
    for (const Case& c : cases) {
        const CScanner& m = Prepare(c.id, Request(c.mode, c.mode == 2 ? 8 : 24, c.x, c.y, 2550, 3300, uint8_t(c.method)));
        EXPECT_EQ(+New().XRes, c.newX) << m.Row()->name << " " << c.x;
        EXPECT_EQ(+New().YRes, c.newY) << m.Row()->name << " " << c.x;
    }
    // The resolution stays at 600, as the table shows, and a resize is needed all the same.
    EXPECT_TRUE(Prepare(ModelId::CKt210, Request(4, 24, 600)).m_bNeedResize);
    /* CKt200 scans line art as gray whatever the filter. */
    Prepare(ModelId::CKt200, Request(0, 1, 300));
    EXPECT_EQ(+New().ScanMode, 2);
}

TEST_F(SideCrop, Kt210FamilyKeepsGrayAtItsOwnResolutions) {
    /* Gray at 300 or 600 dpi stays as asked (window not measured again);
     * other resolutions move to 300 or 600 with a resize; line art and
     * halftone become gray and are measured again. The request leaves a
     * margin of 150 units, so that measuring again shows as a right cut. */
    const struct {
        uint8_t mode, bits;
        uint16_t x;
        uint16_t newX;
        bool resize;
        uint16_t pixels;
        int32_t rightCut;
    } cases[] = {
        {2, 8, 300, 300, false, 2400, 0},  {2, 8, 600, 600, false, 4800, 0}, {2, 8, 299, 300, true, 2550, 0},
        {2, 8, 301, 600, true, 5100, 0},   {2, 8, 599, 600, true, 5100, 0},  {2, 8, 601, 600, true, 5100, 0},
        {0, 1, 300, 300, false, 2550, 150}, {1, 1, 600, 600, false, 5100, 300},
    };
    // An alignment of 1 keeps rounding out of the counts; with 8, 2550 would become 2552 and blur
    // the cut.
    Alignments(1);
    for (const ModelId id : {ModelId::CKt210, ModelId::CTz160nw, ModelId::CTz170}) {
        for (const auto& c : cases) {
            SCANPARAMETER r = Request(c.mode, c.bits, c.x, c.x, 2550);
            // The request asks for 2400 of the 2550 units. Where the window is measured again
            // without a resize, the difference appears at the right: 150 pixels at 300 dpi, 5100 -
            // 4800 = 300 at 600 dpi.
            r.PixelNum = uint16_t(2400u * c.x / 300);
            const CScanner& m = Prepare(id, r);
            const std::string what = std::string(m.Row()->name) + " mode " + std::to_string(c.mode) + " at " +
                                     std::to_string(c.x);
            EXPECT_EQ(+New().ScanMode, 2) << what;
            EXPECT_EQ(+New().BitsPerPixel, 8) << what;
            EXPECT_EQ(+New().XRes, c.newX) << what;
            EXPECT_EQ(+New().YRes, c.newX) << what;
            EXPECT_EQ(m.m_bNeedResize, c.resize) << what;
            EXPECT_EQ(+New().PixelNum, c.pixels) << what;
            EXPECT_EQ(Crop().m_nCutPixels[1], c.rightCut) << what;
        }
    }
}

TEST_F(SideCrop, YccDuplexChainsUnpackEachSide) {
    Config("BrakkColorTransferType 5\n");
    Inq(95, 0);
    SCANPARAMETER r = Request(4, 24, 300, 300, 2550, 3300, 4);
    r.Left = 0;
    CScanner& m = Make(ModelId::CKt130PLUS);
    Prepare(r);
    // The test changes members of the prepared model. The object itself is not const, only the
    // accessor's view of it.
    auto& crop = const_cast<CSideCropModel&>(Crop());
    /* The chain from chosen cuts: front 10/20, rear 30/40, no top cut. */
    crop.m_nCutPixels[0] = 10;
    crop.m_nCutPixels[1] = 20;
    crop.m_nCutPixels[2] = 30;
    crop.m_nCutPixels[3] = 40;
    crop.m_dwCutTopLines = 0;
    // The chains are built from the members as they stand now, so this call must follow every
    // change to the cuts.
    m.InitializeImageVariables();
    EXPECT_EQ(Stages(0), (std::vector<uint32_t>{31, 29, 23}));
    EXPECT_EQ(Stages(1), (std::vector<uint32_t>{31, 29, 23}));
    const auto& front = StageRecord<CImageProcess_Parameter_BrakkCisPack>(0, 0);
    // The cuts come off a line of 2580: 2580 - 10 - 20 = 2550 for the front and 2580 - 30 - 40 =
    // 2510 for the rear. The front is also reversed, the rear is not.
    EXPECT_EQ(front.dwPixels, 2550u);
    EXPECT_EQ(front.dwPixelSize, 1u);
    EXPECT_EQ(front.blReverse, 1);
    const auto& rear = StageRecord<CImageProcess_Parameter_BrakkCisPack>(1, 0);
    EXPECT_EQ(rear.dwLeft, 30u);
    EXPECT_EQ(rear.dwPixels, 2510u);
    EXPECT_EQ(rear.blReverse, 0);
    // The unpacking stage has already removed the side cuts, so the conversion after it must work
    // on 2510 pixels.
    EXPECT_EQ(StageRecord<CImageProcess_Parameter_YCCToC24>(1, 1).Pixel, 2510u);
    EXPECT_EQ(StageRecord<CImageProcess_Parameter_LineDifference>(0, 2).dwSkipLines[0], 1u);

    /* A gray request: true gray from the Y rows. */
    crop.m_SaveScanParameter.ScanMode = 2;
    crop.m_SaveScanParameter.BitsPerPixel = 8;
    m.InitializeImageVariables();
    EXPECT_EQ(Stages(0), (std::vector<uint32_t>{31, 30}));
    EXPECT_EQ(StageRecord<CImageProcess_Parameter_YCC422ToTrueGray>(1, 1).Pixel, 2510u);
}

TEST_F(SideCrop, CutsPaddingAndTheRearCompletion) {
    CScanner& m = Make(ModelId::CKt130PLUS);
    SCANPARAMETER gray = Request(2, 8, 300, 300, 2550, 3300, 4);
    gray.ColorFilter = 2;  // scanned as gray, not as colour
    Prepare(gray);
    auto& crop = const_cast<CSideCropModel&>(Crop());
    // The sign chooses the side whose top cut is delayed: the front when it is negative, the rear
    // when it is zero. The 6 lines, 0.02 x 300, keep a cut stage in both chains.
    crop.m_fCutTop = -0.02;
    crop.m_dwCutTopLines = 6;
    m.InitializeImageVariables();
    EXPECT_EQ(StageRecord<CImageProcess_Parameter_CutImage>(0, 0).blDelayCutTop, 1);
    EXPECT_EQ(StageRecord<CImageProcess_Parameter_CutImage>(1, 0).blDelayCutTop, 0);
    crop.m_fCutTop = 0.0;
    m.InitializeImageVariables();
    EXPECT_EQ(StageRecord<CImageProcess_Parameter_CutImage>(0, 0).blDelayCutTop, 0);
    EXPECT_EQ(StageRecord<CImageProcess_Parameter_CutImage>(1, 0).blDelayCutTop, 1);

    /* Padding on colour: 6 bytes left on 1000 pixels. */
    crop.m_dwCutTopLines = 0;
    crop.m_NewScanParameter.ScanMode = 4;
    crop.m_NewScanParameter.BitsPerPixel = 24;
    crop.m_NewScanParameter.PixelNum = 1000;
    // With the saved request equal to the scan, neither a resize nor a colour conversion adds a
    // stage.
    crop.m_SaveScanParameter = crop.m_NewScanParameter;
    crop.m_nPaddingBytes[0] = 6;
    std::memset(crop.m_nCutPixels, 0, sizeof crop.m_nCutPixels);
    CSideCropModel::TypesOf(CSideCropModel::Design::Kt130).ColorInputDataType_Current = 1;
    m.InitializeImageVariables();
    EXPECT_EQ(Stages(0), (std::vector<uint32_t>{23, 34}));
    // The padding stage counts in bytes: 1000 pixels of 3 bytes are 3000.
    EXPECT_EQ(StageRecord<CImageProcess_Parameter_LeftRightPadding>(0, 1).dwSourceBytesPerLine, 3000u);
    /* A front-only stage in a duplex scan: the rear gets No Processing. */
    crop.m_NewScanParameter.ScanMode = 2;
    crop.m_NewScanParameter.BitsPerPixel = 8;
    crop.m_SaveScanParameter = crop.m_NewScanParameter;
    // As gray the front loses stage 23 and keeps the padding. The rear has neither cut nor
    // padding, but a duplex scan still needs a chain for it.
    m.InitializeImageVariables();
    EXPECT_EQ(Stages(0), (std::vector<uint32_t>{34}));
    EXPECT_EQ(Stages(1), (std::vector<uint32_t>{kStageNoProcessing}));
    // With this method there is no rear side, so its chain is empty and has no placeholder stage.
    crop.m_NewScanParameter.ScanMethod = 1;
    m.InitializeImageVariables();
    EXPECT_TRUE(Stages(1).empty());
}

TEST_F(SideCrop, BackgroundChainsPackFirst) {
    Config("BrakkColorTransferType 3\n");
    Prepare(ModelId::CKt130PLUS, Request(4, 24, 300, 300, 2550, 3300, 1));
    auto& crop = const_cast<CSideCropModel&>(Crop());
    crop.m_nCutPixels[0] = 100;
    crop.m_nCutPixels[1] = 80;
    // Rebuilds the background chains from the cuts just set: 2580 - 100 - 80 = 2400 pixels.
    crop.InitializeBackgroundVariables();
    // Must stop the test on failure, because the next line reads the first element.
    ASSERT_FALSE(Stages(2).empty());
    EXPECT_EQ(Stages(2)[0], uint32_t(kStageBrakkCisPack));
    EXPECT_EQ(StageRecord<CImageProcess_Parameter_BrakkCisPack>(2, 0).dwPixels, 2400u);

    Config("BrakkColorTransferType 5\n");
    // Scan method 5 delivers the rear side. Its background is still chain 2, but it is unpacked
    // without reversal, like the rear page chain above.
    SCANPARAMETER rear = Request(4, 24, 300, 300, 2400, 3300, 5);
    Prepare(ModelId::CTz140, rear);
    // The chain begins with the same unpacking and conversion as the page chain for this transfer
    // type and ends in stage 26 where the page has 23.
    EXPECT_EQ(Stages(2), (std::vector<uint32_t>{31, 29, 26}));
    EXPECT_EQ(StageRecord<CImageProcess_Parameter_BrakkCisPack>(2, 0).blReverse, 0);
    EXPECT_EQ(StageRecord<CImageProcess_Parameter_YCCToC24>(2, 1).Pixel, 2400u);
}

}  // namespace
