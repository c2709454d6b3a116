/* Per-page preparation, glyph normalisation and ink zones of the stroke
 * votes for Chinese text. */
#include "AOChineseProc.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "AOLog.h"
#include "AORotate.h"
#include "Imva/ImvaBuffers.h"
#include "Imva/ImvaReduce.h"

namespace imva {

namespace {

// Adds the orientation votes of a contour list's glyphs to an angle table. AOChineseProc prepares
// the page once, then for each glyph cuts it into the start of the shared plane, measures its
// zones and stroke width there, and passes the plane on to StrokeProc, whose four votes it adds
// up. Since all glyphs use the same plane, a glyph has to be finished before the next one is cut.
// The loop stops early once an angle has enough votes, and the buffers are released on every way
// out.
constexpr const char* kSrc = "AOChineseProc";

/* Everything one call allocates. */
struct Prepared {
    uint8_t* converted = nullptr; /* the page as 8 bits, when it is not the caller's */
    // Either converted or the caller's own page, so it is never freed through this pointer.
    const uint8_t* gray = nullptr;
    int32_t grayWidth = 0;
    uint8_t* buffer = nullptr; /* glyph plane and stroke work space: 12 x S x S */
    int64_t* tables = nullptr; /* sine, cosine and row tables */
    int64_t** products = nullptr;
    // These three point into tables and are not freed on their own.
    int64_t *sine = nullptr, *cosine = nullptr, *rowOffset = nullptr;
    int32_t S = 0;
    int32_t tableSize = 0;
};

// Angles from 270 up are taken as 270 less, so 275 is handled as 5 degrees.
double ReducedRadians(double angle) { return (angle < 270 ? angle : angle - 270) * 0.017453292519943295; }

// On failure returns a negative code and leaves in p what was already allocated; the caller has to
// call Release either way.
int32_t Prepare(const uint8_t* page, int32_t width, int32_t height, int32_t bytesPerLine, int32_t pixelCode,
                int32_t A, int32_t B, const AOContourList* list, double angle, Prepared* p) {
    const double a = ReducedRadians(angle);
    int32_t maxX = 0, maxY = 0, minX = width, minY = height, extent = 0;
    for (int32_t k = 0; k < list->count; ++k) {
        const AOContour& c = list->contours[k];
        maxX = std::max(maxX, c.maxX + A), maxY = std::max(maxY, c.maxY + B);
        minX = std::min(minX, c.minX + A), minY = std::min(minY, c.minY + B);
        extent = std::max({extent, c.maxX - c.minX, c.maxY - c.minY});
    }
    const int32_t spanX = maxX - minX, spanY = maxY - minY;
    const int32_t R = std::max({spanY + spanY / 2, spanX + spanX / 2, 0});
    /* The plane holds the framed glyph turned by any angle; the tables cover
     * every row and column of it that the rotation samples. */
    p->S = 2 * extent + 8;
    p->tableSize = std::max(R, p->S) + 3;
    // Two tables of tableSize + 1 entries and one of height + 1, cut from a single block below:
    // with tableSize 91 and height 1000, 92 + 92 + 1001 = 1185.
    const uint64_t tableEntries = uint64_t(height) + 3 + 2 * uint64_t(p->tableSize);
    if (!ImvaAllocArray(tableEntries, &p->tables)) return -1000;
    if (!ImvaAllocMatrix64(129, 256, &p->products)) return -2000;
    if (pixelCode == 1) {
        uint64_t w = 0, h = 0;
        if (!ImvaScaleDownBWToGray(page, &p->converted, uint64_t(width), uint64_t(height), uint64_t(bytesPerLine), &w,
                                   &h, 1))
            return -3000;
        p->grayWidth = int32_t(w);
    } else if (pixelCode == 4) {
        uint64_t w = 0, h = 0;
        if (!ImvaScaleDownColorToGray(page, &p->converted, uint64_t(width), uint64_t(height), &w, &h, 1)) return -4000;
        p->grayWidth = int32_t(w);
    } else {
        p->grayWidth = width;
    }
    p->gray = p->converted ? p->converted : page;
    if (!ImvaAllocArray(12 * uint64_t(p->S) * uint64_t(p->S), &p->buffer)) return -5000;
    std::memset(p->buffer, 255, 12 * size_t(p->S) * size_t(p->S));
    p->sine = p->tables;
    p->cosine = p->tables + p->tableSize + 1;
    p->rowOffset = p->cosine + p->tableSize + 1;
    AOStepTable(p->sine, p->tableSize + 1, std::llabs(int64_t(std::trunc(128 * std::sin(a)))));
    AOStepTable(p->cosine, p->tableSize + 1, std::llabs(int64_t(std::trunc(128 * std::cos(a)))));
    AOStepTable(p->rowOffset, int64_t(height) + 1, p->grayWidth);
    AOProductTable(p->products, 129, 256);
    return 0;
}

void Release(Prepared* p) {
    ImvaFreeBytes(&p->converted);
    ImvaFreeBytes(&p->buffer);
    ImvaFreeArray(&p->tables);
    ImvaFreeMatrix(&p->products);
}

/* Cuts glyph l out of the page into the plane: -1 when skipped, else 1
 * when another glyph follows, 0 for the last. */
int32_t NormalizeGlyph(const Prepared& p, int32_t B, int32_t A, const AOContourList* list, int32_t height, int32_t* gw, int32_t* gh, int32_t l, double angle) {
    const AOContour& g = list->contours[l];
    const int32_t next = l + 1 < list->count ? 1 : 0;
    const double a = ReducedRadians(angle);
    // Rotation in 10-bit fixed point: 5 degrees gives C = 1020 and S1 = 89, and the shifts by 10
    // below take the factor out again.
    const int64_t C = int64_t(std::trunc(1024 * std::cos(a))), S1 = int64_t(std::trunc(1024 * std::sin(a)));
    const int64_t W0 = g.maxX - g.minX, H0 = g.maxY - g.minY;
    // Skips shapes longer than 4 to 1: 40 x 10 gives 100 against 100 and stays, 50 x 10 gives 120
    // against 111.8 and goes.
    if (2.0 * double(W0 + H0) > 5.0 * std::sqrt(double(W0 * H0))) return -1;
    if (g.pointCount < 1 || !g.points) return -1;
    int64_t top, bottom, left, right;
    int32_t threshold = 128;
    if (angle == 0.0) {
        top = g.minY + A, bottom = g.maxY + A, left = g.minX + B, right = g.maxX + B;
    } else {
        int32_t m = 0, iMinP = 0, iMaxP = 0, iMinQ = 0, iMaxQ = 0;
        int64_t minP = 0, maxP = 0, minQ = 0, maxQ = 0;
        for (int32_t i = 0; i < g.pointCount; ++i) {
            const AOPoint& q = g.points[i];
            const int64_t r = int64_t(q.y) + A, c = int64_t(q.x) + B;
            if (r >= 0 && r < height && c >= 0 && c < p.grayWidth) m = std::max<int32_t>(m, p.gray[r * p.grayWidth + c]);
            // P and Q are the turned row and column times 1024. The offsets A and B shift all
            // points alike and cannot change which one is extreme, so they come in only in rowOf
            // and colOf.
            const int64_t P = S1 * q.x + C * q.y, Q = C * q.x - S1 * q.y;
            if (i == 0 || P < minP) minP = P, iMinP = i;
            if (i == 0 || P > maxP) maxP = P, iMaxP = i;
            if (i == 0 || Q < minQ) minQ = Q, iMinQ = i;
            if (i == 0 || Q > maxQ) maxQ = Q, iMaxQ = i;
        }
        auto rowOf = [&](int32_t i) { return (C * (g.points[i].y + A) + S1 * (g.points[i].x + B)) >> 10; };
        auto colOf = [&](int32_t i) { return (C * (g.points[i].x + B) - S1 * (g.points[i].y + A)) >> 10; };
        top = rowOf(iMinP), bottom = rowOf(iMaxP), left = colOf(iMinQ), right = colOf(iMaxQ);
        // One quarter of the brightest contour pixel plus three quarters of 128: 240 gives 156.
        // The result lies between 96 and 159.
        if (m > 0) threshold = (m + 384) >> 2;
    }
    *gw = int32_t(right - left + 3);
    *gh = int32_t(bottom - top + 3);
    /* The framed glyph must fit the plane, the byte coordinates of the
     * strokes and the tables. */
    if (*gw < 1 || *gh < 1 || *gw + 2 > p.S || *gh + 2 > p.S || *gw + 2 > 255 || *gh + 2 > 255 ||
        *gw > p.tableSize || *gh > p.tableSize)
        return -1;
    /* Paper around the glyph: what an earlier glyph left in the frame that
     * the pipeline reads must not enter this one. */
    for (int32_t r = 0; r < *gh + 2; ++r) std::memset(p.buffer + int64_t(r) * p.S, 255, size_t(*gw + 2));
    const int64_t originRow = (C * (top - 1) - S1 * (left - 1)) >> 10;
    const int64_t originCol = (C * (left - 1) + S1 * (top - 1)) >> 10;
    AORotateBinarize(p.sine, p.cosine, p.rowOffset, p.products, p.gray, p.buffer, p.grayWidth, height, p.S,
                     int32_t(originRow), int32_t(originCol), int32_t(top - 1), int32_t(bottom + 1), int32_t(left - 1),
                     int32_t(right + 1), uint8_t(std::min(threshold, 255)));
    return next;
}

}  // namespace

int32_t AOChineseGlyphZones(const uint8_t* glyph, int32_t gw, int32_t gh, int32_t S, AOWord* word) {
    int32_t hist[2][100] = {};
    int32_t profile[2][256] = {}; /* rows, columns */
    int32_t ink = 0, runs[2] = {0, 0};
    // The profiles have 256 entries, so a larger glyph is measured in its first 256 rows and
    // columns.
    gw = std::min(gw, 256), gh = std::min(gh, 256);
    auto addRun = [&](int axis, int32_t length) {
        ++hist[axis][std::min(length, 99)];
        ++runs[axis];
    };
    for (int32_t r = 0; r < gh; ++r) {
        int32_t run = 0;
        for (int32_t c = 0; c < gw; ++c) {
            if (glyph[int64_t(r) * S + c] == 0) {
                ++profile[0][r];
                ++ink;
                ++run;
            } else if (run > 0) {
                addRun(0, run);
                run = 0;
            }
        }
        // A run that reaches the edge has no paper pixel to close it.
        if (run > 0) addRun(0, run);
    }
    for (int32_t c = 0; c < gw; ++c) {
        int32_t run = 0;
        for (int32_t r = 0; r < gh; ++r) {
            if (glyph[int64_t(r) * S + c] == 0) {
                ++profile[1][c];
                ++run;
            } else if (run > 0) {
                addRun(1, run);
                run = 0;
            }
        }
        if (run > 0) addRun(1, run);
    }
    const int32_t third = ink / 3;
    int32_t sums[2] = {0, 0}, found[2] = {0, 0};
    for (int32_t i = 0; i < 256 && (found[0] < 2 || found[1] < 2); ++i) {
        /* columns first, then rows */
        for (const int axis : {1, 0}) {
            sums[axis] += profile[axis][i];
            // Subtracting instead of clearing carries the surplus into the next third. With 90 ink
            // pixels the lines fall where the count reaches 30 and 60; with fewer than 3 they are
            // 0 and 1.
            if (sums[axis] >= third && found[axis] < 2) {
                (axis == 1 ? word->zone_cols : word->zone_rows)[found[axis]++] = i;
                sums[axis] -= third;
            }
        }
    }
    // 30 is the answer for an axis with fewer than two runs, as its half is then 0 and the loop
    // never touches its median.
    int32_t medians[2] = {30, 30}, running[2] = {0, 0};
    const int32_t halves[2] = {runs[0] / 2, runs[1] / 2};
    for (int32_t i = 0; i < 100 && (running[0] <= halves[0] || running[1] <= halves[1]); ++i)
        for (int axis = 0; axis < 2; ++axis)
            if (running[axis] < halves[axis]) {
                running[axis] += hist[axis][i];
                if (running[axis] >= halves[axis]) medians[axis] = i;
            }
    // Runs along a stroke are as long as the stroke, not as wide, so a far larger median is
    // ignored: 5 and 20 give 5, while 5 and 8 give 8.
    return std::abs(medians[0] - medians[1]) <= 4 ? std::max(medians[0], medians[1])
                                                  : std::min(medians[0], medians[1]);
}

// wideAngle needs at least 271 entries, read for the log even when the page is rejected. It is
// added to and never cleared here, so votes of several calls can build up.
int32_t AOChineseProc(const uint8_t* page, int32_t A, int32_t B, int32_t unused1, const AOContourList* contours,
                      int32_t width, int32_t height, int32_t bytesPerLine, int32_t pixelCode, int32_t unused2,
                      double angle, int32_t* wideAngle) {
    (void)unused1, (void)unused2;
    MDBG(2, "", "", "[%s:%d] %s in \n", kSrc, __LINE__, __func__);
    Prepared p;
    int32_t result = 0;
    /* Rows must be as long as the pixel code says, or the page is not read. */
    const int64_t rowBytes = pixelCode == 1 ? (int64_t(width) + 7) / 8 : pixelCode == 4 ? 3 * int64_t(width) : width;
    // Gray and colour rows must have no padding, since their row length is taken from the width;
    // 1-bit rows may be longer than needed: width 100 needs 13 bytes.
    const bool pageFits = page && contours && width > 0 && height > 0 && bytesPerLine >= rowBytes &&
                          (pixelCode == 1 || bytesPerLine == rowBytes);
    if (pageFits && Prepare(page, width, height, bytesPerLine, pixelCode, A, B, contours, angle, &p) == 0) {
        AOWord word;
        std::memset(&word, 0, sizeof(word));
        for (int32_t l = 0; l < contours->count; ++l) {
            int32_t gw = 0, gh = 0;
            const int32_t step = NormalizeGlyph(p, B, A, contours, height, &gw, &gh, l, angle);
            if (step < 0) continue;
            MDBG(2, "", "", "[%s:%d] #num %d \n", kSrc, __LINE__, l);
            InitialAOWord(&word);
            const int32_t pen = AOChineseGlyphZones(p.buffer, gw, gh, p.S, &word);
            int32_t votes[4] = {0, 0, 0, 0};
            // The first S x S of the buffer is the glyph; the second and the ten after it are work
            // space for the strokes.
            result = StrokeProc(p.buffer, p.buffer + int64_t(p.S) * p.S, p.buffer + 2 * int64_t(p.S) * p.S, gw, gh,
                                p.S, pen, gw + 2, gh + 2, p.S, &word, votes, l);
            if (result > 0) {
                bool decided = false;
                constexpr int kTarget[4] = {0, 270, 180, 90};
                for (int k = 0; k < 4 && !decided; ++k) {
                    wideAngle[kTarget[k]] += votes[k];
                    // 95 goes on, 96 stops, and the glyph's remaining votes are then left out.
                    decided = wideAngle[kTarget[k]] > 95;
                }
                if (decided) break;
            }
            if (step == 0) break;
        }
    }
    for (const int a : {0, 90, 180, 270}) MDBG(2, "", "", "[%s:%d] WideAngleArr[%d]=%d \n", kSrc, __LINE__, a, wideAngle[a]);
    Release(&p);
    MDBG(2, "", "", "[%s:%d] %s Out \n", kSrc, __LINE__, __func__);
    return result;
}

}  // namespace imva
