/* The orientation module's stroke and geometry helpers: integer magnitudes
 * (with the guard on a first vector too short to scale by), twice the
 * triangle area, the stroke-set choice, the stroke tail cut, the row-end
 * fill and the crop buffer. */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "AO/AOCropBuffer.h"
#include "AO/AOMagnitudes.h"
#include "AO/AOStrokeTail.h"
#include "core/ImvaMemory.h"
#include "Zek/Zek.h"

namespace {

using namespace imva;

TEST(AOIntMagnitudes, LengthsInUnitsOfTheFirstVector) {
    std::vector<int32_t> v(32, 0);
    v[0] = 30000, v[1] = 40000; /* length 50000: scale 5 */
    v[2] = 3000, v[3] = 4000;   /* 5000 / 5 */
    v[4] = -7, v[5] = 0;        /* 7 / 5 */
    v[6] = 0, v[7] = 4;         /* 4 / 5 */
    std::vector<int32_t> out(16, -1);
    zek_s_Buf buf;
    ZekInitBuffer(&buf, out.data(), 64, 0, kZekUntracked, kZekPlain);
    ASSERT_EQ(AOIntMagnitudes(v.data(), &buf), 0);
    EXPECT_EQ(buf.iDataNumber, 16);
    EXPECT_EQ(buf.cpBuf, out.data()) << "a 64-byte buffer is kept";
    EXPECT_EQ(out[0], 10000);
    EXPECT_EQ(out[1], 1000);
    EXPECT_EQ(out[2], 1);
    EXPECT_EQ(out[3], 0);
    EXPECT_EQ(out[15], 0);
}

TEST(AOIntMagnitudes, GrowsAShortBufferAndRefusesBadArguments) {
    std::vector<int32_t> v(32, 0);
    v[0] = 10000; /* length 10000: scale 1 */
    v[2] = 12, v[3] = 5;
    zek_s_Buf buf;
    ZekInitBuffer(&buf, nullptr, 0, 0, kZekUntracked, kZekPlain);
    ASSERT_EQ(AOIntMagnitudes(v.data(), &buf), 0);
    ASSERT_NE(buf.cpBuf, nullptr);
    EXPECT_EQ(buf.iBufSize, 64);
    EXPECT_EQ(static_cast<int32_t*>(buf.cpBuf)[1], 13);
    FreeMemoryInternal(buf.cpBuf);

    EXPECT_EQ(AOIntMagnitudes(nullptr, &buf), -4);
    EXPECT_EQ(AOIntMagnitudes(v.data(), nullptr), -4);
    /* 9999.5 is shorter than 10000: no scale; the output stays as it was. */
    v[0] = 9999;
    std::vector<int32_t> out(16, -1);
    ZekInitBuffer(&buf, out.data(), 64, 3, kZekUntracked, kZekPlain);
    EXPECT_EQ(AOIntMagnitudes(v.data(), &buf), -4);
    EXPECT_EQ(buf.iDataNumber, 3);
    EXPECT_EQ(out[0], -1);
}

TEST(AOTriangleArea2, TwiceTheAreaWhateverTheOrientation) {
    const int cases[][7] = {{0, 0, 4, 0, 0, 3, 12}, {0, 0, 0, 3, 4, 0, 12}, {1, 1, 2, 2, 3, 3, 0}, {-5, 2, 7, -3, 0, 0, 1}};
    for (const auto& c : cases) EXPECT_EQ(AOTriangleArea2(c[0], c[1], c[2], c[3], c[4], c[5]), c[6]);
}

AOStrokeRecord Stroke(uint8_t cls, int count) {
    AOStrokeRecord s;
    std::memset(&s, 0, sizeof s);
    s.strokeClass = cls;
    s.pointCount = count;
    return s;
}

TEST(AOPickStrokeSet, ComparesTheLongestOfAWithTheLastLongerOfB) {
    struct Case {
        std::vector<AOStrokeRecord> a, b;
        bool pickA;
    };
    const Case cases[] = {
        {{Stroke(4, 10), Stroke(9, 30)}, {Stroke(4, 20)}, true},    /* b = 0 < a = 30 */
        {{Stroke(4, 10)}, {Stroke(4, 20), Stroke(4, 11)}, false},   /* b = 11 (last above 10) */
        {{Stroke(3, 50), Stroke(4, 10)}, {Stroke(5, 10)}, true},    /* class 3 ignored: a = 10, b = 0 */
        {{Stroke(2, 50)}, {Stroke(1, 60)}, false},                  /* a = b = 0: B */
        {{Stroke(4, 10)}, {Stroke(3, 60)}, true},                   /* B's class 3 ignored */
    };
    for (const Case& c : cases) {
        const AOStrokeRecord* r = AOPickStrokeSet(c.a.data(), int(c.a.size()), c.b.data(), int(c.b.size()));
        EXPECT_EQ(r, c.pickA ? c.a.data() : c.b.data());
    }
}

TEST(AOCutStrokeTail, CutsFromTheFirstInkChangeToTheStrokeEnd) {
    constexpr int kBpl = 16;
    /* A horizontal stroke along row 2, columns 1..10; ink (0) at columns 1..4. */
    AOStrokeRecord s = Stroke(4, 10);
    for (int i = 0; i < 10; ++i) s.rows[i] = 2, s.columns[i] = uint8_t(1 + i);
    std::vector<uint8_t> src(kBpl * 5, 255);
    for (int x = 1; x <= 4; ++x) src[2 * kBpl + x] = 0;
    {
        std::vector<uint8_t> dst(kBpl * 5, 7);
        int index = 4; /* walk from point 2 (ink) to point 6: the state changes at point 4 */
        EXPECT_EQ(AOCutStrokeTail(src.data(), dst.data(), &s, 0, 0, kBpl, &index), 2);
        EXPECT_EQ(index, 4);
        for (int x = 0; x < kBpl; ++x) EXPECT_EQ(dst[2 * kBpl + x], x >= 5 && x <= 10 ? 255 : 7) << x;
    }
    const int rejected[] = {2, 9, 7};
    for (int k : rejected) {
        std::vector<uint8_t> dst(kBpl * 5, 7);
        int index = k; /* 2 < 3, 9 > n - 2; at 7 the walk (points 5..8) stays white */
        EXPECT_EQ(AOCutStrokeTail(src.data(), dst.data(), &s, 0, 0, kBpl, &index), 0) << k;
        EXPECT_EQ(index, k);
        for (uint8_t v : dst) EXPECT_EQ(v, 7);
    }
}

TEST(ImvaFillRowEnds, FillsFromBothEndsUpToTheValue) {
    std::vector<uint8_t> g = {1, 2, 9, 3, 9, 4, 5,  /* row 0 */
                              1, 1, 1, 1, 1, 1, 1}; /* row 1: no 9 at all */
    ASSERT_EQ(ImvaFillRowEnds(g.data(), 8, 7, 2, 9), 0);
    EXPECT_EQ(g, (std::vector<uint8_t>{9, 9, 9, 3, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9}));
    std::vector<uint8_t> c = {0, 1, 2, 9, 0, 0, 5, 5, 5};
    ASSERT_EQ(ImvaFillRowEnds(c.data(), 24, 3, 1, 9), 0);
    EXPECT_EQ(c, (std::vector<uint8_t>{9, 9, 9, 9, 0, 0, 9, 9, 9}));
    EXPECT_EQ(ImvaFillRowEnds(c.data(), 16, 3, 1, 9), -1);
}

TEST(ImvaAllocCropBuffer, SizesTheRectangleOrRefusesAnEmptyOne) {
    uint8_t* buf = nullptr;
    int w = 0, h = 0;
    ASSERT_EQ(ImvaAllocCropBuffer(&buf, &w, &h, 24, 10, 14, 3, 8), 0);
    EXPECT_EQ(w, 5);
    EXPECT_EQ(h, 4);
    for (int i = 0; i < 5 * 4 * 3; ++i) EXPECT_EQ(buf[i], 0);
    FreeMemoryInternal(buf);
    ASSERT_EQ(ImvaAllocCropBuffer(&buf, &w, &h, 8, 0, 2, 0, 3), 0);
    FreeMemoryInternal(buf);
    EXPECT_EQ(ImvaAllocCropBuffer(&buf, &w, &h, 8, 0, 2, 3, 3), -1002);
    EXPECT_EQ(ImvaAllocCropBuffer(&buf, &w, &h, 8, 5, 4, 0, 3), -1002);
}

}  // namespace
