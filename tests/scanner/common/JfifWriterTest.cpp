/* The JFIF writer: strips joined into a stream that libjpeg-turbo decodes
 * to the same picture as the strips themselves, the segment layout, the
 * restart interval and the quantisation tables. */
#include <gtest/gtest.h>
#include <turbojpeg.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "OvrJFIFWriter.h"

using namespace ovrshared;

namespace {

using Bytes = std::vector<uint8_t>;

// Builds interleaved rows of ramps that wrap at 256. The seed changes the vertical slope, so
// strips made with different seeds differ and a swapped or repeated strip would show: x = 2, y =
// 1, c = 1 with seed 2 gives 8 + 7 + 40 = 55.
Bytes Picture(int w, int h, int channels, int seed) {
    Bytes v(size_t(w) * h * channels);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < channels; ++c)
                v[(size_t(y) * w + x) * channels + c] = uint8_t((x * (3 + c) + y * (5 + seed) + c * 40) & 0xFF);
    return v;
}

// Codes a picture as a complete file at quality 85. Gray ignores the subsampling argument. Equal
// input gives equal bytes, which lets a test encode the same picture again instead of keeping the
// file.
Bytes Encode(const Bytes& pixels, int w, int h, bool colour, int subsampling) {
    tjhandle t = tjInitCompress();
    unsigned char* jpeg = nullptr;
    unsigned long size = 0;
    // The flags come to 0 and jpeg starts as null, so the library allocates the buffer itself. The
    // pitch of 0 means rows without padding.
    EXPECT_EQ(tjCompress2(t, pixels.data(), w, 0, h, colour ? TJPF_RGB : TJPF_GRAY, &jpeg, &size,
                          colour ? subsampling : TJSAMP_GRAY, 85, TJFLAG_NOREALLOC * 0),
              0);
    // Copied before tjFree, which must release what the library allocated.
    Bytes out(jpeg, jpeg + size);
    tjFree(jpeg);
    tjDestroy(t);
    return out;
}

// Decodes to packed rows of the size the caller states, so w and h must match the image for the
// result to be compared byte for byte.
Bytes Decode(const uint8_t* jpeg, size_t size, int w, int h, bool colour) {
    tjhandle t = tjInitDecompress();
    Bytes out(size_t(w) * h * (colour ? 3 : 1));
    // Fast upsampling repeats chroma samples instead of blending them with neighbouring rows.
    // Blending would mix colours across strip borders, and a joined page would no longer equal its
    // strips.
    EXPECT_EQ(tjDecompress2(t, jpeg, size, out.data(), w, 0, h, colour ? TJPF_RGB : TJPF_GRAY, TJFLAG_FASTUPSAMPLE), 0)
        << tjGetErrorStr();
    tjDestroy(t);
    return out;
}

/* The entropy-coded data of a file (between the scan header and EOI) and
 * its tables in zigzag order. */
struct Parts {
    // The tables start as zeros, and chroma stays so for a gray file, which brings just one table.
    Bytes data;
    uint8_t luma[64] = {}, chroma[64] = {};
};

// Takes a file apart into what the writer wants for a bare strip: the scan without headers and the
// tables. It expects a single scan that runs up to an EOI in the last two bytes.
Parts Split(const Bytes& f) {
    Parts p;
    size_t at = 2;
    while (at + 4 <= f.size()) {
        const uint8_t marker = f[at + 1];
        const size_t length = size_t(f[at + 2]) << 8 | f[at + 3];
        // One DQT segment may hold several tables, each an id byte and 64 entries, hence the step
        // of 65. Id 0 goes to luma, another id to chroma.
        if (marker == 0xDB)
            for (size_t q = at + 4; q < at + 2 + length; q += 65) std::memcpy(f[q] ? p.chroma : p.luma, &f[q + 1], 64);
        // Advancing before the test for SOS leaves at on the first scan byte when the loop ends.
        at += length + 2;
        if (marker == 0xDA) break;
    }
    p.data.assign(f.begin() + long(at), f.end() - 2);
    return p;
}

// Lists the header segments from behind SOI up to and including SOS. The walk stops there, so
// restart markers and EOI do not appear in the result.
std::vector<uint8_t> Markers(const uint8_t* s, int n) {
    std::vector<uint8_t> m;
    for (int at = 2; at + 4 <= n;) {
        m.push_back(s[at + 1]);
        const int length = s[at + 2] << 8 | s[at + 3];
        if (s[at + 1] == 0xDA) break;
        at += length + 2;
    }
    return m;
}

JFIF Record(int bits, int w, int h, int strip, int sampling, int dri, const Parts& p) {
    JFIF j;
    std::memset(&j, 0, sizeof j);
    j.nBitPerPixel = bits;
    j.nWidth = w;
    j.nHeight = h;
    j.nHeightStrip = strip;
    j.nResolutionX = j.nResolutionY = 300;
    j.nSampling = sampling;
    j.nDRI = dri;
    // Split copies the tables straight from DQT segments, where they are in zigzag order, and the
    // writer has to be told so.
    j.nIsZigzagSorted = 1;
    j.pLumaTable = p.luma;
    j.pChromaTable = p.chroma;
    return j;
}

TEST(JfifWriter, GrayPageOfOneStrip) {
    const int w = 120, h = 64;
    const Bytes pixels = Picture(w, h, 1, 1);
    const Parts p = Split(Encode(pixels, w, h, false, 0));
    JFIF j = Record(8, w, h, h, 0, 0, p);
    ASSERT_EQ(OvrJFIFWrite(&j, p.data.data(), int(p.data.size()), 0), JTJMSG_Ok);
    // The data went in with the call before; this one just closes the stream.
    ASSERT_EQ(OvrJFIFWrite(&j, nullptr, 0, 1), JTJMSG_Ok);
    EXPECT_EQ(j.pJFIF[0], 0xFF);
    EXPECT_EQ(j.pJFIF[1], 0xD8);
    // An interval of 0 leaves out the DRI segment, which would be 0xDD.
    EXPECT_EQ(Markers(j.pJFIF, j.nJFIFSize), (std::vector<uint8_t>{0xE0, 0xFE, 0xDB, 0xC0, 0xC4, 0xC4, 0xDA}));
    EXPECT_EQ(Decode(j.pJFIF, size_t(j.nJFIFSize), w, h, false),
              Decode(Encode(pixels, w, h, false, 0).data(), Encode(pixels, w, h, false, 0).size(), w, h, false));
    OvrJFIFFree(&j);
    EXPECT_EQ(j.pJFIF, nullptr);
}

TEST(JfifWriter, ColourStripsJoinedByRestartMarkers) {
    const int w = 800, strip = 16, strips = 3;
    Bytes joined;
    JFIF j;
    Bytes expected;
    for (int s = 0; s < strips; ++s) {
        const Bytes pixels = Picture(w, strip, 3, s);
        // Each strip is an image of its own, 16 rows high and thus one row of 4:2:0 MCUs. Its DC
        // prediction starts from zero, as the decoder's does after a restart marker.
        const Bytes file = Encode(pixels, w, strip, true, TJSAMP_420);
        const Parts p = Split(file);
        if (s == 0) j = Record(24, w, strip * strips, strip, JTJSampling_411, -1, p);
        // The last strip brings its data and the closing flag in one call.
        ASSERT_EQ(OvrJFIFWrite(&j, p.data.data(), int(p.data.size()), s == strips - 1), JTJMSG_Ok);
        const Bytes part = Decode(file.data(), file.size(), w, strip, true);
        expected.insert(expected.end(), part.begin(), part.end());
    }
    // 800 pixels make 50 MCUs of 16, computed by the writer from the -1 in the record.
    EXPECT_EQ(j.nDRI, 50);
    int restarts = 0;
    // Within the scan a coded 0xFF is followed by 0x00, so such a pair there is a real restart
    // marker. Three strips have two joins.
    for (int i = 0; i + 1 < j.nJFIFSize; ++i)
        if (j.pJFIF[i] == 0xFF && j.pJFIF[i + 1] >= 0xD0 && j.pJFIF[i + 1] <= 0xD7) ++restarts;
    EXPECT_EQ(restarts, 2);
    EXPECT_EQ(Decode(j.pJFIF, size_t(j.nJFIFSize), w, strip * strips, true), expected);
    OvrJFIFFree(&j);
}

TEST(JfifWriter, WholeFileStripsKeepTheirTablesAndAccumulateTheHeight) {
    const int w = 64, strip = 16;
    // Both files are coded at the same quality and so have the same tables; the second scan can be
    // decoded with the tables of the first.
    const Bytes a = Encode(Picture(w, strip, 1, 2), w, strip, false, 0);
    const Bytes b = Encode(Picture(w, strip, 1, 3), w, strip, false, 0);
    JFIF j;
    std::memset(&j, 0, sizeof j);
    // Bits, width, height and tables are all left at zero and must come from the files. A gray
    // strip of 64 x 16 has two rows of eight MCUs, so the marker between the strips falls after 16
    // MCUs.
    j.nDRI = -1;
    j.nResolutionX = j.nResolutionY = 200;
    ASSERT_EQ(OvrJFIFWrite(&j, a.data(), int(a.size()), 0), JTJMSG_Ok);
    ASSERT_EQ(OvrJFIFWrite(&j, b.data(), int(b.size()), 1), JTJMSG_Ok);
    EXPECT_EQ(j.nHeight, 2 * strip);
    const Bytes out = Decode(j.pJFIF, size_t(j.nJFIFSize), w, 2 * strip, false);
    Bytes expected = Decode(a.data(), a.size(), w, strip, false);
    const Bytes second = Decode(b.data(), b.size(), w, strip, false);
    expected.insert(expected.end(), second.begin(), second.end());
    EXPECT_EQ(out, expected);
    OvrJFIFFree(&j);
}

/* A first strip that carries an Adobe segment makes the stream's colour
 * transform unknown: the stream gets an Adobe segment of its own, "Adobe"
 * and seven zero bytes, in place of the JFIF one. */
TEST(JfifWriter, AnAdobeStripGivesAnAdobeSegment) {
    const int w = 64, strip = 16;
    Bytes a = Encode(Picture(w, strip, 1, 2), w, strip, false, 0);
    // The length 0x000E is 14: two bytes for itself, five for the name and seven more. With the
    // marker that makes 16 bytes. The last byte is 1 here, while the writer's own segment is
    // expected to end in 0.
    const uint8_t adobe[16] = {0xFF, 0xEE, 0x00, 0x0E, 'A', 'd', 'o', 'b', 'e', 0x00, 0x64, 0x80, 0x00, 0x00, 0x00, 0x01};
    // Placed right behind SOI, ahead of the segments the encoder wrote.
    a.insert(a.begin() + 2, adobe, adobe + sizeof adobe);
    JFIF j;
    std::memset(&j, 0, sizeof j);
    j.nDRI = -1;
    j.nResolutionX = j.nResolutionY = 200;
    ASSERT_EQ(OvrJFIFWrite(&j, a.data(), int(a.size()), 1), JTJMSG_Ok);
    EXPECT_EQ(j.nEncoderColorTransform, 1) << "the unknown transform's code";
    const std::vector<uint8_t> markers = Markers(j.pJFIF, j.nJFIFSize);
    ASSERT_FALSE(markers.empty());
    EXPECT_EQ(std::count(markers.begin(), markers.end(), 0xE0), 0);
    EXPECT_EQ(std::count(markers.begin(), markers.end(), 0xEE), 1);
    const Bytes want = {0xFF, 0xEE, 0x00, 0x0E, 'A', 'd', 'o', 'b', 'e', 0, 0, 0, 0, 0, 0, 0};
    // Searches for the whole 16-byte segment, so its length and zero bytes are checked along with
    // its name.
    const auto at = std::search(j.pJFIF, j.pJFIF + j.nJFIFSize, want.begin(), want.end());
    EXPECT_NE(at, j.pJFIF + j.nJFIFSize);
    // The picture is gray, so an unknown colour transform does not change its pixels.
    EXPECT_EQ(Decode(j.pJFIF, size_t(j.nJFIFSize), w, strip, false), Decode(a.data(), a.size(), w, strip, false));
    OvrJFIFFree(&j);
}

TEST(JfifWriter, CallingSequenceIntervalAndBiLevel) {
    JFIF j;
    std::memset(&j, 0, sizeof j);
    EXPECT_EQ(OvrJFIFWrite(&j, nullptr, 0, 1), JTJMSG_WrongCallingSequence);
    EXPECT_EQ(OvrJFIFWrite(nullptr, nullptr, 0, 0), JTJMSG_WrongArg);
    // Starts at 7 so that the 0 after the failing call below shows that a failure resets it.
    int dri = 7;
    EXPECT_EQ(OvrJFIFGetDRI(3, 24, 800, 16, &dri), JTJMSG_Ok);
    EXPECT_EQ(dri, 50);
    // Gray MCUs are 8 rows high and 12 is no multiple of 8. The last call asks for 65536 MCUs, one
    // more than a two-byte interval can hold.
    EXPECT_EQ(OvrJFIFGetDRI(0, 8, 100, 12, &dri), JTJMSG_WrongArg);
    EXPECT_EQ(dri, 0);
    EXPECT_EQ(OvrJFIFGetDRI(0, 1, 100, 8, &dri), JTJMSG_NotSupport);
    EXPECT_EQ(OvrJFIFGetDRI(0, 8, 8 * 65536, 8, &dri), JTJMSG_InvalidMCUCount);

    /* Without chroma smoothing across strips the joined page equals its strips. */
    /* A positive interval with a strip height that fits no MCU row: the
     * stream is completed, the failure reported. */
    const uint8_t tables[64] = {1};
    // Arbitrary bytes in place of scan data; this stream is not decoded.
    const uint8_t data[4] = {0x12, 0x34, 0x56, 0x78};
    j.nBitPerPixel = 8;
    j.nWidth = 16;
    j.nHeight = 12;
    j.nHeightStrip = 12;
    j.nDRI = 4;
    j.pLumaTable = tables;
    EXPECT_EQ(OvrJFIFWrite(&j, data, 4, 1), JTJMSG_WrongArg);
    EXPECT_EQ(j.pJFIF[0], 0xFF);
    // The caller's interval survives the failure unchanged.
    EXPECT_EQ(j.nDRI, 4);
    OvrJFIFFree(&j);

    /* One bit per pixel: a 20-byte JBIG header and the data, no EOI. */
    j.nBitPerPixel = 1;
    j.nWidth = 100;
    j.nHeight = 2;
    ASSERT_EQ(OvrJFIFWrite(&j, data, 4, 1), JTJMSG_Ok);
    // 20 header bytes and 4 data bytes. The width takes bytes 4 to 7, high byte first, so 100 sits
    // in byte 7.
    ASSERT_EQ(j.nJFIFSize, 24);
    EXPECT_EQ(j.pJFIF[2], 1);
    EXPECT_EQ(j.pJFIF[7], 100);
    EXPECT_EQ(j.pJFIF[19], 0x40);
    EXPECT_EQ(std::memcmp(j.pJFIF + 20, data, 4), 0);
    OvrJFIFFree(&j);
}

TEST(JfifWriter, QuantisationTables) {
    uint8_t luma[64], chroma[64], luma2[64], chroma2[64];
    /* Below 40 000 blocks only the level, channels and sampling count; 0 counts as 1. */
    ASSERT_EQ(OvrJFIFGetQuantTb(0, 3, 1, 100, 100, luma, chroma), JTJMSG_Ok);
    // At 8 x 8 pixels a block, 800 x 600 is 7500 blocks, well under the limit, as is 100 x 100.
    // Level 0 and level 1 must then agree.
    ASSERT_EQ(OvrJFIFGetQuantTb(1, 3, 1, 800, 600, luma2, chroma2), JTJMSG_Ok);
    EXPECT_EQ(std::memcmp(luma, luma2, 64), 0);
    EXPECT_EQ(std::memcmp(chroma, chroma2, 64), 0);
    for (int i = 0; i < 64; ++i) {
        // No entry comes out below 4 at this level, in either table.
        EXPECT_GE(luma[i], 4);
        EXPECT_GE(chroma[i], 4);
    }
    EXPECT_EQ(OvrJFIFGetQuantTb(3, 2, 0, 1, 1, luma, chroma), JTJMSG_WrongArg);
    EXPECT_EQ(OvrJFIFGetQuantTb(3, 3, 4, 1, 1, luma, chroma), JTJMSG_WrongArg);
    /* Finer tables for a larger level. */
    ASSERT_EQ(OvrJFIFGetQuantTb(8, 1, 0, 2480, 3508, luma2, chroma2), JTJMSG_Ok);
    // 2480 x 3508 pixels are about 136 000 blocks, above the limit, so here the document size
    // counts as well. Both calls use the same size and differ in level alone.
    ASSERT_EQ(OvrJFIFGetQuantTb(2, 1, 0, 2480, 3508, luma, chroma), JTJMSG_Ok);
    int finer = 0;
    // Each comparison adds 1 when the entry for level 8 is no larger than that for level 2, so 64
    // means that no entry is coarser.
    for (int i = 0; i < 64; ++i) finer += luma2[i] <= luma[i];
    EXPECT_EQ(finer, 64);
    /* Quality 100: fQ = 37 x 0.6 for one channel; the Annex K DC value 16 gives 16 + 21 / 22.2 -> 4. */
    ASSERT_EQ(OvrJFIFGetQuantTbQuality(100, 0, 1, luma, chroma), JTJMSG_Ok);
    EXPECT_EQ(luma[0], 4);
    EXPECT_EQ(OvrJFIFGetQuantTbQuality(101, 0, 1, luma, chroma), JTJMSG_WrongArg);
    EXPECT_EQ(OvrJFIFGetQuantTbImva(16, luma, chroma), JTJMSG_WrongArg);
    EXPECT_EQ(OvrJFIFGetQuantTbImva(15, luma, chroma), JTJMSG_Ok);
}

}  // namespace
