/* Whole-image front: the quality byte, argument checks, strip decoding
 * through image ids, output formats, stream information, EXIF texts, and
 * the own streams against TurboJPEG and djpeg; damaged streams. */
#include <malloc.h>
#include <omp.h>
#include <turbojpeg.h>

#include <cstring>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "DecoderSupport.h"
#include "FrontSupport.h"
#include "ReferenceDecoder.h"
#include "core/ImvaMemory.h"
#include "JPG/JPGImageIds.h"
#include "JPG/JPG.h"
#include "JPG/JPGStripCoder.h"
#include "JPG/JPGStripStream.h"

using namespace imva;
using fronttest::Bytes;
using fronttest::DecodeFront;
using fronttest::EncodeFront;

namespace {

class Front : public fronttest::CleanIds {};

// The expected stream, made one layer below the front: the encoder keeps it under an id and
// reports the size, then the second call copies it out into a buffer of that size.
Bytes StripCoderStream(const cv::Mat& image, long sampling, long quality) {
    int id = 0;
    uint64_t size = 0;
    EXPECT_EQ(ImvaJPGJpegEncoderImage(&id, image.data, 0, sampling, quality, long(image.elemSize()) * 8, 1,
                                      image.cols, image.rows, long(image.step), 300, 300, &size),
              JPGMsg_Ok);
    Bytes out(size);
    EXPECT_EQ(ImvaJPGReadJFIF(&id, out.data(), size), JPGMsg_Ok);
    return out;
}

/* Horizontal and vertical factor byte of the first SOF component. */
int LumaFactors(const Bytes& jpeg) {
    // From the marker: 2 bytes of marker, 2 of length, 6 of precision, height, width and component
    // count, and 1 of component number, so the factors are at offset 11.
    for (const auto& m : fronttest::HeaderMarkers(jpeg))
        if (m.second == 0xC0) return jpeg[m.first + 2 + 2 + 6 + 1];
    return -1;
}

TEST_F(Front, QualityByteSelectsSamplingAndQuality) {
    const cv::Mat image = jpgtest::MakePhotoLike(61, 45, true, 1);
    struct Case {
        long byte, sampling, quality;
        int factors;
    } const cases[] = {
        {0x1F, 0, 98, 0x11}, {0x0F, 32, 98, 0x21}, {0x35, 48, 46, 0x22}, {0x00, 32, 20, 0x21},
        {0x27, 16, 56, 0x12}, {0x9F, 0, 98, 0x11}, /* bits above 6 ignored */
    };
    for (const Case& c : cases) {
        // Bits 4 and 5 choose the sampling: 0 gives 32, 1 gives 0, 2 gives 16 and 3 gives 48. The
        // low four bits choose the quality: 0, 5, 7 and 15 give 20, 46, 56 and 98. So 0x35 is
        // sampling 48 at quality 46.
        const fronttest::Encoded e = EncodeFront(image, c.byte);
        ASSERT_EQ(e.result, 0) << std::hex << c.byte;
        EXPECT_EQ(e.status, 0);
        EXPECT_EQ(e.stream, StripCoderStream(image, c.sampling, c.quality)) << std::hex << c.byte;
        EXPECT_EQ(LumaFactors(e.stream), c.factors) << std::hex << c.byte;
    }
    // Both have bit 6 set, which is refused, whereas bit 7 in 0x9F above is ignored.
    for (long rejected : {0x45L, 0x7FL}) {
        const fronttest::Encoded e = EncodeFront(image, rejected);
        EXPECT_EQ(e.result, -4003) << std::hex << rejected;
        EXPECT_EQ(e.status, -1007);
        EXPECT_TRUE(e.stream.empty());
    }
}

TEST_F(Front, EncoderArgumentChecks) {
    // Four channels make lines of 4000 bytes, enough for the longest line that the cases of width
    // 1000 claim.
    const cv::Mat image(10, 1000, CV_8UC4, cv::Scalar::all(90));
    struct Case {
        const char* name;
        bool withImage;
        long bits, seq, width, height, bytesPerLine;
        long result, status;
    } const cases[] = {
        {"line of 2999 bytes", true, 24, 1, 1000, 10, 2999, -4003, -1007},
        {"line of 3000 bytes", true, 24, 1, 1000, 10, 3000, 0, 0},
        {"sequence 6", true, 24, 6, 1000, 10, 3000, -4002, -1006},
        {"sequence -1", true, 24, -1, 1000, 10, 3000, -4002, -1006},
        {"16 bits", true, 16, 1, 1000, 10, 4000, -4002, -1006},
        {"width 0", true, 24, 1, 0, 10, 3000, -4003, -1007},
        {"height 0", true, 24, 1, 1000, 0, 3000, -4003, -1007},
        {"no image", false, 24, 1, 1000, 10, 3000, -4003, -1013},
        {"width 70000", true, 8, 0, 70000, 1, 70000, -4002, -1007},
    };
    // The width of 70000 must be refused for its size, so the line behind it really exists.
    std::vector<uint8_t> wide(70000, 1);
    for (const Case& c : cases) {
        uint8_t* out = nullptr;
        // 77 and 55 are marks that show whether the call wrote to size and status or left them
        // alone.
        unsigned long size = 77;
        long status = 55;
        const uint8_t* src = c.width > 1000 ? wide.data() : image.data;
        EXPECT_EQ(jpgEncoder(c.withImage ? src : nullptr, &out, 0, 0x1A, c.bits, c.seq, c.width, c.height,
                             c.bytesPerLine, 300, 300, &size, &status),
                  c.result)
            << c.name;
        EXPECT_EQ(status, c.status) << c.name;
        // A block is handed out only on success; in the refused cases out is still null.
        EXPECT_EQ(out != nullptr, c.result == 0) << c.name;
        // A bad sequence returns before size is cleared and leaves the 77; the other refusals come
        // later and set 0.
        if (c.result == 0) EXPECT_GT(size, 0u);
        else EXPECT_EQ(size, c.seq < 0 || c.seq > 5 ? 77u : 0u) << c.name << ": the sequence is checked first";
        FreeMemoryBlock(out);
    }
    uint8_t* out = nullptr;
    long status = 55;
    // Without a size pointer the call returns before it touches status, even though a status
    // pointer is given.
    EXPECT_EQ(jpgEncoder(image.data, &out, 0, 0x1A, 24, 1, 1000, 10, 3000, 300, 300, nullptr, &status), -4003);
    EXPECT_EQ(status, 55) << "a null size pointer leaves the status alone";
    unsigned long size = 0;
    // Here the address of the output pointer is missing, and -1013 is the status that the cases
    // above show for a missing image.
    EXPECT_EQ(jpgEncoder(image.data, nullptr, 0, 0x1A, 24, 1, 1000, 10, 3000, 300, 300, &size, &status), -4003);
    EXPECT_EQ(status, -1013);
    // The status pointer is optional: without one the encoding still succeeds.
    EXPECT_EQ(jpgEncoder(image.data, &out, 0, 0x1A, 24, 1, 1000, 10, 3000, 300, 300, &size, nullptr), 0);
    FreeMemoryBlock(out);
}

size_t lastAllocation = 0;
// The hooks are plain function pointers and cannot carry state, so the size goes to a variable at
// namespace level.
void* RecordingAlloc(size_t n) {
    lastAllocation = n;
    return malloc(n);
}

TEST_F(Front, OneByOneGrayAndTheCallersBuffer) {
    const cv::Mat pixel(1, 1, CV_8UC1, cv::Scalar(77));
    // The hooks are in place for this one encoding only, so that the last recorded size is that of
    // its output block.
    ASSERT_EQ(SetAllocFunctions(RecordingAlloc, free, realloc, malloc_usable_size), 1);
    const fronttest::Encoded e = EncodeFront(pixel, 0x1F, 0);
    SetAllocFunctions(nullptr, nullptr, nullptr, nullptr);
    ASSERT_EQ(e.result, 0);
    // The block is allocated 4000000 bytes larger than the stream, while the reported size counts
    // the stream alone.
    EXPECT_EQ(lastAllocation, e.stream.size() + 4000000);
    const cv::Mat decoded = jpgtest::DecodeTurbo(e.stream, false, 0);
    ASSERT_EQ(decoded.size(), cv::Size(1, 1));
    EXPECT_NEAR(decoded.at<uint8_t>(0, 0), 77, 1);
    // The last byte of EOI: the reported size ends where the stream ends.
    EXPECT_EQ(e.stream.back(), 0xD9);

    // A pointer that is not null on entry is taken as the caller's buffer. It is filled in place,
    // to the byte, and the pointer is not changed.
    std::vector<uint8_t> mine(e.stream.size(), 0);
    uint8_t* out = mine.data();
    unsigned long size = 0;
    long status = 1;
    EXPECT_EQ(jpgEncoder(pixel.data, &out, 0, 0x1F, 8, 0, 1, 1, 1, 300, 300, &size, &status), 0);
    EXPECT_EQ(out, mine.data());
    EXPECT_EQ(mine, e.stream);
}

TEST_F(Front, DecodesInStripsUntilTheLastReleasesTheId) {
    const cv::Mat image = jpgtest::MakePhotoLike(100, 100, true, 2);
    // 0x3C selects sampling 48, so an MCU row has 16 lines and strips of 16 are whole rows.
    const Bytes jpeg = EncodeFront(image, 0x3C).stream;
    const fronttest::Decoded whole = DecodeFront(jpeg, 1);
    ASSERT_EQ(whole.result, 0);
    EXPECT_EQ(whole.idAfter, 0);
    const fronttest::Decoded strips = DecodeFront(jpeg, 1, 16);
    ASSERT_EQ(strips.result, 0);
    EXPECT_EQ(strips.status, 0);
    EXPECT_EQ(strips.idAfter, 0);
    EXPECT_EQ(jpgtest::MaxDiff(strips.image, whole.image), 0);

    /* Strip by strip: the id stays open until the strip at 96. */
    uint8_t id = 0;
    long bits, width, height, bpl, status;
    // Seven strips, the last with only 4 lines (96 to 99). The first call opens the decoding and
    // sets id; the later ones go on with it, so they must come in order and pass the same id.
    for (long y = 0; y <= 96; y += 16) {
        uint8_t* out = nullptr;
        ASSERT_EQ(jpgDecoder(&id, jpeg.data(), &out, jpeg.size(), y, 16, 1, &bits, &width, &height, &bpl, nullptr,
                             nullptr, &status),
                  0);
        // The strip that reaches the bottom releases the id without a separate call.
        EXPECT_EQ(id != 0, y < 96) << y;
        FreeMemoryBlock(out);
    }
    uint8_t* out = nullptr;
    // The id is 0 again, so this call opens a new decoding; 20 lines end inside an MCU row, and
    // the refusal must release what it opened.
    EXPECT_EQ(jpgDecoder(&id, jpeg.data(), &out, jpeg.size(), 0, 20, 1, &bits, &width, &height, &bpl, nullptr,
                         nullptr, &status),
              -4003);
    EXPECT_EQ(status, -1007);
    EXPECT_EQ(id, 0);
    EXPECT_EQ(out, nullptr);
}

TEST_F(Front, OutputFormatByChannelSequence) {
    const cv::Mat rgb = jpgtest::MakePhotoLike(40, 24, true, 3);
    const Bytes colour = EncodeFront(rgb, 0x1F).stream;
    const Bytes gray = EncodeFront(jpgtest::MakePhotoLike(40, 24, false, 3), 0x1F, 0).stream;
    // Sequence 1, plain RGB, is the yardstick: the planes of the other layouts are put back in
    // this order and must be equal to it.
    const cv::Mat reference = DecodeFront(colour, 1).image;
    ASSERT_FALSE(reference.empty());
    struct Case {
        long seq, bits;
        int r, g, b, x; /* x: the fourth byte, -1 without one */
    } const cases[] = {{0, 24, 0, 1, 2, -1}, {1, 24, 0, 1, 2, -1}, {2, 32, 0, 1, 2, 3}, {3, 24, 2, 1, 0, -1},
                       {4, 32, 2, 1, 0, 3},  {5, 32, 1, 2, 3, 0},  {9, 24, 0, 1, 2, -1}, {-3, 24, 0, 1, 2, -1}};
    for (const Case& c : cases) {
        // Sequences 9 and -3 are outside 0..5; the decoder does not refuse them but gives RGB of
        // 24 bits.
        const fronttest::Decoded d = DecodeFront(colour, c.seq);
        ASSERT_EQ(d.result, 0) << c.seq;
        EXPECT_EQ(d.bits, c.bits) << c.seq;
        // Lines are not padded: 40 pixels take 120 bytes at 24 bits and 160 at 32.
        EXPECT_EQ(d.bytesPerLine, 40 * c.bits / 8) << c.seq;
        std::vector<cv::Mat> planes;
        cv::split(d.image, planes);
        cv::Mat back;
        // c.r, c.g and c.b say at which byte of the pixel each colour lies; for sequence 5 they
        // are 1, 2 and 3, behind the unused byte 0.
        cv::merge(std::vector<cv::Mat>{planes[c.r], planes[c.g], planes[c.b]}, back);
        EXPECT_EQ(jpgtest::MaxDiff(back, reference), 0) << c.seq;
        if (c.x >= 0) EXPECT_EQ(cv::countNonZero(planes[c.x]), 0) << "fourth byte of our block, sequence " << c.seq;
        // A gray stream has one channel to give, so the sequence has no effect on it.
        const fronttest::Decoded g = DecodeFront(gray, c.seq);
        EXPECT_EQ(g.result, 0);
        EXPECT_EQ(g.bits, 8) << "gray with sequence " << c.seq;
        EXPECT_EQ(g.bytesPerLine, 40);
    }
}

TEST_F(Front, LineFiveCases) {
    const Bytes jpeg = EncodeFront(jpgtest::MakePhotoLike(64, 100, true, 4), 0x38).stream;
    const Bytes five = EncodeFront(jpgtest::MakePhotoLike(64, 5, true, 4), 0x38).stream;
    struct Case {
        const char* name;
        const Bytes* stream;
        bool open;
        long posY, lines, result, status;
        bool openAfter;
    } const cases[] = {
        {"whole image from line 5", &jpeg, true, 5, 0, -4003, -1007, false},
        {"no open decoding", &jpeg, false, 5, 0, -4005, -1015, false},
        {"strip inside an MCU row", &jpeg, true, 5, 16, -4003, -1007, false},
        {"at the height: nothing to do", &five, true, 5, 16, 0, 0, true},
        {"negative line", &jpeg, true, -5, 16, -4003, -1007, false},
    };
    for (const Case& c : cases) {
        int opened = 0;
        // A start line other than 0 goes on with a decoding already open, so the id is opened here
        // through the layer below the front. The case without it shows the error for an id that is
        // not open.
        if (c.open)
            ASSERT_EQ(ImvaJPGWriteJFIF(&opened, c.stream->data(), c.stream->size(), 0, nullptr, nullptr, nullptr,
                                       nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr),
                      JPGMsg_Ok);
        uint8_t id = uint8_t(opened);
        uint8_t* out = nullptr;
        long bits, width, height, bpl, status;
        EXPECT_EQ(jpgDecoder(&id, c.stream->data(), &out, c.stream->size(), c.posY, c.lines, 1, &bits, &width,
                             &height, &bpl, nullptr, nullptr, &status),
                  c.result)
            << c.name;
        EXPECT_EQ(status, c.status) << c.name;
        EXPECT_EQ(id != 0, c.openAfter) << c.name;
        EXPECT_EQ(out, nullptr) << c.name;
        // The layer below takes the id as an int; the reset releases it in the case that leaves it
        // open.
        int left = id;
        ImvaJPGResetJpeg(&left);
    }
}

TEST_F(Front, DecoderPointerChecks) {
    const Bytes jpeg = EncodeFront(jpgtest::MakePhotoLike(16, 16, true, 5), 0x38).stream;
    uint8_t id = 0;
    uint8_t* out = nullptr;
    // The outputs start at 7, so that the clearing shows even in a call that fails.
    long bits = 7, width = 7, height = 7, bpl = 7, status = 0;
    EXPECT_EQ(jpgDecoder(nullptr, jpeg.data(), &out, jpeg.size(), 0, 0, 1, &bits, &width, &height, &bpl, nullptr,
                         nullptr, &status),
              -4003);
    EXPECT_EQ(status, -1013);
    EXPECT_EQ(bits, 0) << "outputs are cleared first";
    // The output pointers for the format are required here, unlike those of jpgGetJFIFImageInfo.
    EXPECT_EQ(jpgDecoder(&id, jpeg.data(), &out, jpeg.size(), 0, 0, 1, nullptr, &width, &height, &bpl, nullptr,
                         nullptr, &status),
              -4003);
    EXPECT_EQ(status, -1013);
    // An empty stream is a bad value (-1007) and not a missing pointer (-1013).
    EXPECT_EQ(jpgDecoder(&id, jpeg.data(), &out, 0, 0, 0, 1, &bits, &width, &height, &bpl, nullptr, nullptr,
                         &status),
              -4003);
    EXPECT_EQ(status, -1007);
    EXPECT_EQ(jpgDecoder(&id, jpeg.data(), &out, jpeg.size(), 0, -16, 1, &bits, &width, &height, &bpl, nullptr,
                         nullptr, &status),
              -4003);
    // None of the refused calls may leave a decoding open.
    EXPECT_EQ(id, 0);
}

TEST_F(Front, StreamInformation) {
    const Bytes jpeg = fronttest::WithDensity(
        jpgtest::EncodeCjpeg(jpgtest::MakePhotoLike(203, 157, true, 6), "-sample 2x1 -restart 2"), 1, 300, 200);
    long v[10];
    long status = 1;
    // -9 is a value that no field can have, so an output that was not written stands out.
    std::fill(std::begin(v), std::end(v), -9);
    EXPECT_EQ(jpgGetJFIFImageInfo(jpeg.data(), jpeg.size(), &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7],
                                  &v[8], &v[9], &status),
              0);
    // Sampling 2x1 makes MCUs of 16 x 8, so 203 x 157 takes 13 x 20 = 260 of them. cjpeg counts
    // -restart 2 in MCU rows: an interval of 2 x 13 = 26 MCUs, and 20 / 2 = 10 segments.
    const long expected[10] = {24, 203, 157, 300, 200, 13 * 20, 10, 26, 16, 8};
    for (int i = 0; i < 10; ++i) EXPECT_EQ(v[i], expected[i]) << i;
    EXPECT_EQ(status, 0);
    // All outputs are optional, the status too.
    EXPECT_EQ(jpgGetJFIFImageInfo(jpeg.data(), jpeg.size(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                  nullptr, nullptr, nullptr, nullptr, nullptr),
              0);

    const Bytes notJpeg(500, 0x42);
    std::fill(std::begin(v), std::end(v), -9);
    EXPECT_EQ(jpgGetJFIFImageInfo(notJpeg.data(), notJpeg.size(), &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6],
                                  &v[7], &v[8], &v[9], &status),
              -4005);
    EXPECT_EQ(status, -1007);
    // A failed call must not leave old figures behind: the marks of -9 are replaced by zeros.
    for (int i = 0; i < 10; ++i) EXPECT_EQ(v[i], 0) << i;
    EXPECT_EQ(jpgGetJFIFImageInfo(nullptr, 5, &v[0], nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                  nullptr, nullptr, &status),
              -4003);
    EXPECT_EQ(status, -1013);
    EXPECT_EQ(jpgGetJFIFImageInfo(jpeg.data(), 0, &v[0], nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                  nullptr, nullptr, nullptr, &status),
              -4003);
    EXPECT_EQ(status, -1007);
}

TEST_F(Front, ExifTextsRoundTripAndExiftool) {
    const Bytes jpeg = EncodeFront(jpgtest::MakePhotoLike(48, 32, true, 7), 0x1A).stream;
    EXIFImageInfo info;
    memset(&info, 0, sizeof info);
    strcpy(info.Software, "Document Capture 3.0");
    // The field is full, so the writer has to cut the text to 255 characters to store a
    // terminating zero.
    memset(info.Artist, 'A', sizeof info.Artist); /* 256 characters, no terminator */
    uint8_t* out = nullptr;
    unsigned long size = 0;
    long status = 1;
    ASSERT_EQ(jpgWriteEXIFImageInfo(jpeg.data(), jpeg.size(), &out, &size, &info, &status), 0);
    EXPECT_EQ(status, 0);
    const Bytes tagged(out, out + size);
    FreeMemoryBlock(out);
    EXPECT_EQ(fronttest::ExiftoolTag(tagged, "Software"), "Document Capture 3.0");
    EXPECT_EQ(fronttest::ExiftoolTag(tagged, "Artist"), std::string(255, 'A'));

    EXIFImageInfo read;
    // Filled with letters first, so that the zeros found below must come from the reader.
    memset(&read, 'x', sizeof read);
    ASSERT_EQ(jpgReadEXIFImageInfo(tagged.data(), tagged.size(), &read, &status), 0);
    EXPECT_STREQ(read.Software, "Document Capture 3.0");
    EXPECT_EQ(std::string(read.Artist), std::string(255, 'A'));
    EXPECT_EQ(read.Software[255], 0);

    /* The texts do not disturb the pixels. */
    EXPECT_EQ(jpgtest::MaxDiff(DecodeFront(tagged, 1).image, DecodeFront(jpeg, 1).image), 0);

    /* In the caller's buffer. */
    std::vector<uint8_t> mine(jpeg.size() + kJpgMaxEXIFAPP1Size);
    out = mine.data();
    ASSERT_EQ(jpgWriteEXIFImageInfo(jpeg.data(), jpeg.size(), &out, &size, &info, &status), 0);
    // The buffer is larger than the result, so only the reported size is compared.
    EXPECT_EQ(Bytes(mine.begin(), mine.begin() + long(size)), tagged);
}

TEST_F(Front, ExifReadWithoutSegmentAndWithDamage) {
    const Bytes plain = EncodeFront(jpgtest::MakePhotoLike(16, 16, false, 8), 0x1A, 0).stream;
    EXIFImageInfo read;
    memset(&read, 'x', sizeof read);
    long status = 1;
    // A stream without EXIF texts is no error: the call succeeds with empty texts.
    EXPECT_EQ(jpgReadEXIFImageInfo(plain.data(), plain.size(), &read, &status), 0);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(read.Software[0], 0);
    EXPECT_EQ(read.Artist[0], 0);
    EXPECT_EQ(Bytes(read.Software, read.Software + 256), Bytes(256, 0)) << "cleared over 256 characters";

    /* An Artist entry whose text offset points past the stream. */
    EXIFImageInfo info;
    memset(&info, 0, sizeof info);
    strcpy(info.Artist, "Someone");
    uint8_t* out = nullptr;
    unsigned long size = 0;
    ASSERT_EQ(jpgWriteEXIFImageInfo(plain.data(), plain.size(), &out, &size, &info, &status), 0);
    Bytes damaged(out, out + size);
    FreeMemoryBlock(out);
    const auto markers = fronttest::HeaderMarkers(damaged);
    size_t app1 = 0;
    for (const auto& m : markers)
        if (m.second == 0xE1) app1 = m.first;
    // Offset 0 is SOI, so 0 can stand for a segment that was not found.
    ASSERT_NE(app1, 0u);
    // Counted from the length field at app1 + 2: 2 bytes of length, 6 of Exif mark, 8 of TIFF
    // header, 2 of entry count and 8 of tag, type and count in the first entry make 26. With 0x7F
    // on top the offset is over two thousand million.
    damaged[app1 + 2 + 26] = 0x7F; /* high byte of the first entry's value offset */
    memset(&read, 'x', sizeof read);
    EXPECT_EQ(jpgReadEXIFImageInfo(damaged.data(), damaged.size(), &read, &status), -4005);
    EXPECT_EQ(status, -1007);
    // Success clears the record first, as seen above, but a damaged segment must leave it as it
    // was.
    EXPECT_EQ(Bytes(read.Artist, read.Artist + 256), Bytes(256, 'x')) << "the caller's record is untouched";

    EXPECT_EQ(jpgReadEXIFImageInfo(nullptr, 10, &read, &status), -4003);
    EXPECT_EQ(status, -1013);
    EXPECT_EQ(jpgReadEXIFImageInfo(plain.data(), 0, &read, &status), -4003);
    EXPECT_EQ(status, -1007);
    EXPECT_EQ(jpgWriteEXIFImageInfo(plain.data(), plain.size(), &out, &size, nullptr, &status), -4003);
    EXPECT_EQ(status, -1013);
    // The two SOI bytes at the front and the two of EOI at the end are cut off, so the stream no
    // longer starts as a JPEG.
    const Bytes noSoi(plain.begin() + 2, plain.end() - 2);
    // The 5 shows that size is set to 0 on failure, and the null pointer makes the call allocate
    // its own block.
    size = 5;
    out = nullptr;
    EXPECT_EQ(jpgWriteEXIFImageInfo(noSoi.data(), noSoi.size(), &out, &size, &info, &status), -4005);
    EXPECT_EQ(out, nullptr) << "the block it allocated is freed";
    EXPECT_EQ(size, 0u);
}

/* The own encoder's streams decode through the front to the transcription
 * of the decoder's arithmetic, and within one level of djpeg's fast IDCT
 * with replicated chroma (its colour conversion rounds differently). */
TEST_F(Front, OwnStreamsDecodeToTheTranscriptionAndNearDjpeg) {
    struct Case {
        const char* name;
        bool colour;
        long quality;
    } const cases[] = {{"2x1", true, 0x0C}, {"1x1", true, 0x1C}, {"1x2", true, 0x2C},
                       {"2x2", true, 0x3C}, {"2x2 low", true, 0x32}, {"gray", false, 0x0C}};
    for (const Case& c : cases) {
        const cv::Mat image = jpgtest::MakePhotoLike(203, 157, c.colour, 9);
        const Bytes jpeg = EncodeFront(image, c.quality, c.colour ? 1 : 0).stream;
        ASSERT_FALSE(jpeg.empty()) << c.name;
        // 32 lines are whole MCU rows at all these samplings, so the strips are valid and their
        // joins are tested too.
        const fronttest::Decoded own = DecodeFront(jpeg, 1, 32);
        ASSERT_EQ(own.status, 0) << c.name;
        EXPECT_EQ(jpgtest::MaxDiff(own.image, jpgtest::ReferenceDecode(jpeg)), 0) << c.name;
        // JSIMD_FORCENONE makes libjpeg-turbo use its plain C routines instead of the processor's
        // vector ones, so the result does not hang on the machine.
        const cv::Mat djpeg = fronttest::Djpeg(jpeg, c.colour, "-dct fast -nosmooth", "JSIMD_FORCENONE=1");
        // Gray passes through no colour conversion, so there the two must be equal.
        EXPECT_LE(jpgtest::MaxDiff(own.image, djpeg), c.colour ? 1 : 0) << c.name;
    }
}

/* Cut streams give an error status and release the id; damaged bytes never
 * crash or read outside the stream (the sanitizers watch). */
TEST_F(Front, TruncatedAndCorruptedStreams) {
    const Bytes own = EncodeFront(jpgtest::MakePhotoLike(120, 90, true, 10), 0x3A).stream;
    // The second stream has a restart marker after each MCU row, so the damage also meets a scan
    // of many segments.
    const Bytes restart = jpgtest::EncodeCjpeg(jpgtest::MakePhotoLike(120, 90, true, 10), "-sample 2x2 -restart 1");
    for (const Bytes* stream : {&own, &restart}) {
        size_t sos = 0;
        for (const auto& m : fronttest::HeaderMarkers(*stream))
            if (m.second == 0xDA) sos = m.first;
        // A scan header for three components takes 14 bytes: 2 of marker and a length of 12. The
        // coded data starts behind it.
        const size_t data = sos + 14;
        for (size_t cut : {size_t(2), size_t(20), sos / 2, sos, sos + 10, data + 20, (data + stream->size()) / 2,
                           stream->size() - 200}) {
            const Bytes part(stream->begin(), stream->begin() + long(cut));
            const fronttest::Decoded d = DecodeFront(part, 1, 16);
            // The fault may show in either value, since a cut inside the coded data can leave the
            // header readable; what may not happen is that both report success.
            EXPECT_TRUE(d.result != 0 || d.status != 0) << "cut at " << cut << " of " << stream->size();
            EXPECT_EQ(d.idAfter, 0) << cut;
            EXPECT_EQ(fronttest::IdsInUse(), 0) << cut;
        }
        // A fixed seed, so that a failing round can be run again by its number.
        std::mt19937 rng(2024);
        for (int round = 0; round < 150; ++round) {
            Bytes bad = *stream;
            const int flips = 1 + int(rng() % 6);
            for (int f = 0; f < flips; ++f) {
                /* Mostly the entropy-coded data, sometimes the header. */
                const size_t at = round % 4 == 0 ? rng() % data : data + rng() % (bad.size() - data);
                // Every third round writes 0xFF, which looks like the start of a marker; the
                // others write random bytes.
                bad[at] = uint8_t(round % 3 == 0 ? 0xFF : rng());
            }
            // The rounds vary the path as well: odd ones decode to BGR with a fourth byte, and
            // every fifth takes the whole image at once instead of 16-line strips.
            const fronttest::Decoded d = DecodeFront(bad, round % 2 ? 4 : 1, round % 5 ? 16 : 0);
            // Damaged data may still decode, so success is allowed, but an error has to be one of
            // the front's own codes from -4000 to -4005.
            EXPECT_TRUE(d.result == 0 || (d.result <= -4000 && d.result >= -4005)) << round;
            EXPECT_EQ(fronttest::IdsInUse(), 0) << round;
        }
    }
}

/* Encoding, EXIF texts and decoding give the same bytes on 1 and 8 threads. */
TEST_F(Front, SameBytesOnOneAndEightThreads) {
    const cv::Mat image = jpgtest::MakePhotoLike(640, 480, true, 11);
    const Bytes restart = jpgtest::EncodeCjpeg(image, "-sample 2x2 -restart 1");
    EXIFImageInfo info;
    memset(&info, 0, sizeof info);
    strcpy(info.Software, "Threads");
    // The lambda returns nothing, as ASSERT_EQ needs. If it stops there, the images stay empty,
    // which the last check catches for the first run.
    auto run = [&](int threads, Bytes* stream, cv::Mat* own, cv::Mat* foreign) {
        omp_set_num_threads(threads);
        // Encoded anew in each run, so the encoder is tested with that thread count too; the cjpeg
        // stream is made once outside and tests the decoder alone.
        const Bytes plain = EncodeFront(image, 0x3A).stream;
        uint8_t* out = nullptr;
        unsigned long size = 0;
        long status = 0;
        ASSERT_EQ(jpgWriteEXIFImageInfo(plain.data(), plain.size(), &out, &size, &info, &status), 0);
        stream->assign(out, out + size);
        FreeMemoryBlock(out);
        *own = DecodeFront(*stream, 4, 32).image;
        *foreign = DecodeFront(restart, 1, 0).image;
    };
    // The thread count holds for the whole process, so it is kept here and put back after the two
    // runs.
    const int saved = omp_get_max_threads();
    Bytes s1, s8;
    cv::Mat own1, own8, foreign1, foreign8;
    run(1, &s1, &own1, &foreign1);
    run(8, &s8, &own8, &foreign8);
    omp_set_num_threads(saved);
    EXPECT_EQ(s1, s8);
    EXPECT_EQ(jpgtest::MaxDiff(own1, own8), 0);
    EXPECT_EQ(jpgtest::MaxDiff(foreign1, foreign8), 0);
    // Two empty images would also count as equal, so this makes sure that something was decoded.
    EXPECT_FALSE(foreign1.empty());
}

}  // namespace
