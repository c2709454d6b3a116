/* What fills the part of a page the scanner did not deliver: the padding
 * values in the caller's format, or the colour of a background the inquiry
 * data names. */
#include <cstring>

#include "ScanEngine.h"

namespace ovrdrv {

void EOPPadding(CScannerManagerScannerItem* item, uint8_t* buffer, uint32_t size, const uint8_t* v) {
    SCANPARAMETER_UNION ap;
    item->pScanner->GetAPScanParameter(&ap);
    const uint32_t mode = ap.v200.ScanMode;
    const uint8_t bits = ap.v200.BitsPerPixel;
    auto put16 = [](uint8_t* p, uint16_t value) { std::memcpy(p, &value, 2); };
    if (mode == 2 && bits == 16) {
        for (uint32_t i = 0; i + 2 <= size; i += 2) put16(buffer + i, v[0]);
    } else if (mode == 4 && bits == 24) {
        for (uint32_t i = 0; i + 3 <= size; i += 3) {
            buffer[i] = v[0];
            buffer[i + 1] = v[1];
            buffer[i + 2] = v[2];
        }
    } else if (mode == 4 && bits == 48) {
        for (uint32_t i = 0; i + 6 <= size; i += 6) {
            put16(buffer + i, v[0]);
            put16(buffer + i + 2, v[1]);
            put16(buffer + i + 4, v[2]);
        }
    } else {
        std::memset(buffer, v[0], size);
    }
}

void PaddingLines(uint8_t* buffer, uint32_t size, BGPADDINGTYPE type, const uint8_t* inquiry, uint32_t mode) {
    if (type > kFlatbedBackground) return;
    const uint8_t* rgb = inquiry + 103 + 3 * type;
    switch (mode & 0xFFFFFF) {
    case 2: std::memset(buffer, (rgb[0] + rgb[1] + rgb[2]) / 3, size); break;
    case 4:
        for (uint32_t i = 0; i + 3 <= size; i += 3) std::memcpy(buffer + i, rgb, 3);
        break;
    default: break;
    }
}

}  // namespace ovrdrv
