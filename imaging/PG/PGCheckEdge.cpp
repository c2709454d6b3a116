/* Margin bands along the four edges of the analysis image, the page's main
 * colour and the margins' colour. */
#include <cstdlib>

#include "Imva/ImvaBuffers.h"
#include "PG.h"
#include "PGLog.h"

namespace imva {

namespace {

constexpr const char* kSrc = "PGCheckEdge";
constexpr const char* kIndent = "        ";

/* The most frequent tenth of the gray scale along a line (lowest on ties). */
uint8_t DominantBin(const uint8_t* p, uint64_t n, uint64_t step) {
    // Gray 255 divides to bin 25, so 26 counters cover the whole scale.
    uint64_t count[26] = {};
    for (uint64_t i = 0; i < n; ++i) ++count[p[i * step] / 10];
    uint8_t best = 0;
    for (uint8_t b = 1; b < 26; ++b)
        if (count[b] > count[best]) best = b;
    return best;
}

// What one side of the page shows: shift is the margin's width in lines, marked the margin's gray
// and main the gray just inside it. Both grays are bin numbers times ten, and marked stays -1 when
// no margin is found.
struct Side {
    int64_t shift = 0;
    int16_t main = 0, marked = -1;
};

// Walks inward from the edge to the first jump of more than two bins between neighbouring lines.
// With x[5] = 25 and x[6] = 20 the result is shift 6, marked 250, main 200. Without a jump the
// innermost line gives main and the shift stays 0. The walk starts at 3 because CheckEdge leaves
// entries 0 to 2 unfilled.
Side FindEdge(const uint8_t* x, uint64_t n) {
    Side s;
    if (n <= 3) return s;
    for (uint64_t i = 3; i + 1 < n; ++i)
        if (std::abs(int(x[i]) - int(x[i + 1])) > 2) {
            s.shift = int64_t(i + 1);
            s.marked = int16_t(10 * x[i]);
            s.main = int16_t(10 * x[i + 1]);
            return s;
        }
    s.main = int16_t(10 * x[n - 1]);
    return s;
}

}  // namespace

void CheckEdge(const uint8_t* image, uint64_t h, uint64_t w, int64_t* top, int64_t* down, int64_t* left,
               int64_t* right, uint8_t* mainColor, uint8_t* markedColor) {
    PG_LOG(4, kIndent, "->[%s:%d] %s in\n", __func__);
    PG_LOG(7, kIndent, "[%s:%d] _input[128]=%d\n%27sh=%ld\n%27sw=%ld \n", h * w > 128 ? image[128] : 0, kIndent,
           long(h), kIndent, long(w));
    // Margins are sought in the outer quarter of the page on each side.
    const uint64_t nr = h / 4, nc = w / 4;
    uint8_t* work = nullptr;
    Side sides[4];  /* top, bottom, left, right */
    uint8_t colour = 0, marked = 0;
    /* Without its work block the check reports no margins. */
    if (ImvaAllocBytes(uint32_t(2 * (nr + nc)), &work) && work) {
        // The four bin lists share the one block in the order top, left, bottom, right, which adds
        // up to the 2 * (nr + nc) bytes requested.
        uint8_t* topBins = work;
        uint8_t* leftBins = topBins + nr;
        uint8_t* bottomBins = leftBins + nc;
        uint8_t* rightBins = bottomBins + nr;
        for (uint64_t i = 3; nr > 3 && i < nr; ++i) {
            topBins[i] = DominantBin(image + i * w, w, 1);
            bottomBins[i] = DominantBin(image + (h - 1 - i) * w, w, 1);
        }
        // Columns are read with a stride of w. Index i counts inward from the edge on the right
        // and bottom too, so FindEdge treats the four sides alike.
        for (uint64_t i = 3; nc > 3 && i < nc; ++i) {
            leftBins[i] = DominantBin(image + i, h, w);
            rightBins[i] = DominantBin(image + (w - 1 - i), h, w);
        }
        sides[0] = FindEdge(topBins, nr);
        sides[1] = FindEdge(bottomBins, nr);
        sides[2] = FindEdge(leftBins, nc);
        sides[3] = FindEdge(rightBins, nc);
        ImvaFreeBytes(&work);

        // The brightest and the darkest side are dropped and the other two averaged: 250, 200, 210
        // and 60 give 205. The indices coincide only when the four values are equal, and then the
        // top side's value stands.
        int hi = 0, lo = 0, best = 0, least = 256;
        for (int k = 0; k < 4; ++k) {
            if (sides[k].main > best) best = sides[k].main, hi = k;
            if (sides[k].main < least) least = sides[k].main, lo = k;
        }
        int main = sides[0].main;
        if (hi != lo) {
            main = 0;
            for (int k = 0; k < 4; ++k)
                if (k != hi && k != lo) main += sides[k].main;
            main /= 2;
        }
        int sum = 0, count = 0;
        for (Side& s : sides) {
            // A margin close to the page colour is no margin. For main 205 a marked gray from 165
            // to 235 is cancelled, while 250 stays.
            if (s.marked >= main - 40 && s.marked <= main + 30) s.marked = -1, s.shift = 0;
            if (s.marked >= 0) sum += s.marked, ++count;
        }
        colour = uint8_t(main);
        marked = uint8_t(count ? sum / count : main);
        // The crop flag suppresses the widths but leaves both colours as measured.
        if (PGCropFlag() == 1)
            for (Side& s : sides) s.shift = 0;
    }
    *top = sides[0].shift;
    *down = sides[1].shift;
    *left = sides[2].shift;
    *right = sides[3].shift;
    *mainColor = colour;
    *markedColor = marked;
    PG_LOG(10, kIndent,
           "[%s:%d] ShiftPixelTop=%ld\n%28sShiftPixelDown=%ld\n%28sShiftPixelLeft=%ld\n%24s    ShiftPixelRight=%ld\n"
           "%28sMainColor=%d\n%28sMarkedColor=%d \n",
           long(*top), kIndent, long(*down), kIndent, long(*left), kIndent, long(*right), kIndent, *mainColor, kIndent,
           *markedColor);
    PG_OUT(4, kIndent);
}

}  // namespace imva
