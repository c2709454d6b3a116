/* Documents of a fixed size: the laminator sizes, the search of a document
 * of the caller's size by its edges on generated sleeve scans (long cards
 * too), the size gate, and the laminator cut with its fixed output size,
 * channel order, in-place writing and refusals. */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "CDC/CDCCommon.h"
#include "CDC/CDCCropDeskewContLib.h"
#include "CDC/CDCPageFix.h"
#include "core/ImvaMemory.h"
#include "ScanGenerator.h"
#include "TempDir.h"
#include "core/ImvaLifecycle.h"

namespace {

TEST(FixedSize, LaminatorSizes) {
    struct Case {
        unsigned type;
        double l, s, bl, bs;
        int status;
        double el, es, ebl, ebs;
    } cases[] = {
        {3, 2, 1, 0.1, 0.1, 1, 3.14, 1.89, 0.32, 0.32},
        {1, 5, 4, 0, 0, 1, 3.14, 1.89, 0.32, 0.32},
        {0, 3, 2, 0.039, 0.04, 1, 3, 2, 0.0, 0.04},
        {0, 3, 2, 0.04, 0.039, 1, 3, 2, 0.04, 0.0},
        {2, 3, 1.0, 0.2, 0.3, 1, 3, 1.0, 0.2, 0.3},
        {2, 3, 0.99, 0.2, 0.2, -4, -1, -1, -1, -1},  /* outputs untouched */
        {4, 3, 2, 0.2, 0.2, -2, -1, -1, -1, -1},
    };
    for (const Case& c : cases) {
        double l = -1, s = -1, bl = -1, bs = -1;
        int count = 0;
        EXPECT_EQ(imva::cdcGetLFSDocSize(c.type, &count, &l, &s, &bl, &bs, c.l, c.s, c.bl, c.bs), c.status) << c.type;
        EXPECT_EQ(l, c.el);
        EXPECT_EQ(s, c.es);
        EXPECT_EQ(bl, c.ebl);
        EXPECT_EQ(bs, c.ebs);
        EXPECT_EQ(count, c.status == 1 ? 1 : 0);
    }
    double d;
    EXPECT_EQ(imva::cdcGetLFSDocSize(0, nullptr, &d, &d, &d, nullptr, 3, 2, 0, 0), -2);
}

/* A document of w x h inches on a dark sleeve scan a little larger, at 300 dpi. */
scangen::Page Sleeve(double w, double h, double scanW, double scanH, int channels = 3) {
    scangen::PageSpec s;
    s.dpi = 300;
    s.channels = channels;
    s.docWidth = w, s.docHeight = h, s.scanWidth = scanW, s.scanHeight = scanH;
    s.centreX = scanW / 2, s.centreY = scanH / 2;
    s.backing = scangen::Backing::Dark;
    return scangen::Render(s);
}

TEST(FixedSize, TheDocumentOfTheCallersSizeIsFoundByItsEdges) {
    struct Case {
        double w, h, scanW, scanH, border;
        int channels, status, found;
    } cases[] = {
        {3.0, 2.0, 3.1, 2.1, 0.10, 3, 1, 1},
        {3.0, 2.0, 3.1, 2.1, 0.10, 1, 1, 1},      /* gray: the luminance edges alone */
        {4.0, 2.0, 4.1, 2.1, 0.10, 3, 1, 1},      /* twice as long as high: found along its long axis too */
        {2.0, 3.0, 2.1, 3.1, 0.10, 3, 1, 1},      /* portrait */
        {3.0, 2.0, 3.1, 2.1, 0.03, 3, 1, 0},      /* a border below 0.04 inch switches the search off */
        {3.0, 2.0, 3.5, 2.5, 0.10, 3, 106, 0},    /* 350 >= 300 + 2 x (10 + 4): too much margin */
        {3.0, 2.0, 3.2, 2.2, 0.10, 3, 1, 1},      /* 320 < 328 */
    };
    for (const Case& c : cases) {
        const scangen::Page p = Sleeve(c.w, c.h, c.scanW, c.scanH, c.channels);
        int found = -1, x = -1, y = -1, sx = -1, sy = -1;
        const int st = imva::cdcBoundaryRemoveFixedSize(0, p.pixels.data(), c.channels, c.channels == 1 ? 0 : 1,
                                                        p.width, p.height, p.stride, 300, 300, &found, &x, &y, &sx,
                                                        &sy, std::max(c.w, c.h), std::min(c.w, c.h), c.border,
                                                        c.border);
        const int what = int(&c - cases);
        EXPECT_EQ(st, c.status) << what;
        EXPECT_EQ(found, c.found) << what;
        if (c.found) {
            /* within the 100-dpi grid: 3 pixels at 300 dpi, plus the edge's own pixel */
            EXPECT_NEAR(x, p.truth.corners[0].x, 4) << what;
            EXPECT_NEAR(y, p.truth.corners[0].y, 4) << what;
            EXPECT_NEAR(sx, c.w * 300, 7) << what;
            EXPECT_NEAR(sy, c.h * 300, 7) << what;
        } else {
            EXPECT_EQ(x, 0);
            EXPECT_EQ(y, 0);
            EXPECT_EQ(sx, p.width);
            EXPECT_EQ(sy, p.height);
        }
    }
    /* the size gate's lower side: 4 pixels (at 100 dpi) smaller than the document passes, 5 do not */
    for (auto [scan, status] : {std::pair{2.96, 1}, {2.95, 106}}) {
        const scangen::Page p = Sleeve(3.0, 2.0, scan, 2.1);
        int found, x, y, sx, sy;
        EXPECT_EQ(imva::cdcBoundaryRemoveFixedSize(0, p.pixels.data(), 3, 1, p.width, p.height, p.stride, 300, 300,
                                                   &found, &x, &y, &sx, &sy, 3.0, 2.0, 0.1, 0.1),
                  status)
            << scan;
    }
}

TEST(FixedSize, TheLaminatorCutWritesTheDocument) {
    const scangen::Page p = Sleeve(3.0, 2.0, 3.1, 2.1);
    long fx = 0, fy = 0, fw = 0, fh = 0, got = 0;
    ASSERT_EQ(imva::ImvaLaminatorFixedSize(p.pixels.data(), 8, 3, 1, p.width, p.height, p.stride, 300, 300, 0, &got,
                                           nullptr, &fx, &fy, &fw, &fh, 0, 0, 3.0, 2.0, 0.1, 0.1),
              1);
    ASSERT_EQ(got, 1);
    auto at = [&](long x, long y, int k) { return p.pixels[size_t(y) * p.stride + size_t(x) * 3 + k]; };
    struct Case {
        long type, dstSeq, doSet, setW, setH;
        long result, status, w, h, ox, oy; /* output size and its origin on the page */
    } cases[] = {
        {0, 1, 0, 0, 0, 0, 0, fw, fh, fx, fy},
        {2, 1, 0, 0, 0, 0, 0, fw, fh, fx, fy},                               /* type 2 is the caller's size too */
        {0, 3, 0, 0, 0, 0, 0, fw, fh, fx, fy},                               /* BGR */
        {0, 2, 0, 0, 0, 0, 0, fw, fh, fx, fy},                               /* four bytes */
        {0, 1, 1, fw + 20, fh + 10, 0, 0, fw + 20, fh + 10, fx - 10, fy - 5}, /* a fixed size centred on it */
        {0, 1, 1, 2000, 100, 0, 0, fw, fh, fx, fy},                          /* larger than the page: off */
        {0, 0, 0, 0, 0, -4002, -1006, 0, 0, 0, 0},                           /* colour to gray */
        {1, 1, 0, 0, 0, 0, 0, p.width, p.height, 0, 0},                      /* no ID card: the whole page */
    };
    for (const Case& c : cases) {
        uint8_t* out = nullptr;
        long w = -1, h = -1, status = 7;
        const long r = imva::cdcLaminatorFixedSize(p.pixels.data(), &out, 24, 1, p.width, p.height, p.stride, c.dstSeq,
                                                   0, 0, &w, &h, 300, 300, c.type, c.doSet, c.setW, c.setH, 3.0, 2.0,
                                                   0.1, 0.1, &status);
        const int what = int(&c - cases);
        EXPECT_EQ(r, c.result) << what;
        EXPECT_EQ(status, c.status) << what;
        if (c.result != 0) {
            EXPECT_EQ(out, nullptr) << what;
            EXPECT_EQ(w, c.dstSeq == 0 ? p.width : 0) << what;  /* a failed check reports the source size */
            continue;
        }
        ASSERT_NE(out, nullptr);
        EXPECT_EQ(w, c.w) << what;
        EXPECT_EQ(h, c.h) << what;
        const int bpp = c.dstSeq == 2 ? 4 : 3;
        const int R = c.dstSeq == 3 ? 2 : 0, B = c.dstSeq == 3 ? 0 : 2;
        for (long y = 0; y < h; y += 37)
            for (long x = 0; x < w; x += 29) {
                const uint8_t* o = out + (y * w + x) * bpp;
                ASSERT_EQ(o[R], at(c.ox + x, c.oy + y, 0)) << what << " " << x << "," << y;
                ASSERT_EQ(o[1], at(c.ox + x, c.oy + y, 1));
                ASSERT_EQ(o[B], at(c.ox + x, c.oy + y, 2));
            }
        imva::FreeMemoryBlock(out);
    }
    /* in place: the cut starts at the buffer's start; widening in place is refused */
    std::vector<uint8_t> self = p.pixels;
    uint8_t* out = self.data();
    long w = 0, h = 0, status = 7;
    ASSERT_EQ(imva::cdcLaminatorFixedSize(self.data(), &out, 24, 1, p.width, p.height, p.stride, 1, 0, 0, &w, &h, 300,
                                          300, 0, 0, 0, 0, 3.0, 2.0, 0.1, 0.1, &status),
              0);
    EXPECT_EQ(out, self.data());
    EXPECT_EQ(self[size_t(h - 1) * w * 3 + size_t(w - 1) * 3], at(fx + w - 1, fy + h - 1, 0));
    self = p.pixels;
    EXPECT_EQ(imva::cdcLaminatorFixedSize(self.data(), &out, 24, 1, p.width, p.height, p.stride, 2, 0, 0, &w, &h, 300,
                                          300, 0, 0, 0, 0, 3.0, 2.0, 0.1, 0.1, &status),
              -4003);
    EXPECT_EQ(status, -1007);
    EXPECT_EQ(self, p.pixels);
    /* The resolution is checked with the size, after the depth and before
     * the destination's sequence. */
    struct Order {
        long bits, dstSeq, result, status;
    } orders[] = {{16, 1, -4002, -1006}, {24, 0, -4003, -1007}, {24, 1, -4003, -1007}};
    for (const Order& o : orders) {
        uint8_t* none = nullptr;
        EXPECT_EQ(imva::cdcLaminatorFixedSize(p.pixels.data(), &none, o.bits, 1, p.width, p.height, p.stride, o.dstSeq,
                                              0, 0, &w, &h, 0, 300, 0, 0, 0, 0, 3.0, 2.0, 0.1, 0.1, &status),
                  o.result)
            << o.bits << " " << o.dstSeq;
        EXPECT_EQ(status, o.status) << o.bits << " " << o.dstSeq;
        EXPECT_EQ(none, nullptr);
    }
}

/* The entry's argument dump holds every parameter; a failed call reports
 * its output pointer. */
TEST(FixedSize, TheLaminatorEntryLogsItsArgumentsAndAFailedOutput) {
    const scangen::Page p = Sleeve(3.0, 2.0, 3.1, 2.1);
    vexo_test::TempDir dir;
    imva::SetDebugMode(2, dir.path().c_str());
    uint8_t* out = nullptr;
    long w = 0, h = 0, status = 7;
    const long r = imva::cdcLaminatorFixedSize(p.pixels.data(), &out, 24, 1, p.width, p.height, p.stride, 0, 0, 0, &w,
                                               &h, 300, 300, 0, 0, 0, 0, 3.0, 2.0, 0.1, 0.1, &status);
    imva::SetDebugMode(0, "");
    EXPECT_EQ(r, -4002);
    const std::string log = vexo_test::ReadFile(dir.file("DebugLog.Log"));
    for (const char* line : {"cdcLaminatorFixedSize In: lSetDstBytesPerLine=0\n", "cdcLaminatorFixedSize In: plDstWidth=0x",
                             "cdcLaminatorFixedSize In: plDstHeight=0x", "cdcLaminatorFixedSize In: lResolutionX=300\n",
                             "cdcLaminatorFixedSize In: plStatus=0x", "cdcLaminatorFixedSize Out: *pDst=(nil)\n",
                             "cdcLaminatorFixedSize Out: *plStatus=-1006\n"})
        EXPECT_NE(log.find(line), std::string::npos) << line;
    EXPECT_LT(log.find("In: lSetDstBytesPerLine="), log.find("In: plDstWidth="));
    EXPECT_LT(log.find("In: plDstHeight="), log.find("In: lResolutionX="));
}

}  // namespace

namespace {

/* The output step with a caller's document size: a card in a laminating
 * sleeve on a dark backing is cropped to the sleeve by the strip core and
 * then cut to the card. The cut reads the rendered page, which has the
 * output's channels: a three-channel scan rendered with four bytes a pixel
 * is cut as well. */
TEST(FixedSize, TheOutputStepCutsALaminatedCardOutOfItsSleeve) {
    for (auto [fixed, bpp] : {std::pair{false, 3}, {true, 3}, {true, 4}}) {
        scangen::PageSpec s;
        s.dpi = 300;
        s.docWidth = 3.0, s.docHeight = 2.0, s.sleeve = 0.08;
        s.scanWidth = 4.0, s.scanHeight = 3.0, s.centreX = 2.0, s.centreY = 1.5;
        s.backing = scangen::Backing::Dark;
        const scangen::Page page = scangen::Render(s);
        std::vector<uint8_t*> lines(page.height);
        for (int y = 0; y < page.height; ++y) lines[y] = const_cast<uint8_t*>(page.pixels.data()) + size_t(y) * page.stride;
        imva::CDC_CROP_SETTINGS cs{};
        cs.nDoInternalSettings = 1;
        cs.nIsFirstDoc = 1;
        cs.nCDCFlags = long(imva::kCdcCrop | imva::kCdcDeskew | imva::kCdcPageMode | imva::kCdcUseBgChr);
        cs.lResolutionUnit = 300;
        if (fixed) cs.dDocLong = 3.0, cs.dDocShort = 2.0, cs.dDocBorderL = cs.dDocBorderS = 0.15;
        imva::CDC_BORDER_SETTINGS bs{0, 0, 0, 0, 0, 0};
        imva::CDC_BAD_PIXEL_INFO bad{1, 0};
        float angle = 0;
        long req = 0, ox = 0, oy = 0, W = 0, H = 0;
        imva::cdcSetWholeImageMode(1);
        ASSERT_EQ(imva::ImvaCropDeskewCont_2D(&cs, &bs, lines.data(), 8, 3, 1, page.width, page.height, page.stride, 300,
                                              300, nullptr, 0, &bad, &angle, &req, &ox, &oy, &W, &H),
                  1);
        std::vector<uint8_t> out(size_t(W) * H * bpp);
        long pad[3], padDoc = 0, type = 0, w = 0, h = 0, corners = 0;
        const imva::CdcReadArgs a{lines.data(), nullptr, out.data(), pad, 8, 3, 1, bpp == 4 ? 2 : 1, page.width,
                                  page.height, 0, page.stride, W * bpp, nullptr, nullptr, nullptr, nullptr, 0, 0,
                                  &padDoc, &type, &w, &h, &corners};
        ASSERT_EQ(imva::ImvaReadCDCImage_2D(a), 1) << fixed;
        imva::ImvaResetCDC();
        if (!fixed) {
            /* the sleeve: 3.16 x 2.16 inches less the crop's 0.02 inch on each side */
            EXPECT_NEAR(w, 3.12 * 300, 8);
            EXPECT_NEAR(h, 2.12 * 300, 8);
        } else {
            EXPECT_NEAR(w, 3.0 * 300, 7);
            EXPECT_NEAR(h, 2.0 * 300, 7);
            /* the card's paper reaches the cut's corners: no more sleeve inside than the
             * 100-dpi search leaves (3 pixels at 300 dpi, and the edge's own pixel) */
            for (auto [x, y] : {std::pair{7L, 7L}, {w - 8, 7L}, {7L, h - 8}, {w - 8, h - 8}})
                EXPECT_GT(out[size_t(y) * W * bpp + size_t(x) * bpp], 215) << x << "," << y << " " << bpp;
        }
    }
}

/* The output size one whole-page strip call gives for a card of ID type
 * `type` (0: none); the side's pending margin after it. */
std::pair<std::pair<long, long>, double> CardStrip(const scangen::Page& page, long type, long firstDoc) {
    std::vector<uint8_t*> lines(page.height);
    for (int y = 0; y < page.height; ++y) lines[y] = const_cast<uint8_t*>(page.pixels.data()) + size_t(y) * page.stride;
    imva::CDC_CROP_SETTINGS cs{};
    cs.nDoInternalSettings = 1;
    cs.nIsFirstDoc = firstDoc;
    cs.nCDCFlags = long(imva::kCdcCrop | imva::kCdcDeskew | imva::kCdcPageMode | imva::kCdcUseBgChr);
    cs.lResolutionUnit = 300;
    cs.nDetectDocType = type;
    imva::CDC_BORDER_SETTINGS bs{0, 0, 0, 0, 0, 0};
    imva::CDC_BAD_PIXEL_INFO bad{1, 0};
    float angle = 0;
    long req = 0, ox = 0, oy = 0, W = 0, H = 0;
    imva::cdcSetWholeImageMode(1);
    EXPECT_EQ(imva::ImvaCropDeskewCont_2D(&cs, &bs, lines.data(), 8, 3, 1, page.width, page.height, page.stride, 300,
                                          300, nullptr, 0, &bad, &angle, &req, &ox, &oy, &W, &H),
              1);
    imva::cdcSetWholeImageMode(0);
    return {{W, H}, imva::cdcGetCDCInfo()->dCropCompensation[0]};
}

/* An ID card's strip widens the page by its margin (0.04 inch for type 1,
 * 0.1 inch for type 3) until the output step trims it; a next strip of the
 * side that is no card starts without it, though that page was never read. */
TEST(FixedSize, ACardsMarginIsNotCarriedIntoTheSidesNextStrip) {
    scangen::PageSpec s;
    s.dpi = 300;
    s.docWidth = 3.37, s.docHeight = 2.13;
    s.scanWidth = 4.0, s.scanHeight = 3.0, s.centreX = 2.0, s.centreY = 1.5;
    s.backing = scangen::Backing::Dark;
    const scangen::Page page = scangen::Render(s);
    for (const auto [type, margin] : {std::pair{1L, 0.04}, {3L, 0.1}}) {
        SCOPED_TRACE(type);
        imva::ImvaResetCDC();
        const auto plain = CardStrip(page, 0, 1);
        imva::ImvaResetCDC();
        const auto card = CardStrip(page, type, 1);
        EXPECT_DOUBLE_EQ(card.second, margin);
        EXPECT_EQ(card.first.first, plain.first.first + 2 * long(margin * 300 + 0.5));
        const auto next = CardStrip(page, 0, 0);
        EXPECT_EQ(next.second, 0);
        EXPECT_EQ(next.first, plain.first);
    }
    imva::ImvaResetCDC();
}

}  // namespace
