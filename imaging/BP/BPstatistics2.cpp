/* The Group 4 size blank test: the page is made black and white, its Group 4
 * code counted line by line with the page coder's own rules (stopping once
 * the answer is certain), and the size compared with the reference. */
#include <cstdlib>

#include "BPG4.h"
#include "BPG4Coder.h"
#include "BPLog.h"
#include "Imva/ImvaBuffers.h"

namespace imva {
namespace {

// Decides whether a page is blank from the size its Group 4 code would have. statistics2 uses the
// rows of bits directly in mode 1; otherwise it gets a level from GrayThreshold and packs the gray
// page into bits, 1 for white. The line coder then feeds a G4BitCounter row by row, and the bytes
// plus a fixed allowance are compared with RefBlankSize from ni. The debug images have no part in
// the answer, which is 1 for blank, 0 for not blank and 2 when there is no memory for packing.
constexpr const char* kSrc = "BPstatistics";
constexpr const char* kIn = kBPIndent6;
constexpr uint64_t kAllowance = 187;

/* The binarisation threshold of a gray page from its histogram. */
int GrayThreshold(const uint8_t* page, uint64_t n) {
    int64_t hist[256] = {};
    int peak = -1;
    int64_t peakCount = 0;
    for (uint64_t i = n; i-- > 0;) {
        const uint8_t v = page[i];
        // The increment comes first so that every level is counted: only 31 to 254 may become the
        // peak, but the walk down from it also reads lower levels.
        if (++hist[v] > peakCount && v >= 31 && v <= 254) {
            peak = v;
            peakCount = hist[v];
        }
    }
    int t = 0;
    if (peak >= 0) {
        const int64_t floor15 = int64_t(0.15 * double(peakCount));
        const bool lowPeak = peak >= 30 && peak <= 60;
        int stop = -1;
        // Looks below the peak for the first level that has under 15 % of the peak's count and
        // where two neighbouring steps differ by at most 199. It ends at 2 because hist[p - 2] is
        // read.
        for (int p = peak; p >= 2 && stop < 0; --p) {
            const int64_t u = std::llabs(hist[p] - hist[p - 1]), v = std::llabs(hist[p - 1] - hist[p - 2]);
            if (std::llabs(u - v) <= 199 && hist[p] < floor15) stop = p;
        }
        if (stop >= 0)
            t = lowPeak && stop <= 30 ? peak - 10 : stop;
        else
            t = lowPeak ? peak - 10 : 0;
    }
    // A stop at 170 lies above 127 and becomes 128, as does a page without a peak. A low peak of
    // 45 whose walk stopped at 28 arrives here as 35.
    return t == 0 || t > 127 ? 128 : t;
}

/* 8-bit debug image of a page of bits (set bit 255 / 0, or 0 / 1 black). */
void DumpBits(const uint8_t* bits, uint64_t stride, int64_t w, int64_t h, bool blackOne, int resolution,
              const char* name) {
    if (!(ImvaDebugWord() & kDebugImages)) return;
    uint8_t* map = nullptr;
    // Without memory the picture is skipped and the blank test goes on.
    if (!ImvaAllocArray(uint64_t(w) * uint64_t(h), &map)) return;
    for (int64_t y = 0; y < h; ++y)
        for (int64_t x = 0; x < w; ++x) {
            const bool white = (bits[y * stride + (x >> 3)] >> (7 - (x & 7))) & 1;
            map[y * w + x] = blackOne ? (white ? 0 : 1) : (white ? 255 : 0);
        }
    MDBG_IMG(0, map, int32_t(w), int32_t(h), int32_t(w), kImgGray, resolution, resolution, name);
    ImvaFreeBytes(&map);
}

}  // namespace

int statistics2(const uint8_t* page, const int64_t* pWidth, const int64_t* pHeight, int resolution, uint16_t mode,
                NIDATA* ni) {
    const uint64_t start = BPTick();
    const int64_t w = *pWidth, h = *pHeight;
    const uint64_t bytesPerLine = ni->InImage.BytesPerLine;
    const uint64_t ref = ni->OutImage.RefBlankSize;
    const uint64_t pageBytes = mode == 1 ? uint64_t(h > 0 ? h : 0) * bytesPerLine : uint64_t(w > 0 && h > 0 ? w * h : 0);
    const char* kParams = "[%s:%d] output[128]=%d\n%26sw=%ld\n%26sh=%ld\n%22s    resolution=%d\n%26smode=%d\n";
    BP_LOG(3, kIn, kSrc, __LINE__, "->[%s:%d] %s in\n", "statistics2");
    BP_LOG(6, kIn, kSrc, __LINE__, kParams, BPByte128(page, pageBytes), kIn, long(w), kIn, long(h), kIn, resolution,
           kIn, int(mode));
    BP_LOG(6, kIn, kSrc, __LINE__,
           "[%s:%d] output[128]=%d\n%26sw=%ld\n%26sh=%ld\n%22s    resolution=%d\n%26smode=%d,BytesPerLine=%d\n",
           BPByte128(page, pageBytes), kIn, long(w), kIn, long(h), kIn, resolution, kIn, int(mode),
           int(bytesPerLine));
    /* A page the rows cannot hold is kept (not blank). */
    if (w <= 0 || w > INT32_MAX - 64 || h > INT32_MAX || (mode == 1 && uint64_t(w + 7) / 8 > bytesPerLine)) {
        // The coder takes the width as int32_t, and in mode 1 a row must fit its stride: width
        // 1001 needs 126 bytes. A height of 0 is not caught here; it counts no bits and ends with
        // size 190.
        BP_LOG(1, kIn, kSrc, __LINE__, "<-[%s:%d] %s G4 out (It is not Blank)\n", "statistics2");
        return 0;
    }

    const uint8_t* bits = page;
    uint64_t stride = bytesPerLine;
    uint8_t* packed = nullptr;
    int thBin = 128;
    if (mode == 1) {
        DumpBits(page, stride, w, h, false, resolution, "BP_BinaryImg.tif");
        BP_LOG(6, kIn, kSrc, __LINE__, kParams, BPByte128(page, pageBytes), kIn, long(w), kIn, long(h), kIn,
               resolution, kIn, int(mode));
    } else if (h > 0) {
        const uint64_t n = uint64_t(w) * uint64_t(h);
        thBin = GrayThreshold(page, n);
        MDBG_IMG(0, page, int32_t(w), int32_t(h), int32_t(w), kImgGray, resolution, resolution, "BP_BinaryImg.tif");
        BP_LOG(6, kIn, kSrc, __LINE__, kParams, BPByte128(page, pageBytes), kIn, long(w), kIn, long(h), kIn,
               resolution, kIn, int(mode));
        stride = (uint64_t(w) + 7) / 8;
        if (!ImvaAllocArray(stride * uint64_t(h), &packed)) {
            BP_LOG(3, kIn, kSrc, __LINE__, "<-[%s:%d] %s out(OutofMemory)\n", "statistics2");
            return 2;
        }
        // Only white bits are ORed in, so the loop depends on packed starting out zeroed; the
        // padding bits after the last column stay 0.
        for (int64_t y = 0; y < h; ++y) {
            const uint8_t* g = page + y * w;
            uint8_t* out = packed + y * stride;
            for (int64_t x = 0; x < w; ++x)
                if (g[x] >= thBin) out[x >> 3] |= uint8_t(0x80 >> (x & 7));
        }
        bits = packed;
    }
    MDBG(1, "", kIn, "====================> TH_Bin =%d \n", thBin);
    if (h > 0) DumpBits(bits, stride, w, h, true, resolution, "BP_BinaryImg2.tif");

    G4BitCounter count;
    // With a reference below the allowance no code is small enough, so counting is skipped: the
    // size ends at 190 and the page is not blank.
    if (h > 0 && ref < kAllowance) {
        MDBG(1, "", kIn, "pNi->OutImage.RefBlankSize =%d \n", int(ref));
        MDBG(1, "", kIn, "Stop to Count Size!====================> g4Code/8 =%d , g4Code/8 + 187 = %d\n", 0,
             int(kAllowance));
    } else if (h > 0) {
        for (int64_t y = 0; y < h; ++y) {
            if (y == 0)
                G4CodeFirstLine(count, bits, int32_t(w));
            else
                G4CodeLine(count, bits + y * stride, bits + (y - 1) * stride, int32_t(w));
            // The count only grows, so once its bytes plus the allowance exceed the reference, the
            // final size does too. With a reference of 1000 the loop stops at 6512 bits, as 814 +
            // 187 = 1001. After the last row there is nothing left to save.
            if (y + 1 < h && count.bits / 8 + kAllowance > ref) {
                MDBG(1, "", kIn, "pNi->OutImage.RefBlankSize =%d \n", int(ref));
                MDBG(1, "", kIn, "Stop to Count Size!====================> g4Code/8 =%d , g4Code/8 + 187 = %d\n",
                     int(count.bits / 8), int(count.bits / 8 + kAllowance));
                break;
            }
        }
    }
    // bits may point into packed, so no row can be read after this.
    ImvaFreeBytes(&packed);
    // 24 bits go on top of the lines. Against a reference of 1000, 6479 counted bits give 812 +
    // 187 = 999 and are blank, while 6480 give 1000 and are not.
    const uint64_t g4Code = count.bits + 24;
    const uint64_t size = g4Code / 8 + kAllowance;
    BP_LOG(9, kIn, kSrc, __LINE__, "[%s:%d] a1=%d,a2=%d,b1=%d,b2=%d,g4Code=%d\n", -1, -1, -1, -1, int(g4Code));
    MDBG(1, "", kIn, "pNi->OutImage.RefBlankSize =%d \n", int(ref));
    MDBG(1, "", kIn, "====================> g4Code/8 =%d , g4Code/8 + 187 = %d\n", int(g4Code / 8), int(size));
    const bool blank = size < ref;
    if (blank) {
        BP_LOG(1, kIn, kSrc, __LINE__, "<-[%s:%d] %s G4 out (It is Blank)\n", "statistics2");
        MDBG(1, "BlankPage_G4Size.log", "", "G4Size =\t%d\tpNi->OutImage.RefBlankSize =\t%d\t(It is Blank)\t\n",
             int(size), int(ref));
    } else {
        BP_LOG(1, kIn, kSrc, __LINE__, "<-[%s:%d] %s G4 out (It is not Blank)\n", "statistics2");
        MDBG(1, "BlankPage_G4Size.log", "", "G4Size =\t%d\tpNi->OutImage.RefBlankSize =\t%d\t(It is NOT Blank)\t\n",
             int(size), int(ref));
    }
    BP_TIME(kIn, kSrc, __LINE__, start);
    return blank ? 1 : 0;
}

}  // namespace imva
