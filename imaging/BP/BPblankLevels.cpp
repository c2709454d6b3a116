/* The histogram route, levels: the working image of about 50 dpi (whitened
 * by the infrared page), its histogram and edge bands, and the paper,
 * background and valley levels. */
#include <cstdlib>
#include <cstring>
#include <utility>

#include "BPBlank.h"
#include "BPHistogramRoute.h"
#include "BPLog.h"
#include "Imva/ImvaBuffers.h"
#include "core/ImvaMemory.h"
#include "Imva/ImvaReduce.h"

namespace imva {
namespace {

constexpr const char* kSrc = "BPblankmain";
constexpr const char* kIn = kBPIndent3;
constexpr uint32_t kListBytes = 7001 * 28;

int Clamp(int v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : v; }

}  // namespace

// irNoneCropped_ needs both an infrared page and bit 0x80 of BlankPageDetect. It turns off the
// edge bands, the bottom trimming and the measured margin further on.
HistogramRoute::HistogramRoute(const BlankInput& in)
    : in_(in), ir_(in.ir != nullptr), irNoneCropped_(in.ir && (in.ni->OutImage.BlankPageDetect & 0x80)) {}

// Owns the working images and both lists. Since the steps return early on failure without freeing
// these, the release has to stay here.
HistogramRoute::~HistogramRoute() {
    ImvaFreeBytes(&work_);
    ImvaFreeBytes(&irWork_);
    ImvaFreeBytes(&info_);
    ImvaFreeBytes(&level_);
    FreeMemoryBlock(points_);
    FreeMemoryBlock(classes_);
}

void HistogramRoute::Dump(const uint8_t* img, int dpi, const char* name) const {
    MDBG_IMG(0, img, W_, newHeight_ > 0 ? newHeight_ : H_, W_, kImgGray, dpi, dpi, name);
}

// The steps run in a fixed order, as each reads fields the one before it set. kContinue means go
// on, and kUnsettled from Levels means go on without Fill, because paper and background could not
// be told apart. Other codes end the run and become the result.
int HistogramRoute::Run() {
    int r = Prepare();
    if (r != kContinue) return r;
    r = Levels();
    if (r == kContinue) {
        r = Fill();
        if (r != kContinue) return r;
    } else if (r != kUnsettled) {
        return r;
    }
    // This branch takes a fixed margin in place of a measured one.
    if (irNoneCropped_)
        borderMargin_ = 6;
    else
        Margin();
    r = Points();
    if (r != kContinue) return r;
    Symmetry();
    const int answer = Verdict();
    if (answer == 0 || answer == 1) {
        if (answer == 1) BPBlankDump(in_, "blank_page");
        BP_LOG(1, kIn, kSrc, __LINE__, "[%s:%d] %s out \n", "blank_page");
        MDBG(kBPTime, "", kIn, "\t%ld\t%ld\t\n", BPElapsed(start_), long(answer));
    }
    return answer;
}

/* The parameters taken from the threshold, and the working image. */
int HistogramRoute::Prepare() {
    const double t = in_.t;
    if (irNoneCropped_) BP_LOG(1, kIn, kSrc, __LINE__, "[%s:%d] in , IsIRNoneCropped= %d \n", 1);
    points_ = static_cast<InfoPoint*>(AllocateMemory(nullptr, kListBytes, kAllocZero));
    if (!points_) return -4001;
    classes_ = static_cast<InfoClass*>(AllocateMemory(nullptr, kListBytes, kAllocZero));
    if (!classes_) return -4001;
    BP_LOG(1, kIn, kSrc, __LINE__, "[%s:%d] %s in , resolution= %d, width= %d, height= %d\n", "5", in_.resolution,
           in_.width, in_.height);

    const double xres = in_.ni->InImage.XRes;
    // Dividing dots per inch by 25.4 gives pixels per millimetre, cut to an integer: 300 dpi gives
    // 11 for one millimetre and 236 for twenty.
    minWidth_ = int(xres / 25.4);
    width20mm_ = int(xres / 25.4 * 20.0);
    BP_LOG(1, kIn, kSrc, __LINE__, "[%s:%d] in , pNi->InImage.XRes= %d, MinWidth= %d, Width10mm= %d\n",
           int(in_.ni->InImage.XRes), minWidth_, int(xres / 25.4 * 10.0));
    const double pixels = double(in_.width) * double(in_.height);
    // `t` sets how strict the later tests are. At 1 or less the values are fixed, and the area
    // limit is one pixel in 900 of the full-size page.
    if (t <= 1.0) {
        gradation_ = 70, edgeTH_ = 30, infoDiffTH_ = 35, densityTH_ = 1, areaTH_ = int(pixels / 900.0);
    } else if (t == 100.0) {
        // The general formulas would give the same values at 100 except for infoDiffTH_, which
        // would be 10 instead of 1.
        gradation_ = 180, edgeTH_ = 8, infoDiffTH_ = 1, densityTH_ = 0, areaTH_ = 0;
    } else {
        gradation_ = t <= 10 ? 70 : t <= 20 ? 80 : t <= 30 ? 100 : t <= 40 ? 130 : t <= 50 ? 160 : t <= 60 ? 170 : 180;
        // Falls by one for every two steps of t. With t = 60, a is 30, so edgeTH_ is 20 and
        // infoDiffTH_ is 30; with t = 90, a is 15, so edgeTH_ is lifted from 5 to 8 and
        // infoDiffTH_ is 15.
        const int a = int((50.0 - t * 0.5) + 10.0);
        edgeTH_ = Clamp(a - 10, 8, 30);
        infoDiffTH_ = a < 35 ? a : 35;
        densityTH_ = t <= 30 ? 1 : 0;
        // The share falls in a straight line from 1/900 at t = 1, which joins the fixed case
        // above, to about 1/4500 at t = 30. Beyond 30 the limit is 0.
        areaTH_ = t <= 30 ? int(pixels * (0.001111111 - (t - 1.0) * 3.065134e-05)) : 0;
    }
    const int res = in_.resolution;
    densityScale_ = res <= 300 ? 1000 : res <= 450 ? 2500 : res <= 600 ? 4000 : res <= 900 ? 9800 : 17000;
    numInfoMax_ = in_.ni->InImage.XRes == 600 ? 5000 : 3000;
    BP_LOG(1, kIn, kSrc, __LINE__, "[%s:%d] in , AreaTH= %d\n ThresholdOfGradation= %d\n", areaTH_, gradation_);
    start_ = BPTick();
    BP_LOG(1, kIn, kSrc, __LINE__, "[%s:%d] %s in \n", "blank_page(new)");
    MDBG(kBPTime, "", kIn, "Blackground Color=%ld \n", long(in_.bg));

    // A page under 600 pixels both ways keeps its size; otherwise 300 dpi gives a factor of 6.
    // Below 50 dpi the quotient is 0 and must be lifted to 1, because it is a divisor in the next
    // lines.
    scale_ = in_.width < 600 && in_.height < 600 ? 1 : res / 50;
    if (scale_ < 1) scale_ = 1;
    newWidth1_ = in_.width / scale_;
    newHeight1_ = in_.height / scale_;
    for (const auto& [label, value] :
         {std::pair<const char*, int>{"resolution", res}, {"scale", scale_}, {"new_width1", newWidth1_},
          {"new_height1", newHeight1_}, {"W_dif8", newWidth1_ >> 4}, {"H_dif8", newHeight1_ >> 4}})
        MDBG(1, "", kIn, "[%s:%d] in , %s= %d\n", kSrc, __LINE__, label, value);
    BP_LOG(1, kIn, kSrc, __LINE__, "[%s:%d] in , UL_new_width1= %ld\n", long(newWidth1_));
    BP_LOG(1, kIn, kSrc, __LINE__, "[%s:%d] in , UL_new_height1= %ld\n", long(newHeight1_));
    if (ir_) {
        const int irW = in_.irWidth / scale_, irH = in_.irHeight / scale_;
        BP_LOG(1, kIn, kSrc, __LINE__, "[%s:%d] in , new_width_IR= %d\n", irW);
        BP_LOG(1, kIn, kSrc, __LINE__, "[%s:%d] in , new_height_IR= %d\n", irH);
        BP_LOG(1, kIn, kSrc, __LINE__, "[%s:%d] in , UL_new_width_IR= %ld\n", long(irW));
        BP_LOG(1, kIn, kSrc, __LINE__, "[%s:%d] in , UL_new_height_IR= %ld\n", long(irH));
    }
    uint64_t w = 0, h = 0;
    int made = 0;
    // Whatever the depth, work_ ends up with one gray byte per pixel. fullBytes_ records the bytes
    // per pixel of the full-size page, with 0 standing for 1-bit, and fullOffset_ is 1 for 32-bit
    // pages in scan mode 16.
    if (in_.bpp == 1) {
        made = ImvaScaleDownBWToGray(in_.image, &work_, uint64_t(in_.width), uint64_t(in_.height),
                                     uint64_t(in_.bytesPerLine), &w, &h, scale_);
        fullBytes_ = 0;
    } else if (in_.bpp == 8) {
        made = ImvaScaleDownGray(in_.image, uint64_t(in_.height), uint64_t(in_.width), &work_, &h, &w, scale_);
        fullBytes_ = 1;
    } else {
        made = ImvaScaleDownScanModeToGray(in_.image, &work_, uint64_t(in_.width), uint64_t(in_.height), &w, &h,
                                           scale_, in_.ni);
        fullBytes_ = in_.bpp == 32 ? 4 : 3;
        fullOffset_ = in_.bpp == 32 && in_.ni->InImage.ScanMode == 16 ? 1 : 0;
    }
    if (made != 1 || !work_) return -4001;
    // From here on the size reported by the reducer counts, not the quotients above, because W_ is
    // also the row stride of work_.
    W_ = int(w);
    H_ = int(h);
    newHeight_ = H_;
    if (ir_) {
        /* Dumps the working image before and after its whitening. */
        const int r = Infrared();
        if (r != kContinue) return r;
    } else {
        MDBG_IMG(0, work_, W_, H_, W_, kImgGray, 50, 50, "blank_scale.tif");
    }
    BP_LOG(1, kIn, kSrc, __LINE__, "[%s:%d] in , new_width2= %d\n", newWidth1_);
    BP_LOG(1, kIn, kSrc, __LINE__, "[%s:%d] in , new_height2= %d\n", newHeight1_);
    BP_LOG(1, kIn, kSrc, __LINE__, "[%s:%d] in , UL_new_width2= %ld\n", long(W_));
    BP_LOG(1, kIn, kSrc, __LINE__, "[%s:%d] in , UL_new_height2= %ld\n", long(H_));
    BP_LOG(1, kIn, kSrc, __LINE__, "[%s:%d] in , new_width3= %d\n", W_);
    BP_LOG(1, kIn, kSrc, __LINE__, "[%s:%d] in , new_height3= %d\n", H_);
    BP_LOG(1, kIn, kSrc, __LINE__, "[%s:%d] in , UL_new_width3= %ld\n", long(W_));
    BP_LOG(1, kIn, kSrc, __LINE__, "[%s:%d] in , UL_new_height3= %ld\n", long(H_));
    return kContinue;
}

/* The reduced infrared page and its whitening of the
 * working image, pixel by pixel over the area both images cover. */
int HistogramRoute::Infrared() {
    uint64_t w = 0, h = 0;
    // Uses the same scale_ as the page, so a pixel at x, y in one image is compared with the pixel
    // at x, y in the other.
    if (!ImvaScaleDownGray(in_.ir, uint64_t(in_.irHeight), uint64_t(in_.irWidth), &irWork_, &h, &w, scale_) ||
        !irWork_)
        return -4001;
    const int irW = int(w), irH = int(h);
    MDBG_IMG(0, irWork_, irW, irH, irW, kImgGray, 50, 50, "blank_scale_IR.tif");
    MDBG_IMG(0, work_, W_, H_, W_, kImgGray, 50, 50, "blank_scale.tif");
    int32_t hist[256] = {};
    const int64_t n = int64_t(irW) * irH;
    for (int64_t i = 0; i + 1 < n; ++i) ++hist[irWork_[i]];
    // With fewer than 10 pixels at level 128 the histogram is already sparse there, and 128 serves
    // as the threshold.
    if (hist[128] <= 9) {
        irThreshold_ = 128;
    } else {
        int found = 0, run = 0;
        irThreshold_ = -1;
        // Climbs from 128 looking for ten levels in a row with fewer than 10 pixels, and takes the
        // last of them: if 140 to 149 are sparse, the threshold is 149. Failing that, the first
        // level with fewer than 20 pixels is used.
        for (int level = 128; level <= 255 && irThreshold_ < 0; ++level) {
            if (found == 0 && hist[level] < 20) found = level;
            if (level == 128) continue;
            run = hist[level] < 10 ? run + 1 : 0;
            if (run == 10) irThreshold_ = level;
        }
        if (irThreshold_ < 0) irThreshold_ = found;
    }
    // The two images may differ in size, so the loop stops at the smaller width and height, and
    // irWork_ is indexed with its own stride. Pixels outside the overlap keep their value.
    const int cw = irW < W_ ? irW : W_, ch = irH < H_ ? irH : H_;
    for (int y = 0; y < ch; ++y)
        for (int x = 0; x < cw; ++x)
            if (irWork_[int64_t(y) * irW + x] > irThreshold_) At(work_, x, y) = 255;
    MDBG_IMG(0, work_, W_, H_, W_, kImgGray, 50, 50, "blank_scale_Binary.tif");
    return kContinue;
}

/* After the histogram: the dark bands at the top and bottom. */
void HistogramRoute::EdgeBands() {
    darkEdgeFound_ = darkEdgeAtTop_ = false;
    topEdgeLevel_ = bottomEdgeLevel_ = 0;
    if (irNoneCropped_ || in_.bg < 171) return;
    // Without an infrared page 29 columns are left out on both sides; with one, the full width
    // counts.
    const int x0 = ir_ ? 0 : 29, x1 = ir_ ? W_ - 1 : W_ - 30;
    int32_t top[256] = {}, bottom[256] = {};
    // Each band is up to 59 rows high. On an image of fewer than 118 rows the two overlap and
    // share pixels.
    for (int y = 0; y <= 58 && y < H_; ++y)
        for (int x = x0 < 0 ? 0 : x0; x <= x1 && x < W_; ++x) ++top[At(work_, x, y)];
    for (int y = H_ - 59 < 0 ? 0 : H_ - 59; y < H_; ++y)
        for (int x = x0 < 0 ? 0 : x0; x <= x1 && x < W_; ++x) ++bottom[At(work_, x, y)];
    // On equal counts the lowest level wins, as a later level has to be strictly higher.
    auto peakOf = [](const int32_t* h) {
        int p = 0;
        for (int v = 1; v < 256; ++v)
            if (h[v] > h[p]) p = v;
        return p;
    };
    // Goes down from the peak while the levels hold more than 99 pixels. The stop is the dark foot
    // of the peak, or 0 if the peak reaches that far.
    auto walkDown = [](const int32_t* h, int p) {
        while (p > 0 && h[p] > 99) --p;
        return p;
    };
    // The bright foot of the peak. If no level up to 255 is that thin it returns 0, and the sum
    // taken from it covers the whole band.
    auto upperEdge = [](const int32_t* h, int p) {
        for (int v = p; v <= 255; ++v)
            if (h[v] <= 99) return v;
        return 0;
    };
    auto sum = [](const int32_t* h, int from, int to) {
        int64_t s = 0;
        for (int v = from; v <= to; ++v) s += h[v];
        return s;
    };
    const int tp = peakOf(top), bp = peakOf(bottom);
    topEdgeLevel_ = walkDown(top, tp);
    bottomEdgeLevel_ = walkDown(bottom, bp);
    const int64_t lowTop = sum(top, 0, topEdgeLevel_), lowBottom = sum(bottom, 0, bottomEdgeLevel_);
    // Four rows' worth of pixels. At a width of 400, a band with 1600 or more pixels at or below
    // the foot is not taken as a dark edge.
    const int64_t fourW = 4 * int64_t(W_);
    if (!ir_) {
        // The end with more dark pixels is the candidate. Equal counts leave both flags false.
        if (lowTop < lowBottom) {
            darkEdgeFound_ = lowBottom < fourW;
        } else if (lowBottom < lowTop && lowTop < fourW) {
            darkEdgeFound_ = darkEdgeAtTop_ = true;
        }
        return;
    }
    // With an infrared page the dark count at one end must also match the bright count at the
    // other end: 1000 bright against 700 dark differ by 0.30 and pass, 1000 against 600 differ by
    // 0.40 and fail.
    const int64_t highTop = sum(top, upperEdge(top, tp), 255), highBottom = sum(bottom, upperEdge(bottom, bp), 255);
    /* |difference| / divisor below 0.35; a divisor of 0 never is. */
    auto close = [](int64_t difference, int64_t divisor) {
        return divisor != 0 && double(std::llabs(difference)) / double(divisor) < 0.35;
    };
    if (lowTop < lowBottom) {
        darkEdgeFound_ = close(highTop - lowBottom, highTop) && lowBottom < fourW;
    } else if (lowBottom < lowTop) {
        darkEdgeFound_ = darkEdgeAtTop_ = close(lowTop - highBottom, lowTop) && lowTop < fourW;
    }
}

void HistogramRoute::ConditionHistogram() {
    int32_t* c = hist_;
    // Flattens a spike of pure black to just under level 1, so that it does not show up as a peak
    // or raise the maximum.
    if (c[0] - c[1] > 20000) c[0] = c[1] > 0 ? c[1] - 1 : 0;
    c[255] = c[254];
    // 255 stands for "no spike"; TrimBottom and RouteLevels test for exactly this value.
    backgroundPeak_ = 255;
    for (int k = 1; k <= 254; ++k) {
        // A spike is one level standing more than 20000 above both neighbours. It is replaced by
        // their mean, so 100, 30000, 200 becomes 100, 150, 200. If there are several, the
        // brightest one stays in backgroundPeak_.
        if (c[k] > c[k - 1] && c[k] > c[k + 1] && c[k] - c[k - 1] > 20000 && c[k] - c[k + 1] > 20000) {
            c[k] = (c[k - 1] + c[k + 1]) / 2;
            backgroundPeak_ = k;
        }
    }
    BP_LOG(1, kIn, kSrc, __LINE__, "[%s:%d] in , BackgroundPeak= %d\n", backgroundPeak_);
    // The smoothing works in place: the two lower neighbours already hold new values when level k
    // is computed. A separate output buffer would give other counts and could shift the peaks.
    // Levels 0, 1 and 253 to 255 are not rewritten.
    for (int pass = 0; pass < 2; ++pass)
        for (int k = 2; k <= 252; ++k) c[k] = (c[k - 2] + c[k - 1] + c[k] + c[k + 1] + c[k + 2]) / 5;
    int32_t highest = 0;
    for (int k = 0; k < 256; ++k) highest = c[k] > highest ? c[k] : highest;
    // A quarter of the highest smoothed count, at most 100: 240 gives 60, 4000 gives 100.
    peakTH_ = highest / 4 < 100 ? highest / 4 : 100;
}

/* The peaks in order of level, levels 1 and 0 last. */
void HistogramRoute::SearchPeaks() {
    const int32_t* c = hist_;
    // The tests look up to three levels to either side, so near the ends this returns 0 instead of
    // reading outside the histogram.
    auto at = [c](int k) { return k < 0 || k > 255 ? 0 : c[k]; };
    first_ = second_ = third_ = firstNum_ = secondNum_ = thirdNum_ = numOfPeak_ = valley_ = 0;
    maxHistValue_ = maxHistIndex_ = 0;
    // Writes to the slot given by the current count. Peaks after the third are counted but not
    // stored.
    auto record = [&](int i, int32_t v) {
        if (numOfPeak_ == 1) first_ = i, firstNum_ = v;
        if (numOfPeak_ == 2) second_ = i, secondNum_ = v;
        if (numOfPeak_ == 3) third_ = i, thirdNum_ = v;
    };
    for (int i = 1; i <= 253; ++i) {
        const int32_t v = c[i];
        bool peak;
        if (ir_) {
            peak = at(i - 1) >= at(i - 2) && v >= at(i - 1) && v >= at(i + 1) && at(i + 1) > at(i + 2) && v > 100;
            if (peak) {
                ++numOfPeak_;
                record(i, v);
            }
        } else {
            // `a` is a slope up and down over two levels on each side. `b` accepts a broad or
            // uneven top, if it is at least as high as the levels searched before it and above the
            // levels three steps away.
            const bool a = at(i - 1) > at(i - 2) && v >= at(i - 1) && v > at(i + 1) && at(i + 1) > at(i + 2);
            const bool b = v >= maxHistValue_ && v > at(i - 3) && v > at(i + 3);
            peak = (a || b) && v > peakTH_;
            if (peak) {
                bool near = false;
                // A peak at most 9 levels above a stored one does not raise the count, so record
                // overwrites the latest slot: after 200, a peak at 206 moves first_ to 206, while
                // one at 210 becomes second_. A slot holding 0 counts as empty.
                for (int level : {first_, second_, third_}) near = near || (level != 0 && i - level >= 0 && i - level <= 9);
                if (!near) ++numOfPeak_;
                record(i, v);
            }
        }
        // The first low point after the first peak, looked for until a second peak is counted. 0
        // means not found yet.
        if (numOfPeak_ == 1 && valley_ == 0 && at(i - 2) >= at(i - 1) && at(i - 1) >= v && v <= at(i + 1) &&
            at(i + 1) <= at(i + 2))
            valley_ = i;
        // Must follow the peak test, which compares v with the maximum of the earlier levels.
        if (v > maxHistValue_) maxHistValue_ = v, maxHistIndex_ = i;
    }
    const int32_t limitOne = ir_ ? 100 : peakTH_;
    int level = -1;
    if (c[1] > c[0] && c[1] > c[2] && c[1] > limitOne)
        level = 1;
    else if (c[0] > c[1] && (c[1] > c[2] || c[0] > c[2]) && c[0] > peakTH_)
        level = 0;
    if (level >= 0) {
        ++numOfPeak_;
        // A dark peak found last belongs in front, because the slots are ordered by level: a lone
        // peak at 220 moves to second_ and first_ becomes 0 or 1. The old valley no longer lies
        // between the two, so it is cleared for ColumnTest to set anew.
        if (numOfPeak_ == 2 || numOfPeak_ == 3) {
            if (numOfPeak_ == 3) third_ = second_, thirdNum_ = secondNum_;
            second_ = first_, secondNum_ = firstNum_;
            first_ = level, firstNum_ = c[level];
            valley_ = 0;
        }
        if (c[level] > maxHistValue_) maxHistValue_ = c[level], maxHistIndex_ = level;
    }
}

/* No peak, or three peaks merged by the background colour. */
int HistogramRoute::MergePeaks() {
    const int64_t nSize = int64_t(W_) * H_;
    if (numOfPeak_ == 0 && first_ == 0 && second_ == 0) {
        // Without peaks the image is accepted as two-level if more than half of its pixels are
        // extreme. With irNoneCropped_ that count was set to 0, so having no peaks ends in -4000.
        if (numberOfExtreme_ <= 0.5 * double(nSize)) return -4000;
        first_ = 0, second_ = 255, numOfPeak_ = 2, afterGQ_ = true;
        back_ = in_.bg >= 128 ? 255 : 0;
        valley_ = in_.bg >= 128 ? 250 : 20;
    } else {
        if (irNoneCropped_) return kContinue;
        back_ = 0;
        if (numOfPeak_ == 3) {
            // Integer division: 7000 against 1000 gives 6, so the limit of 6 means a first peak at
            // least seven times as high as the second.
            const int ratio = secondNum_ != 0 ? std::abs(firstNum_ - secondNum_) / secondNum_ : 0;
            const bool black = in_.bg == 0 && ((first_ < 40 && second_ < 40 && ratio >= 6) || (first_ < 20 && second_ < 20));
            const bool white = in_.bg == 255 && first_ >= 129 && second_ >= 129;
            if (black || white) {
                // The two peaks next to the background colour become one, at the level of the
                // higher, and the third moves into second place. If the third lies below the new
                // valley, the midpoint is used: with 200 and 212 the valley is 206 and not 220.
                valley_ = second_ + 20;
                if (firstNum_ <= secondNum_) {
                    const int oldSecond = second_;
                    first_ = second_, firstNum_ = secondNum_;
                    if (white && third_ < valley_) valley_ = (oldSecond + third_) >> 1;
                }
                second_ = third_, secondNum_ = thirdNum_;
                numOfPeak_ = 2;
            }
        }
    }
    for (const auto& [label, value] :
         {std::pair<const char*, int>{"FirstPeakLevel", first_}, {"SecondPeakLevel", second_},
          {"ThirdPeakLevel", third_}, {"FirstPeakNum", firstNum_}, {"SecondPeakNum", secondNum_},
          {"ThirdPeakNum", thirdNum_}, {"ValleyLevel", valley_}, {"nMaxHistValue", maxHistValue_},
          {"nMaxHistIndex", maxHistIndex_}, {"NumOfPeak", numOfPeak_}})
        MDBG(1, "", kIn, "[%s:%d] in , %s= %d\n", kSrc, __LINE__, label, value);
    return kContinue;
}

/* A uniform tail of rows at the background spike's level. */
int HistogramRoute::TrimBottom() {
    BP_LOG(1, kIn, kSrc, __LINE__, "[%s:%d] in , new_height= %d\n", H_);
    newHeight_ = H_;
    if (backgroundPeak_ != 255) {
        for (int y = H_ - 1; y >= 0; --y) {
            int64_t sum = 0;
            for (int x = 0; x < W_; ++x) sum += At(work_, x, y);
            // The mean is cut to an integer, so a row with slight noise just above the level still
            // counts as uniform.
            if (sum / W_ != backgroundPeak_) {
                // The first differing row and the one above it go too: with 100 rows of which 90
                // to 99 are uniform, y is 89 and 88 rows remain. If the last row already differs,
                // nothing is cut.
                newHeight_ = y == H_ - 1 ? H_ : y - 1;
                break;
            }
        }
    }
    BP_LOG(1, kIn, kSrc, __LINE__, "[%s:%d] in , new_height= %d\n", newHeight_);
    return newHeight_ < 1 ? -4000 : kContinue;
}

/* Which analysis the levels get. */
int HistogramRoute::RouteLevels() {
    if (numOfPeak_ == 2) return ColumnTest();
    paper_ = numOfPeak_ == 1 ? first_ : 0;
    if (numOfPeak_ == 1 && backgroundPeak_ != 255) {
        const int d = first_ - backgroundPeak_;
        // A peak within 20 levels of the spike gives no second level to compare with, so the case
        // stays open unless a dark edge was found.
        if (std::abs(d) <= 20 && !darkEdgeFound_ && !afterGQ_) return kUnsettled;
        confirmed_ = true, tentative_ = false;
        if (std::abs(d) > 20) {
            paper_ = first_;
            back_ = backgroundPeak_;
            // Keeps first_ as the darker level and puts the valley one step from the spike, on the
            // paper's side: a spike at 100 and a peak at 220 give a valley of 101.
            if (backgroundPeak_ < first_) {
                valley_ = backgroundPeak_ + 1;
                second_ = first_;
                first_ = backgroundPeak_;
            } else {
                valley_ = backgroundPeak_ - 1;
                second_ = backgroundPeak_;
            }
        }
        return kContinue;
    }
    if (darkEdgeFound_ || afterGQ_) {
        confirmed_ = true, tentative_ = false;
        return kContinue;
    }
    return kUnsettled;
}

/* Two levels, told apart by a column of the page. */
int HistogramRoute::ColumnTest() {
    uint8_t* marks = nullptr;
    if (!ImvaAllocBytes(uint32_t(newHeight_ > 0 ? newHeight_ : 1), &marks)) return -4001;
    // 0 means that no valley is known, and the midpoint is taken: levels 0 and 220 give 110.
    if (valley_ == 0) {
        valley_ = (first_ + second_) >> 1;
        BP_LOG(1, kIn, kSrc, __LINE__, "[%s:%d] in , ValleyLevel= %d\n", valley_);
    }
    if (first_ < 20 && valley_ < 35) {
        valley_ = (first_ + second_) >> 1;
        BP_LOG(1, kIn, kSrc, __LINE__, "[%s:%d] in , ValleyLevel= %d\n", valley_);
    }
    // Two columns slightly right of the centre, clamped for narrow images. The first is marked row
    // by row, the second serves as a cross-check.
    const int xa = Clamp(W_ / 2 + 10, 0, W_ - 1), xb = Clamp(W_ / 2 + 20, 0, W_ - 1);
    int nLow = 0, nHigh = 0, transitions = 0, crossings = 0;
    for (int y = 0; y < newHeight_; ++y) {
        const uint8_t v = At(work_, xa, y);
        marks[y] = v < valley_ ? 1 : 2;
        ++(v < valley_ ? nLow : nHigh);
        if (y > 0) {
            transitions += marks[y] != marks[y - 1];
            const int a = At(work_, xb, y), b = At(work_, xb, y - 1);
            // Strict on both sides: a pixel exactly at the valley makes no crossing here, whereas
            // in `marks` it counts as bright.
            crossings += (a < valley_ && b > valley_) || (a > valley_ && b < valley_);
        }
    }
    back_ = first_, tentative_ = false, confirmed_ = true;
    // True if the first three and the last three rows carry the mark. For fewer than three rows
    // the index is held inside the column.
    auto ends = [&](uint8_t mark) {
        if (newHeight_ < 1) return false;
        for (int k = 0; k < 3; ++k)
            if (marks[k < newHeight_ ? k : newHeight_ - 1] != mark ||
                marks[newHeight_ - 1 - k >= 0 ? newHeight_ - 1 - k : 0] != mark)
                return false;
        return true;
    };
    auto set = [&](int paper, int back) { paper_ = paper, back_ = back; };
    const bool bright = in_.bg == 255 && first_ > 140 && (ir_ || secondNum_ > 2000);
    if (newHeight_ < 1) {
        set(second_, first_);
    } else if (afterGQ_) {
        nHigh < nLow ? set(first_, second_) : set(second_, first_);
    } else if (ends(1)) {
        // Dark at both ends with one bright stretch of more than 20 rows, seen in both columns, is
        // a bright sheet on a dark background. Without that pattern or a fitting background colour
        // the dark level is taken as paper, but only tentatively.
        if (nHigh > 20 && transitions == 2 && crossings == 2) {
            set(second_, first_);
        } else if ((in_.bg == 0 && first_ <= 49) || bright) {
            set(second_, first_);
        } else {
            set(first_, second_);
            tentative_ = true, confirmed_ = false;
        }
    } else if (ends(2)) {
        if (nLow > 20 && transitions == 2 && crossings == 2) {
            set(first_, second_);
        } else if (bright) {
            // Fewer than 20 dark rows, and fewer than bright ones, are too few to be the paper, so
            // the bright level is chosen.
            nLow < nHigh && nLow < 20 ? set(second_, first_) : set(first_, second_);
        } else {
            set(second_, first_);
            tentative_ = true, confirmed_ = false;
        }
    } else {
        nHigh < nLow ? set(first_, second_) : set(second_, first_);
    }
    ImvaFreeBytes(&marks);
    return kContinue;
}

/* The histogram of the working image, its peaks and from them the paper,
 * background and valley levels. */
int HistogramRoute::Levels() {
    const int64_t nSize = int64_t(W_) * H_;
    BP_LOG(1, kIn, kSrc, __LINE__, "[%s:%d] in , nSize= %d\n", int(nSize));
    memset(hist_, 0, sizeof hist_);
    for (int64_t i = 0; i + 1 < nSize; ++i) ++hist_[work_[i]];
    EdgeBands();
    if (irNoneCropped_) {
        numberOfExtreme_ = 0;
        afterGQ_ = false;
    } else {
        // Has to be counted before ConditionHistogram, which changes the counts at both ends.
        numberOfExtreme_ = hist_[0] + hist_[1] + hist_[2];
        for (int v = 235; v <= 255; ++v) numberOfExtreme_ += hist_[v];
        BP_LOG(1, kIn, kSrc, __LINE__, "[%s:%d] in , NumberOfExtreme= %d\n", numberOfExtreme_);
        // Either more than three quarters of the pixels are extreme, or over a tenth are pure
        // white with at least 10 pixels at 254. The levels are then fixed at 0 and 255 and the
        // peak search is skipped.
        afterGQ_ = numberOfExtreme_ > 0.75 * double(nSize) ||
                   (int64_t(hist_[255]) * 10 > nSize && hist_[254] >= 10);
    }
    BP_LOG(1, kIn, kSrc, __LINE__, "[%s:%d] in , IsAfterGrayQualityImage= %d\n", int(afterGQ_));
    if (afterGQ_) {
        MDBG(kBPTime, "", kIn, "Peak = %ld\t\n", 2L);
        first_ = 0, second_ = 255, secondNum_ = 0, maxHistIndex_ = 0;
        valley_ = in_.bg >= 128 ? 250 : 20;
        numOfPeak_ = 2;
        newHeight_ = H_;
    } else {
        // The order matters: SearchPeaks needs the smoothed counts and peakTH_, and TrimBottom
        // needs backgroundPeak_.
        ConditionHistogram();
        SearchPeaks();
        int r = MergePeaks();
        if (r != kContinue) return r;
        if (irNoneCropped_) {
            MDBG(kBPTime, "", kIn, "Peak = %ld\t\n", long(numOfPeak_));
            newHeight_ = H_;
            paper_ = 0;
            return kUnsettled;
        }
        r = TrimBottom();
        if (r != kContinue) return r;
        // If black still holds more than half of the highest count, it becomes the first level and
        // the former first peak the second. One peak at 220 thus turns into two levels, which
        // sends RouteLevels to ColumnTest.
        if (hist_[0] > maxHistValue_ >> 1) {
            ++numOfPeak_;
            backgroundPeak_ = 0, valley_ = 0;
            second_ = first_, secondNum_ = firstNum_;
            first_ = 0;
        }
        MDBG(kBPTime, "", kIn, "Peak = %ld\t\n", long(numOfPeak_));
    }
    const int r = RouteLevels();
    if (r == kUnsettled || r < 0) return r;
    BP_LOG(1, kIn, kSrc, __LINE__, "[%s:%d] PaperLevel = %d\n", paper_);
    BP_LOG(1, kIn, kSrc, __LINE__, "[%s:%d] BackLevel = %d\n", back_);
    BP_LOG(1, kIn, kSrc, __LINE__, "[%s:%d] ValleyLevel = %d\n", valley_);
    return kContinue;
}

}  // namespace imva
