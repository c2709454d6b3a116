/*
 * Refines the left and right border points of a document by following its bottom line through the
 * edge map. The line's row offset is worked out for each column first, then one walk from left to
 * right collects runs of columns with an edge pixel near the line. The ends of the long runs are
 * carried along the side borders to the stored rows, and the records change only when a side was
 * not found before or the new end lies further out.
 */
#include "CDCBottomCorner.h"

#include "CDCCommon.h"

namespace imva {

static const char* const kSrc = "CDCCropping";

int cdcDetectBottomCorner(uint8_t mask, CDC_INFO* info, int found[4], const uint8_t* edge, int width, int height,
                          int step, double k, int shiftBits, int halfHeight, int run, int cut[2]) {
    IMVA_LOG(kCdcL5, kSrc, "In\n");
    const uint32_t bytes = uint32_t(width > 0 ? width : 1) * 4u;
    int* shift = static_cast<int*>(cdcAllocateMemoryInternal(nullptr, bytes));
    if (!shift) {
        IMVA_LOG(kCdcL1, kSrc, "Error!! - Memory allocated. AllocatedSize=%u\n", bytes);
        IMVA_LOG(kCdcL5, kSrc, "MsgOut: %d\n", kCdcNoMemory);
        return kCdcNoMemory;
    }
    // Slope 0.05 with 10 shift bits gives K = 51; 100 columns right of the bottom point the offset
    // is (512 + 5100) >> 10 = 5 rows. shiftBits must be at least 1 for the rounding half.
    const int K = static_cast<int>(k * (1 << shiftBits) + 0.5);
    const int half = 1 << (shiftBits - 1);
    const int bx = info->nBorderPos_B_X, by = info->nBorderPos_B_Y;
    for (int x = 0; x < width; ++x) shift[x] = (half + (x - bx) * K) >> shiftBits;

    bool haveLeft = false, haveRight = false;
    int xL = 0, yL = 0, xR = 0, yR = 0;
    int runLength = 0, runStart = 0, runStartRow = 0, lastHit = 0, endRow = 0;
    bool endsInside = false; /* the right end is a column without a hit */
    for (int x = 0; x < width; ++x) {
        const int line = by + shift[x];
        int hit = -1;
        // The window is half open and scanned downwards, so the topmost marked pixel counts:
        // halfHeight 3 covers line - 3 to line + 2.
        for (int y = line - halfHeight; y < line + halfHeight; ++y) {
            if (y < 0 || y >= height) continue;
            if (edge[ptrdiff_t(y) * step + x] & mask) {
                hit = y;
                break;
            }
        }
        if (hit >= 0) {
            if (runLength == 0) {
                runStart = x;
                runStartRow = hit;
            }
            ++runLength;
            // With run = 3, hits from column 10 qualify at column 13 and the left end goes back to
            // 10. Later long runs move only the right end, so gaps between them are bridged.
            if (runLength > run) {
                if (!haveLeft) {
                    haveLeft = true;
                    xL = runStart;
                    yL = runStartRow;
                }
                haveRight = true;
                xR = x;
                yR = hit;
                endsInside = false;
            }
            lastHit = hit;
        } else {
            if (runLength > run) {
                xR = x;
                yR = line;
                endRow = lastHit;
                endsInside = true;
            }
            runLength = 0;
        }
    }
    if (haveLeft) {
        // The side border leans by k columns per row, so the stored x is carried to row yL before
        // comparing. The stored row stays as it is; only x moves.
        if (xL < info->nBorderPos_L_X - static_cast<int>((yL - info->nBorderPos_L_Y) * k + 0.5) || !found[1]) {
            info->nBorderPos_L_X = xL - static_cast<int>((info->nBorderPos_L_Y - yL) * k + 0.5);
            found[1] = 1;
        }
    }
    if (haveRight) {
        if (info->nBorderPos_R_X - static_cast<int>((yR - info->nBorderPos_R_Y) * k + 0.5) < xR || !found[2]) {
            info->nBorderPos_R_X = xR - static_cast<int>((info->nBorderPos_R_Y - yR) * k + 0.5);
            found[2] = 1;
        }
    }
    if (cut) {
        /* A run's end is cut where the border, followed one column further
         * at its slope, reaches the image's last two rows or lies below
         * them: a border there is not marked reliably (the edge operators
         * leave the last row unmarked). */
        cut[0] = haveLeft && xL > 0 && static_cast<int>(yL - k + 0.5) >= height - 2;
        cut[1] = haveRight && endsInside && static_cast<int>(endRow + k + 0.5) >= height - 2;
    }
    IMVA_LOG(kCdcL9, kSrc, "In: Free memory-pnPosShiftB=%p\n", static_cast<void*>(shift));
    FreeMemoryInternal(shift);
    IMVA_LOG(kCdcL5, kSrc, "MsgOut: %d\n", kCdcOk);
    return kCdcOk;
}

}  // namespace imva
