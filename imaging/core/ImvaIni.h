/* Reader of the library's settings file "Imvara.ini" and the lookup of the
 * folder the library was loaded from. */
#ifndef IMVA_INI_H
#define IMVA_INI_H

#include <cstdint>

namespace imva {

constexpr const char* kIniFileName = "Imvara.ini";
constexpr const char* kCommonSection = "Imvara";

int32_t ReadIniFile(const char* file, const char* section, const char* key, void* output, uint32_t* size,
                    char type);
int32_t ReadScannerSettings(const char* file, const char* scannerId, const char* key, void* output,
                            uint32_t* size, char type);
void SetIniFolder(const char* folder);   /* body of the exported SetImvaraINIPath */
const char* IniFolder();
uint32_t GetCurrentPath(uint32_t size, char* buffer);
int32_t ImvaGetLineFromAFileDescriptor(int fd, char* line, uint32_t lineSize, char* chunk, uint32_t chunkSize,
                                       char** cursor);
int32_t ReadDebugConfValue(const char* key, void* output, int type, uint32_t size);
uint32_t ParseUnsignedText(const char* text);
int32_t ReadDeviceValue(const char* scannerId, const char* key, void* output, uint32_t reserved, uint32_t size);

}  // namespace imva

#endif
