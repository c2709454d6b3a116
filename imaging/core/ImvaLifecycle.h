/* The image library's lifecycle: the initialisation count, version and brand
 * flag, the stored orientation engine, and the table of the steps of
 * initialisation and termination that the modules install. */
#ifndef IMVA_LIFECYCLE_H
#define IMVA_LIFECYCLE_H

#include <cstdint>
#include <initializer_list>

namespace imva {

/* Library lifecycle state: initialisation count, version, brand flag. */

/* The version as stored ("1, 2, 197, 0") and as shown. */
constexpr const char* kVersionStored = "1, 2, 197, 0";

int32_t GetInitializeCount();

/* Bodies of the lifecycle exports. */
long InitializeLibEx2(const char* caller, const char* device, long number, void* reserved, uint32_t* status);
long TerminateLib();
long SetDebugMode(uint32_t word, const char* folder);
long GetImvaraVersion(long length, uint8_t* buffer);
/* Writes the shown version (1.2.197.0) into at most length bytes of buffer,
 * which is cleared first; returns the characters written. */
long ImvaVersionText(long length, char* buffer);
/* 1 while the first initialisation found a scanner of the Talvio brand. */
int32_t IsTalvioModel();

/* The orientation engine's two addresses, stored by the initialisation
 * (and kept by the termination); the orientation export calls the entry
 * only while both are set. */
using AOEngineEntry = int64_t (*)(const uint8_t*, int64_t*, uint8_t, int64_t, int64_t, int64_t, int64_t, int64_t*,
                                  int64_t*, int, int, int, int, int, int);
using AOEngineCompanion = int64_t (*)();
struct OrientationEngine {
    AOEngineEntry entry;
    AOEngineCompanion companion;
};
OrientationEngine ImvaOrientationEngine();
/* The engine the initialisation stores, installed by the orientation export
 * while its file is loaded. */
void InstallOrientationEngine(OrientationEngine engine);

/* USB vendor id that marks a scanner of the Talvio brand. */
constexpr uint32_t kTalvioVendorId = 0x2B7A;

/* The steps of the library's initialisation and termination that belong to
 * the modules. The core runs them in the order of LifecycleStep and skips an
 * empty one; each module installs its own from the file that holds the state
 * they act on, so a program carries a module's steps exactly when it carries
 * the module, and the core knows no module. */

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
    /* Every termination, first: the orientation templates, the
     * line-analysis toolkit's blocks and the multi-stream list are freed. */
    OrientationTemplates,
    ToolkitMemory,
    MultiStreamList,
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
