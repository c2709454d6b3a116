/* The library asks for passive idle waits when it is loaded (see
 * core/ImvaIdleWaits.h). It is linked to be initialised before the libraries
 * it needs (-z initfirst), the OpenMP runtime among them, so that a program
 * that loads it with dlopen before its own runtime has started gets teams
 * that sleep between the library's parallel regions, unless the program's
 * user chose a wait setting. A program linked to the library when it is
 * built cannot get them this way: at its start the C library sets the
 * environment back to the one the program was started with after this has
 * run, before the runtime reads it. Such a program, like one whose runtime
 * started before it loads the library, sets OMP_WAIT_POLICY itself. */
#include "core/ImvaIdleWaits.h"

namespace {

__attribute__((constructor)) void AskPassiveIdleWaitsAtLoad() { imva::AskPassiveIdleWaits(); }

}  // namespace
