// Greedy CTC decoding, the angle decision and the majority vote, and the
// checks of the recogniser's character list.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

#include "AngleNet.h"
#include "CrnnNet.h"
#include "DbNet.h"
#include "TempDir.h"

namespace {

// Steps of one-hot raw scores (winning class 5.0, the rest 0).
std::vector<float> Steps(const std::vector<int>& classes, int w) {
    // The result is one flat block, row after row, with w scores to a step. Step i starts at i *
    // w, so a class must be below w; with w = 10, class 5 of step 2 sits at index 25.
    std::vector<float> out(classes.size() * size_t(w), 0.f);
    for (size_t i = 0; i < classes.size(); ++i) out[i * size_t(w) + size_t(classes[i])] = 5.f;
    return out;
}

// Class 0 is the blank and class c emits key c - 1, so class 5 gives "k4". A score row that covers
// the blank and n keys is n + 1 wide.
std::vector<std::string> Keys(int n) {
    std::vector<std::string> keys;
    for (int i = 0; i < n; ++i) keys.push_back("k" + std::to_string(i));
    return keys;
}

TEST(CtcDecoding, RepeatsCountOnceAndBlanksSeparate) {
    const std::vector<std::string> keys = Keys(9);
    struct Case {
        std::vector<int> classes;
        std::string text;
    };
    // In the first case the two adjacent 5s collapse into one "k4", the 0 ends that run, the next
    // 5 emits "k4" again and 7 gives "k6". The last case does the same with class 9, the highest
    // one that nine keys allow.
    const Case cases[] = {
        {{0, 5, 5, 0, 5, 7}, "k4k4k6"},
        {{5, 5, 5}, "k4"},
        {{0, 0, 0}, ""},
        {{1, 2, 2, 1}, "k0k1k0"},
        {{9, 9, 0, 9}, "k8k8"},  // the last class (the space of the real list) is emitted
    };
    for (const Case& c : cases) {
        const TextLine line = scoreToTextLine(Steps(c.classes, 10), int(c.classes.size()), 10, keys);
        EXPECT_EQ(line.text, c.text);
    }
}

TEST(CtcDecoding, OutputsShorterThanTheirShapeGiveNoText) {
    EXPECT_EQ(scoreToTextLine({}, 0, 0, Keys(3)).text, "");
    // Two steps of four classes need eight scores and only two are given, so the decoder has to
    // compare the sizes before it reads a row.
    EXPECT_EQ(scoreToTextLine({1.f, 2.f}, 2, 4, Keys(3)).text, "");
}

TEST(CtcDecoding, ClassesBeyondTheKeysEmitNothingButEndARun) {
    const std::vector<std::string> keys = Keys(5);  // classes 1..5 emit, 6 and 7 do not
    // Class 6 has no key but still counts as the previous class, so the second 5 starts a new run.
    // Were it skipped altogether, the result would be a single "k4".
    EXPECT_EQ(scoreToTextLine(Steps({5, 6, 5}, 8), 3, 8, keys).text, "k4k4");
    EXPECT_EQ(scoreToTextLine(Steps({7, 7}, 8), 2, 8, keys).text, "");
}

TEST(CtcDecoding, CharScoresAreSoftmaxProbabilitiesEvenForLargeScores) {
    const std::vector<std::string> keys = Keys(3);
    // One step with scores 1, 2, 3, 0 (class 2 wins), one with huge scores.
    std::vector<float> out = {1.f, 2.f, 3.f, 0.f, 0.f, 1000.f, 999.f, 0.f};
    const TextLine line = scoreToTextLine(out, 2, 4, keys);
    ASSERT_EQ(line.text, "k1k0");
    ASSERT_EQ(line.charScores.size(), 2u);
    // The expected value is about 20.09 / 31.19 = 0.644; the 1.0 in the sum is exp(0) of the
    // blank.
    const double expect0 = std::exp(3.0) / (std::exp(1.0) + std::exp(2.0) + std::exp(3.0) + 1.0);
    EXPECT_NEAR(line.charScores[0], expect0, 1e-6);
    // exp(1000) is infinite even as a double, so the probability has to come from differences
    // between scores: 1000 and 999 give 1 / (1 + exp(-1)), about 0.731, and the two zeros add
    // nothing measurable.
    EXPECT_NEAR(line.charScores[1], 1.0 / (1.0 + std::exp(-1.0)), 1e-6);  // no overflow
    for (float s : line.charScores) EXPECT_TRUE(s > 0.f && s <= 1.f);
    EXPECT_EQ(argmax(out.data(), out.data() + 4), 2u);
    // Among equal maxima the first index is returned.
    const float ties[] = {1.f, 3.f, 3.f};
    EXPECT_EQ(argmax(ties, ties + 3), 1u);
}

TEST(AngleDecision, LargestRawScoreWins) {
    struct Case {
        std::vector<float> scores;
        int index;
        float score;
    };
    // The score is handed back raw, not as a probability, so negative values are valid results and
    // the search cannot start from zero. A tie keeps the lower index.
    const Case cases[] = {
        {{0.1f, 0.9f}, 1, 0.9f}, {{0.2f, 0.2f}, 0, 0.2f}, {{-2000.f, -3000.f}, 0, -2000.f}};
    for (const Case& c : cases) {
        const Angle a = scoreToAngle(c.scores);
        EXPECT_EQ(a.index, c.index);
        EXPECT_FLOAT_EQ(a.score, c.score);
    }
}

TEST(AngleDecision, MajorityVote) {
    auto vote = [](std::vector<int> classes) {
        std::vector<Angle> angles;
        for (int c : classes) angles.push_back(Angle{c, 0.5f, 1.0});
        // The vote overwrites the indexes in place and leaves each score alone, which the loop
        // below checks.
        setMostAngle(angles);
        std::vector<int> out;
        for (const Angle& a : angles) {
            out.push_back(a.index);
            EXPECT_FLOAT_EQ(a.score, 0.5f);
        }
        return out;
    };
    EXPECT_EQ(vote({1, 1, 0, 0}), (std::vector<int>{1, 1, 1, 1}));  // ties go upright
    EXPECT_EQ(vote({1, 1, 0, 0, 0}), (std::vector<int>{0, 0, 0, 0, 0}));
    EXPECT_EQ(vote({}), std::vector<int>{});
}

TEST(AngleDecision, NoClassificationWhenSwitchedOff) {
    AngleNet net;  // no model: never consulted
    std::vector<cv::Mat> parts(3, cv::Mat(10, 30, CV_8UC3, cv::Scalar(255, 255, 255)));
    // The first false switches classification off. The -1 marks "not classified" and stays
    // distinct from the real classes 0 and 1.
    for (const Angle& a : net.getAngles(parts, nullptr, nullptr, false, true)) {
        EXPECT_EQ(a.index, -1);
        EXPECT_EQ(a.score, 0.f);
        EXPECT_EQ(a.time, 0.0);
    }
}

TEST(Recogniser, ModelAndKeysMustLoad) {
    vexo_test::TempDir dir;
    CrnnNet missing;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(missing.initModel(dir.file("absent"), dir.file("keys.txt")));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("CrnnNet load model"), std::string::npos);
    AngleNet angle;
    DbNet det;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(angle.initModel(dir.file("absent")));
    EXPECT_FALSE(det.initModel(dir.file("absent")));
    // Reading the capture also ends it, so both failed loads share one capture and their messages
    // are searched in the saved string.
    const std::string printed = testing::internal::GetCapturedStderr();
    EXPECT_NE(printed.find("AngleNet load model"), std::string::npos);
    EXPECT_NE(printed.find("DBNet load model"), std::string::npos);
}

}  // namespace
