/* Colour masks and their reshaping: a mask of colourful or channel-dominant
 * pixels of an RGB image, dilation and erosion of the mask bits with the
 * image border replicated, and the removal of mask runs that touch the
 * image's edges. The ID-card check chains them to find its card patterns. */
#include <cstdlib>
#include <cstring>

#include "CDCCommon.h"
#include "CDCEdgeProcessing.h"

namespace imva {
namespace {

constexpr const char* kSrc = "CDCEdgeProcessing.c";

int Done(int r) {
    IMVA_LOG(kCdcL5, kSrc, "MSGOut: %d\n", r);
    return r;
}

bool BadMaps(const uint8_t* src, const uint8_t* dst, int width, int height, int srcStep, int dstStep) {
    return !src || !dst || width < 1 || height < 1 || srcStep < 1 || dstStep < 1;
}

void CopyRows(const uint8_t* src, uint8_t* dst, int width, int height, int srcStep, int dstStep) {
    if (src == dst) return;
    for (int y = 0; y < height; ++y) memmove(dst + size_t(y) * dstStep, src + size_t(y) * srcStep, size_t(width));
}

/* One dilation (grow) or erosion pass from src into dst; src may be dst. */
int MorphPass(bool grow, const uint8_t* src, uint8_t* dst, int width, int height, int srcStep, int dstStep,
              uint8_t mask) {
    const size_t line = size_t(srcStep) + 2;
    auto* buf = static_cast<uint8_t*>(cdcAllocateMemoryInternal(nullptr, 3 * line));
    if (!buf) {
        IMVA_LOG(kCdcL1, kSrc, "Error!! Memory allocation failed.\n");
        return kCdcNoMemory;
    }
    /* Row copies with the first and last pixel repeated on each side. */
    auto load = [&](uint8_t* to, int y) {
        const uint8_t* row = src + size_t(y) * srcStep;
        memcpy(to + 1, row, size_t(width));
        to[0] = row[0];
        to[width + 1] = row[width - 1];
    };
    uint8_t* up = buf;
    uint8_t* mid = buf + line;
    uint8_t* down = buf + 2 * line;
    load(mid, 0);
    memcpy(up, mid, line);
    for (int y = 0; y < height; ++y) {
        if (y + 1 < height)
            load(down, y + 1);
        else
            memcpy(down, mid, line);
        uint8_t* out = dst + size_t(y) * dstStep;
        for (int x = 0; x < width; ++x) {
            const int c = x + 1;
            const uint8_t n[8] = {up[c - 1],   up[c],   up[c + 1],   mid[c - 1],
                                  mid[c + 1], down[c - 1], down[c], down[c + 1]};
            if (grow) {
                if (mid[c] & mask) continue;
                for (uint8_t v : n)
                    if (v & mask) {
                        out[x] = uint8_t(mid[c] | mask);
                        break;
                    }
            } else {
                if (!(mid[c] & mask)) continue;
                uint8_t all = mask;
                for (uint8_t v : n) all &= v;
                if (!all) out[x] = uint8_t(mid[c] & ~mask);
            }
        }
        uint8_t* t = up;
        up = mid, mid = down, down = t;
    }
    FreeMemoryInternal(buf);
    return kCdcOk;
}

int Morph(bool grow, const uint8_t* src, uint8_t* dst, int width, int height, int srcStep, int dstStep, uint8_t mask,
          int passes) {
    IMVA_LOG(kCdcL5, kSrc, "In\n");
    if (BadMaps(src, dst, width, height, srcStep, dstStep)) {
        IMVA_LOG(kCdcL1, kSrc, "Error!! Wrong parameters.\n");
        return Done(kCdcWrongParams);
    }
    CopyRows(src, dst, width, height, srcStep, dstStep);
    if (passes < 1) return Done(kCdcOk);
    const int r = MorphPass(grow, dst, dst, width, height, dstStep, dstStep, mask);
    if (passes == 1) return Done(r);
    Done(r);
    /* The further passes work in place, each as a call of its own. */
    return Morph(grow, dst, dst, width, height, dstStep, dstStep, mask, passes - 1);
}

}  // namespace

int cdcGetRGBChEdges(const uint8_t* image, uint8_t* map, int bytesPerPixel, int width, int height, int imageStep,
                     int mapStep, int mode, uint8_t mark, int threshold, uint8_t low, uint8_t high) {
    IMVA_LOG(kCdcL5, kSrc, "In\n");
    if (bytesPerPixel != 3 && bytesPerPixel != 4) {
        IMVA_LOG(kCdcL1, kSrc, "Warnign!! Only support RGB/RGBA images.\n");
        return Done(kCdcOk);
    }
    if (!image || !map || width < 1 || height < 1 || imageStep < 1 || mapStep < 1 || mode < 0 || mode > 3 ||
        low > high) {
        IMVA_LOG(kCdcL1, kSrc, "Error!! Wrong parameters.\n");
        return Done(kCdcWrongParams);
    }
    for (int y = 0; y < height; ++y) {
        const uint8_t* p = image + size_t(y) * imageStep;
        uint8_t* m = map + size_t(y) * mapStep;
        for (int x = 0; x < width; ++x, p += bytesPerPixel) {
            const int c0 = p[0], c1 = p[1], c2 = p[2];
            bool marked;
            if (mode == 0) {
                marked = std::abs(c0 - c1) + std::abs(c1 - c2) + std::abs(c2 - c0) >= threshold || c0 < low ||
                         c1 < low || c2 < low || c0 >= high || c1 >= high || c2 >= high;
            } else {
                const int main = p[mode - 1], a = p[mode % 3], b = p[(mode + 1) % 3];
                marked = main >= a && main >= b && (main - a) + (main - b) >= threshold;
            }
            if (marked) m[x] = uint8_t(m[x] | mark);
        }
    }
    return Done(kCdcOk);
}

int cdcDilateMask(const uint8_t* src, uint8_t* dst, int width, int height, int srcStep, int dstStep, uint8_t mask,
                  int passes) {
    return Morph(true, src, dst, width, height, srcStep, dstStep, mask, passes);
}

int cdcErodeMask(const uint8_t* src, uint8_t* dst, int width, int height, int srcStep, int dstStep, uint8_t mask,
                 int passes) {
    return Morph(false, src, dst, width, height, srcStep, dstStep, mask, passes);
}

int cdcRemoveImageBorder(const uint8_t* src, uint8_t* dst, int width, int height, int srcStep, int dstStep,
                         uint8_t mask, uint8_t replacement) {
    IMVA_LOG(kCdcL5, kSrc, "In\n");
    if (BadMaps(src, dst, width, height, srcStep, dstStep)) {
        IMVA_LOG(kCdcL1, kSrc, "Error!! Wrong parameters.\n");
        return Done(kCdcWrongParams);
    }
    CopyRows(src, dst, width, height, srcStep, dstStep);
    /* Tested on the source, which is the destination itself when in place. */
    const uint8_t* s = src == dst ? dst : src;
    const int ss = src == dst ? dstStep : srcStep;
    auto at = [&](int x, int y) { return s[size_t(y) * ss + x]; };
    auto put = [&](int x, int y) { dst[size_t(y) * dstStep + x] = replacement; };
    for (int x = 0; x < width; ++x) {
        for (int y = 0; y < height && (at(x, y) & mask); ++y) put(x, y);
        for (int y = height - 1; y >= 0 && (at(x, y) & mask); --y) put(x, y);
    }
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width && (at(x, y) & mask); ++x) put(x, y);
        for (int x = width - 1; x >= 0 && (at(x, y) & mask); --x) put(x, y);
    }
    return Done(kCdcOk);
}

}  // namespace imva
