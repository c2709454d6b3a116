/* The punch-hole exports: refusals with their statuses, the fill colour
 * each export keeps, the size write-back and the release of the boxes. */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "ImvaMemory.h"
#include "Imvara.h"
#include "PHRRecords.h"

namespace {

using namespace imva;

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
    b.SquareHoles = static_cast<int32_t*>(AllocateMemory(nullptr, kPHRListRoom * 16, 0));
    b.CircleHoles = static_cast<int32_t*>(AllocateMemory(nullptr, kPHRListRoom * 16, 0));
    b.EllipseHoles = static_cast<int32_t*>(AllocateMemory(nullptr, kPHRListRoom * 16, 0));
    b.DoubleHoles = static_cast<int32_t*>(AllocateMemory(nullptr, kPHRListRoom * 32, 0));
    const int32_t box[4] = {0, 0, w - 1, h - 1};
    memcpy(b.SquareHoles, box, sizeof box);
    b.SquareCount = 1;
    return b;
}

void Release(PunchHoleBoxes& b) {
    FreeMemoryBlock(b.SquareHoles);
    FreeMemoryBlock(b.CircleHoles);
    FreeMemoryBlock(b.EllipseHoles);
    FreeMemoryBlock(b.DoubleHoles);
}

TEST(PunchHoleRepairExport, FillColourIsStoredPerExport) {
    const int w = 30, h = 20;
    std::vector<uint8_t> src(size_t(w) * h * 3, 90);
    long status = 1;
    /* 255 without settings: white. Then 40 is stored, and a later 255 keeps it. */
    const uint8_t backgrounds[] = {255, 40, 255};
    const uint8_t expect[] = {255, 40, 40};
    for (int k = 0; k < 3; ++k) {
        NIDATA ni = Page(w, h, 4, 24, backgrounds[k]);
        PunchHoleBoxes boxes = WholePage(w, h);
        uint8_t* out = nullptr;
        ASSERT_EQ(PunchHoleRepair(src.data(), &out, &ni, nullptr, &status, &boxes), 0);
        EXPECT_EQ(status, 0);
        const uint32_t ow = ni.OutImage.ImageWidth, oh = ni.OutImage.ImageHeight; /* packed record */
        EXPECT_EQ(ow, uint32_t(w));
        EXPECT_EQ(oh, uint32_t(h));
        for (size_t i = 0; i < src.size(); ++i) ASSERT_EQ(out[i], expect[k]) << k;
        FreeMemoryBlock(out);
    }
}

TEST(PunchHoleRepairExport, Refusals) {
    const int w = 16, h = 16;
    std::vector<uint8_t> src(size_t(w) * h * 4, 100);
    struct Case {
        const char* what;
        uint8_t mode, bits;
        int32_t bytesPerLine; /* -1: packed */
        bool noDes, noBoxArray;
        long result, status;
    };
    const Case cases[] = {
        {"1-bit page", 1, 1, -1, false, false, -4003, -1006},
        {"scan mode 0", 0x80, 8, -1, false, false, -4003, -1006},
        {"32-bit page", 8, 32, -1, false, false, -4003, -1008},
        {"lines shorter than the mode's pixels", 4, 8, -1, false, false, -4003, -1008},
        {"no output slot", 2, 8, -1, true, false, -4007, -1018},
        {"missing box array", 2, 8, -1, false, true, -4005, -1015},
        {"colour mode 3", 3, 24, -1, false, false, -4003, -1015},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NIDATA ni = Page(w, h, c.mode, c.bits, 255);
        if (c.bytesPerLine >= 0) ni.InImage.BytesPerLine = uint32_t(c.bytesPerLine);
        PunchHoleBoxes boxes = WholePage(w, h);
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
    EXPECT_EQ(PunchHoleRepair(src.data(), &out, nullptr, nullptr, &status, nullptr), -4003);
    EXPECT_EQ(status, -1013);
    EXPECT_EQ(PunchHoleRepair(src.data(), &out, &ni, nullptr, nullptr, nullptr), -4003);
    EXPECT_EQ(PunchHoleRepair(src.data(), &out, &ni, nullptr, &status, nullptr), -4005);
}

}  // namespace
