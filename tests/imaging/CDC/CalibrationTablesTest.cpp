/* The calibration line's correction tables: when the stripe stays visible in
 * most lines, every line is corrected and the column table holds the level on
 * the stripe's inner columns with one more per hundredth of an inch outward,
 * the same on both sides, up to the bit depth. */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CDC/CDCResizeImage.h"
#include "TempDir.h"
#include "core/ImvaLifecycle.h"

namespace {

TEST(CalibrationTables, TheColumnLevelsRiseOutwardAlikeOnBothSides) {
    /* 100 dpi, background 100, luminance difference 12: a stripe of 130 at
     * columns 100..103 of a 200-column window of 200 lines. Every line is a
     * line of interest; inside 130 and beside it 100 give level 4 - 1. */
    const int width = 200, height = 200;
    std::vector<uint8_t> image(size_t(width) * height, 100);
    for (int y = 0; y < height; ++y)
        for (int x = 100; x < 104; ++x) image[size_t(y) * width + x] = 130;
    std::vector<uint8_t*> lines(height);
    for (int y = 0; y < height; ++y) lines[size_t(y)] = image.data() + size_t(y) * width;
    std::vector<uint8_t> flags(width, 255), rows(height, 7), cols(width, 200);
    std::vector<uint16_t> map(width);
    for (int x = 0; x < width; ++x) map[size_t(x)] = uint16_t(x);
    int found = 0;
    vexo_test::TempDir dir;
    imva::SetDebugMode(9, dir.path().c_str());
    imva::cdcDetectBGCalibrationLine(1, 1, nullptr, lines.data(), flags.data(), map.data(), rows.data(), cols.data(),
                                     8, 1, 0, width, height, 0, width, 100, 100, 100, 12, &found);
    imva::SetDebugMode(0, "");
    ASSERT_EQ(found, 1);
    /* the working lines are released before the exit line */
    const std::string log = vexo_test::ReadFile(dir.file("DebugLog.Log"));
    const size_t loi = log.find("cdcDetectBGCalibrationLine In: Free memory-pnLOI="),
                 ref = log.find("cdcDetectBGCalibrationLine In: Free memory-pnBgLineMem="),
                 out = log.find("cdcDetectBGCalibrationLine Out: nDoGetCalibrationLine=1");
    EXPECT_LT(loi, ref);
    EXPECT_LT(ref, out);
    EXPECT_NE(out, std::string::npos);
    for (int x = 0; x < width; ++x) EXPECT_EQ(flags[size_t(x)], x >= 99 && x <= 104 ? 0 : 255) << x;
    EXPECT_EQ(rows, std::vector<uint8_t>(height, 128));
    const int want[] = {200, 7, 6, 5, 4, 3, 3, 4, 5, 6, 7, 200};
    for (int x = 96; x <= 107; ++x) EXPECT_EQ(int(cols[size_t(x)]), want[x - 96]) << "column " << x;
}

/* A stride below 1 is refused like the other wrong requests: nothing is
 * found and no column is marked. */
TEST(CalibrationTables, AStrideBelowOneIsRefused) {
    const int width = 200, height = 200;
    std::vector<uint8_t> image(size_t(width) * height, 100);
    for (int y = 0; y < height; ++y)
        for (int x = 100; x < 104; ++x) image[size_t(y) * width + x] = 130;
    std::vector<uint8_t*> lines(height);
    for (int y = 0; y < height; ++y) lines[size_t(y)] = image.data() + size_t(y) * width;
    for (int stride : {width, 0}) {
        std::vector<uint8_t> flags(width, 255);
        std::vector<uint16_t> map(width);
        int found = -1;
        imva::cdcDetectBGCalibrationLine(1, 0, nullptr, lines.data(), flags.data(), map.data(), nullptr, nullptr, 8,
                                         1, 0, width, height, 0, stride, 100, 100, 100, 12, &found);
        EXPECT_EQ(found, stride > 0 ? 1 : 0) << stride;
        EXPECT_EQ(flags[101], stride > 0 ? 0 : 255) << stride;
    }
}

/* A line counts only when the rounded mean chrominance over the stripe's
 * region is within 47: half the columns at Cb 48 and half at 47 make 47.5,
 * which rounds to 48, and no line qualifies. */
TEST(CalibrationTables, TheRegionsMeanChrominanceIsRounded) {
    const int width = 200, height = 200;
    struct Case {
        int evenGap, oddGap; /* blue above red and green: 97 gives Cb 48, 96 gives 47 */
        bool tables;
    } cases[] = {{97, 96, false}, {96, 96, true}};
    for (const Case& c : cases) {
        std::vector<uint8_t> image(size_t(width) * height * 3);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                uint8_t* p = image.data() + (size_t(y) * width + x) * 3;
                const int v = x >= 100 && x < 104 ? 110 : 80; /* luminance 120 on the stripe, 90 beside it */
                p[0] = p[1] = uint8_t(v);
                p[2] = uint8_t(v + (x % 2 ? c.oddGap : c.evenGap));
            }
        std::vector<uint8_t*> lines(height);
        for (int y = 0; y < height; ++y) lines[size_t(y)] = image.data() + size_t(y) * width * 3;
        std::vector<uint8_t> flags(width, 255), rows(height, 7), cols(width, 200);
        std::vector<uint16_t> map(width);
        for (int x = 0; x < width; ++x) map[size_t(x)] = uint16_t(x);
        int found = 0;
        imva::cdcDetectBGCalibrationLine(1, 1, nullptr, lines.data(), flags.data(), map.data(), rows.data(),
                                         cols.data(), 8, 3, 1, width, height, 0, width * 3, 100, 100, 90, 12, &found);
        ASSERT_EQ(found, 1) << c.evenGap;
        EXPECT_EQ(rows, std::vector<uint8_t>(height, c.tables ? 128 : 7)) << c.evenGap;
        EXPECT_EQ(int(cols[101]), c.tables ? 3 : 200) << c.evenGap;
    }
}

}  // namespace
