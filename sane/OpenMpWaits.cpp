#include "OpenMpWaits.h"

#include "core/ImvaIdleWaits.h"

namespace ovrsane {

namespace {

const char* g_setting = "";

/* The backend asks for the idle wait the image library asks for
 * (core/ImvaIdleWaits.h): in a front end that scans a batch, spinning idle
 * threads would also take the processors of the reader thread. The backend
 * needs the runtime itself, and GCC's runtime reads its settings when it is
 * loaded, before the backend's own initialisation would run; the backend is
 * linked to be initialised before the libraries it needs (-z initfirst), so
 * that this runs first. A wait setting of the user's stays as it is, and a
 * runtime that the front end had loaded before keeps what it read. */
__attribute__((constructor)) void QuietIdleWaits() {
    const char* user = imva::AskPassiveIdleWaits();
    g_setting = user ? user : "OMP_WAIT_POLICY=passive, the backend's";
}

}  // namespace

const char* IdleWaitSetting() { return g_setting; }

}  // namespace ovrsane
