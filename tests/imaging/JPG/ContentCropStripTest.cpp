/* Strip-wise content crop: the -1036 / 0 hand-out protocol over stored
 * images, strip heights, crop windows across images, fixed-size padding,
 * the JPEG strip-height limit, bounded memory and refused state. */
#include <cstring>

#include <gtest/gtest.h>

#include "ContentCropSupport.h"
#include "FrontSupport.h"
#include "core/ImvaDebug.h"
#include "core/ImvaMemory.h"
#include "JPG/JPG.h"
#include "JPG/JPGOvrJpegCropStrip.h"
#include "LibJpegTestSupport.h"

namespace {

/* Every test starts as after library start and leaves no image id open. */
class ContentCropStrip : public fronttest::CleanIds {};

using croptest::Bytes;
using croptest::Handout;
using croptest::Page;
using croptest::Rect;
using croptest::StoredPage;
using croptest::StripCall;

// The i / 997 term breaks the period of the pattern. With i * 13 alone and 150 bytes a row, row
// 128 would equal row 0, because 128 * 150 is a multiple of 256, and a strip taken from the wrong
// row could pass the comparison.
Page Ramp(long width, long height, long channels) {
    Page p = croptest::MakePage(width, height, channels, 300, 0, 0, Rect{});
    for (size_t i = 0; i < p.pixels.size(); ++i) p.pixels[i] = static_cast<uint8_t>(i * 13 + i / 997);
    return p;
}

// images holds the heights of the stored images and rows the heights expected from successive
// calls. A stripHeight of 0 sets no limit beyond the end of the image.
struct ProtocolCase {
    const char* name;
    std::vector<long> images;
    long stripHeight;
    std::vector<long> rows;
};

/* Raw pages without crop come out row for row, one image or one strip height per call. */
TEST_F(ContentCropStrip, RawHandOutFollowsImagesAndStripHeight) {
    // With a limit of 40 a strip still ends at the last row of its image: 64 splits into 40 + 24,
    // 48 into 40 + 8 and 80 into 40 + 40.
    const ProtocolCase cases[] = {
        {"OneImagePerCall", {64, 48, 80}, 0, {64, 48, 80}},
        {"StripHeightInsideImages", {64, 48, 80}, 40, {40, 24, 40, 8, 40, 40}},
        {"SingleImage", {192}, 0, {192}},
    };
    for (const ProtocolCase& c : cases) {
        SCOPED_TRACE(c.name);
        long total = 0;
        for (long r : c.images) total += r;
        const Page page = Ramp(50, total, 3);
        StoredPage stored;
        croptest::StorePage(page, c.images, false, &stored);
        StripCall call;
        call.stripHeight = c.stripHeight;
        const Handout h = croptest::HandOut(call, &stored.state);
        ASSERT_EQ(h.result, 0);
        EXPECT_EQ(h.rows, c.rows);
        // -1036 tells the caller that more rows follow, so the last call alone reports 0.
        std::vector<long> statuses(c.rows.size(), -1036);
        statuses.back() = 0;
        EXPECT_EQ(h.statuses, statuses);
        EXPECT_EQ(h.pixels, page.pixels);
        // Without crop the position in the stored images and the position in the page both end at
        // the total, which is 192 rows in each case.
        EXPECT_EQ(stored.state.nNowPosOfImage, total);
        EXPECT_EQ(stored.state.nNowPosOfPage, total);

        /* A call after the page is complete delivers nothing. */
        StripCall again;
        // A fresh call object on the finished state shows that completion is remembered in the
        // state and not in the call.
        ASSERT_EQ(again.Run(&stored.state), 0);
        EXPECT_EQ(again.status, 0);
        EXPECT_EQ(again.stripRows, 0);
    }
}

/* A window that starts below the first image: the images above are passed
 * over and the first strip starts at the window's top; crop holds the
 * document within one MCU, with JPEG input and raw or JPEG output. */
TEST_F(ContentCropStrip, CropWindowAcrossStoredImages) {
    // The document's top row 700 lies in the second image, rows 512 to 1023. With a tolerance of
    // 16 rows the window cannot reach up into the first image.
    const Rect doc{200, 700, 1000, 1900};
    const Page page = croptest::MakePage(1200, 2048, 3, 300, 30, 200, doc);
    for (bool jpegIn : {false, true})
        for (bool jpegOut : {false, true}) {
            SCOPED_TRACE(testing::Message() << "jpegIn " << jpegIn << " jpegOut " << jpegOut);
            StoredPage stored;
            /* JPEG strips as the scanner sends them: multiples of 16 rows. */
            croptest::StorePage(page, {512, 512, 512, 512}, jpegIn, &stored);
            StripCall call;
            call.doCrop = 1;
            call.inputJpeg = jpegIn;
            call.outputJpeg = jpegOut;
            const Handout h = croptest::HandOut(call, &stored.state);
            ASSERT_EQ(h.result, 0);
            // The window spans the last three images and a call delivers rows of one image at
            // most, so a single strip cannot hold it.
            ASSERT_GE(h.rows.size(), 2u);
            EXPECT_EQ(h.statuses.back(), 0);
            EXPECT_GE(stored.state.nCropTop, 512); /* the first image holds no window row */
            long total = 0;
            for (long r : h.rows) total += r;
            // The strip heights must add up to the height kept in the state; only then can the
            // joined pixels be searched as one picture.
            EXPECT_EQ(total, stored.state.nDesHeight);
            const Rect inOut = croptest::DocumentBox(h.pixels.data(), h.width, total, 3, 30, 200);
            croptest::ExpectCropAround(inOut, h.width, total, doc, 16);
        }
}

/* The same hand-out through the system libjpeg stages. */
class ContentCropStripLibJpeg : public ljtest::LibJpegFixture {};

TEST_F(ContentCropStripLibJpeg, CropWindowThroughLibJpeg) {
    // A return value of 0 means that the libjpeg stages are not available, and the test is then
    // skipped, since its calls would not exercise them.
    if (!imva::jpgDoRunLibJPEG(0)) GTEST_SKIP() << "libjpeg switched off in this process";
    const Rect doc{150, 600, 900, 1500};
    const Page page = croptest::MakePage(1100, 1792, 1, 300, 230, 80, doc);
    StoredPage stored;
    croptest::StorePage(page, {512, 512, 768}, true, &stored);
    StripCall call;
    call.doCrop = 1;
    call.inputJpeg = 1;
    call.outputJpeg = 1;
    // 300 is not a multiple of 16 and does not divide the image heights 512 and 768, so the limit
    // falls inside MCU rows and leaves a shorter rest in each image.
    call.stripHeight = 300;
    const Handout h = croptest::HandOut(call, &stored.state);
    ASSERT_EQ(h.result, 0);
    EXPECT_EQ(h.statuses.back(), 0);
    long total = 0;
    for (long r : h.rows) total += r;
    EXPECT_EQ(total, stored.state.nDesHeight);
    const Rect inOut = croptest::DocumentBox(h.pixels.data(), h.width, total, 1, 230, 80);
    croptest::ExpectCropAround(inOut, h.width, total, doc, 16);
}

/* Measuring also works over raw images whose heights are not multiples of 16. */
TEST_F(ContentCropStrip, MeasuresAcrossOddRawImages) {
    const Rect doc{100, 400, 600, 900};
    const Page page = croptest::MakePage(700, 1000, 1, 300, 220, 60, doc);
    StoredPage stored;
    // The 3-row image is shorter than one MCU row. The document begins at row 400 in the third
    // image, which starts at row 304, and ends in the fourth.
    croptest::StorePage(page, {301, 3, 250, 446}, false, &stored);
    StripCall call;
    call.doCrop = 1;
    const Handout h = croptest::HandOut(call, &stored.state);
    ASSERT_EQ(h.result, 0);
    long total = 0;
    for (long r : h.rows) total += r;
    const Rect inOut = croptest::DocumentBox(h.pixels.data(), h.width, total, 1, 220, 60);
    croptest::ExpectCropAround(inOut, h.width, total, doc, 16);
}

/* Fixed height above the window: the call with the last window rows also
 * delivers every pad row, pre-filled with the pad colour (raw), or encoded
 * from the pad block (JPEG, four-channel output on a narrower page). */
TEST_F(ContentCropStrip, FixedSizePadsBelowInTheLastStrip) {
    const Page page = Ramp(60, 200, 3);
    for (bool jpegOut : {false, true}) {
        SCOPED_TRACE(jpegOut);
        StoredPage stored;
        croptest::StorePage(page, {100, 100}, false, &stored);
        StripCall call;
        call.fixed = 1;
        call.outputJpeg = jpegOut;
        call.desSeq = jpegOut ? 4 : 3;
        // 81 columns are 21 more than the page's 60: 10 go to the left and 11 to the right. 330
        // rows are 130 more than the page's 200, so the second call delivers 100 + 130 = 230 rows.
        call.desWidth = 81;
        call.desHeight = 330;
        // The stride leaves room for four bytes a pixel in both runs, while the collected pixels
        // are expected without gaps between rows, as the size check below requires.
        call.desStride = 81 * 4;
        call.pad[0] = 250;
        call.pad[1] = 128;
        call.pad[2] = 5;
        const Handout h = croptest::HandOut(call, &stored.state);
        ASSERT_EQ(h.result, 0);
        EXPECT_EQ(h.rows, (std::vector<long>{100, 230}));
        EXPECT_EQ(h.statuses, (std::vector<long>{-1036, 0}));
        EXPECT_EQ(stored.state.nDesPadLeft, 10);
        const long c = h.channels;
        ASSERT_EQ(h.pixels.size(), static_cast<size_t>(81 * 330 * c));
        const uint8_t* bottom = &h.pixels[static_cast<size_t>((329 * 81 + 40) * c)];
        const uint8_t* left = &h.pixels[static_cast<size_t>((150 * 81 + 2) * c)];
        // Output column 17 is page column 7, because 10 pad columns come first. Row 150 belongs to
        // the second stored image, so the join between the strips is covered as well.
        const uint8_t* inside = &h.pixels[static_cast<size_t>((150 * 81 + 10 + 7) * c)];
        const uint8_t* source = &page.pixels[static_cast<size_t>((150 * 60 + 7) * 3)];
        if (!jpegOut) {
            /* BGR output */
            EXPECT_EQ(bottom[0], 5);
            EXPECT_EQ(bottom[1], 128);
            EXPECT_EQ(bottom[2], 250);
            EXPECT_EQ(left[2], 250);
            EXPECT_EQ(inside[0], source[2]);
            EXPECT_EQ(inside[2], source[0]);
        } else {
            // The decoded JPEG is read in RGB order, so the pad values appear in the order in
            // which they were given, apart from the coding loss.
            EXPECT_NEAR(bottom[0], 250, 4);
            EXPECT_NEAR(bottom[1], 128, 4);
            EXPECT_NEAR(bottom[2], 5, 4);
            EXPECT_NEAR(left[0], 250, 4);
        }
    }
}

/* JPEG strips are limited to 65408 rows; the rest follows in the next call. */
TEST_F(ContentCropStrip, JpegStripsAreCutAt65408Rows) {
    Page page = croptest::MakePage(16, 70000, 1, 300, 100, 100, Rect{});
    StoredPage stored;
    croptest::StorePage(page, {70000}, false, &stored);
    StripCall call;
    call.outputJpeg = 1;
    call.stripHeight = 70000;
    ASSERT_EQ(call.Run(&stored.state), 0);
    EXPECT_EQ(call.status, -1036);
    // A JPEG frame header stores the height in 16 bits, so at most 65535 rows fit in one stream.
    // 65408 is 511 * 128, and the remaining 70000 - 65408 = 4592 rows fit in the second call.
    EXPECT_EQ(call.stripRows, 65408);
    EXPECT_EQ(call.desStride, 0);
    const croptest::Decoded first = croptest::DecodeJpeg(call.des, call.desSize, true);
    ASSERT_TRUE(first.ok);
    EXPECT_EQ(first.height, 65408);
    ASSERT_EQ(call.Run(&stored.state), 0);
    EXPECT_EQ(call.status, 0);
    EXPECT_EQ(call.stripRows, 4592);
    EXPECT_EQ(stored.state.nNowPosOfPage, 70000);
}

/* A 50-inch colour page held as JPEG strips is handed out with the
 * library's memory bounded by strips, not by the page. */
TEST_F(ContentCropStrip, FiftyInchPageStaysBoundedByStrips) {
    const long w = 2480, h = 15000;
    const Rect doc{250, 1000, 2200, 14500};
    const Page page = croptest::MakePage(w, h, 3, 300, 220, 70, doc);
    StoredPage stored;
    std::vector<long> images(15000 / 1024, 1024);
    // 15000 / 1024 gives 14 full images with 14336 rows, and the last image takes the other 664.
    // The size is read before push_back adds the new entry.
    images.push_back(15000 - 1024 * static_cast<long>(images.size()));
    croptest::StorePage(page, images, true, &stored);
    const uint32_t word = imva::ImvaDebugWord();
    // The memory bit is switched on just for this measurement. Other tests share the debug word,
    // so its earlier value is put back after the loop.
    imva::SetDebugWord(word | imva::kDebugMemory);
    imva::MemoryUsage_Reset();
    StripCall call;
    call.doCrop = 1;
    call.inputJpeg = 1;
    call.outputJpeg = 1;
    call.stripHeight = 2048;
    long calls = 0, rows = 0;
    uint32_t peak = 0;
    // The loop goes on while -1036 announces more rows. The bound of 100 calls ends it should the
    // state stop advancing.
    do {
        ASSERT_EQ(call.Run(&stored.state), 0) << call.status;
        rows += call.stripRows;
        ++calls;
        peak = std::max(peak, imva::MemoryUsage_Max());
    } while (call.status == -1036 && calls < 100);
    imva::SetDebugWord(word);
    EXPECT_EQ(call.status, 0);
    EXPECT_EQ(rows, stored.state.nDesHeight);
    EXPECT_NEAR(stored.state.nCropTop, doc.top, 16);
    EXPECT_NEAR(stored.state.nCropBottom, doc.bottom, 16);
    EXPECT_NEAR(stored.state.nCropLeft, doc.left, 16);
    EXPECT_NEAR(stored.state.nCropRight, doc.right, 16);
    // 32 MiB are 33554432 bytes, less than a third of the decoded page's 2480 * 15000 * 3 =
    // 111600000 bytes.
    EXPECT_LT(peak, 32u * 1024 * 1024) << "decoded page " << w * h * 3;
}

// edit receives both the state and the call, since some refusals come from a call argument and
// others from the stored list.
struct StateError {
    const char* name;
    void (*edit)(imva::JPGCropStripState&, StripCall&);
    long result, status;
};

TEST_F(ContentCropStrip, RefusedStateGivesCodesAndKeepsPosition) {
    // Static because the cases are plain function pointers: their lambdas capture nothing, so a
    // local vector would be out of reach. The bytes do not begin with the JPEG start marker FF D8.
    static Bytes junk(64, 0x11);
    // Each case spoils a valid page of 40 x 96 pixels. A stride of 10 is below the 120 bytes of a
    // row, and position 5000 lies past the 96 stored rows but still above nCropBottom, so rows are
    // due that no image can supply.
    const StateError cases[] = {
        {"NoThreads", [](imva::JPGCropStripState&, StripCall& c) { c.threads = 0; }, -4003, -1007},
        {"NoFirstImage", [](imva::JPGCropStripState& s, StripCall&) { s.pFirst = nullptr; }, -4003, -1013},
        {"FirstImageWithoutData", [](imva::JPGCropStripState& s, StripCall&) { s.pFirst->pMemory = nullptr; }, -4003,
         -1013},
        {"Depth16", [](imva::JPGCropStripState& s, StripCall&) { s.nDepth = 16; }, -4002, -1008},
        {"ShortStride", [](imva::JPGCropStripState& s, StripCall&) { s.nImageWidthStep = 10; }, -4003, -1007},
        {"EmptyList", [](imva::JPGCropStripState& s, StripCall&) { s.nImageStripNum = 0; }, -4003, -1007},
        {"PositionHeldByNoImage", [](imva::JPGCropStripState& s, StripCall&) { s.nNowPosOfImage = 5000; s.nNowPosOfPage = 1; s.nCropBottom = 9000; },
         -4003, -1007},
        {"SamplingIndex7", [](imva::JPGCropStripState&, StripCall& c) { c.outputJpeg = 1; c.quality = 0x7F; }, -4003,
         -1007},
        {"DamagedJpegImage",
         [](imva::JPGCropStripState& s, StripCall& c) {
             c.inputJpeg = 1;
             s.pFirst->pMemory = junk.data();
             s.pFirst->nImageSize = static_cast<int32_t>(junk.size());
         },
         -4005, -1007},
    };
    const Page page = Ramp(40, 96, 3);
    for (const StateError& e : cases) {
        SCOPED_TRACE(e.name);
        StoredPage stored;
        croptest::StorePage(page, {32, 64}, false, &stored);
        StripCall call;
        e.edit(stored.state, call);
        // Read after the edit, because one case sets the position itself and must find 5000
        // unchanged.
        const int32_t pos = stored.state.nNowPosOfImage;
        EXPECT_EQ(call.Run(&stored.state), e.result);
        EXPECT_EQ(call.status, e.status);
        EXPECT_EQ(call.stripRows, 0);
        EXPECT_EQ(stored.state.nNowPosOfImage, pos);
    }
    long status = 0, rows = 0, w = 0, hgt = 0, s = 0;
    uint8_t* des = nullptr;
    // The direct calls pass null pointers one at a time: first the state, then the status, then
    // the stride output. Without a status pointer the result code is still returned.
    EXPECT_EQ(imva::JPGOvrJpegCropStrip(1, 0, 0, 0, nullptr, 0, 0, 0, &des, nullptr, 0, nullptr, &rows, &w, &hgt, &s,
                                        &status),
              -4003);
    EXPECT_EQ(status, -1013);
    StoredPage stored;
    croptest::StorePage(page, {96}, false, &stored);
    EXPECT_EQ(imva::JPGOvrJpegCropStrip(1, 0, 0, 0, &stored.state, 0, 0, 0, &des, nullptr, 0, nullptr, &rows, &w, &hgt,
                                        &s, nullptr),
              -4003);
    EXPECT_EQ(imva::JPGOvrJpegCropStrip(1, 0, 0, 0, &stored.state, 0, 0, 0, &des, nullptr, 0, nullptr, &rows, &w, &hgt,
                                        nullptr, &status),
              -4003);
    EXPECT_EQ(status, -1013);
    // None of the refused calls may hand out a buffer.
    EXPECT_EQ(des, nullptr);
}

}  // namespace
