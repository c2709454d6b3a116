/* The 256 x 288 grey bitmap files: 8 bits a pixel behind a 1078-byte
 * header with a grey palette, rows bottom-up; the file-size and image-size
 * fields stay 0. */
#include <cstdio>
#include <cstring>

#include "WmkPackage.h"

namespace {

constexpr int kHeaderBytes = 1078;

void Put16(unsigned char* at, unsigned v) {
    at[0] = uint8_t(v);
    at[1] = uint8_t(v >> 8);
}

void Put32(unsigned char* at, unsigned v) {
    Put16(at, v);
    Put16(at + 2, v >> 16);
}

}  // namespace

int WriteBMP(const char* path, const unsigned char* pixels) {
    unsigned char header[kHeaderBytes] = {};
    header[0] = 0x42;
    header[1] = 0x4D;
    Put32(header + 10, kHeaderBytes);
    Put32(header + 14, 40);
    Put32(header + 18, kImageWidth);
    Put32(header + 22, kImageHeight);
    Put16(header + 26, 1);
    Put16(header + 28, 8);
    for (int i = 0; i < 256; ++i) {
        header[54 + 4 * i] = uint8_t(i);
        header[55 + 4 * i] = uint8_t(i);
        header[56 + 4 * i] = uint8_t(i);
    }
    FILE* f = path ? std::fopen(path, "wb") : nullptr;
    if (!f) return 0;
    bool ok = std::fwrite(header, 1, sizeof header, f) == sizeof header;
    for (int r = kImageHeight - 1; ok && r >= 0; --r)
        ok = std::fwrite(pixels + r * kImageWidth, 1, kImageWidth, f) == size_t(kImageWidth);
    /* A write that fails (a full disk) fails the call. */
    if (std::fclose(f) != 0) ok = false;
    return ok ? 1 : 0;
}

int MakeBMP(const char* path, const unsigned char* pixels) { return WriteBMP(path, pixels); }

int GetDataFromBMP(const char* path, unsigned char* out) {
    FILE* f = path ? std::fopen(path, "rb") : nullptr;
    if (!f) return 0;
    size_t n = 0;
    if (std::fseek(f, kHeaderBytes, SEEK_SET) == 0) n = std::fread(out, 1, kImageBytes, f);
    std::fclose(f);
    return n == size_t(kImageBytes) ? 1 : 0;
}
