/* The histogram route, fill and points: the scanner background around the
 * paper is painted white, then the contrast points of the working image
 * are collected inside a border margin. */
#include <cstdlib>
#include <cstring>

#include "BPContrastPoints.h"
#include "BPHistogramRoute.h"
#include "BPLog.h"
#include "Imva/ImvaBuffers.h"
#include "Imva/ImvaMorphology.h"
#include "SC/SCPeakExtent.h"

namespace imva {
namespace {

// The source name in this file's log lines, which is not the file's own name.
constexpr const char* kSrc = "BPblankmain";
constexpr const char* kIn = kBPIndent3;

}  // namespace

/* Whitens the scanner background around the paper when the levels call for
 * it: the paper mask, the dark-edge bands, the opening, the row and column
 * walkers and the edge rows. */
int HistogramRoute::Fill() {
    // The background level must lie on the same side of mid-gray as the scanner background: with
    // bg 200 a confirmed back_ of 60 does not start a fill. A dark edge starts one in either case,
    // and a dark scanner background also accepts tentative levels when there are two peaks.
    const bool fill = in_.bg >= 128 ? (confirmed_ && back_ > 127) || darkEdgeFound_
                                    : (confirmed_ && back_ < 128) || darkEdgeFound_ ||
                                          (numOfPeak_ == 2 && tentative_ && back_ < 128);
    if (!fill) return kContinue;
    const int nh = newHeight_;
    uint8_t* mask = nullptr;
    // The mask belongs to this call, and each exit below frees it. Its 255 stands for paper and 0
    // for background to be whitened.
    if (!ImvaAllocArray(uint64_t(W_) * uint64_t(nh), &mask)) return -4001;
    /* Each mask byte is its pixel's alone: the rows are shared over the team.
     * Like every pass of the route, it stops before the last pixel, whose
     * byte stays 0. */
#pragma omp parallel for schedule(static)
    for (int y = 0; y < nh; ++y)
        for (int x = 0; x < (y == nh - 1 ? W_ - 1 : W_); ++x) {
            // Pixels equal to the valley count as above it.
            const bool below = At(work_, x, y) < valley_;
            uint8_t m;
            if (paper_ == second_) {
                m = below ? 0 : 255;
            } else if (back_ > 180 && paper_ > 180 && back_ > paper_) {
                // Both levels are light and the paper is the darker one, so pixels under the
                // valley are paper. Rows 0 to 19 and those after nh - 20 are forced to background.
                m = below && y >= 20 && y <= nh - 20 ? 255 : 0;
            } else if (back_ < 128) {
                // Decides which side of the valley is paper: with paper 200 and background 60 a
                // pixel below the valley gets 0, with paper 40 and background 90 it gets 255.
                m = (paper_ < back_) == below ? 255 : 0;
            } else {
                // The same choice for a light background, told from the background's side: with
                // background 150 and paper 220 a pixel below the valley gets 0.
                m = (back_ < paper_) == below ? 0 : 255;
            }
            At(mask, x, y) = m;
        }
    maxHistIndex_ = paper_ == second_ ? second_ : first_;
    // A dark edge takes precedence over the outline fill. Its bands rewrite part of the mask and
    // whiten directly, so the opening and the walkers are skipped.
    if (darkEdgeFound_) {
        DarkEdgeBands(mask);
        ImvaFreeBytes(&mask);
        Dump(work_, 50, "blank_fill_white_background.tif");
        return kContinue;
    }
    Dump(mask, 50, "blank_BW_by_back.tif");
    // An unsettled outline is no error: the route goes on with the working image unfilled. Running
    // out of memory is passed up.
    const int r = Opening(mask);
    if (r != kContinue) {
        ImvaFreeBytes(&mask);
        return r == kUnsettled ? kContinue : r;
    }
    // Both fills read the same unchanged mask and write to the working image, so the column pass
    // does not depend on what the row pass whitened. The trim must follow them, because it looks
    // for the white they leave.
    RowFill(mask);
    Dump(work_, 50, "blank_fill.tif");
    ColumnFill(mask);
    Dump(work_, 50, "blank_fill2.tif");
    ImvaFreeBytes(&mask);
    TrimTopBottom();
    Dump(work_, 50, "blank_fill3.tif");
    return kContinue;
}

/* The bands of a dark edge, walked from the page edge inwards. */
void HistogramRoute::DarkEdgeBands(uint8_t* mask) {
    const int nh = newHeight_;
    if (darkEdgeAtTop_) {
        // Without an infrared page a pixel must be more than 30 levels darker than the edge to
        // count as dark: an edge level of 90 gives a limit of 60.
        const int limit = ir_ ? topEdgeLevel_ : topEdgeLevel_ - 30;
        // Replaces the mask of the top 59 rows; further down the mask made in Fill stays in force.
        for (int y = 0; y <= 58 && y < nh; ++y)
            for (int x = 0; x < W_; ++x) At(mask, x, y) = At(work_, x, y) < limit ? 0 : 255;
        Dump(mask, 50, "blank_BW_by_back.tif");
        // The infrared walk may go on to the middle of the page, past the rewritten rows, and then
        // follows the mask from Fill.
        const int last = ir_ ? nh / 2 - 1 : 58;
        for (int x = 0; x < W_; ++x)
            for (int y = 0; y <= last && y < nh; ++y) {
                // Whitens down the column to the first 0, then that pixel and the four rows after
                // it, and ends the column there. A first 0 at row 7 whitens rows 0 to 11; with no
                // 0 the whole walked stretch turns white.
                if (At(mask, x, y) == 255) {
                    At(work_, x, y) = 255;
                    continue;
                }
                for (int k = y; k <= y + 4 && k < nh; ++k) At(work_, x, k) = 255;
                break;
            }
        return;
    }
    const int limit = ir_ ? bottomEdgeLevel_ : bottomEdgeLevel_ - 30;
    for (int y = nh - 59 < 0 ? 0 : nh - 59; y < nh; ++y)
        for (int x = 0; x < W_; ++x) {
            // Unlike the top band, a pixel that is not dark keeps its value from Fill unless there
            // is an infrared page.
            if (At(work_, x, y) < limit)
                At(mask, x, y) = 0;
            else if (ir_)
                At(mask, x, y) = 255;
        }
    Dump(mask, 50, "blank_BW_by_back.tif");
    // Leaves an infrared page of one or two rows alone, as it has no lower half to walk.
    if (ir_ && !(nh / 2 < nh - 1)) return;
    // Without infrared the walk covers 58 rows, one less than the band just masked: for nh 550 the
    // mask band starts at row 491 and the walk ends at 492.
    const int last = ir_ ? nh / 2 + 1 : nh - 58;
    for (int x = 0; x < W_; ++x)
        for (int y = nh - 1; y >= last && y >= 0; --y) {
            if (At(mask, x, y) != 0) {
                At(work_, x, y) = 255;
                continue;
            }
            // Mirrors the top band: the dark pixel and the four rows above it are whitened,
            // clipped at row 0.
            for (int k = y - 4 < 0 ? 0 : y - 4; k <= y; ++k) At(work_, x, k) = 255;
            break;
        }
}

/* A mask that crosses the middle row or column three times or more
 * is no paper outline (kUnsettled: no fill); otherwise it is opened. */
int HistogramRoute::Opening(uint8_t* mask) {
    const int nh = newHeight_;
    int rowChanges = 0, colChanges = 0;
    // A sheet surrounded by background changes the mask twice along a middle line, in and out. A
    // third change means something else breaks the line.
    for (int x = 1; x < W_; ++x) rowChanges += At(mask, x, nh / 2) != At(mask, x - 1, nh / 2);
    for (int y = 1; y < nh; ++y) colChanges += At(mask, W_ / 2, y) != At(mask, W_ / 2, y - 1);
    if (rowChanges >= 3 || colChanges >= 3) return kUnsettled;
    uint8_t* buffer = nullptr;
    // On failure the caller still owns the mask and frees it.
    if (!ImvaAllocArray(uint64_t(W_) * uint64_t(nh), &buffer)) return -4001;
    const uint32_t w = uint32_t(W_), h = uint32_t(nh);
    // One erosion removes specks too small for the 3 x 3 window, and three dilations then restore
    // the paper and widen it by about two pixels, so the walkers stop short of its real edge. Four
    // passes between two buffers end in mask; an odd number would leave the result in the
    // temporary one.
    ImvaErode3x3(mask, w, h, buffer, w, h, 0);
    ImvaDilate3x3(buffer, w, h, mask, w, h, 0);
    ImvaDilate3x3(mask, w, h, buffer, w, h, 0);
    ImvaDilate3x3(buffer, w, h, mask, w, h, 0);
    ImvaFreeBytes(&buffer);
    return kContinue;
}

/* Two walkers per row, from the left and from the right, whiten
 * the background up to the paper's edge. */
void HistogramRoute::RowFill(const uint8_t* mask) {
    const int nh = newHeight_;
    auto m = [&](int x, int y) { return mask[int64_t(y) * W_ + x]; };
    for (int y = 0; y < nh; ++y) {
        bool leftDone = false, rightDone = false;
        // One counter drives both walkers, the right one at the mirrored column xr. Each has its
        // own flag, so one can stop while the other goes on.
        for (int x = 0; x < W_ && !(leftDone && rightDone); ++x) {
            const int xr = W_ - 1 - x;
            // The outer two columns and the first and last row are whitened without a test. This
            // also keeps the neighbour reads below, up to two columns and one row away, inside the
            // mask.
            const bool border = y == 0 || y == nh - 1 || x < 2 || x >= W_ - 2;
            if (border) {
                if (!leftDone) At(work_, x, y) = 255;
                if (!rightDone) At(work_, xr, y) = 255;
                continue;
            }
            if (!leftDone) {
                // Two background pixels in a row: still outside the paper. A pixel that fits none
                // of the three cases is left as it is and the walker moves on.
                if (m(x, y) == 0 && m(x + 1, y) == 0) {
                    At(work_, x, y) = 255;
                } else if (m(2, y) == 255) {
                    // The paper already covers the first column after the border, so this row has
                    // no background to whiten on the left.
                    leftDone = true;
                } else if (m(x - 1, y) == 0 && m(x, y) == 0 && m(x - 1, y - 1) == 0 && m(x - 1, y + 1) == 0 &&
                           m(x + 1, y) == 255 &&
                           (m(x + 1, y - 1) == 255 || m(x + 2, y - 1) == 255 || m(x + 2, y) == 255 ||
                            m(x + 2, y + 1) == 255 || m(x + 1, y + 1) == 255)) {
                    // The last background pixel before the paper: whitened, then the walker stops.
                    // With 0 in columns 0 to 4 of this and the neighbouring rows and 255 from
                    // column 5, columns 0 to 4 turn white.
                    At(work_, x, y) = 255;
                    leftDone = true;
                }
            }
            if (!rightDone) {
                if (m(xr, y) == 0 && m(xr - 1, y) == 0) {
                    At(work_, xr, y) = 255;
                } else if (m(W_ - 3, y) == 255) {
                    // Column W_ - 3 is the first one inside the right border, as column 2 is on
                    // the left.
                    rightDone = true;
                } else if (m(xr + 1, y) == 0 && m(xr, y) == 0 && m(xr + 1, y - 1) == 0 && m(xr + 1, y + 1) == 0 &&
                           m(xr - 1, y) == 255 &&
                           (m(xr - 1, y - 1) == 255 || m(xr - 2, y - 1) == 255 || m(xr - 2, y) == 255 ||
                            m(xr - 2, y + 1) == 255 || m(xr - 1, y + 1) == 255)) {
                    At(work_, xr, y) = 255;
                    rightDone = true;
                }
            }
        }
    }
}

/* The same for every column, walking down and up. */
void HistogramRoute::ColumnFill(const uint8_t* mask) {
    const int nh = newHeight_;
    auto m = [&](int x, int y) { return mask[int64_t(y) * W_ + x]; };
    for (int x = 0; x < W_; ++x) {
        bool topDone = false, bottomDone = false;
        for (int y = 0; y < nh && !(topDone && bottomDone); ++y) {
            const int yb = nh - 1 - y;
            // Here the outer two rows and the first and last column are whitened untested, which
            // keeps reads two rows and one column away in range.
            const bool border = x == 0 || x == W_ - 1 || y < 2 || y >= nh - 2;
            if (border) {
                if (!topDone) At(work_, x, y) = 255;
                if (!bottomDone) At(work_, x, yb) = 255;
                continue;
            }
            // The edge case asks for three background pixels in the row behind the walker, where
            // RowFill asks for the same in the column behind it.
            if (!topDone) {
                if (m(x, y) == 0 && m(x, y + 1) == 0) {
                    At(work_, x, y) = 255;
                } else if (m(x, 2) == 255) {
                    topDone = true;
                } else if (m(x - 1, y - 1) == 0 && m(x, y - 1) == 0 && m(x + 1, y - 1) == 0 && m(x, y) == 0 &&
                           m(x, y + 1) == 255 &&
                           (m(x + 1, y + 1) == 255 || m(x + 1, y + 2) == 255 || m(x, y + 2) == 255 ||
                            m(x - 1, y + 2) == 255 || m(x - 1, y + 1) == 255)) {
                    At(work_, x, y) = 255;
                    topDone = true;
                }
            }
            if (!bottomDone) {
                if (m(x, yb) == 0 && m(x, yb - 1) == 0) {
                    At(work_, x, yb) = 255;
                } else if (m(x, nh - 3) == 255) {
                    bottomDone = true;
                } else if (m(x - 1, yb + 1) == 0 && m(x, yb + 1) == 0 && m(x + 1, yb + 1) == 0 && m(x, yb) == 0 &&
                           m(x, yb - 1) == 255 &&
                           (m(x + 1, yb - 1) == 255 || m(x + 1, yb - 2) == 255 || m(x, yb - 2) == 255 ||
                            m(x - 1, yb - 2) == 255 || m(x - 1, yb - 1) == 255)) {
                    At(work_, x, yb) = 255;
                    bottomDone = true;
                }
            }
        }
    }
}

/* White rows left at the top and bottom edge are whitened whole. */
void HistogramRoute::TrimTopBottom() {
    const int nh = newHeight_;
    // Ignores 17 columns at either side, because the fills whiten the outermost columns and would
    // make every row count as white. An image narrower than 35 pixels has no columns left to test
    // and finds none.
    auto hasWhite = [&](int y) {
        for (int x = 17; x <= W_ - 18; ++x)
            if (At(work_, x, y) == 255) return true;
        return false;
    };
    int top = 0;
    // Searches upwards from row 16, so the innermost row with white decides: white in rows 5 and
    // 12 clears rows 0 to 12. If none is found, row 0 alone is whitened.
    for (int y = 16 < nh - 1 ? 16 : nh - 1; y >= 0; --y)
        if (hasWhite(y)) {
            top = y;
            break;
        }
    for (int y = 0; y <= top; ++y) memset(work_ + int64_t(y) * W_, 255, size_t(W_));
    // Starting at nh means that nothing is whitened when the last 15 rows hold no white. Otherwise
    // everything from the first such row to the end is.
    int bottom = nh;
    for (int y = nh - 15 < 0 ? 0 : nh - 15; y < nh; ++y)
        if (hasWhite(y)) {
            bottom = y;
            break;
        }
    for (int y = bottom; y < nh; ++y) memset(work_ + int64_t(y) * W_, 255, size_t(W_));
}

/* The border of the working image the point search leaves out. */
void HistogramRoute::Margin() {
    const int nh = newHeight_;
    // A 25th of the longer side, at most 19: 400 pixels give 16 and 550 give 19.
    int sizeMargin = int((W_ > nh ? W_ : nh) / 25.0);
    if (sizeMargin > 19) sizeMargin = 19;
    borderMargin_ = sizeMargin;
    // With any other number of peaks the size margin stands. With a single peak the edges are
    // compared with it to see whether a wide border is needed.
    if (numOfPeak_ == 1) {
        /* Means of four 5 x 5 blocks near the edges, clipped to the image. */
        auto mean = [&](int x0, int y0) {
            int64_t sum = 0;
            for (int y = y0; y < y0 + 5; ++y)
                for (int x = x0; x < x0 + 5; ++x)
                    sum += At(work_, x < 0 ? 0 : x >= W_ ? W_ - 1 : x, y < 0 ? 0 : y >= nh ? nh - 1 : y);
            return int(double(sum) / 25.0);
        };
        // The blocks lie at the top and bottom edge just right of the middle, and at the left and
        // right edge at half height.
        const int means[4] = {mean(W_ / 2 + 5, 0), mean(W_ / 2 + 5, nh - 5), mean(0, nh / 2), mean(W_ - 5, nh / 2)};
        int differ[4], n = 0;
        for (int k = 0; k < 4; ++k)
            if (std::abs(means[k] - first_) > 10) differ[n++] = means[k];
        // Three edges that differ from the peak but agree with one another keep the margin at 9.
        // With first_ 200 and means of 120, 125, 122 and 199, three differ and are at most 5
        // apart.
        bool together = n == 3;
        for (int a = 0; a < n && together; ++a)
            for (int b = a + 1; b < n; ++b) together = together && std::abs(differ[a] - differ[b]) <= 9;
        // Otherwise a differing edge takes the size margin, provided the scanner background is
        // above 90; with no differing edge it is 9.
        borderMargin_ = together ? 9 : (n > 0 && in_.bg > 90 ? sizeMargin : 9);
    }
    /* The point tests read the pixels around each point. */
    if (borderMargin_ < 1) borderMargin_ = 1;
}

/* The contrast points inside the margin. */
int HistogramRoute::Points() {
    const int nh = newHeight_;
    if (!ImvaAllocArray(uint64_t(W_) * uint64_t(nh), &info_)) return -4001;
    // Starts the point image white; it stays in the member after this step, and Symmetry dumps it.
    memset(info_, 255, size_t(W_) * size_t(nh));
    histPeakLevel_ = 0;
    // The peak must be taken before the histogram is cleared, since the same array is then handed
    // to the point search to be filled anew. On a tie the darker level wins.
    for (int v = 1; v < 256; ++v)
        if (hist_[v] > hist_[histPeakLevel_]) histPeakLevel_ = v;
    memset(hist_, 0, sizeof hist_);
    numInfo_ = BPContrastPoints(work_, W_, nh, borderMargin_, infoDiffTH_, afterGQ_, numInfoMax_, points_, info_, hist_);
    return kContinue;
}

/* The inner histogram and the symmetry check of a page full of
 * points. */
void HistogramRoute::Symmetry() {
    int32_t* c = hist_;
    // Flattens one-level spikes between well-filled neighbours, so 60, 100, 80 becomes 60, 70, 80.
    // The two known peaks are spared. The pass runs upwards in place, so a level sees its lower
    // neighbour already smoothed.
    if (second_ != 0)
        for (int k = 1; k <= 254; ++k)
            if (k != first_ && k != second_ && c[k - 1] > 50 && c[k + 1] > 50 && c[k] > c[k - 1] && c[k] > c[k + 1])
                c[k] = (c[k - 1] + c[k + 1]) >> 1;
    BP_LOG(1, kIn, kSrc, __LINE__, "[%s:%d] NumInfo = %d\n", numInfo_);
    int32_t symmetric = 0, right = 0, left = 0;
    int64_t temp = 0;
    // Runs when the point list is full, which paper texture alone may cause. Setting numInfo_ to 0
    // below drops all the points.
    if (numInfo_ >= numInfoMax_ && !afterGQ_ && in_.t <= 60.0) {
        HistogramPeakExtent(c, numInfo_, &symmetric, &right, &left);
        auto sum = [c](int from, int to) {
            int64_t s = 0;
            for (int v = from < 0 ? 0 : from; v <= to && v <= 255; ++v) s += c[v];
            return s;
        };
        if (paper_ < 129) {
            const int d = histPeakLevel_ - right;
            // Dark paper: counts the levels brighter than the peak's surroundings. A peak at 40
            // with right 5 gives d 35 and sums levels 45 to 255.
            temp = d < 246 ? sum(d + 10, 255) : d <= 255 ? sum(d, 255) : 0;
        } else {
            // Light paper needs a reference in the light half, so a histogram peak at 127 or below
            // is replaced by the paper level.
            const int p = histPeakLevel_ > 127 ? histPeakLevel_ : paper_;
            const int d = p - left;
            // Counts the levels well below the peak: p 220 with left 15 gives d 205 and sums
            // levels 0 to 194.
            temp = d > 10 ? sum(0, d - 11) : (d >= 1 && d <= 9) ? sum(0, d - 1) : 0;
        }
        // A width of 0 on either side rules out dropping the points, whatever the other figures
        // say.
        const bool widths = right != 0 && left != 0;
        const int spread = std::abs(right - left);
        if (symmetric == 1) {
            // A symmetric peak tolerates up to 49 stray counts if its widths are within 16 of each
            // other, and under 30 counts at any spread.
            if ((temp < 30 || (temp < 50 && spread <= 16)) && widths) numInfo_ = 0;
        } else if (temp < 30) {
            // Without symmetry the widths must also agree. Widths of 40 and 58 with 20 stray
            // counts pass for a symmetric peak, but here they need more than 8000 points and no
            // infrared page.
            if ((widths && spread <= 16) || (!ir_ && numInfo_ > 8000 && widths && spread <= 20)) numInfo_ = 0;
        }
    }
    // When the check above did not run, this line and the next print 0, which is not a finding
    // about the page.
    BP_LOG(1, kIn, kSrc, __LINE__, "[%s:%d] IsSymmetry = %d\n", int(symmetric));
    BP_LOG(1, kIn, kSrc, __LINE__, "[%s:%d] Temp = %d\n", int(temp));
    BP_LOG(1, kIn, kSrc, __LINE__, "[%s:%d] NumInfo = %d\n", numInfo_);
    Dump(info_, 200, "blank_Info.tif");
    MDBG(kBPTime, "", kIn, "nMaxHistIndex = %ld\t\n", long(maxHistIndex_));
}

}  // namespace imva
