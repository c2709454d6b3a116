/* The resizes as they were before the bilinear resize ran over the threads,
 * copied whole: the reference it must match byte for byte. */
#include "primitives/ImvaResize.h"
#include "ImvaResizeReference.h"

#include "primitives/ImvaColorModes.h"
#include "core/ImvaMemory.h"

namespace imva {
namespace resize_reference {
namespace {

// Produces relies on this to limit pixel writing to the four modes that Store and RedByte can lay
// out.
bool Known(int32_t mode) {
    return mode == kImvaModeGray || mode == kImvaModeRGB || mode == kImvaModeRGBX || mode == kImvaModeXRGB;
}

/* Byte of R in a colour pixel of the mode (G and B follow). */
int RedByte(int32_t mode) { return mode == kImvaModeXRGB ? 1 : 0; }

/* A table of n 32-bit entries, or null. */
int32_t* Table(int32_t n) {
    // At least one entry is requested, so a width of 0 still asks for 4 bytes and a null result
    // can be read as a failed allocation.
    return static_cast<int32_t*>(AllocateMemory(nullptr, static_cast<uint32_t>(n > 0 ? n : 1) * 4u, 0));
}

/* The output buffer: kept when given, else allocated zero-filled. */
bool Output(uint8_t** output, int32_t width, int32_t height, int32_t bytes) {
    // A supplied buffer is neither measured nor cleared: it must already hold width * height *
    // bytes, and bytes that are not written keep their old content.
    if (*output != nullptr) return true;
    // The product is formed in 64 bits; at 4 bytes a pixel even two maximal int32_t sides stay
    // just below 2^64.
    const uint64_t size = uint64_t(width) * uint64_t(height) * uint64_t(bytes);
    // The allocator takes a 32-bit size, so larger images are refused before the cast can wrap.
    // 40000 x 40000 at 3 bytes is 4.8 billion bytes and ends as -4001.
    if (size > 0xFFFFFFFFull) return false;
    *output = static_cast<uint8_t*>(AllocateMemory(nullptr, static_cast<uint32_t>(size ? size : 1), kAllocZero));
    return *output != nullptr;
}

/* Writes one output pixel from the channel values: gray for a gray output
 * (weighted from R, G, B when the source is colour), else R, G, B at the
 * output mode's places. */
inline void Store(uint8_t* out, int32_t outMode, bool grayIn, const uint32_t* c) {
    // A gray source fills only c[0], so that value is copied without weighting. For colour outputs
    // the pad byte is left alone and keeps what the buffer held.
    if (outMode == kImvaModeGray) {
        out[0] = grayIn ? static_cast<uint8_t>(c[0]) : ImvaGrayOf(c[0], c[1], c[2]);
        return;
    }
    const int r = RedByte(outMode);
    out[r] = static_cast<uint8_t>(c[0]);
    out[r + 1] = static_cast<uint8_t>(c[1]);
    out[r + 2] = static_cast<uint8_t>(c[2]);
}

/* Whether a pair has a rule: 2 -> 2 and each colour mode to each mode. */
bool Produces(int32_t in, int32_t out) {
    // Gray to colour has no rule. Both resizes then skip the pixel loop but still return 0,
    // leaving a new output at zero and a supplied one unchanged.
    if (!Known(in) || !Known(out)) return false;
    return in != kImvaModeGray || out == kImvaModeGray;
}

}  // namespace

// Byte offsets of the source columns are worked out once into a table, so the inner loop needs no
// division. The source row is computed once per output row.
int ImvaResizeNearest(const uint8_t* source, int32_t sourceWidth, int32_t sourceHeight, int32_t sourceMode,
                      int32_t outputWidth, int32_t outputHeight, int32_t outputMode, uint8_t** output) {
    const int32_t inBytes = ImvaModeBytes(sourceMode), outBytes = ImvaModeBytes(outputMode);
    if (output == nullptr || inBytes == 0 || outBytes == 0) return -4003;
    if (sourceWidth < 0 || sourceHeight < 0 || outputWidth < 0 || outputHeight < 0) return -4003;
    int32_t* column = Table(outputWidth);
    if (column == nullptr) return -4001;
    // The slot is still null on this path, so the column table is the only block to release.
    if (!Output(output, outputWidth, outputHeight, outBytes)) {
        FreeMemoryBlock(column);
        return -4001;
    }
    // The product is taken in 64 bits before dividing. From 5100 to 1700 columns at 3 bytes, i =
    // 10 gives source column 30 and offset 90. With width 0 the loop body, and so the division,
    // never runs.
    for (int32_t i = 0; i < outputWidth; ++i)
        column[i] = static_cast<int32_t>(int64_t(i) * sourceWidth / outputWidth) * inBytes;
    if (Produces(sourceMode, outputMode) && sourceWidth > 0 && sourceHeight > 0) {
        const bool grayIn = sourceMode == kImvaModeGray;
        const int red = RedByte(sourceMode);
        const size_t inStride = size_t(sourceWidth) * inBytes;
        uint8_t* out = *output;
        for (int32_t j = 0; j < outputHeight; ++j) {
            const uint8_t* row = source + size_t(int64_t(j) * sourceHeight / outputHeight) * inStride;
            // The output pointer runs on from row to row, so output rows are packed without
            // padding.
            for (int32_t i = 0; i < outputWidth; ++i, out += outBytes) {
                const uint8_t* p = row + column[i];
                // For gray input the other two channels are set to 0 instead of read, since p[1]
                // and p[2] belong to later pixels and would lie past the end at the last one.
                const uint32_t c[3] = {grayIn ? p[0] : p[red], grayIn ? 0u : p[red + 1], grayIn ? 0u : p[red + 2]};
                Store(out, outputMode, grayIn, c);
            }
        }
    }
    FreeMemoryBlock(column);
    return 0;
}

int ImvaBilinearResize(const uint8_t* source, int32_t sourceWidth, int32_t sourceHeight, int32_t sourceMode,
                       int32_t destWidth, int32_t destHeight, int32_t destMode, uint8_t** output) {
    const int32_t inBytes = ImvaModeBytes(sourceMode), outBytes = ImvaModeBytes(destMode);
    if (output == nullptr || inBytes == 0 || outBytes == 0) return -4003;
    if (sourceWidth < 0 || sourceHeight < 0 || destWidth < 0 || destHeight < 0) return -4003;
    int32_t* left = Table(destWidth);
    int32_t* right = Table(destWidth);
    int32_t* frac = Table(destWidth);
    // The test stops at the first null table, so the output is allocated only once all three
    // tables exist and a failed table leaves a null slot null.
    if (left == nullptr || right == nullptr || frac == nullptr || !Output(output, destWidth, destHeight, outBytes)) {
        FreeMemoryBlock(left);
        FreeMemoryBlock(right);
        FreeMemoryBlock(frac);
        return -4001;
    }
    const int64_t inStride = int64_t(sourceWidth) * inBytes;
    for (int32_t j = 0; j < destWidth; ++j) {
        // Source position with 7 fraction bits. Width 2 to 4, j = 3: 3 * 2 * 128 / 4 = 192, which
        // is pixel 1 with fraction 64.
        const int64_t t = int64_t(j) * sourceWidth * 128 / destWidth;
        left[j] = static_cast<int32_t>((t >> 7) * inBytes);
        // The right neighbour of the last pixel is that pixel itself, so its value repeats at the
        // edge and no byte of the next row is read.
        right[j] = left[j] + inBytes < inStride ? left[j] + inBytes : static_cast<int32_t>(inStride - inBytes);
        frac[j] = static_cast<int32_t>(t & 127);
    }
    // An empty source makes the right offsets negative; this condition keeps them from being used.
    if (Produces(sourceMode, destMode) && sourceWidth > 0 && sourceHeight > 0) {
        const bool grayIn = sourceMode == kImvaModeGray;
        const int red = RedByte(sourceMode);
        const int channels = grayIn ? 1 : 3;
        uint8_t* out = *output;
        for (int32_t i = 0; i < destHeight; ++i) {
            // Rows use the same fixed-point rule as columns, but are computed as the loop goes and
            // need no table.
            const int64_t t = int64_t(i) * sourceHeight * 128 / destHeight;
            const int64_t y0 = t >> 7, fy = t & 127;
            const int64_t y1 = y0 + 1 < sourceHeight ? y0 + 1 : sourceHeight - 1;
            const uint8_t* up = source + y0 * inStride;
            const uint8_t* down = source + y1 * inStride;
            for (int32_t j = 0; j < destWidth; ++j, out += outBytes) {
                const uint32_t fx = static_cast<uint32_t>(frac[j]);
                uint32_t c[3] = {0, 0, 0};
                for (int k = 0; k < channels; ++k) {
                    const int b = grayIn ? 0 : red + k;
                    const uint32_t p00 = up[left[j] + b], p01 = up[right[j] + b];
                    const uint32_t p10 = down[left[j] + b], p11 = down[right[j] + b];
                    // The weights total 128 * 128 = 2^14, so the sum stays at or below 255 * 16384
                    // and the shift truncates it to a byte. With p00 = 0, p01 = 128, fx = 64 and
                    // fy = 0 the sum is 1048576, giving 64.
                    c[k] = ((p00 * (128 - fx) + p01 * fx) * (128 - uint32_t(fy)) +
                            (p10 * (128 - fx) + p11 * fx) * uint32_t(fy)) >> 14;
                }
                Store(out, destMode, grayIn, c);
            }
        }
    }
    FreeMemoryBlock(left);
    FreeMemoryBlock(right);
    FreeMemoryBlock(frac);
    return 0;
}

}  // namespace resize_reference
}  // namespace imva
