#include "JPGJpegLib.h"

#include <dlfcn.h>

#include <cstring>
#include <string>

#include "ImvaDebug.h"
#include "ImvaIni.h"
#include "JPGMessages.h"

namespace imva {
namespace {

constexpr const char* kSrc = "JPGJpeg";
constexpr const char* kDefaultLibraryName = "libjpeg.so.62";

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

void jpgLibJPEGStartUp(const char* scannerId) {
    const auto readFlag = [scannerId](const char* key) {
        int32_t value = 0;
        uint32_t size = sizeof value;
        return ReadScannerSettings(kIniFileName, scannerId ? scannerId : "", key, &value, &size, 'i') == 0 &&
               value != 0;
    };
    readFlag("ImvaDisableIntelJPGLib");
    const bool disabled = readFlag("ImvaDisableLibJpeg");
    const bool useDefaultName = readFlag("ImvaLoadLibJpegWithDefaultName");
    if (disabled) {
        IMVA_LOG(1, kSrc, "User sets to disable LibJpeg. Throw an exception to disable libjpeg...\n");
        jpgDoRunLibJPEG(1);
        return;
    }
    if (jpgImvaIsLibJPEGLoaded()) return;
    IMVA_LOG(1, kSrc, "Load libjpeg.\n");
    char folder[320];
    GetCurrentPath(sizeof folder, folder);
    if (folder[0]) jpgLibJPEGLoadLibrary((std::string(folder) + "libjpeg-turbo.so").c_str(), nullptr);
    if (!jpgImvaIsLibJPEGLoaded() && useDefaultName) {
        char name[32];
        if (jpgLibJPEGGetLibraryFileName(name, sizeof name)) {
            if (folder[0]) jpgLibJPEGLoadLibrary((std::string(folder) + name).c_str(), nullptr);
            if (!jpgImvaIsLibJPEGLoaded()) jpgLibJPEGLoadLibrary(name, nullptr);
        }
    }
    if (!jpgImvaIsLibJPEGLoaded()) {
        IMVA_LOG(1, kSrc, "Load libjpeg failed! Throw an exception to disable libjpeg...\n");
        jpgDoRunLibJPEG(1);
    }
}

}  // namespace imva
