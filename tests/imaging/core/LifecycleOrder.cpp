/* The order in which the library's initialisation and termination run the
 * modules' steps, through the core's step table. The program links the core
 * alone: every step is a recorder installed here, so the run shows which
 * steps each call takes and in which order. */
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "core/ImvaLifecycle.h"

namespace {

using imva::LifecycleStep;

// Filled by the recorders in the order the core calls them. It grows across calls, so it has to be
// cleared before each call whose steps are compared.
std::vector<LifecycleStep> gRun;

// A lifecycle hook takes no arguments and so can't be told which step it serves. The step number
// is therefore a template argument, which gives each step a function of its own: Record<3> appends
// the step with value 3.
template <int N>
void Record() {
    gRun.push_back(static_cast<LifecycleStep>(N));
}

// The fold over the comma operator installs Record<0>, Record<1> and so on, one per number in the
// sequence. The caller passes the numbers from 0 to Count - 1, so a step added to the enum before
// Count gets a recorder too.
template <int... N>
void InstallRecorders(std::integer_sequence<int, N...>) {
    (imva::InstallLifecycleStep(static_cast<LifecycleStep>(N), &Record<N>), ...);
}

// Only the addresses of Entry and Companion matter here: the test compares them with what the core
// stored and calls neither.
int64_t Entry(const uint8_t*, int64_t*, uint8_t, int64_t, int64_t, int64_t, int64_t, int64_t*, int64_t*, int, int,
              int, int, int, int) {
    return 0;
}
int64_t Companion() { return 0; }

/* The module reset of the first initialisation and the last termination. */
const std::vector<LifecycleStep> kReset = {
    LifecycleStep::ThresholdStop,       LifecycleStep::CropDeskew,      LifecycleStep::MergeTwoSides,
    LifecycleStep::CropDeskewKeepFront, LifecycleStep::CropDeskewKeepBack, LifecycleStep::CropDeskewBusy,
    LifecycleStep::JpegEncoderStop,     LifecycleStep::JpegDecoderStop, LifecycleStep::PatchCodeStop,
    LifecycleStep::JpegCropEngine,      LifecycleStep::JpegModule,      LifecycleStep::FormPaperFront,
    LifecycleStep::FormPaperBack,       LifecycleStep::BlankPage,
};

// Keeps the order of the parts and the steps within them; an empty part adds nothing. The first
// initialisation expects 2 + 14 = 16 steps this way.
std::vector<LifecycleStep> Join(std::initializer_list<std::vector<LifecycleStep>> parts) {
    std::vector<LifecycleStep> all;
    for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

}  // namespace

TEST(LifecycleOrder, TheCallsRunTheirStepsInTheLibrarysOrder) {
    // This has to come before the recorders are installed, as they fill the whole table.
    for (int i = 0; i < static_cast<int>(LifecycleStep::Count); ++i)
        ASSERT_EQ(imva::LifecycleStepHook(static_cast<LifecycleStep>(i)), nullptr) << "the core alone fills step " << i;
    InstallRecorders(std::make_integer_sequence<int, static_cast<int>(LifecycleStep::Count)>());

    // Every termination takes these steps, even one that leaves an initialisation standing; the
    // reset and the unload follow only when none is left.
    const std::vector<LifecycleStep> freeing = {LifecycleStep::OrientationTemplates, LifecycleStep::ToolkitMemory,
                                                LifecycleStep::MultiStreamList};
    const struct {
        const char* call;
        bool initialise;
        std::vector<LifecycleStep> steps;
    } calls[] = {
        {"first initialisation", true,
         Join({{LifecycleStep::AngleDetector, LifecycleStep::JpegStartUp}, kReset})},
        {"nested initialisation", true, {}},
        {"termination that leaves one", false, freeing},
        {"last termination", false, Join({freeing, kReset, {LifecycleStep::JpegUnload}})},
        {"termination without initialisation", false, Join({freeing, kReset, {LifecycleStep::JpegUnload}})},
        {"initialisation after the last termination", true,
         Join({{LifecycleStep::AngleDetector, LifecycleStep::JpegStartUp}, kReset})},
        {"its termination", false, Join({freeing, kReset, {LifecycleStep::JpegUnload}})},
    };
    // The rows depend on each other through the initialisation count, which goes 1, 2, 1, 0, 0, 1,
    // 0. Moving or dropping a row changes which steps the later ones should expect.
    for (const auto& c : calls) {
        gRun.clear();
        if (c.initialise)
            EXPECT_EQ(imva::InitializeLibEx2("t", nullptr, 0, nullptr, nullptr), 0) << c.call;
        else
            EXPECT_EQ(imva::TerminateLib(), 0) << c.call;
        EXPECT_EQ(gRun, c.steps) << c.call;
    }

    /* An emptied step is skipped. */
    imva::InstallLifecycleStep(LifecycleStep::PatchCodeStop, nullptr);
    gRun.clear();
    // The table's calls end with no initialisation standing, so this one takes the full path of a
    // last termination: 3 + 14 + 1 steps, less the emptied one.
    imva::TerminateLib();
    std::vector<LifecycleStep> without = Join({freeing, kReset, {LifecycleStep::JpegUnload}});
    without.erase(std::find(without.begin(), without.end(), LifecycleStep::PatchCodeStop));
    EXPECT_EQ(gRun, without);
}

TEST(LifecycleOrder, TheInitialisationStoresTheInstalledOrientationEngine) {
    // Holds only while no earlier test in this process has installed an engine; the
    // initialisations of the test above ran without one.
    EXPECT_EQ(imva::ImvaOrientationEngine().entry, nullptr);
    imva::InstallOrientationEngine({&Entry, &Companion});
    /* Installing only offers the engine: the slots fill at the initialisation. */
    EXPECT_EQ(imva::ImvaOrientationEngine().entry, nullptr);
    ASSERT_EQ(imva::InitializeLibEx2("t", nullptr, 0, nullptr, nullptr), 0);
    EXPECT_EQ(imva::ImvaOrientationEngine().entry, &Entry);
    EXPECT_EQ(imva::ImvaOrientationEngine().companion, &Companion);
    /* The termination keeps it. */
    imva::TerminateLib();
    EXPECT_EQ(imva::ImvaOrientationEngine().entry, &Entry);
}
