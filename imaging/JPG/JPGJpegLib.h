/* Run-time binding of a system libjpeg and the JPEG module's lifecycle hooks. */
#ifndef JPG_JPEGLIB_H
#define JPG_JPEGLIB_H

#include <cstdint>

namespace imva {

int jpgImvaIsLibJPEGLoaded();
long jpgLibJPEGLoadLibrary(const char* path, long* status);
int jpgLibJPEGGetLibraryFileName(char* buffer, uint32_t size);
void jpgLibJPEGFreeLibrary();
/* With a non-zero flag, stops using the system library for the rest of the
 * process. Returns whether the system library is still in use. */
int jpgDoRunLibJPEG(int flag);

void jpgReset(uint8_t* imageId, int all);
void jpgImvaReset(uint8_t* imageId, int all);
void jpgEncoderRun();
void jpgEncoderStop();
void jpgDecoderRun();
void jpgDecoderStop();

}  // namespace imva

#endif
