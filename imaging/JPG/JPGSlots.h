/* Coder slots of the run-time libjpeg: one entry per coder id, spread over
 * process-wide arrays (entry 0 exists and is never handed out), their release
 * and the drawing of fresh ids from the shared image-id pool. */
#ifndef JPG_SLOTS_H
#define JPG_SLOTS_H

#include <cstdint>

#include "JPGJpegLib.h"

namespace imva {

constexpr int kJpgCoderSlots = 65;          /* ids 1 to 64 */
constexpr int kJpgLibStageMaxId = 8;        /* the libjpeg stages accept ids 1 to 8 */
constexpr int kJpgLastErrorMsgSize = JMSG_LENGTH_MAX;

constexpr int kJpgCoderFree = 0;
constexpr int kJpgCoderCompress = 1;
constexpr int kJpgCoderDecompress = 2;

extern jpeg_compress_struct ljJCS[kJpgCoderSlots];
extern jpeg_decompress_struct ljJDS[kJpgCoderSlots];
extern JpgErrorManager ljJCSErr[kJpgCoderSlots];
extern JpgErrorManager ljJDSErr[kJpgCoderSlots];
extern long lljChannelSeq[kJpgCoderSlots];
extern long lljImagePosY[kJpgCoderSlots];
/* The slot's buffer. libjpeg's memory destination may replace the block the
 * library allocated (kept in pbyljAllocatedBuffer) with one of its own malloc;
 * the release frees each with its own allocator. */
extern uint8_t* pbyljBuffer[kJpgCoderSlots];
extern uint8_t* pbyljAllocatedBuffer[kJpgCoderSlots];
extern unsigned long ulljBufferSize[kJpgCoderSlots];
extern int nljCoderType[kJpgCoderSlots];
extern char strljLastErrorMsg[kJpgCoderSlots][kJpgLastErrorMsgSize];
extern long lljStatusCode[kJpgCoderSlots];
extern long lljMsgCode[kJpgCoderSlots];
extern int nljLibraryHasReset;

/* Frees the slot's buffer (both owners) and clears the pointers and the size. */
void jpgFreeSlotBuffer(int id);

/* Releases the coder of the id (or all with a non-zero flag), with the strip
 * coder's image of the same id; the id becomes 0. */
void jpgReset(uint8_t* pbyImageId, long all);
/* Releases the caller's id and draws a fresh one from the shared pool. */
long jpgAssign(uint8_t* pbyImageId, long* pStatus);

/* Takes the caller's id away (pbyId may be null) and releases whatever it
 * names (a coder slot, a strip image), so that a refused call never leaves
 * an unreachable open coder or image behind. */
void jpgLibJPEGDropCallerCoder(uint8_t* pbyId);
/* The id names an open coder of `coderType` among the stages' ids. */
bool jpgLibJPEGIsOpenCoder(uint8_t id, int coderType);
/* Takes the caller's id away, draws a fresh id into *id and makes its slot an
 * empty coder of `coderType` at row 0. Returns the result of jpgAssign; an
 * id beyond the stages' range is given back at once as busy (-4000). */
long jpgLibJPEGOpenSlot(uint8_t* pbyId, int coderType, uint8_t* id, long* pStatus);

}  // namespace imva

#endif
