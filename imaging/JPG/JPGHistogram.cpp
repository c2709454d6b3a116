/*
 * Finds where a scanned document lies in its image by counting, per column and per row, the pixels
 * that stand out. jpgPositionHistogram is called for each decoded strip and adds to profiles the
 * caller owns; it does not clear them, so they must start at zero. The strip at row 0 also builds
 * the background profile, so when a background is used that strip has to come first and the same
 * array must be passed with the later strips. jpgGetPosition then takes one finished profile and
 * turns it into a first position and an exclusive end.
 */
#include "JPGHistogram.h"

#include <algorithm>
#include <cstdlib>

#include "core/ImvaDebug.h"
#include "JPG.h"
#include "JPGCommon.h"

namespace imva {

namespace {

constexpr const char* kSrc = "JPGJpegLib";
constexpr uint32_t kLogError = 0x80000001u;
constexpr uint32_t kLogTrace = 0x80000004u;

/* A pixel counts when it differs this much from the background ... */
constexpr int kBackgroundDiff = 40;
/* ... or from the pixel rowGap rows below. */
constexpr int kRowDiff = 20;
/* A background band this noisy is not trusted as reference. */
constexpr int64_t kNoisyVariance = 140;
/* Columns farther than this from the reference level are not background. */
constexpr int kLevelTolerance = 23;

// Brightness of one pixel as (r + 2g + b) / 4, rounded down, so colour and gray rows share the
// range 0..255 and the same thresholds. For example r=100, g=200, b=50 gives 550 >> 2 = 137.
struct Luma {
    long channels;
    uint32_t r, g, b;
    int operator()(const uint8_t* row, long x) const {
        const uint8_t* p = row + x * channels;
        if (channels == 1) return p[0];
        return (p[r] + 2 * p[g] + p[b]) >> 2;
    }
};

struct Band {
    int64_t mean;
    int64_t variance;
};

/* Rounded mean and variance of bg[from, to). */
Band BandStats(const int32_t* bg, long from, long to) {
    // The length is a divisor, so the band must not be empty; FinishBackground ensures this with
    // its width test.
    const int64_t len = to - from;
    int64_t sum = 0;
    for (long x = from; x < to; ++x) sum += bg[x];
    const int64_t mean = (sum + len / 2) / len;
    int64_t squares = 0;
    for (long x = from; x < to; ++x) squares += (bg[x] - mean) * (bg[x] - mean);
    return {mean, (squares + len / 2) / len};
}

/* Averages the column sums of n rows and marks the columns that do not match
 * the background level of the two side bands. */
void FinishBackground(int32_t* bg, long width, long n, long margin) {
    // Adding n / 2 rounds to nearest. From here on the values are averages in 0..255, which leaves
    // -1 free as a mark.
    for (long x = 0; x < width; ++x) bg[x] = static_cast<int32_t>((bg[x] + n / 2) / n);
    const long m8 = static_cast<long>(margin * 0.8 + 0.5);
    const long m6 = static_cast<long>(margin * 0.6 + 0.5);
    // The bands skip m8 columns at each edge and m6 on either side of the centre. With margin 300,
    // m8 is 240 and m6 is 180, so a width of 2480 gives the bands 240..1060 and 1420..2240. Widths
    // up to 1320 return here with the averages unmarked, so every column is then treated as
    // background.
    if ((m6 + 2 * m8) * 2 >= width) return;

    const Band left = BandStats(bg, m8, width / 2 - m6);
    const Band right = BandStats(bg, width / 2 + m6, width - m8);
    const bool leftNoisy = left.variance >= kNoisyVariance;
    const bool rightNoisy = right.variance >= kNoisyVariance;
    int64_t reference;
    if (!leftNoisy && !rightNoisy) {
        // Two quiet bands that agree are averaged; if they disagree the left one wins. Means of
        // 200 and 210 give 205, while 200 and 230 give 200.
        reference = std::llabs(left.mean - right.mean) <= kLevelTolerance ? (left.mean + right.mean) >> 1
                                                                            : left.mean;
    } else if (!rightNoisy) {
        reference = right.mean;
    } else if (!leftNoisy) {
        reference = left.mean;
    } else {
        // With both bands noisy there is no reference level, so no column is marked and all keep
        // their own average.
        return;
    }
    for (long x = 0; x < width; ++x) {
        if (std::llabs(bg[x] - reference) > kLevelTolerance) bg[x] = -1;
    }
}

}  // namespace

int32_t jpgPositionHistogram(const uint8_t* pStrip, long bitsPerSample, long channels, long channelSeq,
                             long width, long imageHeight, long bytesPerLine, long margin, long refHeight,
                             long firstRow, long stripRows, long rowGap, int32_t* pColumnProfile,
                             int32_t* pRowProfile, int32_t* pBackground) {
    IMVA_LOG(kLogTrace, kSrc, "In\n");
    int32_t msg = JPGMsg_Ok;
    /* No row of this strip has a partner rowGap rows below inside the image. */
    if (imageHeight - rowGap <= firstRow) {
        // This test comes before the argument check, so such a strip succeeds with the profiles
        // untouched. With imageHeight 1000 and rowGap 8, that holds for every strip starting at
        // row 992 or later.
        IMVA_LOG(kLogTrace, kSrc, "MSGOut: %d\n", msg);
        return msg;
    }
    if (!pStrip || bitsPerSample != 8 || (channels != 1 && channels != 3 && channels != 4) || width < 1 ||
        imageHeight < 1 || bytesPerLine < channels * width || margin < 1 || refHeight < 1 || firstRow < 0 ||
        stripRows < 1 || rowGap < 1 || rowGap >= stripRows || !pColumnProfile || !pRowProfile) {
        msg = JPGMsg_WrongArg;
        IMVA_LOG(kLogError, kSrc, "Error!!Wrong parameters.\n");
        IMVA_LOG(kLogTrace, kSrc, "MSGOut: %d\n", msg);
        return msg;
    }

    // A resolution of 300 samples 15 rows. A very low one such as 5 rounds to 0 rows, which
    // switches the background comparison off.
    const long sampleRows = static_cast<long>(refHeight * 0.05 + 0.5);
    const bool useBackground = pBackground && sampleRows > 0;
    uint32_t pos[4] = {0, 0, 0, 0};
    msg = jpgGetRGBChannelSequence(static_cast<int32_t>(channels), static_cast<int32_t>(channelSeq), pos);
    if (msg != JPGMsg_Ok) {
        IMVA_LOG(kLogTrace, kSrc, "MSGOut: %d\n", msg);
        return msg;
    }
    const Luma luma{channels, pos[0], pos[1], pos[2]};
    // The last strip may be declared taller than what is left of the image; the surplus rows are
    // neither read nor counted.
    const long rows = std::min(stripRows, imageHeight - firstRow);
    auto rowAt = [&](long r) { return pStrip + r * bytesPerLine; };

    if (useBackground && firstRow == 0) {
        // The same n must be used for summing and for averaging, as a first strip shorter than
        // sampleRows supplies fewer rows.
        const long n = std::min(sampleRows, rows);
        std::fill(pBackground, pBackground + width, 0);
        for (long r = 0; r < n; ++r) {
            const uint8_t* row = rowAt(r);
            for (long x = 0; x < width; ++x) pBackground[x] += luma(row, x);
        }
        FinishBackground(pBackground, width, n, margin);
    }

    for (long r = 0; r < rows; ++r) {
        const uint8_t* row = rowAt(r);
        // Partners are looked up within this strip alone. In a strip of 64 rows with rowGap 8,
        // rows 56..63 have none and can count through the background test only.
        const uint8_t* below = r + rowGap < rows ? rowAt(r + rowGap) : nullptr;
        int32_t& rowCount = pRowProfile[firstRow + r];
        for (long x = 0; x < width; ++x) {
            const int v = luma(row, x);
            bool count = false;
            // A pixel counts at most once, whichever test it passes. With background 200 and v =
            // 165 the difference of 35 is too small, but a pixel of 190 below it differs by 25 and
            // still counts it.
            if (useBackground && pBackground[x] != -1 && std::abs(pBackground[x] - v) >= kBackgroundDiff) {
                count = true;
            } else if (below && std::abs(luma(below, x) - v) >= kRowDiff) {
                count = true;
            }
            if (count) {
                ++pColumnProfile[x];
                ++rowCount;
            }
        }
    }
    IMVA_LOG(kLogTrace, kSrc, "MSGOut: %d\n", msg);
    return msg;
}

int32_t jpgGetPosition(const int32_t* pProfile, long length, long halfWidth, long threshold, long minSpan,
                       long* pFirst, long* pEnd) {
    IMVA_LOG(kLogTrace, kSrc, "In\n");
    if (!pProfile || length < 1 || halfWidth < 0 || threshold < 0 || minSpan < 1 || !pFirst || !pEnd) {
        // The outputs are set to the full range even on wrong parameters, so a caller that goes on
        // regardless crops nothing away.
        if (pFirst) *pFirst = 0;
        if (pEnd) *pEnd = length;
        IMVA_LOG(kLogError, kSrc, "Error!!Wrong parameters.\n");
        IMVA_LOG(kLogTrace, kSrc, "MSGOut: %d\n", JPGMsg_WrongArg);
        return JPGMsg_WrongArg;
    }
    /* Sliding window over [i - halfWidth, i + halfWidth]; the caller's zeroed
     * margins supply the entries outside the profile. */
    int64_t sum = 0;
    for (long j = -halfWidth; j <= halfWidth; ++j) sum += pProfile[j];
    long first = -1;
    long end = -1;
    for (long i = 0; i < length; ++i) {
        // Moves the window by one entry: with halfWidth 2, the step to i = 5 adds entry 7 and
        // drops entry 2. The widening to 64 bits keeps the difference from overflowing.
        if (i > 0) sum += int64_t{pProfile[i + halfWidth]} - pProfile[i - 1 - halfWidth];
        if (sum >= threshold) {
            if (first < 0) first = i;
            // The end follows the last match, so gaps between matches stay inside the span:
            // matches at 10 and 90 give 10..91.
            end = i + 1;
        }
    }
    if (first < 0) first = 0;
    if (end < 0) end = length;
    if (end - first < minSpan) {
        first = 0;
        end = length;
    }
    *pFirst = first;
    *pEnd = end;
    IMVA_LOG(kLogTrace, kSrc, "nPos1=%ld, nPos2=%ld\n", first, end);
    IMVA_LOG(kLogTrace, kSrc, "MSGOut: %d\n", JPGMsg_Ok);
    return JPGMsg_Ok;
}

}  // namespace imva
