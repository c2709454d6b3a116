/* The black-background test on the frame of a strip: more than the share of
 * the frame's samples at most the black level plus the margin, their mean at
 * most the black level; a user-defined colour far from it rejects it. */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CDC/CDCCommon.h"
#include "CDC/CDCGetBackground.h"
#include "TempDir.h"
#include "core/ImvaLifecycle.h"

namespace {

/* 100 x 50 gray at 100 dpi: with the band fraction 0.02 the frame is 2 lines
 * and 2 columns, N = 2 (50 x 2 + 100 x 2) = 600 samples, limit 360. */
constexpr int kW = 100, kH = 50;

struct Result {
    int status, black, value;
};

Result Check(const std::vector<uint8_t>& p, int channels = 1, int sequence = 0, int depth = 8) {
    int black = -1, value = -7, left = -7, right = -7;
    const int status = imva::cdcCheckBlackBackground(p.data(), depth, channels, sequence, kW, kH, kW * channels, 100,
                                                     100, &black, &value, &left, &right, 24, 6, 0.02, 0.6);
    EXPECT_EQ(left, value);
    EXPECT_EQ(right, value);
    return {status, black, value};
}

/* rows 0 and 1 dark, the side columns dark in rows 2 .. 2 + sideRows - 1,
 * the rest bright; extra dark pixels at (0, y) */
std::vector<uint8_t> Frame(int level, int sideRows, int extra) {
    std::vector<uint8_t> p(size_t(kW) * kH, 200);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const bool side = x < 2 || x >= kW - 2;
            if (y < 2 || (side && y < 2 + sideRows)) p[size_t(y) * kW + x] = uint8_t(level);
        }
    for (int i = 0; i < extra; ++i) p[size_t(2 + sideRows + i) * kW] = uint8_t(level);
    return p;
}

TEST(BlackBackground, TheFrameMustHoldMoreThanTheShareOfDarkSamples) {
    /* two dark rows give 2 x (100 + 4) = 208 samples, each dark side row 4 */
    struct Case {
        int level, sideRows, extra;
        Result expect;
    } cases[] = {
        {20, 38, 0, {1, 0, -7}},  /* 360: not above the limit */
        {20, 38, 1, {1, 1, 20}},  /* 361 */
        {24, 38, 1, {1, 1, 24}},  /* the mean at the black level */
        {25, 38, 1, {1, 0, -7}},  /* counted (at most 30) but above the level */
        {30, 48, 0, {1, 0, -7}},
    };
    for (const Case& c : cases) {
        const Result r = Check(Frame(c.level, c.sideRows, c.extra));
        EXPECT_EQ(r.status, c.expect.status) << c.level << "/" << c.sideRows << "/" << c.extra;
        EXPECT_EQ(r.black, c.expect.black) << c.level << "/" << c.sideRows << "/" << c.extra;
        EXPECT_EQ(r.value, c.expect.value) << c.level << "/" << c.sideRows << "/" << c.extra;
    }
}

TEST(BlackBackground, FormatsAndTheUserDefinedColour) {
    const std::vector<uint8_t> dark(size_t(kW) * kH * 3, 10);
    EXPECT_EQ(Check(dark, 3, 3).black, 1);
    /* a layout the channel table refuses is its failure, not a plain answer */
    const Result refused = Check(dark, 3, 6);
    EXPECT_EQ(refused.status, -2);
    EXPECT_EQ(refused.black, 0);
    const Result deep = Check(dark, 3, 3, 16);
    EXPECT_EQ(deep.status, 1);
    EXPECT_EQ(deep.black, 0);
    /* a user-defined white backing: a black frame of 9, 246 away, is rejected */
    imva::ImvaCDCSetDefaultBackgroundColor(8, 1, 255, 1, 0);
    const Result user = Check(dark, 3, 3);
    EXPECT_EQ(user.status, 103);
    EXPECT_EQ(user.black, 0);
    imva::ImvaCDCSetDefaultBackgroundColor(8, 1, 40, 1, 0);
    EXPECT_EQ(Check(dark, 3, 3).black, 1); /* 31 away: kept */
    imva::ImvaCDCSetDefaultBackgroundColor(8, 0, 255, 0, 0);
}

TEST(BlackBackground, AFoundBlackBackgroundLogsItsValuesAndTheZoneItsBlackDocumentFlag) {
    vexo_test::TempDir logs;
    imva::SetDebugMode(0x00000005u, logs.path().c_str());
    const Result r = Check(Frame(20, 38, 1));
    /* a page whose first lines are a dark document: no zone */
    std::vector<uint8_t> dark(size_t(kW) * kH, 30), zone(dark.size());
    int height = -1, blackDoc = -1;
    const int zoneResult = imva::cdcGetBackground(dark.data(), zone.data(), kW, kH, 8, 1, 0, kW, 100, 100, 4, kW,
                                                  18, 12, &height, &blackDoc);
    imva::SetDebugMode(0, "");
    ASSERT_EQ(r.black, 1);
    const std::string log = vexo_test::ReadFile(logs.file("DebugLog.Log"));
    for (const char* line : {"pnDoGetBackground[0]=1\n", "pnBackgroundVal[0]=20\n", "pnBackgroundValL[0]=20\n",
                             "pnBackgroundValR[0]=20\n"})
        EXPECT_NE(log.find(line), std::string::npos) << line;
    EXPECT_EQ(zoneResult, 103);
    EXPECT_NE(log.find("Out: pnIsBlackDoc[0] = " + std::to_string(blackDoc) + "\n"), std::string::npos);
}

}  // namespace
