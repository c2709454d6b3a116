#include "JPG.h"

#include <cstdlib>
#include <cstring>

#include "core/ImvaDebug.h"
#include "core/ImvaLifecycle.h"
#include "core/ImvaMemory.h"
#include "JPGImageIds.h"

namespace imva {

jpeg_compress_struct ljJCS[kJpgCoderSlots];
jpeg_decompress_struct ljJDS[kJpgCoderSlots];
JpgErrorManager ljJCSErr[kJpgCoderSlots];
JpgErrorManager ljJDSErr[kJpgCoderSlots];
long lljChannelSeq[kJpgCoderSlots];
long lljImagePosY[kJpgCoderSlots];
uint8_t* pbyljBuffer[kJpgCoderSlots];
uint8_t* pbyljAllocatedBuffer[kJpgCoderSlots];
unsigned long ulljBufferSize[kJpgCoderSlots];
int nljCoderType[kJpgCoderSlots];
char strljLastErrorMsg[kJpgCoderSlots][kJpgLastErrorMsgSize];
long lljStatusCode[kJpgCoderSlots];
long lljMsgCode[kJpgCoderSlots];
int nljLibraryHasReset = 0;

namespace {

constexpr const char* kSrc = "JPGJpeg";

/* Destroys the slot's libjpeg object; an error raised there only ends the call. */
void DestroyObject(int k) {
    if (nljCoderType[k] == kJpgCoderCompress && ljJCS[k].err) {
        jpgLibJPEGGuard(ljJCSErr[k], [k] { LibJPEG_jpeg_destroy_compress(&ljJCS[k]); });
    } else if (nljCoderType[k] == kJpgCoderDecompress && ljJDS[k].err) {
        jpgLibJPEGGuard(ljJDSErr[k], [k] { LibJPEG_jpeg_destroy_decompress(&ljJDS[k]); });
    }
}

}  // namespace

void jpgFreeSlotBuffer(int id) {
    /* A block that replaced ours came from libjpeg's malloc. */
    if (pbyljBuffer[id] && pbyljBuffer[id] != pbyljAllocatedBuffer[id]) free(pbyljBuffer[id]);
    FreeMemoryInternal(pbyljAllocatedBuffer[id]);
    pbyljBuffer[id] = nullptr;
    pbyljAllocatedBuffer[id] = nullptr;
    ulljBufferSize[id] = 0;
}

void jpgReset(uint8_t* pbyImageId, long all) {
    IMVA_LOG(kLjLogSlot, kSrc, "In\n");
    if (!pbyImageId && !all) {
        IMVA_LOG(kLjLogSlot, kSrc, "Out\n");
        return;
    }
    if (pbyImageId) IMVA_LOG(kLjLogSlot, kSrc, "In: pbyImageId[0]=%d\n", *pbyImageId);
    const int target = all ? -1 : *pbyImageId;
    if (target == -1) IMVA_LOG(kLjLogError, kSrc, "LIBJPEG_VERSION=%d\n", JPEG_LIB_VERSION);
    for (int k = 1; k < kJpgCoderSlots; ++k) {
        if (target != -1 && target != k) continue;
        lljMsgCode[k] = 0;
        lljStatusCode[k] = 0;
        memset(strljLastErrorMsg[k], 0, sizeof strljLastErrorMsg[k]);
        if (nljLibraryHasReset && jpgImvaIsLibJPEGLoaded()) DestroyObject(k);
        memset(&ljJCS[k], 0, sizeof ljJCS[k]);
        memset(&ljJDS[k], 0, sizeof ljJDS[k]);
        memset(&ljJCSErr[k], 0, sizeof ljJCSErr[k]);
        memset(&ljJDSErr[k], 0, sizeof ljJDSErr[k]);
        lljChannelSeq[k] = 0;
        lljImagePosY[k] = 0;
        if (nljLibraryHasReset) jpgFreeSlotBuffer(k);
        pbyljBuffer[k] = nullptr;
        pbyljAllocatedBuffer[k] = nullptr;
        ulljBufferSize[k] = 0;
        nljCoderType[k] = kJpgCoderFree;
    }
    nljLibraryHasReset = 1;
    int imageId = target;
    ImvaJPGResetJpeg(&imageId);
    if (pbyImageId) {
        *pbyImageId = 0;
        IMVA_LOG(kLjLogSlot, kSrc, "Out: pbyImageId[0]=%d\n", *pbyImageId);
    }
    IMVA_LOG(kLjLogSlot, kSrc, "Out\n");
}

long jpgAssign(uint8_t* pbyImageId, long* pStatus) {
    IMVA_LOG(kLjLogEntry, kSrc, "In\n");
    long status = 0;
    long result;
    if (!pbyImageId) {
        IMVA_LOG(kLjLogError, kSrc, "Error!!MSGOut: %d\n", JPGMsg_WrongArg);
        result = jpgGetImvaMessage(JPGMsg_WrongArg, &status);
    } else {
        IMVA_LOG(kLjLogSlot, kSrc, "In: pbyImageId[0]=%d\n", *pbyImageId);
        jpgReset(pbyImageId, 0);
        int newId = 0;
        result = jpgGetImvaMessage(jpgAssignImageId(&newId), &status);
        if (result >= 0) *pbyImageId = static_cast<uint8_t>(newId);
        IMVA_LOG(kLjLogSlot, kSrc, "Out: pbyImageId[0]=%d\n", *pbyImageId);
    }
    if (pStatus) *pStatus = status;
    IMVA_LOG(kLjLogEntry, kSrc, "Out: *pStatus=%d\n", static_cast<int>(status));
    IMVA_LOG(kLjLogEntry, kSrc, "MSGOut: %d\n", static_cast<int>(result));
    return result;
}

void jpgLibJPEGDropCallerCoder(uint8_t* pbyId) {
    if (!pbyId) return;
    /* Whatever the id holds, a coder of any id or a strip image, goes back
     * to the pool with it. */
    if (*pbyId >= 1 && *pbyId < kJpgCoderSlots) jpgReset(pbyId, 0);
    *pbyId = 0;
}

bool jpgLibJPEGIsOpenCoder(uint8_t id, int coderType) {
    return id >= 1 && id <= kJpgLibStageMaxId && nljCoderType[id] == coderType;
}

long jpgLibJPEGOpenSlot(uint8_t* pbyId, int coderType, uint8_t* id, long* pStatus) {
    jpgLibJPEGDropCallerCoder(pbyId);
    *id = 0;
    const long result = jpgAssign(id, pStatus);
    if (result != 0) return result;
    /* The stages serve ids 1 to 8 only: a higher id goes straight back, so
     * that the caller falls back to the own codec with nothing left open. */
    if (*id > kJpgLibStageMaxId) {
        IMVA_LOG(kLjLogError, kSrc, "Error!!Busy...Id=%d\n", *id);
        jpgReset(id, 0);
        return jpgGetImvaMessage(JPGMsg_Busy, pStatus);
    }
    jpgFreeSlotBuffer(*id);
    memset(strljLastErrorMsg[*id], 0, sizeof strljLastErrorMsg[*id]);
    nljCoderType[*id] = coderType;
    lljImagePosY[*id] = 0;
    return result;
}

namespace {
/* The module reset clears every image slot. */
const LifecycleSteps kLifecycle{{LifecycleStep::JpegModule, [] { jpgReset(nullptr, 1); }}};
}  // namespace

}  // namespace imva
