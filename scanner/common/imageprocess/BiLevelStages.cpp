/* Gray to one bit per pixel (1 black, most significant bit first, bits
 * running on from line to line): fixed threshold, ordered halftone and
 * error diffusion. */
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "StageFunctions.h"

namespace ovrshared {
namespace stages {

namespace {

struct HalftoneState : StagePrivate {
    uint64_t line = 0;
    uint8_t matrix[64];
};

struct DiffusionState : StagePrivate {
    uint64_t line = 0;
    std::vector<int16_t> errors;  // two rows of Pixel + 1 entries, Pixel entries apart
};

inline void Black(uint8_t* out, uint32_t i) { out[i / 8] |= uint8_t(0x80 >> (i % 8)); }

}  // namespace

void InitG8ToLineart(CImageProcess_StageInformation&) {}
void ResetG8ToLineart(CImageProcess_StageInformation&) {}
void DoG8ToLineart(CImageProcess_StageInformation& s) {
    const auto& r = s.Parameter<CImageProcess_Parameter_G8ToLineart>();
    const uint32_t bytes = s.dwInputSize / 8;
    if (!Output(s, bytes)) return;
    const uint8_t* in = s.pInput;
    for (uint32_t o = 0; o < bytes; ++o, in += 8) {
        uint8_t v = 0;
        for (int b = 0; b < 8; ++b) v = uint8_t(v << 1 | (in[b] > r.bThreshold ? 0 : 1));
        s.pOutput[o] = v;
    }
}

void InitG8ToHalftone(CImageProcess_StageInformation& s) {
    const auto& r = s.Parameter<CImageProcess_Parameter_G8ToHalftone>();
    auto* h = new (std::nothrow) HalftoneState();
    if (!h) return s.Fail(kStatusMemory, kLongMemory);
    if (r.blCustomHalftoneTable) std::memcpy(h->matrix, r.bCustomTable, 64);
    else std::memcpy(h->matrix, CImageProcess_HalftoneTable[r.bTableIndex < 16 ? r.bTableIndex : 0], 64);
    s.pPrivateData.reset(h);
}
void ResetG8ToHalftone(CImageProcess_StageInformation& s) { s.Private<HalftoneState>().line = 0; }
void DoG8ToHalftone(CImageProcess_StageInformation& s) {
    const uint32_t pixel = s.Parameter<CImageProcess_Parameter_G8ToHalftone>().Pixel;
    HalftoneState& h = s.Private<HalftoneState>();
    const uint32_t bytes = s.dwInputSize / 8;
    if (!Output(s, bytes)) return;
    std::memset(s.pOutput, 0, bytes);
    const uint32_t n = bytes * 8;
    for (uint32_t i = 0; i < n; ++i) {
        const uint64_t line = h.line + (pixel ? i / pixel : 0);
        if (s.pInput[i] <= h.matrix[(line % 8) * 8 + i % 8]) Black(s.pOutput, i);
    }
    h.line += pixel ? s.dwInputSize / pixel : 0;
}

void InitG8ToErrorDiffusion(CImageProcess_StageInformation& s) {
    const uint32_t pixel = s.Parameter<CImageProcess_Parameter_Pixel>().Pixel;
    auto* d = new (std::nothrow) DiffusionState();
    if (!d) return s.Fail(kStatusMemory, kLongMemory);
    s.pPrivateData.reset(d);
    try {
        d->errors.resize(size_t(2) * pixel + 45);
    } catch (const std::bad_alloc&) {
        s.Fail(kStatusMemory, kLongMemory);
    }
}
void ResetG8ToErrorDiffusion(CImageProcess_StageInformation& s) { s.Private<DiffusionState>().line = 0; }
void DoG8ToErrorDiffusion(CImageProcess_StageInformation& s) {
    const uint32_t w = s.Parameter<CImageProcess_Parameter_Pixel>().Pixel;
    DiffusionState& d = s.Private<DiffusionState>();
    const uint32_t bytes = s.dwInputSize / 8;
    if (!Output(s, bytes)) return;
    std::memset(s.pOutput, 0, bytes);
    if (!w) return;
    const uint32_t lines = s.dwInputSize / w;
    if (d.line == 0) std::fill(d.errors.begin(), d.errors.end(), int16_t(-1));
    const uint8_t* in = s.pInput;
    auto dark = [&](uint32_t x, uint32_t y) { return int32_t(255 - in[size_t(y) * w + x]); };
    for (uint32_t y = 0; y < lines; ++y) {
        const bool odd = (d.line + y) & 1;
        int16_t* current = d.errors.data() + (odd ? w : 0);
        const int16_t* previous = d.errors.data() + (odd ? 0 : w);
        const uint32_t below = y + 1 < lines ? y + 1 : y;
        for (uint32_t x = 0; x < w; ++x) {
            const bool lastPixel = x + 1 == w;
            const int32_t dd = dark(x, y), b = dark(x, below);
            const int32_t r = lastPixel ? dd : dark(x + 1, y);
            const int32_t br = lastPixel ? b : dark(x + 1, below);
            const uint16_t contrast = uint16_t(std::abs(dd - r) + std::abs(br - b) + std::abs(dd - b) + std::abs(br - r));
            int32_t e = 0;
            if (contrast < 71) {
                const int32_t upLeft = previous[x];
                const int32_t up = lastPixel ? upLeft : previous[x + 1];
                const int32_t upRight = lastPixel ? upLeft : previous[x + 2];
                e = (5 * up + upLeft + 3 * upRight + 7 * current[x]) / 16;
            }
            const int16_t v = int16_t(dd + e);
            int16_t error;
            bool black;
            if (v >= 256) {
                black = true;
                error = 0;
            } else if (v < 0) {
                black = false;
                error = 0;
            } else if (v >= 128) {
                black = true;
                error = int16_t(v - 255);
            } else {
                black = false;
                error = v;
            }
            current[x + 1] = error;
            const size_t bit = size_t(y) * w + x;
            if (black && bit < size_t(bytes) * 8) Black(s.pOutput, uint32_t(bit));
        }
    }
    d.line += lines;
}

}  // namespace stages
}  // namespace ovrshared
