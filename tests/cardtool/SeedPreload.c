/* Preloaded into the card tool by its tests: srand() takes the seed that
 * VEXO_TEST_RAND_SEED names, whatever its caller passes, so that the random
 * handle the USB HID port library draws after seeding with the clock is one
 * the test chose. Without the variable srand() is left as it is. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdlib.h>

void srand(unsigned int seed) {
    static void (*next)(unsigned int);
    if (!next) next = (void (*)(unsigned int))dlsym(RTLD_NEXT, "srand");
    const char* fixed = getenv("VEXO_TEST_RAND_SEED");
    next(fixed ? (unsigned int)strtoul(fixed, NULL, 10) : seed);
}
