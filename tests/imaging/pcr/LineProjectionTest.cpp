/* The strip's edge search on colour pages: the gray of a pixel is
 * (9 R + 19 G + 4 B) / 32 with the channels where the channel order puts
 * them, and an edge needs a step of at least the edge threshold. */
#include <gtest/gtest.h>

#include <vector>

#include "pcr/PCR.h"

using namespace imva;

namespace {

/* A one-pixel-wide strip of 40 rows: 20 black, then 20 of the given bytes. */
int32_t Project(const std::vector<uint8_t>& pixel, int32_t channels, int32_t sequence, int32_t edgeThreshold) {
    std::vector<uint8_t> strip(size_t(40 * channels), 0);
    for (int y = 20; y < 40; ++y)
        for (int c = 0; c < channels; ++c) strip[size_t(y * channels + c)] = pixel[size_t(c)];
    std::vector<int32_t> runs(64, 7);
    return pcrGetLineProjectData(0, runs.data(), 64, 2, strip.data(), 8, channels, sequence, 1, 40, channels, 200, 200,
                                 edgeThreshold, 100);
}

TEST(PatchCodeStrip, ColourEdgesWeighTheChannelsAtTheirPlaces) {
    const int32_t kEdge = 1, kNoEdge = 601;
    const struct {
        std::vector<uint8_t> pixel;
        int32_t channels, sequence, threshold, result;
    } cases[] = {
        /* 4 x 255 / 32 = 31, 9 x 255 / 32 = 71, 19 x 255 / 32 = 151, (9 + 19) x 255 / 32 = 223 */
        {{0, 0, 255}, 3, 0, 31, kEdge},         {{0, 0, 255}, 3, 0, 32, kNoEdge},
        {{255, 0, 0}, 3, 0, 71, kEdge},         {{255, 0, 0}, 3, 0, 72, kNoEdge},
        {{0, 255, 0}, 3, 0, 151, kEdge},        {{0, 255, 0}, 3, 0, 152, kNoEdge},
        {{255, 0, 0}, 3, 3, 31, kEdge},         {{255, 0, 0}, 3, 3, 32, kNoEdge},
        {{255, 0, 0, 0}, 4, 4, 32, kNoEdge},    {{0, 0, 255, 0}, 4, 4, 71, kEdge},
        {{255, 0, 0, 255}, 4, 5, 31, kEdge},    {{255, 0, 0, 255}, 4, 5, 32, kNoEdge},
        {{0, 255, 0, 0}, 4, 5, 71, kEdge},      {{0, 255, 0, 0}, 4, 5, 72, kNoEdge},
        {{255, 255, 0, 0}, 4, 1, 223, kEdge},   {{255, 255, 0, 0}, 4, 1, 224, kNoEdge},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Project(c.pixel, c.channels, c.sequence, c.threshold), c.result)
            << int(c.pixel[0]) << " " << int(c.pixel[1]) << " " << int(c.pixel[2]) << " order " << c.sequence
            << " threshold " << c.threshold;
}

}  // namespace
