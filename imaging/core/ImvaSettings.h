/* Where the image library's settings come from: the settings file and the
 * per-scanner settings, the record of fixed tuning values and the fixed
 * system paths. */
#ifndef IMVA_SETTINGS_H
#define IMVA_SETTINGS_H

#include <cstdint>
#include <string>

namespace imva {

/* Reader of the library's settings file "Imvara.ini" and the lookup of the
 * folder the library was loaded from. */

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

/* Process-wide record of fixed tuning values, read by index. */

long GetProductSetting(const char* dataFile, const char* id, uint32_t index, void* output);
/* Resets the record to its defaults (body of the exported IdentifyProductSetting). */
long IdentifyProductSetting(const char* id, const char* dataFile, long* status);

/* The fixed system paths of the image library. An environment variable,
 * VEXO_SYSROOT, prefixes every one of them, so that tests can move them into a
 * temporary folder; unset, the paths are used as they stand. */

constexpr const char* kTmpFolder = "/tmp/";
constexpr const char* kDriverDebugConf = "/tmp/DrvLog/Debug.conf";

std::string ImvaSystemPath(const char* absolute);

}  // namespace imva

#endif
