/* The serial data phase of the bulk commands. */
#ifndef PELO_WMK_BULK_H
#define PELO_WMK_BULK_H

#include "WmkPackage.h"

/* Receives data packages from source, each within TIMEOUT ticks, until the
 * ENDDATA one, and appends their data to out, at most capacity bytes (more
 * fails with -2, as does a package not received). An error acknowledge in
 * the train makes the result ackError; limitCode, when not 0, ends the loop
 * once 101 ticks have passed since the start, tested before the end
 * package is, so a late end package also ends in it. Else 0, with the
 * total in length when it is given. */
int JoinPackages(const ByteSource& source, unsigned char* out, int capacity, int* length, int ackError, int limitCode);

#endif
