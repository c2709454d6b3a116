/* The black-and-white exports: the dynamic threshold (with its optional
 * Group 4 coding) and the despeckle of 1-bit pages. */
#include "BP/BPG4.h"
#include "CallerOutput.h"
#include "despeckle/Despeckle.h"
#include "core/ImvaDebug.h"
#include "core/ImvaFrame.h"
#include "Imvara.h"
#include "lThreshold/lThreshold.h"

namespace {

constexpr const char* kSrc = "Interface.c";

/* The threshold engine's answer to a page layout it does not read. */
constexpr imva::RecordRefusal kThresholdLayout{-1008, -4002};

#define EXPORT_LOG(level, name, fmt, ...) ::imva::MDBG((level), "", "", fmt, kSrc, __LINE__, name, ##__VA_ARGS__)

long INT_lThreshold(const uint8_t* pSrc, uint8_t** pDes, NIDATA* pNi, long* pStatus) {
    EXPORT_LOG(0x80000001, "lThreshold", "[%s:%d] %s In\n");
    long result;
    if (!pStatus || !pNi || !pDes) {
        if (pStatus) *pStatus = -1007;
        result = -4003;
    } else if (!pSrc) {
        *pStatus = -1018;
        result = -4007;
    } else if ((pNi->InImage.ScanMode & 0x7F) <= 1) {
        *pStatus = -1006;
        result = -4003;
    } else if (!(pNi->InImage.ScanMode & 0x1E)) {
        *pStatus = -1008;
        result = -4003;
    } else if ((result = imva::ImvaCheckRecord(kSrc, "lThreshold", pNi, pStatus, imva::kRecordDepth,
                                               kThresholdLayout)) < 0) {
    } else if (!imva::GiveCallerOutput(pDes, *pNi)) {
        *pStatus = -1012;
        result = -4001;
    } else {
        *pStatus = 0;
        int64_t status = 0;
        result = long(imva::DoScanEye(*pDes, pSrc, pNi, int32_t(pNi->InImage.Line), &status, 0));
        if (status) *pStatus = long(status);
        /* A failed threshold leaves nothing to code. */
        const uint8_t compression = pNi->OutImage.BW.Compression;
        if (result == 0 && (compression == 1 || compression == 2)) {
            /* The record is packed: its fields are handed over as copies. */
            const uint32_t width = pNi->OutImage.ImageWidth, height = pNi->OutImage.ImageHeight;
            result = imva::SaveBWToG4Tiff(*pDes, &width, &height, pNi->OutImage.BW.BytesPerLine, pNi->InImage.XRes,
                                          pNi->InImage.YRes, pNi, pDes);
        }
    }
    EXPORT_LOG(0x80000001, "lThreshold", "[%s:%d] %s Out=%d\n", int(result));
    return result;
}

/* Export bodies that log under their export's name (__func__). */
namespace unguarded {

long DoDespeckle(const uint8_t* pSrc, uint8_t** pDes, NIDATA* pNi, void* /*extra*/, long* pStatus) {
    EXPORT_LOG(1, "DoDespeckle", "[%s:%d] %s DoDespeckle in\n");
    long result = 0;
    if (!pStatus || !pNi || !pDes) {
        if (pStatus) *pStatus = -1007;
        result = -4003;
    } else if ((*pStatus = 0), !pSrc) {
        *pStatus = -1018;
        result = -4007;
    } else if (pNi->InImage.ScanMode > 1) {
        *pStatus = -1008;
        result = -4003;
    } else if ((result = imva::ImvaCheckRecord(kSrc, "DoDespeckle", pNi, pStatus, 1)) < 0) {
    } else {
        const auto& in = pNi->InImage;
        const auto& noise = pNi->OutImage.Noise;
        /* The routine only reads the page; cleaning in place is asked by
         * passing the page itself as the output. */
        const int32_t r = imva::DespeckleImage(const_cast<uint8_t*>(pSrc), pDes, in.Pixel, in.Line, noise.ratio,
                                               noise.dotsNumber, 98, noise.isZeroBlack ? 1 : 0);
        pNi->OutImage.ImageWidth = in.Pixel;
        pNi->OutImage.ImageHeight = in.Line;
        pNi->OutImage.BW.BytesPerLine = uint16_t((uint64_t(in.Pixel) + 7) / 8);
        switch (r) {
            case -2: *pStatus = -1012, result = -4001; break;
            case -3: *pStatus = -1014, result = -4002; break;
            case -4: *pStatus = -1007, result = -4005; break;
            default: *pStatus = 0, result = 0; break;
        }
    }
    EXPORT_LOG(1, "DoDespeckle", "[%s:%d] %s DoDespeckle out\n");
    return result;
}

}  // namespace unguarded
}  // namespace

extern "C" {

long lThreshold(const uint8_t* pSrc, uint8_t** pDes, NIDATA* pNi, void* /*extra*/, long* pStatus) {
    return imva::ImvaGuardExport("lThreshold", pStatus, [&] { return INT_lThreshold(pSrc, pDes, pNi, pStatus); });
}

long DoDespeckle(const uint8_t* pSrc, uint8_t** pDes, NIDATA* pNi, void* extra, long* pStatus) {
    return imva::ImvaGuardExport("DoDespeckle", pStatus,
                                 [&] { return unguarded::DoDespeckle(pSrc, pDes, pNi, extra, pStatus); });
}

}  // extern "C"
