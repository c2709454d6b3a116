#include "JPGJpegLib.h"

#include <dlfcn.h>

#include <cstring>

#include "ImvaDebug.h"

namespace imva {
namespace {

constexpr const char* kSrc = "JPGJpegLib.c";
constexpr const char* kDefaultLibraryName = "libjpeg.so.62";
constexpr int kLibJpegVersion = 62;

constexpr const char* kFunctionNames[] = {
    "jpeg_std_error",       "jpeg_CreateCompress",    "jpeg_stdio_dest",      "jpeg_set_defaults",
    "jpeg_set_quality",     "jpeg_start_compress",    "jpeg_write_scanlines", "jpeg_finish_compress",
    "jpeg_destroy_compress", "jpeg_CreateDecompress", "jpeg_stdio_src",       "jpeg_read_header",
    "jpeg_start_decompress", "jpeg_read_scanlines",   "jpeg_finish_decompress", "jpeg_destroy_decompress",
    "jpeg_mem_dest",        "jpeg_mem_src",
};
constexpr size_t kFunctionCount = sizeof kFunctionNames / sizeof kFunctionNames[0];

void* g_library = nullptr;
void* g_functions[kFunctionCount];
int g_useLibrary = 1;

}  // namespace

int jpgImvaIsLibJPEGLoaded() { return g_library ? 1 : 0; }

long jpgLibJPEGLoadLibrary(const char* path, long* status) {
    if (status) *status = 0;
    if (g_library || !path) return 0;
    void* handle = dlopen(path, RTLD_LAZY | RTLD_LOCAL);
    if (!handle) {
        IMVA_LOG(1, kSrc, "Warning!!Load libjpeg library failed! %s\n", path);
        return 0;
    }
    for (size_t i = 0; i < kFunctionCount; ++i) {
        g_functions[i] = dlsym(handle, kFunctionNames[i]);
        if (!g_functions[i]) {
            IMVA_LOG(1, kSrc, "Warning!!Load libjpeg functions failed! %s\n", path);
            memset(g_functions, 0, sizeof g_functions);
            dlclose(handle);
            return 0;
        }
    }
    g_library = handle;
    IMVA_LOG(1, kSrc, "Load libjpeg library success. %s\n", path);
    return 0;
}

int jpgLibJPEGGetLibraryFileName(char* buffer, uint32_t size) {
    if (!buffer || size == 0) return 0;
    if (size < strlen(kDefaultLibraryName) + 1) {
        buffer[0] = '\0';
        return 0;
    }
    memcpy(buffer, kDefaultLibraryName, strlen(kDefaultLibraryName) + 1);
    return 1;
}

void jpgLibJPEGFreeLibrary() {
    if (g_library) dlclose(g_library);
    g_library = nullptr;
    memset(g_functions, 0, sizeof g_functions);
}

int jpgDoRunLibJPEG(int flag) {
    if (flag && g_useLibrary) {
        g_useLibrary = 0;
        IMVA_LOG(1, kSrc, "Warning!!LibJPEG throws exception.\n");
    }
    return g_useLibrary;
}

void jpgReset(uint8_t* imageId, int all) {
    if (all) IMVA_LOG(1, kSrc, "LIBJPEG_VERSION=%d\n", kLibJpegVersion);
    if (imageId) *imageId = 0;
}

void jpgImvaReset(uint8_t* imageId, int /*all*/) {
    if (imageId) *imageId = 0;
}

void jpgEncoderRun() {}
void jpgEncoderStop() {}
void jpgDecoderRun() {}
void jpgDecoderStop() {}

}  // namespace imva
