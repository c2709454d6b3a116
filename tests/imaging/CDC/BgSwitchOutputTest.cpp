/* The output with a switched background: pixels whose source position shows
 * the scanner background (outside the document rectangle, or 0 in the
 * region-of-interest map) take the padding colour; the others are rendered
 * as without the switch. */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "CDC/CDCBgSwitch.h"
#include "CDC/CDCCommon.h"
#include "CDC/CDCReadData.h"
#include "TempDir.h"
#include "core/ImvaLifecycle.h"
#include "core/ImvaMemory.h"

using namespace imva;

namespace {

constexpr int kW = 40, kH = 30;

struct Strip;
/* The output of a w x h gray strip with the records of s. */
int RenderSwitched(Strip& s, uint8_t* const* rows, uint8_t* dst, int w, int h);

struct Strip {
    CDC_BACKGROUND_INFO bg{};
    CDC_INPUT_INFO in{};
    CDC_INFO info{};
    CDC_DOC_INFO doc{};
    CDC_OUTPUT_INFO out{};
    std::vector<uint8_t> src = std::vector<uint8_t>(size_t(kW) * kH);
    std::vector<uint8_t*> rows;
    std::vector<uint8_t> dst = std::vector<uint8_t>(size_t(kW) * kH, 0xEE);
    Strip() {
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) src[size_t(y) * kW + x] = uint8_t(100 + x + y);
        for (int y = 0; y < kH; ++y) rows.push_back(src.data() + size_t(y) * kW);
        bg.DoPadColor = 1;
        bg.PaddedColorR = bg.PaddedColorG = bg.PaddedColorB = 7;
        in.YResolution = in.XResolution = 100;
        info.fScaleX = info.fScaleY = 1.0f;
        out.OutWidth = kW;
        out.OutHeight = kH;
        out.CropPosX_End = kW;
        out.CropPosY_End = kH;
        doc.nDocPosX = 10;
        doc.nDocPosY = 5;
        doc.nDocWidth = 20;
        doc.nDocHeight = 15;
    }
    int Render() { return RenderSwitched(*this, rows.data(), dst.data(), kW, kH); }
    uint8_t Out(int x, int y) const { return dst[size_t(y) * kW + x]; }
    uint8_t Src(int x, int y) const { return src[size_t(y) * kW + x]; }
};

int RenderSwitched(Strip& s, uint8_t* const* rows, uint8_t* dst, int w, int h) {
    uint8_t pad[3];
    int padDoc = -1;
    uint8_t irPad = 0;
    const CdcRender r{rows, dst, 1, 0, 1, 0, w, h, w, w, pad, &padDoc, nullptr, nullptr, 0, 0, &irPad};
    return cdcGetOutputImageWithBgSwitch(&s.bg, &s.in, &s.info, &s.doc, &s.out, r);
}

}  // namespace

TEST(BgSwitchOutput, OutsideTheDocumentRectangleIsPadded) {
    Strip s;
    ASSERT_EQ(1, s.Render());
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const bool inDoc = x >= 10 && x < 30 && y >= 5 && y < 20;
            ASSERT_EQ(inDoc ? s.Src(x, y) : 7, s.Out(x, y)) << x << "," << y;
        }
    /* an empty rectangle switches every pixel */
    Strip e;
    e.doc.nDocWidth = 0;
    ASSERT_EQ(1, e.Render());
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) ASSERT_EQ(7, e.Out(x, y));
}

TEST(BgSwitchOutput, RegionOfInterestMapDecidesWhenThereIsOne) {
    Strip s;
    /* a map at half the source resolution: 0 left of map column 4 and in map row 2 */
    std::vector<uint8_t> roi(size_t(kW / 2) * (kH / 2), 1);
    for (int y = 0; y < kH / 2; ++y)
        for (int x = 0; x < 4; ++x) roi[size_t(y) * (kW / 2) + x] = 0;
    for (int x = 0; x < kW / 2; ++x) roi[size_t(2) * (kW / 2) + x] = 0;
    s.info.nDoSetROI = 1;
    s.info.pROIOrigin = roi.data();
    s.info.nROIStep = kW / 2;
    s.info.nWidth = kW / 2;
    s.info.nHeight = kH / 2;
    s.info.fScaleX = s.info.fScaleY = 2.0f;
    ASSERT_EQ(1, s.Render());
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const bool background = x / 2 < 4 || y / 2 == 2;
            ASSERT_EQ(background ? 7 : s.Src(x, y), s.Out(x, y)) << x << "," << y;
        }
    s.info.pROIOrigin = nullptr;  /* not the engine's block */
}

/* Source rows below the rows the map covers so far take its last row. */
TEST(BgSwitchOutput, RowsBelowTheRegionOfInterestMapTakeItsLastRow) {
    Strip s;
    constexpr int kRows = 5; /* source rows 0 to 9 at half resolution */
    std::vector<uint8_t> roi(size_t(kW / 2) * kRows, 1);
    for (int x = 0; x < kW / 2; ++x) roi[size_t(kRows - 1) * (kW / 2) + x] = 0;
    s.info.nDoSetROI = 1;
    s.info.pROIOrigin = roi.data();
    s.info.nROIStep = kW / 2;
    s.info.nWidth = kW / 2;
    s.info.nHeight = kRows;
    s.info.fScaleX = s.info.fScaleY = 2.0f;
    ASSERT_EQ(1, s.Render());
    for (int y = 0; y < kH; ++y) EXPECT_EQ(s.Out(5, y) == 7, y >= 8) << y;
    s.info.pROIOrigin = nullptr;
}

namespace {

/* A 300-dpi strip on a line-pair backing of 50 and 80 (luminance
 * difference 10), with a 100-dpi sample grid and its edge map; the document
 * rectangle covers the whole strip, so only the line-pair test switches. At
 * 300 dpi the neighbours are every 2nd column up to 15 away, background when
 * 14 match on one side or 26 in all. */
struct LinePairStrip {
    static constexpr int W = 120, H = 30, Ws = 40, Hs = 10;
    Strip s;
    std::vector<uint8_t> src = std::vector<uint8_t>(size_t(W) * H, 200);
    std::vector<uint8_t*> rows;
    std::vector<uint8_t> dst = std::vector<uint8_t>(size_t(W) * H, 0xEE);
    std::vector<int> line1 = std::vector<int>(W, 50), line2 = std::vector<int>(W, 80);
    std::vector<uint8_t> edge = std::vector<uint8_t>(size_t(Ws) * Hs, 0);
    LinePairStrip() {
        for (int y = 0; y < H; ++y) rows.push_back(src.data() + size_t(y) * W);
        s.in.XResolution = s.in.YResolution = 300;
        s.info.fScaleX = s.info.fScaleY = 3.0f;
        s.info.nWidth = Ws, s.info.nHeight = Hs;
        s.info.pEdgeOrigin = edge.data();
        s.info.nEdgeStep = Ws;
        s.bg.IsLinePair[0] = 1;
        s.bg.pBgLine[0] = line1.data();
        s.bg.pBgLineCopy[0] = line2.data();
        s.bg.nBgWidth[0] = W;
        s.bg.backgroundLumDiff[0] = 10;
        s.out.OutWidth = s.out.CropPosX_End = W;
        s.out.OutHeight = s.out.CropPosY_End = H;
        s.doc = CDC_DOC_INFO{W, H, 0.0, 0, 0};
    }
    uint8_t& At(int x, int y) { return src[size_t(y) * W + x]; }
    int Render() { return RenderSwitched(s, rows.data(), dst.data(), W, H); }
    bool Padded(int x, int y) const { return dst[size_t(y) * W + x] == 7; }
};

}  // namespace

TEST(BgSwitchOutput, LinePairBackingIsToldByItsLinesAndTheEdgeMap) {
    LinePairStrip p;
    for (int x = 0; x < p.W; ++x) p.At(x, 2) = 50, p.At(x, 7) = 80;
    p.edge[size_t(2) * p.Ws + 10] = 0x80; /* an edge at sample (10, 2): source columns 30 to 32 of rows 6 to 8 */
    ASSERT_EQ(1, p.Render());
    for (int x = 0; x < p.W; ++x) {
        EXPECT_TRUE(p.Padded(x, 2)) << x;            /* the first line of the backing */
        EXPECT_EQ(p.Padded(x, 7), x < 30 || x > 32) << x; /* the second, but at the edge */
        EXPECT_FALSE(p.Padded(x, 5)) << x;           /* the document */
    }
}

TEST(BgSwitchOutput, LinePairNeighboursDecideBeyondTheEdgeMapAndOutsideTheGrid) {
    struct Case {
        int left, right;
        bool own, background;
    };
    const Case cases[] = {
        {0, 14, true, true},   {0, 13, true, false}, {14, 0, true, true}, {12, 13, true, true},
        {12, 12, true, false}, {15, 15, false, false},
    };
    for (const Case& c : cases) {
        /* The edge map covers sample rows 0 to 2 only: source row 12 lies beyond it. */
        LinePairStrip p;
        p.s.info.nHeight = 3;
        p.At(60, 12) = c.own ? 50 : 200;
        for (int k = 1; k <= c.right; ++k) p.At(60 + 2 * k, 12) = 80;
        for (int k = 1; k <= c.left; ++k) p.At(60 - 2 * k, 12) = 50;
        ASSERT_EQ(1, p.Render());
        EXPECT_EQ(p.Padded(60, 12), c.background) << c.left << " left, " << c.right << " right";
    }
    /* Sample columns from the grid's width on are background. */
    LinePairStrip p;
    p.s.info.nWidth = 39;
    ASSERT_EQ(1, p.Render());
    EXPECT_FALSE(p.Padded(116, 5));
    EXPECT_TRUE(p.Padded(117, 5));
}

/* Backing lines shorter than the strip are not read past their end: the
 * line-pair test is off and the document rectangle (the whole strip) decides. */
TEST(BgSwitchOutput, BackingLinesNarrowerThanTheStripAreNotUsed) {
    LinePairStrip p;
    for (int x = 0; x < p.W; ++x) p.At(x, 2) = 50;
    p.s.bg.nBgWidth[0] = p.W - 1;
    ASSERT_EQ(1, p.Render());
    for (int x = 0; x < p.W; ++x) EXPECT_FALSE(p.Padded(x, 2)) << x;
}

/* Next rows held below the strip: the sample images and the edge map are
 * extended over them (no further than the rows pending for the page) before
 * the background is told there; a failing step there is the result. */
TEST(BgSwitchOutput, TheMapsAreExtendedOverTheNextRows) {
    LinePairStrip p;
    constexpr int kNext = 12, kPending = 3;
    /* The document's foot: its last six rows from column 60 on, then the backing. */
    std::vector<uint8_t> next(size_t(p.W) * kNext, 50);
    for (int y = 0; y < 6; ++y)
        for (int x = 60; x < p.W; ++x) next[size_t(y) * p.W + x] = 220;
    std::vector<uint8_t> org(size_t(p.Ws) * (p.Hs + kPending), 0), lum(org.size(), 0);
    std::vector<uint8_t> edge(size_t(p.Ws) * (p.Hs + kPending + 2), 0);
    p.s.info.pEdgeOrigin = edge.data();
    p.s.info.pSmpImageOrg = org.data(), p.s.info.pSmpImageLum = lum.data();
    p.s.info.nSmpStep = p.Ws;
    p.s.info.nResolution = 100;
    p.s.info.nHeightEx = kPending;
    p.s.info.SmpHeightExtra = 5;
    p.s.in.pTopImageNext[0] = next.data();
    p.s.in.nTopImageNextRows[0] = kNext;
    ASSERT_EQ(1, p.Render());
    p.s.in.pTopImageNext[0] = nullptr; /* the test's block */
    EXPECT_EQ(p.s.info.nHeight, p.Hs + kPending);
    EXPECT_EQ(p.s.info.nHeightEx, 0);
    EXPECT_EQ(p.s.info.SmpHeightExtra, 0);
    /* The reduced rows: the backing beside the foot, the foot above the
     * backing, and the foot's lower edge between them. */
    EXPECT_EQ(lum[size_t(p.Hs) * p.Ws + 5], 50);
    EXPECT_EQ(lum[size_t(p.Hs) * p.Ws + 30], 220);
    EXPECT_EQ(lum[size_t(p.Hs + 2) * p.Ws + 30], 50);
    for (int x = 0; x < p.Ws; ++x) EXPECT_EQ(edge[size_t(p.Hs + 1) * p.Ws + x] != 0, x >= 20) << x;

    /* Margins that leave the edge finding no column: its failure is the
     * result, the maps stay as they were and the page is rendered. */
    LinePairStrip q;
    q.s.info = p.s.info;
    q.s.info.nHeight = p.Hs, q.s.info.nHeightEx = kPending;
    q.s.info.nMarginL = q.s.info.nMarginR = p.Ws / 2;
    q.s.in.pTopImageNext[0] = next.data();
    q.s.in.nTopImageNextRows[0] = kNext;
    for (int x = 0; x < q.W; ++x) q.At(x, 2) = 50;
    EXPECT_EQ(q.Render(), -2);
    q.s.in.pTopImageNext[0] = nullptr;
    EXPECT_EQ(q.s.info.nHeight, p.Hs);
    EXPECT_EQ(q.s.info.nHeightEx, kPending);
    for (int x = 0; x < q.W; ++x) EXPECT_TRUE(q.Padded(x, 2) && !q.Padded(x, 5)) << x;
}

/* A call the render refuses leaves the sample rows below the strip alone:
 * the next strip's call extends them. */
TEST(BgSwitchOutput, ARefusedCallDoesNotExtendTheMaps) {
    LinePairStrip p;
    constexpr int kNext = 12, kPending = 3;
    std::vector<uint8_t> next(size_t(p.W) * kNext, 50);
    std::vector<uint8_t> org(size_t(p.Ws) * (p.Hs + kPending), 9), lum(org.size(), 9);
    std::vector<uint8_t> edge(size_t(p.Ws) * (p.Hs + kPending + 2), 0);
    p.s.info.pEdgeOrigin = edge.data();
    p.s.info.pSmpImageOrg = org.data(), p.s.info.pSmpImageLum = lum.data();
    p.s.info.nSmpStep = p.Ws;
    p.s.info.nResolution = 100;
    p.s.info.nHeightEx = kPending;
    p.s.in.pTopImageNext[0] = next.data();
    p.s.in.nTopImageNextRows[0] = kNext;
    p.s.out.OutWidth = 0;
    EXPECT_EQ(p.Render(), kCdcEmptyOutput);
    /* an output channel order it cannot place */
    p.s.out.OutWidth = p.W;
    std::vector<uint8_t> colour(size_t(p.W) * 3 * p.H, 0xEE);
    uint8_t pad[3];
    int padDoc = -1;
    const CdcRender bad{p.rows.data(), colour.data(), 1, 0, 3, 9, p.W, p.H, p.W, p.W * 3, pad, &padDoc,
                        nullptr, nullptr, 0, 0, nullptr};
    EXPECT_EQ(cdcGetOutputImageWithBgSwitch(&p.s.bg, &p.s.in, &p.s.info, &p.s.doc, &p.s.out, bad), kCdcWrongParams);
    p.s.in.pTopImageNext[0] = nullptr; /* the test's block */
    EXPECT_EQ(p.s.info.nHeight, p.Hs);
    EXPECT_EQ(p.s.info.nHeightEx, kPending);
    EXPECT_EQ(lum[size_t(p.Hs) * p.Ws + 5], 9);
}

/* With the random padding mode the switched background takes the paper of
 * the document, measured on the output, with noise of up to 6 levels,
 * whatever dark-border mode the page is cropped with: a 2 x 1.5 inch strip
 * at 100 dpi, paper 200 inside the document rectangle, backing 20 around it. */
TEST(BgSwitchOutput, RandomPaddingGivesThePaperWithNoiseInEveryDarkBorderMode) {
    constexpr int W = 200, H = 150;
    for (int erode : {0, 1, 2, 5}) {
        Strip s;
        std::vector<uint8_t> src(size_t(W) * H, 20), dst(size_t(W) * H, 0xEE);
        for (int y = 30; y < 120; ++y)
            for (int x = 40; x < 160; ++x) src[size_t(y) * W + x] = 200;
        std::vector<uint8_t*> rows;
        for (int y = 0; y < H; ++y) rows.push_back(src.data() + size_t(y) * W);
        s.bg.DoPadColor = 2;
        s.info.DoErodeDarkBorder = erode;
        s.out.OutWidth = s.out.CropPosX_End = W;
        s.out.OutHeight = s.out.CropPosY_End = H;
        s.doc = CDC_DOC_INFO{120, 90, 0.0, 40, 30};
        uint8_t pad[3] = {0, 0, 0};
        int padDoc = -1;
        uint8_t irPad = 0;
        const CdcRender r{rows.data(), dst.data(), 1, 0, 1, 0, W, H, W, W, pad, &padDoc, nullptr, nullptr, 0, 0,
                          &irPad};
        ASSERT_EQ(1, cdcGetOutputImageWithBgSwitch(&s.bg, &s.in, &s.info, &s.doc, &s.out, r)) << erode;
        EXPECT_EQ(padDoc, 1) << erode;
        EXPECT_NEAR(pad[0], 200, 2) << erode; /* the detected paper */
        int lowest = 255, highest = 0;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                const uint8_t v = dst[size_t(y) * W + x];
                if (x >= 40 && x < 160 && y >= 30 && y < 120) {
                    ASSERT_EQ(v, 200) << erode << ": " << x << "," << y;
                } else {
                    lowest = std::min<int>(lowest, v), highest = std::max<int>(highest, v);
                }
            }
        EXPECT_GE(lowest, pad[0] - 6) << erode;
        EXPECT_LE(highest, pad[0] + 6) << erode;
        EXPECT_GT(highest - lowest, 6) << erode; /* noise, not one flat value */
        cdcFree(s.out.pbyOutMaskROI);
    }
}

namespace {

/* A call with its log at the given level and the nth block of the call
 * (0: none) refused. */
struct LoggedRun {
    int status = 0, padDoc = -1;
    uint8_t pad[3] = {0, 0, 0}, irPad = 0;
    std::string log;
};
LoggedRun RunLogged(Strip& s, uint32_t level, uint64_t failing) {
    LoggedRun o;
    vexo_test::TempDir dir;
    SetDebugMode(level, dir.path().c_str());
    SetAllocationFailure(failing);
    const CdcRender r{s.rows.data(), s.dst.data(), 1, 0, 1, 0, kW, kH, kW, kW, o.pad, &o.padDoc,
                      nullptr, nullptr, 0, 0, &o.irPad};
    o.status = cdcGetOutputImageWithBgSwitch(&s.bg, &s.in, &s.info, &s.doc, &s.out, r);
    SetAllocationFailure(0);
    SetDebugMode(0, "");
    o.log = vexo_test::ReadFile(dir.file("DebugLog.Log"));
    return o;
}

/* A block that cannot be had: -9 with the side marked failed, the pad
 * outputs written and no output pixel drawn. */
void ExpectRefusedBlock(const Strip& s, const LoggedRun& o, unsigned size) {
    EXPECT_EQ(o.status, kCdcNoMemory);
    EXPECT_EQ(s.info.nCropFailed[0], 1);
    EXPECT_NE(o.log.find("cdcGetOutputImageWithBgSwitch Error!! - Memory allocated. AllocatedSize=" +
                         std::to_string(size) + "\n"),
              std::string::npos);
    EXPECT_EQ(o.padDoc, 0);
    EXPECT_EQ(o.irPad, 255);
    EXPECT_EQ(o.pad[0], 7);
    EXPECT_TRUE(std::all_of(s.dst.begin(), s.dst.end(), [](uint8_t v) { return v == 0xEE; }));
}

const char kCompReleased[] = "cdcGetOutputImageWithBgSwitch In: Free memory-pnBgPixelComp=0x";

}  // namespace

/* A side without its own pixel compensation takes a zero one for every call
 * the render accepts, extension or not, and gives it back with the render's
 * tables, before the exit line; a side with its own takes none. */
TEST(BgSwitchOutput, TheZeroCompensationIsTakenByEveryCallAndReleasedWithTheTables) {
    Strip s;
    const LoggedRun ok = RunLogged(s, 9, 0);
    EXPECT_EQ(ok.status, 1);
    /* the render's lines carry the switched output's name */
    const size_t at = ok.log.find(kCompReleased),
                 outputs = ok.log.find("cdcGetOutputImageWithBgSwitch Out: OutImage Pad IR color"),
                 exit = ok.log.find("cdcGetOutputImageWithBgSwitch MSGOut: 1\n");
    ASSERT_NE(at, std::string::npos);
    ASSERT_NE(exit, std::string::npos);
    EXPECT_NE(ok.log.find("cdcGetOutputImageWithBgSwitch In\n"), std::string::npos);
    EXPECT_EQ(ok.log.find("cdcGetOutputImage "), std::string::npos);
    EXPECT_LT(outputs, at);
    EXPECT_LT(at, exit);
    EXPECT_EQ(ok.log.find(kCompReleased, at + 1), std::string::npos);
    EXPECT_EQ(ok.log.find("pROILine"), std::string::npos);

    Strip own;
    std::vector<int> comp(kW, 0);
    own.bg.pBgPixelComp[0] = comp.data();
    EXPECT_EQ(RunLogged(own, 9, 0).log.find("pnBgPixelComp"), std::string::npos);

    Strip failed;
    ExpectRefusedBlock(failed, RunLogged(failed, 1, 1), 4 * kW);
}

/* In region-of-interest mode the map is read through a row table of its
 * rows and one more, released last; when the table cannot be had the call
 * answers as for any block. */
TEST(BgSwitchOutput, TheRegionOfInterestRowTableIsReleasedLast) {
    std::vector<uint8_t> roi(size_t(kW / 2) * (kH / 2), 1);
    const auto roiStrip = [&roi](Strip& s) {
        s.info.nDoSetROI = 1;
        s.info.pROIOrigin = roi.data();
        s.info.nROIStep = kW / 2;
        s.info.nWidth = kW / 2;
        s.info.nHeight = kH / 2;
        s.info.fScaleX = s.info.fScaleY = 2.0f;
    };
    Strip s;
    roiStrip(s);
    const LoggedRun ok = RunLogged(s, 9, 0);
    EXPECT_EQ(ok.status, 1);
    const size_t comp = ok.log.find(kCompReleased),
                 table = ok.log.find("cdcGetOutputImageWithBgSwitch In: Free memory-pROILine=0x"),
                 lines = ok.log.find("In: Free memory-pSrcLine="), exit = ok.log.find("MSGOut: 1\n");
    ASSERT_NE(table, std::string::npos);
    ASSERT_NE(lines, std::string::npos);
    EXPECT_LT(comp, table);
    EXPECT_LT(table, lines);
    EXPECT_LT(table, exit);

    Strip failed;
    roiStrip(failed);
    ExpectRefusedBlock(failed, RunLogged(failed, 1, 2), unsigned((kH / 2 + 1) * sizeof(void*)));
    failed.info.pROIOrigin = s.info.pROIOrigin = nullptr; /* not the engine's block */
}
