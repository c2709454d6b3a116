/* Strip coder, encoding side: id pool, argument checks, the strip protocol
 * and the streams it finishes. */
#include <omp.h>
#include <turbojpeg.h>

#include <cstring>
#include <vector>

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include "DecoderSupport.h"
#include "EncoderTestSupport.h"
#include "FrontSupport.h"
#include "JPG/JPG.h"
#include "JPG/JPGImageIds.h"
#include "JPG/JPGStripCoder.h"
#include "JPG/JPGStripStream.h"

using namespace imva;
using fronttest::Bytes;

namespace {

// Adds nothing to CleanIds. The id pool is shared by the process, and the tests count on finding
// it empty, for example when the first encoder opened must get id 1.
class StripCoder : public fronttest::CleanIds {};

/* Encodes `image` with strips of `strip` lines (0: ImvaJPGWriteImage). */
Bytes EncodeStrips(const cv::Mat& image, long sampling, long quality, long seq, long strip, long compact = 0) {
    // Runs one full cycle: open, write, read. The encoder call replaces the 0 with a pool id, and
    // the final read releases it again, so the helper can be called any number of times without
    // using up the pool.
    int id = 0;
    // Bits per pixel come from the matrix type: 1 byte gives 8, 3 bytes give 24.
    EXPECT_EQ(ImvaJPGJpegEncoder(&id, compact, sampling, quality, long(image.elemSize()) * 8, seq, image.cols,
                                 image.rows, 300, 300),
              JPGMsg_Ok);
    uint64_t size = 0;
    if (strip == 0) {
        EXPECT_EQ(ImvaJPGWriteImage(&id, image.data, long(image.step), &size), JPGMsg_Ok);
    } else {
        for (long y = 0; y < image.rows; y += strip) {
            EXPECT_EQ(size, 0u) << "size given before the last strip";
            // The last strip takes what is left: 100 lines in strips of 48 go in as 48, 48 and 4.
            const long lines = std::min<long>(strip, image.rows - y);
            EXPECT_EQ(ImvaJPGWriteStrip(&id, image.ptr(int(y)), y, lines, long(image.step), &size), JPGMsg_Ok)
                << "strip at " << y;
        }
    }
    // The size is set by the call that codes the bottom line, and it is the exact length of the
    // stream, so it also serves as the buffer capacity.
    Bytes out(size);
    EXPECT_EQ(ImvaJPGReadJFIF(&id, out.data(), size), JPGMsg_Ok);
    EXPECT_EQ(id, 0);
    return out;
}

// Two codes are told apart: a value out of range gives JPGMsg_WrongArg, while a depth, channel
// sequence or size above 65535 that the coder does not handle gives JPGMsg_NotSupport. Height 0 is
// missing from the table because it is accepted, see ZeroHeightOpensTheLargestImage.
TEST_F(StripCoder, EncoderRefusesBadArgumentsAndKeepsNoId) {
    struct Case {
        const char* name;
        long sampling, quality, bits, seq, width, height;
        int rc;
    } const cases[] = {
        {"sampling 8", 8, 75, 24, 1, 64, 64, JPGMsg_WrongArg},
        {"quality 101", 0, 101, 24, 1, 64, 64, JPGMsg_WrongArg},
        {"quality -1", 0, -1, 24, 1, 64, 64, JPGMsg_WrongArg},
        {"16 bits", 0, 75, 16, 1, 64, 64, JPGMsg_NotSupport},
        {"sequence 6", 0, 75, 24, 6, 64, 64, JPGMsg_NotSupport},
        {"sequence -1", 0, 75, 24, -1, 64, 64, JPGMsg_NotSupport},
        {"width 65536", 0, 75, 8, 0, 65536, 64, JPGMsg_NotSupport},
        {"height 65536", 0, 75, 8, 0, 64, 65536, JPGMsg_NotSupport},
        {"width 0", 0, 75, 8, 0, 0, 64, JPGMsg_WrongArg},
        {"height -1", 0, 75, 8, 0, 64, -1, JPGMsg_WrongArg},
    };
    for (const Case& c : cases) {
        int held = 0;
        // A real id is taken first, so the refused call has something to release. The count of 0
        // below then shows that neither this id nor a newly drawn one stays in use.
        ASSERT_EQ(jpgAssignImageId(&held), JPGMsg_Ok);
        EXPECT_EQ(ImvaJPGJpegEncoder(&held, 0, c.sampling, c.quality, c.bits, c.seq, c.width, c.height, 300, 300),
                  c.rc)
            << c.name;
        EXPECT_EQ(held, 0) << c.name << ": the caller's id is released";
        EXPECT_EQ(fronttest::IdsInUse(), 0) << c.name;
    }
    EXPECT_EQ(ImvaJPGJpegEncoder(nullptr, 0, 0, 75, 8, 0, 8, 8, 300, 300), JPGMsg_WrongArg);
}

TEST_F(StripCoder, SixtyFourIdsThenBusyUntilOneIsReleased) {
    std::vector<int> ids(64, 0);
    for (int& id : ids) ASSERT_EQ(ImvaJPGJpegEncoder(&id, 0, 0, 75, 8, 0, 16, 16, 300, 300), JPGMsg_Ok);
    // Ids start at 1; 0 means that no id is held.
    for (size_t i = 0; i < ids.size(); ++i) EXPECT_EQ(ids[i], int(i) + 1);
    int extra = 0;
    EXPECT_EQ(ImvaJPGJpegEncoder(&extra, 0, 0, 75, 8, 0, 16, 16, 300, 300), JPGMsg_Busy);
    EXPECT_EQ(extra, 0);
    // ids[40] holds id 41. It is then the only free one, so the next encoder must get 41.
    ImvaJPGResetJpeg(&ids[40]);
    EXPECT_EQ(ImvaJPGJpegEncoder(&extra, 0, 0, 75, 8, 0, 16, 16, 300, 300), JPGMsg_Ok);
    EXPECT_EQ(extra, 41);
    // An id of -1 releases the whole pool. The numbers still stored in the vector are stale from
    // here on.
    int all = -1;
    EXPECT_EQ(ImvaJPGResetJpeg(&all), JPGMsg_Ok);
    EXPECT_EQ(all, 0);
    EXPECT_EQ(fronttest::IdsInUse(), 0);
}

/* Streams written in strips equal the stream of one whole-image write, and
 * decode close to the source; this covers every sampling, gray, edge MCUs
 * (odd sizes) and the bottom MCU row. */
TEST_F(StripCoder, StripsGiveTheWholeImageStream) {
    struct Case {
        bool colour;
        long sampling;
        int width, height;
    } const cases[] = {
        {false, 0, 100, 100}, {true, 0, 101, 77}, {true, 16, 64, 100}, {true, 32, 99, 100}, {true, 48, 203, 157},
    };
    for (const Case& c : cases) {
        const cv::Mat image = jpgtest::MakePhotoLike(c.width, c.height, c.colour, c.width);
        // Sequence 1 is the RGB order of the colour test images; gray uses 0.
        const long seq = c.colour ? 1 : 0;
        const Bytes whole = EncodeStrips(image, c.sampling, 90, seq, 0);
        // All strip heights are multiples of 16, as the protocol asks of every strip but the
        // bottom one. Strips of 96 also cover an image written in a single call: 77 lines fit in
        // one strip.
        for (long strip : {16L, 32L, 48L, 96L})
            EXPECT_EQ(EncodeStrips(image, c.sampling, 90, seq, strip), whole)
                << c.width << "x" << c.height << " sampling " << c.sampling << " strips of " << strip;
        // Equal streams could still be equally wrong, so the stream also goes through an
        // independent decoder.
        cv::Mat decoded;
        std::string error;
        ASSERT_TRUE(encoder_test::TurboDecode(whole, c.colour ? TJPF_RGB : TJPF_GRAY, &decoded, &error)) << error;
        cv::Mat lumaDecoded = decoded, lumaImage = image;
        // Colour images are compared by brightness only, since chroma subsampling drops colour
        // detail and would lower the PSNR without any coding error.
        if (c.colour) {
            cv::cvtColor(decoded, lumaDecoded, cv::COLOR_RGB2GRAY);
            cv::cvtColor(image, lumaImage, cv::COLOR_RGB2GRAY);
        }
        EXPECT_GT(encoder_test::Psnr(lumaDecoded, lumaImage), 30.0) << "sampling " << c.sampling;
    }
}

TEST_F(StripCoder, HundredLineStripProtocol) {
    const cv::Mat image = jpgtest::MakePhotoLike(40, 100, false, 3);
    const long step = long(image.step);
    int id = 0;
    ASSERT_EQ(ImvaJPGJpegEncoder(&id, 0, 0, 75, 8, 0, 40, 100, 300, 300), JPGMsg_Ok);
    // Starts above 0 to show that a refused call writes 0 to the size.
    uint64_t size = 77;
    /* A 20-line strip that does not reach the bottom breaks the 16-line rule. */
    EXPECT_EQ(ImvaJPGWriteStrip(&id, image.data, 0, 20, step, &size), JPGMsg_WrongArg);
    // A refused strip costs the caller the whole image: the id is released, so a new encoder must
    // be opened before going on.
    EXPECT_EQ(id, 0);
    EXPECT_EQ(size, 0u);

    ASSERT_EQ(ImvaJPGJpegEncoder(&id, 0, 0, 75, 8, 0, 40, 100, 300, 300), JPGMsg_Ok);
    EXPECT_EQ(ImvaJPGWriteStrip(&id, image.data, 0, 0, step, &size), JPGMsg_Ok) << "0 lines code nothing";
    for (long y = 0; y <= 80; y += 16) {
        ASSERT_EQ(ImvaJPGWriteStrip(&id, image.ptr(int(y)), y, 16, step, &size), JPGMsg_Ok) << y;
        EXPECT_EQ(size, 0u);
    }
    EXPECT_EQ(ImvaJPGWriteStrip(&id, image.ptr(96), 96, 4, step, &size), JPGMsg_Ok);
    EXPECT_GT(size, 0u);
    /* The stream is finished: no more strips, and a short buffer loses it. */
    uint64_t again = 0;
    EXPECT_EQ(ImvaJPGWriteStrip(&id, image.ptr(96), 96, 4, step, &again), JPGMsg_WrongSequence);
    // Writing past the end also discards the finished stream, so it must be read before anything
    // else is done with the id.
    EXPECT_EQ(id, 0);
    EXPECT_EQ(EncodeStrips(image, 0, 75, 0, 16), EncodeStrips(image, 0, 75, 0, 0));
}

TEST_F(StripCoder, WriteStripChecks) {
    // 32 pixels of 3 bytes make 96 bytes per line, so 95 in the last case is one byte short. The
    // bad positions and line counts are multiples of 16, so it is their range that is refused and
    // not the 16-line rule.
    const cv::Mat image = jpgtest::MakePhotoLike(32, 48, true, 4);
    struct Case {
        const char* name;
        bool buffer;
        long posY, lines, bytesPerLine;
        bool size;
        int rc;
    } const cases[] = {
        {"null buffer", false, 0, 16, 96, true, JPGMsg_WrongArg},
        {"negative line", true, -16, 16, 96, true, JPGMsg_WrongArg},
        {"line at the height", true, 48, 16, 96, true, JPGMsg_WrongArg},
        {"more lines than the image", true, 0, 64, 96, true, JPGMsg_WrongArg},
        {"null size", true, 0, 16, 96, false, JPGMsg_WrongArg},
        {"short lines", true, 0, 16, 95, true, JPGMsg_WrongArg},
    };
    for (const Case& c : cases) {
        int id = 0;
        // Each case needs a fresh encoder, because the refusal before it released the id.
        ASSERT_EQ(ImvaJPGJpegEncoder(&id, 0, 0, 75, 24, 1, 32, 48, 300, 300), JPGMsg_Ok);
        uint64_t size = 5;
        EXPECT_EQ(ImvaJPGWriteStrip(&id, c.buffer ? image.data : nullptr, c.posY, c.lines, c.bytesPerLine,
                                    c.size ? &size : nullptr),
                  c.rc)
            << c.name;
        EXPECT_EQ(id, 0) << c.name;
        if (c.size) EXPECT_EQ(size, 0u) << c.name;
    }
    // An id of 0 is a call out of order, while a null id pointer is a wrong argument.
    int none = 0;
    uint64_t size = 0;
    EXPECT_EQ(ImvaJPGWriteImage(&none, image.data, 96, &size), JPGMsg_WrongSequence);
    EXPECT_EQ(ImvaJPGWriteImage(nullptr, image.data, 96, &size), JPGMsg_WrongArg);
    // 7 is a valid number, but no encoder was opened under it. The call is refused and the
    // caller's id is cleared.
    int free7 = 7;
    EXPECT_EQ(ImvaJPGWriteStrip(&free7, image.data, 0, 16, 96, &size), JPGMsg_WrongSequence);
    EXPECT_EQ(free7, 0);
}

TEST_F(StripCoder, ZeroHeightOpensTheLargestImage) {
    int id = 0;
    ASSERT_EQ(ImvaJPGJpegEncoder(&id, 0, 0, 75, 8, 0, 8, 0, 300, 300), JPGMsg_Ok);
    // JPEG stores the height in 16 bits, so 65535 is the largest one possible.
    EXPECT_EQ(jpegId[id]->nHeight, 65535);
    std::vector<uint8_t> lines(8 * 65535, 0x80);
    uint64_t size = 0;
    // 65520 is 4095 * 16, the most whole 16-line rows that fit. The other 15 lines form the bottom
    // strip and finish the stream. Both calls can pass the start of the buffer because all its
    // lines are alike.
    ASSERT_EQ(ImvaJPGWriteStrip(&id, lines.data(), 0, 65520, 8, &size), JPGMsg_Ok);
    EXPECT_EQ(size, 0u);
    ASSERT_EQ(ImvaJPGWriteStrip(&id, lines.data(), 65520, 15, 8, &size), JPGMsg_Ok);
    ASSERT_GT(size, 0u);
    Bytes out(size);
    ASSERT_EQ(ImvaJPGReadJFIF(&id, out.data(), size), JPGMsg_Ok);
    int64_t height = 0, bits = 0, width = 0;
    // Reads the height back from the stream itself, with no id given.
    EXPECT_EQ(ImvaJPGWriteJFIF(nullptr, out.data(), size, 1, &bits, &width, &height, nullptr, nullptr, nullptr,
                               nullptr, nullptr, nullptr, nullptr),
              JPGMsg_Ok);
    EXPECT_EQ(height, 65535);
}

TEST_F(StripCoder, TheWidestImageIsEncoded) {
    /* 65535 pixels across is the largest width; the strips are coded. */
    int id = 0;
    ASSERT_EQ(ImvaJPGJpegEncoder(&id, 0, 0, 75, 8, 0, 65535, 16, 300, 300), JPGMsg_Ok);
    std::vector<uint8_t> lines(size_t(65535) * 16, 0x80);
    uint64_t size = 0;
    // The single strip reaches the bottom line, so the size is given at once.
    ASSERT_EQ(ImvaJPGWriteStrip(&id, lines.data(), 0, 16, 65535, &size), JPGMsg_Ok);
    ASSERT_GT(size, 0u);
    Bytes out(size);
    ASSERT_EQ(ImvaJPGReadJFIF(&id, out.data(), size), JPGMsg_Ok);
    int64_t height = 0, bits = 0, width = 0;
    EXPECT_EQ(ImvaJPGWriteJFIF(nullptr, out.data(), size, 1, &bits, &width, &height, nullptr, nullptr, nullptr,
                               nullptr, nullptr, nullptr, nullptr),
              JPGMsg_Ok);
    EXPECT_EQ(width, 65535);
    EXPECT_EQ(height, 16);
}

/* One segment per image: no DRI segment, no restart marker, nDRI 0. */
TEST_F(StripCoder, SixHundredLinesAreOneSegment) {
    const cv::Mat image = jpgtest::MakePhotoLike(64, 600, true, 5);
    for (long compact : {0L, 1L}) {
        const Bytes stream = EncodeStrips(image, 48, 75, 1, 16, compact);
        for (const auto& m : fronttest::HeaderMarkers(stream)) EXPECT_NE(m.second, 0xDD) << "DRI segment";
        // In coded data a 0xFF byte is followed by a stuffed 0, so 0xFF with 0xD0 to 0xD7 there is
        // a real restart marker.
        for (size_t i = 0; i + 1 < stream.size(); ++i)
            if (stream[i] == 0xFF) EXPECT_FALSE(stream[i + 1] >= 0xD0 && stream[i + 1] <= 0xD7) << "RST at " << i;
        // Starts at -1 so that the 0 expected below must have been written by the call.
        int64_t strips = -1, perStrip = -1, bits = 0, w = 0, h = 0;
        ASSERT_EQ(ImvaJPGWriteJFIF(nullptr, stream.data(), stream.size(), 1, &bits, &w, &h, nullptr, nullptr,
                                   nullptr, &strips, &perStrip, nullptr, nullptr),
                  JPGMsg_Ok);
        EXPECT_EQ(perStrip, 0);
    }
}

/* Colour conversion by channel order: every RGB layout of the same pixels
 * codes to the same stream; sequence 0 keeps the samples untransformed. */
TEST_F(StripCoder, ChannelSequencesCodeTheSameColours) {
    const cv::Mat rgb = jpgtest::MakePhotoLike(48, 40, true, 6);
    const Bytes reference = EncodeStrips(rgb, 32, 80, 1, 0);
    const struct {
        // The pixel size matters as well as the sequence: 0 with 4 bytes must match the reference,
        // while 0 with 3 bytes, coded below, must not.
        int seq, bytes;
    } layouts[] = {{2, 4}, {3, 3}, {4, 4}, {5, 4}, {0, 4}};
    for (const auto& l : layouts)
        EXPECT_EQ(EncodeStrips(encoder_test::ToLayout(rgb, l.seq, l.bytes), 32, 80, l.seq, 0), reference)
            << "sequence " << l.seq << ", " << l.bytes << " bytes";
    const Bytes untransformed = EncodeStrips(rgb, 32, 80, 0, 0);
    EXPECT_NE(untransformed, reference);
    // Without the APP14 segment a decoder would usually take three components for YCbCr and
    // convert them, giving wrong colours.
    bool adobe = false;
    for (const auto& m : fronttest::HeaderMarkers(untransformed)) adobe |= m.second == 0xEE;
    EXPECT_TRUE(adobe) << "untransformed samples are marked by APP14";
}

TEST_F(StripCoder, EncoderImageChecksAndReadCapacity) {
    const cv::Mat image = jpgtest::MakePhotoLike(24, 24, false, 7);
    uint64_t size = 9;
    int id = 0;
    // ImvaJPGJpegEncoder takes height 0 as 65535 lines, but this call codes the whole image at
    // once and needs the real height.
    EXPECT_EQ(ImvaJPGJpegEncoderImage(&id, image.data, 0, 0, 75, 8, 0, 24, 0, 24, 300, 300, &size),
              JPGMsg_WrongArg)
        << "height 0 is refused here";
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(ImvaJPGJpegEncoderImage(&id, nullptr, 0, 0, 75, 8, 0, 24, 24, 24, 300, 300, &size), JPGMsg_WrongArg);
    EXPECT_EQ(ImvaJPGJpegEncoderImage(&id, image.data, 0, 0, 75, 8, 0, 24, 24, 24, 300, 300, nullptr),
              JPGMsg_WrongArg);
    EXPECT_EQ(ImvaJPGJpegEncoderImage(&id, image.data, 0, 0, 75, 12, 0, 24, 24, 24, 300, 300, &size),
              JPGMsg_NotSupport);

    // One call opens the encoder and codes the image; the id it leaves is there only for reading
    // the stream.
    ASSERT_EQ(ImvaJPGJpegEncoderImage(&id, image.data, 0, 0, 75, 8, 0, 24, 24, 24, 300, 300, &size), JPGMsg_Ok);
    EXPECT_NE(id, 0);
    Bytes out(size);
    // One byte too few loses the stream for good. The second read has enough room but finds id 0,
    // so a caller must size the buffer correctly the first time.
    EXPECT_EQ(ImvaJPGReadJFIF(&id, out.data(), size - 1), JPGMsg_WrongArg);
    EXPECT_EQ(id, 0) << "the id is gone even when the buffer was too small";
    EXPECT_EQ(ImvaJPGReadJFIF(&id, out.data(), size), JPGMsg_WrongSequence);

    ASSERT_EQ(ImvaJPGJpegEncoder(&id, 0, 0, 75, 8, 0, 24, 24, 300, 300), JPGMsg_Ok);
    // Reading before any strip is written also releases the id, so the encoding cannot be
    // continued afterwards.
    EXPECT_EQ(ImvaJPGReadJFIF(&id, out.data(), size), JPGMsg_WrongSequence) << "stream not finished";
    EXPECT_EQ(id, 0);
    EXPECT_EQ(ImvaJPGReadJFIF(nullptr, out.data(), size), JPGMsg_WrongArg);
}

}  // namespace
