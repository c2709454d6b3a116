/* The character template set: the names and weights, the four fixed
 * landmark rows, the expansion rule's worked values and its invariants over
 * all 61 records, the store's life, and every template against renders of
 * its own character, upright and turned by 180 degrees. */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "AO/AOContourPositionRecognition.h"
#include "AOTestSupport.h"
#include "core/ImvaMemory.h"

namespace {

using namespace imva;

// Compares the template set that AOGetTemplateData hands out with tables of expected values, and
// then with contours traced from rendered glyphs. A record grows from 21 landmark centres: each
// gives an inner box, neighbouring inner boxes give a corridor, and set 1 is set 0 turned by 180
// degrees. The set lives in a store shared by all tests, where mode 0 builds or returns it and
// mode 1 frees it, so the fixture empties the store around each test. The position in this name
// table is the record's index, which the other tests rely on.
const struct {
    const char* name;
    int weight;
} kNames[61] = {
    {"NUM_2_ARIAL", 15}, {"NUM_3_ARIAL", 15}, {"NUM_4_ARIAL", 20}, {"NUM_5_ARIAL", 5}, {"NUM_7_ARIAL", 5},
    {"NUM_2_TIMESNEWROMAN", 15}, {"NUM_3_TIMESNEWROMAN", 15}, {"NUM_4_TIMESNEWROMAN", 20},
    {"NUM_5_TIMESNEWROMAN", 5}, {"NUM_7_TIMESNEWROMAN", 5}, {"NUM_1_MICR", 10}, {"NUM_2_MICR", 0},
    {"NUM_3_MICR", 15}, {"NUM_4_MICR", 15}, {"NUM_5_MICR", 0}, {"NUM_6_MICR", 10}, {"NUM_7_MICR", 20},
    {"NUM_8_MICR", 0}, {"NUM_9_MICR", 10}, {"ENG_A_ARIAL", 15}, {"ENG_C_ARIAL", 15}, {"ENG_E_ARIAL", 0},
    {"ENG_F_ARIAL", 15}, {"ENG_G_ARIAL", 15}, {"ENG_J_ARIAL", 0}, {"ENG_K_ARIAL", 0}, {"ENG_L_ARIAL", 5},
    {"ENG_M_ARIAL", 15}, {"ENG_R_ARIAL", 15}, {"ENG_T_ARIAL", 5}, {"ENG_W_ARIAL", 15},
    {"ENG_A_TIMESNEWROMAN", 15}, {"ENG_C_TIMESNEWROMAN", 15}, {"ENG_E_TIMESNEWROMAN", 10},
    {"ENG_F_TIMESNEWROMAN", 15}, {"ENG_G_TIMESNEWROMAN", 15}, {"ENG_J_TIMESNEWROMAN", 15},
    {"ENG_K_TIMESNEWROMAN", 0}, {"ENG_L_TIMESNEWROMAN", 5}, {"ENG_M_TIMESNEWROMAN", 15},
    {"ENG_R_TIMESNEWROMAN", 15}, {"ENG_T_TIMESNEWROMAN", 5}, {"ENG_W_TIMESNEWROMAN", 15}, {"ENG_a_ARIAL", 15},
    {"ENG_e_ARIAL", 10}, {"ENG_f_ARIAL", 15}, {"ENG_h_ARIAL", 15}, {"ENG_k_ARIAL", 15}, {"ENG_m_ARIAL", 15},
    {"ENG_r_ARIAL", 15}, {"ENG_t_ARIAL", 15}, {"ENG_y_ARIAL", 15}, {"ENG_a_TIMESNEWROMAN", 15},
    {"ENG_e_TIMESNEWROMAN", 10}, {"ENG_f_TIMESNEWROMAN", 15}, {"ENG_h_TIMESNEWROMAN", 15},
    {"ENG_k_TIMESNEWROMAN", 15}, {"ENG_m_TIMESNEWROMAN", 15}, {"ENG_r_TIMESNEWROMAN", 15},
    {"ENG_t_TIMESNEWROMAN", 15}, {"ENG_y_TIMESNEWROMAN", 15},
};

// Landmark centres as x, y pairs on a 0 to 99 grid with y growing downwards. The index points into
// the name table: 0 is NUM_2_ARIAL, 17 NUM_8_MICR, 29 ENG_T_ARIAL and 31 ENG_A_TIMESNEWROMAN. The
// last pair repeats the first, which closes the outline.
const struct {
    int index;
    int centres[21][2];
} kFixedRows[] = {
    {0, {{38, 0}, {66, 1}, {93, 15}, {90, 42}, {66, 60}, {38, 77}, {37, 87}, {65, 87}, {93, 87}, {89, 99}, {61, 99},
         {33, 99}, {5, 99}, {9, 80}, {36, 62}, {64, 46}, {76, 21}, {50, 10}, {23, 19}, {2, 25}, {38, 0}}},
    {17, {{15, 0}, {33, 0}, {51, 0}, {69, 0}, {85, 5}, {85, 23}, {85, 41}, {97, 52}, {99, 69}, {99, 87}, {90, 99},
          {72, 99}, {54, 99}, {36, 99}, {18, 99}, {0, 97}, {0, 79}, {0, 61}, {9, 49}, {13, 31}, {15, 0}}},
    {29, {{0, 0}, {19, 0}, {38, 0}, {57, 0}, {76, 0}, {95, 0}, {94, 10}, {75, 10}, {56, 11}, {56, 30}, {56, 49},
          {56, 68}, {56, 87}, {49, 99}, {42, 87}, {42, 68}, {42, 49}, {42, 30}, {42, 11}, {23, 10}, {0, 0}}},
    {31, {{48, 0}, {57, 17}, {65, 36}, {72, 56}, {81, 75}, {90, 94}, {88, 99}, {68, 99}, {72, 91}, {66, 72},
          {49, 66}, {29, 66}, {19, 82}, {24, 98}, {12, 99}, {6, 95}, {16, 77}, {23, 58}, {31, 41}, {39, 23}, {48, 0}}},
};

class TemplateSet : public ::testing::Test {
protected:
    // The store outlives a test, so a set left by other code in the same process is dropped first.
    void SetUp() override { AOGetTemplateData(1); }
    void TearDown() override { AOGetTemplateData(1); }
};

TEST_F(TemplateSet, NamesWeightsAndTheFixedRows) {
    const AOPositionTemplate* t = AOGetTemplateData(0);
    ASSERT_NE(t, nullptr);
    for (int i = 0; i < kAOTemplates; ++i) {
        EXPECT_STREQ(t[i].name, kNames[i].name) << i;
        EXPECT_EQ(t[i].weight, kNames[i].weight) << kNames[i].name;
    }
    for (const auto& row : kFixedRows)
        for (int j = 0; j < 21; ++j) {
            // The set keeps boxes and not centres; a centre is the inner lower bound plus 10.
            EXPECT_EQ(t[row.index].sets[0][kAOInnerXLower][j] + 10, row.centres[j][0]) << t[row.index].name << j;
            EXPECT_EQ(t[row.index].sets[0][kAOInnerYLower][j] + 10, row.centres[j][1]) << t[row.index].name << j;
        }
}

TEST_F(TemplateSet, TheRuleOnTheFirstFixedRow) {
    const AOPositionTemplate& two = AOGetTemplateData(0)[0];
    // Landmark 0 has its centre at x = 38, so its inner box runs from 28 to 48.
    EXPECT_EQ(two.sets[0][kAOInnerXLower][0], 28);
    EXPECT_EQ(two.sets[0][kAOInnerXUpper][0], 48);
    // Corridor 1 spans landmarks 0 and 1 with centres 38 and 66: min(28, 56) - 10 = 18 and max(48,
    // 76) + 10 = 86.
    EXPECT_EQ(two.sets[0][kAOCorridorXLower][1], 18);
    EXPECT_EQ(two.sets[0][kAOCorridorXUpper][1], 86);
    // The half turn maps the upper bound 48 to 99 - 48 = 51, which becomes the lower bound.
    EXPECT_EQ(two.sets[1][kAOInnerXLower][0], 51);
}

TEST_F(TemplateSet, EveryRecordKeepsTheRule) {
    const AOPositionTemplate* t = AOGetTemplateData(0);
    // Same size as two sets of 8 rows by 22 entries, so one memcmp covers sets[2] and sets[3]
    // together.
    static const int32_t zero[2][8][22] = {};
    for (int i = 0; i < kAOTemplates; ++i) {
        const auto& up = t[i].sets[0];
        const auto& turned = t[i].sets[1];
        SCOPED_TRACE(t[i].name);
        int64_t area = 0;
        for (int j = 0; j <= 20; ++j) {
            const int cx = up[kAOInnerXLower][j] + 10, cy = up[kAOInnerYLower][j] + 10;
            ASSERT_EQ(up[kAOInnerXUpper][j], cx + 10);
            ASSERT_EQ(up[kAOInnerYUpper][j], cy + 10);
            // Only the centres must lie within 0 to 99; the inner boxes may reach from -10 to 109.
            ASSERT_GE(cx, 0);
            ASSERT_LE(cx, 99);
            ASSERT_GE(cy, 0);
            ASSERT_LE(cy, 99);
            // Entry j of a corridor joins landmark j - 1 to landmark j, so landmark 0 has none and
            // holds the fixed values checked below.
            if (j > 0) {
                ASSERT_EQ(up[kAOCorridorXLower][j], std::min(up[kAOInnerXLower][j - 1], up[kAOInnerXLower][j]) - 10);
                ASSERT_EQ(up[kAOCorridorXUpper][j], std::max(up[kAOInnerXUpper][j - 1], up[kAOInnerXUpper][j]) + 10);
                ASSERT_EQ(up[kAOCorridorYLower][j], std::min(up[kAOInnerYLower][j - 1], up[kAOInnerYLower][j]) - 10);
                ASSERT_EQ(up[kAOCorridorYUpper][j], std::max(up[kAOInnerYUpper][j - 1], up[kAOInnerYUpper][j]) + 10);
                const int px = up[kAOInnerXLower][j - 1] + 10, py = up[kAOInnerYLower][j - 1] + 10;
                // Sums to twice the signed area of the outline. With y growing downwards a
                // clockwise path is positive: the square (0,0), (10,0), (10,10), (0,10) gives 200.
                // The sum is complete only because landmark 20 closes the path.
                area += int64_t(px) * cy - int64_t(cx) * py;
            }
        }
        EXPECT_EQ(up[kAOInnerYLower][0] + 10, 0) << "landmark 0 on the top edge";
        EXPECT_EQ(up[kAOInnerXLower][20], up[kAOInnerXLower][0]) << "landmark 20 repeats landmark 0";
        EXPECT_EQ(up[kAOInnerYLower][20], up[kAOInnerYLower][0]);
        EXPECT_GT(area, 0) << "the landmarks run clockwise on the page";
        // Entry 21 lies past the last landmark; its inner bounds are all -1, an empty place off
        // the grid.
        for (int a = kAOInnerXLower; a <= kAOInnerYUpper; ++a) EXPECT_EQ(up[a][21], -1);
        for (int j : {0, 21}) {
            // At both ends the corridor runs from -1 to 101 and so takes in the whole 0 to 99
            // grid.
            EXPECT_EQ(up[kAOCorridorXLower][j], -1);
            EXPECT_EQ(up[kAOCorridorYLower][j], -1);
            EXPECT_EQ(up[kAOCorridorXUpper][j], 101);
            EXPECT_EQ(up[kAOCorridorYUpper][j], 101);
        }
        // The rows come in pairs, an even row for a lower bound and the next for its upper bound.
        // Since 99 - v reverses the order, the two must change places, or lower would exceed
        // upper.
        for (int lower = 0; lower < 8; lower += 2)
            for (int j = 0; j < 22; ++j) {
                ASSERT_EQ(turned[lower][j], 99 - up[lower + 1][j]);
                ASSERT_EQ(turned[lower + 1][j], 99 - up[lower][j]);
            }
        // The fixed end values go through the same mapping: -1 becomes 100, and the corridor -1 to
        // 101 becomes -2 to 100.
        for (int a = kAOInnerXLower; a <= kAOInnerYUpper; ++a) EXPECT_EQ(turned[a][21], 100);
        EXPECT_EQ(turned[kAOCorridorXLower][0], -2);
        EXPECT_EQ(turned[kAOCorridorXUpper][21], 100);
        EXPECT_EQ(memcmp(&t[i].sets[2], zero, sizeof zero), 0) << "sets 3 and 4 stay zero";
        EXPECT_EQ(t[i].name[strlen(t[i].name)], '\0');
    }
}

TEST_F(TemplateSet, TheStoreBuildsOnceAndFreesOnRequest) {
    EXPECT_EQ(AOGetTemplateData(1), nullptr) << "freeing without a set changes nothing";
    EXPECT_EQ(AOGetTemplateData(2), nullptr) << "other modes only look";
    AOPositionTemplate* first = AOGetTemplateData(0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(AOGetTemplateData(0), first) << "built once";
    // A mode that is neither 1 nor 2 also returns the existing set; it is tried here only while
    // one exists.
    EXPECT_EQ(AOGetTemplateData(-3), first);
    // The bytes are copied because first dangles once mode 1 has freed the set. Contents are
    // compared and not addresses, as the allocator may or may not return the same block.
    std::vector<uint8_t> copy(reinterpret_cast<uint8_t*>(first),
                              reinterpret_cast<uint8_t*>(first) + kAOTemplates * sizeof(AOPositionTemplate));
    EXPECT_EQ(AOGetTemplateData(1), nullptr);
    EXPECT_EQ(AOGetTemplateData(2), nullptr);
    AOPositionTemplate* again = AOGetTemplateData(0);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(memcmp(again, copy.data(), copy.size()), 0) << "an identical set";
    // The set has to go first: with one in the store, mode 0 would return it without allocating
    // and the forced failure would not be reached.
    AOGetTemplateData(1);
    SetAllocationFailure(1);
    EXPECT_EQ(AOGetTemplateData(0), nullptr) << "the build failed";
    // Allocation must work again before the last request, which expects a fresh set.
    SetAllocationFailure(0);
    EXPECT_EQ(AOGetTemplateData(2), nullptr) << "a failed build leaves no set";
    EXPECT_NE(AOGetTemplateData(0), nullptr) << "and the next request tries again";
}

/* The renders of a template's own character, traced as the recogniser sees
 * them, run through the template's sets. */
TEST_F(TemplateSet, EveryTemplateMatchesItsOwnRenders) {
    const AOPositionTemplate* t = AOGetTemplateData(0);
    std::vector<int32_t> rx(1000), ry(1000), px(kAOPathCapacity), py(kAOPathCapacity);
    for (int i = 0; i < kAOTemplates; ++i) {
        const std::string name = t[i].name;
        // The name splits at its two underscores: ENG_a_TIMESNEWROMAN gives the character a, in
        // its own case, and the face serif.
        const size_t a = name.find('_'), b = name.find('_', a + 1);
        const std::string face = name.substr(b + 1) == "ARIAL" ? "sans"
                                 : name.substr(b + 1) == "TIMESNEWROMAN" ? "serif"
                                                                         : "micr";
        const uint32_t cp = uint32_t(name[a + 1]);
        /* Sizes at which the narrowest letter (f) passes the aspect filter. */
        for (const int size : {64, 90, 120})
            for (const int quarters : {0, 2}) {
                const aotest::GlyphContour g = aotest::TraceGlyph(face, cp, size, quarters);
                ASSERT_TRUE(g.ok) << name;
                AOContourProfile f{};
                // The profile writes into these caller-owned buffers, which are reused for each
                // render; pathCount tells how many path entries belong to the current one.
                f.rotatedX = rx.data(), f.rotatedY = ry.data(), f.pathX = px.data(), f.pathY = py.data();
                ASSERT_EQ(AOBuildContourProfile(g.points.data(), int32_t(g.points.size()), 1024, 0, &f), 1) << name;
                EXPECT_EQ(AOMatchPositionTemplate(px.data(), py.data(), f.pathCount, t[i].sets[quarters / 2]), 1)
                    << name << " at " << size << " px, turned " << quarters * 90;
                /* The MICR 2 and 5 outlines are symmetric under a half turn: they weigh nothing. */
                if (t[i].weight > 0) {
                    EXPECT_EQ(AOMatchPositionTemplate(px.data(), py.data(), f.pathCount, t[i].sets[1 - quarters / 2]),
                              0)
                        << name << " at " << size << " px must not match the other set, turned " << quarters * 90;
                }
            }
    }
}

}  // namespace
