/* Colour registration on pages with known channel mis-registration: the
 * fringes go, neutral pages stay byte for byte, the frame and padding are
 * kept, and the export's checks. */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "ColourPages.h"
#include "TempDir.h"
#include "core/ImvaDebug.h"
#include "core/ImvaMemory.h"
#include "ImvaraCorrection.h"

namespace {

using corrpages::ColourPageSpec;

// Only the input side is filled; the rest stays zero. The row length is taken as given, not worked
// out from the width, so that tests can pass padded rows or rows that are too short.
NIDATA Record(int width, int height, int bytesPerLine, uint8_t mode = 4, uint8_t bits = 24) {
    NIDATA n;
    std::memset(&n, 0, sizeof n);
    n.InImage.Pixel = uint32_t(width);
    n.InImage.Line = uint32_t(height);
    n.InImage.BytesPerLine = uint32_t(bytesPerLine);
    n.InImage.ScanMode = mode;
    n.InImage.BitsPerPixel = bits;
    n.InImage.XRes = n.InImage.YRes = 300;
    return n;
}

TEST(ColorRegistration, FringesOfShiftedChannelsAreRemoved) {
    struct Case {
        // One row per channel, with its offset along two axes. The shape has to match
        // ColourPageSpec's shift, as the bytes are copied over by that member's size.
        double shift[3][2];
    } cases[] = {
        /* One channel a pixel ahead of the others: one-pixel fringes. */
        {{{1, 0}, {0, 0}, {0, 0}}},
        {{{0, 0}, {0, 0}, {0, -1}}},
        {{{0, 0}, {0, 1}, {0, 0}}},
        {{{0, 0.5}, {0, 0}, {0, 0}}},
    };
    for (const Case& c : cases) {
        ColourPageSpec spec;
        std::memcpy(spec.shift, c.shift, sizeof spec.shift);
        const std::vector<uint8_t> page = corrpages::RenderColourPage(spec);
        ColourPageSpec aligned = spec;
        std::memset(aligned.shift, 0, sizeof aligned.shift);
        // The same page without the shift serves as a control: its coloured count must be 0, so
        // whatever is counted on the shifted page comes from the shift alone.
        const int64_t clean = corrpages::CountColoured(corrpages::RenderColourPage(aligned).data(), 320, 240, 960, 30);
        const int64_t before = corrpages::CountColoured(page.data(), 320, 240, 960, 30);
        NIDATA n = Record(320, 240, 960);
        uint8_t* out = nullptr;
        // Starts at a value other than the expected 0, which shows that the call writes the
        // status.
        long status = -1;
        ASSERT_EQ(ColorRegistration(page.data(), &out, &n, nullptr, &status), 0);
        EXPECT_EQ(status, 0);
        const int64_t after = corrpages::CountColoured(out, 320, 240, 960, 30);
        EXPECT_EQ(clean, 0);
        // A floor on the starting count keeps the ratio below from passing on a page with hardly
        // any fringes.
        EXPECT_GT(before, 1500) << c.shift[0][0];
        // More than four fifths of the coloured pixels must go, in whole numbers: from 1501 at
        // most 300 may remain, since 300 * 5 = 1500.
        EXPECT_LT(after * 5, before) << before << " -> " << after;
        EXPECT_EQ(uint32_t(n.OutImage.ImageWidth), 320u);
        EXPECT_EQ(uint32_t(n.OutImage.ImageHeight), 240u);
        imva::FreeMemoryBlock(out);
    }
}

TEST(ColorRegistration, NeutralPageAndSmallPagesStayByteForByte) {
    ColourPageSpec spec;
    spec.neutralOnly = true;
    spec.bytesPerLine = 320 * 3 + 5;
    // The two narrow sizes fall below 5 on one side only, each on a different one, and 5 x 5 is
    // the smallest page with an inner pixel. The odd row length keeps rows from being packed.
    for (auto [w, h] : {std::pair{320, 240}, std::pair{4, 100}, std::pair{100, 4}, std::pair{5, 5}}) {
        spec.width = w, spec.height = h, spec.bytesPerLine = w * 3 + 5;
        const std::vector<uint8_t> page = corrpages::RenderColourPage(spec);
        NIDATA n = Record(w, h, spec.bytesPerLine);
        uint8_t* out = nullptr;
        long status = -1;
        ASSERT_EQ(ColorRegistration(page.data(), &out, &n, nullptr, &status), 0);
        EXPECT_EQ(0, std::memcmp(out, page.data(), page.size())) << w << "x" << h;
        imva::FreeMemoryBlock(out);
    }
    /* A coloured page smaller than 5 x 5 is copied as it is. */
    ColourPageSpec small;
    // The shifted channel gives this page fringes that the pass would otherwise alter. The height
    // of 40 is ample, so the width of 4 alone has to keep the pixels untouched.
    small.width = 4, small.height = 40, small.shift[0][0] = 1;
    const std::vector<uint8_t> tiny = corrpages::RenderColourPage(small);
    NIDATA n = Record(4, 40, 12);
    uint8_t* out = nullptr;
    long status = 0;
    ASSERT_EQ(ColorRegistration(tiny.data(), &out, &n, nullptr, &status), 0);
    EXPECT_EQ(0, std::memcmp(out, tiny.data(), tiny.size()));
    imva::FreeMemoryBlock(out);
}

TEST(ColorRegistration, CallerBufferFrameAndPadding) {
    ColourPageSpec spec;
    spec.bytesPerLine = 320 * 3 + 7;
    spec.shift[0][0] = 1;
    const std::vector<uint8_t> page = corrpages::RenderColourPage(spec);
    std::vector<uint8_t> mine(page.size(), 0);
    // A non-null pointer on entry makes the pass write into the caller's memory. The pointer must
    // come back unchanged, and the vector keeps ownership, so nothing is freed here.
    uint8_t* out = mine.data();
    NIDATA n = Record(320, 240, spec.bytesPerLine);
    long status = -1;
    ASSERT_EQ(ColorRegistration(page.data(), &out, &n, nullptr, &status), 0);
    EXPECT_EQ(out, mine.data());
    for (int y = 0; y < 240; ++y) {
        // A row is 967 bytes: pixels fill 0 to 959, the last pixel starts at 957, and 7 padding
        // bytes follow from 960.
        const size_t row = size_t(y) * spec.bytesPerLine;
        /* Padding and the outer pixel of the frame as they were. */
        EXPECT_EQ(0, std::memcmp(&mine[row + 960], &page[row + 960], 7));
        EXPECT_EQ(0, std::memcmp(&mine[row], &page[row], 3));
        EXPECT_EQ(0, std::memcmp(&mine[row + 957], &page[row + 957], 3));
    }
    EXPECT_EQ(0, std::memcmp(mine.data(), page.data(), spec.bytesPerLine));
    // Rules out a plain copy, which would satisfy all the comparisons above.
    EXPECT_NE(mine, page);
}

TEST(ColorRegistration, EntryLogShowsTheWholeDestinationPointer) {
    /* The caller's pointer is logged in full (a 32-bit hex field would cut
     * a 64-bit pointer), after the entry line. */
    vexo_test::TempDir dir;
    // The log settings are global. They are switched off again right after the call, before the
    // file is read and before other tests run.
    imva::DebugVarInitilize(1, dir.path().c_str());
    const std::vector<uint8_t> page(8 * 8 * 3, 128);
    std::vector<uint8_t> mine(page.size());
    uint8_t* out = mine.data();
    NIDATA n = Record(8, 8, 24);
    long status = -1;
    EXPECT_EQ(ColorRegistration(page.data(), &out, &n, nullptr, &status), 0);
    imva::DebugVarInitilize(0, "");
    char expected[64];
    // Formatted with the same %p conversion, so the test does not depend on how the platform
    // writes pointers.
    snprintf(expected, sizeof expected, "]\t\t*pDes=%p\n", static_cast<void*>(mine.data()));
    const std::string log = vexo_test::ReadFile(dir.file("DebugLog.Log"));
    const size_t in = log.find("0 : [ColorRegistration:"), at = log.find(expected);
    EXPECT_NE(in, std::string::npos) << log;
    EXPECT_NE(at, std::string::npos) << log;
    // A missing entry line fails here too, because npos is larger than any position found.
    EXPECT_LT(in, at);
}

TEST(ColorRegistration, ExportChecks) {
    // Four bytes a pixel, enough for the widest case of 64 bytes a row.
    std::vector<uint8_t> page(16 * 16 * 4, 128);
    struct Case {
        uint8_t mode, bits;
        int bytesPerLine;
        long result, status;
    } cases[] = {
        {2, 8, 16, -4003, -1004},
        {0x82, 8, 48, -4003, -1004},   /* a gray page with the flag bit */
        {8, 32, 64, -4003, -1004},     /* 4-byte pixels */
        {4, 24, 47, -4003, -1007},     /* rows shorter than 3 x Pixel: an illegal record */
        {4, 8, 48, -4003, -1008},
        {4, 24, 48, 0, 0},
        {0x84, 24, 48, 0, 0},
    };
    // The mode is judged ahead of the rest: the first case also has rows shorter than 48 bytes,
    // yet reports -1004 and not -1007. The initial status 7 occurs in no case, so an accepted page
    // must set it to 0.
    for (const Case& c : cases) {
        NIDATA n = Record(16, 16, c.bytesPerLine, c.mode, c.bits);
        uint8_t* out = nullptr;
        long status = 7;
        EXPECT_EQ(ColorRegistration(page.data(), &out, &n, nullptr, &status), c.result) << int(c.mode);
        EXPECT_EQ(status, c.status) << int(c.mode);
        imva::FreeMemoryBlock(out);
    }
    // A valid record, so each call below fails for just the one thing it takes away. A null record
    // shares status -1007 with rows that are too short.
    NIDATA n = Record(16, 16, 48);
    uint8_t* out = nullptr;
    long status = 0;
    EXPECT_EQ(ColorRegistration(nullptr, &out, &n, nullptr, &status), -4007);
    EXPECT_EQ(status, -1018);
    EXPECT_EQ(ColorRegistration(page.data(), &out, nullptr, nullptr, &status), -4003);
    EXPECT_EQ(status, -1007);
    // Active for a single call and reset ahead of the expectations, so that a later allocation
    // does not fail as well.
    imva::SetAllocationFailure(1);
    EXPECT_EQ(ColorRegistration(page.data(), &out, &n, nullptr, &status), -4001);
    imva::SetAllocationFailure(0);
    EXPECT_EQ(status, -1012);
    // None of the three failed calls may leave a pointer behind, as nothing here would free it.
    EXPECT_EQ(out, nullptr);
}

}  // namespace
