/* Common routines of the codec and its message-code translation. */
#include <cstdint>

#include <gtest/gtest.h>

#include "JPG/JPG.h"
#include "JPG/JPGCommon.h"

namespace {

// expected holds all four entries after the call, including the ones the routine leaves untouched.
struct SequenceCase {
    int channels, sequence;
    uint32_t expected[4];
};

TEST(ChannelSequence, PositionsPerCode) {
    const SequenceCase cases[] = {
        {3, 0, {0, 1, 2, 0}}, {3, 1, {0, 1, 2, 0}}, {4, 2, {0, 1, 2, 3}}, {3, 3, {2, 1, 0, 0}},
        {3, 4, {2, 1, 0, 3}}, {4, 4, {2, 1, 0, 3}}, {4, 5, {1, 2, 3, 0}},
        /* One channel sets only entry 0 whatever the code. */
        {1, 0, {0, 77, 77, 77}}, {1, 5, {0, 77, 77, 77}},
    };
    for (const auto& c : cases) {
        // The fill of 77 makes an unwritten entry visible: with one channel entries 1 to 3 keep
        // it, while three channels with code 0 must overwrite entry 3 with 0.
        uint32_t pos[4] = {77, 77, 77, 77};
        EXPECT_EQ(imva::jpgGetRGBChannelSequence(c.channels, c.sequence, pos), imva::JPGMsg_Ok);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(pos[i], c.expected[i]) << c.channels << "/" << c.sequence << " #" << i;
    }
}

TEST(ChannelSequence, RejectsBadArgumentsAndLeavesArray) {
    // Each pair breaks one rule: the sequence code must lie in 0..5, and the channel count must be
    // 1, 3 or 4.
    const int bad[][2] = {{3, 6}, {3, -1}, {2, 0}, {0, 0}, {5, 1}};
    for (const auto& b : bad) {
        uint32_t pos[4] = {9, 9, 9, 9};
        EXPECT_EQ(imva::jpgGetRGBChannelSequence(b[0], b[1], pos), imva::JPGMsg_WrongArg);
        for (uint32_t p : pos) EXPECT_EQ(p, 9u);
    }
    EXPECT_EQ(imva::jpgGetRGBChannelSequence(3, 0, nullptr), imva::JPGMsg_WrongArg);
}

TEST(ByteReaders, ValuesAndPositions) {
    // In these readers the LittleEndian variant puts the first byte in the high position, so FF C0
    // gives 0xFFC0, and the BigEndian variant puts it in the low one. The position advances by the
    // number of bytes read.
    const uint8_t ffc0[] = {0xFF, 0xC0};
    uint32_t pos = 0;
    EXPECT_EQ(imva::jpgGetWord_LittleEndian(ffc0, &pos), 0xFFC0);
    EXPECT_EQ(pos, 2u);
    pos = 0;
    EXPECT_EQ(imva::jpgGetWord_BigEndian(ffc0, &pos), 0xC0FF);
    const uint8_t bytes[] = {0x01, 0x02, 0x03, 0x04, 0x05};
    pos = 0;
    EXPECT_EQ(imva::jpgGetDWord_BigEndian(bytes, &pos), 0x04030201u);
    EXPECT_EQ(pos, 4u);
    pos = 1;
    EXPECT_EQ(imva::jpgGetDWord_LittleEndian(bytes, &pos), 0x02030405u);
    EXPECT_EQ(pos, 5u);
}

TEST(ByteReaders, StreamWindow) {
    const uint8_t src[] = {0x12, 0x34, 0x56, 0x78, 0x9A};
    uint32_t value = 0;
    // With a bit offset of 4 the window drops the leading nibble 1 and takes the nibble 9 from the
    // fifth byte, so the source must have five readable bytes for a four-byte result.
    imva::jpgGetStreamDWord_LittleEndian(reinterpret_cast<uint8_t*>(&value), src, 4);
    EXPECT_EQ(value, 0x23456789u);
    imva::jpgGetStreamDWord_LittleEndian(reinterpret_cast<uint8_t*>(&value), src, 0);
    EXPECT_EQ(value, 0x12345678u);
    uint8_t big[4];
    imva::jpgGetStreamDWord_BigEndian(big, src, 4);
    EXPECT_EQ(big[0], 0x23);
    EXPECT_EQ(big[3], 0x89);
    imva::jpgSelectStreamReaders();
    EXPECT_EQ(imva::jpgGetWord, &imva::jpgGetWord_LittleEndian);
    EXPECT_EQ(imva::jpgGetStreamDWord, &imva::jpgGetStreamDWord_LittleEndian);
}

TEST(MessageCodes, Translation) {
    // Result and status are translated separately: code -301 gives result 0 and yet status -1007.
    const struct {
        int code;
        long result, status;
    } cases[] = {
        {1, 0, 0},          {0, 0, 0},           {7, 0, 0},           {-1, -4000, -1007}, {-5, -4000, -1007},
        {-7, -4000, -1007}, {-11, -4000, -1007}, {-2, -4003, -1007},  {-3, -4004, -1015}, {-4, -4002, -1007},
        {-6, -4005, -1015}, {-8, -4000, -1007},  {-9, -4001, -1012},  {-10, -4003, -1013},
        {-301, 0, -1007},   {-302, -4005, -1007}, {-303, -4000, -1007},
    };
    for (const auto& c : cases) {
        // The start value 12345 shows that status is written for the success codes too.
        long status = 12345;
        EXPECT_EQ(imva::jpgGetImvaMessage(c.code, &status), c.result) << c.code;
        EXPECT_EQ(status, c.status) << c.code;
        EXPECT_EQ(imva::jpgGetImvaMessage(c.code, nullptr), c.result) << c.code;
    }
    EXPECT_EQ(imva::jpgDoRunIntelJpeg(), 0);
}

}  // namespace
