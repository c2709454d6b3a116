/* The background re-measured in the gap above a finished document: pixels
 * within the luminance difference plus 6 of the side's level, outside the
 * half-inch centre zone, move the three levels 60 % of the way to their
 * mean; a gap of 0.35 inch or less leaves them. */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CDC/CDCReadData.h"
#include "TempDir.h"
#include "core/ImvaLifecycle.h"

namespace {

struct Strip {
    /* 100 dpi, 300 columns, 100 rows of 100 (far from the level 200). The
     * top border point (100, 60) puts the band at columns 20..179, rows
     * 20..34; the centre zone is columns 125..174. */
    imva::CDC_BACKGROUND_INFO bg{};
    imva::CDC_INPUT_INFO in{};
    imva::CDC_INFO info{};
    std::vector<uint8_t> pixels = std::vector<uint8_t>(300 * 100, 100);
    std::vector<uint8_t*> rows = std::vector<uint8_t*>(100);
    Strip() {
        for (int y = 0; y < 100; ++y) rows[size_t(y)] = pixels.data() + size_t(y) * 300;
        bg.backgroundVal[0] = 200, bg.backgroundValL[0] = 180, bg.backgroundValR[0] = 220;
        bg.backgroundLumDiff[0] = 20;
        in.dEOPGap = 0.5, in.YResolution = 100;
        info.fScaleX = info.fScaleY = 1.0f, info.nResolution = 100;
        info.nBorderPos_T_X = 100, info.nBorderPos_T_Y = 60;
    }
    uint8_t& at(int x, int y) { return pixels[size_t(y) * 300 + x]; }
    int run() { return imva::cdcBgCompensation(&bg, &in, &info, rows.data(), 1, 0, 300, 100, 300); }
};

TEST(BgCompensation, PixelsWithinTheToleranceMoveTheLevels) {
    Strip s;
    /* tolerance 26: 175 and 225 count, 174 and 226 do not; the centre zone
     * and the rows outside the band never count */
    s.at(20, 20) = 175, s.at(179, 34) = 225, s.at(60, 27) = 175;
    s.at(21, 20) = 174, s.at(22, 20) = 226;
    s.at(150, 25) = 200, s.at(30, 19) = 200, s.at(30, 35) = 200;
    vexo_test::TempDir dir;
    imva::SetDebugMode(9, dir.path().c_str());
    const int status = s.run();
    imva::SetDebugMode(0, "");
    EXPECT_EQ(status, 1);
    /* mean 575 / 3 = 191: (int)(191 x 0.6 + old x 0.4 + 0.5) */
    EXPECT_EQ(s.bg.backgroundVal[0], 195);
    EXPECT_EQ(s.bg.backgroundValL[0], 187);
    EXPECT_EQ(s.bg.backgroundValR[0], 203);
    const std::string log = vexo_test::ReadFile(dir.file("DebugLog.Log"));
    for (const char* line : {"Out: pBg->backgroundVal=195\n", "Out: pBg->backgroundValL=187\n",
                             "Out: pBg->backgroundValR=203\n", "MSGOut: 1\n"})
        EXPECT_NE(log.find(line), std::string::npos) << line;
    /* without usable-column flags of the input record every column counts,
     * through a table of its own that is released before the exit lines */
    EXPECT_LT(log.find("cdcBgCompensation In: Free memory-pPOINow="), log.find("Out: pBg->backgroundVal="));
}

TEST(BgCompensation, AGapOfAThirdOfAnInchOrLessLeavesTheLevels) {
    Strip s;
    s.at(20, 20) = 175;
    s.in.dEOPGap = 0.35;
    EXPECT_EQ(s.run(), 1);
    EXPECT_EQ(s.bg.backgroundVal[0], 200);
    s.in.dEOPGap = 0.36;
    EXPECT_EQ(s.run(), 1);
    EXPECT_EQ(s.bg.backgroundVal[0], 185);
}

}  // namespace
