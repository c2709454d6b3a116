/*
 * Manages a fixed pool of image ids, each indexing a record pointer and an in-use flag in two
 * parallel global arrays. jpgAssignImageId first releases the id its caller still holds, then
 * flags the lowest free one; ImvaJPGResetJpeg clears both entries again and zeroes the caller's
 * id.
 */
#include "JPGImageIds.h"

#include "core/ImvaDebug.h"
#include "core/ImvaMemory.h"
#include "JPG.h"

namespace imva {

JFIFINFO* jpegId[kJpgImageIds];
int pnJpegId[kJpgImageIds];
int nLibraryHasReset = 0;

namespace {

constexpr const char* kSrc = "JPGJpegLib";
constexpr uint32_t kLogError = 0x80000001u;
constexpr uint32_t kLogTrace = 0x80000003u;
constexpr uint32_t kLogArgument = 0x80000004u;
constexpr int kAssignScans = 1000;

// The contents are reset while the record still exists, and the entry is nulled so that a later
// release cannot free it twice.
void FreeRecord(int index) {
    jpgResetJpeg(jpegId[index]);
    FreeMemoryInternal(jpegId[index]);
    jpegId[index] = nullptr;
}

}  // namespace

int ImvaJPGResetJpeg(int* pnJPGImageId) {
    IMVA_LOG(kLogTrace, kSrc, "In\n");
    if (!pnJPGImageId) {
        IMVA_LOG(kLogTrace, kSrc, "Message: null image Id pointer.\n");
        IMVA_LOG(kLogTrace, kSrc, "MSGOut: %d\n", JPGMsg_Ok);
        return JPGMsg_Ok;
    }
    IMVA_LOG(kLogArgument, kSrc, "In: pnJPGImageId[0]=%d\n", *pnJPGImageId);
    const int target = *pnJPGImageId;
    for (int index = 0; index < kJpgImageIds; ++index) {
        // A target outside the table matches no entry, yet the caller's id is still zeroed and the
        // release still counts as the first one.
        if (target != -1 && target != index) continue;
        /* Until the first release has run, entries are cleared, never freed. */
        if (nLibraryHasReset && jpegId[index]) FreeRecord(index);
        jpegId[index] = nullptr;
        pnJpegId[index] = 0;
        if (target != -1) break;
    }
    *pnJPGImageId = 0;
    nLibraryHasReset = 1;
    IMVA_LOG(kLogTrace, kSrc, "Out: pnJPGImageId[0]=%d\n", *pnJPGImageId);
    IMVA_LOG(kLogTrace, kSrc, "MSGOut: %d\n", JPGMsg_Ok);
    return JPGMsg_Ok;
}

int jpgAssignImageId(int* pnJPGImageId) {
    IMVA_LOG(kLogTrace, kSrc, "In\n");
    if (!pnJPGImageId) {
        IMVA_LOG(kLogError, kSrc, "Error!!MSGOut: %d\n", JPGMsg_WrongArg);
        return JPGMsg_WrongArg;
    }
    IMVA_LOG(kLogTrace, kSrc, "In: pnJPGImageId[0]=%d\n", *pnJPGImageId);
    /* Only an id the caller can hold is released; -1 would release every image. */
    if (*pnJPGImageId >= 1 && *pnJPGImageId < kJpgImageIds) ImvaJPGResetJpeg(pnJPGImageId);
    *pnJPGImageId = 0;
    // The scans follow each other without waiting, so a later one succeeds only if a flag has been
    // cleared in the meantime.
    for (int scan = 0; scan < kAssignScans; ++scan) {
        for (int id = 1; id < kJpgImageIds; ++id) {
            if (pnJpegId[id]) continue;
            pnJpegId[id] = 1;
            *pnJPGImageId = id;
            // A record can remain under a cleared flag; it is dropped so that the new owner starts
            // without one.
            if (jpegId[id]) FreeRecord(id);
            IMVA_LOG(kLogTrace, kSrc, "Out: pnJPGImageId[0]=%d\n", id);
            IMVA_LOG(kLogTrace, kSrc, "MSGOut: %d\n", JPGMsg_Ok);
            return JPGMsg_Ok;
        }
    }
    IMVA_LOG(kLogError, kSrc, "Error!!Busy...MSGOut: %d\n", JPGMsg_Busy);
    return JPGMsg_Busy;
}

}  // namespace imva
