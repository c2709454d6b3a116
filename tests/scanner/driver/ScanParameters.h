/* The scan parameter of the scan tests, shared by the in-process tests and
 * the USB client, and the end codes of a page's status list. */
#ifndef OVRDRV_TESTS_SCANPARAMETERS_H
#define OVRDRV_TESTS_SCANPARAMETERS_H

#include <cstdint>

#include "OvrDrv.h"

namespace ovrdrv_test {

constexpr int64_t kEop = -2022, kEof = -2038, kEos = -2045;

/* A small page: 1 inch wide and lines long, at a resolution the model keeps
 * (200 dpi). */
inline SCANPARAMETER_VER200 ScanParameter(uint32_t mode, uint8_t bits, uint16_t method, uint32_t lines = 300,
                                          uint16_t dpi = 200) {
    SCANPARAMETER_VER200 p = {};
    p.Version = 200;
    p.Size = sizeof p;
    p.BaseRes = 300;
    p.Width = 300;
    p.Length = lines == 0xFFFFFFFFu ? 0xFFFFFFFFu : lines * 300u / dpi;
    p.XRes = p.YRes = dpi;
    p.PixelNum = dpi;
    p.LineNum = lines;
    p.BytesPerLine = p.PixelNum * bits / 8;
    p.ScanMode = mode;
    p.BitsPerPixel = bits;
    p.ScanMethod = method;
    return p;
}

}  // namespace ovrdrv_test

#endif
