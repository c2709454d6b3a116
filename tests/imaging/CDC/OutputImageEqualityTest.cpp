/* The rendering of the deskewed and cropped page against its first version
 * (tests/imaging/CDC/reference), byte for byte: the page, its output mask
 * (where the paper detection alone reads it, on the detection's rows),
 * the infrared page, the pad colours and the records the rendering writes,
 * on generated pages with every option the rendering reads (channel counts
 * and orders, quarter turns, boxes past the source, carried lines above and
 * below, calibration tables, the bad-column map, the infrared planes, the
 * dark background's mask, both switched backgrounds, the paper fill with
 * and without its noise, rendering in place), odd widths and padded rows,
 * on one thread and on eight. The fill's noise comes from the shared
 * generator, seeded alike before both calls. */
#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "CDC/CDCBgSwitch.h"
#include "CDC/CDCCommon.h"
#include "CDC/CDCReadData.h"
#include "bgp/BGP.h"
#include "reference/OutputImageReference.h"

using namespace imva;

namespace {

// Generated pages are rendered by the reference function and by the current one, and the two
// results are compared. Render builds the whole scene from the case's seed, so repeated calls with
// one case see identical input even after an in-place rendering has overwritten the page. Compare
// takes the reference on one thread as the expected result and holds the current function to it,
// while ComparedRows narrows the mask check. The first test changes a few options at a time from
// Base, the second mixes them at random from a fixed seed.
enum class Fill { None, Paper, Cropped, Corners };
enum class Switch { None, Roi, Rect };

struct RenderCase {
    int sc, srcSeq, dc, dstSeq;
    int W, H, srcPad, dstPad;
    int rotate;
    double angle;
    // The crop box is given before the quarter turn; Render and Compare swap w and h for the
    // output size at 90 and 270 degrees.
    int x0, y0, w, h;
    int top, next;
    bool cal, fillMap, ir, dark, inPlace, rear;
    Fill fill;
    Switch sw;
    int padMode; /* DoPadColor */
    uint32_t seed;
    int dpi = 50; /* above the paper detection's 50 dpi it reads some rows of the mask only */
};

std::string Describe(const RenderCase& s) {
    char t[320];
    snprintf(t, sizeof t,
             "channels %d/%d seq %d/%d size %dx%d pads %d/%d turn %d angle %.2f box %d,%d %dx%d carried %d/%d cal %d "
             "map %d ir %d dark %d inplace %d rear %d fill %d switch %d pad %d seed %u dpi %d",
             s.sc, s.dc, s.srcSeq, s.dstSeq, s.W, s.H, s.srcPad, s.dstPad, s.rotate, s.angle, s.x0, s.y0, s.w, s.h,
             s.top, s.next, s.cal, s.fillMap, s.ir, s.dark, s.inPlace, s.rear, int(s.fill), int(s.sw), s.padMode,
             s.seed, s.dpi);
    return t;
}

/* A light paper with dark marks on a darker backing at the sides, with a
 * little noise: the paper fill finds its colour on it. */
uint8_t PageValue(int x, int y, int k, int W, std::mt19937& rng) {
    const bool backing = x < 6 || x >= W - 6;
    const bool mark = (x / 7 + y / 5) % 9 == 0;
    const int base = backing ? 40 : mark ? 60 + 11 * k : 214 + 9 * k;
    return uint8_t(std::min(255, base + int(rng() % 7)));
}

// The vectors stay empty when the rendering gives no mask or the case has no infrared plane, so
// the comparison then meets two empty vectors.
struct Result {
    int ret = 0;
    std::vector<uint8_t> dst, mask, irDst;
    uint8_t pad[3] = {0, 0, 0}, irPad = 0;
    int padDoc = -1;
    uint8_t docColour[3] = {0, 0, 0};
    int docValid = 0, cropFailed[2] = {0, 0}, bottomLeft[2] = {0, 0}, bottom[2] = {0, 0};
};

using Renderer = int (*)(CDC_BACKGROUND_INFO*, CDC_INPUT_INFO*, CDC_INFO*, CDC_DOC_INFO*, CDC_OUTPUT_INFO*,
                         const CdcRender&);

// The order of the random draws is part of the scene: a draw added or moved here changes the data
// that follow it, though alike for both renderers.
Result Render(const RenderCase& s, Renderer render, int threads) {
    std::mt19937 rng(s.seed);
    const int side = s.rear ? 1 : 0;
    const int srcStep = s.W * s.sc + s.srcPad;
    const bool turned = s.rotate == 90 || s.rotate == 270;
    const int outW = turned ? s.h : s.w, outH = turned ? s.w : s.h;
    // The step follows the turned width: a 150x124 box turned by 90 degrees gives rows of 124
    // pixels, 372 bytes at three channels, plus the padding.
    const int dstStep = outW * s.dc + s.dstPad;
    /* In place the output starts at the source's first line. */
    const size_t srcBytes = std::max(size_t(srcStep) * s.H, s.inPlace ? size_t(dstStep) * outH : 0);
    std::vector<uint8_t> src(srcBytes, 0xA5), topRows(size_t(srcStep) * std::max(s.top, 1)),
        nextRows(size_t(srcStep) * std::max(s.next, 1));
    auto fillRows = [&](uint8_t* p, int rows, int yOff) {
        for (int y = 0; y < rows; ++y)
            for (int x = 0; x < s.W; ++x)
                for (int k = 0; k < s.sc; ++k) p[size_t(y) * srcStep + size_t(x) * s.sc + k] = PageValue(x, y + yOff, k, s.W, rng);
    };
    // The row offsets shift the phase of the marks, so the carried strips do not repeat the page's
    // first rows: offset 1000 adds 200 to y / 5, which is 2 modulo 9, and offset 2000 adds 400,
    // which is 4.
    fillRows(src.data(), s.H, 0);
    fillRows(topRows.data(), s.top, 1000);
    fillRows(nextRows.data(), s.next, 2000);
    std::vector<uint8_t*> rows;
    for (int y = 0; y < s.H; ++y) rows.push_back(src.data() + size_t(y) * srcStep);
    std::vector<uint8_t> ir(size_t(s.W) * s.H), irTop(size_t(s.W) * std::max(s.top, 1)),
        irNext(size_t(s.W) * std::max(s.next, 1));
    for (auto* v : {&ir, &irTop, &irNext})
        for (auto& b : *v) b = uint8_t(rng());
    // The prefill also covers the row padding, and the whole buffer is compared later, so a stray
    // write past a row's pixels shows up. An in-place case leaves this buffer empty and writes
    // into src.
    std::vector<uint8_t> dstBuf(s.inPlace ? 0 : size_t(dstStep) * outH, 0xEE);
    std::vector<uint8_t> irDst(size_t(outW + 3) * outH, 0xDD);
    std::vector<uint16_t> colMap(size_t(s.W));
    // Columns 3, 8, 13 and so on take their left neighbour, the others map to themselves.
    for (int x = 0; x < s.W; ++x) colMap[size_t(x)] = uint16_t(x % 5 == 3 ? std::max(0, x - 1) : x);
    // The table has entries on both sides of row 0, because pCalRows is set calBefore entries into
    // it: with top = 3 it may be indexed from -5 to 8.
    const int calBefore = s.top + 2, calAfter = 9;
    std::vector<uint8_t> calRows(size_t(calBefore + calAfter)), calCols(size_t(s.W)), calBlock(4);
    for (auto& b : calRows) {
        const uint32_t v = rng() % 6;
        // Three kinds of entry are mixed: zero, a value with the high bit set (128 to 133), and a
        // plain 1 to 9.
        b = uint8_t(v == 0 ? 0 : v == 1 ? 0x80 | (rng() % 6) : 1 + rng() % 9);
    }
    for (auto& b : calCols) b = uint8_t(rng() % 10);
    std::vector<uint8_t> roi(size_t(40) * 30);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x) roi[size_t(y) * 40 + x] = (x > 3 && x < 36 && y > 2 && y < 27) ? 255 : 0;
    std::vector<const uint8_t*> roiLine(31);
    // The 31st pointer repeats the last row, so a reader that also takes the row below row 29
    // stays inside the data.
    for (int y = 0; y < 31; ++y) roiLine[size_t(y)] = roi.data() + size_t(std::min(y, 29)) * 40;

    CDC_BACKGROUND_INFO bg{};
    CDC_INPUT_INFO in{};
    CDC_INFO info{};
    CDC_DOC_INFO doc{};
    CDC_OUTPUT_INFO out{};
    in.IsRearSide = side;
    in.XResolution = in.YResolution = s.dpi;
    if (s.top) in.pTopExImage[side] = topRows.data(), in.nTopExImageRows[side] = s.top;
    if (s.next) in.pTopImageNext[side] = nextRows.data(), in.nTopImageNextRows[side] = s.next;
    if (s.ir) {
        in.nHasIRImage[side] = 1;
        if (s.top) in.pTopExIRImage[side] = irTop.data();
        if (s.next) in.pTopIRImageNext[side] = irNext.data();
    }
    if (s.fillMap || s.cal) in.nPOIWidth = s.W;
    if (s.fillMap) in.pPOIColMap = colMap.data(), info.DoFillBadPixels = 1;
    if (s.cal) {
        in.pCalLLOI = calBlock.data();
        in.pCalRows = calRows.data() + calBefore;
        in.pCalCols = calCols.data();
        in.nCalRowsBefore = calBefore, in.nCalRowsAfter = calAfter;
    }
    // Three different pad values make a swapped colour order visible in the padding.
    bg.PaddedColorR = 17, bg.PaddedColorG = 133, bg.PaddedColorB = 201;
    bg.DoPadColor = s.padMode;
    // This follows the case's padMode, not the DoPadColor that a Fill may put in its place below.
    bg.nDoGetBackground[side] = s.dark || s.padMode == 0;
    bg.backgroundVal[side] = s.dark ? 44 : 190;
    bg.backgroundLumDiff[side] = 25;
    info.DoCrop = 1;
    // Nonzero starting values tell a record that was written from one that was left alone.
    info.nLastImageBottomLeftPos[side] = 500, info.nLastImageBottomPos[side] = 600;
    if (s.fill == Fill::Paper) bg.DoPadColor = 2;
    if (s.fill == Fill::Cropped) bg.DoPadColor = 1;
    if (s.fill == Fill::Corners) info.doDetectDocCutCorners = 1;
    doc.dDocAngle = s.angle;
    // The smallest generated page is 55 rows high, so the document height stays positive (15).
    doc.nDocHeight = s.H - 40;
    out.OutWidth = outW, out.OutHeight = outH;
    out.nOutRotate = s.rotate;
    out.dOutAngle[side] = s.angle;
    out.CropPosX_Beg = s.x0, out.CropPosX_End = s.x0 + s.w;
    out.CropPosY_Beg = s.y0, out.CropPosY_End = s.y0 + s.h;
    CdcBgSwitch sw;
    if (s.sw == Switch::Roi) {
        sw.roiLine = roiLine.data(), sw.roiRows = 30, sw.roiCols = 40;
        // The steps are in 1/4096 of a mask cell per source pixel. A width of 157 gives 163840 /
        // 157 = 1043, so column 156 falls at 162708 / 4096, in cell 39; cutting toward zero keeps
        // the last column inside the 40 cells.
        sw.stepX = 4096 * 40 / s.W, sw.stepY = 4096 * 30 / s.H, sw.topRows = s.top;
    } else if (s.sw == Switch::Rect) {
        // The rectangle has a tilt of its own, about 1.8 degrees in 1/2048 units (2046 and -64),
        // independent of the case's angle.
        sw.docX = 8, sw.docY = 5, sw.docW = s.W - 20, sw.docH = s.H - 12;
        sw.cosD = int(2048 * 0.9995), sw.sinD = int(-2048 * 0.0314);
    }
    Result res;
    uint8_t* dst = s.inPlace ? src.data() : dstBuf.data();
    // The renderer writes the pad records straight into res through these pointers, so res, sw and
    // the buffers must outlive the call.
    CdcRender r{rows.data(), dst, s.sc, s.srcSeq, s.dc, s.dstSeq, s.W, s.H, srcStep, dstStep, res.pad, &res.padDoc,
                s.ir ? ir.data() : nullptr, s.ir ? irDst.data() : nullptr, s.ir ? s.W : 0, s.ir ? outW + 3 : 0,
                &res.irPad};
    if (s.sw != Switch::None) r.bgSwitch = &sw;
    omp_set_num_threads(threads);
    std::srand(s.seed);
    res.ret = render(&bg, &in, &info, &doc, &out, r);
    res.dst.assign(dst, dst + size_t(dstStep) * outH);
    // The mask comes back as a separate allocation without row padding, and has to be copied
    // before it is freed on the next line.
    if (out.pbyOutMaskROI) res.mask.assign(out.pbyOutMaskROI, out.pbyOutMaskROI + size_t(outW) * outH);
    cdcFree(out.pbyOutMaskROI);
    if (s.ir) res.irDst = irDst;
    std::memcpy(res.docColour, bg.byDocColor, 3);
    res.docValid = bg.nDocColorValid;
    // Both sides are kept, so a record written to the wrong side is noticed too.
    for (int k = 0; k < 2; ++k) {
        res.cropFailed[k] = info.nCropFailed[k];
        res.bottomLeft[k] = info.nLastImageBottomLeftPos[k];
        res.bottom[k] = info.nLastImageBottomPos[k];
    }
    return res;
}

/* The mask's rows to compare: all of them, but where the paper detection
 * is the mask's only reader (no cut-corner test or switched background, an
 * unturned page) the rows the detection reads. */
std::vector<uint8_t> ComparedRows(const RenderCase& s, int outH) {
    std::vector<uint8_t> rows(size_t(outH), 1);
    if (s.fill == Fill::Corners || s.sw != Switch::None || s.rotate != 0) return rows;
    std::fill(rows.begin(), rows.end(), 0);
    // At 150 dpi an output of 124 rows becomes 6200 / 150 = 41 rows at 50 dpi, and only the source
    // rows chosen for those are marked. At 50 dpi the count equals outH.
    const int32_t n = int32_t(int64_t(outH) * 50 / s.dpi);
    for (const int32_t v : bgpPlanePositions(n, 50, s.dpi, outH)) rows[size_t(v)] = 1;
    return rows;
}

// A failed ASSERT leaves only this function, so the calling test goes on with its next case.
void Compare(const RenderCase& s) {
    const std::string what = Describe(s);
    const Result want = Render(s, imva_reference::cdcGetOutputImage, 1);
    const int outH = s.rotate == 90 || s.rotate == 270 ? s.w : s.h;
    const std::vector<uint8_t> compared = ComparedRows(s, outH);
    for (int threads : {1, 8}) {
        const Result got = Render(s, cdcGetOutputImage, threads);
        ASSERT_EQ(got.ret, want.ret) << what;
        ASSERT_EQ(got.dst, want.dst) << what << ", threads " << threads;
        // Equal sizes are required before the row loop, which reads both masks with a width
        // derived from the expected one.
        ASSERT_EQ(got.mask.size(), want.mask.size()) << what;
        const size_t outW = want.mask.size() / size_t(outH);
        for (int y = 0; y < outH && !want.mask.empty(); ++y) {
            if (!compared[size_t(y)]) continue;
            ASSERT_TRUE(std::equal(want.mask.begin() + long(y * outW), want.mask.begin() + long((y + 1) * outW),
                                   got.mask.begin() + long(y * outW)))
                << what << ", threads " << threads << ", mask row " << y;
        }
        ASSERT_EQ(got.irDst, want.irDst) << what << ", threads " << threads;
        EXPECT_EQ(std::memcmp(got.pad, want.pad, 3), 0) << what;
        EXPECT_EQ(got.irPad, want.irPad) << what;
        EXPECT_EQ(got.padDoc, want.padDoc) << what;
        EXPECT_EQ(std::memcmp(got.docColour, want.docColour, 3), 0) << what;
        EXPECT_EQ(got.docValid, want.docValid) << what;
        for (int k = 0; k < 2; ++k) {
            EXPECT_EQ(got.cropFailed[k], want.cropFailed[k]) << what;
            EXPECT_EQ(got.bottomLeft[k], want.bottomLeft[k]) << what;
            EXPECT_EQ(got.bottom[k], want.bottom[k]) << what;
        }
    }
}

/* Channel counts and orders the rendering takes: gray, colour in the same
 * order, reordered, with a fourth byte in and out. */
struct Channels {
    int sc, srcSeq, dc, dstSeq;
};
// Sequence 1 is red first and 3 is blue first, while 5 keeps the colours in bytes 1 to 3 of four.
// RandomMixes draws its index modulo 6, so its divisor must follow the length of this table.
constexpr Channels kChannels[] = {{1, 0, 1, 0}, {3, 1, 3, 1}, {3, 1, 3, 3}, {3, 3, 4, 2}, {4, 5, 4, 5}, {4, 2, 3, 1}};

// Value initialisation turns every option off and leaves dpi at 50. The box starts left of and
// above the page, so padding is needed even in the plain case.
RenderCase Base(const Channels& c, uint32_t seed) {
    RenderCase s{};
    s.sc = c.sc, s.srcSeq = c.srcSeq, s.dc = c.dc, s.dstSeq = c.dstSeq;
    s.W = 157, s.H = 121;
    s.angle = 2.3;
    s.x0 = -4, s.y0 = -5, s.w = 150, s.h = 124;
    s.padMode = 1;
    s.seed = seed;
    return s;
}

TEST(OutputImageEquality, EveryOptionOnItsOwn) {
    uint32_t seed = 1;
    for (const Channels& c : kChannels) {
        std::vector<RenderCase> cases;
        RenderCase s = Base(c, seed++);
        cases.push_back(s);
        // The turns keep the seed of the unturned case and so render the same page.
        for (int rotate : {90, 180, 270}) {
            RenderCase t = s;
            t.rotate = rotate;
            cases.push_back(t);
        }
        // Each change starts from a fresh Base with its own seed, so options do not pile up from
        // one case to the next.
        auto with = [&](auto change) {
            RenderCase t = Base(c, seed++);
            change(t);
            cases.push_back(t);
        };
        with([](RenderCase& t) { t.cal = true, t.top = 3; });
        /* Level rows meet one calibration row each, some of them empty. */
        with([](RenderCase& t) { t.cal = true, t.top = 3, t.angle = 0.0, t.y0 = -6; });
        with([](RenderCase& t) { t.fillMap = true; });
        with([](RenderCase& t) { t.ir = true, t.top = 2, t.next = 4; });
        with([](RenderCase& t) { t.fill = Fill::Corners, t.dark = true; });
        with([](RenderCase& t) { t.fill = Fill::Corners, t.dark = true, t.ir = true; });
        with([](RenderCase& t) { t.fill = Fill::Paper; });
        /* The box reaches past the last source column, and the column map
         * meets a masked page. */
        with([](RenderCase& t) { t.fill = Fill::Paper, t.x0 = 20; });
        with([](RenderCase& t) { t.fill = Fill::Corners, t.dark = true, t.fillMap = true; });
        with([](RenderCase& t) { t.fill = Fill::Cropped; });
        // Above 50 dpi, with no turn or switched background, ComparedRows checks only part of the
        // mask.
        with([](RenderCase& t) { t.fill = Fill::Paper, t.dpi = 150; });
        with([](RenderCase& t) { t.fill = Fill::Cropped, t.dpi = 200, t.dark = true; });
        with([](RenderCase& t) { t.fill = Fill::Paper, t.sw = Switch::Roi; });
        with([](RenderCase& t) { t.sw = Switch::Rect, t.ir = true; });
        with([](RenderCase& t) { t.padMode = 0, t.dark = true; });
        with([](RenderCase& t) { t.inPlace = true, t.w = 90, t.h = 70, t.x0 = 10, t.y0 = 8; });
        // The narrower page ends at column 132 while the box runs to 145, and both row steps carry
        // padding.
        with([](RenderCase& t) { t.srcPad = 5, t.dstPad = 3, t.W = 133, t.rear = true; });
        // The box ends at row 140 of a 121-row page, so it runs through the six carried rows and
        // beyond them.
        with([](RenderCase& t) { t.angle = -4.1, t.next = 6, t.y0 = 20, t.h = 120; });
        with([](RenderCase& t) { t.angle = 0.0, t.x0 = 0, t.y0 = 0, t.w = 157, t.h = 121; });
        for (const RenderCase& t : cases) Compare(t);
    }
}

TEST(OutputImageEquality, RandomMixes) {
    // The fixed seed makes the 60 cases repeatable; adding or reordering a draw below changes the
    // ones after it.
    std::mt19937 rng(20240611);
    for (int i = 0; i < 60; ++i) {
        RenderCase s = Base(kChannels[rng() % 6], 100 + uint32_t(i));
        s.W = 61 + int(rng() % 120), s.H = 55 + int(rng() % 90);
        s.srcPad = int(rng() % 4) * 3, s.dstPad = int(rng() % 3);
        s.rotate = 90 * int(rng() % 4);
        // Angles run from -7.00 to 6.99 degrees.
        s.angle = (int(rng() % 1400) - 700) / 100.0;
        s.x0 = int(rng() % 30) - 15, s.y0 = int(rng() % 30) - 15;
        // The box is from 20 pixels smaller to 9 larger than the page, so some boxes reach past it
        // on either axis.
        s.w = s.W + int(rng() % 30) - 20, s.h = s.H + int(rng() % 30) - 20;
        s.top = int(rng() % 4), s.next = int(rng() % 5);
        s.cal = rng() % 3 == 0, s.fillMap = rng() % 3 == 0, s.ir = rng() % 3 == 0, s.dark = rng() % 2 == 0;
        s.rear = rng() % 2 == 0;
        s.fill = Fill(rng() % 4);
        s.sw = rng() % 4 == 0 ? Switch(1 + rng() % 2) : Switch::None;
        s.padMode = int(rng() % 3);
        // Only a box no larger than the page is rendered in place. The draw comes first in the
        // condition, so it is taken whatever the sizes are.
        s.inPlace = rng() % 8 == 0 && s.w <= s.W && s.h <= s.H;
        s.dpi = rng() % 3 == 0 ? 150 : 50;
        Compare(s);
    }
}

}  // namespace
