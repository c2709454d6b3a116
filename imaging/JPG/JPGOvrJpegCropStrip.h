/* Content crop of a stored page, one output strip per call: the first call
 * measures the document window and fixes the output geometry in the page
 * state, every call cuts its rows from one stored image and reports status
 * -1036 while more strips follow, 0 when the page is complete. */
#ifndef JPG_OVRJPEGCROPSTRIP_H
#define JPG_OVRJPEGCROPSTRIP_H

#include <cstdint>

namespace imva {

/* One stored image of a page: a JFIF stream or raw rows. Images follow each
 * other down the page. */
struct JpgImage {
    int32_t nStripNum;    /* JPEG strips joined into this image (0 for raw) */
    int32_t nIsClosed;    /* 1: nothing may be appended */
    uint8_t* pMemory;     /* the stream, or raw rows one after the other */
    int32_t nMemorySize;  /* usable size of pMemory */
    int32_t nImageSize;   /* bytes used (stream length) */
    int32_t nImageLines;  /* rows held */
    int32_t nStripLines;  /* rows of the first strip put in */
    int32_t nSOFHeightPos;
    JpgImage* pNext;
};

/* The page state the strip-wise crop reads and advances; held by a crop
 * slot of the crop engine. */
struct JPGCropStripState {
    JpgImage* pFirst;
    int32_t nChannels;
    int32_t nDepth;          /* bits per channel */
    int32_t nChannelSeq;
    int32_t nResolutionX;
    int32_t nResolutionY;
    int32_t nImageWidth;
    int32_t nImageHeight;
    int32_t nImageWidthStep; /* input stride (decoded stride for JPEG) */
    int32_t nImageStripNum;  /* images in the list */
    int32_t nCropTop, nCropLeft, nCropRight, nCropBottom; /* right, bottom exclusive */
    int32_t nDesPadTop;      /* always 0 */
    int32_t nDesPadLeft;
    int32_t nDesPadRight;    /* output column where the window ends */
    int32_t nDesCropHeight;  /* window rows in the output */
    int32_t nDesWidth, nDesHeight, nDesWidthStep;
    int32_t nNowPosOfImage;  /* next input row to deliver */
    int32_t nNowPosOfPage;   /* output rows delivered; below 1: not started */
};

/* Delivers the next output strip of the page. lDesStripHeight: rows per
 * strip (raw 0 = one image per call; JPEG outside 1..65520 = 65520).
 * *pDes is allocated here when null (freed by the caller with FreeMemory,
 * also after a failure); ulDesCapacity is the size of a buffer the caller
 * passes (0: trusted). Returns the result word; *pStatus -1036 while strips
 * remain, 0 when the page is complete. */
long JPGOvrJpegCropStrip(long lNumThreads, long lDoCrop, long lDoFixedSizeCrop, long lDoInputJpeg,
                         JPGCropStripState* pJPGCrop, long lDoOutputJpeg, long lDesStripHeight, long lQuality,
                         uint8_t** pDes, unsigned long* pulJpegSizeDes, long lDesRGBChannelSeq,
                         const long* plDesImagePadVal, long* plDesStripHeight, long* plDesWidth, long* plDesHeight,
                         long* plDesBytesPerLine, long* pStatus, unsigned long ulDesCapacity = 0);

}  // namespace imva

#endif
