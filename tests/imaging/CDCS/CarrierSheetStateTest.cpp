/* The carrier-sheet engine's module state, its resets and the refusals of
 * its entries, driven directly. */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "CDC/CDCCommon.h"
#include "CDC/CDCCropDeskewCont.h"
#include "CDCS/CDCSCarrierSheet.h"
#include "CDCS/CDCSInfoSettings.h"
#include "CDCS/CDCSMergeTwoSides.h"
#include "CDCS/CDCSReadData.h"
#include "core/ImvaLifecycle.h"
#include "core/ImvaMemory.h"
#include "TempDir.h"
#include "ScanGenerator.h"

namespace {

// Drives the carrier-sheet engine without the library's exports and checks what its calls leave
// behind in shared module state. Most tests render a Card page, let Step settle its geometry in a
// first call and then fetch pixels through a reader set up by Read; the reader depends on the size
// the step stored. Because that state outlives a call, tests run the step again before a further
// read, or reset the module where an earlier page would disturb them. Result variables often start
// with odd values, so that an expected zero or an untouched value proves something. Images handed
// out by the readers are released with FreeMemoryBlock.
scangen::PageSpec Card(double angle, int channels = 3) {
    scangen::PageSpec s;
    s.dpi = 200;
    s.channels = channels;
    s.angle = angle;
    s.docWidth = 5.0;
    s.docHeight = 7.0;
    s.scanWidth = 6.6;
    s.scanHeight = 8.6;
    s.centreX = 3.3;
    s.centreY = 4.3;
    return s;
}

/* A carrier-sheet step on a whole page, as the library's interface fills it. */
imva::M2sCarrierSheetParams Step(const scangen::Page& page) {
    // Zeroing first leaves every option not named below switched off, among them duplex, merge
    // mode, infrared and the background switch. Tests change single fields of the returned copy.
    imva::M2sCarrierSheetParams p{};
    imva::CdcContParams& c = p.cdc;
    c.nDoInternalSettings = 1;
    c.nAdaptiveMode = 1;
    c.nIsFirstDoc = 1;
    c.nDoCropping = c.nDoDeskewing = 1;
    c.nDoSetPaddedColor = 1;
    c.nIsPageMode = 1;
    c.nDoUseBackgroundChr = 1;
    c.lSrcBitsPerPixel = 8 * page.channels;
    // Gray pages go with channel order 0 and colour pages with 1. The readers' source order in
    // Read has to follow the same rule.
    c.lSrcChannelSeq = page.channels == 1 ? 0 : 1;
    c.lSrcWidth = page.width;
    c.lSrcHeight = page.height;
    c.lSrcBytesPerLine = page.stride;
    c.lXResolution = c.lYResolution = 200;
    c.lResolutionUnit = 300;
    // The fill is white, which is why the fixed-size test expects 255 around the side.
    c.byFillR = c.byFillG = c.byFillB = 255;
    p.nIsA5Sheet = 1;
    return p;
}

imva::CdcReadParams Read(const scangen::Page& page, long dstSequence) {
    // nDoFixedSizeCrop stays 0 here, so the width and height variables passed to the reader are
    // pure outputs. A test that sets it must fill them with the wanted size first.
    imva::CdcReadParams q{};
    // The source fields describe the same page as Step does, so a step and the read after it agree
    // on the layout.
    q.lSrcBitsPerPixel = 8 * page.channels;
    q.lSrcChannelSeq = page.channels == 1 ? 0 : 1;
    q.lDstChannelSeq = dstSequence;
    q.lSrcWidth = page.width;
    q.lSrcHeight = page.height;
    q.lSrcBytesPerLine = page.stride;
    q.lXResolution = q.lYResolution = 200;
    return q;
}

// The first argument chooses between storing (1) and asking (0), where the second is ignored:
// after 63 is stored, asking with 5 still gives 63. Values above 63 are not cut down to their low
// bits but give 0: 100 would leave 36 if masked. The mask is already 0 when -1 is tried, so that
// line shows only the answer.
TEST(CarrierSheetState, TheTypeMaskKeepsSixBits) {
    EXPECT_EQ(imva::m2sSetCarrierSheetType(1, 63), 63);
    EXPECT_EQ(imva::m2sSetCarrierSheetType(0, 5), 63);
    EXPECT_EQ(imva::m2sSetCarrierSheetType(1, 64), 0);
    EXPECT_EQ(imva::m2sSetCarrierSheetType(1, 7), 7);
    EXPECT_EQ(imva::m2sSetCarrierSheetType(1, 100), 0);
    EXPECT_EQ(imva::m2sSetCarrierSheetType(-1, 9), 0);
}

// Angles are brought into one turn and rounded to the nearest quarter, with halves going up. So 45
// gives 90, 315 rounds to 360 and gives 0, and -800 becomes 280 and gives 270.
TEST(CarrierSheetState, AnglesComeToQuarterTurns) {
    const long in[] = {0, 44, 45, 135, 315, -45, -800, 405, 270};
    const int out[] = {0, 0, 90, 180, 0, 0, 270, 90, 270};
    for (size_t i = 0; i < sizeof in / sizeof in[0]; ++i) EXPECT_EQ(imva::cdcsNormaliseAngle(in[i]), out[i]) << in[i];
}

TEST(CarrierSheetState, ASideIsStoredCopiedOutAndFreed) {
    // The stored stride of 8 pixels is wider than the 5 used, so the copy back has to drop 3
    // pixels of padding per line.
    const int w = 5, h = 3, stride = 8;
    std::vector<uint8_t> src(size_t(h) * w * 3), ir(size_t(h) * w);
    // Colour bytes run from 0 to 44 and infrared bytes from 200 to 214, so a mix-up of the two
    // planes or of two lines would show.
    for (size_t i = 0; i < src.size(); ++i) src[i] = uint8_t(i);
    for (size_t i = 0; i < ir.size(); ++i) ir[i] = uint8_t(200 + i);
    std::vector<uint8_t*> lines;
    for (int y = 0; y < h; ++y) lines.push_back(src.data() + size_t(y) * w * 3);
    imva::CDCSImage side{};
    ASSERT_EQ(imva::cdcsSetCSImage_2D(&side, lines.data(), 3, w, h, stride * 3, ir.data(), w), 1);
    EXPECT_EQ(side.nIsReady, 1);
    // Both planes live in one buffer, the infrared one directly behind the colour lines at 3 * 8 *
    // 3 = 72 bytes. The plane pointers are views into pbyBuffer and must not be freed by
    // themselves.
    EXPECT_EQ(side.pbyImage, side.pbyBuffer);
    EXPECT_EQ(side.pbyIRImage, side.pbyBuffer + h * stride * 3);
    imva::CDCSInfo info{};
    // The sample count for copying out comes from the info record, not from the side, so it must
    // be set before the call.
    info.nSamplesPerPixel = 3;
    std::vector<uint8_t> out(size_t(h) * w * 3), irOut(size_t(h) * w);
    ASSERT_EQ(imva::cdcsGetCSImage(out.data(), w * 3, irOut.data(), w, &info, &side), 1);
    EXPECT_EQ(out, src);
    EXPECT_EQ(irOut, ir);
    /* a shorter destination line takes what fits */
    std::vector<uint8_t> narrow(size_t(h) * 4, 0);
    ASSERT_EQ(imva::cdcsGetCSImage(narrow.data(), 4, nullptr, 0, &info, &side), 1);
    // With 4 bytes per destination line, the second line starts at byte 4 and must match the
    // source's second line at byte 15. A copy that ran on would have put the rest of line one
    // there.
    EXPECT_EQ(0, memcmp(narrow.data() + 4, src.data() + w * 3, 4));
    /* a failed store empties the record */
    EXPECT_EQ(imva::cdcsSetCSImage_2D(&side, lines.data(), 3, w, 0, stride * 3, nullptr, 0), -102);
    EXPECT_EQ(side.nIsReady, 0);
    EXPECT_EQ(side.pbyBuffer, nullptr);
    // An infrared pointer with a zero infrared stride is refused, as is a zero image stride in the
    // next call. After these failures the record holds nothing to copy out, which gives -2 as
    // well.
    EXPECT_EQ(imva::cdcsSetCSImage_2D(&side, lines.data(), 3, w, h, stride * 3, ir.data(), 0), -2);
    EXPECT_EQ(imva::cdcsSetCSImage_2D(&side, lines.data(), 3, w, h, 0, nullptr, 0), -2);
    EXPECT_EQ(imva::cdcsGetCSImage(out.data(), w * 3, nullptr, 0, &info, &side), -2);
    // Storing without infrared must clear that plane's pointer and stride, so that nobody takes
    // them for a valid plane.
    ASSERT_EQ(imva::cdcsSetCSImage_2D(&side, lines.data(), 3, w, h, w * 3, nullptr, 0), 1);
    EXPECT_EQ(side.pbyIRImage, nullptr);
    EXPECT_EQ(side.nIRBytesPerLine, 0);
    imva::cdcsFreeCSImage(&side);
    // Freeing an emptied record again, or a null one, has to be harmless, since cleanup may reach
    // the same side more than once.
    imva::cdcsFreeCSImage(&side);
    imva::cdcsFreeCSImage(nullptr);
    EXPECT_EQ(side.nWidth, 0);
}

TEST(CarrierSheetState, TheBackgroundOfOneSideIsCopied) {
    imva::cdcSetRearSide(1);
    imva::CDC_BACKGROUND_INFO* bg = imva::cdcGetBgInfo();
    // Index 0 holds the front's background and index 1 the rear's. Two different levels make a
    // swapped index visible.
    bg->nDoGetBackground[0] = 1, bg->backgroundVal[0] = 40;
    bg->nDoGetBackground[1] = 1, bg->backgroundVal[1] = 200;
    imva::CDCSInfo info{};
    imva::cdcsGetCSParameters(1, &info);
    EXPECT_EQ(info.nRearBgDetected, 1);
    EXPECT_EQ(info.nRearBgLevel, 200);
    // The front level is still the 0 from the initialisation, so the call for the rear wrote
    // nothing to the front's field.
    EXPECT_EQ(info.nFrontBgLevel, 0);
    imva::cdcsGetCSParameters(0, &info);
    EXPECT_EQ(info.nFrontBgLevel, 40);
    // The side selection is module state and would carry over into later tests.
    imva::cdcSetRearSide(0);
}

/* The reset clears the page, the captured sides and the crop-deskew modes,
 * from the reset call and from the library's initialisation and termination;
 * the type mask and the stored size stay. */
TEST(CarrierSheetState, ResetsClearThePageButKeepTheMask) {
    const scangen::Page page = scangen::Render(Card(1.5));
    // Starting at 1 makes the 0 checked below proof that the step wrote its status.
    long status = 1;
    imva::CdcContResult r;
    ASSERT_EQ(imva::m2sCarrierSheet(Step(page), page.pixels.data(), &r, &status), 0);
    ASSERT_EQ(status, 0);
    long w = 0, h = 0;
    imva::m2sGetCSDstSize(&w, &h);
    EXPECT_GT(w, 0);
    // Pass 0 uses the reset call, pass 1 initialises the library, and pass 2 initialises and then
    // terminates it.
    for (int how = 0; how < 3; ++how) {
        // State is made dirty again in each pass, because the pass before has just cleared it. 21
        // is a mask value that neither a default of 0 nor a full mask of 63 could imitate.
        imva::m2sSetCarrierSheetType(1, 21);
        imva::CDCSState.IsCarrierSheet = 17;
        std::vector<uint8_t> px(12, 1);
        uint8_t* line = px.data();
        // The rear gets a real buffer, so the reset has an allocation to release and not just a
        // flag to clear.
        ASSERT_EQ(imva::cdcsSetCSImage_2D(&imva::CDCSRear, &line, 3, 4, 1, 12, nullptr, 0), 1);
        imva::CDCSLayout.nWidth = 9;
        imva::cdcSetWholeImageMode(1);
        imva::cdcSetSwitchBackgroundMode(1);
        if (how == 0) {
            imva::m2sResetM2S();
        } else {
            imva::InitializeLibEx2("test", nullptr, 0, nullptr, nullptr);
            if (how == 2) imva::TerminateLib();
        }
        EXPECT_EQ(imva::m2sIsCarrierSheet(), 0) << how;
        EXPECT_EQ(imva::CDCSRear.nIsReady, 0) << how;
        EXPECT_EQ(imva::CDCSRear.pbyBuffer, nullptr) << how;
        EXPECT_EQ(imva::CDCSLayout.nWidth, 0) << how;
        EXPECT_EQ(imva::cdcGetWholeImageMode(), 0) << how;
        EXPECT_EQ(imva::cdcGetSwitchBackgroundMode(), 0) << how;
        // Called with 0 first, this only reads the mask.
        EXPECT_EQ(imva::m2sSetCarrierSheetType(0, 0), 21) << how;
        EXPECT_EQ(imva::cdcGetRecordSet(), 0) << how;
        long w2 = 0, h2 = 0;
        imva::m2sGetCSDstSize(&w2, &h2);
        // The size still comes from the single step ahead of the loop, so it has to survive all
        // three passes.
        EXPECT_EQ(w2, w) << how;
        // In pass 1 termination waits until after the checks. Done earlier, it could clear the
        // state itself and hide an initialisation that did not.
        if (how == 1) imva::TerminateLib();
    }
}

TEST(CarrierSheetState, TheStepRefusesBadInputAndLeavesNoSize) {
    const scangen::Page page = scangen::Render(Card(1.0));
    struct Case {
        const char* name;
        // The lambdas capture nothing and so convert to plain function pointers, which lets each
        // table row carry its own change to otherwise valid parameters.
        void (*change)(imva::M2sCarrierSheetParams&);
        long result, status;
    } cases[] = {
        {"channel order 6", [](imva::M2sCarrierSheetParams& p) { p.cdc.lSrcChannelSeq = 6; }, -4002, -1006},
        {"16 bits a pixel", [](imva::M2sCarrierSheetParams& p) { p.cdc.lSrcBitsPerPixel = 16; }, -4002, -1006},
        {"no width", [](imva::M2sCarrierSheetParams& p) { p.cdc.lSrcWidth = 0; }, -4003, -1007},
        {"short lines", [](imva::M2sCarrierSheetParams& p) { p.cdc.lSrcBytesPerLine = 10; }, -4003, -1007},
        {"infrared without lines", [](imva::M2sCarrierSheetParams& p) { p.cdc.lIRBytesPerLine = 100; }, -4003, -1007},
        {"resolution 49", [](imva::M2sCarrierSheetParams& p) { p.cdc.lXResolution = 49; }, -4002, -1006},
        {"no resolution unit", [](imva::M2sCarrierSheetParams& p) { p.cdc.lResolutionUnit = 0; }, -4003, -1007},
        {"merge mode on one side", [](imva::M2sCarrierSheetParams& p) { p.nIsMergeMode = 1, p.nIsDuplex = 0; }, -4003,
         -1007},
    };
    for (const Case& c : cases) {
        imva::M2sCarrierSheetParams p = Step(page);
        c.change(p);
        // The mode, the result width and the size variables are set to non-zero values in each
        // round. Reading 0 afterwards shows that a refused step clears them and does not just
        // return early.
        imva::cdcSetWholeImageMode(1);
        long status = 0;
        imva::CdcContResult r;
        r.dstWidth = 7;
        EXPECT_EQ(imva::m2sCarrierSheet(p, page.pixels.data(), &r, &status), c.result) << c.name;
        EXPECT_EQ(status, c.status) << c.name;
        EXPECT_EQ(r.dstWidth, 0) << c.name;
        long w = 1, h = 1;
        imva::m2sGetCSDstSize(&w, &h);
        EXPECT_EQ(w, 0) << c.name;
        EXPECT_EQ(imva::cdcGetWholeImageMode(), 0) << c.name;
        EXPECT_EQ(imva::cdcGetRecordSet(), 0) << c.name;
    }
    /* the contiguous form refuses a missing strip before the step, which
     * keeps the size of the last step */
    long status = 0;
    imva::CdcContResult r;
    ASSERT_EQ(imva::m2sCarrierSheet(Step(page), page.pixels.data(), &r, &status), 0);
    // A missing strip is caught earlier than the cases above and has a status of its own, -1013.
    // The size still matching r.dstWidth shows that the step did not run.
    EXPECT_EQ(imva::m2sCarrierSheet(Step(page), nullptr, &r, &status), -4003);
    EXPECT_EQ(status, -1013);
    long w = 0, h = 0;
    imva::m2sGetCSDstSize(&w, &h);
    EXPECT_EQ(w, r.dstWidth);
    EXPECT_GT(w, 0);
    // The line-array form refuses missing lines too, and the null status pointer shows that the
    // status is optional on this path.
    EXPECT_EQ(imva::m2sCarrierSheet_2D(Step(page), nullptr, &r, nullptr), -4003);
}

TEST(CarrierSheetState, TheReaderRefusesBadInput) {
    const scangen::Page page = scangen::Render(Card(-2.0));
    uint8_t* out = nullptr;
    long type = 0, w = 0, h = 0, status = 0;
    imva::m2sResetM2S();
    /* a step that failed stored no size */
    imva::M2sCarrierSheetParams bad = Step(page);
    // The failed step stores a size of 0, so the read that follows has no page to work on and
    // answers -4000 with status -1015.
    bad.cdc.lSrcWidth = 0;
    imva::CdcContResult r;
    imva::m2sCarrierSheet(bad, page.pixels.data(), &r, &status);
    EXPECT_EQ(imva::m2sCSReadImage(Read(page, 1), page.pixels.data(), nullptr, &out, nullptr, &type, &w, &h, &status),
              -4000);
    EXPECT_EQ(status, -1015);
    EXPECT_EQ(out, nullptr);
    ASSERT_EQ(imva::m2sCarrierSheet(Step(page), page.pixels.data(), &r, &status), 0);
    struct Case {
        const char* name;
        void (*change)(imva::CdcReadParams&);
        long result, status;
    } cases[] = {
        {"output channel order 6", [](imva::CdcReadParams& q) { q.lDstChannelSeq = 6; }, -4002,
         -1006},
        {"16 bits a pixel", [](imva::CdcReadParams& q) { q.lSrcBitsPerPixel = 16; }, -4002, -1006},
        {"short lines", [](imva::CdcReadParams& q) { q.lSrcBytesPerLine = 3; }, -4003, -1007},
        {"fixed size without a size", [](imva::CdcReadParams& q) { q.nDoFixedSizeCrop = 1; }, -4003, -1007},
    };
    for (const Case& c : cases) {
        imva::CdcReadParams q = Read(page, 1);
        c.change(q);
        // The fixed-size case needs these zeros: they are then the wanted size, and the reader has
        // to refuse them.
        w = h = 0;
        uint8_t* o = nullptr;
        EXPECT_EQ(imva::m2sCSReadImage(q, page.pixels.data(), nullptr, &o, nullptr, &type, &w, &h, &status), c.result)
            << c.name;
        EXPECT_EQ(status, c.status) << c.name;
        EXPECT_EQ(o, nullptr) << c.name;
        // Running the step again gives the next case a settled page, whatever the refused read did
        // to the state.
        ASSERT_EQ(imva::m2sCarrierSheet(Step(page), page.pixels.data(), &r, &status), 0);
    }
    /* an empty source reads nothing and keeps the page */
    imva::CdcReadParams empty = Read(page, 1);
    empty.lSrcHeight = 0;
    // The two forms differ on an empty source. The line-array form succeeds with zero lines and
    // even a null array, while the contiguous form below refuses the same parameters with -1013.
    EXPECT_EQ(imva::m2sCSReadImage_2D(empty, nullptr, nullptr, &out, nullptr, &type, &w, &h, &status), 0);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(w, 0);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(imva::m2sCSReadImage(empty, page.pixels.data(), nullptr, &out, nullptr, &type, &w, &h, &status), -4003);
    EXPECT_EQ(status, -1013);
    // With lines to read, a null array is refused again, here without a status pointer.
    EXPECT_EQ(imva::m2sCSReadImage_2D(Read(page, 1), nullptr, nullptr, &out, nullptr, &type, &w, &h, nullptr), -4003);
    /* no merged image was captured: the merged read fails */
    EXPECT_EQ(imva::m2sCSReadMergedImage(&out, 24, 1, nullptr, 0, &w, &h, &status), -4000);
    EXPECT_EQ(status, -1007);
    EXPECT_EQ(out, nullptr);
}

/* A caller's size wider and taller than the side gives the side centred at
 * the top and the fill around it; a narrower and lower one the centre
 * columns of the top rows. The side itself is read without a size. */
TEST(CarrierSheetState, AFixedSizeLaysTheSideOutCentredAtTheTop) {
    const scangen::Page page = scangen::Render(Card(2.0, 1));
    long status = 0, type = 0;
    imva::CdcContResult r;
    ASSERT_EQ(imva::m2sCarrierSheet(Step(page), page.pixels.data(), &r, &status), 0);
    uint8_t* natural = nullptr;
    long W = 0, H = 0;
    // The side's own size is not known beforehand. This read supplies W and H and also the pixels
    // the fixed-size outputs are compared with.
    ASSERT_EQ(imva::m2sCSReadImage(Read(page, 0), page.pixels.data(), nullptr, &natural, nullptr, &type, &W, &H,
                                   &status),
              0);
    ASSERT_GT(W, 20);
    // The odd difference of 11 tests the rounding of the centring: a wider output has 5 fill
    // columns on the left and 6 on the right.
    for (long dw : {11L, -11L}) {
        // Each read is given a step of its own; the read of the natural side came after the
        // previous one.
        ASSERT_EQ(imva::m2sCarrierSheet(Step(page), page.pixels.data(), &r, &status), 0);
        imva::CdcReadParams q = Read(page, 0);
        q.nDoFixedSizeCrop = 1;
        // Here w and h go in as the wanted size. The asserts after the call check that they come
        // back unchanged.
        long w = W + dw, h = H + dw;
        uint8_t* out = nullptr;
        ASSERT_EQ(imva::m2sCSReadImage(q, page.pixels.data(), nullptr, &out, nullptr, &type, &w, &h, &status), 0);
        ASSERT_EQ(w, W + dw);
        ASSERT_EQ(h, H + dw);
        // Only one of the two offsets is non-zero. For 11, left is 5 and output column 5 shows
        // side column 0; for -11, from is 5 and output column 0 shows side column 5.
        const long left = dw > 0 ? dw / 2 : 0, from = dw > 0 ? 0 : -dw / 2;
        for (long y = 0; y < h; ++y)
            for (long x = 0; x < w; ++x) {
                const long sx = x - left + from;
                const uint8_t expected =
                    y < H && sx >= 0 && sx < W && (dw < 0 || (x >= left && x < left + W)) ? natural[y * W + sx] : 255;
                ASSERT_EQ(out[y * w + x], expected) << dw << " at " << x << "," << y;
            }
        // The reader allocates the output and the caller has to release it, once per round.
        imva::FreeMemoryBlock(out);
    }
    imva::FreeMemoryBlock(natural);
}

/* With the document's own paper as the pad, a fixed size larger than the
 * side pads the margin with that paper roughened by -6..+6 and clamped to
 * a byte. The page is lightened so that its paper reads 250 or more and the
 * roughening runs past 255:
 * every margin sample stays within 6 of the paper and some reach 255. */
TEST(CarrierSheetState, APaperPadNearWhiteClampsItsNoiseAt255) {
    scangen::Page page = scangen::Render(Card(2.0, 1));
    for (uint8_t& v : page.pixels) v = uint8_t(std::min(int(v) + 12, 255)); /* paper at 250 and above */
    long status = 0, type = 0;
    imva::CdcContResult r;
    imva::M2sCarrierSheetParams p = Step(page);
    // Mode 2 takes the pad from the document's paper, where Step's mode 1 uses the given fill
    // colour.
    p.cdc.nDoSetPaddedColor = 2;
    ASSERT_EQ(imva::m2sCarrierSheet(p, page.pixels.data(), &r, &status), 0);
    uint8_t* natural = nullptr;
    long W = 0, H = 0;
    // This read serves only to learn W and H, so its image is released at once. The step is then
    // repeated for the read that counts.
    ASSERT_EQ(imva::m2sCSReadImage(Read(page, 0), page.pixels.data(), nullptr, &natural, nullptr, &type, &W, &H,
                                   &status),
              0);
    imva::FreeMemoryBlock(natural);
    ASSERT_GT(W, 20);
    ASSERT_EQ(imva::m2sCarrierSheet(p, page.pixels.data(), &r, &status), 0);
    imva::CdcReadParams q = Read(page, 0);
    q.nDoFixedSizeCrop = 1;
    // 40 extra columns put 20 on each side, which is where the limits 20 and 20 + W in the margin
    // test come from. The 40 extra rows all lie below the side.
    long w = W + 40, h = H + 40;
    uint8_t* out = nullptr;
    ASSERT_EQ(imva::m2sCSReadImage(q, page.pixels.data(), nullptr, &out, nullptr, &type, &w, &h, &status), 0);
    ASSERT_EQ(w, W + 40);
    int lo = 255, top = 0;
    for (long y = 0; y < h; ++y)
        for (long x = 0; x < w; ++x)
            if (y >= H || x < 20 || x >= 20 + W) {
                // Only margin samples are looked at, so neither the document nor its background
                // can affect the two results.
                lo = std::min(lo, int(out[y * w + x]));
                top += out[y * w + x] == 255;
            }
    imva::FreeMemoryBlock(out);
    // The lowest allowed value is 250 - 6 = 244. A sum past 255 that wrapped round would land near
    // 0 and fail here, while the count of 255s shows that the upper limit was reached.
    EXPECT_GE(lo, 244);
    EXPECT_GT(top, 0);
}

/* With none of crop, deskew and background switch the side is passed
 * through: the source size, no request, and the reader copies the page in
 * the output's channel order. */
TEST(CarrierSheetState, ASideWithoutWorkIsCopiedThrough) {
    const scangen::Page page = scangen::Render(Card(3.0));
    imva::M2sCarrierSheetParams p = Step(page);
    // Step never sets the background switch, so clearing these two flags leaves the engine nothing
    // to do.
    p.cdc.nDoCropping = p.cdc.nDoDeskewing = 0;
    long status = 1;
    imva::CdcContResult r;
    ASSERT_EQ(imva::m2sCarrierSheet(p, page.pixels.data(), &r, &status), 0);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(r.dstWidth, page.width);
    EXPECT_EQ(r.dstHeight, page.height);
    EXPECT_EQ(r.requestLines, 0);
    uint8_t* out = nullptr;
    long type = 0, w = 0, h = 0;
    // The output asks for channel order 3 where the source has order 1, so even a side that is
    // only copied needs its channels rearranged.
    ASSERT_EQ(imva::m2sCSReadImage(Read(page, 3), page.pixels.data(), nullptr, &out, nullptr, &type, &w, &h, &status),
              0);
    ASSERT_EQ(w, page.width);
    ASSERT_EQ(h, page.height);
    for (size_t i = 0; i < size_t(w) * h; ++i) {
        // First and third channels change places. The flat index has no stride in it, so it counts
        // on page lines without padding.
        ASSERT_EQ(out[3 * i], page.pixels[3 * i + 2]) << i;
        ASSERT_EQ(out[3 * i + 2], page.pixels[3 * i]) << i;
    }
    imva::FreeMemoryBlock(out);
}

/* A gray side passed through takes the fill colour's gray as its pad,
 * 0.299 R + 0.587 G + 0.114 B rounded half up: a fixed size larger than
 * the side shows it in the margin. Sums just under and over a half. */
TEST(CarrierSheetState, AGraySidesPadIsTheFillsRoundedGray) {
    const scangen::Page page = scangen::Render(Card(3.0, 1));
    struct Case {
        uint8_t r, g, b, gray;
    } cases[] = {
        {2, 90, 255, 82},  /* 82.498 */
        {9, 20, 255, 44},  /* 43.501 */
        {0, 45, 255, 55},  /* 55.485 */
        {255, 255, 255, 255},
    };
    for (const Case& c : cases) {
        imva::M2sCarrierSheetParams p = Step(page);
        // Without work the side keeps the page's size, which is why the wanted size below can be
        // worked out from the page alone.
        p.cdc.nDoCropping = p.cdc.nDoDeskewing = 0;
        p.cdc.byFillR = c.r, p.cdc.byFillG = c.g, p.cdc.byFillB = c.b;
        long status = 0, type = 0;
        imva::CdcContResult r;
        ASSERT_EQ(imva::m2sCarrierSheet(p, page.pixels.data(), &r, &status), 0);
        imva::CdcReadParams q = Read(page, 0);
        q.nDoFixedSizeCrop = 1;
        // Ten extra columns leave 5 on each side and four extra rows lie at the bottom. The first
        // sample is thus in the left margin and the last in the bottom right corner, both outside
        // the side.
        long w = page.width + 10, h = page.height + 4;
        uint8_t* out = nullptr;
        ASSERT_EQ(imva::m2sCSReadImage(q, page.pixels.data(), nullptr, &out, nullptr, &type, &w, &h, &status), 0);
        ASSERT_EQ(w, page.width + 10);
        // The casts to int make a failure print numbers, since bytes would be printed as
        // characters.
        EXPECT_EQ(int(out[0]), int(c.gray)) << int(c.gray);
        EXPECT_EQ(int(out[size_t(h - 1) * w + size_t(w - 1)]), int(c.gray)) << int(c.gray);
        imva::FreeMemoryBlock(out);
    }
}

TEST(CarrierSheetState, TheEngineRefusesWrongSettings) {
    const scangen::Page page = scangen::Render(Card(1.0));
    std::vector<uint8_t*> lines;
    // The entry takes an array of writable line pointers, hence the const_cast on the page's
    // pixels.
    for (int y = 0; y < page.height; ++y) lines.push_back(const_cast<uint8_t*>(page.pixels.data()) + y * page.stride);
    imva::CSParam cs{};
    imva::CDC_CROP_SETTINGS cp{};
    cp.nCDCFlags = 0x13;
    cp.lResolutionUnit = 300;
    cp.nIsFirstDoc = 1;
    imva::CDC_BORDER_SETTINGS side{};
    // Relative to the base flags 0x13, the third row adds 0x400 for the merge and the last one a
    // further 0x80 for information only. A merge needs duplex, and even with duplex it cannot go
    // with information only.
    struct Case {
        const char* name;
        long flags, duplex, xRes;
        int result;
    } cases[] = {{"49 dpi", 0x13, 0, 49, -4},           {"50 dpi", 0x13, 0, 50, 1},
                 {"merge without duplex", 0x413, 0, 200, -2}, {"merge and information only", 0x493, 1, 200, -4}};
    for (const Case& c : cases) {
        cp.nCDCFlags = c.flags;
        cs.nIsDuplex = c.duplex;
        // The odd starting values make sure that the zeros expected after a refusal were written
        // by the engine.
        long has = 7, w = 0, h = 0, req = 9;
        const int r = imva::ImvaCarrierSheet_2D(&cs, &cp, &side, lines.data(), page.width, page.height, page.stride, 8,
                                                3, 1, c.xRes, 200, nullptr, 0, &has, nullptr, nullptr, &req, nullptr,
                                                nullptr, &w, &h);
        if (c.result == 1) {
            // For the accepted case, result 1 in the table only means that the settings pass. The
            // page was rendered at 200 dpi but is declared as 50 across, so the exact answer is
            // left open.
            EXPECT_NE(r, -4) << c.name;
            EXPECT_EQ(has, 1) << c.name;
        } else {
            EXPECT_EQ(r, c.result) << c.name;
            EXPECT_EQ(has, 0) << c.name;
            EXPECT_EQ(w, 0) << c.name;
        }
        // The request is checked only after a refusal, because an accepted page may ask for
        // further lines.
        if (c.result != 1) EXPECT_EQ(req, 0) << c.name;
        EXPECT_EQ(imva::cdcGetRecordSet(), 0) << c.name;
    }
}

/* The contiguous forms: a side without work is copied through; a bottom
 * image without lines is dropped; a missing image is refused. */
TEST(CarrierSheetState, TheContiguousFormsCopyASideThrough) {
    const scangen::Page page = scangen::Render(Card(1.0, 1));
    imva::CSParam cs{};
    // The flags stay 0, so neither cropping nor deskewing is asked for and the side passes
    // through.
    imva::CDC_CROP_SETTINGS cp{};
    cp.lResolutionUnit = 300;
    cp.nIsFirstDoc = 1;
    imva::CDC_BORDER_SETTINGS side{};
    long has = 0, w = 0, h = 0;
    EXPECT_EQ(imva::ImvaCarrierSheet(&cs, &cp, &side, nullptr, page.width, page.height, page.stride, 8, 1, 0, 200, 200,
                                     nullptr, 0, &has, nullptr, nullptr, nullptr, nullptr, nullptr, &w, &h),
              -2);
    ASSERT_EQ(imva::ImvaCarrierSheet(&cs, &cp, &side, page.pixels.data(), page.width, page.height, page.stride, 8, 1, 0,
                                     200, 200, nullptr, 0, &has, nullptr, nullptr, nullptr, nullptr, nullptr, &w, &h),
              1);
    EXPECT_EQ(has, 1);
    EXPECT_EQ(w, page.width);
    std::vector<uint8_t> out(page.pixels.size(), 0);
    long pad[3] = {0, 0, 0};
    const imva::CdcReadArgs a{nullptr, nullptr, out.data(), pad, 8, 1, 0, 0, page.width, page.height, 0,
                              page.stride, page.width, nullptr, nullptr, nullptr, nullptr, 0, 0,
                              nullptr, nullptr, nullptr, nullptr, nullptr};
    // The page is also given as the bottom image, but with a line count of 0, so it must not add
    // anything to the output.
    ASSERT_EQ(imva::ImvaReadCDCSImage(page.pixels.data(), page.pixels.data(), a), 1);
    EXPECT_EQ(out, page.pixels);
    EXPECT_EQ(imva::ImvaReadCDCSImage(nullptr, nullptr, a), -2);
}

/* A contiguous form whose line array cannot be allocated ends there with
 * the memory answer: the line-array form never runs, so the page record
 * is not touched, no output is written, the stored size stays and the
 * page the last step settled can still be read. */
TEST(CarrierSheetState, AContiguousFormWithoutItsLineArrayStopsBeforeTheStep) {
    const scangen::Page page = scangen::Render(Card(-2.0));
    long status = 0, type = 0;
    imva::CdcContResult r;
    imva::m2sResetM2S();
    ASSERT_EQ(imva::m2sCarrierSheet(Step(page), page.pixels.data(), &r, &status), 0);
    const long W = r.dstWidth, H = r.dstHeight;
    ASSERT_GT(W, 0);
    // The argument says which of the coming allocations fails, counted from 1, and 0 switches the
    // failure off. It is switched off directly after each call, so that later allocations succeed.
    imva::SetAllocationFailure(1);
    const long step = imva::m2sCarrierSheet(Step(page), page.pixels.data(), &r, &status);
    imva::SetAllocationFailure(0);
    EXPECT_EQ(step, -4001);
    EXPECT_EQ(status, -1012);
    long w = 0, h = 0;
    imva::m2sGetCSDstSize(&w, &h);
    // An unchanged size means that the step proper, which clears the size when it refuses its
    // input, was not entered.
    EXPECT_EQ(w, W);
    EXPECT_EQ(h, H);

    /* the reader: its line array, then the array of the requested lines */
    imva::CdcReadParams withReq = Read(page, 1);
    // One requested line makes the reader build a second array. Failing allocation 1 and then 2
    // covers both, including the case where the first array already exists.
    withReq.lSrcHeightReq = 1;
    for (uint64_t nth : {1u, 2u}) {
        uint8_t* out = nullptr;
        w = h = 0;
        imva::SetAllocationFailure(nth);
        const long read = imva::m2sCSReadImage(withReq, page.pixels.data(), page.pixels.data(), &out, nullptr, &type,
                                               &w, &h, &status);
        imva::SetAllocationFailure(0);
        EXPECT_EQ(read, -4001) << nth;
        EXPECT_EQ(status, -1012) << nth;
        EXPECT_EQ(out, nullptr) << nth;
    }
    uint8_t* out = nullptr;
    // The same page is now read in full without a new step, which shows that the failed calls left
    // its state usable.
    ASSERT_EQ(imva::m2sCSReadImage(Read(page, 1), page.pixels.data(), nullptr, &out, nullptr, &type, &w, &h, &status),
              0);
    EXPECT_EQ(w, W);
    EXPECT_EQ(h, H);
    imva::FreeMemoryBlock(out);

    /* the engine's contiguous form leaves the page record as it was */
    imva::CSParam cs{};
    imva::CDC_CROP_SETTINGS cp{};
    cp.nCDCFlags = 0x13;
    cp.lResolutionUnit = 300;
    cp.nIsFirstDoc = 1;
    imva::CDC_BORDER_SETTINGS side{};
    // A count of 7, a has value of 5 and sizes of 3 are markers. The count and has must come back
    // as they were, since the engine has to stop before touching any output.
    imva::CDC_BAD_PIXEL_INFO info{0, 7};
    long has = 5;
    w = h = 3;
    imva::SetAllocationFailure(1);
    const int engine = imva::ImvaCarrierSheet(&cs, &cp, &side, page.pixels.data(), page.width, page.height,
                                              page.stride, 8, 3, 1, 200, 200, nullptr, 0, &has, &info, nullptr,
                                              nullptr, nullptr, nullptr, &w, &h);
    imva::SetAllocationFailure(0);
    // The engine has its own code for lack of memory, -9. The interface functions above report the
    // same condition as -4001 with status -1012.
    EXPECT_EQ(engine, -9);
    EXPECT_EQ(info.nInitialised, 0);
    EXPECT_EQ(info.nBadPixelsCount, 7);
    EXPECT_EQ(has, 5);

    /* the merge: the front's array, then the rear's */
    imva::M2sMergeParams m{};
    m.nIsFirstScan = 1;
    m.nIsPageMode = 1;
    m.lBitsPerPixel = 24;
    m.lSrcChannelSeq = m.lDstChannelSeq = 1;
    m.lWidth = page.width, m.lHeight = page.height, m.lBytesPerLine = page.stride;
    m.lXResolution = m.lYResolution = 200;
    m.lResolutionUnit = 300;
    for (uint64_t nth : {1u, 2u}) {
        long bad = -5, mw = 0, mh = 0, merged = 1;
        uint8_t* dst = nullptr;
        // The last output slot receives the status, so the variable named merged is the one
        // checked against -1012 below.
        imva::M2sMergeOutputs o{&bad, nullptr, &mw, &mh, nullptr, nullptr, &merged};
        // Each round starts from an empty module, so the second does not depend on what the first
        // failure left.
        imva::m2sResetM2S();
        imva::SetAllocationFailure(nth);
        const long msg =
            imva::m2sMergeTwoSides(m, page.pixels.data(), page.pixels.data(), &dst, nullptr, nullptr, nullptr, &o);
        imva::SetAllocationFailure(0);
        EXPECT_EQ(msg, -4001) << nth;
        EXPECT_EQ(merged, -1012) << nth;
        EXPECT_EQ(bad, -5) << nth;
        EXPECT_EQ(dst, nullptr) << nth;
    }
    imva::m2sResetM2S();
}

/* The readers log each argument on a line of its own under their own
 * names, and each output they write. */
TEST(CarrierSheetState, TheReadersLogEachArgumentUnderTheirOwnNames) {
    const scangen::Page page = scangen::Render(Card(-2.0));
    long status = 0, type = 0, w = 0, h = 0;
    imva::CdcContResult r;
    imva::m2sResetM2S();
    ASSERT_EQ(imva::m2sCarrierSheet(Step(page), page.pixels.data(), &r, &status), 0);
    vexo_test::TempDir dir;
    // Logging is switched on only after the step, so its lines stay out of the log and the
    // searches see just the two reader calls.
    imva::SetDebugMode(0x8000000Au, dir.path().c_str());
    uint8_t* out = nullptr;
    EXPECT_EQ(imva::m2sCSReadImage(Read(page, 1), page.pixels.data(), nullptr, &out, nullptr, &type, &w, &h, &status),
              0);
    imva::FreeMemoryBlock(out);
    out = nullptr;
    // This read has to fail, as no merged image was captured; a failing call must still log its
    // arguments and status.
    EXPECT_EQ(imva::m2sCSReadMergedImage(&out, 24, 1, nullptr, 0, &w, &h, &status), -4000);
    // Logging ends before the file is read, so nothing is added to it while it is being checked.
    imva::SetDebugMode(0, dir.path().c_str());
    const std::string log = vexo_test::ReadFile(dir.file("DebugLog.Log"));
    auto inOrder = [&](const char* fn, const std::vector<std::string>& args) {
        size_t at = 0;
        for (const std::string& arg : args) {
            // The equals sign closes the name, so a search for pSrc does not stop at pSrcReq.
            const std::string line = std::string(fn) + " In: " + arg + "=";
            // The search goes on from the previous hit, which turns a list of names into a check
            // of their order. The second search rejects a repeated line and works because each
            // reader is called just once while logging is on.
            const size_t next = log.find(line, at);
            EXPECT_NE(next, std::string::npos) << line;
            // This leaves only the lambda. Searching on from a missing position would add
            // misleading failures for the names that follow.
            if (next == std::string::npos) return;
            EXPECT_EQ(log.find(line, next + 1), std::string::npos) << "twice: " << line;
            at = next;
        }
    };
    inOrder("m2sCSReadImage_2D",
            {"pSrc", "pSrcReq", "pDst", "lSrcBitsPerPixel", "lSrcChannelSeq", "lDstChannelSeq", "lSrcWidth",
             "lSrcHeight", "lSrcHeightReq", "lSrcBytesPerLine", "lXResolution", "lYResolution", "pIRSrc", "pIRSrcReq",
             "pIRDst", "lIRSrcBytesPerLine", "nDoFixedSizeCrop", "plDstWidth", "plDstHeight", "plStatus"});
    inOrder("m2sCSReadMergedImage", {"pDst", "lDstBitsPerPixel", "lDstChannelSeq", "pIRDst", "nDoFixedSizeCrop",
                                     "plDstWidth", "plDstHeight", "plStatus"});
    // The lines without a value name the engine function each reader calls. The trailing newline
    // fixes the end of a value, so a 0 cannot match the start of a longer number.
    for (const char* line : {"m2sCSReadImage_2D ImvaReadCDCSImage_2D\n", "m2sCSReadImage_2D Out: *plDetectedDocType=0\n",
                             "m2sCSReadImage_2D Out: *plStatus=0\n", "m2sCSReadMergedImage ImvaReadCDCSMergeImage\n",
                             "m2sCSReadMergedImage Out: plDstWidth[0]=0\n", "m2sCSReadMergedImage Out: *plStatus=-1007\n"})
        EXPECT_NE(log.find(line), std::string::npos) << line;
    EXPECT_EQ(log.find("] ReadOut "), std::string::npos);
    imva::m2sResetM2S();
}

/* The step logs each of its arguments on a line of its own, in its
 * argument order, then the two crop-deskew modes. */
TEST(CarrierSheetState, TheStepLogsEachArgument) {
    const scangen::Page page = scangen::Render(Card(-2.0));
    long status = 0;
    imva::CdcContResult r;
    imva::m2sResetM2S();
    vexo_test::TempDir dir;
    imva::SetDebugMode(0x8000000Au, dir.path().c_str());
    imva::M2sCarrierSheetParams p = Step(page);
    // A 9 in a field that is otherwise 0 shows that the value is logged under the right name.
    p.cdc.lShadow_Left = 9;
    ASSERT_EQ(imva::m2sCarrierSheet(p, page.pixels.data(), &r, &status), 0);
    imva::SetDebugMode(0, dir.path().c_str());
    const std::string log = vexo_test::ReadFile(dir.file("DebugLog.Log"));
    const std::string in = "m2sCarrierSheet_2D In: ";
    size_t lines = 0;
    for (size_t at = log.find(in); at != std::string::npos; at = log.find(in, at + 1)) ++lines;
    // 74 arguments and the two modes. An argument added to the step's log changes this count, so
    // the test has to be updated with it.
    EXPECT_EQ(lines, 74u + 2u);
    size_t at = 0;
    // A sample of the arguments in their expected order, ending with the two modes. Pointers are
    // matched by name only, since their values differ from run to run.
    for (const char* arg : {"wVID=", "pSrc=", "nIsDuplex=0", "nDoInternalSettings=1", "nDoCropping=1",
                            "nDoDetectDocType=0", "nDoUseBackgroundChr=1", "nIsA5Sheet=1", "nFrontVerticalNoFlip=0",
                            "lSrcBitsPerPixel=24", "lYResolution=200", "pIRImage=", "lIRBytesPerLine=0",
                            "lResolutionUnit=300", "lShadow_Left=9", "lOrientationAngle=0", "byFillB=255",
                            "plBadPixelsCount=", "plStatus=", "nSwitchBgMode=0", "nCDCPageMode=0"}) {
        at = log.find(in + arg, at);
        // This must stop the test, because the next search would start from the position just
        // found.
        ASSERT_NE(at, std::string::npos) << arg;
    }
    EXPECT_NE(log.find("m2sCarrierSheet_2D Out: *plDstWidth=" + std::to_string(r.dstWidth) + "\n"), std::string::npos);
    imva::m2sResetM2S();
}

/* The geometry-only path through the carrier-sheet engine gives what the
 * plain engine gives. */
TEST(CarrierSheetState, TheInformationPathRunsTheCarrierSheetEngine) {
    const scangen::Page page = scangen::Render(Card(-2.7));
    imva::CdcInfoParams p{};
    p.lDepth = 8;
    p.nChannels = 3;
    p.lChannelSeq = 1;
    p.lSrcWidth = page.width;
    p.lSrcHeight = page.height;
    p.lSrcBytesPerLine = page.stride;
    p.lSrcResolutionX = p.lSrcResolutionY = 200;
    // Both runs get the same page and parameters apart from lCarrierSheet, so a difference between
    // the results can only come from the choice of engine.
    imva::CdcInfoResult plain, sheet;
    long status = 1;
    ASSERT_EQ(imva::cdcCropDeskewInfo(p, page.pixels.data(), &plain, &status), 0);
    p.lCarrierSheet = 1;
    ASSERT_EQ(imva::cdcCropDeskewInfo(p, page.pixels.data(), &sheet, &status), 0);
    EXPECT_EQ(status, 0);
    // The rendered angle is met only within a tolerance, while the comparisons with the plain
    // engine below are exact. Both must arrive at the same numbers, not just similar ones.
    EXPECT_NEAR(sheet.angle, -2.7, 0.2);
    EXPECT_EQ(sheet.angle, plain.angle);
    EXPECT_EQ(sheet.width, plain.width);
    EXPECT_EQ(sheet.height, plain.height);
    EXPECT_EQ(sheet.originX, plain.originX);
    EXPECT_EQ(sheet.originY, plain.originY);
}

}  // namespace
