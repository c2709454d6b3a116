/* The edge stage of the region analysis: 3 x 3 and 5 x 5 edge votes on the
 * bordered thumbnail, their edge maps and levels, the plain-page decision
 * and the background, weak-edge and strong-edge marks. */
#include <algorithm>
#include <cstdlib>

#include "core/ImvaDebug.h"
#include "LTInternal.h"

namespace imva {
namespace lt {

namespace {

// Turns gray differences on the thumbnail into edge marks. MarkRegionEdges lets Votes cast the
// gradients of the paper's cells into two 16-bit arrays, then scales these in place to byte maps
// with a histogram each. EdgeLevel reads a cut-off from each histogram, and with DyT added these
// become the levels that sort the cells into 0xFE, 0x81 and 0x4D. Scaling needs the largest vote,
// so all votes must be cast before it starts.
struct Votes {
    const uint8_t* t;
    uint16_t* E33;
    uint16_t* E55;
    int64_t TW;
    uint32_t max33 = 255, max55 = 255;

    int32_t P(int64_t i, int64_t dx, int64_t dy) const { return t[i + dy * TW + dx]; }

    void Cast(int64_t i) {
        const int32_t L = P(i, -1, -1) + 2 * P(i, -1, 0) + P(i, -1, 1);
        const int32_t C = P(i, 0, -1) + 2 * P(i, 0, 0) + P(i, 0, 1);
        const int32_t R = P(i, 1, -1) + 2 * P(i, 1, 0) + P(i, 1, 1);
        const int32_t T = P(i, -1, -1) + 2 * P(i, 0, -1) + P(i, 1, -1);
        const int32_t Mid = P(i, -1, 0) + 2 * P(i, 0, 0) + P(i, 1, 0);
        const int32_t D = P(i, -1, 1) + 2 * P(i, 0, 1) + P(i, 1, 1);
        const int32_t gx = R - L, gy = D - T;
        /* Each vote goes to the darker side; the centre is set. */
        const int64_t vy = i + (gy < 0 ? TW : -TW), vx = i + (gx < 0 ? 1 : -1);
        E33[vy] = uint16_t(E33[vy] + std::abs(gy));
        E33[vx] = uint16_t(E33[vx] + std::abs(gx));
        // Assigning drops the votes that the cells above and to the left have put here; those from
        // the right and from below come later and are added on top. Another scan order gives
        // another map.
        E33[i] = uint16_t(std::abs(gx) + std::abs(gy) + std::abs(C - L) + std::abs(Mid - T));
        max33 = std::max({max33, uint32_t(E33[vy]), uint32_t(E33[vx]), uint32_t(E33[i])});

        const int32_t L5 = P(i, -2, -2) + 2 * P(i, -2, 0) + P(i, -2, 2);
        const int32_t R5 = P(i, 2, -2) + 2 * P(i, 2, 0) + P(i, 2, 2);
        const int32_t T5 = P(i, -2, -2) + 2 * P(i, 0, -2) + P(i, 2, -2);
        const int32_t D5 = P(i, -2, 2) + 2 * P(i, 0, 2) + P(i, 2, 2);
        const int32_t gx5 = R5 - L5, gy5 = D5 - T5;
        const int64_t ox = gx5 < 0 ? 2 : -2, oy = gy5 < 0 ? 2 : -2;
        const int64_t G = i + oy * TW + ox, Sy = i + oy * TW, Sx = i + ox;
        // The darkest of diagonal, straight neighbour and the cell itself gets the vote; on a tie
        // the diagonal goes first and the cell last. Grays of 90, 120 and 100 in that order choose
        // the diagonal, 90, 120 and 80 the cell.
        const auto to = [&](int64_t S) {
            const int64_t chosen = t[G] <= t[S] ? G : S;
            return t[i] < t[chosen] ? i : chosen;
        };
        const int64_t cy = to(Sy), cx = to(Sx);
        E55[cy] = uint16_t(E55[cy] + std::abs(gy5));
        E55[cx] = uint16_t(E55[cx] + std::abs(gx5));
        max55 = std::max({max55, uint32_t(E55[i]), uint32_t(E55[Sy]), uint32_t(E55[Sx]), uint32_t(E55[G])});
    }
};

/* The level where the histogram's first peak of edge strengths ends. */
uint8_t EdgeLevel(uint32_t H[256], uint64_t count, uint32_t mean, bool fine) {
    const uint32_t t = uint32_t(double(count) * 0.007);
    // The more ragged the first stretch of well filled bins, the more smoothing: each local peak
    // or dip in it asks for one pass, up to 9, and a smooth stretch still gets one.
    int32_t passes = 1;
    for (int32_t i = 1; i <= 127; ++i) {
        if (!(H[i] > t && H[i + 1] > t)) continue;
        int32_t extrema = 0;
        for (int32_t j = i; j <= 127; ++j) {
            if (H[j] < t && H[j + 1] < t) break;
            if ((H[j - 1] < H[j] && H[j] > H[j + 1]) || (H[j - 1] > H[j] && H[j] < H[j + 1])) ++extrema;
        }
        passes = extrema == 0 ? 1 : std::min(extrema, 9);
        break;
    }
    for (int32_t pass = 0; pass < passes; ++pass)
        for (int32_t m = 3; m <= 124; ++m) H[m] = (H[m - 2] + H[m - 1] + H[m] + H[m + 1] + H[m + 2]) / 5;
    int32_t p = 3;
    for (int32_t m = 4; m <= 127; ++m)
        if (H[m] > H[p]) p = m;
    const uint32_t v = H[p];
    const uint32_t a = fine ? uint32_t(double(count) * 0.006) : uint32_t(double(v) * 0.1);
    const uint32_t c = fine ? uint32_t(double(count) * 0.0003) : uint32_t(double(v) * 0.005);
    int32_t j = 254;
    // The peak ends at the first bin that is both low and nearly level with the next. With fine
    // false and a peak of 1005, a is 100 and c is 5: a bin of 90 followed by 86 ends it, followed
    // by 80 it does not.
    for (int32_t k = p + 1; k <= 253; ++k)
        if (H[k] < a && H[k] < c + H[k + 1]) {
            j = k;
            break;
        }
    return uint8_t(mean < uint32_t(j) ? j : (mean + uint32_t(j)) / 2);
}

// The marks 0x4D and 0x81 are odd and 0xFE is even, so one bit tells edge from background.
bool LowBit(const uint8_t* m, int64_t i) { return m[i] & 1; }

}  // namespace

// On return E33 and E55 hold bytes, one per cell, and no longer votes. The method word is written
// only on the plain-page branch and otherwise keeps the caller's value.
bool MarkRegionEdges(const uint8_t* thumb, int64_t TW, int64_t TH, int64_t b, const Rect64& paper, int32_t DyT,
                     const int32_t* V, uint16_t* E33, uint16_t* E55, uint32_t* processMethod, RegionLevels* levels) {
    /* The votes reach two cells around each cell: rows keep that far from
     * the array's ends. */
    const int64_t top = std::max<int64_t>(paper.top, 2), left = std::max<int64_t>(paper.left, 0);
    const int64_t right = std::min<int64_t>(paper.right, TW);
    const int64_t last = std::min<int64_t>(paper.bottom, TH - 3);
    Votes votes{thumb, E33, E55, TW};
    for (int64_t y = top; y <= last; ++y)
        for (int64_t x = left; x < right; ++x) votes.Cast(y * TW + x);

    uint32_t H33[256] = {}, H55[256] = {};
    uint64_t sum33 = 1, sum55 = 1;
    // The byte maps share the memory of the votes. Byte i lies in 16-bit cell i / 2, which an
    // ascending scan has already passed: byte 1001 lands in cell 500. A descending scan would
    // overwrite votes not yet read.
    uint8_t* m33 = reinterpret_cast<uint8_t*>(E33);
    uint8_t* m55 = reinterpret_cast<uint8_t*>(E55);
    int64_t lastRow = -1;
    for (int64_t y = top; y <= last; ++y, lastRow = y - 1)
        for (int64_t x = left; x < right; ++x) {
            const int64_t i = y * TW + x;
            const uint32_t e33 = uint32_t(E33[i]) * 255 / votes.max33, e55 = uint32_t(E55[i]) * 255 / votes.max55;
            E33[i] = 0, E55[i] = 0;
            m33[i] = uint8_t(e33), m55[i] = uint8_t(e55);
            ++H33[e33], ++H55[e55];
            sum33 += e33, sum55 += e55;
        }
    // The count runs from the array's origin, not from the paper's corner: a last row of 109 and
    // columns 20 to 220 give 110 * 220 = 24200. EdgeLevel takes its shares of this number.
    const uint64_t count64 = lastRow >= 0 ? uint64_t(lastRow + 1) * uint64_t(right > left ? right : left)
                                          : uint64_t(std::max<int64_t>(paper.top, 0)) * uint64_t(std::max<int64_t>(TH - b, 0));
    const uint64_t count = count64 ? count64 : 1;
    const uint32_t mean33 = uint32_t((sum33 / count + 1) % 256), mean55 = uint32_t((sum55 / count + 1) % 256);
    levels->edgeLevel33 = EdgeLevel(H33, count, mean33, true);
    levels->edgeLevel55 = EdgeLevel(H55, count, mean55, false);

    levels->plain = false;
    if (V[9] <= 63 && levels->edgeLevel33 > 39 && V[1] > 127) {
        MDBG(1, "", "",
             "####################################### processmethod = 0x0x80000001 "
             "#######################################\n");
        *processMethod = 0x80000001u;
        levels->plain = true;
    }
    const int32_t e33 = levels->edgeLevel33 + DyT, e55 = levels->edgeLevel55 + DyT;
    levels->markLevel33 = e33 > 19 ? uint8_t(e33 - 20) : 0;
    if (e33 <= 19 || levels->markLevel33 <= 20) levels->plain = false;
    levels->markLevel55 = e55 > 19 ? uint8_t(e55 - 20) : 0;

    const int32_t mark33 = levels->markLevel33, mark55 = levels->markLevel55;
    const int64_t markLast = std::min<int64_t>(paper.bottom, TH - 2);
    for (int64_t y = top; y < markLast; ++y)
        for (int64_t x = left; x < right; ++x) {
            const int64_t i = y * TW + x;
            // Below the 3 x 3 level the 5 x 5 map can still make a weak edge. At or above it, a
            // light cell no more than 4 over the level counts as background.
            if (m33[i] < mark33) m33[i] = m55[i] >= mark55 ? 0x81 : 0xFE;
            else m33[i] = thumb[i] >= 128 && m33[i] <= mark33 + 4 ? 0xFE : 0x4D;
            /* The cell two back and two up is cleaned once its square is known. */
            const int64_t c = i - 2 * TW - 2;
            if (c - 2 * TW - 2 < 0) continue;
            int32_t ring = 0;
            for (int64_t dy = -2; dy <= 2; ++dy)
                for (int64_t dx = -2; dx <= 2; ++dx)
                    if ((dx || dy) && LowBit(m33, c + dy * TW + dx)) ++ring;
            if (!LowBit(m33, c) || ring <= 1) m33[c] = 0xFE;
        }
    return levels->plain;
}

}  // namespace lt
}  // namespace imva
