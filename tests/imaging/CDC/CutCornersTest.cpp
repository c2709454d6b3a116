/* Corners of the finished page outside the document: the triangle test on
 * the output mask, and the report of the geometry path on cut, rounded and
 * square documents. */
#include <gtest/gtest.h>

#include <vector>

#include "CDC/CDCCropDeskewCont.h"
#include "CDC/CDCDocProcess.h"
#include "ScanGenerator.h"

namespace {

/* Corner 10 x 10 with ratio 0.8: the triangle is 11 rows of 11, 10, ... 1
 * columns and needs round(0.8 * 0.97 * 100) >> 1 = 39 outside bytes. */
constexpr int kW = 100, kH = 80, kCorner = 10, kNeed = 39;

/* A mask whose corner c (0 top-left, 1 top-right, 2 bottom-left, 3 bottom-
 * right) holds `outside` bytes below 2 in its triangle, filled row by row
 * from the corner, with every byte of the 30 x 30 block around the corner
 * that lies outside the triangle also below 2. */
std::vector<uint8_t> CornerMask(int c, int outside) {
    std::vector<uint8_t> m(size_t(kW) * kH, 255);
    int left = outside;
    for (int r = 0; r < 30; ++r)
        for (int k = 0; k < 30; ++k) {
            const bool inTriangle = r < 11 && k < 11 - r;
            const int x = c & 1 ? kW - 1 - k : k, y = c & 2 ? kH - 1 - r : r;
            uint8_t v = 200;
            if (!inTriangle) v = (r + k) & 1;  /* 0 and 1: both outside the document */
            else if (left > 0) v = 0, --left;
            m[size_t(y) * kW + x] = v;
        }
    return m;
}

TEST(CutCorners, TheTriangleNeedsItsShareOfOutsideBytesInAnyCorner) {
    for (int c = 0; c < 4; ++c)
        for (int outside : {kNeed - 1, kNeed, 66}) {
            const std::vector<uint8_t> m = CornerMask(c, outside);
            int found = 7;
            EXPECT_EQ(imva::cdcDetectOutOfDocumentCorners(&found, m.data(), kW, kH, kW, kCorner, kCorner, 0.8), 1);
            EXPECT_EQ(found, outside >= kNeed ? 1 : 0) << "corner " << c << ", " << outside << " outside";
        }
}

TEST(CutCorners, WholeMasksSmallCornersAndBadArguments) {
    const std::vector<uint8_t> zero(size_t(kW) * kH, 0), inside(size_t(kW) * kH, 2);
    int found = 7;
    EXPECT_EQ(imva::cdcDetectOutOfDocumentCorners(&found, zero.data(), kW, kH, kW, kCorner, kCorner, 0.8), 1);
    EXPECT_EQ(found, 1);
    EXPECT_EQ(imva::cdcDetectOutOfDocumentCorners(&found, inside.data(), kW, kH, kW, kCorner, kCorner, 0.8), 1);
    EXPECT_EQ(found, 0);
    /* a corner of 1 x 1: T = round(0.8 * 0.97) >> 1 = 0, nothing to find */
    found = 7;
    EXPECT_EQ(imva::cdcDetectOutOfDocumentCorners(&found, zero.data(), kW, kH, kW, 1, 1, 0.8), 1);
    EXPECT_EQ(found, 0);
    /* a stride narrower than the page is the caller's; a mask wider than the
     * page is read only within the page */
    std::vector<uint8_t> wide(size_t(kW + 20) * kH, 255);
    for (int y = 0; y < kH; ++y)
        for (int x = kW; x < kW + 20; ++x) wide[size_t(y) * (kW + 20) + x] = 0;
    EXPECT_EQ(imva::cdcDetectOutOfDocumentCorners(&found, wide.data(), kW, kH, kW + 20, kCorner, kCorner, 0.8), 1);
    EXPECT_EQ(found, 0);
    for (auto [w, h, step] : {std::tuple{0, kH, kW}, {kW, 0, kW}, {kW, kH, 0}}) {
        found = 7;
        EXPECT_EQ(imva::cdcDetectOutOfDocumentCorners(&found, zero.data(), w, h, step, kCorner, kCorner, 0.8), -2);
        EXPECT_EQ(found, 0);
    }
    found = 7;
    EXPECT_EQ(imva::cdcDetectOutOfDocumentCorners(&found, nullptr, kW, kH, kW, kCorner, kCorner, 0.8), -2);
    EXPECT_EQ(found, 0);
    EXPECT_EQ(imva::cdcDetectOutOfDocumentCorners(nullptr, zero.data(), kW, kH, kW, kCorner, kCorner, 0.8), -2);
}

/* The geometry path with cut-corner detection on a document on a dark
 * backing: corners cut an inch across leave the backing in the page's corner
 * triangles; rounded corners of 0.3 inch and square ones do not. */
TEST(CutCorners, TheGeometryPathReportsCutCornersOfTheDocument) {
    struct Case {
        double radius;
        bool cut;
        long corners;
    } cases[] = {{0, false, 0}, {0.3, false, 0}, {1.0, true, 1}};
    for (const Case& c : cases) {
        scangen::PageSpec s;
        s.dpi = 200;
        s.angle = 1.5;
        s.docWidth = 5.0, s.docHeight = 7.0, s.scanWidth = 6.6, s.scanHeight = 8.6;
        s.centreX = 3.3, s.centreY = 4.3;
        s.backing = scangen::Backing::Dark;
        s.cornerRadius = c.radius, s.cornerCut = c.cut;
        const scangen::Page page = scangen::Render(s);
        imva::CdcInfoParams p{};
        p.lDoDetectCutCorners = 1;
        p.lDepth = 8, p.nChannels = 3, p.lChannelSeq = 1;
        p.lSrcWidth = page.width, p.lSrcHeight = page.height, p.lSrcBytesPerLine = page.stride;
        p.lSrcResolutionX = p.lSrcResolutionY = 200;
        imva::CdcInfoResult r;
        long status = 1;
        ASSERT_EQ(imva::cdcCropDeskewInfo(p, page.pixels.data(), &r, &status), 0) << c.radius;
        EXPECT_EQ(status, 0);
        EXPECT_EQ(r.haveCorners, c.corners) << "radius " << c.radius << (c.cut ? " cut" : "");
    }
}

}  // namespace
