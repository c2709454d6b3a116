/* Quantisation and Huffman table builders. */
#include <cstring>

#include <gtest/gtest.h>

#include "JPG/JPG.h"
#include "JPG/JPGJfif.h"

namespace {

imva::JPGHuffTb MakeTable(const std::vector<int>& counts) {
    imva::JPGHuffTb t;
    memset(&t, 0, sizeof t);
    int total = 0;
    for (size_t i = 0; i < counts.size(); ++i) total += (t.byBits[i] = static_cast<uint8_t>(counts[i]));
    t.nCount = total;
    for (int i = 0; i < total; ++i) t.byValues[i] = static_cast<uint8_t>(i);
    EXPECT_EQ(imva::jpgBuildHuffTb(&t), imva::JPGMsg_Ok);
    return t;
}

TEST(HuffmanTable, LuminanceDcCodes) {
    const imva::JPGHuffTb t = MakeTable({0, 1, 5, 1, 1, 1, 1, 1, 1});
    const uint16_t codes[12] = {0x0, 0x2, 0x3, 0x4, 0x5, 0x6, 0xE, 0x1E, 0x3E, 0x7E, 0xFE, 0x1FE};
    const uint8_t lengths[12] = {2, 3, 3, 3, 3, 3, 4, 5, 6, 7, 8, 9};
    for (int i = 0; i < 12; ++i) {
        EXPECT_EQ(t.wCodes[i], codes[i]) << i;
        EXPECT_EQ(t.byLengths[i], lengths[i]) << i;
    }
    EXPECT_EQ(static_cast<int>(t.nShortCount), 11);
    EXPECT_EQ(t.byFast[0x00], 0);      /* 00xxxxxx */
    EXPECT_EQ(t.byFast[0x5F], 1);      /* 010xxxxx */
    EXPECT_EQ(t.byFast[0x60], 2);      /* 011xxxxx */
    EXPECT_EQ(t.byFast[0xFE], 10);     /* 11111110 */
    EXPECT_EQ(t.byFast[0xFF], 255);    /* the 9-bit code */
    /* Leading-ones groups: code 0 starts group 0, 0x4 (100) group 1, 0xE group 3. */
    EXPECT_EQ(t.byFirst[0], 0);
    EXPECT_EQ(t.byFirst[1], 3);
    EXPECT_EQ(t.byFirst[3], 6);
    EXPECT_EQ(t.byFirst[8], 11);
}

TEST(HuffmanTable, GapInLengthsShiftsCodes) {
    const imva::JPGHuffTb t = MakeTable({1, 0, 2});
    EXPECT_EQ(t.wCodes[0], 0b0);
    EXPECT_EQ(t.wCodes[1], 0b100);
    EXPECT_EQ(t.wCodes[2], 0b101);
    EXPECT_EQ(t.byLengths[2], 3);
}

TEST(HuffmanTable, EmptyTableHasNoFastEntries) {
    const imva::JPGHuffTb t = MakeTable({});
    for (int i = 0; i < 256; ++i) EXPECT_EQ(t.byFast[i], 255);
    EXPECT_EQ(static_cast<int>(t.nShortCount), 0);
}

TEST(HuffmanTable, LuminanceAcHasNoEightOnes) {
    const imva::JPGHuffTb t = MakeTable({0, 2, 1, 3, 3, 2, 4, 3, 5, 5, 4, 4, 0, 0, 1, 0x7D});
    EXPECT_EQ(static_cast<int>(t.nCount), 162);
    EXPECT_EQ(t.byFast[0xFF], 255);
    EXPECT_EQ(t.byFast[0x00], 0);
}

TEST(HuffmanTable, NullIsOnlyLogged) {
    EXPECT_EQ(imva::jpgBuildHuffTb(nullptr), imva::JPGMsg_Ok);
    EXPECT_EQ(imva::jpgSortHuffTb(nullptr), imva::JPGMsg_Ok);
}

TEST(ZeroPositionTable, LeadingOnes) {
    uint8_t t[256];
    memset(t, 99, sizeof t);
    EXPECT_EQ(imva::jpgBuildZeroPositionTable(0, t), imva::JPGMsg_Ok);
    const int cases[][2] = {{0x00, 0}, {0x7F, 0}, {0x80, 1}, {0xBF, 1}, {0xC0, 2}, {0xF7, 4}, {0xFE, 7}, {0xFF, 255}};
    for (const auto& c : cases) EXPECT_EQ(t[c[0]], c[1]) << c[0];
    uint8_t untouched[256];
    memset(untouched, 5, sizeof untouched);
    imva::jpgBuildZeroPositionTable(1, untouched);
    EXPECT_EQ(untouched[0], 5);
}

TEST(QuantTable, MultipliersWithFractionBits) {
    imva::JPGQuantTb q;
    memset(&q, 0, sizeof q);
    for (int i = 0; i < 64; ++i) q.byValue[i] = static_cast<uint8_t>(i + 1);
    ASSERT_EQ(imva::jpgBuildQuantTb(0, &q, 12), imva::JPGMsg_Ok);
    EXPECT_EQ(q.lMultiplier[0], (1 * 16384 + 2048) >> 12);
    EXPECT_EQ(q.lMultiplier[9], (10 * 31521 + 2048) >> 12);
    EXPECT_EQ(q.lMultiplier[63], (64 * 1247 + 2048) >> 12);
    imva::JPGQuantTb other = q;
    imva::jpgBuildQuantTb(1, &other, 12);
    EXPECT_EQ(memcmp(&q, &other, sizeof q), 0);
    EXPECT_EQ(imva::jpgBuildQuantTb(0, nullptr, 12), imva::JPGMsg_WrongArg);
}

TEST(QuantTable, ScaleFactorsAndZigZag) {
    EXPECT_EQ(imva::aanscales[0], 16384);
    EXPECT_EQ(imva::aanscales[1], 22725);
    EXPECT_EQ(imva::aanscales[7], 4520);
    EXPECT_EQ(imva::aanscales[9], 31521);
    EXPECT_EQ(imva::aanscales[63], 1247);
    bool seen[64] = {};
    for (int k = 0; k < 64; ++k) seen[imva::pZz2Org[k]] = true;
    for (bool s : seen) EXPECT_TRUE(s);
    EXPECT_EQ(imva::pZz2Org[2], 8);
    EXPECT_EQ(imva::pZz2Org[63], 63);
}

}  // namespace
