#include "PHRDraw.h"

#include <algorithm>
#include <cstdlib>

namespace imva {

namespace {

struct Colour {
    uint8_t c[3];
};

Colour Clamped(int r, int g, int b) {
    return {{uint8_t(std::clamp(r, 0, 255)), uint8_t(std::clamp(g, 0, 255)), uint8_t(std::clamp(b, 0, 255))}};
}

void Put(uint8_t* image, int stride, int x, int y, const Colour& colour) {
    uint8_t* p = image + 3 * (int64_t(x) + int64_t(y) * stride);
    p[0] = colour.c[0];
    p[1] = colour.c[1];
    p[2] = colour.c[2];
}

void DrawList(const PHRTemplateList& list, int x, int y, uint8_t* image, int stride, const Colour& colour) {
    for (int32_t k = 0; k < list.nCount; ++k) Put(image, stride, x + list.pPoints[2 * k], y + list.pPoints[2 * k + 1], colour);
}

const PHRCircleTemplate* Entry(const PHRTemplateTable* table, int diameter) {
    if (!table || diameter < 0 || diameter > kPHRLargestDiameter) return nullptr;
    return &table->byDiameter[diameter];
}

void FillRect(int x0, int y0, int x1, int y1, uint8_t* image, int stride, const Colour& colour) {
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) Put(image, stride, x, y, colour);
}

}  // namespace

void phrSetMaskRect(int x0, int y0, int x1, int y1, uint8_t mask, uint8_t* plane, int bytesPerLine) {
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) plane[int64_t(y) * bytesPerLine + x] |= mask;
}

void phrClearMaskRect(int x0, int y0, int x1, int y1, uint8_t mask, uint8_t* plane, int bytesPerLine) {
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) plane[int64_t(y) * bytesPerLine + x] &= uint8_t(~mask);
}

void phrDrawCircle(int x0, int y0, int x1, int, const PHRTemplateTable* table, uint8_t* image, int stride, int,
                   int r, int g, int b) {
    const PHRCircleTemplate* entry = Entry(table, x1 - x0 + 1);
    if (entry) DrawList(entry->lists[kPHRRing], x0, y0, image, stride, Clamped(r, g, b));
}

void phrDrawFrame(int x0, int y0, int x1, int y1, uint8_t* image, int stride, int, int r, int g, int b) {
    const Colour colour = Clamped(r, g, b);
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x)
            if (x - x0 <= 2 || x1 - x <= 2 || y - y0 <= 2 || y1 - y <= 2) Put(image, stride, x, y, colour);
}

void phrDrawObround(int x0, int y0, int x1, int y1, const PHRTemplateTable* table, uint8_t* image, int stride, int,
                    int r, int g, int b) {
    const Colour colour = Clamped(r, g, b);
    const int w = x1 - x0 + 1, h = y1 - y0 + 1;
    if (w < h) {
        if (const PHRCircleTemplate* entry = Entry(table, w)) {
            DrawList(entry->lists[kPHRRingUpper], x0, y0, image, stride, colour);
            DrawList(entry->lists[kPHRRingLower], x1, y1, image, stride, colour);
        }
        const int top = y0 + (w + 1) / 2, bottom = y1 - (w + 1) / 2;
        FillRect(x0, top, x0 + 2, bottom, image, stride, colour);
        FillRect(x1 - 2, top, x1, bottom, image, stride, colour);
    } else {
        if (const PHRCircleTemplate* entry = Entry(table, h)) {
            DrawList(entry->lists[kPHRRingLeft], x0, y0, image, stride, colour);
            DrawList(entry->lists[kPHRRingRight], x1, y1, image, stride, colour);
        }
        const int left = x0 + (h + 1) / 2, right = x1 - (h + 1) / 2;
        FillRect(left, y0, right, y0 + 2, image, stride, colour);
        FillRect(left, y1 - 2, right, y1, image, stride, colour);
    }
}

int phrIsStraightContour(const int32_t* points, int n) {
    int count = 0;
    for (int k = 2; k < n; ++k) {
        const int32_t xa = points[2 * (k - 2)], ya = points[2 * (k - 2) + 1];
        const int32_t xb = points[2 * (k - 1)], yb = points[2 * (k - 1) + 1];
        const int32_t xc = points[2 * k], yc = points[2 * k + 1];
        if ((xa == xb && xb == xc && std::abs(yc - ya) == 2) || (ya == yb && yb == yc && std::abs(xc - xa) == 2))
            ++count;
    }
    return 2 * count > n ? 1 : 0;
}

void phrDrawRectangle(int x0, int y0, int x1, int y1, int widthCount, int heightCount, uint8_t r, uint8_t g,
                      uint8_t b, uint8_t* image, int stride) {
    const Colour colour = {{r, g, b}};
    for (int i = 0; i < widthCount; ++i) {
        Put(image, stride, x0 + i, y0, colour);
        Put(image, stride, x0 + i, y1, colour);
    }
    for (int i = 0; i < heightCount; ++i) {
        Put(image, stride, x0, y0 + i, colour);
        Put(image, stride, x1, y0 + i, colour);
    }
}

}  // namespace imva
