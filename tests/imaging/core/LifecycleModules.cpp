/* Each module installs its own steps in the core's lifecycle table: the
 * program links the modules and finds their functions in their steps, and
 * the library's initialisation and termination clear the crop-deskew
 * engine's flags through them. */
#include <gtest/gtest.h>

#include "AO/AOContourPositionRecognition.h"
#include "BP/BPState.h"
#include "CDC/CDCCommon.h"
#include "CDCS/CDCSMergeTwoSides.h"
#include "CFP/CFPContFormPaper.h"
#include "core/ImvaLifecycle.h"
#include "JPG/JPG.h"
#include "MCD/MCD.h"
#include "pcr/PCR.h"
#include "Zek/Zek.h"
#include "lThreshold/lThreshold.h"

using imva::LifecycleHook;
using imva::LifecycleStep;

TEST(LifecycleModules, EveryStepHoldsItsModulesFunction) {
    const struct {
        LifecycleStep step;
        LifecycleHook hook;
    } direct[] = {
        {LifecycleStep::ThresholdStop, &imva::ltStop},
        {LifecycleStep::CropDeskew, &imva::cdcResetCDC},
        {LifecycleStep::MergeTwoSides, &imva::m2sResetM2S},
        {LifecycleStep::CropDeskewBusy, &imva::cdcRelease},
        {LifecycleStep::JpegEncoderStop, &imva::jpgEncoderStop},
        {LifecycleStep::JpegDecoderStop, &imva::jpgDecoderStop},
        {LifecycleStep::PatchCodeStop, &imva::pcrStop},
        {LifecycleStep::BlankPage, &imva::bpReset},
        {LifecycleStep::JpegUnload, &imva::jpgLibJPEGFreeLibrary},
    };
    for (const auto& d : direct) EXPECT_EQ(imva::LifecycleStepHook(d.step), d.hook) << int(d.step);
    /* The steps that call with arguments: the files that install them are
     * linked through the functions they call. */
    const void* linked[] = {reinterpret_cast<const void*>(&imva::cdcClearKeepState),
                            reinterpret_cast<const void*>(&imva::jpgImvaReset),
                            reinterpret_cast<const void*>(&imva::jpgReset),
                            reinterpret_cast<const void*>(&imva::cfpReset),
                            reinterpret_cast<const void*>(&imva::AOGetTemplateData),
                            reinterpret_cast<const void*>(&imva::ZekFreeAllModules),
                            reinterpret_cast<const void*>(&imva::jpgLibJPEGStartUp),
                            reinterpret_cast<const void*>(&imva::MCDSetDetectAngle)};
    for (const void* f : linked) ASSERT_NE(f, nullptr);
    /* The multi-stream list's step belongs to the interface layer, not linked here. */
    for (int i = 0; i < static_cast<int>(LifecycleStep::Count); ++i)
        if (static_cast<LifecycleStep>(i) != LifecycleStep::MultiStreamList)
            EXPECT_NE(imva::LifecycleStepHook(static_cast<LifecycleStep>(i)), nullptr) << "step " << i << " is empty";
}

TEST(LifecycleModules, EachKeepStateStepClearsItsOwnSide) {
    const struct {
        LifecycleStep step;
        int side;
    } sides[] = {{LifecycleStep::CropDeskewKeepFront, 0}, {LifecycleStep::CropDeskewKeepBack, 1}};
    for (const auto& s : sides) {
        imva::cdcSetKeepState(0);
        imva::cdcSetKeepState(1);
        imva::RunLifecycleStep(s.step);
        EXPECT_EQ(imva::cdcGetKeepState(s.side), 0) << s.side;
        EXPECT_NE(imva::cdcGetKeepState(1 - s.side), 0) << s.side;
    }
}

TEST(LifecycleModules, FirstInitialisationAndLastTerminationClearTheCropDeskewFlags) {
    const struct {
        const char* call;
        bool initialise;
        bool cleared;
    } calls[] = {
        {"first initialisation", true, true},
        {"nested initialisation", true, false},
        {"termination that leaves one", false, false},
        {"last termination", false, true},
    };
    for (const auto& c : calls) {
        imva::cdcSetKeepState(0);
        imva::cdcSetKeepState(1);
        imva::cdcRun();
        if (c.initialise)
            imva::InitializeLibEx2("t", nullptr, 0, nullptr, nullptr);
        else
            imva::TerminateLib();
        EXPECT_EQ(imva::cdcGetKeepState(0) == 0, c.cleared) << c.call;
        EXPECT_EQ(imva::cdcGetKeepState(1) == 0, c.cleared) << c.call;
        /* A busy engine that was not released would make this wait for ever;
         * the released one is taken at once. */
        if (!c.cleared) imva::cdcRelease();
        imva::cdcRun();
        imva::cdcRelease();
    }
}
