/* A synthetic 100-dpi sample image and edge map of a strip scanned in a
 * carrier sheet, drawn in the sheet's own frame (u along the pattern's top
 * line, v down the sheet, inches) and laid into the crop-deskew engine's
 * selected record set as the engine's detection would leave it. */
#ifndef CDCS_TEST_SHEET_SCENE_H
#define CDCS_TEST_SHEET_SCENE_H

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

#include "CDC/CDCCommon.h"

struct SheetScene {
    static constexpr int kRes = 100;
    int W, H;
    int lumStride, edgeStride;
    std::vector<uint8_t> lum, edge;
    double angle = 0;   /* degrees, the engine's sign */
    double xo = 0, yo = 0; /* frame origin: the pattern's top-left corner */

    SheetScene(int w, int h, uint8_t background)
        : W(w), H(h), lumStride(w + 5), edgeStride(w + 32), lum(size_t(lumStride) * h, background),
          edge(size_t(edgeStride) * h, 0) {}

    double S() const { return std::sin(-angle * 0.01745329); }
    double C() const { return std::cos(angle * 0.01745329); }
    /* Sheet frame of pixel (x, y), in inches. */
    void Frame(int x, int y, double* u, double* v) const {
        const double dx = x - xo, dy = y - yo, s = S(), c = C();
        *u = (c * dx + s * dy) / kRes;
        *v = (-s * dx + c * dy) / kRes;
    }
    /* Image point of frame point (u, v). */
    void Image(double u, double v, double* x, double* y) const {
        const double s = S(), c = C();
        *x = xo + (c * u - s * v) * kRes;
        *y = yo + (s * u + c * v) * kRes;
    }
    void Paint(const std::function<int(double u, double v)>& f) {
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                double u, v;
                Frame(x, y, &u, &v);
                const int val = f(u, v);
                if (val >= 0) lum[size_t(y) * lumStride + x] = uint8_t(val);
            }
    }
    /* Strong edge pixels along v = depth for u in [u0, u1). */
    void EdgeLine(double depth, double u0, double u1) {
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                double u, v;
                Frame(x, y, &u, &v);
                if (u >= u0 && u < u1 && std::fabs(v - depth) <= 0.01) edge[size_t(y) * edgeStride + x] = 0x80;
            }
    }
    void Mirror() {
        for (int y = 0; y < H; ++y) {
            uint8_t* l = &lum[size_t(y) * lumStride];
            uint8_t* e = &edge[size_t(y) * edgeStride];
            for (int x = 0; x < W / 2; ++x) {
                std::swap(l[x], l[W - 1 - x]);
                std::swap(e[x], e[W - 1 - x]);
            }
        }
    }
    /* Hands the scene to the engine's selected record set: the top border
     * at column topX on the pattern's top line, the side borders at the
     * image columns given. */
    void Install(int side, int topX, int topY, int leftX, int rightX) {
        imva::CDC_INFO* info = imva::cdcGetCDCInfo();
        info->nWidth = W;
        info->nHeight = H;
        info->nResolution = kRes;
        info->pSmpImageLum = lum.data();
        info->nSmpStep = lumStride;
        info->pEdgeOrigin = edge.data();
        info->nEdgeStep = edgeStride;
        info->dAngleLast[side] = angle;
        info->nCropFailed[side] = 0;
        info->nBorderPos_T_X = topX;
        info->nBorderPos_T_Y = topY;
        info->nBorderPos_L_X = leftX;
        info->nBorderPos_R_X = rightX;
    }
    int TopRowAt(int x) const { return int(std::lround(yo + std::tan(-angle * 0.01745329) * (x - xo))); }
};

#endif
