/* OMR mark detection: an iterative threshold of the gray analysis image,
 * the dark areas that hold a whole 9 x 9 block, their 8-connected
 * components, an area filter and the marks in reading order with the four
 * nearest the corners of their bounding box. */
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "core/ImvaMemory.h"
#include "OMRInternal.h"

namespace imva {

int OMRMakeAnalysisImage(const uint8_t* page, int32_t pixel, int32_t line, int32_t bytesPerLine,
                         int32_t samplesPerPixel, bool half, uint8_t* dest, int32_t* width, int32_t* height,
                         uint8_t* threshold) {
    OMR_LOG("In - pixel=%d, line=%d, bytes=%d, sampleperpixel=%d, direction=%d, scale=%d\n", pixel, line,
            bytesPerLine, samplesPerPixel, 0, half ? 1 : 0);
    const int32_t w = half ? pixel / 2 : pixel, h = half ? line / 2 : line;
    const int64_t step = half ? 2 * samplesPerPixel : samplesPerPixel;
    const int64_t rowStep = half ? 2 * int64_t(bytesPerLine) : bytesPerLine;
    int32_t hist[256] = {};
    float sum = 0;
    for (int32_t y = 0; y < h; ++y) {
        const uint8_t* row = page + y * rowStep;
        uint8_t* out = dest + int64_t(y) * w;
        for (int32_t x = 0; x < w; ++x) {
            const uint8_t* p = row + x * step;
            int v;
            if (half)
                v = (p[0] + (samplesPerPixel > 1 || 2 * x + 1 < pixel ? p[1] : p[0])) / 2;
            else
                v = samplesPerPixel == 3 ? (3 * p[0] + 6 * p[1] + p[2]) / 10 : p[0];
            out[x] = uint8_t(v);
            ++hist[v];
            sum += float(v);
        }
    }
    const int64_t pixels = std::max<int64_t>(1, int64_t(pixel) * line);
    int32_t t = int32_t(sum / float(pixels)), next = t;
    for (int pass = 0; pass < 5; ++pass) {
        int64_t lowSum = 0, lowCount = 0, highSum = 0, highCount = 0;
        for (int i = 0; i < 256; ++i) {
            if (i < t) lowSum += int64_t(i) * hist[i], lowCount += hist[i];
            else if (i <= 254) highSum += int64_t(i) * hist[i], highCount += hist[i];
        }
        const int64_t low = t > 0 ? lowSum / (1 + lowCount) : 0;
        const int64_t high = t < 255 && highCount ? highSum / highCount : 0;
        next = int32_t(double(low + high) * 0.5);
        if (std::abs(t - next) <= 4) break;
        t = next;
    }
    *threshold = uint8_t(std::min(255, std::max(128, next)));
    *width = w;
    *height = h;
    OMR_LOG("out - des_pixel=%d, des_line=%d\n", w, h);
    return 0;
}

namespace {

int32_t Root(const OMRComponent* r, int32_t l) {
    while (r[l].parent != l) l = r[l].parent;
    return l;
}

void Join(OMRComponent* r, int32_t a, int32_t b) {
    a = Root(r, a), b = Root(r, b);
    if (a < b) r[b].parent = a;
    else if (b < a) r[a].parent = b;
}

}  // namespace

int32_t OMRLabelComponents(const uint8_t* image, OMRComponent* records, int32_t capacity, int32_t* labelLine,
                           int32_t height, int32_t width, int32_t shift) {
    OMR_LOG("In\n");
    /* labelLine holds the row above (with a zero at both ends); `diag` the
     * above-left label that the left pixel's entry has replaced. */
    std::memset(labelLine, 0, sizeof(int32_t) * (size_t(width) + 2));
    int32_t next = 1;
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* row = image + int64_t(y) * width;
        int32_t diag = 0;
        for (int32_t x = 0; x < width; ++x) {
            const int32_t above = labelLine[x + 1], aboveRight = labelLine[x + 2], left = labelLine[x];
            const int32_t aboveLeft = diag;
            diag = above;
            if (row[x] >= 128) {
                labelLine[x + 1] = 0;
                continue;
            }
            int32_t l = 0;
            for (int32_t n : {left, aboveLeft, above, aboveRight})
                if (n && (l == 0 || n < l)) l = n;
            if (l == 0) {
                if (next >= capacity) { /* no room: the pixel stays background */
                    labelLine[x + 1] = 0;
                    continue;
                }
                l = next++;
                records[l] = {l, 0, x, y, x, y};
            } else {
                for (int32_t n : {left, aboveLeft, above, aboveRight})
                    if (n && n != l) Join(records, l, n);
            }
            OMRComponent& c = records[l];
            ++c.area;
            c.x0 = std::min<int64_t>(c.x0, x), c.x1 = std::max<int64_t>(c.x1, x);
            c.y0 = std::min<int64_t>(c.y0, y), c.y1 = std::max<int64_t>(c.y1, y);
            labelLine[x + 1] = l;
        }
    }
    for (int32_t l = 1; l < next; ++l) {
        OMRComponent& c = records[l];
        c.x0 <<= shift, c.y0 <<= shift, c.x1 <<= shift, c.y1 <<= shift;
        if (c.parent == l) continue;
        OMRComponent& root = records[Root(records, l)];
        root.area += c.area;
        root.x0 = std::min(root.x0, c.x0), root.y0 = std::min(root.y0, c.y0);
        root.x1 = std::max(root.x1, c.x1), root.y1 = std::max(root.y1, c.y1);
        c.area = 0;
    }
    const int64_t lastX = int64_t(width - 1) * (1 << shift), lastY = int64_t(height - 1) * (1 << shift);
    for (int32_t l = 1; l < next; ++l) {
        OMRComponent& c = records[l];
        if (c.x0 <= 0 || c.y0 <= 0 || c.x1 >= lastX || c.y1 >= lastY) c.area = 0;
    }
    OMR_LOG("out\n");
    return next;
}

int32_t OMRFilterComponents(OMRComponent* records, int32_t count, int32_t minArea) {
    OMR_LOG("In\n");
    int32_t limit = minArea;
    if (minArea == 0 && count > 1) {
        std::sort(records + 1, records + count,
                  [](const OMRComponent& a, const OMRComponent& b) { return a.area > b.area; });
        int32_t positive = 0;
        for (int32_t i = 1; i < count; ++i) positive += records[i].area > 0;
        const int32_t t = positive / 3;
        if (t >= 1) {
            int64_t sum = 0;
            for (int32_t i = t; i < 2 * t; ++i) sum += records[1 + i].area;
            limit = int32_t((sum / t) >> 1);
        }
    }
    int32_t kept = 0;
    for (int32_t i = 1; i < count; ++i) {
        if (limit != 0 && records[i].area < limit) records[i].area = 0;
        kept += records[i].area > 0;
    }
    OMR_LOG("out - return:%d\n", kept);
    return kept;
}

int32_t OMRFindMarks(uint8_t* image, int32_t* labelLine, OMRComponent* records, int32_t recordCapacity,
                     int32_t width, int32_t height, uint8_t threshold, bool half, int32_t minArea, OMRMark* marks,
                     int32_t capacity) {
    OMR_LOG("In\n");
    const int64_t pw = int64_t(width) + 9, ph = int64_t(height) + 9;
    auto* copy = static_cast<uint8_t*>(pw * ph <= UINT32_MAX ? AllocateMemoryInternal(nullptr, uint32_t(pw * ph), kAllocZero)
                                                             : nullptr);
    if (copy != nullptr) {
        for (int32_t y = 0; y < height; ++y)
            std::memcpy(copy + (y + 4) * pw + 4, image + int64_t(y) * width, size_t(width));
        /* A pixel stays dark only when its whole 9 x 9 window is dark;
         * columns' maxima are reused along the row. */
        for (int32_t y = 0; y < height; ++y) {
            uint8_t* out = image + int64_t(y) * width;
            for (int32_t x = 0; x < width; ++x) {
                bool bright = false;
                for (int32_t dy = 0; dy < 9 && !bright; ++dy) {
                    const uint8_t* r = copy + (y + dy) * pw + x;
                    for (int32_t dx = 0; dx < 9; ++dx)
                        if (r[dx] >= threshold) {
                            bright = true;
                            break;
                        }
                }
                out[x] = bright ? 255 : 0;
            }
        }
        FreeMemoryInternal(copy);
    }
    std::memset(records, 0, sizeof(OMRComponent) * size_t(recordCapacity));
    const int32_t count = OMRLabelComponents(image, records, recordCapacity, labelLine, height, width, half ? 1 : 0);
    OMRFilterComponents(records, count, minArea);
    int32_t n = 0;
    for (int32_t i = 1; i < count && n < capacity; ++i) {
        const OMRComponent& c = records[i];
        if (c.area <= 0) continue;
        marks[n++] = {int32_t(c.x0 - 7), int32_t(c.y0 - 7), int32_t(c.x1 + 7), int32_t(c.y1 + 7),
                      int32_t((c.x0 + c.x1) >> 1), int32_t((c.y0 + c.y1) >> 1)};
    }
    OMR_LOG("out\n");
    return n;
}

int32_t OMRSortMarks(const OMRMark* marks, int32_t count, OMRPoint* points, int32_t capacity) {
    for (int32_t i = 0; i < capacity; ++i) points[i] = {-1, -1};
    int32_t listed = 0;
    for (int32_t m = 0; m < count && 4 + listed < capacity; ++m) {
        const int32_t cx = marks[m].cx, cy = marks[m].cy;
        int32_t i = 4;
        const int32_t end = 4 + listed;
        while (i < end && points[i].y + 15 < cy) ++i;
        while (i < end && points[i].x + 15 < cx && points[i].y <= cy + 14) ++i;
        if (i < end && std::abs(points[i].x - cx) <= 15 && std::abs(points[i].y - cy) <= 15) continue;
        std::memmove(points + i + 1, points + i, sizeof(OMRPoint) * size_t(end - i));
        points[i] = {cx, cy};
        ++listed;
        if (points[0].x < 0 || cx < points[0].x) points[0] = {cx, cy};
        if (points[1].y < 0 || cy < points[1].y) points[1] = {cx, cy};
        if (points[2].x < 0 || cx > points[2].x) points[2] = {cx, cy};
        if (points[3].y < 0 || cy > points[3].y) points[3] = {cx, cy};
    }
    if (listed == 0) return 4;
    const int64_t minX = points[0].x, minY = points[1].y, maxX = points[2].x, maxY = points[3].y;
    const int64_t corner[4][2] = {{minX, minY}, {maxX, minY}, {minX, maxY}, {maxX, maxY}};
    static const char* const kNames[4] = {"distLT", "distRT", "distLB", "distRB"};
    auto dist = [](const OMRPoint& p, const int64_t* c) {
        const int64_t dx = p.x - c[0], dy = p.y - c[1];
        return dx * dx + dy * dy;
    };
    int64_t best[4];
    for (int k = 0; k < 4; ++k) points[k] = points[4], best[k] = dist(points[4], corner[k]);
    for (int32_t i = 5; i < 4 + listed; ++i)
        for (int k = 0; k < 4; ++k) {
            const int64_t d = dist(points[i], corner[k]);
            if (d < best[k]) {
                best[k] = d;
                points[k] = points[i];
            } else if (d == best[k]) {
                OMR_LOG("*************** %s ***************n", kNames[k]);
            }
        }
    return 4 + listed;
}

}  // namespace imva
