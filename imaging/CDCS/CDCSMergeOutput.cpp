/* The readers of the strip-wise carrier-sheet step: the engine writes the
 * side's image into a buffer of the stored size, which is then laid into
 * the output size the caller wants. */
#include <algorithm>
#include <cstring>

#include "CDC/CDCCommon.h"
#include "CDC/CDCGetSkewedAngle.h"
#include "CDCSCarrierSheet.h"
#include "CDCSMergeState.h"
#include "CDCSMergeTwoSides.h"
#include "core/ImvaMemory.h"

namespace imva {
namespace {

constexpr const char* kSrc = "CDCSMergeTwoSides.c";
constexpr uint32_t kErr = 0x80000001u, kTrace = 0x80000002u, kCall = 0x80000003u, kFree = 0x80000009u;

/* The margin noise draws from a private generator with the sequence of the
 * C library's rand(), so that no other caller of rand changes it. */
CdcRandom g_noise(1);

/* An engine image (W x H, Pe apart) laid into an output (Wout x Hout, Po
 * apart): rows top-aligned, columns centred; the rest takes the fill. */
struct Layout {
    // Pe and Po are line steps in bytes, while W, H, Wout and Hout count pixels and rows. B is the
    // number of bytes per pixel.
    const uint8_t* engine;
    long Pe, W, H;
    uint8_t* dst;
    long Po, Wout, Hout;
    int B;
};

/* Lays one plane out row by row through a scratch row (the output may be
 * the engine buffer itself). The fill line holds Wout x B bytes; with
 * noise, the margin samples are roughened through the clamp table. */
void LayOut(const Layout& l, const uint8_t* fillLine, uint8_t* row, const int* clamp, const int pos[4]) {
    // L is the width of the left margin, S the number of source columns skipped on the left, and X
    // the first output column to the right of the image. An image 800 wide in an output of 1000
    // gives L = 100, S = 0, X = 900; in an output of 600 it gives L = 0, S = 100, X = 600.
    const long L = l.Wout >= l.W ? (l.Wout - l.W) / 2 : 0;
    const long S = l.Wout >= l.W ? 0 : (l.W - l.Wout) / 2;
    const long X = l.Wout >= l.W ? L + l.W : l.Wout;
    // Each colour sample moves by -6 to +6, so the table is read from -6 to 261 and must cover
    // those indexes. In a four-byte pixel the byte at pos[3] keeps its fill value.
    auto roughen = [&](uint8_t* p, long pixels) {
        for (long x = 0; x < pixels; ++x, p += l.B) {
            if (l.B == 1) {
                p[0] = uint8_t(clamp[p[0] + g_noise.Next() % 13 - 6]);
            } else {
                for (int k = 0; k < 3; ++k) p[pos[k]] = uint8_t(clamp[p[pos[k]] + g_noise.Next() % 13 - 6]);
            }
        }
    };
    // When the output is the engine buffer itself, going from the top down works only because Po
    // is then never larger than Pe: row r is written at or before the place it was read from, and
    // no unread row is overwritten.
    for (long r = 0; r < l.Hout; ++r) {
        uint8_t* o = l.dst + r * l.Po;
        if (r < l.H) {
            // The whole source row is copied aside first, because in place the shifted row
            // overlaps its source and its margin would overwrite pixels not yet moved. The scratch
            // row must hold Pe bytes.
            memcpy(row, l.engine + r * l.Pe, size_t(l.Pe));
            memcpy(o + L * l.B, row + S * l.B, size_t((X - L) * l.B));
            if (L > 0) {
                memcpy(o, fillLine, size_t(L * l.B));
                if (clamp) roughen(o, L);
            }
            if (X < l.Wout) {
                memcpy(o + X * l.B, fillLine + X * l.B, size_t((l.Wout - X) * l.B));
                if (clamp) roughen(o + X * l.B, l.Wout - X);
            }
        } else {
            memcpy(o, fillLine, size_t(l.Wout * l.B));
            if (clamp) roughen(o, l.Wout);
        }
    }
}

// A null block is skipped without a log line, so ReadOut can hand over all its scratch pointers at
// its single exit, whether or not it got as far as allocating them.
void FreeLogged(void* block, const char* name, const char* fn) {
    if (!block) return;
    IMVA_LOG_AS(kFree, kSrc, fn, "In: Free memory-%s=%p\n", name, block);
    FreeMemoryInternal(block);
}

/* The body shared by both readers: the side's image from the strip read,
 * or (merged) the image of both sides from the merged read, which has no
 * source to check; its output bits and channel code come in p. */
long ReadOut(bool merged, const char* fn, const CdcReadParams& p, uint8_t* const* pSrc, uint8_t* const* pSrcReq, uint8_t** pDst,
             uint8_t** pIRDst, long* plDetectedDocType, long* plDstWidth, long* plDstHeight, long* plStatus) {
    long fill[3] = {0, 0, 0}, padDoc = 0, docType = 0;
    uint8_t irFill = 0;
    CdcStatusPair pair{0, 0};
    // The indicator decides at the end whether the engine is reset, apart from the status and
    // result given to the caller. Rejected arguments set it to -1, and the read replaces it with
    // its own return value. A failed allocation of a temporary buffer leaves it as it was, so that
    // failure alone causes no reset.
    int indicator = 1;
    // The stored size must have been set before this call, because the engine's buffers are sized
    // from it. Wout and Hout stay 0 until the arguments are accepted, so an early exit reports an
    // empty image.
    long W = lCSDstWidth, H = lCSDstHeight, Wout = 0, Hout = 0;
    bool allocated = false, irAllocated = false, irUsed = false;
    uint8_t *engine = nullptr, *irEngine = nullptr;
    uint8_t *temp = nullptr, *irTemp = nullptr, *padMem = nullptr;
    int* clamp = nullptr;
    const long bits = p.lSrcBitsPerPixel;
    const long seq = p.lDstChannelSeq;
    // The block runs once. Each break leads to the common end, where scratch memory is freed, the
    // outputs are filled in and the modes are switched off, so a new check must leave by break and
    // not by return.
    do {
        if (!plStatus) {
            IMVA_LOG_AS(kErr, kSrc, fn, "Error!! Wrong parameters - Null pointers.\n");
            pair = {-1015, -4003}, indicator = -1;
            break;
        }
        if (W < 1 || H < 1) {
            IMVA_LOG_AS(kErr, kSrc, fn, "Error!! No output image.\n");
            pair = {-1015, -4000}, indicator = -1;
            break;
        }
        // A strip without lines is no error: it ends with result 0, a size of 0 x 0 and no reset,
        // and the output buffer is not touched.
        if (!merged && p.lSrcHeight < 1) break;
        if ((!merged && !pSrc) || !pDst || !plDstWidth || !plDstHeight) {
            IMVA_LOG_AS(kErr, kSrc, fn, "Error!! Wrong parameters - Null pointers.\n");
            pair = {-1013, -4003}, indicator = -1;
            break;
        }
        long reqLines = p.lSrcHeightReq;
        const uint8_t* irReq = p.pIRSrcReq;
        // The requested lines need both a pointer and a count. If either is missing, the pointer,
        // the count and the infrared pointer are cleared together, so the read never sees half a
        // request.
        if (!pSrcReq || reqLines < 1) pSrcReq = nullptr, reqLines = 0, irReq = nullptr;
        if (bits != 8 && bits != 24 && bits != 32) {
            IMVA_LOG_AS(kErr, kSrc, fn, "Error!! Wrong parameters.\n");
            pair = {-1006, -4002}, indicator = -1;
            break;
        }
        // The line step must cover a full row, rounded up to whole bytes: 24 bits at a width of
        // 101 need (2424 + 7) / 8 = 303 bytes.
        if (!merged && (p.lSrcWidth < 1 || p.lSrcBytesPerLine < (bits * p.lSrcWidth + 7) / 8 || p.lXResolution < 1 ||
            p.lYResolution < 1)) {
            IMVA_LOG_AS(kErr, kSrc, fn, "Error!! Wrong parameters.\n");
            pair = {-1007, -4003}, indicator = -1;
            break;
        }
        // The infrared plane and its line step must come together or not at all; one without the
        // other is rejected.
        if (!merged && (p.pIRSrc != nullptr) != (p.lIRSrcBytesPerLine >= 1)) {
            IMVA_LOG_AS(kErr, kSrc, fn, "Error!! Wrong parameters - Bad pIRImage.\n");
            pair = {-1007, -4003}, indicator = -1;
            break;
        }
        if (p.nDoFixedSizeCrop) {
            if (*plDstWidth < 1 || *plDstHeight < 1) {
                IMVA_LOG_AS(kErr, kSrc, fn,
                            "Error!! Wrong parameters. nDoFixedSizeCrop=%d, plDstWidth[0]=%d, plDstHeight[0]=%d\n",
                            p.nDoFixedSizeCrop, int(*plDstWidth), int(*plDstHeight));
                pair = {-1007, -4003}, indicator = -1;
                break;
            }
            IMVA_LOG_AS(kTrace, kSrc, fn,
                        "In: FixedSizeCrop: nDoFixedSizeCrop=%d, plDstWidth[0]=%d, plDstHeight[0]=%d\n",
                        p.nDoFixedSizeCrop, int(*plDstWidth), int(*plDstHeight));
        }
        // The unsigned cast turns a negative code into a huge number, so one comparison rejects
        // codes below 0 as well as above 5. An 8-bit source accepts only code 0.
        if (!merged && (static_cast<unsigned long>(seq) > 5 || (bits == 8 && seq != 0))) {
            IMVA_LOG_AS(kErr, kSrc, fn, "Error!! Wrong parameters.\n");
            pair = {-1006, -4002}, indicator = -1;
            break;
        }
        const long outBits = merged ? bits : seq == 0 ? 8 : (seq == 1 || seq == 3) ? 24 : 32;
        const int B = int(outBits / 8);
        // For a fixed-size crop the caller's width and height are input here, and they are
        // overwritten with the actual size at the end. Without one the stored size is used for now
        // and adjusted after the read.
        Wout = p.nDoFixedSizeCrop ? *plDstWidth : W;
        Hout = p.nDoFixedSizeCrop ? *plDstHeight : H;
        long Po = outBits * Wout / 8, Pe = outBits * W / 8;
        irUsed = pIRDst && (merged ? ImvaCheckHasCDCSMergeIRImage() == 1 : p.pIRSrc != nullptr);
        long Pio = irUsed ? Wout : 0, Pie = irUsed ? W : 0;
        /* The engine's buffer: the output itself when it is large enough. */
        if (!*pDst) {
            Pe = std::max(Pe, Po);
            const uint64_t size = uint64_t(Pe) * uint64_t(std::max(H, Hout));
            *pDst = static_cast<uint8_t*>(cdcAllocateMemory(nullptr, size));
            /* a block of the library's own allocator */
            if (*pDst && !HostAllocatorSet()) cdcsPreferLargePages(*pDst, size);
            if (!*pDst) {
                IMVA_LOG_AS(kErr, kSrc, fn, "Error!! - Memory allocated. AllocatedSize=%llu\n", (unsigned long long)size);
                pair = {-1012, -4001}, indicator = -1;
                break;
            }
            allocated = true;
            engine = *pDst;
        } else if (Wout < W || Hout < H) {
            const uint64_t size = uint64_t(Pe) * uint64_t(H);
            // The caller's buffer is taken to hold just Wout x Hout pixels. If the engine's image
            // is larger in either direction it goes to a temporary block, and LayOut later copies
            // over the part that fits.
            engine = temp = static_cast<uint8_t*>(cdcAllocateMemoryInternal(nullptr, size));
            if (!temp) {
                IMVA_LOG_AS(kErr, kSrc, fn, "Error!! - Memory allocated. AllocatedSize=%llu\n", (unsigned long long)size);
                pair = {-1012, -4001};
                break;
            }
        } else {
            // The caller's buffer is large enough here, so the engine writes into it directly,
            // using the output's line step.
            engine = *pDst;
            Pe = Po;
        }
        if (irUsed) {
            // The infrared plane goes through the same three cases with one byte per pixel: a new
            // block, a temporary one, or the caller's own buffer.
            if (!*pIRDst) {
                Pie = std::max(Pie, Pio);
                const uint64_t size = uint64_t(Pie) * uint64_t(std::max(H, Hout));
                *pIRDst = static_cast<uint8_t*>(cdcAllocateMemory(nullptr, size));
                if (!*pIRDst) {
                    IMVA_LOG_AS(kErr, kSrc, fn, "Error!! - Memory allocated. AllocatedSize=%llu\n", (unsigned long long)size);
                    pair = {-1012, -4001};
                    break;
                }
                irAllocated = true;
                irEngine = *pIRDst;
            } else if (Wout < W || Hout < H) {
                const uint64_t size = uint64_t(Pie) * uint64_t(H);
                irEngine = irTemp = static_cast<uint8_t*>(cdcAllocateMemoryInternal(nullptr, size));
                if (!irTemp) {
                    IMVA_LOG_AS(kErr, kSrc, fn, "Error!! - Memory allocated. AllocatedSize=%llu\n", (unsigned long long)size);
                    pair = {-1012, -4001};
                    break;
                }
            } else {
                irEngine = *pIRDst;
                Pie = Pio;
            }
        }
        /* A page passed through is copied line by line: never more lines
         * than the buffer sized from the stored size holds. */
        long srcHeight = p.lSrcHeight;
        if (CDCSState.nIsPassThrough) srcHeight = std::min(srcHeight, H);
        // The read gets the addresses of lCSDstWidth and lCSDstHeight and may change them, so code
        // after it must not assume that W and H still match them.
        const CdcReadArgs args{pSrc, pSrcReq, engine, fill, 8, bits / 8, p.lSrcChannelSeq, seq, p.lSrcWidth,
                               srcHeight, reqLines, p.lSrcBytesPerLine, Pe, p.pIRSrc, irReq, irEngine, &irFill,
                               p.lIRSrcBytesPerLine, Pie, &padDoc, &docType, &lCSDstWidth, &lCSDstHeight, nullptr};
        int r;
        if (merged) {
            IMVA_LOG_AS(kCall, kSrc, fn, "ImvaReadCDCSMergeImage\n");
            r = ImvaReadCDCSMergeImage(engine, fill, seq, Pe, irEngine, &irFill, Pie, &padDoc, &lCSDstWidth,
                                       &lCSDstHeight);
        } else {
            IMVA_LOG_AS(kCall, kSrc, fn, "ImvaReadCDCSImage_2D\n");
            r = ImvaReadCDCSImage_2D(args);
        }
        indicator = r;
        if (r == -4 || r == -10 || r == -9 || r == -3 || r == -2) {
            pair = r == -4 ? CdcStatusPair{-1014, -4002} : m2sResultPair(r);
            break;
        }
        // The buffers were sized from the earlier W and H, so a larger size reported by the read
        // is cut back to them. A smaller one is taken over.
        W = std::min(lCSDstWidth, W);
        H = std::min(lCSDstHeight, H);
        /* Only a read that wrote an image succeeds: one that returned 0 or
         * -102 leaves the buffer unwritten, which is no page to hand out. */
        const bool ok102 = r == 102 && *pDst && W > 0 && H > 0;
        if (r == 102 || r == -102 || r == 0) {
            pair = ok102 ? CdcStatusPair{0, 0} : CdcStatusPair{-1015, -4005};
        } else if (r < 0) {
            pair = {-1007, -4000};
        } else {
            pair = r == 2 ? CdcStatusPair{-1024, 0} : CdcStatusPair{0, 0};
        }
        // A failed read also clears the stored size, so a further call stops at the check for an
        // output image until a new size has been set.
        if (pair.result != 0) {
            Wout = Hout = Po = Pe = Pio = Pie = 0;
            lCSDstWidth = lCSDstHeight = 0;
        }
        // Without a fixed size the output shrinks to what was read. If 790 of 800 columns remain
        // at 24 bits, Po becomes 2370 while the engine's lines are 2400 apart, so LayOut has to
        // close up the rows.
        if (!p.nDoFixedSizeCrop && pair.result == 0) {
            Wout = W, Hout = H;
            Po = outBits * Wout / 8;
            if (irUsed && (!merged || ImvaCheckHasCDCSMergeIRImage() == 1)) Pio = Wout;
        }
        if (Wout < 1 || Hout < 1 || pair.result != 0) break;
        // Nothing is left to move when the engine wrote straight into the output with the final
        // size and line step. Such an image has no margins either, so the fill colour and the
        // noise do not matter.
        if (engine == *pDst && Pe == Po && Wout == W && Hout == H &&
            (!irUsed || (irEngine == *pIRDst && Pie == Pio)))
            break;
        // One block holds four rows in this order: scratch row (Pe), fill line (Po), infrared
        // scratch row (Pie) and infrared fill line (Pio). The pointers taken from it below depend
        // on that order.
        const uint32_t padSize = uint32_t(Pe + Po + Pie + Pio);
        padMem = static_cast<uint8_t*>(cdcAllocateMemoryInternal(nullptr, padSize));
        if (!padMem) {
            IMVA_LOG_AS(kErr, kSrc, fn, "Error!! - Memory allocated. AllocatedSize=%u\n", padSize);
            pair = {-1012, -4001};
            break;
        }
        if (padDoc) {
            clamp = static_cast<int*>(cdcAllocateMemoryInternal(nullptr, 288 * sizeof(int)));
            if (!clamp) {
                IMVA_LOG_AS(kErr, kSrc, fn, "Error!! - Memory allocated. AllocatedSize=%u\n", unsigned(288 * sizeof(int)));
                pair = {-1012, -4001};
                break;
            }
            // Entry v + 16 holds v limited to 0..255, so -6 gives 0 and 261 gives 255. LayOut
            // receives the table moved on by 16 entries and can index it directly with a negative
            // value.
            for (int v = -16; v < 272; ++v) clamp[v + 16] = std::min(std::max(v, 0), 255);
        }
        uint8_t* row = padMem;
        uint8_t* fillLine = padMem + Pe;
        int pos[4] = {0, 1, 2, 3};
        // The fill line is prepared only when the sizes differ. With equal sizes LayOut just moves
        // rows and never reads it.
        if (Wout != W || Hout != H) {
            if (B == 1) {
                memset(fillLine, int(fill[0]), size_t(Po));
            } else {
                /* A failed lookup resets the engine; a successful one does
                 * not undo the reset a failed read asked for. */
                const int lookup = cdcGetRGBChannelSequence(B, int(seq), pos);
                if (lookup < 1) {
                    indicator = lookup;
                    pair = {-1015, -4005};
                    break;
                }
                for (long x = 0; x < Wout; ++x) {
                    uint8_t* q = fillLine + x * B;
                    q[pos[3]] = 0;
                    q[pos[0]] = uint8_t(fill[0]), q[pos[1]] = uint8_t(fill[1]), q[pos[2]] = uint8_t(fill[2]);
                }
            }
        }
        if (engine != *pDst || Pe != Po || Wout != W || Hout != H)
            LayOut(Layout{engine, Pe, W, H, *pDst, Po, Wout, Hout, B}, fillLine, row, clamp ? clamp + 16 : nullptr,
                   pos);
        if (irUsed && Pio > 0 && *pIRDst && irEngine && !(irEngine == *pIRDst && Pie == Pio && Wout == W && Hout == H)) {
            uint8_t* irRow = padMem + Pe + Po;
            uint8_t* irFillLine = irRow + Pie;
            // The infrared margins take the plain fill value: no clamp table is passed, so no
            // noise is added to them.
            memset(irFillLine, irFill, size_t(Pio));
            LayOut(Layout{irEngine, Pie, W, H, *pIRDst, Pio, Wout, Hout, 1}, irFillLine, irRow, nullptr, pos);
        }
    } while (false);
    FreeLogged(clamp, "pnRGBMem", fn);
    FreeLogged(padMem, "pPadMem", fn);
    FreeLogged(temp, "pCDCDst", fn);
    FreeLogged(irTemp, "pCDCIRDst", fn);
    if (pair.result != 0 && pDst) {
        // Only a block allocated by this call is freed and its pointer cleared; a buffer supplied
        // by the caller stays with the caller. These blocks come from cdcAllocateMemory and go
        // back through FreeMemoryBlock, while the scratch blocks use the internal pair of
        // functions.
        if (allocated) {
            IMVA_LOG_AS(kFree, kSrc, fn, "In: Free memory-*pDst=%p\n", static_cast<void*>(*pDst));
            FreeMemoryBlock(*pDst);
            *pDst = nullptr;
        }
        IMVA_LOG_AS(kTrace, kSrc, fn, "Out: *pDst=%p\n", static_cast<void*>(*pDst));
        if (irUsed) {
            const char* irName = merged ? "*pIRDst" : "*pIRDstImage";
            if (irAllocated) {
                IMVA_LOG_AS(kFree, kSrc, fn, "In: Free memory-%s=%p\n", irName, static_cast<void*>(*pIRDst));
                FreeMemoryBlock(*pIRDst);
                *pIRDst = nullptr;
            }
            IMVA_LOG_AS(kTrace, kSrc, fn, "Out: %s=%p\n", irName, static_cast<void*>(*pIRDst));
        }
    }
    // Rejected arguments and reads that returned 0 or less end the page here. The values reported
    // below are locals, so the reset does not change them.
    if (indicator <= 0) {
        IMVA_LOG_AS(kTrace, kSrc, fn, "Reset CDCS function.\n");
        cdcsResetCDCS();
    }
    if (plDetectedDocType) {
        *plDetectedDocType = docType;
        IMVA_LOG_AS(kTrace, kSrc, fn, "Out: *plDetectedDocType=%d\n", int(docType));
    }
    // The size is written on failures too, so a caller using a fixed size must set it again before
    // each call.
    if (plDstWidth) {
        *plDstWidth = Wout;
        if (merged)
            IMVA_LOG_AS(kTrace, kSrc, fn, "Out: plDstWidth[0]=%d\n", int(Wout));
        else
            IMVA_LOG_AS(kTrace, kSrc, fn, "Out: *plDstWidth=%d\n", int(Wout));
    }
    if (plDstHeight) {
        *plDstHeight = Hout;
        if (merged)
            IMVA_LOG_AS(kTrace, kSrc, fn, "Out: plDstHeight[0]=%d\n", int(Hout));
        else
            IMVA_LOG_AS(kTrace, kSrc, fn, "Out: *plDstHeight=%d\n", int(Hout));
    }
    if (plStatus) {
        *plStatus = pair.status;
        IMVA_LOG_AS(kTrace, kSrc, fn, "Out: *plStatus=%d\n", int(pair.status));
    }
    // Both modes are switched off on every way out, so they hold for one read and must be set
    // again before the next.
    cdcSetSwitchBackgroundMode(0);
    cdcSetWholeImageMode(0);
    IMVA_LOG_AS(kTrace, kSrc, fn, "MSGOut: %d\n", int(pair.result));
    return pair.result;
}

}  // namespace

// The entry for sources given as line pointers. It passes on its own name, so the messages of the
// shared body appear under the function that was called.
long m2sCSReadImage_2D(const CdcReadParams& p, uint8_t* const* pSrc, uint8_t* const* pSrcReq, uint8_t** pDst,
                       uint8_t** pIRDst, long* plDetectedDocType, long* plDstWidth, long* plDstHeight,
                       long* plStatus) {
    IMVA_LOG(kTrace, kSrc, "In: pSrc=%p\n", static_cast<const void*>(pSrc));
    IMVA_LOG(kTrace, kSrc, "In: pSrcReq=%p\n", static_cast<const void*>(pSrcReq));
    IMVA_LOG(kTrace, kSrc, "In: pDst=%p\n", static_cast<void*>(pDst));
    IMVA_LOG(kTrace, kSrc, "In: lSrcBitsPerPixel=%d\n", int(p.lSrcBitsPerPixel));
    IMVA_LOG(kTrace, kSrc, "In: lSrcChannelSeq=%d\n", int(p.lSrcChannelSeq));
    IMVA_LOG(kTrace, kSrc, "In: lDstChannelSeq=%d\n", int(p.lDstChannelSeq));
    IMVA_LOG(kTrace, kSrc, "In: lSrcWidth=%d\n", int(p.lSrcWidth));
    IMVA_LOG(kTrace, kSrc, "In: lSrcHeight=%d\n", int(p.lSrcHeight));
    IMVA_LOG(kTrace, kSrc, "In: lSrcHeightReq=%d\n", int(p.lSrcHeightReq));
    IMVA_LOG(kTrace, kSrc, "In: lSrcBytesPerLine=%d\n", int(p.lSrcBytesPerLine));
    IMVA_LOG(kTrace, kSrc, "In: lXResolution=%d\n", int(p.lXResolution));
    IMVA_LOG(kTrace, kSrc, "In: lYResolution=%d\n", int(p.lYResolution));
    IMVA_LOG(kTrace, kSrc, "In: pIRSrc=%p\n", static_cast<const void*>(p.pIRSrc));
    IMVA_LOG(kTrace, kSrc, "In: pIRSrcReq=%p\n", static_cast<const void*>(p.pIRSrcReq));
    IMVA_LOG(kTrace, kSrc, "In: pIRDst=%p\n", static_cast<void*>(pIRDst));
    IMVA_LOG(kTrace, kSrc, "In: lIRSrcBytesPerLine=%d\n", int(p.lIRSrcBytesPerLine));
    IMVA_LOG(kTrace, kSrc, "In: nDoFixedSizeCrop=%d\n", p.nDoFixedSizeCrop);
    IMVA_LOG(kTrace, kSrc, "In: plDstWidth=%p\n", static_cast<void*>(plDstWidth));
    IMVA_LOG(kTrace, kSrc, "In: plDstHeight=%p\n", static_cast<void*>(plDstHeight));
    IMVA_LOG(kTrace, kSrc, "In: plStatus=%p\n", static_cast<void*>(plStatus));
    return ReadOut(false, __func__, p, pSrc, pSrcReq, pDst, pIRDst, plDetectedDocType, plDstWidth, plDstHeight,
                   plStatus);
}

long m2sCSReadImage(const CdcReadParams& p, const uint8_t* pSrc, const uint8_t* pSrcReq, uint8_t** pDst,
                    uint8_t** pIRDst, long* plDetectedDocType, long* plDstWidth, long* plDstHeight, long* plStatus) {
    IMVA_LOG(kTrace, kSrc, "In\n");
    // A local status goes to the inner call, so plStatus may be null here although ReadOut rejects
    // a null one.
    long status = 0, result;
    // Height and line step are checked first because the line arrays are built from them.
    if (p.lSrcHeight < 1 || p.lSrcBytesPerLine < 1 || !pSrc) {
        IMVA_LOG(kErr, kSrc, "Error!! Wrong parameters.\n");
        status = -1013;
        result = -4003;
    } else {
        CdcReadParams q = p;
        const bool withReq = pSrcReq && p.lSrcHeightReq > 0;
        // A request with a pointer but no lines, or lines but no pointer, is dropped with a
        // warning, and the strip itself is still read.
        if (!withReq) {
            if (pSrcReq || p.lSrcHeightReq > 0) IMVA_LOG(kErr, kSrc, "Warning!! Wrong parameters, set null image.\n");
            q.lSrcHeightReq = 0;
        }
        uint8_t** lines = cdcLineArray(pSrc, p.lSrcHeight, p.lSrcBytesPerLine, kSrc, __func__);
        uint8_t** req = lines && withReq ? cdcLineArray(pSrcReq, p.lSrcHeightReq, p.lSrcBytesPerLine, kSrc, __func__)
                                         : nullptr;
        // A missing request array counts as a failure only when a request was wanted; otherwise
        // null is the normal value.
        if (!lines || (withReq && !req)) {
            status = -1012;
            result = -4001;
        } else {
            result = m2sCSReadImage_2D(q, lines, req, pDst, pIRDst, plDetectedDocType, plDstWidth, plDstHeight,
                                       &status);
        }
        // The arrays are released after the read has returned, because it reaches the source
        // through them.
        cdcFree(req);
        cdcFree(lines);
    }
    if (plStatus) {
        *plStatus = status;
        IMVA_LOG(kTrace, kSrc, "Out: *plStatus=%d\n", int(status));
    }
    IMVA_LOG(kTrace, kSrc, "MSGOut: %d\n", int(result));
    return result;
}

long m2sCSReadMergedImage(uint8_t** pDst, long lDstBitsPerPixel, long lDstChannelSeq, uint8_t** pIRDst,
                          int nDoFixedSizeCrop, long* plDstWidth, long* plDstHeight, long* plStatus) {
    IMVA_LOG(kTrace, kSrc, "In: pDst=%p\n", static_cast<void*>(pDst));
    IMVA_LOG(kTrace, kSrc, "In: lDstBitsPerPixel=%d\n", int(lDstBitsPerPixel));
    IMVA_LOG(kTrace, kSrc, "In: lDstChannelSeq=%d\n", int(lDstChannelSeq));
    IMVA_LOG(kTrace, kSrc, "In: pIRDst=%p\n", static_cast<void*>(pIRDst));
    IMVA_LOG(kTrace, kSrc, "In: nDoFixedSizeCrop=%d\n", nDoFixedSizeCrop);
    IMVA_LOG(kTrace, kSrc, "In: plDstWidth=%p\n", static_cast<void*>(plDstWidth));
    IMVA_LOG(kTrace, kSrc, "In: plDstHeight=%p\n", static_cast<void*>(plDstHeight));
    IMVA_LOG(kTrace, kSrc, "In: plStatus=%p\n", static_cast<void*>(plStatus));
    // Zero initialisation leaves the source fields empty, which the merged path does not check.
    // The output depth travels in lSrcBitsPerPixel, where ReadOut looks for it, and must be 8, 24
    // or 32.
    CdcReadParams q{};
    q.lSrcBitsPerPixel = lDstBitsPerPixel;
    q.lDstChannelSeq = lDstChannelSeq;
    q.nDoFixedSizeCrop = nDoFixedSizeCrop;
    return ReadOut(true, __func__, q, nullptr, nullptr, pDst, pIRDst, nullptr, plDstWidth, plDstHeight, plStatus);
}

}  // namespace imva
