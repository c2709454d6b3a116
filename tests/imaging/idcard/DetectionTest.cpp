/* ID-card detection on rendered card layouts: front, rear or none,
 * upright and turned, at 200 and 300 dpi, gray and colour. */
#include <gtest/gtest.h>
#include <tiffio.h>

#include <cstring>
#include <string>

#include "CardPages.h"
#include "TempDir.h"
#include "core/ImvaDebug.h"
#include "idcard/IDCard.h"
#include "core/ImvaMemory.h"
#include "ImvaraRecognition.h"

using namespace idtest;

namespace {

NIDATA Frame(const CardSpec& s) {
    NIDATA ni;
    memset(&ni, 0, sizeof ni);
    ni.InImage.ScanMode = s.colour ? 4 : 2;
    ni.InImage.BitsPerPixel = s.colour ? 24 : 8;
    ni.InImage.Pixel = uint32_t(s.width);
    ni.InImage.Line = uint32_t(s.height);
    ni.InImage.BytesPerLine = uint32_t(s.width * (s.colour ? 3 : 1));
    ni.InImage.XRes = ni.InImage.YRes = 200;
    return ni;
}

int32_t SideOf(const CardSpec& s) {
    const auto page = RenderCard(s);
    NIDATA ni = Frame(s);
    int32_t side = -1;
    EXPECT_GE(imva::ChinaIDCardSide(page.data(), s.width, s.height, 200, &ni, &side), 0);
    EXPECT_EQ(DetectChinaIDCard(page.data(), nullptr, &ni, nullptr, nullptr), side != 0 ? 1 : 0);
    return side;
}

TEST(ChinaIDCard, FrontRearOrNoneUprightAndTurned) {
    struct Case {
        Face face;
        int32_t side;
    } cases[] = {{Face::Front, 1}, {Face::Rear, 2}, {Face::Blank, 0}, {Face::TextPage, 0}};
    const int sizes[][2] = {{674, 425}, {1011, 638}, {500, 315}};
    for (const Case& c : cases)
        for (const auto& size : sizes)
            for (bool colour : {false, true})
                for (bool turned : {false, true}) {
                    CardSpec s;
                    s.face = c.face, s.width = size[0], s.height = size[1], s.colour = colour, s.turned = turned;
                    s.seed = uint32_t(size[0] + turned);
                    SCOPED_TRACE(std::to_string(int(c.face)) + " " + std::to_string(size[0]) +
                                 (colour ? " colour" : " gray") + (turned ? " turned" : ""));
                    EXPECT_EQ(SideOf(s), c.side);
                }
}

TEST(ChinaIDCard, StatusesAndSmallImages) {
    CardSpec s;
    auto page = RenderCard(s);
    NIDATA ni = Frame(s);
    EXPECT_EQ(DetectChinaIDCard(nullptr, nullptr, &ni, nullptr, nullptr), -4003);
    EXPECT_EQ(DetectChinaIDCard(page.data(), nullptr, nullptr, nullptr, nullptr), -4003);
    for (uint8_t mode : {1, 3, 8, 0x82}) {
        ni.InImage.ScanMode = mode;
        EXPECT_EQ(DetectChinaIDCard(page.data(), nullptr, &ni, nullptr, nullptr), -4002) << int(mode);
    }
    /* Images whose normalised size cannot hold the regions are no card,
     * and nothing is read outside them: a portrait card, a strip, a card
     * under 479 pixels wide. The page is copied into a block of its own
     * size so that ASan sees any over-read. */
    const int sizes[][2] = {{425, 674}, {1400, 200}, {478, 315}, {479, 294}};
    for (const auto& size : sizes) {
        CardSpec small;
        small.width = size[0], small.height = size[1];
        const auto p = RenderCard(small);
        std::unique_ptr<uint8_t[]> exact(new uint8_t[p.size()]);
        memcpy(exact.get(), p.data(), p.size());
        NIDATA n = Frame(small);
        EXPECT_EQ(DetectChinaIDCard(exact.get(), nullptr, &n, nullptr, nullptr), 0) << size[0] << "x" << size[1];
    }
    /* Every allocation failing in turn is reported and leaks nothing; the
     * region map of each side tested counts among them, allocated whether
     * or not images are dumped (a rear card tests both sides). */
    for (const Face face : {Face::Front, Face::Rear})
        for (int colour = 0; colour < 2; ++colour) {
            CardSpec c;
            c.face = face;
            c.colour = colour;
            const auto p = RenderCard(c);
            NIDATA n = Frame(c);
            int failures = 0;
            for (uint64_t k = 1; k <= 9; ++k) {
                imva::SetAllocationFailure(k);
                const long r = DetectChinaIDCard(p.data(), nullptr, &n, nullptr, nullptr);
                imva::SetAllocationFailure(0);
                if (r == -4001 || r == -1012) ++failures;
                else EXPECT_EQ(r, 1) << k;
            }
            EXPECT_EQ(failures, 6 + colour + (face == Face::Rear ? 1 : 0)) << "colour " << colour;
        }
}

TEST(ChinaIDCard, QuadrantThreshold) {
    /* Histograms by hand: mean 200, so T0 = 170. */
    uint32_t h[256] = {};
    h[170] = 80;
    EXPECT_EQ(imva::IDCardQuadrantThreshold(h, 200), 170);   /* 80 or fewer at T0: kept */
    h[170] = 81;
    for (int t = 169; t >= 150; --t) h[t] = 100;
    EXPECT_EQ(imva::IDCardQuadrantThreshold(h, 200), 149);   /* the first level under 80 below T0 - 1 */
    /* A dark quadrant: mean 100, T0 70, the search lands under 90 and the
     * walk from T0 stops at the first level under 120. */
    uint32_t d[256] = {};
    for (int t = 55; t <= 70; ++t) d[t] = 150;
    d[69] = 90;
    EXPECT_EQ(imva::IDCardQuadrantThreshold(d, 100), 69);
    d[69] = 150;
    EXPECT_EQ(imva::IDCardQuadrantThreshold(d, 100), 54);
    /* The walk reaching 0 keeps the search's level. */
    uint32_t z[256] = {};
    for (int t = 0; t <= 70; ++t) z[t] = 150;
    EXPECT_EQ(imva::IDCardQuadrantThreshold(z, 100), 70);
    /* A mean under 31: no histogram test, nothing becomes ink. */
    EXPECT_EQ(imva::IDCardQuadrantThreshold(z, 20), -10);
    EXPECT_EQ(imva::IDCardQuadrantThreshold(z, 30), 0);
}

TEST(ChinaIDCard, ColourToGray) {
    const uint8_t rgb[6] = {200, 100, 50, 10, 20, 30};
    uint8_t g[2];
    imva::DQColor2Gray(g, rgb, 3, 6, 1, 24, 0, 2, 1);
    EXPECT_EQ(g[0], (3 * 200 + 6 * 100 + 50) / 10);
    EXPECT_EQ(g[1], (30 + 120 + 30) / 10);
    imva::DQColor2Gray(g, rgb, 3, 6, 1, 24, 3, 2, 1);
    EXPECT_EQ(g[0], 50);
    imva::DQColor2Gray(g, rgb, 3, 6, 1, 24, 7, 2, 1);
    EXPECT_EQ(g[1], 10);
    imva::DQColor2Gray(g, rgb, 0, 0, 0, 24, 0, 2, 1);
    EXPECT_EQ(g[0], 0);
}

TEST(ChinaIDCard, CardScansAreNormalisedTo500By315) {
    /* 674 x 425 (200 dpi, factor 1.348) and 1011 x 638 (300 dpi, factor
     * 2.022) both come to 500 x 315, as the gray debug picture shows. */
    for (const auto& [w, h] : {std::pair{674, 425}, std::pair{1011, 638}}) {
        vexo_test::TempDir dir;
        imva::DebugVarInitilize(imva::kDebugImages | 1, dir.path().c_str());
        CardSpec c;
        c.width = w, c.height = h;
        const auto p = RenderCard(c);
        NIDATA n = Frame(c);
        EXPECT_EQ(DetectChinaIDCard(p.data(), nullptr, &n, nullptr, nullptr), 1) << w;
        imva::DebugVarInitilize(0, "");
        TIFF* t = TIFFOpen(dir.file("DetectChinaIDCard_ucp50dpiGrayImg.tif").c_str(), "r");
        ASSERT_NE(t, nullptr) << w;
        uint32_t width = 0, height = 0;
        TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &width);
        TIFFGetField(t, TIFFTAG_IMAGELENGTH, &height);
        TIFFClose(t);
        EXPECT_EQ(width, 500u) << w;
        EXPECT_EQ(height, 315u) << w;
    }
}

TEST(ChinaIDCard, LogLinesCarryTheModuleTag) {
    vexo_test::TempDir dir;
    imva::DebugVarInitilize(1, dir.path().c_str());
    const uint8_t rgb[6] = {200, 100, 50, 10, 20, 30};
    uint8_t g[2];
    imva::DQColor2Gray(g, rgb, 3, 6, 1, 24, 0, 2, 1);
    imva::DebugVarInitilize(0, "");
    const std::string log = vexo_test::ReadFile(dir.file("DebugLog.Log"));
    EXPECT_NE(log.find("[DetectChinaIDCard:"), std::string::npos) << log;
    EXPECT_NE(log.find("] DQColor2Gray In: filter=0, lines=1, pixels=2\n"), std::string::npos) << log;
    EXPECT_NE(log.find("] DQColor2Gray Out: Success\n"), std::string::npos) << log;
}

}  // namespace

/* The binarisation takes its threshold per quadrant, split at W / 2 and
 * H / 2 (column 250 and row 157 of a 500 x 315 card at its own size). A
 * rear side washed out toward white (255 - (255 - v) x q) from row `row`
 * down or from column `col` rightward: washed from row 158 or column 251,
 * each quadrant holds one level and the side is read; washed from row 106
 * or column 168, the quadrants before the split hold both and it is not.
 * Darkened instead (v x q) up to row 157 or column 250, it is read. */
TEST(ChinaIDCard, EachQuadrantTakesItsOwnThreshold) {
    const struct {
        bool wash;
        int row, col, percent;
        int32_t side;
    } cases[] = {{true, 158, 0, 100, 2}, {true, 158, 0, 25, 2}, {true, 158, 0, 20, 2}, {true, 106, 0, 100, 2},
                 {true, 106, 0, 40, 0},  {true, 106, 0, 25, 0}, {true, 0, 251, 30, 2}, {true, 0, 251, 25, 2},
                 {true, 0, 168, 40, 0},  {true, 0, 168, 25, 0}, {false, 158, 0, 40, 2}, {false, 0, 251, 40, 2}};
    for (const auto& c : cases) {
        CardSpec s;
        s.face = Face::Rear, s.width = 500, s.height = 315;
        auto page = RenderCard(s);
        for (int y = 0; y < 315; ++y)
            for (int x = 0; x < 500; ++x) {
                uint8_t& v = page[size_t(y) * 500 + size_t(x)];
                if (c.wash && y >= c.row && x >= c.col) v = uint8_t(255 - (255 - v) * c.percent / 100);
                if (!c.wash && (y < c.row || x < c.col)) v = uint8_t(v * c.percent / 100);
            }
        NIDATA ni = Frame(s);
        int32_t side = -1;
        EXPECT_GE(imva::ChinaIDCardSide(page.data(), s.width, s.height, 200, &ni, &side), 0);
        EXPECT_EQ(side, c.side) << (c.wash ? "washed from row " : "darkened to row ") << c.row << ", column " << c.col
                                << " by " << c.percent << " %";
    }
}
