/* Background level and paper edge: the page's background level and band,
 * where the paper lies, its mean level and whether it holds dark content. */
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "core/ImvaMemory.h"
#include "LTInternal.h"
#include "LTLog.h"
#include "lThreshold.h"

namespace imva {
namespace lt {

// Gives the bytes per pixel and the offset of the first colour byte. Depths under 24 count as one
// byte. With ScanMode bit 16 set, a 32-bit pixel has its spare byte in front, so reading starts at
// byte 1.
PixelLayout LayoutOf(const NIDATA* ni) {
    const uint8_t bits = ni->InImage.BitsPerPixel;
    if (bits < 24) return {1, 0};
    if (bits == 24) return {3, 0};
    return {4, (ni->InImage.ScanMode & 16) ? 1u : 0u};
}

// Reads T2 as if T lay directly in front of it, as DetectPaperEdge places them: with n pixels in a
// plane, index -1 is T[n - 1], the last pixel of T. An index further out on either side yields
// 128, a value the gray plane T never holds, so a walk over the ends meets a mark and no foreign
// memory.
uint8_t Thumbnail::At(int64_t i) const {
    const int64_t n = int64_t(tw) * th;
    if (i >= 0 && i < n) return T2[i];
    if (i < 0 && i >= -n) return T[n + i];
    return 128;
}

namespace {

/* The ten border bands along the first and last thumbnail rows; bands 2
 * and 7 are not measured. */
constexpr int kBands[8] = {0, 1, 3, 4, 5, 6, 8, 9};

}  // namespace

// Measures the darkest and lightest pixel of eight border bands, lets the bands vote on a common
// pair, and turns that into the range bkmin..bkmax and the background level. The level replaces
// ni's BackgroundColor, whose entry value bg0 serves as the hint for a dark or light page.
// dyThreshold and bkMargin must be set before the call. A result of 0 means that no usable dark or
// coloured background was found.
void DetectBackgroundColor(const uint8_t* input, const uint8_t* T, NIDATA* ni, int32_t tw, int32_t th, int32_t e) {
    LT_LOG("%d:[%s:%d] DetectBackgroundColor in\n");
    LtModuleValues& mv = LtValues();
    mv.bkmin = mv.bkmax = 0;
    const int32_t bg0 = ni->InImage.BackgroundColor, D = mv.dyThreshold;
    /* A thumbnail without rows has empty bands. */
    const int32_t s = th > 0 ? tw / 5 : 0;
    int32_t minbk[10] = {}, maxbk[10] = {};
    for (int b : kBands) {
        // Bands 0 to 4 are fifths of the first row, 5 to 9 of the last. With tw = 413, s is 82 and
        // band 8 starts at column 246 of row th - 1; the 3 columns left over belong to no band.
        const uint8_t* row = T + (b < 5 ? 0 : int64_t(th - 1) * tw) + int64_t(b % 5) * s;
        int32_t lo = 256, hi = 0;
        for (int32_t i = 0; i < s; ++i) {
            lo = std::min<int32_t>(lo, row[i]);
            if (row[i] != 0) hi = std::max<int32_t>(hi, row[i]);
        }
        // An empty band gets 0 at both ends instead of the start value 256, so the next test takes
        // it for solid black and the level becomes 0.
        minbk[b] = s > 0 ? lo : 0;
        maxbk[b] = hi;
    }
    // One band that is black throughout settles the result, and bkmin and bkmax stay 0, which
    // later code reads as no known range. This test precedes the white one, so a page with both a
    // black and a white band gets 0.
    for (int b : kBands)
        if (maxbk[b] == 0 && minbk[b] == 0) {
            ni->InImage.BackgroundColor = 0;
            LT_LOG("%d:[%s:%d] DetectBackgroundColor out - ((maxbk[0] != 0) || (minbk[0] != 0))\n");
            return;
        }
    for (int b : kBands)
        if (maxbk[b] == 255 && minbk[b] == 255) {
            ni->InImage.BackgroundColor = 255;
            LT_LOG("%d:[%s:%d] DetectBackgroundColor out - ((maxbk[255] != 0) || (minbk[255] != 0))\n");
            return;
        }
    int bestMax = -1, bestMin = -1, bestMaxN = 0, bestMinN = 0;
    // Each band counts the others whose maximum, and separately whose minimum, lies within 4
    // levels of its own. The strict comparison keeps the first band on a tie, and a band without
    // any agreement never wins, which leaves the index at -1.
    for (int i : kBands) {
        int nMax = 0, nMin = 0;
        for (int j : kBands) {
            if (j == i) continue;
            nMax += std::abs(maxbk[j] - maxbk[i]) <= 4;
            nMin += std::abs(minbk[j] - minbk[i]) <= 4;
        }
        if (nMax > bestMaxN) bestMaxN = nMax, bestMax = i;
        if (nMin > bestMinN) bestMinN = nMin, bestMin = i;
    }
    // Without agreement, or when the maximum's winner lies on the first row and the minimum's on
    // the last, the two values do not describe one border.
    if (bestMax < 0 || bestMin < 0 || (bestMax < 5) != (bestMin < 5)) {
        ni->InImage.BackgroundColor = 0;
        LT_LOG("%d:[%s:%d] DetectBackgroundColor out - array[2]=7\n");
        return;
    }
    const int32_t maxA = maxbk[bestMax], minB = minbk[bestMin];
    // A spread above twice the sensitivity is too wide for one background, so the range is built
    // from one end, chosen by bg0. With D = 20 and bkMargin = 10, a dark page with minB = 30 gets
    // 20..50, and a light page with maxA = 240 gets 220..250.
    if (maxA - minB > 2 * D) {
        if (bg0 < 128) {
            mv.bkmax = std::min(minB + D, 127);
            mv.bkmin = std::max(mv.bkmax - D - mv.bkMargin, 0);
        } else {
            mv.bkmin = std::max(maxA - D, 127);
            mv.bkmax = std::max(mv.bkmin + D + mv.bkMargin, 0);
        }
    } else {
        // The two winners may be different bands, so possibly no band matches both values. The
        // range then stays 0..0 and the level is derived from bg0 alone.
        for (int b : kBands)
            if (std::abs(maxbk[b] - maxA) <= 4 && std::abs(minbk[b] - minB) <= 4) {
                mv.bkmax = std::max(maxA, maxbk[b]);
                mv.bkmin = std::min(minB, minbk[b]);
            }
    }
    if (ni->InImage.ScanMode & 0x1C) {
        /* Colour check: a coloured border is no scanner background. The
         * sample run is kept inside the page (whose record may be enlarged
         * by the margin e on each side) and starts on a pixel, so a
         * 32-bit pixel's spare byte is never taken for a colour. */
        const uint32_t step = (ni->InImage.ScanMode & 4) ? 3 : 4;
        // With the spare byte in front, the samples start one byte into the pixel.
        const uint32_t first = (step == 4 && (ni->InImage.ScanMode & 16)) ? 1 : 0;
        const int b = std::max(bestMax, bestMin);
        const uint64_t bpl = ni->InImage.BytesPerLine;
        const uint64_t lines = uint64_t(std::max<int64_t>(int64_t(ni->InImage.Line) - 2 * e, 0));
        uint64_t start;
        if (b <= 4) {
            start = (uint64_t(b + 1) * bpl) / 5 + uint64_t(s / 2);
        } else {
            // Bands 5 to 9 all end up on the page's last line: the quotient is 0 up to band 8, and
            // the 1 it gives for band 9 is clamped away.
            int64_t row = int64_t(lines) - 1 + (b - 4) / 5;
            row = std::max<int64_t>(std::min<int64_t>(row, int64_t(lines) - 1), 0);
            start = uint64_t(row) * bpl + uint64_t(s / 2);
        }
        if (bpl) start -= (start % bpl) % step;
        start += first;
        const uint64_t total = bpl * lines;
        int count = 0;
        // A sample is coloured when two of its channels differ by more than 15. More than 5 such
        // samples are needed, so a band under 24 thumbnail pixels (s / 4 below 6) can never be
        // judged coloured.
        for (int32_t i = 0; i < s / 4; ++i) {
            const uint64_t at = start + uint64_t(i) * step;
            if (at + 3 > total) break;
            const int c0 = input[at], c1 = input[at + 1], c2 = input[at + 2];
            count += std::abs(c0 - c1) > 15 || std::abs(c1 - c2) > 15 || std::abs(c0 - c2) > 15;
        }
        if (count > 5) {
            ni->InImage.BackgroundColor = 0;
            LT_LOG("%d:[%s:%d] DetectBackgroundColor out - (count > 5)\n");
            return;
        }
    }
    int32_t level;
    // Only a known range at most 29 levels wide counts as a uniform background. A bg0 of 0 or 255
    // does not overrule it, but another bg0 does when the range reaches more than 29 levels away:
    // bg0 = 200 against 160..180 gives 195..205 and level 200, while 205..215 is accepted with
    // level 210.
    if (mv.bkmax != 0 && mv.bkmax - mv.bkmin <= 29) {
        if (bg0 >= 1 && bg0 <= 254 && (mv.bkmax > bg0 + 29 || mv.bkmin < bg0 - 29)) {
            mv.bkmax = bg0 + 5;
            mv.bkmin = bg0 - 5;
            level = bg0;
        } else {
            level = uint8_t((mv.bkmax + mv.bkmin) / 2);
            ni->InImage.BackgroundColor = uint8_t(level);
        }
        // Very dark backgrounds are lifted to 16, which keeps them apart from 0, the value for no
        // background.
        if (level <= 16) {
            level = 16;
            ni->InImage.BackgroundColor = 16;
            mv.bkmax = 26;
        }
    } else if (bg0 < 128) {
        level = 0;
        ni->InImage.BackgroundColor = 0;
    } else {
        // A light page keeps its entry level, and the range is stretched to reach at least 5
        // levels to each side, up to 255. With bg0 = 240, a range of 200..242 becomes 200..245.
        level = bg0;
        if (bg0 != 255) {
            if (mv.bkmax <= bg0 + 4) mv.bkmax = bg0 > 250 ? 255 : bg0 + 5;
            if (mv.bkmin == 0 || mv.bkmin >= bg0 - 4) mv.bkmin = bg0 - 5;
        }
    }
    LT_LOG("%d:[%s:%d] DetectBackgroundColor out, Background=%d, bkmax=%d, bkmin=%d\n", int(level), mv.bkmax,
           mv.bkmin);
}

// Moves each side of rect inwards to the first thumbnail row or column that holds two adjacent
// pixels outside lo..hi, scaled back to page pixels by f. A side without such a pair keeps the
// caller's value, so rect must hold the full page on entry.
void TrimPaperArea(const uint8_t* T, int32_t level, Rect64* rect, int64_t Wp, int64_t Hp, int32_t d, int32_t e) {
    const LtModuleValues& mv = LtValues();
    const int32_t f = 2 * d;
    const int64_t tw = Wp / f, th = Hp / f;
    int32_t lo, hi;
    if (level == 255 || level == 128) {
        lo = 128, hi = 250;
    } else if (mv.bkmax != 0) {
        lo = mv.bkmin <= 9 ? 0 : mv.bkmin - 10;
        hi = mv.bkmax >= 246 ? 255 : mv.bkmax + 10;
    } else if (level > 14) {
        lo = level - 15, hi = level >= 241 ? 255 : level + 15;
    } else {
        lo = 0, hi = level + 15;
    }
    // The search leaves out e cells at each end and 3 * e on both sides of the middle. With tw =
    // 200 and e = 4, span is 84 and the columns tested are 4..87 and 112..195. A thumbnail too
    // narrow for this leaves rect untouched.
    const int64_t half = tw / 2, span = half - 4 * e;
    if (span < 1) return;
    const int64_t vhalf = th / 2, vspan = vhalf - 4 * e;
    /* Flat addressing: a neighbour past the row end is the next row's first
     * pixel, and past the thumbnail the copy that follows it in the buffer. */
    const int64_t n = 2 * tw * th;
    auto marked = [&](int64_t i) {
        const int v = (i >= 0 && i < n) ? T[i] : lo;
        return v < lo || v > hi;
    };
    // Two marked neighbours are required, so a single stray pixel does not stop the search.
    auto pair = [&](int64_t i, int64_t next) { return marked(i) && marked(i + next); };
    auto rowHas = [&](int64_t y) {
        for (int64_t c = e; c < e + span; ++c)
            if (pair(y * tw + c, 1)) return true;
        for (int64_t c = half + 3 * e; c < half + 3 * e + span; ++c)
            if (pair(y * tw + c, 1)) return true;
        return false;
    };
    auto colHas = [&](int64_t x) {
        for (int64_t r = e; r < e + vspan; ++r)
            if (pair(r * tw + x, tw)) return true;
        for (int64_t r = vhalf + 3 * e; r < vhalf + 3 * e + vspan; ++r)
            if (pair(r * tw + x, tw)) return true;
        return false;
    };
    for (int64_t y = 0; y < th; ++y)
        if (rowHas(y)) {
            rect->top = f * y;
            break;
        }
    for (int64_t y = th - 1; y >= 1; --y)
        if (rowHas(y)) {
            rect->bottom = f * y;
            break;
        }
    // Left is sought in the left half and right beyond the middle, so the two cannot cross.
    for (int64_t x = 0; x < half; ++x)
        if (colHas(x)) {
            rect->left = f * x;
            break;
        }
    for (int64_t x = tw - 1; x >= half + 1; --x)
        if (colHas(x)) {
            rect->right = f * x;
            break;
        }
}

// Builds the thumbnail T at one sample per f by f pixels, takes the background from it, and sets
// rect to the paper in page pixels without the margin. T2 follows T in the buffer and receives the
// plane in which 128 marks pixels outside the paper. Returns 0, -4002 for an unsupported depth, or
// -1003 when the dark area search finds nothing. ni must hold the page size enlarged by e on each
// side.
int32_t DetectPaperEdge(const uint8_t* input, uint8_t* buffer, NIDATA* ni, uint32_t W, uint32_t H, int32_t d,
                        Rect64* rect, int32_t e, int32_t* hillPeak, int32_t* hillEnd) {
    LT_LOG("%d:[%s:%d] DetectPaperEdge in\n");
    int32_t result = 0;
    const int32_t f = 2 * d;
    const int64_t Wp = int64_t(ni->InImage.Pixel) - 2 * e, Hp = int64_t(ni->InImage.Line) - 2 * e;
    Thumbnail t{};
    t.tw = int32_t(std::max<int64_t>(Wp / f, 0));
    t.th = int32_t(std::max<int64_t>(Hp / f, 0));
    t.T = buffer;
    t.T2 = buffer + int64_t(t.tw) * t.th;
    const uint8_t bits = ni->InImage.BitsPerPixel;
    if (bits != 8 && bits != 24 && bits != 32) {
        result = -4002;
    } else {
        const PixelLayout px = LayoutOf(ni);
        const uint64_t bpl = ni->InImage.BytesPerLine;
        /* The thumbnail's rows over the threads, each counting its own
         * histogram; the counts are summed. */
#pragma omp parallel if (int64_t(t.tw) * t.th >= (int64_t(1) << 16))
        {
            uint32_t h[256] = {};
#pragma omp for schedule(static)
            for (int32_t y = 0; y < t.th; ++y) {
                const uint8_t* row = input + uint64_t(y) * f * bpl + px.offset;
                uint8_t* out = t.T + int64_t(y) * t.tw;
                for (int32_t x = 0; x < t.tw; ++x) {
                    const uint8_t* p = row + uint64_t(x) * f * px.bytes;
                    uint8_t v = px.bytes == 1 ? p[0] : uint8_t((p[0] + 2 * p[1] + p[2]) >> 2);
                    // 128 is reserved as the mark in T2, so a real gray of 128 is moved to 127
                    // before it is stored or counted.
                    if (v == 128) v = 127;
                    out[x] = v;
                    ++h[v];
                }
            }
#pragma omp critical(lt_paper_edge_histogram)
            for (int v = 0; v < 256; ++v) t.h[v] += h[v];
        }
        DetectBackgroundColor(input, t.T, ni, t.tw, t.th, e);
        const LtModuleValues& mv = LtValues();
        // Must be read after DetectBackgroundColor, which replaces it.
        const int32_t bg = ni->InImage.BackgroundColor;
        t.N = uint32_t(t.tw) * uint32_t(t.th);
        // Widens the background to the band lo..hi, at least 10 below the level. With bg = 30 and
        // a range of 22..38, hi is 43 and lo is 17.
        t.hi = bg + 5 < mv.bkmax ? std::min(mv.bkmax + 5, 255) : std::min(bg + 10, 255);
        t.lo = std::max(std::min(bg - 10, mv.bkmin - 5), 0);
        const size_t plane = size_t(t.tw) * t.th;
        // Starts inside out, with left and top at the far end and right and bottom at 0, so it
        // describes an empty box. SearchDarkArea is reached with bg in 1..127 alone, so
        // RemoveDarkBorder has run before it.
        Rect64 removal{t.tw, t.th, 0, 0};
        if (bg >= 1 && bg <= 127) {
            memcpy(t.T2, t.T, plane);
            RemoveDarkBorder(t, e, &removal);
        }
        const int32_t best = FindHistogramHills(t, hillPeak, hillEnd);
        if (bg >= 128) {
            *rect = {0, 0, Wp, Hp};
            TrimPaperArea(t.T, bg, rect, Wp, Hp, d, e);
            memcpy(t.T2, t.T, plane);
        } else if (bg == 0 || std::abs(hillPeak[best] - bg) <= 9) {
            memcpy(t.T2, t.T, plane);
            *rect = {0, 0, Wp, Hp};
        } else {
            // The split lies halfway between the chosen peak and the one before it, at most 128:
            // peaks 40 and 180 give 110, peaks 90 and 200 give 128. The first peak has no
            // predecessor, hence the fixed 128.
            const int32_t mid = best == 0 ? 128 : (hillPeak[best] + hillPeak[best - 1]) / 2;
            if (!SearchDarkArea(t, e, removal, mid >= 128 ? 128 : mid, f, Wp, Hp, rect)) result = -1003;
        }
        if (result == 0) {
            // An area narrower or lower than the two margins is taken as a failed search and
            // replaced by the full page.
            if (rect->right < rect->left + 2 * e || rect->bottom < rect->top + 2 * e) *rect = {0, 0, W, H};
            LT_LOG("%d:[%s:%d] Image area: (%d, %d), (%d, %d), area define by(W/B):%d\n", int(rect->left),
                   int(rect->top), int(rect->right), int(rect->bottom), bg < 128 ? 255 : 0);
        }
    }
    LT_LOG("%d:[%s:%d] DetectPaperEdge out: %d\n", result);
    return result;
}

// Averages the thumbnail inside the paper found by DetectPaperEdge, and sets the light flag when
// at most 1% of those pixels are darker than 96. BackgroundColor and the module's range are
// changed on the way and not put back here. Without a buffer it returns -4001 and leaves both
// outputs unwritten.
int32_t GetMean(const uint8_t* input, uint32_t W, uint32_t H, uint8_t* mean, uint8_t* lightFlag, NIDATA* ni) {
    LT_LOG("%d:[%s:%d] GetMean in\n");
    const uint16_t xres = ni->InImage.XRes;
    const int32_t d = xres < 200 ? 1 : xres < 250 ? 2 : xres < 450 ? 3 : 4;
    const int32_t f = 2 * d;
    const uint64_t tw = W / f, th = H / f;
    /* T and T2, and the one pixel past T2 that the area walk looks at. */
    const uint64_t size = std::max<uint64_t>((uint64_t(W) / d + 1) * (uint64_t(H) / d + 1), 2 * tw * th + 1);
    uint8_t* buffer = size <= UINT32_MAX ? static_cast<uint8_t*>(AllocateMemory(nullptr, uint32_t(size), kAllocZero))
                                         : nullptr;
    int32_t result = 0;
    if (!buffer) {
        result = -4001;
    } else {
        Rect64 rect{0, 0, W, H};
        int32_t hillPeak[10], hillEnd[10];
        if (DetectPaperEdge(input, buffer, ni, W, H, d, &rect, 0, hillPeak, hillEnd) == -4002) {
            /* An unsupported depth leaves no thumbnail: the mean is taken
             * over nothing. */
            rect = {0, 0, 0, 0};
        }
        const int64_t l = rect.left / f, t = rect.top / f, r = rect.right / f, b = rect.bottom / f;
        const uint8_t* T2 = buffer + tw * th;
        uint32_t hist[256] = {};
        double sum = 0;
        uint64_t count = 0;
        // The clamps keep the walk inside T2 whatever rect holds; an empty or inverted area adds
        // no pixels.
        for (int64_t y = std::max<int64_t>(t, 0); y < std::min<int64_t>(b, int64_t(th)); ++y) {
            const uint8_t* row = T2 + y * int64_t(tw);
            int64_t j = std::max<int64_t>(l, 0);
            const int64_t rr = std::min<int64_t>(r, int64_t(tw));
            while (j < rr && row[j] == 128) ++j;
            // A row made up of marks adds nothing. Marks between the two ends of a row do count,
            // as 128.
            if (j >= rr) continue;
            int64_t k = rr;
            while (k > j && row[k] == 128) --k;
            if (k <= j) continue;
            for (int64_t c = j; c < k; ++c) {
                sum += row[c];
                ++count;
                ++hist[row[c]];
            }
        }
        *mean = count ? uint8_t(sum / double(count)) : 0;
        // With 20000 pixels the limit is 200, so the 201st dark pixel clears the flag. Without
        // pixels the flag stays 1 and the mean is 0.
        const uint64_t limit = count / 100;
        uint64_t dark = 0;
        *lightFlag = 1;
        for (int v = 0; v <= 95; ++v) {
            dark += hist[v];
            if (dark > limit) {
                *lightFlag = 0;
                break;
            }
        }
        FreeMemoryBlock(buffer);
    }
    LT_LOG("%d:[%s:%d] GetMean out: %d\n", result);
    return result;
}

}  // namespace lt
}  // namespace imva
