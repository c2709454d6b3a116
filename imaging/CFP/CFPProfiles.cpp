/* The profile routines of the form-paper engine: paper counts, windowed
 * positions, sprocket-hole runs and print edges. */
#include <cstdlib>

#include "CFPContFormPaperLib.h"
#include "COM/COMCommon.h"
#include "core/ImvaDebug.h"

namespace imva {
namespace {

const char* const kSrc = "CFPContFormPaperLib";
constexpr uint32_t kL1 = 0x80000001u, kL4 = 0x80000004u;

/* Gray is the byte; colour (R + 2 G + B) >> 2. */
struct Pixel {
    int channels;
    int map[4];
    // The weights add up to four, so the shift brings the sum back to 0..255 and gray and colour
    // can share thresholds: R 100, G 200, B 40 gives (100 + 400 + 40) >> 2 = 135.
    int Bright(const uint8_t* p) const {
        return channels == 1 ? p[0] : (p[map[0]] + 2 * p[map[1]] + p[map[2]]) >> 2;
    }
};

bool RegionOk(const uint8_t* image, int depth, int channels, int width, int height, int stride) {
    return image && depth == 8 && (channels == 1 || channels == 3 || channels == 4) && width > 0 && height > 0 &&
           int64_t(channels) * width <= stride;
}

int Refuse() {
    IMVA_LOG(kL1, kSrc, "Error!! Wrong parameters.\n");
    IMVA_LOG(kL4, kSrc, "MSGOut: %d\n", -2);
    return -2;
}

int MakePixel(int channels, int order, Pixel* px) {
    px->channels = channels;
    if (channels == 1) return 1;
    return comGetRGBChannelSequence(channels, unsigned(order), px->map);
}

}  // namespace

// Counts are added to what the profiles already hold, so the caller clears them first or lets
// several calls build up.
int cfpPositionHistogram(const uint8_t* image, int depth, int channels, int order, int width, int height, int stride,
                         int32_t* colProfile, int32_t* rowProfile) {
    IMVA_LOG(kL4, kSrc, "In\n");
    if (!RegionOk(image, depth, channels, width, height, stride) || (!colProfile && !rowProfile)) return Refuse();
    Pixel px{};
    const int status = MakePixel(channels, order, &px);
    if (status <= 0) return status;
    for (int r = 0; r < height; ++r) {
        const uint8_t* row = image + int64_t(r) * stride;
        int count = 0;
        for (int x = 0; x < width; ++x) {
            if (px.Bright(row + x * channels) > 63) {
                ++count;
                if (colProfile) ++colProfile[x];
            }
        }
        if (rowProfile) rowProfile[r] += count;
    }
    IMVA_LOG(kL4, kSrc, "MSGOut: %d\n", 1);
    return 1;
}

// The window slides: each step adds the entry that comes in and drops the one that leaves, so the
// cost per index does not grow with n. With n = 1, threshold 10, zero guards and entries 0 5 5 0
// the sums are 5 10 10 5, giving start 1 and end 3.
int cfpGetPosition(const int32_t* profile, int count, int n, int threshold, int minSpan, int* found, int* start,
                   int* end) {
    IMVA_LOG(kL4, kSrc, "In\n");
    if (!profile || count <= 0 || n < 0 || threshold < 0 || minSpan < 0 || !found || (!start && !end)) {
        if (found) *found = 0;
        if (start) *start = 0;
        if (end) *end = count;
        return Refuse();
    }
    int first = -1, last = -1;
    int64_t sum = 0;
    for (int k = -n; k <= n; ++k) sum += profile[k];
    for (int i = 0; i < count; ++i) {
        if (i > 0) sum += int64_t(profile[i + n]) - profile[i - 1 - n];
        if (sum >= threshold) {
            if (first < 0) first = i;
            last = i;
        }
    }
    // Without a usable span the result is the whole range 0..count with found at 0, yet the return
    // is still 1, so callers must look at found. Weak entries between the first and the last hit
    // do not split the span.
    int f = 0, s = 0, e = count;
    if (first >= 0 && !(minSpan > 0 && last + 1 - first < minSpan)) {
        f = 1;
        s = first;
        e = last + 1;
    }
    *found = f;
    if (start) *start = s;
    if (end) *end = e;
    IMVA_LOG(kL4, kSrc, "MSGOut: %d\n", 1);
    return 1;
}

int cfpHolesHistogram(const uint8_t* image, int depth, int channels, int order, int width, int height, int stride,
                      int direction, int scanDepth, int paperThreshold, int darkThreshold, int neutralTolerance,
                      int minRun, int maxRun, int32_t* rowProfile) {
    IMVA_LOG(kL4, kSrc, "In\n");
    if (!RegionOk(image, depth, channels, width, height, stride) || !rowProfile ||
        (direction != 1 && direction != -1))
        return Refuse();
    Pixel px{};
    const int status = MakePixel(channels, order, &px);
    if (status <= 0) return status;
    // For direction -1 the step is negative, so image must point at the last pixel of the first
    // row; the byte offsets inside a pixel still count forwards.
    const int step = direction * channels;
    for (int r = 0; r < height; ++r) {
        const uint8_t* row = image + int64_t(r) * stride;
        int e = 0;
        for (int i = 0; i < width; ++i)
            if (px.Bright(row + i * step) >= paperThreshold) {
                e = i;
                break;
            }
        int best = 0, run = 0;
        // The loop takes one turn more than scanDepth, with dark left false and no pixel read, to
        // close a run that reaches the end of the scan.
        for (int i = e; i <= e + scanDepth; ++i) {
            bool dark = false;
            if (i < e + scanDepth) {
                const uint8_t* p = row + i * step;
                const int b = px.Bright(p);
                dark = b < darkThreshold;
                if (dark && channels != 1)
                    for (int c = 0; c < 3; ++c) dark = dark && std::abs(p[px.map[c]] - b) < neutralTolerance;
            }
            if (dark) {
                ++run;
            } else {
                // A run of maxRun or more is dropped, not cut down: with limits 3 and 10, runs of
                // 2, 5 and 12 leave 5.
                if (run >= minRun && run < maxRun && run > best) best = run;
                run = 0;
            }
        }
        if (best >= minRun && best < maxRun && best > 0) rowProfile[r] += best;
    }
    IMVA_LOG(kL4, kSrc, "MSGOut: %d\n", 1);
    return 1;
}

// On a miss the three outputs stay untouched, so the caller sets found to 0 beforehand. With holes
// = 2 and 20-entry runs starting at 10, 110 and 210 the centres are 20, 120 and 220, so position
// becomes 170 and size 20.
int cfpSeekHolePos(const int32_t* profile, int count, int holes, int threshold, int minRun, int maxRun, int* found,
                   int* position, int* size) {
    IMVA_LOG(kL4, kSrc, "In\n");
    if (!profile || count <= 0 || holes <= 0 || minRun >= maxRun || !found || !position || !size) return Refuse();
    int k = 0, avg = 0, prevStart = -1, prevEnd = -1, prevLen = 0;
    for (int i = 0; i < count;) {
        if (profile[i] < threshold) {
            ++i;
            continue;
        }
        const int s = i;
        while (i < count && profile[i] >= threshold) ++i;
        const int e = i;
        const int len = e - s;
        // A run of the wrong length is skipped without replacing the previous one, so the next
        // spacing is measured across it.
        if (len < minRun || len >= maxRun) continue;
        const int c = (s + e + 1) >> 1;
        const int cp = (prevStart + prevEnd + 1) >> 1;
        const int p = c - cp;
        // Spacing is tested from the fourth accepted run on, when avg rests on two gaps. The mean
        // must be at least maxRun, and a gap more than 50 percent off it ends the search. Testing
        // avg <= 0 first keeps zero out of the division.
        if (k > 2 && (avg <= 0 || avg < maxRun || std::abs(p - avg) * 100 / avg > 50)) break;
        if (k > 0) avg = ((k - 1) * avg + p + (k >> 1)) / k;
        if (k == holes) {
            *found = 1;
            *position = (c + cp) >> 1;
            *size = (prevLen + len + 1) >> 1;
            break;
        }
        prevStart = s;
        prevEnd = e;
        prevLen = len;
        ++k;
    }
    IMVA_LOG(kL4, kSrc, "MSGOut: %d\n", 1);
    return 1;
}

int cfpEdgeHistogram(const uint8_t* image, int depth, int channels, int order, int width, int height, int stride,
                     int paperThreshold, int margin, int gap, int brightnessThreshold, int channelThreshold,
                     int32_t* rowProfile) {
    IMVA_LOG(kL4, kSrc, "In\n");
    if (!RegionOk(image, depth, channels, width, height, stride) || !rowProfile) return Refuse();
    Pixel px{};
    const int status = MakePixel(channels, order, &px);
    if (status <= 0) return status;
    for (int r = 0; r < height; ++r) {
        const uint8_t* row = image + int64_t(r) * stride;
        int first = -1, last = -1;
        for (int x = 0; x < width; ++x)
            if (px.Bright(row + x * channels) >= paperThreshold) {
                if (first < 0) first = x;
                last = x;
            }
        // Both limits move in by margin + gap, so a neighbour gap pixels away still lies inside
        // the paper and the paper edge is not counted as print. On paper too narrow for this, left
        // passes right and the row adds 0.
        const int left = first < 0 ? 0 : first + margin + gap;
        const int right = last < 0 ? width : last - margin - gap;
        int edges = 0;
        for (int x = left; x < right; ++x) {
            const uint8_t* p = row + x * channels;
            const int b = px.Bright(p);
            bool edge = false;
            // A pixel counts once, whichever side differs. A strong line one pixel wide with a gap
            // of 2 gives three edge pixels: itself and those 2 to its left and right.
            for (int side = -1; side <= 1 && !edge; side += 2) {
                const uint8_t* q = p + side * gap * channels;
                edge = std::abs(b - px.Bright(q)) >= brightnessThreshold;
                if (channels != 1)
                    for (int c = 0; c < 3 && !edge; ++c)
                        edge = std::abs(p[px.map[c]] - q[px.map[c]]) >= channelThreshold;
            }
            if (edge) ++edges;
        }
        rowProfile[r] += edges;
    }
    IMVA_LOG(kL4, kSrc, "MSGOut: %d\n", 1);
    return 1;
}

}  // namespace imva
