/*
 * Reshapes a 256-byte gamma table for scans through a colour filter by reading the old table
 * through a computed curve. ShapeGammaTable picks the curve cell by mode and filter and copies the
 * table; MakeSpecialGamma then builds the curve and writes the result back.
 */
#include "GammaShaping.h"

#include <cmath>
#include <cstring>

namespace ovrlld {

// Source and target must not overlap, since source is read at arbitrary positions while target is
// written; gamma must not be 0. With highlight 200 and margin, shadow and offset 0, inputs from
// 200 up become 255 and input 100 becomes 100 * 255 / 200 = 127.
void MakeSpecialGamma(const uint8_t* source, uint8_t* target, double gamma, int offset, int margin, int highlight,
                      int shadow) {
    int curve[256];
    for (int i = 0; i < 256; ++i) curve[i] = i;
    const int span = 255 - 2 * margin;
    const int s = margin + span * shadow / 255;
    const int h = margin + span * (255 - highlight) / 255;
    const int H = 255 - h;
    for (int i = 0; i < 256 && i < s; ++i) curve[i] = 0;
    for (int i = H < 0 ? 0 : H; i < 256; ++i) curve[i] = 255;
    // When shadow and highlight meet or cross, the two fills above already cover the table as a
    // hard step, and this test avoids a division by zero.
    if (s < H)
        for (int i = s < 0 ? 0 : s; i < H && i < 256; ++i) curve[i] = (i - s) * 255 / (H - s);
    if (offset != 0)
        for (int& v : curve) v = v + offset < 0 ? 0 : v + offset > 255 ? 255 : v + offset;
    /* Single-precision steps around a double-precision power, as the curve
     * has always been computed. */
    const double e = 1.0 / gamma;
    // The volatile floats force rounding to single precision at each step, so excess precision
    // cannot shift an entry by one.
    for (int& v : curve) {
        const volatile float x = float(v) / 255.0f;
        const double y = std::pow(double(x), e);
        const volatile float z = float(y * 255.0);
        v = int(uint32_t(z + 0.5f) & 0xFF);
    }
    for (int j = 0; j < 256; ++j) target[j] = source[curve[j]];
}

void ShapeGammaTable(const GammaCurves& curves, uint8_t* table, const SCANPARAMETER& request) {
    const uint8_t filter = request.ColorFilter;
    if (filter < 1 || filter > 3) return;
    const GammaCell* cell = nullptr;
    if (request.ScanMode <= 1) cell = &curves.binary[filter - 1];
    else if (request.ScanMode == 2) cell = &curves.gray[filter - 1];
    // A gamma of 0 marks a cell without a curve; the table then stays unchanged.
    if (!cell || cell->gamma == 0) return;
    uint8_t copy[256];
    std::memcpy(copy, table, sizeof copy);
    MakeSpecialGamma(copy, table, cell->gamma, cell->offset, 0, cell->highlight, 0);
}

}  // namespace ovrlld
