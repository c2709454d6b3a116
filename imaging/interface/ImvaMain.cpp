/* Entry point used when the library file is started as a program: it prints
 * the library's banner. The dynamic loader needs an interpreter entry for
 * that, which a shared library does not get by default. */
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "core/ImvaLifecycle.h"

extern "C" {

__attribute__((section(".interp"), used)) const char kImvaInterpreter[] = IMVA_INTERP;

/* Called by the loader with the stack as _start gets it, not as a C function
 * expects it: on x86 realign before anything else runs (the other targets
 * enter with the stack aligned as a call leaves it). */
#if defined(__i386__) || defined(__x86_64__)
#define IMVA_ENTRY_ALIGN force_align_arg_pointer
#else
#define IMVA_ENTRY_ALIGN
#endif
__attribute__((used, noreturn, IMVA_ENTRY_ALIGN)) void ImvaEntry() {
    char version[16] = {};
    imva::ImvaVersionText(sizeof version - 1, version);
    printf("Imvara version: %s, OpenMP=%d\n", version, 1);
    fflush(stdout);
    exit(0);
}

}  // extern "C"
