/* The first camera page finder: orientation, a two-level copy at about
 * 50 dpi, 21 trial angles measured by row and column projections, bounds
 * from the best angle's white projections, and one rotation of the full
 * photograph into the page's window. */
#include <omp.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "CDFCScaleRatio.h"
#include "CropDeskewForCamera.h"
#include "Imva/ImvaBuffers.h"
#include "core/ImvaDebug.h"
#include "core/ImvaHot.h"
#include "core/ImvaMemory.h"
#include "Imva/ImvaScale.h"

namespace imva {

namespace {

// Finds a page in a photograph, straightens it and writes it as a three-channel image.
// CropDeskewForCameraFindArea gets a base angle D from CDFCOrientPageBeside and a small
// black-and-white copy from its own prepare step, which may run during the orientation or after
// it. The copy is turned to 21 angles around D; the counts of dark pixels per row score an angle,
// and the counts of white pixels of the winner give the page bounds. Window supplies the geometry
// of each turn, and its offsets, scaled up by the reduction ratio, place the single final rotation
// of the full photograph.
constexpr const char* kSrc = "CropDeskewForCamera";
constexpr double kRadians = 0.017453292519943295;
/* The trial angles, one degree apart about the orientation's. */
constexpr int32_t kTrials = 21;
/* Trial windows from this many pixels on are turned side by side. */
constexpr int64_t kThreadedWindow = 1 << 16;

// What one trial leaves behind for the final step. The counts are copied in, so the record
// outlives the image buffers. The two maxima come from the middle half of the window only, and p1
// and p2 are the percentages of row classes 1 and 2, used to settle ties.
struct AngleRecord {
    int32_t m = 0, x0 = 0, y0 = 0, width = 0, height = 0;
    std::vector<int32_t> whiteRows, whiteCols;
    int32_t maxWhiteRow = 0, maxWhiteCol = 0, p1 = 0, p2 = 0;
};

/* The window of the reduced image turned by theta: its smallest corner
 * offsets and its size. */
void Window(double theta, int32_t w, int32_t h, int32_t* x0, int32_t* y0, int32_t* ww, int32_t* wh) {
    // Turns the four corners with x' = c*x + s*y and y' = -s*x + c*y. As the corner (0, 0) stays
    // at 0, x0 and y0 are never positive. For w = 250, h = 300 and 90 degrees, y0 is -249 and the
    // window is 299 by 249.
    const double c = std::cos(theta), s = std::sin(theta);
    int32_t X[4] = {0, int32_t(c * (w - 1)), int32_t(s * (h - 1)), int32_t(c * (w - 1) + s * (h - 1))};
    int32_t Y[4] = {0, int32_t(-s * (w - 1)), int32_t(c * (h - 1)), int32_t(-s * (w - 1) + c * (h - 1))};
    // The maxima below read entries 1 to 3 and take entry 0 as the minimum, so the smallest value
    // has to be moved to the front first.
    CDFCMinToFront(X);
    CDFCMinToFront(Y);
    *x0 = X[0], *y0 = Y[0];
    *ww = std::max({X[1], X[2], X[3]}) - X[0];
    *wh = std::max({Y[1], Y[2], Y[3]}) - Y[0];
}

double Normalised(double a) {
    // Wraps once, which is enough for an angle within one turn plus or minus ten degrees: 363
    // becomes 3 and -8 becomes 352.
    if (a >= 360) a -= 360;
    else if (a < 0) a += 360;
    return a;
}

/* One bound scan: from `start` towards `end`; every line whose count
 * exceeds the limit sets the bound, and the first such line with nine
 * quiet lines beyond it (ten lines inside the image edge) ends it. */
int32_t Bound(const std::vector<int32_t>& counts, int32_t start, int32_t step, int32_t initial, int32_t limit) {
    const int32_t n = int32_t(counts.size());
    int32_t bound = initial;
    for (int32_t i = start; i >= 0 && i < n; i += step) {
        // A count equal to the limit does not set the bound, and it does not pass as quiet below
        // either.
        if (counts[size_t(i)] <= limit) continue;
        bound = i;
        // Keeps the nine reads below inside the array. Closer to the edge the scan can't stop
        // early any more, but lines above the limit still move the bound outwards.
        const bool room = step < 0 ? i > 9 : i < n - 11;
        if (!room) continue;
        bool quiet = true;
        for (int32_t k = 1; k <= 9 && quiet; ++k) quiet = counts[size_t(i + step * k)] < limit;
        if (quiet) break;
    }
    // If no line exceeded the limit this is still `initial`; the caller passes a value that the
    // scan can't normally produce and recognises it afterwards.
    return bound;
}

}  // namespace

// On success *output holds desW by desH pixels of three bytes, also for gray input, and data's
// OutImage carries the same size. A block already in *output is freed and replaced.
int32_t CropDeskewForCameraFindArea(const uint8_t* source, int32_t W, int32_t H, uint16_t resolution,
                                    uint8_t** output, int32_t* desW, int32_t* desH, NIDATA* data) {
    MDBG(1, "", "", "[%s:%d] %s in: \n", kSrc, __LINE__, kSrc);
    uint64_t phase = 0, total = 0;
    MGetTickCount(&phase);
    MGetTickCount(&total);
    const bool colour = data->InImage.BitsPerPixel == 24;
    const int32_t R = CDFCScaleRatio(W, H), w = W / R, h = H / R;

    uint8_t *gray = nullptr, *colourImg = nullptr, *bw = nullptr, *window = nullptr;
    auto release = [&](int32_t code) {
        ImvaFreeBytes(&gray);
        ImvaFreeBytes(&colourImg);
        ImvaFreeBytes(&bw);
        ImvaFreeBytes(&window);
        return code;
    };
    // Frees the buffers itself, so a return through it needs no further release.
    auto lowMemory = [&](const char* what) {
        MDBG(1, "", "", "\n<=Out %s <CropDeskewForCamera>(Low memory!%s)\n[%s:%d]  \n", __func__, what, kSrc, __LINE__);
        return release(kCDFCNoMemory);
    };
    auto scalingFailed = [&](int32_t code) {
        MDBG(1, "", "", "[%s:%d] %s out(ImvaScaling fail! Error:%d): \n", kSrc, __LINE__, kSrc, code);
        return release(code);
    };
    /* The copy reduced by the ratio and its black-and-white image, which
     * need no orientation. */
    auto prepare = [&](NIDATA* d) -> int32_t {
        MDBG(1, "", "", "[%s:%d] ScaleRatio=%d \n i50dpiW=%d\n i50dpiH=%d\n", kSrc, __LINE__, R, w, h);
        const uint32_t pixels = uint32_t(w) * uint32_t(h);
        if (!ImvaAllocBytes(pixels, &gray)) return lowMemory("-Allocate(ucp50dpiGrayImg) fail!");
        if (!colour) {
            const int32_t scaled =
                ImvaScaleImage(source, uint32_t(W), H, W, 2, &gray, uint32_t(w), h, w, 2, 8, kScaleBilinear);
            if (scaled != 0) return scalingFailed(scaled);
        } else {
            if (!ImvaAllocBytes(3 * pixels, &colourImg)) return lowMemory("-Allocate(ucp50dpiColorImg) fail!");
            const int32_t scaled = ImvaScaleImage(source, uint32_t(W), H, 3 * W, 4, &colourImg, uint32_t(w), h, 3 * w,
                                                  4, 24, kScaleBilinear);
            if (scaled != 0) return scalingFailed(scaled);
            MDBG_IMG(0, colourImg, w, h, 3 * w, 4, resolution, resolution, "CropDeskewCamera_50dpi_Scaling_Raw.tif");
            // The gray conversion is given the reduced size through the record. Afterwards W and H
            // are written back, not saved values, so the record has to describe the source
            // photograph on entry.
            d->InImage.Pixel = uint32_t(w), d->InImage.Line = uint32_t(h);
            CDFCColor2Gray(gray, colourImg, 1, 0, 0, d);
            d->InImage.Pixel = uint32_t(W), d->InImage.Line = uint32_t(H);
            ImvaFreeBytes(&colourImg);
        }
        MDBG_IMG(0, gray, w, h, w, 2, resolution, resolution, "CropDeskewCamera_50dpi_Raw.tif");

        /* The gray level of the page's centre, and the threshold from it. */
        int32_t hist[256] = {}, peak = 0, best = 0;
        for (int32_t y = 3 * (h >> 3); y < 5 * (h >> 3); ++y)
            for (int32_t x = 3 * (w >> 3); x < 5 * (w >> 3); ++x) {
                const uint8_t v = gray[int64_t(y) * w + x];
                // The peak may be any value from 0 to 255 here; on a tie the value that got there
                // first stays.
                if (++hist[v] > best) best = hist[v], peak = v;
            }
        // Moves from the page's level 20 steps towards the middle, then halfway on to 128, but
        // never below 128. Peak 200 gives t = 180 and TH = 154; peak 60 gives t = 80 and TH = 128.
        const int32_t t = peak > 127 ? peak - 20 : peak + 20;
        const int32_t TH = t > 128 ? (t + 128) >> 1 : 128;
        MDBG(1, "", "", "[%s:%d] TH=%d \n", kSrc, __LINE__, TH);
        if (!ImvaAllocBytes(pixels, &bw)) return lowMemory("");
        // The comparison turns round for a dark page, so the page's side of the threshold becomes
        // 255 in either case. The projections below rely on the page being white.
        for (uint32_t i = 0; i < pixels; ++i) bw[i] = (peak > 128 ? gray[i] > TH : gray[i] <= TH) ? 255 : 0;
        MDBG_IMG(0, bw, w, h, w, 2, resolution, resolution, "CropDeskewCamera_50dpi_BW.tif");
        ImvaFreeBytes(&gray);
        return 0;
    };
    double D = -1.0;
    int32_t status = 0, prepared = 0;
    bool beside = false;
    // The buffers are plain pointers that prepare may already have filled, so an exception has to
    // free them on its way out.
    try {
        beside = CDFCOrientPageBeside(kSrc, __func__, source, W, H, resolution, output, data, &D, prepare, &status,
                                      &prepared);
    } catch (...) {
        release(0);
        throw;
    }
    // The orientation can fail after prepare has succeeded, hence the release here.
    if (status != 0) return release(status);
    MDBG(kCDFCTiming, "", "", "[%s:%d] Time[AOP_Main]= %ld ms \n", kSrc, __LINE__, CDFCElapsed(phase));
    MGetTickCount(&phase);
    // A false `beside` means the orientation did not run prepare, so it runs now, on the caller's
    // own record.
    if (!beside) prepared = prepare(data);
    // No release is needed: the failing paths of prepare have already called it.
    if (prepared != 0) return prepared;
    MDBG(kCDFCTiming, "", "", "[%s:%d] Time[Preprocess]= %ld ms \n", kSrc, __LINE__, CDFCElapsed(phase));
    MGetTickCount(&phase);

    /* One window serves all angles: the largest of them. */
    int64_t largest = 1;
    for (int32_t m = -10; m <= 10; ++m) {
        int32_t x0, y0, ww, wh;
        Window(Normalised(D + m) * kRadians, w, h, &x0, &y0, &ww, &wh);
        largest = std::max(largest, int64_t(ww) * wh);
    }
    // The allocator takes a 32-bit size, so a larger window is refused before the cast could
    // shorten it.
    if (largest > UINT32_MAX || !ImvaAllocBytes(uint32_t(largest), &window)) return lowMemory("");

    /* The row and column counts of trial m: the reduced image turned into
     * `image`, its dark rows and its white rows and columns counted. */
    struct Counts {
        std::vector<int32_t> darkRows, whiteRows, whiteCols;
    };
    std::vector<Counts> counts(kTrials);
    // Bytes rather than vector<bool>, because threads set neighbouring entries at the same time
    // and packed bits would share a word.
    std::vector<uint8_t> counted(kTrials, 0);
    auto project = [&](int32_t m, uint8_t* image, NIDATA* d) {
        const double theta = Normalised(D + m) * kRadians;
        int32_t x0, y0, ww, wh;
        Window(theta, w, h, &x0, &y0, &ww, &wh);
        // Clears what the previous angle left. Pixels that the rotation doesn't write stay 0 and
        // count as dark.
        std::memset(image, 0, size_t(largest));
        CDFCDeskewOnly(bw, w, h, 0, 0, ww, wh, theta, image, 1, x0, y0, d);
        Counts& c = counts[size_t(m + 10)];
        c.darkRows.assign(size_t(wh), 0), c.whiteRows.assign(size_t(wh), 0), c.whiteCols.assign(size_t(ww), 0);
        int32_t* cols = c.whiteCols.data();
        for (int32_t y = 0; y < wh; ++y) {
            const uint8_t* row = image + int64_t(y) * ww;
            int32_t dark = 0, white = 0;
            for (int32_t x = 0; x < ww; ++x) {
                const int32_t v = row[x], isWhite = v == 255;
                // Only an exact 255 is white. Blended values from 129 to 254 along edges count as
                // neither dark nor white.
                dark += v <= 128, white += isWhite, cols[x] += isWhite;
            }
            c.darkRows[size_t(y)] = dark, c.whiteRows[size_t(y)] = white;
        }
        // Set last, when the counts are complete; the search loop computes any trial that lacks
        // this mark.
        counted[size_t(m + 10)] = 1;
    };
    /* With the log off (nothing to keep in order) and a window worth a
     * team, the angles after the first are turned side by side, each thread
     * into a window of its own with a copy of the record (the first turn
     * has settled what the rotation sets in it); the search below then goes
     * through them in order. */
    if (ImvaDebugWord() == 0 && largest >= kThreadedWindow && omp_get_max_threads() > 1) {
        // Must finish before the parallel part, since the copies of the record are taken from what
        // this turn leaves in data.
        project(-10, window, data);
#pragma omp parallel
        {
            uint8_t* own = nullptr;
            NIDATA copy = *data;
            // A thread without a window skips its angles. They stay unmarked, and the search loop
            // computes them later, so a shortage of memory here costs time but no result.
            const bool room = ImvaAllocBytes(uint32_t(largest), &own);
#pragma omp for schedule(dynamic, 1)
            for (int32_t m = -9; m <= 10; ++m)
                if (room) project(m, own, &copy);
            ImvaFreeBytes(&own);
        }
    }

    AngleRecord bestRecord, zero;
    int32_t bestScore = 0;
    // Goes through the angles in rising order whichever thread counted them, because a tie that
    // isn't settled keeps the earlier angle.
    for (int32_t m = -10; m <= 10; ++m) {
        const double theta = Normalised(D + m) * kRadians;
        int32_t x0, y0, ww, wh;
        Window(theta, w, h, &x0, &y0, &ww, &wh);
        MDBG(1, "", "", "[%s:%d] i50dpi_deskew_W=%d\n i50dpi_deskew_H=%d\n", kSrc, __LINE__, ww, wh);
        if (!counted[size_t(m + 10)]) project(m, window, data);
        MDBG_IMG(0, window, ww, wh, ww, 2, resolution, resolution, "CropDeskewForCamera_ucp50dpiBWImg_Deskew.tif");
        const Counts& c = counts[size_t(m + 10)];
        const std::vector<int32_t>&darkRows = c.darkRows, &whiteRows = c.whiteRows, &whiteCols = c.whiteCols;
        int32_t mDark = 0, mwRow = 0, mwCol = 0;
        // Takes the maxima from the middle half, so that dark surroundings at the top and bottom
        // don't set the scale. For wh = 300 these are rows 76 to 224.
        for (int32_t y = (wh >> 2) + 1; y < 3 * (wh >> 2); ++y)
            mDark = std::max(mDark, darkRows[size_t(y)]), mwRow = std::max(mwRow, whiteRows[size_t(y)]);
        for (int32_t x = (ww >> 2) + 1; x < 3 * (ww >> 2); ++x) mwCol = std::max(mwCol, whiteCols[size_t(x)]);
        const int32_t quarter = mDark >> 2, half = mDark >> 1, tq = 3 * quarter;
        int32_t classes[5] = {};
        for (int32_t y = 0; y < wh; ++y) {
            const int32_t v = darkRows[size_t(y)];
            // With mDark = 200 the classes are: 150 and more, 100 to 149, 50 to 99 (class 2), 1 to
            // 49 (class 3), and 0 (class 4). The order of the tests matters: if mDark is below 4,
            // quarter and tq are 0 and each row falls into class 0, which makes the score 0.
            ++classes[v >= tq ? 0 : v >= half ? 1 : (v > 0 && v < quarter) ? 3 : v == 0 ? 4 : 2];
        }
        int32_t pct[5];
        for (int k = 0; k < 5; ++k) pct[k] = wh > 0 ? 100 * classes[k] / wh : 0;
        MDBG(1, "", "",
             "[%s:%d] m=%d :\n percentage[0]=%d\n percentage[1]=%d\n percentage[2]=%d\n percentage[3]=%d\n "
             "percentage[4]=%d\n ProjectToVer_Hist_max_Black=%d\n",
             kSrc, __LINE__, m, pct[0], pct[1], pct[2], pct[3], pct[4], mDark);
        CDFCDumpDarkRows(window, ww, wh, darkRows.data(), 0, wh, half, resolution);
        AngleRecord record{m, x0, y0, ww, wh, whiteRows, whiteCols, mwRow, mwCol, pct[1], pct[2]};
        if (m == 0) zero = record;
        // The share of rows that hold some dark pixels but fewer than half the maximum. On equal
        // scores the angle with classes 1 and 2 closer together wins, provided class 3 isn't
        // empty. A score of 0 never wins.
        const int32_t score = pct[2] + pct[3];
        if (score != 0 && (score > bestScore || (score == bestScore && bestRecord.width > 0 &&
                                                 std::abs(pct[1] - pct[2]) < std::abs(bestRecord.p1 - bestRecord.p2) &&
                                                 pct[3] != 0))) {
            bestScore = std::max(bestScore, score);
            bestRecord = record;
        }
    }
    MDBG(1, "", "",
         "[%s:%d] tempMax=%d :\n temp_m=%d\n i50dpi_deskew_H_final=%d\n i50dpi_deskew_W_final=%d\n "
         "i50dpi_deskew_H_AngleZero=%d\n i50dpi_deskew_W_AngleZero=%d\n",
         kSrc, __LINE__, bestScore, bestRecord.m, bestRecord.height, bestRecord.width, zero.height, zero.width);
    // The reduced images are done with and go before the large output is allocated; the records
    // keep their own counts.
    release(0);
    MDBG(kCDFCTiming, "", "", "[%s:%d] Time[Project]= %ld ms \n", kSrc, __LINE__, CDFCElapsed(phase));
    MGetTickCount(&phase);

    // Without a scoring angle the trial at m = 0 stands in, so the page is turned by D alone.
    const AngleRecord& r = bestScore != 0 ? bestRecord : zero;
    const double angle = Normalised(D + (bestScore != 0 ? r.m : 0)) * kRadians;
    int32_t upper = 0, lower = r.height - 1, left = 0, right = r.width - 1;
    if (data->OutImage.AutoCrop != 0 || data->OutImage.Rotate == 0) {
        // A line belongs to the page if it has more than a tenth of the largest white count.
        // Maxima below 10 give a limit of 0.
        const int32_t limR = int32_t(0.1 * r.maxWhiteRow), limC = int32_t(0.1 * r.maxWhiteCol);
        // The scans start inside the page and go outwards: for a height of 300, up from row 111
        // and down from row 185. The starting bounds are the opposite edges, which mark a scan
        // that found nothing.
        upper = Bound(r.whiteRows, 3 * (r.height / 8), -1, r.height - 1, limR);
        lower = Bound(r.whiteRows, 5 * (r.height / 8), 1, 0, limR);
        left = Bound(r.whiteCols, 3 * (r.width / 8), -1, r.width - 1, limC);
        right = Bound(r.whiteCols, 5 * (r.width / 8), 1, 0, limC);
        // Scans that found nothing fall back to the window's own edges, and bounds that meet or
        // cross give up the pair together.
        if (upper == r.height - 1) upper = 0;
        if (lower == 0) lower = r.height - 1;
        if (left == r.width - 1) left = 0;
        if (right == 0) right = r.width - 1;
        if (upper >= lower) upper = 0, lower = r.height - 1;
        if (left >= right) left = 0, right = r.width - 1;
    }
    // The far bound itself is not included: left 10 and right 210 with R = 4 give 800 columns.
    const int32_t dw = (right - left) * R, dh = (lower - upper) * R;
    // Adds the window's own offset, then scales up: left 10 with x0 = -30 and R = 4 gives -80. The
    // factor must be the one used for the reduction, or the cut-out misses the page.
    const int32_t shiftX = (left + r.x0) * R, shiftY = (upper + r.y0) * R;
    MDBG(1, "", "",
         "[%s:%d] UpperBound=%d\n LowerBound=%d\n LeftBound=%d\n RightBound=%d\n *dwpDesW=%d\n *dwpDesH=%d\n "
         "shift_x=%d\n shift_y=%d\n",
         kSrc, __LINE__, upper, lower, left, right, dw, dh, shiftX, shiftY);
    *desW = dw, *desH = dh;
    if (*output) {
        FreeMemoryBlock(*output);
        *output = nullptr;
    }
    // Negative sizes become 0 before the unsigned product, so they end in the failing exit instead
    // of a huge number.
    const uint64_t bytes = uint64_t(dw > 0 ? dw : 0) * uint64_t(dh > 0 ? dh : 0) * 3;
    if (bytes == 0 || bytes > UINT32_MAX || !ImvaAllocBytes(uint32_t(bytes), output)) return lowMemory("");
    // Pixels that the rotation leaves unwritten, such as corners outside the photograph, stay
    // white.
    FillBlock(*output, 255, size_t(bytes));
    data->OutImage.OutMode = 4;
    // Reads the original photograph, not the reduced copy, so the page is resampled only once from
    // full resolution.
    CDFCDeskewOnly(source, W, H, 0, 0, dw, dh, angle, *output, 3, shiftX, shiftY, data);
    data->OutImage.ImageWidth = uint32_t(dw);
    data->OutImage.ImageHeight = uint32_t(dh);
    MDBG_IMG(0, *output, dw, dh, 3 * dw, 4, resolution, resolution, "CropDeskewForCamera_ucppDesImg.tif");
    MDBG(kCDFCTiming, "", "", "[%s:%d] Time[Rotate]= %ld ms \n", kSrc, __LINE__, CDFCElapsed(phase));
    MDBG(kCDFCTiming, "", "", "[%s:%d] Time[Total]= %ld ms \n", kSrc, __LINE__, CDFCElapsed(total));
    MDBG(1, "", "", "[%s:%d] %s out(Success): \n", kSrc, __LINE__, kSrc);
    return 0;
}

}  // namespace imva
