/* The crop-deskew engine's own pieces: state and setters, the library's
 * resets, the reduction rule, the skew angle on a drawn edge map, the status
 * pairs and the private random sequence. */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <random>
#include <thread>
#include <vector>

#include "CDC/CDCCommon.h"
#include "CDC/CDCDocProcess.h"
#include "CDC/CDCEntryStatus.h"
#include "CDC/CDCGetSkewedAngle.h"
#include "CDC/CDCResizeImage.h"
#include "core/ImvaLifecycle.h"

namespace {

// Each row gives the positions of red, green, blue and the fourth channel in a pixel. Sequence 5
// with four channels puts the fourth first, so red moves to 1. With one channel the sequence does
// not change the answer: 4 and -1 both give 0, 1, 2, 3, yet 6 is refused below even there.
TEST(Engine, ChannelSequences) {
    struct Case {
        int channels, sequence, result, r, g, b, fourth;
    } cases[] = {{3, 0, 1, 0, 1, 2, 0}, {3, 1, 1, 0, 1, 2, 0}, {4, 2, 1, 0, 1, 2, 3}, {3, 3, 1, 2, 1, 0, 0},
                 {4, 4, 1, 2, 1, 0, 3}, {4, 5, 1, 1, 2, 3, 0}, {1, 4, 1, 0, 1, 2, 3}, {1, -1, 1, 0, 1, 2, 3}};
    for (const Case& c : cases) {
        // The -1 in each entry shows whether the call wrote it: the three-channel rows expect the
        // fourth entry to become 0, not to stay as it was.
        int pos[4] = {-1, -1, -1, -1};
        ASSERT_EQ(imva::cdcGetRGBChannelSequence(c.channels, c.sequence, pos), c.result) << c.sequence;
        EXPECT_EQ(pos[0], c.r) << c.sequence;
        EXPECT_EQ(pos[1], c.g) << c.sequence;
        EXPECT_EQ(pos[2], c.b) << c.sequence;
        EXPECT_EQ(pos[3], c.fourth) << c.sequence;
    }
    int pos[4];
    EXPECT_EQ(imva::cdcGetRGBChannelSequence(2, 1, pos), -2);
    EXPECT_EQ(imva::cdcGetRGBChannelSequence(3, 6, pos), -2);
    EXPECT_EQ(imva::cdcGetRGBChannelSequence(1, 6, pos), -2);
    EXPECT_EQ(imva::cdcGetRGBChannelSequence(4, -1, pos), -2); /* no row of the table */
    EXPECT_EQ(imva::cdcGetRGBChannelSequence(3, 1, nullptr), -2);
}

TEST(Engine, BackgroundStepsAreClampedToTheirLimits) {
    // The first argument picks the side, and 5 lands in the rear's steps, as any value but 0 is
    // meant to. The limits differ by step: 24 for the first two, 48 for the next two and 16 for
    // the last, in both directions. So 49 becomes 48 and 17 becomes 16, while 24 and 48 themselves
    // pass unchanged.
    imva::ImvaCDCAdjustBgSettings(0, -30, -24, 49, -49, 17);
    imva::ImvaCDCAdjustBgSettings(5, 3, 24, 48, 0, -17);
    int front[5], rear[5];
    imva::cdcGetBgSteps(0, front);
    imva::cdcGetBgSteps(1, rear);
    const int wantFront[5] = {-24, -24, 48, -48, 16}, wantRear[5] = {3, 24, 48, 0, -16};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(front[i], wantFront[i]) << i;
        EXPECT_EQ(rear[i], wantRear[i]) << i;
    }
}

TEST(Engine, LibraryInitialisationAndTerminationResetTheEngine) {
    // Two rounds with the same dirty state: in the first the initialisation has to clear it, in
    // the second the termination. The second round therefore initialises before the state is set,
    // and the first terminates at its end, so that each round leaves the library closed.
    for (bool terminate : {false, true}) {
        if (terminate) imva::InitializeLibEx2("test", nullptr, 0, nullptr, nullptr);
        imva::cdcSetKeepState(0);
        imva::cdcSetKeepState(1);
        imva::cdcSetWholeImageMode(1);
        imva::cdcSetSwitchBackgroundMode(1);
        imva::cdcAdjustBgSettings(1, 5, 5, 5, 5, 5);
        imva::cdcGetInputInfo()->nNewPage[0] = imva::cdcGetInputInfo()->nNewPage[1] = 0;
        // The flag is taken here and not released by the test itself. The reset that follows has
        // to release it.
        imva::cdcRun();
        if (terminate)
            imva::TerminateLib();
        else
            imva::InitializeLibEx2("test", nullptr, 0, nullptr, nullptr);
        EXPECT_EQ(imva::cdcGetKeepState(0), 0);
        EXPECT_EQ(imva::cdcGetKeepState(1), 0);
        EXPECT_EQ(imva::cdcGetWholeImageMode(), 0);
        EXPECT_EQ(imva::cdcGetSwitchBackgroundMode(), 0);
        EXPECT_EQ(imva::cdcGetInputInfo()->nNewPage[0], 1);
        EXPECT_EQ(imva::cdcGetInputInfo()->nNewPage[1], 1);
        int steps[5];
        imva::cdcGetBgSteps(1, steps);
        EXPECT_EQ(steps[0], 0);
        /* the busy flag was released: taking it again does not wait */
        std::atomic<bool> taken{false};
        // A flag still held would make the cdcRun in this thread wait and the join below never
        // return, so a failed reset shows as a hanging test rather than a failed expectation.
        std::thread t([&] {
            imva::cdcRun();
            taken = true;
            imva::cdcRelease();
        });
        t.join();
        EXPECT_TRUE(taken);
        if (!terminate) imva::TerminateLib();
    }
}

TEST(Engine, ASecondCallWaitsForTheBusyFlag) {
    imva::cdcRun();
    std::atomic<bool> entered{false};
    std::thread t([&] {
        imva::cdcRun();
        entered = true;
        imva::cdcRelease();
    });
    // The pause gives the thread time to reach its cdcRun. The expectation does not depend on its
    // exact length: while this thread holds the flag, entered must stay false however the threads
    // are scheduled. The release has to come before the join, or both threads would wait for each
    // other.
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    EXPECT_FALSE(entered);
    imva::cdcRelease();
    t.join();
    EXPECT_TRUE(entered);
}

TEST(Engine, TheJitterFollowsTheCLibrarySequenceWithoutTouchingIt) {
    // Both generators start from the same seed and have to agree on 2000 values in a row. The own
    // sequence is compared with the rand() of the C library the test is linked with.
    for (unsigned seed : {0u, 1u, 42u, 1234567u}) {
        imva::CdcRandom own(seed);
        srand(seed);
        for (int i = 0; i < 2000; ++i) ASSERT_EQ(own.Next(), rand()) << seed << " at " << i;
    }
    // The first number after srand(99) is noted, the seed is set again, and a private generator is
    // made and advanced in between. If it drew on the C library's state, the next rand() would no
    // longer be the noted number.
    srand(99);
    const int expected = rand();
    srand(99);
    imva::CdcRandom other(5);
    other.Next();
    EXPECT_EQ(rand(), expected);
}

TEST(Engine, ReducedSizes) {
    struct Case {
        int width, lines, prior;
        float step;
        // Width 298 at step 3 gives 99 (298 / 3 = 99.33), while 5 prior lines give 2 (5 / 3 =
        // 1.67). A step below 1 enlarges, and 10 becomes 19, not 20. Two lines at step 3 leave no
        // reduced row: the result is -7, but the sizes are still written, here 100 and 0.
        int result, outWidth, outLines, outPrior;
    } cases[] = {{300, 300, 0, 3.0f, 1, 100, 100, 0}, {298, 300, 5, 3.0f, 1, 99, 100, 2},
                 {10, 10, 0, 0.5f, 1, 19, 19, 0},     {300, 2, 0, 3.0f, -7, 100, 0, 0}};
    for (const Case& c : cases) {
        int w = -1, h = -1, p = -1;
        EXPECT_EQ(imva::cdcGetResizeInfo(c.width, c.lines, c.lines, c.prior, &w, &h, nullptr, &p, c.step, c.step),
                  c.result)
            << c.width;
        EXPECT_EQ(w, c.outWidth) << c.width;
        EXPECT_EQ(h, c.outLines) << c.width;
        EXPECT_EQ(p, c.outPrior) << c.width;
    }
    int w = -1, h = -1;
    // A step of 0.009 is refused before anything is written, so w keeps its -1, unlike the -7 case
    // above, which fills in the sizes. The prior output may be null, as here.
    EXPECT_EQ(imva::cdcGetResizeInfo(300, 300, 300, 0, &w, &h, nullptr, nullptr, 0.009f, 3.0f), -2);
    EXPECT_EQ(w, -1);
}

TEST(Engine, TheSeamlessReductionIsThePlainReductionOfTheJoinedLines) {
    // Seven prior lines are no multiple of either step, so the seam falls inside a group: at step
    // 3 the source rows 6 to 8 hold one prior line and two strip lines. Random content makes a row
    // that is skipped or taken twice visible in the comparison, and seeding with the channel count
    // makes each run repeatable.
    const int width = 301, prior = 7, lines = 52;
    for (int channels : {1, 3}) {
        std::mt19937 random(channels);
        std::vector<uint8_t> joined(size_t(width) * channels * (prior + lines));
        for (uint8_t& v : joined) v = uint8_t(random() & 0xFF);
        const int stride = width * channels;
        std::vector<uint8_t*> current(static_cast<size_t>(lines));
        // The line pointers start after the prior rows of the same buffer. The engine thus gets
        // the two parts separately, while the plain reduction reads them as one image.
        for (int i = 0; i < lines; ++i) current[size_t(i)] = joined.data() + size_t(prior + i) * stride;
        for (float step : {3.0f, 1.5f}) {
            int W = 0, H = 0;
            ASSERT_EQ(imva::cdcGetResizeInfo(width, prior + lines, prior + lines, 0, &W, &H, nullptr, nullptr, step, step),
                      1);
            std::vector<uint8_t> plain(size_t(W) * H), seamless(size_t(W) * H);
            ASSERT_EQ(imva::cdcResize(joined.data(), nullptr, plain.data(), 8, channels, channels == 1 ? 0 : 1, width,
                                      prior + lines, stride, W, H, W, 100, step, step),
                      1);
            imva::CdcTwoInputs a{};
            a.prior = joined.data();
            a.lines = current.data();
            a.org = seamless.data();
            a.channels = channels;
            a.sequence = channels == 1 ? 0 : 1;
            a.width = width;
            a.priorLines = prior;
            // lines_ is the number of strip lines, while lines above is the array of pointers to
            // them.
            a.lines_ = lines;
            a.stride = stride;
            a.outWidth = W;
            a.outHeight = H;
            a.outStride = W;
            a.scaleX = a.scaleY = step;
            ASSERT_EQ(imva::cdcResizeFromTwoInputs(a), 1);
            EXPECT_TRUE(plain == seamless) << channels << " channels, step " << step;
        }
    }
}

/* Without a prior image the strip's first line stands in for each prior
 * line, so that a plane reduced without its kept lines (an infrared plane)
 * stays row for row beside one reduced with them; the strip may come as
 * line pointers or as one block. Sizes below 1 and a resolution below 1
 * are refused. */
TEST(Engine, TheFirstStripLineStandsInForMissingPriorLines) {
    const int width = 211, prior = 9, lines = 40;
    std::mt19937 random(5);
    std::vector<uint8_t> strip(size_t(width) * lines);
    for (uint8_t& v : strip) v = uint8_t(random() & 0xFF);
    std::vector<uint8_t> joined(size_t(width) * prior);
    // The expected image is built by hand: nine copies of the strip's first row, then the strip
    // itself. Its plain reduction is what both forms of the call have to give.
    for (int i = 0; i < prior; ++i) std::copy(strip.begin(), strip.begin() + width, joined.begin() + i * width);
    joined.insert(joined.end(), strip.begin(), strip.end());
    std::vector<uint8_t*> current(static_cast<size_t>(lines));
    for (int i = 0; i < lines; ++i) current[size_t(i)] = strip.data() + size_t(i) * width;
    const float step = 3.0f;
    int W = 0, H = 0;
    ASSERT_EQ(imva::cdcGetResizeInfo(width, prior + lines, prior + lines, 0, &W, &H, nullptr, nullptr, step, step), 1);
    std::vector<uint8_t> plain(size_t(W) * H);
    ASSERT_EQ(imva::cdcResize(joined.data(), nullptr, plain.data(), 8, 1, 0, width, prior + lines, width, W, H, W, 100,
                              step, step),
              1);
    // Makes a fresh set of arguments for each call, with prior left null and either lines or block
    // set. The pointers refer to the test's own buffers, so these must outlive the call. The
    // resolution is not set here: calls with it left alone have to succeed although 0 is refused.
    auto reduce = [&](bool block, std::vector<uint8_t>* out) {
        imva::CdcTwoInputs a{};
        a.lines = block ? nullptr : current.data();
        a.block = block ? strip.data() : nullptr;
        a.org = out->data();
        a.channels = 1;
        a.width = width;
        a.priorLines = prior;
        a.lines_ = lines;
        a.stride = width;
        a.outWidth = W, a.outHeight = H, a.outStride = W;
        a.scaleX = a.scaleY = step;
        return a;
    };
    for (bool block : {false, true}) {
        // The fill of 7 keeps the call from passing on old content: each output byte has to be
        // written.
        std::vector<uint8_t> got(plain.size(), 7);
        ASSERT_EQ(imva::cdcResizeFromTwoInputs(reduce(block, &got)), 1);
        EXPECT_TRUE(got == plain) << (block ? "block" : "line pointers");
    }
    std::vector<uint8_t> out(plain.size());
    const struct {
        const char* what;
        void (*edit)(imva::CdcTwoInputs&);
    } refused[] = {
        {"resolution 0", [](imva::CdcTwoInputs& a) { a.resolution = 0; }},
        {"no strip lines", [](imva::CdcTwoInputs& a) { a.lines_ = 0; }},
        {"width 0", [](imva::CdcTwoInputs& a) { a.width = 0; }},
        {"reduced width 0", [](imva::CdcTwoInputs& a) { a.outWidth = 0; }},
        {"reduced height 0", [](imva::CdcTwoInputs& a) { a.outHeight = 0; }},
        {"no output", [](imva::CdcTwoInputs& a) { a.org = nullptr; }},
    };
    for (const auto& c : refused) {
        // Each case starts from valid arguments and spoils one of them, so a -2 can be put down to
        // that one edit.
        imva::CdcTwoInputs a = reduce(false, &out);
        c.edit(a);
        EXPECT_EQ(imva::cdcResizeFromTwoInputs(a), -2) << c.what;
    }
    imva::CdcTwoInputs one = reduce(false, &out);
    // The smallest resolution taken, one above the refused 0.
    one.resolution = 1;
    EXPECT_EQ(imva::cdcResizeFromTwoInputs(one), 1);
}

/* An edge map with a rectangle's outline turned by the angle (counter-
 * clockwise on the image for a positive angle), as the sample grid holds it. */
struct Grid {
    int W = 600, H = 800, step = 632;
    // The map has a border of 16 cells on each side: 600 + 32 = 632 columns and 800 + 32 rows. The
    // numbers are written out, so a change of W or H needs the same change in step and here. The
    // info holds a raw pointer into this vector, so a copied Grid would still point at the map of
    // the first.
    std::vector<uint8_t> map = std::vector<uint8_t>(size_t(632) * (800 + 32), 0);
    imva::CDC_INFO info{};
    explicit Grid(double angle) {
        const double a = angle * M_PI / 180, c = std::cos(a), s = std::sin(a);
        const double cx = 300, cy = 400, w = 500, h = 700;
        uint8_t* origin = map.data() + 16 * step + 16;
        auto plot = [&](double u, double v) {
            // u runs along the width and v along the height, and rows grow downwards, hence the
            // minus before u * s. At 2 degrees the right end of the top edge (u = 250) lies 250 x
            // sin(2) = 8.7 rows above its middle.
            const int x = int(std::lround(cx + u * c + v * s)), y = int(std::lround(cy - u * s + v * c));
            if (x >= 0 && x < W && y >= 0 && y < H) origin[size_t(y) * step + x] = 0xC0;
        };
        // The step is small enough to leave no gaps: 0.0005 x 700 = 0.35 cells along the longer
        // side and 0.25 along the shorter.
        for (double t = -0.5; t <= 0.5; t += 0.0005) {
            plot(t * w, -h / 2);
            plot(t * w, h / 2);
            plot(-w / 2, t * h);
            plot(w / 2, t * h);
        }
        info.pEdgeOrigin = origin;
        info.nEdgeStep = step;
        info.nWidth = W;
        info.nHeight = H;
        info.nResolution = 100;
        // The unturned outline spans columns 50 to 550 and rows 50 to 750, so the box lies 20
        // cells outside it on each side. At larger angles the corners reach past the box.
        info.nDocPos_Top = 30;
        info.nDocPos_Left = 30;
        info.nDocPos_Right = 570;
        info.nDocPos_Bottom = 770;
    }
};

TEST(Engine, SkewAngleOfADrawnDocument) {
    for (double angle : {0.0, 2.0, -2.0, 0.7, -6.3}) {
        Grid g(angle);
        // The 99 is far from each angle drawn, so a call that returns 1 without writing the angle
        // fails as well. The level page has to give exactly 0, the turned ones an angle within 0.1
        // degree.
        double found = 99;
        ASSERT_EQ(imva::cdcGetSkewedAngle(0xF0, &g.info, 5, &found, 0.1f, 2, 3, 100), 1) << angle;
        if (angle == 0)
            EXPECT_EQ(found, 0.0);
        else
            EXPECT_NEAR(found, angle, 0.1 + 1e-6) << angle;
    }
    Grid g(2.0);
    double untouched = 99;
    // With 45 in place of 0.1 the same outline yields no angle: the call returns 0 and leaves the
    // output alone. An empty map also returns 0.
    EXPECT_EQ(imva::cdcGetSkewedAngle(0xF0, &g.info, 5, &untouched, 45.0f, 2, 3, 100), 0);
    EXPECT_EQ(untouched, 99);
    Grid empty(0);
    // Clearing the cells in place keeps the vector's storage, so the edge pointer set by the
    // constructor stays valid.
    std::fill(empty.map.begin(), empty.map.end(), 0);
    EXPECT_EQ(imva::cdcGetSkewedAngle(0xF0, &empty.info, 5, &untouched, 0.1f, 2, 3, 100), 0);
}

TEST(Engine, TheCalibrationLineIsFoundAndItsColumnsMarkedBad) {
    /* 300 dpi, background 200, luminance difference 20: a stripe of 250 four
     * columns wide at the centre of a 2000-column window of 300 lines. */
    const int width = 2000, height = 300;
    std::vector<uint8_t> image(size_t(width) * height, 200);
    for (int y = 0; y < height; ++y)
        for (int x = 998; x < 1002; ++x) image[size_t(y) * width + x] = 250;
    std::vector<uint8_t*> lines(height);
    for (int y = 0; y < height; ++y) lines[size_t(y)] = image.data() + size_t(y) * width;
    std::vector<uint8_t> flags(width, 255);
    std::vector<uint16_t> map(width);
    // Each column starts mapped to itself. After the call column 1000, in the middle of the
    // stripe, must be mapped to a column outside the ten marked bad, 995 to 1004.
    for (int x = 0; x < width; ++x) map[size_t(x)] = uint16_t(x);
    int found = 0;
    imva::cdcDetectBGCalibrationLine(1, 0, nullptr, lines.data(), flags.data(), map.data(), nullptr, nullptr, 8, 1, 0,
                                     width, height, 0, width, 300, 300, 200, 20, &found);
    EXPECT_EQ(found, 1);
    for (int x = 990; x < 1010; ++x) EXPECT_EQ(flags[size_t(x)], x >= 995 && x <= 1004 ? 0 : 255) << x;
    EXPECT_TRUE(map[1000] < 995 || map[1000] > 1004);
    /* half an inch from the centre the stripe is outside the search */
    std::fill(image.begin(), image.end(), 200);
    // Column 1150 is 150 columns from the centre at 1000, half an inch at 300 dpi. found still
    // holds the 1 of the first call, so the 0 expected below has to be written by this one.
    for (int y = 0; y < height; ++y)
        for (int x = 1150; x < 1154; ++x) image[size_t(y) * width + x] = 250;
    std::fill(flags.begin(), flags.end(), 255);
    imva::cdcDetectBGCalibrationLine(1, 0, nullptr, lines.data(), flags.data(), map.data(), nullptr, nullptr, 8, 1, 0,
                                     width, height, 0, width, 300, 300, 200, 20, &found);
    EXPECT_EQ(found, 0);
}

/* The columns marked bad reach 0.01 inch (rounded half up) past the
 * stripe on each side: resolutions on each side of a half column. */
TEST(Engine, TheCalibrationLinesBadColumnsReachAHundredthOfAnInchPastIt) {
    const int width = 2000, height = 300;
    std::vector<uint8_t> image(size_t(width) * height, 200);
    for (int y = 0; y < height; ++y)
        for (int x = 998; x < 1002; ++x) image[size_t(y) * width + x] = 250;
    std::vector<uint8_t*> lines(height);
    for (int y = 0; y < height; ++y) lines[size_t(y)] = image.data() + size_t(y) * width;
    struct Case {
        int res, reach;
    } cases[] = {{149, 1}, {150, 2}, {249, 2}, {250, 3}, {300, 3}};
    for (const Case& c : cases) {
        // The call changes both arrays, so each resolution starts with new ones. Marks left by a
        // wider reach would otherwise hide a narrower one.
        std::vector<uint8_t> flags(width, 255);
        std::vector<uint16_t> map(width);
        for (int x = 0; x < width; ++x) map[size_t(x)] = uint16_t(x);
        int found = 0;
        imva::cdcDetectBGCalibrationLine(1, 0, nullptr, lines.data(), flags.data(), map.data(), nullptr, nullptr, 8,
                                         1, 0, width, height, 0, width, c.res, c.res, 200, 20, &found);
        EXPECT_EQ(found, 1) << c.res;
        for (int x = 990; x < 1010; ++x)
            EXPECT_EQ(flags[size_t(x)], x >= 998 - c.reach && x <= 1001 + c.reach ? 0 : 255) << c.res << " at " << x;
    }
}

TEST(Engine, DarkBandsAlongABorderAreCut) {
    /* analysis resolution 100: first row 2, cut at most 12 */
    const int width = 400, height = 300;
    struct Case {
        int firstDark, lastDark, cut;
    } cases[] = {{0, 29, 12}, {2, 6, 8}, {8, 29, 0}, {-1, -1, 0}};
    for (const Case& c : cases) {
        std::vector<uint8_t> image(size_t(width) * height, 230);
        for (int y = c.firstDark; y >= 0 && y <= c.lastDark; ++y)
            std::fill(image.begin() + long(y) * width, image.begin() + long(y + 1) * width, 40);
        int cut = -1;
        ASSERT_EQ(imva::cdcCutBorderIndep(&cut, image.data(), 200, 0, 50, 350, 2, 1, 1, width, width, 20, height, 12,
                                          2, 70, 12, 0.0),
                  1);
        EXPECT_EQ(cut, c.cut) << c.firstDark << ".." << c.lastDark;
    }
    int cut = -1;
    std::vector<uint8_t> image(size_t(width) * height, 230);
    // Here the bounds 50 and 350 are replaced by 300 and 300, an empty span. That is no error: the
    // call still returns 1 and writes a cut of 0 over the -1.
    EXPECT_EQ(imva::cdcCutBorderIndep(&cut, image.data(), 200, 0, 300, 300, 2, 1, 1, width, width, 20, height, 12, 2,
                                      70, 12, 0.0),
              1);
    EXPECT_EQ(cut, 0);
}

TEST(Engine, StatusPairsOfTheStripCore) {
    struct Case {
        int core;
        // Neither number alone tells the core results apart: -2 and -6 share the status -1007 but
        // not the result, and -2 and -10 share the result -4003 but not the status. The cores 2
        // and 102 carry a status yet have the result 0, as success does.
        long status, result;
    } cases[] = {{1, 0, 0},         {2, -1024, 0},     {102, -1024, 0},   {-2, -1007, -4003},
                 {-3, -1015, -4004}, {-4, -1014, -4002}, {-9, -1012, -4001}, {-10, -1013, -4003},
                 {-6, -1007, -4000}, {-102, -1007, -4000}};
    for (const Case& c : cases) {
        const imva::CdcStatusPair p = imva::cdcStripStatus(c.core);
        EXPECT_EQ(p.status, c.status) << c.core;
        EXPECT_EQ(p.result, c.result) << c.core;
    }
}

}  // namespace

/* The pair vote of the skew measurement: a pair lands in bin k when its
 * slope (fixed point, 1 = 16384) lies in [T[k], T[k+1]), in bin -k when it
 * lies in (T[-k-1], T[-k]], in bin 0 strictly between T[-1] and T[1]; pairs
 * closer than the minimum distance or steeper than 45 degrees and one step
 * do not vote; level pairs wholly inside the band count 15 percent, rounded.
 * A run of 16384 columns makes the slope the row difference itself, so each
 * case sits on one side of a table entry. */
TEST(Engine, PairVotesFallIntoTheBinsOfTheTangentTable) {
    constexpr int N = 450;
    std::vector<int> table(2 * N + 3), hist(2 * N + 3);
    // T points at the middle of the table, so it can be indexed from -(N + 1) to N + 1, and T[0]
    // keeps the 0 it was created with. The histogram has the same layout.
    int* T = table.data() + N + 1;
    // One bin in radians: 45 degrees over 450 bins, or 0.1 degree.
    const float u = (1.0f / float(N)) * 45.0f * 0.01745329f;
    for (int k = 1; k <= N; ++k) {
        T[k] = int(std::tan(double(float(k) * u)) * 16384 + 0.5);
        T[-k] = -T[k];
    }
    // One entry past the last bin closes it at 45.1 degrees. It is why a slope of 16440 still
    // falls into bin 450 and 16441 into none.
    T[N + 1] = int(std::tan(double(float((0.1f + 45) * 0.01745329f))) * 16384 + 0.5);
    T[-(N + 1)] = -T[N + 1];
    ASSERT_EQ(T[1], 29);  /* tan(0.1 degree) x 16384 */
    ASSERT_EQ(T[30], 859); /* tan(3 degrees) */
    struct Case {
        int dx, dy, bin; /* bin 999: no vote */
    } cases[] = {
        {16384, 0, 0},          {16384, 28, 0},         {16384, 29, 1},         {16384, -28, 0},
        {16384, -29, -1},       {16384, 858, 29},       {16384, 859, 30},       {16384, -859, -30},
        {16384, -858, -29},     {16384, 16384, 450},    {16384, 16440, 450},    {16384, 16441, 999},
        {-16384, 859, -30},     {16383, 0, 0},          {15, 1, 999},           {16, 0, 0},
    };
    ASSERT_EQ(T[N + 1], 16441); /* tan(45.1 degrees) */
    for (const Case& c : cases) {
        std::fill(hist.begin(), hist.end(), 0);
        int* H = hist.data() + N + 1;
        // Row 100 lies outside the band of -6 to 6, so a level pair counts as a full vote here.
        // Inside the band a single pair would be trunc(0.15 + 0.5) = 0.
        const int X[2] = {0, c.dx}, Y[2] = {100, 100 + c.dy};
        imva::cdcGetTanMtx(X, Y, 2, H, T, N, 16, -6, 6);
        // The total is checked besides the bin, so a vote that also lands elsewhere is noticed.
        long total = 0;
        for (int v : hist) total += v;
        const std::string what = "dx " + std::to_string(c.dx) + " dy " + std::to_string(c.dy);
        if (c.bin == 999) {
            EXPECT_EQ(total, 0) << what;
        } else {
            EXPECT_EQ(total, 1) << what;
            EXPECT_EQ(H[c.bin], 1) << what;
        }
    }
    /* Level pairs in the band [-6, 6]: n points give n(n-1)/2 pairs, counted
     * as trunc(0.15 x pairs + 0.5); a point outside the band keeps its pairs. */
    struct Band {
        int points, row, expected;
    } bands[] = {{3, 6, 0}, {4, 6, 1}, {5, 0, 2}, {7, -6, 3}, {3, 7, 3}, {3, -7, 3}};
    for (const Band& b : bands) {
        std::fill(hist.begin(), hist.end(), 0);
        int* H = hist.data() + N + 1;
        std::vector<int> X, Y;
        // Points 100 columns apart are all farther than the minimum distance of 16, so each pair
        // takes part.
        for (int i = 0; i < b.points; ++i) X.push_back(100 * i), Y.push_back(b.row);
        imva::cdcGetTanMtx(X.data(), Y.data(), b.points, H, T, N, 16, -6, 6);
        EXPECT_EQ(H[0], b.expected) << b.points << " points on row " << b.row;
    }
}
