/* Ratio tables against exact integer arithmetic over the resolutions, the
 * twelve ratio keys, the refusals, and the weight-product tables.
 *
 * The fractions are taken from r = source / target in doubles, so where
 * 60 x the exact fraction is a whole number the double product can land
 * just below it and truncate one lower (200 / 300: frac(2 x 2/3) x 60 gives
 * 19, not 20). Those entries are checked against the double computation,
 * all others against the exact one. */
#include <gtest/gtest.h>

#include <cstdlib>

#include "core/ImvaMemory.h"
#include "Imva/ImvaRatioTables.h"

namespace {

using namespace imva;

struct Tables {
    int32_t* t[4] = {};
    ~Tables() {
        for (int32_t* p : t) FreeMemoryInternal(p);
    }
};

TEST(RatioTables, EveryKeyGivesItsRatioAndExactPositions) {
    struct Case {
        int source, target, numerator, denominator;
    };
    const Case cases[] = {{100, 600, 1, 6}, {100, 500, 1, 5}, {100, 400, 1, 4}, {100, 300, 1, 3},
                          {200, 500, 2, 5}, {100, 200, 1, 2}, {300, 500, 3, 5}, {200, 300, 2, 3},
                          {300, 400, 3, 4}, {400, 500, 4, 5}, {500, 600, 5, 6}, {600, 600, 1, 1},
                          {400, 600, 2, 3}, {1200, 1800, 2, 3}};
    for (const Case& c : cases) {
        Tables t;
        int32_t num = -1, den = -1;
        ASSERT_EQ(ImvaBuildRatioTables(c.source, c.target, &t.t[0], &t.t[1], &t.t[2], &t.t[3], &num, &den), 0);
        EXPECT_EQ(num, c.numerator) << c.source << "/" << c.target;
        ASSERT_EQ(den, c.denominator) << c.source << "/" << c.target;
        const int n = den;
        const double r = double(c.source) / double(c.target);
        auto sixtieths = [&](int k) {
            const int64_t rem = int64_t(c.source) * k % c.target;
            if (60 * rem % c.target != 0) return int32_t(60 * rem / c.target);
            const double v = r * k;
            return int32_t(60 * (v - double(int64_t(v))));
        };
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j) {
                /* r k = source k / target: integer part and 60 x the remainder / target. */
                const int64_t sj = int64_t(c.source) * j, si = int64_t(c.source) * i;
                const int k = i * n + j;
                EXPECT_EQ(t.t[0][k], sixtieths(j)) << c.source << "/" << c.target << " " << k;
                EXPECT_EQ(t.t[1][k], sixtieths(i)) << c.source << "/" << c.target << " " << k;
                EXPECT_LE(std::abs(t.t[0][k] - 60 * (sj % c.target) / c.target), 1) << k;
                EXPECT_EQ(t.t[2][k], sj / c.target) << k;
                EXPECT_EQ(t.t[3][k], si / c.target) << k;
            }
    }
}

TEST(RatioTables, UnknownRatiosAndBadResolutions) {
    Tables t;
    int32_t num = -1, den = -1;
    /* 700 / 300: key 2333 is none of the twelve: n = 0, numerator untouched, nothing allocated. */
    EXPECT_EQ(ImvaBuildRatioTables(700, 300, &t.t[0], &t.t[1], &t.t[2], &t.t[3], &num, &den), 0);
    EXPECT_EQ(num, -1);
    EXPECT_EQ(den, 0);
    for (int32_t* p : t.t) EXPECT_EQ(p, nullptr);
    /* 600 / 700 = 0.857: between 5/6 and 1/1, no key. */
    EXPECT_EQ(ImvaBuildRatioTables(600, 700, &t.t[0], &t.t[1], &t.t[2], &t.t[3], &num, &den), 0);
    EXPECT_EQ(den, 0);
    den = -1;
    EXPECT_EQ(ImvaBuildRatioTables(300, 250, &t.t[0], &t.t[1], &t.t[2], &t.t[3], &num, &den), -4002);
    EXPECT_EQ(ImvaBuildRatioTables(250, 300, &t.t[0], &t.t[1], &t.t[2], &t.t[3], &num, &den), -4002);
    /* A target of 0 would divide by zero. */
    EXPECT_EQ(ImvaBuildRatioTables(300, 0, &t.t[0], &t.t[1], &t.t[2], &t.t[3], &num, &den), -4002);
    EXPECT_EQ(den, -1);
}

TEST(RatioTables, CallerTablesAreFilledInPlace) {
    int32_t mine[9];
    for (int32_t& v : mine) v = -7;
    Tables t;
    t.t[2] = nullptr;
    int32_t* first = mine;
    int32_t num = 0, den = 0;
    ASSERT_EQ(ImvaBuildRatioTables(200, 300, &first, &t.t[1], &t.t[2], &t.t[3], &num, &den), 0);
    EXPECT_EQ(first, mine);
    EXPECT_EQ(mine[0], 0);
    EXPECT_EQ(mine[1], 40); /* 60 x frac(2/3) */
    EXPECT_EQ(mine[2], 19); /* 60 x frac(4/3): 19.99999... in doubles */
    EXPECT_EQ(t.t[2][2], 1);
}

TEST(WeightProducts, RowsHoldTheThreeProductsPerValue) {
    const int32_t xw[4] = {1, 2, 3, 4}, yw[4] = {5, 6, 7, 8};
    int32_t **a = nullptr, **b = nullptr, **c = nullptr;
    ASSERT_EQ(ImvaBuildWeightProducts(xw, yw, 2, &a, &b, &c), 0);
    for (int i = 0; i < 4; ++i)
        for (int v : {0, 1, 10, 255}) {
            EXPECT_EQ(a[i][v], v * xw[i] * 60);
            EXPECT_EQ(b[i][v], yw[i] * 60 * v);
            EXPECT_EQ(c[i][v], yw[i] * xw[i] * v);
        }
    EXPECT_NE(a[0], a[1]);
    ImvaFreeWeightProducts(&a, 2);
    ImvaFreeWeightProducts(&b, 2);
    ImvaFreeWeightProducts(&c, 2);
    EXPECT_EQ(a, nullptr);
}

}  // namespace
