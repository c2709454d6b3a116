/* Bad sensor columns: a one-pixel line of constant value through a 300 dpi
 * window is marked bad and replaced by its right neighbour (the work blocks'
 * release logged before the exit line), the run count
 * skips 0.2 inch at each end, the side padding makes its columns good, and
 * too small a window changes nothing. */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CDC/CDCResizeImage.h"
#include "TempDir.h"
#include "core/ImvaLifecycle.h"

namespace {

constexpr int kW = 1200, kH = 300; /* four inches by one at 300 dpi */

struct Window {
    std::vector<uint8_t> pixels = std::vector<uint8_t>(size_t(kW) * kH, 200);
    std::vector<const uint8_t*> lines;
    std::vector<uint8_t> flags = std::vector<uint8_t>(kW, 255);
    std::vector<uint16_t> map = std::vector<uint16_t>(kW);
    int count = -1;
    explicit Window(std::initializer_list<int> badColumns) {
        for (int y = 0; y < kH; ++y) {
            for (int x : badColumns) pixels[size_t(y) * kW + x] = 40;
            lines.push_back(pixels.data() + size_t(y) * kW);
        }
        for (int x = 0; x < kW; ++x) map[size_t(x)] = uint16_t(x);
    }
    void run(int noPadding = 1, int padding = 0, int leftSkip = 0, int height = kH) {
        imva::cdcGetBadPixels_8u(0, 0, &count, 0, noPadding, padding, lines.data(), flags.data(), map.data(), 8, 1, 0,
                                 kW, leftSkip, 0, height, kW, 300, 300, 12, 300);
    }
};

TEST(BadPixels, ALineOfConstantValueIsMarkedAndReplaced) {
    Window w({600});
    vexo_test::TempDir dir;
    imva::SetDebugMode(9, dir.path().c_str());
    w.run();
    imva::SetDebugMode(0, "");
    const std::string log = vexo_test::ReadFile(dir.file("DebugLog.Log"));
    const size_t counts = log.find("cdcGetBadPixels_8u In: Free memory-pnCountLine="),
                 masks = log.find("cdcGetBadPixels_8u In: Free memory-pbyBPPOIMem="),
                 out = log.find("cdcGetBadPixels_8u Out\n");
    EXPECT_NE(counts, std::string::npos);
    EXPECT_NE(masks, std::string::npos);
    EXPECT_LT(counts, masks);
    EXPECT_LT(masks, out);
    EXPECT_EQ(w.flags[600], 0);
    EXPECT_EQ(w.flags[599], 255);
    EXPECT_EQ(w.flags[601], 255);
    EXPECT_EQ(w.map[600], 601);
    EXPECT_EQ(w.map[599], 599);
    EXPECT_GE(w.count, 1);
}

TEST(BadPixels, TheRunCountSkipsAFifthOfAnInchAtEachEnd) {
    /* E = 60 columns at 300 dpi: a line at column 59 is not counted, one at
     * 60 is (whatever else the line makes a candidate lies further in) */
    int counts[2];
    for (int x : {59, 60}) {
        Window w({x});
        w.run();
        EXPECT_EQ(w.flags[size_t(x)], 0) << x;
        counts[x - 59] = w.count;
    }
    EXPECT_EQ(counts[1], counts[0] + 1);
}

TEST(BadPixels, ThePaddingMakesItsColumnsGoodAndTheirOwn) {
    Window w({12, 600});
    w.map[12] = 7;
    w.run(0, 5, 10);
    for (int x = 10; x < 15; ++x) {
        EXPECT_EQ(w.flags[size_t(x)], 255) << x;
        EXPECT_EQ(w.map[size_t(x)], x) << x;
    }
    EXPECT_EQ(w.flags[600], 0);
}

TEST(BadPixels, TooFewLinesChangeNothing) {
    for (int height : {31, 239}) {
        Window w({600});
        w.run(1, 0, 0, height);
        EXPECT_EQ(w.flags, std::vector<uint8_t>(kW, 255)) << height;
        EXPECT_EQ(w.count, 0) << height;
    }
}

}  // namespace
