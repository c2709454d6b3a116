#include "IdPhoto.h"

#include <dlfcn.h>
#include <strings.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "IdCardStore.h"
#include "JpegCompress.h"

namespace {

constexpr int kDecodeQuietly = 498;
constexpr long kRowBytes = kPhotoWidth * 3;
constexpr long kBmpRowBytes = 308;

typedef int (*UnpackFn)(char* message, char* out, int mode);

void PutLe(unsigned char* p, unsigned long v, int bytes) {
    for (int i = 0; i < bytes; ++i) p[i] = (unsigned char)(v >> (8 * i));
}

/* Decodes the stored photo message with libWelkor, loaded for this photo
 * only, into the BMP picture: 0, -11 or -12. */
int DecodePicture(std::vector<unsigned char>& bmp) {
    void* library = dlopen(BesideLibrary("libWelkor.so").c_str(), RTLD_LAZY);
    if (!library) return -11;
    auto unpack = reinterpret_cast<UnpackFn>(dlsym(library, "unpack"));
    if (!unpack) unpack = reinterpret_cast<UnpackFn>(dlsym(library, "_Z6unpackPcS_i"));
    if (!unpack) {
        dlclose(library);
        return -11;
    }
    std::vector<unsigned char> pixels(size_t(kPhotoPixelsSize), 0);
    const int r = unpack(reinterpret_cast<char*>(pucPHMsg), reinterpret_cast<char*>(pixels.data()), kDecodeQuietly);
    dlclose(library);
    if (r != 1) return -12;
    bmp.assign(size_t(kPhotoBmpSize), 0);
    unsigned char* h = bmp.data();
    h[0] = 'B';
    h[1] = 'M';
    PutLe(h + 2, kPhotoBmpSize, 4);
    PutLe(h + 10, 54, 4);
    PutLe(h + 14, 40, 4);
    PutLe(h + 18, kPhotoWidth, 4);
    PutLe(h + 22, kPhotoHeight, 4);
    PutLe(h + 26, 1, 2);
    PutLe(h + 28, 24, 2);
    for (long row = 0; row < kPhotoHeight; ++row) {
        const unsigned char* s = pixels.data() + row * kRowBytes;
        unsigned char* d = h + 54 + row * kBmpRowBytes;
        for (long x = 0; x < kPhotoWidth; ++x) {
            d[3 * x] = s[3 * x + 2];
            d[3 * x + 1] = s[3 * x + 1];
            d[3 * x + 2] = s[3 * x];
        }
    }
    return 0;
}

bool WriteFile(const std::string& path, const unsigned char* data, size_t size) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(data, 1, size, f) == size;
    return std::fclose(f) == 0 && ok;
}

enum class Form { Wlt, Bmp, Jpg, Other };

Form FormOf(const std::string& extension) {
    if (strcasecmp(extension.c_str(), ".wlt") == 0) return Form::Wlt;
    if (strcasecmp(extension.c_str(), ".bmp") == 0) return Form::Bmp;
    if (strcasecmp(extension.c_str(), ".jpg") == 0) return Form::Jpg;
    return Form::Other;
}

}  // namespace

int PhotoJpeg(unsigned char* out, long capacity, long* length) {
    if (puiPHMsgLen == 0) return -1;
    std::vector<unsigned char> bmp;
    const int r = DecodePicture(bmp);
    if (r != 0) return r;
    return BmpBuffer2JpgBuffer(bmp.data(), long(bmp.size()), out, capacity, length, kPhotoJpegQuality) == 0 ? 0 : -14;
}

/* The extension is taken from the last part of the path only, and checked
 * before anything is decoded or written, so that a call never leaves a file
 * that its caller did not ask for. */
CARDEON_API int IdCardGetPhotoFile(const char* PhotoFile) try {
    FRONT_BANNER("IdCardGetPhotoFile(PhotoFile = %s)", PhotoFile ? PhotoFile : "");
    if (puiPHMsgLen == 0) return -1;
    const std::string path = PhotoFile ? PhotoFile : "";
    const size_t slash = path.rfind('/');
    const size_t dot = path.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return -2;
    const Form form = FormOf(path.substr(dot));
    if (form == Form::Other) return -2;
    if (form == Form::Wlt) return WriteFile(path, pucPHMsg, size_t(puiPHMsgLen)) ? 0 : -13;
    std::vector<unsigned char> bmp;
    const int r = DecodePicture(bmp);
    if (r != 0) return r;
    const std::string base = path.substr(0, dot);
    const std::string picture = base + ".bmp";
    if (!WriteFile(picture, bmp.data(), bmp.size())) return -13;
    if (form == Form::Bmp) return 0;
    const long converted = BmpFile2JpgFile(picture.c_str(), (base + ".jpg").c_str(), kPhotoJpegQuality);
    unlink(picture.c_str());
    return converted == 0 ? 0 : -14;
} catch (const std::exception&) {
    return kFrontFailed;
}

/* PhotoBuffer holds the photo message (up to 2,048 bytes) for form 1, the
 * BMP (38,862 bytes) for form 2 and kPhotoJpegMax bytes for form 3; a JPEG
 * that does not fit is an error (-14), never a cut-off photo. */
CARDEON_API int IdCardGetPhotoBuffer(int WltBmpJpg, unsigned char* PhotoBuffer, long* PhotoBufferLen) try {
    FRONT_BANNER("IdCardGetPhotoBuffer(WltBmpJpg = %d, PhotoBuffer, PhotoBufferLen)", WltBmpJpg);
    if (puiPHMsgLen == 0) return -1;
    if (WltBmpJpg == 1) {
        std::memcpy(PhotoBuffer, pucPHMsg, size_t(puiPHMsgLen));
        *PhotoBufferLen = puiPHMsgLen;
        return 0;
    }
    if (WltBmpJpg == 3) return PhotoJpeg(PhotoBuffer, kPhotoJpegMax, PhotoBufferLen);
    if (WltBmpJpg != 2) return -2;
    std::vector<unsigned char> bmp;
    const int r = DecodePicture(bmp);
    if (r != 0) return r;
    std::memcpy(PhotoBuffer, bmp.data(), bmp.size());
    *PhotoBufferLen = long(bmp.size());
    return 0;
} catch (const std::exception&) {
    return kFrontFailed;
}
