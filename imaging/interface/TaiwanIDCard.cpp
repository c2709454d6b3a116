/* Both sides of one pass cropped, the front cut with the geometry found on
 * the rear side when the front came first. */
#include "core/ImvaDebug.h"
#include "core/ImvaFrame.h"
#include "core/ImvaMemory.h"
#include "ImvaraRecognition.h"
#include "TaiwanIDCard.h"

namespace imva {
namespace {

// Checks the buffers and scan settings, then runs the supplied crop routine on one side, or on
// both for a duplex pass. The status of the first crop steers the rest: if it reports the front,
// that result is discarded and the sides are cropped again in the other order, rear first. The
// crops work on a changed copy of the record, and only output mode and size go back to the caller.
// On failure or an empty result, output blocks that were null on entry are freed.
constexpr uint32_t kLog = 0x80000001;
constexpr const char* kSrc = "Interface.c";

}  // namespace

long TaiwanIDCardCrop(CropPage crop, const uint8_t* pSrc1, const uint8_t* pSrc2, uint8_t** pDes1, uint8_t** pDes2,
                      NIDATA* pNi, long* pStatus) {
    IMVA_LOG(kLog, kSrc, "In\n");
    IMVA_LOG(kLog, kSrc, "In: pSrc1=%p, pSrc2=%p, pDes1=%p, pDes2=%p, pNi=%p\n", (const void*)pSrc1,
             (const void*)pSrc2, (void*)pDes1, (void*)pDes2, (void*)pNi);
    long status = 0, msg = 0;
    // Noted before any crop runs: a pointer that is null now will hold a block made during this
    // call, which release may free. Buffers supplied by the caller are never freed here.
    const bool ownsFirst = pDes1 && !*pDes1, ownsSecond = pDes2 && !*pDes2;
    auto release = [&]() {
        if (ownsFirst && *pDes1) FreeMemoryBlock(*pDes1), *pDes1 = nullptr;
        if (ownsSecond && *pDes2) FreeMemoryBlock(*pDes2), *pDes2 = nullptr;
    };
    do {
        // Each source needs its own destination, and at least one source must be present.
        if ((!pSrc1 && !pSrc2) || (pSrc1 && !pDes1) || (pSrc2 && !pDes2) || (!pDes1 && !pDes2)) {
            IMVA_LOG(kLog, kSrc, "Error!!Illegal input buffer: pSrc1=%p, pSrc2=%p, pDes1=%p, pDes2=%p\n",
                     (const void*)pSrc1, (const void*)pSrc2, (void*)pDes1, (void*)pDes2);
            status = -1018, msg = -4007;
            break;
        }
        if (!pNi) {
            IMVA_LOG(kLog, kSrc, "Error!!Bad value: pNi=%p\n", (void*)pNi);
            status = -1013, msg = -4003;
            break;
        }
        // Cleared first, so a size left from an earlier page can't pass for a result in the final
        // check.
        pNi->OutImage.ImageWidth = pNi->OutImage.ImageHeight = 0;
        ImvaLogInput(kSrc, __LINE__, __func__, pNi);
        const auto& in = pNi->InImage;
        const bool all = pSrc1 && pSrc2 && pDes1 && pDes2;
        if (in.ScanType == 0) {
            IMVA_LOG(kLog, kSrc, "Error!!Don't support simplex or flatbed scanning!!\n");
            status = -1014, msg = -4002;
            break;
        }
        if ((in.ScanType == 1 || in.ScanType == 3) && all) {
            IMVA_LOG(kLog, kSrc,
                     "Error!!Illegal input buffer for SIMPLEX/SIMPLEXREAR: pSrc1=%p, pSrc2=%p, pDes1=%p, pDes2=%p\n",
                     (const void*)pSrc1, (const void*)pSrc2, (void*)pDes1, (void*)pDes2);
            status = -1013, msg = -4003;
            break;
        }
        if ((in.ScanMode & 0x80) || (pNi->OutImage.Merge2Side & 0x01) || (pNi->OutImage.AutoCrop & 0x80)) {
            IMVA_LOG(kLog, kSrc, "Unsupported mode! \n");
            status = -1007, msg = -4002;
            break;
        }
        /* Each crop checks the side's lines before it reads them. */
        NIDATA copy = *pNi;
        // Changed in the copy only; the caller's AutoCrop and Merge2Side stay as they were.
        copy.OutImage.AutoCrop &= uint8_t(~0x40);
        copy.OutImage.Merge2Side = 0;
        const bool duplex = in.ScanType == 2 && all;
        /* One crop of a side as a page of the pass; the caller's record
         * takes the crop's output mode and size. */
        auto cropSide = [&](int side, uint16_t page) {
            // The page number is the crop order, not the side: side 2 can run as page 1. Each crop
            // overwrites the size and status, so the caller ends up with those of the last one.
            copy.InImage.CurPages = page;
            copy.OutImage.ImageWidth = copy.OutImage.ImageHeight = 0;
            msg = crop(side == 1 ? pSrc1 : pSrc2, side == 1 ? pDes1 : pDes2, &copy, nullptr, &status);
            pNi->OutImage.OutMode = copy.OutImage.OutMode;
            pNi->OutImage.ImageWidth = copy.OutImage.ImageWidth;
            pNi->OutImage.ImageHeight = copy.OutImage.ImageHeight;
            return msg >= 0;
        };
        const int first = pSrc1 && pDes1 ? 1 : 2;
        if (!cropSide(first, 1)) break;
        if (status == -1038) IMVA_LOG(kLog, kSrc, "Detected the front side: SS_TAIWANIDCARDFRONT\n");
        // A single side is finished here, and its -1038 or -1039 reaches the caller as the status.
        if (!duplex) break;
        if (status == -1038) {
            // The first result is dropped and its pointer set back to null, as it was on entry,
            // before side 1 is cropped again.
            if (ownsFirst && *pDes1) FreeMemoryBlock(*pDes1), *pDes1 = nullptr;
            IMVA_LOG(kLog, kSrc, "Single cropping according to the rear side.\n");
            // With the front in pSrc1, the calls run side 1 as page 1, side 2 as page 1, then side
            // 1 as page 2. Otherwise side 2 simply follows as page 2.
            if (!cropSide(2, 1) || !cropSide(1, 2)) break;
        } else if (!cropSide(2, 2)) {
            break;
        }
        // After both sides, the side codes have served their purpose and become 0; other status
        // values pass through.
        if (status == -1038 || status == -1039) status = 0;
    } while (false);
    // A failure on the second side also frees the first side's block, so the caller doesn't get
    // half a card. Without a record no crop has run and there is nothing to free.
    if (pNi && (msg < 0 || pNi->OutImage.ImageWidth == 0 || pNi->OutImage.ImageHeight == 0)) release();
    if (pStatus) *pStatus = status;
    IMVA_LOG(kLog, kSrc, "Out: Msg=%d, Status=%d\n", int(msg), int(status));
    return msg;
}

}  // namespace imva

