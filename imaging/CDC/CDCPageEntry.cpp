/*
 * Prepares the caller's page for a correction core and turns the core's result into the pair to
 * report. cdcCheckPageImage has to pass first, because cdcBringPageImage follows the pointers and
 * uses the sizes without testing them again. The bring step settles stride, ownership and image in
 * CdcPageDst; if a later step fails, cdcDropPageImage needs that same record to know whether the
 * block may be freed.
 */
#include "CDCPageEntry.h"

#include <cstring>

#include "CDCCommon.h"

namespace imva {
namespace {

constexpr const char* kSrc = "CDCCropDeskewCont.c";

// Sequences other than 0, 1 and 3 count as 32 bits, so the range must be checked before.
int DstBits(long dstSeq) { return dstSeq == 0 ? 8 : dstSeq == 1 || dstSeq == 3 ? 24 : 32; }

}  // namespace

CdcStatusPair cdcCheckPageImage(const CdcPageIn& in) {
    auto wrong = [](CdcStatusPair pair) {
        IMVA_LOG(kCdcL1, kSrc, "Error!! Wrong parameters.\n");
        return pair;
    };
    if ((!in.src && !in.lines) || !in.dst) return wrong({-1013, -4003});
    if ((in.srcBits != 8 && in.srcBits != 24 && in.srcBits != 32) || !cdcSequenceFits(in.srcBits >> 3, in.srcSeq))
        return wrong({-1006, -4002});
    const long row = (in.srcBits * in.width + 7) >> 3;
    // srcStride counts only without line pointers, since Line() doesn't use it when they are
    // given.
    if (in.width < 1 || in.height < 1 || in.resX < 1 || in.resY < 1 || (!in.lines && in.srcStride < row))
        return wrong({-1007, -4003});
    // Gray goes only to gray and colour only to colour.
    if (in.dstSeq < 0 || in.dstSeq > 5 || (in.srcBits == 8) != (in.dstSeq == 0)) return wrong({-1006, -4002});
    /* A stride of the caller's must hold the destination's rows, which are
     * wider than the source's when the pixels widen. */
    const long dstRow = (in.width * DstBits(in.dstSeq)) >> 3;
    if (in.doSetStride && in.setStride < dstRow) return wrong({-1007, -4003});
    return {0, 0};
}

CdcStatusPair cdcBringPageImage(const CdcPageIn& in, CdcPageDst* d) {
    const int srcBpp = int((in.srcBits + 7) >> 3), dstBpp = DstBits(in.dstSeq) >> 3;
    d->bytesPerPixel = dstBpp;
    d->stride = in.doSetStride ? in.setStride : (in.width * DstBits(in.dstSeq)) >> 3;
    d->inPlace = *in.dst == in.Line(0);
    d->allocated = false;
    if (d->inPlace && (srcBpp != dstBpp || (!in.lines && d->stride != in.srcStride) ||
                       (in.lines && in.height > 1 && in.lines[1] != in.lines[0] + d->stride))) {
        /* Rows that change their size in place would overwrite the rows below
         * them before they are read. */
        IMVA_LOG(kCdcL1, kSrc, "Error!! Wrong parameters.\n");
        return {-1007, -4003};
    }
    if (!*in.dst) {
        // Widened before the product, as long has 32 bits on some platforms.
        const uint64_t size = uint64_t(d->stride) * uint64_t(in.height);
        *in.dst = static_cast<uint8_t*>(cdcAllocateMemory(nullptr, size));
        if (!*in.dst) {
            IMVA_LOG(kCdcL1, kSrc, "Error!! - Memory allocated. AllocatedSize=%u\n", unsigned(size));
            return {-1012, -4001};
        }
        d->allocated = true;
    }
    d->image = *in.dst;
    if (d->inPlace && !in.doSetStride && in.srcSeq == in.dstSeq) return {0, 0};
    const long row = (in.srcBits * in.width + 7) >> 3;
    // Equal sequences aren't enough: a 32-bit source with sequence 1 has a 24-bit destination, so
    // it takes the conversion below.
    if (in.srcSeq == in.dstSeq && srcBpp == dstBpp) {
        if (!d->inPlace)
            for (long y = 0; y < in.height; ++y) memcpy(d->image + y * d->stride, in.Line(y), size_t(row));
        return {0, 0};
    }
    int sp[4], dp[4];
    if (cdcGetRGBChannelSequence(srcBpp, int(in.srcSeq), sp) < 1 ||
        cdcGetRGBChannelSequence(dstBpp, int(in.dstSeq), dp) < 1) {
        IMVA_LOG(kCdcL1, kSrc, "Error!! Wrong parameters.\n");
        cdcDropPageImage(in, d);
        return {-1007, -4003};
    }
    /* Destination A, R, G, B from the source's A, R, G, B bytes; the pixel is
     * read whole first, so that a conversion in place reorders it soundly. */
#pragma omp parallel for schedule(static)
    for (long y = 0; y < in.height; ++y) {
        const uint8_t* s = in.Line(y);
        uint8_t* o = d->image + y * d->stride;
        for (long x = 0; x < in.width; ++x, s += srcBpp, o += dstBpp) {
            const uint8_t a = s[sp[3]], r = s[sp[0]], g = s[sp[1]], b = s[sp[2]];
            // The fourth byte goes first, so if dp[3] names a colour's byte, the colour stays.
            o[dp[3]] = a, o[dp[0]] = r, o[dp[1]] = g, o[dp[2]] = b;
        }
    }
    return {0, 0};
}

void cdcDropPageImage(const CdcPageIn& in, CdcPageDst* d) {
    // A caller's own block or an in-place source is left alone, and a second call does nothing.
    if (!d->allocated) return;
    IMVA_LOG(kCdcL1, kSrc, "In: Free memory-*pDst=%p\n", static_cast<void*>(*in.dst));
    FreeMemoryBlock(*in.dst);
    *in.dst = nullptr;
    d->image = nullptr;
    d->allocated = false;
}

CdcStatusPair cdcPageStatus(int core) {
    // kCdcNoEdge is caught in both signs before the default, which takes results from 0 up as
    // success and unlisted negative ones as {-1007, -4000}.
    switch (core) {
        case kCdcTooSmall:
        case kCdcNoEdge:
        case -kCdcNoEdge: return {-1024, 0};
        case -2: return {-1007, -4003};
        case -3: return {-1015, -4004};
        case -4: return {-1014, -4002};
        case -9: return {-1012, -4001};
        case -10: return {-1013, -4003};
        default: return core >= 0 ? CdcStatusPair{0, 0} : CdcStatusPair{-1007, -4000};
    }
}

}  // namespace imva
