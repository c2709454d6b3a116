/* The lines a side carries into its next call: the seam of a strip (its
 * last lines, at most a quarter of the width) and the lines below a page,
 * each replacing what the side kept before. */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "CDC/CDCCommon.h"
#include "CDC/CDCFindBoundary.h"
#include "TempDir.h"
#include "core/ImvaLifecycle.h"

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

}  // namespace
