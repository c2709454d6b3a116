/* The lines a side carries into its next call: the seam of a strip (its
 * last lines, at most a quarter of the width) and the lines below a page,
 * each replacing what the side kept before; the copies a rerun starts from;
 * and a document whose top came in the lines below the one before it. */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "CDC/CDCCommon.h"
#include "CDC/CDCCropDeskewCont.h"
#include "CDC/CDCFindBoundary.h"
#include "ExportDriver.h"
#include "TempDir.h"
#include "core/ImvaLifecycle.h"
#include "core/ImvaMemory.h"

namespace {

constexpr int kStep = 10, kLines = 6;

TEST(CarriedLines, TheSeamKeepsTheLastLinesAndEachReplacementFreesTheOldBlock) {
    std::vector<uint8_t> src(size_t(kStep) * kLines);
    for (size_t i = 0; i < src.size(); ++i) src[i] = uint8_t(i);
    std::vector<uint8_t*> lines;
    for (int y = 0; y < kLines; ++y) lines.push_back(src.data() + size_t(y) * kStep);
    imva::ImvaResetCDC();
    imva::CDC_INPUT_INFO* in = imva::cdcGetInputInfo();
    in->IsRearSide = 1;
    in->IsPageMode = 0;
    in->nHasIRImage[1] = 0;
    vexo_test::TempDir dir;
    imva::SetDebugMode(9, dir.path().c_str());
    /* a width of 8 keeps 2 of the 6 lines: the last two */
    ASSERT_EQ(imva::cdcSetTopExImageNext(in, lines.data(), 8, kLines, kStep, nullptr, 0), 1);
    ASSERT_EQ(in->nTopExImageNextRows[1], 2);
    EXPECT_EQ(std::memcmp(in->pTopExImageNext[1], lines[4], 2 * kStep), 0);
    /* a width of 40 keeps all of 3 lines */
    ASSERT_EQ(imva::cdcSetTopExImageNext(in, lines.data(), 40, 3, kStep, nullptr, 0), 1);
    EXPECT_EQ(in->nTopExImageNextRows[1], 3);
    EXPECT_EQ(std::memcmp(in->pTopExImageNext[1], lines[0], 3 * kStep), 0);
    ASSERT_EQ(imva::cdcSetTopImageNext(in, lines.data() + 1, 2, kStep, nullptr, 0), 1);
    ASSERT_EQ(imva::cdcSetTopImageNext(in, nullptr, 0, kStep, nullptr, 0), 1);
    EXPECT_EQ(in->pTopImageNext[1], nullptr);
    imva::SetDebugMode(0, "");
    const std::string log = vexo_test::ReadFile(dir.file("DebugLog.Log"));
    for (const char* line : {"In: Free memory-pIn->pTopExImageBNext=0x", "In: Free memory-pIn->pTopImageBNext=0x"})
        EXPECT_NE(log.find(line), std::string::npos) << line;
    EXPECT_EQ(log.find("pTopExImageANext"), std::string::npos);
    imva::ImvaResetCDC();
}

/* Both kinds are read at one pitch: taking lines at another one lets the
 * other kind go; at the same pitch it stays. */
TEST(CarriedLines, LinesOfTheOtherKindKeptAtAnotherPitchGo) {
    std::vector<uint8_t> src(size_t(kStep) * kLines, 7);
    std::vector<uint8_t*> lines;
    for (int y = 0; y < kLines; ++y) lines.push_back(src.data() + size_t(y) * kStep);
    imva::ImvaResetCDC();
    imva::CDC_INPUT_INFO* in = imva::cdcGetInputInfo();
    in->IsRearSide = 0;
    in->IsPageMode = 0;
    in->nHasIRImage[0] = 0;
    ASSERT_EQ(imva::cdcSetTopExImageNext(in, lines.data(), 40, 3, kStep, nullptr, 0), 1);
    ASSERT_EQ(imva::cdcSetTopImageNext(in, lines.data(), 2, kStep, nullptr, 0), 1);
    EXPECT_EQ(in->nTopExImageNextRows[0], 3);
    ASSERT_EQ(imva::cdcSetTopImageNext(in, lines.data(), 2, kStep / 2, nullptr, 0), 1);
    EXPECT_EQ(in->pTopExImageNext[0], nullptr);
    EXPECT_EQ(in->nTopExImageNextRows[0], 0);
    EXPECT_EQ(in->nTopImageNextRows[0], 2);
    EXPECT_EQ(in->carried[0].bytesPerLine, kStep / 2);
    imva::ImvaResetCDC();
}


/* A block of `count` lines of `step` bytes, each byte its offset in the
 * block plus `base`, with its line array. */
struct Lines {
    std::vector<uint8_t> bytes;
    std::vector<uint8_t*> rows;
    Lines(int count, int step, int base = 0) : bytes(size_t(count) * step) {
        for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = uint8_t(i + base);
        for (int y = 0; y < count; ++y) rows.push_back(bytes.data() + size_t(y) * step);
    }
    const uint8_t* row(int y, int step) const { return bytes.data() + size_t(y) * step; }
};

/* The seam is the strip's last lines, at most a quarter of its width
 * (rounded down); the lines below are the first ones given, every one of
 * them. No line to keep keeps nothing and is no failure. */
TEST(CarriedLines, EachKindKeepsItsLinesByteForByte) {
    const Lines src(16, kStep);
    const struct {
        bool seam;
        int width, from, count, kept;
    } cases[] = {{true, 8, 0, 6, 2},   {true, 4, 0, 6, 1},   {true, 3, 0, 6, 0},  {true, 51, 0, 13, 12},
                 {true, 51, 0, 12, 12}, {false, 0, 1, 2, 2}, {false, 0, 3, 1, 1}, {false, 0, 0, 0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.seam ? "seam" : "below") + " width " + std::to_string(c.width) + ", " +
                     std::to_string(c.count) + " lines from " + std::to_string(c.from));
        imva::ImvaResetCDC();
        imva::CDC_INPUT_INFO* in = imva::cdcGetInputInfo();
        in->IsRearSide = 0;
        in->IsPageMode = 0;
        uint8_t* const* lines = src.rows.data() + c.from;
        ASSERT_EQ(c.seam ? imva::cdcSetTopExImageNext(in, lines, c.width, c.count, kStep, nullptr, 0)
                         : imva::cdcSetTopImageNext(in, lines, c.count, kStep, nullptr, 0),
                  1);
        const uint8_t* block = c.seam ? in->pTopExImageNext[0] : in->pTopImageNext[0];
        EXPECT_EQ(c.seam ? in->nTopExImageNextRows[0] : in->nTopImageNextRows[0], c.kept);
        if (c.kept == 0) {
            EXPECT_EQ(block, nullptr);
            continue;
        }
        ASSERT_NE(block, nullptr);
        const int first = c.from + (c.seam ? c.count - c.kept : 0);
        EXPECT_EQ(std::memcmp(block, src.row(first, kStep), size_t(c.kept) * kStep), 0);
    }
    imva::ImvaResetCDC();
}

/* A side with infrared lines keeps them beside its image lines, at their
 * own pitch; a change of either pitch lets the other kind go, and an
 * infrared copy that runs out of memory keeps nothing of that kind. */
TEST(CarriedLines, InfraredLinesAreKeptBesideTheImageLinesAtTheirPitch) {
    constexpr int kIrStep = 5;
    const Lines src(kLines, kStep), ir(kLines, kIrStep + 1, 100);
    imva::ImvaResetCDC();
    imva::CDC_INPUT_INFO* in = imva::cdcGetInputInfo();
    in->IsRearSide = 0;
    in->IsPageMode = 0;
    in->nHasIRImage[0] = 1;
    EXPECT_EQ(imva::cdcSetTopExImageNext(in, src.rows.data(), 8, kLines, kStep, nullptr, 0), -2);
    /* the last two of six lines, at both pitches */
    ASSERT_EQ(imva::cdcSetTopExImageNext(in, src.rows.data(), 8, kLines, kStep, ir.bytes.data(), kIrStep), 1);
    ASSERT_EQ(in->nTopExImageNextRows[0], 2);
    ASSERT_NE(in->pTopExIRImageNext[0], nullptr);
    EXPECT_EQ(std::memcmp(in->pTopExIRImageNext[0], ir.row(4, kIrStep), 2 * kIrStep), 0);
    /* the lines below at the same pitches: the seam stays */
    ASSERT_EQ(imva::cdcSetTopImageNext(in, src.rows.data(), 3, kStep, ir.bytes.data(), kIrStep), 1);
    EXPECT_EQ(in->nTopExImageNextRows[0], 2);
    ASSERT_EQ(in->nTopImageNextRows[0], 3);
    EXPECT_EQ(std::memcmp(in->pTopIRImageNext[0], ir.row(0, kIrStep), 3 * kIrStep), 0);
    /* another infrared pitch alone: the seam goes */
    ASSERT_EQ(imva::cdcSetTopImageNext(in, src.rows.data(), 2, kStep, ir.bytes.data(), kIrStep + 1), 1);
    EXPECT_EQ(in->pTopExImageNext[0], nullptr);
    EXPECT_EQ(in->pTopExIRImageNext[0], nullptr);
    EXPECT_EQ(in->nTopExImageNextRows[0], 0);
    EXPECT_EQ(in->nTopImageNextRows[0], 2);
    EXPECT_EQ(std::memcmp(in->pTopIRImageNext[0], ir.row(0, kIrStep + 1), 2 * (kIrStep + 1)), 0);
    /* a strip of that infrared pitch reads them, one of another drops them */
    imva::CdcLineLayout layout = in->carried[0];
    imva::cdcTakeCarriedLayout(in, 0, layout);
    EXPECT_EQ(in->nTopImageNextRows[0], 2);
    layout.irBytesPerLine = kIrStep;
    imva::cdcTakeCarriedLayout(in, 0, layout);
    EXPECT_EQ(in->pTopImageNext[0], nullptr);
    EXPECT_EQ(in->pTopIRImageNext[0], nullptr);
    /* the image lines are copied, their infrared copy fails */
    imva::SetAllocationFailure(2);
    const int failed = imva::cdcSetTopExImageNext(in, src.rows.data(), 8, kLines, kStep, ir.bytes.data(), kIrStep + 1);
    imva::SetAllocationFailure(0);
    EXPECT_EQ(failed, -9);
    EXPECT_EQ(in->pTopExImageNext[0], nullptr);
    EXPECT_EQ(in->pTopExIRImageNext[0], nullptr);
    EXPECT_EQ(in->nTopExImageNextRows[0], 0);
    imva::ImvaResetCDC();
}

/* What record set `set` carries on `side`: its lines below and its seam. */
struct Carried {
    std::vector<uint8_t> below, seam;
    int belowRows, seamRows;
    bool belowHeld, seamHeld; /* a block, even one of no lines */
    imva::CdcLineLayout layout;
};
Carried CarriedBy(int set, int side) {
    const int current = imva::cdcGetRecordSet();
    imva::cdcSetRearSide(set);
    const imva::CDC_INPUT_INFO* in = imva::cdcGetInputInfo();
    const imva::CdcLineLayout l = in->carried[side];
    auto copy = [&](const uint8_t* block, int rows) {
        return block ? std::vector<uint8_t>(block, block + size_t(rows) * l.bytesPerLine) : std::vector<uint8_t>();
    };
    Carried c{copy(in->pTopImageNext[side], in->nTopImageNextRows[side]),
              copy(in->pTopExImageNext[side], in->nTopExImageNextRows[side]), in->nTopImageNextRows[side],
              in->nTopExImageNextRows[side], in->pTopImageNext[side] != nullptr,
              in->pTopExImageNext[side] != nullptr, l};
    imva::cdcSetRearSide(current);
    return c;
}
/* Record set `set` carries on `side` `below` lines below and a seam of
 * `seam` lines (a width of 40 keeps up to 10), laid out as `layout`. */
void Carry(int set, int side, const imva::CdcLineLayout& layout, int below, int seam, int base) {
    const Lines src(8, layout.bytesPerLine, base);
    const int current = imva::cdcGetRecordSet();
    imva::cdcSetRearSide(set);
    imva::CDC_INPUT_INFO* in = imva::cdcGetInputInfo();
    in->IsRearSide = side;
    in->IsPageMode = 0;
    imva::cdcTakeCarriedLayout(in, side, layout);
    ASSERT_EQ(imva::cdcSetTopExImageNext(in, src.rows.data(), 40, seam, layout.bytesPerLine, nullptr, 0), 1);
    ASSERT_EQ(imva::cdcSetTopImageNext(in, src.rows.data() + 3, below, layout.bytesPerLine, nullptr, 0), 1);
    imva::cdcSetRearSide(current);
}
void ExpectSame(const Carried& a, const Carried& b) {
    EXPECT_EQ(a.belowRows, b.belowRows);
    EXPECT_EQ(a.seamRows, b.seamRows);
    EXPECT_EQ(a.below, b.below);
    EXPECT_EQ(a.seam, b.seam);
    EXPECT_EQ(a.belowHeld, b.belowHeld);
    EXPECT_EQ(a.seamHeld, b.seamHeld);
    EXPECT_EQ(a.layout.width, b.layout.width);
    EXPECT_EQ(a.layout.channels, b.layout.channels);
    EXPECT_EQ(a.layout.bytesPerLine, b.layout.bytesPerLine);
    EXPECT_EQ(a.layout.irBytesPerLine, b.layout.irBytesPerLine);
}
void ResetBothSets() {
    imva::cdcSetRearSide(1);
    imva::ImvaResetCDC();
    imva::ImvaResetCDC();
}

/* The copies a rerun starts from: those of the one side of the one record
 * set asked for, at the pitch the lines were kept at, put back whole in
 * place of what that side carries then, each of the others left as it is
 * and the current record set kept. */
TEST(CarriedLines, TheCopiesForARerunAreWhatTheSideCarried) {
    const imva::CdcLineLayout gray{8, 1, 12, 0}, colour{4, 3, 14, 0}, thin{1, 1, 1, 0};
    const struct {
        const char* what;
        int set, side;
        imva::CdcLineLayout layout;
        int below, seam;
    } cases[] = {{"set 1, rear", 1, 1, gray, 2, 3},  {"set 0, rear", 0, 1, colour, 1, 0},
                 {"set 1, front", 1, 0, thin, 0, 1}, {"set 0, front", 0, 0, gray, 0, 0}};
    imva::CdcCarriedLines kept;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ResetBothSets();
        /* every side of both sets carries lines of its own */
        for (int set = 0; set < 2; ++set)
            for (int side = 0; side < 2; ++side) Carry(set, side, colour, 2, 1, 40 + 20 * set + 10 * side);
        Carry(c.set, c.side, c.layout, c.below, c.seam, 7);
        const Carried before = CarriedBy(c.set, c.side), other = CarriedBy(1 - c.set, c.side),
                      beside = CarriedBy(c.set, 1 - c.side);
        imva::cdcSetRearSide(1 - c.set);
        imva::cdcKeepCarriedLines(c.set, c.side, &kept);
        EXPECT_EQ(imva::cdcGetRecordSet(), 1 - c.set);
        EXPECT_TRUE(kept.complete);
        EXPECT_EQ(kept.belowRows, c.below);
        EXPECT_EQ(kept.seamRows, c.seam);
        EXPECT_EQ(kept.below, before.below);
        EXPECT_EQ(kept.seam, before.seam);
        /* the side goes on with other lines at another pitch, then is put back */
        Carry(c.set, c.side, imva::CdcLineLayout{5, 1, 5, 0}, 4, 2, 90);
        ASSERT_EQ(imva::cdcPutCarriedLines(c.set, c.side, kept), 1);
        EXPECT_EQ(imva::cdcGetRecordSet(), 1 - c.set);
        ExpectSame(CarriedBy(c.set, c.side), before);
        ExpectSame(CarriedBy(1 - c.set, c.side), other);
        ExpectSame(CarriedBy(c.set, 1 - c.side), beside);
    }
    /* a side with infrared lines is not kept: nothing to put back */
    ResetBothSets();
    imva::cdcGetInputInfo()->nHasIRImage[1] = 1;
    imva::cdcKeepCarriedLines(0, 1, &kept);
    EXPECT_FALSE(kept.complete);
    EXPECT_EQ(kept.belowRows + kept.seamRows, 0);
    EXPECT_TRUE(kept.below.empty() && kept.seam.empty());
    ResetBothSets();
}

/* A put that runs out of memory leaves the side carrying nothing. */
TEST(CarriedLines, APutWithoutMemoryLeavesTheSideCarryingNothing) {
    for (int failing : {1, 2}) {
        SCOPED_TRACE(failing);
        ResetBothSets();
        Carry(0, 1, imva::CdcLineLayout{8, 1, 12, 0}, 2, 3, 7);
        imva::CdcCarriedLines kept;
        imva::cdcKeepCarriedLines(0, 1, &kept);
        imva::SetAllocationFailure(uint64_t(failing));
        const int put = imva::cdcPutCarriedLines(0, 1, kept);
        imva::SetAllocationFailure(0);
        EXPECT_EQ(put, -9);
        const Carried now = CarriedBy(0, 1);
        EXPECT_EQ(now.belowRows, 0);
        EXPECT_EQ(now.seamRows, 0);
        EXPECT_FALSE(now.belowHeld);
        EXPECT_FALSE(now.seamHeld);
    }
    ResetBothSets();
}

/* A document `docWidth` x 3 inches at `angle` degrees in the middle of a
 * scan `scanWidth` x 4 inches (100 dpi): 0.5 inch below its top. */
scangen::PageSpec Sheet(double angle, int channels, double docWidth = 6.0, double scanWidth = 7.4) {
    scangen::PageSpec s;
    s.dpi = 100;
    s.channels = channels;
    s.angle = angle;
    s.docWidth = docWidth;
    s.docHeight = 3.0;
    s.scanWidth = scanWidth;
    s.scanHeight = 4.0;
    s.centreX = scanWidth / 2;
    s.centreY = 2.0;
    return s;
}

/* A continuous feed: the lines a front end gives below a document are the
 * top of the next one. A document whose top came in them comes back whole,
 * from a strip holding the rest of it and from one that ends inside it and
 * is worked out again with the lines it asks for, in gray and in colour. */
TEST(CarriedLines, ADocumentWhoseTopCameBelowTheOneBeforeComesBackWhole) {
    for (const uint8_t engine : {0x11, 0x01}) /* the crop-deskew and the carrier-sheet engine */
        for (const int channels : {1, 3})
            for (const bool cutThrough : {false, true}) {
                const std::string what = std::string(engine == 0x11 ? "crop-deskew, " : "carrier sheet, ") +
                                         (channels == 1 ? "gray" : "colour") +
                                         (cutThrough ? ", the second strip ending inside its document" : "");
                const scangen::PageSpec first = Sheet(3.0, channels), second = Sheet(-1.0, channels);
                const std::vector<scangen::Page> pages = {scangen::Render(first), scangen::Render(second)};
                const cdctest::Scan feed = cdctest::Concatenate(pages, 100);
                /* the first strip ends above its document's lowest corner; the
                 * lines given for it go 0.4 inch into the second document */
                const int given = pages[0].height + 90;
                cdctest::Scan head = feed;
                head.height = given;
                head.pixels.resize(size_t(given) * size_t(feed.width) * size_t(channels));
                cdctest::CropLibrary lib;
                NIDATA ni = lib.Record(head, 1, 1);
                ni.OutImage.AutoCrop = engine;
                int used = 0;
                const cdctest::Document d1 = lib.Feed(head, 0, pages[0].truth.lowestRow - 10, &ni, &used);
                ASSERT_TRUE(d1.found()) << what;
                ASSERT_EQ(used, given) << what;
                ni = lib.Record(feed, 1, 2);
                ni.OutImage.AutoCrop = engine;
                const int lines = cutThrough ? pages[0].height + 200 - given : feed.height - given;
                const cdctest::Document d2 = lib.Feed(feed, given, lines, &ni, &used);
                EXPECT_EQ(d2.requestLines > 0, cutThrough) << what;
                cdctest::ExpectDocument(d2, second, what);
            }
}

/* One strip call on the whole page, its lines `pitch` bytes apart; the status. */
long StripOf(const scangen::Page& page, long pitch, bool firstDoc) {
    std::vector<uint8_t> buffer(size_t(pitch) * page.height, 0);
    for (int y = 0; y < page.height; ++y)
        std::memcpy(buffer.data() + size_t(y) * pitch, page.pixels.data() + size_t(y) * page.stride,
                    size_t(page.stride));
    imva::CdcContParams p{};
    p.nDoInternalSettings = 1;
    p.nIsFirstDoc = firstDoc;
    p.nDoCropping = 1;
    p.nDoDeskewing = 1;
    p.lSrcBitsPerPixel = 8 * page.channels;
    p.lSrcChannelSeq = page.channels == 1 ? 0 : 1;
    p.lSrcWidth = page.width;
    p.lSrcHeight = page.height;
    p.lSrcBytesPerLine = pitch;
    p.lXResolution = p.lYResolution = 100;
    p.lResolutionUnit = 300;
    imva::CdcContResult r;
    long status = 1;
    imva::cdcCropDeskewCont(p, buffer.data(), &r, &status);
    return status;
}

/* A gray strip laid out at a colour strip's pitch: the colour strip after
 * it starts without the gray seam (logged), a gray one reads it. */
TEST(CarriedLines, AStripOfAnotherDepthAtTheSamePitchStartsWithoutTheSeam) {
    /* a document 5 x 3 inches on a scan 6.6 x 4 inches */
    const scangen::Page gray = scangen::Render(Sheet(1.0, 1, 5.0, 6.6));
    const scangen::Page colour = scangen::Render(Sheet(1.0, 3, 5.0, 6.6));
    for (const scangen::Page* next : {&colour, &gray}) {
        const bool other = next == &colour;
        SCOPED_TRACE(other ? "colour after gray" : "gray after gray");
        imva::cdcResetCDC(); /* whatever an earlier test left (fixed sizes, page mode) */
        vexo_test::TempDir dir;
        imva::SetDebugMode(9, dir.path().c_str());
        ASSERT_EQ(StripOf(gray, colour.stride, true), 0);
        const imva::CDC_INPUT_INFO* in = imva::cdcGetInputInfo();
        const int seam = in->nTopExImageNextRows[0];
        ASSERT_GT(seam, 0);
        ASSERT_EQ(StripOf(*next, colour.stride, false), 0);
        EXPECT_EQ(in->nTopExImageRows[0], other ? 0 : seam);
        EXPECT_EQ(in->carried[0].channels, next->channels);
        imva::SetDebugMode(0, "");
        const std::string log = vexo_test::ReadFile(dir.file("DebugLog.Log"));
        EXPECT_EQ(log.find("Carried lines of another layout dropped") != std::string::npos, other);
    }
    imva::ImvaResetCDC();
}

}  // namespace
