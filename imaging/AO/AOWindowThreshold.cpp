/* The foreground range of a window: a sampled histogram, smoothed; its main
 * peak (the paper) with its bounds and an iterative two-class threshold
 * choose the open range of values that count as ink, the smaller side of
 * the histogram. */
#include "AOPixels.h"
#include "AOPreprocess.h"

namespace imva {
namespace {

// Decides which pixel values of a window are ink and returns them as an open range: a value v is
// ink when low < v < high. One-bit images are settled by a plain majority count. For the other
// forms a smoothed copy of the histogram feeds two independent estimates, the bounds of the
// highest peak and a threshold between two class means, and the last step combines them. The peak
// search has to run on the smoothed values before the bounds, which need its peak and its
// ascending valley list.
enum Slope { kNone, kRising, kFalling };

// The input and output must be different arrays, because each output bin reads the unsmoothed
// neighbours on both sides.
void SmoothOnce(const int32_t* in, int32_t* out) {
    out[0] = (2 * in[0] + in[1]) / 3;
    for (int32_t i = 1; i < 255; ++i) out[i] = (in[i - 1] + 2 * in[i] + in[i + 1]) >> 2;
    out[255] = (in[254] + 2 * in[255]) / 3;
}

}  // namespace

// Each pass smooths into t and back, so 20 smoothings end in h itself. The divisions truncate, so
// a lone bin holding 1 disappears at once.
int32_t AOPSmoothHistogram(int32_t* h) {
    int32_t t[256];
    for (int pass = 0; pass < 10; ++pass) {
        SmoothOnce(h, t);
        SmoothOnce(t, h);
    }
    return 0;
}

// Here s is the first bin of the current level stretch, and an extremum is placed in the middle of
// its stretch: a top over bins 11..13 gives (11 + 13) >> 1 = 12. Of equally high peaks the lowest
// bin wins, and an all-zero histogram leaves the peak at -1.
void AOPFindPeaksValleys(const int32_t* S, int32_t* valleys, int32_t* valleyCount, int32_t* mainPeak) {
    Slope state = kNone;
    int32_t s = 0, count = 0, peak = -1, height = 0;
    auto takePeak = [&](int32_t p) {
        if (S[p] > height) {
            peak = p;
            height = S[p];
        }
    };
    for (int32_t i = 1; i <= 254; ++i) {
        if (S[i - 1] < S[i]) {
            if (state != kRising) {
                valleys[count++] = (s + i - 1) >> 1;
                state = kRising;
            }
            s = i;
        } else if (S[i - 1] > S[i]) {
            if (state != kFalling) {
                takePeak((s + i - 1) >> 1);
                state = kFalling;
            }
            s = i;
        }
    }
    // The loop never compares bins 254 and 255, so a stretch or slope that runs to the end is
    // closed here.
    if (state != kFalling && S[254] <= S[255]) takePeak((s + 255) >> 1);
    if (S[254] >= S[255] && state != kRising) valleys[count++] = (s + 255) >> 1;
    *valleyCount = count;
    *mainPeak = peak;
}

void AOPPeakBounds(const int32_t* S, const int32_t* valleys, int32_t valleyCount, int32_t p, int32_t* lower,
                   int32_t* upper) {
    if (p < 0) {
        *lower = *upper = 0;
        return;
    }
    const int32_t half = S[p] >> 1;
    int32_t L = 0, U = 255;
    for (int32_t j = p; j >= 2; --j) {
        const int32_t a = S[j - 1], b = S[j];
        if (a == 0) {
            L = j - 1;
            break;
        }
        // Since a > b is already ruled out, the second test needs a == b: below half the peak
        // height, a level pair that does not fall further ends the peak as a shoulder.
        if (a > b || (b < half && S[j - 2] >= a && a >= b)) {
            L = j;
            break;
        }
    }
    // This mirrors the downward walk; its limits keep S[k + 1] within the array.
    for (int32_t k = p + 1; p <= 253 && k <= 254; ++k) {
        const int32_t a = S[k], b = S[k - 1];
        if (a == 0) {
            U = k;
            break;
        }
        if (a > b || (b < half && a >= b && S[k + 1] >= a)) {
            U = k - 1;
            break;
        }
    }
    int32_t vL = 0, vR = 255;
    // Relies on ascending valleys: the last one below p and the first one above it are the
    // nearest.
    for (int32_t i = 0; i < valleyCount; ++i) {
        if (valleys[i] < p) vL = valleys[i];
        if (valleys[i] > p) {
            vR = valleys[i];
            break;
        }
    }
    // A walk that stopped above zero has not reached the foot of the peak, so the bound moves
    // halfway to the valley: 180 with a valley at 150 becomes 165.
    if (S[L] != 0) L = (L + vL) >> 1;
    if (S[U] != 0) U = (U + vR) >> 1;
    *lower = L;
    *upper = U;
}

// Counts are added to the histogram as handed in, so it must start at zero.
int32_t AOPWindowThreshold(const uint8_t* image, int32_t width, int32_t height, int32_t /*XRes*/,
                           int32_t pixelCode, int32_t bytesPerLine, int32_t step, int32_t left, int32_t top,
                           int32_t right, int32_t bottom, int32_t* histogram, int32_t* low, int32_t* high) {
    const int32_t x0 = left > 0 ? left : 0, y0 = top > 0 ? top : 0;
    const int32_t x1 = right < width - 1 ? right : width - 1, y1 = bottom < height - 1 ? bottom : height - 1;
    if (pixelCode == kAOPixel1) {
        for (int32_t y = y0; y <= y1; y += step) {
            const uint8_t* row = image + int64_t(y) * bytesPerLine;
            for (int32_t x = x0; x <= x1; x += step) ++histogram[AOBit(row, x) ? 255 : 0];
        }
        // The rarer value is ink, and a tie makes black the ink.
        if (histogram[0] > histogram[255]) {
            *low = 128;
            *high = 256;
        } else {
            *low = -1;
            *high = 128;
        }
        return 0;
    }
    const int32_t bpp = AOBytesPerPixel(pixelCode);
    if (bpp == 0) return -1;
    const int32_t sample = 3 * step;
    const int64_t stride = int64_t(width) * bpp;
    /* The pixel form is fixed for the window: one sampling loop each. */
    auto count = [&](auto value) {
        for (int32_t y = y0; y <= y1; y += sample) {
            const uint8_t* row = image + y * stride;
            for (int32_t x = x0; x <= x1; x += sample) ++histogram[value(row, x)];
        }
    };
    switch (pixelCode) {
        case kAOPixel8: count([](const uint8_t* row, int32_t x) { return row[x]; }); break;
        case kAOPixel24: count([](const uint8_t* row, int32_t x) { return AOLuminance(row + 3 * x); }); break;
        case kAOPixelRGBX: count([](const uint8_t* row, int32_t x) { return AOLuminance(row + 4 * x); }); break;
        default: count([](const uint8_t* row, int32_t x) { return AOLuminance(row + 4 * x + 1); }); break;
    }
    int32_t S[256];
    // The smoothing works on a copy, leaving the raw counts in the caller's histogram.
    for (int32_t i = 0; i < 256; ++i) S[i] = histogram[i];
    AOPSmoothHistogram(S);
    int32_t valleys[256], valleyCount = 0, peak = -1;
    AOPFindPeaksValleys(S, valleys, &valleyCount, &peak);
    int32_t t = 128;
    int64_t lowSum = 0, highSum = 0;
    // Ten rounds move t to the midpoint of the two class means: with equal spikes at 40 and 200, t
    // goes from 128 to 120 and stays. An empty class has mean 0, so a single spike at 200 gives t
    // = 100.
    for (int iteration = 0; iteration < 10; ++iteration) {
        int64_t lowMean = 0, highMean = 0, weighted = 0;
        lowSum = highSum = 0;
        if (t > 0) {
            for (int32_t i = 0; i < t && i < 256; ++i) {
                lowSum += S[i];
                weighted += int64_t(i) * S[i];
            }
            lowMean = lowSum > 0 ? weighted / lowSum : 0;
            if (lowSum <= 0) lowMean = 0;
        }
        if (t <= 255) {
            weighted = 0;
            for (int32_t i = t > 0 ? t : 0; i < 256; ++i) {
                highSum += S[i];
                weighted += int64_t(i) * S[i];
            }
            highMean = highSum > 0 ? weighted / highSum : 0;
        }
        t = int32_t((lowMean + highMean) >> 1);
    }
    int32_t L = 0, U = 0;
    AOPPeakBounds(S, valleys, valleyCount, peak, &L, &U);
    // The sums come from the last round's split, before its final update of t.
    const bool dark = double(lowSum) > 0.9 * double(lowSum + highSum);
    // When t lies within the main peak it would split the paper, so the peak's bound replaces it:
    // L = 100, t = 120, U = 240 on a light page gives ink below 100. With no samples t and both
    // bounds are 0, and the range (-1, 0) holds no value.
    if (L < t && t < U) {
        *low = dark ? U : -1;
        *high = dark ? 256 : L;
    } else {
        *low = dark ? t : -1;
        *high = dark ? 256 : t;
    }
    return 0;
}

}  // namespace imva
