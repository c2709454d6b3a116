/* Moves the white point of the tone table to a level and folds the
 * histogram to match. */
#include <cstring>

#include "PG.h"
#include "PGLog.h"

namespace imva {

namespace {

constexpr const char* kSrc = "PGhighlight_up";
constexpr const char* kIndent = "      ";

void ShiftTable(uint8_t table[256], int32_t d) {
    for (int32_t i = 0; i < 256; ++i) table[i] = i <= d ? uint8_t(table[i] + (255 - d)) : 255;
}

/* Slope class above the limit: 1 rising, 2 peak or plateau, -1 falling,
 * -2 valley, 0 not counted (a count equal to the floor is not counted
 * either). */
int32_t ClassOf(const uint64_t nr[256], int32_t i, int32_t limit, uint64_t q) {
    const uint64_t v = nr[i];
    if (i < limit || v <= q) return 0;
    const uint64_t p = nr[i - 1], s = i == 255 ? nr[255] : nr[i + 1];
    if (p < v && v < s) return 1;
    if (v >= p && v >= s) return 2;
    if (s < v && v < p) return -1;
    return -2;
}

}  // namespace

void highlight_up(uint8_t table[256], uint64_t nr[256], int32_t top_highlight, uint8_t option) {
    PG_IN(3, kIndent);
    PG_LOG(6, kIndent, "[%s:%d] table[128]=%d\n%28snr[128]=%d\n%28stop_highlight=%d\n%28soption=%d\n", table[128],
           kIndent, int(nr[128]), kIndent, top_highlight, kIndent, option);
    int32_t d = top_highlight;
    if (option == 0) {
        ShiftTable(table, d);
    } else if (option == 1) {
        const int32_t limit = PGHighlightLimit();
        const uint64_t q = nr[top_highlight] / 100;
        int32_t cls[256];
        for (int32_t i = 0; i < 256; ++i) cls[i] = ClassOf(nr, i, limit, q);
        d = 255;
        for (int32_t i = top_highlight + 1; i < 256 && d == 255; ++i) {
            if (cls[i] != -2 || i < 5) continue;
            bool valley = true;
            for (int32_t k = 1; k <= 5 && valley; ++k)
                valley = cls[i - k] == -1 && cls[i + k > 255 ? 255 : i + k] == 1;
            if (valley) d = i;
        }
        if (d != 255) ShiftTable(table, d);
    }
    int32_t copy[256];
    for (int32_t i = 0; i < 256; ++i) copy[i] = int32_t(uint32_t(nr[i]));
    memset(nr, 0, 256 * sizeof nr[0]);
    uint32_t folded = 0;
    for (int32_t i = 0; i < 256; ++i) {
        if (i < d) nr[table[i]] = uint64_t(int64_t(copy[i]));
        else folded += uint32_t(copy[i]);
    }
    nr[255] = uint64_t(int64_t(int32_t(folded)));
    PG_LOG(9, kIndent, "[%s:%d] table[128]=%d\n%29snr[128]=%d\n", table[128], kIndent, int(nr[128]));
    PG_OUT(3, kIndent);
}

}  // namespace imva
