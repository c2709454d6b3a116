/* The analysis image: a small page enlarged by pixel replication, a large
 * one reduced by sampling, each sample softened with its eight neighbours. */
#include "PG.h"
#include "PGLog.h"

namespace imva {

namespace {
constexpr const char* kSrc = "PGReduceEnlarge";
constexpr const char* kIndent = "      ";
constexpr const char* kIndent8 = "        ";
}  // namespace

// Takes every x-th row and every y-th column. The output size comes from whole divisions, so
// leftover rows and columns at the far edge are dropped: height 10 with x = 3 gives rows 0, 3 and
// 6. A zero step gives an output size of zero. At a depth other than 8 bits nothing is written,
// not even outHeight and outWidth.
void ShrinkingOri(const uint8_t* pIn, uint8_t* pOut, int16_t bits, uint32_t width, uint32_t height,
                  uint64_t* outHeight, uint64_t* outWidth, uint32_t x, uint32_t y, int32_t reserve) {
    PG_LOG(4, kIndent8, "->[%s:%d] %s in\n", __func__);
    PG_LOG(7, kIndent8, "[%s:%d] pIn[0]=%d\n%38sx=%d\n%38sy=%d\n%32sreserve=%d\n", pIn[0], kIndent8, int(x), kIndent8,
           int(y), kIndent8, reserve);
    const uint64_t outH = x ? height / x : 0, outW = y ? width / y : 0;
    if (bits != 8) {
        PG_LOG(4, kIndent8, "<-[%s:%d] %s out(Mode not Support) \n", __func__);
        return;
    }
    // Each pass writes only its own output row, so rows can run in parallel; up to 262144 output
    // pixels the loop stays serial.
    const int64_t rows = int64_t(outH);
#pragma omp parallel for schedule(static) if (rows * int64_t(outW) > (1 << 18))
    for (int64_t i = 0; i < rows; ++i) {
        const uint64_t R = uint64_t(i) * x;
        uint8_t* out = pOut + uint64_t(i) * outW;
        for (uint64_t j = 0; j < outW; ++j) {
            const uint64_t C = j * y;
            const uint8_t* p = pIn + R * width + C;
            // A sample on the page border lacks some of its neighbours, so it is copied
            // unsoftened.
            if (R == 0 || C == 0 || R == height - 1 || C == width - 1) {
                out[j] = *p;
                continue;
            }
            const uint8_t* a = p - width;
            const uint8_t* b = p + width;
            const uint32_t around = a[-1] + a[0] + a[1] + p[-1] + p[1] + b[-1] + b[0] + b[1];
            // The sample weighs as much as its eight neighbours together: 100 among neighbours
            // averaging 200 gives 150.
            out[j] = uint8_t((*p + around / 8) / 2);
        }
    }
    *outHeight = outH;
    *outWidth = outW;
    PG_LOG(4, kIndent8, "<-[%s:%d] %s out \n", __func__);
}

int32_t ReduceEnlarge(const uint8_t* input, uint8_t* output, uint64_t width, uint64_t height, uint64_t new_w,
                      uint64_t new_h, int32_t times) {
    PG_IN(3, kIndent);
    PG_LOG(6, kIndent, "[%s:%d] input[128]=%d\n%29swidth=%ld\n%29sheight=%ld\n%25s\tnew_w=%ld\n%29snew_h=%ld\n%29stimes=%d\n",
           width * height > 128 ? input[128] : 0, kIndent, long(width), kIndent, long(height), kIndent, long(new_w),
           kIndent, long(new_h), kIndent, times);
    if (times < 0) {
        const uint64_t t = uint64_t(-int64_t(times));
        PG_LOG(9, kIndent, "[%s:%d] Room out.\n");
        PG_LOG(10, kIndent, "[%s:%d] times=%d,newh=%d, neww=%d\n", int(t), int(new_h), int(new_w));
        for (uint64_t r = 0; r < new_h; ++r) {
            // With t = 3, output rows 0 to 2 all read input row 0. Columns are held at width - 1
            // but rows are not, so new_h must not exceed height * t.
            const uint8_t* in = input + (r / t) * width;
            uint8_t* out = output + r * new_w;
            for (uint64_t c = 0; c < new_w; ++c) out[c] = in[c / t < width - 1 ? c / t : width - 1];
        }
        PG_LOG(10, kIndent, "[%s:%d] After assign data _output[].\n");
    } else {
        PG_LOG(9, kIndent, "[%s:%d] Room in.\n");
        // The sizes ShrinkingOri works out are dropped here, so they must agree with new_w and
        // new_h: width 2500 and new_w 1250 give step 2 and again 1250 columns.
        uint64_t h = new_h, w = new_w;
        ShrinkingOri(input, output, 8, uint32_t(width), uint32_t(height), &h, &w, uint32_t(new_h ? height / new_h : 0),
                     uint32_t(new_w ? width / new_w : 0), 0);
    }
    PG_OUT(3, kIndent);
    return 0;
}

}  // namespace imva
