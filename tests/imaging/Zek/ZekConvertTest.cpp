/* 1-bit to two-valued gray and back: the worked bytes, polarity, buffers
 * and memory modes, and a round trip of random pages. */
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "core/ImvaMemory.h"
#include "Zek/Zek.h"
#include "Zek/ZekLines.h"

namespace {

using namespace imva;

// The two resolutions differ so that a conversion which swaps them or copies one twice is noticed.
zek_s_Image Image(uint8_t* data, int w, int h, int bpl, int bits, int mode, uint64_t group = 0x31) {
    zek_s_Image i{};
    i.cpData = data, i.iWidth = w, i.iHeight = h, i.iBytesPerLine = bpl, i.bBitsPerPixel = uint8_t(bits);
    i.wXResolution = 300, i.wYResolution = 200, i.lGroup = group, i.iAllocMode = mode;
    return i;
}

TEST(ZekBWTo2ValueGray, WorkedRowAndPolarity) {
    // The highest bit is the leftmost pixel: 0xC0 sets pixels 0 and 1, and 0x40 sets pixel 9. The
    // last six bits lie past the width of 10.
    uint8_t bits[2] = {0xC0, 0x40};
    zek_s_Image src = Image(bits, 10, 1, 2, 1, 0);
    // The filler 7 shows that the two padding bytes after the row are written as 0 as well.
    std::vector<uint8_t> gray(12, 7);
    // Only the data pointer is given; size, depth and resolution must be filled in by the
    // conversion.
    zek_s_Image dst = Image(gray.data(), 0, 0, 0, 0, 0);
    ASSERT_EQ(ZekBWTo2ValueGray(1, &src, &dst, 12, 1), 0);
    EXPECT_EQ(gray, (std::vector<uint8_t>{128, 128, 0, 0, 0, 0, 0, 0, 0, 128, 0, 0}));
    EXPECT_EQ(dst.iWidth, 10);
    EXPECT_EQ(dst.bBitsPerPixel, 8);
    EXPECT_EQ(dst.wXResolution, 300);
    EXPECT_EQ(dst.wYResolution, 200);
    // Polarity 0 works by inverting the source in place, so the order of calls matters: every
    // later conversion in this test reads the inverted bits. The padding stays 0 in both
    // polarities.
    ASSERT_EQ(ZekBWTo2ValueGray(1, &src, &dst, 12, 0), 0);
    EXPECT_EQ(gray, (std::vector<uint8_t>{0, 0, 128, 128, 128, 128, 128, 128, 128, 0, 0, 0}));
    EXPECT_EQ(bits[0], 0x3F);
    EXPECT_EQ(bits[1], 0xBF) << "the source stays inverted";
    /* Memory modes: tracked in the group, plain; and failure. */
    zek_s_Image tracked = Image(nullptr, 0, 0, 0, 0, kZekTracked);
    ASSERT_EQ(ZekBWTo2ValueGray(1, &src, &tracked, 16, 1), 0);
    EXPECT_EQ(ZekTrackedBlocks(1), 1u);
    // There is no fixture to clean up, so the group's block is released here.
    ZekFreeGroup(1, 0x31);
    zek_s_Image plain = Image(nullptr, 0, 0, 0, 0, kZekPlain);
    // Makes the next allocation fail. The setting is taken back with 0 straight after the call so
    // that later allocations work.
    SetAllocationFailure(1);
    EXPECT_EQ(ZekBWTo2ValueGray(1, &src, &plain, 16, 1), Zek_LOWMEMORY);
    SetAllocationFailure(0);
    EXPECT_EQ(plain.cpData, nullptr);
    EXPECT_EQ(ZekBWTo2ValueGray(1, &src, &plain, 9, 1), Zek_PARAERROR) << "rows shorter than the width";
}

TEST(ZekGrayToBW_V2, BandAndBuffers) {
    // Both ends belong to the band 0..32: 0 and 32 clear their bits, 33 and 255 set theirs. With
    // the four spare bits set, 0011 1111 is 0x3F.
    const uint8_t gray[4] = {0, 32, 33, 255};
    uint8_t out[1] = {0};
    ASSERT_EQ(ZekGrayToBW_V2(1, gray, 4, 1, 4, 1, 0, 32, out, 1, 2, 2), 0);
    EXPECT_EQ(out[0], 0x3F);
    uint8_t two[4];
    // Two rows of two bytes need 4, one more than the stated 3.
    EXPECT_EQ(ZekGrayToBW_V2(1, gray, 4, 2, 4, 2, 0, 32, two, 3, 2, 2), Zek_BUFFERSMALL);
    EXPECT_EQ(ZekGrayToBW_V2(1, gray, 4, 1, 4, 1, 0, 32, two, 4, 3, 2), Zek_PARAERROR);
    /* Mode 1: a held buffer is used, a null one allocated (plain for group 2). */
    uint8_t held[1] = {0};
    uint8_t* slot = held;
    // In mode 1 the argument is the address of a pointer, and the size of 0 is not held against
    // the buffer.
    ASSERT_EQ(ZekGrayToBW_V2(1, gray, 4, 1, 4, 1, 0, 32, &slot, 0, 1, 0x44), 0);
    EXPECT_EQ(slot, held);
    EXPECT_EQ(held[0], 0x3F);
    uint8_t* fresh = nullptr;
    ASSERT_EQ(ZekGrayToBW_V2(1, gray, 4, 1, 4, 1, 0, 32, &fresh, 0, 1, kZekUntracked), 0);
    EXPECT_EQ(fresh[0], 0x3F);
    // An untracked block belongs to the caller, and no group release would reach it.
    FreeMemoryBlock(fresh);
    // The pointer must be null again, or mode 1 would take the released block as a held buffer.
    fresh = nullptr;
    SetAllocationFailure(1);
    EXPECT_EQ(ZekGrayToBW_V2(1, gray, 4, 1, 4, 1, 0, 32, &fresh, 0, 1, 0x44), Zek_LOWMEMORY);
    SetAllocationFailure(0);
}

TEST(ZekConvert, RoundTripOfRandomPages) {
    // A fixed seed gives the same pages in each run, so a failure can be repeated.
    std::mt19937 rng(3);
    for (int round = 0; round < 20; ++round) {
        const int w = 1 + int(rng() % 70), h = 1 + int(rng() % 20), bpl = (w + 7) / 8 + int(rng() % 3);
        std::vector<uint8_t> bits(size_t(bpl) * h);
        for (auto& b : bits) b = uint8_t(rng());
        zek_s_Image src = Image(bits.data(), w, h, bpl, 1, 0);
        std::vector<uint8_t> gray(size_t(w + 3) * h);
        zek_s_Image dst = Image(gray.data(), 0, 0, 0, 0, 0);
        ASSERT_EQ(ZekBWTo2ValueGray(1, &src, &dst, w + 3, 1), 0);
        std::vector<uint8_t> back(bits.size());
        // Gray holds only 0 and 128, so the band 128..128 selects exactly the pixels that were
        // set.
        ASSERT_EQ(ZekGrayToBW_V2(1, gray.data(), w, h, uint16_t(w + 3), uint16_t(bpl), 128, 128, back.data(),
                                 uint32_t(back.size()), 2, 2),
                  0);
        /* Set bits became 128 and then cleared: the result is the complement
         * within the width, set past it. */
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < bpl * 8; ++x) {
                const bool in = bits[size_t(y) * bpl + x / 8] & (0x80 >> (x % 8));
                const bool out = back[size_t(y) * bpl + x / 8] & (0x80 >> (x % 8));
                ASSERT_EQ(out, x < w ? !in : true) << w << " " << x << "," << y;
            }
    }
}

}  // namespace
