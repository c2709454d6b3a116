/* The front of the form-paper engine. */
#include "CFPContFormPaper.h"

#include <algorithm>
#include <climits>

#include "CFPContFormPaperLib.h"
#include "core/ImvaDebug.h"
#include "core/ImvaLifecycle.h"

namespace imva {
namespace {

// Checks the caller's arguments, turns paper lengths in inches into rows and hands one strip at a
// time to the engine, whose result Translate maps to a status and a message code. Nothing is kept
// here between calls: the buffered rows live in the engine, one set for each side. An argument
// refused here does not reach the engine, so rows already buffered stay as they were, while an
// error found by the engine itself drops them. The lifecycle steps at the end go through cfpReset
// like any other caller.
const char* const kSrc = "CFPContFormPaper";
constexpr uint32_t kL1 = 0x80000001u, kL2 = 0x80000002u, kL6 = 0x80000006u;

/* The engine's result as status and message code. */
long Translate(int result, long* status) {
    switch (result) {
        // Result 2 has a status of its own but message 0, so a caller that looks at the message
        // alone takes it for success.
        case 2: *status = -1024; return 0;
        case -10: *status = -1013; return -4003;
        case -9: *status = -1012; return -4001;
        case -4: *status = -1014; return -4002;
        case -3: *status = -1015; return -4004;
        case -2: *status = -1007; return -4003;
        default: break;
    }
    // Catches 0 and the negative codes not listed above; any other positive result counts as
    // success.
    if (result <= 0) {
        IMVA_LOG(kL1, kSrc, "Error!! Unknown.\n");
        *status = -1007;
        return -4000;
    }
    *status = 0;
    return 0;
}

// The engine takes int, so a long is tested before it is narrowed; where long has 64 bits,
// 4294967297 would otherwise arrive as 1.
bool Fits(long v) { return v >= INT_MIN && v <= INT_MAX; }

}  // namespace

long cfpContFormPaper(long lSide, long lDoFinished, long lDoCrop, long lDisableCutting, const uint8_t* pSrc,
                      uint8_t** pDst, long lBitsPerPixel, long lChannelSeq, long lDstChannelSeq, long lWidth,
                      long lHeight, long lBytesPerLine, long lXResolution, long lYResolution, long* plDoGetDstImage,
                      long* plDstWidth, long* plDstHeight, long* plDstBytesPerLine, float fPaperLength,
                      long lHolesNum, float fOverlappedT, float fOverlappedB, long* pStatus) {
    // Cleared before the first check, so that every early return reports that no page is ready.
    if (plDoGetDstImage) *plDoGetDstImage = 0;
    IMVA_LOG(kL2, kSrc, "In: lSide=%ld\n", lSide);
    IMVA_LOG(kL2, kSrc, "In: lDoFinished=%ld\n", lDoFinished);
    IMVA_LOG(kL2, kSrc, "In: lDoCrop=%ld\n", lDoCrop);
    IMVA_LOG(kL2, kSrc, "In: lDisableCutting=%ld\n", lDisableCutting);
    IMVA_LOG(kL2, kSrc, "In: pSrc=%p\n", (const void*)pSrc);
    IMVA_LOG(kL2, kSrc, "In: pDst=%p\n", (void*)pDst);
    IMVA_LOG(kL2, kSrc, "In: lBitsPerPixel=%ld\n", lBitsPerPixel);
    IMVA_LOG(kL2, kSrc, "In: lChannelSeq=%ld\n", lChannelSeq);
    IMVA_LOG(kL2, kSrc, "In: lDstChannelSeq=%ld\n", lDstChannelSeq);
    IMVA_LOG(kL2, kSrc, "In: lWidth=%ld\n", lWidth);
    IMVA_LOG(kL2, kSrc, "In: lHeight=%ld\n", lHeight);
    IMVA_LOG(kL2, kSrc, "In: lBytesPerLine=%ld\n", lBytesPerLine);
    IMVA_LOG(kL2, kSrc, "In: lXResolution=%ld\n", lXResolution);
    IMVA_LOG(kL2, kSrc, "In: lYResolution=%ld\n", lYResolution);
    IMVA_LOG(kL2, kSrc, "In: plDoGetDstImage=%p\n", (void*)plDoGetDstImage);
    IMVA_LOG(kL2, kSrc, "In: plDstWidth=%p\n", (void*)plDstWidth);
    IMVA_LOG(kL2, kSrc, "In: plDstHeight=%p\n", (void*)plDstHeight);
    IMVA_LOG(kL2, kSrc, "In: plDstBytesPerLine=%p\n", (void*)plDstBytesPerLine);
    IMVA_LOG(kL2, kSrc, "In: fPaperLength=%f\n", double(fPaperLength));
    IMVA_LOG(kL2, kSrc, "In: lHolesNum=%ld\n", lHolesNum);
    IMVA_LOG(kL2, kSrc, "In: fOverlappedT=%f\n", double(fOverlappedT));
    IMVA_LOG(kL2, kSrc, "In: fOverlappedB=%f\n", double(fOverlappedB));
    IMVA_LOG(kL2, kSrc, "In: pStatus=%p\n", (void*)pStatus);
    // Without pStatus there is nowhere to put a status, so this one case returns the message code
    // alone.
    if (!pStatus) return -4003;
    auto refuse = [&](long status, long msg) {
        IMVA_LOG(kL1, kSrc, "Error!! Wrong parameters.\n");
        *pStatus = status;
        IMVA_LOG(kL2, kSrc, "Out: *pStatus=%ld\n", *pStatus);
        IMVA_LOG(kL2, kSrc, "MSGOut: %ld\n", msg);
        return msg;
    };
    if ((lSide != 0 && lSide != 1) || !pDst) return refuse(-1013, -4003);
    // Order 0 pairs only with order 0: gray stays gray and colour stays colour, and a call that
    // mixes them is refused.
    if ((lBitsPerPixel != 8 && lBitsPerPixel != 24 && lBitsPerPixel != 32) || lChannelSeq < 0 || lChannelSeq > 5 ||
        lDstChannelSeq < 0 || lDstChannelSeq > 5 || ((lChannelSeq == 0) != (lDstChannelSeq == 0)))
        return refuse(-1014, -4002);
    // Height 0 passes, since a call without rows is how the pages still buffered are fetched at
    // the end. A line must hold its pixels rounded up to whole bytes: 24 bits by 100 pixels needs
    // (2400 + 7) >> 3 = 300.
    if (lWidth <= 0 || lHeight < 0 || !Fits(lWidth) || !Fits(lHeight) || !Fits(lBytesPerLine) ||
        !Fits(lXResolution) || !Fits(lYResolution) || lBytesPerLine < (lBitsPerPixel * lWidth + 7) >> 3)
        return refuse(-1007, -4003);
    // Overlaps outside 0 to 1 inch are clamped, not refused, and the sum below is taken with the
    // clamped values.
    fOverlappedT = std::min(std::max(fOverlappedT, 0.0f), 1.0f);
    fOverlappedB = std::min(std::max(fOverlappedB, 0.0f), 1.0f);
    // Written as a negated comparison so that a NaN length is refused too.
    if (!(fPaperLength > 0.0f) || fOverlappedT + fPaperLength + fOverlappedB > 16.0f || lHolesNum < 5 ||
        lHolesNum > 49)
        return refuse(-1007, -4003);

    /* The engine allocates a page of its exact size when *pDst is null:
     * with holes a page may be taller than any fixed 16-inch buffer. */
    CFPInfo info{};
    info.nSide = int32_t(lSide);
    // The flags become exactly 0 or 1 because the engine compares some of them with 1; a raw 2
    // would not count as set there.
    info.nIsFinished = lDoFinished != 0;
    info.nDoCrop = lDoCrop != 0;
    info.nDisableCutting = lDisableCutting != 0;
    const float resY = float(lYResolution);
    // Lengths run along the feed, so the Y resolution applies: 11 inches at 300 give 3300 rows.
    // Adding 0.5 rounds to the nearest row.
    info.nPaperLength = int32_t(fPaperLength * resY + 0.5f);
    info.nOverlappedT = int32_t(fOverlappedT * resY + 0.5f);
    info.nOverlappedB = int32_t(fOverlappedB * resY + 0.5f);
    info.nHolesNum = int32_t(lHolesNum);
    int ready = 0, width = 0, height = 0, step = 0;
    const int result = ImvaCFPContFormPaper(&info, pSrc, 8, int(lBitsPerPixel / 8), int(lChannelSeq), int(lWidth),
                                            int(lHeight), int(lBytesPerLine), int(lXResolution), int(lYResolution),
                                            int(lDstChannelSeq), &ready, pDst, &width, &height, &step);
    const long msg = Translate(result, pStatus);
    // The size outputs are written only with a page; otherwise the caller's width, height and step
    // keep their old values, so plDoGetDstImage must be looked at first.
    if (ready && *pDst && width > 0 && height > 0 && step > 0) {
        if (plDoGetDstImage) *plDoGetDstImage = ready, IMVA_LOG(kL2, kSrc, "Out: plDoGetDstImage[0]=%d\n", ready);
        if (plDstWidth) *plDstWidth = width, IMVA_LOG(kL2, kSrc, "Out: plDstWidth[0]=%d\n", width);
        if (plDstHeight) *plDstHeight = height, IMVA_LOG(kL2, kSrc, "Out: plDstHeight[0]=%d\n", height);
        if (plDstBytesPerLine) *plDstBytesPerLine = step, IMVA_LOG(kL2, kSrc, "Out: plDstBytesPerLine[0]=%d\n", step);
    } else {
        IMVA_LOG(kL2, kSrc, "Out: *pDst=%p\n", (void*)*pDst);
    }
    IMVA_LOG(kL2, kSrc, "Out: *pStatus=%ld\n", *pStatus);
    IMVA_LOG(kL2, kSrc, "MSGOut: %ld\n", msg);
    return msg;
}

long cfpReset(long lSide, long* pStatus) {
    IMVA_LOG(kL6, kSrc, "In\n");
    IMVA_LOG(kL6, kSrc, "In: lSide=%ld\n", lSide);
    long status = 0, msg = 0;
    // The side is tested as a long, before the cast. The status goes through a local, which lets
    // the lifecycle steps pass null.
    if (lSide != 0 && lSide != 1) {
        IMVA_LOG(kL1, kSrc, "Error!! Wrong parameters.\n");
        status = -1013;
        msg = -4003;
    } else {
        msg = Translate(ImvaCFPReset(int(lSide)), &status);
    }
    if (pStatus) *pStatus = status;
    IMVA_LOG(kL6, kSrc, "Out: *pStatus=%ld\n", status);
    IMVA_LOG(kL6, kSrc, "MSGOut: %ld\n", msg);
    return msg;
}

long cfpCheckImage(long lSide) {
    // Any other side is sent on as -1, which the engine answers with 0; casting it directly could
    // turn a large long into side 0 or 1.
    const int out = (lSide == 0 || lSide == 1) ? ImvaCFPCheckImage(int(lSide)) : ImvaCFPCheckImage(-1);
    IMVA_LOG(kL2, kSrc, "CFPCheckImage: Side=%ld, Out=%d\n", lSide, out);
    return out;
}

namespace {
/* The module reset clears both sides' strips. */
const LifecycleSteps kLifecycle{
    {LifecycleStep::FormPaperFront, [] { cfpReset(0, nullptr); }},
    {LifecycleStep::FormPaperBack, [] { cfpReset(1, nullptr); }}
};
}  // namespace

}  // namespace imva
