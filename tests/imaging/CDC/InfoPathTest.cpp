/* The geometry-only path: angle, origin and size of the crop box without an
 * output image, and the engine reset behind it. */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "CDC/CDCCommon.h"
#include "CDC/CDCCropDeskewCont.h"
#include "ScanGenerator.h"
#include "TempDir.h"
#include "core/ImvaLifecycle.h"
#include "core/ImvaMemory.h"

namespace {

imva::CdcInfoParams Params(const scangen::Page& page, int dpi) {
    imva::CdcInfoParams p{};
    p.lDepth = 8;
    p.nChannels = page.channels;
    p.lChannelSeq = page.channels == 1 ? 0 : 1;
    p.lSrcWidth = page.width;
    p.lSrcHeight = page.height;
    p.lSrcBytesPerLine = page.stride;
    p.lSrcResolutionX = p.lSrcResolutionY = dpi;
    return p;
}

scangen::PageSpec Card(double angle) {
    scangen::PageSpec s;
    s.dpi = 200;
    s.angle = angle;
    s.docWidth = 5.0;
    s.docHeight = 7.0;
    s.scanWidth = 6.6;
    s.scanHeight = 8.6;
    s.centreX = 3.3;
    s.centreY = 4.3;
    return s;
}

TEST(InfoPath, GivesTheGeometryOfTheCropBox) {
    for (double angle : {0.0, -2.7}) {
        const scangen::PageSpec spec = Card(angle);
        const scangen::Page page = scangen::Render(spec);
        imva::CdcInfoResult r;
        long status = 1;
        ASSERT_EQ(imva::cdcCropDeskewInfo(Params(page, 200), page.pixels.data(), &r, &status), 0);
        EXPECT_EQ(status, 0);
        EXPECT_NEAR(r.angle, angle, 0.2);
        EXPECT_NEAR(r.width, page.truth.expectedWidth, 0.03 * 200);
        EXPECT_NEAR(r.height, page.truth.expectedHeight, 0.05 * 200);
        /* the origin is the box's top-left corner, just inside the document's */
        EXPECT_NEAR(r.originX, page.truth.corners[0].x, 0.05 * 200) << angle;
        EXPECT_NEAR(r.originY, page.truth.corners[0].y, 0.05 * 200) << angle;
        /* the engine was reset behind the call: the next page starts afresh */
        EXPECT_EQ(imva::cdcGetInputInfo()->nNewPage[0], 1);
    }
}

TEST(InfoPath, RefusesWhenBothSidesKeepTheirState) {
    const scangen::Page page = scangen::Render(Card(1.0));
    imva::cdcSetKeepState(0);
    imva::cdcSetKeepState(1);
    /* The engine keeps the states for every later call in the process. */
    const struct Cleared {
        ~Cleared() {
            imva::cdcClearKeepState(0);
            imva::cdcClearKeepState(1);
        }
    } cleared;
    imva::CdcInfoResult r;
    long status = 0;
    EXPECT_EQ(imva::cdcCropDeskewInfo(Params(page, 200), page.pixels.data(), &r, &status), -4000);
    EXPECT_EQ(status, -1007);
    EXPECT_EQ(r.width, 0);
    imva::CdcInfoParams p = Params(page, 200);
    p.lChannelSeq = 0;
    EXPECT_EQ(imva::cdcCropDeskewInfo(p, page.pixels.data(), &r, &status), -4002);
    EXPECT_EQ(status, -1008);
}

/* This program carries no carrier-sheet engine: a page said to lie in a
 * carrier sheet is refused as a wrong call, with no geometry and the engine
 * reset, rather than measured as a plain page. */
TEST(InfoPath, ACarrierSheetPageWithoutTheSheetEngineIsRefused) {
    const scangen::Page page = scangen::Render(Card(1.0));
    imva::CdcInfoParams p = Params(page, 200);
    p.lCarrierSheet = 1;
    imva::CdcInfoResult r;
    long status = 0;
    EXPECT_EQ(imva::cdcCropDeskewInfo(p, page.pixels.data(), &r, &status), -4003);
    EXPECT_EQ(status, -1007);
    EXPECT_EQ(r.width, 0);
    EXPECT_EQ(r.height, 0);
    EXPECT_EQ(imva::cdcGetInputInfo()->nNewPage[0], 1);
}

/* The call's lines in the log: the argument dump, the default background
 * set for the call and restored after it, and every output. */
TEST(InfoPath, TheLogHoldsTheArgumentsTheDefaultsAndTheOutputs) {
    const scangen::Page page = scangen::Render(Card(1.0));
    vexo_test::TempDir dir;
    imva::SetDebugMode(4, dir.path().c_str());
    imva::CdcInfoParams p = Params(page, 200);
    p.lBGLumDiff = 18;
    imva::CdcInfoResult r;
    long status = 1;
    const long result = imva::cdcCropDeskewInfo(p, page.pixels.data(), &r, &status);
    imva::SetDebugMode(0, "");
    ASSERT_EQ(result, 0);
    const std::string log = vexo_test::ReadFile(dir.file("DebugLog.Log"));
    std::vector<std::string> lines;
    for (const char* arg : {"lCarrierSheet=0", "lBGLumDiff=18", "lDoDetectCutCorners=0", "nChannels=3",
                            "lSrcResolutionY=200", "lIRBytesPerLine=0", "pIRImage=(nil)"})
        lines.push_back(std::string("cdcCropDeskewInfo_2D In: ") + arg);
    lines.push_back("cdcCropDeskewInfo_2D In: lSrcWidth=" + std::to_string(page.width) + "\n");
    /* the output core without pad outputs to write */
    lines.push_back("ImvaReadCDCImage_2D Out: OutImage Pad color plDstImagePadVal: Invalid pointer\n");
    lines.push_back("ImvaReadCDCImage_2D Out: OutImage Pad IR color pbyIRDstImagePadVal: Invalid pointer\n");
    /* set for the call, then restored */
    for (int k = 0; k < 2; ++k) {
        lines.push_back("ImvaCropDeskewInfo_2D ImvaCDCSetDefaultBackgroundColor\n");
        lines.push_back("ImvaCropDeskewInfo_2D ImvaCDCSetDefaultBackgroundLumDiff\n");
    }
    for (const std::string& out :
         {std::string("*lBadPixelsCount=0"), "*lDetectedDocType=" + std::to_string(r.docType),
          "*plOriginX=" + std::to_string(r.originX), "*plOriginY=" + std::to_string(r.originY),
          "*plDstWidth=" + std::to_string(r.width), "*plDstHeight=" + std::to_string(r.height), std::string("*plStatus=0")})
        lines.push_back("cdcCropDeskewInfo_2D Out: " + out + "\n");
    size_t from = 0;
    for (const std::string& line : lines) {
        const size_t at = log.find(line, line.find("SetDefault") != std::string::npos ? from : 0);
        EXPECT_NE(at, std::string::npos) << line;
        if (at != std::string::npos && line.find("SetDefault") != std::string::npos) from = at + 1;
    }
    /* the corner flag is reported only when the corners were looked at */
    EXPECT_EQ(log.find("*plHaveCorners"), std::string::npos);
}

/* The scratch page for the cut-corner test comes from the engine's
 * allocator: when it cannot be had the call is a memory failure. Every
 * refused allocation on the way gives that failure or a result. */
TEST(InfoPath, AScratchPageThatCannotBeHadIsAMemoryFailure) {
    const scangen::Page page = scangen::Render(Card(1.0));
    imva::CdcInfoParams p = Params(page, 200);
    p.lDoDetectCutCorners = 1;
    imva::CdcInfoResult r;
    long status = 1;
    imva::SetAllocationFailure(~uint64_t(0));
    ASSERT_EQ(imva::cdcCropDeskewInfo(p, page.pixels.data(), &r, &status), 0);
    const uint64_t count = imva::AllocationsCounted();
    imva::SetAllocationFailure(0);
    vexo_test::TempDir dir;
    bool scratchRefused = false;
    for (uint64_t nth = count; nth >= 1 && !scratchRefused; --nth) {
        imva::SetDebugMode(1, dir.path().c_str());
        imva::SetAllocationFailure(nth);
        const long result = imva::cdcCropDeskewInfo(p, page.pixels.data(), &r, &status);
        imva::SetAllocationFailure(0);
        imva::SetDebugMode(0, "");
        if (result != 0) {
            EXPECT_EQ(result, -4001) << nth;
            EXPECT_EQ(status, -1012) << nth;
        }
        scratchRefused = vexo_test::ReadFile(dir.file("DebugLog.Log"))
                             .find("ImvaCropDeskewInfo_2D Error!! - Memory allocated.") != std::string::npos;
        if (scratchRefused) {
            EXPECT_EQ(result, -4001);
            EXPECT_EQ(status, -1012);
        }
    }
    EXPECT_TRUE(scratchRefused);
    EXPECT_EQ(imva::cdcGetInputInfo()->nNewPage[0], 1);
}

}  // namespace
