/* Debug pictures of the stroke analysis: boxes drawn over a glyph image,
 * sketches of its strokes in the colours of their orientations, and a mark
 * map over a glyph image. The box and sketch canvases live from their
 * first use until their release call. */
#include <cstdio>
#include <cstring>

#include "AOStroke.h"
#include "Imva/ImvaBuffers.h"
#include "core/ImvaDebug.h"

namespace imva {

namespace {

struct Canvas {
    uint8_t* pixels = nullptr;
    int32_t stride = 0, height = 0;
    bool Make(int32_t s, int32_t h) {
        const uint64_t bytes = 3ull * uint64_t(s > 0 ? s : 0) * uint64_t(h > 0 ? h : 0);
        if (bytes == 0 || bytes > UINT32_MAX || !ImvaAllocBytes(uint32_t(bytes), &pixels)) return false;
        stride = s, height = h;
        return true;
    }
    void Release() {
        ImvaFreeBytes(&pixels);
        stride = height = 0;
    }
    void CopyGray(const uint8_t* gray, int32_t width, int32_t rows, int32_t grayStride) {
        for (int32_t y = 0; y < rows && y < height; ++y)
            for (int32_t x = 0; x < width && x < stride; ++x)
                std::memset(pixels + 3 * (int64_t(y) * stride + x), gray[int64_t(y) * grayStride + x], 3);
    }
    /* Pixels outside the canvas are not drawn. */
    void Put(int32_t row, int32_t column, const uint8_t colour[3]) {
        if (row < 0 || column < 0 || row >= height || column >= stride) return;
        std::memcpy(pixels + 3 * (int64_t(row) * stride + column), colour, 3);
    }
};

Canvas gMatchCanvas, gSketchCanvas;

}  // namespace

void DrawMatchBox(const uint8_t* gray, int32_t top, int32_t left, int32_t bottom, int32_t right, int32_t width,
                  int32_t height, int32_t stride, int32_t mode, int32_t colour) {
    static const uint8_t kColours[4][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 0}};
    Canvas& c = gMatchCanvas;
    if (!c.pixels) {
        if (!c.Make(stride, height)) return;
        c.CopyGray(gray, width, height, stride);
    }
    if (mode == 0 && bottom >= top && colour >= 1 && colour <= 4) {
        const uint8_t* rgb = kColours[colour - 1];
        for (int32_t x = left; x <= right; ++x) c.Put(top, x, rgb), c.Put(bottom, x, rgb);
        for (int32_t y = top + 1; y < bottom; ++y) c.Put(y, left, rgb), c.Put(y, right, rgb);
    } else if (mode == 1) {
        MDBG_IMG(0, c.pixels, c.stride, c.height, 3 * c.stride, 4, 200, 200, "match.tif");
        c.Release();
    }
}

void DrawStrokeSketch(const uint8_t* gray, const Stroke* strokes, int32_t strokeCount, int32_t width, int32_t height,
                      int32_t stride, int32_t index, int32_t mode) {
    Canvas& c = gSketchCanvas;
    if (mode == 1) {
        c.Release();
        return;
    }
    if (c.pixels && (stride > c.stride || height > c.height)) c.Release();
    if (!c.pixels && !c.Make(stride, height)) return;
    std::memset(c.pixels, 255, size_t(3) * size_t(c.stride) * size_t(c.height));
    c.CopyGray(gray, width, height, stride);
    for (int32_t k = 0; k < strokeCount; ++k) {
        const Stroke& s = strokes[k];
        uint8_t rgb[3] = {255, 0, 255};
        switch (s.ori) {
            case kStrokeHorizontal: rgb[0] = 255, rgb[1] = 0, rgb[2] = 0; break;
            case kStrokeVertical: rgb[0] = 0, rgb[1] = 255, rgb[2] = 0; break;
            case kStrokeRising: rgb[0] = 0, rgb[1] = 0, rgb[2] = 255; break;
            case kStrokeFalling: rgb[0] = 255, rgb[1] = 255, rgb[2] = 0; break;
            case 255: rgb[0] = rgb[1] = rgb[2] = 128; break;
            default: break;
        }
        const int32_t n = s.point_count < kStrokePoints ? s.point_count : kStrokePoints;
        for (int32_t p = 0; p < n; ++p) c.Put(s.list_x[p], s.list_y[p], rgb);
    }
    char name[64];
    std::snprintf(name, sizeof name, mode == 2 ? "SketchS/%dstoke.tif" : "Sketch/%dstoke.tif", index);
    MDBG_IMG(0, c.pixels, c.stride, c.height, 3 * c.stride, 4, 200, 200, name);
}

void DrawStrokeSection(const uint8_t* gray, const uint8_t* marks, int32_t width, int32_t height,
                       int32_t bytesPerLine) {
    MDBG(1, "", "", "[%s:%d] %s in \n", "AOstroke", __LINE__, __func__);
    Canvas c;
    if (width > 0 && bytesPerLine >= width && c.Make(bytesPerLine, height)) {
        static const uint8_t kMarked[3] = {255, 0, 0};
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x) {
                const int64_t at = int64_t(y) * bytesPerLine + x;
                if (marks[at]) {
                    c.Put(y, x, kMarked);
                } else {
                    const uint8_t g[3] = {gray[at], gray[at], gray[at]};
                    c.Put(y, x, g);
                }
            }
        /* The colour rows are three times the source rows apart. */
        MDBG_IMG(0, c.pixels, width, height, 3 * bytesPerLine, 4, 200, 200, "strokeSection.tif");
        c.Release();
    }
    MDBG(1, "", "", "[%s:%d] %s out\n", "AOstroke", __LINE__, __func__);
}

}  // namespace imva
