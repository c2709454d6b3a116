/* The multi-document crop-deskew engine: one call finds every document lying
 * on a flatbed page, measures its skew, corners and crop rectangle, and hands
 * the documents back as the option asks (cropped and deskewed, cropped only,
 * turned, upright by their text, pasted on a new background, or only their
 * sizes, positions and angles). It keeps no state between calls; everything
 * it returns goes through the output lists, which the caller releases with
 * the free-and-clear routines below. */
#ifndef IMVA_MCD_H
#define IMVA_MCD_H

#include <cstdint>

#include "core/ImvaLifecycle.h"
#include "ImvaRecords.h"

namespace imva {

/* Results of MultiCropDeskew. */
constexpr long kMcdSuccess = 0;
constexpr long kMcdNoMemory = 2;
constexpr long kMcdNotSupported = 3;

/* The text-orientation engine as the orientation options call it: it writes
 * its answer into *angle in 1/128 degree. The library's initialisation
 * installs its own engine here; null (no orientation correction) until then. */
using MCDDetectAngleFunction = AOEngineEntry;
void MCDSetDetectAngle(MCDDetectAngleFunction detect);
MCDDetectAngleFunction MCDGetDetectAngle();

/* Options 0 to 20 (see the option blocks); any other value returns the page. */
long MultiCropDeskew(unsigned long xsize, unsigned long ysize, const uint8_t* pSrcImage, int mode,
                     uint16_t resolution_X, uint16_t resolution_Y, int option, uint8_t back_R, uint8_t back_G,
                     uint8_t back_B, uint8_t back_gray_out, uint8_t*** pOutImageMirror,
                     unsigned long** pOutWidthMirror, unsigned long** pOutHeightMirror, int IsAutoCrop,
                     uint8_t background_in, double up_reduce_mm, double down_reduce_mm, double left_reduce_mm,
                     double right_reduce_mm, double between_two_doc_dist_mm, unsigned long nDebugLevel,
                     uint8_t*** pOutImage, unsigned long** pOutWidth, unsigned long** pOutHeight, int* DocOutNumber,
                     int* pReadIndex, float** pAngle, int AdjCrop_Top, int AdjCrop_Bottom, int AdjCrop_Left,
                     int AdjCrop_Right, NIDATA* pNi, long** pInXpoint, long** pInYpoint, int IsIDCard,
                     const MULTIBANDIMAGE* pMultiBand, long BandNum);

struct MCDTimer;

/* The checks of the page and its settings that MultiCropDeskew makes on
 * entry, before it reads anything: kMcdNotSupported (with the engine's log
 * line) or kMcdSuccess; OutImage.OutMode 0 becomes InImage.ScanMode. Once
 * the page's size and image pass, the count (when given) is set to 0; the
 * refusals from there on log the time since the timer's start (when given).
 * A caller that checks its record's lines first runs these before that
 * check, so that the engine's refusals stand. */
long MCDCheckInputs(unsigned long xsize, unsigned long ysize, const uint8_t* pSrcImage, int mode,
                    uint16_t resolution_X, uint16_t resolution_Y, int option, uint8_t background_in, NIDATA* pNi,
                    long BandNum, int* DocOutNumber = nullptr, const MCDTimer* timer = nullptr);

/* Free-and-clear family: release the buffer (null allowed) and clear the
 * pointer; each returns 0. */
int MCDFreeBuffer(unsigned long** buffer);
int MCDFreeBuffer2(long** buffer);
int MCDFreeBuffer3(float** buffer);
int MCDFreeIntBuffer(int** buffer);
int MCDFreeByteBuffer(uint8_t** buffer);
int MCDFreeDoubleBuffer(double** buffer);
/* Releases images 0 to count - 1 of a list (clearing each entry), then the
 * list itself; a null list is left alone. */
int MCDFreeBufferList(uint8_t*** list, int count);

/* qsort comparators: doubles ascending, 32-bit ints descending. */
int MCDCompareDoubleAscending(const void* a, const void* b);
int MCDCompareIntDescending(const void* a, const void* b);
/* qsort comparator of ints, ascending: 1, -1 or 0. */
int MCDCompareInt(const void* a, const void* b);

/* The largest of a, b and c when mode is 1, else the smallest; unused never
 * changes the result. */
int32_t MCDMinMax3(int32_t a, int32_t b, int32_t c, int32_t unused, int32_t mode);

/* The public layer's multi-document result: the lists MultiCropDeskew filled
 * for the last flatbed crop-deskew, the document count and the index of the
 * next document to hand out. */
struct MCDResultStore {
    uint8_t** images = nullptr;
    unsigned long* widths = nullptr;
    unsigned long* heights = nullptr;
    float* angles = nullptr;
    int count = 0;
    int readIndex = 0;
};
MCDResultStore& MCDResult();
/* Releases every list of the store (with the images not handed out yet) and
 * resets the count and the index. */
void MCDReleaseResult(MCDResultStore& store);
/* Entry n of the store's angle list. */
int MCDGetDocSkewedAngle(float* angle, int n);
/* Entry n of the store's image, width and height lists; the image stays the store's. */
int MCDGetOutputImage(uint8_t** image, unsigned long* width, unsigned long* height, int n);

}  // namespace imva

#endif
