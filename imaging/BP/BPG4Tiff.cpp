/* The Group 4 page coder of the black-and-white outputs and its one-strip
 * TIFF writer. */
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "BPG4.h"
#include "BPG4Coder.h"
#include "BPLog.h"
#include "Imva/ImvaBuffers.h"
#include "core/ImvaMemory.h"
#include "core/ImvaDebug.h"

namespace imva {
namespace {

constexpr const char* kSrc = "BPstatistics";
constexpr const char* kIn = kBPIndent6;

// Writes the value byte by byte with shifts, so neither the host's byte order nor the alignment of
// p matters. The 16-bit value 42 becomes 0, 42 in big-endian order and 42, 0 in little-endian
// order.
template <typename T>
void Store(uint8_t* p, T v, bool bigEndian) {
    for (size_t i = 0; i < sizeof(T); ++i) {
        const size_t shift = 8 * (bigEndian ? sizeof(T) - 1 - i : i);
        p[i] = uint8_t(uint64_t(v) >> shift);
    }
}

void Entry(uint8_t* e, uint16_t tag, uint16_t type, uint32_t count, uint32_t value, bool big) {
    Store<uint16_t>(e, tag, big);
    Store<uint16_t>(e + 2, type, big);
    Store<uint32_t>(e + 4, count, big);
    // A single SHORT (type 3) belongs in the first two bytes of the value field in both byte
    // orders. Stored as 32 bits in big-endian order it would land in the last two, and a reader
    // would find 0. Three SHORTs do not fit the field, so it then holds their offset.
    if (type == 3 && count == 1) {
        Store<uint16_t>(e + 8, uint16_t(value), big);
        Store<uint16_t>(e + 10, 0, big);
    } else {
        Store<uint32_t>(e + 8, value, big);
    }
}

/* Writes the bytes to the debug file of the path (OpenPrivateFile); false
 * when it cannot be opened or written whole. */
bool WriteFileBytes(const char* path, const uint8_t* bytes, size_t n) {
    const int fd = OpenPrivateFile(path, false);
    if (fd < 0) return false;
    size_t done = 0;
    // write may take fewer bytes than it was given, so the loop goes on from where the last call
    // stopped. An error or a count of 0 ends it with done below n.
    while (done < n) {
        const ssize_t w = write(fd, bytes + done, n - done);
        if (w <= 0) break;
        done += size_t(w);
    }
    // close stands first in the condition so that the descriptor is closed after a short write
    // too; an error it reports also makes the result false.
    return close(fd) == 0 && done == n;
}

/* The debug images of the coder, made only while image dumps are on: the
 * page as 255/0 and 1/0 bytes, the code one byte per bit and packed. */
void DumpImages(const uint8_t* page, uint64_t bytesPerLine, int32_t w, int32_t h, const uint8_t* code,
                uint64_t codeBits, int32_t xRes, int32_t yRes) {
    if (!(ImvaDebugWord() & kDebugImages)) return;
    const uint64_t n = uint64_t(w) * uint64_t(h);
    uint8_t* map = nullptr;
    if (ImvaAllocArray(n, &map)) {
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x)
                map[uint64_t(y) * w + x] = (page[y * bytesPerLine + (x >> 3)] >> (7 - (x & 7))) & 1 ? 255 : 0;
        MDBG_IMG(0, map, w, h, w, kImgGray, xRes, yRes, "BP_BinaryImg.tif");
        // Recodes the map in place for the second image: 255, a set bit, becomes 0, and 0 becomes
        // 1.
        for (uint64_t i = 0; i < n; ++i) map[i] = map[i] <= 127 ? 1 : 0;
        MDBG_IMG(0, map, w, h, w, kImgGray, xRes, yRes, "BP_BinaryImg2.tif");
        if (code) {
            // The code bits are laid out in the page's own w x h frame: bits beyond n are dropped,
            // and pixels beyond the end of the code become 0.
            for (uint64_t i = 0; i < n; ++i) map[i] = i < codeBits ? (code[i >> 3] >> (7 - (i & 7))) & 1 : 0;
            MDBG_IMG(0, map, w, h, w, kImgGray, xRes, yRes, "BP_pGrayG4.tif");
        }
        ImvaFreeBytes(&map);
    }
    const uint64_t packedBytes = uint64_t(h) * ((uint64_t(w) + 7) / 8);
    uint8_t* packed = nullptr;
    if (code && ImvaAllocArray(packedBytes, &packed)) {
        const uint64_t have = (codeBits + 7) / 8;
        // The code of a busy page can be longer than the page itself, so the copy is limited to
        // the smaller of the two sizes.
        memcpy(packed, code, size_t(have < packedBytes ? have : packedBytes));
        MDBG_IMG(0, packed, w, h, (w + 7) / 8, kImgBW, xRes, yRes, "BP_pBWG4.tif");
        ImvaFreeBytes(&packed);
    }
}

}  // namespace

// The offsets depend on each other: 8 bytes of file header, a 2-byte entry count and 11 entries of
// 12 bytes end at 142, 4 zero bytes follow, then the two resolutions at 146 and 154 and three
// SHORTs at 162, which end at 168. Another entry would move everything behind it, the data offset
// included.
void BuildG4TiffHeader(uint8_t header[kG4TiffHeader], bool big, int32_t width, int32_t height, int32_t bytesPerLine,
                       uint16_t bitsPerSample, uint16_t samplesPerPixel, uint32_t xResolution, uint32_t yResolution,
                       uint32_t len) {
    memset(header, 0, kG4TiffHeader);
    header[0] = header[1] = big ? 'M' : 'I';
    Store<uint16_t>(header + 2, 42, big);
    Store<uint32_t>(header + 4, 8, big);
    Store<uint16_t>(header + 8, 11, big);
    int64_t shownWidth = width;
    // When the rows are too short for the width, the header shows only the pixels they hold: at 1
    // bit per pixel a width of 20 needs 3 bytes, so with rows of 2 bytes it becomes 16.
    if (int64_t(bytesPerLine) < (int64_t(width) * bitsPerSample + 7) / 8)
        shownWidth = int64_t(bytesPerLine) * 8 / bitsPerSample;
    const bool rgb = bitsPerSample == 24;
    // TIFF wants the entries of a directory in ascending tag order, so a new one has to go in at
    // its place.
    uint8_t* e = header + 10;
    Entry(e, 254, 4, 1, 0, big);
    Entry(e + 12, 256, 4, 1, uint32_t(shownWidth), big);
    Entry(e + 24, 257, 4, 1, uint32_t(height), big);
    if (rgb)
        Entry(e + 36, 258, 3, 3, 162, big);
    else
        Entry(e + 36, 258, 3, 1, bitsPerSample, big);
    Entry(e + 48, 259, 3, 1, 4, big);
    // The value 0 means that zero is white. It fits although set bits are white in the source
    // page, because the coder has already turned them into white runs, which a TIFF reader expands
    // to zeros.
    Entry(e + 60, 262, 3, 1, rgb ? 2 : 0, big);
    Entry(e + 72, 273, 4, 1, kG4TiffHeader, big);
    Entry(e + 84, 277, 3, 1, samplesPerPixel, big);
    Entry(e + 96, 279, 4, 1, len, big);
    // A rational (type 5) takes 8 bytes and does not fit the value field, so the entry holds the
    // offset of a numerator and a denominator of 1.
    Entry(e + 108, 282, 5, 1, 146, big);
    Entry(e + 120, 283, 5, 1, 154, big);
    /* 142: no further directory (0). */
    Store<uint32_t>(header + 146, xResolution, big);
    Store<uint32_t>(header + 150, 1, big);
    Store<uint32_t>(header + 154, yResolution, big);
    Store<uint32_t>(header + 158, 1, big);
    if (rgb)
        for (int i = 0; i < 3; ++i) Store<uint16_t>(header + 162 + 2 * i, 8, big);
}

void SaveG4TiffFile(const uint8_t* data, int32_t width, int32_t height, int32_t bytesPerLine,
                    uint16_t bitsPerSample, uint16_t samplesPerPixel, uint32_t xResolution, uint32_t yResolution,
                    const char* path, uint8_t* out, uint32_t len) {
    if (!data || !out || width <= 0 || height <= 0 || bytesPerLine <= 0) return;
    if (samplesPerPixel != 1 && samplesPerPixel != 3) return;
    if (bitsPerSample != 1 && bitsPerSample != 8 && bitsPerSample != 24) return;
    BuildG4TiffHeader(out, IsBigEndianHost() != 0, width, height, bytesPerLine, bitsPerSample, samplesPerPixel,
                      xResolution, yResolution, len);
    // memmove lets the data overlap its destination, but the header has been written by now, so
    // data lying in the first 168 bytes of out would already be overwritten.
    memmove(out + kG4TiffHeader, data, len);
    // The block in memory is complete at this point, so a failed file write is only logged and
    // does not reach the caller.
    if (path && !WriteFileBytes(path, out, size_t(len) + kG4TiffHeader))
        BP_LOG(1, "", kSrc, 319, "[%s:%d] Save tiff file \"%s\" failed.\n", path);
}

int32_t SaveBWToG4Tiff(const uint8_t* src, const uint32_t* pWidth, const uint32_t* pHeight, uint32_t bytesPerLine,
                       int32_t xResolution, int32_t yResolution, NIDATA* ni, uint8_t** ppOut) {
    const uint64_t start = BPTick();
    BP_LOG(3, kIn, kSrc, 63965, "->[%s:%d] %s in\n", "SaveBWToG4Tiff");
    if (!src || !pWidth || !pHeight || !ni || !ppOut) {
        BP_LOG(3, kIn, kSrc, __LINE__, "<-[%s:%d] %s out(Fail-ERR_ILLEGALINPUTBUFFER)\n", "SaveBWToG4Tiff");
        return -4007;
    }
    // Widening to 64 bits keeps large unsigned sizes from turning negative before the range check,
    // and the page size below cannot wrap as a product of two 32-bit values.
    const int64_t w64 = *pWidth, h64 = *pHeight;
    const uint64_t pageBytes = uint64_t(h64) * bytesPerLine;
    const char* kParams = "[%s:%d] SrcBWRawData[128]=%d\n%26sw=%ld\n%26sh=%ld\n%22s    Xresolution=%d\n%26smode=%d\n";
    BP_LOG(6, kIn, kSrc, 63967, kParams, BPByte128(src, pageBytes), kIn, long(w64), kIn, long(h64), kIn, xResolution,
           kIn, 1);
    BP_LOG(6, kIn, kSrc, 63976,
           "[%s:%d] SrcBWRawData[128]=%d\n%26sw=%ld\n%26sh=%ld\n%22s    Xresolution=%d\n%26smode=%d,BytesPerLine=%d\n",
           BPByte128(src, pageBytes), kIn, long(w64), kIn, long(h64), kIn, xResolution, kIn, 1, int(bytesPerLine));
    const uint8_t compression = ni->OutImage.BW.Compression;
    if (compression != 1 && compression != 2) {
        BP_LOG(3, kIn, kSrc, __LINE__, "<-[%s:%d] %s out(Compression=%d is not supported)\n", "SaveBWToG4Tiff",
               int(compression));
        return -4002;
    }
    /* The pixel count must fit the coder's 32-bit positions. */
    if (w64 <= 0 || h64 <= 0 || w64 > INT32_MAX - 64 || h64 > INT32_MAX || uint64_t(w64 + 7) / 8 > bytesPerLine) {
        BP_LOG(3, kIn, kSrc, __LINE__, "<-[%s:%d] %s out(Fail-illegal size w=%ld h=%ld BytesPerLine=%d)\n",
               "SaveBWToG4Tiff", long(w64), long(h64), int(bytesPerLine));
        return -4005;
    }
    // The limits checked above let both casts keep their values, and the margin of 64 below
    // INT32_MAX leaves room for sums such as w + 7 in the line coder.
    const int32_t w = int32_t(w64), h = int32_t(h64);
    BP_LOG(6, kIn, kSrc, 64308, kParams, BPByte128(src, pageBytes), kIn, long(w64), kIn, long(h64), kIn, xResolution,
           kIn, 1);

    // The writer owns the code buffer and frees it on every return path, so the code must be
    // copied out before the function ends.
    G4BitWriter code;
    if (!G4CodePage(src, bytesPerLine, w, h, code)) {
        BP_LOG(3, kIn, kSrc, __LINE__, "<-[%s:%d] %s out(OutofMemory)\n", "SaveBWToG4Tiff");
        return -4001;
    }
    // Up to 31 bits may still wait outside the buffer, so this must precede every use of
    // code.data().
    const uint64_t g4Code = code.Finish();
    DumpImages(src, bytesPerLine, w, h, code.data(), g4Code, xResolution, yResolution);
    const uint64_t packed = (g4Code + 7) / 8;
    const uint64_t size = packed + (compression == 1 ? kG4TiffHeader : 0);
    // The limit applies to the whole block, so a TIFF leaves 16777047 bytes for the code, 168
    // fewer than the code alone may take.
    if (size > 0xFFFFFF) {
        BP_LOG(1, kIn, kSrc, __LINE__, "<-[%s:%d] %s out(G4Size=%lu does not fit the 24-bit size)\n",
               "SaveBWToG4Tiff", static_cast<unsigned long>(size));
        return -4002;
    }
    uint8_t* out = static_cast<uint8_t*>(AllocateMemory(nullptr, uint32_t(size), kAllocZero));
    if (!out) {
        BP_LOG(3, kIn, kSrc, __LINE__, "<-[%s:%d] %s out(OutofMemory)\n", "SaveBWToG4Tiff");
        return -4001;
    }
    if (compression == 2) {
        memcpy(out, code.data(), size_t(packed));
    } else {
        /* The TIFF file copy is a debug image: written only into the debug
         * folder, and only while image dumps are on. */
        char path[kDebugFolderSize + 64];
        // The path is filled only when dumps are on, which is why a null pointer is passed in the
        // other case.
        const bool dump = (ImvaDebugWord() & kDebugImages) && DebugFilePath(kG4TestFile, path, sizeof path);
        SaveG4TiffFile(code.data(), w, h, int32_t(bytesPerLine), 1, 1, uint32_t(xResolution), uint32_t(yResolution),
                       dump ? path : nullptr, out, uint32_t(packed));
    }
    // src may be the very page in *ppOut, so the old block can go only here, after the last read
    // of src.
    FreeMemoryBlock(*ppOut);
    *ppOut = out;
    // A size of 70000 is stored as 1, 17 and 112, since 1 * 65536 + 17 * 256 + 112 = 70000.
    ni->OutImage.BW.G4SizeHighByte = uint8_t(size >> 16);
    ni->OutImage.BW.G4SizeMedianByte = uint8_t(size >> 8);
    ni->OutImage.BW.G4SizeLowByte = uint8_t(size);
    BP_LOG(6, kIn, kSrc, 95390,
           "[%s:%d] G4Size=%d\n\tpNi->OutImage.BW.G4SizeHighByte=%d\n\tpNi->OutImage.BW.G4SizeMedianByte=%d\n"
           "\tpNi->OutImage.BW.G4SizeLowByte=%d\n\tG4SizeWitheHeader=%d\n",
           int(size), ni->OutImage.BW.G4SizeHighByte, ni->OutImage.BW.G4SizeMedianByte,
           ni->OutImage.BW.G4SizeLowByte, int(packed + kG4TiffHeader));
    BP_LOG(9, kIn, kSrc, 95413, "[%s:%d] a1=%d,a2=%d,b1=%d,b2=%d,g4Code=%d\n", -1, -1, -1, -1, int(g4Code));
    BP_LOG(3, kIn, kSrc, __LINE__, "<-[%s:%d] %s out\n", "SaveBWToG4Tiff");
    BP_TIME(kIn, kSrc, __LINE__, start);
    return 0;
}

}  // namespace imva
