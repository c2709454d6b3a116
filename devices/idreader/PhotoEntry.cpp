/* The door of the photo decoder: a 1,024-byte photo record brought into its
 * plain form, checked, unmasked into the decoder's stream and decoded into
 * the process-wide BMP buffer, which also keeps the plain record. */
#include <cstdio>
#include <cstring>
#include <exception>
#include <vector>

#include "Bitmap.h"
#include "Exports.h"
#include "FqxRarod.h"
#include "PhotoMessage.h"
#include "Pipeline.h"
#include "QmCoder.h"
#include "ReaderInternal.h"
#include "Stream.h"

namespace {

constexpr int kRecordSize = welkor::kPhotoMessageSize;
constexpr int kStreamHead = 6;
constexpr int kPayload = kRecordSize - welkor::kMessageBodyOffset;  /* 1,014 */

bool HasMarks(const unsigned char* record) {
    return std::memcmp(record, welkor::kRecordMarks, sizeof welkor::kRecordMarks) == 0 &&
           record[welkor::kRecordVersionAt] == welkor::kRecordVersion;
}

void SwapHalves(unsigned char* record, int block) {
    for (int at = 0; at < kRecordSize; at += block)
        for (int i = 0; i < block / 2; ++i) std::swap(record[at + i], record[at + block / 2 + i]);
}

}  // namespace

extern "C" {

FQX_EXPORT unsigned char WltData[1021];
FQX_EXPORT int32_t WltQmStateTable[457];
FQX_EXPORT unsigned char g_szBmpData[39886];

/* A record without its marks is scrambled, or unscrambled: every step is
 * its own inverse and they commute. */
FQX_EXPORT unsigned char* sss(const unsigned char* in, unsigned char* out) {
    if (HasMarks(in)) {
        std::memmove(out, in, kRecordSize);
        return out;
    }
    for (int i = 0; i < kRecordSize; ++i) out[i] = in[i] ^ welkor::kScrambleByte;
    for (int i = 0; i < kRecordSize; ++i) out[i] ^= welkor::kScrambleKey[i % 8];
    SwapHalves(out, 32);
    SwapHalves(out, 128);
    return out;
}

FQX_EXPORT int IsWltFileData(const unsigned char*) { return 1; }

FQX_EXPORT void WltInitConstTables(void) {
    for (int s = 0; s < welkor::kQmStates; ++s) {
        const welkor::QmState& row = welkor::state[s];
        WltQmStateTable[4 * s] = row.qe;
        WltQmStateTable[4 * s + 1] = row.next_lps;
        WltQmStateTable[4 * s + 2] = row.next_mps;
        WltQmStateTable[4 * s + 3] = row.switch_mps;
    }
    const int32_t tail[5] = {0, 1, 1, 0, -1};
    std::memcpy(WltQmStateTable + 4 * welkor::kQmStates, tail, sizeof tail);
}

FQX_EXPORT void UndisturbWltFileData(unsigned char* stream, const unsigned char* record) {
    const unsigned char head[kStreamHead] = {'W', 'L', welkor::kPhotoWidth, 0, welkor::kPhotoHeight, 0};
    std::memcpy(stream, head, sizeof head);
    for (int i = 0; i < kPayload; ++i)
        stream[kStreamHead + i] = record[welkor::kMessageBodyOffset + i] ^ welkor::kPhotoMaskByte;
}

FQX_EXPORT unsigned char* createBMPFile(int width, int height, unsigned char** rows) {
    if (width <= 0 || height <= 0 || welkor::BmpSize(width, height) > fqx::kBmpSize) return nullptr;
    welkor::WriteBmp(width, height, rows, g_szBmpData);
    return g_szBmpData;
}

/* Decodes the stream in WltData; the picture is always 102 x 126. A decode
 * without the memory it needs gives null. The picture's rows live only
 * within the call. */
FQX_EXPORT unsigned char* UnZipWltToBmp(void) try {
    std::memset(welkor::newbuffer, 0, sizeof welkor::newbuffer);
    std::memcpy(welkor::newbuffer, WltData, welkor::kStreamBodyEnd);
    welkor::MemIndex = 0;
    std::vector<uint8_t> rgb;
    int width = 0, height = 0;
    if (!welkor::DecodePicture(rgb, width, height)) return nullptr;
    if (width != welkor::kPhotoWidth || height != welkor::kPhotoHeight) return nullptr;
    unsigned char* rows[welkor::kPhotoHeight];
    for (int r = 0; r < height; ++r) rows[r] = rgb.data() + static_cast<size_t>(r) * 3 * width;
    return createBMPFile(width, height, rows);
} catch (const std::exception&) {
    return nullptr;
}

FQX_EXPORT unsigned char* GetBMP(const unsigned char* record) {
    unsigned char prepared[kRecordSize] = {};
    sss(record, prepared);
    if (!HasMarks(prepared)) return nullptr;
    IsWltFileData(prepared);
    WltInitConstTables();
    UndisturbWltFileData(WltData, prepared);
    unsigned char* bmp = UnZipWltToBmp();
    if (bmp) std::memcpy(g_szBmpData + fqx::kBmpSize, prepared, kRecordSize);
    return bmp;
}

FQX_EXPORT int readFile(const char* path, unsigned char* buffer, int n) {
    FILE* f = std::fopen(path, "rb");
    if (!f) return 0;
    const bool ok = n >= 0 && std::fread(buffer, 1, static_cast<size_t>(n), f) == static_cast<size_t>(n);
    std::fclose(f);
    return ok ? 1 : 0;
}

/* 1 only when all n bytes reached the file. */
FQX_EXPORT int writeFile(const char* path, const unsigned char* buffer, int n) {
    FILE* f = std::fopen(path, "wb");
    if (!f) return 0;
    const bool written = n >= 0 && std::fwrite(buffer, 1, static_cast<size_t>(n), f) == static_cast<size_t>(n);
    return std::fclose(f) == 0 && written ? 1 : 0;
}

FQX_EXPORT void Encode16Byte(void*, unsigned int) {}
FQX_EXPORT void Decode16Byte(void*, unsigned int) {}
FQX_EXPORT void CreateXXXFile(const char*, const void*, int) {}

}  // extern "C"
