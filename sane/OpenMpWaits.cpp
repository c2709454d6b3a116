#include "OpenMpWaits.h"

#include <cstdlib>

namespace ovrsane {

namespace {

const char* const kWaitSettings[] = {"OMP_WAIT_POLICY", "GOMP_SPINCOUNT", "KMP_BLOCKTIME", "KMP_LIBRARY"};
const char* g_setting = "";

/* The image library and the backend run many short parallel regions a page.
 * Between them the OpenMP runtime's idle workers spin by default (GCC's
 * runtime some 300 000 rounds, LLVM's 200 ms), and in a front end that scans
 * a batch they take the processors of the reader thread and of the rest of
 * the machine for no gain. GCC's runtime reads its settings once, when it is
 * loaded, and LLVM's at its first call; the backend is linked to be
 * initialised before the libraries it needs (-z initfirst), so that this
 * runs first and asks for the passive policy. A wait setting of the user's
 * (the policy, a spin count or block time, the library mode) stays as it is,
 * and a runtime that the front end had loaded before keeps what it read.
 * Nothing but the C library is ready this early: getenv and setenv only. */
__attribute__((constructor)) void QuietIdleWaits() {
    for (const char* name : kWaitSettings) {
        if (getenv(name)) {
            g_setting = name;
            return;
        }
    }
    setenv("OMP_WAIT_POLICY", "passive", 0);
    g_setting = "OMP_WAIT_POLICY=passive, the backend's";
}

}  // namespace

const char* IdleWaitSetting() { return g_setting; }

}  // namespace ovrsane
