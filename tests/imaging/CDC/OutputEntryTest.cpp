/* The strip and output entries called in the process: the output entry's
 * engine page when the caller's buffer is smaller than the page, and the
 * lines both entries leave in the log. */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CDC/CDCCommon.h"
#include "CDC/CDCCropDeskewCont.h"
#include "ScanGenerator.h"
#include "TempDir.h"
#include "core/ImvaLifecycle.h"
#include "core/ImvaMemory.h"

namespace {

scangen::Page Card() {
    scangen::PageSpec s;
    s.dpi = 200;
    s.angle = 1.0;
    s.docWidth = 5.0;
    s.docHeight = 7.0;
    s.scanWidth = 6.6;
    s.scanHeight = 8.6;
    s.centreX = 3.3;
    s.centreY = 4.3;
    return scangen::Render(s);
}

imva::CdcContParams StripParams(const scangen::Page& page) {
    imva::CdcContParams p{};
    p.nDoInternalSettings = 1;
    p.nIsFirstDoc = 1;
    p.nDoCropping = 1;
    p.nDoDeskewing = 1;
    p.nIsPageMode = 1;
    p.lSrcBitsPerPixel = 24;
    p.lSrcChannelSeq = 1;
    p.lSrcWidth = page.width;
    p.lSrcHeight = page.height;
    p.lSrcBytesPerLine = page.stride;
    p.lXResolution = p.lYResolution = 200;
    p.lResolutionUnit = 300;
    return p;
}

imva::CdcReadParams ReadParams(const scangen::Page& page, long dstSeq, int fixed) {
    imva::CdcReadParams q{};
    q.lSrcBitsPerPixel = 24;
    q.lSrcChannelSeq = 1;
    q.lDstChannelSeq = dstSeq;
    q.lSrcWidth = page.width;
    q.lSrcHeight = page.height;
    q.lSrcBytesPerLine = page.stride;
    q.lXResolution = q.lYResolution = 200;
    q.nDoFixedSizeCrop = fixed;
    return q;
}

/* The page's geometry decided by one whole-page strip call. */
imva::CdcContResult Strip(const scangen::Page& page) {
    imva::ImvaResetCDC();
    imva::CdcContResult r;
    long status = 1;
    imva::cdcSetWholeImageMode(1);
    EXPECT_EQ(imva::cdcCropDeskewCont(StripParams(page), page.pixels.data(), &r, &status), 0);
    EXPECT_EQ(status, 0);
    return r;
}

}  // namespace

/* A fixed size below the page's makes the engine render into a page of its
 * own first; when that cannot be had the call is a memory failure that
 * keeps the side's state, so the same call can be made again. */
TEST(OutputEntry, AnEnginePageThatCannotBeHadIsAMemoryFailureThatKeepsTheSide) {
    const scangen::Page page = Card();
    const imva::CdcContResult g = Strip(page);
    ASSERT_GT(g.dstWidth, 200);
    ASSERT_GT(g.dstHeight, 200);
    ASSERT_EQ(imva::cdcGetInputInfo()->nNewPage[0], 0);
    const long w = g.dstWidth - 100, h = g.dstHeight - 100;
    std::vector<uint8_t> buffer(size_t(3 * w * h), 7);
    uint8_t* dst = buffer.data();
    long type = 0, width = w, height = h, status = 1;
    imva::cdcSetWholeImageMode(1);
    imva::SetAllocationFailure(1);
    const long r = imva::cdcReadImage(ReadParams(page, 1, 1), page.pixels.data(), nullptr, &dst, nullptr, &type,
                                      &width, &height, &status);
    imva::SetAllocationFailure(0);
    EXPECT_EQ(r, -4001);
    EXPECT_EQ(status, -1012);
    EXPECT_EQ(dst, buffer.data());
    EXPECT_EQ(imva::cdcGetInputInfo()->nNewPage[0], 0);
    /* the side kept its page: the call made again gives it */
    width = w, height = h;
    imva::cdcSetWholeImageMode(1);
    EXPECT_EQ(imva::cdcReadImage(ReadParams(page, 1, 1), page.pixels.data(), nullptr, &dst, nullptr, &type, &width,
                                 &height, &status),
              0);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(width, w);
    EXPECT_EQ(height, h);
    imva::ImvaResetCDC();
}

TEST(OutputEntry, BothEntriesLogTheirArgumentsAndOutputs) {
    const scangen::Page page = Card();
    vexo_test::TempDir dir;
    imva::SetDebugMode(9, dir.path().c_str());
    const imva::CdcContResult g = Strip(page);
    /* a page allocated by the call, then refused: colour to one channel */
    uint8_t* dst = nullptr;
    long type = 5, width = 0, height = 0, status = 1;
    imva::cdcSetWholeImageMode(1);
    const long refused = imva::cdcReadImage(ReadParams(page, 0, 0), page.pixels.data(), nullptr, &dst, nullptr,
                                            &type, &width, &height, &status);
    const long refusedW = width, refusedH = height;
    const long fixedW = g.dstWidth + 40, fixedH = g.dstHeight - 20;
    const imva::CdcContResult again = Strip(page);
    width = fixedW, height = fixedH;
    imva::cdcSetWholeImageMode(1);
    const long read = imva::cdcReadImage(ReadParams(page, 1, 1), page.pixels.data(), nullptr, &dst, nullptr, &type,
                                         &width, &height, &status);
    imva::SetDebugMode(0, "");
    EXPECT_EQ(refused, -4002);
    /* a format refused by the core keeps the page's size */
    EXPECT_EQ(refusedW, g.dstWidth);
    EXPECT_EQ(refusedH, g.dstHeight);
    EXPECT_EQ(dst == nullptr, read != 0);
    ASSERT_EQ(read, 0);
    imva::FreeMemoryBlock(dst);
    EXPECT_EQ(again.dstWidth, g.dstWidth);
    const std::string log = vexo_test::ReadFile(dir.file("DebugLog.Log"));
    const std::string strip = "cdcCropDeskewCont_2D ", out = "cdcReadImage_2D ", core = "ImvaReadCDCImage_2D ";
    for (const std::string& line : std::vector<std::string>{
             strip + "In: wVID=0x   0\n", strip + "In: nIsFirstDoc=1\n", strip + "In: nDoCropping=1\n",
             strip + "In: lSrcWidth=" + std::to_string(page.width) + "\n", strip + "In: lResolutionUnit=300\n",
             strip + "In: lEdgeFill_Right=0\n", strip + "In: byFillB=0\n", strip + "In: nCDCPageMode=1\n",
             strip + "Out: *plBadPixelsCount=0\n", strip + "Out: *plDstWidth=" + std::to_string(g.dstWidth) + "\n",
             out + "In: pSrcReq=(nil)\n", out + "In: lDstChannelSeq=0\n", out + "In: nDoFixedSizeCrop=1\n",
             out + "In: lSrcHeight=" + std::to_string(page.height) + "\n",
             out + "In: Free memory-*pDst=0x", out + "Out: *pDst=(nil)\n",
             out + "In: FixedSizeCrop: nDoFixedSizeCrop=1, plDstWidth[0]=" + std::to_string(fixedW) +
                 ", plDstHeight[0]=" + std::to_string(fixedH) + "\n",
             out + "Out: *plDetectedDocType=0\n", out + "Out: *plDstWidth=" + std::to_string(fixedW) + "\n",
             out + "Out: *plDstHeight=" + std::to_string(fixedH) + "\n", out + "Out: *plStatus=-1014\n",
             /* the core's outputs, the pad flag before and after */
             core + "Out: Do OutImage Pad document background color plDoPadDocBGColor[0]=0\n",
             core + "Out: OutImage Pad color plDstImagePadVal-[0]=", core + "Out: OutImage Pad IR color pbyIRDstImagePadVal-255\n",
             core + "DetectedDocType=0\n"})
        EXPECT_NE(log.find(line), std::string::npos) << line;
    /* the infrared-only switch is dumped twice, as the flag word reads it */
    const std::string twice = strip + "In: nDoUseIREdgeOnly=0\n";
    const size_t first = log.find(twice);
    ASSERT_NE(first, std::string::npos);
    EXPECT_NE(log.find(twice, first + 1), std::string::npos);
    imva::ImvaResetCDC();
}
