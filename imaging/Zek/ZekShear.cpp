/*
 * Straightens slanted lines by moving whole columns or rows by whole pixels, without
 * interpolation. ZekShearRegion checks the arguments and wraps a worker that sizes the output,
 * fills it, builds the shift table and copies the pixels through it. The worker's own table, used
 * when the caller passes none, is tracked under the wrapper's group, so the worker's early returns
 * need no clean-up of their own.
 */
#include "ZekLines.h"

#include <cstring>

#include "Imva/ImvaNumeric.h"
#include "Zek.h"

namespace imva {
namespace {

/* Grows a block held by a record with its own allocation mode. */
int GrowOwn(int module, zek_s_Buf* b, uint64_t bytes) {
    // Capacity is tested before the mode, so a fixed block of another mode is accepted as long as
    // it is large enough.
    if (b->iBufSize >= 0 && uint64_t(b->iBufSize) >= bytes) return Zek_SUCCESS;
    if (b->iAllocMode != kZekTracked && b->iAllocMode != kZekPlain) return Zek_PARAERROR;
    return ZekGrow(module, b, bytes);
}

int32_t Shear(int module, const zek_s_Image* source, const zek_s_Rect* region, int32_t angle,
              zek_s_ImageBuf* output, zek_s_Buf* shiftTable, uint8_t fill, uint64_t group) {
    int32_t a = angle;
    if (a >= 180000) a %= 180000;
    if (a < 0) a = a % 180000 + 180000;
    const int32_t w = region->iRight - region->iLeft + 1, h = region->iBottom - region->iTop + 1;
    if (w <= 0 || h <= 0) return Zek_PARAERROR;
    const double tan = ImvaTanDeg(a / 1000.0);
    const bool columns = a < 45000 || a >= 135000;
    // The drift over the whole rectangle, rounded, is the extra height or width. A positive drift
    // starts from base = extra and subtracts, a negative one starts from 0 and adds. With w = 100
    // at 10 degrees t is about 17.6, so base and extra are both 18.
    const double t = columns ? w * tan : h / tan;
    int32_t base, extra;
    if (t < 0) {
        base = 0, extra = int32_t(0.5 - t);
    } else {
        base = extra = int32_t(t + 0.5);
    }
    zek_s_Image& img = output->image;
    img.iWidth = columns ? w : w + extra;
    img.iHeight = columns ? h + extra : h;
    img.iBytesPerLine = img.iWidth;
    img.bBitsPerPixel = 8;
    img.wXResolution = source->wXResolution;
    img.wYResolution = source->wYResolution;
    const int32_t entries = columns ? w : h;
    zek_s_Buf own;
    ZekInitBuffer(&own, nullptr, 0, 0, group, kZekTracked);
    zek_s_Buf* table = shiftTable ? shiftTable : &own;
    if (int s = GrowOwn(module, table, uint64_t(entries) * 4)) return s;
    memset(table->cpBuf, 0, size_t(entries) * 4);
    table->iDataNumber = entries;
    const uint64_t pixels = uint64_t(img.iWidth) * uint64_t(img.iHeight);
    if (pixels > INT32_MAX) return Zek_LOWMEMORY;
    if (int s = GrowOwn(module, &output->buf, pixels)) return s;
    output->buf.iDataNumber = int32_t(pixels);
    // Taken only after the growth, which may have replaced the block.
    img.cpData = static_cast<uint8_t*>(output->buf.cpBuf);
    memset(img.cpData, fill, pixels);
    int32_t* shift = static_cast<int32_t*>(table->cpBuf);
    const size_t inStride = size_t(source->iBytesPerLine);
    const uint8_t* in = source->cpData + size_t(region->iTop) * inStride + region->iLeft;
    const size_t outStride = size_t(img.iWidth);
    if (columns) {
        // The slope becomes a non-negative integer in 1/100000 pixel per column, its direction
        // left to the sign in front of ZekStepOffset; 10 degrees gives 17632.
        const int64_t s = a == 0 ? 0 : a >= 135000 ? int64_t(-(tan * 100000)) : int64_t(tan * 100000);
        for (int32_t c = 0; c < w; ++c)
            shift[c] = a == 0 ? 0 : a >= 135000 ? base + ZekStepOffset(c, s) : base - ZekStepOffset(c, s);
        for (int32_t r = 0; r < h; ++r)
            for (int32_t c = 0; c < w; ++c) img.cpData[size_t(r + shift[c]) * outStride + c] = in[size_t(r) * inStride + c];
    } else {
        // 90000 is singled out so that vertical lines get shift 0 without relying on the tangent
        // there.
        const int64_t s = a == 90000 ? 0 : a > 90000 ? int64_t(100000 / -tan) : int64_t(100000 / tan);
        for (int32_t r = 0; r < h; ++r) {
            shift[r] = a == 90000 ? 0 : a > 90000 ? base + ZekStepOffset(r, s) : base - ZekStepOffset(r, s);
            memcpy(img.cpData + size_t(r) * outStride + shift[r], in + size_t(r) * inStride, size_t(w));
        }
    }
    return Zek_SUCCESS;
}

}  // namespace

int ZekShearRegion(int module, const zek_s_Image* source, const zek_s_Rect* region, int32_t angle,
                   zek_s_ImageBuf* output, zek_s_Buf* shiftTable, uint8_t fill) {
    if (!output || !source || !region) return Zek_PARAERROR;
    if (source->bBitsPerPixel != 8) return Zek_UNSUPPORTED;
    const uint64_t group = ZekGroupOf(&ZekShearRegion);
    return ZekFreeAndReturn(module, Shear(module, source, region, angle, output, shiftTable, fill, group), group);
}

}  // namespace imva
