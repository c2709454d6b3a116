/* Run-time binding of a system libjpeg and the JPEG module's lifecycle hooks. */
#ifndef JPG_JPEGLIB_H
#define JPG_JPEGLIB_H

#include <cstdint>

namespace imva {

int jpgImvaIsLibJPEGLoaded();
long jpgLibJPEGLoadLibrary(const char* path, long* status);
int jpgLibJPEGGetLibraryFileName(char* buffer, uint32_t size);
void jpgLibJPEGFreeLibrary();
/* Loads the system libjpeg at the first library initialisation, as the
 * settings allow: from the library's own folder, or by its soname through the
 * system loader; never from the current directory. */
void jpgLibJPEGStartUp(const char* scannerId);

}  // namespace imva

#endif
