/* How the OpenMP runtime's idle threads wait in a process that runs the
 * image library: shared by the library, which asks for it when it is
 * loaded, and the SANE backend, which asks for it before it loads it.
 *
 * The library runs many short parallel regions a page. Between them the
 * runtime's idle threads spin by default (GCC's runtime some 300 000
 * rounds, several milliseconds; LLVM's 200 ms), and beside other work on
 * the machine they take the processors that work, and the library's own
 * threads still working, need: a page then takes many times as long as on
 * an idle machine. Under the passive policy they sleep at once. */
#ifndef IMVA_IDLE_WAITS_H
#define IMVA_IDLE_WAITS_H

#include <cstdlib>

namespace imva {

/* The settings by which a user chooses how the runtime waits: the policy,
 * GCC's spin count, LLVM's block time and library mode. */
constexpr const char* kIdleWaitSettings[] = {"OMP_WAIT_POLICY", "GOMP_SPINCOUNT", "KMP_BLOCKTIME", "KMP_LIBRARY"};

/* Sets OMP_WAIT_POLICY=passive unless one of those settings is there, and
 * returns the name of the one there, or null when it set the policy. The
 * runtime reads its settings when it starts (GCC's when it is loaded,
 * LLVM's at its first call): a runtime started before keeps what it read.
 * Only getenv and setenv, so that it can run before anything else in the
 * process is initialised. */
inline const char* AskPassiveIdleWaits() {
    for (const char* name : kIdleWaitSettings)
        if (getenv(name)) return name;
    setenv("OMP_WAIT_POLICY", "passive", 0);
    return nullptr;
}

}  // namespace imva

#endif
