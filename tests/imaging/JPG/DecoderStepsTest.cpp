/* The decoder's per-step routines (jpgDecodeMCU into an MCU-aligned strip,
 * then jpgConvertYCbCrToRGB in place at 12 fraction bits, one restart
 * interval a data block) against the fused row decoder: the same bytes for
 * every sampling and pixel layout. Also the converter on streams without
 * colour transform and the MCU routine's refusals. */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "DecoderSupport.h"
#include "JPG/JPG.h"
#include "JPG/JPGCommon.h"
#include "JPG/JPGDecoder.h"
#include "JPG/JPGReader.h"

namespace {

using jpgtest::Bytes;

struct Steps {
    int rc = 0;
    std::vector<uint8_t> rows; /* height lines of width x bpp bytes */
};

/* Every MCU through jpgDecodeMCU, each data block from byte 0, bit 0 with
 * zero predictors, then every MCU row converted in place. */
Steps DecodeBySteps(const Bytes& jpeg, int bpp, int seq) {
    imva::JFIFINFO info;
    memset(&info, 0, sizeof info);
    imva::jpgResetJpeg(&info);
    Steps s;
    s.rc = imva::jpgReadJFIFInfo(&info, jpeg.data(), static_cast<uint32_t>(jpeg.size()), 0);
    if (s.rc < 1) return s;
    const long mcuW = info.nMCUWidth, mcuH = info.nMCUHeight;
    const long cols = (info.nWidth + mcuW - 1) / mcuW, mcuRows = (info.nHeight + mcuH - 1) / mcuH;
    const long stride = cols * mcuW * 4; /* room for the widest output pixel */
    std::vector<uint8_t> strip(static_cast<size_t>(stride * mcuRows * mcuH), 0);
    std::vector<imva::JPGECS*> blocks;
    for (imva::JPGECS* e = info.pECSFirst; e; e = e->pNext) blocks.push_back(e);
    uint32_t pos = 0;
    int32_t bit = 0, pred[4] = {};
    long block = -1;
    for (long m = 0; m < cols * mcuRows && s.rc >= 1; ++m) {
        const long want = info.nDRI > 0 ? m / info.nDRI : 0;
        if (want != block) {
            block = want;
            pos = 0, bit = 0;
            memset(pred, 0, sizeof pred);
        }
        if (block >= static_cast<long>(blocks.size())) {
            s.rc = imva::JPGMsg_DamagedData;
            break;
        }
        uint8_t* origin = strip.data() + (m / cols) * mcuH * stride + (m % cols) * mcuW * info.nComponents;
        s.rc = imva::jpgDecodeMCU(blocks[static_cast<size_t>(block)], &pos, &bit, &info, origin, stride, mcuW, mcuH,
                                  pred);
    }
    for (long r = 0; r < mcuRows && s.rc >= 1; ++r) {
        uint8_t* rows = strip.data() + r * mcuH * stride;
        s.rc = imva::jpgConvertYCbCrToRGB(info.nNoColorTransform, rows, rows, info.nPrecision, info.nComponents, bpp,
                                          seq, info.nWidth, mcuH, stride, info.nWidth, mcuH, stride, 12);
    }
    if (s.rc >= 1) {
        const size_t line = static_cast<size_t>(info.nWidth) * bpp;
        s.rows.resize(line * info.nHeight);
        for (long y = 0; y < info.nHeight; ++y) memcpy(&s.rows[y * line], strip.data() + y * stride, line);
    }
    imva::jpgResetJpeg(&info);
    return s;
}

TEST(DecoderSteps, GiveTheFusedDecodersBytes) {
    struct Case {
        const char* cjpeg;
        bool colour;
        int width, height;
    } cases[] = {
        {"-sample 2x2", true, 203, 157},           {"-sample 2x1", true, 77, 45},
        {"-sample 1x1", true, 61, 33},             {"-sample 1x2", true, 50, 70},
        {"-sample 2x2 -restart 3B", true, 99, 65}, {"-sample 2x1 -restart 1", true, 41, 37},
        {"-rgb", true, 40, 24},                    {"-quality 85", false, 83, 29},
        {"-quality 90 -restart 2B", false, 40, 40},
    };
    int seed = 3;
    for (const Case& c : cases) {
        const Bytes jpeg = jpgtest::EncodeCjpeg(jpgtest::MakePhotoLike(c.width, c.height, c.colour, seed++), c.cjpeg);
        const std::vector<std::pair<int, int>> layouts =
            c.colour ? std::vector<std::pair<int, int>>{{3, 0}, {3, 1}, {3, 3}, {3, 4}, {4, 2}, {4, 4}, {4, 5}}
                     : std::vector<std::pair<int, int>>{{1, 0}};
        for (const auto& [bpp, seq] : layouts) {
            const std::string what = std::string(c.cjpeg) + " bpp " + std::to_string(bpp) + " seq " +
                                     std::to_string(seq);
            const Steps steps = DecodeBySteps(jpeg, bpp, seq);
            const jpgtest::OwnDecode fused = jpgtest::DecodeOwn(jpeg, bpp, seq);
            ASSERT_EQ(steps.rc, imva::JPGMsg_Ok) << what;
            ASSERT_EQ(fused.decodeStatus, imva::JPGMsg_Ok) << what;
            uint32_t at[4] = {0, 1, 2, 3};
            if (bpp > 1) ASSERT_EQ(imva::jpgGetRGBChannelSequence(bpp, seq, at), 1) << what;
            /* A 4-byte pixel's fourth byte is written by neither. */
            const int channels = bpp == 4 ? 3 : bpp;
            long differing = 0;
            for (int y = 0; y < c.height; ++y)
                for (int x = 0; x < c.width; ++x)
                    for (int k = 0; k < channels; ++k)
                        differing += steps.rows[(size_t(y) * c.width + x) * bpp + at[k]] !=
                                     fused.image.ptr(y)[size_t(x) * bpp + at[k]];
            EXPECT_EQ(differing, 0) << what;
        }
    }
}

/* Samples of a stream without colour transform are only reordered, into any
 * layout: converting them as YCbCr would give other colours. */
TEST(DecoderSteps, StreamsWithoutColourTransformAreReordered) {
    const uint8_t rgb[6] = {200, 30, 90, 10, 250, 128};
    struct Case {
        int bpp, seq;
        uint8_t want[8];
    } cases[] = {
        {3, 3, {90, 30, 200, 128, 250, 10}},
        {3, 4, {90, 30, 200, 128, 250, 10}},
        {4, 2, {200, 30, 90, 0xEE, 10, 250, 128, 0xEE}},
        {4, 5, {0xEE, 200, 30, 90, 0xEE, 10, 250, 128}},
    };
    for (const Case& c : cases) {
        uint8_t out[8];
        memset(out, 0xEE, sizeof out);
        ASSERT_EQ(imva::jpgConvertYCbCrToRGB(1, rgb, out, 8, 3, c.bpp, c.seq, 2, 1, 6, 2, 1, 2 * c.bpp, 12), 1);
        EXPECT_EQ(memcmp(out, c.want, 2 * size_t(c.bpp)), 0) << c.seq;
    }
    /* In place, widening to four bytes. */
    uint8_t buf[8] = {200, 30, 90, 10, 250, 128, 0xEE, 0xEE};
    ASSERT_EQ(imva::jpgConvertYCbCrToRGB(1, buf, buf, 8, 3, 4, 2, 2, 1, 8, 2, 1, 8, 12), 1);
    const uint8_t widened[8] = {200, 30, 90, 10, 10, 250, 128, 0xEE};
    EXPECT_EQ(memcmp(buf, widened, 8), 0);
}

/* An MCU area narrower or lower than the MCU's upsampled blocks is refused
 * before any sample is written. */
TEST(DecoderSteps, AnMcuAreaTooSmallForTheBlocksIsRefused) {
    const Bytes jpeg = jpgtest::EncodeCjpeg(jpgtest::MakePhotoLike(16, 16, true, 5), "-sample 2x2");
    imva::JFIFINFO info;
    memset(&info, 0, sizeof info);
    imva::jpgResetJpeg(&info);
    ASSERT_EQ(imva::jpgReadJFIFInfo(&info, jpeg.data(), static_cast<uint32_t>(jpeg.size()), 0), 1);
    std::vector<uint8_t> strip(16 * 48, 0x5A);
    const struct {
        long width, height;
        int rc;
    } cases[] = {{15, 16, imva::JPGMsg_WrongArg}, {16, 15, imva::JPGMsg_WrongArg}, {16, 16, imva::JPGMsg_Ok}};
    for (const auto& c : cases) {
        uint32_t pos = 0;
        int32_t bit = 0, pred[4] = {};
        std::fill(strip.begin(), strip.end(), 0x5A);
        EXPECT_EQ(imva::jpgDecodeMCU(info.pECSFirst, &pos, &bit, &info, strip.data(), 48, c.width, c.height, pred),
                  c.rc)
            << c.width << " x " << c.height;
        if (c.rc < 1) {
            EXPECT_EQ(pos, 0u);
            EXPECT_EQ(std::count(strip.begin(), strip.end(), 0x5A), long(strip.size()));
        }
    }
    imva::jpgResetJpeg(&info);
}

}  // namespace
