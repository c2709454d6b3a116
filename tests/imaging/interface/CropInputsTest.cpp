/* The strip-wise crop-deskew interface turns NIDATA and the scanner's
 * settings into the engines' inputs: each table puts cases on both sides of
 * the boundaries the interface fixes (lengths rounded away from zero in
 * units of 300 dpi, the known background levels below 64 and from 240, the
 * rotation table, the edge-mode bits, the crop and merge bits, the scanner
 * identifier's hexadecimal digits); the expected values are worked by hand. */
#include <gtest/gtest.h>

#include <cstring>

#include "interface/InterfaceCropInputs.h"

using namespace imva;

namespace {

// Baseline that each test copies and then changes in one or two fields. Its values sit away from
// the special cases: level 128 is not a known background, 100 pixels of 24 bits fill exactly 300
// bytes per line, and Rotate 1 deskews with an angle of 0. Changing a value here shifts the
// expected results of every table that leaves that field alone.
NIDATA Record() {
    NIDATA ni{};
    // Exactly eight characters are copied, without a terminating zero.
    memcpy(ni.Model, "2A592E4B", 8);
    ni.InImage.ScanType = 1;
    ni.InImage.ScanMode = 4;
    ni.InImage.BitsPerPixel = 24;
    ni.InImage.Pixel = 100;
    ni.InImage.Line = 50;
    ni.InImage.BytesPerLine = 300;
    ni.InImage.XRes = ni.InImage.YRes = 200;
    ni.InImage.BackgroundColor = 128;
    ni.OutImage.AutoCrop = 0x11;
    ni.OutImage.Rotate = 1;
    return ni;
}

// Angle and deskew flag are derived from the record's own Rotate, so a test must set Rotate before
// calling this. The result is a separate value: after a later change to the record the inputs have
// to be built again, as several tests do.
CdcContParams Inputs(const NIDATA& ni, const CropSettings& set = CropSettings(), int side = 0) {
    int angle = 0, deskew = 0;
    CropRotation(ni.OutImage.Rotate, &angle, &deskew);
    return CropEngineInputs(&ni, set, side, false, 1, angle, deskew);
}

// The expected lengths are value x 300 / resolution with 0.5 added in the direction of the sign,
// then cut toward zero. So 25 at 200 dpi is 37.5 + 0.5 = 38 and -25 is -37.5 - 0.5 = -38, where
// adding 0.5 regardless of sign would give -37.
TEST(CropInputs, LengthsBecomeUnitsOf300DpiRoundedAwayFromZero) {
    struct Case {
        int16_t adj;
        uint16_t edge;
        uint16_t res;
        long extra, fill;
    } cases[] = {
        {-25, 10, 200, -38, 15}, /* -37.5 and 15.0 */
        {25, 9, 200, 38, 14},    /* 37.5; 13.5 + 0.5 */
        {1, 1, 600, 1, 1},       /* 0.5 + 0.5 */
        {-1, 1, 600, -1, 1},     /* -0.5 - 0.5 */
        {2, 3, 700, 1, 1},       /* 0.857 + 0.5; 1.286 + 0.5 */
        {-2, 2, 1000, -1, 1},    /* -0.6 - 0.5 */
        {1, 1, 1300, 0, 0},      /* 0.23 + 0.5 */
        {-1, 1, 1300, 0, 0},     /* -0.23 - 0.5 truncates to 0 */
        {7, 7, 300, 7, 7},
        {7, 7, 0, 0, 0},         /* no resolution: no adjustment */
    };
    for (const Case& c : cases) {
        NIDATA ni = Record();
        // Equal resolutions in both directions let one expected value serve all four borders;
        // unequal ones are tried after the loop.
        ni.InImage.XRes = ni.InImage.YRes = c.res;
        ni.OutImage.AdjCrop.Top = ni.OutImage.AdjCrop.Bottom = c.adj;
        ni.OutImage.AdjCrop.Left = ni.OutImage.AdjCrop.Right = c.adj;
        ni.OutImage.Edge.Top = ni.OutImage.Edge.Bottom = c.edge;
        ni.OutImage.Edge.Left = ni.OutImage.Edge.Right = c.edge;
        const CdcContParams p = Inputs(ni);
        const std::string what = std::to_string(c.adj) + " and " + std::to_string(c.edge) + " at " +
                                 std::to_string(c.res);
        EXPECT_EQ(p.lExtraCrop_Top, c.extra) << what;
        EXPECT_EQ(p.lExtraCrop_Bottom, c.extra) << what;
        EXPECT_EQ(p.lExtraCrop_Left, c.extra) << what;
        EXPECT_EQ(p.lExtraCrop_Right, c.extra) << what;
        EXPECT_EQ(p.lEdgeFill_Top, c.fill) << what;
        EXPECT_EQ(p.lEdgeFill_Left, c.fill) << what;
        EXPECT_EQ(p.lResolutionUnit, 300) << what;
    }
    /* Each border with its own resolution: top and bottom vertical, left and right horizontal. */
    NIDATA ni = Record();
    // At 600 dpi horizontal lengths are halved, at 150 dpi vertical ones are doubled, so swapping
    // the two resolutions would change every expectation below.
    ni.InImage.XRes = 600, ni.InImage.YRes = 150;
    ni.OutImage.AdjCrop.Top = 10, ni.OutImage.AdjCrop.Left = 10;
    ni.OutImage.Edge.Bottom = 5, ni.OutImage.Edge.Right = 5;
    CropSettings set;
    // The extra lengths from the settings are added as they are, not scaled by the resolution: the
    // top gets 3 + 10 x 300 / 150 = 23.
    set.extraTop = 3, set.extraLeft = -4, set.edgeTop = 99;
    CdcContParams p = Inputs(ni, set);
    EXPECT_EQ(p.lExtraCrop_Top, 3 + 20);
    EXPECT_EQ(p.lExtraCrop_Left, -4 + 5);
    EXPECT_EQ(p.lEdgeFill_Bottom, 10);
    EXPECT_EQ(p.lEdgeFill_Right, 3); /* 2.5 + 0.5 */
    EXPECT_EQ(p.lEdgeFill_Top, 0);   /* a margin is given: the settings' edge fill is not used */
    /* No margin at all: the settings' edge fill. */
    ni.OutImage.Edge.Bottom = ni.OutImage.Edge.Right = 0;
    // The record never set the top and left margins, so clearing the other two leaves all four at
    // 0. One nonzero margin is enough to switch off the settings' edge fill for every border.
    p = Inputs(ni, set);
    EXPECT_EQ(p.lEdgeFill_Top, 99);
}

TEST(CropInputs, OnlyLevelsBelow64AndFrom240AreKnownBackgrounds) {
    struct Case {
        uint8_t level;
        int known;
    } cases[] = {{0, 1}, {63, 1}, {64, 0}, {128, 0}, {239, 0}, {240, 1}, {255, 1}};
    for (const Case& c : cases) {
        NIDATA ni = Record();
        ni.InImage.BackgroundColor = c.level;
        const CdcContParams p = Inputs(ni);
        EXPECT_EQ(p.nEnableBGColor, c.known) << int(c.level);
        // An unknown background is passed on as level 0, which is also a valid known level. Only
        // nEnableBGColor tells the two apart.
        EXPECT_EQ(p.nBGColor, c.known ? c.level : 0) << int(c.level);
    }
}

// Codes 6 and 7 give no angle and no deskewing, like 0, yet they also turn off cropping within the
// image. That flag therefore depends on Rotate being 0, not on the deskew flag being 0.
TEST(CropInputs, RotationTable) {
    struct Case {
        uint8_t rotate;
        long angle;
        int deskew, cropWithin;
    } cases[] = {{0, 0, 0, 1},   {1, 0, 1, 0},   {2, 0, 1, 0}, {3, 90, 1, 0},
                 {4, 270, 1, 0}, {5, 180, 1, 0}, {6, 0, 0, 0}, {7, 0, 0, 0}};
    for (const Case& c : cases) {
        NIDATA ni = Record();
        ni.OutImage.Rotate = c.rotate;
        // This is the baseline 0x11 plus bit 0x02, the request to crop within the image.
        ni.OutImage.AutoCrop = 0x13; /* crop within the image: only without rotation */
        CdcContParams p = Inputs(ni);
        EXPECT_EQ(p.lOrientationAngle, c.angle) << int(c.rotate);
        EXPECT_EQ(p.nDoDeskewing, c.deskew) << int(c.rotate);
        EXPECT_EQ(p.nDoCropWithinImage, c.cropWithin) << int(c.rotate);
        EXPECT_EQ(p.nDoDeskewReferFront, 0) << int(c.rotate);
        /* duplex: deskew with reference to the front when deskewing and cropping with it */
        ni.InImage.ScanType = 2;
        p = Inputs(ni);
        EXPECT_EQ(p.nDoDeskewReferFront, c.deskew) << int(c.rotate);
    }
}

// Bit 0x02 without 0x01 selects padding 2 and erosion 1; bit 0x80 or autoTear raises the erosion
// to 5, but only while that mode is in force. Bit 0x04 gives document type 1, or 3 together with
// 0x08, which does nothing alone. detectTaiwanBorder by itself also gives 3, while
// supportTaiwanBorder holds 0x0C down to 1.
TEST(CropInputs, EdgeModes) {
    struct Case {
        uint8_t edge;
        int autoTear, detectBorder, supportBorder;
        int pad, erode, docType;
    } cases[] = {
        {0x00, 0, 0, 0, 1, 0, 0}, {0x01, 0, 0, 0, 1, 0, 0}, {0x02, 0, 0, 0, 2, 1, 0},
        {0x03, 0, 0, 0, 1, 0, 0}, /* automatic and fixed: automatic off */
        {0x82, 0, 0, 0, 2, 5, 0}, {0x80, 0, 0, 0, 1, 0, 0}, {0x02, 1, 0, 0, 2, 5, 0},
        {0x03, 1, 0, 0, 1, 0, 0}, {0x04, 0, 0, 0, 1, 0, 1}, {0x0C, 0, 0, 0, 1, 0, 3},
        {0x08, 0, 0, 0, 1, 0, 0}, {0x06, 0, 0, 0, 2, 1, 1}, {0x00, 0, 1, 0, 1, 0, 3},
        {0x04, 0, 1, 1, 1, 0, 1}, {0x0C, 0, 0, 1, 1, 0, 1}, {0x04, 0, 0, 1, 1, 0, 1}, {0x00, 0, 0, 1, 1, 0, 0},
    };
    for (const Case& c : cases) {
        NIDATA ni = Record();
        ni.OutImage.EdgeCleanup = c.edge;
        CropSettings set;
        set.autoTear = c.autoTear, set.detectTaiwanBorder = c.detectBorder, set.supportTaiwanBorder = c.supportBorder;
        const CdcContParams p = Inputs(ni, set);
        const std::string what = "edge " + std::to_string(c.edge) + " tear " + std::to_string(c.autoTear) +
                                 " border " + std::to_string(c.detectBorder) + "/" + std::to_string(c.supportBorder);
        EXPECT_EQ(p.nDoSetPaddedColor, c.pad) << what;
        EXPECT_EQ(p.nDoErodeDarkBorder, c.erode) << what;
        EXPECT_EQ(p.nDetectDocType, c.docType) << what;
    }
}

// Bit 0x01 turns cropping on. Cropping with reference to the front needs that bit, ScanType 2 and
// a clear bit 0x40, so 0x11 has it in duplex and 0x51 does not. Bit 0x80 marks a document that is
// not aligned at the top.
TEST(CropInputs, CropAndSheetBits) {
    struct Case {
        uint8_t autoCrop, scanType;
        int crop, referFront, a5, notTopAligned;
    } cases[] = {
        {0x11, 1, 1, 0, 1, 0}, {0x11, 2, 1, 1, 1, 0}, {0x51, 2, 1, 0, 1, 0}, {0x10, 2, 0, 0, 1, 0},
        {0x19, 3, 1, 0, 0, 0}, {0x91, 1, 1, 0, 1, 1}, {0x41, 2, 1, 0, 1, 0}, {0x01, 2, 1, 1, 1, 0},
    };
    for (const Case& c : cases) {
        NIDATA ni = Record();
        ni.OutImage.AutoCrop = c.autoCrop;
        ni.InImage.ScanType = c.scanType;
        const CdcContParams p = Inputs(ni);
        const M2sCarrierSheetParams cs = CarrierSheetInputs(p, &ni, CropSettings(), 0, 0);
        const std::string what = "AutoCrop " + std::to_string(c.autoCrop) + " ScanType " + std::to_string(c.scanType);
        EXPECT_EQ(p.nDoCropping, c.crop) << what;
        EXPECT_EQ(p.nDoCropReferFront, c.referFront) << what;
        EXPECT_EQ(cs.nIsA5Sheet, c.a5) << what;
        EXPECT_EQ(cs.nIsNotTopAlignedDoc, c.notTopAligned) << what;
        EXPECT_EQ(cs.nIsDuplex, c.scanType == 2) << what;
    }
    CropSettings set;
    // The setting alone raises the flag: the baseline's 0x11 lacks bit 0x80.
    set.csNotTopAligned = 1;
    NIDATA ni = Record();
    EXPECT_EQ(CarrierSheetInputs(Inputs(ni), &ni, set, 0, 0).nIsNotTopAlignedDoc, 1);
}

// Bits 0x08 and 0x10 count only together with 0x01, so 0x18 sets nothing. Bit 0x40 needs 0x80 to
// suppress the flip, and 0x20 with 0x80 does the same. The 0xF9 row sets nearly all bits in
// simplex and must still yield zeros.
TEST(CropInputs, MergeBitsApplyToDuplexOnly) {
    struct Case {
        uint8_t merge, scanType;
        int side;
        int mergeMode, noRecognize, invert, vertical, frontAngle, rearAngle, noFlip;
    } cases[] = {
        {0x01, 2, 0, 1, 0, 0, 0, 0, 0, 0},   {0x09, 2, 0, 1, 1, 0, 0, 0, 0, 0},  {0x19, 2, 0, 1, 1, 1, 0, 0, 0, 0},
        {0x18, 2, 0, 0, 0, 0, 0, 0, 0, 0},   {0x20, 2, 0, 0, 0, 0, 0, 90, 0, 0}, {0x20, 2, 1, 0, 0, 0, 0, 0, 90, 0},
        {0x80, 2, 0, 0, 0, 0, 1, 0, 0, 0},   {0xC0, 2, 0, 0, 0, 0, 1, 0, 0, 1},  {0xA0, 2, 0, 0, 0, 0, 1, 90, 0, 1},
        {0x40, 2, 0, 0, 0, 0, 0, 0, 0, 0},   {0xF9, 1, 0, 0, 0, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        NIDATA ni = Record();
        ni.InImage.ScanType = c.scanType;
        ni.OutImage.Merge2Side = c.merge;
        // The last argument, 90, is the angle that bit 0x20 hands to one side only: to the front
        // for side 0, to the rear for side 1.
        const M2sCarrierSheetParams cs = CarrierSheetInputs(Inputs(ni), &ni, CropSettings(), c.side, 90);
        const std::string what = "Merge2Side " + std::to_string(c.merge) + " side " + std::to_string(c.side);
        EXPECT_EQ(cs.nIsMergeMode, c.mergeMode) << what;
        EXPECT_EQ(cs.nDisableSideRecognize, c.noRecognize) << what;
        EXPECT_EQ(cs.nDoSideInvert, c.invert) << what;
        EXPECT_EQ(cs.nIsVerticalMerge, c.vertical) << what;
        EXPECT_EQ(cs.nFrontRotateAngle, c.frontAngle) << what;
        EXPECT_EQ(cs.nRearRotateAngle, c.rearAngle) << what;
        EXPECT_EQ(cs.nFrontVerticalNoFlip, c.noFlip) << what;
    }
}

// The first four characters form wPID, the last four wVID, in either letter case. A character that
// is no hexadecimal digit counts as 0 but keeps its place, so "G9/:" reads as 0x0900. The third
// model uses the direct neighbours of the ranges 0-9, A-F and a-f to catch comparisons that are
// off by one.
TEST(CropInputs, ScannerIdentifierFillAndLine) {
    struct Case {
        const char* model;
        uint16_t pid, vid;
    } cases[] = {{"2A592E4B", 0x2A59, 0x2E4B}, {"09af0Fa0", 0x09AF, 0x0FA0}, {"G9/:Z@`g", 0x0900, 0x0000}};
    for (const Case& c : cases) {
        NIDATA ni = Record();
        memcpy(ni.Model, c.model, 8);
        const CdcContParams p = Inputs(ni);
        EXPECT_EQ(p.wPID, c.pid) << c.model;
        EXPECT_EQ(p.wVID, c.vid) << c.model;
    }
    NIDATA ni = Record();
    // Gray and the three colour channels get different levels, so a swapped channel or the wrong
    // source shows up.
    ni.OutImage.Gray.BackgroundColor = 11;
    ni.OutImage.Color.BackgroundColorR = 21, ni.OutImage.Color.BackgroundColorG = 22;
    ni.OutImage.Color.BackgroundColorB = 23;
    CdcContParams p = Inputs(ni);
    EXPECT_EQ(p.byFillR, 21);
    EXPECT_EQ(p.byFillG, 22);
    EXPECT_EQ(p.byFillB, 23);
    EXPECT_EQ(p.lSrcBytesPerLine, 300);
    ni.InImage.BitsPerPixel = 8, ni.InImage.BytesPerLine = 60; /* shorter than the packed line */
    // With 8 bits per pixel the fill comes from the gray level in place of the colour channels.
    p = Inputs(ni);
    EXPECT_EQ(p.byFillR, 11);
    EXPECT_EQ(p.byFillB, 11);
    // The stated 60 bytes cannot hold 100 pixels of one byte, so the packed length of 100 is used.
    EXPECT_EQ(p.lSrcBytesPerLine, 100);
}

}  // namespace
