/* The engine entry: the degree-to-angle bands of both angle types, the
 * depth refusal (Angle untouched, the pipeline not run), the orientation
 * modes as the pipeline receives them, the argument lines and a blank page. */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "AO/AOMain.h"
#include "AOTestSupport.h"

namespace {

using namespace imva;

// The expected angles count 128 units to a degree: 90 * 128 = 11520, 180 * 128 = 23040 and 270 *
// 128 = 34560. A band includes its lower limit and excludes its upper one, so 45.0 already gives
// 11520, and from 315.0 on the result wraps back to 0. Outside 0 <= degree < 360 the answer is -1,
// and so it is for NaN.
TEST(EngineEntry, DegreesSnapToQuarterTurnsInHalfOpenBands) {
    const struct {
        double degree;
        int64_t angle;
    } bands[] = {{0.0, 0},         {44.9, 0},        {45.0, 11520},   {134.99, 11520}, {135.0, 23040},
                 {224.99, 23040},  {225.0, 34560},   {314.99, 34560}, {315.0, 0},      {359.9, 0},
                 {360.0, -1},      {-0.001, -1},     {-1.0, -1},      {1e300, -1},
                 {std::numeric_limits<double>::quiet_NaN(), -1}};
    for (const auto& b : bands) EXPECT_EQ(AODegreeToAngle(b.degree, 0), b.angle) << b.degree;
}

// The fraction is dropped before scaling: 89.7 gives 89 * 128 = 11392, not 11481, and 359.9 gives
// 359 * 128 = 45952. Unlike the banded type, 0.0 is refused here with -1, while 0.5 passes and
// gives 0.
TEST(EngineEntry, WholeDegreesNeedADegreeAboveZero) {
    const struct {
        double degree;
        int64_t angle;
    } cases[] = {{90.0, 11520}, {89.7, 11392}, {0.5, 0}, {359.9, 45952}, {0.0, -1}, {-1.0, -1},
                 {std::numeric_limits<double>::quiet_NaN(), -1}};
    for (const auto& c : cases) EXPECT_EQ(AODegreeToAngle(c.degree, 1), c.angle) << c.degree;
    EXPECT_EQ(AODegreeToAngle(90.0, -7), 11520) << "any type but 0 counts whole degrees";
}

TEST(EngineEntry, OtherDepthsAreRefusedBeforeThePipeline) {
    aotest::Log log;
    std::vector<uint8_t> page(64 * 64 * 4, 255);
    for (const int bits : {0, 2, 16, 48}) {
        log.Clear();
        int64_t angle = 777;
        EXPECT_EQ(AOEngineMain(page.data(), &angle, uint8_t(bits), 64, 64, 64, 300, nullptr, nullptr, 0, 0, 0, 0, 0,
                               0),
                  -4003)
            << bits;
        EXPECT_EQ(angle, 777) << "Angle is written only on success";
        // The result lines of a finished run start with the same prefix, so a count of exactly
        // fifteen also shows that none of them was written.
        EXPECT_EQ(log.Count("[AO_D] \t"), 15) << "the fifteen argument lines only";
        EXPECT_EQ(log.Count("[AOMain:73] Error! Wrong input value of bitsPerPixel: " + std::to_string(bits)), 1);
        EXPECT_EQ(log.Count("AOP Start."), 0);
    }
}

// Modes 0 to 5 pass through unchanged, 6 becomes 8, and the values tried outside 0 to 6 fall back
// to 0. The page has 320 pixels, thus 40 bytes, to a line.
TEST(EngineEntry, OrientationModesReachThePipelineByTheTable) {
    aotest::Log log;
    std::vector<uint8_t> page(40 * 300, 0xFF); /* a blank 1-bit page */
    const struct {
        int aoMode;
        int pipeline;
    } modes[] = {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {6, 8}, {7, 0}, {-1, 0}, {1000, 0}};
    for (const auto& m : modes) {
        log.Clear();
        int64_t angle = 5;
        ASSERT_EQ(AOEngineMain(page.data(), &angle, 1, 320, 300, 40, 200, nullptr, nullptr, 0, m.aoMode, 10, 10, 100,
                               100),
                  0);
        EXPECT_EQ(angle, -1) << "a blank page gives no orientation";
        // The newline in the pattern ends the number, so a longer mode number with the same first
        // digit would not match.
        EXPECT_EQ(log.Count("[AOPreprocess:2573] AOP mode: " + std::to_string(m.pipeline) + "\n"), 1) << m.aoMode;
    }
}

// The four area values differ, so a swapped pair would show in the logged lines. A page without
// orientation is still a success: the call returns 0 and overwrites the 3 in angle with -1.
TEST(EngineEntry, ArgumentLinesAndTheBlankPageResult) {
    aotest::Log log;
    std::vector<uint8_t> page(200 * 150, 250);
    int64_t angle = 3;
    ASSERT_EQ(AOEngineMain(page.data(), &angle, 8, 200, 150, 200, 300, nullptr, nullptr, 0, 0, 1, 2, 3, 4), 0);
    EXPECT_EQ(angle, -1);
    const std::string text = log.Text();
    for (const char* line : {"[AO_D] \tbitsPerPixel = 8\n", "[AO_D] \tiWidth = 200\n", "[AO_D] \tiHeight = 150\n",
                             "[AO_D] \tbytes = 200\n", "[AO_D] \tXRes = 300\n", "[AO_D] \tAOAngleType = 0\n",
                             "[AO_D] \tAOMode = 0\n", "[AO_D] \tAreaLeft = 1\n", "[AO_D] \tAreaBottom = 4\n",
                             "[AO_D] \tReturn Value = 0\n", "[AO_D] \tAngle Type = 0\n",
                             "[AO_D] \tAODegree = -1.000000\n", "[AOPreprocess:2917] All process done. "
                                                                  "#NEIFJSOFKUEJFHDL\n",
                             "[AOPreprocess:2991] AODegree = -1.000000\n", "[AOPreprocess:2992] AOP End.\n\n"})
        EXPECT_NE(text.find(line), std::string::npos) << line;
    // Only the start of this line is compared, because a pointer's digits are not fixed.
    EXPECT_NE(text.find("[AO_D] \tpResultWidth = 0x"), std::string::npos);
    EXPECT_EQ(log.Count("All process done."), 1);
    EXPECT_EQ(AOEngineStub(), 0);
}

}  // namespace
