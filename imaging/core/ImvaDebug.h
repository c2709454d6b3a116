/* The image library's logger, debug dumps and the uncompressed TIFF files
 * they are written as, the millisecond clock and the version comparison. */
#ifndef IMVA_DEBUG_H
#define IMVA_DEBUG_H

#include <cstdint>
#include <string>

#include "ImvaRecords.h"

namespace imva {

/* The image library's logger, debug dumps, millisecond clock and version
 * comparison. Everything is steered by one process-wide debug word:
 *   bits 0-27 log level, 28 crop-deskew upload, 29 memory accounting,
 *   30 debug images, 31 also write messages whose level has bit 31. */

constexpr uint32_t kDebugUpload = 1u << 28;
constexpr uint32_t kDebugMemory = 1u << 29;
constexpr uint32_t kDebugImages = 1u << 30;
constexpr uint32_t kDebugAlways = 1u << 31;
constexpr uint32_t kDebugLevelMask = 0x0FFFFFFFu;

/* Kinds of MDBG_IMG. */
constexpr int kImgBW = 1;
constexpr int kImgGray = 2;
constexpr int kImgColor = 4;

uint32_t ImvaDebugWord();
const char* ImvaDebugFolder();          /* at most 511 characters; "" = none set */
char* ImvaDebugFolderStorage();         /* the 512-byte storage itself */
constexpr unsigned kDebugFolderSize = 512;

void DebugVarInitilize(uint32_t word, const char* folder);
void SetDebugWord(uint32_t word);
void SetFixedFolder(const char* folder);
/* The path of a debug file of that name in the debug folder; false (and
 * nothing may be written) when no folder is set or the path does not fit. */
bool DebugFilePath(const char* name, char* path, unsigned size);
/* Makes the debug folder (MakePrivateFolder); a folder that is refused is
 * named on the standard error, and no debug file is written into it. */
void CreateDebugFolder(const char* folder);

/* Debug folders and files of the process's user. Logs and page dumps hold
 * what was scanned, and their folders often lie where anyone may write
 * first (/tmp): a folder is taken only when it is the user's own with mode
 * 0700, and a file in it only when it is the user's own regular file, never
 * through a symbolic link or a second name. The library's debug writers and
 * both scanner drivers open their files through here.
 *
 * MakePrivateFolder makes the folder and its missing parents with mode
 * 0700; "" when the folder then is a private folder (a folder, not a
 * symbolic link, of the process's effective user with mode 0700), else why
 * it is not. */
std::string MakePrivateFolder(const char* folder);

/* Opens a file of a private folder for writing, created with mode 0600 when
 * missing, close-on-exec: refused (-1) when its folder is not private at the
 * time of the open, or the file is a symbolic link or not a regular file of
 * the process's user with a single link. Appends, or empties it when
 * `append` is false. A file refused in a private folder is named on the
 * standard error, once a path in each library that writes it, under the
 * writer's name (SetDebugFileWriter: a string that lives as long as the
 * process; "Imvara" until set). */
int OpenPrivateFile(const char* path, bool append);
void SetDebugFileWriter(const char* name);

void MDBG(uint32_t level, const char* logName, const char* prefix, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
void MDBG_IMG(uint16_t level, const uint8_t* image, int32_t width, int32_t height, int32_t bytesPerLine,
              int32_t kind, int32_t xRes, int32_t yRes, const char* fileName);
void MDBG_IMG_2D(uint16_t level, uint8_t* const* lines, int32_t width, int32_t height, int32_t bytesPerLine,
                 int32_t kind, int32_t xRes, int32_t yRes, const char* fileName);
void MDBG_RAWLv(uint32_t level, const void* buffer, uint32_t count, const char* fileName);

void MGetTickCount(uint64_t* count);
int32_t ImvaVersionAtLeast(int32_t a, int32_t b, int32_t c, int32_t d);

/* Uncompressed TIFF files: the writer behind the debug dumps and its reader. */

int IsBigEndianHost();
void SaveTiffFile(const uint8_t* image, int32_t width, int32_t height, int32_t bytesPerLine, int32_t bits,
                  int32_t samples, int32_t xRes, int32_t yRes, const char* path);
long SaveTiffFile2(const uint8_t* image, int32_t width, int32_t height, int32_t bytesPerLine, int32_t bits,
                   int32_t samples, int32_t xRes, int32_t yRes, const char* path);
long SaveTiffImage(const uint8_t* image, int32_t width, int32_t height, int32_t bytesPerLine, int32_t kind,
                   int32_t resolution, const char* path);
long SaveTiffImage2(const uint8_t* image, int32_t width, int32_t height, int32_t bytesPerLine, int32_t kind,
                    int32_t resolution, const char* path);

/* Reads an uncompressed TIFF into a buffer from the library allocator;
 * fills NIDATA.InImage. 0 or -1. */
long LoadTiffFile(const char* path, NIDATA* ni, uint8_t** image);

}  // namespace imva

/* "[file:line] function " prefixed message through the library logger. */
#define IMVA_LOG(level, src, fmt, ...) \
    ::imva::MDBG((level), "", "", "[%s:%d] %s " fmt, (src), __LINE__, __func__, ##__VA_ARGS__)
/* The same under a fixed function name: the steps of a routine split into
 * one function a step log as the routine. */
#define IMVA_LOG_AS(level, src, function, fmt, ...) \
    ::imva::MDBG((level), "", "", "[%s:%d] %s " fmt, (src), __LINE__, (function), ##__VA_ARGS__)

#endif
