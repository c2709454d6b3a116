/* The quarter and half turns of an image, pixels moved whole. */
#include <cstring>

#include "MCDInternal.h"

namespace imva {

void MCDTurnImage(const uint8_t* src, long w, long h, int bpp, MCDTurn turn, uint8_t* out) {
    const size_t p = size_t(bpp);
    switch (turn) {
        case MCDTurn::None: memcpy(out, src, size_t(w) * size_t(h) * p); return;
        case MCDTurn::Half:
#pragma omp parallel for schedule(static)
            for (long y = 0; y < h; ++y)
                for (long x = 0; x < w; ++x)
                    memcpy(out + (size_t(y) * w + x) * p, src + (size_t(h - 1 - y) * w + (w - 1 - x)) * p, p);
            return;
        case MCDTurn::QuarterCounterClockwise:
            /* R is h wide and w high; R(x, y) = S(w - 1 - y, x). */
#pragma omp parallel for schedule(static)
            for (long y = 0; y < w; ++y)
                for (long x = 0; x < h; ++x)
                    memcpy(out + (size_t(y) * h + x) * p, src + (size_t(x) * w + (w - 1 - y)) * p, p);
            return;
        case MCDTurn::QuarterClockwise:
            /* R(x, y) = S(y, h - 1 - x). */
#pragma omp parallel for schedule(static)
            for (long y = 0; y < w; ++y)
                for (long x = 0; x < h; ++x)
                    memcpy(out + (size_t(y) * h + x) * p, src + (size_t(h - 1 - x) * w + y) * p, p);
            return;
    }
}

}  // namespace imva
