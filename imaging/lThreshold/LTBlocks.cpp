/* Blocks of the region analysis (2 x 2 thumbnail cells): their levels and
 * classes against the page histogram's valleys, and the clean-up of the
 * block map that closes gaps and clears isolated white blocks. */
#include <algorithm>
#include <cstring>

#include "LTInternal.h"
#include "lThreshold.h"

namespace imva {
namespace lt {

namespace {

constexpr uint8_t kBack = 128, kWhite = 255;

/* The copies of the valleys and peaks the classes use, up to the first
 * valley in the light half, with the index of the last usable valley. */
struct Bands {
    int32_t V[10], P[10];
    int32_t n;
    int32_t q;
    bool variantB;
};

Bands BandsOf(const HistogramLevels& lv, int32_t absBlack) {
    Bands c{};
    std::fill(c.V, c.V + 10, 256);
    std::fill(c.P, c.P + 10, 256);
    int32_t n = 10;
    for (int32_t i = 0; i < 10; ++i) {
        c.V[i] = lv.V[i], c.P[i] = lv.P[i];
        if (lv.V[i] > 127) {
            n = i;
            break;
        }
    }
    c.V[8] = lv.V[8], c.V[9] = lv.V[9];
    if (c.V[0] <= 15) c.V[0] = 15;
    if (n == 0) {
        if (c.V[0] > 127) c.V[0] = c.P[0] < 64 ? 127 : absBlack;
    } else {
        if (c.P[0] <= 128) {
            int32_t first = 0;
            while (first < n && c.P[first] <= 128) ++first;
            const int32_t s = first - 1, u = s + 1;
            if (s >= 0 && u < 10 && c.V[u] < 256 && c.V[s] < 96 && c.P[u] > 163) {
                c.V[std::min(u + 1, 9)] = c.V[u];
                c.V[u] = 116 - LtValues().dyThreshold;
                ++n;
            }
        }
        --n;
    }
    c.n = std::min(n, 9);
    c.variantB = (c.V[9] == 128 || c.V[9] <= c.V[8]) && c.P[0] >= 15 && c.P[0] <= 128;
    c.q = c.variantB ? 127 : 254;
    return c;
}

uint8_t ClassOf(int32_t M, const Bands& c) {
    const int32_t* V = c.V;
    const int32_t* P = c.P;
    const int32_t n = c.n, q = c.q;
    if (M >= V[n] || M >= 128) return M == 128 ? kBack : kWhite;
    if (V[0] < M || (c.variantB && P[1] > 127)) {
        if (n == 0) return kWhite;
        if (V[1] >= M && P[2] <= q) return uint8_t(V[1]);
        if (n == 1) return kWhite;
        if (V[2] >= M && P[3] <= q) return uint8_t(V[2]);
        if (n == 2) return kWhite;
        if (V[3] >= M && P[4] <= q) return uint8_t(V[3]);
        if (n == 3 || V[4] < M || P[5] > q) return kWhite;
        return uint8_t(V[4]);
    }
    return uint8_t(V[0]);
}

}  // namespace

void SeparateBackground(uint8_t* L, uint8_t* M, const uint8_t* thumb, const BlockGrid& g, const NIDATA* ni,
                        const HistogramLevels& lv, int32_t absBlack) {
    const int64_t NBX = g.NBX, rows = g.NBY - 1, n = NBX * rows;
    if (NBX <= 0 || rows <= 0) return;
    memcpy(M, L, size_t(n));
    /* Levels, in place: a background mark stays where it has background
     * around it (neighbours taken in the flat array, as the rows run on). */
    for (int64_t i = 0; i < n; ++i) {
        const int64_t y = i / NBX, x = i % NBX;
        if (L[i] == kBack) {
            if (y == 0 || y == rows - 1) continue;
            int32_t around = 0;
            for (int64_t d : {-NBX - 1, -NBX, -NBX + 1, int64_t(-1), int64_t(1), NBX - 1, NBX, NBX + 1})
                around += i + d >= 0 && L[i + d] == kBack;
            if (around >= 2) continue;
        }
        const uint8_t* a = thumb + g.Cell(x, y);
        const int32_t v = (std::min(a[0], a[1]) + std::min(a[g.TW], a[g.TW + 1])) / 2;
        L[i] = v == kBack ? 129 : uint8_t(v);
    }

    const Bands c = BandsOf(lv, absBlack);
    const int32_t bg = ni->InImage.BackgroundColor;
    const int32_t p0 = c.P[0];
    for (int64_t y = 0; y < rows; ++y) {
        const uint8_t* l = L + y * NBX;
        uint8_t* m = M + y * NBX;
        const int32_t e = y == 0 || y == rows - 1 ? LtValues().bkMargin : 5;
        /* A background run at one end of the row, with the blocks above
         * and below it that are background too; a block just inside that is
         * darker than the background by more than the margin joins it. */
        auto run = [&](int64_t from, int64_t step) {
            int64_t x = from;
            for (; x >= 0 && x < NBX && l[x] == kBack; x += step) {
                m[x] = kBack;
                if (y > 0 && l[x - NBX] == kBack) m[x - NBX] = kBack;
                if (y < rows - 1 && l[x + NBX] == kBack) m[x + NBX] = kBack;
            }
            if (x < 0 || x >= NBX) return x;
            if (p0 < bg && bg < 128 && p0 < l[x] && l[x] + e < bg) {
                m[x] = kBack;
                x += step;
                if (x >= 0 && x < NBX && p0 < l[x] && l[x] < 128) m[x] = kBack, x += step;
            }
            return x;
        };
        const int64_t first = run(0, 1);
        const int64_t last = first < NBX ? run(NBX - 1, -1) : first;
        for (int64_t x = first; x <= last && x < NBX; ++x) m[x] = ClassOf(l[x], c);
    }
}

void GrowBlockMap(uint8_t* M, uint8_t* out, int64_t NBX, int64_t NBY) {
    static const uint8_t kKeep[] = {31,  90,  91,  93,  94,  95,  107, 115, 119, 122, 123, 125,
                                    126, 127, 186, 187, 190, 191, 206, 207, 214, 218, 219, 221,
                                    222, 223, 238, 239, 243, 247, 248, 250, 251, 253, 254, 255};
    bool keep[256] = {};
    for (uint8_t code : kKeep) keep[code] = true;
    const size_t n = size_t(NBX * NBY);
    if (n == 0) return;
    memcpy(out, M, n);
    for (int64_t x = 0; x < NBX; ++x) out[x] = out[(NBY - 1) * NBX + x] = kBack;
    for (int64_t y = 0; y < NBY; ++y) out[y * NBX] = out[y * NBX + NBX - 1] = kBack;
    for (int64_t y = 1; y + 1 < NBY; ++y)
        for (int64_t x = 1; x + 1 < NBX; ++x) {
            const int64_t i = y * NBX + x;
            auto set = [&](int64_t d) { return M[i + d] != kWhite; };
            const bool ul = set(-NBX - 1), u = set(-NBX), ur = set(-NBX + 1), l = set(-1), r = set(1),
                       dl = set(NBX - 1), d = set(NBX), dr = set(NBX + 1);
            const uint8_t code = uint8_t(ul << 7 | u << 6 | ur << 5 | l << 4 | r << 3 | dl << 2 | d << 1 | dr);
            if (M[i] == kWhite && !keep[code]) {
                out[i] = 254;
                continue;
            }
            if (out[i] == kWhite) continue;
            auto spread = [&](int64_t at) {
                if (out[at] == kWhite) out[at] = M[i];
            };
            if (dl || dr) spread(i + NBX);
            if (dr || ur) spread(i + 1);
            if (dl || ul) spread(i - 1);
            if (ur || ul) spread(i - NBX);
            if (!(code & 0xF8)) out[i] = 254;
        }
    memcpy(M, out, n);
}

}  // namespace lt
}  // namespace imva
