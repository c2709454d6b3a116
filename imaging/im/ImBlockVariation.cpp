/* Block measurement of a proofread chart: every grid point's block to the
 * next point on its right and below, the standard block size settled from
 * all of them, and each block's deviation from it. */
#include <algorithm>
#include <cmath>

#include "ImProofread.h"
#include "core/ImvaDebug.h"

namespace imva {
namespace {

// Turns the chart's grid points into block sizes and deviations. A first pass measures each
// point's distance to its right neighbour and to the marks below, stores both in the result set of
// the current channel and counts the sizes that exceed the expected one. Those counts settle the
// standard size, and a second pass subtracts it from the stored sizes. The steps share
// ProofreadState, which must already hold the resolution, channel, search mask, block size and
// edge positions.
constexpr const char* kSrc = "IMProofread";
// Supplies kSrc and the line number itself, so a format must open with a %s and a %d.
#define PR_LOG(fmt, ...) ::imva::MDBG(0x80000001u, "", "", fmt "\n", kSrc, __LINE__, ##__VA_ARGS__)

bool Supported(int32_t r) { return r == 150 || r == 200 || r == 300 || r == 400 || r == 600; }

/* The result set of the current channel, or null (logged). */
ProofreadResultSet* CurrentSet() {
    ProofreadState& s = ProofreadModuleState();
    if (!Supported(s.resolution)) {
        PR_LOG("[%s:%d] no support dpi!");
        return nullptr;
    }
    if (s.imageChannel < 1 || s.imageChannel > 3) {
        PR_LOG("[%s:%d] no support ImageChannel");
        return nullptr;
    }
    // Channels 1 to 3 map to sets[0] to sets[2]; the range test above keeps the index inside the
    // array.
    return &s.sets[s.imageChannel - 1];
}

void SetBlockPointData(size_t i, int32_t x, int32_t y) {
    if (ProofreadResultSet* set = CurrentSet()) {
        set->pointX[i] = x;
        set->pointY[i] = y;
    }
}

void SetBlockSizeData(size_t i, int32_t w, int32_t h) {
    if (ProofreadResultSet* set = CurrentSet()) {
        set->width[i] = w;
        set->height[i] = h;
    }
}

// Needs the stored sizes and the settled standard, so it must run after ComputeStandardBlockSize.
void ComputeVariationData(size_t i) {
    if (ProofreadResultSet* set = CurrentSet()) {
        const ProofreadState& s = ProofreadModuleState();
        set->widthVar[i] = set->width[i] - s.standardWidth;
        set->heightVar[i] = set->height[i] - s.standardHeight;
    }
}

int32_t ComputeStandardBlockSize(int32_t wAbove, int32_t wNot, int32_t hAbove, int32_t hNot, double expected) {
    ProofreadState& s = ProofreadModuleState();
    const int32_t t = int32_t(expected);
    // The counts decide the rounding: 283.46 becomes 283 when fewer sizes lie above it than not,
    // and 284 otherwise. A tie, as with the four zeros passed for an empty chart, rounds up.
    const int32_t standard = int64_t(wAbove) + hAbove < int64_t(wNot) + hNot ? t : t + 1;
    s.standardWidth = s.standardHeight = standard;
    return standard * standard;
}

void GetNewTotalPixelCnt(int32_t count) {
    PR_LOG("[%s:%d] GetNewTotalPixelCnt start");
    ProofreadState& s = ProofreadModuleState();
    if (Supported(s.resolution)) s.newTotalPixelCount = count;
    else PR_LOG("[%s:%d] no support dpi!");
    PR_LOG("[%s:%d] GetNewTotalPixelCnt end");
}

/* Whether the window of column c on row r holds a mark (a 0). It is looked
 * at only when its first column lies inside the image. */
bool Mark(const uint8_t* print, int64_t c, int64_t r, int64_t R) {
    const ProofreadState& s = ProofreadModuleState();
    // A window starting left of column 0 counts as unmarked, so a point at x = 0 finds nothing
    // once R is 1 or more. On the right the window is clipped instead.
    if (r < 0 || r >= s.height || c - R < 0 || c - R >= s.width) return false;
    for (int64_t x = c - R; x <= c + R && x < s.width; ++x)
        if (print[r * s.width + x] == 0) return true;
    return false;
}

}  // namespace

void ComputeBlockVariationData(const uint8_t* print, const ImArray<int32_t>& pointX,
                               const ImArray<int32_t>& pointY, double pitch) {
    PR_LOG("[%s:%d] ComputeBlockVariationData start");
    ProofreadState& s = ProofreadModuleState();
    const double expected = s.resolution / 25.4 * pitch;
    int32_t n = s.blockCount;
    if (!Supported(s.resolution)) {
        PR_LOG("[%s:%d] no support dpi!");
        n = 0;
    }
    if (n <= 0) {
        ComputeStandardBlockSize(0, 0, 0, 0, expected);
        GetNewTotalPixelCnt(0);
        PR_LOG("[%s:%d] ComputeBlockVariationData end");
        return;
    }
    // At 300 dpi the block size is 284, so h is 142 and K is 426: with LY at 3000, a point below
    // row 2574 belongs to the last row.
    const int64_t R = s.searchMask / 2, h = s.blockSize / 2, K = 3 * h;
    const int64_t LX = s.rightEdgeX, LY = s.bottomEdgeY;
    int32_t wAbove = 0, wNot = 0, hAbove = 0, hNot = 0;
    int32_t width = 0, height = 0; /* a first block that repeats takes 0 x 0 */
    for (int32_t i = 0; i < n; ++i) {
        const int64_t x = pointX[size_t(i)], y = pointY[size_t(i)];
        // The last point takes 0 as its neighbour. Points are not negative, so it fails x < xn and
        // the branch reading pointY[i + 1] stays inside the array.
        const int64_t xn = i + 1 < n ? pointX[size_t(i) + 1] : 0;
        const bool lastRow = K + y > LY, lastCol = K + x > LX;
        if (lastRow && lastCol) {
            SetBlockPointData(size_t(i), int32_t(x), int32_t(y));
            width = int32_t(LX - x);
            height = int32_t(LY - y);
        } else if (lastRow && x < xn) {
            SetBlockPointData(size_t(i), int32_t(x), int32_t(y));
            width = int32_t(xn - x);
            height = int32_t(LY - y);
        } else if (!lastCol && x < xn) {
            /* Two-corner search: the marks below this point and below the next. */
            SetBlockPointData(size_t(i), int32_t(x), int32_t(y));
            width = int32_t(xn - x);
            const int64_t yn = pointY[size_t(i) + 1];
            int64_t rowX = -1, rowN = -1;
            // Starts more than half a block down to pass over the marks of the point's own row,
            // and stops once both columns have one.
            for (int64_t r = yn + h + 1; r < s.height && (rowX < 0 || rowN < 0); ++r) {
                if (rowX < 0 && Mark(print, x, r, R)) rowX = r;
                if (rowN < 0 && Mark(print, xn, r, R)) rowN = r;
            }
            // With two marks the nearer one wins. Without both, the right one is used if found,
            // else yn, which equals y within a grid row and gives height 0.
            if (rowX >= 0 && rowN >= 0) height = int32_t(std::min(rowX, rowN) - y);
            else height = int32_t((rowN >= 0 ? rowN : yn) - y);
        } else if (lastCol && !lastRow && x > xn) {
            SetBlockPointData(size_t(i), int32_t(x), int32_t(y));
            width = int32_t(LX - x);
            height = 0;
            for (int64_t r = y + h + 1; r < s.height; ++r)
                if (Mark(print, x, r, R)) {
                    height = int32_t(r - y);
                    break;
                }
        }
        // A point that matched no branch stores the size left over from the block before it.
        SetBlockSizeData(size_t(i), width, height);
        if (width > expected) ++wAbove; else ++wNot;
        if (height > expected) ++hAbove; else ++hNot;
    }
    const int32_t square = ComputeStandardBlockSize(wAbove, wNot, hAbove, hNot, expected);
    for (int32_t i = 0; i < n; ++i) ComputeVariationData(size_t(i));
    GetNewTotalPixelCnt(int32_t(int64_t(n) * square));
    PR_LOG("[%s:%d] ComputeBlockVariationData end");
}

}  // namespace imva
