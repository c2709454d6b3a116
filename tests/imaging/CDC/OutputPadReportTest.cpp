/* The output image reports the padding it used: the document-colour flag's
 * old value, the three padding bytes and the infrared padding 255, in the
 * log and through the pointers, also after a refusal; and it logs the
 * release of its working tables. */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CDC/CDCCommon.h"
#include "CDC/CDCReadData.h"
#include "TempDir.h"
#include "core/ImvaLifecycle.h"

using namespace imva;

namespace {

std::string RenderLog(bool refused, bool pointers, uint32_t level = 4) {
    const int w = 20, h = 20;
    std::vector<uint8_t> pixels(size_t(w) * h, 128);
    std::vector<uint8_t*> rows;
    for (int y = 0; y < h; ++y) rows.push_back(pixels.data() + size_t(y) * w);
    CDC_BACKGROUND_INFO bg{};
    CDC_INPUT_INFO in{};
    CDC_INFO info{};
    CDC_DOC_INFO doc{};
    CDC_OUTPUT_INFO out{};
    bg.DoPadColor = 1;
    bg.PaddedColorR = 9, bg.PaddedColorG = 19, bg.PaddedColorB = 29;
    in.XResolution = in.YResolution = 100;
    info.fScaleX = info.fScaleY = 1.0f;
    info.IsNoOutput = refused;
    out.OutWidth = w, out.OutHeight = h;
    out.CropPosX_End = w, out.CropPosY_End = h;
    std::vector<uint8_t> dst(size_t(w) * 3 * h);
    uint8_t pad[3] = {0, 0, 0};
    int padDoc = 7;
    uint8_t irPad = 0;
    const CdcRender r{rows.data(), dst.data(), 1, 0, 3, 1, w, h, w, w * 3, pointers ? pad : nullptr,
                      pointers ? &padDoc : nullptr, nullptr, nullptr, 0, 0, pointers ? &irPad : nullptr};
    vexo_test::TempDir dir;
    SetDebugMode(level, dir.path().c_str());
    const int status = cdcGetOutputImage(&bg, &in, &info, &doc, &out, r);
    SetDebugMode(0, "");
    EXPECT_EQ(status, refused ? -102 : 1);
    if (pointers) {
        EXPECT_EQ(padDoc, 0);
        EXPECT_EQ(pad[0], 9);
        EXPECT_EQ(pad[1], 19);
        EXPECT_EQ(pad[2], 29);
        EXPECT_EQ(irPad, 255);
    }
    return vexo_test::ReadFile(dir.file("DebugLog.Log"));
}

TEST(OutputPadReport, TheThreePadOutputsAreLoggedOnEveryPath) {
    for (bool refused : {false, true}) {
        const std::string log = RenderLog(refused, true);
        for (const char* line : {"cdcGetOutputImage Out: Has outImage Pad color pnDoPadDocBGColor[0]=7\n",
                                 "cdcGetOutputImage Out: OutImage Pad color pbyDstImagePadVal-[0]=9, [1]=19, [2]=29\n",
                                 "cdcGetOutputImage Out: OutImage Pad IR color pbyIRDstImagePadVal-255\n"})
            EXPECT_NE(log.find(line), std::string::npos) << line << (refused ? " (refused)" : "");
    }
    const std::string log = RenderLog(false, false);
    for (const char* line : {"cdcGetOutputImage Out: Has outImage Pad color pnDoPadDocBGColor: Invalid pointer\n",
                             "cdcGetOutputImage Out: OutImage Pad color pbyDstImagePadVal: Invalid pointer\n",
                             "cdcGetOutputImage Out: OutImage Pad IR color pbyIRDstImagePadVal: Invalid pointer\n"})
        EXPECT_NE(log.find(line), std::string::npos) << line;
}

/* The working tables of a rendering are released on return, each logged at
 * the memory level before the exit lines; a refused call built none. */
TEST(OutputPadReport, TheReleasesAreLoggedBeforeTheExitLines) {
    const std::string log = RenderLog(false, true, 9);
    const size_t map = log.find("cdcGetOutputImage In: Free memory-pPOIPos="),
                 lines = log.find("cdcGetOutputImage In: Free memory-pSrcLine="),
                 out = log.find("cdcGetOutputImage MSGOut: 1");
    EXPECT_NE(map, std::string::npos);
    EXPECT_NE(lines, std::string::npos);
    EXPECT_LT(map, lines);
    EXPECT_LT(lines, out);
    EXPECT_EQ(log.find("pTmpDstImage"), std::string::npos);
    EXPECT_EQ(RenderLog(true, true, 9).find("Free memory-pSrcLine"), std::string::npos);
}

}  // namespace
