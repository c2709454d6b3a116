/*
 * Checks jpgJFIFWrite, which gathers coded pieces in a JFIF record and, on the call that carries
 * the header flag, turns them into one JPEG file at pJFIF. The pieces are whole JPEG strips made
 * with TurboJPEG, or bare coded data for which the header is built from the record's fields. Tests
 * feed a record through Join or call by call, then compare header segments and restart codes, or
 * decode the file against its separately decoded, stacked strips. The record carries state between
 * calls, so writes after the header are refused and jpgJFIFFree comes last. Further tests cover
 * the interval arithmetic and refused calls.
 */
#include <turbojpeg.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "JPG/JPG.h"
#include "JPG/JPGJfif.h"
#include "JPG/JPGStripWriter.h"
#include "StripWriterSupport.h"

using imva::JFIF;
using imva::jpgJFIFFree;
using imva::jpgJFIFGetDRI;
using imva::jpgJFIFWrite;
using strip_test::Bytes;
using strip_test::Raster;

namespace {

constexpr uint8_t kAPP0 = 0xE0, kAPP1 = 0xE1, kAPP14 = 0xEE, kCOM = 0xFE, kDRI = 0xDD, kDQT = 0xDB,
                  kDHT = 0xC4, kSOF0 = 0xC0, kSOS = 0xDA, kSOI = 0xD8;

struct Layout {
    const char* name;
    int channels;
    int subsamp;
    int mcuWidth;
    int mcuHeight;
    int32_t sampling;  /* the record's code for the first component */
};

// The sampling code is 16 for a doubled MCU width plus 32 for a doubled height, so 4:2:0 is 48.
// Gray has no chrominance to subsample and keeps 0.
const Layout kLayouts[] = {
    {"gray", 1, TJSAMP_GRAY, 8, 8, 0},  {"444", 3, TJSAMP_444, 8, 8, 0},    {"422", 3, TJSAMP_422, 16, 8, 16},
    {"440", 3, TJSAMP_440, 8, 16, 32}, {"420", 3, TJSAMP_420, 16, 16, 48},
};

// Counts the MCUs of one strip, rounding both sides up to whole MCUs: 203 pixels by 64 lines in
// 4:2:0 are 13 times 4, or 52; in gray 26 times 8, or 208.
int32_t McusPerStrip(const Layout& l, int width, int stripRows) {
    return ((width + l.mcuWidth - 1) / l.mcuWidth) * ((stripRows + l.mcuHeight - 1) / l.mcuHeight);
}

// A record with the fields that joining whole strips needs. `dri` is -1 for an interval the writer
// works out, 0 for none, or a given interval. The rest is zero, so with no buffer set the writer
// works in its own memory. The two densities differ so that a swap would show.
JFIF Record(int width, int height, int32_t dri) {
    JFIF j{};
    j.nWidth = width;
    j.nHeight = height;
    j.nDRI = dri;
    j.nResolutionX = 200;
    j.nResolutionY = 300;
    return j;
}

struct Output {
    int32_t msg = 0;
    Bytes file;
    int32_t memSize = 0;
    int32_t rstCount = 0;
};

/* Feeds one piece per call, the header with the last one. */
Output Join(JFIF j, const std::vector<Bytes>& pieces) {
    Output o;
    for (size_t i = 0; i < pieces.size(); ++i) {
        o.msg = jpgJFIFWrite(&j, pieces[i].data(), long(pieces[i].size()), i + 1 == pieces.size());
        if (o.msg != imva::JPGMsg_Ok) break;
    }
    if (o.msg == imva::JPGMsg_Ok) o.file.assign(j.pJFIF, j.pJFIF + j.nJFIFSize);
    o.memSize = j.nJFIFMemSize;
    o.rstCount = j.in.nRSTCount;
    jpgJFIFFree(&j);
    // Compared as raw bytes, so pointers and the nested `in` state have to be cleared too.
    const JFIF zero{};
    EXPECT_EQ(std::memcmp(&j, &zero, sizeof j), 0) << "jpgJFIFFree zeroes the record";
    return o;
}

// Reads a big-endian 16-bit value. at() throws when a segment came back too short, instead of
// reading behind it.
int32_t Word(const Bytes& b, size_t pos) { return (b.at(pos) << 8) | b.at(pos + 1); }

/* The file decodes without any warning, through TurboJPEG and djpeg, into
 * exactly the expected pixels. */
void ExpectDecodesTo(const Bytes& file, const Raster& expected) {
    Raster got;
    std::string message;
    // ASSERT in a helper leaves the helper, not the test, so the caller goes on after a failed
    // decode.
    ASSERT_TRUE(strip_test::Decode(file, expected.channels, &got, &message)) << message;
    EXPECT_EQ(got.width, expected.width);
    EXPECT_EQ(got.height, expected.height);
    EXPECT_TRUE(got.pixels == expected.pixels) << "joined decode differs from the stacked strips";
    // A wrong restart interval or a missing marker can still give a picture with a mere warning;
    // the empty message text from djpeg rules that out.
    const strip_test::DjpegRun run = strip_test::RunDjpeg(file);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.messages, "");
    EXPECT_EQ(run.image.height, expected.height);
    EXPECT_TRUE(run.image.pixels == expected.pixels) << "djpeg decode differs from the stacked strips";
}

Bytes Cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

/* Natural-order copy of a table given in zig-zag order. */
Bytes Natural(const Bytes& zigzag) {
    Bytes natural(64);
    // pZz2Org maps a zig-zag index to its natural one: entry 2 of the scan order goes to position
    // 8, the start of the second row.
    for (int i = 0; i < 64; ++i) natural[imva::pZz2Org[i]] = zigzag[i];
    return natural;
}

}  // namespace

/* ---- strips coded by TurboJPEG, each a whole JPEG file ---- */

TEST(StripWriterJoin, ThreeStripsDecodeLikeTheirStack) {
    // The height is 168, so the last strip has 40 lines. A shorter last strip does not disturb the
    // interval, because no restart marker follows it.
    constexpr int kWidth = 203, kStrip = 64, kHeight = 2 * kStrip + 40;
    for (const Layout& l : kLayouts) {
        for (const int32_t dri : {-1, 1}) {
            SCOPED_TRACE(std::string(l.name) + (dri < 0 ? " interval worked out" : " interval given"));
            const Raster image = strip_test::MakeImage(kWidth, kHeight, l.channels);
            // Each strip is coded as a file of its own, so its DC prediction starts from 0. In one
            // joined scan that reset happens at a restart marker, which is why there must be one
            // at each joint and why the interval has to equal the MCU count of a full strip.
            const std::vector<Bytes> strips = strip_test::EncodeStrips(image, kStrip, l.subsamp);
            // For 4:2:0 this is 52, and the record asks for 57, so a DRI value of 52 shows that
            // the strip's own count won.
            const int32_t mcus = McusPerStrip(l, kWidth, kStrip);
            /* A given interval is replaced by the strip's MCU count as well. */
            const Output out = Join(Record(kWidth, kHeight, dri < 0 ? -1 : mcus + 5), strips);
            ASSERT_EQ(out.msg, imva::JPGMsg_Ok);

            const std::vector<uint8_t> codes = strip_test::HeaderCodes(out.file);
            ASSERT_GE(codes.size(), 5u);
            EXPECT_EQ(std::vector<uint8_t>(codes.begin(), codes.begin() + 4),
                      (std::vector<uint8_t>{kSOI, kAPP0, kCOM, kDRI}));
            EXPECT_EQ(std::count(codes.begin(), codes.end(), kDRI), 1);
            // A DRI segment is marker, length, then the value at offset 4; in SOF0 the height is
            // at 5. The first strip's own header said 64 lines, so 168 shows that the height was
            // replaced by the record's.
            EXPECT_EQ(Word(strip_test::SegmentBytes(out.file, kDRI), 4), mcus);
            EXPECT_EQ(Word(strip_test::SegmentBytes(out.file, kSOF0), 5), kHeight);
            /* The first strip's tables are kept as they were. */
            EXPECT_EQ(strip_test::SegmentBytes(out.file, kDQT), strip_test::SegmentBytes(strips[0], kDQT));
            EXPECT_EQ(strip_test::SegmentBytes(out.file, kDHT, 1), strip_test::SegmentBytes(strips[0], kDHT, 1));
            EXPECT_EQ(strip_test::RestartCodes(out.file), (std::vector<uint8_t>{0xD0, 0xD1}));
            ExpectDecodesTo(out.file, strip_test::DecodeStacked(strips, l.channels));
        }
    }
}

TEST(StripWriterJoin, HeaderSegmentsAreRebuilt) {
    const Raster image = strip_test::MakeImage(64, 32, 3);
    const std::vector<Bytes> strips = strip_test::EncodeStrips(image, 16, TJSAMP_444);
    const Output out = Join(Record(64, 32, -1), strips);
    ASSERT_EQ(out.msg, imva::JPGMsg_Ok);
    // 0x00C8 and 0x012C are the 200 and 300 that Record sets, with unit 1, dots per inch. The
    // values come from the record, not from the strip.
    const Bytes app0{0xFF, 0xE0, 0x00, 0x10, 'J', 'F', 'I', 'F', 0x00, 0x01, 0x00,
                     0x01, 0x00, 0xC8, 0x01, 0x2C, 0x00, 0x00};
    EXPECT_EQ(Bytes(out.file.begin(), out.file.begin() + 20), Cat({{0xFF, 0xD8}, app0}));
    const Bytes com = strip_test::SegmentBytes(out.file, kCOM);
    ASSERT_EQ(com.size(), 60u);
    EXPECT_EQ(Word(com, 2), 0x3A);

    struct Case {
        const char* name;
        Bytes segments;  /* put in front of the first strip's own header */
        std::vector<uint8_t> expectedStart;
        // False for the Adobe case. The segment written there ends in a transform byte of 0, which
        // makes decoders leave out the YCbCr conversion, so the segment's bytes are compared and
        // the pixels are not.
        bool decodesAsYCbCr;
    };
    const Bytes exif = {0xFF, kAPP1, 0x00, 0x08, 'E', 'x', 'i', 'f', 0x00, 0x00};
    const Bytes comment = {0xFF, kCOM, 0x00, 0x07, 'n', 'o', 't', 'e', '!'};
    const Bytes adobe = {0xFF, kAPP14, 0x00, 0x0E, 'A', 'd', 'o', 'b', 'e', 0, 0x64, 0, 0, 0, 0, 1};
    const Bytes ownDri = {0xFF, kDRI, 0x00, 0x04, 0x00, 0x00};
    const Case cases[] = {
        {"APP1 and COM dropped", Cat({exif, comment}), {kSOI, kAPP0, kCOM, kDRI}, true},
        {"APP14 turns into the writer's Adobe segment", adobe, {kSOI, kAPP14, kCOM, kDRI}, false},
        {"own DRI value replaced in place", ownDri, {kSOI, kAPP0, kCOM, kDRI}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Bytes> pieces = strips;
        pieces[0] = strip_test::InsertAfterSOI(strips[0], c.segments);
        const Output joined = Join(Record(64, 32, -1), pieces);
        ASSERT_EQ(joined.msg, imva::JPGMsg_Ok);
        const std::vector<uint8_t> codes = strip_test::HeaderCodes(joined.file);
        EXPECT_EQ(std::vector<uint8_t>(codes.begin(), codes.begin() + 4), c.expectedStart);
        EXPECT_EQ(std::count(codes.begin(), codes.end(), kCOM), 1);
        EXPECT_EQ(std::count(codes.begin(), codes.end(), kDRI), 1);
        EXPECT_EQ(std::count(codes.begin(), codes.end(), kAPP1), 0);
        EXPECT_EQ(Word(strip_test::SegmentBytes(joined.file, kDRI), 4), 16);
        if (c.decodesAsYCbCr) {
            ExpectDecodesTo(joined.file, strip_test::DecodeStacked(strips, 3));
        } else {
            EXPECT_EQ(strip_test::SegmentBytes(joined.file, kAPP14),
                      (Bytes{0xFF, kAPP14, 0x00, 0x0E, 'A', 'd', 'o', 'b', 'e', 0, 0, 0, 0, 0, 0, 0}));
        }
    }
}

TEST(StripWriterJoin, RestartMarkersCycleAfterEight) {
    const Raster image = strip_test::MakeImage(40, 11 * 16, 1);
    const std::vector<Bytes> strips = strip_test::EncodeStrips(image, 16, TJSAMP_GRAY);
    const Output out = Join(Record(40, image.height, -1), strips);
    ASSERT_EQ(out.msg, imva::JPGMsg_Ok);
    // The count is one per piece, 11, while the file has 10 markers, one per joint. Marker numbers
    // take three bits, so the ninth joint begins again at RST0.
    EXPECT_EQ(out.rstCount, 11);
    EXPECT_EQ(strip_test::RestartCodes(out.file),
              (std::vector<uint8_t>{0xD0, 0xD1, 0xD2, 0xD3, 0xD4, 0xD5, 0xD6, 0xD7, 0xD0, 0xD1}));
    ExpectDecodesTo(out.file, strip_test::DecodeStacked(strips, 1));
}

TEST(StripWriterJoin, FileOutgrowsTheFirstBuffer) {
    /* Noise at quality 100 codes to several bytes per pixel: the file passes
     * the first working buffer of 4 MiB. */
    const Raster image = strip_test::MakeImage(1024, 12 * 128, 3, true);
    const std::vector<Bytes> strips = strip_test::EncodeStrips(image, 128, TJSAMP_444, 100);
    const Output out = Join(Record(1024, image.height, -1), strips);
    ASSERT_EQ(out.msg, imva::JPGMsg_Ok);
    // Checks that the image really is large enough: 0x400000 is 4194304 bytes, and a smaller file
    // would say nothing about a growing buffer.
    ASSERT_GT(out.file.size(), size_t{0x400000});
    EXPECT_GT(out.memSize, 0x400000);
    Raster got;
    std::string message;
    ASSERT_TRUE(strip_test::Decode(out.file, 3, &got, &message)) << message;
    EXPECT_TRUE(got.pixels == strip_test::DecodeStacked(strips, 3).pixels);
}

TEST(StripWriterJoin, NoRestartSegmentWithoutInterval) {
    const Raster image = strip_test::MakeImage(48, 48, 3);
    const std::vector<Bytes> strips = strip_test::EncodeStrips(image, 16, TJSAMP_420);
    /* One strip: no DRI segment whether or not an interval is asked for. */
    for (const int32_t dri : {0, -1, 12}) {
        SCOPED_TRACE(dri);
        const Output one = Join(Record(48, 16, dri), {strips[0]});
        ASSERT_EQ(one.msg, imva::JPGMsg_Ok);
        const std::vector<uint8_t> codes = strip_test::HeaderCodes(one.file);
        EXPECT_EQ(std::count(codes.begin(), codes.end(), kDRI), 0);
        ExpectDecodesTo(one.file, strip_test::DecodeStacked({strips[0]}, 3));
    }
    /* Interval 0: the strips' data follow each other without markers, and the
     * frame keeps the first strip's height. */
    const Output plain = Join(Record(48, 48, 0), strips);
    ASSERT_EQ(plain.msg, imva::JPGMsg_Ok);
    const std::vector<uint8_t> codes = strip_test::HeaderCodes(plain.file);
    EXPECT_EQ(std::count(codes.begin(), codes.end(), kDRI), 0);
    EXPECT_TRUE(strip_test::RestartCodes(plain.file).empty());
    EXPECT_EQ(Word(strip_test::SegmentBytes(plain.file, kSOF0), 5), 16);
    // Adds up the file: the header up to SOS, 14 bytes of SOS segment (marker 2, length 2, then 1
    // + 3 * 2 + 3 for three components), the three data runs and the EOI. Equality shows that
    // nothing was put between the strips.
    EXPECT_EQ(plain.file.size(), strip_test::HeaderMarkers(plain.file).back().pos + 14 +
                                     strip_test::EntropyData(strips[0]).size() +
                                     strip_test::EntropyData(strips[1]).size() +
                                     strip_test::EntropyData(strips[2]).size() + 2);
}

TEST(StripWriterJoin, StripsWithoutEOIAreClosed) {
    const Raster image = strip_test::MakeImage(32, 48, 1);
    const std::vector<Bytes> strips = strip_test::EncodeStrips(image, 16, TJSAMP_GRAY);
    std::vector<Bytes> pieces = strips;
    // Cuts the EOI from the second and third strip. The second must still be parted from the third
    // by a marker, and the file must still end in an EOI, or the decoders would warn.
    for (size_t i : {size_t{1}, size_t{2}}) pieces[i].resize(pieces[i].size() - 2);
    const Output out = Join(Record(32, 48, -1), pieces);
    ASSERT_EQ(out.msg, imva::JPGMsg_Ok);
    EXPECT_EQ(strip_test::RestartCodes(out.file), (std::vector<uint8_t>{0xD0, 0xD1}));
    ExpectDecodesTo(out.file, strip_test::DecodeStacked(strips, 1));
}

TEST(StripWriterJoin, FinalCallWithoutData) {
    const Raster image = strip_test::MakeImage(32, 32, 3);
    const std::vector<Bytes> strips = strip_test::EncodeStrips(image, 16, TJSAMP_422);
    JFIF j = Record(32, 32, -1);
    // None of these pieces is announced as the last. The header comes with a call that brings no
    // data, as when a caller learns of the end too late.
    for (const Bytes& s : strips) ASSERT_EQ(jpgJFIFWrite(&j, s.data(), long(s.size()), 0), imva::JPGMsg_Ok);
    ASSERT_EQ(jpgJFIFWrite(&j, nullptr, 0, 1), imva::JPGMsg_Ok);
    const Bytes file(j.pJFIF, j.pJFIF + j.nJFIFSize);
    /* Nothing more once the header is written. */
    EXPECT_EQ(jpgJFIFWrite(&j, strips[0].data(), long(strips[0].size()), 0), imva::JPGMsg_WrongSequence);
    EXPECT_EQ(jpgJFIFWrite(&j, nullptr, 0, 1), imva::JPGMsg_WrongSequence);
    EXPECT_EQ(Bytes(j.pJFIF, j.pJFIF + j.nJFIFSize), file);
    jpgJFIFFree(&j);
    ExpectDecodesTo(file, strip_test::DecodeStacked(strips, 3));
}

/* ---- the caller's own buffer ---- */

TEST(StripWriterBuffer, CallersBufferHoldsTheFileAtItsStart) {
    const Raster image = strip_test::MakeImage(40, 32, 3);
    const std::vector<Bytes> strips = strip_test::EncodeStrips(image, 16, TJSAMP_444);
    const Output reference = Join(Record(40, 32, -1), strips);
    ASSERT_EQ(reference.msg, imva::JPGMsg_Ok);
    size_t total = 0;
    for (const Bytes& s : strips) total += s.size();

    struct Case {
        const char* name;
        int32_t capacity;
        int32_t expected;
    };
    // The data are gathered behind a reserve of 1024 bytes at the front for the header. 1024 plus
    // the first strip plus 8 lets one strip in and refuses the second; 1024 plus 100 refuses the
    // first.
    const Case cases[] = {
        {"room to spare", int32_t(total + 4096), imva::JPGMsg_Ok},
        {"second strip does not fit", int32_t(1024 + strips[0].size() + 8), imva::JPGMsg_WrongSequence},
        {"first strip does not fit behind the reserve", int32_t(1024 + 100), imva::JPGMsg_WrongSequence},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        constexpr size_t kGuard = 64;
        Bytes buffer(size_t(c.capacity) + kGuard, 0xA5);
        JFIF j = Record(40, 32, -1);
        // A buffer set before the first call makes the writer work in it. It stays the caller's,
        // so jpgJFIFFree at the end must not release this vector's memory.
        j.pJFIF = buffer.data();
        j.nJFIFMemSize = c.capacity;
        int32_t msg = imva::JPGMsg_Ok;
        int32_t sizeBefore = 0;
        for (size_t i = 0; i < strips.size() && msg == imva::JPGMsg_Ok; ++i) {
            sizeBefore = j.nJFIFSize;
            msg = jpgJFIFWrite(&j, strips[i].data(), long(strips[i].size()), i + 1 == strips.size());
        }
        EXPECT_EQ(msg, c.expected);
        EXPECT_TRUE(std::all_of(buffer.end() - kGuard, buffer.end(), [](uint8_t b) { return b == 0xA5; }));
        EXPECT_EQ(j.pJFIF, buffer.data());
        EXPECT_EQ(j.in.pJFIFMem, nullptr);
        if (msg == imva::JPGMsg_Ok) {
            EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + j.nJFIFSize), reference.file);
        } else {
            EXPECT_EQ(j.nJFIFSize, sizeBefore);
        }
        jpgJFIFFree(&j);
    }
}

/* ---- raw entropy-coded pieces with a header built by the writer ---- */

TEST(StripWriterRaw, BuiltHeaderDecodesLikeTheStrips) {
    constexpr int kWidth = 120, kStrip = 32, kHeight = 2 * kStrip + 16;
    for (const Layout& l : kLayouts) {
        for (const bool zigzag : {true, false}) {
            SCOPED_TRACE(std::string(l.name) + (zigzag ? " zig-zag tables" : " natural tables"));
            const Raster image = strip_test::MakeImage(kWidth, kHeight, l.channels);
            const std::vector<Bytes> strips = strip_test::EncodeStrips(image, kStrip, l.subsamp, 75);
            std::vector<Bytes> pieces;
            for (const Bytes& s : strips) pieces.push_back(strip_test::EntropyData(s));
            // The tables must be the ones the strips were quantised with, or the pixels would be
            // scaled wrongly. Gray gets a filler for chroma.
            Bytes luma = strip_test::QuantTable(strips[0], 0);
            Bytes chroma = l.channels == 3 ? strip_test::QuantTable(strips[0], 1) : Bytes(64, 1);
            if (!zigzag) {
                // Both forms must give the same file, as DQT stores zig-zag order and the flag
                // says whether the writer has to sort. The vectors are replaced before data() is
                // taken, since the record holds bare pointers.
                luma = Natural(luma);
                chroma = Natural(chroma);
            }
            JFIF j = Record(kWidth, kHeight, -1);
            j.nBitPerPixel = l.channels * 8;
            j.nSampling = l.sampling;
            // Needed to work out the interval of -1, as raw data do not tell their height: 32
            // lines of 120 pixels in 4:2:0 are 8 times 2 MCUs.
            j.nHeightStrip = kStrip;
            j.nIsZigzagSorted = zigzag;
            j.pLumaTable = luma.data();
            j.pChromaTable = chroma.data();
            const Output out = Join(j, pieces);
            ASSERT_EQ(out.msg, imva::JPGMsg_Ok);

            const std::vector<uint8_t> expected =
                l.channels == 1 ? std::vector<uint8_t>{kSOI, kAPP0, kCOM, kDQT, kSOF0, kDHT, kDHT, kDRI, kSOS}
                                : std::vector<uint8_t>{kSOI, kAPP0, kCOM, kDQT, kDQT, kSOF0, kDHT,
                                                       kDHT, kDHT, kDHT, kDRI, kSOS};
            EXPECT_EQ(strip_test::HeaderCodes(out.file), expected);
            EXPECT_EQ(Word(strip_test::SegmentBytes(out.file, kDRI), 4), McusPerStrip(l, kWidth, kStrip));
            /* The standard tables the strips were coded with. */
            for (int n = 0; n < (l.channels == 1 ? 2 : 4); ++n) {
                const Bytes dht = strip_test::SegmentBytes(out.file, kDHT, n);
                bool found = false;
                for (int m = 0; m < 4 && !found; ++m) found = dht == strip_test::SegmentBytes(strips[0], kDHT, m);
                EXPECT_TRUE(found) << "DHT " << n;
            }
            ExpectDecodesTo(out.file, strip_test::DecodeStacked(strips, l.channels));
        }
    }
}

TEST(StripWriterRaw, SinglePieceGetsItsInterval) {
    const Raster image = strip_test::MakeImage(64, 16, 1);
    const Bytes strip = strip_test::EncodeStrip(image, 0, 16, TJSAMP_GRAY);
    const Bytes luma = strip_test::QuantTable(strip, 0);
    // A single piece of raw data gets a DRI segment when an interval is given, unlike a single
    // whole strip. The 16 MCUs of this image play no part in the value 3.
    JFIF j = Record(64, 16, 3);
    j.nBitPerPixel = 8;
    j.nIsZigzagSorted = 1;
    j.pLumaTable = luma.data();
    /* No strip height: the given interval is written as it is. */
    const Output out = Join(j, {strip_test::EntropyData(strip)});
    ASSERT_EQ(out.msg, imva::JPGMsg_Ok);
    EXPECT_EQ(strip_test::SegmentBytes(out.file, kDRI), (Bytes{0xFF, kDRI, 0x00, 0x04, 0x00, 0x03}));
}

TEST(StripWriterRaw, HeaderNeedsUsableRecord) {
    const Bytes luma(64, 1), chroma(64, 1), data{0x12, 0x34, 0x56};
    struct Case {
        const char* name;
        int32_t bits;
        int32_t sampling;
        const uint8_t* luma;
        const uint8_t* chroma;
        int32_t heightStrip;
        int32_t dri;
        int32_t expected;
    };
    // 24 lines fail just when the interval must be worked out from them; the same height with 7
    // given, or 16 lines with interval 0, goes through.
    const Case cases[] = {
        {"16 bits", 16, 0, luma.data(), chroma.data(), 16, 0, imva::JPGMsg_WrongArg},
        {"no luminance table", 8, 0, nullptr, chroma.data(), 16, 0, imva::JPGMsg_WrongArg},
        {"colour without chrominance table", 24, 0, luma.data(), nullptr, 16, 0, imva::JPGMsg_WrongArg},
        {"sampling code 8", 24, 8, luma.data(), chroma.data(), 16, 0, imva::JPGMsg_WrongArg},
        {"interval from a strip of 24 lines", 8, 0, luma.data(), nullptr, 24, -1, imva::JPGMsg_WrongArg},
        {"interval asked without strip height", 8, 0, luma.data(), nullptr, 0, -1, imva::JPGMsg_WrongArg},
        {"strip of 24 lines, interval given", 8, 0, luma.data(), nullptr, 24, 7, imva::JPGMsg_Ok},
        {"gray without chrominance table", 8, 0, luma.data(), nullptr, 16, 0, imva::JPGMsg_Ok},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        JFIF j = Record(64, 16, c.dri);
        j.nBitPerPixel = c.bits;
        j.nSampling = c.sampling;
        j.pLumaTable = c.luma;
        j.pChromaTable = c.chroma;
        j.nHeightStrip = c.heightStrip;
        EXPECT_EQ(jpgJFIFWrite(&j, data.data(), long(data.size()), 1), c.expected);
        jpgJFIFFree(&j);
    }
}

/* ---- refused calls leave the record as it was ---- */

TEST(StripWriterErrors, WrongParameters) {
    const Bytes data{1, 2, 3, 4};
    struct Case {
        const char* name;
        int32_t width, height, dri;
        const uint8_t* piece;
        long size;
        long header;
    };
    // Each case breaks one argument. 65535 is the largest value the 16-bit fields for width,
    // height and interval can hold, so 65536 is the first one refused; an interval of -2 is one
    // below the -1 that has a meaning.
    const Case cases[] = {
        {"width 0", 0, 16, 0, data.data(), 4, 0},          {"width 65536", 65536, 16, 0, data.data(), 4, 0},
        {"height -1", 16, -1, 0, data.data(), 4, 0},       {"height 65536", 16, 65536, 0, data.data(), 4, 0},
        {"interval -2", 16, 16, -2, data.data(), 4, 0},    {"interval 65536", 16, 16, 65536, data.data(), 4, 0},
        {"negative header flag", 16, 16, 0, data.data(), 4, -1},
        {"negative size", 16, 16, 0, data.data(), -4, 0}, {"size without data", 16, 16, 0, nullptr, 4, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        JFIF j = Record(c.width, c.height, c.dri);
        EXPECT_EQ(jpgJFIFWrite(&j, c.piece, c.size, c.header), imva::JPGMsg_WrongArg);
        // The refusal comes before memory is allocated, which is why the loop needs no
        // jpgJFIFFree.
        EXPECT_EQ(j.in.pJFIFMem, nullptr);
        EXPECT_EQ(j.nJFIFSize, 0);
    }
    EXPECT_EQ(jpgJFIFWrite(nullptr, data.data(), 4, 1), imva::JPGMsg_WrongArg);
    jpgJFIFFree(nullptr);

    JFIF empty = Record(16, 16, 0);
    EXPECT_EQ(jpgJFIFWrite(&empty, nullptr, 0, 1), imva::JPGMsg_WrongSequence) << "header without any piece";
    jpgJFIFFree(&empty);
}

TEST(StripWriterErrors, DamagedStripsAreRefused) {
    const Raster image = strip_test::MakeImage(32, 32, 3);
    const std::vector<Bytes> strips = strip_test::EncodeStrips(image, 16, TJSAMP_444);
    const Bytes& good = strips[1];
    const size_t sos = strip_test::HeaderMarkers(good).back().pos;

    Bytes noSos(good.begin(), good.begin() + long(sos));
    Bytes longSegment = good;
    longSegment[strip_test::HeaderMarkers(good)[2].pos + 2] = 0x7F;  /* a DQT length past the end */
    // The SOS segment of three components is 14 bytes, so this keeps the whole header and puts EOI
    // where the coded data would begin.
    Bytes noData(good.begin(), good.begin() + long(sos + 14));
    noData.insert(noData.end(), {0xFF, 0xD9});
    Bytes headerOnly{0xFF, 0xD8, 0xFF, 0xD9};
    Bytes garbage = good;
    garbage[strip_test::HeaderMarkers(good)[2].pos] = 0x00;  /* no marker where a segment begins */

    struct Case {
        const char* name;
        const Bytes* piece;
    };
    const Case cases[] = {{"no SOS", &noSos},        {"segment past the end", &longSegment},
                          {"no scan data", &noData}, {"SOI and EOI only", &headerOnly},
                          {"no marker", &garbage}};
    for (const Case& c : cases) {
        for (const bool first : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (first ? ", first piece" : ", later piece"));
            JFIF j = Record(32, 32, -1);
            if (!first) {
                ASSERT_EQ(jpgJFIFWrite(&j, strips[0].data(), long(strips[0].size()), 0), imva::JPGMsg_Ok);
            }
            // The copy shares its pointers with `j`; it is there to be compared and must not be
            // freed. It would not show changes in the memory they point at, so the file's bytes
            // are copied apart.
            const JFIF before = j;
            const Bytes fileBefore = j.pJFIF ? Bytes(j.pJFIF, j.pJFIF + j.nJFIFSize) : Bytes{};
            EXPECT_EQ(jpgJFIFWrite(&j, c.piece->data(), long(c.piece->size()), 0), imva::JPGMsg_WrongArg);
            EXPECT_EQ(std::memcmp(&j, &before, sizeof j), 0);
            if (j.pJFIF) {
                EXPECT_EQ(Bytes(j.pJFIF, j.pJFIF + j.nJFIFSize), fileBefore);
            }
            /* The record still works. */
            if (!first) {
                // The good second strip is now taken as if the bad one had never been sent; a
                // disturbed restart number would show in the decode.
                ASSERT_EQ(jpgJFIFWrite(&j, strips[1].data(), long(strips[1].size()), 1), imva::JPGMsg_Ok);
                ExpectDecodesTo(Bytes(j.pJFIF, j.pJFIF + j.nJFIFSize), strip_test::DecodeStacked(strips, 3));
            }
            jpgJFIFFree(&j);
        }
    }
}

TEST(StripWriterErrors, IntervalNotWorkedOut) {
    /* Strips of 24 lines: one strip is no whole number of 16-line blocks. */
    const Raster image = strip_test::MakeImage(32, 48, 1);
    const std::vector<Bytes> strips = strip_test::EncodeStrips(image, 24, TJSAMP_GRAY);
    // 24 lines are three rows of gray MCUs, but the interval is worked out for multiples of 16
    // alone, and -1 leaves no other value to fall back on.
    EXPECT_EQ(Join(Record(32, 48, -1), strips).msg, imva::JPGMsg_WrongArg);
    /* A given interval stays when it cannot be worked out. */
    const Output given = Join(Record(32, 48, 12), strips);
    ASSERT_EQ(given.msg, imva::JPGMsg_Ok);
    EXPECT_EQ(Word(strip_test::SegmentBytes(given.file, kDRI), 4), 12);
    ExpectDecodesTo(given.file, strip_test::DecodeStacked(strips, 1));
}

/* ---- restart interval of one strip ---- */

TEST(StripWriterGetDRI, MCUsPerStrip) {
    struct Case {
        int32_t sampling, bits, width, stripHeight;
        int32_t expectedMsg, expectedDri;
    };
    // 2550 pixels round up to 160 MCUs of 16 or 319 of 8, and 64 lines are 4 or 8 rows, so the
    // first case gives 640. 65535 pixels in gray give 8192 times 16, or 131072, which a 16-bit
    // interval cannot hold.
    const Case cases[] = {
        {48, 24, 2550, 64, imva::JPGMsg_Ok, 160 * 4},
        {0, 24, 2550, 64, imva::JPGMsg_Ok, 319 * 8},
        {16, 24, 2550, 64, imva::JPGMsg_Ok, 160 * 8},
        {32, 24, 2550, 64, imva::JPGMsg_Ok, 319 * 4},
        {48, 8, 2550, 64, imva::JPGMsg_Ok, 319 * 8},  /* gray ignores the sampling */
        {0, 8, 1, 16, imva::JPGMsg_Ok, 2},
        {0, 24, 2550, 100, imva::JPGMsg_WrongArg, 0},
        {0, 24, 0, 64, imva::JPGMsg_WrongArg, 0},
        {0, 24, 2550, 0, imva::JPGMsg_WrongArg, 0},
        {8, 24, 2550, 64, imva::JPGMsg_WrongArg, 0},
        {0, 16, 2550, 64, imva::JPGMsg_WrongArg, 0},
        {0, 1, 2550, 64, imva::JPGMsg_NotSupport, 0},
        {0, 8, 65535, 128, imva::JPGMsg_WrongArg, 8192 * 16},  /* above 65535: refused, still stored */
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.sampling << " " << c.bits << " " << c.width << " " << c.stripHeight);
        // Starts at a value no case expects, so a 0 after a refusal must have been stored by the
        // call.
        int32_t dri = -7;
        EXPECT_EQ(jpgJFIFGetDRI(c.sampling, c.bits, c.width, c.stripHeight, &dri), c.expectedMsg);
        EXPECT_EQ(dri, c.expectedDri);
    }
    EXPECT_EQ(jpgJFIFGetDRI(0, 8, 64, 16, nullptr), imva::JPGMsg_WrongArg);
}
