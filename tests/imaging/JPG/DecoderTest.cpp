/* The baseline decoder against an independent transcription of its
 * arithmetic (ReferenceDecoder: the stream's coefficients as libjpeg reads
 * them through the fast integer IDCT, chroma replication and colour tables
 * of 12 fraction bits), bit for bit; and, as an outside check, against
 * libjpeg-turbo's own fast IDCT with replicated chroma. */
#include <omp.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include "DecoderSupport.h"
#include "FrontSupport.h"
#include "core/ImvaDebug.h"
#include "JPG/JPGDecoder.h"
#include "JPG/JPG.h"
#include "JPG/JPGReader.h"
#include "JPG/JPGJfif.h"
#include "ReferenceDecoder.h"
#include "TempDir.h"

using jpgtest::Bytes;

namespace {

// Encodes generated pictures as JPEG, decodes them with the codec and compares the samples with a
// reference decode, with djpeg or with another decode of the same stream; further tests feed
// damaged streams and bad arguments. Where only the picture and the status codes matter, a test
// goes through DecodeOwn. The tests on layouts, arguments and single MCUs drive a JFIFINFO by hand
// in a fixed order: zero it, reset it, read the header, set the output layout, decode, reset
// again. The OpenMP thread count is state that outlives a test body, so tests that depend on it
// set it themselves.
struct StreamCase {
    const char* name;
    bool colour;
    const char* cjpegArgs;
    int width, height;
};

// Sizes and restart intervals are chosen to miss the MCU grid. At 203 x 157 with 2x2 sampling a
// row has 13 MCUs and the last column and row are partial; an interval of 5 MCUs does not divide
// 13, so intervals straddle row ends. A restart value with B counts MCUs, one without it counts
// MCU rows.
const StreamCase kStreams[] = {
    {"gray", false, "-quality 85", 203, 157},
    {"gray_restart", false, "-quality 90 -restart 3B", 120, 64},
    {"444", true, "-quality 85 -sample 1x1", 203, 157},
    {"422", true, "-quality 85 -sample 2x1", 203, 157},
    {"420", true, "-quality 85 -sample 2x2", 203, 157},
    {"440", true, "-quality 85 -sample 1x2", 203, 157},
    {"420_q100", true, "-quality 100 -sample 2x2", 96, 80},
    {"420_q30", true, "-quality 30 -sample 2x2", 97, 81},
    {"444_q100_restart", true, "-quality 100 -sample 1x1 -restart 2B", 64, 48},
    {"420_restart_row", true, "-quality 85 -sample 2x2 -restart 1", 203, 157},
    {"420_restart_odd", true, "-quality 85 -sample 2x2 -restart 5B", 203, 157},
    {"422_restart_1mcu", true, "-quality 75 -sample 2x1 -restart 1B", 64, 40},
    {"440_restart", true, "-quality 85 -sample 1x2 -restart 3B", 77, 65},
    {"420_optimized", true, "-quality 85 -optimize", 50, 50},
    {"422_odd_width", true, "-quality 90 -sample 2x1", 33, 20},
    {"420_tall_odd", true, "-quality 90 -sample 2x2 -restart 2B", 17, 95},
    {"420_long", true, "-quality 85 -sample 2x2", 40, 2100},
    {"tiny", true, "-quality 85 -sample 2x2", 1, 1},
};

// GoogleTest finds this by argument-dependent lookup and prints it for a failing parameter;
// without it the report would show the raw bytes of the struct.
void PrintTo(const StreamCase& c, std::ostream* os) { *os << c.name << " (" << c.cjpegArgs << ")"; }

class DecodeAgainstReference : public ::testing::TestWithParam<StreamCase> {};

/* Photographic and synthetic content, whole and in strips, on 1 and on 8
 * threads: every sample equal to the transcription. */
TEST_P(DecodeAgainstReference, EverySampleEqual) {
    const StreamCase& c = GetParam();
    // The thread count set below would carry over into later tests, so the old value is kept and
    // put back at the end.
    const int saved = omp_get_max_threads();
    for (bool synthetic : {false, true}) {
        const cv::Mat src = synthetic ? jpgtest::MakeSynthetic(c.width, c.height, c.colour)
                                      : jpgtest::MakePhotoLike(c.width, c.height, c.colour, c.width);
        const Bytes jpeg = jpgtest::EncodeCjpeg(src, c.cjpegArgs);
        const cv::Mat ref = jpgtest::ReferenceDecode(jpeg);
        ASSERT_FALSE(ref.empty());
        for (int threads : {1, 8}) {
            omp_set_num_threads(threads);
            // Strip 0 decodes the picture in one go. The others are multiples of both MCU heights
            // in use, 8 and 16, because a strip has to begin on an MCU row; at 157 lines, strips
            // of 48 give 48, 48, 48 and 13.
            for (int strip : {0, 16, 48}) {
                const jpgtest::OwnDecode own = jpgtest::DecodeOwn(jpeg, c.colour ? 3 : 1, 0, strip);
                // Both statuses are asserted before the samples are compared, so a refused stream
                // is reported as such and not as a picture difference.
                ASSERT_EQ(own.readStatus, imva::JPGMsg_Ok);
                ASSERT_EQ(own.decodeStatus, imva::JPGMsg_Ok);
                EXPECT_EQ(jpgtest::MaxDiff(own.image, ref), 0)
                    << (synthetic ? "synthetic" : "photographic") << ", " << threads << " threads, strips of "
                    << strip;
            }
        }
    }
    omp_set_num_threads(saved);
}

// The case name becomes part of the test name, so each name in the table must be unique and made
// of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Streams, DecodeAgainstReference, ::testing::ValuesIn(kStreams),
                         [](const auto& info) { return std::string(info.param.name); });

/* The transcription's scale factors, computed from their definition, are
 * the codec's table. */
TEST(ReferenceDecoder, ScaleFactorsAreTheCodecs) {
    for (int i = 0; i < 64; ++i) EXPECT_EQ(jpgtest::AanScale(i), imva::aanscales[i]) << i;
}

/* Outside check: libjpeg-turbo's fast integer IDCT with replicated chroma,
 * its SIMD code off, rounds only its colour conversion differently (16
 * fraction bits, rounded, where the decoder shifts 12 bits down). Measured
 * over these streams: at most 1 level in colour, with a mean of 0.19 to
 * 0.50 levels (about half the samples of photographic content one level
 * lower), and none in gray. */
TEST(DecodeOutsideCheck, AgreesWithDjpegFastIdctAndReplication) {
    const char* const streams[] = {"-quality 85 -sample 2x2", "-quality 85 -sample 2x1", "-quality 85 -sample 1x2",
                                   "-quality 90 -sample 1x1", "-quality 85 -sample 2x2 -restart 1"};
    // The largest differences are kept over all streams for the report only; the limits are
    // checked stream by stream.
    int worst = 0;
    double worstMean = 0;
    for (bool synthetic : {false, true}) {
        for (const char* args : streams) {
            const cv::Mat src = synthetic ? jpgtest::MakeSynthetic(203, 157, true) : jpgtest::MakePhotoLike(203, 157, true, 5);
            const Bytes jpeg = jpgtest::EncodeCjpeg(src, args);
            const jpgtest::OwnDecode own = jpgtest::DecodeOwn(jpeg, 3, 0);
            ASSERT_EQ(own.decodeStatus, imva::JPGMsg_Ok) << args;
            // Without -nosmooth djpeg would interpolate the chroma, and the difference would then
            // come from upsampling and not from rounding.
            const cv::Mat djpeg = fronttest::Djpeg(jpeg, true, "-dct fast -nosmooth", "JSIMD_FORCENONE=1");
            const int diff = jpgtest::MaxDiff(own.image, djpeg);
            const double mean = jpgtest::MeanDiff(own.image, djpeg);
            // A value of 99.7 becomes 99 when shifted down and 100 when rounded, so one level is
            // the most that rounding alone explains. While no sample differs by more than one, the
            // mean is the share of samples that differ, and 0.55 leaves a little room above the
            // measured 0.50.
            EXPECT_LE(diff, 1) << args;
            EXPECT_LT(mean, 0.55) << args;
            worst = std::max(worst, diff);
            worstMean = std::max(worstMean, mean);
        }
        const Bytes gray = jpgtest::EncodeCjpeg(synthetic ? jpgtest::MakeSynthetic(203, 157, false)
                                                          : jpgtest::MakePhotoLike(203, 157, false, 5),
                                                "-quality 85");
        // Gray has no colour conversion and so no rounding to differ in; the limit is therefore
        // zero.
        EXPECT_EQ(jpgtest::MaxDiff(jpgtest::DecodeOwn(gray, 1, 0).image,
                                   fronttest::Djpeg(gray, false, "-dct fast -nosmooth", "JSIMD_FORCENONE=1")),
                  0);
    }
    // The properties go into the test report, where a drift inside the limits can still be seen.
    RecordProperty("max_difference", worst);
    RecordProperty("mean_difference", std::to_string(worstMean));
}

// The default size leaves partial MCUs at both edges: with 2x2 sampling, 203 is 12 x 16 + 11 and
// 157 is 9 x 16 + 13.
Bytes Stream(const char* args, bool colour = true, int w = 203, int h = 157) {
    return jpgtest::EncodeCjpeg(jpgtest::MakePhotoLike(w, h, colour, 11), args);
}

// The plain RGB decode serves as the yardstick: each layout has to hold the same three values per
// pixel, only at other byte positions.
TEST(DecodeLayouts, EveryChannelSequence) {
    const Bytes jpeg = Stream("-sample 2x2", true, 75, 37);
    const jpgtest::OwnDecode rgb = jpgtest::DecodeOwn(jpeg, 3, 0);
    ASSERT_EQ(rgb.decodeStatus, imva::JPGMsg_Ok);
    // Sequences 0 and 1 both give R, G, B. Sequence 4 appears with 4 and with 3 bytes, with the
    // colours at the same positions. Sequence 5 puts the unused byte first, so R is at byte 1.
    const struct {
        int bpp, seq;
        int r, g, b, x; /* byte positions; x = untouched fourth byte or -1 */
    } layouts[] = {{3, 0, 0, 1, 2, -1}, {3, 1, 0, 1, 2, -1}, {4, 2, 0, 1, 2, 3}, {3, 3, 2, 1, 0, -1},
                   {4, 4, 2, 1, 0, 3},  {4, 5, 1, 2, 3, 0}, {3, 4, 2, 1, 0, -1}};
    for (const auto& l : layouts) {
        imva::JFIFINFO info;
        // The struct on the stack has indeterminate content, so it is zeroed before the reset gets
        // to see it.
        memset(&info, 0, sizeof info);
        imva::jpgResetJpeg(&info);
        ASSERT_EQ(imva::jpgReadJFIFInfo(&info, jpeg.data(), static_cast<uint32_t>(jpeg.size()), 0), 1);
        // The output layout is set between reading the header and decoding, as jpgDecodeRows takes
        // it from the info and not from its arguments.
        info.nBufBytesPerPixel = l.bpp;
        info.nBufChannelSeq = l.seq;
        // Five spare bytes follow each line, which makes 230 bytes at 3 bytes a pixel and 305 at
        // 4. The 0xAB fill shows afterwards which bytes the decoder left alone.
        const long stride = 75 * l.bpp + 5;
        std::vector<uint8_t> out(static_cast<size_t>(stride) * 37, 0xAB);
        ASSERT_EQ(imva::jpgDecodeRows(&info, out.data(), stride, 0, 37), imva::JPGMsg_Ok);
        imva::jpgResetJpeg(&info);
        for (int y = 0; y < 37; ++y)
            for (int x = 0; x < 75; ++x) {
                const uint8_t* px = out.data() + y * stride + x * l.bpp;
                const cv::Vec3b ref = rgb.image.at<cv::Vec3b>(y, x);
                ASSERT_EQ(px[l.r], ref[0]) << l.seq;
                ASSERT_EQ(px[l.g], ref[1]) << l.seq;
                ASSERT_EQ(px[l.b], ref[2]) << l.seq;
                if (l.x >= 0) {
                    // The fourth byte must keep the fill value: the decoder skips it and does not
                    // write an alpha of 0 or 255.
                    ASSERT_EQ(px[l.x], 0xAB) << l.seq;
                }
            }
        EXPECT_EQ(out[static_cast<size_t>(stride) - 1], 0xAB); /* line padding untouched */
    }
}

// With -rgb, cjpeg stores the three components as R, G and B, so the decoder must recognise this
// and leave out the YCbCr conversion.
TEST(DecodeLayouts, AdobeRgbStream) {
    const cv::Mat src = jpgtest::MakePhotoLike(64, 40, true, 4);
    const Bytes jpeg = jpgtest::EncodeCjpeg(src, "-rgb -quality 90");
    const jpgtest::OwnDecode own = jpgtest::DecodeOwn(jpeg, 3, 0);
    ASSERT_EQ(own.decodeStatus, imva::JPGMsg_Ok);
    EXPECT_EQ(jpgtest::MaxDiff(own.image, jpgtest::ReferenceDecode(jpeg)), 0);
    /* Other layouts reorder the untransformed samples. */
    const jpgtest::OwnDecode bgr = jpgtest::DecodeOwn(jpeg, 3, 3);
    cv::Mat swapped;
    // OpenCV does the swap, so the expected picture for sequence 3 does not rest on the codec's
    // own reordering.
    cv::cvtColor(own.image, swapped, cv::COLOR_RGB2BGR);
    EXPECT_EQ(jpgtest::MaxDiff(bgr.image, swapped), 0);
}

// Restart intervals let parts of a picture be decoded independently, but they need not match its
// rows. With 2x2 sampling and 3 MCUs an interval, the second row starts at MCU 13, inside the
// interval of MCUs 12 to 14, so a strip that starts there has to pick up in the middle of it.
TEST(DecodeStrips, StripsAndThreadsGiveTheSameBytes) {
    const char* const streams[] = {"-sample 2x2 -restart 1", "-sample 2x2 -restart 3B", "-sample 2x1",
                                   "-sample 1x2 -restart 2B"};
    for (const char* args : streams) {
        const Bytes jpeg = Stream(args);
        // One thread and one strip give the baseline that both later decodes are held to.
        omp_set_num_threads(1);
        const jpgtest::OwnDecode whole = jpgtest::DecodeOwn(jpeg, 3, 0);
        ASSERT_EQ(whole.decodeStatus, imva::JPGMsg_Ok) << args;
        // The count applies to both decodes that follow, so the strips of 16 lines are also
        // decoded with eight threads allowed.
        omp_set_num_threads(8);
        const jpgtest::OwnDecode parallel = jpgtest::DecodeOwn(jpeg, 3, 0);
        const jpgtest::OwnDecode strips = jpgtest::DecodeOwn(jpeg, 3, 0, 16);
        EXPECT_EQ(parallel.decodeStatus, imva::JPGMsg_Ok);
        EXPECT_EQ(strips.decodeStatus, imva::JPGMsg_Ok);
        EXPECT_EQ(jpgtest::MaxDiff(parallel.image, whole.image), 0) << args;
        EXPECT_EQ(jpgtest::MaxDiff(strips.image, whole.image), 0) << args;
    }
}

/* Replaces the first header marker `code` by an APP15 segment of the same length. */
Bytes HideMarker(Bytes b, uint8_t code) {
    // Walks the segments after the two-byte SOI up to the scan header. The big-endian length
    // counts its own two bytes but not the marker, hence the 2 added: a DRI segment with length 4
    // takes a step of 6. If the marker is not found, the copy comes back unchanged.
    for (size_t p = 2; p + 4 <= b.size() && b[p] == 0xFF && b[p + 1] != 0xDA;
         p += 2 + ((b[p + 2] << 8) | b[p + 3]))
        if (b[p + 1] == code) {
            // Decoders skip an APP15 segment by its length, so the content drops out of use while
            // every later byte keeps its offset.
            b[p + 1] = 0xEF;
            break;
        }
    return b;
}

// 0xDD is DRI, the segment that announces the interval. With it hidden the RST markers are still
// in the data, and the picture only stays equal if the decoder steps over them and resets its DC
// predictions there.
TEST(DecodeStrips, RestartMarkersWithoutIntervalRunOn) {
    const Bytes jpeg = Stream("-sample 2x2 -restart 1");
    const jpgtest::OwnDecode normal = jpgtest::DecodeOwn(jpeg, 3, 0);
    const jpgtest::OwnDecode noDri = jpgtest::DecodeOwn(HideMarker(jpeg, 0xDD), 3, 0, 32);
    ASSERT_EQ(noDri.readStatus, imva::JPGMsg_Ok);
    EXPECT_EQ(noDri.decodeStatus, imva::JPGMsg_Ok);
    EXPECT_EQ(jpgtest::MaxDiff(noDri.image, normal.image), 0);
}

TEST(DecodeStrips, RestartNumbersOutOfOrderAreIgnored) {
    Bytes jpeg = Stream("-sample 2x2 -restart 1");
    const jpgtest::OwnDecode normal = jpgtest::DecodeOwn(jpeg, 3, 0);
    // Mirrors the marker numbers: RST0 becomes RST7, RST3 becomes RST4. In entropy-coded data a
    // 0xFF byte that is a sample code is followed by a stuffed zero, so 0xFF with 0xD0 to 0xD7
    // there is a real marker.
    for (size_t i = 0; i + 1 < jpeg.size(); ++i)
        if (jpeg[i] == 0xFF && jpeg[i + 1] >= 0xD0 && jpeg[i + 1] <= 0xD7) {
            jpeg[i + 1] = static_cast<uint8_t>(0xD7 - (jpeg[i + 1] - 0xD0));
        }
    const jpgtest::OwnDecode swapped = jpgtest::DecodeOwn(jpeg, 3, 0);
    EXPECT_EQ(swapped.decodeStatus, imva::JPGMsg_Ok);
    EXPECT_EQ(jpgtest::MaxDiff(swapped.image, normal.image), 0);
}

// The headers lie in the part that is kept, so reading succeeds and only the decode reports
// damage.
TEST(DecodeDamaged, TruncatedStreamKeepsTheTop) {
    for (const char* args : {"-sample 2x2", "-sample 2x2 -restart 1"}) {
        const Bytes jpeg = Stream(args);
        const jpgtest::OwnDecode full = jpgtest::DecodeOwn(jpeg, 3, 0);
        const Bytes cut(jpeg.begin(), jpeg.begin() + static_cast<long>(jpeg.size() * 6 / 10));
        const jpgtest::OwnDecode part = jpgtest::DecodeOwn(cut, 3, 0);
        ASSERT_EQ(part.readStatus, imva::JPGMsg_Ok) << args;
        EXPECT_EQ(part.decodeStatus, imva::JPGMsg_DamagedData) << args;
        // The top 32 lines are two of the ten MCU rows, well ahead of the cut. As chroma is
        // replicated and not interpolated, their last line needs nothing from the row below.
        const cv::Rect top(0, 0, full.image.cols, 32);
        EXPECT_EQ(jpgtest::MaxDiff(part.image(top), full.image(top)), 0) << args;
    }
}

TEST(DecodeDamaged, CorruptEntropyDataNeverEscapes) {
    const Bytes jpeg = Stream("-sample 2x2 -restart 2B", true, 96, 64);
    // Finds the scan header, from which the damage below is placed.
    size_t sos = 2;
    while (!(jpeg[sos] == 0xFF && jpeg[sos + 1] == 0xDA)) ++sos;
    // The fixed seed makes each round repeatable, so the round number in a failure message is
    // enough to find its stream again.
    cv::RNG rng(99);
    for (int round = 0; round < 60; ++round) {
        Bytes bad = jpeg;
        // Damages one to eight bytes. For three components the scan header takes 14 bytes with its
        // marker, so the lowest offset is the first entropy-coded byte; the highest is the third
        // byte from the end, which leaves the EOI marker whole.
        for (int n = 0; n < 1 + round % 8; ++n)
            bad[sos + 14 + static_cast<size_t>(rng.uniform(0, static_cast<int>(bad.size() - sos - 16)))] =
                static_cast<uint8_t>(rng.uniform(0, 256));
        // The rounds go through all six channel sequences at 4 bytes a pixel.
        const jpgtest::OwnDecode d = jpgtest::DecodeOwn(bad, 4, static_cast<int>(round % 6));
        // Damage need not be noticed, since changed bits often form other valid codes; Ok is
        // therefore accepted beside DamagedData. A new marker among the bytes may also make the
        // reader refuse the stream.
        EXPECT_TRUE(d.readStatus < 1 || d.decodeStatus == imva::JPGMsg_Ok ||
                    d.decodeStatus == imva::JPGMsg_DamagedData)
            << round << ": " << d.decodeStatus;
    }
}

TEST(DecodeArguments, RefusedRequests) {
    const Bytes gray = Stream("-quality 80", false, 40, 40);
    const Bytes colour = Stream("-sample 2x2", true, 40, 40);
    const struct {
        const Bytes* stream;
        int bpp, seq;
        long stride, first, lines;
        int status;
    } cases[] = {
        {&gray, 3, 0, 120, 0, 40, imva::JPGMsg_NotSupport},
        {&colour, 1, 0, 120, 0, 40, imva::JPGMsg_NotSupport},
        {&colour, 3, 6, 120, 0, 40, imva::JPGMsg_WrongArg},
        {&colour, 3, 0, 119, 0, 40, imva::JPGMsg_WrongArg},
        {&colour, 3, 0, 120, 8, 32, imva::JPGMsg_WrongArg},  /* not an MCU row start */
        {&colour, 3, 0, 120, 40, 8, imva::JPGMsg_WrongArg},  /* past the last line */
        {&colour, 4, 2, 160, 16, 24, imva::JPGMsg_Ok},
    };
    for (const auto& c : cases) {
        imva::JFIFINFO info;
        memset(&info, 0, sizeof info);
        imva::jpgResetJpeg(&info);
        ASSERT_EQ(imva::jpgReadJFIFInfo(&info, c.stream->data(), static_cast<uint32_t>(c.stream->size()), 0), 1);
        info.nBufBytesPerPixel = c.bpp;
        info.nBufChannelSeq = c.seq;
        // Large enough for the widest case, 40 lines of 160 bytes.
        std::vector<uint8_t> out(160 * 40);
        EXPECT_EQ(imva::jpgDecodeRows(&info, out.data(), c.stride, c.first, c.lines), c.status)
            << c.bpp << "/" << c.seq << "/" << c.stride << "/" << c.first;
        imva::jpgResetJpeg(&info);
    }
    // An info that has been reset but has read no header is refused for the order of calls, not
    // for its arguments.
    imva::JFIFINFO bare;
    memset(&bare, 0, sizeof bare);
    imva::jpgResetJpeg(&bare);
    uint8_t px[4];
    EXPECT_EQ(imva::jpgDecodeRows(&bare, px, 4, 0, 1), imva::JPGMsg_WrongSequence);
}

/* One MCU: its interleaved samples, converted in place, are the
 * transcription's pixels. */
TEST(DecodeMCU, MatchesTheTranscriptionAndFailsOnExhaustedData) {
    vexo_test::TempDir dir;
    // Sends the debug log to the temporary directory; this must come before the decoding, as the
    // message looked for at the end is written during it.
    imva::DebugVarInitilize(1, dir.path().c_str());
    const Bytes jpeg = Stream("-sample 2x2 -quality 90", true, 16, 16); /* one MCU */
    const cv::Mat ref = jpgtest::ReferenceDecode(jpeg);
    imva::JFIFINFO info;
    memset(&info, 0, sizeof info);
    imva::jpgResetJpeg(&info);
    ASSERT_EQ(imva::jpgReadJFIFInfo(&info, jpeg.data(), static_cast<uint32_t>(jpeg.size()), 0), 1);
    uint8_t strip[16 * 16 * 3];
    uint32_t pos = 0;
    // Position, bit and DC predictions are the state that passes from one MCU to the next, and the
    // caller holds it. At the start of a scan all of it is zero.
    int32_t bit = 0, pred[4] = {};
    ASSERT_EQ(imva::jpgDecodeMCU(info.pECSFirst, &pos, &bit, &info, strip, 48, 16, 16, pred), imva::JPGMsg_Ok);
    /* The interleaved YCbCr samples convert in place to the reference pixels. */
    ASSERT_EQ(imva::jpgConvertYCbCrToRGB(0, strip, strip, 8, 3, 3, 1, 16, 16, 48, 16, 16, 48, 12), 1);
    EXPECT_EQ(jpgtest::MaxDiff(cv::Mat(16, 16, CV_8UC3, strip), ref), 0);
    EXPECT_LE(pos, info.pECSFirst->ulSize);
    /* The data is used up: the next MCU's first block fails. */
    pos = info.pECSFirst->ulSize;
    bit = 0;
    EXPECT_EQ(imva::jpgDecodeMCU(info.pECSFirst, &pos, &bit, &info, strip, 48, 16, 16, pred),
              imva::JPGMsg_DamagedData);
    imva::jpgResetJpeg(&info);
    const std::string log = vexo_test::ReadFile(dir.file("DebugLog.Log"));
    EXPECT_NE(log.find("jpgDecodingDCFirst Error!!Damaged Jpeg data. MSGOut: -301"), std::string::npos);
}

TEST(ColourConversion, Cases) {
    /* Y 255, Cb 128, Cr 255. */
    uint8_t ycc[3] = {255, 128, 255}, rgb[3];
    // Red is 255 + 1.402 x 127 and is clamped to 255. Green is 255 - 90.7; the shift rounds
    // towards minus infinity, so 91 is taken off and 164 remains. Blue stays at 255 since Cb is
    // neutral.
    ASSERT_EQ(imva::jpgConvertYCbCrToRGB(0, ycc, rgb, 8, 3, 3, 0, 1, 1, 3, 1, 1, 3, 12), 1);
    EXPECT_EQ(rgb[0], 255);
    EXPECT_EQ(rgb[1], 164);
    EXPECT_EQ(rgb[2], 255);
    /* In place to XRGB: byte 0 of every pixel keeps what was there. */
    uint8_t buf[2 * 4] = {10, 128, 128, 200, 128, 128, 0xEE, 0xEE};
    // The pixels grow from 3 to 4 bytes within the same buffer. The first pixel's output covers
    // bytes 1 to 3, and byte 3 holds the second pixel's Y of 200, so that value must be read
    // before the first pixel is written.
    ASSERT_EQ(imva::jpgConvertYCbCrToRGB(0, buf, buf, 8, 3, 4, 5, 2, 1, 8, 2, 1, 8, 12), 1);
    EXPECT_EQ(buf[0], 10);
    EXPECT_EQ(buf[1], 10);
    EXPECT_EQ(buf[4], 128); /* second pixel's byte 0: the old Cr of pixel 1 */
    EXPECT_EQ(buf[5], 200);
    /* Gray copies; gray to three bytes is refused. */
    uint8_t g[4] = {1, 2, 3, 4}, d[4] = {};
    EXPECT_EQ(imva::jpgConvertYCbCrToRGB(0, g, d, 8, 1, 1, 0, 2, 2, 2, 2, 2, 2, 12), 1);
    EXPECT_EQ(memcmp(g, d, 4), 0);
    EXPECT_EQ(imva::jpgConvertYCbCrToRGB(0, g, d, 8, 1, 3, 0, 2, 2, 2, 2, 2, 6, 12), imva::JPGMsg_NotSupport);
    // One argument is off in each call: a null source, 2 bytes a pixel, 12-bit samples and 21
    // fraction bits. The first and last count as wrong arguments, the other two as unsupported
    // formats.
    EXPECT_EQ(imva::jpgConvertYCbCrToRGB(0, nullptr, d, 8, 1, 1, 0, 2, 2, 2, 2, 2, 2, 12), imva::JPGMsg_WrongArg);
    EXPECT_EQ(imva::jpgConvertYCbCrToRGB(0, ycc, rgb, 8, 3, 2, 0, 1, 1, 3, 1, 1, 3, 12), imva::JPGMsg_NotSupport);
    EXPECT_EQ(imva::jpgConvertYCbCrToRGB(0, ycc, rgb, 12, 3, 3, 0, 1, 1, 3, 1, 1, 3, 12), imva::JPGMsg_NotSupport);
    EXPECT_EQ(imva::jpgConvertYCbCrToRGB(0, ycc, rgb, 8, 3, 3, 0, 1, 1, 3, 1, 1, 3, 21), imva::JPGMsg_WrongArg);
}

/* Every (Y, Cb, Cr) of a random sample, across a line and in place, against
 * the transcription; other fraction-bit counts use their own coefficients. */
TEST(ColourConversion, AgreesWithTheTranscription) {
    cv::RNG rng(7);
    const int n = 4096;
    std::vector<uint8_t> ycc(3 * n), rgb(3 * n);
    // The upper bound is exclusive, so the bytes take values from 0 to 255. The Mat is only a
    // header over the vector's memory.
    rng.fill(cv::Mat(1, 3 * n, CV_8UC1, ycc.data()), cv::RNG::UNIFORM, 0, 256);
    ASSERT_EQ(imva::jpgConvertYCbCrToRGB(0, ycc.data(), rgb.data(), 8, 3, 3, 1, n, 1, 3 * n, n, 1, 3 * n, 12), 1);
    for (int i = 0; i < n; ++i) {
        uint8_t want[3];
        jpgtest::ReferenceYccToRgb(ycc[3 * i], ycc[3 * i + 1], ycc[3 * i + 2], want);
        ASSERT_EQ(memcmp(&rgb[3 * i], want, 3), 0) << int(ycc[3 * i]) << "," << int(ycc[3 * i + 1]) << ","
                                                  << int(ycc[3 * i + 2]);
    }
    // These values push the result to its limits: Cb - 128 is -98 and Cr - 128 is 112, so blue
    // falls below 0 and is clamped.
    const int y = 100, cb = 30, cr = 240;
    for (int bits : {4, 8, 16}) {
        const double one = double(1 << bits);
        // The cast cuts towards zero, also for negative factors: with 4 bits, -0.71414 x 16 + 0.5
        // is -10.93 and gives -10.
        const int crR = int(1.402 * one + 0.5), cbG = int(-0.34414 * one + 0.5), crG = int(-0.71414 * one + 0.5),
                  cbB = int(1.772 * one + 0.5);
        const uint8_t in[3] = {uint8_t(y), uint8_t(cb), uint8_t(cr)};
        uint8_t out[3];
        ASSERT_EQ(imva::jpgConvertYCbCrToRGB(0, in, out, 8, 3, 3, 1, 1, 1, 3, 1, 1, 3, bits), 1);
        // The precision shows in red. With 4 bits the factor is 22 and 22 x 112 >> 4 is 154,
        // giving 254; with 8 bits it is 359 and the shift gives 157, so 257 is clamped to 255.
        EXPECT_EQ(out[0], std::clamp(y + ((crR * (cr - 128)) >> bits), 0, 255)) << bits;
        // Both green products are added before the single shift; shifting each on its own would
        // round down twice and could come out one lower.
        EXPECT_EQ(out[1], std::clamp(y + ((cbG * (cb - 128) + crG * (cr - 128)) >> bits), 0, 255)) << bits;
        EXPECT_EQ(out[2], std::clamp(y + ((cbB * (cb - 128)) >> bits), 0, 255)) << bits;
    }
}

}  // namespace
