/* The library-wide exports: thin C entry points over the core. */
#include "Imvara.h"

#include "ImvaDebug.h"
#include "ImvaIni.h"
#include "ImvaLifecycle.h"
#include "ImvaMemory.h"
#include "ImvaProduct.h"
#include "InterfaceINT.h"
#include "InterfaceServices.h"
#include "QuorvelManager.h"

namespace {

/* Every initialisation installs the crop engine's services first. */
long Initialize(const char* caller, const char* device, long number, void* reserved, uint32_t* status) {
    imva::InstallInterfaceServices();
    return imva::InitializeLibEx2(caller, device, number, reserved, status);
}

}  // namespace

extern "C" {

long InitializeLibEx2(const char* caller, const char* device, long number, void* reserved, uint32_t* status) {
    return Initialize(caller, device, number, reserved, status);
}

long InitializeLibEx(const char* caller, uint32_t* status) { return Initialize(caller, nullptr, 0, nullptr, status); }

long InitializeLib(const char* caller) { return Initialize(caller, nullptr, 0, nullptr, nullptr); }

long TerminateLib(void) { return imva::TerminateLib(); }

long GetImvaraVersion(long length, uint8_t* buffer) { return imva::GetImvaraVersion(length, buffer); }

long SetDebugMode(uint32_t word, const char* folder) { return imva::SetDebugMode(word, folder); }

long FreeMemory(void* block) { return imva::FreeMemoryBlock(block); }

void SetImvaraINIPath(const char* folder) { imva::SetIniFolder(folder); }

void SetAndroidAssetManager(void* /*manager*/) {}

long IdentifyProductSetting(const char* id, const char* dataFile, long* status) {
    return imva::IdentifyProductSetting(id, dataFile, status);
}

long DeskewCrop(const uint8_t* pSrc, uint8_t** pDes, NIDATA* pNi, LDOCUMENTINFO* pDocInfo, long* pStatus) {
    return imva::INT_DeskewCrop(pSrc, pDes, pNi, pDocInfo, pStatus);
}

long DeskewCropCont(const uint8_t* pSrc, uint8_t** pDes, NIDATA* pNi, LDOCUMENTINFO* pDocInfo, long* pStatus,
                    long* plSrcRequestLines) {
    return imva::INT_DeskewCropCont(pSrc, pDes, pNi, pDocInfo, pStatus, plSrcRequestLines);
}

long GetDeskewCropContImage(const uint8_t* pSrc, uint8_t** pDes, NIDATA* pNi, const uint8_t* pSrcRequest,
                            long* pStatus, long lSrcRequestLines) {
    return imva::INT_GetDeskewCropContImage(pSrc, pDes, pNi, pSrcRequest, pStatus, lSrcRequestLines);
}

long Quorvel_UploadData_Interface(const uint8_t* pBody, int32_t BodyLen, const char* szLog, const char* szFile,
                                  const char* szIP, uint16_t port) {
    IMVA_LOG(1, "Interface.c", "Quorvel_UploadData_Interface In\n");
    imva::Quorvel_UploadData(pBody, BodyLen, szLog, szFile, szIP, port);
    IMVA_LOG(1, "Interface.c", "Quorvel_UploadData_Interface out\n");
    return 0;
}

}  // extern "C"
