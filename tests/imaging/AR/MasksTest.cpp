/* The resolution analysis' mask routines and its TIFF dump. */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <vector>

#include "AR/ARMasks.h"
#include "TempDir.h"
#include "core/ImvaDebug.h"
#include "Zek/Zek.h"

namespace {

using namespace imva;

// Checks the mask routines on 2 x 2 arrays with results worked out by hand, then the names of the
// files that ARDumpImage writes. When the output pointer is null the routines supply the buffer
// themselves; those buffers belong to kGroup and are released together at the end of the test. The
// dump test depends on a counter that lives on between calls, so its numbers hold only if nothing
// in the process has dumped an image before.
constexpr uint64_t kGroup = 0x52;

TEST(ARMasks, QuantizeCopyAndUnion) {
    const uint8_t img[4] = {0xFF, 0x07, 0x80, 0x3C};
    // The number of low bits to clear is 0, 3 or 8. With 3, 0x3C becomes 0x38 and 0x07 becomes 0;
    // with 8 nothing is left.
    const uint8_t quant[][4] = {{0xFF, 0x07, 0x80, 0x3C}, {0xF8, 0x00, 0x80, 0x38}, {0x00, 0x00, 0x00, 0x00}};
    const int ns[] = {0, 3, 8};
    for (int k = 0; k < 3; ++k) {
        uint8_t* out = nullptr;
        ASSERT_EQ(ARQuantize(img, 2, 2, &out, ns[k], kGroup), 0);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(out[i], quant[k][i]) << ns[k] << " " << i;
    }
    EXPECT_EQ(ARQuantize(img, 2, 2, nullptr, 1, kGroup), -4);

    // Only 255 selects a pixel: 254 counts as unselected. In a buffer the routine supplies,
    // unselected pixels come out as 255.
    const uint8_t mask[4] = {255, 0, 254, 255};
    uint8_t* copied = nullptr;
    ASSERT_EQ(ARCopyMasked(img, mask, &copied, 2, 2, kGroup), 0);
    EXPECT_EQ(std::vector<uint8_t>(copied, copied + 4), (std::vector<uint8_t>{0xFF, 255, 255, 0x3C}));
    // In a buffer the caller supplies, unselected pixels keep their old values, here 2 and 3.
    uint8_t mine[4] = {1, 2, 3, 4};
    uint8_t* p = mine;
    ASSERT_EQ(ARCopyMasked(img, mask, &p, 2, 2, kGroup), 0);
    EXPECT_EQ(std::vector<uint8_t>(mine, mine + 4), (std::vector<uint8_t>{0xFF, 2, 3, 0x3C}));

    // Any nonzero value counts as set and comes out as 255, so both 1 and 9 do.
    const uint8_t a[4] = {0, 1, 0, 0}, b[4] = {0, 0, 0, 0}, c[4] = {0, 0, 9, 0};
    uint8_t* u = nullptr;
    ASSERT_EQ(ARUnionMasks(a, b, c, &u, 2, 2, kGroup), 0);
    EXPECT_EQ(std::vector<uint8_t>(u, u + 4), (std::vector<uint8_t>{0, 255, 255, 0}));
    ZekFreeGroup(2, kGroup);
}

TEST(ARMasks, DumpNamesFilesByResolutionAndCounter) {
    /* The names hold backslashes: the files lie in the private folder above. */
    vexo_test::TempDir dir;
    const std::string folder = dir.file("ardump");
    SetFixedFolder(folder.c_str());
    std::vector<uint8_t> gray(8 * 4, 90), colour(8 * 4 * 3, 30);
    EXPECT_EQ(ARDumpImage(gray.data(), 8, 4, 300, 8), 0);
    EXPECT_EQ(ARDumpImage(colour.data(), 8, 4, 300, 24), 0);
    struct stat st;
    const std::string first = folder + "\\300\\0.tif", second = folder + "\\300\\1.tif";
    ASSERT_EQ(stat(first.c_str(), &st), 0) << first;
    // More than the raw pixel bytes, 32 here and 96 for the colour page, since the TIFF structure
    // comes on top.
    EXPECT_GT(st.st_size, 8 * 4);
    ASSERT_EQ(stat(second.c_str(), &st), 0) << second;
    EXPECT_GT(st.st_size, 8 * 4 * 3);
    std::remove(first.c_str());
    std::remove(second.c_str());
    SetFixedFolder("");
    /* No folder: nothing written, but the counter moves on. */
    EXPECT_EQ(ARDumpImage(gray.data(), 8, 4, 300, 8), 0);
    EXPECT_NE(stat("\\300\\2.tif", &st), 0);
    SetFixedFolder(folder.c_str());
    EXPECT_EQ(ARDumpImage(gray.data(), 8, 4, 200, 8), 0);
    // The three dumps before took 0, 1 and 2; neither a new folder nor a new resolution restarts
    // the count.
    const std::string fourth = folder + "\\200\\3.tif";
    EXPECT_EQ(stat(fourth.c_str(), &st), 0) << fourth;
    std::remove(fourth.c_str());
    SetFixedFolder("");
}

}  // namespace
