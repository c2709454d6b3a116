/* Blank runs between candidate lines. Direction 1 (horizontal lines):
 * runs and gaps are row ranges, stretches column ranges; direction 2
 * exchanges the axes. A blank pixel is one whose byte differs from the
 * object's value. */
#include "FLRBlankRuns.h"

#include <algorithm>
#include <utility>

#include "FLRRanges.h"
#include "core/ImvaMemory.h"
#include "Zek/Zek.h"

namespace imva {

namespace {

// Finds the stretches along candidate lines that are blank between the lines and solid on them.
// FLRCollectBlankRuns scans two sample lines in the gaps, FLRKeepRangesOverSolidLines drops
// stretches where a line is too thin in ink, and FLRKeepBlankAcrossGaps tests the inside of each
// gap. At and InsideAt exchange the axes, so those tests are written once for both directions.
// Pixel does no range check, so a position that may lie outside the copy must pass InsideAt first.
// Ranges are inclusive and use the coordinates of the copy.
uint8_t Pixel(const zek_s_Image* img, int32_t x, int32_t y) {
    return img->cpData[int64_t(y) * img->iBytesPerLine + x];
}

bool Inside(const zek_s_Image* img, int32_t x, int32_t y) {
    return x >= 0 && y >= 0 && x < img->iWidth && y < img->iHeight;
}

/* Pixel at position `along` of cross line `cross` (row for direction 1). */
uint8_t At(const zek_s_Image* img, int direction, int32_t cross, int32_t along) {
    return direction == 1 ? Pixel(img, along, cross) : Pixel(img, cross, along);
}

bool InsideAt(const zek_s_Image* img, int direction, int32_t cross, int32_t along) {
    return direction == 1 ? Inside(img, along, cross) : Inside(img, cross, along);
}

}  // namespace

// Walks count pixels that lie step bytes apart, so one loop serves rows and columns. Positions are
// stored with origin added, which makes ranges from different scans over the same bounds
// comparable.
int FLRScanRuns(int32_t origin, const uint8_t* pixels, int32_t count, int32_t step, uint8_t value,
                int32_t minimum, zek_s_ChunkList* list) {
    auto px = [&](int32_t i) { return pixels[int64_t(i) * step]; };
    int32_t i = 0;
    while (i < count) {
        while (i < count && px(i) == value) ++i;
        if (i >= count) break;
        const int32_t start = i;
        while (i < count && px(i) != value) ++i;
        if (i < count) {
            // A run closed by a value pixel takes that pixel's position as its end, while a run
            // reaching the last pixel ends there. Both tests therefore accept a range only when it
            // spans more than minimum positions: with minimum 10, a run from 5 closed at 15 is
            // stored as 5..15.
            if (i - start >= minimum) {
                const int s = FLRAppendRange(list, origin + start, origin + i);
                if (s != Zek_SUCCESS) return s;
            }
            ++i;
        } else if (count - start > minimum) {
            const int s = FLRAppendRange(list, origin + start, origin + count - 1);
            if (s != Zek_SUCCESS) return s;
        }
    }
    return Zek_SUCCESS;
}

int FLRCollectBlankRuns(const zek_s_Image* img, const FLRBounds* b, const zek_s_ChunkList* runs, uint8_t value,
                        uint8_t /*unused*/, const FLRParams* params, const FLRLineOptions* options, int direction,
                        zek_s_ChunkList* listA, zek_s_ChunkList* listB) {
    const int32_t n = runs->count;
    if (n == 0) return Zek_NOTFOUND;
    // Only the first four runs can influence the sample lines. With more than four, both samples
    // lie in the gap between the first two.
    FLRRange r[4] = {};
    int k = 0;
    for (const zek_s_Entry* e = runs->first; e != nullptr && k < 4; e = e->next) r[k++] = FLRRangeOf(e);
    const int32_t lo = direction == 1 ? b->yFirst : b->xFirst;
    const int32_t hi = direction == 1 ? b->yLast : b->xLast;
    int32_t p = 0;
    int32_t q = 0;
    if (n == 1) {
        // A single line has no gap to a neighbour, so the wider side between it and the bounds is
        // sampled, at one third and two thirds. A line ending at 20 with hi 50 gives p 30 and q
        // 40.
        if (hi - r[0].end > r[0].start - lo) {
            p = (hi + 2 * r[0].end) / 3;
            q = (2 * hi + r[0].end) / 3;
        } else {
            p = (r[0].start + 2 * lo) / 3;
            q = (2 * r[0].start + lo) / 3;
        }
    } else {
        p = (r[1].start + 2 * r[0].end) / 3;
        q = (2 * r[1].start + r[0].end) / 3;
        // With three lines each gap gets one sample: p stays in the first and q moves to the
        // second.
        if (n == 3) q = (2 * r[2].start + r[1].end) / 3;
        // With four lines q moves to the middle gap if that is strictly the narrowest, and stays
        // in the first gap if an outer one is. A tie for the narrowest leaves both lists empty.
        if (n == 4) {
            const int32_t g01 = r[1].start - r[0].end;
            const int32_t g12 = r[2].start - r[1].end;
            const int32_t g23 = r[3].start - r[2].end;
            if (g12 < g01 && g12 < g23)
                q = (2 * r[2].start + r[1].end) / 3;
            else if (!((g01 < g12 && g01 < g23) || (g23 < g01 && g23 < g12)))
                return Zek_SUCCESS;
        }
    }
    // The larger length applies, so an unset user length of -1 has no effect.
    const int32_t minimum = std::max(params->iMinLineLength, options->iUserMinLineLength);
    const int32_t first = direction == 1 ? b->xFirst : b->yFirst;
    const int32_t last = direction == 1 ? b->xLast : b->yLast;
    const int32_t count = last - first + 1;
    const int32_t step = direction == 1 ? 1 : img->iBytesPerLine;
    const int32_t crossLimit = direction == 1 ? img->iHeight : img->iWidth;
    const int32_t alongLimit = direction == 1 ? img->iWidth : img->iHeight;
    /* A sample line outside the copy is not scanned. */
    if (count <= 0 || first < 0 || last >= alongLimit) return Zek_SUCCESS;
    // Both scans start at the same origin, so the caller can intersect the two lists directly. A
    // sample line outside the copy leaves its list empty, and the intersection with it.
    for (auto [line, list] : {std::pair<int32_t, zek_s_ChunkList*>{p, listA}, {q, listB}}) {
        if (line < 0 || line >= crossLimit) continue;
        const uint8_t* start = direction == 1 ? &img->cpData[int64_t(line) * img->iBytesPerLine + first]
                                              : &img->cpData[int64_t(first) * img->iBytesPerLine + line];
        FLRScanRuns(first, start, count, step, value, minimum, list);
    }
    return Zek_SUCCESS;
}

int FLRKeepRangesOverSolidLines(const zek_s_Image* img, uint8_t value, const zek_s_ChunkList* candidates,
                                const zek_s_ChunkList* runs, zek_s_ChunkList* out, int direction) {
    if (direction != 1 && direction != 2) return Zek_PARAERROR;
    for (const zek_s_Entry* e = candidates->first; e != nullptr; e = e->next) {
        const FLRRange s = FLRRangeOf(e);
        const int32_t w = s.end - s.start + 1;
        // A cross line counts as full at 80 percent ink and as partial at 40 percent, but at most
        // 8 positions may be missing where that asks for less. A width of 100 needs 80 and 40; a
        // width of 30 needs 22 and 12.
        const int32_t full = std::min(w - 8, 8 * w / 10);
        const int32_t part = std::min(w - 8, 4 * w / 10);
        bool rejected = false;
        for (const zek_s_Entry* l = runs->first; l != nullptr && !rejected; l = l->next) {
            const FLRRange line = FLRRangeOf(l);
            if (line.start > line.end) continue;
            int32_t fullLines = 0;
            int32_t partLines = 0;
            for (int32_t c = line.start; c <= line.end; ++c) {
                int32_t n = 0;
                for (int32_t a = s.start; a <= s.end; ++a)
                    if (InsideAt(img, direction, c, a) && (At(img, direction, c, a) & value) != 0) ++n;
                if (n >= full)
                    ++fullLines;
                else if (n >= part)
                    ++partLines;
            }
            // About half the thickness of a line must be inked, with at least one full cross line
            // when h is above 0. For a thickness of 5, h is 2: one full and one partial line pass,
            // while one full line alone or two partial ones fail. One failing line rejects the
            // whole stretch.
            const int32_t h = (line.end - line.start + 1) / 2;
            rejected = fullLines < h && (fullLines == 0 || fullLines + partLines < h);
        }
        if (!rejected) {
            const int st = FLRAppendRange(out, s.start, s.end);
            if (st != Zek_SUCCESS) return st;
        }
    }
    return Zek_SUCCESS;
}

// Replaces the list with the runs of zero counters. Counters 0 0 3 0 at origin 50 give 50..51 and
// 53..53.
int FLRZeroRunsToRanges(zek_s_ChunkList* list, int32_t origin, const zek_s_Buf* scratch) {
    ZekChunkListReset(list);
    const auto* c = static_cast<const int16_t*>(scratch->cpBuf);
    const int32_t n = scratch->iDataNumber;
    int32_t i = 0;
    while (i < n) {
        if (c[i] != 0) {
            ++i;
            continue;
        }
        int32_t j = i;
        while (j + 1 < n && c[j + 1] == 0) ++j;
        const int s = FLRAppendRange(list, origin + i, origin + j);
        if (s != Zek_SUCCESS) return s;
        // The counter at j + 1 is nonzero or past the end, so the search can continue one position
        // beyond it.
        i = j + 2;
    }
    return Zek_SUCCESS;
}

int FLRKeepBlankAcrossGaps(const zek_s_Image* img, const FLRBounds* b, const zek_s_ChunkList* /*runs*/,
                           const zek_s_ChunkList* gaps, zek_s_ChunkList* ranges, zek_s_Buf* scratch, uint8_t value,
                           int direction) {
    if (scratch->iAllocMode != kZekTracked && scratch->iAllocMode != kZekPlain) return Zek_NODATA;
    if (ranges->count == 0) return Zek_NOTFOUND;
    const int32_t origin = direction == 1 ? b->xFirst : b->yFirst;
    const int32_t n = (direction == 1 ? b->xLast : b->yLast) - origin + 1;
    if (n <= 0) return Zek_PARAERROR;
    const uint32_t bytes = uint32_t(n) * 2u;
    // The buffer is reused while it is large enough for two bytes per position. When the
    // allocation gives null, the function returns before changing the fields of scratch or the
    // ranges.
    if (scratch->cpBuf == nullptr || uint32_t(std::max(scratch->iBufSize, 0)) < bytes) {
        void* p = nullptr;
        uint32_t size = bytes;
        if (scratch->iAllocMode == kZekTracked) {
            p = ZekAllocate(kZekModuleFormLines, scratch->cpBuf, bytes, 0, scratch->lGroup, __LINE__,
                            "FLRanalysis.c");
        } else {
            // A plain buffer gets half as much again, so a slightly longer stretch later fits
            // without another allocation.
            size = bytes + bytes / 2;
            p = AllocateMemory(scratch->cpBuf, size, 0);
        }
        if (p == nullptr) return Zek_LOWMEMORY;
        scratch->cpBuf = p;
        scratch->iBufSize = int32_t(size);
    }
    // FLRZeroRunsToRanges takes its number of counters from this field.
    scratch->iDataNumber = n;
    auto* counter = static_cast<int16_t*>(scratch->cpBuf);
    // Each gap tests only what the previous gaps left in ranges, so a position survives when it is
    // blank in all of them.
    for (const zek_s_Entry* g = gaps->first; g != nullptr; g = g->next) {
        const FLRRange gap = FLRRangeOf(g);
        // -1 marks positions outside the ranges. They are not counted below and cannot turn into
        // zero runs, so a pass can only shrink the covered positions.
        std::fill(counter, counter + n, int16_t(-1));
        // All ranges are cleared to 0 before any counting starts; clearing and counting in one
        // loop would let an overlapping range wipe counts already made.
        for (const zek_s_Entry* e = ranges->first; e != nullptr; e = e->next) {
            const FLRRange r = FLRRangeOf(e);
            for (int32_t a = std::max(r.start, origin); a <= std::min(r.end, origin + n - 1); ++a)
                counter[a - origin] = 0;
        }
        for (const zek_s_Entry* e = ranges->first; e != nullptr; e = e->next) {
            const FLRRange r = FLRRangeOf(e);
            for (int32_t a = std::max(r.start, origin); a <= std::min(r.end, origin + n - 1); ++a)
                for (int32_t c = gap.start + 1; c <= gap.end - 1; ++c)
                    if (InsideAt(img, direction, c, a) && At(img, direction, c, a) == value &&
                        counter[a - origin] < INT16_MAX)
                        ++counter[a - origin];
        }
        // The list is rebuilt only after both loops over it have ended. Ranges that touch come out
        // merged: 10..20 and 21..30, if blank, become 10..30.
        const int s = FLRZeroRunsToRanges(ranges, origin, scratch);
        if (s != Zek_SUCCESS) return s;
    }
    return Zek_SUCCESS;
}

}  // namespace imva
