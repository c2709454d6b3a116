/* The patch-code export (reading a separator sheet or drawing one) and the
 * barcode export, which prepares the page for a host's barcode engine. */
#include <cstdio>
#include <cstring>

#include "BarcodeEngine.h"
#include "core/ImvaDebug.h"
#include "core/ImvaFrame.h"
#include "core/ImvaMemory.h"
#include "ImvaraRecognition.h"
#include "pcr/PCR.h"

namespace {

// PatchCode draws or reads depending on the value in *plCreateType, and carries its result and
// status in locals through one chain of branches to a common end. BarcodeDetection validates the
// request, builds a bitmap from the page and lends it to the engine registered through
// SetBarcodeEngine. That registered pointer is the only state the two exports' code keeps here,
// and it has to be set before a detection can find anything.
constexpr uint32_t kLog = 0x80000001;
constexpr const char* kSrc = "Interface.c";

// Null until a host registers an engine. It is a plain pointer without a lock, so it should be set
// before detections run on other threads.
imva::BarcodeEngine gBarcodeEngine = nullptr;

/* The depth the patch-code reader reads the lines with; 0 for one it turns away. */
int32_t ReaderDepth(uint8_t bits) { return bits == 1 || bits == 8 || bits == 24 || bits == 32 ? bits : 0; }

// Page 7 with "pSrc" gives ImvaPCR_0007_pSrc.tif. The largest page number, 65535, makes 22
// characters, which fits the callers' 32-byte buffers.
void DumpName(char* name, size_t size, uint16_t page, const char* what) {
    snprintf(name, size, "ImvaPCR_%04u_%s.tif", unsigned(page), what);
}

}  // namespace

namespace imva {

// The new engine replaces the earlier one; a null pointer removes it.
void SetBarcodeEngine(BarcodeEngine engine) { gBarcodeEngine = engine; }

}  // namespace imva

namespace {
/* Export bodies that log under their export's name (__func__). */
namespace unguarded {

long PatchCode(const uint8_t* pSrc, uint8_t** pDes, NIDATA* pNi, long* plCreateType, long* pStatus) {
    IMVA_LOG(kLog, kSrc, "In\n");
    // pcrStop at the end has to match this call, so the body has no early return: each failure
    // sets msg and status and falls through.
    imva::pcrRun();
    long status = 0, msg = 0;
    const long type = plCreateType ? *plCreateType : 0;
    // Only codes from -1034 to -1025 ask for a drawing. A null pointer counts as type 0 and so,
    // like any value outside the range, means reading.
    const bool create = plCreateType && type >= -1034 && type <= -1025;
    if (!pNi) {
        IMVA_LOG(kLog, kSrc, "In: pSrc=%p, pDes=%p, pNi=%p, plCreateType=%p\n", (const void*)pSrc, (void*)pDes,
                 (void*)pNi, (void*)plCreateType);
        IMVA_LOG(kLog, kSrc, "Error!!Bad value: pNi=%p\n", (void*)pNi);
        status = -1013, msg = -4003;
    } else if ((msg = imva::ImvaProbeInput(pSrc, pNi, 0, &status)) < 0) {
    } else {
        // Reached only when the probe accepted the input. A refusal has already set msg and status
        // inside the condition, and its empty branch skips all of this.
        IMVA_LOG(kLog, kSrc, "In: pSrc=%p, pDes=%p, pNi=%p, plCreateType=%p\n", (const void*)pSrc, (void*)pDes,
                 (void*)pNi, (void*)plCreateType);
        auto& in = pNi->InImage;
        char name[32];
        if (pSrc) {
            DumpName(name, sizeof name, in.CurPages, "pSrc");
            // pSrc points at the start of the whole buffer, so the dump spans the offset as well
            // as the window: x = 100 and Pixel = 2400 give a width of 2500.
            imva::MDBG_IMG(1, pSrc, int32_t(in.x + in.Pixel), int32_t(in.y + in.Line), int32_t(in.BytesPerLine),
                           in.ScanMode & 0x7F, in.XRes, in.YRes, name);
        }
        imva::ImvaLogInput(kSrc, __LINE__, __func__, pNi);
        // The top bit is masked off before the comparisons, so a ScanMode of 0x84 counts as 0x04
        // and gives seq 1.
        const uint8_t mode = in.ScanMode & 0x7F;
        const int32_t seq = mode == 0x04 ? 1 : mode == 0x08 ? 2 : mode == 0x10 ? 5 : 0;
        // The patch-code functions write a 32-bit status, while the export's is a long; st bridges
        // the two types.
        int32_t st = 0;
        // Which pointer is required depends on the direction: drawing works without a source, and
        // reading works without a destination.
        if (!create && !pSrc) {
            IMVA_LOG(kLog, kSrc, "Error!!Illegal input buffer: pSrc=%p\n", (const void*)pSrc);
            status = -1018, msg = -4007;
        } else if (create && !pDes) {
            IMVA_LOG(kLog, kSrc, "Error!!Illegal input buffer: pDes=%p\n", (void*)pDes);
            status = -1018, msg = -4007;
        } else if (create) {
            // An output mode of 0 takes over the scan mode; one the caller has set is kept.
            if (pNi->OutImage.OutMode == 0) pNi->OutImage.OutMode = mode;
            int32_t rowBytes = 0;
            msg = imva::pcrPatchCodeCreator(int32_t(type), pDes, &rowBytes, in.BitsPerPixel, seq, int32_t(in.Pixel),
                                            int32_t(in.Line), in.XRes, in.YRes, &st);
            if (in.BitsPerPixel == 1) pNi->OutImage.BW.BytesPerLine = uint16_t(rowBytes);
            // The sheet is drawn in the size the input record asks for, so the output size is
            // copied from there.
            pNi->OutImage.ImageWidth = in.Pixel;
            pNi->OutImage.ImageHeight = in.Line;
            status = st;
        } else if ((msg = imva::ImvaCheckRecord(kSrc, "PatchCode", pNi, &status, ReaderDepth(in.BitsPerPixel))) < 0) {
        } else {
            /* Lines of at least the pixels' bytes: a BytesPerLine of 0 reads tight lines. */
            const uint8_t* first = pSrc + imva::ImvaFirstByteOffset(pNi);
            msg = imva::pcrPatchCodeReader(first, in.BitsPerPixel, seq, int32_t(in.Pixel), int32_t(in.Line),
                                           int32_t(imva::ImvaLineLength(pNi)), in.XRes, in.YRes, &st);
            status = st;
        }
        IMVA_LOG(kLog, kSrc, "Out: CreateType=%d, OutImage.ImageWidth=%d, OutImage.ImageHeight=%d\n",
                 int(create ? type : 0), int(pNi->OutImage.ImageWidth), int(pNi->OutImage.ImageHeight));
        if (create && pDes) {
            IMVA_LOG(kLog, kSrc, "Out: *pDes=%p\n", (void*)*pDes);
            // A failed drawing may leave no usable buffer, so both the result and the pointer are
            // tested before the dump reads it.
            if (msg >= 0 && *pDes) {
                DumpName(name, sizeof name, in.CurPages, "pDes");
                const uint32_t w = pNi->OutImage.ImageWidth;
                imva::MDBG_IMG(1, *pDes, int32_t(w), int32_t(pNi->OutImage.ImageHeight),
                               int32_t((uint64_t(in.BitsPerPixel) * w + 7) / 8), mode, in.XRes, in.YRes, name);
            }
        }
    }
    // The status pointer is optional here, which is why the body works on a local;
    // BarcodeDetection refuses a null one.
    if (pStatus) *pStatus = status;
    imva::pcrStop();
    IMVA_LOG(kLog, kSrc, "Out: Msg=%d, Status=%d\n", int(msg), int(status));
    return msg;
}

long BarcodeDetection(const uint8_t* pSrc, void* pDes, NIDATA* pNi, BARCODEREQUEST* pRequest, long* pStatus) {
    IMVA_LOG(kLog, kSrc, "in\n");
    if (!pStatus || !pNi || !pRequest) {
        if (pStatus) *pStatus = -1013;
        IMVA_LOG(kLog, kSrc, "out\n");
        return -4003;
    }
    if (!pSrc) {
        *pStatus = -1018;
        IMVA_LOG(kLog, kSrc, "out\n");
        return -4007;
    }
    const auto& in = pNi->InImage;
    // -1 is let through as a special value. The sign is tested before the cast, since -5 as
    // unsigned would be 4294967291. With a page of 2480 pixels, 0 to 2480 pass and 2481 is
    // refused.
    if ((pRequest->Pixel != -1 && (pRequest->Pixel < 0 || uint32_t(pRequest->Pixel) > in.Pixel)) ||
        (pRequest->Line != -1 && (pRequest->Line < 0 || uint32_t(pRequest->Line) > in.Line))) {
        *pStatus = -1007;
        IMVA_LOG(kLog, kSrc, "out\n");
        return -4003;
    }
    if (const long refused = imva::ImvaCheckRecord(kSrc, "BarcodeDetection", pNi, pStatus)) {
        IMVA_LOG(kLog, kSrc, "out\n");
        return refused;
    }
    *pStatus = 0;
    imva::MDBG(kLog, "", "", "[%s:%d] In\n", kSrc, __LINE__);
    imva::MDBG(kLog, "", "", "[line:%d] Recognize Barcode : Type=%d, X=%d, Y=%d, Pixel=%d, Line=%d, Param=%d\n",
               __LINE__, pRequest->Type, pRequest->X, pRequest->Y, pRequest->Pixel, pRequest->Line, pRequest->Param);
    imva::MDBG_IMG(0, pSrc, int32_t(in.Pixel), int32_t(in.Line), int32_t(in.BytesPerLine), in.ScanMode & 0x7F, in.XRes,
                   in.YRes, "barcode_in.tif");
    long result = 0;
    uint8_t* bitmap = nullptr;
    uint32_t bitmapSize = 0;
    // The bitmap belongs to this function and is released right after the engine returns, so an
    // engine must not keep the pointer.
    const long built = imva::BuildBarcodeBitmap(pSrc, pNi, &bitmap, &bitmapSize);
    if (built != 0) {
        *pStatus = -1012;
        result = built;
    } else {
        // Without a registered engine the result and status both stay 0 and pDes is not written,
        // so success alone does not prove that a search took place.
        if (gBarcodeEngine) result = gBarcodeEngine(bitmap, pDes, pNi, pRequest, pStatus);
        imva::FreeMemoryInternal(bitmap);
    }
    imva::MDBG(kLog, "", "", "[%s:%d] out \n\n", kSrc, __LINE__);
    IMVA_LOG(kLog, kSrc, "out\n");
    return result;
}

}  // namespace unguarded
}  // namespace

extern "C" {

long PatchCode(const uint8_t* pSrc, uint8_t** pDes, NIDATA* pNi, long* plCreateType, long* pStatus) {
    return imva::ImvaGuardExport("PatchCode", pStatus,
                                 [&] { return unguarded::PatchCode(pSrc, pDes, pNi, plCreateType, pStatus); });
}

long BarcodeDetection(const uint8_t* pSrc, void* pDes, NIDATA* pNi, BARCODEREQUEST* pRequest, long* pStatus) {
    return imva::ImvaGuardExport("BarcodeDetection", pStatus,
                                 [&] { return unguarded::BarcodeDetection(pSrc, pDes, pNi, pRequest, pStatus); });
}

}  // extern "C"
