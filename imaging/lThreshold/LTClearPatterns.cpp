/*
 * Turns input pixels around one edge position black in an output image, using a threshold derived
 * from the surroundings. An edge routine takes that threshold either from the cross mean of a
 * reference map or from a two-class split of the input window, stores it in five bytes owned by
 * the caller, and hands these to a clearing pattern made of rectangular cells. The output is only
 * ever written with 0, so patterns may overlap and run in any order. Nothing is kept between
 * calls. Neighbours are reached by offsets in both directions without range checks, so the caller
 * must keep enough margin around every pointer.
 */
#include "LTClearPatterns.h"

namespace imva {

namespace {

// Two bits, tested with a plain AND: either one of them is enough to make a flag strong.
constexpr uint8_t kStrongEdge = 0x44;

/* Clears the rows r0..r1 x columns c0..c1 (relative) where t >= the input. */
void Cell(const uint8_t* in, uint8_t* out, int64_t stride, int r0, int r1, int c0, int c1, uint8_t t) {
    // Both bounds are inclusive, so -1, -1 is a single row.
    for (int r = r0; r <= r1; ++r)
        for (int c = c0; c <= c1; ++c) {
            const int64_t k = r * stride + c;
            if (t >= in[k]) out[k] = 0;
        }
}

// Needs a valid neighbour on all four sides. The sum is at most 1275, so the truncated mean fits a
// byte: 10, 20, 30, 40 and 52 give 152 / 5 = 30.
int CrossMean(const uint8_t* ref, int64_t stride) {
    return (ref[-1] + ref[1] + ref[0] + ref[-stride] + ref[stride]) / 5;
}

void SetAll(uint8_t v, uint8_t* left, uint8_t* right, uint8_t* up, uint8_t* down, uint8_t* centre) {
    *left = *right = *up = *down = *centre = v;
}

// Splits the window at the level, then moves the level midway between the two class means. With 20
// pixels of 200, 5 of 40 and a start of 168, the means are 200 and 40 and the level becomes 120;
// the second round gives 120 again and stops. The centre byte is overwritten with the cross mean
// before any test, so after a return of 0 it has changed while the other four have not.
int LocalThreshold(const uint8_t* in, const uint8_t* ref, int64_t refStride, int64_t imageStride, int last,
                   uint8_t* left, uint8_t* right, uint8_t* up, uint8_t* down, uint8_t* centre) {
    *centre = uint8_t(CrossMean(ref, refStride));
    int level = *centre;
    for (int round = 0; round < 3; ++round) {
        int64_t lowSum = 0, lowCount = 0, highSum = 0, highCount = 0;
        for (int r = -2; r <= last; ++r)
            for (int c = -2; c <= last; ++c) {
                const int v = in[r * imageStride + c];
                if (v <= level)
                    lowSum += v, ++lowCount;
                else
                    highSum += v, ++highCount;
            }
        // Must precede the divisions below, as a uniform window leaves one class empty.
        if (lowCount == 0 || highCount == 0) return 0;
        const int64_t low = lowSum / lowCount, high = highSum / highCount;
        if (high - low < 6 || low == 0) return 0;
        const int next = int((low + high) / 2);
        const bool settled = next - level <= 4 && level - next <= 4;
        // The new level is taken even when it counts as settled; after the third round it is used
        // whether settled or not.
        level = next;
        if (settled) break;
    }
    SetAll(uint8_t(level), left, right, up, down, centre);
    return 1;
}

/* Whether a flag of the 7 x 7 window (centre excluded) marks a strong edge,
 * and how many of its examined flags are set. */
struct Window {
    bool strong = false;
    int count = 0;
};

// Any side other than 0 or 1 examines all 48 neighbours; those two values leave out three each.
// The flag under the pointer itself is never counted.
Window Examine(const uint8_t* flag, int64_t stride, int side) {
    Window w;
    for (int r = -3; r <= 3; ++r)
        for (int c = -3; c <= 3; ++c) {
            if (r == 0 && c == 0) continue;
            if (side == 1 && r == 3 && c >= 1) continue;
            if (side == 0 && r == -3 && c <= -1) continue;
            const uint8_t f = flag[r * stride + c];
            w.strong = w.strong || (f & kStrongEdge);
            w.count += f != 0;
        }
    return w;
}

// The pointers address the top left pixel of the 3 x 3 centre cell, so the cross spans offsets -3
// to 5 both ways and leaves the corner cells alone.
void Cells3x3(const uint8_t* in, uint8_t* out, int64_t s, const uint8_t* l, const uint8_t* rt, const uint8_t* u,
              const uint8_t* d, const uint8_t* c) {
    Cell(in, out, s, -3, -1, 0, 2, *u);
    Cell(in, out, s, 3, 5, 0, 2, *d);
    Cell(in, out, s, 0, 2, -3, -1, *l);
    Cell(in, out, s, 0, 2, 0, 2, *c);
    Cell(in, out, s, 0, 2, 3, 5, *rt);
}

void Cells4x4(const uint8_t* in, uint8_t* out, int64_t s, const uint8_t* l, const uint8_t* u, const uint8_t* d) {
    Cell(in, out, s, -4, -1, 0, 3, *u);
    Cell(in, out, s, 4, 7, 0, 3, *d);
    // One call covers the left, centre and right cells by the left threshold. That is sufficient
    // because CellThresholds sets all five bytes to the same value.
    Cell(in, out, s, 0, 3, -4, 7, *l);
}

}  // namespace

int64_t GetWorkBufferLimit() { return 52428800; }

void ClearCross1(const uint8_t* in, uint8_t* out, int64_t s, const uint8_t* left, const uint8_t* right,
                 const uint8_t* up, const uint8_t* down, const uint8_t* centre) {
    Cell(in, out, s, -1, -1, 0, 0, *up);
    Cell(in, out, s, 1, 1, 0, 0, *down);
    Cell(in, out, s, 0, 0, -1, -1, *left);
    Cell(in, out, s, 0, 0, 0, 0, *centre);
    Cell(in, out, s, 0, 0, 1, 1, *right);
}

void ClearCross2(const uint8_t* in, uint8_t* out, int64_t s, const uint8_t* left, const uint8_t* right,
                 const uint8_t* up, const uint8_t* down, const uint8_t* centre) {
    Cell(in, out, s, -2, -1, 0, 1, *up);
    Cell(in, out, s, 2, 3, 0, 1, *down);
    Cell(in, out, s, 0, 1, -2, -1, *left);
    Cell(in, out, s, 0, 1, 0, 1, *centre);
    Cell(in, out, s, 0, 1, 2, 3, *right);
}

// Fills the whole 3 x 3 block, corners included: the up and down thresholds each cover three
// columns.
void ClearCross3Rows(const uint8_t* in, uint8_t* out, int64_t s, const uint8_t* left, const uint8_t* right,
                     const uint8_t* up, const uint8_t* down, const uint8_t* centre) {
    Cell(in, out, s, -1, -1, -1, 1, *up);
    Cell(in, out, s, 1, 1, -1, 1, *down);
    Cell(in, out, s, 0, 0, -1, -1, *left);
    Cell(in, out, s, 0, 0, 0, 0, *centre);
    Cell(in, out, s, 0, 0, 1, 1, *right);
}

// The seven cells tile the 6 x 6 area exactly once. The up threshold also governs the two lower
// corners, which matters when the five bytes differ.
void ClearBlock6(const uint8_t* in, uint8_t* out, int64_t s, const uint8_t* left, const uint8_t* right,
                 const uint8_t* up, const uint8_t* down, const uint8_t* centre) {
    Cell(in, out, s, -2, -1, -2, 3, *up);
    Cell(in, out, s, 0, 1, -2, -1, *left);
    Cell(in, out, s, 0, 1, 0, 1, *centre);
    Cell(in, out, s, 0, 1, 2, 3, *right);
    Cell(in, out, s, 2, 3, 0, 1, *down);
    Cell(in, out, s, 2, 3, -2, -1, *up);
    Cell(in, out, s, 2, 3, 2, 3, *up);
}

void ClearSquare9(const uint8_t* in, uint8_t* out, int64_t s, const uint8_t*, const uint8_t*, const uint8_t* up,
                  const uint8_t*, const uint8_t*) {
    Cell(in, out, s, -3, 5, -3, 5, *up);
}

// With n = 3 this covers the same area as ClearSquare9; with n = 0 the range is empty and nothing
// is cleared.
void ClearSquare3N(const uint8_t* in, uint8_t* out, int64_t s, const uint8_t*, const uint8_t*, const uint8_t* up,
                   const uint8_t*, const uint8_t*, int n) {
    Cell(in, out, s, -n, 2 * n - 1, -n, 2 * n - 1, *up);
}

int LocalThreshold25(const uint8_t* in, uint8_t*, const uint8_t* ref, const uint8_t*, int64_t refStride,
                     int64_t imageStride, int, uint8_t* left, uint8_t* right, uint8_t* up, uint8_t* down,
                     uint8_t* centre) {
    return LocalThreshold(in, ref, refStride, imageStride, 2, left, right, up, down, centre);
}

// The sixth row and column make the window symmetric about a 2 x 2 centre, not about a single
// pixel.
int LocalThreshold36(const uint8_t* in, uint8_t*, const uint8_t* ref, const uint8_t*, int64_t refStride,
                     int64_t imageStride, int, uint8_t* left, uint8_t* right, uint8_t* up, uint8_t* down,
                     uint8_t* centre) {
    return LocalThreshold(in, ref, refStride, imageStride, 3, left, right, up, down, centre);
}

// Reads no flag despite its name: it thresholds unconditionally and always returns 1, so the
// choice of pixel rests with the caller.
int EdgePixel2x2Flagged(const uint8_t* in, uint8_t* out, const uint8_t* ref, const uint8_t*, int64_t refStride,
                        int64_t imageStride, int, uint8_t* left, uint8_t* right, uint8_t* up, uint8_t* down,
                        uint8_t* centre) {
    SetAll(uint8_t(CrossMean(ref, refStride)), left, right, up, down, centre);
    ClearCross2(in, out, imageStride, left, right, up, down, centre);
    return 1;
}

// A strong pixel clears only its five-pixel cross, while the local level clears the full 3 x 3
// block. The reference and the flags share one stride.
int EdgePixel7x7Low(const uint8_t* in, uint8_t* out, const uint8_t* ref, const uint8_t* flag, int64_t flagStride,
                    int64_t imageStride, int unused, uint8_t* left, uint8_t* right, uint8_t* up, uint8_t* down,
                    uint8_t* centre, int side) {
    if (*flag & kStrongEdge) {
        SetAll(uint8_t(CrossMean(ref, flagStride)), left, right, up, down, centre);
        ClearCross1(in, out, imageStride, left, right, up, down, centre);
        return 1;
    }
    const Window w = Examine(flag, flagStride, side);
    /* The count starts at 1: a window with one set flag still counts 2. */
    if (!w.strong && 1 + w.count <= 2) return 0;
    // Returns 1 although nothing was cleared: the window did give a reason, only no level was
    // found.
    if (!LocalThreshold25(in, out, ref, flag, flagStride, imageStride, unused, left, right, up, down, centre)) return 1;
    ClearCross3Rows(in, out, imageStride, left, right, up, down, centre);
    return 1;
}

namespace {

/* The five thresholds of the cell routines: the reference's cross mean for a
 * pixel flagged 0x44, else the local level when the window holds a strong
 * flag. 1 when they are set, 0 when the window gives no reason to threshold,
 * -1 when no local level is found. */
int CellThresholds(const uint8_t* in, uint8_t* out, const uint8_t* ref, const uint8_t* flag, int64_t flagStride,
                   int64_t imageStride, int unused, uint8_t* left, uint8_t* right, uint8_t* up, uint8_t* down,
                   uint8_t* centre) {
    if (*flag & kStrongEdge) {
        SetAll(uint8_t(CrossMean(ref, flagStride)), left, right, up, down, centre);
        return 1;
    }
    // Weak flags never suffice here, however many there are, unlike in EdgePixel7x7Low.
    if (!Examine(flag, flagStride, -1).strong) return 0;
    return LocalThreshold36(in, out, ref, flag, flagStride, imageStride, unused, left, right, up, down, centre) ? 1
                                                                                                              : -1;
}

}  // namespace

// A result of -1 is reported as 1 with the output untouched, so 1 does not tell the caller that
// pixels were cleared.
int EdgePixel3x3Cells(const uint8_t* in, uint8_t* out, const uint8_t* ref, const uint8_t* flag, int64_t flagStride,
                      int64_t imageStride, int unused, uint8_t* left, uint8_t* right, uint8_t* up, uint8_t* down,
                      uint8_t* centre) {
    const int set = CellThresholds(in, out, ref, flag, flagStride, imageStride, unused, left, right, up, down, centre);
    if (set == 0) return 0;
    if (set == 1) Cells3x3(in, out, imageStride, left, right, up, down, centre);
    return 1;
}

// Reads and may write offsets -4 to 7 around the cell's top left pixel, the widest reach of the
// edge routines.
int EdgePixel4x4Cells(const uint8_t* in, uint8_t* out, const uint8_t* ref, const uint8_t* flag, int64_t flagStride,
                      int64_t imageStride, int unused, uint8_t* left, uint8_t* right, uint8_t* up, uint8_t* down,
                      uint8_t* centre) {
    const int set = CellThresholds(in, out, ref, flag, flagStride, imageStride, unused, left, right, up, down, centre);
    if (set == 0) return 0;
    if (set == 1) Cells4x4(in, out, imageStride, left, up, down);
    return 1;
}

}  // namespace imva
