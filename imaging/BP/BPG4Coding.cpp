/* The content-area code count: the two-dimensional run-length code of the
 * area the content bounds describe, counted from the colour changes of each
 * row and of the row above. */
#include "BPG4.h"
#include "BPG4Tables.h"
#include "BPLog.h"
#include "BPState.h"
#include "Imva/ImvaBuffers.h"

namespace imva {
namespace {

constexpr const char* kSrc = "BPG4Coding";
constexpr const char* kIn = kBPIndent6;

uint64_t RunBits(int64_t run, bool white) {
    uint64_t bits = 0;
    for (; run >= 2560; run -= 2560) bits += kG4ExtendedMakeUp[12].length;
    if (run >= 64) {
        bits += G4MakeUp(white, uint32_t(run) & ~63u).length;
        run &= 63;
    }
    return bits + (white ? kG4WhiteTerminating : kG4BlackTerminating)[run].length;
}

/* Change positions of a row; the colours alternate from white, so the
 * colour after change k is black for even k. The area's width ends it. */
struct Changes {
    int64_t* pos = nullptr;
    int64_t n = 0;
};

/* One-dimensional code of a row: its runs from white on. */
uint64_t FirstRowBits(const Changes& row, int64_t width) {
    uint64_t bits = 0;
    int64_t from = 0;
    for (int64_t k = 0; k <= row.n; ++k) {
        const int64_t to = k < row.n ? row.pos[k] : width;
        bits += RunBits(to - from, k % 2 == 0);
        from = to;
    }
    return bits;
}

/* Two-dimensional code of a row against the row above (ITU-T T.6 modes). */
uint64_t RowBits(const Changes& row, const Changes& ref, int64_t width) {
    static const uint64_t kVertical[4] = {1, 3, 6, 7};
    auto at = [&](const Changes& c, int64_t k) { return k < c.n ? c.pos[k] : width; };
    uint64_t bits = 0;
    int64_t a0 = -1;
    bool white = true;
    while (a0 < width) {
        int64_t i = 0;
        while (i < row.n && row.pos[i] <= a0) ++i;
        const int64_t a1 = at(row, i);
        int64_t k = 0;
        while (k < ref.n && (ref.pos[k] <= a0 || (k % 2 == 0) != white)) ++k;
        const int64_t b1 = at(ref, k), b2 = at(ref, k + 1);
        if (b2 < a1) {
            bits += 4;
            a0 = b2;
        } else if (a1 - b1 >= -3 && a1 - b1 <= 3) {
            bits += kVertical[a1 > b1 ? a1 - b1 : b1 - a1];
            a0 = a1;
            white = !white;
        } else {
            const int64_t a2 = at(row, i + 1);
            bits += 3 + RunBits(a1 - (a0 < 0 ? 0 : a0), white) + RunBits(a2 - a1, !white);
            a0 = a2;
        }
    }
    return bits;
}

}  // namespace

int DoG4Coding(uint8_t* const* rows, int64_t width, int64_t height, uint64_t referenceSize) {
    const uint64_t start = BPTick();
    const BPModuleState& st = BPState();
    BP_LOG(3, kIn, kSrc, __LINE__, "->[%s:%d] %s in\n", "DoG4Coding");
    BP_LOG(6, kIn, kSrc, __LINE__, "[%s:%d] BWgray[0][128]=%d\n%24swidth=%ld\n%20s    high=%ld\n%24sReferenceSize=%ld\n",
           rows && height > 0 ? BPByte128(rows[0], uint64_t(width)) : 0, kIn, long(width), kIn, long(height), kIn,
           long(referenceSize));
    const int64_t first = st.jstr > 0 ? st.jstr : 0, end = st.jend < width ? st.jend : width;
    const int64_t top = st.istr > 0 ? st.istr : 0, bottom = st.iend < height ? st.iend : height;
    const uint64_t entries = uint64_t(width > 0 ? width : 0) + 2;
    Changes lists[2];
    bool ok = true;
    for (Changes& c : lists)
        ok = ok && ImvaAllocArray(entries, &c.pos);
    uint64_t total = 0;
    if (ok) {
        Changes* cur = &lists[0];
        Changes* above = &lists[1];
        const int64_t areaWidth = end - first;
        for (int64_t y = top; y < bottom && areaWidth > 0; ++y) {
            const uint64_t tick = BPTick();
            const uint8_t* row = rows[y];
            cur->n = 0;
            bool white = true;
            bool lastIsChange = false;
            for (int64_t x = first; x < end; ++x) {
                const bool pixelWhite = row[x] == 1;
                lastIsChange = pixelWhite != white;
                if (lastIsChange) {
                    cur->pos[cur->n++] = x - first;
                    white = pixelWhite;
                }
            }
            /* A row that ends in a change adds nothing and keeps the row
             * above as it was. */
            if (!lastIsChange) {
                total += y == 0 ? FirstRowBits(*cur, areaWidth) : RowBits(*cur, *above, areaWidth);
                Changes* t = above;
                above = cur;
                cur = t;
            }
            BP_TIME(kIn, kSrc, __LINE__, tick);
        }
    }
    for (Changes& c : lists) ImvaFreeArray(&c.pos);
    if (!ok) {
        BP_LOG(3, kIn, kSrc, __LINE__, "<-[%s:%d] %s out(OutofMemory)\n", "DoG4Coding");
        return 2;
    }
    BP_LOG(3, kIn, kSrc, __LINE__, "<-[%s:%d] %s out\n", "DoG4Coding");
    BP_TIME(kIn, kSrc, __LINE__, start);
    BP_LOG(9, kIn, kSrc, __LINE__, "[%s:%d] TolCodeNum=%d\n", int(total));
    return total < referenceSize ? 1 : 0;
}

}  // namespace imva
