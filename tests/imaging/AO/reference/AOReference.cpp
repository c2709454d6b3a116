/* The first versions of the orientation detector's window drawing,
 * contour collection, cyclic shift search, descriptor, template walk,
 * window threshold and record searches, which the faster ones are held
 * to. */
#include <cstdlib>
#include <cstring>

#include "AO/AOContourPositionRecognition.h"
#include "AO/AOPixels.h"
#include "AO/AOanalysis.h"
#include "AOReference.h"

namespace imva_reference {

using namespace imva;

namespace {

// Draws an image window into a zero-framed raster, traces the borders of its foreground into
// contours, and provides the measures by which contours are compared with templates and signature
// records. The histogram filled by the threshold function and the range it chooses are in the form
// the drawing function takes. The collectors scan that raster, share one trace map to avoid
// following a border twice, and pack the kept points one contour after another into a single point
// store. The profile, template, shift and record functions keep no state of their own.
constexpr int32_t kMinPoints = 6;
constexpr int32_t kMaxPoints = 999;

/* Directions clockwise from the upper left, y down. */
constexpr int32_t kDx[8] = {-1, 0, 1, 1, 1, 0, -1, -1};
constexpr int32_t kDy[8] = {-1, -1, -1, 0, 1, 1, 1, 0};
constexpr int32_t kNext[8] = {1, 2, 3, 4, 5, 6, 7, 0};
// Indexed by the direction pointing back to the pixel just left. The search resumes one direction
// later after a diagonal and two later after a straight one, so at an odd, straight direction: 0
// gives 1, 7 gives 1.
constexpr int32_t kResume[8] = {1, 3, 3, 5, 5, 7, 7, 1};
constexpr int32_t kOpposite[8] = {4, 5, 6, 7, 0, 1, 2, 3};

/* A closed walk never revisits a (pixel, direction) state: this bounds it
 * even for a raster the tracer was not meant for. */
constexpr int64_t kMaxSteps = int64_t(kAORasterBytes) * 8;

/* First direction from `from` (trying eight in next order) whose neighbour
 * is foreground; -1 when none is. */
int32_t FirstForeground(const uint8_t* raster, int32_t at, int32_t from, const int32_t* offsets) {
    // Reads neighbours without a bounds check, so the pixel must not lie on the raster's edge. The
    // zeroed frame keeps a trace that starts inside from reaching it.
    int32_t d = from;
    for (int i = 0; i < 8; ++i, d = kNext[d])
        if (raster[at + offsets[d]]) return d;
    return -1;
}

bool BoxInside(const AOContour& c, AOArea a) {
    return c.minX >= a.left && c.maxX <= a.right && c.minY >= a.top && c.maxY <= a.bottom;
}

// Touching counts as overlap: a box whose maxX equals the area's left edge is not clear of it.
bool BoxClear(const AOContour& c, AOArea a) {
    return c.maxX < a.left || c.minX > a.right || c.maxY < a.top || c.minY > a.bottom;
}

/* Measures the trace just written at the list's count and stores it in
 * `list` when it has 6 to 999 points, fits the point store, passes the
 * area filter and the list has room; the point count then advances. */
void Keep(AOPointList* points, int32_t n, AOContourList* list, const AOArea* work, const AOArea* excluded) {
    // n may exceed what was stored, as the tracer goes on counting when the store is full. A
    // refused trace leaves the point count alone, so the next trace overwrites it.
    if (n < kMinPoints || n > kMaxPoints || n > points->capacity - points->count) return;
    if (list->count >= list->capacity) return;
    AOContour c{};
    c.points = points->points + points->count;
    c.pointCount = n;
    AOPContourBox(c.points, n, &c.maxX, &c.minX, &c.maxY, &c.minY, &c.centreX, &c.centreY, &c.width, &c.height);
    // The two areas go together: excluded is read whenever work is given.
    if (work && !(BoxInside(c, *work) && BoxClear(c, *excluded))) return;
    list->contours[list->count++] = c;
    points->count += n;
}

/* The outer/inner decision of a trace from a pixel whose upper neighbour is
 * background: its first point lies on its top row for an outer contour. */
AOContourList* ListOfTopTrace(const AOPointList* points, int32_t n, AOContourList* outer, AOContourList* inner) {
    // A trace that overflowed the store has points that were never written, so they are not read.
    // The list returned then does not matter, since Keep refuses the trace.
    if (n > points->capacity - points->count || n < 1) return outer;
    const AOPoint* p = points->points + points->count;
    int32_t minY = p[0].y;
    for (int32_t i = 1; i < n; ++i)
        if (p[i].y < minY) minY = p[i].y;
    return p[0].y == minY ? outer : inner;
}

}  // namespace

// Follows one border from (x, y) and returns the number of points it has, stored or not; the
// list's count is left for the caller to advance. A closed walk ends with its first point
// repeated: two pixels side by side, A and B, give A, B, A and a result of 3.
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
    // An isolated pixel has nowhere to go and is a contour of one point.
    if (d0 < 0) return 1;
    int32_t searchFrom = kResume[startDirection];
    int32_t at = start, px = x, py = y;
    for (int64_t steps = 0; steps < kMaxSteps; ++steps) {
        // A foreground neighbour is certain here: the start has one, and later pixels have at
        // least the one just left.
        const int32_t k = FirstForeground(raster, at, searchFrom, offsets);
        at += offsets[k];
        px += kDx[k];
        py += kDy[k];
        write(px, py);
        trace[at] = 1;
        searchFrom = kResume[kOpposite[k]];
        // Being back at the start is not enough, since a thin shape can pass through it midway.
        // The walk is closed only when its next step would repeat the first one.
        if (at == start && FirstForeground(raster, at, searchFrom, offsets) == d0) break;
    }
    return written;
}

namespace {

// The caller supplies a cleared trace map; a pixel already marked there starts no new contour.
void Collect(const uint8_t* raster, const int32_t* offsets, uint8_t* trace, AOPointList* points,
             AOContourList* outer, AOContourList* inner, const AOArea* work, const AOArea* excluded) {
    // The outermost rows and columns are left out so that all eight neighbours of a start pixel
    // exist.
    for (int32_t y = 1; y <= kAORaster - 2; ++y) {
        for (int32_t x = 1; x <= kAORaster - 2; ++x) {
            const int32_t at = y * kAORaster + x;
            if (!raster[at] || trace[at]) continue;
            if (!raster[at - kAORaster]) {
                // The qualified name keeps argument-dependent lookup from also considering a
                // function of the same name in imva, where the argument types live. The trace runs
                // even if its list is full, which still marks its pixels as visited.
                const int32_t n = imva_reference::AOPTraceContour(x, y, raster, 0, offsets, trace, points);
                Keep(points, n, ListOfTopTrace(points, n, outer, inner), work, excluded);
            } else if (!raster[at + kAORaster] && inner->count < inner->capacity) {
                // A pixel with foreground above and background below can only start an inner
                // contour, so once that list is full the trace is not made at all.
                const int32_t n = imva_reference::AOPTraceContour(x, y, raster, 4, offsets, trace, points);
                Keep(points, n, inner, work, excluded);
            }
        }
    }
}

}  // namespace

// Draws every step-th pixel whose value lies strictly between low and high. It returns 3 and
// leaves the raster untouched when either side of the selection holds fewer than ten histogram
// counts.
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
    // Inverting swaps fill and mark: the raster starts as 255 and the selected pixels become 0.
    memset(raster, invert ? 255 : 0, kAORasterBytes);
    const int32_t x0 = left > 0 ? left : 0, y0 = top > 0 ? top : 0;
    const int32_t x1 = right < width - 1 ? right : width - 1, y1 = bottom < height - 1 ? bottom : height - 1;
    // Only whole steps count: 100 pixels at step 3 give 33 columns, the last read at offset 96.
    // The clamp keeps the drawing inside the raster.
    int32_t columns = (x1 - x0 + 1) / step, rows = (y1 - y0 + 1) / step;
    if (columns > kAORaster) columns = kAORaster;
    if (rows > kAORaster) rows = kAORaster;
    const int32_t bpp = AOBytesPerPixel(pixelCode);
    // Packed formats are read as rows without padding; bytesPerLine matters only for one-bit
    // images.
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
    // The frame is cleared last because an inverted raster starts out as 255 there. Without it the
    // tracer could step outside the raster.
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
    // Brings page areas to raster units, cutting fractions: with the window at 100 and step 4, a
    // left edge of 130 becomes 30 / 4 = 7.
    auto toRaster = [&](AOArea a) {
        if (step == 1) return AOArea{a.left - windowLeft, a.top - windowTop, a.right - windowLeft, a.bottom - windowTop};
        return AOArea{(a.left - windowLeft) / step, (a.top - windowTop) / step, (a.right - windowLeft) / step,
                      (a.bottom - windowTop) / step};
    };
    const AOArea w = toRaster(work), e = toRaster(excluded);
    Collect(raster, offsets, trace, points, outer, inner, &w, &e);
    return 0;
}

// Finds the rotation of the query that correlates best with the record. A record peak at sample 10
// and a query peak at 42 give shift 32. Equal sums keep the smallest shift, and all-zero samples
// give 0.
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


/* The first versions of the position recogniser's descriptor and template
 * walk, the window threshold and the signature record searches. */

int32_t AOBuildContourProfile(const AOPoint* points, int32_t n, int32_t c, int32_t s, AOContourProfile* f) {
    // Rotates the points by the factors c and s, whose common scale drops out when the box is
    // stretched to 0..99. At least one point is required. A result of 0 means the shape is too
    // elongated or its path too long, and the profile is then only partly filled.
    int32_t* rx = f->rotatedX;
    int32_t* ry = f->rotatedY;
    for (int32_t i = 0; i < n; ++i) {
        rx[i] = c * points[i].x - s * points[i].y;
        ry[i] = s * points[i].x + c * points[i].y;
    }
    int32_t minX = rx[0], maxX = rx[0], minY = ry[0], maxY = ry[0];
    for (int32_t i = 1; i < n; ++i) {
        if (rx[i] < minX) minX = rx[i];
        if (rx[i] > maxX) maxX = rx[i];
        if (ry[i] < minY) minY = ry[i];
        if (ry[i] > maxY) maxY = ry[i];
    }
    const int32_t W = maxX - minX, H = maxY - minY;
    const int32_t Wp = W > 0 ? W : 1, Hp = H > 0 ? H : 1;
    // The thirds are integer divisions: for a width of 100 a height of 33 passes and 32 does not.
    if (Hp < Wp / 3 || Wp < Hp / 3) return 0;
    for (int32_t i = 0; i < n; ++i) {
        rx[i] = int32_t(int64_t(rx[i] - minX) * 99 / Wp);
        ry[i] = int32_t(int64_t(ry[i] - minY) * 99 / Hp);
    }
    f->boxX = W * 99 / Wp;
    f->boxY = H * 99 / Hp;
    int32_t count = 0;
    for (int32_t k = 0; k < n; ++k) {
        const int32_t next = k + 1 < n ? k + 1 : 0;
        const int32_t dx = rx[next] - rx[k], dy = ry[next] - ry[k];
        // The longer axis sets the number of path points, so neighbours differ by at most one in x
        // and y. Repeated points give 0, which skips the loop and its division.
        const int32_t d = std::abs(dx) > std::abs(dy) ? std::abs(dx) : std::abs(dy);
        if (d > kAOPathCapacity - count) return 0;
        for (int32_t i = 0; i < d; ++i) {
            // The end point is left to the next edge. From (0,0) to (4,2) this writes (0,0),
            // (1,0), (2,1), (3,1).
            f->pathX[count] = rx[k] + (i * dx) / d;
            f->pathY[count] = ry[k] + (i * dy) / d;
            ++count;
        }
    }
    f->pathCount = count;
    int32_t column[11], row[11];
    for (int32_t i = 0; i <= 10; ++i) {
        // For a box of 99 the eleven scan lines fall at 0, 9, 19 and so on up to 99.
        column[i] = i * f->boxX / 10;
        row[i] = i * f->boxY / 10;
        // The starting values are the worst possible, so a line the path never meets ends with the
        // full box size as its depth.
        f->top[i] = f->boxY;
        f->bottom[i] = 0;
        f->left[i] = f->boxX;
        f->right[i] = 0;
    }
    for (int32_t p = 0; p < count; ++p) {
        const int32_t x = f->pathX[p], y = f->pathY[p];
        // All eleven lines are tested without stopping early, because they coincide when the box
        // has no extent on that axis.
        for (int32_t i = 0; i <= 10; ++i) {
            if (x == column[i]) {
                if (y < f->top[i]) f->top[i] = y;
                // Bottom and left are stored mirrored, so the four sides read clockwise round the
                // box: top to the right, right downwards, bottom to the left, left upwards.
                if (y > f->bottom[10 - i]) f->bottom[10 - i] = y;
            }
            if (y == row[i]) {
                if (x < f->left[10 - i]) f->left[10 - i] = x;
                if (x > f->right[i]) f->right[i] = x;
            }
        }
    }
    for (int32_t i = 0; i <= 10; ++i) {
        // Turns positions into depths from the side's own edge, as top and left already are. The
        // side codes must be taken after this.
        f->bottom[i] = f->boxY - f->bottom[i];
        f->right[i] = f->boxX - f->right[i];
    }
    f->topCode = AOSideCode(f->top);
    f->rightCode = AOSideCode(f->right);
    f->bottomCode = AOSideCode(f->bottom);
    f->leftCode = AOSideCode(f->left);
    return 1;
}
int32_t AOMatchPositionTemplate(const int32_t* px, const int32_t* py, int32_t count, const int32_t (*set)[22]) {
    if (count < 1) return 0;
    // The walk may start only near the centre of the first inner box: at every second point, with
    // a squared distance of at most 200. The earliest of equally near points wins.
    const int32_t cx = (set[kAOInnerXLower][0] + set[kAOInnerXUpper][0]) >> 1;
    const int32_t cy = (set[kAOInnerYLower][0] + set[kAOInnerYUpper][0]) >> 1;
    int32_t start = -1, nearest = 201;
    for (int32_t i = 0; i < count; i += 2) {
        const int32_t d = (px[i] - cx) * (px[i] - cx) + (py[i] - cy) * (py[i] - cy);
        if (d < nearest) {
            nearest = d;
            start = i;
        }
    }
    if (start < 0) return 0;
    int32_t j = 0;
    for (int32_t step = 0, i = start; step < count; ++step, i = i + 1 < count ? i + 1 : 0) {
        const int32_t x = px[i], y = py[i];
        // A point strictly inside the current inner box moves on to the next box, one per point at
        // most. Any other point must stay within the current corridor, edges included, or the
        // match fails.
        if (set[kAOInnerXLower][j] < x && x < set[kAOInnerXUpper][j] && set[kAOInnerYLower][j] < y &&
            y < set[kAOInnerYUpper][j])
            ++j;
        else if (x < set[kAOCorridorXLower][j] || x > set[kAOCorridorXUpper][j] || y < set[kAOCorridorYLower][j] ||
                 y > set[kAOCorridorYUpper][j])
            return 0;
    }
    // One full round of the path must have passed at least 21 boxes in order.
    return j > 20 ? 1 : 0;
}

// Adds to the histogram without clearing it, so the caller supplies zeros. The chosen range
// excludes both low and high, as the drawing function expects.
int32_t AOPWindowThreshold(const uint8_t* image, int32_t width, int32_t height, int32_t /*XRes*/,
                           int32_t pixelCode, int32_t bytesPerLine, int32_t step, int32_t left, int32_t top,
                           int32_t right, int32_t bottom, int32_t* histogram, int32_t* low, int32_t* high) {
    const int32_t x0 = left > 0 ? left : 0, y0 = top > 0 ? top : 0;
    const int32_t x1 = right < width - 1 ? right : width - 1, y1 = bottom < height - 1 ? bottom : height - 1;
    if (pixelCode == kAOPixel1) {
        for (int32_t y = y0; y <= y1; y += step) {
            const uint8_t* row = image + int64_t(y) * bytesPerLine;
            for (int32_t x = x0; x <= x1; x += step) ++histogram[AOBit(row, x) ? 255 : 0];
        }
        // The range takes in the rarer of the two values; a tie selects 0.
        if (histogram[0] > histogram[255]) {
            *low = 128;
            *high = 256;
        } else {
            *low = -1;
            *high = 128;
        }
        return 0;
    }
    const int32_t bpp = AOBytesPerPixel(pixelCode);
    if (bpp == 0) return -1;
    // Packed formats are sampled at every third step both ways, about a ninth of the pixels drawn.
    const int32_t sample = 3 * step;
    const int64_t stride = int64_t(width) * bpp;
    for (int32_t y = y0; y <= y1; y += sample) {
        const uint8_t* row = image + y * stride;
        for (int32_t x = x0; x <= x1; x += sample) ++histogram[AOPackedValue(row, x, pixelCode)];
    }
    // Smoothing works on a copy, so the caller's histogram keeps the raw counts.
    int32_t S[256];
    for (int32_t i = 0; i < 256; ++i) S[i] = histogram[i];
    AOPSmoothHistogram(S);
    int32_t valleys[256], valleyCount = 0, peak = -1;
    AOPFindPeaksValleys(S, valleys, &valleyCount, &peak);
    // Ten rounds move the threshold to the midpoint of the two class means. Equal peaks at 50 and
    // 200 give 125 in the first round and stay there. An empty class counts as mean 0.
    int32_t t = 128;
    int64_t lowSum = 0, highSum = 0;
    for (int iteration = 0; iteration < 10; ++iteration) {
        int64_t lowMean = 0, highMean = 0, weighted = 0;
        lowSum = highSum = 0;
        if (t > 0) {
            for (int32_t i = 0; i < t && i < 256; ++i) {
                lowSum += S[i];
                weighted += int64_t(i) * S[i];
            }
            lowMean = lowSum > 0 ? weighted / lowSum : 0;
            if (lowSum <= 0) lowMean = 0;
        }
        if (t <= 255) {
            weighted = 0;
            for (int32_t i = t > 0 ? t : 0; i < 256; ++i) {
                highSum += S[i];
                weighted += int64_t(i) * S[i];
            }
            highMean = highSum > 0 ? weighted / highSum : 0;
        }
        t = int32_t((lowMean + highMean) >> 1);
    }
    int32_t L = 0, U = 0;
    AOPPeakBounds(S, valleys, valleyCount, peak, &L, &U);
    // Above nine tenths of the counts on the low side, the bright values are selected, otherwise
    // the dark ones. The sums come from the last round's split, before its final update of t.
    const bool dark = double(lowSum) > 0.9 * double(lowSum + highSum);
    // If the peak's bounds enclose the threshold, the cut moves to the edge of the peak, so that
    // the peak itself stays unselected.
    if (L < t && t < U) {
        *low = dark ? U : -1;
        *high = dark ? 256 : L;
    } else {
        *low = dark ? t : -1;
        *high = dark ? 256 : t;
    }
    return 0;
}

int32_t AOBestRecordByProjection(const AOSignatureRecord* records, int32_t count, const AOSignatureRecord* query,
                                 AOProjectionResult* result) {
    result->index = -1;
    result->residual = 1e11;
    if (count < 1) return -1;
    // The residual is what remains of a record after projecting it on the query, so overall scale
    // does not matter: query (3,4) and record (6,8) give 100 - 50 * 50 / 25 = 0. A query of zeros
    // yields no number, no comparison succeeds, and the result is -1.
    uint32_t qq = 0;
    for (int j = 0; j < 16; ++j) qq += uint32_t(query->magnitudes[j]) * uint32_t(query->magnitudes[j]);
    for (int32_t i = 0; i < count; ++i) {
        uint32_t dot = 0;
        for (int j = 0; j < 16; ++j) dot += uint32_t(query->magnitudes[j]) * uint32_t(records[i].magnitudes[j]);
        const double residual = records[i].normSquared - double(dot) * double(dot) / double(qq);
        if (residual < result->residual) {
            result->residual = residual;
            result->index = i;
        }
    }
    return result->index;
}
void AONearestRecordsL1(const AOSignatureRecord* records, int32_t count, const AOSignatureRecord* query,
                        AONearestEntry* list, int32_t capacity, int32_t* found) {
    // Keeps the list sorted by rising distance while inserting. With room for three, 5, 8, 9 and a
    // new 6 become 5, 6, 8. Equal distances leave the earlier record in front, and found may be
    // below the capacity.
    int32_t n = 0;
    for (int32_t i = 0; i < count; ++i) {
        uint32_t distance = 0;
        for (int j = 0; j < 16; ++j) {
            const int64_t diff = int64_t(query->magnitudes[j]) - records[i].magnitudes[j];
            distance += uint32_t(diff < 0 ? -diff : diff);
        }
        int32_t at = n;
        while (at > 0 && list[at - 1].distance > distance) --at;
        if (at >= capacity) continue;
        for (int32_t k = (n < capacity ? n : capacity - 1); k > at; --k) list[k] = list[k - 1];
        list[at] = AONearestEntry{i, distance};
        if (n < capacity) ++n;
    }
    *found = n;
}

}  // namespace imva_reference
