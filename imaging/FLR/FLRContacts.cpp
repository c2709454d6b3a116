/* Line-contact projection, slice comparison and cross check at the ends. */
#include "FLRContacts.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "FLRBlankGaps.h"
#include "FLRLineObject.h"
#include "FLRRanges.h"
#include "Imva/ImvaNumeric.h"
#include "Zek/Zek.h"
#include "Zek/ZekLines.h"

namespace imva {

namespace {

/* n int32 values, cleared. */
int Size(zek_s_Buf* b, int32_t n, bool contacts) {
    // A negative size counts as empty, so the memset length below cannot wrap to a huge unsigned
    // value.
    n = std::max(n, 0);
    zek_s_Buf& buf = *b;
    const int32_t mode = buf.iAllocMode;
    // Contact buffers that are not tracked are grown in plain mode. The caller's mode is put back
    // before the status is looked at, so it survives a failed growth as well.
    if (contacts && mode != kZekTracked) buf.iAllocMode = kZekPlain;
    // The extra four bytes keep the request above zero when n is 0.
    const int s = FLRGrowBuffer(&buf, uint32_t(n) * 4 + 4);
    buf.iAllocMode = mode;
    if (s != Zek_SUCCESS) return s;
    std::memset(buf.cpBuf, 0, size_t(n) * 4);
    buf.iDataNumber = n;
    return Zek_SUCCESS;
}

void Spread(double e, int32_t* spread, int32_t* base) {
    if (e < 0) {
        *spread = int32_t(0.5 - e);
        *base = 0;
    } else {
        *spread = *base = int32_t(e + 0.5);
    }
}

bool IsLine(uint8_t v) { return v == kFLRKeptLine || v == kFLRRemovedLine; }

/* Whether any of eight pixels holds a line label: a zero byte of the word
 * xor either label. */
bool HasLineLabel(const uint8_t* p) {
    // The copy allows p at any alignment, which a direct 64-bit read would not.
    uint64_t v;
    std::memcpy(&v, p, 8);
    constexpr uint64_t kOnes = 0x0101010101010101ull, kHighs = 0x8080808080808080ull;
    const uint64_t kept = v ^ (kOnes * kFLRKeptLine), removed = v ^ (kOnes * kFLRRemovedLine);
    // A byte equal to a label becomes 0 after the xor; subtracting 1 sets its high bit while the
    // inverted byte keeps that bit, so the mask leaves 0x80. A borrow can mark a higher byte
    // wrongly, but only when a lower byte was zero, so the yes or no answer is exact.
    return (((kept - kOnes) & ~kept) | ((removed - kOnes) & ~removed)) & kHighs;
}

/* Adds to the contact counter of each line pixel of a row's w pixels from
 * left that touches a pixel of the colour across a side; rows without line
 * labels are passed over eight pixels at a time. A side off the image
 * reads the pixel itself, which is not the colour. */
template <typename Counter>
void AddContacts(const zek_s_Image* img, int32_t left, int32_t y, int32_t w, uint8_t colour, Counter counter) {
    // The 64-bit stride keeps y * stride from overflowing on large images.
    const int64_t stride = img->iBytesPerLine;
    const uint8_t* row = img->cpData + y * stride + left;
    const uint8_t* up = y > 0 ? row - stride : row;
    const uint8_t* down = y < img->iHeight - 1 ? row + stride : row;
    for (int32_t x = 0; x < w; ++x) {
        // Adding 7 and the loop's own increment make eight pixels. The last pixels of a row, fewer
        // than eight, are tested singly so that nothing past w is loaded.
        if (x + 8 <= w && !HasLineLabel(row + x)) {
            x += 7;
            continue;
        }
        // The first test matters when the colour is itself a line label: such pixels are
        // projected, not counted as contacts, and the fallback to the pixel itself at the image
        // border relies on it.
        if (row[x] == colour || !IsLine(row[x])) continue;
        const int32_t before = left + x > 0 ? -1 : 0, after = left + x < img->iWidth - 1 ? 1 : 0;
        // The four comparisons are joined by or, so a pixel adds at most 1 however many sides
        // touch. The neighbours are read from the image, so a colour pixel just outside the box
        // counts too.
        counter(x) += int32_t((row[x + before] == colour) | (row[x + after] == colour) | (up[x] == colour) |
                              (down[x] == colour));
    }
}

int32_t Zeros(const int32_t* p, int32_t n) {
    return int32_t(std::count(p, p + n, 0));
}

}  // namespace

int FLRProjectWithLineContacts(const zek_s_Image* image, const zek_s_Rect* rect, int32_t angle, uint8_t colour,
                               zek_s_Buf* steep, zek_s_Buf* lineOffsets, zek_s_Buf* steepContacts, zek_s_Buf* flat,
                               zek_s_Buf* columnOffsets, zek_s_Buf* flatContacts, int which) {
    // The angle is split into a steep direction t1 and a flat direction t2 at right angles to it.
    // An angle of 2000 gives t2 = 2000 and t1 = 92000; an angle of 92000 gives the same pair.
    const int32_t a = ZekNormalizeAngle(angle);
    int32_t t1, t2;
    if (a >= 45000 && a < 135000) {
        t1 = a, t2 = (a + 90000) % 180000;
    } else {
        t2 = a, t1 = (a + 90000) % 180000;
    }
    const int32_t left = rect->iLeft, top = rect->iTop;
    const int32_t w = rect->iRight - left + 1, h = rect->iBottom - top + 1;
    const int64_t stride = image->iBytesPerLine;
    if (which & kZekProjectSteep) {
        if (!steep || !lineOffsets || !steepContacts) return Zek_PARAERROR;
        int32_t spread = 0, base = 0;
        // The tangent has no finite value at 90 degrees, so the upright case is handled apart with
        // no drift and no step.
        const double tan1 = t1 != 90000 ? ImvaTanDeg(t1 / 1000.0) : 0.0;
        if (t1 != 90000) Spread(h / tan1, &spread, &base);
        int s = Size(steep, w + spread, false);
        if (s == Zek_SUCCESS) s = Size(lineOffsets, h, false);
        if (s == Zek_SUCCESS) s = Size(steepContacts, w + spread, true);
        if (s != Zek_SUCCESS) return s;
        int32_t* count = static_cast<int32_t*>(steep->cpBuf);
        int32_t* touch = static_cast<int32_t*>(steepContacts->cpBuf);
        int32_t* offset = static_cast<int32_t*>(lineOffsets->cpBuf);
        // The shift per row in hundred-thousandths of a pixel, kept positive; the sign of the
        // drift is applied where the offset is formed. At t1 = 92000 the tangent is about -28.64
        // and the step 3492, so a box of 100 rows drifts about 3.5 pixels, and Spread gives it 3
        // extra bins.
        const int64_t step = t1 == 90000 ? 0 : t1 < 90000 ? int64_t(100000 / tan1) : int64_t(100000 / -tan1);
        for (int32_t r = 0; r < h; ++r) {
            const int32_t o =
                t1 == 90000 ? 0 : t1 < 90000 ? base - ZekStepOffset(r, step) : base + ZekStepOffset(r, step);
            offset[r] = o;
            const uint8_t* row = image->cpData + (top + r) * stride + left;
            int32_t* c = count + o;
            for (int32_t x = 0; x < w; ++x) c[x] += row[x] == colour;
            // Contacts go through the same row offset as the counts, so bin i of both profiles
            // describes the same slanted line.
            AddContacts(image, left, top + r, w, colour, [&](int32_t x) -> int32_t& { return touch[o + x]; });
        }
    }
    if (which & kZekProjectFlat) {
        if (!flat || !columnOffsets || !flatContacts) return Zek_PARAERROR;
        int32_t spread = 0, base = 0;
        // No guard is needed here: t2 lies below 45000 or from 135000 up, where the tangent stays
        // between -1 and 1.
        const double tan2 = ImvaTanDeg(t2 / 1000.0);
        Spread(w * tan2, &spread, &base);
        int s = Size(flat, h + spread, false);
        if (s == Zek_SUCCESS) s = Size(columnOffsets, w, false);
        if (s == Zek_SUCCESS) s = Size(flatContacts, h + spread, true);
        if (s != Zek_SUCCESS) return s;
        int32_t* count = static_cast<int32_t*>(flat->cpBuf);
        int32_t* touch = static_cast<int32_t*>(flatContacts->cpBuf);
        int32_t* offset = static_cast<int32_t*>(columnOffsets->cpBuf);
        const int64_t step = t2 == 0 ? 0 : t2 < 45000 ? int64_t(100000 * tan2) : int64_t(-100000 * tan2);
        for (int32_t c = 0; c < w; ++c)
            offset[c] = t2 == 0 ? 0 : t2 < 45000 ? base - ZekStepOffset(c, step) : base + ZekStepOffset(c, step);
        /* The columns fall into runs of one offset: each run's count is
         * summed before it is added to its line. */
        std::vector<int32_t> ends;
        // Stores the exclusive end of each run of equal offsets: offsets 2, 2, 2, 1, 1 give the
        // ends 3 and 5. The last column closes the final run.
        for (int32_t x = 1; x <= w; ++x)
            if (x == w || offset[x] != offset[x - 1]) ends.push_back(x);
        for (int32_t r = 0; r < h; ++r) {
            const uint8_t* row = image->cpData + (top + r) * stride + left;
            int32_t from = 0;
            for (const int32_t to : ends) {
                int32_t n = 0;
                for (int32_t x = from; x < to; ++x) n += row[x] == colour;
                count[offset[from] + r] += n;
                from = to;
            }
            AddContacts(image, left, top + r, w, colour, [&](int32_t x) -> int32_t& { return touch[offset[x] + r]; });
        }
    }
    return Zek_SUCCESS;
}

// Picks the widest gap with candidate runs on both sides, projects two slices of it along the
// lines, and judges the two profiles by how full they are and how far they differ. The object's
// slice buffers are overwritten.
int FLRCompareSlices(FLRObject* o, const zek_s_Image* deskewed, const zek_s_Rect* box, const zek_s_ChunkList* runs,
                     const zek_s_ChunkList* gaps, uint8_t colour, int kind, int* status) {
    // Status is written only on failure, so a caller must set it beforehand to tell a genuine 0
    // from a failed one.
    auto fail = [&](int s) {
        if (status) *status = s;
        return 0;
    };
    if (!gaps || gaps->count == 0 || !gaps->first) return fail(Zek_NODATA);
    int32_t bestS = 0, bestE = -1, bestLength = 0;
    bool found = false;
    int32_t gi = 0;
    for (const zek_s_Entry* g = gaps->first; g && gi < gaps->count; g = g->next, ++gi) {
        const FLRRange gap = FLRRangeOf(g);
        const int32_t length = gap.end - gap.start + 1;
        // Only a strictly longer gap replaces the best one, so the first of equally long gaps
        // wins, and empty gaps never qualify.
        if (length <= bestLength) continue;
        /* The first run wholly on one side must be followed by one wholly on
         * the other. */
        int side = 0;
        bool bracketed = false;
        int32_t ri = 0;
        for (const zek_s_Entry* r = runs ? runs->first : nullptr; r && ri < runs->count; r = r->next, ++ri) {
            const FLRRange run = FLRRangeOf(r);
            // A run that shares just the gap's end position still counts as beside it. For a gap
            // 10..30, the run 5..10 is before, 30..33 is after, and 12..14 is ignored.
            const int here = run.end <= gap.start ? -1 : run.start >= gap.end ? 1 : 0;
            if (here == 0) continue;
            if (side == 0) side = here;
            else if (here != side) {
                bracketed = true;
                break;
            }
        }
        if (!bracketed) continue;
        bestS = gap.start, bestE = gap.end, bestLength = length;
        found = true;
    }
    if (!found) return fail(Zek_NODATA);
    const int32_t s = bestS, e = bestE;
    // The slices are the second and fourth fifths of the gap, leaving out its edges, where line
    // borders may intrude, and its middle. A gap 100..200 gives 120..140 and 160..180.
    const int32_t a0 = (e + 4 * s) / 5, a1 = (3 * s + 2 * e) / 5;
    const int32_t b0 = (2 * s + 3 * e) / 5, b1 = (s + 4 * e) / 5;
    if (kind == kFLRHorizontal || kind == kFLRVertical) {
        const bool h = kind == kFLRHorizontal;
        /* The gap comes from the candidate marks and may reach past the
         * copy: the slices are read only inside it. */
        auto clip = [deskewed](zek_s_Rect r) {
            r.iLeft = std::max(r.iLeft, 0), r.iTop = std::max(r.iTop, 0);
            r.iRight = std::min(r.iRight, deskewed->iWidth - 1), r.iBottom = std::min(r.iBottom, deskewed->iHeight - 1);
            return r;
        };
        // The rectangle is initialised in the order left, right, top, bottom.
        const zek_s_Rect r1 =
            clip(h ? zek_s_Rect{box->iLeft, box->iRight, a0, a1} : zek_s_Rect{a0, a1, box->iTop, box->iBottom});
        const zek_s_Rect r2 =
            clip(h ? zek_s_Rect{box->iLeft, box->iRight, b0, b1} : zek_s_Rect{b0, b1, box->iTop, box->iBottom});
        for (const zek_s_Rect& r : {r1, r2})
            if (r.iLeft > r.iRight || r.iTop > r.iBottom) return fail(Zek_NODATA);
        const int which = h ? kZekProjectSteep : kZekProjectFlat;
        int st = h ? ZekSkewProjection(kZekModuleFormLines, deskewed, &r1, 0, colour, 1, &o->zek_s_SliceProjection1,
                                       &o->zek_s_SliceOffsets1, nullptr, nullptr, which)
                   : ZekSkewProjection(kZekModuleFormLines, deskewed, &r1, 0, colour, 1, nullptr, nullptr,
                                       &o->zek_s_SliceProjection1, &o->zek_s_SliceOffsets1, which);
        if (st != Zek_SUCCESS) return fail(st);
        st = h ? ZekSkewProjection(kZekModuleFormLines, deskewed, &r2, 0, colour, 1, &o->zek_s_SliceProjection2,
                                   &o->zek_s_SliceOffsets2, nullptr, nullptr, which)
               : ZekSkewProjection(kZekModuleFormLines, deskewed, &r2, 0, colour, 1, nullptr, nullptr,
                                   &o->zek_s_SliceProjection2, &o->zek_s_SliceOffsets2, which);
        if (st != Zek_SUCCESS) return fail(st);
    }
    const zek_s_Buf& P = o->zek_s_SliceProjection1;
    const zek_s_Buf& Q = o->zek_s_SliceProjection2;
    // The positions are compared pairwise, so profiles of different lengths cannot be judged.
    if (P.iDataNumber != Q.iDataNumber) return fail(Zek_PARAERROR);
    const int32_t n = P.iDataNumber;
    if (n < 1 || !P.cpBuf || !Q.cpBuf) return 0;
    const int32_t* p = static_cast<const int32_t*>(P.cpBuf);
    const int32_t* q = static_cast<const int32_t*>(Q.cpBuf);
    // A slice in which fewer than half of the positions are empty is busy by itself. With n = 100,
    // 49 zeros answer 1 and 50 go on to the comparison.
    if (n > 2 * Zeros(p, n) || n > 2 * Zeros(q, n)) return 1;
    const int32_t m = std::max(*std::max_element(p, p + n), *std::max_element(q, q + n)) / 2;
    int32_t unlike = 0;
    for (int32_t i = 0; i < n; ++i)
        if (std::abs(p[i] - q[i]) >= m) ++unlike;
    // Strictly more than a quarter must differ: of 100 positions, 25 give 0 and 26 give 1.
    return int64_t(unlike) * 4 > n ? 1 : 0;
}

// Measures the band's thickness on the object's filtered projection, sets one probe near each end
// on the middle of the band, and leaves the verdict to FLRCheckCrossExtent. Both probes are
// overwritten.
int FLRCheckCrossAtEnds(const zek_s_Image* image, FLRObject* o, const FLRLineWork* work, const FLRParams* params,
                        uint8_t colour, FLRProbe* probe1, FLRProbe* probe2, int kind) {
    const bool h = kind == kFLRHorizontal;
    zek_s_Buf& filtered = h ? o->zek_s_Filtered_ProjectToVerAxis : o->zek_s_Filtered_ProjectToHorAxis;
    zek_s_Buf& marks = h ? o->zek_s_CandidateMarks_ProjectToVerAxis : o->zek_s_CandidateMarks_ProjectToHorAxis;
    int st = 0;
    const int32_t peak = ZekBufMaxValue(&filtered, &st);
    // The cut is nine tenths of the projection's peak, for example 180 for a peak of 200, so the
    // band is measured at its dense core.
    FLRMarkCandidateLines(&filtered, &marks, peak * 9 / 10, 1, 1);
    // If no run is reported and both stay -1, b / 2 is 0, the probes sit right at the ends, and
    // the thickness passed on is 1.
    int32_t f = -1, l = -1;
    FLRNextCandidateRun(o, 0, &f, &l, h ? kFLRVertical : kFLRHorizontal);
    const int32_t b = l - f - 1;
    const int64_t stride = image->iBytesPerLine;
    auto at = [&](int32_t x, int32_t y) { return image->cpData[y * stride + x]; };
    /* The middle of the first run of the colour along a column (kind 1) or
     * a row (kind 2) of the box; 0 without one. */
    auto middle = [&](int32_t line) {
        if (h) {
            for (int32_t y = std::max(o->iTop, 0); y <= o->iBottom && y < image->iHeight; ++y) {
                if (at(line, y) != colour) continue;
                // The run is followed only as far as the box and the image both reach, so a
                // crossing stroke that leaves the box does not pull the middle outside it.
                int32_t e = y;
                while (e < o->iBottom && e + 1 < image->iHeight && at(line, e + 1) == colour) ++e;
                return (y + e) / 2;
            }
        } else {
            for (int32_t x = std::max(o->iLeft, 0); x <= o->iRight && x < image->iWidth; ++x) {
                if (at(x, line) != colour) continue;
                int32_t e = x;
                while (e < o->iRight && e + 1 < image->iWidth && at(e + 1, line) == colour) ++e;
                return (x + e) / 2;
            }
        }
        return 0;
    };
    const int32_t a = work->iSkewAngle;
    for (FLRProbe* p : {probe1, probe2}) {
        p->iEnabled = 1;
        p->iValid = 1;
        p->iAxis = h ? 2 : 1;
        if (h) {
            // The probes look across the band, so its skew is turned by 90 degrees: 2000 becomes
            // 92000 and 178000 becomes 88000. Angles outside the tested ranges leave iAngle as it
            // was.
            if (a <= 45000) p->iAngle = a + 90000;
            else if (a > 135000 && a <= 180000) p->iAngle = a - 90000;
        } else {
            if (a >= 45000 && a <= 90000) p->iAngle = a + 90000;
            else if (a > 90000 && a <= 145000) p->iAngle = a - 90000;
        }
    }
    if (h) {
        // The probe moves in from the end by about half the thickness; a run 10..15 gives b = 4
        // and a shift of 2. If that leaves the image, the end itself is used.
        int32_t x1 = o->iLeft + b / 2;
        if (x1 >= image->iWidth) x1 = o->iLeft;
        int32_t x2 = o->iRight - b / 2;
        if (x2 < 0) x2 = o->iRight;
        // Clamping must precede the call of middle, which reads the given line without checking
        // it. It needs an image at least one pixel wide.
        x1 = std::clamp(x1, 0, image->iWidth - 1);
        x2 = std::clamp(x2, 0, image->iWidth - 1);
        probe1->iX = x1, probe1->iY = middle(x1);
        probe2->iX = x2, probe2->iY = middle(x2);
    } else {
        int32_t y1 = o->iTop + b / 2;
        if (y1 >= image->iHeight) y1 = o->iTop;
        int32_t y2 = o->iBottom - b / 2;
        if (y2 < 0) y2 = o->iBottom;
        y1 = std::clamp(y1, 0, image->iHeight - 1);
        y2 = std::clamp(y2, 0, image->iHeight - 1);
        probe1->iY = y1, probe1->iX = middle(y1);
        probe2->iY = y2, probe2->iX = middle(y2);
    }
    return FLRCheckCrossExtent(image, params, l - f + 1, probe1, probe2, 111, kind);
}

}  // namespace imva
