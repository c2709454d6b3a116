/* Character outlines of the working raster: an eight-neighbour border
 * tracer, the box of a traced contour, and the collection of outer
 * (character) and inner (hole) contours of useful length. */
#include <cstring>
#include <utility>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "AOPreprocess.h"

namespace imva {
namespace {

/* Directions clockwise from the upper left, y down. */
constexpr int32_t kDx[8] = {-1, 0, 1, 1, 1, 0, -1, -1};
constexpr int32_t kDy[8] = {-1, -1, -1, 0, 1, 1, 1, 0};
constexpr int32_t kNext[8] = {1, 2, 3, 4, 5, 6, 7, 0};
constexpr int32_t kResume[8] = {1, 3, 3, 5, 5, 7, 7, 1};
constexpr int32_t kOpposite[8] = {4, 5, 6, 7, 0, 1, 2, 3};

constexpr int32_t kMinPoints = 6;
constexpr int32_t kMaxPoints = 999;

/* A closed walk never revisits a (pixel, direction) state: this bounds it
 * even for a raster the tracer was not meant for. */
constexpr int64_t kMaxSteps = int64_t(kAORasterBytes) * 8;

/* The raster steps of the eight directions (the pipeline's neighbour offsets). */
constexpr int32_t kStep[8] = {-601, -600, -599, 1, 601, 600, 599, -1};

/* One trace step for every search start and eight-neighbour mask (bit d
 * set when the neighbour in direction d is foreground): the first
 * direction k from the start in next order whose neighbour is foreground,
 * packed with its raster step and the search start after it, so that the
 * walk from pixel to pixel is one table lookup instead of a chain of
 * unpredictable tests. Bits 0-2 k, 3-5 the next search start, 8 up the
 * step (signed); an empty mask has no step. */
struct TraceSteps {
    int32_t of[8][256]{};
    constexpr TraceSteps() {
        for (int32_t from = 0; from < 8; ++from)
            for (int32_t mask = 0; mask < 256; ++mask) {
                for (int32_t i = 0, k = from; i < 8; ++i, k = kNext[k])
                    if (mask & (1 << k)) {
                        of[from][mask] = kStep[k] * 256 | kResume[kOpposite[k]] << 3 | k;
                        break;
                    }
            }
    }
};
constexpr TraceSteps kSteps;

inline int32_t DirectionOf(int32_t entry) { return entry & 7; }
inline int32_t ResumeOf(int32_t entry) { return (entry >> 3) & 7; }
inline int32_t StepOf(int32_t entry) { return entry >> 8; }

/* The foreground neighbours of the pixel at `at` as a mask. */
inline int32_t Neighbours(const uint8_t* r, int32_t at) {
    return (r[at - 601] != 0) | (r[at - 600] != 0) << 1 | (r[at - 599] != 0) << 2 | (r[at + 1] != 0) << 3 |
           (r[at + 601] != 0) << 4 | (r[at + 600] != 0) << 5 | (r[at + 599] != 0) << 6 | (r[at - 1] != 0) << 7;
}

bool BoxInside(const AOContour& c, AOArea a) {
    return c.minX >= a.left && c.maxX <= a.right && c.minY >= a.top && c.maxY <= a.bottom;
}

bool BoxClear(const AOContour& c, AOArea a) {
    return c.maxX < a.left || c.minX > a.right || c.maxY < a.top || c.minY > a.bottom;
}

/* Measures the trace just written at the list's count and stores it in
 * `list` when it has 6 to 999 points, fits the point store, passes the
 * area filter and the list has room; the point count then advances. */
void Keep(AOPointList* points, int32_t n, AOContourList* list, const AOArea* work, const AOArea* excluded) {
    if (n < kMinPoints || n > kMaxPoints || n > points->capacity - points->count) return;
    if (list->count >= list->capacity) return;
    AOContour c{};
    c.points = points->points + points->count;
    c.pointCount = n;
    AOPContourBox(c.points, n, &c.maxX, &c.minX, &c.maxY, &c.minY, &c.centreX, &c.centreY, &c.width, &c.height);
    if (work && !(BoxInside(c, *work) && BoxClear(c, *excluded))) return;
    list->contours[list->count++] = c;
    points->count += n;
}

/* The outer/inner decision of a trace from a pixel whose upper neighbour is
 * background: its first point lies on its top row for an outer contour. */
AOContourList* ListOfTopTrace(const AOPointList* points, int32_t n, AOContourList* outer, AOContourList* inner) {
    if (n > points->capacity - points->count || n < 1) return outer;
    const AOPoint* p = points->points + points->count;
    int32_t minY = p[0].y;
    for (int32_t i = 1; i < n; ++i)
        if (p[i].y < minY) minY = p[i].y;
    return p[0].y == minY ? outer : inner;
}

/* Sixteen pixels, compared lane by lane (a lane of a comparison is all ones when true). */
typedef int8_t Pixels16 __attribute__((vector_size(16)));

inline Pixels16 Load16(const uint8_t* p) {
    Pixels16 v;
    memcpy(&v, p, sizeof v);
    return v;
}

/* Bit i set when lane i of the comparison is true. */
inline uint32_t LaneBits(const Pixels16& lanes) {
#if defined(__SSE2__)
    return uint32_t(_mm_movemask_epi8(reinterpret_cast<__m128i>(lanes)));
#else
    uint32_t bits = 0;
    for (int32_t i = 0; i < 16; ++i) bits |= uint32_t(lanes[i] != 0) << i;
    return bits;
#endif
}

void Collect(const uint8_t* raster, const int32_t* offsets, uint8_t* trace, AOPointList* points,
             AOContourList* outer, AOContourList* inner, const AOArea* work, const AOArea* excluded) {
    auto visit = [&](int32_t x, int32_t y) {
        const int32_t at = y * kAORaster + x;
        if (!raster[at] || trace[at]) return;
        if (!raster[at - kAORaster]) {
            const int32_t n = AOPTraceContour(x, y, raster, 0, offsets, trace, points);
            Keep(points, n, ListOfTopTrace(points, n, outer, inner), work, excluded);
        } else if (!raster[at + kAORaster] && inner->count < inner->capacity) {
            const int32_t n = AOPTraceContour(x, y, raster, 4, offsets, trace, points);
            Keep(points, n, inner, work, excluded);
        }
    };
    constexpr int32_t kLast = kAORaster - 2;
    const Pixels16 none{};
    for (int32_t y = 1; y <= kLast; ++y) {
        const uint8_t* row = raster + y * kAORaster;
        const uint8_t* marks = trace + y * kAORaster;
        int32_t x = 1;
        /* Only an unmarked foreground pixel with background above or below
         * can start a trace: of sixteen pixels, only those are visited, in
         * order (a trace may mark the later ones, which visit checks). */
        for (; x + 15 <= kLast; x += 16) {
            const Pixels16 starts = (Load16(row + x) != none) & (Load16(marks + x) == none) &
                                    ((Load16(row + x - kAORaster) == none) | (Load16(row + x + kAORaster) == none));
            for (uint32_t bits = LaneBits(starts); bits; bits &= bits - 1) visit(x + __builtin_ctz(bits), y);
        }
        for (; x <= kLast; ++x) visit(x, y);
    }
}

}  // namespace

const int32_t kAONeighbourOffsets[8] = {kStep[0], kStep[1], kStep[2], kStep[3], kStep[4], kStep[5], kStep[6], kStep[7]};

int32_t AOPTraceContour(int32_t x, int32_t y, const uint8_t* raster, int32_t startDirection,
                        const int32_t* /*offsets*/, uint8_t* trace, AOPointList* list) {
    const int32_t room = list->capacity - list->count;
    AOPoint* out = list->points + list->count;
    int32_t written = 0;
    auto write = [&](int32_t px, int32_t py) {
        if (written < room) out[written] = AOPoint{px, py};
        ++written;
    };
    const int32_t start = y * kAORaster + x;
    write(x, y);
    const int32_t startMask = Neighbours(raster, start);
    trace[start] = 1;
    if (startMask == 0) return 1;
    const int32_t d0 = DirectionOf(kSteps.of[kNext[startDirection]][startMask]);
    int32_t searchFrom = kResume[startDirection];
    int32_t at = start, px = x, py = y;
    for (int64_t steps = 0; steps < kMaxSteps; ++steps) {
        const int32_t e = kSteps.of[searchFrom][Neighbours(raster, at)];
        const int32_t k = DirectionOf(e);
        at += StepOf(e);
        px += kDx[k];
        py += kDy[k];
        write(px, py);
        trace[at] = 1;
        searchFrom = ResumeOf(e);
        if (at == start && DirectionOf(kSteps.of[searchFrom][startMask]) == d0) break;
    }
    return written;
}

int32_t AOPContourBox(const AOPoint* points, int32_t count, int32_t* maxX, int32_t* minX, int32_t* maxY,
                      int32_t* minY, int32_t* centreX, int32_t* centreY, int32_t* width, int32_t* height) {
    int32_t x0 = points[0].x, x1 = x0, y0 = points[0].y, y1 = y0;
    for (int32_t i = 1; i < count; ++i) {
        if (points[i].x < x0) x0 = points[i].x;
        if (points[i].x > x1) x1 = points[i].x;
        if (points[i].y < y0) y0 = points[i].y;
        if (points[i].y > y1) y1 = points[i].y;
    }
    *maxX = x1;
    *minX = x0;
    *maxY = y1;
    *minY = y0;
    *centreX = (x1 + x0) / 2;
    *centreY = (y1 + y0) / 2;
    *width = x1 - x0 + 1;
    *height = y1 - y0 + 1;
    return 0;
}

int32_t AOPCollectContours(const uint8_t* raster, int32_t /*XRes*/, const int32_t* offsets, uint8_t* trace,
                           AOPointList* points, AOContourList* outer, AOContourList* inner) {
    Collect(raster, offsets, trace, points, outer, inner, nullptr, nullptr);
    return 0;
}

int32_t AOPCollectContoursInArea(const uint8_t* raster, int32_t /*XRes*/, const int32_t* offsets, uint8_t* trace,
                                 int32_t windowLeft, int32_t windowTop, int32_t step, AOArea work, AOArea excluded,
                                 AOPointList* points, AOContourList* outer, AOContourList* inner) {
    auto toRaster = [&](AOArea a) {
        if (step == 1) return AOArea{a.left - windowLeft, a.top - windowTop, a.right - windowLeft, a.bottom - windowTop};
        return AOArea{(a.left - windowLeft) / step, (a.top - windowTop) / step, (a.right - windowLeft) / step,
                      (a.bottom - windowTop) / step};
    };
    const AOArea w = toRaster(work), e = toRaster(excluded);
    Collect(raster, offsets, trace, points, outer, inner, &w, &e);
    return 0;
}

int32_t AOPGroupBySize(int32_t (*records)[11], int32_t total, int32_t* count) {
    auto scan = [&](auto matches) {
        for (int32_t i = *count; i < total && *count < total; ++i) {
            if (!matches(records[i][8], records[i][7])) continue;
            if (i != *count)
                for (int w = 0; w < 11; ++w) std::swap(records[i][w], records[*count][w]);
            ++*count;
        }
    };
    *count = 0;
    scan([](int32_t size, int32_t ref) { return size >= 49 && size <= 179 && size >= ref; });
    scan([](int32_t size, int32_t ref) { return size >= 49 && size <= 179 && size < ref; });
    scan([](int32_t size, int32_t) { return size >= 17 && size <= 48; });
    scan([](int32_t size, int32_t) { return size >= 180 && size <= 384; });
    scan([](int32_t size, int32_t) { return size > 384; });
    scan([](int32_t size, int32_t) { return size > 0; });
    return 0;
}

}  // namespace imva
