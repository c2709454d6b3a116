/* The JFIF writer against libjpeg: a page that libjpeg codes with one restart
 * interval per strip is cut into its strips (or coded strip by strip as
 * whole files), handed to the writer with libjpeg's tables, and the
 * writer's stream must decode with djpeg to exactly libjpeg's pixels. The
 * quantisation tables are checked against an independent transcription of
 * their formulas in numpy float32. */
#include <gtest/gtest.h>
#include <jpeglib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "OvrJFIFWriter.h"
#include "TempDir.h"

using namespace ovrshared;
using Bytes = std::vector<uint8_t>;

namespace {

// Pairs a libjpeg stream with the two quantisation tables it was coded with, so that the same
// tables can be handed to the writer. The tables are in natural row order, the order libjpeg keeps
// in memory, not the zigzag order of a DQT segment.
struct Coded {
    Bytes jpeg;
    uint8_t luma[64], chroma[64];
};

/* A test page: smooth gradients with a few edges. */
Bytes Page(int width, int height, int components) {
    // The cast comes first so that the whole product is computed in size_t and not in int.
    Bytes p(size_t(width) * height * components);
    // The term in x / 37 and y / 11 adds 90 on alternate tiles and makes the edges. In row 0,
    // channel 0, column 36 gives 36 and column 37 gives 37 + 90 = 127.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < components; ++c)
                p[(size_t(y) * width + x) * components + c] =
                    uint8_t((x * (c + 1) + y * 3 + ((x / 37 + y / 11) % 2) * 90) % 256);
    return p;
}

/* libjpeg's stream of rows [top, top + height) of a page; sampling 3 codes
 * colour 4:2:0, 0 colour 4:4:4 or gray; restart in MCUs (0 none). */
Coded Encode(const Bytes& page, int width, int top, int height, int components, int sampling, int restart) {
    // The page must hold at least top + height rows of width * components bytes. A band with top
    // above 0 is coded as an image of its own, its first row being row top of the page.
    jpeg_compress_struct c;
    jpeg_error_mgr err;
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&c, &out, &size);
    c.image_width = JDIMENSION(width);
    c.image_height = JDIMENSION(height);
    c.input_components = components;
    // jpeg_set_defaults picks the component layout from the input colour space, so this must be
    // set before that call.
    c.in_color_space = components == 3 ? JCS_RGB : JCS_GRAYSCALE;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, 80, TRUE);
    // Bare strips reach the writer without Huffman tables, so the scan has to be coded with
    // libjpeg's default ones. Tables fitted to the page would leave the writer's stream
    // undecodable.
    c.optimize_coding = FALSE;
    // Set after jpeg_set_defaults, which resets the interval to 0.
    c.restart_interval = unsigned(restart);
    if (components == 3) {
        // The defaults leave chroma at 1x1, so luma alone decides the MCU: 2x2 gives 16 x 16
        // pixels, 1x1 gives 8 x 8.
        c.comp_info[0].h_samp_factor = c.comp_info[0].v_samp_factor = sampling == 3 ? 2 : 1;
    }
    c.write_JFIF_header = TRUE;
    jpeg_start_compress(&c, TRUE);
    while (c.next_scanline < c.image_height) {
        // next_scanline counts from the start of the band, so top is added to reach the row in the
        // page. The cast is needed because JSAMPROW is not const; libjpeg just reads the row.
        JSAMPROW row = const_cast<JSAMPROW>(&page[(size_t(top) + c.next_scanline) * width * components]);
        jpeg_write_scanlines(&c, &row, 1);
    }
    Coded coded;
    // Copied while the compressor still exists, since jpeg_destroy_compress frees the tables.
    // Narrowing to a byte loses nothing, because the TRUE given to jpeg_set_quality holds each
    // entry to 255 or less.
    for (int i = 0; i < 64; ++i) {
        coded.luma[i] = uint8_t(c.quant_tbl_ptrs[0]->quantval[i]);
        coded.chroma[i] = uint8_t(c.quant_tbl_ptrs[1] ? c.quant_tbl_ptrs[1]->quantval[i] : 0);
    }
    jpeg_finish_compress(&c);
    // The buffer address and size are final only after jpeg_finish_compress, because the memory
    // destination may have moved to a larger buffer while coding. The buffer belongs to the
    // caller, hence the free below.
    coded.jpeg.assign(out, out + size);
    jpeg_destroy_compress(&c);
    std::free(out);
    return coded;
}

/* The entropy-coded data of a stream, cut at its restart markers. */
std::vector<Bytes> Strips(const Bytes& jpeg) {
    // Starts behind the two bytes of SOI and hops from segment to segment until SOS. A segment's
    // big-endian length counts itself but not the marker, so a length of 16 means a step of 18.
    size_t at = 2;
    while (at + 4 <= jpeg.size() && !(jpeg[at] == 0xFF && jpeg[at + 1] == 0xDA)) at += 2 + (jpeg[at + 2] << 8 | jpeg[at + 3]);
    // Steps over the scan header too, so that at stands on the first entropy-coded byte.
    at += 2 + (jpeg[at + 2] << 8 | jpeg[at + 3]);
    // One strip exists from the start, so n restart markers give n + 1 strips and a stream without
    // any gives one.
    std::vector<Bytes> strips(1);
    for (; at + 1 < jpeg.size(); ++at) {
        // The restart marker itself is dropped, since the writer has to put in its own. A coded
        // 0xFF is followed by a stuffed 0x00, matches neither test and stays in the strip with its
        // stuffing.
        if (jpeg[at] == 0xFF && jpeg[at + 1] >= 0xD0 && jpeg[at + 1] <= 0xD7) {
            strips.emplace_back();
            ++at;
        } else if (jpeg[at] == 0xFF && jpeg[at + 1] == 0xD9) {
            break;
        } else {
            strips.back().push_back(jpeg[at]);
        }
    }
    return strips;
}

/* The decoded image, by djpeg. Plain upsampling keeps each row band's
 * pixels free of the bands beside it, so strips coded apart decode as
 * they do joined. */
std::string Decode(const vexo_test::TempDir& dir, const uint8_t* data, size_t n, const std::string& name) {
    // The files are named after name, so two images compared within one test take different names;
    // a repeated name overwrites the earlier file.
    const std::string in = dir.file(name + ".jpg"), out = dir.file(name + ".pnm");
    vexo_test::WriteFile(in, std::string(reinterpret_cast<const char*>(data), n));
    int status = 0;
    vexo_test::RunCommand("djpeg -nosmooth -pnm -outfile '" + out + "' '" + in + "' 2>&1", &status);
    // The name in the message tells which of the compared streams djpeg refused.
    EXPECT_EQ(status, 0) << name;
    return vexo_test::ReadFile(out);
}

// Fills the record a caller hands to the writer; fields not named here start as zero or null. The
// tables are pointed to, not copied, so they must outlive the use of the record. A dri of -1 asks
// the writer to compute the interval, 0 asks for none.
JFIF Record(int bits, int width, int height, int strip, int sampling, int dri, uint8_t* luma, uint8_t* chroma) {
    JFIF j = {};
    j.nBitPerPixel = bits;
    j.nWidth = width;
    j.nHeight = height;
    j.nHeightStrip = strip;
    j.nResolutionX = j.nResolutionY = 300;
    j.nSampling = sampling;
    j.nDRI = dri;
    j.pLumaTable = luma;
    j.pChromaTable = chroma;
    return j;
}

/* The markers of a stream in order, its scan data skipped. */
std::vector<int> Markers(const uint8_t* p, int n) {
    std::vector<int> m;
    int at = 0;
    while (at + 1 < n) {
        // Scan data is walked byte by byte, and 0xFF 0x00 in it is a stuffed data byte, not a
        // marker. Restart markers inside the scan are therefore still found.
        if (p[at] != 0xFF || p[at + 1] == 0x00) {
            ++at;
            continue;
        }
        const int marker = p[at + 1];
        m.push_back(marker);
        // Codes 0xD0 to 0xD9 (RST0 to RST7, SOI, EOI) stand alone. Other markers carry a length,
        // and reading one after a standalone marker would jump to a random place.
        if (marker == 0xD8 || (marker >= 0xD0 && marker <= 0xD9)) at += 2;
        else at += 2 + (p[at + 2] << 8 | p[at + 3]);
    }
    return m;
}

}  // namespace

TEST(JfifStreams, ColourStripsJoinedByRestartMarkersDecodeAsLibjpegCodedThem) {
    vexo_test::TempDir dir;
    const int width = 800, height = 48;
    const Bytes page = Page(width, height, 3);
    // With 4:2:0 an MCU is 16 pixels wide and high, so the interval is (800 + 15) / 16 = 50 MCUs,
    // exactly one strip of 16 rows. The 48 rows then give three strips.
    Coded whole = Encode(page, width, 0, height, 3, 3, (width + 15) / 16);
    const std::vector<Bytes> strips = Strips(whole.jpeg);
    ASSERT_EQ(strips.size(), 3u);
    JFIF j = Record(24, width, height, 16, 3, -1, whole.luma, whole.chroma);
    for (const Bytes& s : strips) ASSERT_EQ(OvrJFIFWrite(&j, s.data(), int(s.size()), 0), JTJMSG_Ok);
    // No data, just the last-strip flag: this call completes the stream.
    ASSERT_EQ(OvrJFIFWrite(&j, nullptr, 0, 1), JTJMSG_Ok);
    // The computed interval is written back over the -1 in the record.
    EXPECT_EQ(j.nDRI, 50);
    const std::vector<int> markers = Markers(j.pJFIF, j.nJFIFSize);
    // In order: SOI, APP0, comment, two DQT, SOF0, four DHT, DRI, SOS, then RST0 and RST1 between
    // the three strips, and EOI.
    EXPECT_EQ(markers, (std::vector<int>{0xD8, 0xE0, 0xFE, 0xDB, 0xDB, 0xC0, 0xC4, 0xC4, 0xC4, 0xC4, 0xDD, 0xDA, 0xD0,
                                         0xD1, 0xD9}));
    EXPECT_EQ(Decode(dir, j.pJFIF, size_t(j.nJFIFSize), "writer"),
              Decode(dir, whole.jpeg.data(), whole.jpeg.size(), "libjpeg"));
    OvrJFIFFree(&j);
    EXPECT_EQ(j.pJFIF, nullptr);
    EXPECT_EQ(j.nJFIFSize, 0);
}

/* The restart markers between strips count RST0 to RST7 and start again
 * at RST0: the marker after the eighth strip is RST7, after the ninth
 * RST0. Both ways in: the scanner's bare strips, and strips that come as
 * whole files. */
TEST(JfifStreams, RestartMarkersCountRoundPastEightStrips) {
    vexo_test::TempDir dir;
    const int width = 64;
    // Eight strips need seven markers and end at RST6, nine end at RST7, and ten are the first to
    // wrap to RST0. Seventeen need sixteen markers, two full rounds.
    for (const int count : {7, 8, 9, 10, 17}) {
        for (const bool files : {false, true}) {
            SCOPED_TRACE(testing::Message() << count << " strips" << (files ? " as files" : ""));
            const int height = 16 * count;
            const Bytes page = Page(width, height, 3);
            Coded whole = Encode(page, width, 0, height, 3, 3, width / 16);
            // For whole files the height, strip height, sampling and tables are left at zero or
            // null, so the writer has to take them from the files.
            JFIF j = Record(24, width, files ? 0 : height, files ? 0 : 16, files ? 0 : 3, -1, files ? nullptr : whole.luma,
                            files ? nullptr : whole.chroma);
            std::string stacked;  // the strips' pixels, each file decoded alone
            if (files) {
                for (int top = 0; top < height; top += 16) {
                    // Each part is coded without restarts as a file of its own. Its DC prediction
                    // starts afresh, just as it does after a restart marker, which is what lets
                    // the scans be joined.
                    Coded part = Encode(page, width, top, 16, 3, 3, 0);
                    ASSERT_EQ(OvrJFIFWrite(&j, part.jpeg.data(), int(part.jpeg.size()), 0), JTJMSG_Ok);
                    const std::string pnm = Decode(dir, part.jpeg.data(), part.jpeg.size(), "part");
                    // Raw samples end a PNM file, so the last 64 * 16 * 3 = 3072 bytes are the
                    // pixels, whatever the length of the text header.
                    stacked += pnm.substr(pnm.size() - size_t(width) * 16 * 3);
                }
            } else {
                const std::vector<Bytes> strips = Strips(whole.jpeg);
                ASSERT_EQ(strips.size(), size_t(count));
                for (const Bytes& strip : strips) ASSERT_EQ(OvrJFIFWrite(&j, strip.data(), int(strip.size()), 0), JTJMSG_Ok);
            }
            ASSERT_EQ(OvrJFIFWrite(&j, nullptr, 0, 1), JTJMSG_Ok);
            std::vector<int> restarts;
            for (int m : Markers(j.pJFIF, j.nJFIFSize))
                if (m >= 0xD0 && m <= 0xD7) restarts.push_back(m);
            std::vector<int> wanted;
            // There is one marker fewer than strips, as the last strip is followed by EOI. For k =
            // 8 the value is 0xD0 again.
            for (int k = 0; k + 1 < count; ++k) wanted.push_back(0xD0 + k % 8);
            EXPECT_EQ(restarts, wanted);
            const std::string pnm = Decode(dir, j.pJFIF, size_t(j.nJFIFSize), "writer");
            if (!files) {
                EXPECT_EQ(pnm, Decode(dir, whole.jpeg.data(), whole.jpeg.size(), "libjpeg"));
            } else {
                ASSERT_GE(pnm.size(), stacked.size());
                // Only the tails are compared, because the header names the full height and the
                // parts were decoded one by one.
                EXPECT_EQ(pnm.substr(pnm.size() - stacked.size()), stacked);
            }
            OvrJFIFFree(&j);
        }
    }
}

TEST(JfifStreams, GrayPageOfOneStripWithoutRestartMarkers) {
    vexo_test::TempDir dir;
    const Bytes page = Page(120, 40, 1);
    // No restart interval, so the whole scan comes back from Strips as a single piece.
    Coded whole = Encode(page, 120, 0, 40, 1, 0, 0);
    const std::vector<Bytes> strips = Strips(whole.jpeg);
    ASSERT_EQ(strips.size(), 1u);
    JFIF j = Record(8, 120, 40, 40, 0, 0, whole.luma, nullptr);
    /* The last strip may come with the header call. */
    ASSERT_EQ(OvrJFIFWrite(&j, strips[0].data(), int(strips[0].size()), 1), JTJMSG_Ok);
    // One table and two Huffman segments suffice for gray, and with an interval of 0 there is no
    // DRI segment.
    EXPECT_EQ(Markers(j.pJFIF, j.nJFIFSize), (std::vector<int>{0xD8, 0xE0, 0xFE, 0xDB, 0xC0, 0xC4, 0xC4, 0xDA, 0xD9}));
    EXPECT_EQ(Decode(dir, j.pJFIF, size_t(j.nJFIFSize), "writer"),
              Decode(dir, whole.jpeg.data(), whole.jpeg.size(), "libjpeg"));
    OvrJFIFFree(&j);
}

/* Files with no restart segment, and files whose segment names their
 * interval: an interval still to be computed (-1) is computed in both. */
TEST(JfifStreams, StripsSentAsWholeFilesBecomeOnePage) {
    // At 4:2:0 a strip of 256 x 16 pixels holds 16 MCUs, so an interval of 16 adds a DRI segment
    // to each file but no restart marker inside its scan.
    for (const int restart : {0, 16}) {
        SCOPED_TRACE(testing::Message() << "files with restart interval " << restart);
        vexo_test::TempDir dir;
        const int width = 256, height = 64, strip = 16;
        const Bytes page = Page(width, height, 3);
        JFIF j = Record(24, width, 0, 0, 0, -1, nullptr, nullptr);
        std::string stacked;
        for (int top = 0; top < height; top += strip) {
            Coded part = Encode(page, width, top, strip, 3, 3, restart);
            ASSERT_EQ(OvrJFIFWrite(&j, part.jpeg.data(), int(part.jpeg.size()), 0), JTJMSG_Ok);
            const std::string pnm = Decode(dir, part.jpeg.data(), part.jpeg.size(), "part");
            stacked += pnm.substr(pnm.size() - size_t(width) * strip * 3);
        }
        ASSERT_EQ(OvrJFIFWrite(&j, nullptr, 0, 1), JTJMSG_Ok);
        // The height was passed as 0 and has grown by 16 with each of the four files.
        EXPECT_EQ(j.nHeight, height);
        EXPECT_EQ(j.nDRI, width / 16);
        const std::string pnm = Decode(dir, j.pJFIF, size_t(j.nJFIFSize), "writer");
        ASSERT_GE(pnm.size(), stacked.size());
        EXPECT_EQ(pnm.substr(pnm.size() - stacked.size()), stacked);
        /* The writer's own opening replaced the file's: one APP0, one comment. */
        const std::vector<int> markers = Markers(j.pJFIF, j.nJFIFSize);
        EXPECT_EQ(std::count(markers.begin(), markers.end(), 0xE0), 1);
        EXPECT_EQ(std::count(markers.begin(), markers.end(), 0xFE), 1);
        EXPECT_EQ(std::count(markers.begin(), markers.end(), 0xDD), 1);
        OvrJFIFFree(&j);
    }
}

TEST(JfifStreams, BiLevelPageGetsAJbigHeader) {
    const uint8_t strip[4] = {0x12, 0x34, 0x56, 0x78};
    JFIF j = Record(1, 1728, 2200, 0, 0, 0, nullptr, nullptr);
    ASSERT_EQ(OvrJFIFWrite(&j, strip, 4, 0), JTJMSG_Ok);
    ASSERT_EQ(OvrJFIFWrite(&j, strip, 4, 1), JTJMSG_Ok);
    // Width 1728 is 0x06C0 and height 2200 is 0x0898, both as four big-endian bytes. The two
    // strips follow the 20-byte header back to back, with no marker between them and none at the
    // end.
    const Bytes wanted = {0, 0, 1, 0, 0, 0, 0x06, 0xC0, 0, 0, 0x08, 0x98, 0, 0, 0, 0x80, 16, 0, 0, 0x40,
                          0x12, 0x34, 0x56, 0x78, 0x12, 0x34, 0x56, 0x78};
    EXPECT_EQ(Bytes(j.pJFIF, j.pJFIF + j.nJFIFSize), wanted);
    OvrJFIFFree(&j);
}

TEST(JfifStreams, CallingErrorsAndIntervals) {
    uint8_t table[64];
    std::memset(table, 8, sizeof table);
    JFIF j = Record(24, 800, 32, 16, 3, -1, table, table);
    // Completing a page before any strip was sent is refused.
    EXPECT_EQ(OvrJFIFWrite(&j, nullptr, 0, 1), JTJMSG_WrongCallingSequence);
    EXPECT_EQ(OvrJFIFWrite(nullptr, table, 4, 0), JTJMSG_WrongArg);
    // The DRI segment holds the interval in two bytes, so 70000 does not fit. The refused call
    // leaves the record usable for the steps below.
    j.nDRI = 70000;
    EXPECT_EQ(OvrJFIFWrite(&j, table, 4, 0), JTJMSG_InvalidMCUCount);
    /* A strip height that is not a multiple of the MCU height: with a given
     * interval the stream is still completed, and the failure reported. */
    j.nDRI = 40;
    j.nHeightStrip = 12;
    ASSERT_EQ(OvrJFIFWrite(&j, table, 8, 0), JTJMSG_Ok);
    EXPECT_EQ(OvrJFIFWrite(&j, nullptr, 0, 1), JTJMSG_WrongArg);
    EXPECT_EQ(j.pJFIF[0], 0xFF);
    EXPECT_EQ(j.pJFIF[1], 0xD8);
    OvrJFIFFree(&j);

    // The expected intervals show the MCU sizes per sampling: 3 is 16 x 16, 1 is 16 wide and 8
    // high (801 / 16 rounded up is 51), 2 is 8 wide and 16 high (800 / 8 = 100), and gray is 8 x 8
    // (17 / 8 rounded up is 3). The last case shows that a count too large for the segment is
    // still reported through dri.
    struct Case {
        int sampling, bits, width, strip, result, dri;
    } cases[] = {
        {3, 24, 800, 16, JTJMSG_Ok, 50},   {1, 24, 801, 8, JTJMSG_Ok, 51},    {2, 24, 800, 16, JTJMSG_Ok, 100},
        {0, 8, 17, 8, JTJMSG_Ok, 3},       {3, 24, 800, 8, JTJMSG_WrongArg, 0}, {0, 1, 800, 8, JTJMSG_NotSupport, 0},
        {5, 24, 800, 16, JTJMSG_WrongArg, 0}, {0, 8, 65536 * 8, 8, JTJMSG_InvalidMCUCount, 65536},
    };
    for (const Case& c : cases) {
        // A value no case expects, so that a result of 0 proves the call wrote to dri even when it
        // failed.
        int dri = -7;
        EXPECT_EQ(OvrJFIFGetDRI(c.sampling, c.bits, c.width, c.strip, &dri), c.result) << c.sampling << " " << c.width;
        EXPECT_EQ(dri, c.dri) << c.sampling << " " << c.width;
    }
}

TEST(JfifStreamsQuantTables, MatchAnIndependentTranscription) {
    // The expected tables are in rows of eight, in natural order. The q0 pair is for quality 0,
    // the s1 pair for level 1.
    const uint8_t q0Luma[64] = {4,  4,  4,  4,  4,  7,  9,  11, 4,  4,  4,  4,  5,  10, 10, 10, 4,  4,  4,  4,  7,  10,
                                12, 10, 4,  4,  4,  5,  9,  15, 14, 11, 4,  4,  6,  10, 12, 19, 18, 13, 4,  6,  10, 11,
                                14, 18, 19, 16, 9,  11, 13, 15, 18, 21, 21, 17, 12, 16, 16, 17, 19, 17, 18, 17};
    const uint8_t q0Chroma[64] = {4,  4,  4,  8,  17, 17, 17, 17, 4,  4,  5,  11, 17, 17, 17, 17, 4,  5,  10, 17, 17, 17,
                                  17, 17, 8,  11, 17, 17, 17, 17, 17, 17, 17, 17, 17, 17, 17, 17, 17, 17, 17, 17, 17, 17,
                                  17, 17, 17, 17, 17, 17, 17, 17, 17, 17, 17, 17, 17, 17, 17, 17, 17, 17, 17, 17};
    const uint8_t s1Luma[64] = {4,  4,  4,  4,  5,  8,  10, 12, 4,  4,  4,  4,  5,  12, 12, 11, 4,  4,  4,  5,  8,  12,
                                14, 11, 4,  4,  5,  6,  10, 17, 16, 13, 4,  5,  8,  11, 14, 22, 21, 16, 5,  7,  11, 13,
                                16, 21, 23, 18, 10, 13, 16, 17, 21, 24, 24, 20, 15, 18, 19, 20, 22, 20, 21, 20};
    const uint8_t s1Chroma[64] = {4,  4,  5,  10, 20, 20, 20, 20, 4,  4,  5,  13, 20, 20, 20, 20, 5,  5,  11, 20, 20, 20,
                                  20, 20, 10, 13, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20,
                                  20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20};
    uint8_t luma[64], chroma[64];
    ASSERT_EQ(OvrJFIFGetQuantTbQuality(0, 0, 1, luma, chroma), JTJMSG_Ok);
    EXPECT_EQ(0, std::memcmp(luma, q0Luma, 64));
    EXPECT_EQ(0, std::memcmp(chroma, q0Chroma, 64));
    ASSERT_EQ(OvrJFIFGetQuantTb(1, 1, 1, 100, 100, luma, chroma), JTJMSG_Ok);
    EXPECT_EQ(0, std::memcmp(luma, s1Luma, 64));
    EXPECT_EQ(0, std::memcmp(chroma, s1Chroma, 64));
    /* A size of 0 counts as 1; a small document as 40 000 blocks. */
    ASSERT_EQ(OvrJFIFGetQuantTb(0, 1, 1, 8, 8, luma, chroma), JTJMSG_Ok);
    EXPECT_EQ(0, std::memcmp(luma, s1Luma, 64));
    // Quality ends at 100. The next two calls are refused for a second argument of 2 and a third
    // argument of 4.
    EXPECT_EQ(OvrJFIFGetQuantTbQuality(101, 0, 3, luma, chroma), JTJMSG_WrongArg);
    EXPECT_EQ(OvrJFIFGetQuantTb(6, 2, 0, 100, 100, luma, chroma), JTJMSG_WrongArg);
    EXPECT_EQ(OvrJFIFGetQuantTb(6, 3, 4, 100, 100, luma, chroma), JTJMSG_WrongArg);
    // 15 is the highest level accepted, as the next call shows.
    EXPECT_EQ(OvrJFIFGetQuantTbImva(16, luma, chroma), JTJMSG_WrongArg);
    ASSERT_EQ(OvrJFIFGetQuantTbImva(15, luma, chroma), JTJMSG_Ok);
    // A quantisation step of 0 would be a division by zero, so 1 is the least valid entry.
    for (uint8_t v : luma) EXPECT_GE(v, 1);
}
