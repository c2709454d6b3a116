/* The output entry: buffers, the output core, the status pair and the final
 * layout (the engine's size, or a caller-given size with the page centred
 * horizontally and padded). */
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "CDCCommon.h"
#include "CDCCropDeskewCont.h"
#include "CDCCropDeskewContLib.h"
#include "CDCEntryStatus.h"
#include "core/ImvaMemory.h"

namespace imva {
namespace {

// Checks the caller's arguments, has ImvaReadCDCImage_2D render the page, and lays the result out
// as packed lines of the size the caller gets. cdcReadImage turns contiguous buffers into line
// pointers and hands over to cdcReadImage_2D, which does the work. The page size comes from
// cdcGetOutputSize, so the page has to be decided before the call. Failures leave the main block
// early and meet in one closing section that frees buffers, resets the side where needed, stores
// the page size and puts two modes back to 0.
constexpr const char* kSrc = "CDCCropDeskewCont.c";

CdcStatusPair ReadStatus(int r, long W, long H) {
    // These two codes count as success as long as a page of at least 1 x 1 came out.
    if (r == kCdcNoEdge || r == kCdcNoOutput) return W >= 1 && H >= 1 ? CdcStatusPair{0, 0} : CdcStatusPair{-1015, -4005};
    // Zero, -1 and codes below -4 other than -9 and -10 are failures of the rendering; what is
    // left goes to cdcStripStatus. cdcReadImage_2D repeats this split in noPage, so the two have
    // to change together.
    if (r == -1 || (r < -4 && r != -9 && r != -10) || r == 0) return {-1007, -4000};
    return cdcStripStatus(r);
}

/* The pad pixels [from, to) of an output line made to look like the
 * document's background: each colour byte (the only byte of a gray pixel)
 * moves by -6 to +6 levels from the C library's generator, clamped; pixels
 * in order, red before green before blue, the fourth byte left alone. */
void AddPadNoise(uint8_t* line, long from, long to, int bpp, const int pos[4]) {
    const int bytes = bpp == 1 ? 1 : 3;
    for (long x = from; x < to; ++x) {
        uint8_t* p = line + x * bpp;
        for (int k = 0; k < bytes; ++k) {
            uint8_t& v = p[bpp == 1 ? 0 : pos[k]];
            // The sum is clamped as an int before it narrows to a byte: 253 + 5 = 258 becomes 255
            // and does not wrap round to 2.
            v = uint8_t(std::min(std::max(int(v) + std::rand() % 13 - 6, 0), 255));
        }
    }
}

}  // namespace

// A null *pDst asks for a buffer, which passes to the caller on success and is freed and nulled on
// failure. A caller's own buffer has to hold outH packed lines of outW pixels. plDstWidth and
// plDstHeight are read as well as written when nDoFixedSizeCrop is set.
long cdcReadImage_2D(const CdcReadParams& p, uint8_t* const* src, uint8_t* const* srcReq, uint8_t** pDst,
                     uint8_t** pIRDst, long* plDetectedDocType, long* plDstWidth, long* plDstHeight, long* plStatus) {
    constexpr const char* kFn = "cdcReadImage_2D";
    IMVA_LOG_AS(kCdcL2, kSrc, kFn, "In\n");
    auto in = [&](const char* name, long v) { cdcLogEntryValue(kSrc, kFn, "In", name, v); };
    auto inPtr = [&](const char* name, const void* v) { cdcLogEntryPointer(kSrc, kFn, "In", name, v); };
    inPtr("pSrc", src);
    inPtr("pSrcReq", srcReq);
    inPtr("pDst", pDst);
    in("lSrcBitsPerPixel", p.lSrcBitsPerPixel);
    in("lSrcChannelSeq", p.lSrcChannelSeq);
    in("lDstChannelSeq", p.lDstChannelSeq);
    in("lSrcWidth", p.lSrcWidth);
    in("lSrcHeight", p.lSrcHeight);
    in("lSrcHeightReq", p.lSrcHeightReq);
    in("lSrcBytesPerLine", p.lSrcBytesPerLine);
    in("lXResolution", p.lXResolution);
    in("lYResolution", p.lYResolution);
    inPtr("pIRSrc", p.pIRSrc);
    inPtr("pIRSrcReq", p.pIRSrcReq);
    inPtr("pIRDst", pIRDst);
    in("lIRSrcBytesPerLine", p.lIRSrcBytesPerLine);
    in("nDoFixedSizeCrop", p.nDoFixedSizeCrop);
    inPtr("plDetectedDocType", plDetectedDocType);
    inPtr("plDstWidth", plDstWidth);
    inPtr("plDstHeight", plDstHeight);
    inPtr("plStatus", plStatus);
    // Without a place for the status the call ends before it touches any state: the side is not
    // reset and the modes at the end are not cleared.
    if (!plStatus) return -4003;
    const int side = cdcGetInputInfo()->IsRearSide != 0;
    long W = 0, H = 0;
    cdcGetOutputSize(&W, &H);
    CdcStatusPair pair{0, 0};
    int core = kCdcOk;
    bool reset = false, sizesZero = false;
    // W and H follow the rendered page, outW and outH the image handed to the caller; they differ
    // only with a fixed-size crop.
    long outW = W, outH = H, docType = 0;
    bool allocated = false, irAllocated = false;
    /* the engine's page when the caller's buffer is smaller than it */
    uint8_t *aside = nullptr, *irAside = nullptr;
    // The block runs once; break is the way to the common cleanup below it.
    do {
        if (W < 1 || H < 1) {
            IMVA_LOG(kCdcL1, kSrc, "Error!! Wrong parameters.\n");
            pair = {-1007, -4003}, reset = true, sizesZero = true;
            break;
        }
        if (!pDst || !src || !plDstHeight || !plDstWidth) {
            IMVA_LOG(kCdcL1, kSrc, "Error!! Wrong parameters.\n");
            pair = {-1013, -4003}, reset = true, sizesZero = true;
            break;
        }
        const long bits = p.lSrcBitsPerPixel;
        if (bits != 8 && bits != 24 && bits != 32) {
            IMVA_LOG(kCdcL1, kSrc, "Error!! Wrong parameters.\n");
            pair = {-1006, -4002}, reset = true, sizesZero = true;
            break;
        }
        // A source line may be longer than its pixels but not shorter: 100 pixels of 24 bits need
        // (2400 + 7) >> 3 = 300 bytes.
        if (p.lSrcHeight < 1 || p.lSrcWidth < 1 || p.lXResolution < 1 || p.lYResolution < 1 ||
            p.lSrcBytesPerLine < (bits * p.lSrcWidth + 7) >> 3) {
            IMVA_LOG(kCdcL1, kSrc, "Error!! Wrong parameters.\n");
            pair = {-1007, -4003}, reset = true, sizesZero = true;
            break;
        }
        // The infrared pointer and a line length covering the width must come together or both be
        // missing; infrared has one byte per pixel.
        if ((p.lIRSrcBytesPerLine >= p.lSrcWidth) != (p.pIRSrc != nullptr)) {
            IMVA_LOG(kCdcL1, kSrc, "Error!! Wrong parameters - Bad pIRSrc.\n");
            pair = {-1007, -4003}, reset = true, sizesZero = true;
            break;
        }
        long reqLines = p.lSrcHeightReq;
        const uint8_t* irReq = p.pIRSrcReq;
        // The lines below the page need both a count and pointers. If either is missing the
        // infrared part is dropped with them, so the core sees no half-filled set.
        if (reqLines < 1 || !srcReq) srcReq = nullptr, irReq = nullptr, reqLines = 0;
        if (p.nDoFixedSizeCrop) {
            if (*plDstWidth < 1 || *plDstHeight < 1) {
                IMVA_LOG(kCdcL1, kSrc,
                         "Error!! Wrong parameters. nDoFixedSizeCrop=%d, plDstWidth[0]=%ld, plDstHeight[0]=%ld\n",
                         p.nDoFixedSizeCrop, *plDstWidth, *plDstHeight);
                pair = {-1007, -4003}, reset = true, sizesZero = true;
                break;
            }
            IMVA_LOG(kCdcL2, kSrc, "In: FixedSizeCrop: nDoFixedSizeCrop=%d, plDstWidth[0]=%ld, plDstHeight[0]=%ld\n",
                     p.nDoFixedSizeCrop, *plDstWidth, *plDstHeight);
            outW = *plDstWidth;
            outH = *plDstHeight;
        }
        const long seq = p.lDstChannelSeq;
        long outBits;
        // Gray sources accept only sequence 0. This failure neither resets the side nor zeroes the
        // reported sizes. A colour source with sequence 0 passes here and is refused by the core.
        if (seq < 0 || seq > 5 || (bits == 8 && seq != 0)) {
            IMVA_LOG(kCdcL1, kSrc, "Error!! Wrong parameters.\n");
            pair = {-1006, -4002};
            break;
        }
        // Sequences 2, 4 and 5 have four bytes per pixel, 1 and 3 have three; the core derives its
        // dstChannels by the same rule.
        outBits = bits == 8 || seq == 0 ? 8 : (seq == 2 || seq == 4 || seq == 5) ? 32 : 24;
        const int bpp = int(outBits / 8);
        // E is the line length the core renders with and D the one the caller gets, both without
        // alignment padding.
        long E = (outBits * W) >> 3;
        const long D = (outBits * outW) >> 3;
        uint8_t* engine = nullptr;
        if (*pDst) {
            // The core writes a full W x H page, so the caller's buffer serves directly only if it
            // covers both dimensions. A page of 1000 x 1400 with an output of 1200 x 1300 is
            // rendered aside, since 100 lines would not fit.
            if (outW >= W && outH >= H) {
                E = D;
                engine = *pDst;
            } else {
                const uint64_t size = uint64_t(H) * uint64_t(E);
                aside = static_cast<uint8_t*>(cdcAllocateMemoryInternal(nullptr, size));
                if (!aside) {
                    IMVA_LOG_AS(kCdcL1, kSrc, kFn, "Error!! - Memory allocated. AllocatedSize=%llu\n",
                                (unsigned long long)size);
                    pair = {-1012, -4001};
                    break;
                }
                engine = aside;
            }
        } else {
            // The new buffer covers the larger of page and output in both directions, so the page
            // can be rendered into it and then laid out in place.
            E = std::max(E, D);
            const uint64_t size = uint64_t(std::max(outH, H)) * uint64_t(E);
            *pDst = static_cast<uint8_t*>(cdcAllocateMemory(nullptr, size));
            if (!*pDst) {
                IMVA_LOG(kCdcL1, kSrc, "Error!! - Memory allocated. AllocatedSize=%llu\n", (unsigned long long)size);
                pair = {-1012, -4001};
                break;
            }
            allocated = true;
            engine = *pDst;
        }
        const bool irOut = pIRDst && p.pIRSrc;
        long EIR = 0;
        uint8_t* irEngine = nullptr;
        if (irOut) {
            // Infrared follows the same three cases as the colour buffer; its line lengths are
            // plain widths.
            if (*pIRDst && outW >= W && outH >= H) {
                EIR = outW;
                irEngine = *pIRDst;
            } else if (*pIRDst) {
                EIR = W;
                const uint64_t size = uint64_t(H) * uint64_t(W);
                irAside = static_cast<uint8_t*>(cdcAllocateMemoryInternal(nullptr, size));
                if (!irAside) {
                    IMVA_LOG_AS(kCdcL1, kSrc, kFn, "Error!! - Memory allocated. AllocatedSize=%llu\n",
                                (unsigned long long)size);
                    pair = {-1012, -4001};
                    break;
                }
                irEngine = irAside;
            } else {
                EIR = std::max(W, outW);
                const uint64_t size = uint64_t(std::max(outH, H)) * uint64_t(EIR);
                *pIRDst = static_cast<uint8_t*>(cdcAllocateMemory(nullptr, size));
                if (!*pIRDst) {
                    IMVA_LOG(kCdcL1, kSrc, "Error!! - Memory allocated. AllocatedSize=%llu\n", (unsigned long long)size);
                    pair = {-1012, -4001};
                    break;
                }
                irAllocated = true;
                irEngine = *pIRDst;
            }
        }
        long pad[3] = {0, 0, 0}, padDoc = 0, fw = W, fh = H;
        uint8_t irPad = 255;
        const CdcReadArgs args{src, srcReq, engine, pad, 8, bits / 8, p.lSrcChannelSeq, seq, p.lSrcWidth,
                               p.lSrcHeight, reqLines, p.lSrcBytesPerLine, E, p.pIRSrc, irReq, irEngine, &irPad,
                               p.lIRSrcBytesPerLine, irOut ? EIR : 0, &padDoc, &docType, &fw, &fh, nullptr};
        core = ImvaReadCDCImage_2D(args);
        pair = ReadStatus(core, fw, fh);
        // Codes below 1 reset the side even when ReadStatus calls the page a success.
        if (core < 1) reset = true;
        /* A failure of the rendering itself, or a page without a size,
         * leaves no size; an argument, format or memory failure of the core
         * keeps the sizes it reports. */
        const bool noPage = core == -1 || core == 0 || (core < -4 && core != -9 && core != -10 && core != kCdcNoOutput);
        if (noPage || ((core == kCdcNoEdge || core == kCdcNoOutput) && (fw < 1 || fh < 1))) {
            W = H = outW = outH = 0;
            break;
        }
        W = fw, H = fh;
        if (pair.result != 0) break;
        // The core may have trimmed the page, so without a fixed size the output shrinks to what
        // it reports.
        if (!p.nDoFixedSizeCrop) outW = W, outH = H;
        if (W < 1 || H < 1) break;
        const long Dn = (outBits * outW) >> 3;
        // A trimmed page still has the old line length: 1000 colour pixels rendered at 3000 bytes
        // and trimmed to 980 must be repacked to 2940.
        const bool unchanged = E == Dn && engine == *pDst && outW == W && outH == H;
        if (!unchanged) {
            /* Horizontal placement: centred; a narrower output cuts the page. */
            const long S = outW < W ? (W - outW) >> 1 : 0, P = outW < W ? 0 : (outW - W) >> 1;
            // Page pixels from S on fill output columns P to C. With W = 1000, an output of 1200
            // gives S = 0, P = 100, C = 1100; an output of 800 gives S = 100, P = 0, C = 800.
            const long C = outW < W ? outW : W + P;
            std::vector<uint8_t> line(static_cast<size_t>(E)), padLine(static_cast<size_t>(Dn));
            int pos[4] = {0, 1, 2, 3};
            if (bpp > 1 && cdcGetRGBChannelSequence(bpp, int(seq), pos) < 1) {
                pair = {-1015, -4005};
                W = H = outW = outH = 0;
                break;
            }
            // One line of pure pad colour is built once and copied from for both margins and for
            // the lines below the page.
            for (long x = 0; x < outW; ++x) {
                uint8_t* o = padLine.data() + x * bpp;
                if (bpp == 1) {
                    o[0] = uint8_t(pad[0]);
                } else {
                    if (bpp == 4) o[pos[3]] = 0;
                    o[pos[0]] = uint8_t(pad[0]), o[pos[1]] = uint8_t(pad[1]), o[pos[2]] = uint8_t(pad[2]);
                }
            }
            // The page stays at the top: extra output lines are pad, and page lines past outH are
            // dropped.
            for (long i = 0; i < outH; ++i) {
                uint8_t* o = *pDst + i * Dn;
                if (i < H) {
                    // Source and target may share a buffer and overlap, hence the copy through a
                    // line of its own. Going downwards works in place because Dn does not exceed E
                    // there, so writing line i ends before line i + 1 begins.
                    memcpy(line.data(), engine + i * E, size_t(E));
                    memcpy(o + P * bpp, line.data() + S * bpp, size_t((C - P) * bpp));
                    memcpy(o, padLine.data(), size_t(P * bpp));
                    memcpy(o + C * bpp, padLine.data() + C * bpp, size_t((outW - C) * bpp));
                    if (padDoc) AddPadNoise(o, 0, P, bpp, pos), AddPadNoise(o, C, outW, bpp, pos);
                } else {
                    memcpy(o, padLine.data(), size_t(Dn));
                    if (padDoc) AddPadNoise(o, 0, outW, bpp, pos);
                }
            }
            if (irOut && irEngine) {
                const bool irSame = EIR == outW && irEngine == *pIRDst && outW == W && outH == H;
                // The infrared plane gets the same placement with irPad around it, and no noise.
                if (!irSame) {
                    std::vector<uint8_t> irLine(static_cast<size_t>(EIR));
                    for (long i = 0; i < outH; ++i) {
                        uint8_t* o = *pIRDst + i * outW;
                        if (i < H) {
                            memcpy(irLine.data(), irEngine + i * EIR, size_t(EIR));
                            memset(o, irPad, size_t(outW));
                            memcpy(o + P, irLine.data() + S, size_t(C - P));
                        } else {
                            memset(o, irPad, size_t(outW));
                        }
                    }
                }
            }
        }
    } while (false);
    cdcFree(aside);
    cdcFree(irAside);
    if (pair.result != 0) {
        // Only buffers allocated in this call are released; one supplied by the caller stays with
        // the caller.
        if (allocated) {
            IMVA_LOG_AS(kCdcL9, kSrc, kFn, "In: Free memory-*pDst=%p\n", static_cast<void*>(*pDst));
            FreeMemoryBlock(*pDst);
            *pDst = nullptr;
            IMVA_LOG_AS(kCdcL2, kSrc, kFn, "Out: *pDst=%p\n", static_cast<void*>(*pDst));
        }
        if (irAllocated) {
            IMVA_LOG_AS(kCdcL9, kSrc, kFn, "In: Free memory-*pIRDst=%p\n", static_cast<void*>(*pIRDst));
            FreeMemoryBlock(*pIRDst);
            *pIRDst = nullptr;
            IMVA_LOG_AS(kCdcL2, kSrc, kFn, "Out: *pIRDst=%p\n", static_cast<void*>(*pIRDst));
        }
    }
    // Rejected arguments report a size of 0, while W and H keep the decided page size for
    // cdcSetOutputSize.
    if (sizesZero) outW = outH = 0;
    if (reset) {
        IMVA_LOG_AS(kCdcL1, kSrc, kFn, "Reset CDC function.\n");
        cdcResetSide(side);
    }
    cdcSetOutputSize(W, H);
    auto outLine = [&](const char* name, long v) { cdcLogEntryValue(kSrc, kFn, "Out", name, v); };
    if (plDetectedDocType) *plDetectedDocType = docType, outLine("*plDetectedDocType", docType);
    if (plDstWidth) *plDstWidth = outW, outLine("*plDstWidth", outW);
    if (plDstHeight) *plDstHeight = outH, outLine("*plDstHeight", outH);
    *plStatus = pair.status;
    outLine("*plStatus", pair.status);
    // Both modes go back to 0 on success and failure alike, so a setting made earlier does not
    // carry over to the next page.
    cdcSetWholeImageMode(0);
    cdcSetSwitchBackgroundMode(0);
    IMVA_LOG_AS(kCdcL2, kSrc, kFn, "MSGOut: %ld\n", pair.result);
    return pair.result;
}

// Takes images as contiguous memory and builds the line pointers cdcReadImage_2D wants. Nothing is
// copied, so the source has to stay valid during the call.
long cdcReadImage(const CdcReadParams& p, const uint8_t* src, const uint8_t* srcReq, uint8_t** pDst,
                  uint8_t** pIRDst, long* plDetectedDocType, long* plDstWidth, long* plDstHeight, long* plStatus) {
    IMVA_LOG(kCdcL2, kSrc, "In\n");
    long status = 0, result;
    // A bad source ends here without cdcReadImage_2D: the output sizes are not written, and the
    // side and the modes stay as they are.
    if (p.lSrcHeight < 1 || p.lSrcBytesPerLine < 1 || !src) {
        IMVA_LOG(kCdcL1, kSrc, "Error!! Wrong parameters.\n");
        status = -1013;
        result = -4003;
    } else {
        std::vector<uint8_t*> lines(static_cast<size_t>(p.lSrcHeight)), req;
        for (long i = 0; i < p.lSrcHeight; ++i) lines[size_t(i)] = const_cast<uint8_t*>(src) + i * p.lSrcBytesPerLine;
        CdcReadParams q = p;
        // The lines below the page use the same line length as the source.
        if (p.lSrcHeightReq > 0 && srcReq) {
            req.resize(size_t(p.lSrcHeightReq));
            for (long i = 0; i < p.lSrcHeightReq; ++i)
                req[size_t(i)] = const_cast<uint8_t*>(srcReq) + i * p.lSrcBytesPerLine;
        } else {
            // Only a count without an image, or an image without a count, earns the warning;
            // having neither is normal.
            if ((p.lSrcHeightReq > 0) != (srcReq != nullptr))
                IMVA_LOG(kCdcL1, kSrc, "Warning!! Wrong bottom image, set null image.\n");
            q.lSrcHeightReq = 0;
        }
        // The local status keeps the pointer non-null, so plStatus may be null for callers of this
        // function.
        result = cdcReadImage_2D(q, lines.data(), req.empty() ? nullptr : req.data(), pDst, pIRDst,
                                 plDetectedDocType, plDstWidth, plDstHeight, &status);
    }
    if (plStatus) *plStatus = status;
    IMVA_LOG(kCdcL2, kSrc, "Out: *plStatus=%ld\n", status);
    IMVA_LOG(kCdcL2, kSrc, "MSGOut: %ld\n", result);
    return result;
}

}  // namespace imva
