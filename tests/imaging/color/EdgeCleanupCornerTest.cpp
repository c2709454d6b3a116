/* The edge cleanup's corner modes through the export: a generated card with
 * rounded corners on a dark backing comes back with its corners in the fill
 * colour, in the output layout asked for, and a page that is no card comes
 * back unfilled with the engine's remark. */
#include <gtest/gtest.h>

#include <vector>

#include "core/ImvaMemory.h"
#include "Imvara.h"
#include "ScanGenerator.h"

namespace {

struct Result {
    long result = 0, status = 0;
    std::vector<uint8_t> out;
};

Result Clean(const scangen::Page& page, uint8_t scanMode, uint8_t outMode, uint8_t modes) {
    NIDATA ni{};
    ni.InImage.ScanMode = scanMode;
    ni.InImage.BitsPerPixel = uint8_t(page.channels * 8);
    ni.InImage.Pixel = uint32_t(page.width), ni.InImage.Line = uint32_t(page.height);
    ni.InImage.BytesPerLine = uint32_t(page.stride);
    ni.InImage.XRes = ni.InImage.YRes = 300;
    ni.OutImage.OutMode = outMode;
    ni.OutImage.EdgeCleanup = modes;
    ni.OutImage.Edge.Left = ni.OutImage.Edge.Top = ni.OutImage.Edge.Right = ni.OutImage.Edge.Bottom = 2;
    ni.OutImage.Gray.BackgroundColor = 250;
    ni.OutImage.Color.BackgroundColorR = 250, ni.OutImage.Color.BackgroundColorG = 0;
    ni.OutImage.Color.BackgroundColorB = 250;
    Result r;
    uint8_t* des = nullptr;
    r.result = EdgeCleanup(page.pixels.data(), &des, &ni, nullptr, &r.status);
    if (des) {
        const int bytes = outMode == 8 ? 4 : page.channels;
        r.out.assign(des, des + size_t(bytes) * page.width * page.height);
        imva::FreeMemoryBlock(des);
    }
    return r;
}

scangen::PageSpec Card(int channels) {
    scangen::PageSpec s;
    s.channels = channels;
    s.docWidth = s.scanWidth = 3.37, s.docHeight = s.scanHeight = 2.13;
    s.centreX = 3.37 / 2, s.centreY = 2.13 / 2;
    s.backing = scangen::Backing::Dark;
    s.cornerRadius = 0.12;
    return s;
}

TEST(EdgeCleanupCorners, RoundAndPlainCornerModesFillTheCardsCorners) {
    struct Case {
        int channels;
        uint8_t scanMode, outMode, modes;
        uint8_t corner[4];   /* the corner pixel afterwards, in the output's byte order */
        uint8_t margin;      /* the first byte of a margin pixel on the top edge's middle */
    } cases[] = {
        {3, 4, 4, 0x10, {250, 0, 250, 0}, 0},
        {3, 4, 4, 0x20, {250, 0, 250, 0}, 0},
        {3, 4, 4, 0x30, {250, 0, 250, 0}, 0},      /* the round mode comes first */
        {3, 4, 8, 0x10, {250, 0, 250, 0}, 0},      /* to four bytes per pixel */
        {1, 2, 2, 0x10, {250, 0, 0, 0}, 0},
        {3, 4, 4, 0x11, {250, 0, 250, 0}, 250},    /* then the fixed margins */
    };
    for (const Case& c : cases) {
        const scangen::PageSpec spec = Card(c.channels);
        const scangen::Page page = scangen::Render(spec);
        const Result r = Clean(page, c.scanMode, c.outMode, c.modes);
        const int what = int(&c - cases);
        ASSERT_EQ(r.result, 0) << what;
        EXPECT_EQ(r.status, 0) << what;
        const int bytes = c.outMode == 8 ? 4 : c.channels;
        ASSERT_EQ(r.out.size(), size_t(bytes) * page.width * page.height) << what;
        for (int k = 0; k < 4; ++k) {
            const int x = k & 1 ? page.width - 1 : 0, y = k & 2 ? page.height - 1 : 0;
            const uint8_t* px = r.out.data() + (size_t(y) * page.width + x) * bytes;
            for (int b = 0; b < std::min(bytes, 3); ++b) EXPECT_EQ(px[b], c.corner[b]) << what << " corner " << k;
        }
        const uint8_t* mid = r.out.data() + size_t(page.width / 2) * bytes;
        if (c.margin) {
            EXPECT_EQ(mid[0], c.margin) << what;
        } else {
            EXPECT_EQ(mid[0], page.pixels[size_t(page.width / 2) * page.channels]) << what;
        }
    }
}

TEST(EdgeCleanupCorners, APageThatIsNoCardComesBackUnfilledWithTheRemark) {
    scangen::PageSpec s = Card(3);
    s.docWidth = s.scanWidth = 8.5, s.docHeight = s.scanHeight = 11;
    s.centreX = 4.25, s.centreY = 5.5;
    s.dpi = 100;
    const scangen::Page page = scangen::Render(s);
    const Result r = Clean(page, 4, 4, 0x10);
    EXPECT_EQ(r.result, 0);
    EXPECT_EQ(r.status, -1024);
    EXPECT_EQ(r.out, page.pixels);
}

}  // namespace
