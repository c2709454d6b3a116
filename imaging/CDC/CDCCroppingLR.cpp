/* The left and right border sweeps: a vertical line tilted by the skew moves
 * inwards from the image edge, each position scored by the marked pixels
 * just outside it over a window of recent positions. */
#include <algorithm>
#include <cmath>
#include <deque>
#include <vector>

#include "CDCCommon.h"
#include "CDCCropping.h"

namespace imva {
namespace {

// Finds the left or right border with one routine that mirrors its directions for the two sides.
// It first tests whether the page already fills the outermost columns; failing that, it moves the
// tilted line inwards until the score passes the threshold, then measures the shadow and converts
// the line's position into a border point. Results go into the shared CDC_INFO, with the page
// box's side as the fallback. The right sweep can compare itself with the stored left border, so
// the left one must be settled first when that check is on.
constexpr const char* kSrc = "CDCCropping.c";

/* A right border within 0.8 inch of the left one is no right border. */
bool NearLeft(const CDC_INFO* info, int x, int y, int leftX, int leftY) {
    // The distances are compared as squares, and the limit itself still counts as near. At 300 dpi
    // the limit is 240 pixels, so a point 144 across and 192 down, exactly 240 away, is near.
    const float d8 = static_cast<float>(static_cast<int>(0.8f * info->nResolution));
    const long dx = x - leftX, dy = y - leftY;
    return float(dx * dx + dy * dy) <= d8 * d8;
}

/* The side without a border: the page box's side, halfway down. */
void Unfound(CDC_INFO* info, bool right, int* found, int* shadow) {
    *found = 0;
    *shadow = 0;
    (right ? info->nBorderPos_R_X : info->nBorderPos_L_X) = right ? info->nDocPos_Right : info->nDocPos_Left;
    (right ? info->nBorderPos_R_Y : info->nBorderPos_L_Y) = (info->nDocPos_Top + info->nDocPos_Bottom) / 2;
}

// A return of kCdcOk does not mean that a border was found; *found tells that. X and Y are filled
// in on success either way.
int CropLR(const CdcCropLR& a, CDC_INFO* info, int* found, int* shadow, bool right, bool checkLeft) {
    /* bad counts are refused before anything is written */
    if (a.window < 1 || a.count < 1 || a.window > 64) {
        IMVA_LOG(kCdcL1, kSrc, "Error!! - Wrong parameters.\n");
        return kCdcWrongParams;
    }
    *found = 0;
    *shadow = 0;
    const int W = info->nWidth, H = info->nHeight, step = info->nEdgeStep, dpi = info->nResolution;
    const uint8_t* map = info->pEdgeOrigin;
    auto px = [&](int x, int y) { return map[long(y) * step + x]; };
    // The two margins are in inches; D is their sum in rows and shortens the searched range at the
    // bottom of the image.
    const int D = static_cast<int>(dpi * (a.marginA + a.marginB));
    /* Reference row and searched rows: the line pivots on the row where the
     * document's side starts for the sign of the skew. */
    int ref, r0, r1;
    const bool pivotTop = right ? a.angle >= 0 : a.angle <= 0;
    if (pivotTop) {
        ref = info->nDocPos_Top >= H ? H - 1 : info->nDocPos_Top;
        r0 = std::max(ref, 0);
        r1 = std::max(H - D, 0);
    } else {
        ref = info->nDocPos_Bottom + D >= H ? H - 1 : info->nDocPos_Bottom + D;
        r0 = std::max(info->nDocPos_Top, 0);
        r1 = std::min(std::max(H - D, 0), ref + 1);
    }
    // The slope is held as a fixed-point number with a.o fraction bits, and half a unit is added
    // before shifting to round; a.o must be at least 1. With a.o of 10 and a slope of 0.05, K is
    // 51, and 100 rows below ref the offset is (512 + 5100) >> 10 = 5.
    const int K = static_cast<int>(a.k * (1 << a.o) + 0.5);
    std::vector<int> off(static_cast<size_t>(std::max(H, 1)), 0);
    for (int r = 0; r < H; ++r) off[size_t(r)] = ((1 << (a.o - 1)) + (r - ref) * K) >> a.o;
    int& X = right ? info->nBorderPos_R_X : info->nBorderPos_L_X;
    int& Y = right ? info->nBorderPos_R_Y : info->nBorderPos_L_Y;
    /* Edge touch: the page fills the outermost columns. */
    std::vector<int> listed;
    int touching = 0;
    for (int r = r0; r < r1; ++r) {
        int n = 0;
        // touching counts marked pixels, while a row enters the list once however many of its
        // columns are marked.
        for (int j = 0; j < a.edgeColumns && j < W; ++j) n += (px(right ? W - 1 - j : j, r) & a.maskA) != 0;
        if (n) listed.push_back(r);
        touching += n;
    }
    const int rows = std::max(r1 - r0, 0);
    // The count must exceed both the required share of the outer columns and minEdges. For 1000
    // rows, 2 columns and a fill of 0.5, that takes at least 1001 marked pixels if minEdges is not
    // higher.
    if (touching > std::max(static_cast<int>(rows * a.fill * a.edgeColumns), a.minEdges) && !listed.empty()) {
        const int n = int(listed.size());
        X = right ? W - 1 : 0;
        const bool leading = right ? a.angle >= a.tolerance : a.angle <= -a.tolerance;
        if (std::fabs(a.angle) < a.tolerance) {
            // With almost no skew the middle touching row stands for the whole side.
            Y = listed[size_t(n / 2)];
        } else if (leading) {
            // With this sign of skew the point is taken a quarter of the way down the touching
            // rows, unless a compensated row exists; then the topmost such row replaces it.
            Y = listed[size_t(n / 4)];
            for (int r = 0; r < H; ++r)
                if (a.comp && a.comp[r] > 0) {
                    Y = r;
                    break;
                }
        } else {
            // The mirrored case takes the row three quarters down, or the lowest compensated row.
            Y = listed[size_t(3 * n / 4)];
            for (int r = H - 1; r >= 0; --r)
                if (a.comp && a.comp[r] > 0) {
                    Y = r;
                    break;
                }
        }
        *found = 1;
        // No shadow is measured for a page that touches the image edge, so *shadow stays 0.
        return kCdcOk;
    }
    std::deque<int> history;
    std::vector<int> cand, candB;
    int status = kCdcOk;
    const int xEnd = std::min(W, info->nDocPos_Right);
    const int xStop = std::max(info->nDocPos_Left, 0);
    bool hit = false;
    int x0 = right ? W - 1 : 0, compWidth = 0;
    for (; right ? x0 >= xStop : x0 < xEnd; x0 += right ? -1 : 1) {
        cand.clear();
        candB.clear();
        int line = 0, countB = 0, comp = 0;
        compWidth = 0;
        for (int r = r0; r < r1; ++r) {
            // x is where the tilted line crosses this row; at row ref it is x0 itself.
            const int x = x0 - off[size_t(r)];
            if (right ? (x < xStop || x >= W - 1) : (x < 1 || x >= xEnd)) continue;
            // The window is cut off at the image edge, which keeps the outward scan below inside
            // the row.
            const int win = right ? std::min(W - x, a.window) : std::min(x, a.window);
            if (px(x, r) & a.maskA) ++line;
            bool first = false, anyB = false;
            for (int i = 0; i < win; ++i) {
                const uint8_t v = px(right ? x + i : x - i, r);
                if (!first && (v & a.maskA)) first = true;
                if (v & a.maskB) ++countB, anyB = true;
            }
            if (first) cand.push_back(r);
            if (anyB) candB.push_back(r);
            // Compensation counts only in rows where the window reaches into the outer a.reach
            // columns and a marked pixel was seen.
            const bool nearEdge = right ? x + a.window - 1 >= W - a.reach : x - (a.window - 1) < a.reach;
            if (first && nearEdge && a.comp && a.comp[r] > 0) {
                comp += a.comp[r];
                compWidth = win - 1;
            }
        }
        int score = line + comp + 3 * countB / 4;
        for (int h : history) score += h;
        if (score > a.scoreThreshold) {
            hit = true;
            break;
        }
        // Only the line count is remembered, not the compensation or maskB share. Keeping window -
        // 1 entries makes the score span window positions with the current one.
        history.push_front(line);
        if (int(history.size()) > a.window - 1) history.pop_back();
        if (a.window - 1 <= 0) history.clear();
    }
    if (hit) {
        // Rows were collected in ascending order, so the middle element is the median row. maskB
        // rows serve when no row has a maskA pixel, and the image's middle row when both lists are
        // empty, which can happen because earlier positions also feed the score.
        const std::vector<int>& rowsFound = !cand.empty() ? cand : candB;
        const int row = rowsFound.empty() ? H / 2 : rowsFound[rowsFound.size() / 2];
        if (!a.noShadow) {
            std::vector<int> list = rowsFound.empty() ? std::vector<int>{H / 2} : rowsFound;
            // This initialiser is positional too. The direction is 1 for left and -1 for right,
            // and runSum fills both the long and the short sum.
            CdcShadowArgs sh{right ? -1 : 1, 0, info->pSmpImageLum, W, H, info->nSmpStep, int(list.size()), x0,
                             list.data(), off.data(), a.count, a.window, a.inside, a.outside, a.flatRun,
                             a.shortRun, 0, a.runSum, a.runSum, a.largeStep, a.deepDrop, 0};
            status = cdcDetectShadowLR(sh, shadow);
            // A detector failure leaves *found at 0 and the border point unwritten.
            if (status < 0) return status;
        }
        Y = row;
        // The same tilt as in the offset table, computed for the chosen row: 100 rows below ref at
        // a slope of 0.05 gives 5, so the line lies at x0 - 5 there.
        const int shift = static_cast<int>(0.5 - (ref - row) * a.k);
        if (!right) {
            // The border is moved outwards by the compensated width and the side margin, which
            // means to the left here and to the right in the other branch, and is kept inside the
            // image.
            X = std::max(x0 - shift - compWidth - a.sideMargin, 0);
        } else {
            X = x0 - shift + compWidth + a.sideMargin;
            if (X >= W) X = W - 1;
        }
        *found = 1;
        // Clearing hit sends a right border that is too close through the fallback below, which
        // also takes back *found and the shadow.
        if (right && checkLeft && NearLeft(info, X, Y, info->nBorderPos_L_X, info->nBorderPos_L_Y)) hit = false;
    }
    if (!hit) Unfound(info, right, found, shadow);
    return status;
}

}  // namespace

int cdcCroppingLeft(const CdcCropLR& a, CDC_INFO* info, int* found, int* shadow) {
    IMVA_LOG(kCdcL5, kSrc, "In\n");
    const int r = CropLR(a, info, found, shadow, false, false);
    IMVA_LOG(kCdcL5, kSrc, "MSGOut: %d\n", r);
    return r;
}

int cdcCroppingRight(const CdcCropLR& a, CDC_INFO* info, int* found, int* shadow, bool checkLeft) {
    IMVA_LOG(kCdcL5, kSrc, "In\n");
    const int r = CropLR(a, info, found, shadow, true, checkLeft);
    IMVA_LOG(kCdcL5, kSrc, "MSGOut: %d\n", r);
    return r;
}

void cdcCheckRightAgainstLeft(CDC_INFO* info, int leftX, int leftY, int* found, int* shadow) {
    // A right border that was not found already holds the fallback point and is left alone.
    if (*found && NearLeft(info, info->nBorderPos_R_X, info->nBorderPos_R_Y, leftX, leftY))
        Unfound(info, true, found, shadow);
}

}  // namespace imva
