/* What TerminateLib lets go in the built library: every termination, the
 * nested ones too, empties the multi-stream list. */
#include <gtest/gtest.h>

#include <vector>

#include "ImvaRecords.h"
#include "LoadedLibrary.h"
#include "TempDir.h"

namespace {

using ImageFn = long (*)(const uint8_t*, uint8_t**, NIDATA*, void*, long*);

// Rows are packed at three bytes a pixel, so a 64 x 8 page needs 1536 bytes. OutMode 0x03 asks for
// both output kinds, which gives the test two list entries.
NIDATA ColourPage(uint32_t pixel, uint32_t line) {
    NIDATA ni{};
    ni.InImage.ScanMode = 4;
    ni.InImage.BitsPerPixel = 24;
    ni.InImage.SamplePerPixel = 3;
    ni.InImage.Pixel = pixel;
    ni.InImage.Line = line;
    ni.InImage.BytesPerLine = pixel * 3;
    ni.InImage.XRes = ni.InImage.YRes = 300;
    ni.OutImage.OutMode = 0x03;
    ni.OutImage.Gray.Mode = 2;
    ni.OutImage.BW.BWThreshold = 128;
    return ni;
}

}  // namespace

TEST(Termination, ANestedTerminationEmptiesTheMultiStreamList) {
    vexo_test::TempDir dir;
    vexo_test::LoadedLibrary lib(dir.path());
    lib.Load();
    const auto init = lib.Get<long (*)(const char*)>("InitializeLib");
    const auto terminate = lib.Get<long (*)()>("TerminateLib");
    const auto stream = lib.Get<ImageFn>("MultiStream");
    const auto next = lib.Get<ImageFn>("GetMultipleImage");
    ASSERT_EQ(init("test"), 0);
    // The second initialisation makes the first termination below a nested one.
    ASSERT_EQ(init("test"), 0);

    std::vector<uint8_t> page(64 * 8 * 3, 100);
    NIDATA ni = ColourPage(64, 8);
    long status = 0;
    ASSERT_EQ(stream(page.data(), nullptr, &ni, nullptr, &status), 0);
    // Has to hold before going on: with nothing in the list, the empty result after the
    // termination would prove nothing.
    ASSERT_EQ(status, 2);

    /* One initialisation is still outstanding; the two outputs go anyway. */
    EXPECT_EQ(terminate(), 0);
    uint8_t* image = nullptr;
    // 0 accepts any kind, so the failure below means an empty list and not just a missing kind.
    ni.OutImage.OutMode = 0;
    EXPECT_EQ(next(nullptr, &image, &ni, nullptr, &status), -4005);
    EXPECT_EQ(status, -1009);
    EXPECT_EQ(image, nullptr);
    // Reached with an image only when the expectations above have failed, since EXPECT lets the
    // test run on.
    if (image) lib.Get<long (*)(void*)>("FreeMemory")(image);
    EXPECT_EQ(terminate(), 0);
}
