/* The carrier-sheet engine's entries, as it installs them. */
#include "CDCSheetEngine.h"

namespace imva {
namespace {

CdcSheetEngine g_engine{};

}  // namespace

void cdcInstallSheetEngine(const CdcSheetEngine& engine) { g_engine = engine; }

const CdcSheetEngine& cdcSheetEngine() { return g_engine; }

int cdcSheetRecognised() { return g_engine.recognised ? g_engine.recognised() : 0; }

}  // namespace imva
