/* The vote table's decision: the worked tables of its rules, each rule on
 * both sides of its limit. */
#include <gtest/gtest.h>

#include <map>

#include "AO/AOPreprocess.h"

namespace {

using namespace imva;

struct Pick {
    int32_t count, angle;
};

Pick PickOf(const std::map<int, int32_t>& votes) {
    int32_t v[360] = {};
    for (const auto& kv : votes) v[kv.first] = kv.second;
    Pick p{0, 7};
    p.count = AOPPickAngle(v, &p.angle);
    return p;
}

TEST(PickAngle, Table) {
    const struct {
        std::map<int, int32_t> votes;
        int32_t count, angle;
        const char* why;
    } cases[] = {
        {{}, 0, -1, "an empty table"},
        {{{90, 75}}, 75, 90, "one angle"},
        {{{0, 100}, {359, 50}}, 100, 0, "neighbours across 0: the best stands"},
        {{{90, 70}, {270, 60}, {271, 20}}, 61, 270, "the second wins with 60 votes, returned as 61"},
        {{{90, 70}, {270, 59}, {271, 21}}, 70, 90, "59 votes are not enough for the second"},
        {{{90, 70}, {270, 61}, {271, 20}}, 61, 270, "61 stays 61"},
        {{{90, 100}, {180, 40}}, 100, 90, "decisive: more than 0.4 of the total and twice the second"},
        {{{90, 80}, {180, 40}, {181, 30}}, 80, 90, "twice the second is not more: the best stands by its window"},
        {{{10, 30}, {16, 20}, {200, 25}}, 30, 10, "best and second six degrees apart"},
        {{{180, 45}, {358, 30}, {2, 40}}, 45, 180, "the second's window sum must exceed the best's"},
        /* Each on an edge of one rule, so that its limit moved by one (the
         * 0.4 share, twice the second, the seven-degree window, the 6-degree
         * nearness, the second's 60 votes) changes the winner. */
        {{{201, 130}, {205, 59}, {207, 50}, {208, 61}}, 130, 201, "130 of 300 is more than 0.4: decisive"},
        {{{101, 70}, {103, 60}, {106, 70}, {190, 130}}, 61, 103, "130 of 330 is not more than 0.4"},
        {{{101, 122}, {105, 60}, {106, 60}, {108, 61}}, 61, 108, "122 is not more than twice 61"},
        {{{104, 70}, {105, 120}, {108, 122}}, 120, 105, "108's window reaches 105 but not 104"},
        {{{101, 60}, {104, 30}, {195, 70}}, 60, 101, "101's window reaches 104"},
        {{{102, 130}, {106, 60}, {108, 120}}, 130, 102, "best and second six degrees apart: the best stands"},
        {{{200, 80}, {206, 50}, {207, 61}}, 61, 207, "seven degrees apart: the second takes over"},
        {{{100, 100}, {105, 59}, {107, 60}}, 61, 107, "a second of 60 votes takes over, returned as 61"},
        {{{11, 70}, {17, 50}, {18, 59}}, 70, 11, "a second of 59 votes does not"},
    };
    for (const auto& c : cases) {
        const Pick p = PickOf(c.votes);
        EXPECT_EQ(p.count, c.count) << c.why;
        EXPECT_EQ(p.angle, c.angle) << c.why;
    }
}

TEST(PickAngle, WindowSumsWrapAroundTheCircle) {
    /* 358 sums 356..360 (0); 2 sums 359..5: both carry the 50 at 0. */
    const Pick p = PickOf({{0, 50}, {358, 40}, {2, 45}});
    EXPECT_EQ(p.angle, 0);
    EXPECT_EQ(p.count, 50);
}

}  // namespace
