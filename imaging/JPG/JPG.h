/* The JPEG module's entry header: the codec's message codes and their
 * translation, the whole-image front of the own codec, the run-time binding
 * of the system libjpeg with its coder slots and strip decoder and encoder,
 * and the crop engine's slots that gather a page strip by strip. The stream's
 * tables and records are in JPGJfif.h; the folder's other headers are the
 * codec's own. */
#ifndef JPG_H
#define JPG_H

#include <csetjmp>
#include <cstdint>
#include <cstdio>

#include <jpeglib.h>

#include "ImvaRecords.h"
#include "JPGJfif.h"
#include "JPGOvrJpegCropStrip.h"

namespace imva {

/* Message codes of the JPEG codec, their translation into the library's
 * result and status, the libjpeg switch and the run hooks. */

/* Codes every routine of the codec's own engine returns; success is JPGMsg_Ok. */
constexpr int JPGMsg_Ok = 1;
constexpr int JPGMsg_Error = -1;
constexpr int JPGMsg_WrongArg = -2;
constexpr int JPGMsg_Exception = -3;
constexpr int JPGMsg_NotSupport = -4;
constexpr int JPGMsg_WrongSequence = -6;
constexpr int JPGMsg_Busy = -8;
constexpr int JPGMsg_NoMemory = -9;
constexpr int JPGMsg_BadPointer = -10;
constexpr int JPGMsg_DamagedData = -301;
constexpr int JPGMsg_DamagedStream = -302;

/* Translates a codec code into the exported functions' result; writes the
 * status behind pStatus when it is given. */
long jpgGetImvaMessage(int32_t message, long* pStatus);

/* With a non-zero flag, stops using the system libjpeg for the rest of the
 * process. Returns whether libjpeg is still in use. */
int jpgDoRunLibJPEG(int flag);

/* No Intel JPEG library is ever bound: always 0. */
int jpgDoRunIntelJpeg();

void jpgEncoderRun();
void jpgEncoderStop();
void jpgDecoderRun();
void jpgDecoderStop();

/* Whole-image front of the own codec towards the library's exported JPEG
 * functions: encode a whole image, decode a stream whole or in strips,
 * report a stream's information, write and read the EXIF texts. Results and
 * statuses are those of jpgGetImvaMessage (0 on success); pStatus may be
 * null. No image id stays open after a failure. */

/* lQuality: bits 0-3 a level L (quality 20 + L x 78 / 15), bits 4-6 the
 * sampling S (0: 2x1, 1: 1x1, 2: 1x2, 3: 2x2 luma; 4-7 refused). Allocates
 * *pJFIF (stream size + 4,000,000 bytes, freed with FreeMemory) when it is
 * null; a caller's buffer must hold the whole stream. */
long jpgEncoder(const uint8_t* pImage, uint8_t** pJFIF, long lCompactMode, long lQuality, long lBitsPerPixel,
                long lChannelSeq, long lWidth, long lHeight, long lBytesPerLine, long lXResolution,
                long lYResolution, unsigned long* pulJFIFSize, long* pStatus);

/* Decodes lines lPosY onwards into *pImage (allocated when null): the whole
 * image with lPosY 0 and lStripLines 0 (or at least the height), else strips
 * of a multiple of 16 lines with consecutive lPosY, the open decoding kept in
 * *pbyImageId until the last strip. Output: gray 8 bits; colour 32 bits for
 * lRGBChannelSeq 2, 4, 5, 24 bits B G R for 3, else 24 bits R G B. Damaged
 * entropy-coded data gives result 0 with status -1007. */
long jpgDecoder(uint8_t* pbyImageId, const uint8_t* pJFIF, uint8_t** pImage, unsigned long ulJFIFSize, long lPosY,
                long lStripLines, long lRGBChannelSeq, long* plBitsPerPixel, long* plWidth, long* plHeight,
                long* plBytesPerLine, long* plXResolution, long* plYResolution, long* pStatus);

/* Every output may be null; all given ones are written, 0 where the parse
 * did not reach. */
long jpgGetJFIFImageInfo(const uint8_t* pJFIF, unsigned long ulJFIFSize, long* plBitsPerPixel, long* plWidth,
                         long* plHeight, long* plXResolution, long* plYResolution, long* plMCUCount,
                         long* plStripCount, long* plStripMCUCount, long* plMCUWidth, long* plMCUHeight,
                         long* pStatus);

/* Copies the stream with a new EXIF APP1 segment into *pJFIFDst (allocated
 * with source size + 4,000,000 bytes when null; a caller's buffer must hold
 * the source plus kJpgMaxEXIFAPP1Size). Texts longer than 255 characters are
 * cut. */
long jpgWriteEXIFImageInfo(const uint8_t* pJFIFSrc, unsigned long ulJFIFSizeSrc, uint8_t** pJFIFDst,
                           unsigned long* pulJFIFSizeDst, const EXIFImageInfo* pInfo, long* pStatus);

/* Fills both texts (empty when the stream has no EXIF segment); the record
 * is left untouched on failure. */
long jpgReadEXIFImageInfo(const uint8_t* pJFIF, unsigned long ulJFIFSize, EXIFImageInfo* pInfo, long* pStatus);

/* Run-time binding of a system libjpeg (version-62 interface): loading, the
 * function table, the error hooks installed into every coder slot, the guarded
 * call and the coder slot check that every libjpeg stage runs after a call. */

static_assert(JPEG_LIB_VERSION == 62, "the binding speaks the version-62 interface");

/* Log levels of the libjpeg binding and its stages. */
constexpr uint32_t kLjLogError = 0x80000001u;
constexpr uint32_t kLjLogEntry = 0x80000002u;
constexpr uint32_t kLjLogExit = 0x80000003u;
constexpr uint32_t kLjLogSlot = 0x80000006u;
constexpr uint32_t kLjLogSetUp = 0x80000007u;

/* libjpeg's error manager followed by the return point of the libjpeg call in
 * progress; the error exit jumps there instead of returning into libjpeg. */
struct JpgErrorManager {
    jpeg_error_mgr pub;
    jmp_buf jump;
};

extern void* jpgLibJPEGHandle;

/* The function table; all entries are null while no library is loaded. */
extern decltype(&jpeg_std_error) LibJPEG_jpeg_std_error;
extern decltype(&jpeg_CreateCompress) LibJPEG_jpeg_CreateCompress;
extern decltype(&jpeg_stdio_dest) LibJPEG_jpeg_stdio_dest;
extern decltype(&jpeg_set_defaults) LibJPEG_jpeg_set_defaults;
extern decltype(&jpeg_set_quality) LibJPEG_jpeg_set_quality;
extern decltype(&jpeg_start_compress) LibJPEG_jpeg_start_compress;
extern decltype(&jpeg_write_scanlines) LibJPEG_jpeg_write_scanlines;
extern decltype(&jpeg_finish_compress) LibJPEG_jpeg_finish_compress;
extern decltype(&jpeg_destroy_compress) LibJPEG_jpeg_destroy_compress;
extern decltype(&jpeg_CreateDecompress) LibJPEG_jpeg_CreateDecompress;
extern decltype(&jpeg_stdio_src) LibJPEG_jpeg_stdio_src;
extern decltype(&jpeg_read_header) LibJPEG_jpeg_read_header;
extern decltype(&jpeg_start_decompress) LibJPEG_jpeg_start_decompress;
extern decltype(&jpeg_read_scanlines) LibJPEG_jpeg_read_scanlines;
extern decltype(&jpeg_finish_decompress) LibJPEG_jpeg_finish_decompress;
extern decltype(&jpeg_destroy_decompress) LibJPEG_jpeg_destroy_decompress;
extern decltype(&jpeg_mem_dest) LibJPEG_jpeg_mem_dest;
extern decltype(&jpeg_mem_src) LibJPEG_jpeg_mem_src;

int jpgImvaIsLibJPEGLoaded();
/* Always 0 (status 0); whether the library loaded is told by jpgImvaIsLibJPEGLoaded. */
long jpgLibJPEGLoadLibrary(const char* path, long* status);
int jpgLibJPEGGetLibraryFileName(char* buffer, long size);
void jpgLibJPEGFreeLibrary();
/* Loads the system libjpeg at the first library initialisation, as the
 * settings allow: from the library's own folder, or by its soname through the
 * system loader; never from the current directory. */
void jpgLibJPEGStartUp(const char* scannerId);

/* Records the error in the coder slot that owns the object and jumps back to
 * the guarded call. */
[[noreturn]] void jpgLibJPEGError_Exit(j_common_ptr cinfo);
/* Prints nothing. */
void jpgLibJPEGError_Message(j_common_ptr cinfo);
/* Records every libjpeg warning (corrupt or truncated data) in the owning
 * coder slot as status -1007, so that damaged input never passes as a clean
 * success; trace messages are ignored. */
void jpgLibJPEGEmit_Message(j_common_ptr cinfo, int msgLevel);

/* The return of a libjpeg stage entry point: hands `status` to *pStatus (when
 * given), logs the outcome for `func` and returns `result`. */
long jpgLibJPEGOut(const char* func, long result, long status, long* pStatus);

/* A refused call: takes the caller's id away (pbyId may be null) and returns
 * `result` and `status` through jpgLibJPEGOut. */
long jpgLibJPEGRefuse(const char* func, uint8_t* pbyId, long result, long status, long* pStatus);

/* Refusals shared by the libjpeg stage entry points; each logs for `func` and
 * returns through jpgLibJPEGOut with -4005 / -1015 (NotLoaded, Sequence) or
 * -4000 / -1015 (NoIdAddress, IdRange).
 * NotLoaded: no library is loaded; the caller's id (pbyId may be null) is taken away.
 * NoIdAddress: the caller gave no id address.
 * IdRange: the id lies beyond the stages' ids; the caller's id becomes 0.
 * Sequence: the id names no open coder of the kind the call needs; the
 * caller's id is taken away. */
long jpgLibJPEGRefuseNotLoaded(const char* func, uint8_t* pbyId, long* pStatus);
long jpgLibJPEGRefuseNoIdAddress(const char* func, long* pStatus);
long jpgLibJPEGRefuseIdRange(const char* func, uint8_t* pbyId, long* pStatus);
long jpgLibJPEGRefuseSequence(const char* func, uint8_t* pbyId, long* pStatus);

/* Allocates `size` bytes with `allocate`; null, and logged for `func`, when
 * the allocation fails or the size does not fit 32 bits. */
uint8_t* jpgLibJPEGAllocate(const char* func, void* (*allocate)(void*, uint32_t), uint64_t size);

/* Sets up the slot's error manager with the hooks above; returns it for cinfo->err. */
jpeg_error_mgr* jpgLibJPEGInitErrorManager(JpgErrorManager* err);

/* Runs one libjpeg call. Returns false when the error exit interrupted it;
 * the call has then produced no return value. The call must not own objects
 * with destructors: the error exit leaves it by longjmp. */
template <typename Call>
bool jpgLibJPEGGuard(JpgErrorManager& err, Call&& call) {
    if (setjmp(err.jump) != 0) return false;
    call();
    return true;
}

/* Outcome of the coder slot check. */
enum class JpgSlotCheck { kClean, kStatus, kFailed };

/* The coder slot check after a libjpeg call: moves a recorded result (failure)
 * or a recorded status (go on) of slot `id` into *result and *status and clears
 * the record. `callerId` is the id value the caller passed in, for the log. */
JpgSlotCheck jpgLibJPEGCheckSlot(const char* func, int id, int callerId, long* result, long* status);

/* The check after a guarded call. Returns true when the operation may go on.
 * An interrupted call lets it go on only when `resumable` and the error
 * recorded a status alone; any other interruption fails the operation with the
 * recorded result, or -4005 / -1007 when the error recorded no result. */
bool jpgLibJPEGAfterCall(const char* func, int id, int callerId, bool completed, bool resumable, long* result,
                         long* status);

/* Coder slots of the run-time libjpeg: one entry per coder id, spread over
 * process-wide arrays (entry 0 exists and is never handed out), their release
 * and the drawing of fresh ids from the shared image-id pool. */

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

/* Strip decoder through the run-time libjpeg: a JPEG stream in memory in,
 * rows in the caller's pixel layout out, a strip at a time. Results are the
 * library's result words (0 success), the status word receives the status
 * when its pointer is given. */

/* Opens a decompression coder slot on the stream (which must stay unchanged
 * while the slot is open) and reports bits per pixel, size and resolution;
 * every out-value pointer may be null. lChannelSeq asks for the row layout
 * (0 gray, 1 RGB, 2 RGBX, 3 BGR, 4 BGRX, 5 XRGB; a gray stream always gives 0,
 * a colour stream with 0 gives 1). *pbyId: in 0 or an old coder to replace,
 * out the new id or 0. */
long jpgLibJPEGDecoderInitialize(uint8_t* pbyId, const uint8_t* pbyJFIF, unsigned long ulJFIFSize,
                                 long lChannelSeq, long* plBitsPerPixel, long* plWidth, long* plHeight,
                                 long* plResolutionX, long* plResolutionY, long* pStatus);
/* Delivers the next lLinesNum rows (a first call with fewer than one: the
 * whole image) into *pbyBuffer, lBytesPerLine bytes apart; a null *pbyBuffer
 * gets a block for the rows, to be freed with FreeMemory. */
long jpgLibJPEGDecoderReadStrip(uint8_t* pbyId, uint8_t** pbyBuffer, long lLinesNum, long lBytesPerLine,
                                long* pStatus);
/* Ends the coder slot; the id becomes 0. */
long jpgLibJPEGDecoderFinish(uint8_t* pbyId, long* pStatus);
/* Image information of an open decoder (id 1 to 8) or, for id 0, of a stream
 * through a short-lived coder slot. */
long jpgLibJPEGDecoderGetImageInfo(uint8_t* pbyId, const uint8_t* pbyJFIF, unsigned long ulJFIFSize,
                                   long* plBitsPerPixel, long* plWidth, long* plHeight, long* plResolutionX,
                                   long* plResolutionY, long* pStatus);

/* Strip encoder through the run-time libjpeg: raw rows in, one baseline JPEG
 * stream in memory out. Results are the library's result words (0 success),
 * the status word receives the status when its pointer is given. */

/* Opens a compression coder slot. lQuality is the packed quality byte (bits
 * 0-3 level, 4-6 sampling index), lChannelSeq the layout of the caller's rows
 * (0 gray, 1 RGB, 2 RGBX, 3 BGR, 4 BGRX, 5 XRGB). *pbyId: in 0 or an old coder
 * to replace, out the new id or 0. */
long jpgLibJPEGEncoderInitialize(uint8_t* pbyId, long lQuality, long lChannelSeq, long lBitsPerPixel,
                                 long lWidth, long lHeight, long lResolutionX, long lResolutionY, long* pStatus);
/* Compresses lLinesNum rows, lBytesPerLine bytes apart; rows past the image
 * height are dropped. */
long jpgLibJPEGEncoderWriteStrip(uint8_t* pbyId, const uint8_t* pbyBuffer, long lLinesNum, long lBytesPerLine,
                                 long* pStatus);
/* Completes the stream into *pbyJFIF (allocated for the caller when null, to be
 * freed with FreeMemory), stores its length and closes the coder slot. */
long jpgLibJPEGEncoderFinish(uint8_t* pbyId, uint8_t** pbyJFIF, unsigned long* pulJFIFBufferSize, long* pStatus);

/* The JPEG crop engine: eight slots that gather a page strip by strip (JPEG
 * strips joined into restart-marker streams, or raw lines), crop it as a
 * whole or hand it out strip by strip, converted or re-encoded. Message codes
 * are the exports' results (0 success); statuses go through pStatus when it
 * is given. No locking: one caller per slot at a time. */

constexpr int kJpgCropSlots = 9;      /* ids 1 to 8; entry 0 is never handed out */
constexpr int kJpgCropMaxId = 8;

/* Crop statuses. */
constexpr long kJpgCropStripWise = -1035;  /* the strip-wise content crop did the work */
constexpr long kJpgCropMoreStrips = -1036; /* more strips of this page follow */

/* AutoCrop and EdgeCleanup bits of NIDATA.OutImage. */
constexpr uint8_t kAutoCropOn = 0x01;
constexpr uint8_t kFixedSizeCrop = 0x04;
constexpr uint8_t kAutoCropMultiple = 0x80;
constexpr uint8_t kAutoCropAsked = 0x85;
constexpr uint8_t kEdgeTaiwanIdCard = 0x04;
constexpr uint8_t kEdgeTaiwanIdCardBorder = 0x0C;
constexpr uint16_t kJpegAccess = 0x80;
constexpr uint16_t kCompactMode = 0x2000;

/* One crop slot: the page state the strip-wise crop reads and advances
 * (stored images, format, window, positions), and what the input adds. A
 * stored image's pMemory is always allocated 1024 bytes larger than its
 * nMemorySize. */
struct JPGCrop : JPGCropStripState {
    int32_t nIsJpeg;          /* the stored images are JFIF streams */
    int32_t nDoDirectJpegOut; /* the stored JPEG may be handed out unchanged */
    uint8_t* pRawStrip;       /* raw lines waiting to be encoded as one strip */
    int32_t nRawStripLines;
    int32_t nRawStripMaxLines;
    /* Format of the lines in pRawStrip (line stride nRawStripStep). */
    int32_t nRawStripStep;
    int32_t nRawStripBits;
    int32_t nRawStripSeq;
};

extern JPGCrop jpgCrop[kJpgCropSlots];
extern int32_t pnImvaJpegId[kJpgCropSlots];
extern int64_t lContSkipLines[2][kJpgCropSlots]; /* [0] front, [1] rear */

/* Library services the engine codes and crops with. The interface layer
 * installs them when the library loads; a missing service makes the route
 * that needs it answer "not supported" (-1014 / -4002). */
struct JpgCropServices {
    long (*encoder)(const uint8_t* pSrc, uint8_t** pDes, NIDATA* pNi, unsigned long* pulSize, long* pStatus);
    long (*decoder)(const uint8_t* pSrc, uint8_t** pDes, NIDATA* pNi, unsigned long* pulSize, long* pStatus);
    long (*deskewCrop)(const uint8_t* pSrc, uint8_t** pDes, NIDATA* pNi, LDOCUMENTINFO* pInfo, long* pStatus);
    long (*deskewCropCont)(const uint8_t* pSrc, uint8_t** pDes, NIDATA* pNi, LDOCUMENTINFO* pInfo, long* pStatus,
                           long* plRequestLines);
    long (*getDeskewCropContImage)(const uint8_t* pSrc, uint8_t** pDes, NIDATA* pNi, const uint8_t* pHead,
                                   long* pStatus, long lHeadLines);
    long (*edgeCleanup)(const uint8_t* pSrc, uint8_t** pDes, NIDATA* pNi, void* pReserved, long* pStatus);
};
void jpgImvaSetServices(const JpgCropServices& services);
const JpgCropServices& jpgImvaServices();

/* Slots and image store. */
void jpgImvaReset(uint8_t* pbyJPGImageId, long bResetAll);
long jpgImvaAssignedImageId(uint8_t* pbyJPGImageId, long* pStatus);
JpgImage* jpgImvaCreateImage(uint8_t byJPGImageId, int nImageSize, JpgImage* pImage);
int jpgImvaDoJpegResize(JpgImage* pImage, int nAddSize);

/* Input: one strip per call, then the end of the page. */
long jpgImvaSetInput(uint8_t* pbyId, long lIsRearSide, long lIsJpeg, long lDoDirectJpegOut, long lIsCompactMode,
                     long lIsJpegOut, uint8_t byJpegQuality, const uint8_t* pSrc, unsigned long ulSrcJFIFSize,
                     long lBitsPerPixel, long lChannelSeq, long lWidth, long lHeight, long lWidthStep,
                     long lResolutionX, long lResolutionY, long* pStatus);
long jpgImvaFinishInput(uint8_t* pbyId, long lIsRearSide, long lIsJpegOut, uint8_t byJpegQuality, long* pStatus);

/* Whole-image crop of one JPEG or raw image described by pNi. *pDes is
 * allocated with AllocateMemory when null. */
long jpgImvaJpegCrop(long lDoSetLongPage, long lIsContScan, long lDoDirectJpegOutput, const uint8_t* pSrc,
                     unsigned long ulSrcJFIFSize, const uint8_t* pSrcRequest, unsigned long ulSrcRequestJFIFSize,
                     long lSrcRequestLines, uint8_t** pDes, unsigned long* pulDesJFIFSize, NIDATA* pNi,
                     LDOCUMENTINFO* pExtra, long* pStatus);

/* Delivers the page of the slot in pNi->OutImage.InternalUse: whole when it
 * can be cropped in one piece, else one strip per call (status -1036 while
 * more follow, 0 with the last). */
long jpgImvaJpegCropStrip(long lDoSetLongPage, long lIsContScan, const uint8_t* pSrcRequest,
                          unsigned long ulSrcRequestJFIFSize, long lSrcRequestLines, uint8_t** pDes,
                          unsigned long* pulDesJFIFSize, int64_t* plDesStripHeight, NIDATA* pNi,
                          LDOCUMENTINFO* pExtra, long* pStatus);

}  // namespace imva

#endif
