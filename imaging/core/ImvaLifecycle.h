/* Library lifecycle state: initialisation count, version, brand flag. */
#ifndef IMVA_LIFECYCLE_H
#define IMVA_LIFECYCLE_H

#include <cstdint>

namespace imva {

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

}  // namespace imva

#endif
