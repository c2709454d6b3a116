/* Strip-wise decoder: strips against whole-image decodes and the
 * transcription of the decoder's arithmetic, restart segments in parallel,
 * segments without a restart interval, and the argument rules. */
#include <omp.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "DecoderSupport.h"
#include "FrontSupport.h"
#include "JPG/JPG.h"
#include "JPG/JPGImageIds.h"
#include "JPG/JPGStripDecoder.h"
#include "JPG/JPGStripStream.h"
#include "ReferenceDecoder.h"

using namespace imva;
using fronttest::Bytes;

namespace {

class StripDecoder : public fronttest::CleanIds {};

// Parses the stream with no information outputs and hands back the id it opened. The id starts at
// 0, so there is no former id to give up. The caller owns it until the last strip, a refused strip
// call or ImvaJPGResetJpeg releases it.
int Open(const Bytes& jpeg) {
    int id = 0;
    EXPECT_EQ(ImvaJPGWriteJFIF(&id, jpeg.data(), jpeg.size(), 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                               nullptr, nullptr, nullptr, nullptr),
              JPGMsg_Ok);
    return id;
}

/* Decodes the whole stream in strips of `strip` lines (0: ImvaJPGJpegDecoder). */
cv::Mat Decode(const Bytes& jpeg, int bytesPerPixel, int seq, int strip, int* rc = nullptr) {
    int64_t bits = 0, width = 0, height = 0;
    int id = 0;
    EXPECT_EQ(ImvaJPGWriteJFIF(&id, jpeg.data(), jpeg.size(), 0, &bits, &width, &height, nullptr, nullptr, nullptr,
                               nullptr, nullptr, nullptr, nullptr),
              JPGMsg_Ok);
    // The parse above has to come first, because the matrix takes its size from the header.
    // Starting from zeros keeps bytes the decoder leaves alone the same in two decodes, so
    // comparisons do not depend on old memory.
    cv::Mat out(int(height), int(width), CV_8UC(bytesPerPixel), cv::Scalar::all(0));
    int result = JPGMsg_Ok;
    if (strip == 0) {
        result = ImvaJPGJpegDecoder(&id, out.data, bytesPerPixel * 8, seq, long(out.step));
    } else {
        for (int y = 0; y < height && result == JPGMsg_Ok; y += strip)
            result = ImvaJPGJpegDecoderStrip(&id, out.ptr(y), bytesPerPixel * 8, seq, y, strip, long(out.step));
    }
    EXPECT_EQ(id, 0) << "the last strip releases the id";
    if (rc) *rc = result;
    else EXPECT_EQ(result, JPGMsg_Ok);
    return out;
}

struct StreamCase {
    const char* name;
    bool colour;
    const char* args;
    int width, height;
};
// In cjpeg a plain -restart number counts MCU rows and a B behind it counts MCUs. 203x157 in 4:2:0
// makes 13 by 10 MCUs, partly filled at the right and bottom. An interval of 5 starts the fourth
// segment at MCU 15, the third of the second row, so segments cross rows.
const StreamCase kStreams[] = {
    {"gray 100x100", false, "-quality 85", 100, 100},
    {"420", true, "-quality 85 -sample 2x2", 203, 157},
    {"422 restart per row", true, "-quality 85 -sample 2x1 -restart 1", 203, 157},
    {"420 restart 5 MCUs", true, "-quality 85 -sample 2x2 -restart 5B", 203, 157},
    {"440", true, "-quality 85 -sample 1x2", 120, 100},
    {"444", true, "-quality 85 -sample 1x1", 77, 65},
    {"420 longer than a band", true, "-quality 85 -sample 2x2", 40, 1100},
    {"440 longer than a band, restart 3 MCUs", true, "-quality 85 -sample 1x2 -restart 3B", 24, 1100},
};

TEST_F(StripDecoder, StripsAndThreadsMatchTheTranscription) {
    // The thread count outlives the test, so it is saved here and set back at the end. The checks
    // in between use EXPECT, because an ASSERT would leave the body and skip that last step.
    const int saved = omp_get_max_threads();
    for (const StreamCase& c : kStreams) {
        for (bool synthetic : {false, true}) {
            const cv::Mat src = synthetic ? jpgtest::MakeSynthetic(c.width, c.height, c.colour)
                                          : jpgtest::MakePhotoLike(c.width, c.height, c.colour, c.width);
            const Bytes jpeg = jpgtest::EncodeCjpeg(src, c.args);
            const int bpp = c.colour ? 3 : 1;
            const cv::Mat ref = jpgtest::ReferenceDecode(jpeg);
            for (int threads : {1, 8}) {
                omp_set_num_threads(threads);
                EXPECT_EQ(jpgtest::MaxDiff(Decode(jpeg, bpp, 1, 0), ref), 0) << c.name << ", " << threads;
                for (int strip : {16, 32, 48})
                    EXPECT_EQ(jpgtest::MaxDiff(Decode(jpeg, bpp, 1, strip), ref), 0)
                        << c.name << ", strips of " << strip << ", " << threads << " threads";
            }
        }
    }
    omp_set_num_threads(saved);
}

TEST_F(StripDecoder, RestartSegmentsGiveTheSameBytesOnOneAndEightThreads) {
    const cv::Mat src = jpgtest::MakePhotoLike(1000, 600, true, 11);
    // 63 MCUs fill a row and 38 rows cover the 600 lines, so one restart per row gives 38 segments
    // to share among threads. A strip of 64 lines takes four of them, and the tenth strip has the
    // last 24 lines.
    const Bytes jpeg = jpgtest::EncodeCjpeg(src, "-quality 90 -sample 2x2 -restart 1");
    const int saved = omp_get_max_threads();
    omp_set_num_threads(1);
    const cv::Mat one = Decode(jpeg, 4, 4, 0);
    const cv::Mat oneStrips = Decode(jpeg, 4, 4, 64);
    omp_set_num_threads(8);
    const cv::Mat eight = Decode(jpeg, 4, 4, 0);
    const cv::Mat eightStrips = Decode(jpeg, 4, 4, 64);
    omp_set_num_threads(saved);
    EXPECT_EQ(jpgtest::MaxDiff(one, eight), 0);
    EXPECT_EQ(jpgtest::MaxDiff(oneStrips, eight), 0);
    EXPECT_EQ(jpgtest::MaxDiff(eightStrips, eight), 0);
}

/* 16-line MCUs, 63 MCUs a row, a restart interval of 2016 MCUs (32 rows):
 * a first strip at line 512 decodes segment 1 on its own. */
TEST_F(StripDecoder, StripMayBeginAtASegmentBoundary) {
    const cv::Mat src = jpgtest::MakePhotoLike(1008, 700, true, 12);
    const Bytes jpeg = jpgtest::EncodeCjpeg(src, "-quality 85 -sample 2x2 -restart 2016B");
    const cv::Mat whole = Decode(jpeg, 3, 1, 0);
    int id = Open(jpeg);
    ASSERT_EQ(jpegId[id]->nDRI, 2016);
    cv::Mat part(188, 1008, CV_8UC3, cv::Scalar::all(0));
    ASSERT_EQ(ImvaJPGJpegDecoderStrip(&id, part.data, 24, 1, 512, 188, long(part.step)), JPGMsg_Ok);
    EXPECT_EQ(id, 0);
    EXPECT_EQ(jpgtest::MaxDiff(part, whole(cv::Rect(0, 512, 1008, 188))), 0);
}

/* Restart markers without a DRI segment: the data of each segment record
 * runs dry and decoding goes on with the next record at the same MCU. */
TEST_F(StripDecoder, SegmentsWithoutIntervalDecodeAsOneRun) {
    const cv::Mat src = jpgtest::MakePhotoLike(96, 80, true, 13);
    Bytes jpeg = jpgtest::EncodeCjpeg(src, "-quality 85 -sample 2x2 -restart 2");
    const cv::Mat normal = Decode(jpeg, 3, 1, 0);
    // Walks the header from behind SOI. A segment's length counts its own two bytes but not the
    // marker's two, so a DRI segment of length 4 is a step of 6. cjpeg writes DRI ahead of SOS, so
    // the walk ends before it reaches coded data.
    for (size_t p = 2; p + 3 < jpeg.size(); p += 2 + ((jpeg[p + 2] << 8) | jpeg[p + 3]))
        if (jpeg[p + 1] == 0xDD) {
            jpeg[p + 1] = 0xEF; /* the DRI segment becomes an ignored APP15 */
            break;
        }
    int id = Open(jpeg);
    // 80 lines are 5 MCU rows of 6 MCUs with a restart after every 2 rows, so the markers still
    // split the data into 3 records of 12, 12 and 6 MCUs although the interval is gone.
    ASSERT_EQ(jpegId[id]->nDRI, 0);
    ASSERT_EQ(jpegId[id]->nECSCount, 3);
    ImvaJPGResetJpeg(&id);
    EXPECT_EQ(jpgtest::MaxDiff(Decode(jpeg, 3, 1, 0), normal), 0);
    EXPECT_EQ(jpgtest::MaxDiff(Decode(jpeg, 3, 1, 16), normal), 0);
}

/* A frame header of fewer lines than the data hold (a scanner's page end
 * that reports a line count short of its data): once the header's last
 * line is decoded, data left over are damage, with a restart interval,
 * without one and with segments that lost their interval; a header that
 * counts every line decodes. */
TEST_F(StripDecoder, DataPastTheHeadersLastLineAreDamage) {
    const struct {
        const char* args;
        bool dropInterval;
    } cases[] = {{"-quality 85 -sample 2x2", false},
                 {"-quality 85 -sample 2x2 -restart 2", false},
                 {"-quality 85 -sample 2x2 -restart 2", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.args) + (c.dropInterval ? ", interval dropped" : ""));
        Bytes jpeg = jpgtest::EncodeCjpeg(jpgtest::MakePhotoLike(96, 160, true, 7), c.args);
        size_t sof = 0;
        // This walk goes on past DRI, so it needs the stop at SOS: behind that segment lie coded
        // data without segment lengths. A `sof` of 0 can stand for not found because the walk
        // begins at 2.
        for (size_t p = 2; p + 3 < jpeg.size(); p += 2 + ((jpeg[p + 2] << 8) | jpeg[p + 3])) {
            if (jpeg[p + 1] == 0xC0) sof = p;
            if (jpeg[p + 1] == 0xDD && c.dropInterval) jpeg[p + 1] = 0xEF;
            if (jpeg[p + 1] == 0xDA) break;
        }
        ASSERT_NE(sof, 0u);
        // 160 lines are the 10 MCU rows that were coded; 144 makes the header stop after 9. With a
        // restart every 2 rows the extra row shares a segment with the last counted one, so the
        // leftover data lie inside a segment and are not a spare segment.
        for (int lines : {160, 144}) {
            SCOPED_TRACE(lines);
            // The frame height is big-endian and follows the marker, the length and the precision
            // byte, hence offsets 5 and 6: 144 is written as 0x00 0x90.
            jpeg[sof + 5] = uint8_t(lines >> 8);
            jpeg[sof + 6] = uint8_t(lines);
            for (int strip : {0, 16}) {
                int rc = 0;
                Decode(jpeg, 3, 1, strip, &rc);
                EXPECT_EQ(rc, lines == 160 ? JPGMsg_Ok : JPGMsg_DamagedData) << "strips of " << strip;
            }
        }
    }
}

TEST_F(StripDecoder, ChannelSequencesLayOutTheSamePixels) {
    const Bytes jpeg = jpgtest::EncodeCjpeg(jpgtest::MakePhotoLike(50, 34, true, 14), "-sample 2x1");
    const cv::Mat rgb = Decode(jpeg, 3, 1, 0);
    const struct {
        // `r`, `g` and `b` are the byte positions of the colours inside a pixel of `bytes` bytes;
        // 1, 2, 3 in the last entry means the first byte of the pixel is skipped.
        int seq, bytes, r, g, b;
    } layouts[] = {{0, 3, 0, 1, 2}, {2, 4, 0, 1, 2}, {3, 3, 2, 1, 0}, {4, 4, 2, 1, 0}, {5, 4, 1, 2, 3}};
    for (const auto& l : layouts) {
        const cv::Mat out = Decode(jpeg, l.bytes, l.seq, 16);
        std::vector<cv::Mat> planes;
        cv::split(out, planes);
        cv::Mat back;
        cv::merge(std::vector<cv::Mat>{planes[l.r], planes[l.g], planes[l.b]}, back);
        EXPECT_EQ(jpgtest::MaxDiff(back, rgb), 0) << "sequence " << l.seq;
    }
}

TEST_F(StripDecoder, ArgumentRulesReleaseTheId) {
    const Bytes colour = jpgtest::EncodeCjpeg(jpgtest::MakePhotoLike(100, 100, true, 15), "-sample 2x2");
    const Bytes gray = jpgtest::EncodeCjpeg(jpgtest::MakePhotoLike(100, 100, false, 15), "");
    std::vector<uint8_t> buffer(100 * 100 * 4);
    struct Case {
        const char* name;
        const Bytes* stream;
        long bits, seq, posY, lines, bytesPerLine;
        int rc;
    } const cases[] = {
        {"colour into 8 bits", &colour, 8, 0, 0, 100, 300, JPGMsg_NotSupport},
        {"colour into 8 bits, gray line size", &colour, 8, 0, 0, 100, 100, JPGMsg_WrongArg},
        {"gray into 24 bits", &gray, 24, 1, 0, 100, 300, JPGMsg_NotSupport},
        {"16 bits", &colour, 16, 1, 0, 100, 300, JPGMsg_WrongArg},
        {"sequence 6", &colour, 24, 6, 0, 100, 300, JPGMsg_WrongArg},
        {"20 lines from 0", &colour, 24, 1, 0, 20, 300, JPGMsg_WrongArg},
        {"line past the image", &colour, 24, 1, 100, 16, 300, JPGMsg_WrongArg},
        {"more lines than the image", &colour, 24, 1, 0, 101, 300, JPGMsg_WrongArg},
        {"short lines", &colour, 24, 1, 0, 16, 299, JPGMsg_WrongArg},
        /* a strip inside an MCU row would take the row's lines past its end */
        {"strip inside an MCU row", &colour, 24, 1, 5, 16, 300, JPGMsg_WrongArg},
    };
    // A refusal uses up the id, so each case opens a new one. The two colour-into-8-bits cases
    // differ in line size alone: 300 bytes hold a line of three components and the depth is
    // refused, 100 do not and the argument is.
    for (const Case& c : cases) {
        int id = Open(*c.stream);
        EXPECT_EQ(ImvaJPGJpegDecoderStrip(&id, buffer.data(), c.bits, c.seq, c.posY, c.lines, c.bytesPerLine), c.rc)
            << c.name;
        EXPECT_EQ(id, 0) << c.name;
    }
    int id = Open(colour);
    EXPECT_EQ(ImvaJPGJpegDecoderStrip(&id, nullptr, 24, 1, 0, 16, 300), JPGMsg_WrongArg);
    id = Open(colour);
    EXPECT_EQ(ImvaJPGJpegDecoderStrip(&id, buffer.data(), 24, 1, 0, 16, 300), JPGMsg_Ok);
    EXPECT_NE(id, 0);
    EXPECT_EQ(ImvaJPGJpegDecoderStrip(&id, buffer.data(), 24, 1, 16, 84, 300), JPGMsg_Ok);
    EXPECT_EQ(id, 0);
    int closed = 3;
    EXPECT_EQ(ImvaJPGJpegDecoderStrip(&closed, buffer.data(), 24, 1, 0, 16, 300), JPGMsg_WrongSequence);
    EXPECT_EQ(ImvaJPGJpegDecoder(nullptr, buffer.data(), 24, 1, 300), JPGMsg_WrongArg);
    int held = 0;
    // An id that is drawn but has no parsed stream behind it. The whole-image call refuses it
    // without releasing it, so it is reset by hand below.
    ASSERT_EQ(jpgAssignImageId(&held), JPGMsg_Ok);
    EXPECT_EQ(ImvaJPGJpegDecoder(&held, buffer.data(), 24, 1, 300), JPGMsg_WrongSequence);
    EXPECT_NE(held, 0) << "the whole-image call keeps an id that is not open";
    ImvaJPGResetJpeg(&held);
}

/* 100 x 100 gray, 8x8 MCUs: each row ends in a 4-column MCU and the last 4
 * lines come with the strip holding line 96; lines beyond the strip's end
 * are not written. */
TEST_F(StripDecoder, EdgeMCUsStayInsideTheStrip) {
    const Bytes jpeg = jpgtest::EncodeCjpeg(jpgtest::MakePhotoLike(100, 100, false, 16), "-quality 90");
    const cv::Mat whole = Decode(jpeg, 1, 0, 0);
    int id = Open(jpeg);
    // The canvas is 8 columns and 8 lines larger than the image, and the line step is that of the
    // canvas, so a strip that wrote full 8x8 edge MCUs would leave a mark on the 0xEE frame.
    cv::Mat canvas(100 + 8, 100 + 8, CV_8UC1, cv::Scalar(0xEE));
    for (int y = 0; y < 96; y += 16)
        ASSERT_EQ(ImvaJPGJpegDecoderStrip(&id, canvas.ptr(y), 8, 0, y, 16, long(canvas.step)), JPGMsg_Ok);
    ASSERT_EQ(ImvaJPGJpegDecoderStrip(&id, canvas.ptr(96), 8, 0, 96, 16, long(canvas.step)), JPGMsg_Ok);
    EXPECT_EQ(id, 0);
    EXPECT_EQ(jpgtest::MaxDiff(canvas(cv::Rect(0, 0, 100, 100)), whole), 0);
    EXPECT_EQ(cv::countNonZero(canvas(cv::Rect(100, 0, 8, 108)) != 0xEE), 0) << "right of the image";
    EXPECT_EQ(cv::countNonZero(canvas(cv::Rect(0, 100, 108, 8)) != 0xEE), 0) << "below the image";
}

}  // namespace
