/* The punch-hole exports: refusals with their statuses, the fill colour
 * each export keeps, the size write-back and the release of the boxes. */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/ImvaMemory.h"
#include "Imvara.h"
#include "PHR/PHRRecords.h"
#include "PunchPages.h"

namespace {

using namespace imva;

// Describes a page with packed lines: w * bits / 8 gives 90 bytes for 30 pixels at 24 bits, and 2
// bytes for 16 pixels at 1 bit. The 200 dpi lies inside the range the exports take, so a test can
// spoil one other field and know that field caused the refusal.
NIDATA Page(uint32_t w, uint32_t h, uint8_t mode, uint8_t bits, uint8_t background) {
    NIDATA ni{};
    ni.InImage.ScanMode = mode;
    ni.InImage.BitsPerPixel = bits;
    ni.InImage.Pixel = w;
    ni.InImage.Line = h;
    ni.InImage.BytesPerLine = w * bits / 8;
    ni.InImage.XRes = ni.InImage.YRes = 200;
    ni.InImage.BackgroundColor = background;
    return ni;
}

/* A record whose one square box covers the whole page, so that every pixel
 * sees no intact neighbour and takes the fill colour. */
PunchHoleBoxes WholePage(int w, int h) {
    PunchHoleBoxes b{};
    // All four arrays are allocated although only one holds a box, because a record with an array
    // missing is refused with -4005.
    b.SquareHoles = static_cast<int32_t*>(AllocateMemory(nullptr, kPHRListRoom * 16, 0));
    b.CircleHoles = static_cast<int32_t*>(AllocateMemory(nullptr, kPHRListRoom * 16, 0));
    b.EllipseHoles = static_cast<int32_t*>(AllocateMemory(nullptr, kPHRListRoom * 16, 0));
    // A double punch takes 32 bytes, eight int32 values for its two boxes, where the other kinds
    // take 16 for four corners.
    b.DoubleHoles = static_cast<int32_t*>(AllocateMemory(nullptr, kPHRListRoom * 32, 0));
    // Corners are inclusive, so the last column and row are w - 1 and h - 1. For 30 x 20 the box
    // is (0, 0, 29, 19).
    const int32_t box[4] = {0, 0, w - 1, h - 1};
    memcpy(b.SquareHoles, box, sizeof box);
    b.SquareCount = 1;
    return b;
}

// Meant for arrays the test still owns: those of a refused repair or those detection returned. A
// repair that succeeds releases the boxes itself, so this must not follow one.
void Release(PunchHoleBoxes& b) {
    FreeMemoryBlock(b.SquareHoles);
    FreeMemoryBlock(b.CircleHoles);
    FreeMemoryBlock(b.EllipseHoles);
    FreeMemoryBlock(b.DoubleHoles);
}

TEST(PunchHoleRepairExport, FillColourIsStoredPerExport) {
    const int w = 30, h = 20;
    // 90 differs from both expected fills, so a pixel the repair left alone fails the comparison.
    std::vector<uint8_t> src(size_t(w) * h * 3, 90);
    long status = 1;
    /* 255 without settings: white. Then 40 is stored, and a later 255 keeps it. */
    const uint8_t backgrounds[] = {255, 40, 255};
    const uint8_t expect[] = {255, 40, 40};
    // The settings and boxes are built afresh in each round, so the 40 expected in the third can
    // only come from a colour the export kept between calls. The order of the rounds is therefore
    // part of the test.
    for (int k = 0; k < 3; ++k) {
        NIDATA ni = Page(w, h, 4, 24, backgrounds[k]);
        PunchHoleBoxes boxes = WholePage(w, h);
        uint8_t* out = nullptr;
        ASSERT_EQ(PunchHoleRepair(src.data(), &out, &ni, nullptr, &status, &boxes), 0);
        EXPECT_EQ(status, 0);
        // The sizes are copied to locals because EXPECT_EQ binds its arguments to references,
        // which cannot refer to fields of a packed record.
        const uint32_t ow = ni.OutImage.ImageWidth, oh = ni.OutImage.ImageHeight; /* packed record */
        EXPECT_EQ(ow, uint32_t(w));
        EXPECT_EQ(oh, uint32_t(h));
        // ASSERT stops at the first wrong byte instead of reporting up to 1800 of them.
        for (size_t i = 0; i < src.size(); ++i) ASSERT_EQ(out[i], expect[k]) << k;
        FreeMemoryBlock(out);
    }
}

TEST(PunchHoleRepairExport, Refusals) {
    const int w = 16, h = 16;
    // Four bytes per pixel, so the buffer is large enough even for the 32-bit row of the table.
    std::vector<uint8_t> src(size_t(w) * h * 4, 100);
    struct Case {
        const char* what;
        uint8_t mode, bits;
        int32_t bytesPerLine; /* -1: packed */
        bool noDes, noBoxArray;
        long result, status;
    };
    // The short-line row relies on the packed width: 16 pixels at 8 bits give 16 bytes, while mode
    // 4 needs 48. Status -1015 occurs for both the missing array and colour mode 3, so only the
    // result tells these two apart.
    const Case cases[] = {
        {"1-bit page", 1, 1, -1, false, false, -4003, -1006},
        {"scan mode 0", 0x80, 8, -1, false, false, -4003, -1006},
        {"32-bit page", 8, 32, -1, false, false, -4003, -1008},
        {"lines shorter than the mode's pixels", 4, 8, -1, false, false, -4003, -1007},
        {"no output slot", 2, 8, -1, true, false, -4007, -1018},
        {"missing box array", 2, 8, -1, false, true, -4005, -1015},
        {"colour mode 3", 3, 24, -1, false, false, -4003, -1015},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NIDATA ni = Page(w, h, c.mode, c.bits, 255);
        if (c.bytesPerLine >= 0) ni.InImage.BytesPerLine = uint32_t(c.bytesPerLine);
        PunchHoleBoxes boxes = WholePage(w, h);
        // The pointer is kept aside while the record's field is nulled, then put back before
        // Release, or the array would leak.
        int32_t* circles = boxes.CircleHoles;
        if (c.noBoxArray) boxes.CircleHoles = nullptr;
        uint8_t* out = nullptr;
        long status = 0;
        EXPECT_EQ(PunchHoleRepair(src.data(), c.noDes ? nullptr : &out, &ni, nullptr, &status, &boxes), c.result);
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(out, nullptr);
        boxes.CircleHoles = circles;
        Release(boxes); /* refused: still the caller's */
    }
    NIDATA ni = Page(w, h, 2, 8, 255);
    uint8_t* out = nullptr;
    long status = 0;
    // Settings and boxes are both null here, and -4003 shows that the settings are checked first.
    // In the next call the null status pointer likewise wins over the null boxes; only the last
    // call reaches -4005.
    EXPECT_EQ(PunchHoleRepair(src.data(), &out, nullptr, nullptr, &status, nullptr), -4003);
    EXPECT_EQ(status, -1013);
    EXPECT_EQ(PunchHoleRepair(src.data(), &out, &ni, nullptr, nullptr, nullptr), -4003);
    EXPECT_EQ(PunchHoleRepair(src.data(), &out, &ni, nullptr, &status, nullptr), -4005);
}

}  // namespace

namespace {

/* A 200-dpi colour page with two round holes on a dark backing. */
pagegen::PunchedPage Punched(uint8_t backing) {
    pagegen::PunchSpec spec;
    spec.dpi = 200, spec.backing = backing, spec.count = 2;
    return pagegen::MakePunchedPage(spec);
}

NIDATA PageOf(const pagegen::PunchedPage& p, uint8_t background) {
    NIDATA ni = Page(uint32_t(p.width), uint32_t(p.height), 4, 24, background);
    ni.InImage.XRes = ni.InImage.YRes = uint16_t(p.dpi);
    return ni;
}

/* Mean gray over a truth hole's box. */
double HoleMean(const uint8_t* rgb, int width, const pagegen::TruthHole& t) {
    // Only the second channel is sampled. The box corners are inclusive, so a box from 10 to 19
    // both ways averages 100 pixels.
    double sum = 0;
    int n = 0;
    for (int y = t.y0; y <= t.y1; ++y)
        for (int x = t.x0; x <= t.x1; ++x, ++n) sum += rgb[(size_t(y) * width + x) * 3 + 1];
    return sum / n;
}

TEST(PunchHoleExports, RemovalFillsTheHolesAndKeepsTheRest) {
    const auto page = Punched(30);
    NIDATA ni = PageOf(page, 30);
    uint8_t* out = nullptr;
    long status = 1;
    ASSERT_EQ(PunchHoleRemoval(page.rgb.data(), &out, &ni, nullptr, &status), 0);
    EXPECT_EQ(status, 0);
    for (const auto& t : page.holes) {
        // The source is checked as well, so the bright mean afterwards proves a change. A fill
        // with the backing's 30 would fail the second test.
        EXPECT_LT(HoleMean(page.rgb.data(), page.width, t), 100);
        EXPECT_GT(HoleMean(out, page.width, t), 200) << "painted with the paper around it";
    }
    /* Outside the holes' grown boxes the page is untouched. */
    size_t changed = 0;
    for (int y = 0; y < page.height; ++y)
        for (int x = 0; x < page.width; ++x) {
            bool near = false;
            // 30 pixels is about 3.8 mm at 200 dpi, far wider than the 3-pixel margin on a dark
            // backing, so a box slightly off the true hole still stays inside the excluded zone.
            for (const auto& t : page.holes)
                near |= x >= t.x0 - 30 && x <= t.x1 + 30 && y >= t.y0 - 30 && y <= t.y1 + 30;
            if (near) continue;
            for (int c = 0; c < 3; ++c) changed += out[(size_t(y) * page.width + x) * 3 + c] != page.rgb[(size_t(y) * page.width + x) * 3 + c];
        }
    EXPECT_EQ(changed, 0u);
    FreeMemoryBlock(out);
}

TEST(PunchHoleExports, DetectionThenRepairMatchesRemoval) {
    const auto page = Punched(30);
    NIDATA ni = PageOf(page, 30);
    uint8_t* removed = nullptr;
    long status = 0;
    ASSERT_EQ(PunchHoleRemoval(page.rgb.data(), &removed, &ni, nullptr, &status), 0);
    PunchHoleBoxes boxes{};
    // Detection returns no image and leaves this slot null, yet the slot must be passed: a null
    // address is refused with -4007.
    uint8_t* unused = nullptr;
    ASSERT_EQ(PunchHoleDetection(page.rgb.data(), &unused, &ni, nullptr, &status, &boxes), 0);
    EXPECT_EQ(unused, nullptr);
    EXPECT_EQ(boxes.CircleCount, 2);
    /* The boxes are page pixels widened by the margin (1.2 mm is not used on
     * a dark backing: 0.5 mm, 3 pixels at 200 dpi). */
    for (int i = 0; i < boxes.CircleCount; ++i) {
        const int32_t* b = boxes.CircleHoles + 4 * i;
        const auto& t = page.holes[size_t(i)];
        const int cx = (t.x0 + t.x1) / 2, cy = (t.y0 + t.y1) / 2;
        // Any true hole may satisfy a box, since the order of the found boxes need not follow that
        // of the page's holes.
        bool holds = false;
        for (const auto& h : page.holes) holds |= b[0] <= (h.x0 + h.x1) / 2 && (h.x0 + h.x1) / 2 <= b[2] && b[1] <= (h.y0 + h.y1) / 2 && (h.y0 + h.y1) / 2 <= b[3];
        EXPECT_TRUE(holds) << cx << "," << cy;
    }
    uint8_t* repaired = nullptr;
    // The repair takes over the arrays from detection, so there is no Release after it.
    ASSERT_EQ(PunchHoleRepair(page.rgb.data(), &repaired, &ni, nullptr, &status, &boxes), 0);
    EXPECT_EQ(memcmp(repaired, removed, page.rgb.size()), 0);
    FreeMemoryBlock(removed);
    FreeMemoryBlock(repaired);
}

TEST(PunchHoleExports, RemovalAndDetectionRefusals) {
    std::vector<uint8_t> src(64 * 64 * 3, 200);
    NIDATA ni = Page(64, 64, 4, 24, 255);
    uint8_t* out = nullptr;
    long status = 0;
    // Only XRes is zeroed and YRes stays 200: one bad axis is enough for a refusal. The same
    // record serves the whole test, so each field is restored before the next one is spoiled.
    ni.InImage.XRes = 0;
    EXPECT_EQ(PunchHoleRemoval(src.data(), &out, &ni, nullptr, &status), -4002);
    EXPECT_EQ(status, -1014) << "a zero resolution is not one the exports take";
    EXPECT_EQ(out, nullptr);
    ni.InImage.XRes = 200;
    ni.InImage.ScanMode = 1;
    EXPECT_EQ(PunchHoleRemoval(src.data(), &out, &ni, nullptr, &status), -4003);
    EXPECT_EQ(status, -1006);
    ni.InImage.ScanMode = 4;
    // Output slot and boxes are both missing, and -4007 shows that the slot is checked first.
    EXPECT_EQ(PunchHoleDetection(src.data(), nullptr, &ni, nullptr, &status, nullptr), -4007);
    EXPECT_EQ(status, -1018);
    uint8_t* des = nullptr;
    EXPECT_EQ(PunchHoleDetection(src.data(), &des, &ni, nullptr, &status, nullptr), -4005);
    /* A page far below the 150-pixel band on the working grid is searched
     * without reading past it, and has no holes. */
    ASSERT_EQ(PunchHoleRemoval(src.data(), &out, &ni, nullptr, &status), 0);
    EXPECT_EQ(memcmp(out, src.data(), src.size()), 0);
    FreeMemoryBlock(out);
}

/* The module works on the page brought to 200 dpi: the exports take 50 to
 * 1200 dpi and refuse the rest before the module sizes anything by it (a
 * 300 x 300 page at 1 dpi would be worked on as 60000 x 60000). */
TEST(PunchHoleExports, ResolutionsFromFiftyToTwelveHundredDpi) {
    const int w = 300, h = 300;
    std::vector<uint8_t> src(size_t(w) * h * 3, 200);
    // Both limits are tested from each side. Brought to 200 dpi, the 300-pixel page becomes 1200
    // pixels wide at 50 dpi and 50 at 1200 dpi, so the upper limit also exercises a very small
    // working page.
    const struct {
        uint16_t dpi;
        bool taken;
    } cases[] = {{0, false}, {1, false}, {49, false}, {50, true}, {1200, true}, {1201, false}, {65535, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dpi);
        const long result = c.taken ? 0 : -4002, expected = c.taken ? 0 : -1014;
        NIDATA ni = Page(w, h, 4, 24, 255);
        ni.InImage.XRes = ni.InImage.YRes = c.dpi;
        uint8_t* out = nullptr;
        // Starting from 1 makes a success prove that it writes 0, not merely that it leaves the
        // status alone.
        long status = 1;
        EXPECT_EQ(PunchHoleRemoval(src.data(), &out, &ni, nullptr, &status), result);
        EXPECT_EQ(status, expected);
        EXPECT_EQ(out != nullptr, c.taken);
        FreeMemoryBlock(out);
        PunchHoleBoxes found{};
        uint8_t* unused = nullptr;
        status = 1;
        EXPECT_EQ(PunchHoleDetection(src.data(), &unused, &ni, nullptr, &status, &found), result);
        EXPECT_EQ(status, expected);
        // The even page has no holes, but an accepted detection still hands over allocated arrays,
        // which the caller must free. After a refusal the record keeps its null pointers.
        EXPECT_EQ(found.SquareHoles != nullptr, c.taken);
        Release(found);
        PunchHoleBoxes boxes = WholePage(w, h);
        out = nullptr;
        status = 1;
        EXPECT_EQ(PunchHoleRepair(src.data(), &out, &ni, nullptr, &status, &boxes), result);
        EXPECT_EQ(status, expected);
        EXPECT_EQ(out != nullptr, c.taken);
        FreeMemoryBlock(out);
        // Released only after a refusal, because an accepted repair has already freed the arrays.
        if (!c.taken) Release(boxes); /* refused: still the caller's */
    }
}

}  // namespace
