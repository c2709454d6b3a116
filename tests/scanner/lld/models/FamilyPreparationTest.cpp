/* The preparations of the model families: Rm, Kt120, Kt180Jx4 and its
 * variants, the sectioned-sensor and the side-cropping models. */
#include "ModelFixture.h"
#include "Kt120Models.h"
#include "RmModels.h"
#include "SectionedSensorModels.h"

using namespace ovrlld;
using namespace ovrlld_test;

namespace {

using FamilyPreparation = ModelFixture;

TEST_F(FamilyPreparation, Rm140SnapsResolutionsAndScansBinaryAsGray) {
    Alignments(8);
    // Line art at 200 dpi comes out as an 8-bit gray scan at 300 x 200: XRes moves up and YRes
    // stays. The window of 2550 units is then measured at 300 dpi and rounded up to the alignment
    // of 8, 319 x 8 = 2552.
    const CScanner& m = Prepare(ModelId::CRm140, Request(0, 1, 200, 200, 2550));
    // The unary plus promotes the field to int before gtest binds a reference to it, so a failure
    // prints a byte-sized field as a number and not as a character.
    EXPECT_EQ(+New().XRes, 300);
    EXPECT_EQ(+New().YRes, 200);
    EXPECT_EQ(+New().ScanMode, 2);
    EXPECT_EQ(+New().BitsPerPixel, 8);
    EXPECT_TRUE(m.m_bGrayForBinary);
    EXPECT_TRUE(m.m_bNeedResize);
    EXPECT_EQ(+New().PixelNum, 2552);
    EXPECT_EQ(static_cast<const CRmModel&>(m).m_FrontCut.right, 0u);

    /* Exactly 300 dpi: the width is measured again; a larger count is cut at the right of both sides. */
    SCANPARAMETER g = Request(2, 8, 300, 300, 2551);
    // Set apart from the window on purpose: the window gives 2551, rounded up to 2552, while the
    // request asks for 2540 pixels. The surplus of 12 is what the cuts below must show.
    g.PixelNum = 2540;
    // This replaces the model object, so the reference m from above must not be used from here on.
    const auto& rm = static_cast<const CRmModel&>(Prepare(ModelId::CRm140, g));
    EXPECT_FALSE(rm.m_bNeedResize);
    EXPECT_EQ(+New().PixelNum, 2552);
    EXPECT_EQ(rm.m_FrontCut.right, 12u);
    EXPECT_EQ(rm.m_RearCut.right, 12u);

    /* Above 300 dpi: 600 x 600. */
    Prepare(ModelId::CRm140, Request(4, 24, 400));
    EXPECT_EQ(+New().XRes, 600);
    EXPECT_EQ(+New().YRes, 600);
    /* A YCC request becomes RGB: the list has no YCC feature. */
    Prepare(ModelId::CRm140, Request(6, 12, 300));
    EXPECT_EQ(+New().ScanMode, 4);
}

TEST_F(FamilyPreparation, Rm140SwitchesToTheDeviceJpegModes) {
    Alignments(8);
    // Comes after Alignments, which writes byte 54 as well and would put the 8 back.
    Inq(54, 4);
    Inq(129, 0x08);
    SCANPARAMETER c = Request(4, 24, 300, 300, 2551);
    // Zero background lines go in and the prepared request must hold 1.
    c.byBackgroundLines = 0;
    c.ScanMethod = 1;
    Prepare(ModelId::CRm140, c);
    EXPECT_EQ(+New().ScanMode, 8);
    EXPECT_EQ(+New().BitsPerPixel, 24);
    EXPECT_EQ(+New().CompressionArgument, 128);
    EXPECT_EQ(+New().PixelNum, 2552);
    EXPECT_EQ(+New().byBackgroundLines, 1);
    // The gray request has a device mode of its own, 11, beside 8 for colour. The inquiry bytes
    // set above are still in force, since a new model does not reset them.
    Prepare(ModelId::CRm140, Request(2, 8, 300));
    EXPECT_EQ(+New().ScanMode, 11);
    /* Without the inquiry bit the device scans raster. */
    Inq(129, 0);
    Prepare(ModelId::CRm140, Request(4, 24, 300));
    EXPECT_EQ(+New().ScanMode, 4);
}

TEST_F(FamilyPreparation, Rm120AndRm150) {
    Alignments(8);
    // CRm120 moves both resolutions up together to the next of 200, 300 and 600 and leaves 200 as
    // it is. The CRm140 row stands beside it as the contrast: there 200 becomes 300 across, but
    // the lines stay at 200.
    struct Case {
        ModelId id;
        uint8_t mode;
        uint16_t x, newX, newY;
    } const cases[] = {
        {ModelId::CRm120, 2, 250, 300, 300}, {ModelId::CRm120, 2, 150, 200, 200}, {ModelId::CRm120, 2, 200, 200, 200},
        {ModelId::CRm120, 2, 500, 600, 600}, {ModelId::CRm140, 2, 200, 300, 200},
    };
    for (const Case& c : cases) {
        Prepare(c.id, Request(c.mode, 8, c.x));
        EXPECT_EQ(+New().XRes, c.newX) << c.x;
        EXPECT_EQ(+New().YRes, c.newY) << c.x;
    }
    /* CRm120 rounds one unit beyond an exact multiple. */
    SCANPARAMETER exact = Request(2, 8, 250, 250, 2400);
    Prepare(ModelId::CRm120, exact);
    // 2400 is already 300 x 8, and the count still goes on to 301 x 8 = 2408.
    EXPECT_EQ(+New().PixelNum, 2408);
    /* CRm150: the colour ceiling of the inquiry data; the width difference at the left. */
    InqWord(44, 300);
    InqWord(46, 300);
    InqWord(40, 600);
    InqWord(42, 600);
    // The colour words at 44 and 46 hold 300 and the other pair 600, so a fall to 300 shows that a
    // colour request reads the colour pair.
    const CScanner& m = Prepare(ModelId::CRm150, Request(4, 24, 600));
    EXPECT_EQ(+New().XRes, 300);
    EXPECT_TRUE(m.m_bNeedResize);
    SCANPARAMETER left = Request(2, 8, 300, 300, 2551);
    // The measured count is 2552 again, so 12 pixels are surplus as with CRm140, but here they
    // must appear at the left of both sides and not at the right.
    left.PixelNum = 2540;
    const auto& rm150 = static_cast<const CRmModel&>(Prepare(ModelId::CRm150, left));
    EXPECT_EQ(rm150.m_FrontCut.left, 12u);
    EXPECT_EQ(rm150.m_RearCut.left, 12u);
    EXPECT_EQ(rm150.m_FrontCut.right, 0u);
}

/* CRm150's ceiling holds for every mode, the ones it does not snap (5 and
 * above) too: colour requests take the colour words, all others the gray
 * ones; either resolution above its ceiling brings both down to theirs. */
TEST_F(FamilyPreparation, Rm150CeilingHoldsForEveryScanMode) {
    Alignments(8);
    // The four words differ from one another, so reading the wrong pair, or swapping the two
    // directions, changes an expected number.
    InqWord(40, 200);
    InqWord(42, 250);
    InqWord(44, 300);
    InqWord(46, 350);
    // Two rows exceed the ceiling in one direction only. Mode 12 at 250 x 200 is over in x alone,
    // yet y becomes 250 too, which is a rise from 200. Mode 5 at exactly 200 x 250 is not over, so
    // equality sets no resize, and 150 x 150 passes through unchanged.
    struct Case {
        uint8_t mode, bits;
        uint16_t x, y, newX, newY;
        bool resize;
    } const cases[] = {
        {4, 24, 600, 600, 300, 350, true}, {2, 8, 600, 600, 200, 250, true}, {0, 1, 600, 600, 200, 250, true},
        {5, 24, 600, 600, 200, 250, true}, {6, 12, 600, 600, 200, 250, true}, {8, 24, 600, 600, 200, 250, true},
        {11, 8, 200, 300, 200, 250, true}, {12, 24, 250, 200, 200, 250, true}, {5, 24, 200, 250, 200, 250, false},
        {7, 24, 150, 150, 150, 150, false},
    };
    for (const Case& c : cases) {
        const CScanner& m = Prepare(ModelId::CRm150, Request(c.mode, c.bits, c.x, c.y));
        EXPECT_EQ(+New().XRes, c.newX) << int(c.mode) << " at " << c.x << " x " << c.y;
        EXPECT_EQ(+New().YRes, c.newY) << int(c.mode) << " at " << c.x << " x " << c.y;
        EXPECT_EQ(m.m_bNeedResize, c.resize) << int(c.mode) << " at " << c.x << " x " << c.y;
    }
}

TEST_F(FamilyPreparation, Kt120LinesUpTheRearSide) {
    Alignments(8);
    const CScanner& m = Prepare(ModelId::CKt120, Request(2, 8, 250, 250, 2400));
    EXPECT_EQ(+New().XRes, 300);
    EXPECT_TRUE(m.m_bNeedResize);
    // As with CRm120, an exact multiple gains one unit: 2400 becomes 2408.
    EXPECT_EQ(+New().PixelNum, 2408);

    SCANPARAMETER odd = Request(2, 8, 300, 300, 2400);
    // One pixel past the multiple: the count is still 2408, and the 2408 - 2401 = 7 surplus pixels
    // are cut at the right of both sides.
    odd.PixelNum = 2401;
    const auto& k = static_cast<const CKt120&>(Prepare(ModelId::CKt120, odd));
    EXPECT_EQ(+New().PixelNum, 2408);
    EXPECT_EQ(k.m_FrontCut.right, 7u);
    EXPECT_EQ(k.m_RearCut.right, 7u);

    const auto& art = static_cast<const CKt120&>(Prepare(ModelId::CKt120, Request(0, 1, 300, 300, 2400)));
    EXPECT_EQ(+New().PixelNum, 2408);
    // The request asks for 2400 pixels and 2408 are scanned, so the cut is a whole unit of 8.
    EXPECT_EQ(art.m_FrontCut.right, 8u);

    /* A request wider than the recomputed count is scaled instead of cut by a wrapped count. */
    SCANPARAMETER wide = Request(0, 1, 300, 300, 2400);
    // 2416 exceeds the 2408 that the window gives. An unsigned 2408 - 2416 would wrap to a huge
    // cut, so the case must end in a resize with a small cut.
    wide.PixelNum = 2416;
    const auto& scaled = static_cast<const CKt120&>(Prepare(ModelId::CKt120, wide));
    EXPECT_TRUE(scaled.m_bNeedResize);
    EXPECT_LT(scaled.m_FrontCut.right, 8u);

    Prepare(ModelId::Vb110, Request(2, 8, 300));
    EXPECT_EQ(+New().XRes, 200);

    /* Out-of-range NVM edges clear the copy: the top cut is |-0.5| x 300. */
    CScanner& d = Make(ModelId::CKt120);
    // The data has to be set between Make and the one-argument Prepare. The form that takes an id
    // would build a new model without it.
    NVMDATA nvm = {};
    nvm.LeadingEdgeADFRearPage = 2000;
    d.SetNvmData(&nvm);
    const auto& duplex = static_cast<const CKt120&>(Prepare(Request(2, 8, 300, 300, 2400, 3300, 4)));
    EXPECT_EQ(duplex.m_NvmData.LeadingEdgeADFRearPage, 0);
    EXPECT_EQ(duplex.m_FrontCut.top, 150u);
    EXPECT_EQ(duplex.m_RearCut.top, 150u);
    // The window is 3300 units of 1/300 inch and the top cut is 150 lines at 300 dpi, so both add
    // up without conversion.
    EXPECT_EQ(duplex.m_dwScanLength, 3300u + 150);

    /* A negative side difference shifts front left and rear right. */
    CScanner& s = Make(ModelId::CKt120);
    nvm = {};
    nvm.SideEdgeADFRearPage = -40;
    s.SetNvmData(&nvm);
    const auto& shift = static_cast<const CKt120&>(Prepare(Request(2, 8, 300, 300, 2400, 3300, 4)));
    // The stored -40 becomes a difference of 40, and at 300 dpi that is 20 pixels, half the
    // number. The width grows by the same 20, from 2400 to 2420, to leave room for the shift.
    EXPECT_EQ(shift.m_nRearSideEdgeDiff, 40);
    EXPECT_EQ(shift.m_FrontCut.left, 20u);
    // Compared modulo 8, so a whole alignment unit more or less does not matter: 20 for the shift
    // and 4 for the realignment leave a remainder of 0.
    EXPECT_EQ(shift.m_RearCut.right % 8, (20u + 4u) % 8);  // 2420 realigned to 2424
    EXPECT_EQ(+New().Width, 2420);
}

TEST_F(FamilyPreparation, Kt160HScans600DpiGrayAsColourWithALineDifference) {
    Alignments(8);
    const auto& m = static_cast<const CKt120&>(Prepare(ModelId::CKt160H, Request(2, 8, 600, 600, 2400, 3300, 4)));
    EXPECT_EQ(+New().ScanMode, 4);
    EXPECT_EQ(m.m_dwColorLineDifference, 12u);
    EXPECT_EQ(m.m_nRearLeadingEdgeDiff, 0);
    const uint32_t top = m.m_FrontCut.top;
    // The top cut is counted in lines at 600 dpi and is halved to 1/300 inch before it joins the
    // length. The line difference of 12 is added as it stands.
    EXPECT_EQ(m.m_dwScanLength, 3300u + top * 300 / 600 + 12);
    /* A gray duplex scan through filter 1 moves the rear leading edge by 24. */
    SCANPARAMETER r = Request(2, 8, 200, 200, 2400, 3300, 4);
    // The filter must be set before Prepare. The first request of this test had none and kept the
    // rear leading edge difference at 0.
    r.ColorFilter = 1;
    const auto& g = static_cast<const CKt120&>(Prepare(ModelId::CKt160H, r));
    EXPECT_EQ(g.m_nRearLeadingEdgeDiff, 24);
    /* CKt220U never shifts sideways. */
    CScanner& u = Make(ModelId::CKt220U);
    NVMDATA nvm = {};
    // A large side difference, so that a shift would be plain to see in the front cut if the model
    // applied one.
    nvm.SideEdgeADFRearPage = 500;
    u.SetNvmData(&nvm);
    const auto& kt220 = static_cast<const CKt120&>(Prepare(Request(2, 8, 300, 300, 2400, 3300, 4)));
    EXPECT_EQ(kt220.m_nRearSideEdgeDiff, 0);
    EXPECT_EQ(kt220.m_FrontCut.left, 0u);
}

TEST_F(FamilyPreparation, Kt180Jx4FamilyForm) {
    Alignments(8);
    Inq(57, 8);
    // The two resolutions differ in the request, 75 x 300, but the scan uses one value for both,
    // 100 x 100.
    const CScanner& low = Prepare(ModelId::CKt180Jx4, Request(0, 1, 75, 300));
    EXPECT_EQ(+New().XRes, 100);
    EXPECT_EQ(+New().YRes, 100);
    EXPECT_EQ(+New().ScanMode, 2);
    EXPECT_TRUE(low.m_bNeedResize);

    // 2550 units at 100 dpi are 850 pixels, and this family rounds down, to 848. A request for 840
    // has the 8 surplus pixels cut. 850 is more than was scanned and is resized, and 848 also
    // comes out marked for a resize, with no cut.
    struct Case {
        uint16_t pixels;
        bool resize;
        uint32_t cut;
    } const cases[] = {{850, true, 0}, {840, false, 8}, {848, true, 0}};
    for (const Case& c : cases) {
        SCANPARAMETER r = Request(0, 1, 100, 100, 2550);
        r.PixelNum = c.pixels;
        const CScanner& m = Prepare(ModelId::CKt180Jx4, r);
        EXPECT_EQ(+New().PixelNum, 848);
        EXPECT_EQ(m.m_bNeedResize, c.resize) << c.pixels;
        EXPECT_EQ(m.m_dwCutRightPixels, c.cut) << c.pixels;
    }
    // YRes falls from 600 to 75 with XRes. Gray at 50 dpi is raised to 75, whereas mode 5 below
    // keeps 50.
    Prepare(ModelId::CKt180Jx4, Request(2, 8, 50, 600));
    EXPECT_EQ(+New().XRes, 75);
    EXPECT_EQ(+New().YRes, 75);
    Prepare(ModelId::CKt180Jx4, Request(5, 8, 50));
    EXPECT_EQ(+New().XRes, 50);

    // In mode 12 the background line count comes out even and not zero: 0 becomes 2 and 3 becomes
    // 4.
    SCANPARAMETER y = Request(12, 16, 300);
    Prepare(ModelId::CKt180Jx4, y);
    EXPECT_EQ(+New().byBackgroundLines, 2);
    y.byBackgroundLines = 3;
    Prepare(ModelId::CKt180Jx4, y);
    EXPECT_EQ(+New().byBackgroundLines, 4);

    Inq(91, 0x80);
    InqWord(87, 3000);
    // The inquiry word holds 3000 and the request is 5000 long. The scan length stays at 5000, so
    // the word does not shorten it.
    const CScanner& nocap = Prepare(ModelId::CKt180Jx4, Request(2, 8, 600, 600, 2550, 5000, 1));
    EXPECT_EQ(nocap.m_dwScanLength, 5000u);
}

TEST_F(FamilyPreparation, Kt180Jx4Variants) {
    Alignments(8);
    // The same mode 5 request at 50 dpi that CKt180Jx4 leaves alone is raised to 75 by this
    // variant.
    Prepare(ModelId::CKt180Jx4MPlus, Request(5, 8, 50));
    EXPECT_EQ(+New().XRes, 75);
    const CScanner& c300 = Prepare(ModelId::CKt150_600WITH300, Request(4, 24, 600));
    EXPECT_EQ(+New().XRes, 300);
    EXPECT_TRUE(c300.m_bNeedResize);
    SCANPARAMETER ht = Request(1, 1, 400);
    // The pattern number must go back to 0 once halftone is scanned as gray.
    ht.HTPatternNo = 4;
    Prepare(ModelId::CKt150_600WITH300, ht);
    EXPECT_EQ(+New().ScanMode, 2);
    EXPECT_EQ(+New().HTPatternNo, 0);
    // The fall to 300 concerns a 600 dpi width. With 300 across, 600 lines per inch are kept.
    Prepare(ModelId::CKt150_600WITH300, Request(4, 24, 300, 600));
    EXPECT_EQ(+New().YRes, 600);

    Inq(38, 6);
    Prepare(ModelId::CTz200, Request(4, 24, 1200));
    EXPECT_EQ(+New().XRes, 600);
    Prepare(ModelId::CTz200, Request(0, 1, 300));
    EXPECT_EQ(+New().ScanMode, 2);
    EXPECT_EQ(+New().XRes, 300);
    Inq(39, 0x20);
    InqWord(40, 300);
    InqWord(42, 300);
    InqWord(44, 600);
    InqWord(46, 600);
    // With 300 in the first pair of words and 600 in the second, gray on CTz200 stays at 600,
    // while line art on CTz230 goes to 300 with a resize.
    Prepare(ModelId::CTz200, Request(2, 8, 600));
    EXPECT_EQ(+New().XRes, 600);
    const CScanner& art = Prepare(ModelId::CTz230, Request(0, 1, 600));
    EXPECT_EQ(+New().XRes, 300);
    EXPECT_TRUE(art.m_bNeedResize);
    /* CWq140E keeps the base form: the count rounded up. */
    Prepare(ModelId::CWq140E, Request(0, 1, 50, 50, 2551));
    // The 50 dpi request is measured at 75 dpi. 2551 x 75 / 300 is 637 in whole numbers, so 640 is
    // the smallest count that satisfies both checks.
    EXPECT_EQ(New().PixelNum % 8, 0);
    EXPECT_GE(+New().PixelNum, 2551 * 75 / 300);
}

TEST_F(FamilyPreparation, SectionedSensorScansTheWholeLine) {
    Alignments(8);
    // The request has a window of 2550, but the scan takes the line from its left edge in full:
    // 4096 pixels. At 300 dpi a pixel is one unit of 1/300 inch, so Width has the same number.
    const auto& c = static_cast<const CSectionedSensorModel&>(Prepare(ModelId::CKt230, Request(4, 24, 300, 150)));
    EXPECT_EQ(+New().YRes, 150);
    EXPECT_FALSE(c.m_bNeedResize);
    EXPECT_EQ(+New().Left, 0);
    EXPECT_EQ(+New().PixelNum, 4096);
    EXPECT_EQ(+New().Width, 4096);
    const auto& hi = static_cast<const CSectionedSensorModel&>(Prepare(ModelId::CKt230, Request(4, 24, 400)));
    EXPECT_EQ(+New().XRes, 600);
    EXPECT_TRUE(hi.m_bNeedResize);
    EXPECT_EQ(+New().PixelNum, 8064);
    // Width stays in 1/300 inch: 8064 pixels at 600 dpi are 8064 x 300 / 600 = 4032.
    EXPECT_EQ(+New().Width, 4032);
    Prepare(ModelId::CKt230, Request(4, 24, 200));
    EXPECT_EQ(+New().XRes, 300);
    /* A YCC request turns to RGB after the full-width step and keeps its window. */
    Prepare(ModelId::CKt230, Request(6, 12, 300));
    EXPECT_EQ(+New().ScanMode, 4);
    EXPECT_EQ(+New().PixelNum, 2550);

    // This byte stays set for the rest of the test. The three flags are checked together because
    // the configuration below overrides one of them, the section order.
    Inq(102, 0x85);
    const auto& f = static_cast<const CSectionedSensorModel&>(Prepare(ModelId::CKt230, Request(2, 8, 300)));
    EXPECT_TRUE(f.m_bCisReverseFlatbed);
    EXPECT_FALSE(f.m_bCisReorderSection);
    EXPECT_TRUE(f.m_bCisCutSection);
    Config("Kt230CISReorderSection 1\n");
    EXPECT_TRUE(static_cast<const CSectionedSensorModel&>(Prepare(ModelId::CKt230, Request(2, 8, 300)))
                    .m_bCisReorderSection);
    // When the key appears twice, the last line counts.
    Config("Kt230CISReorderSection 1\nKt230CISReorderSection 0\n");
    EXPECT_FALSE(static_cast<const CSectionedSensorModel&>(Prepare(ModelId::CKt230, Request(2, 8, 300)))
                     .m_bCisReorderSection);

    CScanner& edge = Make(ModelId::CKt230);
    NVMDATA nvm = {};
    // 700 is out of range, so the model's copy is cleared to 0 and no shift follows.
    nvm.SideEdgeADFFrontPage = 700;
    edge.SetNvmData(&nvm);
    const auto& cleared =
        static_cast<const CSectionedSensorModel&>(Prepare(Request(2, 8, 300, 300, 2550, 3300, 1)));
    EXPECT_EQ(cleared.m_NvmData.SideEdgeADFFrontPage, 0);
    EXPECT_EQ(cleared.m_nSideShiftFront, 0);
    CScanner& neg = Make(ModelId::CKt230);
    // Half of -35 is -17.5, and the fraction is dropped towards zero, which gives -17 and not -18.
    nvm.SideEdgeADFFrontPage = -35;
    neg.SetNvmData(&nvm);
    EXPECT_EQ(static_cast<const CSectionedSensorModel&>(Prepare(Request(2, 8, 300, 300, 2550, 3300, 1)))
                  .m_nSideShiftFront,
              -17);
    // On CWq120 the front follows the same halving, 60 to 30, but the rear shift stays 0 although
    // its edge is given as 120.
    CScanner& wq = Make(ModelId::CWq120);
    nvm.SideEdgeADFFrontPage = 60;
    nvm.SideEdgeADFRearPage = 120;
    wq.SetNvmData(&nvm);
    const auto& w = static_cast<const CSectionedSensorModel&>(Prepare(Request(2, 8, 300, 300, 2550, 3300, 4)));
    EXPECT_EQ(w.m_nSideShiftFront, 30);
    EXPECT_EQ(w.m_nSideShiftRear, 0);
}

}  // namespace
