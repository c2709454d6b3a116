/* The strip core and the output core for a page in a contiguous buffer:
 * the page of the same crop comes out as through the line-array cores, a
 * following-lines buffer without lines is dropped, and a bad source or no
 * memory ends the call before the core; the last skew angle is the side's
 * of the last strip. */
#include <gtest/gtest.h>

#include <vector>

#include "CDC/CDCCommon.h"
#include "CDC/CDCCropDeskewContLib.h"
#include "core/ImvaMemory.h"
#include "ScanGenerator.h"

namespace {

/* A card of 3 x 2 inches on a dark backing at 150 dpi, cropped by the strip
 * core as one page; then read into out. */
struct CroppedPage {
    scangen::Page page;
    std::vector<uint8_t*> lines;
    long W = 0, H = 0;
    float angle = 0;
    long req = 0, ox = 0, oy = 0;
    std::vector<uint8_t> out;
    long pad[3] = {}, padDoc = 0, type = 0, w = 0, h = 0, corners = 0;
    explicit CroppedPage(double turn = 2.0) {
        scangen::PageSpec s;
        s.dpi = 150;
        s.docWidth = 3.0, s.docHeight = 2.0, s.angle = turn;
        s.scanWidth = 4.0, s.scanHeight = 3.0, s.centreX = 2.0, s.centreY = 1.5;
        s.backing = scangen::Backing::Dark;
        page = scangen::Render(s);
        for (int y = 0; y < page.height; ++y) lines.push_back(page.pixels.data() + size_t(y) * page.stride);
    }
    /* The strip core on the whole page, through the line arrays or, with
     * contiguous, through the contiguous form. */
    int Run(long rear = 0, bool contiguous = false) {
        imva::CDC_CROP_SETTINGS cs{};
        cs.nDoInternalSettings = 1;
        cs.nIsFirstDoc = 1;
        cs.nCDCFlags = long(imva::kCdcCrop | imva::kCdcDeskew | imva::kCdcPageMode);
        cs.lResolutionUnit = 150;
        imva::CDC_BORDER_SETTINGS bs{rear, 0, 0, 0, 0, 0};
        imva::CDC_BAD_PIXEL_INFO bad{1, 0};
        imva::cdcSetWholeImageMode(1);
        return contiguous ? imva::ImvaCropDeskewCont(&cs, &bs, page.pixels.data(), 8, 3, 1, page.width, page.height,
                                                     page.stride, 150, 150, nullptr, 0, &bad, &angle, &req, &ox, &oy,
                                                     &W, &H)
                          : imva::ImvaCropDeskewCont_2D(&cs, &bs, lines.data(), 8, 3, 1, page.width, page.height,
                                                        page.stride, 150, 150, nullptr, 0, &bad, &angle, &req, &ox,
                                                        &oy, &W, &H);
    }
    void Crop() {
        ASSERT_EQ(Run(), 1);
        out.assign(size_t(W) * H * 3, 0);
    }
    imva::CdcReadArgs Args(long bottomLines = 0) {
        return imva::CdcReadArgs{lines.data(), nullptr, out.data(), pad, 8, 3, 1, 1, page.width, page.height,
                                 bottomLines, page.stride, W * 3, nullptr, nullptr, nullptr, nullptr, 0, 0, &padDoc,
                                 &type, &w, &h, &corners};
    }
};

TEST(ContiguousRead, ThePageComesOutAsThroughTheLineArrays) {
    CroppedPage byLines, contiguous;
    byLines.Crop();
    ASSERT_EQ(imva::ImvaReadCDCImage_2D(byLines.Args()), 1);
    imva::ImvaResetCDC();
    contiguous.Crop();
    /* Following lines given without a count are dropped with a warning. */
    ASSERT_EQ(imva::ImvaReadCDCImage(contiguous.page.pixels.data(), contiguous.page.pixels.data(), contiguous.Args()),
              1);
    imva::ImvaResetCDC();
    EXPECT_EQ(contiguous.w, byLines.w);
    EXPECT_EQ(contiguous.h, byLines.h);
    EXPECT_GT(byLines.w, 400);
    EXPECT_EQ(contiguous.out, byLines.out);
}

TEST(ContiguousRead, ABadSourceOrNoMemoryEndsTheCall) {
    CroppedPage p;
    p.Crop();
    imva::CdcReadArgs a = p.Args();
    a.srcHeight = 0;
    EXPECT_EQ(imva::ImvaReadCDCImage(p.page.pixels.data(), nullptr, a), -2);
    a = p.Args();
    a.srcBytesPerLine = 0;
    EXPECT_EQ(imva::ImvaReadCDCImage(p.page.pixels.data(), nullptr, a), -2);
    EXPECT_EQ(imva::ImvaReadCDCImage(nullptr, nullptr, p.Args()), -2);
    /* The line array of the page, then that of the following lines. */
    for (uint64_t nth : {1, 2}) {
        imva::SetAllocationFailure(nth);
        EXPECT_EQ(imva::ImvaReadCDCImage(p.page.pixels.data(), p.page.pixels.data(), p.Args(10)), -9) << nth;
        imva::SetAllocationFailure(0);
    }
    /* The page is still there to be read. */
    EXPECT_EQ(imva::ImvaReadCDCImage(p.page.pixels.data(), nullptr, p.Args()), 1);
    imva::ImvaResetCDC();
}

TEST(ContiguousStrip, TheStripCoreGivesWhatTheLineArrayCoreGives) {
    CroppedPage byLines, contiguous;
    ASSERT_EQ(byLines.Run(), 1);
    imva::ImvaResetCDC();
    ASSERT_EQ(contiguous.Run(0, true), 1);
    EXPECT_EQ(contiguous.W, byLines.W);
    EXPECT_EQ(contiguous.H, byLines.H);
    EXPECT_EQ(contiguous.angle, byLines.angle);
    EXPECT_EQ(contiguous.ox, byLines.ox);
    EXPECT_EQ(contiguous.oy, byLines.oy);
    EXPECT_EQ(contiguous.req, byLines.req);
    EXPECT_GT(byLines.W, 400);
    imva::ImvaResetCDC();
}

/* The angle of the side of the last strip: the front's after a front
 * strip, the rear's after a rear strip, not the other side's. */
TEST(ContiguousStrip, TheLastSkewAngleIsThatOfTheLastStripsSide) {
    CroppedPage front(2.0), rear(-3.0);
    ASSERT_EQ(front.Run(0, true), 1);
    EXPECT_NE(front.angle, 0.0f);
    EXPECT_EQ(imva::ImvaGetSkewedAngle(), double(front.angle));
    ASSERT_EQ(rear.Run(1, true), 1);
    EXPECT_LT(rear.angle * front.angle, 0.0f) << rear.angle << " " << front.angle;
    EXPECT_EQ(imva::ImvaGetSkewedAngle(), double(rear.angle));
    imva::ImvaResetCDC();
}

TEST(ContiguousStrip, ABadSourceOrNoMemoryEndsTheCall) {
    CroppedPage p;
    imva::CDC_CROP_SETTINGS cs{};
    cs.nCDCFlags = long(imva::kCdcCrop | imva::kCdcPageMode);
    cs.lResolutionUnit = 150;
    imva::CDC_BORDER_SETTINGS bs{};
    long W = -1, H = -1;
    const auto run = [&](const uint8_t* src, long height, long bytesPerLine) {
        return imva::ImvaCropDeskewCont(&cs, &bs, src, 8, 3, 1, p.page.width, height, bytesPerLine, 150, 150,
                                        nullptr, 0, nullptr, nullptr, nullptr, nullptr, nullptr, &W, &H);
    };
    EXPECT_EQ(run(nullptr, p.page.height, p.page.stride), -2);
    EXPECT_EQ(run(p.page.pixels.data(), 0, p.page.stride), -2);
    EXPECT_EQ(run(p.page.pixels.data(), p.page.height, 0), -2);
    EXPECT_EQ(W, -1) << "the core did not run";
    imva::SetAllocationFailure(1);
    EXPECT_EQ(run(p.page.pixels.data(), p.page.height, p.page.stride), -9);
    imva::SetAllocationFailure(0);
    EXPECT_EQ(W, -1);
    imva::ImvaResetCDC();
}

}  // namespace
