/* The blank-page exports: they choose the decision (the standard one, or
 * the first-generation one for scanners of the Talvio brand), prepare its
 * arguments and map its answer: a blank page returns 0 with the status
 * -1003. */
#include "BP/BPBlank.h"
#include "BP/BPState.h"
#include "core/ImvaDebug.h"
#include "core/ImvaFrame.h"
#include "core/ImvaLifecycle.h"
#include "Imvara.h"

namespace {

constexpr const char* kSrc = "Interface.c";
constexpr const char* kName = "BlankPageDetection";

#define EXPORT_LOG(fmt, ...) ::imva::MDBG(1, "", "", fmt, kSrc, __LINE__, kName, ##__VA_ARGS__)

void SetStatus(long* status, long value) {
    if (status) *status = value;
}

/* The depth code the decisions take: 8 gray, 24 colour, 32 both 32-bit
 * layouts; any other scan mode is handed on as it is. */
uint8_t DepthOf(uint8_t scanMode) {
    switch (scanMode) {
        case 2: return 8;
        case 4: return 24;
        case 8:
        case 16: return 32;
        default: return scanMode;
    }
}

/* The argument checks, and the record check with the depth the decisions
 * read the lines with. */
bool Refused(const void* image, const void* second, bool needSecond, NIDATA* ni, long* status, long* result,
             bool logExit) {
    if (!image || (needSecond && !second)) {
        SetStatus(status, -1018);
        *result = -4007;
    } else if (!ni) {
        SetStatus(status, -1007);
        *result = -4003;
    } else if (!status) {
        *result = -4003;
    } else if ((*result = imva::ImvaCheckRecord(kSrc, kName, ni, status, DepthOf(ni->InImage.ScanMode))) == 0) {
        return false;
    }
    if (logExit) EXPORT_LOG("[%s:%d] %s Out=%d, Status=%d\n", int(*result), int(status ? *status : 0));
    return true;
}

/* The page size, then the answer as result and status. A failure sets the
 * status of its return (out of memory, engine failure), so that a caller
 * that reads only the status never takes it for a page that is not blank. */
long MapAnswer(int answer, NIDATA* ni, long* status) {
    ni->OutImage.ImageWidth = ni->InImage.Pixel;
    ni->OutImage.ImageHeight = ni->InImage.Line;
    switch (answer) {
        case 0:
            EXPORT_LOG("[%s:%d] %s out(Success-Not blank) \n");
            *status = 0;
            return 0;
        case 1:
            *status = -1003;
            EXPORT_LOG("[%s:%d] %s out(Success-blank) \n");
            return 0;
        case 2:
        case -4001:
            *status = -1012;
            EXPORT_LOG("[%s:%d] %s out(Fail-low memory) \n");
            return -4001;
        default:
            *status = -1015;
            EXPORT_LOG("[%s:%d] %s out(Fail-unknow) \n");
            return -4000;
    }
}

void DumpInput(const uint8_t* image, const NIDATA* ni) {
    const auto& in = ni->InImage;
    imva::MDBG_IMG(1, image, int32_t(in.Pixel), int32_t(in.Line), int32_t(in.BytesPerLine), in.ScanMode, in.XRes,
                   in.YRes, "Blank_in.tif");
}

/* The first-generation decision of the brand behaviour. */
long Brand(const uint8_t* image, NIDATA* ni, long* status, bool withSize) {
    EXPORT_LOG("[%s:%d] %s in(Talvio): TH= %d \n", int(ni->OutImage.BlankThreshold));
    DumpInput(image, ni);
    *status = 0;
    imva::BackgroundColor(ni->InImage.BackgroundColor);
    if (withSize) imva::DoG4Processing(ni->OutImage.RefBlankSize);
    const auto& in = ni->InImage;
    const int answer = imva::blank_page(image, in.BytesPerLine, in.Pixel, in.Line, in.XRes, DepthOf(in.ScanMode),
                                        0.5 - ni->OutImage.BlankThreshold / 200.0, 1.0, ni);
    return MapAnswer(answer, ni, status);
}

void LogInput(const NIDATA* ni, uint8_t depth) {
    const auto& in = ni->InImage;
    EXPORT_LOG("[%s:%d] %s in: \n");
    ::imva::MDBG(1, "", "",
                 "[%s:%d]  pNi->InImage.BytesPerLine=%d, pNi->InImage.Pixel=%d, pNi->InImage.Line=%d, "
                 "pNi->InImage.XRes=%d,mode=%d\n",
                 kSrc, __LINE__, int(in.BytesPerLine), int(in.Pixel), int(in.Line), int(in.XRes), int(depth));
}

/* Export bodies that log under their export's name (__func__). */
namespace unguarded {

long BlankPageDetection(const uint8_t* pSrc, uint8_t** /*pDes*/, NIDATA* pNi, void* /*reserved*/, long* pStatus) {
    long result = 0;
    if (imva::IsTalvioModel()) {
        if (Refused(pSrc, nullptr, false, pNi, pStatus, &result, false)) return result;
        return Brand(pSrc, pNi, pStatus, false);
    }
    EXPORT_LOG("[%s:%d] %s In\n");
    if (Refused(pSrc, nullptr, false, pNi, pStatus, &result, true)) return result;
    EXPORT_LOG("[%s:%d] %s in(new): TH= %d \n", int(pNi->OutImage.BlankThreshold));
    DumpInput(pSrc, pNi);
    *pStatus = 0;
    const auto& in = pNi->InImage;
    const uint8_t depth = DepthOf(in.ScanMode);
    LogInput(pNi, depth);
    const int answer = imva::blank_page2(pSrc, int(in.BytesPerLine), int(in.Pixel), int(in.Line), in.XRes, depth,
                                         pNi, double(pNi->OutImage.BlankThreshold), 1.0);
    return MapAnswer(answer, pNi, pStatus);
}

long BlankPageDetectionIR(const uint8_t* pSrc, const uint8_t* pIR, void* /*a3*/, NIDATA* pNi, void* /*a5*/,
                          void* /*a6*/, long* pStatus) {
    long result = 0;
    if (imva::IsTalvioModel()) {
        if (Refused(pSrc, nullptr, false, pNi, pStatus, &result, false)) return result;
        return Brand(pSrc, pNi, pStatus, true);
    }
    EXPORT_LOG("[%s:%d] %s In\n");
    if (Refused(pSrc, pIR, true, pNi, pStatus, &result, true)) return result;
    const auto& in = pNi->InImage;
    imva::MDBG_IMG(1, pIR, int32_t(in.Pixel), int32_t(in.Line), int32_t(in.Pixel), imva::kImgGray, in.XRes, in.YRes,
                   "Blank_IR_in.tif");
    EXPORT_LOG("[%s:%d] %s in(new)(IR): TH= %d \n", int(pNi->OutImage.BlankThreshold));
    DumpInput(pSrc, pNi);
    *pStatus = 0;
    const uint8_t depth = DepthOf(in.ScanMode);
    LogInput(pNi, depth);
    const int answer = imva::blank_page_IR(pSrc, int(in.BytesPerLine), int(in.Pixel), int(in.Line), pIR,
                                           int(in.BytesPerLine), int(in.Pixel), int(in.Line), in.XRes, depth, pNi,
                                           double(pNi->OutImage.BlankThreshold), 1.0);
    return MapAnswer(answer, pNi, pStatus);
}

}  // namespace unguarded
}  // namespace

extern "C" {

long BlankPageDetection(const uint8_t* pSrc, uint8_t** pDes, NIDATA* pNi, void* reserved, long* pStatus) {
    return imva::ImvaGuardExport("BlankPageDetection", pStatus,
                                 [&] { return unguarded::BlankPageDetection(pSrc, pDes, pNi, reserved, pStatus); });
}

long BlankPageDetectionIR(const uint8_t* pSrc, const uint8_t* pIR, void* a3, NIDATA* pNi, void* a5, void* a6,
                          long* pStatus) {
    return imva::ImvaGuardExport("BlankPageDetectionIR", pStatus,
                                 [&] { return unguarded::BlankPageDetectionIR(pSrc, pIR, a3, pNi, a5, a6, pStatus); });
}

}  // extern "C"
