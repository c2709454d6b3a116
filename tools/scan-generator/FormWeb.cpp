/* Continuous form paper, rendered row by row. */
#include "FormWeb.h"

#include <algorithm>
#include <cmath>

namespace scangen {
namespace {

int Px(double inches, int dpi) { return int(std::lround(inches * dpi)); }

int DpiYOf(const FormWebSpec& s) { return s.dpiY > 0 ? s.dpiY : s.dpi; }

// Hashes position and seed, with unsigned wraparound intended. The result depends on nothing else,
// so a pixel comes out the same whichever strip or thread renders it.
uint32_t Mix(uint32_t a, uint32_t b, uint32_t seed) {
    uint32_t h = a * 2654435761u ^ b * 40503u ^ seed * 2246822519u;
    h ^= h >> 15;
    h *= 0x85ebca6bu;
    h ^= h >> 13;
    return h;
}

/* Ink of the print at a point of a form (inches from the form's top-left
 * corner of its printable part): bars 0.09 inch high every 0.25 inch, in
 * words of random length, with quiet rows near both perforations. */
bool Print(const FormWebSpec& s, int form, double u, double v, double width) {
    if (v < s.quiet || v > s.formLength - s.quiet || u < 0.7 || u > width - 0.7) return false;
    const double phase = std::fmod(v - s.quiet, 0.25);
    if (phase > 0.09) return false;
    const int line = int((v - s.quiet) / 0.25);
    double x = 0.7;
    // Walks the words from the left margin until one covers u; each is 0.2 to 0.79 inch long with
    // a 0.08 gap. The last may pass the right margin, but the test on u above cuts it there.
    for (int word = 0; x < width - 0.7; ++word) {
        const double len = 0.2 + (Mix(uint32_t(form * 1000 + line), uint32_t(word), s.seed) % 60) / 100.0;
        if (u >= x && u < x + len) return true;
        x += len + 0.08;
    }
    return false;
}

}  // namespace

// Derives the web's geometry from the spec separately from RenderFormWebRows, so a change to the
// layout must be made in both.
FormWebTruth FormWebGround(const FormWebSpec& s) {
    const int dy = DpiYOf(s);
    FormWebTruth t;
    t.width = Px(s.scanWidth, s.dpi);
    t.height = Px(s.leadIn + s.forms * s.formLength + s.leadOut, dy);
    t.paperLeft = Px((s.scanWidth - s.paperWidth) / 2, s.dpi);
    t.paperRight = Px((s.scanWidth + s.paperWidth) / 2, s.dpi);
    t.paperTop = Px(s.leadIn, dy);
    t.paperEnd = Px(s.leadIn + s.forms * s.formLength, dy);
    // Starts at 1 because the paper's top edge is no perforation: three forms give two.
    for (int f = 1; f < s.forms; ++f) t.perforations.push_back(Px(s.leadIn + f * s.formLength, dy));
    const double pitch = s.formLength / s.holesPerForm;
    // Holes sit half a pitch in, so a perforation falls midway between two. With the defaults the
    // pitch is 0.5 inch and the first centre is at (0.4 + 0.25) * 200 = row 130.
    for (int k = 0; k < s.forms * s.holesPerForm; ++k) t.holeRows.push_back((s.leadIn + (k + 0.5) * pitch) * dy);
    t.holeLeftX = ((s.scanWidth - s.paperWidth) / 2 + s.holeInset) * s.dpi;
    t.holeRightX = ((s.scanWidth + s.paperWidth) / 2 - s.holeInset) * s.dpi;
    return t;
}

void RenderFormWebRows(const FormWebSpec& s, int y0, int rows, uint8_t* out, int stride) {
    const int dy = DpiYOf(s);
    const int W = Px(s.scanWidth, s.dpi);
    const double left = (s.scanWidth - s.paperWidth) / 2, top = s.leadIn, end = s.leadIn + s.forms * s.formLength;
    const double pitch = s.formLength / s.holesPerForm, r = s.holeDiameter / 2;
    const double perfHalf = 0.5 / dy; /* a perforation one row high */
#pragma omp parallel for schedule(static)
    // Each row depends only on the spec and y0 + i and writes only its own line, so rows can run
    // in parallel and strips join without a seam.
    for (int i = 0; i < rows; ++i) {
        const int y = y0 + i;
        const double v = (y + 0.5) / dy;
        uint8_t* line = out + size_t(i) * stride;
        for (int x = 0; x < W; ++x) {
            // Measured at the pixel's centre from the paper's left edge, so it is negative on the
            // backing to the left.
            const double u = (x + 0.5) / s.dpi - left;
            const uint32_t h = Mix(uint32_t(x), uint32_t(y), s.seed + 7u);
            // Noise runs from -3 to 3, which keeps every level used below between 21 and 247,
            // within a byte.
            const int noise = int(h % 7) - 3;
            int level = s.darkBacking ? 24 + noise : 232 + noise;
            bool paper = u >= 0 && u < s.paperWidth && v >= top && v < end;
            if (paper) {
                /* the hole lines: a hole every pitch along each side */
                const double along = v - top, k = std::floor(along / pitch);
                // Centre of the hole in this pitch interval: at 1.3 inches down with pitch 0.5, k
                // is 2 and the centre 1.25. Only this one is tested, so a hole must not be wider
                // than the pitch.
                const double cy = (k + 0.5) * pitch;
                for (double cx : {s.holeInset, s.paperWidth - s.holeInset})
                    if ((u - cx) * (u - cx) + (along - cy) * (along - cy) <= r * r) paper = false;
            }
            // A pixel inside a hole is no longer paper here and keeps the backing's level.
            if (paper) {
                const double along = v - top;
                const int form = int(along / s.formLength);
                const double inForm = along - form * s.formLength;
                level = 244 + noise;
                /* the perforation: dashes 0.06 inch long, 0.04 apart, across the web */
                if (form > 0 && std::fabs(inForm) <= perfHalf && std::fmod(u, 0.1) < 0.06) level = 150 + noise;
                if (Print(s, form, u, inForm, s.paperWidth)) level = 40 + noise;
            }
            uint8_t* o = line + size_t(x) * s.channels;
            if (s.channels == 1) {
                o[0] = uint8_t(level);
            } else {
                /* paper a little warm, the backing neutral */
                o[0] = uint8_t(std::min(255, level + (paper ? 4 : 0)));
                o[1] = uint8_t(level);
                o[2] = uint8_t(std::max(0, level - (paper ? 6 : 0)));
                if (s.channels == 4) o[3] = 0;
            }
        }
    }
}

std::vector<int> StripSchedule(int totalRows, int fixedRows, int maxRows, uint32_t seed) {
    std::vector<int> strips;
    if (fixedRows < 0) {
        // One strip is returned even when totalRows is 0; the other modes then return an empty
        // list.
        strips.push_back(totalRows);
        return strips;
    }
    uint32_t state = seed * 2654435761u + 1u;
    for (int done = 0; done < totalRows;) {
        int h = fixedRows;
        if (h == 0) {
            state = state * 1664525u + 1013904223u;
            // The low bits of such a generator repeat soonest, so they are shifted out; the max
            // keeps the modulus from being zero.
            h = 1 + int((state >> 8) % uint32_t(std::max(1, maxRows)));
        }
        // Trims the last strip so that the heights add up to totalRows: 10 rows in strips of 4
        // give 4, 4, 2.
        h = std::min(h, totalRows - done);
        strips.push_back(h);
        done += h;
    }
    return strips;
}

}  // namespace scangen
