/* The first versions of the orientation detector's window drawing,
 * contour collection and cyclic shift search, which the faster ones are
 * held to. */
#include <cstring>

#include "AO/AOPixels.h"
#include "AOReference.h"

namespace imva_reference {

using namespace imva;

namespace {

constexpr int32_t kMinPoints = 6;
constexpr int32_t kMaxPoints = 999;

/* Directions clockwise from the upper left, y down. */
constexpr int32_t kDx[8] = {-1, 0, 1, 1, 1, 0, -1, -1};
constexpr int32_t kDy[8] = {-1, -1, -1, 0, 1, 1, 1, 0};
constexpr int32_t kNext[8] = {1, 2, 3, 4, 5, 6, 7, 0};
constexpr int32_t kResume[8] = {1, 3, 3, 5, 5, 7, 7, 1};
constexpr int32_t kOpposite[8] = {4, 5, 6, 7, 0, 1, 2, 3};

/* A closed walk never revisits a (pixel, direction) state: this bounds it
 * even for a raster the tracer was not meant for. */
constexpr int64_t kMaxSteps = int64_t(kAORasterBytes) * 8;

/* First direction from `from` (trying eight in next order) whose neighbour
 * is foreground; -1 when none is. */
int32_t FirstForeground(const uint8_t* raster, int32_t at, int32_t from, const int32_t* offsets) {
    int32_t d = from;
    for (int i = 0; i < 8; ++i, d = kNext[d])
        if (raster[at + offsets[d]]) return d;
    return -1;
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

}  // namespace

int32_t AOPTraceContour(int32_t x, int32_t y, const uint8_t* raster, int32_t startDirection, const int32_t* offsets,
                          uint8_t* trace, AOPointList* list) {
    const int32_t room = list->capacity - list->count;
    AOPoint* out = list->points + list->count;
    int32_t written = 0;
    auto write = [&](int32_t px, int32_t py) {
        if (written < room) out[written] = AOPoint{px, py};
        ++written;
    };
    const int32_t start = y * kAORaster + x;
    write(x, y);
    const int32_t d0 = FirstForeground(raster, start, kNext[startDirection], offsets);
    trace[start] = 1;
    if (d0 < 0) return 1;
    int32_t searchFrom = kResume[startDirection];
    int32_t at = start, px = x, py = y;
    for (int64_t steps = 0; steps < kMaxSteps; ++steps) {
        const int32_t k = FirstForeground(raster, at, searchFrom, offsets);
        at += offsets[k];
        px += kDx[k];
        py += kDy[k];
        write(px, py);
        trace[at] = 1;
        searchFrom = kResume[kOpposite[k]];
        if (at == start && FirstForeground(raster, at, searchFrom, offsets) == d0) break;
    }
    return written;
}

namespace {

void Collect(const uint8_t* raster, const int32_t* offsets, uint8_t* trace, AOPointList* points,
             AOContourList* outer, AOContourList* inner, const AOArea* work, const AOArea* excluded) {
    for (int32_t y = 1; y <= kAORaster - 2; ++y) {
        for (int32_t x = 1; x <= kAORaster - 2; ++x) {
            const int32_t at = y * kAORaster + x;
            if (!raster[at] || trace[at]) continue;
            if (!raster[at - kAORaster]) {
                const int32_t n = imva_reference::AOPTraceContour(x, y, raster, 0, offsets, trace, points);
                Keep(points, n, ListOfTopTrace(points, n, outer, inner), work, excluded);
            } else if (!raster[at + kAORaster] && inner->count < inner->capacity) {
                const int32_t n = imva_reference::AOPTraceContour(x, y, raster, 4, offsets, trace, points);
                Keep(points, n, inner, work, excluded);
            }
        }
    }
}

}  // namespace

int32_t AOPBinarizeWindow(const uint8_t* image, int32_t width, int32_t height, int32_t pixelCode,
                          int32_t bytesPerLine, int32_t step, int32_t left, int32_t top, int32_t right,
                          int32_t bottom, uint8_t* raster, int32_t low, int32_t high, const int32_t* histogram,
                          uint8_t invert) {
    int64_t selected = 0, total = 0;
    for (int32_t v = 0; v < 256; ++v) {
        total += histogram[v];
        const bool inside = low < v && v < high;
        if (invert ? (v <= low || v >= high) : inside) selected += histogram[v];
    }
    if (selected <= 9 || total - selected <= 9) return 3;
    const uint8_t mark = invert ? 0 : 255;
    memset(raster, invert ? 255 : 0, kAORasterBytes);
    const int32_t x0 = left > 0 ? left : 0, y0 = top > 0 ? top : 0;
    const int32_t x1 = right < width - 1 ? right : width - 1, y1 = bottom < height - 1 ? bottom : height - 1;
    int32_t columns = (x1 - x0 + 1) / step, rows = (y1 - y0 + 1) / step;
    if (columns > kAORaster) columns = kAORaster;
    if (rows > kAORaster) rows = kAORaster;
    const int32_t bpp = AOBytesPerPixel(pixelCode);
    const int64_t stride = pixelCode == kAOPixel1 ? bytesPerLine : int64_t(width) * bpp;
    for (int32_t r = 0; r < rows; ++r) {
        const uint8_t* row = image + int64_t(y0 + r * step) * stride;
        uint8_t* out = raster + r * kAORaster;
        if (pixelCode == kAOPixel1) {
            for (int32_t c = 0; c < columns; ++c)
                if (!AOBit(row, x0 + c * step)) out[c] = mark;
        } else {
            for (int32_t c = 0; c < columns; ++c) {
                const int32_t v = AOPackedValue(row, x0 + c * step, pixelCode);
                if (low < v && v < high) out[c] = mark;
            }
        }
    }
    memset(raster, 0, kAORaster);
    memset(raster + (kAORaster - 1) * kAORaster, 0, kAORaster);
    for (int32_t r = 0; r < kAORaster; ++r) raster[r * kAORaster] = raster[r * kAORaster + kAORaster - 1] = 0;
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

int32_t AOBestCyclicShift(const AOSignatureRecord* record, const AOSignatureRecord* query) {
    int32_t best = 0;
    int64_t bestSum = 0;
    for (int32_t s = 0; s < 128; ++s) {
        int64_t sum = 0;
        for (int32_t j = 0; j < 128; ++j) sum += int64_t(record->radial[j]) * query->radial[(j + s) % 128];
        if (sum > bestSum) {
            bestSum = sum;
            best = s;
        }
    }
    return best;
}

}  // namespace imva_reference
