/* The correction line of a background strip: target minus the mean level
 * in the side zones (0.7 inch) and the middle zone (0.5 inch), 0 between
 * them, the side zones ramping down towards the gaps. */
#include <gtest/gtest.h>

#include <vector>

#include "CDC/CDCGetBackground.h"

namespace {

constexpr int kRes = 100;

/* count gray lines of width columns, line y of level level(y). */
std::vector<uint8_t> Lines(int width, int count, int (*level)(int)) {
    std::vector<uint8_t> p(size_t(width) * count);
    for (int y = 0; y < count; ++y)
        for (int x = 0; x < width; ++x) p[size_t(y) * width + x] = uint8_t(level(y));
    return p;
}

std::vector<int> Correction(const std::vector<uint8_t>& p, int width, int count, int target, int* result) {
    std::vector<int> line(size_t(width), 12345);
    *result = imva::cdcGetBgCompensatedLine(line.data(), width, p.data(), 8, 1, 0, count, width, kRes, kRes, target);
    return line;
}

TEST(BgCompensatedLine, ZonesAndRampsAt100Dpi) {
    /* 300 columns: side zones [0, 70) and [230, 300), middle [125, 175) */
    const auto p = Lines(300, 4, [](int y) { return 200 + y % 2; }); /* mean (802 + 2) / 4 = 201 */
    struct Case {
        int target;
        int x, value;
    } cases[] = {
        {230, 0, 29},   {230, 6, 29},  {230, 7, 28},  /* (63 x 29) >> 6 */
        {230, 68, 0},   {230, 69, 0},                 /* (2 x 29) >> 6, (1 x 29) >> 6 */
        {230, 70, 0},   {230, 124, 0}, {230, 125, 29}, {230, 174, 29}, {230, 175, 0}, {230, 229, 0},
        {230, 230, 0},  {230, 292, 28}, {230, 293, 29}, {230, 299, 29},
        {150, 69, -1},  {150, 7, -51}, {150, 6, -51}, /* (1 x -51) >> 6 keeps the sign; (63 x -51) >> 6 */
        {150, 150, -51}, {150, 230, -1},
    };
    for (const Case& c : cases) {
        int result = 0;
        const std::vector<int> line = Correction(p, 300, 4, c.target, &result);
        ASSERT_EQ(result, 1);
        EXPECT_EQ(line[size_t(c.x)], c.value) << "target " << c.target << " at " << c.x;
    }
}

TEST(BgCompensatedLine, SideZonesThatMeetSplitTheLineAndRampTowardsTheCentre) {
    /* 70 >= w - 70 splits the line at w / 2; the empty middle zone still
     * lies after the left half ends and before the right half begins, so both
     * halves ramp: value 10, k counted from the centre, (k x 10) >> 6 */
    struct Case {
        int width, x, value;
    } cases[] = {
        {120, 0, 9},   {120, 33, 4},  {120, 53, 1},  {120, 59, 0},  /* k = 60, 27, 7, 1 */
        {120, 60, 0},  {120, 66, 1},  {120, 86, 4},  {120, 119, 9}, /* k = 1, 7, 27, 60 */
        {121, 60, 0},  {121, 120, 9},                               /* right half [60, 121), k = 1, 61 */
        {139, 5, 10},  {139, 6, 9},   {139, 68, 0},                /* left [0, 69): k = 64, 63, 1 */
        {139, 69, 10}, {139, 138, 10},                             /* the middle ends at 69: no right ramp */
        {140, 0, 10},  {140, 69, 10}, {140, 70, 10}, {140, 139, 10}, /* 70 and 70: no gap, no ramp */
    };
    for (const Case& c : cases) {
        const auto p = Lines(c.width, 3, [](int) { return 100; });
        int result = 0;
        const std::vector<int> line = Correction(p, c.width, 3, 110, &result);
        ASSERT_EQ(result, 1);
        EXPECT_EQ(line[size_t(c.x)], c.value) << "width " << c.width << " at " << c.x;
    }
}

TEST(BgCompensatedLine, ColourLevelsAndRefusals) {
    /* BGR pixels: Y = (77 R + 150 G + 29 B + 128) >> 8 of R 100, G 200, B 50 = 153 */
    std::vector<uint8_t> bgr(size_t(300) * 3 * 2);
    for (size_t i = 0; i < bgr.size(); i += 3) bgr[i] = 50, bgr[i + 1] = 200, bgr[i + 2] = 100;
    std::vector<int> line(300);
    ASSERT_EQ(imva::cdcGetBgCompensatedLine(line.data(), 300, bgr.data(), 8, 3, 3, 2, 900, kRes, kRes, 160), 1);
    EXPECT_EQ(line[0], 7);
    const auto p = Lines(300, 2, [](int) { return 100; });
    struct Case {
        int* out;
        int width, depth, channels, sequence, count, stride, resX, resY, result;
    } cases[] = {
        {line.data(), 300, 16, 1, 0, 2, 300, kRes, kRes, -4}, {line.data(), 300, 8, 2, 0, 2, 300, kRes, kRes, -4},
        {line.data(), 300, 8, 1, 6, 2, 300, kRes, kRes, -4},  {nullptr, 300, 8, 1, 0, 2, 300, kRes, kRes, -2},
        {line.data(), 0, 8, 1, 0, 2, 300, kRes, kRes, -2},    {line.data(), 300, 8, 1, 0, 0, 300, kRes, kRes, -2},
        {line.data(), 300, 8, 1, 0, 2, 299, kRes, kRes, -2},  {line.data(), 300, 8, 1, 0, 2, 300, 49, kRes, -2},
        {line.data(), 300, 8, 1, 0, 2, 300, kRes, 49, -2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(imva::cdcGetBgCompensatedLine(c.out, c.width, p.data(), c.depth, c.channels, c.sequence, c.count,
                                                c.stride, c.resX, c.resY, 150),
                  c.result)
            << c.depth << "/" << c.channels << "/" << c.sequence << "/" << c.count << "/" << c.stride;
    EXPECT_EQ(imva::cdcGetBgCompensatedLine(line.data(), 300, nullptr, 8, 1, 0, 2, 300, kRes, kRes, 150), -2);
}

}  // namespace
