/* Exported C interface of the image-processing library libImvara. */
#ifndef IMVARA_H
#define IMVARA_H

#include <stdint.h>

#include "../core/ImvaRecords.h"

#define IMVA_API __attribute__((visibility("default")))

#ifdef __cplusplus
extern "C" {
#endif

IMVA_API long InitializeLibEx2(const char* caller, const char* device, long number, void* reserved,
                               uint32_t* status);
IMVA_API long InitializeLibEx(const char* caller, uint32_t* status);
IMVA_API long InitializeLib(const char* caller);
IMVA_API long TerminateLib(void);
IMVA_API long GetImvaraVersion(long length, uint8_t* buffer);
IMVA_API long SetDebugMode(uint32_t word, const char* folder);
IMVA_API long FreeMemory(void* block);
IMVA_API void SetImvaraINIPath(const char* folder);
IMVA_API void SetAndroidAssetManager(void* manager);
IMVA_API long IdentifyProductSetting(const char* id, const char* dataFile, long* status);
/* One sheet-fed page cropped and deskewed in one call (flatbed pages answer -4002, status -1014, until the
 * multi-document engine exists). */
IMVA_API long DeskewCrop(const uint8_t* pSrc, uint8_t** pDes, NIDATA* pNi, LDOCUMENTINFO* pDocInfo, long* pStatus);
IMVA_API long DeskewCropCont(const uint8_t* pSrc, uint8_t** pDes, NIDATA* pNi, LDOCUMENTINFO* pDocInfo, long* pStatus,
                              long* plSrcRequestLines);
IMVA_API long GetDeskewCropContImage(const uint8_t* pSrc, uint8_t** pDes, NIDATA* pNi, const uint8_t* pSrcRequest,
                                      long* pStatus, long lSrcRequestLines);
IMVA_API long Quorvel_UploadData_Interface(const uint8_t* pBody, int32_t BodyLen, const char* szLog,
                                           const char* szFile, const char* szIP, uint16_t port);

#ifdef __cplusplus
}
#endif

#endif
