/* The merge of two sides: the merged layout of two stored sides for every
 * turn and arrangement, and the Merge2Side export on plain duplex pages,
 * both against a rotate-and-concatenate oracle. */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <omp.h>

#include "CDCS/CDCSCarrierSheet.h"
#include "CDCS/CDCSMergeTwoSides.h"
#include "core/ImvaLifecycle.h"
#include "core/ImvaMemory.h"
#include "CDCS/CDCSInfoSettings.h"
#include "CDCS/CDCSMergeState.h"
#include "CDCS/CDCSReadData.h"
#include "ExportDriver.h"
#include "TempDir.h"

namespace {

struct Picture {
    int w = 0, h = 0, b = 1;
    std::vector<uint8_t> px;
    const uint8_t* at(int x, int y) const { return px.data() + (size_t(y) * w + x) * b; }
    uint8_t* at(int x, int y) { return px.data() + (size_t(y) * w + x) * b; }
};

/* The picture turned clockwise by t degrees. */
Picture Turned(const Picture& p, int t) {
    Picture o;
    o.b = p.b;
    o.w = t % 180 ? p.h : p.w;
    o.h = t % 180 ? p.w : p.h;
    o.px.resize(p.px.size());
    for (int y = 0; y < o.h; ++y)
        for (int x = 0; x < o.w; ++x) {
            int sx = x, sy = y;
            if (t == 90) sx = y, sy = p.h - 1 - x;
            if (t == 180) sx = p.w - 1 - x, sy = p.h - 1 - y;
            if (t == 270) sx = p.w - 1 - y, sy = x;
            memcpy(o.at(x, y), p.at(sx, sy), size_t(p.b));
        }
    return o;
}

/* The oracle: both sides turned, laid side by side (or the first above the
 * second) top-left in their bands on a filled canvas, the canvas turned by d. */
Picture Oracle(const Picture& first, int t1, const Picture& second, int t2, bool vertical, int d,
               const uint8_t* fill1, const uint8_t* fill2) {
    const Picture a = Turned(first, t1), b = Turned(second, t2);
    Picture c;
    c.b = a.b;
    c.w = vertical ? std::max(a.w, b.w) : a.w + b.w;
    c.h = vertical ? a.h + b.h : std::max(a.h, b.h);
    c.px.resize(size_t(c.w) * c.h * c.b);
    const int bx = vertical ? 0 : a.w, by = vertical ? a.h : 0;
    for (int y = 0; y < c.h; ++y)
        for (int x = 0; x < c.w; ++x) {
            const bool inFirst = vertical ? y < a.h : x < a.w;
            const Picture& s = inFirst ? a : b;
            const int sx = inFirst ? x : x - bx, sy = inFirst ? y : y - by;
            if (sx < s.w && sy < s.h)
                memcpy(c.at(x, y), s.at(sx, sy), size_t(c.b));
            else
                memcpy(c.at(x, y), inFirst ? fill1 : fill2, size_t(c.b));
        }
    return Turned(c, d);
}

Picture Random(int w, int h, int b, unsigned seed) {
    Picture p;
    p.w = w, p.h = h, p.b = b;
    p.px.resize(size_t(w) * h * b);
    std::mt19937 rng(seed);
    for (uint8_t& v : p.px) v = uint8_t(rng());
    return p;
}

void Store(imva::CDCSImage* side, const Picture& p) {
    std::vector<uint8_t*> lines;
    for (int y = 0; y < p.h; ++y) lines.push_back(const_cast<uint8_t*>(p.at(0, y)));
    ASSERT_EQ(imva::cdcsSetCSImage_2D(side, lines.data(), p.b, p.w, p.h, p.w * p.b, nullptr, 0), 1);
}

/* Every combination of the two side turns and the orientation, in both
 * arrangements and with the first side flipped or not: the drawn image is
 * the oracle's picture, pixel for pixel, fill included. */
TEST(MergedLayout, EveryTurnAndArrangementIsTheRotatedConcatenation) {
    const int kTurns[4] = {0, 90, 180, 270};
    const Picture front = Random(7, 5, 3, 1), rear = Random(6, 9, 3, 2);
    for (int vertical = 0; vertical < 2; ++vertical)
        for (int noFlip = 0; noFlip < 2; ++noFlip)
            for (int a1 : kTurns)
                for (int a2 : kTurns)
                    for (int d : kTurns) {
                        imva::cdcsResetCDCS();
                        imva::CDCSInfo& s = imva::CDCSState;
                        s.nIsMergeMode = 1;
                        s.nSamplesPerPixel = 3, s.nChannelSeq = 1, s.nBitsPerSample = 8;
                        s.nFrontRotateAngle = a1, s.nRearRotateAngle = a2, s.nOrientationAngle = d;
                        s.nFrontVerticalNoFlip = noFlip;
                        s.nDoSetPaddedColor = 1;
                        s.byFillR = 10, s.byFillG = 20, s.byFillB = 30;
                        Store(&imva::CDCSFront, front);
                        Store(&imva::CDCSRear, rear);
                        ASSERT_EQ(imva::cdcsGetCSSize(&s, &imva::CDCSFront, &imva::CDCSRear, &imva::CDCSLayout,
                                                      vertical),
                                  1);
                        const uint8_t fill[3] = {10, 20, 30};
                        const int t1 = (a1 + (vertical && !noFlip ? 180 : 0)) % 360;
                        const Picture want = Oracle(front, t1, rear, a2, vertical, d, fill, fill);
                        long w = 0, h = 0;
                        std::vector<uint8_t> got(size_t(want.w) * want.h * 3, 0xEE);
                        ASSERT_EQ(imva::ImvaReadCDCSMergeImage(got.data(), nullptr, 1, want.w * 3, nullptr, nullptr,
                                                               0, nullptr, &w, &h),
                                  1);
                        char what[80];
                        snprintf(what, sizeof what, "vertical %d noflip %d a1 %d a2 %d d %d", vertical, noFlip, a1,
                                 a2, d);
                        ASSERT_EQ(w, want.w) << what;
                        ASSERT_EQ(h, want.h) << what;
                        EXPECT_TRUE(got == want.px) << what;
                    }
}

/* The infrared planes are merged like the image; what lies outside a side
 * on its band (below the shorter side side by side, right of the narrower
 * one one above the other) is white, 255. The planes hold no 255. */
TEST(MergedLayout, TheInfraredPlanesAreMergedOnAWhiteFill) {
    const Picture front = Random(7, 5, 3, 5), rear = Random(6, 9, 3, 6);
    Picture irFront = Random(7, 5, 1, 7), irRear = Random(6, 9, 1, 8);
    for (Picture* ir : {&irFront, &irRear})
        for (uint8_t& v : ir->px) v = uint8_t(v % 200);
    const uint8_t fill[3] = {10, 20, 30}, white = 255;
    for (int vertical = 0; vertical < 2; ++vertical) {
        imva::cdcsResetCDCS();
        imva::CDCSInfo& s = imva::CDCSState;
        s.nIsMergeMode = 1;
        s.nSamplesPerPixel = 3, s.nChannelSeq = 1, s.nBitsPerSample = 8;
        s.nFrontVerticalNoFlip = 1;
        s.nDoSetPaddedColor = 1;
        s.byFillR = 10, s.byFillG = 20, s.byFillB = 30;
        for (int k = 0; k < 2; ++k) {
            const Picture& p = k ? rear : front;
            std::vector<uint8_t*> lines;
            for (int y = 0; y < p.h; ++y) lines.push_back(const_cast<uint8_t*>(p.at(0, y)));
            ASSERT_EQ(imva::cdcsSetCSImage_2D(k ? &imva::CDCSRear : &imva::CDCSFront, lines.data(), 3, p.w, p.h,
                                              p.w * 3, const_cast<uint8_t*>((k ? irRear : irFront).px.data()), p.w),
                      1);
        }
        ASSERT_EQ(imva::cdcsGetCSSize(&s, &imva::CDCSFront, &imva::CDCSRear, &imva::CDCSLayout, vertical), 1);
        const Picture want = Oracle(front, 0, rear, 0, vertical, 0, fill, fill);
        const Picture wantIR = Oracle(irFront, 0, irRear, 0, vertical, 0, &white, &white);
        std::vector<uint8_t> got(size_t(want.w) * want.h * 3, 0xEE), gotIR(size_t(want.w) * want.h, 0xEE);
        ASSERT_EQ(imva::cdcsGetCSMergeImage(got.data(), 3, 1, want.w * 3, gotIR.data(), want.w, &s, &imva::CDCSFront,
                                            &imva::CDCSRear, &imva::CDCSLayout),
                  1);
        EXPECT_TRUE(got == want.px) << vertical;
        EXPECT_TRUE(gotIR == wantIR.px) << vertical;
    }
}

/* The merged page's reader: the stored merged size read into a block it
 * allocates gives the rotated concatenation; a wrong pixel size, a missing
 * status place and a second read of the emptied sides give no page. */
TEST(MergedLayout, TheMergedReaderHandsOutTheConcatenation) {
    const Picture front = Random(7, 5, 3, 3), rear = Random(6, 9, 3, 4);
    const uint8_t fill[3] = {10, 20, 30};
    for (int vertical = 0; vertical < 2; ++vertical) {
        imva::cdcsResetCDCS();
        imva::CDCSInfo& s = imva::CDCSState;
        s.nIsMergeMode = 1;
        s.nSamplesPerPixel = 3, s.nChannelSeq = 1, s.nBitsPerSample = 8;
        s.nFrontVerticalNoFlip = 1;
        s.nDoSetPaddedColor = 1;
        s.byFillR = 10, s.byFillG = 20, s.byFillB = 30;
        Store(&imva::CDCSFront, front);
        Store(&imva::CDCSRear, rear);
        ASSERT_EQ(imva::cdcsGetCSSize(&s, &imva::CDCSFront, &imva::CDCSRear, &imva::CDCSLayout, vertical), 1);
        const Picture want = Oracle(front, 0, rear, 0, vertical, 0, fill, fill);
        imva::lCSDstWidth = want.w, imva::lCSDstHeight = want.h;
        long w = 0, h = 0, status = 1;
        uint8_t* out = nullptr;
        ASSERT_EQ(imva::m2sCSReadMergedImage(&out, 24, 1, nullptr, 0, &w, &h, &status), 0) << vertical;
        EXPECT_EQ(status, 0);
        ASSERT_EQ(w, want.w);
        ASSERT_EQ(h, want.h);
        ASSERT_NE(out, nullptr);
        EXPECT_TRUE(std::vector<uint8_t>(out, out + size_t(w) * h * 3) == want.px) << vertical;
        imva::FreeMemoryBlock(out);
        out = nullptr;
        /* the sides were emptied by the read: nothing is handed out again;
         * the refusals come first */
        imva::lCSDstWidth = want.w, imva::lCSDstHeight = want.h;
        EXPECT_EQ(imva::m2sCSReadMergedImage(&out, 24, 1, nullptr, 0, &w, &h, nullptr), -4003);
        EXPECT_EQ(out, nullptr);
        imva::lCSDstWidth = want.w, imva::lCSDstHeight = want.h;
        EXPECT_EQ(imva::m2sCSReadMergedImage(&out, 16, 1, nullptr, 0, &w, &h, &status), -4002);
        EXPECT_EQ(status, -1006);
        EXPECT_EQ(out, nullptr);
        imva::lCSDstWidth = want.w, imva::lCSDstHeight = want.h;
        EXPECT_LT(imva::m2sCSReadMergedImage(&out, 24, 1, nullptr, 0, &w, &h, &status), 0);
        EXPECT_EQ(out, nullptr);
        EXPECT_EQ(w, 0);
    }
}

/* The worked sizes: 100 x 200 and 110 x 220 side by side give 210 x 220,
 * turned by 90 degrees 220 x 210 with the front shown in columns 20..219. */
TEST(MergedLayout, WorkedSizesAndWaitingForTheRear) {
    imva::cdcsResetCDCS();
    imva::CDCSInfo& s = imva::CDCSState;
    s.nSamplesPerPixel = 1;
    Store(&imva::CDCSFront, Random(100, 200, 1, 3));
    EXPECT_EQ(imva::cdcsGetCSSize(&s, &imva::CDCSFront, &imva::CDCSRear, &imva::CDCSLayout, 0), 104);
    EXPECT_EQ(imva::CDCSLayout.nWidth, 0);
    Store(&imva::CDCSRear, Random(110, 220, 1, 4));
    ASSERT_EQ(imva::cdcsGetCSSize(&s, &imva::CDCSFront, &imva::CDCSRear, &imva::CDCSLayout, 0), 1);
    EXPECT_EQ(imva::CDCSLayout.nWidth, 210);
    EXPECT_EQ(imva::CDCSLayout.nHeight, 220);
    s.nOrientationAngle = 90;
    ASSERT_EQ(imva::cdcsGetCSSize(&s, &imva::CDCSFront, &imva::CDCSRear, &imva::CDCSLayout, 0), 1);
    EXPECT_EQ(imva::CDCSLayout.nWidth, 220);
    EXPECT_EQ(imva::CDCSLayout.nHeight, 210);
    EXPECT_EQ(imva::CDCSLayout.First.nColBegin, 20);
    EXPECT_EQ(imva::CDCSLayout.First.nColEnd, 220);
    EXPECT_EQ(imva::CDCSLayout.Second.nY, 100);
    s.nOrientationAngle = 45;
    EXPECT_EQ(imva::cdcsGetCSSize(&s, &imva::CDCSFront, &imva::CDCSRear, &imva::CDCSLayout, 0), -102);
    EXPECT_EQ(imva::CDCSLayout.nWidth, 0);
    imva::cdcsResetCDCS();
}

/* A gray side read in colour, and a second read after the sides were
 * consumed, are refused. */
TEST(MergedLayout, ReaderRefusesWrongOrderAndASecondRead) {
    imva::cdcsResetCDCS();
    imva::CDCSInfo& s = imva::CDCSState;
    s.nIsMergeMode = 1, s.nSamplesPerPixel = 1, s.nBitsPerSample = 8;
    Store(&imva::CDCSFront, Random(4, 3, 1, 5));
    Store(&imva::CDCSRear, Random(4, 3, 1, 6));
    ASSERT_EQ(imva::cdcsGetCSSize(&s, &imva::CDCSFront, &imva::CDCSRear, &imva::CDCSLayout, 0), 1);
    std::vector<uint8_t> out(8 * 3 * 3);
    EXPECT_EQ(imva::ImvaReadCDCSMergeImage(out.data(), nullptr, 1, 24, nullptr, nullptr, 0, nullptr, nullptr, nullptr),
              -4);
    EXPECT_EQ(imva::ImvaReadCDCSMergeImage(out.data(), nullptr, 0, 8, nullptr, nullptr, 0, nullptr, nullptr, nullptr),
              1);
    long w = 0, h = 0;
    EXPECT_EQ(imva::ImvaReadCDCSMergeImage(out.data(), nullptr, 0, 8, nullptr, nullptr, 0, nullptr, &w, &h), -102);
    EXPECT_EQ(w, 8);
    EXPECT_EQ(h, 3);
    imva::cdcsResetCDCS();
}

using scangen::Backing;

Picture FromDocument(const cdctest::Document& d) {
    Picture p;
    p.w = d.width, p.h = d.height, p.b = d.channels;
    p.px = d.image;
    return p;
}

struct Sides {
    cdctest::Scan f, r;
    Picture pf, pr;
};

/* A duplex sheet and its two sides alone, through the one-call crop of a
 * duplex pair. */
Sides DuplexSheet(double angle, int dpi) {
    const scangen::PageSpec front = cdctest::A5(angle, Backing::Dark, dpi, 3);
    Sides s{cdctest::FromPage(scangen::Render(front), dpi),
            cdctest::FromPage(scangen::Render(scangen::RearOf(front)), dpi), {}, {}};
    cdctest::CropLibrary single;
    NIDATA nf = single.Record(s.f, 2, 1), nr = single.Record(s.r, 2, 2);
    const cdctest::Document df = single.OneCall(s.f, &nf), dr = single.OneCall(s.r, &nr);
    EXPECT_TRUE(df.found() && dr.found());
    s.pf = FromDocument(df), s.pr = FromDocument(dr);
    return s;
}

struct Arrangement {
    uint8_t merge, rotate;
    int frontTurn, rearTurn, d;
    bool vertical;
};

/* Merge2Side on a plain duplex sheet: each side cropped and deskewed as the
 * one-call crop gives it, turned and laid out as the mode bits ask: the
 * rear's turn (bits 0x06), the orientation (Rotate 3, 4, 5), the front's
 * own turn (0x20), the vertical merge that turns both sides over (0x80) or
 * keeps the front (0x40). */
TEST(Merge2SideExport, PlainDuplexPagesForEveryTurnAndArrangement) {
    const Arrangement cases[] = {
        {0x01, 1, 0, 0, 0, false},   {0x03, 1, 0, 90, 0, false},  {0x05, 1, 0, 270, 0, false},
        {0x07, 1, 0, 180, 0, false}, {0x01, 3, 0, 0, 90, false},  {0x03, 4, 0, 90, 270, false},
        {0x01, 5, 0, 0, 180, false}, {0x21, 3, 90, 0, 0, false},  {0x81, 1, 0, 180, 0, true},
        {0xC1, 1, 0, 0, 0, true},    {0x81, 3, 0, 180, 90, true}, {0xC1, 3, 0, 0, 90, true},
        {0x87, 1, 0, 0, 0, true},
    };
    const Sides s = DuplexSheet(0, 75);
    cdctest::CropLibrary lib;
    const uint8_t white[3] = {255, 255, 255};
    for (const Arrangement& c : cases) {
        NIDATA ni = lib.Record(s.f, 2, 1);
        ni.OutImage.Merge2Side = c.merge;
        ni.OutImage.Rotate = c.rotate;
        const cdctest::Document m = lib.Merge(s.f, s.r, &ni);
        char what[80];
        snprintf(what, sizeof what, "merge 0x%02X rotate %d", c.merge, c.rotate);
        ASSERT_EQ(m.msg, 0) << what;
        ASSERT_EQ(m.status, 0) << what;
        const Picture want = Oracle(s.pf, c.frontTurn, s.pr, c.rearTurn, c.vertical, c.d, white, white);
        ASSERT_EQ(m.width, want.w) << what;
        ASSERT_EQ(m.height, want.h) << what;
        EXPECT_TRUE(m.image == want.px) << what;
    }
}

/* On a skewed sheet the merge's margin around each side may move the crop
 * by a pixel against the one-call crop; the front is otherwise the
 * oracle's. */
TEST(Merge2SideExport, SkewedDuplexPagesMatchTheOracleWithinAPixel) {
    const Arrangement cases[] = {{0x03, 1, 0, 90, 0, false}, {0x81, 1, 0, 180, 0, true}};
    const Sides s = DuplexSheet(-2.5, 75);
    cdctest::CropLibrary lib;
    const uint8_t white[3] = {255, 255, 255};
    for (const Arrangement& c : cases) {
        NIDATA ni = lib.Record(s.f, 2, 1);
        ni.OutImage.Merge2Side = c.merge;
        const cdctest::Document m = lib.Merge(s.f, s.r, &ni);
        ASSERT_EQ(m.msg, 0);
        const Picture want = Oracle(s.pf, c.frontTurn, s.pr, c.rearTurn, c.vertical, c.d, white, white);
        EXPECT_NEAR(m.width, want.w, c.vertical ? 1 : 2) << int(c.merge);
        EXPECT_NEAR(m.height, want.h, c.vertical ? 2 : 1) << int(c.merge);
        /* mean difference of the front's half at the best of the shifts up
         * to one pixel (the rear's deskew may differ from the one-call
         * rear's by a fraction of a degree) */
        for (int half = 0; half < 1; ++half) {
            const int mw = c.vertical ? m.width : m.width / 2, mh = c.vertical ? m.height / 2 : m.height;
            const int ww = c.vertical ? want.w : want.w / 2, wh = c.vertical ? want.h / 2 : want.h;
            const int mx0 = c.vertical ? 0 : half * mw, my0 = c.vertical ? half * mh : 0;
            const int wx0 = c.vertical ? 0 : half * ww, wy0 = c.vertical ? half * wh : 0;
            double best = 1e9;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    double sum = 0, n = 0;
                    for (int y = 2; y < std::min(mh, wh) - 2; y += 2)
                        for (int x = 2; x < std::min(mw, ww) - 2; x += 2)
                            for (int k = 0; k < 3; ++k) {
                                const size_t at = (size_t(my0 + y + dy) * m.width + mx0 + x + dx) * 3 + k;
                                sum += std::abs(int(m.image[at]) - int(want.at(wx0 + x, wy0 + y)[k]));
                                n += 1;
                            }
                    best = std::min(best, sum / n);
                }
            EXPECT_LT(best, 3.0) << int(c.merge) << " half " << half;
        }
    }
}

TEST(Merge2SideExport, RefusalsAndTheResetCall) {
    const scangen::PageSpec front = cdctest::A5(0, Backing::Dark, 100, 1);
    const cdctest::Scan f = cdctest::FromPage(scangen::Render(front), 100);
    cdctest::CropLibrary lib;
    struct Case {
        uint8_t scanType, merge;
        bool rear;
        long msg, status;
    } cases[] = {{2, 0x01, false, -4007, -1018}, {1, 0x01, true, -4002, -1007}, {2, 0x00, true, -4003, -1015}};
    for (const Case& c : cases) {
        NIDATA ni = lib.Record(f, c.scanType, 1);
        ni.OutImage.Merge2Side = c.merge;
        cdctest::Scan none;
        const cdctest::Document m = lib.Merge(f, c.rear ? f : none, &ni);
        EXPECT_EQ(m.msg, c.msg) << int(c.scanType) << " " << int(c.merge);
        EXPECT_EQ(m.status, c.status) << int(c.scanType) << " " << int(c.merge);
        EXPECT_TRUE(m.image.empty());
    }
    NIDATA ni = lib.Record(f, 2, 1);
    ni.OutImage.Merge2Side = 0x01;
    cdctest::Scan none;
    const cdctest::Document reset = lib.Merge(none, none, &ni);
    EXPECT_EQ(reset.msg, 0);
    EXPECT_EQ(reset.status, 0);
}

TEST(Merge2SideExport, TheSettingsTearModeIsAnnouncedOnlyWhenTheSettingsAreRead) {
    vexo_test::TempDir dir;
    const cdctest::Scan f = cdctest::FromPage(scangen::Render(cdctest::A5(0, Backing::Dark, 100, 1)), 100);
    cdctest::CropLibrary lib("[Imvara]\nEdgeCleanup_EnableAutoTear=1\n");
    ASSERT_EQ(lib.Debug(1, dir.path()), 0);
    for (uint16_t page = 1; page <= 3; ++page) {
        NIDATA ni = lib.Record(f, 2, page);
        ni.OutImage.Merge2Side = 0x01;
        ni.OutImage.EdgeCleanup = 0x02;
        EXPECT_EQ(lib.Merge(f, f, &ni).msg, 0) << page;
    }
    lib.Debug(0, dir.path());
    const std::string log = vexo_test::ReadFile(dir.file("DebugLog.Log"));
    const std::string line = "Enable EDGE_AUTOTEARMODE by INI settings.\n";
    size_t count = 0;
    for (size_t at = log.find(line); at != std::string::npos; at = log.find(line, at + 1)) ++count;
    EXPECT_EQ(count, 1u);
}

/* The bad-pixel fill of a job's later sheets is the one its first sheets
 * asked for (OutImage.BadPixelRemoval bit 0), whatever a strip-wise crop or
 * an earlier job of the same library asked, and on the library's first
 * call an "Imvara.ini" key "FillBadPixels" takes its place. Every sheet's
 * merge is compared with the same sheet of a job in a fresh library that
 * only ever fills (or never fills); the two references differ, so that the
 * comparison sees the fill. */
TEST(Merge2SideExport, ALaterSheetFillsBadPixelsAsItsJobsFirstSheetsAsked) {
    scangen::PageSpec front = cdctest::A5(1.5, Backing::Dark, 100, 3);
    front.badColumn = 400;
    const cdctest::Scan f = cdctest::FromPage(scangen::Render(front), 100),
                        r = cdctest::FromPage(scangen::Render(scangen::RearOf(front)), 100);
    auto sheet = [&](cdctest::CropLibrary& lib, uint16_t page, uint8_t fill) {
        NIDATA ni = lib.Record(f, 2, page);
        ni.OutImage.Merge2Side = 0x01;
        ni.OutImage.BadPixelRemoval = fill;
        const cdctest::Document m = lib.Merge(f, r, &ni);
        EXPECT_EQ(m.msg, 0);
        return m.image;
    };
    /* Three sheets of one job: the first two are first sheets. */
    auto job = [&](cdctest::CropLibrary& lib, uint8_t fill) {
        std::vector<std::vector<uint8_t>> images;
        for (uint16_t page = 1; page <= 3; ++page) images.push_back(sheet(lib, page, fill));
        return images;
    };
    std::vector<std::vector<uint8_t>> filled, plain;
    {
        cdctest::CropLibrary lib;
        filled = job(lib, 1);
    }
    {
        cdctest::CropLibrary lib;
        plain = job(lib, 0);
    }
    for (int k = 0; k < 3; ++k) ASSERT_NE(filled[size_t(k)], plain[size_t(k)]) << "sheet " << k + 1;
    struct Case {
        const char* what;
        const char* ini;
        int before; /* 0: nothing, 1: a one-sheet job that fills, 2: a strip-wise crop that fills */
        uint8_t fill;
        bool fills[3]; /* the sheets' fill */
    } cases[] = {
        {"after a job that fills", "", 1, 0, {false, false, false}},
        {"after a strip-wise crop that fills", "", 2, 0, {false, false, false}},
        {"the key on the first call", "[Imvara]\nFillBadPixels=0\n", 0, 1, {false, true, true}},
        {"the key on the first call, a later job", "[Imvara]\nFillBadPixels=0\n", 1, 1, {true, true, true}},
    };
    for (const Case& c : cases) {
        cdctest::CropLibrary lib(c.ini);
        if (c.before == 1) sheet(lib, 1, 1);
        if (c.before == 2) {
            NIDATA ni = lib.Record(f, 1, 1);
            ni.OutImage.BadPixelRemoval = 1;
            EXPECT_EQ(lib.OneCall(f, &ni).msg, 0) << c.what;
        }
        const std::vector<std::vector<uint8_t>> got = job(lib, c.fill);
        for (int k = 0; k < 3; ++k)
            EXPECT_TRUE(got[size_t(k)] == (c.fills[k] ? filled : plain)[size_t(k)]) << c.what << ", sheet " << k + 1;
    }
}

}  // namespace

namespace {

/* The merge's inputs for two sides that go through as they came (neither
 * crop nor deskew): the merged image is the two sides side by side. */
imva::M2sMergeParams PassThrough(const Picture& p) {
    imva::M2sMergeParams m{};
    m.nIsFirstScan = 1;
    m.nIsPageMode = 1;
    m.lBitsPerPixel = p.b * 8;
    m.lSrcChannelSeq = m.lDstChannelSeq = p.b == 1 ? 0 : 1;
    m.lWidth = p.w, m.lHeight = p.h, m.lBytesPerLine = p.w * p.b;
    m.lXResolution = m.lYResolution = 100;
    m.lResolutionUnit = 300;
    m.byFillR = 200, m.byFillG = 100, m.byFillB = 50;
    return m;
}

struct Merged {
    long msg = 0, status = 0, w = 0, h = 0, pitch = 0;
    std::vector<uint8_t> px;
};

Merged RunMerge(const imva::M2sMergeParams& m, const Picture& a, const Picture& b, long fixedW = 0, long fixedH = 0) {
    Merged r;
    r.w = fixedW, r.h = fixedH;
    uint8_t* out = nullptr;
    imva::M2sMergeOutputs o{nullptr, nullptr, &r.w, &r.h, &r.pitch, nullptr, &r.status};
    r.msg = imva::m2sMergeTwoSides(m, a.px.data(), b.px.data(), &out, nullptr, nullptr, nullptr, &o);
    if (out) {
        r.px.assign(out, out + size_t(r.pitch) * r.h);
        imva::FreeMemoryBlock(out);
    }
    return r;
}

/* The fixed size lays the merged image top-aligned and centred: 11 columns
 * wider gives margins of 5 and 6, 11 narrower takes the image from column 5;
 * taller adds fill rows, shorter drops the image's bottom rows. */
TEST(MergeTwoSides, FixedSizeLayoutCentresAndTopAligns) {
    const Picture a = Random(12, 8, 3, 7), b = Random(12, 8, 3, 8);
    const imva::M2sMergeParams base = PassThrough(a);
    const uint8_t fill[3] = {200, 100, 50};
    const Picture whole = Oracle(a, 0, b, 0, false, 0, fill, fill);
    imva::m2sResetM2S();
    const Merged plain = RunMerge(base, a, b);
    ASSERT_EQ(plain.msg, 0);
    ASSERT_EQ(plain.w, 24);
    EXPECT_EQ(plain.px, whole.px);
    struct Case {
        long w, h;
        int left, srcCol;
    } cases[] = {{35, 8, 5, 0}, {13, 8, 0, 5}, {24, 11, 0, 0}, {24, 5, 0, 0}};
    for (const Case& c : cases) {
        imva::M2sMergeParams m = base;
        m.nDoFixedSizeCrop = 1;
        imva::m2sResetM2S();
        const Merged r = RunMerge(m, a, b, c.w, c.h);
        ASSERT_EQ(r.msg, 0) << c.w << "x" << c.h;
        ASSERT_EQ(r.w, c.w);
        ASSERT_EQ(r.h, c.h);
        ASSERT_EQ(r.pitch, c.w * 3);
        for (long y = 0; y < c.h; ++y)
            for (long x = 0; x < c.w; ++x) {
                const long sx = x - c.left + c.srcCol;
                const bool image = y < whole.h && sx >= 0 && sx < whole.w && x >= c.left;
                const uint8_t* want = image ? whole.at(int(sx), int(y)) : fill;
                ASSERT_EQ(0, memcmp(r.px.data() + (y * c.w + x) * 3, want, 3))
                    << c.w << "x" << c.h << " at " << x << "," << y;
            }
    }
    imva::M2sMergeParams zero = base;
    zero.nDoFixedSizeCrop = 1;
    const Merged refused = RunMerge(zero, a, b, 0, 100);
    EXPECT_EQ(refused.msg, -4003);
    EXPECT_EQ(refused.status, -1007);
    EXPECT_TRUE(refused.px.empty());
}

/* A gray merge laid out wider and taller: one byte a pixel, the margin the
 * fill's gray (0.299 x 200 + 0.587 x 100 + 0.114 x 50 = 124.2), the
 * merged sides unchanged in between. */
TEST(MergeTwoSides, AGrayFixedSizeLayoutPadsWithTheFillsGray) {
    const Picture a = Random(12, 8, 1, 9), b = Random(12, 8, 1, 10);
    const imva::M2sMergeParams base = PassThrough(a);
    imva::m2sResetM2S();
    const Merged plain = RunMerge(base, a, b);
    ASSERT_EQ(plain.msg, 0);
    ASSERT_EQ(plain.w, 24);
    imva::M2sMergeParams m = base;
    m.nDoFixedSizeCrop = 1;
    imva::m2sResetM2S();
    const Merged r = RunMerge(m, a, b, 35, 11);
    ASSERT_EQ(r.msg, 0);
    ASSERT_EQ(r.w, 35);
    ASSERT_EQ(r.pitch, 35);
    for (long y = 0; y < 11; ++y)
        for (long x = 0; x < 35; ++x) {
            const bool image = y < 8 && x >= 5 && x < 29;
            ASSERT_EQ(int(r.px[size_t(y * 35 + x)]), image ? int(plain.px[size_t(y * 24 + x - 5)]) : 124)
                << x << "," << y;
        }
}

/* Channel codes that do not fit the pixel size are refused before any
 * work; so are a missing height and a missing status. */
TEST(MergeTwoSides, BadArgumentsAreRefused) {
    const Picture a = Random(12, 8, 3, 9);
    struct Case {
        long bits, src, dst, height;
        long msg, status;
    } cases[] = {{24, 1, 1, 8, 0, 0},          {24, 5, 1, 8, -4003, -1007}, {32, 1, 2, 8, -4003, -1007},
                 {8, 0, 1, 8, -4003, -1007},   {24, 1, 6, 8, -4003, -1007}, {16, 0, 1, 8, -4002, -1006},
                 {24, 1, 1, 0, -4003, -1013}};
    for (const Case& c : cases) {
        imva::M2sMergeParams m = PassThrough(a);
        m.lBitsPerPixel = c.bits, m.lSrcChannelSeq = c.src, m.lDstChannelSeq = c.dst, m.lHeight = c.height;
        imva::m2sResetM2S();
        const Merged r = RunMerge(m, a, a);
        EXPECT_EQ(r.msg, c.msg) << c.bits << " " << c.src << " " << c.dst;
        EXPECT_EQ(r.status, c.status) << c.bits << " " << c.src << " " << c.dst;
    }
}

/* A small skewed duplex sheet: a 2.5 x 3.5 inch document on dark backing. */
void SmallSheet(double angle, Picture* a, Picture* b) {
    scangen::PageSpec s = cdctest::A5(angle, scangen::Backing::Dark, 60, 3);
    s.docWidth = 2.5, s.docHeight = 3.5, s.scanWidth = 3.2, s.scanHeight = 4.2, s.centreX = 1.6, s.centreY = 2.1;
    const scangen::Page pf = scangen::Render(s), pr = scangen::Render(scangen::RearOf(s));
    a->w = pf.width, a->h = pf.height, a->b = 3, a->px = pf.pixels;
    b->w = pr.width, b->h = pr.height, b->b = 3, b->px = pr.pixels;
}

/* Every allocation of a merge, failed in turn: the call fails cleanly with
 * no output and no size, and the next merge works. */
TEST(MergeTwoSides, EveryAllocationFailureLeavesNoOutput) {
    Picture a, b;
    SmallSheet(1.5, &a, &b);
    imva::M2sMergeParams m = PassThrough(a);
    m.nDoCrop = m.nDoDeskew = 1;
    m.lXResolution = m.lYResolution = 60;
    m.nDoSwitchBackground = 0;
    /* count the allocations of one merge, then fail a spread of them and
     * each of the last ones (the capture, the output and the layout) */
    imva::m2sResetM2S();
    imva::SetAllocationFailure(~uint64_t(0));
    ASSERT_EQ(RunMerge(m, a, b).msg, 0);
    const uint64_t total = imva::AllocationsCounted();
    imva::SetAllocationFailure(0);
    std::vector<uint64_t> picks;
    for (uint64_t nth = 1; nth <= total; nth += std::max<uint64_t>(1, total / 6)) picks.push_back(nth);
    for (uint64_t nth = total > 6 ? total - 6 : 1; nth <= total; ++nth) picks.push_back(nth);
    omp_set_num_threads(2); /* the sweep checks the memory paths, not the team */
    int failures = 0;
    for (uint64_t nth : picks) {
        imva::m2sResetM2S();
        imva::SetAllocationFailure(nth);
        const Merged r = RunMerge(m, a, b, 0, 0);
        imva::SetAllocationFailure(0);
        if (r.msg == 0) continue;
        ++failures;
        EXPECT_EQ(r.msg, -4001) << nth;
        EXPECT_EQ(r.status, -1012) << nth;
        EXPECT_TRUE(r.px.empty()) << nth;
        EXPECT_EQ(r.w, 0) << nth;
        EXPECT_EQ(r.h, 0) << nth;
    }
    omp_set_num_threads(omp_get_num_procs());
    EXPECT_GT(failures, 3);
    imva::m2sResetM2S();
    const Merged ok = RunMerge(m, a, b);
    EXPECT_EQ(ok.msg, 0);
    EXPECT_GT(ok.w, 0);
}

/* One and eight threads give the same merged image. */
TEST(MergeTwoSides, OneAndEightThreadsAgree) {
    Picture a, b;
    SmallSheet(-2.0, &a, &b);
    imva::M2sMergeParams m = PassThrough(a);
    m.nDoCrop = m.nDoDeskew = 1;
    m.nRearRotateAngle = 90;
    m.lXResolution = m.lYResolution = 60;
    std::vector<Merged> runs;
    for (int threads : {1, 8}) {
        omp_set_num_threads(threads);
        imva::m2sResetM2S();
        runs.push_back(RunMerge(m, a, b));
    }
    omp_set_num_threads(omp_get_num_procs());
    ASSERT_EQ(runs[0].msg, 0);
    EXPECT_EQ(runs[0].w, runs[1].w);
    EXPECT_EQ(runs[0].h, runs[1].h);
    EXPECT_TRUE(runs[0].px == runs[1].px);
}

}  // namespace

namespace {

/* A duplex sheet of rendered text on a dark backing, the front's content
 * turned clockwise by qf quarter turns and the rear's by qr. */
std::pair<cdctest::Scan, cdctest::Scan> TextSheet(int qf, int qr) {
    constexpr int kDpi = 150;
    scangen::PageSpec front = cdctest::A5(1.0, Backing::Dark, kDpi, 1);
    front.text = true;
    front.turn = qf;
    front.seed = 5;
    scangen::PageSpec rear = scangen::RearOf(front);
    rear.text = true;
    rear.turn = qr;
    rear.seed = 6;
    return {cdctest::FromPage(scangen::Render(front), kDpi), cdctest::FromPage(scangen::Render(rear), kDpi)};
}

}  // namespace

/* Rotate 2 asks the orientation engine for the turn: without bit 0x20 the
 * front's turn turns the merged page, with 0x20 each side is turned by its
 * own. The result is the merge with the turn given outright (Rotate 3, 4, 5
 * for the page; Rotate 3, 4, 5 with 0x20 for the front and the rear-turn
 * bits 0x02, 0x04, 0x06 for the rear): content turned clockwise by a
 * quarter needs 270 degrees, by a half 180, by three quarters 90. Each
 * case has a side turned, so a detection that found nothing differs. */
TEST(Merge2SideExport, TheOrientationEngineTurnsThePageOrEachSide) {
    const uint8_t kRotateFor[4] = {1, 4, 5, 3};
    const uint8_t kRearBitsFor[4] = {0x00, 0x04, 0x06, 0x02};
    struct Case {
        int qf, qr;
        bool perSide;
    } cases[] = {{1, 1, false}, {3, 1, true}, {0, 2, true}};
    cdctest::CropLibrary lib;
    for (const Case& c : cases) {
        const auto [f, r] = TextSheet(c.qf, c.qr);
        char what[64];
        snprintf(what, sizeof what, "front turned %d, rear %d, per side %d", c.qf, c.qr, int(c.perSide));
        NIDATA ni = lib.Record(f, 2, 1);
        ni.OutImage.Merge2Side = c.perSide ? 0x21 : 0x01;
        ni.OutImage.Rotate = 2;
        const cdctest::Document detected = lib.Merge(f, r, &ni);
        ni = lib.Record(f, 2, 1);
        ni.OutImage.Merge2Side = uint8_t(c.perSide ? 0x21 | kRearBitsFor[c.qr] : 0x01);
        ni.OutImage.Rotate = kRotateFor[c.qf];
        const cdctest::Document given = lib.Merge(f, r, &ni);
        ASSERT_EQ(detected.msg, 0) << what;
        ASSERT_EQ(given.msg, 0) << what;
        ASSERT_EQ(detected.width, given.width) << what;
        ASSERT_EQ(detected.height, given.height) << what;
        EXPECT_TRUE(detected.image == given.image) << what;
    }
}

/* Each side's shadow widths, given in the order top, bottom, left, right,
 * widen that side's box on that edge alone: v dots at 300 per inch are v / 5
 * lines or columns at 60 dpi (15, 30, 60 give 3, 6, 12). On a sheet turned
 * by -1.5 degrees on light backing no measured shadow is wider, so the
 * configured width decides every edge. One above the other the heights add
 * (top and bottom), side by side the widths (left and right). */
TEST(MergeTwoSides, EachShadowWidensItsOwnEdgeOfItsOwnSide) {
    Picture a, b;
    scangen::PageSpec s = cdctest::A5(-1.5, scangen::Backing::Light, 60, 3);
    s.docWidth = 2.5, s.docHeight = 3.5, s.scanWidth = 3.2, s.scanHeight = 4.2, s.centreX = 1.6, s.centreY = 2.1;
    const scangen::Page pf = scangen::Render(s), pr = scangen::Render(scangen::RearOf(s));
    a.w = pf.width, a.h = pf.height, a.b = 3, a.px = pf.pixels;
    b.w = pr.width, b.h = pr.height, b.b = 3, b.px = pr.pixels;
    imva::M2sMergeParams base = PassThrough(a);
    base.nIsPageMode = 0;
    base.nDoCrop = base.nDoDeskew = 1;
    base.lXResolution = base.lYResolution = 60;
    Merged plain[2];
    for (int vertical = 0; vertical < 2; ++vertical) {
        imva::M2sMergeParams m = base;
        m.nDoVerticalMerge = vertical;
        imva::m2sResetM2S();
        plain[vertical] = RunMerge(m, a, b);
        ASSERT_EQ(plain[vertical].msg, 0);
    }
    const char* kSlot[4] = {"top", "bottom", "left", "right"};
    for (int rear = 0; rear < 2; ++rear)
        for (int slot = 0; slot < 4; ++slot)
            for (long v : {15L, 30L, 60L}) {
                const bool vertical = slot < 2;
                imva::M2sMergeParams m = base;
                m.nDoVerticalMerge = vertical;
                (rear ? m.lShadow_R : m.lShadow_F)[slot] = v;
                imva::m2sResetM2S();
                const Merged r = RunMerge(m, a, b);
                const Merged& p = plain[vertical];
                const char* what = rear ? "rear" : "front";
                ASSERT_EQ(r.msg, 0) << what << " " << kSlot[slot] << " " << v;
                EXPECT_EQ(r.h - p.h, vertical ? v / 5 : 0) << what << " " << kSlot[slot] << " " << v;
                EXPECT_EQ(r.w - p.w, vertical ? 0 : v / 5) << what << " " << kSlot[slot] << " " << v;
            }
    /* all four of one side at once, each its own width: the two edges that add */
    for (int rear = 0; rear < 2; ++rear)
        for (int vertical = 0; vertical < 2; ++vertical) {
            imva::M2sMergeParams m = base;
            m.nDoVerticalMerge = vertical;
            const long widths[4] = {15, 60, 30, 45};
            for (int k = 0; k < 4; ++k) (rear ? m.lShadow_R : m.lShadow_F)[k] = widths[k];
            imva::m2sResetM2S();
            const Merged r = RunMerge(m, a, b);
            ASSERT_EQ(r.msg, 0);
            if (vertical)
                EXPECT_EQ(r.h - plain[1].h, 3 + 12) << rear;
            else
                EXPECT_EQ(r.w - plain[0].w, 6 + 9) << rear;
        }
}

namespace {

/* The merge's log of one call. */
std::string MergeLog(const imva::M2sMergeParams& m, const Picture& a, const Picture& b) {
    vexo_test::TempDir dir;
    imva::SetDebugMode(0x8000000Au, dir.path().c_str());
    imva::m2sResetM2S();
    RunMerge(m, a, b);
    imva::SetDebugMode(0, dir.path().c_str());
    return vexo_test::ReadFile(dir.file("DebugLog.Log"));
}

}  // namespace

/* A wide negative extra crop shrinks the edge fill by 0.02 inch (6 at 300
 * dpi, never below it): from 0.06 inch on the top and bottom, from 0.04
 * inch on the sides. The merge logs the new value under its own name. */
TEST(MergeTwoSides, AWideNegativeExtraCropShrinksTheEdgeFill) {
    const Picture a = Random(12, 8, 3, 11), b = Random(12, 8, 3, 12);
    struct Case {
        long extra, fill;
        int edge; /* 0 top, 1 left, 2 right, 3 bottom */
        const char* line; /* null: no adjustment */
    } cases[] = {
        {-18, 20, 0, "m2sMergeTwoSides_2D In: Adjust EdgeFill range: lEdgeFill_Top=14\n"},
        {-18, 8, 0, "m2sMergeTwoSides_2D In: Adjust EdgeFill range: lEdgeFill_Top=6\n"},
        {-17, 20, 0, nullptr},
        {-18, 6, 0, nullptr},
        {-12, 20, 1, "m2sMergeTwoSides_2D In: Adjust EdgeFill range: lEdgeFill_Left=14\n"},
        {-11, 20, 1, nullptr},
        {-12, 9, 2, "m2sMergeTwoSides_2D In: Adjust EdgeFill range: lEdgeFill_Right=6\n"},
        {-12, 20, 3, nullptr},
        {-18, 20, 3, "m2sMergeTwoSides_2D In: Adjust EdgeFill range: lEdgeFill_Bottom=14\n"},
    };
    for (const Case& c : cases) {
        imva::M2sMergeParams m = PassThrough(a);
        long* extra[4] = {&m.lExtraCrop_Top, &m.lExtraCrop_Left, &m.lExtraCrop_Right, &m.lExtraCrop_Bottom};
        long* fill[4] = {&m.lEdgeFill_Top, &m.lEdgeFill_Left, &m.lEdgeFill_Right, &m.lEdgeFill_Bottom};
        *extra[c.edge] = c.extra;
        *fill[c.edge] = c.fill;
        const std::string log = MergeLog(m, a, b);
        if (c.line)
            EXPECT_NE(log.find(c.line), std::string::npos) << c.line;
        else
            EXPECT_EQ(log.find("Adjust EdgeFill range"), std::string::npos) << c.extra << " " << c.fill;
    }
}

/* The engine names each step it calls under its own name, the capture of a
 * side and the merged size included. */
TEST(MergeTwoSides, TheEngineLogsItsStepsUnderItsOwnName) {
    Picture a, b;
    SmallSheet(1.5, &a, &b);
    imva::M2sMergeParams m = PassThrough(a);
    m.nDoCrop = m.nDoDeskew = 1;
    m.lXResolution = m.lYResolution = 60;
    const std::string log = MergeLog(m, a, b);
    for (const char* line : {"ImvaCarrierSheet_2D ImvaCropDeskewCont_2D\n", "ImvaCarrierSheet_2D ImvaReadCDCImage_2D\n",
                             "ImvaCarrierSheet_2D cdcsGetCSSize\n"})
        EXPECT_NE(log.find(line), std::string::npos) << line;
    for (const char* helper : {"] Capture ", "] MergedSize ", "] Recognise "})
        EXPECT_EQ(log.find(helper), std::string::npos) << helper;
}

/* The merge logs each of its arguments on a line of its own, in its
 * argument order, then the two crop-deskew modes; and each output it writes. */
TEST(MergeTwoSides, TheMergeLogsEachArgumentAndEachOutput) {
    const Picture a = Random(12, 8, 3, 13), b = Random(12, 8, 3, 14);
    imva::M2sMergeParams m = PassThrough(a);
    m.lShadow_F[1] = 7;
    const std::string log = MergeLog(m, a, b);
    const std::string in = "m2sMergeTwoSides_2D In: ";
    size_t lines = 0;
    for (size_t at = log.find(in); at != std::string::npos; at = log.find(in, at + 1))
        if (log.compare(at + in.size(), 12, "Free memory-") != 0) ++lines;
    EXPECT_EQ(lines, 86u + 2u);
    size_t at = 0;
    for (const char* arg : {"wVID=0x   0", "pSrcA=", "pDst=", "nAdaptiveMode=0", "nIsFirstScan=1", "nRotateAngle=0",
                            "lShadow_F_Top=0", "lShadow_F_Bottom=7", "lYResolution=100", "pIRSrcA=",
                            "plIRDstBytesPerLine=", "lResolutionUnit=300", "byFillR=200", "nDoFixedSizeCrop=0",
                            "plBadPixelsCountA=", "plStatus=", "nSwitchBgMode=0", "nCDCPageMode=0"}) {
        at = log.find(in + arg, at);
        ASSERT_NE(at, std::string::npos) << arg;
    }
    for (const char* out : {"Out: *plDstWidth=24\n", "Out: *plDstHeight=8\n", "Out: *plDstBytesPerLine=72\n",
                            "Out: *plStatus=0\n"})
        EXPECT_NE(log.find(std::string("m2sMergeTwoSides_2D ") + out), std::string::npos) << out;
    /* RunMerge asks for no bad-pixel counts */
    EXPECT_EQ(log.find("Out: *plBadPixelsCountA="), std::string::npos);
}
