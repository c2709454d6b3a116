/* Character outlines of the working raster: an eight-neighbour border
 * tracer, the box of a traced contour, and the collection of outer
 * (character) and inner (hole) contours of useful length. */
#include <cstring>
#include <utility>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "AOPreprocess.h"
#include "core/ImvaHot.h"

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

/* The trace marks as the collection's caller sees them: a byte a raster pixel. */
struct ByteMarks {
    uint8_t* t;
    bool Test(int32_t at) const { return t[at] != 0; }
    void Set(int32_t at) const { t[at] = 1; }
    /* Bit i set when the pixel at + i is marked. */
    uint32_t Sixteen(int32_t at) const { return LaneBits(Load16(t + at) != Pixels16{}); }
};

/* The trace marks kept in the raster itself, whose foreground is 255: a
 * traced pixel becomes 1, still foreground to every later test. */
struct RasterMarks {
    uint8_t* r;
    bool Test(int32_t at) const { return r[at] == 1; }
    void Set(int32_t at) const { r[at] = 1; }
    uint32_t Sixteen(int32_t at) const {
        Pixels16 one;
        for (int32_t i = 0; i < 16; ++i) one[i] = 1;
        return LaneBits(Load16(r + at) == one);
    }
};

/* The foreground neighbours of a pixel: read from the raster itself, */
struct RasterNeighbours {
    const uint8_t* raster;
    int32_t operator()(int32_t at) const { return Neighbours(raster, at); }
};

/* or from a mask image made beforehand, a byte a pixel. */
struct MaskNeighbours {
    const uint8_t* masks;
    int32_t operator()(int32_t at) const { return masks[at]; }
};

template <typename Marks, typename Around>
int32_t Trace(int32_t x, int32_t y, int32_t startDirection, Around around, Marks marks, AOPointList* list) {
    const int32_t room = list->capacity - list->count;
    AOPoint* out = list->points + list->count;
    int32_t written = 0;
    auto write = [&](int32_t px, int32_t py) {
        if (written < room) out[written] = AOPoint{px, py};
        ++written;
    };
    const int32_t start = y * kAORaster + x;
    write(x, y);
    const int32_t startMask = around(start);
    marks.Set(start);
    if (startMask == 0) return 1;
    const int32_t d0 = DirectionOf(kSteps.of[kNext[startDirection]][startMask]);
    int32_t searchFrom = kResume[startDirection];
    int32_t at = start, px = x, py = y;
    for (int64_t steps = 0; steps < kMaxSteps; ++steps) {
        const int32_t e = kSteps.of[searchFrom][around(at)];
        const int32_t k = DirectionOf(e);
        at += StepOf(e);
        px += kDx[k];
        py += kDy[k];
        write(px, py);
        marks.Set(at);
        searchFrom = ResumeOf(e);
        if (at == start && DirectionOf(kSteps.of[searchFrom][startMask]) == d0) break;
    }
    return written;
}

template <typename Marks, typename Around>
void Collect(const uint8_t* raster, Around around, Marks marks, AOPointList* points, AOContourList* outer,
             AOContourList* inner, const AOArea* work, const AOArea* excluded) {
    auto visit = [&](int32_t x, int32_t y) {
        const int32_t at = y * kAORaster + x;
        if (!raster[at] || marks.Test(at)) return;
        if (!raster[at - kAORaster]) {
            const int32_t n = Trace(x, y, 0, around, marks, points);
            Keep(points, n, ListOfTopTrace(points, n, outer, inner), work, excluded);
        } else if (!raster[at + kAORaster] && inner->count < inner->capacity) {
            const int32_t n = Trace(x, y, 4, around, marks, points);
            Keep(points, n, inner, work, excluded);
        }
    };
    constexpr int32_t kLast = kAORaster - 2;
    const Pixels16 none{};
    for (int32_t y = 1; y <= kLast; ++y) {
        const uint8_t* row = raster + y * kAORaster;
        int32_t x = 1;
        /* Only an unmarked foreground pixel with background above or below
         * can start a trace: of sixteen pixels, only those are visited, in
         * order (a trace may mark the later ones, which visit checks). */
        for (; x + 15 <= kLast; x += 16) {
            const Pixels16 starts = (Load16(row + x) != none) &
                                    ((Load16(row + x - kAORaster) == none) | (Load16(row + x + kAORaster) == none));
            for (uint32_t bits = LaneBits(starts) & ~marks.Sixteen(y * kAORaster + x); bits; bits &= bits - 1)
                visit(x + __builtin_ctz(bits), y);
        }
        for (; x <= kLast; ++x) visit(x, y);
    }
}

/* Thirty-two pixels, for the mask image: one AVX2 register, or two SSE2 ones. */
typedef int8_t Pixels32 __attribute__((vector_size(32)));

/* The neighbour mask of every pixel inside the raster's border, thirty-two
 * at a time: bit d of a pixel's byte is set when its neighbour in direction
 * d is foreground. The raster holds 0 and 255 only, so a neighbour's bit is
 * the neighbour byte masked. */
IMVA_HOT void MaskImage(const uint8_t* raster, uint8_t* masks) {
    constexpr int32_t kLanes = 32, kLastBlock = kAORaster - 1 - kLanes;
    Pixels32 bit[8];
    for (int32_t d = 0; d < 8; ++d)
        for (int32_t i = 0; i < kLanes; ++i) bit[d][i] = int8_t(1 << d);
    for (int32_t y = 1; y < kAORaster - 1; ++y) {
        const int32_t base = y * kAORaster;
        /* 1 to 576 in blocks of 32, then the last block ends at column 598. */
        for (int32_t x = 1;; x += kLanes) {
            if (x > kLastBlock) x = kLastBlock;
            const uint8_t* p = raster + base + x;
            Pixels32 m{}, v;
            for (int32_t d = 0; d < 8; ++d) {
                memcpy(&v, p + kStep[d], sizeof v);
                m |= v & bit[d];
            }
            memcpy(masks + base + x, &m, kLanes);
            if (x == kLastBlock) break;
        }
    }
}

/* A page area in raster pixels, by the window's corner and the step. */
AOArea ToRaster(AOArea a, int32_t windowLeft, int32_t windowTop, int32_t step) {
    if (step == 1) return AOArea{a.left - windowLeft, a.top - windowTop, a.right - windowLeft, a.bottom - windowTop};
    return AOArea{(a.left - windowLeft) / step, (a.top - windowTop) / step, (a.right - windowLeft) / step,
                  (a.bottom - windowTop) / step};
}

}  // namespace

const int32_t kAONeighbourOffsets[8] = {kStep[0], kStep[1], kStep[2], kStep[3], kStep[4], kStep[5], kStep[6], kStep[7]};

int32_t AOPTraceContour(int32_t x, int32_t y, const uint8_t* raster, int32_t startDirection,
                        const int32_t* /*offsets*/, uint8_t* trace, AOPointList* list) {
    return Trace(x, y, startDirection, RasterNeighbours{raster}, ByteMarks{trace}, list);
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

int32_t AOPCollectContours(const uint8_t* raster, int32_t /*XRes*/, const int32_t* /*offsets*/, uint8_t* trace,
                           AOPointList* points, AOContourList* outer, AOContourList* inner) {
    Collect(raster, RasterNeighbours{raster}, ByteMarks{trace}, points, outer, inner, nullptr, nullptr);
    return 0;
}

int32_t AOPCollectContoursInArea(const uint8_t* raster, int32_t /*XRes*/, const int32_t* /*offsets*/, uint8_t* trace,
                                 int32_t windowLeft, int32_t windowTop, int32_t step, AOArea work, AOArea excluded,
                                 AOPointList* points, AOContourList* outer, AOContourList* inner) {
    const AOArea w = ToRaster(work, windowLeft, windowTop, step), e = ToRaster(excluded, windowLeft, windowTop, step);
    Collect(raster, RasterNeighbours{raster}, ByteMarks{trace}, points, outer, inner, &w, &e);
    return 0;
}

void AOPCollectWindowContours(uint8_t* raster, uint8_t* masks, const AOArea* work, const AOArea* excluded,
                              int32_t windowLeft, int32_t windowTop, int32_t step, AOPointList* points,
                              AOContourList* outer, AOContourList* inner) {
    MaskImage(raster, masks);
    if (!work)
        return Collect(raster, MaskNeighbours{masks}, RasterMarks{raster}, points, outer, inner, nullptr, nullptr);
    const AOArea w = ToRaster(*work, windowLeft, windowTop, step), e = ToRaster(*excluded, windowLeft, windowTop, step);
    Collect(raster, MaskNeighbours{masks}, RasterMarks{raster}, points, outer, inner, &w, &e);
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
