/* Steps of the photo decoder that callers can use on plain values: the
 * colour conversion, the 64-bit product and division helpers, and the line
 * operations of the shape-adaptive transform, over the library's build of
 * the decoder. */
#include <cstring>

#include "ColourWriter.h"
#include "Exports.h"
#include "FqxRarod.h"
#include "ShapeWavelet.h"

extern "C" {

FQX_EXPORT void WltYCbCrToRgb(unsigned char y, unsigned char cb, unsigned char cr, unsigned char* r,
                              unsigned char* g, unsigned char* b) {
    welkor::yuv2rgb(y, cb, cr, *r, *g, *b);
}

FQX_EXPORT void WltYCbCrRowToRgb(unsigned char* rgb, int n, const unsigned char* y, const unsigned char* cb,
                                 const unsigned char* cr) {
    for (int i = 0; i < n; ++i) welkor::yuv2rgb(y[i], cb[i], cr[i], rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2]);
}

FQX_EXPORT void split(uint32_t value, uint32_t* high, uint32_t* low) {
    *high = value >> 16;
    *low = value & 0xFFFF;
}

/* The exact product of two 32-bit numbers from their 16-bit halves. */
FQX_EXPORT void multiply(uint32_t a, uint32_t b, uint32_t* high, uint32_t* low) {
    uint32_t aH, aL, bH, bL;
    split(a, &aH, &aL);
    split(b, &bH, &bL);
    const uint32_t t1 = aH * bL, t2 = bH * aL, t3 = aL * bL;
    const uint32_t mid = (t2 & 0xFFFF) + (t1 & 0xFFFF) + (t3 >> 16);
    *high = aH * bH + (t1 >> 16) + (t2 >> 16) + (mid >> 16);
    *low = (mid << 16) | (t3 & 0xFFFF);
}

FQX_EXPORT void FillMemo(unsigned char* buffer, int value, int n) {
    if (n > 0) std::memset(buffer, value, static_cast<size_t>(n));
}

FQX_EXPORT int WltNoOpCallback(void*, void*, void*, void*) { return 0; }
FQX_EXPORT void deleteStrStream(void*) {}

FQX_EXPORT void WltSplitMaskLine(const int64_t* in, int64_t* out, int n, int direction) {
    welkor::SADWT1dOddSymInt_Mask(in, out, n, direction);
}

FQX_EXPORT int WltSynthesizeLine(const int64_t* coefficients, const int64_t* mask, int64_t* samples,
                                 int64_t* maskOut, int n, int direction) {
    welkor::iSADWT1dOddSymInt(coefficients, mask, samples, maskOut, n, direction);
    return 0;
}

FQX_EXPORT int WltSynthesizeSegment(int64_t* out, const int64_t* low, const int64_t* high, int phase, int length) {
    welkor::SynthesizeSegmentOddSymInt(out, low, high, phase, length);
    return 0;
}

}  // extern "C"
