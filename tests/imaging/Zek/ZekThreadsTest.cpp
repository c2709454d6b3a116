/* Eight threads run the toolkit's routines at once, each in its own groups:
 * every result equals the one-thread result and no block is left after the
 * groups are released and ZekFreeAllModules runs. */
#include <gtest/gtest.h>

#include <random>
#include <thread>
#include <vector>

#include "Zek/Zek.h"
#include "Zek/ZekLines.h"

namespace {

using namespace imva;

/* A checksum of shear, projection, fill and band filter on one page. */
uint64_t Work(uint32_t seed, uint64_t group) {
    std::mt19937 rng(seed);
    const int w = 120, h = 90;
    std::vector<uint8_t> px(w * h);
    for (auto& p : px) p = rng() % 5 == 0 ? 112 : 0;
    zek_s_Image img{};
    img.cpData = px.data(), img.iWidth = w, img.iHeight = h, img.iBytesPerLine = w, img.bBitsPerPixel = 8;
    const zek_s_Rect r{0, w - 1, 0, h - 1};
    zek_s_ImageBuf out{};
    zek_s_Buf table, steep, lines, flat, cols, a, b;
    for (zek_s_Buf* x : {&out.buf, &table, &steep, &lines, &flat, &cols, &a, &b})
        ZekInitBuffer(x, nullptr, 0, 0, group, kZekTracked);
    uint64_t sum = 0;
    for (int angle : {3000, 87000, 150000}) {
        if (ZekShearRegion(1, &img, &r, angle, &out, &table, 128)) return 0;
        for (int32_t i = 0; i < out.buf.iDataNumber; ++i) sum = sum * 31 + out.image.cpData[i];
        if (ZekSkewProjection(1, &img, &r, angle, 112, 1, &steep, &lines, &flat, &cols, 3)) return 0;
        if (ZekFFTBandFilter(1, &flat, 6, 62, nullptr, nullptr, nullptr, nullptr, nullptr)) return 0;
        for (int32_t i = 0; i < flat.iDataNumber; ++i) sum = sum * 31 + uint32_t(static_cast<int32_t*>(flat.cpBuf)[i]);
    }
    zek_s_Region reg;
    if (ZekFillRegionByValue(1, &img, 0, 0, 200, &reg, &a, &b) == 0) sum = sum * 31 + uint32_t(reg.iPixelNumber);
    ZekFreeGroup(1, group);
    return sum;
}

TEST(ZekThreads, EightThreadsGiveTheOneThreadResults) {
    std::vector<uint64_t> alone(8);
    for (int t = 0; t < 8; ++t) alone[t] = Work(uint32_t(t), 0x900 + t);
    std::vector<uint64_t> together(8);
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            for (int round = 0; round < 3; ++round) together[t] = Work(uint32_t(t), 0x900 + t);
        });
    for (auto& th : threads) th.join();
    EXPECT_EQ(together, alone);
    for (uint64_t v : alone) EXPECT_NE(v, 0u);
    EXPECT_EQ(ZekTrackedBlocks(1), 0u);
    ZekFreeAllModules();
    EXPECT_EQ(ZekTrackedBlocks(1), 0u);
}

}  // namespace
