/* Milliseconds for time-outs. A monotonic clock, so that a step of the wall
 * clock neither ends a wait at once nor stretches it. */
#ifndef CARD_SHARED_TICKCOUNT_H
#define CARD_SHARED_TICKCOUNT_H

#include <time.h>

inline unsigned long GetTickCount() {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (unsigned long)ts.tv_sec * 1000ul + (unsigned long)(ts.tv_nsec / 1000000);
}

#endif
