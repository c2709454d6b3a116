/* The library's sharpening filters and plane split/join routines. */
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <exception>
#include <vector>

#include "Buffers.h"
#include "Welkor.h"

namespace {

/* Neighbour offsets: the centre, the eight neighbours, the centre again. */
const int xind[10] = {0, 1, 1, 0, -1, -1, -1, 0, 1, 0};
const int yind[10] = {0, 0, 1, 1, 1, 0, -1, -1, -1, 0};

// Repeats the edge pixel for neighbours outside the picture: -1 becomes 0 and high becomes high -
// 1. It needs high of at least 1, which the pixel loops ensure.
int Clamp(int v, int high) { return std::clamp(v, 0, high - 1); }

}  // namespace

// Sharpens one plane by subtracting the share amount of a blurred value from each pixel and
// rescaling by 1 - amount, so flat areas keep their value. The amount must not be 1. Input and
// output must be separate planes, because later pixels still read the original neighbours.
extern "C" __attribute__((visibility("default"))) void UnsharpMasking(int size, double amount, int mode,
                                                                     unsigned char** input,
                                                                     unsigned char** output, int width,
                                                                     int height) {
    if (size != 1 && size != 3) return;  /* the offset tables cover a 3 x 3 window */
    const int taps = size * size - 1;
    double w[9] = {};
    double total = 0;
    // For size 3 this is 4/9, so straight neighbours weigh exp(-2.25), about 0.105, and diagonal
    // ones exp(-4.5), about 0.011. For size 1 it is 0, but the loop below does not run and nothing
    // is divided by it.
    const double s = (size - 1) * (size - 1) / 9.0;
    for (int i = 1; i <= taps; ++i) {
        w[i] = std::exp(-(xind[i] * xind[i] + yind[i] * yind[i]) / s);
        total += w[i];
    }
    for (int r = 0; r < height; ++r) {
        for (int c = 0; c < width; ++c) {
            const double p = input[r][c];
            double sum = 0;
            for (int i = 1; i <= taps; ++i) sum += input[Clamp(r + yind[i], height)][Clamp(c + xind[i], width)] * w[i];
            // The centre has weight 1. With amount 0.7, a pixel of 100 among neighbours of 80 has
            // a blur of about 93.6 and becomes (100 - 65.5) / 0.3, stored as 115.
            const double value = (p - (p + sum) * amount / (1 + total)) / (1 - amount);
            // Clamping before the narrowing turns an overshoot into 0 or 255 instead of letting it
            // wrap.
            const double rounded = std::clamp(std::trunc(0.5 + value), 0.0, 255.0);
            const int result = static_cast<int>(rounded);
            output[r][c] = static_cast<unsigned char>(mode == 1 ? (result > 128 ? 255 : 0) : result);
        }
    }
}

// Moves each pixel to the brightest or darkest value of its window, whichever is nearer. Output
// must not share memory with input, since the windows of later pixels overlap those already
// written.
extern "C" __attribute__((visibility("default"))) void ExtremeValueSharpen(int size, int mode,
                                                                          unsigned char** input,
                                                                          unsigned char** output, int width,
                                                                          int height) {
    if (size < 1 || size % 2 == 0) return;  /* the window is centred on the pixel */
    const int reach = (size - 1) / 2;
    for (int r = 0; r < height; ++r) {
        for (int c = 0; c < width; ++c) {
            const int centre = input[r][c];
            int high = 0, low = 255, sum = 0;
            for (int i = -reach; i <= reach; ++i) {
                for (int j = -reach; j <= reach; ++j) {
                    const int v = input[Clamp(r + i, height)][Clamp(c + j, width)];
                    high = std::max(high, v);
                    low = std::min(low, v);
                    sum += v;
                }
            }
            // With centre 100, low 60 and high 120, the distances are 20 and 40, so 120 is taken;
            // a tie takes low.
            int result = high - centre < centre - low ? high : low;
            if (mode == 2) {
                const int mean = sum / (size * size);
                // The mean wins unless the extreme is strictly nearer to the centre: in that
                // example a mean of 105 replaces 120.
                if (std::abs(result - centre) >= std::abs(mean - centre)) result = mean;
            }
            output[r][c] = static_cast<unsigned char>(result);
        }
    }
}

// Splits packed three-byte pixels into planes in their byte order. The source rows carry no
// padding, unlike BMP rows.
extern "C" __attribute__((visibility("default"))) int LoadIn(unsigned char*** planes, int width, int height,
                                                            unsigned char* source) {
    for (int r = 0; r < height; ++r)
        for (int c = 0; c < width; ++c)
            for (int ch = 0; ch < 3; ++ch) planes[ch][r][c] = source[(static_cast<size_t>(r) * width + c) * 3 + ch];
    return 1;
}

extern "C" __attribute__((visibility("default"))) int SaveOut(unsigned char*** planes, int width, int height,
                                                             unsigned char* destination) {
    for (int r = 0; r < height; ++r)
        for (int c = 0; c < width; ++c)
            for (int ch = 0; ch < 3; ++ch)
                destination[(static_cast<size_t>(r) * width + c) * 3 + ch] = planes[ch][r][c];
    return 1;
}

// The input is fully copied into planes before output is written, so both may be the same buffer.
// If an allocation throws, the catch keeps the exception from leaving this C interface and output
// stays untouched.
extern "C" __attribute__((visibility("default"))) void Sharpen(unsigned char* input, unsigned char* output,
                                                              int width, int height) try {
    welkor::Buf2D<unsigned char> in[3], out[3];
    unsigned char** in_rows[3];
    unsigned char** out_rows[3];
    for (int ch = 0; ch < 3; ++ch) {
        in[ch].MallocBuf(width, height);
        out[ch].MallocBuf(width, height);
        // The row tables are fetched after MallocBuf because sizing a buffer rebuilds them.
        in_rows[ch] = in[ch].rows();
        out_rows[ch] = out[ch].rows();
    }
    LoadIn(in_rows, width, height, input);
    for (int ch = 0; ch < 3; ++ch) UnsharpMasking(3, 0.7, 2, in_rows[ch], out_rows[ch], width, height);
    SaveOut(out_rows, width, height, output);
} catch (const std::exception&) {
}
