/* The reference files: the INI reader's good and bad texts, the reference
 * resolutions, the border completion of the per-block reader and the
 * proofreading's writer keeping the other sections. */
#include <gtest/gtest.h>

#include <algorithm>

#include "ImFixtures.h"
#include "im/ImReference.h"

namespace {

TEST(ImReference, IniTexts) {
    struct Case {
        const char* text;
        const char* section;
        const char* key;
        bool found;
        int32_t value;
    };
    const std::string longLine = "[HVD300G]\n3=" + std::string(260, '1') + "\n";
    const Case cases[] = {
        {"[HVD300G]\n3=-12\n", "HVD300G", "3", true, -12},
        {"[HVD300G]\n3 = 12\n", "HVD300G", "3", false, 0},      /* blank before '=' */
        {"[bix300g]\n0=5\n", "BIX300G", "0", true, 5},         /* section case */
        {"[S]\nKEY=1\n", "s", "key", true, 1},                   /* key case */
        {"[S]\nk=+7\n", "S", "k", true, 7},
        {"[S]\nk=ab-5\n", "S", "k", true, -5},
        {"[S]\nk=-+5\n", "S", "k", true, 5},                     /* the last sign counts */
        {"[S]\nk=12ab34\n", "S", "k", true, 12},
        {"[S]\nk=abc\n", "S", "k", false, 0},                    /* no digit */
        {"[S]\nk=\n", "S", "k", false, 0},
        {"[S]\n;k=3\n", "S", "k", false, 0},                     /* comment */
        {"[S]\n  ;k=3\nk=4\n", "S", "k", true, 4},
        {"[S]\nk=1\nk=2\n", "S", "k", true, 1},                  /* first key wins */
        {"[S]\nk=1\n[S]\nk=2\n", "S", "k", true, 1},             /* first section wins */
        {"[S]\r\nk=9\r\n", "S", "k", true, 9},                   /* CR LF */
        {"[S]\nk=a=9\n", "S", "k", false, 0},                    /* the key ends at the last '=' */
        {"[S]\nk=a=9\n", "S", "k=a", true, 9},
        {"k=3\n[S]\n", "S", "k", false, 0},                      /* before any section */
        {"[T]\nk=3\n", "S", "k", false, 0},
        {"[S\nk=3\n", "S", "k", false, 0},                       /* unclosed section line */
        {longLine.c_str(), "HVD300G", "3", false, 0},             /* line over 259 characters */
        {"[S]\nk=99999999999\n", "S", "k", true, INT32_MAX},     /* saturates */
    };
    for (const Case& c : cases) {
        imva::ImIniText ini;
        ini.Parse(c.text);
        int32_t v = 0;
        EXPECT_EQ(ini.Int(c.section, c.key, &v), c.found) << c.text;
        EXPECT_EQ(v, c.value) << c.text;
    }
}

TEST(ImReference, ReferenceResolutions) {
    const std::pair<int32_t, int32_t> cases[] = {{1, 150},   {150, 150}, {151, 200}, {200, 200}, {201, 300},
                                                 {250, 300}, {300, 300}, {301, 400}, {400, 400}, {401, 600},
                                                 {600, 600}, {32000, 600}, {32001, 0}, {0, 0},   {-150, 0}};
    for (const auto& c : cases) EXPECT_EQ(imva::ImReferenceResolution(c.first), c.second) << c.first;
}

TEST(ImReference, BorderBlocksAreCompleted) {
    imtest::ReferenceFolder folder;
    std::vector<imtest::Block> blocks;
    for (int i = 0; i < 12; ++i) blocks.push_back({100 * i, 50 * i, 3, 4, 200, 150});
    imtest::WriteReference(folder, false, 300, 4, 3, 200, 150, blocks);
    imva::ImBlockData d;
    for (auto* a : {&d.BIX, &d.BIY, &d.BWX, &d.BHY, &d.HVD, &d.VVD}) a->assign(12, 0);
    const int W = 2480, H = 3500;
    EXPECT_EQ(imva::IM_ReadIMPandVData(12, &d, 300, 1, 4, 3, W, H, folder.path()), 0);
    for (int i = 0; i < 12; ++i) {
        const bool firstOrLast = i % 4 == 0 || i % 4 == 3;
        EXPECT_EQ(d.HVD[i], firstOrLast ? 0 : 3) << i;
        EXPECT_EQ(d.BWX[i], i % 4 == 3 ? W - 100 * i : 200) << i;
        EXPECT_EQ(d.VVD[i], (i < 4 || i >= 8) ? 0 : 4) << i;
        EXPECT_EQ(d.BHY[i], i >= 8 ? H - 50 * i : 150) << i;
        EXPECT_EQ(d.BIX[i], 100 * i);
    }
    /* A block beyond the image edge gets no size; the flatbed file is another. */
    for (auto* a : {&d.BIX, &d.BIY, &d.BWX, &d.BHY, &d.HVD, &d.VVD}) a->assign(12, 0);
    imva::IM_ReadIMPandVData(12, &d, 300, 1, 4, 3, 250, 300, folder.path());
    EXPECT_EQ(d.BWX[3], 0);
    EXPECT_EQ(d.BHY[11], 0);
    for (auto* a : {&d.BIX, &d.BIY, &d.BWX, &d.BHY, &d.HVD, &d.VVD}) a->assign(12, 0);
    imva::IM_ReadIMPandVData(12, &d, 300, 2, 4, 3, W, H, folder.path());
    EXPECT_EQ(d.BIX[5], 0);
    /* No file for 250 dpi: only the border completion. */
    for (auto* a : {&d.BIX, &d.BIY, &d.BWX, &d.BHY, &d.HVD, &d.VVD}) a->assign(12, 0);
    imva::IM_ReadIMPandVData(12, &d, 250, 1, 4, 3, W, H, folder.path());
    EXPECT_EQ(d.BWX[3], W);
    EXPECT_EQ(d.BHY[8], H);
    EXPECT_EQ(d.BIX[5], 0);
    /* A y count of 0 makes every block one of the last row (no index before
     * the arrays), and a last block said to start before the page starts
     * at its edge. */
    imtest::ReferenceFolder other;
    imtest::WriteReference(other, false, 300, 4, 0, 200, 150,
                           {{0, 0, 0, 0, 9, 9}, {100, 0, 0, 0, 9, 9}, {200, 0, 0, 0, 9, 9}, {-50, -20, 0, 0, 9, 9}});
    for (auto* a : {&d.BIX, &d.BIY, &d.BWX, &d.BHY, &d.HVD, &d.VVD}) a->assign(4, 0);
    imva::IM_ReadIMPandVData(4, &d, 300, 1, 4, 0, W, H, other.path());
    EXPECT_EQ(d.BWX[3], W);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(d.BHY[i], H - std::max(d.BIY[i], 0)) << i;
    EXPECT_EQ(d.BHY[3], H);
}

TEST(ImReference, WriterKeepsOtherSections) {
    imtest::ReferenceFolder folder;
    folder.Write("BrenmoIMPD.ini", "[IMP300]\nXpositionCnt300=9\n[IMP150]\nXpositionCnt150=1\n");
    ASSERT_TRUE(imva::ImWriteGeneralFile(folder.path(), false, 150, {4, 5, 142, 142, 20}));
    imva::ImIniText ini;
    ASSERT_TRUE(ini.Load(folder.path() + "BrenmoIMPD.ini"));
    int32_t v = 0;
    EXPECT_TRUE(ini.Int("IMP300", "XpositionCnt300", &v));
    EXPECT_EQ(v, 9);
    EXPECT_TRUE(ini.Int("IMP150", "XpositionCnt150", &v));
    EXPECT_EQ(v, 4);
    EXPECT_TRUE(ini.Int("IMP150", "VariationDataCnt150", &v));
    EXPECT_EQ(v, 20);
    /* No folder: nothing is written anywhere. */
    EXPECT_FALSE(imva::ImWriteGeneralFile("", false, 150, {4, 5, 142, 142, 20}));
    EXPECT_FALSE(imva::ImWriteGeneralFile("/nonexistent-folder/", false, 150, {4, 5, 142, 142, 20}));
}

}  // namespace
