/* Streams of the own encoder against libjpeg-turbo, djpeg and exiftool:
 * pixels, header fields, strips, restart intervals, EXIF and growth. */
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>
#include <turbojpeg.h>

#include "EncoderTestSupport.h"
#include "JPG/JPG.h"
#include "JPG/JPGEncoder.h"
#include "JPG/JPGJfif.h"
#include "TempDir.h"

using namespace imva;
using encoder_test::Encode;
using encoder_test::HeaderSegments;
using encoder_test::Page;
using encoder_test::TurboDecode;

namespace {

// Gives the first segment with the marker, or null. The pointer leads into the caller's vector,
// which must outlive it.
const encoder_test::Segment* Find(const std::vector<encoder_test::Segment>& segments, uint8_t marker) {
    for (const auto& s : segments)
        if (s.marker == marker) return &s;
    return nullptr;
}

std::vector<uint8_t> Markers(const std::vector<encoder_test::Segment>& segments) {
    std::vector<uint8_t> m;
    for (const auto& s : segments) m.push_back(s.marker);
    return m;
}

// Both pages are weighted as RGB, so callers pass them in that order; gray pages are compared as
// they are.
double LumaPsnr(const cv::Mat& a, const cv::Mat& b) {
    if (a.channels() == 1) return encoder_test::Psnr(a, b);
    cv::Mat ya, yb;
    cv::cvtColor(a, ya, cv::COLOR_RGB2GRAY);
    cv::cvtColor(b, yb, cv::COLOR_RGB2GRAY);
    return encoder_test::Psnr(ya, yb);
}

/* Stream with an APP1 segment inserted after the APP0 or APP14. */
std::vector<uint8_t> WithExif(const std::vector<uint8_t>& stream, const EXIFImageInfo& exif) {
    const auto segments = HeaderSegments(stream);
    // Index 0 is SOI and index 1 the APP0 or APP14. The 4 covers two marker bytes and two length
    // bytes: a JFIF segment at offset 2 with a body of 14 bytes ends at 2 + 4 + 14 = 20, where the
    // new segment goes in.
    const size_t at = segments[1].offset + 4 + segments[1].body.size();
    // The buffer has the largest size an EXIF segment can take; only the first size bytes of it
    // are used.
    std::vector<uint8_t> app1(kJpgMaxEXIFAPP1Size);
    uint32_t size = 0;
    EXPECT_EQ(jpgWriteEXIFAPP1(&exif, app1.data(), &size), 1);
    std::vector<uint8_t> out(stream.begin(), stream.begin() + long(at));
    out.insert(out.end(), app1.begin(), app1.begin() + size);
    out.insert(out.end(), stream.begin() + long(at), stream.end());
    return out;
}

}  // namespace

TEST(EncoderRoundTrip, GrayAndEverySamplingDecodeCloseToTheSource) {
    /* Subsampled chroma takes the top-left pixel of each group, so colour
     * edges bound the RGB figure; the luma figure measures the coding. */
    struct Case {
        const char* name;
        int channels;
        long sampling;
        long quality;
        double minLuma, minRgb;
    } cases[] = {
        {"gray", 1, 0, 85, 42, 42},        {"gray q50", 1, 0, 50, 27, 27},     {"4:4:4", 3, 0, 85, 42, 37},
        {"4:4:0", 3, 16, 85, 41, 29},      {"4:2:2", 3, 32, 85, 41, 29},       {"4:2:0", 3, 48, 85, 41, 27},
        {"4:2:0 q100", 3, 48, 100, 42, 27}, {"gray q0", 1, 0, 0, 15, 15},
    };
    /* Odd sizes: partial MCUs on the right and at the bottom. */
    for (const cv::Size size : {cv::Size(203, 157), cv::Size(17, 33), cv::Size(1, 1)}) {
        // The two small pages have too few pixels for steady figures: their luma bound is 5 dB
        // lower (41 becomes 36 for 4:2:0) and RGB is not measured. 203 x 157 is 12 MCUs and 11
        // columns by 9 MCUs and 13 lines at 4:2:0.
        const bool main = size.width == 203;
        for (const auto& c : cases) {
            const cv::Mat src = Page(size.width, size.height, c.channels, 3);
            // Colour goes in as sequence 1, so that the samples are transformed to luma and
            // chroma; sequence 0 on three bytes would store them as they are.
            const auto enc = Encode(src, c.sampling, c.quality, c.channels == 1 ? 0 : 1);
            ASSERT_EQ(enc.rc, 1) << c.name;
            cv::Mat out;
            std::string error;
            ASSERT_TRUE(TurboDecode(enc.stream, c.channels == 1 ? TJPF_GRAY : TJPF_RGB, &out, &error))
                << c.name << ": " << error;
            ASSERT_EQ(out.size(), src.size());
            EXPECT_GT(LumaPsnr(src, out), main ? c.minLuma : c.minLuma - 5) << c.name << " " << size;
            if (main) {
                EXPECT_GT(encoder_test::Psnr(src, out), c.minRgb) << c.name;
            }
        }
    }
}

TEST(EncoderRoundTrip, EveryChannelSequence) {
    const cv::Mat rgb = Page(70, 50, 3, 9);
    for (int bytes : {3, 4}) {
        for (int seq = 0; seq <= 5; ++seq) {
            if (bytes == 3 && seq == 5) continue; /* refused, see below */
            // All layouts come from one RGB page and all streams are decoded to RGB, so a channel
            // read from the wrong byte shows as a low PSNR.
            const cv::Mat in = encoder_test::ToLayout(rgb, seq, bytes);
            const auto enc = Encode(in, 0, 85, seq);
            ASSERT_EQ(enc.rc, 1) << bytes << "/" << seq;
            cv::Mat out;
            std::string error;
            ASSERT_TRUE(TurboDecode(enc.stream, TJPF_RGB, &out, &error)) << error;
            EXPECT_GT(encoder_test::Psnr(rgb, out), 34) << bytes << "/" << seq;
            /* Three bytes in sequence 0 are stored untransformed and say so. */
            const bool adobe = bytes == 3 && seq == 0;
            const auto segments = HeaderSegments(enc.stream);
            // The segment after SOI tells a decoder the colour model: APP14 (0xEE) for plain RGB,
            // APP0 (0xE0) for the JFIF model. Both in one stream would contradict each other,
            // hence the check that the other is absent. Four bytes in sequence 0 are transformed
            // and get APP0.
            EXPECT_EQ(segments[1].marker, adobe ? 0xEE : 0xE0) << bytes << "/" << seq;
            EXPECT_EQ(Find(segments, adobe ? 0xE0 : 0xEE), nullptr);
        }
    }
    /* An XRGB code on 3-byte pixels would read a byte past each pixel. */
    const cv::Mat in = encoder_test::ToLayout(rgb, 0, 3);
    EXPECT_EQ(Encode(in, 0, 85, 5).rc, JPGMsg_NotSupport);
}

TEST(EncoderRoundTrip, UntransformedStreamKeepsComponentsAsRgb) {
    const cv::Mat rgb = Page(64, 64, 3, 4);
    const auto enc = Encode(rgb, 0, 85, 0);
    const auto segments = HeaderSegments(enc.stream);
    ASSERT_EQ(segments[1].marker, 0xEE);
    // The last of the twelve bytes is Adobe's transform flag; 0 says that three components are
    // RGB.
    EXPECT_EQ(segments[1].body, (std::vector<uint8_t>{'A', 'd', 'o', 'b', 'e', 0, 0, 0, 0, 0, 0, 0}));
    tjhandle h = tjInitDecompress();
    int w, hh, sub, cs;
    ASSERT_EQ(tjDecompressHeader3(h, enc.stream.data(), enc.stream.size(), &w, &hh, &sub, &cs), 0);
    // The colour space is read from the header alone, before any pixel is decoded.
    EXPECT_EQ(cs, TJCS_RGB);
    tjDestroy(h);
}

TEST(EncoderHeader, FieldsForGrayAndEverySampling) {
    struct Case {
        const char* name;
        int channels;
        long sampling;
        std::vector<uint8_t> sofComponents, sosComponents;
    } cases[] = {
        {"gray", 1, 48, {1, 0x11, 0}, {1, 0x00}},
        {"0", 3, 0, {1, 0x11, 0, 2, 0x11, 1, 3, 0x11, 1}, {1, 0x00, 2, 0x11, 3, 0x11}},
        {"16", 3, 16, {1, 0x12, 0, 2, 0x11, 1, 3, 0x11, 1}, {1, 0x00, 2, 0x11, 3, 0x11}},
        {"32", 3, 32, {1, 0x21, 0, 2, 0x11, 1, 3, 0x11, 1}, {1, 0x00, 2, 0x11, 3, 0x11}},
        {"48", 3, 48, {1, 0x22, 0, 2, 0x11, 1, 3, 0x11, 1}, {1, 0x00, 2, 0x11, 3, 0x11}},
    };
    // In a factor byte the high half is horizontal and the low half vertical: sampling 16 gives
    // 0x12, luma doubled downwards, and 32 gives 0x21, doubled across. The gray case asks for 48
    // and must still get 0x11, as one component has nothing to subsample.
    for (const auto& c : cases) {
        const cv::Mat src = Page(300, 200, c.channels, 2);
        const auto enc = Encode(src, c.sampling, 70, 1, 600, 0x12345);
        ASSERT_EQ(enc.rc, 1) << c.name;
        const auto segments = HeaderSegments(enc.stream);
        // Gray needs one quantisation table and two Huffman tables (DC and AC); colour has two and
        // four.
        const std::vector<uint8_t> order =
            c.channels == 1 ? std::vector<uint8_t>{0xD8, 0xE0, 0xFE, 0xDB, 0xC0, 0xC4, 0xC4, 0xDA}
                            : std::vector<uint8_t>{0xD8, 0xE0, 0xFE, 0xDB, 0xDB, 0xC0, 0xC4, 0xC4, 0xC4, 0xC4, 0xDA};
        EXPECT_EQ(Markers(segments), order) << c.name;

        // Densities are 16-bit and big-endian: 600 is 0x0258, and 0x12345 keeps only its low 16
        // bits, 0x2345.
        EXPECT_EQ(segments[1].body, (std::vector<uint8_t>{'J', 'F', 'I', 'F', 0, 1, 0, 1, 0x02, 0x58, 0x23, 0x45, 0, 0}));
        const auto* com = Find(segments, 0xFE);
        // The comment text that exiftool reads back in EncoderTools has 57 characters, so no
        // terminating zero is stored.
        EXPECT_EQ(com->body.size(), 57u);

        const auto* sof = Find(segments, 0xC0);
        // 8 bits per sample, then height before width: 200 is 0, 200 and 300 is 1, 44 (256 + 44).
        std::vector<uint8_t> sofExpected = {8, 0, 200, 1, 44, uint8_t(c.channels)};
        sofExpected.insert(sofExpected.end(), c.sofComponents.begin(), c.sofComponents.end());
        EXPECT_EQ(sof->body, sofExpected) << c.name;

        const auto* sos = Find(segments, 0xDA);
        std::vector<uint8_t> sosExpected = {uint8_t(c.channels)};
        sosExpected.insert(sosExpected.end(), c.sosComponents.begin(), c.sosComponents.end());
        // A baseline scan covers coefficients 0 to 63 in one pass, with no successive
        // approximation.
        sosExpected.insert(sosExpected.end(), {0, 63, 0});
        EXPECT_EQ(sos->body, sosExpected) << c.name;

        JPGQuantTb lum{}, chrom{};
        JPGQuantTb* tables[2] = {&lum, &chrom};
        jpgInitBaselineDCTQuantTb(tables, 70);
        int slot = 0;
        for (const auto& s : segments) {
            if (s.marker != 0xDB) continue;
            // One byte for precision and table number, then 64 divisors of one byte.
            ASSERT_EQ(s.body.size(), 65u);
            EXPECT_EQ(s.body[0], slot);
            // The stream holds the table in zigzag order while byValue is in the order of the
            // block, so pZz2Org turns position k of the stream into the table's index.
            for (int k = 0; k < 64; ++k) EXPECT_EQ(s.body[1 + k], tables[slot]->byValue[pZz2Org[k]]) << k;
            ++slot;
        }
        EXPECT_EQ(Find(segments, 0xDD), nullptr) << "one segment, no restart interval";
    }
}

TEST(EncoderStrips, SixteenLineStripsGiveTheWholeImageStream) {
    for (int channels : {1, 3}) {
        const cv::Mat src = Page(90, 100, channels, 6);
        const long sampling = 48;
        const auto whole = Encode(src, sampling, 85, 1);
        ASSERT_EQ(whole.rc, 1);

        encoder_test::Record rec;
        ASSERT_EQ(jpgEncoderSetUp(&rec.info, 1, sampling, 85, channels * 8, 1, 90, 100, 300, 300), 1);
        // 20 lines are no whole number of MCU rows, either of 16 lines for colour or of 8 for
        // gray, and they do not reach the bottom. The strip must be refused before anything is
        // coded, which the position of 0 shows.
        EXPECT_EQ(jpgEncoderWriteLines(&rec.info, src.data, 0, 20, long(src.step)), JPGMsg_WrongArg)
            << "a strip ending inside an MCU row";
        EXPECT_EQ(rec.info.pECSFirst->ulPos, 0u);
        for (long y = 0; y < 100; y += 16) {
            // Six strips of 16 lines and one of 4 (100 - 96). The short one is accepted because it
            // ends the page.
            const long lines = std::min(16L, 100 - y);
            ASSERT_EQ(jpgEncoderWriteLines(&rec.info, src.ptr(int(y)), y, lines, long(src.step)), 1) << y;
            const uint32_t pos = rec.info.pECSFirst->ulPos;
            // A call with no lines must leave the position alone. Its start line has to stay
            // inside the page: after the last strip 96 + 4 = 100 would be past it, so 96 is passed
            // again.
            ASSERT_EQ(jpgEncoderWriteLines(&rec.info, src.ptr(int(y)), y + lines < 100 ? y + lines : y, 0,
                                           long(src.step)),
                      1);
            EXPECT_EQ(rec.info.pECSFirst->ulPos, pos) << "no lines, nothing coded";
        }
        EXPECT_EQ(rec.info.nDRI, 0);
        ASSERT_EQ(jpgWriteJFIFInfo(&rec.info), 1);
        const std::vector<uint8_t> strips(rec.info.pJFIF, rec.info.pJFIF + rec.info.nJFIFSize);
        // Header and data are compared, so strips may leave no trace such as a restart interval.
        EXPECT_EQ(strips, whole.stream) << channels;
    }
}

TEST(EncoderStrips, ArgumentsAndSequence) {
    const cv::Mat src = Page(40, 40, 1, 1);
    encoder_test::Record rec;
    // The lines come before any set-up, which is an error of order and not of argument.
    EXPECT_EQ(jpgEncoderWriteLines(&rec.info, src.data, 0, 40, 40), JPGMsg_WrongSequence);
    struct Setup {
        long sampling, quality, bits, seq, width, height;
        int rc;
    } setups[] = {
        {8, 85, 24, 1, 40, 40, JPGMsg_WrongArg},    {0, 101, 24, 1, 40, 40, JPGMsg_WrongArg},
        {0, -1, 24, 1, 40, 40, JPGMsg_WrongArg},    {0, 85, 16, 1, 40, 40, JPGMsg_NotSupport},
        {0, 85, 24, 6, 40, 40, JPGMsg_NotSupport},  {0, 85, 24, 1, 65536, 40, JPGMsg_NotSupport},
        {0, 85, 24, 1, 0, 40, JPGMsg_WrongArg},     {0, 85, 24, 1, 40, 0, JPGMsg_WrongArg},
        {0, 85, 24, 5, 40, 40, JPGMsg_NotSupport},  {0, 85, 32, 5, 40, 40, 1},
    };
    // One record serves for all set-ups, so a refused one must leave it fit for the next.
    for (const auto& s : setups)
        EXPECT_EQ(jpgEncoderSetUp(&rec.info, 0, s.sampling, s.quality, s.bits, s.seq, s.width, s.height, 1, 1), s.rc)
            << s.sampling << " " << s.quality << " " << s.bits << " " << s.seq << " " << s.width << "x" << s.height;
    ASSERT_EQ(jpgEncoderSetUp(&rec.info, 0, 0, 85, 8, 0, 40, 40, 1, 1), 1);
    EXPECT_EQ(jpgEncoderWriteLines(&rec.info, nullptr, 0, 40, 40), JPGMsg_WrongArg);
    EXPECT_EQ(jpgEncoderWriteLines(&rec.info, src.data, 40, 8, 40), JPGMsg_WrongArg);
    EXPECT_EQ(jpgEncoderWriteLines(&rec.info, src.data, -1, 8, 40), JPGMsg_WrongArg);
    EXPECT_EQ(jpgEncoderWriteLines(&rec.info, src.data, 0, -8, 40), JPGMsg_WrongArg);
    EXPECT_EQ(jpgEncoderWriteLines(&rec.info, src.data, 0, 40, 39), JPGMsg_WrongArg);
    /* Gray MCU rows are 8 lines: 8-line strips are whole rows. */
    EXPECT_EQ(jpgEncoderWriteLines(&rec.info, src.data, 0, 8, 40), 1);
    EXPECT_EQ(jpgEncoderWriteLines(&rec.info, src.ptr(8), 8, 100, 40), 1);
    // The closed size counts a partly filled last byte, as in the restart test, where it is set by
    // hand.
    EXPECT_EQ(rec.info.pECSFirst->ulSize, rec.info.pECSFirst->ulPos + (rec.info.pECSFirst->nBitPos > 0))
        << "the last strip closes the segment";
}

TEST(EncoderStrips, RowWiderThanTheGrowthStepGrowsAheadOfIt) {
    /* One MCU row of 65500 noisy pixels (the widest TurboJPEG reads) at quality 100 codes to several MiB,
     * beyond the 2 MiB first block and the 1 MiB step. */
    cv::Mat noise(16, 65500, CV_8UC3);
    // The upper bound of randu is exclusive, so the samples cover 0..255.
    cv::randu(noise, cv::Scalar::all(0), cv::Scalar::all(256));
    const auto enc = Encode(noise, 0, 100, 1);
    ASSERT_EQ(enc.rc, 1);
    // The raw page is 65500 x 16 x 3 = 3144000 bytes and the bound is 3145728, so the noise has to
    // code to more than its own size.
    EXPECT_GT(enc.stream.size(), size_t(3) << 20);
    cv::Mat out;
    std::string error;
    ASSERT_TRUE(TurboDecode(enc.stream, TJPF_RGB, &out, &error)) << error;
    EXPECT_GT(encoder_test::Psnr(noise, out), 28);
}

TEST(EncoderRestart, SegmentsPerMcuRowDecodeLikeOneSegment) {
    /* 80 x 80 gray, one segment per MCU row: ten segments, RST0..RST7 and RST0 between them. */
    const cv::Mat src = Page(80, 80, 1, 8);
    encoder_test::Record rec;
    ASSERT_EQ(jpgEncoderSetUp(&rec.info, 0, 0, 85, 8, 0, 80, 80, 300, 300), 1);
    JFIFINFO& info = rec.info;
    const uint32_t pos[4] = {0, 0, 0, 0};
    JPGColourRows unused{};
    // Set-up leaves one segment; the others are chained behind it by hand, and jpgWriteJFIFInfo
    // then writes the chain with restart markers between.
    JPGECS* seg = info.pECSFirst;
    for (int row = 0; row < 10; ++row) {
        if (row > 0) {
            // The count in info goes up through the pointer, but the link through pNext is left to
            // the caller.
            JPGECS* next = jpgAllocateFirstECS(&info.nECSCount, 1 << 16, 1 << 16);
            ASSERT_NE(next, nullptr);
            seg->pNext = next;
            seg = next;
        }
        seg->lBlock[0][256] = 1;
        for (int x = 0; x < 80; x += 8) {
            // Sampling fills lBlock and coding consumes it, so the two calls alternate for each
            // MCU. A JPEG decoder restarts its DC prediction at a restart marker, which is why the
            // coder takes the predictor of the current segment and not one for the whole page.
            jpgSampling_C1(0, src.ptr(row * 8) + x, seg->lBlock, 1, pos, long(src.step), 1, 8, 8, unused, unused,
                           unused, 12, info.byHUpsample, info.byVUpsample);
            jpgEncodeMCU(seg, seg->ulPos, seg->nBitPos, &info, seg->lBlock, seg->lDCPred);
        }
        // Closes the segment by hand: full bytes, plus one for the bits left over.
        seg->ulSize = seg->ulPos + (seg->nBitPos > 0);
    }
    // The interval counts MCUs and must match the rows coded above: 80 / 8 = 10.
    info.nDRI = 10;
    ASSERT_EQ(jpgWriteJFIFInfo(&info), 1);
    const std::vector<uint8_t> stream(info.pJFIF, info.pJFIF + info.nJFIFSize);
    const auto segments = HeaderSegments(stream);
    const auto* dri = Find(segments, 0xDD);
    ASSERT_NE(dri, nullptr);
    EXPECT_EQ(dri->body, (std::vector<uint8_t>{0, 10}));
    std::vector<uint8_t> restarts;
    // In coded data a 0xFF byte is followed by a stuffed 0x00, so any other follower is a marker:
    // nine restarts between ten segments, numbered modulo 8, then EOI (0xD9).
    for (size_t i = encoder_test::DataOffset(stream); i + 1 < stream.size(); ++i)
        if (stream[i] == 0xFF && stream[i + 1] != 0x00) restarts.push_back(stream[i + 1]);
    EXPECT_EQ(restarts, (std::vector<uint8_t>{0xD0, 0xD1, 0xD2, 0xD3, 0xD4, 0xD5, 0xD6, 0xD7, 0xD0, 0xD9}));

    cv::Mat withRestarts, plain;
    std::string error;
    ASSERT_TRUE(TurboDecode(stream, TJPF_GRAY, &withRestarts, &error)) << error;
    ASSERT_TRUE(TurboDecode(Encode(src, 0, 85, 0).stream, TJPF_GRAY, &plain, &error)) << error;
    // Restarts change only how the coefficients are coded, so the pixels must be equal and not
    // merely close.
    EXPECT_EQ(cv::norm(withRestarts, plain, cv::NORM_INF), 0);
}

TEST(EncoderTools, DjpegAndExiftoolReadTheStream) {
    const cv::Mat src = Page(160, 120, 3, 12);
    const auto enc = Encode(src, 48, 85, 3 /* BGR */, 200, 300);
    ASSERT_EQ(enc.rc, 1);
    EXIFImageInfo exif{};
    std::strcpy(exif.Software, "Imvara scan station");
    // Only 255 of the 256 characters may come back below, as the writer keeps room for a
    // terminating zero.
    std::memset(exif.Artist, 'a', sizeof exif.Artist); /* 256 characters, no terminating zero */
    const auto stream = WithExif(enc.stream, exif);

    cv::Mat out;
    std::string error;
    ASSERT_TRUE(TurboDecode(stream, TJPF_BGR, &out, &error)) << error;

    vexo_test::TempDir dir;
    const std::string file = dir.file("page.jpg");
    vexo_test::WriteFile(file, std::string(stream.begin(), stream.end()));
    int status = -1;
    // Errors are joined to the output, so an empty text means that djpeg had nothing to complain
    // of.
    const std::string djpeg =
        vexo_test::RunCommand("djpeg -outfile " + dir.file("page.ppm") + " " + file + " 2>&1", &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(djpeg, "");
    EXPECT_TRUE(vexo_test::FileExists(dir.file("page.ppm")));

    // Three times -s prints bare values, one per line in the order asked for. A warning would add
    // a line and break the comparison.
    const std::string tags = vexo_test::RunCommand(
        "exiftool -s -s -s -JFIF:ResolutionUnit -JFIF:XResolution -JFIF:YResolution -EXIF:Software -EXIF:Artist "
        "-Comment -Warning " + file + " 2>&1",
        &status);
    EXPECT_EQ(status, 0);
    const std::string expected = "inches\n200\n300\nImvara scan station\n" + std::string(255, 'a') +
                                 "\nCreated by the Imvara image library baseline JPEG encoder\n";
    EXPECT_EQ(tags, expected);
}
