/* The template search tries only the grids within two pixels of the
 * estimated pitch: a rendered two-line zone whose characters stand 20.5
 * pixels apart (only grids of pitch 20 fit it), its estimate moved to each
 * side of that window by runs on the third centre row, which the estimate
 * reads and the two-line search does not. */
#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <vector>

#include "mrd/MRD.h"
#include "mrd/MRDContext.h"
#include "mrd/MRDTemplate.h"

using namespace imva;

namespace {

#ifdef MRD_DATABASE_PATH

constexpr int kW = 5200, kH = 120, kLeft = 40;
constexpr int kBands[3][2] = {{28, 44}, {78, 94}, {0, 0}};
constexpr int kRunRow = 110;

/* The zone's gray strip: the characters centred 20.5 pixels apart from
 * kLeft + 20, the gap map from its ink (a column of a band without ink is a
 * gap), and on row kRunRow two columns of ink and the rest gap repeated at
 * each spacing given, `runs` runs each. */
struct Strip {
    std::vector<uint8_t> gray = std::vector<uint8_t>(size_t(kW) * kH, 235);
    std::vector<uint8_t> gap = std::vector<uint8_t>(size_t(kW) * kH, 0);
    Strip(FT_Face face, const std::vector<std::pair<int, int>>& combs) {
        const char* lines[2] = {"P<UTOERIKSSON<<ANNA<MARIA<<<<<<<<<<<<<<<<<<<",
                                "L898902C36UTO7408122F1204159ZE184226B<<<<<10"};
        FT_Set_Pixel_Sizes(face, 0, 24);
        for (int l = 0; l < 2; ++l)
            for (int i = 0; i < 44; ++i) {
                FT_Load_Char(face, FT_ULong(lines[l][i]), FT_LOAD_RENDER);
                const FT_GlyphSlot g = face->glyph;
                const int x0 = kLeft + 10 + int((i + 0.5) * 20.5) - int(g->bitmap.width) / 2;
                const int y0 = kBands[l][0] + 17 - g->bitmap_top;
                for (unsigned r = 0; r < g->bitmap.rows; ++r)
                    for (unsigned c = 0; c < g->bitmap.width; ++c) {
                        uint8_t& p = gray[size_t(y0 + int(r)) * kW + x0 + int(c)];
                        p = uint8_t(std::min<int>(p, 235 - g->bitmap.buffer[r * g->bitmap.pitch + c] * 210 / 255));
                    }
            }
        for (const auto& band : kBands)
            for (int x = 0; x < kW && band[1] > 0; ++x) {
                bool ink = false;
                for (int y = band[0]; y <= band[1]; ++y) ink |= gray[size_t(y) * kW + x] < 128;
                for (int y = band[0]; y <= band[1] && !ink; ++y) gap[size_t(y) * kW + x] = 128;
            }
        int x = 0;
        for (const auto& [spacing, runs] : combs)
            for (int r = 0; r < runs; r += 2, x += spacing)
                for (int i = 2; i < spacing; ++i) gap[size_t(kRunRow) * kW + x + i] = 128;
    }
};

/* Runs repeated every S give every-second-run distances S, counted in
 * bin S + 1; the zone's own, some 170, fall in bins 20 to 22 but for a few
 * (18, 82 and 62 of them). The estimate is the smallest k with the most in
 * bins k - 1 .. k + 1: a comb of 22 (bin 23) shares k = 22 with the zone's
 * 21 and 22, one of 23 (bin 24) shares k = 23 with the zone's 22 only;
 * combs of 16 and 18 (bins 17, 19) give 18, combs of 15 and 17 give 17.
 * The grids of pitch 20 are tried from an estimate 18 to 22: the lines take
 * the 44 cells of the one of line width 920 (pitch 20.45) at offset 39,
 * columns 49 .. 949, whose first cell reads "P"; from 17 or 23 they are not,
 * and no grid of pitch 19 or 21 fits the zone. */
TEST(MRDTemplates, OnlyGridsWithinTwoOfTheEstimatedPitchAreTried) {
    ASSERT_EQ(MRDDatabaseLoad(MRD_DATABASE_PATH), 0);
    FT_Library lib;
    FT_Face face;
    ASSERT_EQ(FT_Init_FreeType(&lib), 0);
    ASSERT_EQ(FT_New_Face(lib, OCRB_FONT_PATH, 0, &face), 0);
    MRDTemplateSet set;
    ASSERT_EQ(MRDTemplateCreate(&set), 0);
    const struct {
        std::vector<std::pair<int, int>> combs;
        int32_t estimate, status;
    } cases[] = {
        {{{22, 400}}, 22, 0},
        {{{23, 400}}, 23, -4002},
        {{{16, 300}, {18, 300}}, 18, 0},
        {{{15, 300}, {17, 300}}, 17, -4002},
    };
    for (const auto& c : cases) {
        Strip s(face, c.combs);
        const int32_t rows[3] = {36, 86, kRunRow};
        EXPECT_EQ(MRDEstimatePitch(s.gap.data(), kW, kH, rows[0], rows[1], rows[2]), c.estimate);
        std::vector<MRDCharBox> boxes(3 * 64);
        MRDLine lines[3] = {};
        for (int l = 0; l < 3; ++l) lines[l].boxes = boxes.data() + 64 * l, lines[l].first = lines[l].last = -1;
        EXPECT_EQ(MRDTemplateMethod(s.gap.data(), s.gray.data(), kW, kH, rows, kBands, &set, lines, false, kMRDFirstP,
                                    -1),
                  c.status)
            << c.estimate;
        if (c.status != 0) continue;
        for (int l = 0; l < 2; ++l) {
            EXPECT_EQ(lines[l].count, 44) << c.estimate;
            /* The grid of pitch 20.45 at offset 39 spans columns 49 .. 949; a
             * neighbouring pitch-20 grid that scores within rounding of it may win
             * on another processor's floating-point code (aarch64 takes one
             * starting at 53), so the ends are held to a fifth of a cell. */
            EXPECT_NEAR(lines[l].boxes[0].left, 49, 4) << c.estimate;
            EXPECT_NEAR(lines[l].boxes[43].right, 949, 4) << c.estimate;
        }
    }
    MRDTemplateFree(&set);
    FT_Done_Face(face);
    FT_Done_FreeType(lib);
    MRDDatabaseRelease();
}

#endif

}  // namespace
