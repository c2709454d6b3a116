/*
 * Supplies the geometric steps for finding text lines in a binary strip and levelling them. Ink
 * counts per row are smoothed into a profile whose peaks and bands give a line's rows; character
 * boxes are fitted to such a band and corrected. Box centres are turned into a curve with one
 * centre row per column, and the straightening resamples the strip along these curves. Nothing is
 * kept between calls: the caller owns the buffers, and images are stored by rows of w bytes.
 */
#include <algorithm>
#include <cstring>

#include "MRDGeometry.h"

namespace imva {

void MRDSmoothProfile(uint32_t* p, uint32_t* s, int passes, int32_t n) {
    if (n < 2) return;
    for (int pass = 0; pass < passes; ++pass) {
        for (int32_t i = 1; i < n - 1; ++i) s[i] = (p[i - 1] + 2 * p[i] + p[i + 1]) >> 2;
        s[0] = (p[1] + 2 * p[0]) / 3;
        s[n - 1] = (p[n - 2] + 2 * p[n - 1]) / 3;
        // Entries at 0 stay 0, so empty rows keep separating the lines however many passes run:
        // {0, 4, 8, 0} becomes {0, 4, 5, 0} after one pass.
        for (int32_t i = 0; i < n; ++i)
            if (p[i]) p[i] = s[i];
    }
}

// A flat top is reported at its middle: in {0, 3, 5, 5, 5, 2} the last rise is at 2 and the fall
// at 5, giving (2 + 5 - 1) >> 1 = 3. A profile that ends without falling again reports n - 1.
int32_t MRDFindProfilePeaks(const uint32_t* p, int32_t n, int32_t* peaks) {
    int32_t count = 0, rise = 0;
    uint32_t previous = 0;
    bool rising = false;
    for (int32_t i = 0; i < n; ++i) {
        if (p[i] > previous) {
            rise = i;
            rising = true;
            previous = p[i];
        } else if (p[i] < previous) {
            if (rising) peaks[count++] = (rise + i - 1) >> 1;
            rising = false;
            previous = p[i];
        }
    }
    if (rising) peaks[count++] = n - 1;
    return count;
}

// Fills white gaps shorter than limit between ink on the same row, so that the count follows the
// extent of the text more than its stroke density. Gaps are measured on bin, so earlier fills do
// not affect them.
void MRDRowProfile(const uint8_t* bin, int32_t w, int32_t h, int32_t limit, uint8_t* smeared, uint32_t* profile,
                   uint32_t* scratch) {
    memcpy(smeared, bin, size_t(w) * h);
    for (int32_t y = 0; y < h; ++y) {
        const uint8_t* row = bin + size_t(y) * w;
        uint8_t* out = smeared + size_t(y) * w;
        for (int32_t x = 1; x < w - 1;) {
            if (row[x] != 0 || row[x - 1] != 255) {
                ++x;
                continue;
            }
            int32_t end = x;
            while (end < w - 1 && row[end] == 0) ++end;
            /* the run x..end-1 is a gap when ink follows it, the last
               column's included; a run into the last column stays */
            if (row[end] == 255 && end - x < limit) memset(out + x, 255, size_t(end - x));
            x = end;
        }
        uint32_t ink = 0;
        for (int32_t x = 0; x < w; ++x) ink += out[x] != 0;
        profile[y] = ink;
    }
    MRDSmoothProfile(profile, scratch, 20, h);
}

// Each side ends at the first row below half the peak's value, unless the distance b or the image
// edge comes first. Doubling p[r] avoids rounding an odd peak: for 5, a row of 2 stops the walk
// since 4 < 5.
void MRDPeakBand(const uint32_t* p, int32_t h, int32_t peak, int32_t b, int32_t* top, int32_t* bottom) {
    const int32_t upLimit = std::max(peak - b, 0), downLimit = std::min(peak + b, h - 1);
    int32_t r = peak;
    while (r > upLimit && 2 * p[r] >= p[peak]) --r;
    *top = r;
    r = peak;
    while (r < downLimit && 2 * p[r] >= p[peak]) ++r;
    *bottom = r;
}

void MRDRefineBoxes(const uint8_t* bin, int32_t w, int32_t h, MRDLine* line) {
    if (line->first < 0) return;
    for (int32_t k = line->first; k <= line->last && k < line->count; ++k) {
        MRDCharBox& box = line->boxes[k];
        int32_t l = w, r = -1, t = h, b = -1;
        for (int32_t y = std::max(box.top, 0); y <= std::min(box.bottom, h - 1); ++y)
            for (int32_t x = std::max(box.left, 0); x <= std::min(box.right, w - 1); ++x)
                if (bin[size_t(y) * w + x]) l = std::min(l, x), r = std::max(r, x), t = std::min(t, y), b = std::max(b, y);
        // A box without ink gives iw = -w, fails the test below and stays as it was.
        const int32_t iw = r - l + 1, ih = b - t + 1;
        // In a box 30 high, ink of 20 x 23 is accepted (22 < 23), while 20 x 21 is neither tall
        // enough for its width nor 80 % of the old height.
        if (iw > 5 && ih > 5 && (1.1 * iw < ih || 0.8 * box.height <= ih)) {
            box.left = l, box.right = r, box.top = t, box.bottom = b;
            box.width = iw, box.height = ih;
            box.centreX = (l + r) / 2.0, box.centreY = (t + b) / 2.0;
        }
    }
}

void MRDLineCurve(const MRDLine* line, int32_t w, int32_t h, double* curve, double* mean, int32_t rect[4]) {
    std::fill(curve, curve + w, 0.0);
    rect[0] = w, rect[1] = 0, rect[2] = h, rect[3] = 0;
    *mean = 0;
    const int32_t first = line->first, last = line->last;
    if (first < 0 || last < first) return;
    const MRDCharBox* bx = line->boxes;
    double sum = 0;
    for (int32_t k = first; k <= last; ++k) sum += bx[k].centreY;
    *mean = sum / (last - first + 1);
    auto put = [&](int32_t x, double v) {
        if (x >= 0 && x < w) curve[x] = v;
    };
    for (int32_t k = first + 1; k <= last; ++k) {
        const MRDCharBox &a = bx[k - 1], &b = bx[k];
        const int32_t dx = int32_t(b.centreX - a.centreX), dy = int32_t(b.centreY - a.centreY);
        const double slope = dx != 0 ? double(dy) / double(dx) : 0.0;
        // Centres (10.5, 20) and (30.5, 24) give slope 4 / 20 = 0.2, so column 20 gets 20 + 9.5 *
        // 0.2 = 21.9.
        for (int32_t x = int32_t(a.centreX); x <= int32_t(b.centreX) - 1; ++x) put(x, a.centreY + (x - a.centreX) * slope);
        if (k == first + 1)
            for (int32_t x = std::min(int32_t(a.centreX) - 1, w - 1); x >= 0; --x) put(x, a.centreY + (x - a.centreX) * slope);
        if (k == last)
            for (int32_t x = std::max(int32_t(b.centreX), 0); x < w; ++x) put(x, b.centreY + (x - b.centreX) * slope);
        rect[0] = std::min({rect[0], a.left, b.left});
        rect[1] = std::max({rect[1], a.right, b.right});
        rect[2] = std::min({rect[2], a.top, b.top});
        rect[3] = std::max({rect[3], a.bottom, b.bottom});
    }
    // Runs last because it overrides the slopes: under a box the curve is level, so the character
    // is not sheared.
    for (int32_t k = first; k <= last; ++k)
        for (int32_t x = std::max(bx[k].left, 0); x <= std::min(bx[k].right, w - 1); ++x) curve[x] = bx[k].centreY;
}

// Unlike in MRDLineCurve, the ends run to m at columns 0 and w - 1. With a first centre of (40,
// 24) and m = 20, column 20 gets 20 + 20 * 4 / 40 = 22.
void MRDRunCurve(const MRDCharBox* bx, int32_t n, double m, int32_t w, double* curve) {
    std::fill(curve, curve + w, 0.0);
    auto put = [&](int32_t x, double v) {
        if (x >= 0 && x < w) curve[x] = v;
    };
    for (int32_t k = 1; k < n; ++k) {
        const MRDCharBox &a = bx[k - 1], &b = bx[k];
        const double dx = b.centreX - a.centreX;
        const double slope = dx != 0 ? (b.centreY - a.centreY) / dx : 0.0;
        for (int32_t x = int32_t(a.centreX); x <= int32_t(b.centreX) - 1; ++x) put(x, a.centreY + (x - a.centreX) * slope);
    }
    if (n >= 2) {
        const MRDCharBox &a = bx[0], &z = bx[n - 1];
        /* towards the band middle at the strip's first and last column */
        for (int32_t x = std::min(int32_t(a.centreX) - 1, w - 1); x >= 0; --x)
            put(x, a.centreX != 0 ? m + x * (a.centreY - m) / a.centreX : a.centreY);
        const double span = (w - 1) - z.centreX;
        for (int32_t x = std::max(int32_t(z.centreX), 0); x < w; ++x)
            put(x, span != 0 ? z.centreY + (x - z.centreX) * (m - z.centreY) / span : z.centreY);
    }
    for (int32_t k = 0; k < n; ++k)
        for (int32_t x = std::max(bx[k].left, 0); x <= std::min(bx[k].right - 1, w - 1); ++x) curve[x] = bx[k].centreY;
}

// Works backwards: for each output pixel it finds the source row s and blends the two rows around
// it. Output row m[k] thereby reads curve row c[k][x].
void MRDStraighten(const uint8_t* bin, const uint8_t* gray, int32_t w, int32_t h, const double* const* c,
                   const double* m, int lines, uint8_t* outBin, uint8_t* outGray) {
    memset(outBin, 0, size_t(w) * h);
    memset(outGray, 0, size_t(w) * h);
    for (int32_t x = 0; x < w; ++x)
        for (int32_t y = 0; y < h; ++y) {
            double s;
            if (y < m[0]) {
                s = y - (m[0] - c[0][x]);
            } else if (y >= m[lines - 1] && !(lines == 2 && y == m[1])) {
                s = y - (m[lines - 1] - c[lines - 1][x]);
            } else {
                /* between two lines: spread linearly from one curve to the next */
                int k = 0;
                while (k + 2 < lines && y >= m[k + 1]) ++k;
                // With middles 20 and 60 and curves at 23 and 61, row 40 reads 23 + 20 * 38 / 40 =
                // 42.
                const double d = m[k + 1] - m[k];
                s = d != 0 ? c[k][x] + (y - m[k]) * (c[k + 1][x] - c[k][x]) / d : y - (m[k] - c[k][x]);
            }
            const int32_t y0 = int32_t(s);
            // Row y0 + 1 is read too, so y0 may be at most h - 2; skipped pixels keep the 0 set
            // above.
            if (y0 < 0 || y0 >= h - 1) continue;
            const double f = s - y0;
            const size_t i0 = size_t(y0) * w + x, i1 = i0 + w;
            // Any blend of 1 or more counts as ink: 255 and 0 at f = 0.5 give 127, which becomes
            // 255.
            outBin[size_t(y) * w + x] = uint8_t(int32_t(bin[i1] * f + bin[i0] * (1 - f))) ? 255 : 0;
            outGray[size_t(y) * w + x] = uint8_t(int32_t(gray[i1] * f + gray[i0] * (1 - f)));
        }
}

// Searches inwards from the band's edges to row c for ink in the box's columns; a side without ink
// keeps the band's edge. Returns the mean height rounded down, or 0 without boxes.
int32_t MRDBoxRowsFromBands(const uint8_t* sm, int32_t w, int32_t h, MRDLine* line, int32_t t, int32_t b, int32_t c) {
    const int32_t bottomLimit = std::min(b, h - 1);
    int64_t sum = 0;
    auto inked = [&](int32_t y, const MRDCharBox& box) {
        if (y < 0 || y >= h) return false;
        for (int32_t x = std::max(box.left, 0); x <= std::min(box.right, w - 1); ++x)
            if (sm[size_t(y) * w + x] == 255) return true;
        return false;
    };
    for (int32_t k = 0; k < line->count; ++k) {
        MRDCharBox& box = line->boxes[k];
        int32_t top = t, bottom = bottomLimit;
        for (int32_t y = t; y <= c; ++y)
            if (inked(y, box)) {
                top = y;
                break;
            }
        for (int32_t y = bottomLimit; y >= c; --y)
            if (inked(y, box)) {
                bottom = y;
                break;
            }
        box.top = top, box.bottom = bottom, box.kind = 0;
        box.width = box.right - box.left + 1, box.height = bottom - top + 1;
        box.centreX = (box.left + box.right) / 2.0, box.centreY = (top + bottom) / 2.0;
        sum += box.height;
    }
    return line->count > 0 ? int32_t(sum / line->count) : 0;
}

void MRDResetBoxRows(MRDLine* line, int32_t t, int32_t b, int32_t meanHeight, bool twoLine) {
    const double m = (t + b) / 2.0;
    for (int32_t k = 0; k < line->count; ++k) {
        MRDCharBox& box = line->boxes[k];
        // For t = 10 and b = 40, a box keeps its rows only if it starts at row 17 or above and
        // ends at row 32 or below, besides passing the two height tests.
        if (box.height < box.width || box.height > 1.4 * meanHeight || box.top > int32_t((t + m) / 2) ||
            box.bottom < int32_t((b + m) / 2)) {
            box.top = t, box.bottom = b, box.height = b - t + 1, box.centreY = m;
        }
    }
    if (!twoLine) return;
    for (int32_t k = 0; k < line->count; ++k)
        if (line->boxes[k].width > meanHeight) line->boxes[k].kind = 1;
}

// Moves each kind 1 box to the first kind 0 box of the other line where either centre lies inside
// the other box; without one it stays. Width 30 moved to centre 100 becomes 85 to 115, which is 31
// columns.
void MRDRecentreWideBoxes(MRDLine* a, const MRDLine* b, int32_t w) {
    for (int32_t i = 0; i < a->count; ++i) {
        MRDCharBox& box = a->boxes[i];
        if (box.kind != 1) continue;
        for (int32_t j = 0; j < b->count; ++j) {
            const MRDCharBox& o = b->boxes[j];
            if (o.kind != 0) continue;
            if ((o.left < box.centreX && box.centreX < o.right) || (box.left < o.centreX && o.centreX < box.right)) {
                const double c = o.centreX;
                const int32_t half = box.width >> 1;
                box.left = std::max(0, int32_t(c - half));
                box.right = std::min(w - 1, int32_t(c + half));
                box.width = box.right - box.left + 1;
                box.centreX = (box.left + box.right) / 2.0;
                break;
            }
        }
    }
}

}  // namespace imva
