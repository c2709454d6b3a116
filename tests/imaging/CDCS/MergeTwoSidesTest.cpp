/* The merge of two sides: the merged layout of two stored sides for every
 * turn and arrangement, and the Merge2Side export on plain duplex pages,
 * both against a rotate-and-concatenate oracle. */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "CDCSCarrierSheet.h"
#include "CDCSInfoSettings.h"
#include "CDCSReadData.h"
#include "ExportDriver.h"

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

}  // namespace
