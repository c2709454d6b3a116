/* The signature recogniser's steps on small synthetic records, its vote
 * sweep and list limit, and the match angle; and one rendered glyph through
 * the whole recogniser against the built-in records. */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "AO/AOPreprocess.h"
#include "AOTestSupport.h"
#include "AO/AOanalysis.h"
#include "Zek/Zek.h"

namespace {

using namespace imva;

// Feeds hand-built records to the single steps of the recogniser and compares each result with a
// value worked out beforehand, then runs the whole call on one traced glyph. The step tests keep
// all their data in locals, with every field that is not set left at zero. The SignatureRun tests
// instead read and write the global AOSignatureSet, so that fixture clears its match lists around
// every test. Votes go into a zeroed array of 360 counters, one per degree, which the caller owns.
AOSignatureRecord WithMagnitudes(std::initializer_list<int32_t> m) {
    AOSignatureRecord r{};
    int i = 0;
    for (const int32_t v : m) r.magnitudes[i++] = v;
    // Sums over all 16 slots, with unset ones adding nothing, so {10000, 300, 200} gives
    // 100130000. The cast makes the product a double, as a square above 46340 would overflow
    // int32_t.
    for (int j = 0; j < 16; ++j) r.normSquared += double(r.magnitudes[j]) * r.magnitudes[j];
    return r;
}

TEST(SignatureMatch, TheFirstOfEqualResidualsWins) {
    const AOSignatureRecord q = WithMagnitudes({10000, 300, 200});
    const AOSignatureRecord records[3] = {WithMagnitudes({10000, 0, 900}), WithMagnitudes({10000, 300, 200}),
                                          WithMagnitudes({20000, 600, 400})};
    AOProjectionResult r{};
    // Record 2 is exactly twice record 1, so a projection leaves nothing over for either and only
    // the order decides between them.
    EXPECT_EQ(AOBestRecordByProjection(records, 3, &q, &r), 1) << "the second record and the third are collinear";
    EXPECT_NEAR(r.residual, 0.0, 1e-6);
    // r still holds the result of the first call, so the next two checks show that an empty record
    // list overwrites both the index and the residual.
    EXPECT_EQ(AOBestRecordByProjection(records, 0, &q, &r), -1);
    EXPECT_EQ(r.index, -1);
    EXPECT_EQ(r.residual, 1e11);
}

TEST(SignatureMatch, TheThreeNearestByL1) {
    const AOSignatureRecord q = WithMagnitudes({10000, 100});
    const AOSignatureRecord records[5] = {WithMagnitudes({10000, 150}), WithMagnitudes({10000, 110}),
                                          WithMagnitudes({10000, 130}), WithMagnitudes({10000, 90}),
                                          WithMagnitudes({10000, 105})};
    AONearestEntry list[3];
    int32_t found = -1;
    AONearestRecordsL1(records, 5, &q, list, 3, &found);
    // The distances from q are 50, 10, 30, 10 and 5, so records 4, 1 and 3 stay and records 0 and
    // 2 drop out.
    ASSERT_EQ(found, 3);
    EXPECT_EQ(list[0].index, 4);
    EXPECT_EQ(list[0].distance, 5u);
    EXPECT_EQ(list[1].index, 1) << "equal distances keep their order";
    EXPECT_EQ(list[2].index, 3);
    EXPECT_EQ(list[2].distance, 10u);
    // One record fills one of the three slots. The count reports the entries filled, not the
    // capacity passed, so a caller must not read beyond it.
    AONearestRecordsL1(records, 1, &q, list, 3, &found);
    EXPECT_EQ(found, 1);
}

TEST(SignatureMatch, TheCyclicShiftFindsTheRecordsStart) {
    AOSignatureRecord record{}, query{};
    for (int j = 0; j < 128; ++j) {
        record.radial[j] = uint8_t(60 + 40 * std::exp(-(j - 10) * (j - 10) / 20.0));
        // The record peaks at index 10 with 60 + 40 = 100, and the query holds the same curve 37
        // places later with its peak at 47. The modulo wraps the tail round to the front.
        query.radial[(j + 37) % 128] = record.radial[j];
    }
    EXPECT_EQ(AOBestCyclicShift(&record, &query), 37);
    // An all-zero radial curve makes every shift score alike, so this too comes down to the
    // smallest shift.
    const AOSignatureRecord empty{};
    EXPECT_EQ(AOBestCyclicShift(&empty, &query), 0);
    AOSignatureRecord flat{};
    memset(flat.radial, 9, sizeof flat.radial);
    EXPECT_EQ(AOBestCyclicShift(&flat, &flat), 0) << "equal sums: the smallest shift";
}

TEST(SignatureMatch, TheStartPointIsRefinedOnLongContours) {
    AOSignatureRecord record{};
    for (int j = 0; j < 128; ++j) record.radial[j] = uint8_t(j < 64 ? j : 128 - j);
    std::vector<double> d(256, 200.0);
    const int start = 100;
    // Writes 16 samples at every second point, as 256 points stand for 128 radial values. They run
    // from point 84 (m = -8, radial[120] = 8) to point 114 (m = 7, radial[7] = 7), and m = 0 falls
    // on the start. All other points stay at 200, far from the record's range of 0 to 64.
    for (int m = -8; m < 8; ++m) d[size_t((start + 2 * m + 256) % 256)] = record.radial[(m + 128) % 128];
    zek_s_Signal s{};
    const double one = 1, zero = 0, high = 128;
    ZekInitSignal(&s, d.data(), 256 * 8, 256, &one, &zero, &high, 5, kZekUntracked, kZekPlain);
    // Point 100 is e - 1 for the estimate 101, but e - 2 for 102, the lowest candidate there is.
    EXPECT_EQ(AORefineStartPoint(&s, &record, 101), start);
    EXPECT_EQ(AORefineStartPoint(&s, &record, 102), start) << "the candidates run from e - 2 to e + 1";
    s.iDataNumber = 127;
    EXPECT_EQ(AORefineStartPoint(&s, &record, 55), 55) << "127 points or fewer keep the estimate";
}

TEST(SignatureMatch, MatchAngles) {
    // A d of -1 gives theta rounded to a whole degree, with 359.6 going to 360 and so to 0. For
    // the other rows the expected angles fit theta + d rounded to a quarter turn, less d: 65 + 30
    // = 95 goes to 90 and gives 60, and 181 + 270 = 451 goes to 450 and gives 180. Ties go up, so
    // 45 gives 90.
    const struct {
        double theta, d;
        int32_t angle;
    } cases[] = {{359.6, -1.0, 0}, {12.4, -1.0, 12}, {12.5, -1.0, 13}, {65, 30, 60}, {100, 0, 90},
                 {0, 90, 0},       {181, 270, 180},  {44, 0, 0},      {45, 0, 90}, {315, 0, 0}};
    for (const auto& c : cases) EXPECT_EQ(AOSignatureMatchAngle(c.theta, c.d), c.angle) << c.theta << " " << c.d;
}

TEST(SignatureMatch, StartDirectionsByReference) {
    // The same point gives directions half a turn apart under the two references: {10, 20} is 0
    // under reference 0 and 180 under reference 1.
    const struct {
        AOPoint p;
        uint8_t ref;
        double theta;
    } cases[] = {{{10, 20}, 0, 0},   {{0, 10}, 0, 90},  {{10, 0}, 0, 180}, {{20, 10}, 0, 270},
                 {{10, 0}, 1, 0},    {{20, 10}, 1, 90}, {{10, 20}, 1, 180}, {{0, 10}, 1, 270}};
    for (const auto& c : cases) {
        double theta = -1;
        ASSERT_TRUE(AOStartDirection(c.p, 10, 10, c.ref, &theta));
        EXPECT_NEAR(theta, c.theta, 1e-9) << c.p.x << "," << c.p.y << " ref " << int(c.ref);
    }
    double theta = -1;
    EXPECT_FALSE(AOStartDirection(AOPoint{10, 10}, 10, 10, 0, &theta)) << "no direction on the centroid";
}

TEST(SignatureMatch, LatinMatchesVoteOnlyBehindAnotherScript) {
    int32_t votes[360] = {};
    AOScriptBlock set[kAOScripts] = {};
    for (int i = 0; i < 5; ++i) set[0].matchAngles[i] = 90;
    set[0].matchCount = 5;
    set[3].matchAngles[0] = 90;
    set[3].matchAngles[1] = 180;
    set[3].matchCount = 2;
    AOVoteSignatureMatches(set, votes);
    // Five entries at 15 votes each bring 90 to 75. That is above 60, so the Latin entry at 90
    // adds its own 15.
    EXPECT_EQ(votes[90], 90);
    EXPECT_EQ(votes[180], 0) << "no other script carried 180 above 60";
    EXPECT_EQ(set[0].votedCount, 5);
    // The count also passes the entry at 180 that was refused, so a later sweep does not take it
    // up again.
    EXPECT_EQ(set[3].votedCount, 2);
    AOVoteSignatureMatches(set, votes);
    EXPECT_EQ(votes[90], 90) << "each entry is voted once";
    int32_t alone[360] = {};
    AOScriptBlock latin[kAOScripts] = {};
    latin[3].matchAngles[0] = 180;
    latin[3].matchCount = 1;
    AOVoteSignatureMatches(latin, alone);
    EXPECT_EQ(alone[180], 15) << "with no remembered angle Latin votes on its own";
}

/* A rendered glyph that the built-in Latin records know: upright 'B' of the
 * sans face (two holes). */
struct Glyph {
    aotest::GlyphContour g;
    AOContour contour{};
    AOSignatureCandidate candidate{};
    explicit Glyph(uint32_t cp, int quarters = 0, const char* face = "sans") {
        g = aotest::TraceGlyph(face, cp, 64, quarters);
        contour.points = g.points.data();
        contour.pointCount = int32_t(g.points.size());
        // Points at this object's own member, so a copied Glyph would still refer to the contour
        // of the one it was copied from.
        candidate.contour = &contour;
        candidate.innerCount = g.inner;
    }
};

class SignatureRun : public ::testing::Test {
protected:
    void SetUp() override { AOPClearSignatureMatches(); }
    // The lists are global and AFullListStopsTheRecogniser leaves one marked full, which would end
    // the recogniser early in whatever test ran next.
    void TearDown() override {
        AOPClearSignatureMatches();
        EXPECT_EQ(ZekTrackedBlocks(kZekModuleOrientation), 0u) << "the recogniser released its group";
    }
};

TEST_F(SignatureRun, ListModeRecordsAndDirectModeVotes) {
    const Glyph b('B', 2);
    ASSERT_TRUE(b.g.ok);
    ASSERT_EQ(b.g.inner, 2);
    int32_t votes[360] = {};
    AOMatchGlyphSignatures(AOSignatureSet, &b.candidate, 1, 10, 32, votes, kAOVoteLimit, 0.0);
    ASSERT_EQ(AOSignatureSet[kAOScriptLatin].matchCount, 1) << "the Latin records know it";
    EXPECT_EQ(AOSignatureSet[kAOScriptLatin].matchCodePoints[0], uint32_t('B'));
    EXPECT_EQ(AOSignatureSet[kAOScriptLatin].matchAngles[0], 180);
    for (const int32_t v : votes) ASSERT_EQ(v, 0) << "list mode votes later";
    // Without this the match from list mode would still be there and the check for empty lists
    // after direct mode would fail.
    AOPClearSignatureMatches();
    AOMatchGlyphSignatures(AOSignatureSet, &b.candidate, 1, 10, 32, votes, kAOVoteLimitTable, 0.0);
    EXPECT_GE(votes[180], 15) << "direct mode votes at once";
    // Votes come in steps of 15 and several records may match the glyph, so the test asks for a
    // multiple and not for one exact total.
    for (int a = 0; a < 360; ++a) EXPECT_EQ(votes[a] % 15, 0) << a;
    EXPECT_EQ(votes[0] + votes[90] + votes[270], 0);
    for (const AOScriptBlock& s : AOSignatureSet) EXPECT_EQ(s.matchCount, 0) << "and keeps no lists";
    AOPClearSignatureMatches();
    int32_t none[360] = {};
    AOMatchGlyphSignatures(AOSignatureSet, &b.candidate, 1, 10, 32, none, 400, 0.0);
    for (const AOScriptBlock& s : AOSignatureSet) EXPECT_EQ(s.matchCount, 0) << "another limit records nothing";
    for (const int32_t v : none) ASSERT_EQ(v, 0);
}

TEST_F(SignatureRun, AFullListStopsTheRecogniser) {
    const Glyph b('B');
    // The count alone marks the list as full; its entries stay zero.
    AOSignatureSet[0].matchCount = kAOMatchSlots;
    int32_t votes[360] = {};
    AOMatchGlyphSignatures(AOSignatureSet, &b.candidate, 1, 10, 32, votes, kAOVoteLimit, 0.0);
    EXPECT_EQ(AOSignatureSet[kAOScriptLatin].matchCount, 0) << "the full ideograph list ends the call first";
}

TEST_F(SignatureRun, CandidatesOutsideTheLimitsAreSkipped) {
    Glyph b('B');
    int32_t votes[360] = {};
    // One more than the limit of 10 passed to the call; the 31 points further down are one fewer
    // than the 32 passed.
    b.candidate.innerCount = 11;
    AOMatchGlyphSignatures(AOSignatureSet, &b.candidate, 1, 10, 32, votes, kAOVoteLimit, 0.0);
    // Back to an accepted value, so that only the point count can reject the second call. The
    // candidate points at b.contour, so the change there reaches the recogniser.
    b.candidate.innerCount = 2;
    b.contour.pointCount = 31;
    AOMatchGlyphSignatures(AOSignatureSet, &b.candidate, 1, 10, 32, votes, kAOVoteLimit, 0.0);
    for (const AOScriptBlock& s : AOSignatureSet) EXPECT_EQ(s.matchCount, 0);
}

}  // namespace
