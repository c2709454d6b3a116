#include "ImvaBorderMorphology.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/ImvaHot.h"
#include "core/ImvaMemory.h"

namespace imva {
namespace {

/* Planes of fewer pixels are worked on one thread: there a thread team
 * costs more than it saves, the more so on a busy machine, where each team
 * waits for its slowest thread. */
constexpr int64_t kThreadedPixels = 1 << 20;

struct Plane {
    const uint8_t* src; /* the image as it was on entry */
    uint8_t* dst;
    int32_t width, height, rx, ry;
    uint8_t bits;
    bool dilate;
};

/* Applies the window of centre pixel (x, y) when it calls for a change. */
inline void Visit(const Plane& p, int32_t x, int32_t y) {
    const bool set = (p.src[size_t(y) * p.width + x] & p.bits) != 0;
    if (set != p.dilate) return;
    const int32_t x0 = std::max(0, x - p.rx), x1 = std::min(p.width - 1, x + p.rx);
    const int32_t y0 = std::max(0, y - p.ry), y1 = std::min(p.height - 1, y + p.ry);
    for (int32_t yy = y0; yy <= y1; ++yy) {
        uint8_t* row = p.dst + size_t(yy) * p.width;
        if (p.dilate)
            for (int32_t xx = x0; xx <= x1; ++xx) row[xx] |= p.bits;
        else
            for (int32_t xx = x0; xx <= x1; ++xx) row[xx] &= static_cast<uint8_t>(~p.bits);
    }
}

/* Visits the rectangle of centre pixels [x0, x1) x [y0, y1). */
void VisitBlock(const Plane& p, int32_t x0, int32_t x1, int32_t y0, int32_t y1) {
    for (int32_t y = y0; y < y1; ++y)
        for (int32_t x = x0; x < x1; ++x) Visit(p, x, y);
}

/* Sets up source and destination: with no output a scratch copy is the
 * source and the image the destination; with one the output (allocated when
 * empty) starts as a copy of the image, which is the source. */
int Prepare(uint8_t* image, size_t bytes, uint8_t** output, const uint8_t** src, uint8_t** dst, uint8_t** scratch) {
    *scratch = nullptr;
    if (output == nullptr || *output == image) {
        *scratch = static_cast<uint8_t*>(AllocateMemory(nullptr, static_cast<uint32_t>(bytes ? bytes : 1), 0));
        if (*scratch == nullptr) return -4001;
        if (bytes) memcpy(*scratch, image, bytes);
        *src = *scratch;
        *dst = image;
        return 0;
    }
    if (*output == nullptr) {
        *output = static_cast<uint8_t*>(AllocateMemory(nullptr, static_cast<uint32_t>(bytes ? bytes : 1), 0));
        if (*output == nullptr) return -4001;
    }
    if (bytes) memcpy(*output, image, bytes);
    *src = image;
    *dst = *output;
    return 0;
}

bool BadSize(int32_t width, int32_t height) {
    return width < 0 || height < 0 || uint64_t(width) * uint64_t(height) > 0xFFFFFFFFull;
}

int OutsideRect(uint8_t* mask, int32_t width, int32_t height, int32_t rx, int32_t ry, uint8_t value,
                uint8_t** output, int32_t top, int32_t bottom, int32_t left, int32_t right, bool dilate) {
    if (BadSize(width, height)) return -4003;
    const uint8_t* src;
    uint8_t* dst;
    uint8_t* scratch;
    if (int s = Prepare(mask, size_t(width) * height, output, &src, &dst, &scratch)) return s;
    const Plane p{src, dst, width, height, std::max(rx, 0), std::max(ry, 0), value, dilate};
    /* The band is clamped to the image, so an image smaller than the
     * rectangle's margins is never read or written past its edges. */
    const int32_t l = std::clamp(left, 0, width);
    const int32_t r = std::clamp(right + 1, l, width);
    const int32_t t = std::clamp(top, 0, height);
    const int32_t b = std::clamp(bottom + 1, t, height);
    VisitBlock(p, 0, l, 0, height);
    VisitBlock(p, r, width, 0, height);
    VisitBlock(p, l, r, 0, t);
    VisitBlock(p, l, r, b, height);
    FreeMemoryBlock(scratch);
    return 0;
}

/* The windows of every centre pixel over the whole plane, read the other
 * way round: a centre is marked when any masked bit is set, and a pixel
 * takes all the masked bits when some centre of the window around it
 * (clamped to the plane) is marked (dilation), or loses them when some is
 * not (erosion), as the centres' windows written over it give. Taken along
 * the rows, then down the columns, a band of rows per thread. */
/* One row's "across" marks: 1 where some centre of the row's window of
 * half width rx calls for the change. */
IMVA_HOT void AcrossRow(const uint8_t* in, uint8_t* centre, uint8_t* out, int32_t width, int32_t rx, uint8_t mask,
                        uint8_t marked) {
    for (int32_t x = 0; x < width; ++x) centre[x] = uint8_t(((in[x] & mask) != 0) == marked);
    for (int32_t x = 0; x < width; ++x) out[x] = centre[x];
    /* each side of the window on its own, so that both loops run on vector lanes */
    for (int32_t d = 1; d <= rx && d < width; ++d) {
        for (int32_t x = 0; x + d < width; ++x) out[x] |= centre[x + d];
        for (int32_t x = d; x < width; ++x) out[x] |= centre[x - d];
    }
}

/* One output row: the marks of rows y0 .. y1 joined, then the mask bit set
 * (dilate) or cleared (erode) where any is. */
IMVA_HOT void WindowRow(const uint8_t* across, int32_t y0, int32_t y1, const uint8_t* in, uint8_t* window,
                        uint8_t* out, int32_t width, uint8_t mask, bool dilate) {
    std::fill(window, window + width + 1, uint8_t{0});
    for (int32_t t = y0; t <= y1; ++t) {
        const uint8_t* a = across + size_t(t) * width;
        for (int32_t x = 0; x < width; ++x) window[x] |= a[x];
    }
    const uint8_t keep = static_cast<uint8_t>(~mask);
    if (dilate)
        for (int32_t x = 0; x < width; ++x) out[x] = uint8_t(in[x] | (window[x] ? mask : 0));
    else
        for (int32_t x = 0; x < width; ++x) out[x] = uint8_t(in[x] & (window[x] ? keep : 0xFF));
}

int BitPlane(uint8_t* image, int32_t width, int32_t height, int32_t rx, int32_t ry, uint8_t mask, uint8_t** output,
             bool dilate) {
    if (BadSize(width, height)) return -4003;
    const uint8_t* src;
    uint8_t* dst;
    uint8_t* scratch;
    if (int s = Prepare(image, size_t(width) * height, output, &src, &dst, &scratch)) return s;
    rx = std::max(rx, 0), ry = std::max(ry, 0);
    const size_t pixels = size_t(width) * height;
    uint8_t* across = static_cast<uint8_t*>(AllocateMemory(nullptr, static_cast<uint32_t>(pixels ? pixels : 1), 0));
    if (across == nullptr) {
        FreeMemoryBlock(scratch);
        return -4001;
    }
    const uint8_t marked = dilate ? 1 : 0;
#pragma omp parallel if (int64_t(pixels) >= kThreadedPixels)
    {
        std::vector<uint8_t> centre(size_t(width) + 1), window(size_t(width) + 1);
#pragma omp for schedule(dynamic, 8)
        for (int32_t y = 0; y < height; ++y)
            AcrossRow(src + size_t(y) * width, centre.data(), across + size_t(y) * width, width, rx, mask, marked);
#pragma omp for schedule(dynamic, 8)
        for (int32_t y = 0; y < height; ++y)
            WindowRow(across, std::max(0, y - ry), std::min(height - 1, y + ry), src + size_t(y) * width,
                      window.data(), dst + size_t(y) * width, width, mask, dilate);
    }
    FreeMemoryBlock(across);
    FreeMemoryBlock(scratch);
    return 0;
}

}  // namespace

int ImvaDilateOutsideRect(uint8_t* mask, int32_t width, int32_t height, int32_t rx, int32_t ry, uint8_t value,
                          uint8_t** output, int32_t top, int32_t bottom, int32_t left, int32_t right) {
    return OutsideRect(mask, width, height, rx, ry, value, output, top, bottom, left, right, true);
}

int ImvaErodeOutsideRect(uint8_t* mask, int32_t width, int32_t height, int32_t rx, int32_t ry, uint8_t value,
                         uint8_t** output, int32_t top, int32_t bottom, int32_t left, int32_t right) {
    return OutsideRect(mask, width, height, rx, ry, value, output, top, bottom, left, right, false);
}

int ImvaDilateBitPlane(uint8_t* image, int32_t width, int32_t height, int32_t rx, int32_t ry, uint8_t mask,
                       uint8_t** output) {
    return BitPlane(image, width, height, rx, ry, mask, output, true);
}

int ImvaErodeBitPlane(uint8_t* image, int32_t width, int32_t height, int32_t rx, int32_t ry, uint8_t mask,
                      uint8_t** output) {
    return BitPlane(image, width, height, rx, ry, mask, output, false);
}

}  // namespace imva
