/* Features and images in files: the raw feature file and the 256 x 288
 * grey bitmap in the form of the transport in use. */
#include <algorithm>
#include <cstdio>
#include <exception>
#include <vector>

#include "WmkPackage.h"
#include "WmkProtocol.h"

namespace {

constexpr size_t kFeatureFileBuffer = 2304;

unsigned char filePixels[kImageBytes];

/* A zeroed buffer for a feature of g_charlen bytes (at least 2304). */
bool FeatureBuffer(std::vector<unsigned char>& buffer) {
    try {
        buffer.assign(std::max(kFeatureFileBuffer, size_t(std::max(g_charlen, 0))), 0);
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

}  // namespace

extern "C" {

int PeloUpChar2File(int handle, unsigned int address, int bufferId, const char* path) {
    std::vector<unsigned char> feature;
    if (!FeatureBuffer(feature)) return -9;
    int length = 0;
    const int r = PeloUpChar(handle, address, bufferId, feature.data(), &length);
    if (r != 0) return r;
    FILE* f = path ? std::fopen(path, "wb") : nullptr;
    if (!f) return -6;
    const bool written = std::fwrite(feature.data(), 1, size_t(length), f) == size_t(length);
    const bool closed = std::fclose(f) == 0;
    return written && closed ? 0 : -8;
}

int PeloDownCharFromFile(int handle, unsigned int address, int bufferId, const char* path) {
    FILE* f = path ? std::fopen(path, "rb") : nullptr;
    if (!f) return -7;
    std::vector<unsigned char> feature;
    if (!FeatureBuffer(feature)) {
        std::fclose(f);
        return -9;
    }
    const size_t want = size_t(std::max(g_charlen, 0));
    const size_t n = std::fread(feature.data(), 1, want, f);
    std::fclose(f);
    /* A file shorter than a feature is refused rather than sent padded. */
    if (n != want) return -8;
    return PeloDownChar(handle, address, bufferId, feature.data(), g_charlen);
}

int PeloGetImgDataFromBMP(const char* path, unsigned char* out, int* length) {
    if (!GetDataFromBMP(path, filePixels)) return -7;
    if (gnDeviceType == kDeviceSerial) {
        /* Rows top to bottom, two pixels a byte, left pixel in the high nibble. */
        unsigned char* to = out;
        for (int r = kImageHeight - 1; r >= 0; --r) {
            const unsigned char* row = filePixels + r * kImageWidth;
            for (int x = 0; x < kImageWidth; x += 2) *to++ = uint8_t((row[x] & 0xF0) + (row[x + 1] >> 4));
        }
        *length = kImageBytesSerial;
    } else {
        std::copy(filePixels, filePixels + kImageBytes, out);
        *length = kImageBytes;
    }
    return 0;
}

int PeloImgData2BMP(const unsigned char* data, const char* path) {
    const unsigned char* pixels = data;
    if (gnDeviceType == kDeviceSerial) {
        for (int i = 0; i < kImageBytesSerial; ++i) {
            filePixels[2 * i] = data[i] & 0xF0;
            filePixels[2 * i + 1] = uint8_t((data[i] & 0x0F) << 4);
        }
        pixels = filePixels;
    }
    return MakeBMP(path, pixels) ? 0 : -6;
}

}  // extern "C"
