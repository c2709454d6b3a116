/* The built database on OCR-B characters rendered at sizes and with noise
 * the templates were not made from: each group's five-network vote reads
 * nearly every character of its alphabet. */
#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "mrd/MRDNetwork.h"

using namespace imva;

namespace {

// Renders single characters of an OCR-B font with FreeType onto noisy gray pages and has the built
// network database classify them, one alphabet group at a time. Character returns a page together
// with the box of its dark ink, and the test passes both to MRDClassifyCharacter with a table of
// pointers to the loaded slots. The slots must be loaded before the first page is classified and
// are freed at the end.
struct Page {
    int w, h;
    std::vector<uint8_t> gray;  /* 255 paper */
    int left, top, right, bottom;
};

Page Character(FT_Face face, char c, int pixels, int noise, uint32_t seed) {
    FT_Set_Pixel_Sizes(face, 0, FT_UInt(pixels));
    EXPECT_EQ(FT_Load_Char(face, FT_ULong(c), FT_LOAD_RENDER), 0);
    const FT_Bitmap& b = face->glyph->bitmap;
    Page p{int(b.width) + 12, int(b.rows) + 12, {}, 0, 0, 0, 0};
    p.gray.assign(size_t(p.w) * p.h, 240);
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> d(-noise, noise);
    // The box starts inside out, so the first dark pixel sets all four sides; with no dark pixel
    // it would stay left = w, right = -1.
    p.left = p.w, p.top = p.h, p.right = -1, p.bottom = -1;
    for (int y = 0; y < p.h; ++y)
        for (int x = 0; x < p.w; ++x) {
            int ink = 0;
            if (y >= 6 && x >= 6 && y - 6 < int(b.rows) && x - 6 < int(b.width)) ink = b.buffer[(y - 6) * b.pitch + x - 6];
            // Full ink gives 240 - 220 = 20 and bare paper 240, so noise of 12 stays within 8 to
            // 252; the clamp matters from a noise of 16 upwards.
            const int v = 240 - ink * 220 / 255 + d(rng);
            p.gray[size_t(y) * p.w + x] = uint8_t(v < 0 ? 0 : v > 255 ? 255 : v);
            // The box follows the ink before noise is added, so it does not change with the seed.
            if (ink >= 128) {
                p.left = x < p.left ? x : p.left, p.right = x > p.right ? x : p.right;
                p.top = y < p.top ? y : p.top, p.bottom = y > p.bottom ? y : p.bottom;
            }
        }
    return p;
}

#ifdef MRD_DATABASE_PATH
TEST(MRDDatabaseBuilt, ReadsRenderedOcrBCharacters) {
    static MRDNetwork slots[kMRDSlots];
    ASSERT_EQ(MRDReadNetworkFile(MRD_DATABASE_PATH, slots), 0);
    MRDNetwork* table[kMRDSlots];
    for (int k = 0; k < kMRDSlots; ++k) table[k] = &slots[k];
    FT_Library lib;
    FT_Face face;
    ASSERT_EQ(FT_Init_FreeType(&lib), 0);
    ASSERT_EQ(FT_New_Face(lib, OCRB_FONT_PATH, 0, &face), 0);
    for (int group = 0; group < 3; ++group) {
        const char* alphabet = kMRDAlphabets[group];
        int right = 0, total = 0;
        std::string misread;
        for (int pixels : {26, 37})
            for (size_t c = 1; c < strlen(alphabet); ++c) {
                // The seed depends only on character and size, so every run sees the same noise: c
                // = 1 at 26 pixels gives 33.
                const Page p = Character(face, alphabet[c], pixels, 12, uint32_t(c * 7 + pixels));
                uint32_t cls, classes[5], counts[5], distinct;
                double conf, shares[5];
                MRDClassifyCharacter(p.gray.data(), p.w, p.h, p.left, p.top, p.right, p.bottom, &cls, &conf, classes,
                                     shares, counts, &distinct, nullptr, table, uint8_t(3 + group));
                ++total;
                if (cls == c) ++right;
                else misread += std::string(1, alphabet[c]) + "->" + alphabet[cls] + " ";
            }
        RecordProperty("group" + std::to_string(group), std::to_string(right) + "/" + std::to_string(total));
        // Cross-multiplied to stay in integers: 95 of 100 passes, 94 does not.
        EXPECT_GE(right * 100, total * 95) << "group " << group << ": " << right << " of " << total << " " << misread;
    }
    FT_Done_Face(face);
    FT_Done_FreeType(lib);
    for (auto& s : slots) MRDFreeNetwork(&s);
}
#endif

}  // namespace
