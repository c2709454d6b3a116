/* Page assembly of the dewarping: both straightened pages side by side (or
 * one above the other), each rendered from its mesh patch by patch with a
 * bilinear sample in 1/128 pixel. */
#include <algorithm>
#include <cmath>

#include "BSCInternal.h"

namespace imva {
namespace {

// Joins the two straightened pages into one new image. BSCAssemblePages measures how far the pages
// are shifted against each other at the binding line, gives each a box in the output and has
// BSCRemapPageMesh fill it. That method splits a box into 16 x 16 patches, interpolates a source
// position from the patch's four mesh corners and mixes the source pixels that Weights picks
// around it. Output that no box covers stays zero.
int32_t Length(const BSCPoint& p, const BSCPoint& q) {
    const double dx = double(p.x) - q.x, dy = double(p.y) - q.y;
    return int32_t(std::sqrt(dx * dx + dy * dy));
}

// A result of 0 marks a mode without a pixel layout; BSCAssemblePages then fails before anything
// is rendered.
int32_t BytesOf(int32_t mode) {
    if (mode == 2) return 1;
    if (mode == 4) return 3;
    return (mode & 24) ? 4 : 0;
}

/* The first colour byte of a mode's pixel. */
int32_t RedOf(int32_t mode) { return mode == 16 ? 1 : 0; }

/* Weights of the two neighbours along one axis: 128 - f and f when both
 * lie inside, 128 on the one that does, none when neither does. */
int Weights(int64_t p, int32_t size, int32_t at[2], int32_t w[2]) {
    // The shift rounds down, also below zero: p = 300 gives pixel 2 and f = 44, so weights 84 and
    // 44, while p = -1 gives pixel -1, whose right neighbour 0 takes the full 128.
    const int64_t p0 = p >> 7, f = p & 127;
    int n = 0;
    const bool in0 = p0 >= 0 && p0 < size, in1 = p0 + 1 >= 0 && p0 + 1 < size;
    if (in0 && in1) {
        at[0] = int32_t(p0), w[0] = int32_t(128 - f), at[1] = int32_t(p0 + 1), w[1] = int32_t(f), n = 2;
    } else if (in1) {
        at[0] = int32_t(p0 + 1), w[0] = 128, n = 1;
    } else if (in0) {
        at[0] = int32_t(p0), w[0] = 128, n = 1;
    }
    return n;
}

}  // namespace

void BSCRemapPageMesh(const uint8_t* input, int32_t width, int32_t height, int32_t inputMode, int32_t boxWidth,
                      int32_t boxHeight, int32_t boxX, int32_t boxY, const BSCPageMesh& mesh, int32_t outWidth,
                      int32_t outHeight, int32_t outputMode, uint8_t* output) {
    const int32_t inBytes = BytesOf(inputMode), outBytes = BytesOf(outputMode);
    const bool grayIn = inputMode == 2, grayOut = outputMode == 2;
    if (grayIn && !grayOut) return; /* no rule for gray to colour */
    const int32_t inRed = RedOf(inputMode), outRed = RedOf(outputMode);
    for (int i = 1; i <= 16; ++i) {
        // Adjoining patches get their common border from the same formula, so they neither overlap
        // nor leave a gap: a height of 100 gives borders 0, 6, 12, 18, 25. A box of fewer than 16
        // rows has empty patches.
        const int32_t y0 = boxY + (((i - 1) * boxHeight) >> 4), y1 = boxY + ((i * boxHeight) >> 4);
        // Dividing by the index of the last row puts the patch's first and last rows on its
        // corners; the minimum of 1 keeps a one-row patch from dividing by zero.
        const int32_t ph1 = std::max(y1 - y0 - 1, 1);
        for (int j = 1; j <= 16; ++j) {
            const int32_t x0 = boxX + (((j - 1) * boxWidth) >> 4), x1 = boxX + ((j * boxWidth) >> 4);
            const int32_t pw1 = std::max(x1 - x0 - 1, 1);
            const BSCPoint tl = mesh.p[i - 1][j - 1], bl = mesh.p[i][j - 1];
            const BSCPoint tr = mesh.p[i - 1][j], br = mesh.p[i][j];
            for (int32_t y = y0; y < y1; ++y) {
                if (y < 0 || y >= outHeight) continue;
                const int32_t t = y - y0;
                const double lx = (double(ph1 - t) * tl.x + double(t) * bl.x) / ph1;
                const double ly = (double(ph1 - t) * tl.y + double(t) * bl.y) / ph1;
                const double rx = (double(ph1 - t) * tr.x + double(t) * br.x) / ph1;
                const double ry = (double(ph1 - t) * tr.y + double(t) * br.y) / ph1;
                for (int32_t x = x0; x < x1; ++x) {
                    if (x < 0 || x >= outWidth) continue;
                    const int32_t s = x - x0;
                    // With lx = 10, rx = 20, pw1 = 4 and s = 1 this is 50 * 128 / 4 = 1600, which
                    // is pixel 12.5.
                    const int64_t px = int64_t((double(pw1 - s) * lx + double(s) * rx) * 128 / pw1);
                    const int64_t py = int64_t((double(pw1 - s) * ly + double(s) * ry) * 128 / pw1);
                    int32_t ax[2], wx[2], ay[2], wy[2];
                    const int nx = Weights(px, width, ax, wx), ny = Weights(py, height, ay, wy);
                    int32_t v[3] = {0, 0, 0};
                    const int channels = grayIn ? 1 : 3;
                    for (int ch = 0; ch < channels; ++ch) {
                        int64_t sum = 0;
                        for (int a = 0; a < ny; ++a)
                            for (int b = 0; b < nx; ++b)
                                sum += int64_t(input[(int64_t(ay[a]) * width + ax[b]) * inBytes + inRed + ch]) *
                                       wx[b] * wy[a];
                        // The weights of both axes multiply to 128 * 128 = 2^14, so the shift
                        // restores the byte range. With no neighbour inside the source the sum is
                        // 0 and the pixel comes out black.
                        v[ch] = int32_t(sum >> 14);
                    }
                    uint8_t* o = output + (int64_t(y) * outWidth + x) * outBytes;
                    // The gray weights add up to 32, so white stays 255 after the shift by 5. The
                    // pad byte of a four-byte mode is not written and keeps what the buffer held.
                    if (grayOut)
                        o[0] = uint8_t(grayIn ? v[0] : (10 * v[0] + 19 * v[1] + 3 * v[2]) >> 5);
                    else
                        o[outRed] = uint8_t(v[0]), o[outRed + 1] = uint8_t(v[1]), o[outRed + 2] = uint8_t(v[2]);
                }
            }
        }
    }
}

int BSCAssemblePages(const uint8_t* input, int32_t width, int32_t height, int32_t inputMode, uint8_t vertical,
                     const BSCPageMesh meshes[2], const int32_t pageWidth[2], const int32_t pageLength[2],
                     int32_t outputMode, uint8_t** dest, int32_t* outWidth, int32_t* outHeight) {
    const BSCPageMesh& m0 = meshes[0];
    const BSCPageMesh& m1 = meshes[1];
    /* M(i, k) is p[k][i]. */
    BSCPoint v;
    // The gap runs from page 0's corner at the binding line to the facing corner of page 1, taken
    // at the longer of page 0's two end edges.
    if (vertical) {
        v = Length(m0.p[0][0], m0.p[0][16]) > Length(m0.p[16][0], m0.p[16][16])
                ? BSCPoint{m1.p[0][0].x - m0.p[0][16].x, m1.p[0][0].y - m0.p[0][16].y}
                : BSCPoint{m1.p[16][0].x - m0.p[16][16].x, m1.p[16][0].y - m0.p[16][16].y};
    } else {
        v = Length(m0.p[0][0], m0.p[16][0]) > Length(m0.p[0][16], m0.p[16][16])
                ? BSCPoint{m1.p[0][0].x - m0.p[16][0].x, m1.p[0][0].y - m0.p[16][0].y}
                : BSCPoint{m1.p[0][16].x - m0.p[16][16].x, m1.p[0][16].y - m0.p[16][16].y};
    }
    int32_t offset = Length({0, 0}, v);
    if ((vertical ? v.y : v.x) < 0) offset = -offset;
    /* A page that came out empty is left out. Stacked pages run along the
     * binding line across the output, so their boxes are L wide and W high. */
    int32_t bw[2], bh[2];
    for (int p = 0; p < 2; ++p) {
        const bool empty = pageWidth[p] <= 0 || pageLength[p] <= 0;
        bw[p] = empty ? 0 : (vertical ? pageWidth[p] : pageLength[p]);
        bh[p] = empty ? 0 : (vertical ? pageLength[p] : pageWidth[p]);
    }
    int32_t bx[2], by[2];
    int64_t ow, oh;
    if (vertical) {
        bx[0] = 0, bx[1] = bw[0];
        ow = int64_t(bw[0]) + bw[1];
        // The page that lies further back is moved on, so that no box starts below 0: offset -5
        // with heights 100 and 110 starts page 0 at 5 and gives a total of max(105, 110) = 110.
        if (offset < 0) {
            by[0] = -offset, by[1] = 0;
            oh = std::max<int64_t>(int64_t(bh[0]) - offset, bh[1]);
        } else {
            by[0] = 0, by[1] = offset;
            oh = std::max<int64_t>(bh[0], int64_t(offset) + bh[1]);
        }
    } else {
        by[0] = 0, by[1] = bh[0];
        oh = int64_t(bh[0]) + bh[1];
        if (offset < 0) {
            bx[0] = -offset, bx[1] = 0;
            ow = std::max<int64_t>(int64_t(bw[0]) - offset, bw[1]);
        } else {
            bx[0] = 0, bx[1] = offset;
            ow = std::max<int64_t>(bw[0], int64_t(offset) + bw[1]);
        }
    }
    *dest = nullptr;
    // With both pages empty there is nothing to render; the upper bounds guard the narrowing to 32
    // bits below.
    if (ow <= 0 || oh <= 0 || ow > 0x7fffffff || oh > 0x7fffffff) return -4002;
    *outWidth = int32_t(ow);
    *outHeight = int32_t(oh);
    const int32_t bytes = BytesOf(outputMode);
    uint8_t* out = bytes ? static_cast<uint8_t*>(BSCAllocate(ow * oh * bytes, true)) : nullptr;
    if (out == nullptr) {
        BSC_LOG(1, "Error! Allocate memory fail.");
        return -4001;
    }
    *dest = out;
    for (int p = 0; p < 2; ++p)
        if (bw[p] > 0 && bh[p] > 0)
            BSCRemapPageMesh(input, width, height, inputMode, bw[p], bh[p], bx[p], by[p], meshes[p], int32_t(ow),
                             int32_t(oh), outputMode, out);
    return 0;
}

}  // namespace imva
