/* BarcodeDetection: its checks, and the bitmap it hands a host's engine. */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "interface/BarcodeEngine.h"
#include "PcrTestPages.h"

using namespace pcrtest;

namespace {

std::vector<uint8_t> gSeen;

long Engine(const uint8_t* bitmap, void*, NIDATA* ni, BARCODEREQUEST*, long* status) {
    uint32_t size = 0;
    memcpy(&size, bitmap + 20, 4);
    const uint32_t bits = bitmap[14];
    // No length is passed in, so the block's size is worked out from its header. A table entry
    // takes 4 bytes: 4 << 1 = 8 bytes for 1-bit, 4 << 8 = 1024 for 8-bit.
    const size_t table = (bits == 1 || bits == 8) && !(ni->InImage.ScanMode & 0x1C) ? 4u << bits : 0;
    gSeen.assign(bitmap, bitmap + 40 + table + size);
    *status = 0;
    // A value other than 0, so the tests can tell the engine's own result from the 0 returned
    // without an engine.
    return 77;
}

uint32_t U32(const std::vector<uint8_t>& b, size_t at) {
    uint32_t v;
    // Copied bytewise because the offset need not be aligned for a uint32_t.
    memcpy(&v, &b[at], 4);
    return v;
}

TEST(BarcodeDetection, ChecksWithoutAnEngine) {
    std::vector<uint8_t> page(30 * 20, 200);
    NIDATA ni = Frame(8, 30, 20, 30, 300, 300);
    // The page is 30 x 20: -1 is accepted for either extent, while 21 and 31 each go one past the
    // edge.
    BARCODEREQUEST whole = {0, 0, -1, -1, 1, 0}, tall = {0, 0, -1, 21, 1, 0}, wide = {0, 0, 31, -1, 1, 0};
    long status = 9;
    EXPECT_EQ(BarcodeDetection(page.data(), nullptr, &ni, &whole, &status), 0);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(BarcodeDetection(page.data(), nullptr, &ni, &tall, &status), -4003);
    EXPECT_EQ(status, -1007);
    EXPECT_EQ(BarcodeDetection(page.data(), nullptr, &ni, &wide, &status), -4003);
    EXPECT_EQ(BarcodeDetection(nullptr, nullptr, &ni, &whole, &status), -4007);
    EXPECT_EQ(status, -1018);
    EXPECT_EQ(BarcodeDetection(page.data(), nullptr, nullptr, &whole, &status), -4003);
    EXPECT_EQ(status, -1013);
    EXPECT_EQ(BarcodeDetection(page.data(), nullptr, &ni, nullptr, &status), -4003);
    EXPECT_EQ(BarcodeDetection(page.data(), nullptr, &ni, &whole, nullptr), -4003);
}

TEST(BarcodeDetection, EngineGetsABottomUpBitmap) {
    imva::SetBarcodeEngine(Engine);
    BARCODEREQUEST whole = {0, 0, -1, -1, 1, 0};
    long status = 9;
    /* 8-bit gray, 5 x 3, line 6 bytes: stride 8, gray ramp. */
    std::vector<uint8_t> gray = {1, 2, 3, 4, 5, 0, 11, 12, 13, 14, 15, 0, 21, 22, 23, 24, 25, 0};
    NIDATA ni = Frame(8, 5, 3, 6, 300, 200);
    EXPECT_EQ(BarcodeDetection(gray.data(), nullptr, &ni, &whole, &status), 77);
    ASSERT_EQ(gSeen.size(), 40u + 1024 + 24);
    EXPECT_EQ(U32(gSeen, 0), 40u);
    EXPECT_EQ(U32(gSeen, 4), 5u);
    EXPECT_EQ(U32(gSeen, 8), 3u);
    EXPECT_EQ(gSeen[12], 1);
    EXPECT_EQ(gSeen[14], 8);
    EXPECT_EQ(U32(gSeen, 20), 24u);
    EXPECT_EQ(U32(gSeen, 24), 11811u);  /* 300 x 39.37 + 0.5 */
    // 200 x 39.37 + 0.5 = 7874.5, cut to 7874.
    EXPECT_EQ(U32(gSeen, 28), 7874u);
    EXPECT_EQ(U32(gSeen, 32), 256u);
    EXPECT_EQ(U32(gSeen, 36), 0u);
    EXPECT_EQ(gSeen[40 + 4 * 77], 77);
    EXPECT_EQ(gSeen[40 + 4 * 77 + 3], 0);
    const uint8_t* rows = &gSeen[40 + 1024];
    EXPECT_EQ(rows[0], 21);   /* last line first */
    EXPECT_EQ(rows[8], 11);
    EXPECT_EQ(rows[16], 1);
    /* 24-bit colour: no table, R, G, B become B, G, R. */
    std::vector<uint8_t> colour = {10, 20, 30, 40, 50, 60, 1, 2, 3, 4, 5, 6};
    ni = Frame(24, 2, 2, 6, 200, 200);
    EXPECT_EQ(BarcodeDetection(colour.data(), nullptr, &ni, &whole, &status), 77);
    ASSERT_EQ(gSeen.size(), 40u + 16);
    // Each row's 6 bytes are padded with two zeros to a stride of 8.
    const std::vector<uint8_t> expect = {3, 2, 1, 6, 5, 4, 0, 0, 30, 20, 10, 60, 50, 40, 0, 0};
    EXPECT_EQ(std::vector<uint8_t>(gSeen.begin() + 40, gSeen.end()), expect);
    EXPECT_EQ(U32(gSeen, 32), 0u);
    /* 1-bit: a black and white table. */
    std::vector<uint8_t> bw = {0xF0, 0x0F};
    ni = Frame(1, 8, 2, 1, 200, 200);
    EXPECT_EQ(BarcodeDetection(bw.data(), nullptr, &ni, &whole, &status), 77);
    // 40 header bytes, two table entries of 4, and two 1-byte rows each padded to 4.
    ASSERT_EQ(gSeen.size(), 40u + 8 + 8);
    EXPECT_EQ(U32(gSeen, 32), 2u);
    EXPECT_EQ(U32(gSeen, 36), 2u);
    EXPECT_EQ(U32(gSeen, 40), 0u);
    EXPECT_EQ(U32(gSeen, 44), 0x00FFFFFFu);
    EXPECT_EQ(gSeen[48], 0x0F);
    EXPECT_EQ(gSeen[52], 0xF0);
    // ChecksWithoutAnEngine expects 0 from a valid call, which holds only with no engine set.
    imva::SetBarcodeEngine(nullptr);
}

}  // namespace
