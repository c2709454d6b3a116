/* MultiStream and its hand-out by GetMultipleImage in the built library: the
 * outputs each input makes, their order and kinds, the selection by
 * OutImage.OutMode and the release of what is not fetched. */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "ImvaRecords.h"
#include "LoadedLibrary.h"
#include "TempDir.h"

namespace {

using Fn = long (*)(const uint8_t*, uint8_t**, NIDATA*, void*, long*);

// The record starts zeroed, so fields not set here are 0. Rows are packed without padding: a
// 24-bit page of 1001 pixels gives BytesPerLine 1001 * 3 = 3003, and the page buffer a test passes
// has to be laid out the same way.
NIDATA Record(uint32_t pixel, uint32_t line, uint8_t bits, uint8_t outMode) {
    NIDATA ni{};
    ni.InImage.ScanMode = bits == 24 ? 4 : 2;
    ni.InImage.BitsPerPixel = bits;
    ni.InImage.SamplePerPixel = bits / 8;
    ni.InImage.Pixel = pixel;
    ni.InImage.Line = line;
    ni.InImage.BytesPerLine = pixel * (bits / 8);
    ni.InImage.XRes = ni.InImage.YRes = 300;
    ni.OutImage.OutMode = outMode;
    ni.OutImage.Gray.Mode = 2;
    ni.OutImage.BW.BWThreshold = 128;
    return ni;
}

class ImvaMultiStream : public ::testing::Test {
protected:
    void SetUp() override {
        lib_.Load();
        // A fatal failure in SetUp makes gtest skip the test body, so no test calls through the
        // function pointers below while they are still null.
        ASSERT_EQ(lib_.Get<long (*)(const char*)>("InitializeLib")("test"), 0);
        stream_ = lib_.Get<Fn>("MultiStream");
        next_ = lib_.Get<long (*)(const uint8_t*, uint8_t**, NIDATA*, void*, long*)>("GetMultipleImage");
        free_ = lib_.Get<long (*)(void*)>("FreeMemory");
    }
    // Has to stay declared before lib_, whose initialiser reads dir_.path(). Members are destroyed
    // in reverse order, so the folder object also outlives the library object.
    vexo_test::TempDir dir_;
    vexo_test::LoadedLibrary lib_{dir_.path()};
    Fn stream_ = nullptr;
    Fn next_ = nullptr;
    long (*free_)(void*) = nullptr;
};

}  // namespace

TEST_F(ImvaMultiStream, ColourPageGivesGrayThenBlackAndWhite) {
    /* Left half black, right half white. */
    const uint32_t w = 1001, h = 40;
    std::vector<uint8_t> page(size_t(w) * h * 3, 0);
    // Each row turns white at pixel 500, which leaves 501 white pixels in a row of 1001.
    for (uint32_t y = 0; y < h; ++y) memset(&page[(size_t(y) * w + 500) * 3], 255, (w - 500) * 3);
    NIDATA ni = Record(w, h, 24, 0x03);
    long status = -1;
    ASSERT_EQ(stream_(page.data(), nullptr, &ni, nullptr, &status), 0);
    // On success the status counts the images waiting in the list: 2 here, then 1 and 0 as the
    // fetches below take them.
    EXPECT_EQ(status, 2);
    // Only whole bytes of eight pixels are kept: 1001 / 8 = 125, so the last column is dropped and
    // the black-and-white image is 1000 wide.
    EXPECT_EQ(+ni.OutImage.BW.BytesPerLine, 125);
    NIDATA get = ni;
    // 0 takes the next output whatever its kind. The fetch writes the kind it handed out back into
    // OutMode, 2 for gray and 1 for black-and-white, so the field is reset before the next fetch.
    get.OutImage.OutMode = 0;
    uint8_t* out = nullptr;
    ASSERT_EQ(next_(nullptr, &out, &get, nullptr, &status), 0);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(+get.OutImage.OutMode, 2);
    ASSERT_EQ(+get.OutImage.ImageWidth, w);
    ASSERT_EQ(+get.OutImage.ImageHeight, h);
    EXPECT_EQ(out[0], 0);
    // Gray rows are w bytes long with no padding, so the last pixel is byte 40 * 1001 - 1 = 40039.
    EXPECT_EQ(out[size_t(h) * w - 1], 255);
    get.OutImage.OutMode = 0;
    ASSERT_EQ(next_(nullptr, &out, &get, nullptr, &status), 0);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(+get.OutImage.OutMode, 1);
    EXPECT_EQ(+get.OutImage.ImageWidth, 1000u);
    /* The two halves come out as the two bit values. */
    EXPECT_NE(out[0], out[124]);
    // Byte 0 holds pixels 0 to 7 and byte 124 holds pixels 992 to 999, each wholly inside one
    // half, so both bytes are uniform. Which bit value stands for black is left open.
    EXPECT_TRUE(out[0] == 0 || out[0] == 0xFF);
    EXPECT_TRUE(out[124] == 0 || out[124] == 0xFF);
    /* With the list empty the fetch fails; the last image stays the caller's. */
    uint8_t* const last = out;
    EXPECT_EQ(next_(nullptr, &out, &get, nullptr, &status), -4005);
    EXPECT_EQ(status, -1009);
    // The failed fetch nulls the caller's pointer, so the copy taken before the call is what still
    // reaches the image to free.
    EXPECT_EQ(out, nullptr);
    free_(last);
}

TEST_F(ImvaMultiStream, OutModeSelectsTheKind) {
    std::vector<uint8_t> page(64 * 8 * 3, 200);
    NIDATA ni = Record(64, 8, 24, 0x03);
    long status = -1;
    ASSERT_EQ(stream_(page.data(), nullptr, &ni, nullptr, &status), 0);
    NIDATA get = ni;
    // Black-and-white is second in the list, behind gray, so this fetch shows that a kind can be
    // taken out of order.
    get.OutImage.OutMode = 0x01;
    uint8_t* out = nullptr;
    ASSERT_EQ(next_(nullptr, &out, &get, nullptr, &status), 0);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(+get.OutImage.ImageWidth, 64u);
    /* Only the gray output is left: asking for black-and-white fails and keeps it. */
    EXPECT_EQ(next_(nullptr, &out, &get, nullptr, &status), -4003);
    // A kind that is not in the list gives -4003, while an empty list gives -4005; the status is
    // -1009 for both, so only the result tells them apart.
    EXPECT_EQ(status, -1009);
    get.OutImage.OutMode = 0x02;
    ASSERT_EQ(next_(nullptr, &out, &get, nullptr, &status), 0);
    EXPECT_EQ(status, 0);
    free_(out);
}

TEST_F(ImvaMultiStream, GrayPageGivesOneBlackAndWhiteWhateverOutMode) {
    std::vector<uint8_t> page(64 * 8, 255);
    // The record asks for gray only (0x02), yet the one output fetched below reports kind 1.
    NIDATA ni = Record(64, 8, 8, 0x02);
    long status = -1;
    ASSERT_EQ(stream_(page.data(), nullptr, &ni, nullptr, &status), 0);
    EXPECT_EQ(status, 1);
    NIDATA get = ni;
    get.OutImage.OutMode = 0;
    uint8_t* out = nullptr;
    ASSERT_EQ(next_(nullptr, &out, &get, nullptr, &status), 0);
    EXPECT_EQ(+get.OutImage.OutMode, 1);
    EXPECT_EQ(status, 0);
    free_(out);
}

TEST_F(ImvaMultiStream, ColourPageWithoutAnOutputKindLeavesOneEmptyEntry) {
    std::vector<uint8_t> page(64 * 8 * 3, 200);
    // Neither value has bit 0x01 or 0x02 set, the two bits that request an output. The list is
    // drained at the end of each round, so the second value starts from an empty one.
    for (uint8_t outMode : {0x00, 0x04}) {
        NIDATA ni = Record(64, 8, 24, outMode);
        long status = -1;
        ASSERT_EQ(stream_(page.data(), nullptr, &ni, nullptr, &status), 0);
        // A status of 0 does not mean an empty list here: the entry is not counted as an image but
        // still has to be fetched before -4005 comes.
        EXPECT_EQ(status, 0);
        /* The entry without an image is handed out; no image is left after it. */
        NIDATA get = ni;
        get.OutImage.OutMode = 0;
        uint8_t* out = nullptr;
        ASSERT_EQ(next_(nullptr, &out, &get, nullptr, &status), 0);
        EXPECT_EQ(status, 0);
        EXPECT_EQ(+get.OutImage.OutMode, 0);
        EXPECT_EQ(+get.OutImage.ImageWidth, 0u);
        EXPECT_EQ(+get.OutImage.ImageHeight, 8u);
        uint8_t* const last = out;
        EXPECT_EQ(next_(nullptr, &out, &get, nullptr, &status), -4005);
        free_(last);
    }
}

TEST_F(ImvaMultiStream, CodedOutputIsHandedOutAtItsCodedLength) {
    std::vector<uint8_t> page(size_t(640) * 480 * 3, 255);
    NIDATA ni = Record(640, 480, 24, 0x01);
    ni.OutImage.BW.Compression = 2;
    ni.OutImage.ImageWidth = 640;
    ni.OutImage.ImageHeight = 480;
    long status = -1;
    ASSERT_EQ(stream_(page.data(), nullptr, &ni, nullptr, &status), 0);
    EXPECT_EQ(status, 1);
    // The coded size is split over three bytes of the record passed to MultiStream; a size of 300
    // would read 0, 1 and 44, as 1 * 256 + 44. It is known before the image is fetched.
    const uint32_t coded = uint32_t(ni.OutImage.BW.G4SizeHighByte) << 16 |
                           uint32_t(ni.OutImage.BW.G4SizeMedianByte) << 8 | ni.OutImage.BW.G4SizeLowByte;
    EXPECT_GT(coded, 0u);
    // Uncoded, the page would take 640 / 8 = 80 bytes a row, 38400 in all.
    EXPECT_LT(coded, 80u * 480);
    uint8_t* out = nullptr;
    NIDATA get = ni;
    ASSERT_EQ(next_(nullptr, &out, &get, nullptr, &status), 0);
    free_(out);
}

TEST_F(ImvaMultiStream, EntryChecksAndUnfetchedOutputsReleased) {
    std::vector<uint8_t> page(64 * 8 * 3, 100);
    struct Case {
        const char* what;
        bool nullPage;
        uint8_t scanMode, bits;
        long result, status;
    };
    // Each case spoils one thing in an otherwise accepted call. The last two share the result
    // -4003 and differ only in the status.
    const Case cases[] = {{"no page", true, 4, 24, -4007, -1018},
                          {"black and white", false, 1, 24, -4003, -1009},
                          {"32-bit", false, 4, 32, -4003, -1008}};
    for (const Case& c : cases) {
        NIDATA ni = Record(64, 8, 24, 0x03);
        ni.InImage.ScanMode = c.scanMode;
        ni.InImage.BitsPerPixel = c.bits;
        long status = 0;
        EXPECT_EQ(stream_(c.nullPage ? nullptr : page.data(), nullptr, &ni, nullptr, &status), c.result) << c.what;
        EXPECT_EQ(status, c.status) << c.what;
    }
    /* A second page replaces the first page's outputs; the leak checker of
     * the sanitizer build fails the case if they, or the last ones left
     * at TerminateLib, are not released. */
    NIDATA ni = Record(64, 8, 24, 0x03);
    long status = 0;
    ASSERT_EQ(stream_(page.data(), nullptr, &ni, nullptr, &status), 0);
    ASSERT_EQ(stream_(page.data(), nullptr, &ni, nullptr, &status), 0);
    // 2 and not 4: the second call's outputs replace the first's instead of being added to them.
    EXPECT_EQ(status, 2);
    EXPECT_EQ(lib_.Get<long (*)()>("TerminateLib")(), 0);
}
