/* The shared pool of image ids (strip images and libjpeg coders) through the
 * JPEG exports: thousands of pages in the mixes that lose ids (libjpeg
 * refusing a stream the own codec reads, eight libjpeg coders held open,
 * failures on every strip, callers that reset halfway), after which the
 * pool, the libjpeg objects and the library's allocations are back where
 * they started; and the caller's output buffer, which is never freed. */
#include <dlfcn.h>
#include <malloc.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>
#include <opencv2/core.hpp>

#include "DecoderSupport.h"
#include "FreshProcess.h"
#include "FrontSupport.h"
#include "core/ImvaDebug.h"
#include "core/ImvaMemory.h"
#include "ImvaRecords.h"
#include "RawPageRecord.h"
#include "ImvaraJpeg.h"
#include "JPG/JPG.h"
#include "LibJpegTestSupport.h"
#include "ReferenceDecoder.h"

using jpgtest::Bytes;

namespace {

/* The library's allocations still alive, through counting host functions. */
long liveBlocks = 0;
void* CountingAlloc(size_t n) {
    void* p = malloc(n);
    if (p) ++liveBlocks;
    return p;
}
void CountingFree(void* p) {
    if (p) --liveBlocks;
    free(p);
}
void* CountingRealloc(void* p, size_t n) {
    void* q = realloc(p, n);
    if (!p && q) ++liveBlocks;
    return q;
}
size_t UsableSize(void* p) { return malloc_usable_size(p); }

int OpenCoders() {
    int n = 0;
    for (int id = 1; id < imva::kJpgCoderSlots; ++id) n += imva::nljCoderType[id] != imva::kJpgCoderFree;
    return n;
}

class ImageIdPool : public ljtest::FakeLibJpegFixture {
protected:
    void SetUp() override {
        FakeLibJpegFixture::SetUp();
        imva::DebugVarInitilize(0, "");
        ASSERT_NE(imva::jpgDoRunLibJPEG(0), 0);
        liveObjects_ = reinterpret_cast<int (*)()>(dlsym(imva::jpgLibJPEGHandle, "fake_libjpeg_live_objects"));
        ASSERT_NE(liveObjects_, nullptr);
        ASSERT_EQ(imva::SetAllocFunctions(CountingAlloc, CountingFree, CountingRealloc, UsableSize), 1);
        liveBlocks = 0;
    }
    void TearDown() override {
        imva::SetAllocFunctions(nullptr, nullptr, nullptr, nullptr);
        FakeLibJpegFixture::TearDown();
    }
    /* Nothing of the pool, of libjpeg or of the allocator is held. */
    void ExpectNothingHeld(const char* where) {
        EXPECT_EQ(fronttest::IdsInUse(), 0) << where;
        EXPECT_EQ(OpenCoders(), 0) << where;
        EXPECT_EQ(liveObjects_(), 0) << where;
        EXPECT_EQ(liveBlocks, 0) << where;
    }
    int (*liveObjects_)() = nullptr;
};

Bytes Encode(const cv::Mat& page, long* result = nullptr) {
    NIDATA ni = RawPage(page.cols, page.rows, page.channels() * 8, 0x3B);
    uint8_t* out = nullptr;
    unsigned long size = 0;
    long status = 0;
    const long r = JpegEncoder(page.data, &out, &ni, &size, &status);
    if (result) *result = r;
    Bytes stream;
    if (r == 0 && out) stream.assign(out, out + size);
    if (out) imva::FreeMemoryBlock(out);
    return stream;
}

/* The height moved from the frame header into a DNL segment after the
 * data: the own codec reads it, libjpeg refuses it. */
Bytes WithDnl(Bytes jpeg) {
    for (size_t p = 2; p + 9 < jpeg.size(); p += 2 + ((jpeg[p + 2] << 8) | jpeg[p + 3])) {
        if (jpeg[p] == 0xFF && jpeg[p + 1] == 0xC0) {
            const uint8_t high = jpeg[p + 5], low = jpeg[p + 6];
            jpeg[p + 5] = jpeg[p + 6] = 0;
            const uint8_t dnl[] = {0xFF, 0xDC, 0x00, 0x04, high, low};
            jpeg.insert(jpeg.end() - 2, dnl, dnl + sizeof dnl);
            break;
        }
    }
    return jpeg;
}

struct StripRun {
    long lastResult = 0;
    int failedAt = -1; /* first failing strip, -1 for none */
    bool damaged = false; /* a failure, or a strip with a damage status */
    cv::Mat image;
};

/* Decodes through JpegDecoder in strips of 16 lines, as a caller does: on
 * after a damage status, stopping at the first failure; or resets the
 * decode after `resetAfter` strips (-1: never). */
StripRun DecodeStrips(const Bytes& jpeg, int channels, int resetAfter = -1) {
    StripRun run;
    NIDATA ni{};
    ni.OutImage.OutMode = channels == 1 ? 0x02 : 0x04;
    unsigned long size = jpeg.size();
    for (int strip = 0;; ++strip) {
        if (strip == resetAfter) {
            long status = 0;
            EXPECT_EQ(JpegDecoder(nullptr, nullptr, &ni, &size, &status), 0);
            EXPECT_EQ(+ni.OutImage.InternalUse, 0);
            return run;
        }
        ni.OutImage.Jpeg.JPEGDecodePosY = uint16_t(16 * strip);
        ni.OutImage.Jpeg.JPEGDecodeLines = 16;
        uint8_t* out = nullptr;
        long status = 0;
        run.lastResult = JpegDecoder(jpeg.data(), &out, &ni, &size, &status);
        run.damaged = run.damaged || run.lastResult != 0 || status != 0;
        if (strip == 0 && out) run.image = cv::Mat(int(ni.InImage.Line), int(ni.InImage.Pixel), CV_8UC(channels));
        if (out && !run.image.empty()) {
            const int lines = std::min(16, run.image.rows - 16 * strip);
            memcpy(run.image.ptr(16 * strip), out, size_t(lines) * run.image.cols * channels);
        }
        if (out) imva::FreeMemoryBlock(out);
        if (run.lastResult != 0) {
            run.failedAt = strip;
            EXPECT_EQ(+ni.OutImage.InternalUse, 0) << "a failed strip gives its id back";
            return run;
        }
        if (16 * (strip + 1) >= int(ni.InImage.Line)) {
            EXPECT_EQ(+ni.OutImage.InternalUse, 0) << "the last strip gives its id back";
            return run;
        }
    }
}

long DecodeWhole(const Bytes& jpeg) {
    NIDATA ni{};
    ni.OutImage.OutMode = 0x04;
    unsigned long size = jpeg.size();
    uint8_t* out = nullptr;
    long status = 0;
    const long r = JpegDecoder(jpeg.data(), &out, &ni, &size, &status);
    if (out) imva::FreeMemoryBlock(out);
    return r;
}

TEST_F(ImageIdPool, ThousandsOfPagesInEveryMixGiveEveryIdBack) {
    const cv::Mat colour = jpgtest::MakePhotoLike(96, 72, true, 3);
    const cv::Mat gray = jpgtest::MakePhotoLike(96, 72, false, 4);
    const Bytes stream = Encode(colour);
    const Bytes grayStream = Encode(gray);
    ASSERT_FALSE(stream.empty());
    const Bytes dnl = WithDnl(stream);
    /* Streams cut inside the data of each strip: the decode fails there. */
    std::vector<Bytes> cut;
    for (int k = 1; k <= 4; ++k) cut.emplace_back(stream.begin(), stream.begin() + long(stream.size() * k / 5));
    ExpectNothingHeld("after the set-up");

    /* The DNL stream, strip by strip through the own codec, is the page. */
    const StripRun first = DecodeStrips(dnl, 3);
    ASSERT_EQ(first.failedAt, -1) << first.lastResult;
    EXPECT_EQ(jpgtest::MaxDiff(first.image, jpgtest::ReferenceDecode(stream)), 0);

    for (int phase = 0; phase < 2; ++phase) {
        /* Phase 1: eight libjpeg decoders held open, every later call goes
         * through the own codec. */
        std::vector<uint8_t> held(8, 0);
        if (phase == 1)
            for (uint8_t& id : held)
                ASSERT_EQ(imva::jpgLibJPEGDecoderInitialize(&id, stream.data(), stream.size(), 1, nullptr, nullptr,
                                                            nullptr, nullptr, nullptr, nullptr),
                          0);
        for (int page = 0; page < 400; ++page) {
            SCOPED_TRACE(testing::Message() << "phase " << phase << ", page " << page);
            long result = 1;
            Encode(page % 2 ? colour : gray, &result);
            ASSERT_EQ(result, 0);
            ASSERT_EQ(DecodeWhole(page % 3 ? stream : grayStream), 0);
            const StripRun dnlRun = DecodeStrips(dnl, 3);
            ASSERT_EQ(dnlRun.failedAt, -1) << dnlRun.lastResult;
            EXPECT_TRUE(DecodeStrips(cut[size_t(page % 4)], 3).damaged);
            DecodeStrips(page % 2 ? stream : dnl, 3, 1 + page % 3);
        }
        for (uint8_t& id : held) imva::jpgLibJPEGDecoderFinish(&id, nullptr);
        ExpectNothingHeld(phase ? "with eight coders held" : "after the mixes");
    }
}

/* A decode that libjpeg begins stays on libjpeg, one the own codec begins
 * stays on the own codec, whatever the switch says in between. */
TEST_F(ImageIdPool, AStripWiseDecodeStaysOnTheCodecOfItsFirstStrip) {
    const cv::Mat page = jpgtest::MakePhotoLike(64, 64, true, 8);
    const Bytes stream = Encode(page);
    const Bytes dnl = WithDnl(stream);
    for (const Bytes* s : {&stream, &dnl}) {
        NIDATA ni{};
        ni.OutImage.OutMode = 0x04;
        unsigned long size = s->size();
        ni.OutImage.Jpeg.JPEGDecodeLines = 16;
        uint8_t* out = nullptr;
        ASSERT_EQ(JpegDecoder(s->data(), &out, &ni, &size, nullptr), 0);
        imva::FreeMemoryBlock(out);
        const uint8_t id = ni.OutImage.InternalUse;
        ASSERT_NE(id, 0);
        const bool onLibJpeg = imva::jpgLibJPEGIsOpenCoder(id, imva::kJpgCoderDecompress);
        EXPECT_EQ(onLibJpeg, s == &stream);
        for (int y = 16; y < 64; y += 16) {
            ni.OutImage.Jpeg.JPEGDecodePosY = uint16_t(y);
            out = nullptr;
            long status = 1;
            ASSERT_EQ(JpegDecoder(s->data(), &out, &ni, &size, &status), 0) << y;
            EXPECT_EQ(status, 0);
            imva::FreeMemoryBlock(out);
            if (y < 48) EXPECT_EQ(ni.OutImage.InternalUse, id) << y;
        }
        EXPECT_EQ(+ni.OutImage.InternalUse, 0);
    }
    /* A later strip without an open decode is refused, never read from the top. */
    NIDATA ni{};
    ni.OutImage.OutMode = 0x04;
    ni.OutImage.Jpeg.JPEGDecodePosY = 16;
    ni.OutImage.Jpeg.JPEGDecodeLines = 16;
    unsigned long size = stream.size();
    uint8_t* out = nullptr;
    EXPECT_LT(JpegDecoder(stream.data(), &out, &ni, &size, nullptr), 0);
    EXPECT_EQ(out, nullptr);
    ExpectNothingHeld("after the decodes");
}

/* The encoders write into a buffer the caller gives and never free it, on
 * libjpeg and on the own codec, with and without EXIF texts. */
TEST_F(ImageIdPool, TheCallersBufferIsWrittenAndNeverFreed) {
    if (vexo_test::RunInAFreshProcess()) return;  // libjpeg goes off for good
    const cv::Mat page = jpgtest::MakePhotoLike(80, 48, true, 6);
    imva::EXIFImageInfo exif;
    memset(&exif, 0, sizeof exif);
    strcpy(exif.Software, "Pool test");
    strcpy(exif.Artist, "Scanner");
    for (bool libjpeg : {true, false}) {
        if (!libjpeg) imva::jpgDoRunLibJPEG(1);
        for (bool withExif : {false, true}) {
            SCOPED_TRACE(testing::Message() << (libjpeg ? "libjpeg" : "own codec") << (withExif ? ", EXIF" : ""));
            std::vector<uint8_t> mine(1 << 20, 0xEE);
            uint8_t* out = mine.data();
            NIDATA ni = RawPage(page.cols, page.rows, 24, 0x3B);
            unsigned long size = 0;
            long status = 1;
            const long r = withExif ? JpegEncoderEXIF(page.data, &out, &ni, &exif, &size, &status)
                                    : JpegEncoder(page.data, &out, &ni, &size, &status);
            ASSERT_EQ(r, 0);
            EXPECT_EQ(status, 0);
            EXPECT_EQ(out, mine.data());
            ASSERT_GT(size, 0u);
            const Bytes written(mine.begin(), mine.begin() + long(size));
            EXPECT_EQ(jpgtest::ReferenceDecode(written).size(), page.size());
            if (withExif) {
                EXPECT_EQ(fronttest::ExiftoolTag(written, "Software"), "Pool test");
            }
        }
    }
    ExpectNothingHeld("after the encodes");
}

}  // namespace
