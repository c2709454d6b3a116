/* Drawing a patch-code separator sheet: the chosen type's four bars along
 * the top and bottom edges and, for most formats, down the left and right
 * edges, with a two-line caption above the top code. */
#include <omp.h>

#include <cstring>

#include "core/ImvaDebug.h"
#include "core/ImvaMemory.h"
#include "PCR.h"
#include "PCRCaption.h"

namespace imva {
namespace {

constexpr uint32_t kL1 = 0x80000001;
constexpr uint32_t kL2 = 0x80000002;
constexpr uint32_t kL4 = 0x80000004;
constexpr const char* kSrc = "PCRPatchCodeCreator.c";

// Adding a half and truncating rounds correctly only for values that are not negative, such as the
// sizes here: 12.5 gives 13.
int32_t Nearest(double v) { return int32_t(v + 0.5); }

struct Layout {
    int red, green, blue, fourth;
};

/* Byte offsets by channel order. The fourth byte lies at offset 3 unless
 * the colour bytes start at 1: a fourth byte at 0 would blank red (order
 * 1) or blue (order 3) across the page. */
Layout Offsets(int32_t seq) {
    if (seq == 3 || seq == 4) return {2, 1, 0, 3};
    if (seq == 5) return {1, 2, 3, 0};
    return {0, 1, 2, 3};
}

/* Rows first .. last - 1 split into contiguous blocks, one per worker. */
template <class F>
void ParallelRows(int32_t first, int32_t last, F body) {
#pragma omp parallel
    {
        // An empty or reversed range gives every worker an empty block. Ten rows among four
        // workers give a share of 2 and 2 extra, hence blocks of 3, 3, 2 and 2. Each row goes to
        // one worker, so a body that writes only its own row needs no lock.
        const int32_t rows = last > first ? last - first : 0;
        const int32_t team = omp_get_num_threads(), me = omp_get_thread_num();
        const int32_t share = rows / team, extra = rows % team;
        const int32_t begin = first + me * share + (me < extra ? me : extra);
        const int32_t end = begin + share + (me < extra ? 1 : 0);
        for (int32_t r = begin; r < end; ++r) body(r);
    }
}

/* Copies a row over another; for 1-bit rows whose width is no multiple of
 * 8 only the bits inside the width of the last byte are taken. */
void CopyRow(const uint8_t* from, uint8_t* to, int32_t bits, int32_t channels, int32_t width) {
    if (bits == 1) {
        memcpy(to, from, size_t(width / 8));
        if (width % 8) {
            // For a width with remainder 3, 0xFF00 >> 3 ends in the byte 0xE0, the three leftmost
            // pixels. The bits past the width keep what the destination held.
            const uint8_t mask = uint8_t(0xFF00 >> (width % 8));
            to[width / 8] = uint8_t((to[width / 8] & ~mask) | (from[width / 8] & mask));
        }
    } else {
        memcpy(to, from, size_t(int64_t(width) * bits * channels / 8));
    }
}

// The leftmost pixel is the highest bit of its byte, and in 1-bit pages a cleared bit is ink.
void ClearBit(uint8_t* row, int32_t c) { row[c / 8] &= uint8_t(~(0x80 >> (c % 8))); }

}  // namespace

// Returns 1 for a drawn sheet, 2 for a page that is too small, and a negative code for bad values.
// Up to the stride test the page is untouched, but the pattern is tested only after the page has
// been whitened, so an unknown type leaves a white page behind.
int32_t ImvaPCRPatchCodeCreator(uint32_t pattern, uint8_t* pDst, int32_t lBitsPerSample, int32_t lChannels,
                                int32_t lChannelSeq, int32_t lWidth, int32_t lHeight, int32_t lBytesPerLine,
                                int32_t lXResolution, int32_t lYResolution) {
    IMVA_LOG(kL4, kSrc, "In\n");
    if (!pDst) {
        IMVA_LOG(kL1, kSrc, "Error!! Wrong parameters!!\n");
        return -10;
    }
    if ((lBitsPerSample != 1 && lBitsPerSample != 8) || (lChannels != 1 && lChannels != 3 && lChannels != 4) ||
        lChannelSeq < 0 || lChannelSeq > 5 || lXResolution < 50 || lYResolution < 50) {
        IMVA_LOG(kL1, kSrc, "Error!! Not support!!\n");
        return -4;
    }
    const double X = lXResolution, Y = lYResolution;
    if (lWidth < Nearest(3.45 * X) || lHeight < Nearest(3.45 * Y)) return 2;
    const int64_t pixelBits = int64_t(lBitsPerSample) * lChannels;
    if (lBytesPerLine < (lWidth * pixelBits + 7) / 8) {
        IMVA_LOG(kL1, kSrc, "Error!! Wrong parameters!!\n");
        return -2;
    }
    const int32_t W = lWidth, H = lHeight, bpl = lBytesPerLine;
    // The row number is widened before the multiplication, as the offset of a row in a large page
    // can exceed 32 bits.
    auto row = [&](int32_t r) { return pDst + int64_t(r) * bpl; };
    const Layout at = Offsets(lChannelSeq);
    // With four channels and order 0 the fourth byte is not treated apart: it is white with the
    // rest of the page and black in the bars.
    const bool fourth = lChannels == 4 && lChannelSeq >= 1;
    const bool bw = lBitsPerSample == 1;

    /* White page: row 0, then copies of it. */
    uint8_t* top = row(0);
    if (bw) {
        memset(top, 255, size_t(W / 8));
        if (W % 8) top[W / 8] |= uint8_t(0xFF00 >> (W % 8));
    } else {
        memset(top, 255, size_t(W * pixelBits / 8));
        if (fourth)
            for (int32_t c = 0; c < W; ++c) top[int64_t(c) * 4 + at.fourth] = 0;
    }
    // Row 0 is complete before the workers start and is only read from then on, which is why the
    // copying begins at row 1.
    ParallelRows(1, H, [&](int32_t r) { CopyRow(top, row(r), lBitsPerSample, lChannels, W); });

    if (!PCRIsType(pattern & 15)) {
        IMVA_LOG(kL1, kSrc, "Error!! Not support type of Patch Code!!\n");
        return -4;
    }
    // Narrow bars are 1/16 inch, wide ones 1/8, and bars start 3/16 apart. At 200 dpi this gives
    // nx 13, wx 25 and px 38; the margin mx is 120, so u and t0 are 145 and s0 is 345.
    const int32_t nx = Nearest(X / 16), ny = Nearest(Y / 16);
    const int32_t wx = Nearest(X / 8), wy = Nearest(Y / 8);
    const int32_t px = Nearest(3 * X / 16), py = Nearest(3 * Y / 16);
    const int32_t mx = Nearest(0.6 * X) & ~7, my = Nearest(0.6 * Y) & ~7;
    const int32_t u = mx + wx, t0 = my + wy, s0 = lXResolution + my + wy;

    /* Top code and its mirror at the bottom. */
    const int32_t barPixels = W - 2 * u + 7;
    const int64_t barFrom = int64_t(u) * pixelBits / 8, barBytes = barPixels * pixelBits / 8;
    auto darken = [&](uint8_t* line) {
        memset(line + barFrom, 0, size_t(barBytes));
        if (fourth)
            for (int32_t c = u; c < u + barPixels; ++c) line[int64_t(c) * 4 + at.fourth] = 0;
    };
    for (int i = 0; i < 4; ++i) {
        // Bit 3 of the pattern is the bar nearest the edge and bit 0 the innermost, so 1010 would
        // draw wide, narrow, wide, narrow. Drawing row H - 1 - r along with r makes the bottom
        // code read the same from its own edge inwards.
        const int32_t h = (pattern >> (3 - i)) & 1 ? wy : ny;
        for (int32_t r = t0 + i * py; r < t0 + i * py + h; ++r) {
            darken(row(r));
            darken(row(H - 1 - r));
        }
    }

    /* Side codes: row s0 drawn, then copied down to its mirror row. */
    const bool sideBW = bw && lChannels == 1;
    // Byte pages of one or three channels get side codes only in order 0, and four-channel pages
    // only in orders 1 to 5. Other formats keep just the top and bottom codes.
    const bool sideByte = !bw && (((lChannels == 1 || lChannels == 3) && lChannelSeq == 0) ||
                                  (lChannels == 4 && lChannelSeq >= 1));
    // s0 adds the horizontal resolution to vertical margins, so unequal resolutions can push it
    // off the page: 400 by 100 dpi gives 400 + 56 + 13 = 469, past a page of 345 rows. The side
    // codes are then left out.
    if ((sideBW || sideByte) && s0 < H) {
        uint8_t* line = row(s0);
        for (int i = 0; i < 4; ++i) {
            const int32_t v = (pattern >> (3 - i)) & 1 ? wx : nx;
            const int32_t left = u + i * px;
            for (int32_t c = left; c < left + v; ++c) {
                if (sideBW) {
                    ClearBit(line, c);
                    // The right-hand bars are counted back from the width rounded down to whole
                    // bytes: at width 1701 that is 1696, and column 145 pairs with 1550.
                    ClearBit(line, (W & ~7) - 1 - c);
                } else {
                    memset(line + int64_t(c) * lChannels, 0, size_t(lChannels));
                }
            }
            if (sideByte)
                memset(line + int64_t(W - 1 - u - i * px - v) * lChannels, 0, size_t(v) * size_t(lChannels));
        }
        // Whole strides are copied, so the padding bytes after the pixels are overwritten too. The
        // loop is empty when the mirror row lies above s0 + 1.
        for (int32_t r = s0 + 1; r <= H - s0 - 1; ++r) memcpy(row(r), line, size_t(bpl));
    }

    /* Caption: the word and the number, then the second line. */
    const PCRCaptionCells& cells = PCRCaption();
    // The search has no end test of its own and relies on the type test made earlier.
    int n = 0;
    while (kPCRPatterns[n] != (pattern & 15)) ++n;
    // The caption number is n + 1, so index 9 needs the digits 1 and 0; otherwise -1 marks the
    // second digit as absent.
    const int digits[2] = {n == 9 ? 1 : n + 1, n == 9 ? 0 : -1};
    const int32_t lh = lYResolution / 5;
    // Steps are cells per pixel in 1/4096 units, at 100 cells an inch. At 200 dpi a step is 2048,
    // half a cell for each pixel; adding 2048 later rounds to the nearest cell.
    const int64_t hstep = 409600 / lXResolution, vstep = 409600 / lYResolution;
    auto ink = [&](int line, int cr, int cc) -> bool {
        // Rounding can reach one cell row too far: at 200 dpi a caption line has 40 rows, and the
        // last gives (39 * 2048 + 2048) / 4096 = 20.
        if (cr >= kPCRCellRows) return false;
        if (line == 1) return cc < kPCRLineColumns && cells.line[cr][cc];
        if (cc < kPCRWordColumns) return cells.word[cr][cc];
        const int d = (cc - kPCRWordColumns) / kPCRDigitColumns;
        if (d > 1 || digits[d] < 0) return false;
        return cells.digits[digits[d]][cr][(cc - kPCRWordColumns) % kPCRDigitColumns];
    };
    for (int line = 0; line < 2; ++line) {
        const int32_t first = py + line * lh;
        ParallelRows(first, first + lh, [&](int32_t r) {
            const int cr = int(((r - first) * vstep + 2048) / 4096);
            uint8_t* p = row(r);
            for (int32_t c = u; c < W; ++c) {
                if (!ink(line, cr, int(((c - u) * hstep + 2048) / 4096))) continue;
                if (bw)
                    ClearBit(p, c);
                else if (lChannels == 1)
                    p[c] = 0;
                else {
                    uint8_t* q = p + int64_t(c) * lChannels;
                    // Only the colour bytes are inked here; a fourth byte keeps its page value.
                    q[at.red] = q[at.green] = q[at.blue] = 0;
                }
            }
        });
    }
    IMVA_LOG(kL4, kSrc, "MSGOut: %d\n", 1);
    return 1;
}

// The return value is 0 or a general error, and pStatus receives the detailed reason. If *pDst is
// null a page is allocated and handed to the caller; otherwise the caller's buffer must hold
// lHeight rows of the packed length reported through plBytesPerLine, since its size cannot be
// checked here.
int32_t pcrPatchCodeCreator(int32_t lType, uint8_t** pDst, int32_t* plBytesPerLine, int32_t lBitsPerPixel,
                            int32_t lChannelSeq, int32_t lWidth, int32_t lHeight, int32_t lXResolution,
                            int32_t lYResolution, int32_t* pStatus) {
    IMVA_LOG(kL2, kSrc, "In\n");
    IMVA_LOG(kL2, kSrc, "In: lType=%d\n", lType);
    IMVA_LOG(kL2, kSrc, "In: pDst=%p\n", (void*)pDst);
    IMVA_LOG(kL2, kSrc, "In: plBytesPerLine=%p\n", (void*)plBytesPerLine);
    IMVA_LOG(kL2, kSrc, "In: lBitsPerPixel=%d\n", lBitsPerPixel);
    IMVA_LOG(kL2, kSrc, "In: lChannelSeq=%d\n", lChannelSeq);
    IMVA_LOG(kL2, kSrc, "In: lWidth=%d\n", lWidth);
    IMVA_LOG(kL2, kSrc, "In: lHeight=%d\n", lHeight);
    IMVA_LOG(kL2, kSrc, "In: lXResolution=%d\n", lXResolution);
    IMVA_LOG(kL2, kSrc, "In: lYResolution=%d\n", lYResolution);
    IMVA_LOG(kL2, kSrc, "In: pStatus=%p\n", (void*)pStatus);
    if (!pStatus) return -4003;
    int32_t status = 0, msg = 0, rowBytes = 0;
    bool allocated = false;
    if (!pDst || !plBytesPerLine) {
        status = -1013, msg = -4003;
    } else if (lBitsPerPixel != 1 && lBitsPerPixel != 8 && lBitsPerPixel != 24 && lBitsPerPixel != 32) {
        status = -1006, msg = -4002;
    } else if (lWidth < 1 || lHeight < 1 || !PCRPatternOfType(lType)) {
        status = -1007, msg = -4003;
    } else if (lChannelSeq < 0 || lChannelSeq > 5) {
        status = -1006, msg = -4002;
    } else {
        // Only missing resolutions are replaced. A positive one below 50 goes through and comes
        // back as status -1014.
        if (lXResolution <= 0) lXResolution = 200;
        if (lYResolution <= 0) lYResolution = 200;
        const int64_t rowLength = (int64_t(lBitsPerPixel) * lWidth + 7) / 8;
        // The size is computed in 64 bits because the allocator takes a 32-bit count; a larger
        // page must count as a failed allocation rather than wrap to a small block.
        const uint64_t size = uint64_t(rowLength) * uint64_t(lHeight);
        rowBytes = int32_t(rowLength);
        if (!*pDst) {
            *pDst = size <= UINT32_MAX ? static_cast<uint8_t*>(AllocateMemory(nullptr, uint32_t(size), 0)) : nullptr;
            if (!*pDst) status = -1012, msg = -4001;
            allocated = *pDst != nullptr;
        }
        if (*pDst) {
            const int32_t bits = lBitsPerPixel == 1 ? 1 : 8;
            const int32_t channels = lBitsPerPixel == 1 ? 1 : lBitsPerPixel / 8;
            const int32_t r = ImvaPCRPatchCodeCreator(PCRPatternOfType(lType), *pDst, bits, channels, lChannelSeq,
                                                      lWidth, lHeight, rowBytes, lXResolution, lYResolution);
            switch (r) {
                case 2:
                    // A page that is too small is reported in the status alone: msg stays 0, so
                    // the buffer is kept.
                    status = -1024;
                    /* Nothing is drawn on a page too small for a sheet; one
                     * that the wrapper allocated goes back white, not as
                     * uninitialised memory. */
                    if (allocated) memset(*pDst, 255, size_t(size));
                    break;
                case -10: status = -1013, msg = -4003; break;
                case -9: status = -1012, msg = -4001; break;
                case -4: status = -1014, msg = -4002; break;
                case -3: status = -1015, msg = -4004; break;
                case -2: status = -1007, msg = -4003; break;
                default:
                    if (r < 0) status = -1007, msg = -4000;
            }
            // Only a page allocated by this call is freed on error; a caller's buffer stays with
            // the caller.
            if (msg != 0 && allocated) {
                FreeMemoryBlock(*pDst);
                *pDst = nullptr;
            }
            if (msg != 0) IMVA_LOG(kL2, kSrc, "Out: *pDst=%p\n", (void*)*pDst);
        }
    }
    /* The row length is known once the values passed their checks, and is
     * handed back whether or not the drawing then succeeds. */
    if (plBytesPerLine) *plBytesPerLine = rowBytes;
    IMVA_LOG(kL2, kSrc, "Out: *plBytesPerLine=%d\n", plBytesPerLine ? *plBytesPerLine : 0);
    *pStatus = status;
    IMVA_LOG(kL2, kSrc, "Out: *pStatus=%d\n", status);
    IMVA_LOG(kL2, kSrc, "MSGOut: %d\n", msg);
    return msg;
}

}  // namespace imva
