/* Integer enlargement and reduction of gray or colour images held as
 * tables of row pointers. */
#include "Imva/ImvaBuffers.h"
#include "PG.h"
#include "PGLog.h"

namespace imva {

namespace {
constexpr const char* kSrc = "PGReduceEnlarge";
constexpr const char* kIndent = "        ";

// Zero marks a depth that both Zooming and Shrinking refuse.
uint64_t BytesPerPixel(int16_t bits) { return bits == 8 ? 1 : bits == 24 ? 3 : 0; }
}  // namespace

// Repeats each pixel y times across and each row x times down. The result is reported only through
// outData: a null Data2 means refusal or failed allocation, and Width and Height are then left as
// they were. The two images must be separate objects, because outData->Data2 is cleared before the
// input rows are read. A matrix outData already held is not freed here.
void Zooming(const PGImage* inData, PGImage* outData, uint32_t x, uint32_t y, int32_t reserve) {
    PG_LOG(4, kIndent, "->[%s:%d] %s in \n", __func__);
    const uint64_t b = BytesPerPixel(inData->Bits);
    PG_LOG(7, kIndent, "[%s:%d] inData->Data2[0][128]=%d\n%29sx=%d\n%29sy=%d\n%25sreserve=%d\n",
           inData->Data2 && inData->Width * b > 128 ? inData->Data2[0][128] : 0, kIndent, int(x), kIndent, int(y),
           kIndent, reserve);
    outData->Data2 = nullptr;
    if (!b) {
        PG_LOG(4, kIndent, "<-[%s:%d] %s out(Mode not Support)\n", __func__);
        return;
    }
    outData->Bits = inData->Bits;
    const uint64_t rows = inData->Height * x, bytes = inData->Width * y * b;
    /* Without its matrix the output stays empty. */
    if (!ImvaAllocMatrix8u(rows, bytes, &outData->Data2)) {
        outData->Data2 = nullptr;
        return;
    }
    for (uint64_t k = 0; k < rows; ++k) {
        uint8_t* out = outData->Data2[k];
        // Only every x-th output row is built from the input; the others copy the row above, so
        // rows must be filled in ascending order. With x = 3, rows 1 and 2 repeat row 0.
        if (k % x) {
            for (uint64_t i = 0; i < bytes; ++i) out[i] = outData->Data2[k - 1][i];
            continue;
        }
        const uint8_t* in = inData->Data2[k / x];
        for (uint64_t p = 0; p < inData->Width; ++p)
            for (uint64_t r = 0; r < y; ++r)
                for (uint64_t c = 0; c < b; ++c) *out++ = in[p * b + c];
    }
    outData->Width = inData->Width * y;
    outData->Height = inData->Height * x;
    PG_LOG(10, kIndent, "[%s:%d] outData->Data2[0][128]=%d\n", rows && bytes > 128 ? outData->Data2[0][128] : 0);
    PG_LOG(4, kIndent, "<-[%s:%d] %s out\n", __func__);
}

// Samples every x-th row and y-th column and averages each sample with its eight neighbours,
// channel by channel. A refused call leaves outData untouched, its Data2 included, while a failed
// allocation sets Data2 to null.
void Shrinking(const PGImage* inData, PGImage* outData, uint32_t x, uint32_t y, int32_t reserve) {
    PG_IN(4, kIndent);
    const uint64_t b = BytesPerPixel(inData->Bits);
    PG_LOG(7, kIndent, "[%s:%d] inData->Data2[0][128]=%d\n%38sx=%d\n%38sy=%d\n%32sreserve=%d\n",
           inData->Data2 && inData->Width * b > 128 ? inData->Data2[0][128] : 0, kIndent, int(x), kIndent, int(y),
           kIndent, reserve);
    /* A zero step would never advance; it is refused like a pixel size. */
    if (!b || !x || !y) {
        PG_LOG(4, kIndent, "<-[%s:%d] %s out(Mode not Support) \n", __func__);
        return;
    }
    const uint64_t W = inData->Width, H = inData->Height;
    // Rounded up, because the loops below also visit a last, partial step: height 10 with x = 3
    // samples rows 0, 3, 6 and 9, so four rows are needed.
    const uint64_t outH = H / x + (H % x != 0), outW = W / y + (W % y != 0);
    outData->Data2 = nullptr;
    if (!ImvaAllocMatrix8u(outH, outW * b, &outData->Data2)) {
        outData->Data2 = nullptr;
        return;
    }
    outData->Bits = inData->Bits;
    uint8_t* const* in = inData->Data2;
    for (uint64_t R = 0; R < H; R += x)
        for (uint64_t C = 0; C < W; C += y)
            for (uint64_t c = 0; c < b; ++c) {
                uint8_t& o = outData->Data2[R / x][(C / y) * b + c];
                // Border samples are copied; this also keeps R - 1 and C - 1 from wrapping below
                // zero and R + 1 and C + 1 inside the image.
                if (R == 0 || C == 0 || R == H - 1 || C == W - 1) {
                    o = in[R][C * b + c];
                    continue;
                }
                uint32_t sum = 0;
                for (uint64_t r = R - 1; r <= R + 1; ++r)
                    for (uint64_t k = C - 1; k <= C + 1; ++k) sum += in[r][k * b + c];
                // The sample counts as one of the nine equal parts; the sum is at most 9 * 255 =
                // 2295, so the mean fits a byte.
                o = uint8_t(sum / 9);
            }
    outData->Width = outW;
    outData->Height = outH;
    PG_LOG(7, kIndent, "[%s:%d] outData->Data2[0][128]=%d\n", outW * b > 128 ? outData->Data2[0][128] : 0);
    PG_LOG(4, kIndent, "<-[%s:%d] %s out \n", __func__);
}

}  // namespace imva
