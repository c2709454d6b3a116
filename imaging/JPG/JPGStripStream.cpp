/*
 * Turns whole JPEG streams into strip coder records and back, and rewrites or reads their EXIF
 * texts. The image id functions share the jpegId table: a parsed record is entered there only
 * after parsing and id assignment have both succeeded, and the other id functions look it up
 * through jpgStripRecord. The EXIF functions use no table; they walk the caller's bytes with
 * AfterSOI and then FindSegment, whose steps come from NextSegment. Positions within a stream are
 * 32-bit, so entry points that take a stream refuse sizes above UINT32_MAX before narrowing them,
 * and sums that could pass that limit are made in 64 bits.
 */
#include "JPGStripStream.h"

#include <algorithm>
#include <cstring>

#include "core/ImvaDebug.h"
#include "core/ImvaMemory.h"
#include "JPG.h"
#include "JPGCommon.h"
#include "JPGImageIds.h"
#include "JPGReader.h"
#include "JPGStripInternal.h"

namespace imva {
namespace {

constexpr const char* kSrc = "JPGJpegLib";
constexpr uint32_t kSOI = 0xD8, kEOI = 0xD9, kAPP0 = 0xE0, kAPP1 = 0xE1, kAPP14 = 0xEE;
// Artist is cleared and filled with this size too, so it must not be smaller than Software.
constexpr size_t kTextField = sizeof(EXIFImageInfo::Software);

// The codes 0xD0 to 0xD9 (restart marks, SOI, EOI) stand alone without a length. For example 0xE1
// has a body to step over, 0xD8 has none.
bool HasLength(int code) { return code >= 0xC0 && code <= 0xFE && !(code >= 0xD0 && code <= 0xD9); }

/* The next marker segment from *pos: [*start, *end) spans the marker and,
 * for markers with a length field, the segment's body, which is stepped over
 * so that marker-like bytes inside it (an EXIF thumbnail, a comment) are not
 * taken for markers. -1 at the end, also for a segment that runs past it. */
int NextSegment(const uint8_t* data, uint32_t size, uint32_t* pos, uint32_t* start, uint32_t* end) {
    uint32_t length = 0;
    // Leaves *pos just behind the two marker bytes, which is why the segment starts at *pos - 2.
    // With a marker at 20 and a length of 16, *pos becomes 22, *start is 20 and *end is 38.
    const int code = jpgReadJpegTagSize(data, pos, &length, size);
    if (code < 0) return -1;
    *start = *pos - 2;
    *end = *pos;
    if (HasLength(code)) {
        // The length counts its own two bytes, so a value below 2 is damage. The sum is made in 64
        // bits because it could wrap near the 4 GiB limit and pass the test. By now *start and
        // *end are already written, so callers must not use them after -1.
        if (length < 2 || uint64_t{*pos} + length > size) return -1;
        *end = *pos + length;
    }
    *pos = *end;
    return code;
}

/* Position just behind the first SOI marker, or 0 when there is none. */
uint32_t AfterSOI(const uint8_t* data, uint32_t size) {
    uint32_t pos = 0;
    for (;;) {
        const int code = jpgReadJpegTagSize(data, &pos, nullptr, size);
        // 0 cannot be mistaken for a position, since the byte behind a marker is at 2 or later.
        if (code < 0) return 0;
        if (code == static_cast<int>(kSOI)) return pos;
    }
}

/* The first segment of one of the two codes from pos on, before EOI. */
bool FindSegment(const uint8_t* data, uint32_t size, uint32_t pos, uint32_t codeA, uint32_t codeB,
                 uint32_t* start, uint32_t* end) {
    for (;;) {
        // Each step overwrites *start and *end, so after a false result they may describe some
        // other segment. pos is a copy; the caller's position does not move.
        const int code = NextSegment(data, size, &pos, start, end);
        if (code < 0 || code == static_cast<int>(kEOI)) return false;
        if (code == static_cast<int>(codeA) || code == static_cast<int>(codeB)) return true;
    }
}

// A macro because name is joined to the format string as a literal. A null output is skipped; the
// cast to int shortens only the logged value, not the stored one.
#define PUT_INFO(out, value, name)                                                              \
    if (out) {                                                                                  \
        *(out) = (value);                                                                       \
        IMVA_LOG(kJpgStripTrace, kSrc, "Out: *" name "=%d\n", static_cast<int>(*(out)));        \
    }

void FillInfo(const JFIFINFO* info, int64_t* bitsPerPixel, int64_t* width, int64_t* height, int64_t* xResolution,
              int64_t* yResolution, int64_t* lMCUCount, int64_t* lStripCount, int64_t* lStripMCUCount,
              int64_t* lMCUWidth, int64_t* lMCUHeight) {
    const int64_t mw = info->nMCUWidth, mh = info->nMCUHeight;
    // Partly covered MCUs at the right and bottom edges count as whole ones: 1000 x 700 pixels
    // with 16 x 16 MCUs give 63 * 44 = 2772. An MCU size below 1 yields 0 instead of a division by
    // zero.
    const int64_t mcus = mw < 1 || mh < 1 ? 0 : ((info->nWidth + mw - 1) / mw) * ((info->nHeight + mh - 1) / mh);
    PUT_INFO(bitsPerPixel, int64_t{info->nComponents} * info->nPrecision, "bitsPerPixel");
    PUT_INFO(width, info->nWidth, "width");
    PUT_INFO(height, info->nHeight, "height");
    PUT_INFO(xResolution, info->nResolutionX, "xResolution");
    PUT_INFO(yResolution, info->nResolutionY, "yResolution");
    PUT_INFO(lMCUCount, mcus, "lMCUCount");
    PUT_INFO(lStripCount, std::max(0, info->nECSCount), "lStripCount");
    // A strip is one restart interval, so its MCU count is the DRI value; 0 means that the stream
    // has no interval.
    PUT_INFO(lStripMCUCount, std::max(0, info->nDRI), "lStripMCUCount");
    PUT_INFO(lMCUWidth, std::max<int64_t>(0, mw), "lMCUWidth");
    PUT_INFO(lMCUHeight, std::max<int64_t>(0, mh), "lMCUHeight");
}

void FreeRecord(JFIFINFO* info) {
    // The reset works on the record's contents and so has to come before the record itself is
    // freed.
    jpgResetJpeg(info);
    FreeMemoryInternal(info);
}

}  // namespace

int ImvaJPGReadJFIF(int* pnJPGImageId, uint8_t* pJFIF, uint64_t ulJFIFSize) {
    IMVA_LOG(kJpgStripTrace, kSrc, "In\n");
    IMVA_LOG(kJpgStripTrace, kSrc, "In: pnJPGImageId=%p\n", static_cast<void*>(pnJPGImageId));
    IMVA_LOG(kJpgStripTrace, kSrc, "In: pJFIF=%p\n", static_cast<void*>(pJFIF));
    IMVA_LOG(kJpgStripTrace, kSrc, "In: ulJFIFSize=%ld\n", static_cast<long>(ulJFIFSize));
    int rc = JPGMsg_Ok;
    const JFIFINFO* info = pnJPGImageId ? jpgStripRecord(*pnJPGImageId) : nullptr;
    // The record is tested before the buffer because the needed capacity is known only from it. An
    // id without a finished stream is a sequence error, a missing or short buffer an argument
    // error.
    if (!pnJPGImageId)
        rc = JPGMsg_WrongArg;
    else if (!info || !info->pJFIF || info->nJFIFSize == 0)
        rc = JPGMsg_WrongSequence;
    else if (!pJFIF || ulJFIFSize < info->nJFIFSize)
        rc = JPGMsg_WrongArg;
    else
        memcpy(pJFIF, info->pJFIF, info->nJFIFSize);
    if (rc != JPGMsg_Ok)
        IMVA_LOG(kJpgStripError, kSrc, "Error!!ID=%d, MSGOut: %d\n", pnJPGImageId ? *pnJPGImageId : 0, rc);
    // Must follow the memcpy, whose source belongs to the record. As it also runs after an error,
    // a call with too small a buffer cannot be repeated with a larger one.
    ImvaJPGResetJpeg(pnJPGImageId);
    IMVA_LOG(kJpgStripTrace, kSrc, "MSGOut: %d\n", rc);
    return rc;
}

int ImvaJPGWriteJFIF(int* pnJPGImageId, const uint8_t* pJFIF, uint64_t ulJFIFSize, int nDoReadInfoOnly,
                     int64_t* bitsPerPixel, int64_t* width, int64_t* height, int64_t* xResolution,
                     int64_t* yResolution, int64_t* lMCUCount, int64_t* lStripCount, int64_t* lStripMCUCount,
                     int64_t* lMCUWidth, int64_t* lMCUHeight) {
    IMVA_LOG(kJpgStripTrace, kSrc, "In\n");
    IMVA_LOG(kJpgStripTrace, kSrc, "In: pnJPGImageId=%p\n", static_cast<void*>(pnJPGImageId));
    IMVA_LOG(kJpgStripTrace, kSrc, "In: pJFIF=%p\n", static_cast<const void*>(pJFIF));
    IMVA_LOG(kJpgStripTrace, kSrc, "In: ulJFIFSize=%ld\n", static_cast<long>(ulJFIFSize));
    IMVA_LOG(kJpgStripTrace, kSrc, "In: nDoReadInfoOnly=%d\n", nDoReadInfoOnly);
    /* Opening a decoding gives up the caller's former image in every case. */
    auto fail = [&](int rc) {
        IMVA_LOG(kJpgStripError, kSrc, "Error!!MSGOut: %d\n", rc);
        // An information-only call leaves the caller's id alone, even when it fails.
        if (!nDoReadInfoOnly) ImvaJPGResetJpeg(pnJPGImageId);
        return rc;
    };
    if ((!nDoReadInfoOnly && !pnJPGImageId) || !pJFIF || ulJFIFSize == 0 || ulJFIFSize > UINT32_MAX)
        return fail(JPGMsg_WrongArg);
    auto* info = static_cast<JFIFINFO*>(jpgAllocateRetry(nullptr, sizeof(JFIFINFO)));
    if (!info) {
        IMVA_LOG(kJpgStripError, kSrc, "Error!!ID=%d, MSGOut: %d, Allocate size: %d\n",
                 pnJPGImageId ? *pnJPGImageId : 0, JPGMsg_NoMemory, static_cast<int>(sizeof(JFIFINFO)));
        return fail(JPGMsg_NoMemory);
    }
    // Zeroed first so that the reset meets null pointers and not leftover heap contents.
    memset(info, 0, sizeof *info);
    jpgResetJpeg(info);
    int rc = jpgReadJFIFInfo(info, pJFIF, static_cast<uint32_t>(ulJFIFSize), nDoReadInfoOnly);
    // The outputs are written before an id is assigned, so they may be filled although the call
    // then fails for want of an id. After a parse error they are untouched.
    if (rc == JPGMsg_Ok)
        FillInfo(info, bitsPerPixel, width, height, xResolution, yResolution, lMCUCount, lStripCount,
                 lStripMCUCount, lMCUWidth, lMCUHeight);
    if (nDoReadInfoOnly || rc != JPGMsg_Ok) {
        FreeRecord(info);
        if (rc != JPGMsg_Ok) return fail(rc);
        IMVA_LOG(kJpgStripTrace, kSrc, "MSGOut: %d\n", rc);
        return rc;
    }
    rc = jpgAssignImageId(pnJPGImageId);
    // The record is not in the table yet, so the reset in fail cannot reach it and it has to be
    // freed here.
    if (rc != JPGMsg_Ok) {
        FreeRecord(info);
        return fail(rc);
    }
    // Strip-wise decoding starts at the first entropy-coded segment; the cursor is set before the
    // record becomes visible through the table.
    info->pECSCurrent = info->pECSFirst;
    // From here on the table holds the record, and it must no longer be freed locally.
    jpegId[*pnJPGImageId] = info;
    IMVA_LOG(kJpgStripTrace, kSrc, "Out: pnJPGImageId[0]=%d\n", *pnJPGImageId);
    IMVA_LOG(kJpgStripTrace, kSrc, "MSGOut: %d\n", rc);
    return rc;
}

int ImvaJPGGetJFIFInfo(int* pnJPGImageId, int64_t* bitsPerPixel, int64_t* width, int64_t* height,
                       int64_t* xResolution, int64_t* yResolution, int64_t* lMCUCount, int64_t* lStripCount,
                       int64_t* lStripMCUCount, int64_t* lMCUWidth, int64_t* lMCUHeight) {
    IMVA_LOG(kJpgStripTrace, kSrc, "In\n");
    IMVA_LOG(kJpgStripTrace, kSrc, "In: pnJPGImageId=%p\n", static_cast<void*>(pnJPGImageId));
    int rc = JPGMsg_Ok;
    const JFIFINFO* info = nullptr;
    // info is set only in the last condition, so JPGMsg_Ok implies a non-null record. The order
    // also decides the code: an id below 1 is reported as a sequence error even if outputs are
    // missing.
    if (!pnJPGImageId)
        rc = JPGMsg_WrongArg;
    else if (*pnJPGImageId < 1)
        rc = JPGMsg_WrongSequence;
    else if (!bitsPerPixel || !width || !height || !(info = jpgStripRecord(*pnJPGImageId)))
        rc = JPGMsg_WrongArg;
    if (rc != JPGMsg_Ok) {
        IMVA_LOG(kJpgStripError, kSrc, "Error!!ID=%d, MSGOut: %d\n", pnJPGImageId ? *pnJPGImageId : 0, rc);
        return rc;
    }
    FillInfo(info, bitsPerPixel, width, height, xResolution, yResolution, lMCUCount, lStripCount, lStripMCUCount,
             lMCUWidth, lMCUHeight);
    IMVA_LOG(kJpgStripTrace, kSrc, "MSGOut: %d\n", rc);
    return rc;
}

int ImvaJPGWriteEXIFImageInfo(const EXIFImageInfo* pEXIFImageInfo, const uint8_t* pJFIFSrc, uint64_t ulJFIFSizeSrc,
                              uint8_t* pJFIFDst, uint64_t* pulJFIFSizeDst, uint64_t ulJFIFCapacityDst) {
    IMVA_LOG(kJpgStripTrace, kSrc, "In\n");
    IMVA_LOG(kJpgStripTrace, kSrc, "In: pEXIFImageInfo=%p\n", static_cast<const void*>(pEXIFImageInfo));
    IMVA_LOG(kJpgStripTrace, kSrc, "In: pJFIFSrc=%p\n", static_cast<const void*>(pJFIFSrc));
    IMVA_LOG(kJpgStripTrace, kSrc, "In: ulJFIFSizeSrc=%ld\n", static_cast<long>(ulJFIFSizeSrc));
    IMVA_LOG(kJpgStripTrace, kSrc, "In: pJFIFDst=%p\n", static_cast<void*>(pJFIFDst));
    if (!pJFIFSrc || !pJFIFDst || !pulJFIFSizeDst || ulJFIFSizeSrc == 0 || ulJFIFSizeSrc > UINT32_MAX) {
        IMVA_LOG(kJpgStripError, kSrc, "Error!!MSGOut: %d\n", JPGMsg_WrongArg);
        return JPGMsg_WrongArg;
    }
    const auto size = static_cast<uint32_t>(ulJFIFSizeSrc);
    /* Read from a copy when the destination overlaps the source. */
    uint8_t* copy = nullptr;
    const uint8_t* src = pJFIFSrc;
    const auto d = reinterpret_cast<uintptr_t>(pJFIFDst), s = reinterpret_cast<uintptr_t>(pJFIFSrc);
    // The segments shift when APP1 is inserted, so writing in place would overwrite source bytes
    // not yet read. The result size is still unknown here, hence the whole capacity is tested:
    // source at 1000, destination at 400 and capacity 600 just touch and need no copy, capacity
    // 601 does.
    if (d >= s ? d - s < size : s - d < ulJFIFCapacityDst) {
        copy = static_cast<uint8_t*>(jpgAllocateRetry(nullptr, size));
        if (!copy) {
            IMVA_LOG(kJpgStripError, kSrc, "Error!!MSGOut: %d, Allocate size: %d\n", JPGMsg_NoMemory,
                     static_cast<int>(size));
            return JPGMsg_NoMemory;
        }
        memcpy(copy, pJFIFSrc, size);
        src = copy;
    }
    int rc = JPGMsg_Ok;
    uint8_t app1[kJpgMaxEXIFAPP1Size];
    uint32_t app1Size = 0;
    const uint32_t soiEnd = AfterSOI(src, size);
    uint32_t insert = soiEnd, start = 0, end = 0;
    // Both at size stand for "no old segment": the middle piece then runs to the end of the stream
    // and the tail is empty.
    uint32_t oldStart = size, oldEnd = size; /* the old APP1, left out */
    if (soiEnd == 0) {
        rc = JPGMsg_DamagedStream;
    } else if (pEXIFImageInfo) {
        if (FindSegment(src, size, soiEnd, kAPP0, kAPP14, &start, &end)) insert = end;
        // Searching from insert keeps oldStart - insert from going negative. The reset to size is
        // needed because a failed search leaves the bounds of the last segment it passed.
        if (!FindSegment(src, size, insert, kAPP1, kAPP1, &oldStart, &oldEnd)) oldStart = oldEnd = size;
        rc = jpgWriteEXIFAPP1(pEXIFImageInfo, app1, &app1Size);
    }
    // With insert 20, a new APP1 of 600 bytes, an old one from 20 to 120 and a source of 5000, the
    // total is 20 + 600 + 0 + 4880 = 5500.
    const uint64_t total = pEXIFImageInfo ? uint64_t{insert} + app1Size + (oldStart - insert) + (size - oldEnd) : size;
    // Tested before the first byte is written, so a refused call leaves the destination and
    // *pulJFIFSizeDst unchanged.
    if (rc == JPGMsg_Ok && total > ulJFIFCapacityDst) rc = JPGMsg_WrongArg;
    if (rc == JPGMsg_Ok) {
        if (pEXIFImageInfo) {
            uint8_t* out = pJFIFDst;
            memcpy(out, src, insert), out += insert;
            memcpy(out, app1, app1Size), out += app1Size;
            memcpy(out, src + insert, oldStart - insert), out += oldStart - insert;
            memcpy(out, src + oldEnd, size - oldEnd);
        } else {
            memmove(pJFIFDst, src, size);
        }
        *pulJFIFSizeDst = total;
        IMVA_LOG(kJpgStripTrace, kSrc, "Out: pulJFIFSizeDst[0]=%d\n", static_cast<int>(total));
    } else {
        IMVA_LOG(kJpgStripError, kSrc, "Error!!MSGOut: %d\n", rc);
    }
    // No path returns between the making of the copy and this line, so errors release it as well.
    FreeMemoryInternal(copy);
    IMVA_LOG(kJpgStripTrace, kSrc, "MSGOut: %d\n", rc);
    return rc;
}

int ImvaJPGReadEXIFImageInfo(EXIFImageInfo* pEXIFImageInfo, const uint8_t* pJFIF, uint64_t ulJFIFSize) {
    IMVA_LOG(kJpgStripTrace, kSrc, "In\n");
    IMVA_LOG(kJpgStripTrace, kSrc, "In: pEXIFImageInfo=%p\n", static_cast<void*>(pEXIFImageInfo));
    IMVA_LOG(kJpgStripTrace, kSrc, "In: pJFIF=%p\n", static_cast<const void*>(pJFIF));
    IMVA_LOG(kJpgStripTrace, kSrc, "In: ulJFIFSize=%ld\n", static_cast<long>(ulJFIFSize));
    if (!pEXIFImageInfo || !pJFIF || ulJFIFSize == 0 || ulJFIFSize > UINT32_MAX) {
        IMVA_LOG(kJpgStripError, kSrc, "Error!!MSGOut: %d\n", JPGMsg_WrongArg);
        return JPGMsg_WrongArg;
    }
    const auto size = static_cast<uint32_t>(ulJFIFSize);
    const uint32_t soiEnd = AfterSOI(pJFIF, size);
    if (soiEnd == 0) {
        IMVA_LOG(kJpgStripError, kSrc, "Error!!MSGOut: %d\n", JPGMsg_DamagedStream);
        return JPGMsg_DamagedStream;
    }
    uint32_t start = 0, end = 0;
    // A stream without APP1 is no error. The result is JPGMsg_Ok with the record unchanged, so
    // callers should initialise it beforehand.
    if (!FindSegment(pJFIF, size, soiEnd, kAPP1, kAPP1, &start, &end)) {
        IMVA_LOG(kJpgStripTrace, kSrc, "MSGOut: %d\n", JPGMsg_Ok);
        return JPGMsg_Ok;
    }
    /* Offsets below count from the length field; the TIFF header is at 8. */
    const uint32_t seg = start + 2;
    const uint8_t* p = pJFIF + seg;
    // 18 bytes cover the length field (2), the Exif identifier (6), the TIFF header (8) and the
    // entry count (2). The size test must come first, as it guards the memcmp and the later read
    // of the count.
    const bool big = end - seg >= 18 && memcmp(p + 2, "Exif\0\0MM\0\x2A", 10) == 0;
    const bool little = end - seg >= 18 && memcmp(p + 2, "Exif\0\0II\x2A\0", 10) == 0;
    if (!big && !little) {
        IMVA_LOG(kJpgStripTrace, kSrc, "MSGOut: %d\n", JPGMsg_Ok);
        return JPGMsg_Ok;
    }
    /* The *_LittleEndian readers take the first byte as the most significant. */
    const JpgGetWordFn word = big ? jpgGetWord_LittleEndian : jpgGetWord_BigEndian;
    const auto dword = big ? jpgGetDWord_LittleEndian : jpgGetDWord_BigEndian;
    // Text offsets count from the TIFF header. 64 bits keep tiff + offset + n from wrapping, as
    // offset and n are arbitrary 32-bit values from the stream.
    const uint64_t tiff = uint64_t{seg} + 8;
    uint32_t pos = seg + 16;
    const uint32_t count = word(pJFIF, &pos);
    for (uint32_t i = 0; i < count; ++i) {
        // An entry takes 12 bytes: tag 2, type 2, count 4 and offset 4. A false count therefore
        // ends in an error at the end of the stream and not in a read behind it.
        if (uint64_t{pos} + 12 > size) {
            IMVA_LOG(kJpgStripError, kSrc, "Error!!MSGOut: %d\n", JPGMsg_DamagedStream);
            return JPGMsg_DamagedStream;
        }
        const uint16_t tag = word(pJFIF, &pos);
        // The type is skipped unread.
        pos += 2;
        const uint32_t n = dword(pJFIF, &pos);
        const uint32_t offset = dword(pJFIF, &pos);
        char* field = tag == 0x131 ? pEXIFImageInfo->Software : tag == 0x13B ? pEXIFImageInfo->Artist : nullptr;
        // All 12 bytes are consumed by now, so pos already stands at the next entry.
        if (!field) continue;
        // Cleared before the range check: a text with damaged bounds leaves its field empty, while
        // a field filled by an earlier entry keeps its text. If a tag occurs twice, the later
        // entry wins.
        memset(field, 0, kTextField);
        if (tiff + offset + n > size) {
            IMVA_LOG(kJpgStripError, kSrc, "Error!!MSGOut: %d\n", JPGMsg_DamagedStream);
            return JPGMsg_DamagedStream;
        }
        /* The last byte of the field stays the terminating zero. */
        memcpy(field, pJFIF + tiff + offset, std::min<size_t>(n, kTextField - 1));
    }
    IMVA_LOG(kJpgStripTrace, kSrc, "MSGOut: %d\n", JPGMsg_Ok);
    return JPGMsg_Ok;
}

}  // namespace imva
