/*
 * Converts packed pixels between the 1-, 3- and 4-byte modes, in place or into a separate buffer.
 * Each public function hands its channel mapping to one of two loops: Forward walks first to last
 * for narrowing and reordering, Widen last to first for growing 3 bytes to 4. Both take their
 * destination from Target, whose null becomes -4001 before a pixel is written. The walking
 * directions keep an in-place run from overwriting pixels it has still to read.
 */
#include "ImvaColorModes.h"

#include "core/ImvaMemory.h"

namespace imva {
namespace {

/* The write target: the slot's buffer (allocated when empty), or the image
 * itself. Null when the allocation fails. */
uint8_t* Target(uint8_t* image, uint64_t bytes, uint8_t** output, bool zero) {
    if (output == nullptr) return image;
    if (*output == nullptr) {
        // The size is passed on as 32 bits, so a larger request is refused rather than cut short:
        // 40000 x 40000 pixels at 4 bytes need 6400000000. A size of 0 asks for 1 byte instead.
        if (bytes > 0xFFFFFFFFull) return nullptr;
        *output = static_cast<uint8_t*>(
            AllocateMemory(nullptr, static_cast<uint32_t>(bytes ? bytes : 1), zero ? kAllocZero : 0));
    }
    return *output;
}

// A negative side must give 0 here, since its conversion to uint64_t would yield a huge count.
uint64_t Pixels(int32_t width, int32_t height) {
    return (width > 0 && height > 0) ? uint64_t(width) * uint64_t(height) : 0;
}

/* Narrowing or reordering from a pixel of `in` bytes to one of `out` bytes;
 * pick(src, dst) writes one pixel. */
template <typename Pick>
int Forward(uint8_t* image, int32_t width, int32_t height, uint8_t** output, int in, int out, Pick pick) {
    const uint64_t n = Pixels(width, height);
    uint8_t* dst = Target(image, n * out, output, false);
    if (dst == nullptr) return -4001;
    const uint8_t* src = image;
    for (uint64_t i = 0; i < n; ++i, src += in, dst += out) {
        // The copy lets pick write over its own source: in place, d[0] = s[3] would otherwise
        // destroy s[0] before d[1] reads it. Indices past `in` fall back to byte 0, so a 3-byte
        // pixel is not read beyond its end.
        uint8_t px[4] = {src[0], src[in > 1 ? 1 : 0], src[in > 2 ? 2 : 0], src[in > 3 ? 3 : 0]};
        pick(px, dst);
    }
    return 0;
}

/* 3-byte to 4-byte, last pixel first; `first` is the byte of R in the
 * result, the pad byte the other end. */
int Widen(uint8_t* image, int32_t width, int32_t height, uint8_t** output, int first) {
    const uint64_t n = Pixels(width, height);
    uint8_t* dst = Target(image, n * 4, output, true);
    if (dst == nullptr) return -4001;
    const bool inPlace = dst == image;
    const int pad = first == 0 ? 3 : 0;
    for (uint64_t i = n; i-- > 0;) {
        // All three bytes are read before any is written, because the ranges overlap near the
        // start: pixel 1 is read from bytes 3..5 and written to 4..7.
        const uint8_t r = image[i * 3], g = image[i * 3 + 1], b = image[i * 3 + 2];
        uint8_t* p = dst + i * 4;
        p[first] = r;
        p[first + 1] = g;
        p[first + 2] = b;
        // In place, the pad position may still hold old 3-byte image data.
        if (inPlace) p[pad] = 0;
    }
    return 0;
}

}  // namespace

int ImvaRGBXToXRGB(uint8_t* image, int32_t width, int32_t height, uint8_t** output) {
    return Forward(image, width, height, output, 4, 4, [](const uint8_t* s, uint8_t* d) {
        d[0] = s[3], d[1] = s[0], d[2] = s[1], d[3] = s[2];
    });
}
int ImvaRGBXToRGB(uint8_t* image, int32_t width, int32_t height, uint8_t** output) {
    return Forward(image, width, height, output, 4, 3,
                   [](const uint8_t* s, uint8_t* d) { d[0] = s[0], d[1] = s[1], d[2] = s[2]; });
}
int ImvaRGBXToGray(uint8_t* image, int32_t width, int32_t height, uint8_t** output) {
    // The weights add up to 32, so white stays white: 255 gives 8160 >> 5 = 255.
    return Forward(image, width, height, output, 4, 1,
                   [](const uint8_t* s, uint8_t* d) { d[0] = ImvaGrayOf(s[0], s[1], s[2]); });
}
int ImvaXRGBToRGBX(uint8_t* image, int32_t width, int32_t height, uint8_t** output) {
    return Forward(image, width, height, output, 4, 4, [](const uint8_t* s, uint8_t* d) {
        d[0] = s[1], d[1] = s[2], d[2] = s[3], d[3] = s[0];
    });
}
int ImvaXRGBToRGB(uint8_t* image, int32_t width, int32_t height, uint8_t** output) {
    return Forward(image, width, height, output, 4, 3,
                   [](const uint8_t* s, uint8_t* d) { d[0] = s[1], d[1] = s[2], d[2] = s[3]; });
}
int ImvaXRGBToGray(uint8_t* image, int32_t width, int32_t height, uint8_t** output) {
    return Forward(image, width, height, output, 4, 1,
                   [](const uint8_t* s, uint8_t* d) { d[0] = ImvaGrayOf(s[1], s[2], s[3]); });
}
int ImvaRGBToRGBX(uint8_t* image, int32_t width, int32_t height, uint8_t** output) {
    return Widen(image, width, height, output, 0);
}
int ImvaRGBToXRGB(uint8_t* image, int32_t width, int32_t height, uint8_t** output) {
    return Widen(image, width, height, output, 1);
}
int ImvaRGBToGray(uint8_t* image, int32_t width, int32_t height, uint8_t** output) {
    return Forward(image, width, height, output, 3, 1,
                   [](const uint8_t* s, uint8_t* d) { d[0] = ImvaGrayOf(s[0], s[1], s[2]); });
}

}  // namespace imva
