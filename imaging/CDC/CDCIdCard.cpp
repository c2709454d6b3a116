/* The ID-card check: the page at 100 dpi, its edge map and two colour masks
 * (red print of the front, dark print of the rear), and the two side checks
 * that match rows of a mask against the card's fixed patterns, as scanned
 * and turned by 180 degrees. */
#include "CDCIdCard.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "CDCCommon.h"
#include "CDCDocProcess.h"
#include "CDCEdgeProcessing.h"
#include "CDCPageEntry.h"
#include "CDCPageFix.h"
#include "CDCResizeImage.h"

namespace imva {
namespace {

// Decides whether a page shows the front or the rear of an ID card and returns the card's box. The
// entry routine scales the page to 100 dpi planes with a margin, builds an edge map with row and
// column profiles, and hands them on in one CdcIdCardMaps record. CheckSides makes the mask for
// the front, tries it, and only without a match replaces it by the mask for the rear. Each side
// check reads the maps through a Frame, first upright and then turned, so the matching code knows
// only positions along the card and lines across it. The found box is turned back to page
// coordinates and scaled to source pixels at the end.
constexpr const char* kSrc = "CDCDocProcess.c";

/* The patterns: ranges in inches from the card's left end with their
 * weights, and the share of the best score a band must reach. */
struct Range {
    // A positive weight rewards marked positions and a negative one rewards unmarked positions;
    // the size says how much the range counts. Positions outside the ranges have weight 0 and do
    // not matter.
    double from, to;
    int weight;
};
struct Pattern {
    Range ranges[5];
    int count;
    double share;
};
// Indexed directly by the CdcIdTemplate value, so the order of the rows is bound to that
// enumeration. A row with fewer than five ranges relies on its count to end the loop.
constexpr Pattern kPatterns[5] = {
    {{{0.10, 0.34, -1}, {0.34, 0.58, 4}, {0.58, 1.06, -1}, {1.06, 1.40, 1}, {1.40, 2.02, -1}}, 5, 0.75},
    {{{0.10, 0.58, 4}, {0.58, 1.06, -1}, {1.40, 2.02, -1}}, 3, 0.55},
    {{{0.20, 2.20, -1}, {2.20, 2.90, 2}}, 2, 0.55},
    {{{0.10, 0.26, -1}, {0.26, 1.87, 2}, {1.87, 2.06, -4}, {2.06, 2.80, 2}}, 4, 0.7},
    {{{0.10, 0.26, -1}, {0.26, 1.87, 2}, {1.87, 2.80, -4}}, 3, 0.7},
};
// With +1 or -1 from each of four lines a data value runs from -4 to 4 in steps of 2. The tests
// for 2 or more and -2 or less below thus ask for at least three lines that agree.
constexpr int kBand = 4; /* lines summed into one data line */

/* Row offsets of the patterns in inches: from the card's top edge (front)
 * or above its bottom edge (rear). */
constexpr double kFront1Line = 0.24, kFront2Line = 0.40, kFront3Line = 1.80, kRear1Line = 0.12, kRear2Line = 0.18;

/* One way of reading the maps: line n and position p along the card's long
 * axis, as an offset from sample (0, 0) and two signed steps, with the
 * profiles in the same order. */
struct Frame {
    long origin, sampleStep, lineStep;
    int length, lines;
    std::vector<int> along, across, colourAlong, colourAcross;
    /* page box (100 dpi) of positions [p0, p1) and lines [l0, l1] */
    int turned, landscape, W, H;
    // Positions are half open and lines inclusive, hence the different terms. Turned landscape
    // with W = 350 and positions 12 to 335 gives x = 350 - 335 = 15 and width 323, which covers
    // columns 15 to 337, and 337 is 350 - 1 - 12.
    void ToPage(int p0, int p1, int l0, int l1, int* x, int* y, int* w, int* h) const {
        if (landscape) {
            *x = turned ? W - p1 : p0, *w = p1 - p0;
            *y = turned ? H - 1 - l1 : l0, *h = l1 - l0 + 1;
        } else {
            *y = turned ? H - p1 : p0, *h = p1 - p0;
            *x = turned ? l0 : W - 1 - l1, *w = l1 - l0 + 1;
        }
    }
};

std::vector<int> Reversed(const int* v, int n, bool reverse) {
    std::vector<int> r(v, v + n);
    if (reverse) std::reverse(r.begin(), r.end());
    return r;
}

/* Landscape pages read rows left to right from the top; portrait pages
 * columns top to bottom from the right edge; turned, from the opposite corner. */
Frame MakeFrame(const CdcIdCardMaps& m, int turned) {
    Frame f;
    const long S = m.step, W = m.width, H = m.height;
    f.turned = turned, f.landscape = m.landscape, f.W = m.width, f.H = m.height;
    if (m.landscape) {
        f.origin = turned ? (H - 1) * S + W - 1 : 0;
        f.sampleStep = turned ? -1 : 1, f.lineStep = turned ? -S : S;
        f.length = m.width, f.lines = m.height;
        f.along = Reversed(m.colEdge, m.width, turned), f.colourAlong = Reversed(m.colColour, m.width, turned);
        f.across = Reversed(m.rowEdge, m.height, turned), f.colourAcross = Reversed(m.rowColour, m.height, turned);
    } else {
        f.origin = turned ? (H - 1) * S : W - 1;
        f.sampleStep = turned ? -S : S, f.lineStep = turned ? 1 : -1;
        f.length = m.height, f.lines = m.width;
        f.along = Reversed(m.rowEdge, m.height, turned), f.colourAlong = Reversed(m.rowColour, m.height, turned);
        // Upright portrait lines count from the right edge leftwards, so here the column profiles
        // are reversed when the frame is not turned, the opposite of the other cases.
        f.across = Reversed(m.colEdge, m.width, !turned), f.colourAcross = Reversed(m.colColour, m.width, !turned);
    }
    return f;
}

/* The data line of the band from line first on (+1 marked, -1 not, per position). */
void DataLine(const CdcIdCardMaps& m, const Frame& f, int first, std::vector<int>& data) {
    std::fill(data.begin(), data.end(), 0);
    cdcGetDataLine(data.data(), f.length, m.mask + f.origin, first, f.length, kBand, f.sampleStep, f.lineStep, m.bit);
}

// Correlates the data line with the weights, the pattern's start laid at position shift. Shifts
// may be negative: pattern places that fall off the line add nothing, so a card cut by the page
// edge can still match, with a lower score.
int Score(const std::vector<int>& data, const std::vector<int>& weights, int shift) {
    int sum = 0;
    const int n = int(data.size());
    for (int k = 0; k < int(weights.size()); ++k) {
        const int p = shift + k;
        if (weights[k] && p >= 0 && p < n) sum += weights[k] * data[p];
    }
    return sum;
}

int Nearest(int64_t num, int64_t den) { return int(std::lround(double(num) / double(den))); }

// The output places are checked together with the maps, so the side checks can write their results
// without further tests once this has passed.
bool BadMaps(const CdcIdCardMaps& m, const int* const* outs) {
    bool bad = !m.mask || !m.edge || !m.colEdge || !m.rowEdge || !m.colColour || !m.rowColour || m.width < 1 ||
               m.height < 1 || m.step < 1;
    for (int i = 0; i < 5; ++i) bad = bad || !outs[i];
    return bad;
}

int CheckArgs(const CdcIdCardMaps& m, int* isCard, int* x, int* y, int* sizeX, int* sizeY) {
    const int* outs[5] = {isCard, x, y, sizeX, sizeY};
    if (BadMaps(m, outs)) {
        IMVA_LOG(kCdcL1, kSrc, "Error!! Wrong parameters.\n");
        return kCdcWrongParams;
    }
    // The card must measure at least 0.8 inch both ways, and borders must not be negative since
    // they serve as search ranges.
    const int least = CdcRound(0.8 * m.res);
    if (m.res < 50 || m.X < least || m.Y < least || m.Bx < 0 || m.By < 0) {
        IMVA_LOG(kCdcL1, kSrc, "Error!! Not support.\n");
        return kCdcUnsupported;
    }
    return kCdcOk;
}

int Finish(int status, int found, int box[4], const CdcIdCardMaps& m, int* isCard, int* x, int* y, int* sizeX,
           int* sizeY) {
    // Without a match, or after an error, the box becomes the whole page and the flag 0, whatever
    // the caller had in box. The outputs are tested one by one because a null output is itself one
    // of the errors that lead here.
    if (!found || status != kCdcOk) box[0] = 0, box[1] = 0, box[2] = m.width, box[3] = m.height, found = 0;
    if (isCard) *isCard = found;
    if (x) *x = box[0];
    if (y) *y = box[1];
    if (sizeX) *sizeX = box[2];
    if (sizeY) *sizeY = box[3];
    IMVA_LOG(kCdcL5, kSrc, "Out: nIsIDCard=%d\n", found);
    IMVA_LOG(kCdcL5, kSrc, "Out: X=%d\n", box[0]);
    IMVA_LOG(kCdcL5, kSrc, "Out: Y=%d\n", box[1]);
    IMVA_LOG(kCdcL5, kSrc, "Out: SizeX=%d\n", box[2]);
    IMVA_LOG(kCdcL5, kSrc, "Out: SizeY=%d\n", box[3]);
    IMVA_LOG(kCdcL5, kSrc, "MSGOut: %d\n", status);
    return status;
}

/* The card's top (from the first line) or bottom (from the last) across
 * the card from the colour profile; the edge line the top or bottom then
 * moves to. -1 when the colour does not begin within reach. */
int CardTop(const std::vector<int>& colour, const std::vector<int>& edge, int reach) {
    const int n = int(colour.size());
    int len = 0, strong = -1, best = -1;
    int top = -1;
    for (int i = 0; i < std::min(reach, n) && top < 0; ++i) {
        if (colour[i] < 40) {
            len = 0, strong = -1, best = -1;
            continue;
        }
        ++len;
        if (strong < 0 && colour[i] >= 70) strong = i;
        if (best < 0 || colour[i] > colour[best]) best = i;
        if (strong >= 0 && len >= 16) top = strong;
        else if (len >= 30) top = best;
    }
    if (top < 0) return -1;
    for (int k = 6; k >= 1; --k)
        if (top + k < n && edge[top + k] > 180) return top + k;
    return top;
}

// The mirror of CardTop, but more patient: a line with 10 to 39 marks is counted as weak and does
// not end the run, only one below 10 does. Full lines alone need 16, or full and weak ones
// together 24 with fewer than 12 weak, and in both cases a line of at least 70 marks.
int CardBottom(const std::vector<int>& colour, const std::vector<int>& edge, int reach) {
    const int n = int(colour.size());
    int full = 0, weak = 0, strong = -1, best = -1;
    int bottom = -1;
    for (int i = n - 1; i >= std::max(n - reach, 0) && bottom < 0; --i) {
        if (colour[i] < 10) {
            full = weak = 0, strong = best = -1;
            continue;
        }
        if (colour[i] < 40) {
            ++weak;
        } else {
            ++full;
            if (strong < 0 && colour[i] >= 70) strong = i;
            if (best < 0 || colour[i] > colour[best]) best = i;
        }
        if (strong >= 0 && (full >= 16 || (full + weak >= 24 && weak < 12))) bottom = strong;
        else if (full >= 30) bottom = best;
    }
    if (bottom < 0) return -1;
    // Snaps inwards, here towards smaller lines, again with the farthest of six tried first.
    for (int k = 6; k >= 1; --k)
        if (bottom - k >= 0 && edge[bottom - k] > 180) return bottom - k;
    return bottom;
}

/* The front as one frame reads it: 1 found with the long-axis extent
 * [*p0, *p1) and the lines [*l0, *l1]. */
bool FrontInFrame(const CdcIdCardMaps& m, const Frame& f, const std::vector<int> w[3], const int thr[3], int* p0,
                  int* p1, int* l0, int* l1) {
    const int L = f.length, X = std::max(m.X, m.Y);
    const int Bl = m.landscape ? m.Bx : m.By, Bs = m.landscape ? m.By : m.Bx;
    // U leaves out the search allowance that Bl and Bs contain. It marks the zone at either end of
    // the page where a card end is expected, and candidates inside it are preferred.
    const int U = CdcRound(m.borderL * m.res); /* the plain border along the long axis */
    const int line1 = CdcRound(kFront1Line * m.res), line2 = CdcRound(kFront2Line * m.res),
              line3 = CdcRound(kFront3Line * m.res);
    std::vector<int> data(size_t(L), 0);
    /* First pass: the card's top offset and left end from the first pattern. */
    int threshold = thr[0], S = 0, O = 0;
    int64_t sumW = 0, sumS = 0, sumC = 0;
    bool accepted = false;
    // Every top offset within the border is tried with every shift of the left end.
    for (int c = 0; c < Bs; ++c) {
        DataLine(m, f, c + line1, data);
        int rise = -1;
        for (int t = 0; t + 1 < L && rise < 0; ++t)
            if (data[t] <= -2 && data[t + 1] >= 2) rise = t;
        for (int s = -Bl; s < Bl; ++s) {
            const int score = Score(data, w[0], s);
            if (score < threshold) continue;
            // The threshold climbs to each accepted score, so only shifts at least as good as the
            // best so far are added to the means.
            threshold = score, accepted = true;
            sumW += score, sumS += int64_t(score) * s, sumC += int64_t(score) * c;
            O = Nearest(sumC, sumW);
            // The first clear jump from unmarked to marked places the left end 31 positions before
            // it, so a jump at 40 gives 9. If that is not below U, or there is no jump, the
            // weighted mean of the shifts is used.
            S = rise >= 0 && rise - 31 < U ? rise - 31 : Nearest(sumS, sumW);
        }
    }
    if (!accepted) return false;
    /* Second pass: the left end refined by the red band's start and the edge. */
    threshold = thr[1], accepted = false;
    // The top offset is now known to a few lines, so only 16 offsets around it are tried.
    for (int c = O - 8; c <= O + 7; ++c) {
        DataLine(m, f, c + line2, data);
        int rise = -1;
        for (int t = 0; t + 2 < L && rise < 0; ++t)
            if (data[t] <= -2 && data[t + 1] >= 2 && data[t + 2] >= 2) rise = t;
        // S changes inside this loop, so the upper end of the range, and the whole range for the
        // next line, follow the refined value.
        for (int s = S - 8; s <= S + 7; ++s) {
            const int score = Score(data, w[1], s);
            if (score < threshold) continue;
            // Two independent estimates of the left end: a from the jump in the mask and b from
            // the nearest column at or before it with more than 140 strong edge pixels. Either
            // counts only within 16 positions of the present S.
            const int a = rise >= 0 ? rise - 5 : S;
            const bool aValid = rise >= 0 && std::abs(S - a) < 16;
            int b = -1;
            for (int p = std::min(rise >= 0 ? rise + 6 : S + U, L - 1); p >= 0 && b < 0; --p)
                if (f.along[p] > 140) b = p;
            if (b >= 0 && std::abs(S - b) < 16) {
                // With both inside the border zone the inner one is taken: a = 6 and b = 9 give 9
                // if U is above 9.
                if (aValid && a < U && b < U) S = std::max(a, b);
                else if (b < U) S = b;
                else if (aValid) S = a;
            } else if (aValid) {
                S = a;
            } else {
                // With neither estimate near S the score is dropped and the threshold left alone,
                // so a high score without a confirmed end cannot shut out later ones.
                continue;
            }
            threshold = score, accepted = true;
        }
    }
    if (!accepted) return false;
    /* Third pass: the right end from the red band near the bottom and the edge. */
    int E = S + X;
    threshold = thr[2], accepted = false;
    const int s0 = S;
    for (int c = O - 20; c <= O + 19; ++c) {
        DataLine(m, f, c + line3, data);
        // Found from the right, so this is the last place where clear print gives way to clear
        // background.
        int fall = -1;
        for (int t = L - 1; t >= 3 && fall < 0; --t)
            if (data[t] <= -2 && data[t - 1] >= 2 && data[t - 2] >= 2) fall = t;
        for (int s = s0 - 16; s <= s0 + 15; ++s) {
            const int score = Score(data, w[2], s);
            if (score < threshold) continue;
            const int a2 = fall >= 0 ? fall + 8 : E;
            const bool a2Valid = fall >= 0 && std::abs(E - a2) < 20;
            // The edge search begins a little inside the expected end and runs outwards, so the
            // first strong column met is the innermost.
            int b2 = fall >= 0 ? fall - 6 : E - U, edgeAt = -1;
            for (int p = std::max(b2, 0); p < L && edgeAt < 0; ++p)
                if (f.along[p] > 140) edgeAt = p;
            if (edgeAt < 0 || std::abs(edgeAt - E) >= 20) {
                if (!a2Valid) continue;
                E = a2;
            } else {
                b2 = edgeAt;
                // Lr begins the border zone at the far end. With L = 350 and U = 10 it is 340, and
                // a2 = 345 with b2 = 342 gives E = 342, again the inner one.
                const int Lr = L - U;
                if (a2Valid && a2 >= Lr) E = b2 >= Lr ? std::min(a2, b2) : a2;
                else if (b2 >= Lr) E = b2;
                else if (a2Valid) E = a2;
                else E = s + X;
            }
            threshold = score, accepted = true;
        }
    }
    if (!accepted) return false;
    /* Across the card: where the colour begins and ends, snapped to edges. */
    const int reach = std::max(Bs + 16, 30);
    const int top = CardTop(f.colourAcross, f.across, reach);
    const int bottom = top < 0 ? -1 : CardBottom(f.colourAcross, f.across, reach);
    if (top < 0 || bottom < 0 || bottom < top) return false;
    /* Along the card: both ends snapped to the strong edges within 4 places. */
    int start = S, end = E + 1;
    for (int p = start + 4; p >= start - 4; --p)
        if (p >= 0 && p < L && f.along[p] > 120) {
            start = p;
            break;
        }
    for (int p = end - 4; p <= end + 4; ++p)
        if (p >= 0 && p < L && f.along[p] > 120) {
            end = p;
            break;
        }
    if (end <= start) return false;
    *p0 = start, *p1 = end, *l0 = top, *l1 = bottom;
    return true;
}

/* The first strong run of a profile within reach of one end: values above
 * low, strong from the first above high, longer than 8 places; its first
 * strong place, or -1. */
int StrongRun(const std::vector<int>& v, int reach, bool fromEnd, int low, int high) {
    const int n = int(v.size());
    int len = 0, strong = -1;
    for (int k = 0; k < std::min(reach, n); ++k) {
        const int i = fromEnd ? n - 1 - k : k;
        if (v[i] <= low) {
            len = 0, strong = -1;
            continue;
        }
        ++len;
        if (strong < 0 && v[i] > high) strong = i;
        if (strong >= 0 && len > 8) return strong;
    }
    return -1;
}

/* Lines above the bottom edge (from line n up) whose best shift matches a
 * pattern: true once `need` lines have matched. */
bool RearPass(const CdcIdCardMaps& m, const Frame& f, const std::vector<int>& w, int threshold, int first, int span,
              int need, std::vector<int>& data) {
    const int Bl = m.landscape ? m.Bx : m.By;
    int matched = 0;
    for (int d = 0; d < span; d += 2) {
        const int n = first + d;
        // Lines count in frame order, so this band ends n lines before the last one. When turned
        // it is therefore measured from the page's top or left instead.
        DataLine(m, f, f.lines - kBand - n, data);
        for (int s = -Bl; s <= Bl + 11; ++s)
            if (Score(data, w, s) >= threshold) {
                if (++matched >= need) return true;
                // One line counts once, however many shifts match it, so need is a number of
                // different lines.
                break;
            }
    }
    return false;
}

std::vector<int> Weights(CdcIdTemplate which, int res, int length, int* threshold) {
    std::vector<int> w(size_t(std::max(length, 1)), 0);
    *threshold = cdcIdCardTemplate(which, res, length, w.data());
    return w;
}

}  // namespace

// Writes the weight of every position and returns the score to reach. A perfect match gives kBand
// times the sum of the absolute weights; the first pattern at 100 dpi sums to 264, so 0.75 * 4 *
// 264 = 792 is required.
int cdcIdCardTemplate(CdcIdTemplate which, int res, int length, int* weights) {
    const Pattern& p = kPatterns[which];
    int sum = 0;
    for (int k = 0; k < length; ++k) weights[k] = 0;
    for (int r = 0; r < p.count; ++r) {
        const Range& g = p.ranges[r];
        for (int k = CdcRound(g.from * res); k < CdcRound(g.to * res); ++k) {
            // Counted before the length test: places cut off by a short card still raise the
            // threshold.
            sum += std::abs(g.weight);
            if (k < length) weights[k] = g.weight;
        }
    }
    return CdcRound(p.share * kBand * sum);
}

int cdcCheckTaiwanIDCardFront(const CdcIdCardMaps& m, int* isCard, int* x, int* y, int* sizeX, int* sizeY) {
    IMVA_LOG(kCdcL5, kSrc, "In\n");
    int box[4] = {0, 0, m.width, m.height};
    int status = CheckArgs(m, isCard, x, y, sizeX, sizeY);
    if (status != kCdcOk) return Finish(status, 0, box, m, isCard, x, y, sizeX, sizeY);
    // The patterns run along the long side, whichever way the page lies.
    const int length = std::max(m.X, m.Y);
    int thr[3];
    const std::vector<int> w[3] = {Weights(kIdFront1, m.res, length, &thr[0]),
                                   Weights(kIdFront2, m.res, length, &thr[1]),
                                   Weights(kIdFront3, m.res, length, &thr[2])};
    int found = 0;
    // The turned frame is tried only if the upright one fails; the first match ends the search.
    for (int turned = 0; turned < 2 && !found; ++turned) {
        const Frame f = MakeFrame(m, turned);
        int p0, p1, l0, l1;
        if (FrontInFrame(m, f, w, thr, &p0, &p1, &l0, &l1)) {
            f.ToPage(p0, p1, l0, l1, &box[0], &box[1], &box[2], &box[3]);
            found = 1;
        }
    }
    return Finish(status, found, box, m, isCard, x, y, sizeX, sizeY);
}

int cdcCheckTaiwanIDCardRear(const CdcIdCardMaps& m, int* isCard, int* x, int* y, int* sizeX, int* sizeY) {
    IMVA_LOG(kCdcL5, kSrc, "In\n");
    int box[4] = {0, 0, m.width, m.height};
    int status = CheckArgs(m, isCard, x, y, sizeX, sizeY);
    if (status != kCdcOk) return Finish(status, 0, box, m, isCard, x, y, sizeX, sizeY);
    const int length = std::max(m.X, m.Y);
    int thr1, thr2;
    const std::vector<int> w1 = Weights(kIdRear1, m.res, length, &thr1), w2 = Weights(kIdRear2, m.res, length, &thr2);
    const int Bl = m.landscape ? m.Bx : m.By, Bs = m.landscape ? m.By : m.Bx;
    /* Lines are tried every 2: the matches needed are 40 and 65 percent of
     * the first pattern's 12 lines, halved. */
    const int first1 = CdcRound(kRear1Line * m.res), first2 = CdcRound(kRear2Line * m.res);
    // At 100 dpi first1 is 12, so need1 = 5 / 2 = 2 and need2 = 8 / 2 = 4 matching lines.
    const int need1 = CdcRound(0.4 * first1) / 2, need2 = CdcRound(0.65 * first1) / 2;
    int found = 0;
    for (int turned = 0; turned < 2 && !found; ++turned) {
        const Frame f = MakeFrame(m, turned);
        std::vector<int> data(size_t(f.length), 0);
        // A pattern missing here moves on to the turned frame.
        if (!RearPass(m, f, w1, thr1, first1, first1 + Bs, need1, data)) continue;
        if (!RearPass(m, f, w2, thr2, first2, 28 + Bs, need2, data)) continue;
        const int left = StrongRun(f.colourAlong, Bl + 8, false, 80, 120);
        const int right = StrongRun(f.colourAlong, Bl + 8, true, 80, 120);
        const int top = StrongRun(f.colourAcross, Bs + 8, false, 50, 90);
        const int bottom = StrongRun(f.colourAcross, Bs + 8, true, 50, 90);
        // Both patterns have matched by now, so the orientation is taken as settled: unclear
        // colour borders end the check instead of trying the other frame.
        if (left < 0 || right < left || top < 0 || bottom < top) break;
        // right is the last place of the card, while ToPage wants the position after it.
        f.ToPage(left, right + 1, top, bottom, &box[0], &box[1], &box[2], &box[3]);
        found = 1;
    }
    return Finish(status, found, box, m, isCard, x, y, sizeX, sizeY);
}

namespace {

/* Work blocks of the library allocator, zeroed, freed with the holder. */
struct Blocks {
    std::vector<void*> taken;
    ~Blocks() {
        for (void* b : taken) FreeMemoryInternal(b);
    }
    uint8_t* Take(uint64_t bytes, int* status) {
        void* b = cdcAllocateMemoryInternal(nullptr, bytes);
        if (!b) {
            IMVA_LOG(kCdcL1, kSrc, "Error!! - Memory allocated. AllocatedSize=%u\n", unsigned(bytes));
            *status = kCdcNoMemory;
            return nullptr;
        }
        // The margins around the page are never filled by the scaling step as such and the profile
        // counters are only incremented, so both rely on starting at zero.
        memset(b, 0, bytes);
        taken.push_back(b);
        return static_cast<uint8_t*>(b);
    }
};

/* Grows (or shrinks) a mask in place pass by pass, so that a pass without
 * memory ends the check instead of leaving the mask short of passes. */
int Morph(int (*op)(const uint8_t*, uint8_t*, int, int, int, int, uint8_t, int), const uint8_t* src, uint8_t* dst,
          int W, int H, int S, uint8_t bit, int passes) {
    int status = op(src, dst, W, H, S, S, bit, 1);
    for (int k = 1; k < passes && status == kCdcOk; ++k) status = op(dst, dst, W, H, S, S, bit, 1);
    return status;
}

/* Runs one cdc operator after another while each succeeds. */
#define CDC_STEP(call)                 \
    do {                               \
        status = (call);               \
        if (status != kCdcOk) return status; \
    } while (false)

/* The masks and the side checks on the 100-dpi planes; *docType and the
 * box (100 dpi) as found. */
int CheckSides(CdcIdCardMaps& maps, const uint8_t* rgb, uint8_t* ptn, uint8_t* work, int S, int* docType, int box[4]) {
    // CDC_STEP assigns to this variable and returns it from the function at the first failure.
    int status = kCdcOk;
    const int W = maps.width, H = maps.height;
    /* The front's red print, closed a little. */
    CDC_STEP(cdcGetRGBChEdges(rgb, ptn, 3, W, H, 3 * S, S, 1, 16, 80, 0, 255));
    // Five growing passes bridge gaps in the print; only four shrinking passes follow, so the
    // marks stay slightly thicker than printed.
    CDC_STEP(Morph(cdcDilateMask, ptn, ptn, W, H, S, 16, 5));
    CDC_STEP(Morph(cdcErodeMask, ptn, ptn, W, H, S, 16, 4));
    MDBG_IMG(5, ptn, S, H, S, kImgGray, 100, 100, "ImvaCDC_LFS_Red.tif");
    maps.mask = ptn, maps.bit = 16;
    int found = 0;
    CDC_STEP(cdcCheckTaiwanIDCardFront(maps, &found, &box[0], &box[1], &box[2], &box[3]));
    // A front match ends the check before the planes are reused for the rear.
    if (found) return *docType = 1, kCdcOk;
    /* The rear's dark gray print: marked where a pixel is colourful or not dark, then inverted. */
    for (int y = 0; y < H; ++y) memset(ptn + size_t(y) * S, 0, size_t(W));
    CDC_STEP(cdcGetRGBChEdges(rgb, ptn, 3, W, H, 3 * S, S, 0, 64, 60, 0, 56));
    for (int y = 0; y < H; ++y)
        for (uint8_t* p = ptn + size_t(y) * S; p < ptn + size_t(y) * S + W; ++p) *p = (*p & 64) ? 0 : 64;
    /* The working copy keeps the print blocks away from the image's edges,
     * green print included, grown into blocks. */
    CDC_STEP(Morph(cdcErodeMask, ptn, work, W, H, S, 64, 1));
    CDC_STEP(cdcRemoveImageBorder(work, work, W, H, S, S, 64, 0));
    CDC_STEP(cdcGetRGBChEdges(rgb, work, 3, W, H, 3 * S, S, 2, 64, 36, 0, 255));
    CDC_STEP(Morph(cdcDilateMask, work, work, W, H, S, 64, 10));
    // Three passes fewer than the growth before it, so the blocks reach a little beyond the print
    // they cover.
    CDC_STEP(Morph(cdcErodeMask, work, work, W, H, S, 64, 7));
    MDBG_IMG(5, work, S, H, S, kImgGray, 100, 100, "ImvaCDC_LFS_Blk.tif");
    CDC_STEP(cdcGetRGBChEdges(rgb, ptn, 3, W, H, 3 * S, S, 2, 64, 36, 0, 255));
    // The blocks act as a stencil: print in ptn survives only where a block lies, which drops what
    // was tied to the image's edges.
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            if (!(work[size_t(y) * S + x] & 64)) ptn[size_t(y) * S + x] = 0;
    CDC_STEP(Morph(cdcDilateMask, ptn, ptn, W, H, S, 64, 7));
    CDC_STEP(Morph(cdcErodeMask, ptn, ptn, W, H, S, 64, 7));
    MDBG_IMG(5, ptn, S, H, S, kImgGray, 100, 100, "ImvaCDC_LFS_BlkOut.tif");
    // The side checks read whatever mask and bit the record holds, so both are switched together
    // before the rear check.
    maps.mask = ptn, maps.bit = 64;
    CDC_STEP(cdcCheckTaiwanIDCardRear(maps, &found, &box[0], &box[1], &box[2], &box[3]));
    *docType = found ? 2 : 0;
    return kCdcOk;
}

#undef CDC_STEP

}  // namespace

int cdcTaiwanIDCard(const uint8_t* src, int channels, int sequence, int width, int height, int stride, int resX,
                    int resY, int withBorder, int* doGetDoc, int* docType, int* x, int* y, int* sizeX, int* sizeY) {
    IMVA_LOG(kCdcL4, kSrc, "In\n");
    int status = kCdcOk, found = 0, type = 0;
    int box[4] = {0, 0, width, height};
    Blocks blocks;
    do {
        // A format that cannot be handled is reported with a warning and status 106, as is a page
        // of unsuitable size further down, apart from the real argument errors.
        if (sequence < 1 || sequence > 5 || (channels != 3 && channels != 4) || !cdcSequenceFits(channels, sequence)) {
            IMVA_LOG(kCdcL1, kSrc, "Warning!! Wrong parameters.\n");
            status = 106;
            break;
        }
        if (!src || width < 1 || height < 1 || stride < 1 || !doGetDoc || !docType || !x || !y || !sizeX || !sizeY) {
            IMVA_LOG(kCdcL1, kSrc, "Error!! Wrong parameters.\n");
            status = kCdcWrongParams;
            break;
        }
        if (resX < 50 || resY < 50) {
            IMVA_LOG(kCdcL1, kSrc, "Error!! Not support.\n");
            status = kCdcUnsupported;
            break;
        }
        double dl = 0, ds = 0, bl = 0, bs = 0;
        status = cdcGetLFSDocSize(1, nullptr, &dl, &ds, &bl, &bs, 0, 0, 0, 0);
        if (status != kCdcOk) break;
        // Compared in pixels. The longer side of the page is taken as the card's long side, and
        // sizes and borders are assigned to x and y accordingly.
        const bool wide = width >= height;
        const double bx = wide ? bl : bs, by = wide ? bs : bl;
        // Extra search room at 100 dpi: 0.1 inch with a border, else 0.04 inch.
        const int e = withBorder ? 10 : 4;
        CdcIdCardMaps maps{};
        maps.landscape = wide;
        maps.docLong = dl, maps.docShort = ds, maps.borderL = bl, maps.borderS = bs;
        maps.res = 100;
        maps.X = CdcRound((wide ? dl : ds) * 100), maps.Y = CdcRound((wide ? ds : dl) * 100);
        maps.Bx = CdcRound(bx * 100) + e, maps.By = CdcRound(by * 100) + e;
        // Margin around each plane: the borders rounded up to a multiple of 8 with some room, plus
        // 4. Borders of 0.3 inch together give 45 & ~7 = 40, then 44; no border still gives 12.
        // Reads a few pixels beyond the page stay inside the plane.
        const int m = ((CdcRound((bx + by) * 100) + 15) & ~7) + 4;
        const float fx = resX / 100.0f, fy = resY / 100.0f;
        int W = 0, H = 0, H2 = 0, origin = 0;
        status = cdcGetResizeInfo(width, height, height, 0, &W, &H, &H2, &origin, fx, fy);
        if (status != kCdcOk) break;
        const int X = maps.X, Y = maps.Y, Bx = maps.Bx, By = maps.By;
        // The page must be about card size, so no memory is taken for other pages. With X = 340
        // and Bx = 14 the widths 336 to 387 pass.
        if (W < X - 4 || (Bx > 0 && W >= X + 2 * (Bx + 10)) || H < Y - 4 || (By > 0 && H >= Y + 2 * (By + 10))) {
            status = 106;
            break;
        }
        const int S = W + 2 * m;
        const uint64_t plane = uint64_t(S) * uint64_t(H + 2 * m);
        // Offset of page pixel (0, 0) within a plane; the colour plane uses three times this
        // value.
        const size_t at = size_t(m) * S + m;
        uint8_t* rgb = blocks.Take(3 * plane, &status);
        // Each block is requested only if the one before it was obtained, so the single test of
        // profiles covers them all and status tells of the failure.
        uint8_t* lum = rgb ? blocks.Take(plane, &status) : nullptr;
        uint8_t* chr = lum ? blocks.Take(plane, &status) : nullptr;
        uint8_t* edge = chr ? blocks.Take(plane, &status) : nullptr;
        uint8_t* ptnSrc = edge ? blocks.Take(plane, &status) : nullptr;
        uint8_t* ptn = ptnSrc ? blocks.Take(plane, &status) : nullptr;
        uint8_t* profiles = ptn ? blocks.Take(uint64_t(2 * W + 2 * H) * sizeof(int), &status) : nullptr;
        if (!profiles) break;
        IMVA_LOG(kCdcL5, kSrc, "pScaledImageRGB=%p\n", static_cast<void*>(rgb));
        IMVA_LOG(kCdcL5, kSrc, "pScaledImageLum=%p\n", static_cast<void*>(lum));
        IMVA_LOG(kCdcL5, kSrc, "pScaledImageChr=%p\n", static_cast<void*>(chr));
        status = cdcResizeRGB(src, nullptr, rgb + 3 * at, 8, channels, sequence, width, height, stride, W, H, 3 * S,
                              100, fx, fy);
        if (status != kCdcOk) break;
        CdcTwoInputs two{};
        two.chrominance = 1;
        two.block = src;
        two.org = lum + at;
        two.lum = lum + at;
        two.chr = chr + at;
        two.channels = channels, two.sequence = sequence, two.width = width, two.lines_ = height;
        two.stride = stride, two.outWidth = W, two.outHeight = H, two.outStride = S;
        two.scaleX = fx, two.scaleY = fy;
        status = cdcResizeFromTwoInputs(two);
        if (status != kCdcOk) break;
        MDBG_IMG(5, rgb, S, H + 2 * m, 3 * S, kImgColor, 100, 100, "ImvaCDC_LFS_ScaledImageRGB.tif");
        MDBG_IMG(5, lum, S, H + 2 * m, S, kImgGray, 100, 100, "ImvaCDC_LFS_ScaledImageLum.tif");
        MDBG_IMG(5, chr, S, H + 2 * m, S, kImgGray, 100, 100, "ImvaCDC_LFS_ScaledImageChr.tif");
        status = cdcGetDocEdges(0, 1, 0, 0, lum + at, W, H, S, edge + at, W, H, S, 0, 0, 12, 12, 0, 0, 0, nullptr,
                                nullptr);
        if (status != kCdcOk) break;
        int level = 0;
        // A reported background level of 63 or less lowers the chrominance threshold from 9 to 6,
        // so weaker colour differences count as edges.
        const int chrThreshold = cdcGetPageBackground(&level) == 1 && level <= 63 ? 6 : 9;
        // Works on the same edge plane as the luminance step, since the loop below reads strong
        // edge and colour bits from one byte.
        status = cdcGetDocEdgesChrominance(chr + at, W, H, S, edge + at, W, H, S, chrThreshold);
        if (status != kCdcOk) break;
        MDBG_IMG(5, edge, S, H + 2 * m, S, kImgGray, 100, 100, "ImvaCDC_LFS_edge.tif");
        IMVA_LOG(kCdcL5, kSrc, "pEdgeImage=%p\n", static_cast<void*>(edge));
        IMVA_LOG(kCdcL5, kSrc, "pPtnSrcImage=%p\n", static_cast<void*>(ptnSrc));
        IMVA_LOG(kCdcL5, kSrc, "pPtnImage=%p\n", static_cast<void*>(ptn));
        int* colEdge = reinterpret_cast<int*>(profiles);
        // One block holds the four profiles one after another: W, H, W and H counters.
        int* rowEdge = colEdge + W;
        int* colColour = rowEdge + H;
        int* rowColour = colColour + W;
        /* Strong edges per row and column; colour marks within 2 rows
         * (columns) of a pixel counted once per pixel. */
        const uint8_t* e0 = edge + at;
        for (int r = 0; r < H; ++r)
            for (int c = 0; c < W; ++c) {
                const uint8_t* p = e0 + size_t(r) * S + c;
                if (*p & kStrongEdge) ++colEdge[c], ++rowEdge[r];
                // Reads two rows above and below the page as well, which the margin provides.
                if ((p[-2 * S] | p[-S] | p[0] | p[S] | p[2 * S]) & kColour) ++colColour[c];
                if ((p[-2] | p[-1] | p[0] | p[1] | p[2]) & kColour) ++rowColour[r];
            }
        // The size and profiles are entered only now, because the side checks refuse a record with
        // missing maps.
        maps.width = W, maps.height = H, maps.step = S;
        maps.edge = e0;
        maps.colEdge = colEdge, maps.rowEdge = rowEdge, maps.colColour = colColour, maps.rowColour = rowColour;
        int small[4] = {0, 0, W, H};
        // ptn receives the masks and ptnSrc serves as the working copy.
        status = CheckSides(maps, rgb + 3 * at, ptn + at, ptnSrc + at, S, &type, small);
        if (status != kCdcOk) break;
        if (type) {
            found = 1;
            // Back from 100 dpi to source pixels, each axis by its own resolution: at 300 dpi x =
            // 15 and width 330 become 45 and 990.
            box[0] = CdcRound(small[0] * resX / 100.0), box[2] = CdcRound(small[2] * resX / 100.0);
            box[1] = CdcRound(small[1] * resY / 100.0), box[3] = CdcRound(small[3] * resY / 100.0);
            if (withBorder) {
                const int gx = CdcRound(0.1 * resX), gy = CdcRound(0.1 * resY);
                // Widens the box by 0.1 inch on every side: the size grows by twice the shift, so
                // 45 and 990 become 15 and 1050.
                box[0] -= gx, box[1] -= gy, box[2] += 2 * gx, box[3] += 2 * gy;
            }
        }
    } while (false);
    // An error found at any stage discards partial results and reports the whole page; a page
    // without a card keeps the same box from the start of the routine.
    if (status != kCdcOk) found = 0, type = 0, box[0] = box[1] = 0, box[2] = width, box[3] = height;
    if (doGetDoc) *doGetDoc = found;
    if (docType) *docType = type;
    if (x) *x = box[0];
    if (y) *y = box[1];
    if (sizeX) *sizeX = box[2];
    if (sizeY) *sizeY = box[3];
    IMVA_LOG(kCdcL4, kSrc, "Out: DoGetDoc=%d\n", found);
    IMVA_LOG(kCdcL4, kSrc, "Out: DocType=%d\n", type);
    IMVA_LOG(kCdcL4, kSrc, "Out: X=%d\n", box[0]);
    IMVA_LOG(kCdcL4, kSrc, "Out: Y=%d\n", box[1]);
    IMVA_LOG(kCdcL4, kSrc, "Out: SizeX=%d\n", box[2]);
    IMVA_LOG(kCdcL4, kSrc, "Out: SizeY=%d\n", box[3]);
    IMVA_LOG(kCdcL4, kSrc, "MSGOut: %d\n", status);
    return status;
}

}  // namespace imva
