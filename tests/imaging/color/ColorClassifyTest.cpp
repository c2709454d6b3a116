/* The automatic dropout's colour classification on its worked cases: the
 * background classes, the gray-out of background shades, the class of each
 * colour, the dominant class, the class shares and the keep label. */
#include <gtest/gtest.h>

#include <vector>

#include "color/AutoDropout.h"

namespace {

/* A detected colour with its LCC and a range of +-5 around its chroma. */
BGPColorInfo Colour(int index, int share, uint8_t r, uint8_t g, uint8_t b, int q = 200) {
    BGPColorInfo e{};
    e.lIndex = index, e.lFeatureType = 1, e.lRegionSizeRatio = share, e.lC1C2Ratio = q;
    e.RGB[0] = r, e.RGB[1] = g, e.RGB[2] = b;
    const int c1 = ((r - b) >> 1) + 128, c2 = ((2 * g - r - b) >> 2) + 128;
    e.LCC[0] = (r + g + b) / 3, e.LCC[1] = c1, e.LCC[2] = c2;
    e.lLCCRangeL[1] = c1 - 5, e.lLCCRangeH[1] = c1 + 5, e.lLCCRangeL[2] = c2 - 5, e.lLCCRangeH[2] = c2 + 5;
    return e;
}

struct Result {
    int dominant;
    imva::ACDClassification c;
    imva::ACDBackground bg;
};

Result Classify(std::vector<BGPColorInfo>& list, int r, int g, int b) {
    Result res{};
    res.bg = imva::AutoColorDropout_Background(r, g, b);
    res.dominant = imva::AutoColorDropout_ClassifyColors(list.data(), int(list.size()), &res.bg, &res.c);
    return res;
}

TEST(ColorClassify, BackgroundClassesAndShades) {
    /* A neutral background grays nothing out against itself. */
    std::vector<BGPColorInfo> n = {Colour(1, 30, 150, 148, 146, 100), Colour(2, 10, 220, 40, 40)};
    Result r = Classify(n, 240, 238, 236);
    EXPECT_EQ(r.bg.Class, 0);
    EXPECT_EQ(int(n[1].lFeatureType), 3);
    EXPECT_EQ(r.dominant, 3);
    /* A light reddish background: the background scaled down turns gray
     * (130, 130, 130); a red colour that survives is grayed in the classing. */
    std::vector<BGPColorInfo> l = {Colour(1, 30, 150, 120, 120), Colour(2, 10, 220, 40, 40)};
    r = Classify(l, 250, 200, 200);
    EXPECT_EQ(r.bg.Class, 1);
    EXPECT_EQ(int(l[0].lFeatureType), 2);
    EXPECT_EQ(l[0].RGB[0], 130);
    EXPECT_EQ(l[0].RGB[2], 130);
    EXPECT_EQ(int(l[0].LCC[1]), 128);
    EXPECT_EQ(int(l[1].lFeatureType), 2);
    EXPECT_EQ(l[1].RGB[0], 100);
    EXPECT_EQ(r.dominant, 0);
    /* A dark brown background: class 1, then 4; its red colours are class 3. */
    std::vector<BGPColorInfo> d = {Colour(1, 20, 200, 40, 40)};
    r = Classify(d, 120, 90, 60);
    EXPECT_EQ(r.bg.Class, 4);
    EXPECT_EQ(int(d[0].lFeatureType), 3);
    EXPECT_EQ(r.dominant, 3);
    EXPECT_EQ(r.c.sum[0], 20);
    /* An entry equal to a coloured background is grayed with its mean. */
    std::vector<BGPColorInfo> same = {Colour(1, 40, 250, 200, 190)};
    same[0].lLCCRangeL[1] = same[0].lLCCRangeH[1] = 0;  // away from the range test
    Classify(same, 250, 200, 190);
    EXPECT_EQ(int(same[0].lFeatureType), 2);
    EXPECT_EQ(same[0].RGB[1], 213);
}

/* The background is neutral while its channels differ pairwise by less
 * than 21; a channel 21 above both others gives its class, 20 above one of
 * them gives none. */
TEST(ColorClassify, BackgroundClassOnEachSideOf21) {
    const struct {
        int r, g, b;
        bool neutral;
        int cls;
    } cases[] = {{220, 200, 200, true, 0},  {221, 200, 200, false, 1}, {200, 221, 200, false, 2},
                 {200, 200, 221, false, 3}, {221, 200, 201, false, 0}, {200, 180, 220, false, 0}, {199, 180, 220, false, 3},
                 {200, 200, 179, false, 0}, {200, 220, 200, true, 0},  {210, 200, 221, false, 0}};
    for (const auto& c : cases) {
        std::vector<BGPColorInfo> none;
        const Result r = Classify(none, c.r, c.g, c.b);
        EXPECT_EQ(imva::AutoColorDropout_NeutralBackground(r.bg), c.neutral) << c.r << "," << c.g << "," << c.b;
        EXPECT_EQ(r.bg.Class, c.cls) << c.r << "," << c.g << "," << c.b;
    }
}

TEST(ColorClassify, DominantClassSharesAndKeepLabel) {
    /* Below 2 % in the first entry: no classing. */
    std::vector<BGPColorInfo> small = {Colour(1, 1, 220, 40, 40)};
    Result r = Classify(small, 240, 240, 240);
    EXPECT_EQ(r.dominant, 0);
    EXPECT_EQ(r.c.keepLabel, 254);
    EXPECT_EQ(int(small[0].lFeatureType), 1);
    /* Green 40 %, red 30 % and 20 %: sums 50 and 40, the first (green) dominant. */
    std::vector<BGPColorInfo> three = {Colour(1, 40, 40, 180, 60), Colour(2, 30, 220, 40, 40), Colour(3, 20, 210, 50, 45)};
    r = Classify(three, 240, 240, 240);
    EXPECT_EQ(r.dominant, 4);
    EXPECT_EQ(r.c.sum[0], 50);
    EXPECT_EQ(r.c.sum[1], 40);
    EXPECT_EQ(r.c.sum[2], 0);
    /* Other (orange) at 12 % then blue at 9 %: blue takes over (12 - 9 <= 4); at 6 % it does not. */
    for (int blue : {9, 8, 7, 6}) {
        std::vector<BGPColorInfo> l = {Colour(1, 12, 230, 150, 40), Colour(2, blue, 40, 60, 220)};
        r = Classify(l, 240, 240, 240);
        EXPECT_EQ(int(l[0].lFeatureType), 6);
        EXPECT_EQ(r.dominant, blue >= 8 ? 5 : 6) << blue;
    }
    /* A light gray (G 160 or more, not the background) gives the keep label. */
    std::vector<BGPColorInfo> gray = {Colour(5, 60, 200, 200, 198, 100), Colour(6, 20, 170, 170, 168, 100)};
    r = Classify(gray, 240, 240, 240);
    EXPECT_EQ(r.c.keepLabel, 5);
    EXPECT_EQ(int(gray[0].lFeatureType), 0);
    std::vector<BGPColorInfo> pale = {Colour(5, 60, 159, 159, 159, 100), Colour(6, 20, 230, 230, 230, 100)};
    r = Classify(pale, 240, 240, 240);
    EXPECT_EQ(r.c.keepLabel, 254) << "159 is too dark, 230 is the background";
}

}  // namespace
