/* The libjpeg strip encoder against the system libjpeg, checked with TurboJPEG
 * and by reading the markers of the produced streams. */
#include <cstdlib>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "core/ImvaMemory.h"
#include "JPG/JPG.h"
#include "LibJpegTestSupport.h"

using namespace imva;
using ljtest::LibJpegFixture;

namespace {

// Pushes raw rows through the strip encoder and checks the JPEG bytes that come out, by decoding
// them or by reading their markers. Initialise takes a slot and returns its number in the id,
// writes and the finish pass that id, and a finish or a refused write sets it back to 0. Encode
// runs this whole path with one write, while tests of strips, short images and refusals make the
// calls themselves. Stream holds the outcome of the finish; when an earlier step fails it holds
// just that result, with status 0 and no bytes.
struct Stream {
    long result = 0;
    long status = 0;
    std::vector<uint8_t> bytes;
};

/* Finishes the coder into a block allocated for the caller. */
Stream Finish(uint8_t* id) {
    Stream s;
    // A null target makes the encoder allocate the block, which is released here after the copy.
    // Where it stays null, bytes stays empty.
    uint8_t* out = nullptr;
    unsigned long size = 0;
    s.result = jpgLibJPEGEncoderFinish(id, &out, &size, &s.status);
    if (out) {
        s.bytes.assign(out, out + size);
        FreeMemoryBlock(out);
    }
    return s;
}

/* Initialise, one write of all rows, finish. */
Stream Encode(const std::vector<uint8_t>& rows, long quality, long seq, long bpp, long width, long height,
              long bytesPerLine) {
    uint8_t id = 0;
    long status = 0;
    Stream s;
    // The densities 300 and 200 differ, so a swap of the two axes would show where the quality
    // test reads them back.
    s.result = jpgLibJPEGEncoderInitialize(&id, quality, seq, bpp, width, height, 300, 200, &status);
    if (s.result != 0) return s;
    s.result = jpgLibJPEGEncoderWriteStrip(&id, rows.data(), height, bytesPerLine, &status);
    if (s.result != 0) return s;
    return Finish(&id);
}

using LibJpegEncoder = LibJpegFixture;

/* libjpeg's scaling of the standard tables for a quality, baseline forced. */
int Scaled(int base, int quality) {
    // Quality 20 gives a scale of 250 percent, so the entry 16 becomes (16 x 250 + 50) / 100 = 40.
    // Quality 98 gives 4 percent, and 16 becomes 114 / 100 = 1.
    const int scale = quality < 50 ? 5000 / quality : 200 - 2 * quality;
    const int value = (base * scale + 50) / 100;
    // A table entry is a divisor and must not be 0, and a baseline table stores it in 8 bits. At
    // quality 20 the entry 99 becomes 248, just inside the range.
    return value < 1 ? 1 : value > 255 ? 255 : value;
}

}  // namespace

// The low four bits choose the quality and bits 4 to 6 the luma sampling: 0x3C has 12 for quality
// 82 and 3 for 2 x 2. The listed qualities agree with 20 + 5.2 x n rounded down, as 12 gives 82.4.
// Sampling values 0, 1, 2 and 3 stand for 2 x 1, 1 x 1, 1 x 2 and 2 x 2.
TEST_F(LibJpegEncoder, QualityByteGivesLibJpegQualityAndSampling) {
    struct Case {
        long qualityByte;
        int quality;
        int h, v;
    } const cases[] = {
        {0x0F, 98, 2, 1}, {0x3C, 82, 2, 2}, {0x00, 20, 2, 1}, {0x15, 46, 1, 1},
        {0x2A, 72, 1, 2}, {0x8F, 98, 2, 1}, /* bits above 6 are ignored */
    };
    const int w = 48, h = 32;
    const std::vector<uint8_t> rgb = ljtest::RgbPicture(w, h);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.qualityByte);
        const Stream s = Encode(rgb, c.qualityByte, 1, 24, w, h, w * 3);
        ASSERT_EQ(s.result, 0);
        EXPECT_EQ(s.status, 0);
        const ljtest::StreamInfo info = ljtest::ReadStreamInfo(s.bytes.data(), s.bytes.size());
        ASSERT_TRUE(info.sof0);
        EXPECT_EQ(info.components, 3);
        EXPECT_EQ(info.h[0], c.h);
        EXPECT_EQ(info.v[0], c.v);
        // Packs both factors in one number, so 11 means 1 x 1: chroma is coded once per MCU and
        // the luma factors alone set the subsampling.
        EXPECT_EQ(info.h[1] * 10 + info.v[1], 11);
        EXPECT_EQ(info.h[2] * 10 + info.v[2], 11);
        // One table serves luma and the other is shared by both chroma components.
        ASSERT_EQ(info.quantTables.size(), 2u);
        /* Zigzag positions 0, 1, 2 and 63 hold the standard entries 16, 11, 12, 99 (luma) and 17, 18, 18, 99. */
        EXPECT_EQ(info.quantTables[0][0], Scaled(16, c.quality));
        EXPECT_EQ(info.quantTables[0][1], Scaled(11, c.quality));
        EXPECT_EQ(info.quantTables[0][2], Scaled(12, c.quality));
        EXPECT_EQ(info.quantTables[0][63], Scaled(99, c.quality));
        EXPECT_EQ(info.quantTables[1][0], Scaled(17, c.quality));
        EXPECT_EQ(info.quantTables[1][63], Scaled(99, c.quality));
        // Unit 1 means dots per inch; the two densities are the ones Encode passes in.
        EXPECT_EQ(info.densityUnit, 1);
        EXPECT_EQ(info.xDensity, 300);
        EXPECT_EQ(info.yDensity, 200);
    }
}

// Every byte order carries the same picture, so each decode is compared with the one RGB source.
// Quality byte 0x1F means quality 98 without chroma subsampling, which keeps the loss within the
// small limits below.
TEST_F(LibJpegEncoder, EveryChannelSequenceDecodesToTheSource) {
    // With 8 x 8 MCUs both sides leave 5 pixels over, 61 = 7 x 8 + 5 and 37 = 4 x 8 + 5, so the
    // edges have to be padded.
    const int w = 61, h = 37; /* not whole MCUs */
    const std::vector<uint8_t> rgb = ljtest::RgbPicture(w, h);
    struct Case {
        long seq, bpp;
    } const cases[] = {{1, 24}, {2, 32}, {3, 24}, {4, 32}, {5, 32}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seq);
        const std::vector<uint8_t> rows = ljtest::InLayout(rgb, w, h, static_cast<int>(c.seq));
        const int bytes = c.bpp / 8;
        const Stream s = Encode(rows, 0x1F, c.seq, c.bpp, w, h, w * bytes);
        ASSERT_EQ(s.result, 0);
        const ljtest::Decoded d = ljtest::ReferenceDecode(s.bytes.data(), s.bytes.size(), false);
        ASSERT_TRUE(d.ok);
        EXPECT_EQ(d.width, w);
        EXPECT_EQ(d.height, h);
        EXPECT_LT(ljtest::MeanDifference(d.pixels, rgb), 1.5);
        EXPECT_LE(ljtest::MaxDifference(d.pixels, rgb), 16);
    }
}

TEST_F(LibJpegEncoder, GrayImageIsOneComponent) {
    const int w = 40, h = 24;
    const std::vector<uint8_t> gray = ljtest::GrayPicture(w, h);
    /* Rows with a wider stride than the image. */
    std::vector<uint8_t> rows(static_cast<size_t>(w + 8) * h, 0xEE);
    for (int y = 0; y < h; ++y) memcpy(&rows[y * (w + 8)], &gray[y * w], w);
    // The stride is 48 for a width of 40. The 0xEE filler at the end of each row must stay out of
    // the picture.
    const Stream s = Encode(rows, 0x1F, 0, 8, w, h, w + 8);
    ASSERT_EQ(s.result, 0);
    const ljtest::StreamInfo info = ljtest::ReadStreamInfo(s.bytes.data(), s.bytes.size());
    EXPECT_EQ(info.components, 1);
    // Without chroma there is no use for a second quantisation table.
    EXPECT_EQ(info.quantTables.size(), 1u);
    const ljtest::Decoded d = ljtest::ReferenceDecode(s.bytes.data(), s.bytes.size(), true);
    ASSERT_TRUE(d.ok);
    EXPECT_LE(ljtest::MaxDifference(d.pixels, gray), 6);
}

// Splits 45 rows into writes of 17, 17 and 16 lines, the last with only 11 real ones, and expects
// the same bytes as from a single write.
TEST_F(LibJpegEncoder, StripsMakeTheSameStreamAsOneWrite) {
    const int w = 50, h = 45;
    const std::vector<uint8_t> rgb = ljtest::RgbPicture(w, h);
    const Stream whole = Encode(rgb, 0x3C, 1, 24, w, h, w * 3);
    ASSERT_EQ(whole.result, 0);

    uint8_t id = 0;
    long status = 0;
    // Repeats the arguments used inside Encode, densities included, since a different density
    // would change the header and fail the byte comparison at the end.
    ASSERT_EQ(jpgLibJPEGEncoderInitialize(&id, 0x3C, 1, 24, w, h, 300, 200, &status), 0);
    const uint8_t opened = id;
    for (int y = 0; y < h; y += 17) {
        const long lines = y + 17 > h ? h - y + 5 : 17; /* the last strip brings 5 surplus rows */
        // Takes everything from row y to the end of the picture; the resize then cuts it or adds
        // zero rows. At y = 34 there are 11 rows, which grow to 16.
        std::vector<uint8_t> strip(rgb.begin() + y * w * 3, rgb.end());
        strip.resize(static_cast<size_t>(lines) * w * 3, 0);
        ASSERT_EQ(jpgLibJPEGEncoderWriteStrip(&id, strip.data(), lines, w * 3, &status), 0);
        EXPECT_EQ(status, 0);
        EXPECT_EQ(id, opened);
    }
    /* A call without rows writes nothing and keeps the coder. */
    EXPECT_EQ(jpgLibJPEGEncoderWriteStrip(&id, rgb.data(), 0, w * 3, &status), 0);
    EXPECT_EQ(id, opened);
    // The position is 45 and not 50: surplus rows are dropped without being counted.
    EXPECT_EQ(lljImagePosY[id], h);
    const Stream strips = Finish(&id);
    EXPECT_EQ(strips.result, 0);
    EXPECT_EQ(strips.status, 0);
    EXPECT_EQ(id, 0);
    EXPECT_EQ(strips.bytes, whole.bytes);
}

// A target that is not null is filled in place, and the finish still frees the slot and its
// working buffer.
TEST_F(LibJpegEncoder, FinishIntoTheCallersBlockAndReleaseTheCoder) {
    const int w = 32, h = 16;
    const std::vector<uint8_t> rgb = ljtest::RgbPicture(w, h);
    uint8_t id = 0;
    long status = 0;
    ASSERT_EQ(jpgLibJPEGEncoderInitialize(&id, 0x1F, 1, 24, w, h, 300, 300, &status), 0);
    ASSERT_EQ(jpgLibJPEGEncoderWriteStrip(&id, rgb.data(), h, w * 3, &status), 0);
    // Saved because the finish clears id, and the slot tables are indexed with it afterwards.
    const uint8_t opened = id;
    // The 0xCC fill makes the byte at out[size] show whether the encoder wrote past the size it
    // reports.
    std::vector<uint8_t> out(100000, 0xCC);
    uint8_t* target = out.data();
    unsigned long size = 0;
    EXPECT_EQ(jpgLibJPEGEncoderFinish(&id, &target, &size, &status), 0);
    EXPECT_EQ(target, out.data());
    ASSERT_GT(size, 100u);
    EXPECT_EQ(out[0], 0xFF);
    EXPECT_EQ(out[1], 0xD8);
    // The reported size must end exactly behind the EOI marker, so the last two bytes it counts
    // are FF D9.
    EXPECT_EQ(out[size - 2], 0xFF);
    EXPECT_EQ(out[size - 1], 0xD9);
    EXPECT_EQ(out[size], 0xCC);
    EXPECT_EQ(id, 0);
    EXPECT_EQ(nljCoderType[opened], kJpgCoderFree);
    EXPECT_EQ(pbyljBuffer[opened], nullptr);
}

// 200 rows are announced and 100 written. The finish closes the stream with the rows it has:
// result 0, a proper EOI and status -1007. The logged image_height is 100, the number of rows
// written, and no longer the announced 200.
TEST_F(LibJpegEncoder, ShortImageIsDeliveredWithStatus) {
    const int w = 64, h = 200;
    const std::vector<uint8_t> rgb = ljtest::RgbPicture(w, h);
    uint8_t id = 0;
    long status = 0;
    ASSERT_EQ(jpgLibJPEGEncoderInitialize(&id, 0x1F, 1, 24, w, h, 300, 300, &status), 0);
    ASSERT_EQ(jpgLibJPEGEncoderWriteStrip(&id, rgb.data(), 100, w * 3, &status), 0);
    const Stream s = Finish(&id);
    EXPECT_EQ(s.result, 0);
    EXPECT_EQ(s.status, -1007);
    EXPECT_EQ(id, 0);
    ASSERT_GT(s.bytes.size(), 4u);
    EXPECT_EQ(s.bytes[s.bytes.size() - 1], 0xD9);
    EXPECT_NE(Log().find("Warning!!Wrong jpeg length. byId=1, lljImagePosY[byId]=100, ljJCS[byId].image_height=100"),
              std::string::npos);
}

// The expected capacity is 35 percent of the raw bytes, but at least 4,000,000. 10000 x 10000 x 3
// = 300,000,000 gives 105,000,000, and 3000 x 4000 x 4 = 48,000,000 gives 16,800,000, while a
// single pixel gets the minimum.
TEST_F(LibJpegEncoder, OutputBlockIsSizedFromTheRawImage) {
    struct Case {
        long bpp, seq, width, height;
        unsigned long capacity;
    } const cases[] = {{8, 0, 1, 1, 4000000}, {24, 1, 10000, 10000, 105000000}, {32, 2, 3000, 4000, 16800000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        uint8_t id = 0;
        long status = 0;
        // No row is written, so the 300,000,000-byte picture never has to exist in the test.
        ASSERT_EQ(jpgLibJPEGEncoderInitialize(&id, 0x0F, c.seq, c.bpp, c.width, c.height, 300, 300, &status), 0);
        EXPECT_EQ(ulljBufferSize[id], c.capacity);
        // The coder is dropped by a reset, because a finish is refused when no row was written.
        jpgReset(&id, 0);
    }
}

TEST_F(LibJpegEncoder, StreamLargerThanTheBlockIsDeliveredWhole) {
    /* Noise at the top quality outgrows the 4,000,000-byte block, which
     * libjpeg then replaces with one of its own. */
    const int w = 1600, h = 1200;
    // The raw size is 1600 x 1200 x 3 = 5,760,000 bytes. 35 percent of that is 2,016,000, so the
    // block gets the minimum size.
    std::vector<uint8_t> noise(static_cast<size_t>(w) * h * 3);
    // A fixed seed and arithmetic that wraps at 32 bits give the same noise in every run. Bits 16
    // to 23 are used because the low bits of such a generator repeat after a short period.
    uint32_t seed = 12345;
    for (uint8_t& b : noise) {
        seed = seed * 1103515245u + 12345u;
        b = static_cast<uint8_t>(seed >> 16);
    }
    const Stream s = Encode(noise, 0x1F, 1, 24, w, h, w * 3);
    ASSERT_EQ(s.result, 0);
    // Without this check a smaller stream would pass too, and the growth of the block would go
    // untested.
    EXPECT_GT(s.bytes.size(), 4000000u);
    const ljtest::Decoded d = ljtest::ReferenceDecode(s.bytes.data(), s.bytes.size(), false);
    ASSERT_TRUE(d.ok);
    EXPECT_LT(ljtest::MeanDifference(d.pixels, noise), 8.0);
}

// A value out of range gives -4003 with status -1007; a depth that is unsupported or does not suit
// the sequence gives -4002 with -1006. Quality byte 0x40 has 4 in bits 4 to 6, one above the last
// sampling, and its low bits 0 explain the quality 20 in the log text.
TEST_F(LibJpegEncoder, InitialiseRefusals) {
    struct Case {
        const char* what;
        long quality, seq, bpp, width, height;
        long result, status;
        const char* log;
    } const cases[] = {
        {"sequence 6", 0x0F, 6, 24, 8, 8, -4003, -1007, "Error!!Bad value: lChannelSeq=6"},
        {"sequence -1", 0x0F, -1, 24, 8, 8, -4003, -1007, "Error!!Bad value: lChannelSeq=-1"},
        {"16 bits", 0x0F, 1, 16, 8, 8, -4002, -1006, "Error!!Unsupported image: lBitsPerPixel=16"},
        {"8 bits in RGB", 0x0F, 1, 8, 8, 8, -4002, -1006, "Error!!Unsupported image: lBitsPerPixel=8"},
        {"no width", 0x0F, 1, 24, 0, 8, -4003, -1007, "Error!!Bad value: lWidth=0, lHeight=8"},
        {"no height", 0x0F, 1, 24, 8, 0, -4003, -1007, "Error!!Bad value: lWidth=8, lHeight=0"},
        {"sampling 4", 0x40, 1, 24, 8, 8, -4003, -1007, "Error!!Bad value: lImvaJpgSampling=255, lImvaQuality=20"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        uint8_t id = 0;
        long status = 0;
        EXPECT_EQ(jpgLibJPEGEncoderInitialize(&id, c.quality, c.seq, c.bpp, c.width, c.height, 300, 300, &status),
                  c.result);
        EXPECT_EQ(status, c.status);
        // A refused initialise must leave the caller with no id to finish.
        EXPECT_EQ(id, 0);
        EXPECT_NE(Log().find(c.log), std::string::npos);
    }
    long status = 0;
    EXPECT_EQ(jpgLibJPEGEncoderInitialize(nullptr, 0x0F, 1, 24, 8, 8, 300, 300, &status), -4000);
    EXPECT_EQ(status, -1015);
    uint8_t id = 9;
    EXPECT_EQ(jpgLibJPEGEncoderInitialize(&id, 0x0F, 1, 24, 8, 8, 300, 300, &status), -4000);
    EXPECT_EQ(status, -1015);
    EXPECT_EQ(id, 0);
    for (int k = 1; k < kJpgCoderSlots; ++k) EXPECT_EQ(nljCoderType[k], kJpgCoderFree) << k;
}

// 24 bits with sequence 0 is turned down by libjpeg itself, as the logged code shows, and not by
// the checks in InitialiseRefusals. The status is therefore -1015 and not -1007, and slot 1 must
// be given back.
TEST_F(LibJpegEncoder, RgbImageDeclaredGrayFailsAtStartAndReleasesTheCoder) {
    uint8_t id = 0;
    long status = 0;
    EXPECT_EQ(jpgLibJPEGEncoderInitialize(&id, 0x0F, 0, 24, 8, 8, 300, 300, &status), -4003);
    EXPECT_EQ(status, -1015);
    EXPECT_EQ(id, 0);
    EXPECT_EQ(nljCoderType[1], kJpgCoderFree);
    EXPECT_NE(Log().find("Warning/Error!!libjpeg Code=9"), std::string::npos);
}

// An id that is still open on entry is released first and its rows are lost: slot 1 restarts at
// row 0 although 4 rows had been written. The coder in slot 2 must not be touched.
TEST_F(LibJpegEncoder, InitialiseReplacesTheCallersOpenCoder) {
    const std::vector<uint8_t> rgb = ljtest::RgbPicture(8, 8);
    uint8_t first = 0, other = 0;
    long status = 0;
    ASSERT_EQ(jpgLibJPEGEncoderInitialize(&first, 0x0F, 1, 24, 8, 8, 300, 300, &status), 0);
    ASSERT_EQ(jpgLibJPEGEncoderInitialize(&other, 0x0F, 1, 24, 8, 8, 300, 300, &status), 0);
    ASSERT_EQ(first, 1);
    ASSERT_EQ(other, 2);
    ASSERT_EQ(jpgLibJPEGEncoderWriteStrip(&first, rgb.data(), 4, 24, &status), 0);
    uint8_t id = first;
    ASSERT_EQ(jpgLibJPEGEncoderInitialize(&id, 0x0F, 1, 24, 8, 8, 300, 300, &status), 0);
    EXPECT_EQ(id, 1); /* the released id is the lowest free one again */
    EXPECT_EQ(lljImagePosY[1], 0);
    EXPECT_EQ(nljCoderType[2], kJpgCoderCompress);
}

// A write on an id that is no open compressor gives -4005 with status -1015, and a null id pointer
// gives -4000. Bad rows or strides give -4003 with -1007.
TEST_F(LibJpegEncoder, WriteAndFinishRefusals) {
    const std::vector<uint8_t> rgb = ljtest::RgbPicture(8, 8);
    long status = 0;
    uint8_t id = 0;
    /* A write to an id that is no open compressor. */
    for (uint8_t bad : {uint8_t{0}, uint8_t{3}, uint8_t{9}}) {
        id = bad;
        EXPECT_EQ(jpgLibJPEGEncoderWriteStrip(&id, rgb.data(), 8, 24, &status), -4005);
        EXPECT_EQ(status, -1015);
        EXPECT_EQ(id, 0);
    }
    EXPECT_EQ(jpgLibJPEGEncoderWriteStrip(nullptr, rgb.data(), 8, 24, &status), -4000);
    EXPECT_EQ(status, -1015);

    /* Bad rows close the open coder. */
    struct Case {
        const uint8_t* rows;
        long bytesPerLine;
    } const bad[] = {{nullptr, 24}, {rgb.data(), 0}, {rgb.data(), 23}};
    for (const Case& c : bad) {
        // Opened anew in each round, because the refused write closes the coder. Eight pixels of 3
        // bytes need a stride of 24, so 23 is the largest one refused.
        ASSERT_EQ(jpgLibJPEGEncoderInitialize(&id, 0x0F, 1, 24, 8, 8, 300, 300, &status), 0);
        const uint8_t opened = id;
        EXPECT_EQ(jpgLibJPEGEncoderWriteStrip(&id, c.rows, 8, c.bytesPerLine, &status), -4003);
        EXPECT_EQ(status, -1007);
        EXPECT_EQ(id, 0);
        EXPECT_EQ(nljCoderType[opened], kJpgCoderFree);
    }

    uint8_t* out = nullptr;
    // The 77 has to survive: a finish with id 0 succeeds without touching the size.
    unsigned long size = 77;
    id = 0;
    EXPECT_EQ(jpgLibJPEGEncoderFinish(&id, &out, &size, &status), 0);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(size, 77u);
    id = 9;
    EXPECT_EQ(jpgLibJPEGEncoderFinish(&id, &out, &size, &status), -4000);
    EXPECT_EQ(status, -1015);
    EXPECT_EQ(id, 0);
    EXPECT_EQ(jpgLibJPEGEncoderFinish(nullptr, &out, &size, &status), -4000);

    ASSERT_EQ(jpgLibJPEGEncoderInitialize(&id, 0x0F, 1, 24, 8, 8, 300, 300, &status), 0);
    // A missing output pointer is refused, and the coder is released all the same, so the caller
    // cannot try again with a valid pointer.
    EXPECT_EQ(jpgLibJPEGEncoderFinish(&id, nullptr, &size, &status), -4003);
    EXPECT_EQ(status, -1013);
    EXPECT_EQ(id, 0);

    /* Finish without a row. */
    ASSERT_EQ(jpgLibJPEGEncoderInitialize(&id, 0x0F, 1, 24, 8, 8, 300, 300, &status), 0);
    // No row at all is an error, whereas some missing rows still give a stream, as in
    // ShortImageIsDeliveredWithStatus.
    EXPECT_EQ(jpgLibJPEGEncoderFinish(&id, &out, &size, &status), -4003);
    EXPECT_EQ(status, -1007);
    EXPECT_EQ(id, 0);
    // A refused finish hands out no block, so the caller has nothing to free.
    EXPECT_EQ(out, nullptr);
    for (int k = 1; k < kJpgCoderSlots; ++k) EXPECT_EQ(nljCoderType[k], kJpgCoderFree) << k;
}
