/*
 * Checks two helpers of the backend: the one that fits an option's value to its descriptor's
 * constraint, and the debug output that an environment variable switches. The constraint tests
 * build a descriptor by hand, pass a value that is corrected in place, and compare status, value
 * and the inexact flag. The debug test changes the environment and initialises again before it
 * looks at the level or at stderr.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>

#include "sanei/SaneiConstrain.h"
#include "sanei/SaneiDebug.h"

namespace {

// The descriptor points at a static range that the next call overwrites, so only the descriptor
// made last has its own limits.
SANE_Option_Descriptor RangeOption(SANE_Value_Type type, SANE_Word min, SANE_Word max, SANE_Word quant) {
    static SANE_Range range;
    range = {min, max, quant};
    SANE_Option_Descriptor d{};
    d.type = type;
    d.size = sizeof(SANE_Word);
    d.constraint_type = SANE_CONSTRAINT_RANGE;
    d.constraint.range = &range;
    return d;
}

TEST(SaneiConstrain, RangesClampAndSnapToTheStep) {
    // With step 10, 44 goes down to 40 and the halfway 45 up to 50. For 0 to 95, 99 must give 90,
    // as 100 would pass the maximum. Step 0 means no snapping: -101 is only clamped to -100.
    struct Case { SANE_Word min, max, quant, in, out; bool inexact; } cases[] = {
        {75, 1200, 1, 300, 300, false}, {75, 1200, 1, 10, 75, true},  {75, 1200, 1, 5000, 1200, true},
        {0, 100, 10, 44, 40, true},     {0, 100, 10, 45, 50, true},    {0, 95, 10, 99, 90, true},
        {-100, 100, 0, -101, -100, true}, {5, 25, 5, 15, 15, false}};
    for (const auto& c : cases) {
        SANE_Option_Descriptor d = RangeOption(SANE_TYPE_INT, c.min, c.max, c.quant);
        SANE_Word v = c.in;
        SANE_Int info = 0;
        EXPECT_EQ(sanei_constrain_value(&d, &v, &info), SANE_STATUS_GOOD);
        EXPECT_EQ(v, c.out) << c.in;
        EXPECT_EQ((info & SANE_INFO_INEXACT) != 0, c.inexact) << c.in;
    }
}

TEST(SaneiConstrain, ArraysAreConstrainedElementByElement) {
    SANE_Option_Descriptor d = RangeOption(SANE_TYPE_INT, 0, 255, 0);
    SANE_Word table[4] = {-5, 10, 300, 255};
    // The size in bytes tells how many words are checked, here four instead of the helper's one.
    d.size = sizeof(table);
    SANE_Int info = 0;
    EXPECT_EQ(sanei_constrain_value(&d, table, &info), SANE_STATUS_GOOD);
    EXPECT_EQ(table[0], 0);
    EXPECT_EQ(table[1], 10);
    EXPECT_EQ(table[2], 255);
    EXPECT_TRUE(info & SANE_INFO_INEXACT);
}

TEST(SaneiConstrain, StringListsTakeExactMatchesAndUniquePrefixes) {
    // "Color" is accepted although it also begins "Color Auto", since an exact match wins; "Col"
    // fits both and is refused.
    static SANE_String_Const list[] = {"Lineart", "Gray", "Color", "Color Auto", nullptr};
    SANE_Option_Descriptor d{};
    d.type = SANE_TYPE_STRING;
    d.size = 16;
    d.constraint_type = SANE_CONSTRAINT_STRING_LIST;
    d.constraint.string_list = list;
    struct Case { const char* in; SANE_Status st; const char* out; } cases[] = {
        {"Gray", SANE_STATUS_GOOD, "Gray"},   {"gray", SANE_STATUS_GOOD, "Gray"},
        {"Line", SANE_STATUS_GOOD, "Lineart"}, {"Color", SANE_STATUS_GOOD, "Color"},
        {"Col", SANE_STATUS_INVAL, nullptr},  {"Halftone", SANE_STATUS_INVAL, nullptr},
        {"", SANE_STATUS_INVAL, nullptr}};
    for (const auto& c : cases) {
        // As long as the descriptor's size, because a match is written back in full: "Line" grows
        // to "Lineart".
        char v[16];
        snprintf(v, sizeof(v), "%s", c.in);
        EXPECT_EQ(sanei_constrain_value(&d, v, nullptr), c.st) << c.in;
        if (c.out) {
            EXPECT_STREQ(v, c.out);
        }
    }
}

TEST(SaneiConstrain, BoolsAndWordLists) {
    SANE_Option_Descriptor b{};
    b.type = SANE_TYPE_BOOL;
    b.size = sizeof(SANE_Word);
    SANE_Word v = 2;
    EXPECT_EQ(sanei_constrain_value(&b, &v, nullptr), SANE_STATUS_INVAL);
    v = SANE_TRUE;
    EXPECT_EQ(sanei_constrain_value(&b, &v, nullptr), SANE_STATUS_GOOD);
    // The first word is the count of values that follow. 390 is 190 from 200 and 210 from 600, so
    // 200 is taken.
    static const SANE_Word words[] = {3, 100, 200, 600};
    SANE_Option_Descriptor w{};
    w.type = SANE_TYPE_INT;
    w.size = sizeof(SANE_Word);
    w.constraint_type = SANE_CONSTRAINT_WORD_LIST;
    w.constraint.word_list = words;
    SANE_Int info = 0;
    v = 390;
    EXPECT_EQ(sanei_constrain_value(&w, &v, &info), SANE_STATUS_GOOD);
    EXPECT_EQ(v, 200);
    EXPECT_TRUE(info & SANE_INFO_INEXACT);
}

TEST(SaneiDebug, LevelComesFromTheBackendsVariable) {
    setenv("SANE_DEBUG_VEXO_ADV", "3", 1);
    ovrsane::DebugInit("vexo_adv");
    EXPECT_EQ(ovrsane::DebugLevel(), 3);
    unsetenv("SANE_DEBUG_VEXO_ADV");
    // The level follows the variable only when initialised again; unset gives 0.
    ovrsane::DebugInit("vexo_adv");
    EXPECT_EQ(ovrsane::DebugLevel(), 0);
    testing::internal::CaptureStderr();
    DBG(1, "hidden %d", 1);
    setenv("SANE_DEBUG_VEXO_ADV", "2", 1);
    ovrsane::DebugInit("vexo_adv");
    // Has no newline of its own, yet the captured text ends in one.
    DBG(2, "shown %d", 2);
    DBG(3, "hidden %d\n", 3);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "[vexo_adv] shown 2\n");
}

}  // namespace
