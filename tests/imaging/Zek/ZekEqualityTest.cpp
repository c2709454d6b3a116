/* The toolkit routines form-line removal runs per pixel against their first
 * versions (tests/imaging/Zek/reference), byte for byte: expansion and
 * packing, skew projections, the region fill and the transform, on random
 * images with odd widths and padded rows, and the transform on eight threads
 * at once (it keeps tables per thread). */
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "Zek/ZekLines.h"
#include "Zek/ZekContours.h"
#include "Zek/Zek.h"
#include "reference/ZekReference.h"

namespace {

using namespace imva;

constexpr uint64_t kGroup = 0x5e7;

std::vector<uint8_t> Noise(size_t n, std::mt19937& rng) {
    std::vector<uint8_t> v(n);
    for (auto& b : v) b = uint8_t(rng());
    return v;
}

/* Labels as the removal writes them, in blobs and long runs so that both
 * short and long stretches of one value occur. */
std::vector<uint8_t> Labels(int stride, int h, std::mt19937& rng) {
    static const uint8_t kValues[] = {0, 1, 2, 4, 8, 15, 16, 32, 64, 128, 255};
    std::vector<uint8_t> v(size_t(stride) * h);
    for (size_t i = 0; i < v.size();) {
        const size_t run = 1 + rng() % (rng() % 4 == 0 ? 90 : 6);
        const uint8_t value = kValues[rng() % std::size(kValues)];
        for (size_t k = 0; k < run && i < v.size(); ++k) v[i++] = value;
    }
    return v;
}

struct Size {
    int w, pad;
};
const Size kSizes[] = {{1, 0}, {7, 1}, {8, 0}, {9, 3}, {15, 2}, {63, 0}, {64, 5}, {65, 1}, {333, 7}, {1001, 0}};

zek_s_Image Caller(uint8_t* px, int w, int h, int stride) {
    zek_s_Image i{};
    i.cpData = px, i.iWidth = w, i.iHeight = h, i.iBytesPerLine = stride, i.bBitsPerPixel = 8;
    i.wXResolution = i.wYResolution = 300;
    return i;
}

}  // namespace

/* Every byte of the 8-bit result, its padding too, and the source (which
 * polarity 0 inverts in place). */
TEST(ZekEquality, ExpansionMatchesTheFirstVersion) {
    std::mt19937 rng(53);
    for (const Size s : kSizes)
        for (int h : {1, 5, 37})
            for (int keep : {0, 1}) {
                const int bpl = (s.w + 7) / 8 + s.pad, out = s.w + s.pad;
                std::vector<uint8_t> src = Noise(size_t(bpl) * h, rng), refSrc = src;
                std::vector<uint8_t> got(size_t(out) * h, 0xA5), want = got;
                zek_s_Image in = Caller(src.data(), s.w, h, bpl), refIn = Caller(refSrc.data(), s.w, h, bpl);
                in.bBitsPerPixel = refIn.bBitsPerPixel = 1;
                zek_s_Image r = Caller(got.data(), 0, 0, 0), refR = Caller(want.data(), 0, 0, 0);
                const std::string what = "w " + std::to_string(s.w) + " h " + std::to_string(h) + " keep " +
                                         std::to_string(keep);
                ASSERT_EQ(ZekBWTo2ValueGray(kZekModuleFormLines, &in, &r, out, keep),
                          imva_reference::ZekBWTo2ValueGray(kZekModuleFormLines, &refIn, &refR, out, keep))
                    << what;
                EXPECT_EQ(got, want) << what;
                EXPECT_EQ(src, refSrc) << what;
                EXPECT_EQ(r.iBytesPerLine, refR.iBytesPerLine) << what;
            }
}

/* Ranges at the removal's 0..32, single values, the whole scale and an
 * empty one, into a caller's buffer whose row padding must turn white. */
TEST(ZekEquality, PackingMatchesTheFirstVersion) {
    struct Range {
        uint8_t low, high;
    };
    const Range ranges[] = {{0, 32}, {32, 32}, {0, 0}, {33, 255}, {0, 255}, {200, 100}, {127, 129}};
    std::mt19937 rng(54);
    for (const Size s : kSizes)
        for (const Range r : ranges) {
            const int h = 9, grayBpl = s.w + s.pad, outBpl = (s.w + 7) / 8 + s.pad;
            std::vector<uint8_t> gray(size_t(grayBpl) * h);
            for (auto& g : gray) g = uint8_t(rng() % 3 == 0 ? rng() : r.low + int(rng() % 5) - 2);
            std::vector<uint8_t> got(size_t(outBpl) * h + 4, 0x5A), want = got;
            const std::string what = "w " + std::to_string(s.w) + " range " + std::to_string(r.low) + ".." +
                                     std::to_string(r.high);
            ASSERT_EQ(ZekGrayToBW_V2(kZekModuleFormLines, gray.data(), s.w, h, uint16_t(grayBpl), uint16_t(outBpl),
                                     r.low, r.high, got.data(), uint32_t(got.size()), 2, kGroup),
                      imva_reference::ZekGrayToBW_V2(kZekModuleFormLines, gray.data(), s.w, h, uint16_t(grayBpl),
                                                     uint16_t(outBpl), r.low, r.high, want.data(),
                                                     uint32_t(want.size()), 2, kGroup))
                << what;
            EXPECT_EQ(got, want) << what;
        }
}

/* Both projections with their offsets, every mode (3 counts nothing), on
 * rectangles of random label images at axis, small and large skews. */
TEST(ZekEquality, SkewProjectionsMatchTheFirstVersion) {
    const int32_t angles[] = {0, 250, 1500, 12000, 30000, 44999, 45000, 60000, 88000, 90000, 91500, 135000,
                              178000, 179750, -1500};
    std::mt19937 rng(55);
    auto buffers = [](zek_s_Buf (&b)[4]) {
        for (auto& x : b) ZekInitBuffer(&x, nullptr, 0, 0, kGroup, kZekTracked);
    };
    for (int round = 0; round < 40; ++round) {
        const int w = 1 + int(rng() % 150), h = 1 + int(rng() % 150);
        std::vector<uint8_t> px = Labels(w, h, rng);
        const zek_s_Image img = Caller(px.data(), w, h, w);
        const int32_t l = int32_t(rng() % w), t = int32_t(rng() % h);
        const zek_s_Rect box{l, l + int32_t(rng() % (w - l)), t, t + int32_t(rng() % (h - t))};
        const uint8_t mask = uint8_t(1u << (rng() % 8)) | (rng() % 2 ? 15 : 0);
        for (int32_t angle : angles)
            for (int mode : {1, 2, 3})
                for (int which : {1, 2, 3}) {
                    zek_s_Buf got[4], want[4];
                    buffers(got), buffers(want);
                    const std::string what = "round " + std::to_string(round) + " angle " + std::to_string(angle) +
                                             " mode " + std::to_string(mode) + " which " + std::to_string(which);
                    ASSERT_EQ(ZekSkewProjection(kZekModuleFormLines, &img, &box, angle, mask, mode, &got[0], &got[1],
                                                &got[2], &got[3], which),
                              imva_reference::ZekSkewProjection(kZekModuleFormLines, &img, &box, angle, mask, mode,
                                                                &want[0], &want[1], &want[2], &want[3], which))
                        << what;
                    for (int k = 0; k < 4; ++k) {
                        ASSERT_EQ(got[k].iDataNumber, want[k].iDataNumber) << what << " buffer " << k;
                        if (want[k].iDataNumber > 0)
                            EXPECT_EQ(0, std::memcmp(got[k].cpBuf, want[k].cpBuf, size_t(want[k].iDataNumber) * 4))
                                << what << " buffer " << k;
                    }
                }
        ZekFreeGroup(kZekModuleFormLines, kGroup);
    }
}

/* The filled image, the region and the status from many seeds, in images
 * of short blobs, of long runs (the fill skips those eight at a time) and of
 * one large banded region. */
TEST(ZekEquality, RegionFillMatchesTheFirstVersion) {
    std::mt19937 rng(56);
    zek_s_Buf lists[4];
    for (auto& b : lists) ZekInitBuffer(&b, nullptr, 0, 0, kGroup, kZekTracked);
    for (const Size s : kSizes)
        for (int round = 0; round < 9; ++round) {
            const int h = 1 + int(rng() % 60), stride = s.w + s.pad;
            std::vector<uint8_t> got = Labels(stride, h, rng);
            /* Rounds 1, 3, 5: bands of ink three rows high joined by a
             * column, one region of thousands of pixels. Rounds 6 to 8: ink
             * noise dense enough to join into regions that turn back on
             * themselves, so runs reach past the run that found them. */
            for (int y = 0; y < h && round % 2 && round < 6; ++y)
                for (int x = 0; x < s.w; ++x)
                    if ((y / 3) % 2 == 0 || x == s.w / 2) got[size_t(y) * stride + x] = 0;
            for (int y = 0; y < h && round >= 6; ++y)
                for (int x = 0; x < s.w; ++x)
                    if (rng() % 100 < 55) got[size_t(y) * stride + x] = 0;
            std::vector<uint8_t> want = got;
            zek_s_Image a = Caller(got.data(), s.w, h, stride), b = Caller(want.data(), s.w, h, stride);
            for (int seed = 0; seed < 12; ++seed) {
                const int32_t x = int32_t(rng() % s.w), y = int32_t(rng() % h);
                const uint8_t value = uint8_t(rng() % 3 == 0 ? 15 : rng());
                zek_s_Region rg{}, rw{};
                const std::string what = "w " + std::to_string(s.w) + " h " + std::to_string(h) + " round " +
                                         std::to_string(round) + " seed " + std::to_string(x) + "," +
                                         std::to_string(y);
                ASSERT_EQ(ZekFillRegionByValue(kZekModuleFormLines, &a, x, y, value, &rg, &lists[0], &lists[1]),
                          imva_reference::ZekFillRegionByValue(kZekModuleFormLines, &b, x, y, value, &rw, &lists[2],
                                                               &lists[3]))
                    << what;
                EXPECT_EQ(0, std::memcmp(&rg, &rw, sizeof rg)) << what;
                ASSERT_EQ(got, want) << what;
            }
        }
    ZekFreeGroup(kZekModuleFormLines, kGroup);
}

namespace {

/* Output and tables of both versions for lengths on both sides of the
 * tables kept per thread, each twice (the second from kept tables). */
void CompareTransforms(uint32_t seed, std::string* failure) {
    std::mt19937 rng(seed);
    const uint64_t group = kGroup + seed;
    for (int32_t log2n = 0; log2n <= 13; ++log2n)
        for (int direction : {kZekForward, kZekInverse})
            for (int kind : {kZekRealInput, kZekComplexInput})
                for (int pass = 0; pass < 2; ++pass) {
                    const size_t n = size_t(1) << log2n;
                    std::vector<double> in(2 * n);
                    for (auto& v : in) v = double(int(rng() % 2001) - 1000) / 7.0;
                    zek_s_Buf input, got[4], want[4];
                    ZekInitBuffer(&input, in.data(), int32_t(in.size() * 8), int32_t(in.size()), kZekUntracked, 0);
                    for (auto* set : {got, want})
                        for (int k = 0; k < 4; ++k) ZekInitBuffer(&set[k], nullptr, 0, 0, group, kZekTracked);
                    const int a = ZekFFT(kZekModuleFormLines, &input, &got[0], log2n, direction, kind, &got[1],
                                         &got[2], &got[3]);
                    const int b = imva_reference::ZekFFT(kZekModuleFormLines, &input, &want[0], log2n, direction,
                                                         kind, &want[1], &want[2], &want[3]);
                    bool same = a == b;
                    for (int k = 0; k < 4 && same; ++k)
                        same = got[k].iDataNumber == want[k].iDataNumber &&
                               std::memcmp(got[k].cpBuf, want[k].cpBuf, size_t(want[k].iDataNumber) * 8) == 0;
                    if (!same && failure->empty())
                        *failure = "log2 " + std::to_string(log2n) + " direction " + std::to_string(direction) +
                                   " kind " + std::to_string(kind) + " pass " + std::to_string(pass);
                    ZekFreeGroup(kZekModuleFormLines, group);
                }
}

}  // namespace

TEST(ZekEquality, TransformMatchesTheFirstVersionOnOneThreadAndEight) {
    std::string alone;
    CompareTransforms(1, &alone);
    EXPECT_EQ(alone, "");
    std::vector<std::string> failures(8);
    std::vector<std::thread> threads;
    for (uint32_t t = 0; t < 8; ++t) threads.emplace_back([&, t] { CompareTransforms(10 + t, &failures[t]); });
    for (auto& t : threads) t.join();
    for (const auto& f : failures) EXPECT_EQ(f, "");
}
