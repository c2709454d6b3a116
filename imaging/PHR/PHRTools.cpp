/*
 * Builds the band masks from the page and judges traced outlines. The mask set is passed by value,
 * but its pointers lead to buffers shared by the steps, so the order matters: the background mask
 * comes first, because both the colour mask and the bridged mask are derived from it. The outline
 * check stands apart and reads just a contour's box and points.
 */
#include "PHRTools.h"

#include <cstdlib>
#include <cstring>

#include "primitives/ImvaBorderMorphology.h"
#include "core/ImvaDebug.h"
#include "core/ImvaMemory.h"

namespace imva {
namespace {

inline bool Within(int v, int centre, int below, int above) { return v >= centre - below && v <= centre + above; }

}  // namespace

int PHRMakeBackgroundMask(const uint8_t* image, int32_t width, int32_t height, uint8_t mode, PHRMaskSet m) {
    const bool gray = mode == 2, colour = !gray && (mode & (4 | 8 | 16)) != 0;
    if (gray || colour)
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x) {
                if (!PHRInBand(m, x, y)) continue;
                const size_t i = size_t(y) * width + x;
                const bool like = gray ? Within(image[i], m.BGGray, 99, 19)
                                       : Within(image[3 * i], m.BGColorR, 99, 19) &&
                                             Within(image[3 * i + 1], m.BGColorG, 99, 19) &&
                                             Within(image[3 * i + 2], m.BGColorB, 114, 19);
                // Pixels that do not match are left as they are, so the mask has to arrive
                // cleared.
                if (like) m.pBackgroundMask[i] = 255;
            }
    // Eroding before dilating removes specks too small to hold the 3 x 3 square and gives larger
    // areas their size back; the reverse order would fill gaps instead.
    ImvaErodeOutsideRect(m.pBackgroundMask, width, height, 1, 1, 255, nullptr, m.InnerTop, m.InnerBottom, m.InnerLeft,
                         m.InnerRight);
    ImvaDilateOutsideRect(m.pBackgroundMask, width, height, 1, 1, 255, nullptr, m.InnerTop, m.InnerBottom,
                          m.InnerLeft, m.InnerRight);
    return 0;
}

int PHRMakeGrayAndColorMask(uint8_t* image, int32_t width, int32_t height, uint8_t** gray, PHRMaskSet m) {
    const size_t n = size_t(width) * size_t(height);
    uint8_t* out = image;
    if (gray) {
        if (*gray == nullptr) {
            *gray = static_cast<uint8_t*>(AllocateMemory(nullptr, static_cast<uint32_t>(n ? n : 1), 0));
            if (*gray == nullptr) {
                MDBG(0x80000001, "", "", "[%s:%d] Error! Allocate memory fail.\n", "PHRTools.c", __LINE__);
                return -4001;
            }
        }
        out = *gray;
    }
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            const size_t i = size_t(y) * width + x;
            const int r = image[3 * i], g = image[3 * i + 1], b = image[3 * i + 2];
            // The weights add up to 32, so white stays 255. Writing over the image itself works
            // because pixel i is stored at byte i after its own bytes were read, and later pixels
            // are read from 3i + 3 onwards.
            out[i] = static_cast<uint8_t>((19 * g + 10 * r + 3 * b) >> 5);
            if (!PHRInBand(m, x, y)) continue;
            const int rg = std::abs(r - g), rb = std::abs(r - b), gb = std::abs(g - b);
            const bool neutral = rg + rb <= 55 && rg + gb <= 55 && rb + gb <= 55;
            m.pColorMask[i] = neutral || m.pBackgroundMask[i] == 255 ? 0 : 255;
        }
    return 0;
}

int PHRBridgeBackgroundToEdges(const uint8_t* edges, int32_t width, int32_t height, PHRMaskSet m) {
    const size_t n = size_t(width) * size_t(height);
    if (n) memcpy(m.pBridgedMask, m.pBackgroundMask, n);
    if (height < 3) return 0;
    const int dx[4] = {0, 0, -1, 1}, dy[4] = {-1, 1, 0, 0};
    for (int32_t y = 1; y <= height - 2; ++y)
        for (int32_t x = 1; x <= width - 2; ++x) {
            const size_t i = size_t(y) * width + x;
            // Tests read the original mask and growth goes to the copy, so new pixels do not grow
            // further. With an edge 4 pixels to the right of a boundary pixel, the 4 pixels up to
            // and including the edge are set; with none within 10, nothing is.
            if (m.pBackgroundMask[i] != 255) continue;
            for (int k = 0; k < 4; ++k) {
                if (m.pBackgroundMask[size_t(y + dy[k]) * width + x + dx[k]] == 255) continue;
                if (edges[i]) {
                    m.pBridgedMask[i] = 255;
                    continue;
                }
                for (int d = 1; d <= 10; ++d) {
                    const int32_t xx = x + dx[k] * d, yy = y + dy[k] * d;
                    if (xx < 0 || yy < 0 || xx > width - 1 || yy > height - 1) break;
                    if (!edges[size_t(yy) * width + xx]) continue;
                    for (int e = 0; e <= d; ++e) m.pBridgedMask[size_t(y + dy[k] * e) * width + x + dx[k] * e] = 255;
                    break;
                }
            }
        }
    return 0;
}

int PHRIsIrregularContour(const SCContour* c) {
    if (c->width > 4 * c->height || c->height > 4 * c->width) return 1;
    int64_t back = 0;
    // A straight run moves 4 pixels in four points and does not count, but the tip of a thin line,
    // where the outline doubles back, does. Of 100 points, 9 such returns pass (99000 against
    // 102400) and 10 do not.
    for (int64_t i = 4; i < c->numPoints; ++i)
        if (std::llabs(int64_t(c->points[i].x) - c->points[i - 4].x) <= 2 &&
            std::llabs(int64_t(c->points[i].y) - c->points[i - 4].y) <= 2)
            ++back;
    return back * 11000 > c->numPoints * 1024 ? 1 : 0;
}

}  // namespace imva
