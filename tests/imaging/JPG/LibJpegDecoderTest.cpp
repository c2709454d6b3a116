/* The libjpeg strip decoder against the system libjpeg, checked against
 * TurboJPEG's decode of the same streams. */
#include <malloc.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "core/ImvaMemory.h"
#include "JPG/JPG.h"
#include "JPG/JPGImageIds.h"
#include "LibJpegTestSupport.h"

using namespace imva;
using ljtest::LibJpegFixture;

namespace {

using LibJpegDecoder = LibJpegFixture;

// Drives the strip decoder through open, read and finish on streams encoded in memory, and
// compares the rows with a reference decode of the same bytes. Open and Read wrap the calls while
// the test keeps the one-byte id, which is nonzero as long as a decoder is held and goes back to 0
// on finish and after the refusals checked here. The slot tables nljCoderType and pnJpegId are
// global, so many tests end with NoCoderOpen to show that no slot stays taken. Several tests
// expect the id 1, which holds only while slot 1 is free.
constexpr int kW = 45, kH = 30;
// Bytes per pixel, indexed by the layout number 0 to 5. Times the width it gives the smallest
// stride: layout 2 at width 45 needs 4 x 45 = 180 bytes.
constexpr int kLayoutBytes[6] = {1, 3, 4, 3, 4, 4};

// Neither 45 nor 30 is a multiple of 8, so the right and bottom blocks of both streams are only
// partly covered by the picture.
std::vector<uint8_t> ColourStream() { return ljtest::ReferenceEncode(ljtest::RgbPicture(kW, kH), kW, kH, false); }
std::vector<uint8_t> GrayStream() { return ljtest::ReferenceEncode(ljtest::GrayPicture(kW, kH), kW, kH, true); }

struct Info {
    // The resolutions start at -1 and not 0; the case with density unit 0 expects both to read -1
    // after the open.
    long result = 0, status = 0, bits = 0, width = 0, height = 0, xRes = -1, yRes = -1;
};

// Asserts nothing itself, so callers check result before they use the id. On success the decoder
// is still open behind id when this returns.
Info Open(uint8_t* id, const std::vector<uint8_t>& stream, long layout) {
    Info i;
    i.result = jpgLibJPEGDecoderInitialize(id, stream.data(), stream.size(), layout, &i.bits, &i.width, &i.height,
                                           &i.xRes, &i.yRes, &i.status);
    return i;
}

/* Reads lines rows (0: all that are left) into a vector of the given stride.
 * Only AddressSanitizer's allocator gives a block's requested size as its
 * usable size: a count of rows is taken up to lines x stride, or up to the
 * block's end when it is shorter. */
std::vector<uint8_t> Read(uint8_t* id, long lines, long stride, long* result, long* status) {
    // A null block asks the decoder to allocate one. It stays null when no row is read, and the
    // returned vector is then empty.
    uint8_t* block = nullptr;
    *result = jpgLibJPEGDecoderReadStrip(id, &block, lines, stride, status);
    std::vector<uint8_t> rows;
    if (block) {
        // With 100 lines asked at stride 140 the product is 14000, but a block for the 9 rows left
        // is shorter, so its usable size wins. With 0 lines there is no product to cap with.
        const size_t usable = malloc_usable_size(block);
        rows.assign(block, block + (lines > 0 ? std::min(usable, size_t(lines * stride)) : usable));
        // The caller owns the block after the call, so it is released once its bytes are copied.
        FreeMemoryBlock(block);
    }
    return rows;
}

// Slot 0 is skipped because id 0 stands for no coder. Type and pnJpegId entry must both be clear,
// so a handle left behind in a slot marked free is found too.
bool NoCoderOpen() {
    for (int k = 1; k < kJpgCoderSlots; ++k)
        if (nljCoderType[k] != kJpgCoderFree || pnJpegId[k]) return false;
    return true;
}

/* Removes `count` bytes at `at`. */
void Erase(std::vector<uint8_t>& s, size_t at, size_t count) { s.erase(s.begin() + at, s.begin() + at + count); }

}  // namespace

// Decodes one colour stream into a buffer owned by the test, once per layout, and expects exactly
// the reference pixels rearranged to that layout.
TEST_F(LibJpegDecoder, ColourStreamInEveryLayout) {
    const std::vector<uint8_t> stream = ColourStream();
    const ljtest::Decoded reference = ljtest::ReferenceDecode(stream.data(), stream.size(), false);
    ASSERT_TRUE(reference.ok);
    // Entry 0 is 24 and not 8, since a colour stream asked as gray is delivered in layout 1.
    const long expectedBits[6] = {24, 24, 32, 24, 32, 32};
    for (int layout = 0; layout <= 5; ++layout) {
        SCOPED_TRACE(layout);
        uint8_t id = 0;
        const Info info = Open(&id, stream, layout);
        ASSERT_EQ(info.result, 0);
        EXPECT_EQ(info.status, 0);
        // Every round gets id 1 again because the finish of the round before has freed the slot.
        EXPECT_EQ(id, 1);
        EXPECT_EQ(info.bits, expectedBits[layout]);
        EXPECT_EQ(info.width, kW);
        EXPECT_EQ(info.height, kH);
        const int shown = layout == 0 ? 1 : layout; /* colour asked as gray comes as RGB */
        const long stride = kLayoutBytes[shown] * kW;
        // The 0x77 fill keeps a row that was not written from passing as black pixels.
        std::vector<uint8_t> rows(stride * kH, 0x77);
        uint8_t* buffer = rows.data();
        // Starts at 1 so that the 0 expected below has to come from the call.
        long status = 1;
        // Zero lines asks for all rows left, here 30. A buffer that is not null is filled in
        // place, so the pointer must come back unchanged.
        ASSERT_EQ(jpgLibJPEGDecoderReadStrip(&id, &buffer, 0, stride, &status), 0);
        EXPECT_EQ(status, 0);
        EXPECT_EQ(buffer, rows.data());
        EXPECT_EQ(rows, ljtest::InLayout(reference.pixels, kW, kH, shown, 0));
        EXPECT_EQ(jpgLibJPEGDecoderFinish(&id, &status), 0);
        EXPECT_EQ(status, 0);
        EXPECT_EQ(id, 0);
    }
    EXPECT_TRUE(NoCoderOpen());
}

// A one-component stream overrides the asked layout: 4 is requested, yet 8 bits per pixel and
// channel sequence 0 are expected, and a stride of one byte per pixel is enough.
TEST_F(LibJpegDecoder, GrayStreamIsAlwaysGray) {
    const std::vector<uint8_t> stream = GrayStream();
    const ljtest::Decoded reference = ljtest::ReferenceDecode(stream.data(), stream.size(), true);
    uint8_t id = 0;
    const Info info = Open(&id, stream, 4);
    ASSERT_EQ(info.result, 0);
    EXPECT_EQ(info.bits, 8);
    EXPECT_EQ(lljChannelSeq[id], 0);
    long result = 0, status = 0;
    const std::vector<uint8_t> rows = Read(&id, kH, kW, &result, &status);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(rows, reference.pixels);
}

// Takes one picture in four reads, each with a block of its own, then joins the rows without their
// padding and compares them with the reference.
TEST_F(LibJpegDecoder, StripsContinueWhereTheLastStopped) {
    const std::vector<uint8_t> stream = ColourStream();
    const ljtest::Decoded reference = ljtest::ReferenceDecode(stream.data(), stream.size(), false);
    // Five bytes more than the 135 of pixel data: rows must start 140 bytes apart, so rows packed
    // by width would fail.
    const long stride = kW * 3 + 5;
    uint8_t id = 0;
    ASSERT_EQ(Open(&id, stream, 1).result, 0);
    std::vector<uint8_t> got;
    long result = 0, status = 0;
    /* 7 + 7 + 7 rows, then 100 asked when 9 are left: a block of 9 rows. */
    for (long lines : {7L, 7L, 7L, 100L}) {
        const std::vector<uint8_t> block = Read(&id, lines, stride, &result, &status);
        ASSERT_EQ(result, 0);
        EXPECT_EQ(status, 0);
        const size_t rows = lines == 100 ? 9 : 7;
        // The block must hold the delivered rows but not a whole row more: 9 rows of 140 bytes
        // need at least 1260 and less than 1400. The slack allows for an allocator that rounds
        // sizes up.
        ASSERT_GE(block.size(), rows * stride);
        EXPECT_LT(block.size(), (rows + 1) * stride);
        for (size_t r = 0; r < rows; ++r) got.insert(got.end(), &block[r * stride], &block[r * stride] + kW * 3);
        // Reading the last row does not close the decoder; the id stays valid until the finish.
        EXPECT_EQ(id, 1);
    }
    EXPECT_EQ(got, reference.pixels);
    /* Past the end, and with 0 lines after the first strip: nothing read, nothing allocated. */
    for (long lines : {0L, 5L}) {
        EXPECT_TRUE(Read(&id, lines, stride, &result, &status).empty());
        EXPECT_EQ(result, 0);
        EXPECT_EQ(id, 1);
    }
    // Status is 0 because every row was read; a finish with rows left gives -1007, as
    // FinishBeforeTheLastRowReportsStatus shows.
    EXPECT_EQ(jpgLibJPEGDecoderFinish(&id, &status), 0);
    EXPECT_EQ(status, 0);
}

// A stride below width times bytes per pixel is refused, and the refusal closes the decoder.
// Layout 4 needs 4 x 45 = 180 bytes, so 179 fails, while layout 3 is content with 135.
TEST_F(LibJpegDecoder, StrideMustHoldTheLayoutsPixels) {
    const std::vector<uint8_t> stream = ColourStream();
    struct Case {
        long layout, stride;
        long result;
    } const cases[] = {
        {2, kW * 3, -4003}, {4, kW * 4 - 1, -4003}, {5, kW * 3, -4003}, {1, kW * 3 - 1, -4003},
        {2, kW * 4, 0},     {3, kW * 3, 0},
    };
    for (const Case& c : cases) {
        // Puts both fields in one label: layout 4 with stride 179 shows as 4179.
        SCOPED_TRACE(c.layout * 1000 + c.stride);
        uint8_t id = 0;
        ASSERT_EQ(Open(&id, stream, c.layout).result, 0);
        // The refused read sets id to 0, so the slot number is kept here for the check that it was
        // freed.
        const uint8_t opened = id;
        std::vector<uint8_t> rows(static_cast<size_t>(c.stride) * kH);
        uint8_t* buffer = rows.data();
        long status = 0;
        EXPECT_EQ(jpgLibJPEGDecoderReadStrip(&id, &buffer, kH, c.stride, &status), c.result);
        if (c.result != 0) {
            EXPECT_EQ(status, -1007);
            EXPECT_EQ(id, 0);
            EXPECT_EQ(nljCoderType[opened], kJpgCoderFree);
        }
        // After a refusal id is 0 and there is nothing left to close; after a good read this frees
        // the slot that NoCoderOpen looks at.
        jpgLibJPEGDecoderFinish(&id, nullptr);
    }
    EXPECT_TRUE(NoCoderOpen());
}

// The result is in dots per inch. Unit 1 is taken as it is; unit 2 is per centimetre, so 118 x
// 2.54 = 299.72 gives 300 and 47 x 2.54 = 119.38 gives 119. Unit 0 states only an aspect ratio and
// leaves no resolution to report.
TEST_F(LibJpegDecoder, ResolutionFromTheJfifDensity) {
    struct Case {
        uint8_t unit;
        int x, y;
        long xRes, yRes;
    } const cases[] = {{1, 150, 75, 150, 75}, {2, 118, 47, 300, 119}, {0, 300, 300, -1, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.unit);
        std::vector<uint8_t> stream = ColourStream();
        // The fixed offsets hold only when APP0 directly follows SOI: byte 13 is then the density
        // unit, and 14 to 17 are the two densities, high byte first.
        ASSERT_EQ(stream[3], 0xE0);
        stream[13] = c.unit;
        stream[14] = static_cast<uint8_t>(c.x >> 8);
        stream[15] = static_cast<uint8_t>(c.x);
        stream[16] = static_cast<uint8_t>(c.y >> 8);
        stream[17] = static_cast<uint8_t>(c.y);
        uint8_t id = 0;
        const Info info = Open(&id, stream, 1);
        EXPECT_EQ(info.result, 0);
        EXPECT_EQ(info.xRes, c.xRes);
        EXPECT_EQ(info.yRes, c.yRes);
        jpgLibJPEGDecoderFinish(&id, nullptr);
    }
}

TEST_F(LibJpegDecoder, StreamsThatCannotBeOpened) {
    /* Two components: drop the third one from SOF and SOS. */
    std::vector<uint8_t> two = ColourStream();
    const size_t sof = ljtest::FindMarker(two, 0xC0);
    // Only the low length byte needs to change: 17 for three components becomes 14. The count is
    // at offset 9 and the 3-byte entries start at 10, so the third one begins at 16.
    two[sof + 3] -= 3;
    two[sof + 9] = 2;
    Erase(two, sof + 10 + 6, 3);
    // Looked up only now, because the erase above moved SOS three bytes towards the start.
    const size_t sos = ljtest::FindMarker(two, 0xDA);
    two[sos + 3] -= 2;
    two[sos + 4] = 2;
    Erase(two, sos + 5 + 4, 2);

    std::vector<uint8_t> garbage(200, 0x42);
    std::vector<uint8_t> noImage = ColourStream();
    // Cut just before SOF and closed with EOI below, which leaves a well-formed stream without a
    // frame.
    noImage.resize(ljtest::FindMarker(noImage, 0xC0));
    noImage.push_back(0xFF);
    noImage.push_back(0xD9);

    struct Case {
        const char* what;
        const std::vector<uint8_t>* stream;
        long result, status;
        const char* log;
    } const cases[] = {
        {"two components", &two, -4002, -1006, "Error!!Unsupported jpeg format."},
        {"no SOI", &garbage, -4005, -1007, "Warning/Error!!libjpeg Code=53"},
        {"tables only", &noImage, -4005, -1007, "Warning/Error!!libjpeg Code=51"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        uint8_t id = 0;
        const Info info = Open(&id, *c.stream, 1);
        EXPECT_EQ(info.result, c.result);
        EXPECT_EQ(info.status, c.status);
        EXPECT_EQ(id, 0);
        // The three texts differ, so a line logged by an earlier case cannot satisfy a later one.
        EXPECT_NE(Log().find(c.log), std::string::npos);
        EXPECT_TRUE(NoCoderOpen());
    }
}

// Data cut to 60 percent still opens and reads with result 0. The damage shows only in status
// -1007 and the logged warning, and the id stays open for the finish.
TEST_F(LibJpegDecoder, TruncatedStreamIsNotACleanSuccess) {
    const int w = 200, h = 120;
    const std::vector<uint8_t> whole = ljtest::ReferenceEncode(ljtest::RgbPicture(w, h), w, h, false);
    const ljtest::Decoded reference = ljtest::ReferenceDecode(whole.data(), whole.size(), false);
    const std::vector<uint8_t> cut(whole.begin(), whole.begin() + whole.size() * 6 / 10);
    uint8_t id = 0;
    ASSERT_EQ(Open(&id, cut, 1).result, 0);
    long result = 0, status = 0;
    const std::vector<uint8_t> rows = Read(&id, 0, w * 3, &result, &status);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(status, -1007);
    EXPECT_EQ(id, 1);
    EXPECT_NE(Log().find("Warning/Error!!libjpeg Code=120"), std::string::npos);
    /* The rows well before the cut are decoded. */
    const size_t top = static_cast<size_t>(w) * 3 * 16;
    ASSERT_GE(rows.size(), top);
    // Compares 16 rows, 200 x 3 x 16 = 9600 bytes. Rows behind the cut are left out, as libjpeg
    // fills in what the data does not give.
    EXPECT_TRUE(std::equal(rows.begin(), rows.begin() + top, reference.pixels.begin()));
    EXPECT_EQ(jpgLibJPEGDecoderFinish(&id, &status), 0);
    EXPECT_EQ(id, 0);
}

// Stopping after 15 of 30 rows is no failure: the finish returns 0 and frees the slot, and the
// status alone tells that rows were left.
TEST_F(LibJpegDecoder, FinishBeforeTheLastRowReportsStatus) {
    const std::vector<uint8_t> stream = ColourStream();
    uint8_t id = 0;
    ASSERT_EQ(Open(&id, stream, 1).result, 0);
    long result = 0, status = 0;
    Read(&id, kH / 2, kW * 3, &result, &status);
    ASSERT_EQ(result, 0);
    EXPECT_EQ(jpgLibJPEGDecoderFinish(&id, &status), 0);
    EXPECT_EQ(status, -1007);
    EXPECT_EQ(id, 0);
    EXPECT_TRUE(NoCoderOpen());
}

// The query has two sources: with id 0 it parses the given stream and takes no slot, with an open
// id it answers from that decoder and needs no stream.
TEST_F(LibJpegDecoder, ImageInformation) {
    const std::vector<uint8_t> stream = ColourStream();
    uint8_t none = 0;
    long bits = 0, width = 0, height = 0, xRes = -1, yRes = -1, status = 0;
    EXPECT_EQ(jpgLibJPEGDecoderGetImageInfo(&none, stream.data(), stream.size(), &bits, &width, &height, &xRes,
                                            &yRes, &status),
              0);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(bits, 24);
    EXPECT_EQ(width, kW);
    EXPECT_EQ(height, kH);
    EXPECT_EQ(none, 0);
    EXPECT_TRUE(NoCoderOpen());
    EXPECT_EQ(jpgLibJPEGDecoderGetImageInfo(&none, nullptr, 0, &bits, &width, &height, &xRes, &yRes, &status),
              -4003);
    EXPECT_EQ(status, -1007);

    /* An open decoder reports its own layout and is left as it is. */
    uint8_t id = 0;
    ASSERT_EQ(Open(&id, stream, 5).result, 0);
    // Cleared so that the numbers of the first query cannot pass for those of the second.
    bits = width = height = 0;
    EXPECT_EQ(jpgLibJPEGDecoderGetImageInfo(&id, nullptr, 0, &bits, &width, &height, nullptr, nullptr, &status), 0);
    // 32 comes from layout 5 chosen at the open; the query on the bare stream gave 24.
    EXPECT_EQ(bits, 32);
    EXPECT_EQ(width, kW);
    EXPECT_EQ(height, kH);
    EXPECT_EQ(id, 1);
    EXPECT_EQ(nljCoderType[1], kJpgCoderDecompress);
    uint8_t bad = 9;
    EXPECT_EQ(jpgLibJPEGDecoderGetImageInfo(&bad, stream.data(), stream.size(), &bits, nullptr, nullptr, nullptr,
                                            nullptr, &status),
              -4000);
    EXPECT_EQ(status, -1015);
}

// At open and finish a bad id or a null id pointer gives -4000 with status -1015, and at open bad
// arguments give -4003 with -1007. A read on an id that is not open gives -4005 instead.
TEST_F(LibJpegDecoder, Refusals) {
    const std::vector<uint8_t> stream = ColourStream();
    uint8_t id = 0;
    long status = 0;
    long bits = 0;
    EXPECT_EQ(jpgLibJPEGDecoderInitialize(&id, nullptr, 10, 1, &bits, nullptr, nullptr, nullptr, nullptr, &status),
              -4003);
    EXPECT_EQ(status, -1007);
    EXPECT_EQ(jpgLibJPEGDecoderInitialize(&id, stream.data(), 0, 1, &bits, nullptr, nullptr, nullptr, nullptr,
                                          &status),
              -4003);
    EXPECT_EQ(jpgLibJPEGDecoderInitialize(&id, stream.data(), stream.size(), 6, &bits, nullptr, nullptr, nullptr,
                                          nullptr, &status),
              -4003);
    EXPECT_EQ(jpgLibJPEGDecoderInitialize(nullptr, stream.data(), stream.size(), 1, &bits, nullptr, nullptr, nullptr,
                                          nullptr, &status),
              -4000);
    EXPECT_EQ(status, -1015);
    id = 9;
    EXPECT_EQ(jpgLibJPEGDecoderInitialize(&id, stream.data(), stream.size(), 1, &bits, nullptr, nullptr, nullptr,
                                          nullptr, &status),
              -4000);
    EXPECT_EQ(id, 0);
    EXPECT_TRUE(NoCoderOpen());

    /* Reading needs an open decoder and a buffer pointer. */
    uint8_t* buffer = nullptr;
    // 0 is no coder, 2 is a slot nobody opened, and 9 was refused at open as well. The read clears
    // each of them to 0.
    for (uint8_t bad : {uint8_t{0}, uint8_t{2}, uint8_t{9}}) {
        id = bad;
        EXPECT_EQ(jpgLibJPEGDecoderReadStrip(&id, &buffer, 1, kW * 3, &status), -4005);
        EXPECT_EQ(status, -1015);
        EXPECT_EQ(id, 0);
    }
    EXPECT_EQ(jpgLibJPEGDecoderReadStrip(nullptr, &buffer, 1, kW * 3, &status), -4000);
    ASSERT_EQ(Open(&id, stream, 1).result, 0);
    // A null buffer pointer is an error, unlike a pointer to a null buffer, which asks for an
    // allocation. It also costs the caller the open decoder.
    EXPECT_EQ(jpgLibJPEGDecoderReadStrip(&id, nullptr, 1, kW * 3, &status), -4003);
    EXPECT_EQ(status, -1007);
    EXPECT_EQ(id, 0);
    EXPECT_TRUE(NoCoderOpen());

    // Finishing an id that is already 0 succeeds, so a caller may finish after a refusal without
    // checking first.
    EXPECT_EQ(jpgLibJPEGDecoderFinish(&id, &status), 0);
    EXPECT_EQ(status, 0);
    id = 9;
    EXPECT_EQ(jpgLibJPEGDecoderFinish(&id, &status), -4000);
    EXPECT_EQ(status, -1015);
    EXPECT_EQ(id, 0);
    EXPECT_EQ(jpgLibJPEGDecoderFinish(nullptr, &status), -4000);
}
