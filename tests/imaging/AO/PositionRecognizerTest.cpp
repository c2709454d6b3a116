/* The contour-position recogniser on rendered characters: every template
 * character votes for its own turn and never for the other, a weight of 0
 * ends a contour without a vote, the limit is strict, and the MICR digits
 * vote together only when more than three of them pass the limit. */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AO/AOContourPositionRecognition.h"
#include "AOTestSupport.h"

namespace {

using namespace imva;

/* Candidates made from traced glyph contours. */
struct Candidates {
    std::vector<std::vector<AOPoint>> points;
    std::vector<AOContour> contours;
    std::vector<AOPositionCandidate> list;
    void Add(const aotest::GlyphContour& g, int copies = 1) {
        for (int i = 0; i < copies; ++i) {
            points.push_back(g.points);
            contours.push_back(AOContour{});
            list.push_back(AOPositionCandidate{});
            list.back().innerCount = g.inner;
        }
    }
    const AOPositionCandidate* Fix() {
        for (size_t i = 0; i < list.size(); ++i) {
            contours[i].points = points[i].data();
            contours[i].pointCount = int32_t(points[i].size());
            list[i].contour = &contours[i];
        }
        return list.data();
    }
};

struct Votes {
    int32_t result = -1;
    int32_t votes[360] = {};
};

Votes Recognize(Candidates& c, int32_t limit, int32_t d = 0) {
    static std::vector<int32_t> px(kAOPathCapacity), py(kAOPathCapacity), rx(1000), ry(1000);
    Votes r;
    const int32_t t = (360 - d) % 360, u = (t + 180) % 360;
    const AOPositionCandidate* list = c.Fix();
    r.result = AOContourPositionRecognize(d, t, u, (t + 270) % 360, (t + 90) % 360, list, int32_t(c.list.size()), limit,
                                          px.data(), py.data(), rx.data(), ry.data(), AOGetTemplateData(0), r.votes);
    return r;
}

TEST(PositionRecognizer, NoEntriesNoVotes) {
    Candidates none;
    const Votes r = Recognize(none, 60);
    EXPECT_EQ(r.result, 1);
    for (const int32_t v : r.votes) ASSERT_EQ(v, 0);
}

/* Each character of a weighted template, alone, in both half turns: a vote
 * lands only on its own turn. */
TEST(PositionRecognizer, TemplateCharactersVoteForTheirOwnTurn) {
    const AOPositionTemplate* t = AOGetTemplateData(0);
    int right = 0, wrong = 0, total = 0;
    std::string missed;
    for (int i = 0; i < kAOTemplates; ++i) {
        const std::string name = t[i].name;
        if (name.find("MICR") != std::string::npos || t[i].weight == 0) continue;
        const size_t a = name.find('_'), b = name.find('_', a + 1);
        const std::string face = name.substr(b + 1) == "ARIAL" ? "sans" : "serif";
        for (const int size : {36, 60})
            for (const int quarters : {0, 2}) {
                Candidates c;
                c.Add(aotest::TraceGlyph(face, uint32_t(name[a + 1]), size, quarters));
                const Votes r = Recognize(c, 1000);
                ++total;
                const int mine = quarters ? 180 : 0, other = quarters ? 0 : 180;
                if (r.votes[mine] > 0) ++right;
                else missed += name + (quarters ? " turned " : " upright ") + std::to_string(size) + "; ";
                if (r.votes[other] > 0) {
                    ++wrong;
                    ADD_FAILURE() << name << " at " << size << " px turned " << quarters * 90 << " votes for the other turn";
                }
            }
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_GE(right * 10, total * 9) << "missed: " << missed;
}

TEST(PositionRecognizer, AWeightOfZeroEndsTheContourWithoutAVote) {
    Candidates c;
    c.Add(aotest::TraceGlyph("sans", 'E', 60));
    const Votes r = Recognize(c, 60);
    EXPECT_EQ(r.result, 0) << "ENG_E_ARIAL matched";
    for (const int32_t v : r.votes) ASSERT_EQ(v, 0);
}

TEST(PositionRecognizer, TheLimitIsStrict) {
    /* Letter C in the sans face weighs 15: two reach the limit of 30, the
     * third passes it and ends the call before the fourth. */
    Candidates c;
    c.Add(aotest::TraceGlyph("sans", 'C', 60), 4);
    const Votes r = Recognize(c, 30);
    EXPECT_EQ(r.result, 0);
    EXPECT_EQ(r.votes[0], 45);
    const Votes wide = Recognize(c, 1000);
    EXPECT_EQ(wide.votes[0], 60);
}

TEST(PositionRecognizer, MicrDigitsVoteTogetherWhenMoreThanThree) {
    /* NUM_1_MICR weighs 10; with the limit 20, three never vote, four do. */
    for (const int copies : {3, 4}) {
        Candidates c;
        c.Add(aotest::TraceGlyph("micr", '1', 60), copies);
        const Votes r = Recognize(c, 20);
        EXPECT_EQ(r.result, copies == 4 ? 0 : 1) << copies;
        EXPECT_EQ(r.votes[0], copies == 4 ? 40 : 0) << copies;
        EXPECT_EQ(r.votes[180], 0);
    }
    /* Four entries whose weights do not pass the limit are not voted. */
    Candidates light;
    light.Add(aotest::TraceGlyph("micr", '1', 60), 4);
    EXPECT_EQ(Recognize(light, 40).votes[0], 0);
    /* The list keeps 100 entries: 130 digits vote 100 x 10. */
    Candidates many;
    many.Add(aotest::TraceGlyph("micr", '1', 60), 130);
    EXPECT_EQ(Recognize(many, 500).votes[0], 1000);
}

TEST(PositionRecognizer, TheLineDirectionTurnsTheContoursFirst) {
    /* Characters turned a quarter clockwise, turned back by a line
     * direction of 90 degrees, stand on their heads: their turned sets match
     * and vote for u = 90, the page's turn. */
    Candidates c;
    c.Add(aotest::TraceGlyph("sans", 'R', 60, 1));
    c.Add(aotest::TraceGlyph("serif", 'h', 60, 1));
    const Votes r = Recognize(c, 1000, 90);
    EXPECT_EQ(r.votes[90], 30);
    EXPECT_EQ(r.votes[270], 0);
}

}  // namespace
