/* The library-wide exports: thin C entry points over the core, each under
 * the export guard. */
#include "core/ImvaDebug.h"
#include "core/ImvaFrame.h"
#include "core/ImvaLifecycle.h"
#include "core/ImvaMemory.h"
#include "core/ImvaSettings.h"
#include "Imvara.h"
#include "InterfaceINT.h"
#include "InterfaceMultiDoc.h"
#include "InterfaceMultiStream.h"
#include "InterfaceServices.h"
#include "upload/QuorvelManager.h"

namespace {

using imva::ImvaGuardExport;

/* Every termination empties the multi-stream list, images included. */
const imva::LifecycleSteps kLifecycle{{imva::LifecycleStep::MultiStreamList, &imva::ReleaseMultiStream}};

/* Every initialisation installs the crop engine's services first. */
long Initialize(const char* name, const char* caller, const char* device, long number, void* reserved,
                uint32_t* status) {
    return ImvaGuardExport(name, nullptr, [&] {
        imva::InstallInterfaceServices();
        return imva::InitializeLibEx2(caller, device, number, reserved, status);
    });
}

long FlatbedNoUpperCover(const uint8_t* pSrc, const uint8_t* pSrcLightOff, uint8_t** pDes, NIDATA* pNi,
                         LDOCUMENTINFO* pDocInfo, long* pStatus) {
    if (pNi) {
        const auto& in = pNi->InImage;
        if (pSrcLightOff)
            imva::MDBG_IMG(1, pSrcLightOff, int32_t(in.Pixel), int32_t(in.Line), int32_t(in.Pixel), 2, in.XRes, in.YRes,
                           "FB_NoUpperCover_TurnOffTheLight_in.tif");
        if (pSrc)
            imva::MDBG_IMG(1, pSrc, int32_t(in.Pixel), int32_t(in.Line), int32_t(in.BytesPerLine), in.ScanMode & 0x7F,
                           in.XRes, in.YRes, "FB_NoUpperCover_Original_in.tif");
    }
    return imva::INT_DeskewCrop_FB_NoUpperCover(pSrc, pSrcLightOff, pDes, pNi, pDocInfo, pStatus);
}

/* Export bodies that log under their export's name (__func__). */
namespace unguarded {

long MultiStream(const uint8_t* pSrc, NIDATA* pNi, long* pStatus) {
    IMVA_LOG(0x80000001, "Interface.c", "In\n");
    long result = 0;
    if (!pSrc || !pNi || !pStatus) {
        if (pStatus) *pStatus = -1018;
        result = -4007;
    } else if ((pNi->InImage.ScanMode & 0x7F) < 2) {
        *pStatus = -1009, result = -4003;
    } else if (pNi->InImage.BitsPerPixel != 8 && pNi->InImage.BitsPerPixel != 24) {
        *pStatus = -1008, result = -4003;
    } else if ((result = imva::ImvaCheckRecord("Interface.c", __func__, pNi, pStatus)) < 0) {
    } else {
        *pStatus = 0;
        result = imva::MultiStreamInternal(pSrc, nullptr, pNi, pStatus);
    }
    IMVA_LOG(0x80000001, "Interface.c", "Out=%d\n", int(result));
    return result;
}

long Quorvel_UploadData_Interface(const uint8_t* pBody, int32_t BodyLen, const char* szLog, const char* szFile,
                                  const char* szIP, uint16_t port) {
    IMVA_LOG(1, "Interface.c", "Quorvel_UploadData_Interface In\n");
    imva::Quorvel_UploadData(pBody, BodyLen, szLog, szFile, szIP, port);
    IMVA_LOG(1, "Interface.c", "Quorvel_UploadData_Interface out\n");
    return 0;
}

}  // namespace unguarded

}  // namespace

extern "C" {

long InitializeLibEx2(const char* caller, const char* device, long number, void* reserved, uint32_t* status) {
    return Initialize("InitializeLibEx2", caller, device, number, reserved, status);
}

long InitializeLibEx(const char* caller, uint32_t* status) {
    return Initialize("InitializeLibEx", caller, nullptr, 0, nullptr, status);
}

long InitializeLib(const char* caller) {
    return Initialize("InitializeLib", caller, nullptr, 0, nullptr, nullptr);
}

long TerminateLib(void) {
    return ImvaGuardExport("TerminateLib", nullptr, [] {
        const long result = imva::TerminateLib();
        /* The last termination releases the flatbed documents never fetched. */
        if (imva::GetInitializeCount() == 0) imva::ReleaseMultiDocResult();
        return result;
    });
}

long GetImvaraVersion(long length, uint8_t* buffer) {
    return ImvaGuardExport("GetImvaraVersion", nullptr, [&] { return imva::GetImvaraVersion(length, buffer); });
}

long SetDebugMode(uint32_t word, const char* folder) {
    return ImvaGuardExport("SetDebugMode", nullptr, [&] { return imva::SetDebugMode(word, folder); });
}

long FreeMemory(void* block) {
    return ImvaGuardExport("FreeMemory", nullptr, [&] { return imva::FreeMemoryBlock(block); });
}

void SetImvaraINIPath(const char* folder) {
    imva::ImvaGuardVoidExport("SetImvaraINIPath", [&] { imva::SetIniFolder(folder); });
}

void SetAndroidAssetManager(void* /*manager*/) {}

long IdentifyProductSetting(const char* id, const char* dataFile, long* status) {
    return ImvaGuardExport("IdentifyProductSetting", status,
                           [&] { return imva::IdentifyProductSetting(id, dataFile, status); });
}

long DeskewCrop(const uint8_t* pSrc, uint8_t** pDes, NIDATA* pNi, LDOCUMENTINFO* pDocInfo, long* pStatus) {
    return ImvaGuardExport("DeskewCrop", pStatus,
                           [&] { return imva::INT_DeskewCrop(pSrc, pDes, pNi, pDocInfo, pStatus); });
}

long DeskewCropCont(const uint8_t* pSrc, uint8_t** pDes, NIDATA* pNi, LDOCUMENTINFO* pDocInfo, long* pStatus,
                    long* plSrcRequestLines) {
    return ImvaGuardExport("DeskewCropCont", pStatus, [&] {
        return imva::INT_DeskewCropCont(pSrc, pDes, pNi, pDocInfo, pStatus, plSrcRequestLines);
    });
}

long GetDeskewCropContImage(const uint8_t* pSrc, uint8_t** pDes, NIDATA* pNi, const uint8_t* pSrcRequest,
                            long* pStatus, long lSrcRequestLines) {
    return ImvaGuardExport("GetDeskewCropContImage", pStatus, [&] {
        return imva::INT_GetDeskewCropContImage(pSrc, pDes, pNi, pSrcRequest, pStatus, lSrcRequestLines);
    });
}

long Merge2Side(const uint8_t* pSrc, uint8_t** pDes, NIDATA* pNi, const uint8_t* pSrc2, long* pStatus) {
    return ImvaGuardExport("Merge2Side", pStatus,
                           [&] { return imva::INT_Merge2Side(pSrc, pDes, pNi, pSrc2, pStatus); });
}

long DeskewCrop_FB_NoUpperCover(const uint8_t* pSrc, const uint8_t* pSrcLightOff, uint8_t** pDes, NIDATA* pNi,
                                LDOCUMENTINFO* pDocInfo, int32_t /*reserved*/, long* pStatus) {
    return ImvaGuardExport("DeskewCrop_FB_NoUpperCover", pStatus,
                           [&] { return FlatbedNoUpperCover(pSrc, pSrcLightOff, pDes, pNi, pDocInfo, pStatus); });
}

long MultiStream(const uint8_t* pSrc, uint8_t** /*pDes*/, NIDATA* pNi, void* /*extra*/, long* pStatus) {
    return ImvaGuardExport("MultiStream", pStatus, [&] { return unguarded::MultiStream(pSrc, pNi, pStatus); });
}

long GetMultipleImage(const uint8_t* pSrc, uint8_t** pDes, NIDATA* pNi, LDOCUMENTINFO* pDocInfo, long* pStatus) {
    return ImvaGuardExport("GetMultipleImage", pStatus,
                           [&] { return imva::INT_GetMultipleImage(pSrc, pDes, pNi, pDocInfo, pStatus); });
}

long DeskewCropOnlyDetectAngle(const uint8_t* pSrc, DETECTANGLEINFO** pDes, NIDATA* pNi, long* plMaxPagesBufferIn,
                               long* pStatus) {
    return ImvaGuardExport("DeskewCropOnlyDetectAngle", pStatus, [&] {
        return imva::DeskewCropOnlyDetectAngle(false, pSrc, nullptr, 0, pDes, pNi, plMaxPagesBufferIn, pStatus);
    });
}

long DeskewCropOnlyDetectAngle_MB(long lBandNum, const MULTIBANDIMAGE* pBands, DETECTANGLEINFO** pDes, NIDATA* pNi,
                                  long* plMaxPagesBufferIn, long* pStatus) {
    return ImvaGuardExport("DeskewCropOnlyDetectAngle_MB", pStatus, [&] {
        return imva::DeskewCropOnlyDetectAngle(true, nullptr, pBands, lBandNum, pDes, pNi, plMaxPagesBufferIn, pStatus);
    });
}

long Quorvel_UploadData_Interface(const uint8_t* pBody, int32_t BodyLen, const char* szLog, const char* szFile,
                                  const char* szIP, uint16_t port) {
    return ImvaGuardExport("Quorvel_UploadData_Interface", nullptr, [&] {
        return unguarded::Quorvel_UploadData_Interface(pBody, BodyLen, szLog, szFile, szIP, port);
    });
}

}  // extern "C"
