/* The image-id pool shared by the strip coder's images and the libjpeg coder
 * slots: ids 1 to 64, each with its image record and an in-use flag. */
#ifndef JPG_IMAGEIDS_H
#define JPG_IMAGEIDS_H

#include "JPGJfif.h"

namespace imva {

constexpr int kJpgImageIds = 65;  /* ids 1 to 64; entry 0 is never handed out */

extern JFIFINFO* jpegId[kJpgImageIds];
extern int pnJpegId[kJpgImageIds];
/* 0 until the first release has run; until then a release clears without freeing. */
extern int nLibraryHasReset;

/* Releases the image of the id, or every image for -1; the id becomes 0. Always 1. */
int ImvaJPGResetJpeg(int* pnJPGImageId);
/* Releases the caller's id and hands out the lowest free id, marked in use
 * without a record. 1, -2 (null pointer) or -8 (no free id). */
int jpgAssignImageId(int* pnJPGImageId);

}  // namespace imva

#endif
