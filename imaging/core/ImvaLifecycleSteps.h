/* The steps of the library's initialisation and termination that belong to
 * the modules. The core runs them in the order of LifecycleStep and skips an
 * empty one; each module installs its own from the file that holds the state
 * they act on, so a program carries a module's steps exactly when it carries
 * the module, and the core knows no module. */
#ifndef IMVA_LIFECYCLE_STEPS_H
#define IMVA_LIFECYCLE_STEPS_H

#include <initializer_list>

namespace imva {

enum class LifecycleStep : int {
    /* Every initialisation while the count is at most 1, after the
     * orientation engine was stored: the flatbed's angle detector. */
    AngleDetector,
    /* The first initialisation, before the module reset: the system JPEG
     * library is loaded. */
    JpegStartUp,
    /* The module reset of the first initialisation and of the last
     * termination, in this order. */
    ThresholdStop,
    CropDeskew,
    MergeTwoSides,
    CropDeskewKeepFront,
    CropDeskewKeepBack,
    CropDeskewBusy,
    JpegEncoderStop,
    JpegDecoderStop,
    PatchCodeStop,
    JpegCropEngine,
    JpegModule,
    FormPaperFront,
    FormPaperBack,
    BlankPage,
    /* Every termination, first: the orientation templates and the
     * line-analysis toolkit's blocks are freed. */
    OrientationTemplates,
    ToolkitMemory,
    /* The last termination, after the module reset: the system JPEG library
     * is unloaded. */
    JpegUnload,
    Count
};
constexpr LifecycleStep kFirstResetStep = LifecycleStep::ThresholdStop;
constexpr LifecycleStep kLastResetStep = LifecycleStep::BlankPage;

using LifecycleHook = void (*)();

/* Installs the hook of a step (null empties it) and returns the one it
 * replaces. */
LifecycleHook InstallLifecycleStep(LifecycleStep step, LifecycleHook hook);
LifecycleHook LifecycleStepHook(LifecycleStep step);
void RunLifecycleStep(LifecycleStep step);
/* The module reset: the steps from kFirstResetStep to kLastResetStep. */
void RunModuleReset();

/* A module's steps, installed while its file is loaded:
 *   const LifecycleSteps kLifecycle{{LifecycleStep::CropDeskew, &cdcResetCDC}}; */
struct LifecycleEntry {
    LifecycleStep step;
    LifecycleHook hook;
};
struct LifecycleSteps {
    LifecycleSteps(std::initializer_list<LifecycleEntry> entries);
};

}  // namespace imva

#endif
