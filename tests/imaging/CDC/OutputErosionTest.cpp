/* The dark-border erosion of the crop's output step: a copy with dark bands
 * along its edges, on a light backing, comes out cropped with its bands (the
 * crop finds the paper's outline, bands included); with the automatic edge
 * mode the bands are repainted with the paper just inside them (its level
 * with a little noise) and the rest of the page is the same as without it. */
#include <gtest/gtest.h>

#include <omp.h>

#include <cstdio>
#include <cstdlib>

#include "CDC/CDCCropDeskewContLib.h"
#include "ExportDriver.h"

namespace {

const char* kPageMode = "[Imvara]\nPageMode=1\n";
constexpr int kDpi = 150;
/* Dark bands of the copy: top, left, right, bottom (inches). */
constexpr double kBands[4] = {0.15, 0.25, 0.1, 0.2};

scangen::PageSpec BandedCopy(int channels) {
    scangen::PageSpec spec = cdctest::A5(0.0, scangen::Backing::Light, kDpi, channels);
    for (int i = 0; i < 4; ++i) spec.darkBorder[i] = kBands[i];
    return spec;
}

cdctest::Document Crop(const cdctest::Scan& scan, uint8_t edgeMode) {
    cdctest::CropLibrary lib(kPageMode);
    NIDATA ni = lib.Record(scan, 1, 1);
    ni.OutImage.AutoCrop = 0x01;
    ni.OutImage.Rotate = 1;
    ni.OutImage.EdgeCleanup = edgeMode;
    /* Expected border depth 0.4 inch on every side, in pixels. */
    ni.OutImage.Edge.Top = ni.OutImage.Edge.Left = ni.OutImage.Edge.Right = ni.OutImage.Edge.Bottom = 60;
    return lib.OneCall(scan, &ni);
}

TEST(OutputErosion, TheAutomaticEdgeModeRepaintsTheBandsAndKeepsThePage) {
    for (int channels : {1, 3}) {
        const cdctest::Scan scan = cdctest::FromPage(scangen::Render(BandedCopy(channels)), kDpi);
        const cdctest::Document plain = Crop(scan, 0x00), eroded = Crop(scan, 0x02);
        ASSERT_TRUE(plain.found()) << channels;
        ASSERT_TRUE(eroded.found()) << channels << " msg " << eroded.msg << " status " << eroded.status;
        ASSERT_EQ(eroded.width, plain.width);
        ASSERT_EQ(eroded.height, plain.height);
        const int w = plain.width, h = plain.height, c = plain.channels;
        auto px = [&](const cdctest::Document& d, int x, int y, int k) {
            return int(d.image[(size_t(y) * w + x) * c + k]);
        };
        /* The middle of each band, away from the corners: dark without the
         * erosion, with it the paper 0.1 inch inside the band (a 5 x 5 mean of
         * the page without the erosion) within the fill's noise. */
        const int depth[4] = {int(kBands[0] * kDpi / 2), int(kBands[1] * kDpi / 2), int(kBands[2] * kDpi / 2),
                              int(kBands[3] * kDpi / 2)};
        const int inside = int(0.1 * kDpi);
        struct Probe {
            const char* side;
            int band, x, y, dx, dy; /* the band, the probe, and the way into the page */
        } probes[] = {
            {"top", 0, w / 2, depth[0], 0, 1},           {"top", 0, w / 3, depth[0], 0, 1},
            {"left", 1, depth[1], h / 2, 1, 0},          {"left", 1, depth[1], h / 3, 1, 0},
            {"right", 2, w - 1 - depth[2], h / 2, -1, 0}, {"bottom", 3, w / 2, h - 1 - depth[3], 0, -1},
        };
        for (const Probe& p : probes) {
            EXPECT_LT(px(plain, p.x, p.y, 0), 80) << channels << " " << p.side;
            const int rx = p.x + p.dx * (depth[p.band] + inside), ry = p.y + p.dy * (depth[p.band] + inside);
            for (int k = 0; k < c; ++k) {
                int sum = 0;
                for (int j = -2; j <= 2; ++j)
                    for (int i = -2; i <= 2; ++i) sum += px(plain, rx + i, ry + j, k);
                EXPECT_NEAR(px(eroded, p.x, p.y, k), sum / 25.0, 9.0) << channels << " " << p.side << " " << k;
            }
        }
        /* More than 0.6 inch inside the page nothing changed. */
        const int in = int(0.6 * kDpi);
        size_t changed = 0;
        for (int y = in; y < h - in; ++y)
            for (int x = in; x < w - in; ++x)
                for (int k = 0; k < c; ++k) changed += px(plain, x, y, k) != px(eroded, x, y, k);
        EXPECT_EQ(changed, 0u) << channels;
    }
}

/* The tear mode asks for the strong erosion; a card-sized document is left
 * as it is (a remark, not a failure). */
TEST(OutputErosion, TheTearModeErodesAndACardIsLeftAlone) {
    const cdctest::Scan scan = cdctest::FromPage(scangen::Render(BandedCopy(1)), kDpi);
    const cdctest::Document torn = Crop(scan, 0x82);
    ASSERT_TRUE(torn.found()) << torn.msg << " " << torn.status;
    EXPECT_GT(int(torn.image[size_t(torn.height / 2) * torn.width + int(kBands[1] * kDpi / 2)]), 230);

    scangen::PageSpec card = BandedCopy(1);
    card.docWidth = 3.37, card.docHeight = 2.13, card.scanWidth = 4.5, card.scanHeight = 3.5;
    card.centreX = 2.25, card.centreY = 1.75;
    for (double& b : card.darkBorder) b = 0.1;
    const cdctest::Scan cardScan = cdctest::FromPage(scangen::Render(card), kDpi);
    const cdctest::Document d = Crop(cardScan, 0x02);
    EXPECT_EQ(d.msg, 0);
    EXPECT_EQ(d.status, -1024);
    ASSERT_FALSE(d.image.empty());
    EXPECT_LT(int(d.image[size_t(d.height / 2) * d.width + 7]), 80);
}

/* One thread and eight erode the same bands; only the fill's noise, drawn
 * from the shared generator by sides that run side by side, may come in
 * another order, and the corners the second pass samples hold the first
 * pass's noise (the two pages at most two noise spans, 24 levels, apart). */
TEST(OutputErosion, OneAndEightThreadsErodeTheSameBands) {
    const cdctest::Scan scan = cdctest::FromPage(scangen::Render(BandedCopy(3)), kDpi);
    omp_set_num_threads(1);
    const cdctest::Document plain = Crop(scan, 0x00);
    ASSERT_TRUE(plain.found());
    std::vector<uint8_t> pages[2];
    for (int i = 0; i < 2; ++i) {
        omp_set_num_threads(i ? 8 : 1);
        const cdctest::Document d = Crop(scan, 0x02);
        ASSERT_TRUE(d.found());
        ASSERT_EQ(d.image.size(), plain.image.size());
        pages[i] = d.image;
    }
    /* Every dark band byte is repainted on both, or left on both; the two
     * pages are nowhere more than the noise apart. */
    size_t repainted = 0;
    for (size_t i = 0; i < plain.image.size(); ++i) {
        const int one = pages[0][i], eight = pages[1][i];
        if (plain.image[i] < 80) {
            ASSERT_EQ(one < 128, eight < 128) << "byte " << i;
            repainted += one >= 128;
        }
        ASSERT_LE(std::abs(one - eight), 24) << "byte " << i;
    }
    EXPECT_GT(repainted, 100000u);
}

/* The threshold a measured document background gives the erosion: 0.65 of
 * its luminance for a mid-gray background (97 to 160), none otherwise. */
TEST(OutputErosion, ThresholdFromTheDocumentBackground) {
    struct Case {
        int valid;
        uint8_t r, g, b;
        int given, threshold;
    } cases[] = {
        {1, 96, 96, 96, 0, 0},     {1, 97, 97, 97, 1, 63},     {1, 100, 100, 100, 1, 65},
        {1, 160, 160, 160, 1, 104}, {1, 161, 161, 161, 0, 0},  {0, 100, 100, 100, 0, 0},
        {1, 200, 100, 50, 1, 81}, /* luminance (306 x 200 + 601 x 100 + 117 x 50) >> 10 = 124 */
    };
    for (const Case& c : cases) {
        imva::CDC_BACKGROUND_INFO bg{};
        bg.nDocColorValid = c.valid;
        bg.byDocColor[0] = c.r, bg.byDocColor[1] = c.g, bg.byDocColor[2] = c.b;
        int threshold = -1;
        EXPECT_EQ(imva::cdcDocColourThreshold(&bg, &threshold), c.given) << int(c.r) << "," << int(c.g);
        EXPECT_EQ(threshold, c.threshold) << int(c.r) << "," << int(c.g);
    }
}

}  // namespace
