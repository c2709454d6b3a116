/* The drawn sheet's geometry, formats and statuses. */
#include <gtest/gtest.h>

#include <vector>

#include "core/ImvaMemory.h"
#include "pcr/PCR.h"
#include "PcrTestPages.h"

using namespace pcrtest;

namespace {

struct Sheet {
    uint8_t* image = nullptr;
    NIDATA ni;
    long msg = 0, status = 0;
    ~Sheet() { imva::FreeMemoryBlock(image); }
    int bpl() const { return int((ni.InImage.BitsPerPixel * ni.InImage.Pixel + 7) / 8); }
    const uint8_t* row(int r) const { return image + size_t(r) * bpl(); }
};

void Draw(Sheet* s, int type, int bits, int w, int h, int xres, int yres, uint8_t scanMode = 0) {
    s->ni = Frame(bits, w, h, 0, xres, yres);
    if (scanMode) s->ni.InImage.ScanMode = scanMode;
    long t = TypeNumber(type);
    s->status = 1;
    s->msg = PatchCode(nullptr, &s->image, &s->ni, &t, &s->status);
}

/* Rows of column c that are black, as [first, last] ranges. */
std::vector<std::pair<int, int>> DarkRows(const Sheet& s, int c, int from, int to) {
    std::vector<std::pair<int, int>> out;
    for (int r = from; r < to; ++r) {
        const bool dark = s.row(r)[c] == 0;
        if (dark && (out.empty() || out.back().second != r - 1)) out.push_back({r, r});
        else if (dark) out.back().second = r;
    }
    return out;
}

TEST(PatchCodeCreator, WorkedGeometryAt200Dpi) {
    Sheet s;
    Draw(&s, 1, 8, 700, 760, 200, 200);
    ASSERT_EQ(s.msg, 0);
    ASSERT_EQ(s.status, 0);
    EXPECT_EQ(uint32_t(s.ni.OutImage.ImageWidth), 700u);
    EXPECT_EQ(uint32_t(s.ni.OutImage.ImageHeight), 760u);
    EXPECT_EQ(int(s.ni.OutImage.OutMode), 2);
    /* Top bars of Patch 1 (wide, wide, narrow, narrow) and their mirror. */
    const std::vector<std::pair<int, int>> top = {{145, 169}, {183, 207}, {221, 233}, {259, 271}};
    EXPECT_EQ(DarkRows(s, 400, 120, 380), top);
    std::vector<std::pair<int, int>> bottom;
    for (auto it = top.rbegin(); it != top.rend(); ++it) bottom.push_back({759 - it->second, 759 - it->first});
    EXPECT_EQ(DarkRows(s, 400, 380, 760), bottom);
    /* Bars run from column u = 145 to width - u + 6 = 561. */
    EXPECT_EQ(s.row(150)[144], 255);
    EXPECT_EQ(s.row(150)[145], 0);
    EXPECT_EQ(s.row(150)[561], 0);
    EXPECT_EQ(s.row(150)[562], 255);
    /* Side codes from row 345 to height - 346; left bar 0 at 145..169,
     * right mirror one pixel further left: 700 - 1 - 145 - 25 .. 700 - 2 - 145. */
    EXPECT_EQ(s.row(344)[150], 255);
    EXPECT_EQ(s.row(345)[150], 0);
    EXPECT_EQ(s.row(760 - 346)[150], 0);
    EXPECT_EQ(s.row(760 - 345)[150], 255);
    EXPECT_EQ(s.row(400)[529], 0);
    EXPECT_EQ(s.row(400)[553], 0);
    EXPECT_EQ(s.row(400)[554], 255);
    EXPECT_EQ(s.row(400)[528], 255);
    /* Caption rows 38 to 117 carry ink, nothing above or between it and
     * the first bar. */
    int inkRows[3] = {0, 0, 0};
    for (int r = 0; r < 145; ++r)
        for (int c = 0; c < 700; ++c)
            if (s.row(r)[c] == 0) ++inkRows[r < 38 ? 0 : r <= 117 ? 1 : 2];
    EXPECT_EQ(inkRows[0], 0);
    EXPECT_GT(inkRows[1], 500);
    EXPECT_EQ(inkRows[2], 0);
}

TEST(PatchCodeCreator, WorkedGeometryAt300Dpi) {
    Sheet s;
    Draw(&s, 10, 8, 1040, 1040, 300, 300);
    ASSERT_EQ(s.msg, 0);
    /* Patch 10: narrow, wide, wide, wide; t0 = 214, pitch 56, 19 and 38. */
    const std::vector<std::pair<int, int>> top = {{214, 232}, {270, 307}, {326, 363}, {382, 419}};
    EXPECT_EQ(DarkRows(s, 520, 180, 500), top);
    EXPECT_EQ(s.row(220)[213], 255);
    EXPECT_EQ(s.row(220)[214], 0);
}

TEST(PatchCodeCreator, TwoDigitsOnlyForPatch10) {
    /* Ink in the caption cells of the second digit (cells 64 to 71 of line
     * one: columns u + 128 .. u + 143 at 200 dpi). */
    auto secondDigitInk = [](int type) {
        Sheet s;
        Draw(&s, type, 8, 700, 700, 200, 200);
        int ink = 0;
        for (int r = 38; r < 78; ++r)
            for (int c = 145 + 128; c < 145 + 144; ++c) ink += s.row(r)[c] == 0;
        return ink;
    };
    EXPECT_GT(secondDigitInk(10), 0);
    for (int type = 1; type <= 9; ++type) EXPECT_EQ(secondDigitInk(type), 0) << type;
}

TEST(PatchCodeCreator, TooSmallPageIsWhiteAndNotDrawn) {
    for (int bits : {1, 8, 24, 32}) {
        Sheet s;
        Draw(&s, 4, bits, 689, 700, 200, 200);   /* nearest(3.45 x 200) - 1 = 689 */
        EXPECT_EQ(s.msg, 0);
        EXPECT_EQ(s.status, -1024);
        ASSERT_NE(s.image, nullptr);
        size_t dark = 0;
        for (size_t i = 0; i < size_t(s.bpl()) * 700; ++i) dark += s.image[i] != 255;
        EXPECT_EQ(dark, 0u) << bits;
    }
    Sheet ok;
    Draw(&ok, 4, 8, 690, 690, 200, 200);
    EXPECT_EQ(ok.status, 0);
}

TEST(PatchCodeCreator, FourthByteIsZeroAndColoursStay) {
    /* ScanMode 8 gives channel order 2 (fourth byte at 3). */
    Sheet s;
    Draw(&s, 7, 32, 700, 700, 200, 200);
    ASSERT_EQ(s.status, 0);
    size_t fourth = 0, white = 0, black = 0;
    for (int r = 0; r < 700; ++r)
        for (int c = 0; c < 700; ++c) {
            const uint8_t* p = s.row(r) + 4 * c;
            fourth += p[3] != 0;
            white += p[0] == 255 && p[1] == 255 && p[2] == 255;
            black += p[0] == 0 && p[1] == 0 && p[2] == 0;
        }
    EXPECT_EQ(fourth, 0u);
    EXPECT_EQ(white + black, 700u * 700u);
    /* Orders 1 and 3 keep red and blue: the fourth byte goes to offset 3. */
    for (int seq : {1, 3}) {
        std::vector<uint8_t> page(700 * 700 * 4, 7);
        int32_t bpl = 0, status = 0;
        uint8_t* dst = page.data();
        ASSERT_EQ(imva::pcrPatchCodeCreator(-1025, &dst, &bpl, 32, seq, 700, 700, 200, 200, &status), 0);
        EXPECT_EQ(page[0], 255);
        EXPECT_EQ(page[2], 255);
        EXPECT_EQ(page[3], 0);
    }
}

/* The export's channel code from the scan mode: 0x08 (order 2) puts the
 * zero fourth byte at 3, 0x10 (XRGB, order 5) at 0 with the colours after
 * it, and another mode (order 0) writes no fourth byte. */
TEST(PatchCodeCreator, TheScanModeChoosesWhereTheFourthByteGoes) {
    const struct {
        uint8_t scanMode;
        uint8_t white[4]; /* the top-left pixel, white paper */
    } cases[] = {
        {0x08, {255, 255, 255, 0}},
        {0x88, {255, 255, 255, 0}},
        {0x10, {0, 255, 255, 255}},
        {0x90, {0, 255, 255, 255}},
        {0x20, {255, 255, 255, 255}},
    };
    for (const auto& c : cases) {
        Sheet s;
        Draw(&s, 7, 32, 700, 700, 200, 200, c.scanMode);
        ASSERT_EQ(s.status, 0) << int(c.scanMode);
        EXPECT_EQ(std::vector<uint8_t>(s.row(0), s.row(0) + 4), std::vector<uint8_t>(c.white, c.white + 4))
            << "ScanMode 0x" << std::hex << int(c.scanMode);
    }
}

TEST(PatchCodeCreator, OneBitRowsKeepTheBitsBeyondTheWidth) {
    const int w = 701, h = 760, bpl = (w + 7) / 8;
    std::vector<uint8_t> page(size_t(bpl) * h, 0x00);
    int32_t rowBytes = 0, status = 0;
    uint8_t* dst = page.data();
    ASSERT_EQ(imva::pcrPatchCodeCreator(-1026, &dst, &rowBytes, 1, 0, w, h, 200, 200, &status), 0);
    EXPECT_EQ(rowBytes, bpl);
    for (int r = 0; r < h; ++r) EXPECT_EQ(page[size_t(r) * bpl + bpl - 1] & 0x07, 0) << r;
    /* Side bar 0 of Patch 2 (wide) at columns 145..169 and its mirror about
     * 696 (701 rounded down to a multiple of 8): 526..550. */
    auto black = [&](int r, int c) { return !(page[size_t(r) * bpl + c / 8] & (0x80 >> (c % 8))); };
    EXPECT_TRUE(black(400, 145));
    EXPECT_TRUE(black(400, 169));
    EXPECT_FALSE(black(400, 170));
    EXPECT_TRUE(black(400, 526));
    EXPECT_TRUE(black(400, 550));
    EXPECT_FALSE(black(400, 551));
    EXPECT_FALSE(black(400, 525));
}

TEST(PatchCodeCreator, Statuses) {
    struct Case {
        const char* what;
        long type;
        int bits, w, h, xres;
        bool des;
        long msg, status;
    } cases[] = {
        {"no destination", -1025, 8, 700, 700, 200, false, -4007, -1018},
        {"16 bits", -1025, 16, 700, 700, 200, true, -4002, -1006},
        {"49 dpi", -1025, 8, 700, 700, 49, true, -4002, -1014},
        {"0 dpi as 200", -1025, 8, 700, 700, 0, true, 0, 0},
        {"width 0 reads: no image", -1025, 8, 0, 700, 200, true, -4003, -1007},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NIDATA ni = Frame(c.bits, c.w, c.h, 0, c.xres, c.xres);
        long t = c.type, status = 1;
        uint8_t* image = nullptr;
        EXPECT_EQ(PatchCode(nullptr, c.des ? &image : nullptr, &ni, &t, &status), c.msg);
        EXPECT_EQ(status, c.status);
        if (c.msg != 0) EXPECT_EQ(image, nullptr);
        imva::FreeMemoryBlock(image);
    }
    int32_t bpl = 5, status = 0;
    uint8_t* dst = nullptr;
    EXPECT_EQ(imva::pcrPatchCodeCreator(-1024, &dst, &bpl, 8, 0, 700, 700, 200, 200, &status), -4003);
    EXPECT_EQ(status, -1007);
    EXPECT_EQ(bpl, 0);
    EXPECT_EQ(imva::pcrPatchCodeCreator(-1035, &dst, &bpl, 8, 0, 700, 700, 200, 200, &status), -4003);
    EXPECT_EQ(imva::pcrPatchCodeCreator(-1025, nullptr, &bpl, 8, 0, 700, 700, 200, 200, &status), -4003);
    EXPECT_EQ(status, -1013);
    EXPECT_EQ(imva::pcrPatchCodeCreator(-1025, &dst, &bpl, 8, 6, 700, 700, 200, 200, &status), -4002);
    EXPECT_EQ(status, -1006);
    EXPECT_EQ(imva::pcrPatchCodeCreator(-1025, &dst, &bpl, 8, 0, 700, 700, 200, 200, nullptr), -4003);
    /* The core refuses what the wrapper's type test keeps out. */
    std::vector<uint8_t> page(700 * 700, 0);
    EXPECT_EQ(imva::ImvaPCRPatchCodeCreator(15, page.data(), 8, 1, 0, 700, 700, 700, 200, 200), -4);
    EXPECT_EQ(page[0], 255);
    EXPECT_EQ(imva::ImvaPCRPatchCodeCreator(12, page.data(), 8, 1, 0, 700, 700, 699, 200, 200), -2);
    EXPECT_EQ(imva::ImvaPCRPatchCodeCreator(12, nullptr, 8, 1, 0, 700, 700, 700, 200, 200), -10);
}

TEST(PatchCodeCreator, AllocationFailureLeavesNoImage) {
    NIDATA ni = Frame(8, 700, 700, 0, 200, 200);
    long t = -1028, status = 0;
    uint8_t* image = nullptr;
    imva::SetAllocationFailure(1);
    const long msg = PatchCode(nullptr, &image, &ni, &t, &status);
    imva::SetAllocationFailure(0);
    EXPECT_EQ(msg, -4001);
    EXPECT_EQ(status, -1012);
    EXPECT_EQ(image, nullptr);
}

TEST(PatchCodeCreator, SideCodesStartingBelowThePageAreLeftOut) {
    /* At 600 x 100 dpi the side codes would start at row s0 = 600 + 56 +
     * 13 = 669, below a page of 400 rows: the top and bottom codes are
     * drawn, nothing is written past the page's block. */
    Sheet s;
    Draw(&s, 1, 8, 2070, 400, 600, 100);
    ASSERT_EQ(s.msg, 0);
    ASSERT_EQ(s.status, 0);
    EXPECT_EQ(s.row(69)[1000], 0); /* the first top bar, from row t0 = 56 + 13 = 69 */
    /* Row 200 lies between the top and bottom codes; the first side bar
     * would take its columns u = 360 + 75 = 435 to 509. */
    EXPECT_EQ(s.row(200)[440], 255);
}

TEST(PatchCodeCreator, RowLengthComesBackOnceTheValuesPass) {
    /* Refused values give 0; past them the row length is handed back even
     * when the drawing or the allocation then fails. */
    int32_t bpl = 5, status = 0;
    uint8_t* dst = nullptr;
    EXPECT_EQ(imva::pcrPatchCodeCreator(-1025, &dst, &bpl, 1, 0, 701, 700, 49, 200, &status), -4002);
    EXPECT_EQ(status, -1014);
    EXPECT_EQ(bpl, 88);
    EXPECT_EQ(dst, nullptr);
    bpl = 5;
    imva::SetAllocationFailure(1);
    EXPECT_EQ(imva::pcrPatchCodeCreator(-1025, &dst, &bpl, 24, 0, 700, 700, 200, 200, &status), -4001);
    imva::SetAllocationFailure(0);
    EXPECT_EQ(status, -1012);
    EXPECT_EQ(bpl, 2100);
    bpl = 5;
    EXPECT_EQ(imva::pcrPatchCodeCreator(-1025, &dst, &bpl, 8, 6, 700, 700, 200, 200, &status), -4002);
    EXPECT_EQ(bpl, 0);
}

TEST(PatchCodeCreator, OneBitRowLengthGoesToTheRecord) {
    Sheet s;
    Draw(&s, 3, 1, 701, 700, 200, 200);
    EXPECT_EQ(s.status, 0);
    EXPECT_EQ(int(s.ni.OutImage.BW.BytesPerLine), 88);
}

}  // namespace
