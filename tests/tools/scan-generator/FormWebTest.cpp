/* The continuous form paper of the generator: the paper edges, the sprocket
 * holes, the perforations and the quiet rows lie where the ground truth puts
 * them, and a feed rendered strip by strip in any schedule gives the same
 * bytes as the whole feed, in gray and colour. */
#include <gtest/gtest.h>

#include <cmath>
#include <numeric>
#include <vector>

#include "FormWeb.h"

namespace {

scangen::FormWebSpec Small(int channels) {
    scangen::FormWebSpec s;
    s.dpi = 100;
    s.channels = channels;
    s.formLength = 4.0;
    s.holesPerForm = 8;
    s.forms = 2;
    return s;
}

std::vector<uint8_t> Whole(const scangen::FormWebSpec& s, const scangen::FormWebTruth& t) {
    std::vector<uint8_t> px(size_t(t.width) * t.height * s.channels);
    scangen::RenderFormWebRows(s, 0, t.height, px.data(), t.width * s.channels);
    return px;
}

TEST(FormWeb, TheGroundTruthIsWhereThePixelsPutIt) {
    const scangen::FormWebSpec s = Small(1);
    const scangen::FormWebTruth t = scangen::FormWebGround(s);
    ASSERT_EQ(t.width, 1000);
    ASSERT_EQ(t.height, 880);
    EXPECT_EQ(t.paperLeft, 25);
    EXPECT_EQ(t.paperRight, 975);
    EXPECT_EQ(t.paperTop, 40);
    EXPECT_EQ(t.paperEnd, 840);
    ASSERT_EQ(t.perforations, std::vector<int>{440});
    ASSERT_EQ(t.holeRows.size(), 16u);
    const std::vector<uint8_t> px = Whole(s, t);
    auto at = [&](int x, int y) { return int(px[size_t(y) * t.width + x]); };
    /* Edges, in a quiet row between two holes (a hole every 50 rows from row 65). */
    const int y = 40 + 10;
    EXPECT_LT(at(t.paperLeft - 1, y), 60);
    EXPECT_GT(at(t.paperLeft, y), 200);
    EXPECT_GT(at(t.paperRight - 1, y), 200);
    EXPECT_LT(at(t.paperRight, y), 60);
    EXPECT_LT(at(500, t.paperTop - 1), 60);
    EXPECT_GT(at(500, t.paperTop), 200);
    EXPECT_GT(at(500, t.paperEnd - 1), 200);
    EXPECT_LT(at(500, t.paperEnd), 60);
    /* Holes: dark at their centres on both sides, paper between two holes. */
    for (double row : t.holeRows) {
        EXPECT_LT(at(int(t.holeLeftX), int(row)), 60) << row;
        EXPECT_LT(at(int(t.holeRightX), int(row)), 60) << row;
        EXPECT_GT(at(int(t.holeLeftX), int(row) + 20), 200) << row;
    }
    /* The perforation row holds dashes; the quiet rows around it hold no print. */
    int dashes = 0;
    for (int x = t.paperLeft + 70; x < t.paperRight - 70; ++x) dashes += at(x, 440) < 200;
    EXPECT_GT(dashes, 400);
    int inQuiet = 0, printed = 0;
    for (int x = t.paperLeft + 60; x < t.paperRight - 60; ++x) {
        for (int r = 440 - 34; r < 440 + 34; ++r)
            if (r != 440) inQuiet += at(x, r) < 100;
        for (int r = 200; r < 300; ++r) printed += at(x, r) < 100;
    }
    EXPECT_EQ(inQuiet, 0);
    EXPECT_GT(printed, 5000);
}

TEST(FormWeb, EveryStripScheduleGivesTheSameFeed) {
    for (int channels : {1, 3}) {
        const scangen::FormWebSpec s = Small(channels);
        const scangen::FormWebTruth t = scangen::FormWebGround(s);
        const std::vector<uint8_t> whole = Whole(s, t);
        struct Schedule {
            int fixed, max;
        } schedules[] = {{64, 0}, {0, 500}, {-1, 0}};
        for (const Schedule& sc : schedules) {
            const std::vector<int> strips = scangen::StripSchedule(t.height, sc.fixed, sc.max, 11);
            ASSERT_EQ(std::accumulate(strips.begin(), strips.end(), 0), t.height);
            std::vector<uint8_t> fed;
            int y = 0;
            for (int h : strips) {
                if (sc.fixed > 0 && y + sc.fixed < t.height) EXPECT_EQ(h, sc.fixed);
                if (sc.fixed == 0) EXPECT_TRUE(h >= 1 && h <= 500) << h;
                std::vector<uint8_t> strip(size_t(t.width) * h * channels);
                scangen::RenderFormWebRows(s, y, h, strip.data(), t.width * channels);
                fed.insert(fed.end(), strip.begin(), strip.end());
                y += h;
            }
            if (sc.fixed < 0) EXPECT_EQ(strips.size(), 1u);
            if (sc.fixed == 0) EXPECT_GT(strips.size(), 2u);
            EXPECT_TRUE(fed == whole) << channels << " channels, schedule " << sc.fixed;
        }
    }
}

}  // namespace
