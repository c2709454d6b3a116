/* The form-paper engine's line filters: the largest (erode) or smallest
 * (dilate) of each entry and its neighbours, in place after the first
 * iteration. */
#include <gtest/gtest.h>

#include <vector>

#include "CFP/CFPContFormPaperLib.h"

namespace {

using Line = std::vector<int32_t>;

TEST(CFPLineFilters, NeighbourhoodsIterationsAndArguments) {
    struct Case {
        bool erode;
        Line in;
        int iterations;
        Line out;
    };
    const Case cases[] = {
        {true, {0, 0, 5, 0, 0, 0}, 1, {0, 5, 5, 5, 0, 0}},
        {false, {9, 9, 2, 9, 9, 9}, 1, {9, 2, 2, 2, 9, 9}},
        {true, {4, 1}, 1, {4, 4}},                /* the ends have one neighbour */
        {true, {6}, 1, {6}},                      /* a one-entry line is copied */
        /* From the second iteration on each entry sees its left neighbour as
         * this iteration wrote it: the value runs on to the end. */
        {true, {0, 0, 5, 0, 0, 0}, 2, {5, 5, 5, 5, 5, 5}},
        {false, {9, 9, 2, 9, 9, 9}, 2, {2, 2, 2, 2, 2, 2}},
        {true, {1, 2, 3}, 0, {7, 7, 7}},          /* no iteration writes nothing */
    };
    for (const Case& c : cases) {
        Line dst(c.in.size(), 7);
        const int r = c.erode ? imva::cfpErodeLine(c.in.data(), dst.data(), int(c.in.size()), c.iterations)
                              : imva::cfpDilateLine(c.in.data(), dst.data(), int(c.in.size()), c.iterations);
        EXPECT_EQ(r, 1);
        EXPECT_EQ(dst, c.out) << c.erode << " " << c.iterations;
    }
    Line dst(3, 7);
    EXPECT_EQ(imva::cfpErodeLine(nullptr, dst.data(), 3, 1), -2);
    EXPECT_EQ(imva::cfpDilateLine(dst.data(), dst.data(), 0, 2), -2);
    /* A missing source fails the first iteration only; the second works on
     * the destination and is the result. */
    EXPECT_EQ(imva::cfpErodeLine(nullptr, dst.data(), 3, 2), 1);
    EXPECT_EQ(dst, Line(3, 7));
}

}  // namespace
