/*
 * Parses a JPEG stream in one forward pass. jpgReadJFIFInfo asks ScanMarker for one marker after
 * another and hands each segment body to its Read helper, which checks the bytes and stores the
 * values in the JFIFINFO. After a scan header, CollectEntropyData copies the coded bytes into
 * JPGECS segments, with the Collector carrying the fill state from one restart marker to the next.
 * Frame header, scan header and coded data must come in that order, because each step relies on
 * values stored by the one before. A full read ends in BuildTables, which needs the MCU size. On
 * failure, what was already attached to the record stays there.
 */
#include "JPGReader.h"

#include <cstring>

#include "core/ImvaDebug.h"
#include "core/ImvaMemory.h"
#include "JPG.h"
#include "JPGCommon.h"
#include "JPGDecoder.h"

namespace imva {
namespace {

constexpr const char* kSrc = "JPGDecoder";
// Growth argument for new segment blocks. Regrowing a block that already holds data passes the
// needed size instead.
constexpr uint32_t kECSGrowth = 0x100000;

/* Next marker at or after *pos: 0xFF followed by a byte other than 0xFF gives
 * that byte (0 for stuffing) and leaves *pos after it; -1 when fewer than two
 * bytes remain (then *pos = size). */
int ScanMarker(const uint8_t* data, uint32_t size, uint32_t* pos) {
    uint32_t p = *pos;
    // Both bytes of a marker must lie inside the data, so the search leaves out the last byte and
    // data[p + 1] can be read without a further check.
    while (p + 1 < size) {
        const void* hit = memchr(data + p, 0xFF, size - 1 - p);
        if (!hit) break;
        p = static_cast<uint32_t>(static_cast<const uint8_t*>(hit) - data);
        const uint8_t code = data[p + 1];
        if (code != 0xFF) {
            *pos = p + 2;
            return code;
        }
        // Step one byte, not two: the second 0xFF of a fill run may itself start the marker. For
        // FF FF D8 at offset 0 the first try sees FF, the second starts at offset 1, returns D8
        // and leaves *pos at 3.
        ++p;
    }
    *pos = size;
    // With *pos at size, the callers' loops over the data come to an end.
    return -1;
}

// Marker lengths and header fields are stored high byte first; the caller makes sure that two
// bytes are there.
uint16_t BE16(const uint8_t* p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }

/* Raw bytes from `from` up to the next marker that is neither stuffing nor
 * fill: enough room for the segment's data once stuffing is removed. */
uint32_t SegmentExtent(const uint8_t* data, uint32_t size, uint32_t from) {
    uint32_t p = from;
    for (;;) {
        const int code = ScanMarker(data, size, &p);
        if (code < 0) return size - from;
        // ScanMarker stands after the code, so the marker began two bytes earlier. From 10 with FF
        // D0 at 30 and 31, p is 32 and the extent is 20. Stuffing zeros are counted too, which
        // makes this an upper bound.
        if (code != 0) return p - 2 - from;
    }
}

// Fill state that outlives a single CollectEntropyData call, since every restart marker returns
// control to the main loop.
struct Collector {
    JFIFINFO* info;
    JPGECS* current = nullptr;
    // Bytes filled in the current segment. Until the segment is closed its ulSize is the capacity
    // of the block; closing it sets ulSize to this count.
    uint32_t used = 0;
    // Upper limit for nECSCount, worked out when a scan starts. It keeps a stream full of restart
    // markers from allocating segments without end.
    uint32_t maxSegments = 0;
};

// Makes room for `need` more bytes after the first `used`. The subtraction is unsigned, so used
// must not exceed ulSize. On failure the segment keeps its old block.
bool EnsureRoom(JPGECS* ecs, uint32_t used, uint32_t need) {
    if (ecs->ulSize - used >= need) return true;
    if (ecs->ulSize == 0) {
        uint32_t capacity = 0;
        uint8_t* block = jpgAllocateECSData(nullptr, 0, &capacity, need, kECSGrowth);
        if (!block) return false;
        // The old block is freed only after the new one exists; with a size of 0 it holds nothing
        // that needs copying.
        FreeMemoryInternal(ecs->pData);
        ecs->pData = block;
        ecs->ulSize = capacity;
        return true;
    }
    uint8_t* block = jpgAllocateECSData(ecs->pData, used, &ecs->ulSize, need, need);
    if (!block) return false;
    ecs->pData = block;
    return true;
}

// Adds one run of bytes to the current segment. A run that does not fit is left out whole and
// `used` stays as it was, so the block is not overrun.
void Append(Collector& c, const uint8_t* from, uint32_t count) {
    /* EnsureRoom sized the block for the whole raw extent. */
    if (count == 0 || c.current->ulSize - c.used < count) return;
    memcpy(c.current->pData + c.used, from, count);
    c.used += count;
}

void LogDamaged() { IMVA_LOG(0x80000001, kSrc, "Error!!Damaged Jpeg data\n"); }

/* Copies entropy-coded bytes from *pos into the current segment until a
 * restart marker, DNL, EOI or the end of data. */
int CollectEntropyData(Collector& c, const uint8_t* data, uint32_t size, uint32_t* pos) {
    // Reserve before copying: the extent is measured from the raw data, so the appends up to the
    // next real marker need no reallocation.
    if (!EnsureRoom(c.current, c.used, SegmentExtent(data, size, *pos))) {
        IMVA_LOG(0x80000001, kSrc, "Error!!MSGOut: %d, Allocate ECS\n", JPGMsg_NoMemory);
        return JPGMsg_NoMemory;
    }
    uint32_t start = *pos;
    while (*pos < size) {
        const int code = ScanMarker(data, size, pos);
        if (code < 0) {
            // The data ends without a marker. The rest is kept and the result is still Ok, so a
            // cut-off stream goes on to the later checks with what it has.
            Append(c, data + start, size - start);
            c.current->ulSize = c.used;
            LogDamaged();
            return JPGMsg_Ok;
        }
        if (code == 0) {
            // FF 00 stands for a data byte FF: copy up to and including the FF and drop the zero.
            // With start 100 and bytes 12 FF 00 34, *pos is 103, two bytes (12 FF) are copied and
            // the next run starts at 103.
            Append(c, data + start, *pos - 1 - start);
            start = *pos;
            continue;
        }
        const uint32_t markerAt = *pos - 2;
        if (code >= 0xD0 && code <= 0xD7) {
            // The marker is handed back by setting *pos to its first byte. The main loop then
            // reads it again and calls this function to fill the segment opened below, so each
            // restart marker closes one segment and starts the filling of the next.
            Append(c, data + start, markerAt - start);
            *pos = markerAt;
            // Without any bytes since the last restart marker, the current segment is used again
            // instead of adding an empty one to the list.
            if (c.used > 0) {
                if (static_cast<uint32_t>(c.info->nECSCount) >= c.maxSegments) {
                    IMVA_LOG(0x80000001, kSrc, "Error!!Damaged Jpeg data. MSGOut: %d\n", JPGMsg_DamagedStream);
                    return JPGMsg_DamagedStream;
                }
                JPGECS* next = jpgAllocateECS(&c.info->nECSCount, c.current, &c.used, nullptr,
                                              SegmentExtent(data, size, markerAt + 2), kECSGrowth);
                if (!next) {
                    IMVA_LOG(0x80000001, kSrc, "Error!!MSGOut: %d, Allocate ECS\n", JPGMsg_NoMemory);
                    return JPGMsg_NoMemory;
                }
                c.current = next;
                c.info->pECSCurrent = next;
            }
            return JPGMsg_Ok;
        }
        if (code == 0xDC || code == 0xD9) {
            // DNL and EOI are also handed back: the main loop takes the height from the one and
            // ends the read at the other.
            Append(c, data + start, markerAt - start);
            *pos = markerAt;
            if (c.used > 0 || code == 0xD9) c.current->ulSize = c.used;
            return JPGMsg_Ok;
        }
        /* Any other marker inside entropy-coded data: keep its bytes. */
        Append(c, data + start, *pos - start);
        start = *pos;
        LogDamaged();
    }
    // Reached when the data ends right after a stuffed byte, or when no bytes were left at entry.
    Append(c, data + start, size - start);
    c.current->ulSize = c.used;
    return JPGMsg_Ok;
}

// Largest factors over the components, 1 x 1 when there are none. Eight times these is the MCU
// size in pixels.
void MaxSampling(const JFIFINFO* info, int* maxH, int* maxV) {
    *maxH = *maxV = 1;
    for (int c = 0; c < info->nComponents; ++c) {
        if (info->byHSampling[c] > *maxH) *maxH = info->byHSampling[c];
        if (info->byVSampling[c] > *maxV) *maxV = info->byVSampling[c];
    }
}

// Logs and passes the code through, so that a check can report and return in one statement.
int Fail(int code, const char* what) {
    IMVA_LOG(0x80000001, kSrc, "Error!!%s MSGOut: %d\n", what, code);
    return code;
}

/* EXIF APP1: resolution from IFD0 tags 282 and 283. `seg` points after the
 * length field, `len` bytes of segment body. Another identifier, or offsets
 * outside the segment, answer -302 and the read goes on; a TIFF header
 * without a valid byte-order mark sets *stop: the read ends with -302. */
int ReadExif(JFIFINFO* info, const uint8_t* seg, uint32_t len, bool* stop) {
    static const uint8_t kId0[6] = {'E', 'x', 'i', 'f', 0, 0};
    static const uint8_t kId1[6] = {'E', 'x', 'i', 'f', 0, 0xFF};
    if (len < 6 || (memcmp(seg, kId0, 6) != 0 && memcmp(seg, kId1, 6) != 0))
        return Fail(JPGMsg_DamagedStream, "Damaged Jpeg data.");
    // Offsets inside EXIF count from the byte-order mark, not from the segment start, so all reads
    // below are relative to tiff.
    const uint8_t* tiff = seg + 6;
    const uint32_t tiffLen = len - 6;
    *stop = tiffLen < 4;
    if (*stop) return Fail(JPGMsg_DamagedStream, "Damaged Jpeg data.");
    // The byte-order mark picks one pair of readers, which then serves every later field of the
    // segment.
    JpgGetWordFn word;
    uint32_t (*dword)(const uint8_t*, uint32_t*);
    if (tiff[0] == 'M' && tiff[1] == 'M' && tiff[2] == 0 && tiff[3] == 0x2A) {
        word = jpgGetWord_LittleEndian;
        dword = jpgGetDWord_LittleEndian;
    } else if (tiff[0] == 'I' && tiff[1] == 'I' && tiff[2] == 0x2A && tiff[3] == 0) {
        word = jpgGetWord_BigEndian;
        dword = jpgGetDWord_BigEndian;
    } else {
        *stop = true;
        return Fail(JPGMsg_DamagedStream, "Damaged Jpeg data.");
    }
    if (tiffLen < 8) return Fail(JPGMsg_DamagedStream, "Damaged Jpeg data.");
    uint32_t p = 4;
    const uint32_t ifd = dword(tiff, &p);
    // Comparing the offset first keeps the unsigned subtraction from wrapping; the same pattern
    // guards the value offsets below.
    if (ifd > tiffLen || tiffLen - ifd < 2) return Fail(JPGMsg_DamagedStream, "Damaged Jpeg data.");
    p = ifd;
    const uint32_t entries = word(tiff, &p);
    for (uint32_t i = 0; i < entries; ++i) {
        // The entry count comes from the stream, so each 12-byte entry is checked against the
        // segment before it is read.
        if (tiffLen - p < 12) return Fail(JPGMsg_DamagedStream, "Damaged Jpeg data.");
        uint32_t e = p;
        p += 12;
        const uint16_t tag = word(tiff, &e);
        if (tag != 282 && tag != 283) continue;
        // Skips the type and count fields of the entry to reach the offset of its value.
        e += 6;
        uint32_t at = dword(tiff, &e);
        if (at > tiffLen || tiffLen - at < 8) return Fail(JPGMsg_DamagedStream, "Damaged Jpeg data.");
        const uint32_t numerator = dword(tiff, &at);
        const uint32_t denominator = dword(tiff, &at);
        // The value is a fraction: 720000 / 10000 gives 72, with the remainder dropped. A zero
        // denominator takes the numerator as it stands. A value stored here remains even if a
        // later entry fails.
        const uint32_t value = denominator ? numerator / denominator : numerator;
        (tag == 282 ? info->nResolutionX : info->nResolutionY) = static_cast<int>(value);
    }
    return JPGMsg_Ok;
}

/* Huffman counts must fit the code space: no code may reach all its bits + 1. */
bool HuffCountsFit(const uint8_t* bits) {
    uint32_t code = 0;
    for (int length = 1; length <= 16; ++length) {
        // `code` is the first free code of this length plus the codes used at it. Counts of 2 for
        // length 1 and 1 for length 2 give 2 (allowed, limit 2), doubled to 4, then 5 against a
        // limit of 4: refused.
        code += bits[length - 1];
        if (code > (uint32_t{1} << length)) return false;
        code <<= 1;
    }
    return true;
}

// One segment may carry several tables back to back, so the loop runs until the body is used up. A
// repeated class and slot overwrites the earlier table in its own memory.
int ReadDHT(JFIFINFO* info, const uint8_t* p, uint32_t len) {
    uint32_t i = 0;
    while (i < len) {
        const uint8_t classId = p[i++];
        const int slot = classId & 15;
        if (slot > 3) return Fail(JPGMsg_DamagedStream, "Damaged Jpeg header data.");
        // A reference into info: a newly allocated table belongs to the record at once, so the
        // error returns below need not free it.
        JPGHuffTb*& table = (classId >> 4) == 0 ? info->pDCHuffTb[slot] : info->pACHuffTb[slot];
        if (!table) {
            table = static_cast<JPGHuffTb*>(jpgAllocateRetry(nullptr, sizeof(JPGHuffTb)));
            if (!table) {
                IMVA_LOG(0x80000001, kSrc, "Error!!MSGOut: %d, Allocate size: %d\n", JPGMsg_NoMemory,
                         static_cast<int>(sizeof(JPGHuffTb)));
                return JPGMsg_NoMemory;
            }
        }
        memset(table, 0, sizeof *table);
        // Sixteen counts and at least one byte after them.
        if (len - i < 17) return Fail(JPGMsg_DamagedStream, "Damaged Jpeg header data.");
        memcpy(table->byBits, p + i, 16);
        i += 16;
        uint32_t total = 0;
        for (int k = 0; k < 16; ++k) total += table->byBits[k];
        // The total is checked against both 256 and the bytes left before any value is copied.
        if (total > 256 || !HuffCountsFit(table->byBits) || len - i < total)
            return Fail(JPGMsg_DamagedStream, "Damaged Jpeg header data.");
        table->nCount = static_cast<int32_t>(total);
        memcpy(table->byValues, p + i, total);
        i += total;
    }
    return JPGMsg_Ok;
}

int ReadDQT(JFIFINFO* info, const uint8_t* p, uint32_t len) {
    // Each table takes 65 bytes, one for precision and slot and 64 for 8-bit values; two tables
    // make 130. An empty body passes and changes nothing.
    if (len % 65 != 0) return Fail(JPGMsg_DamagedStream, "Damaged Jpeg header data.");
    for (uint32_t i = 0; i < len; i += 65) {
        const uint8_t precisionId = p[i];
        // The high four bits are the precision; anything but 0 means entries wider than a byte.
        if (precisionId >= 16) return Fail(JPGMsg_NotSupport, "");
        if (precisionId > 3) return Fail(JPGMsg_DamagedStream, "Damaged Jpeg header data.");
        JPGQuantTb*& table = info->pQuantTb[precisionId];
        if (!table) {
            table = static_cast<JPGQuantTb*>(jpgAllocateRetry(nullptr, sizeof(JPGQuantTb)));
            if (!table) {
                IMVA_LOG(0x80000001, kSrc, "Error!!MSGOut: %d, Allocate size: %d\n", JPGMsg_NoMemory,
                         static_cast<int>(sizeof(JPGQuantTb)));
                return JPGMsg_NoMemory;
            }
        }
        memset(table, 0, sizeof *table);
        // Values arrive in zigzag order, and pZz2Org gives the position at which each one is
        // stored.
        for (int k = 0; k < 64; ++k) table->byValue[pZz2Org[k]] = p[i + 1 + k];
    }
    return JPGMsg_Ok;
}

int ReadSOF(JFIFINFO* info, const uint8_t* p, uint32_t len, int code) {
    if (len < 6) return Fail(JPGMsg_DamagedStream, "Damaged Jpeg header data.");
    if (p[0] != 8) return Fail(JPGMsg_NotSupport, "");
    info->nPrecision = 8;
    // A height of 0 is accepted for now, because a DNL segment after the scan can still supply it.
    // The main loop's caller-facing check on the size comes after all markers are read.
    info->nHeight = BE16(p + 1);
    info->nWidth = BE16(p + 3);
    const int components = p[5];
    if (components != 1 && components != 3) return Fail(JPGMsg_NotSupport, "");
    if (len < 6u + 3u * components) return Fail(JPGMsg_DamagedStream, "Damaged Jpeg header data.");
    info->nComponents = components;
    for (int c = 0; c < components; ++c) {
        const uint8_t* e = p + 6 + 3 * c;
        int h = e[1] >> 4;
        int v = e[1] & 15;
        // Factors of 1 and 2 remain, so an MCU side is 8 or 16 pixels and the upsampling ratios
        // divide evenly.
        if (h >= 3 || v >= 3) return Fail(JPGMsg_NotSupport, "");
        if (h == 0 || v == 0 || e[2] > 3) return Fail(JPGMsg_DamagedStream, "Damaged Jpeg header data.");
        /* A single-component scan codes one block per MCU whatever the factors. */
        if (components == 1) h = v = 1;
        info->byHSampling[c] = static_cast<int8_t>(h);
        info->byVSampling[c] = static_cast<int8_t>(v);
        info->byQuantTbId[c] = e[2];
    }
    // Set last, once the whole header has passed. The main loop tests it before it accepts a scan.
    info->nFrameType = code;
    return JPGMsg_Ok;
}

int ReadSOS(JFIFINFO* info, const uint8_t* p, uint32_t len) {
    if (len < 1) return Fail(JPGMsg_DamagedStream, "Damaged Jpeg header data.");
    const int count = p[0];
    // The scan must hold all components of the frame at once; one scan per component is answered
    // as not supported.
    if (count != info->nComponents) return Fail(JPGMsg_NotSupport, "");
    if (len < 4u + 2u * count) return Fail(JPGMsg_DamagedStream, "Damaged Jpeg header data.");
    for (int c = 0; c < count; ++c) {
        // The component id in the byte before is not read: table numbers go to the components in
        // frame order.
        const uint8_t tables = p[2 + 2 * c];
        if ((tables >> 4) > 3 || (tables & 15) > 3)
            return Fail(JPGMsg_DamagedStream, "Damaged Jpeg header data.");
        info->byDCTbId[c] = tables >> 4;
        info->byACTbId[c] = tables & 15;
    }
    const uint8_t* tail = p + 1 + 2 * count;
    // The values of a baseline scan: coefficients 0 to 63 in one pass without successive
    // approximation.
    if (tail[0] != 0 || tail[1] != 63 || tail[2] != 0) return Fail(JPGMsg_NotSupport, "");
    return JPGMsg_Ok;
}

/* Finishes a full read: upsampling ratios, working tables, plausibility. */
int BuildTables(JFIFINFO* info) {
    for (int c = 0; c < info->nComponents; ++c) {
        // How often a sample is repeated to fill the MCU. With an MCU width of 16, a component
        // with factor 1 gets 2 and one with factor 2 gets 1.
        info->byHUpsample[c] = static_cast<int8_t>((info->nMCUWidth / 8) / info->byHSampling[c]);
        info->byVUpsample[c] = static_cast<int8_t>((info->nMCUHeight / 8) / info->byVSampling[c]);
    }
    int status = JPGMsg_Ok;
    // The first failing table ends the loop, and its status is returned. Slots the stream did not
    // define are skipped.
    for (int i = 0; i < 4 && status >= 1; ++i) {
        if (info->pQuantTb[i]) status = jpgBuildQuantTb(0, info->pQuantTb[i], 12);
        if (status >= 1 && info->pDCHuffTb[i]) status = jpgBuildHuffTb(info->pDCHuffTb[i]);
        if (status >= 1 && info->pACHuffTb[i]) status = jpgBuildHuffTb(info->pACHuffTb[i]);
    }
    if (status < 1) return status;
    info->pZeroPosition = static_cast<uint8_t*>(jpgAllocateRetry(info->pZeroPosition, 256));
    if (!info->pZeroPosition) {
        IMVA_LOG(0x80000001, kSrc, "Error!!MSGOut: %d, Allocate size: %d\n", JPGMsg_NoMemory, 256);
        return JPGMsg_NoMemory;
    }
    memset(info->pZeroPosition, 0, 256);
    jpgBuildZeroPositionTable(0, info->pZeroPosition);
    // Collecting moved this pointer along the list; put it back to the first segment.
    info->pECSCurrent = info->pECSFirst;

    // 64-bit values, since the product can pass 32 bits: 30000 x 30000 x 3 is 2.7 billion and is
    // refused, 20000 x 30000 x 3 is 1.8 billion and passes.
    const int64_t width = info->nWidth;
    const int64_t height = info->nHeight;
    if (width * height * info->nComponents > kJpgMaxDecodedBytes) return Fail(JPGMsg_NotSupport, "");
    /* Every block costs at least two bits: a stream far too short for its
     * declared size is refused before anyone allocates the image. */
    int64_t blocksPerMCU = 0;
    for (int c = 0; c < info->nComponents; ++c) blocksPerMCU += info->byHSampling[c] * info->byVSampling[c];
    const int64_t mcus = ((width + info->nMCUWidth - 1) / info->nMCUWidth) *
                         ((height + info->nMCUHeight - 1) / info->nMCUHeight);
    int64_t bytes = 0;
    for (const JPGECS* e = info->pECSFirst; e; e = e->pNext) bytes += e->ulSize;
    // Two bits per block make four blocks per byte, with 64 blocks of slack. A 1600 x 1600 image
    // with 16 x 16 MCUs of 6 blocks has 10000 MCUs and 60000 blocks, so it needs at least 14984
    // bytes.
    if (mcus * blocksPerMCU > 4 * bytes + 64) return Fail(JPGMsg_DamagedStream, "Damaged Jpeg data.");
    return jpgBuildDecoderTables(info);
}

}  // namespace

int jpgReadJpegTagSize(const uint8_t* data, uint32_t* position, uint32_t* length, uint32_t size) {
    if (length) *length = 0;
    if (!data || !position || size == 0) return -1;
    // A stuffed FF 00 comes back as code 0, so callers have to tell it from a real marker.
    // *position moves even when the result is -1.
    const int code = ScanMarker(data, size, position);
    if (code < 0) return -1;
    if (code == 0xD8 || code == 0xD9) return code;
    // Testing size < 2 first keeps size - 2 from wrapping. The two length bytes must be followed
    // by at least one more byte.
    if (size < 2 || *position >= size - 2) return -1;
    if (length) *length = BE16(data + *position);
    return code;
}

int jpgReadJFIFInfo(JFIFINFO* info, const uint8_t* data, uint32_t size, int nDoReadInfoOnly) {
    IMVA_LOG(0x80000004, kSrc, "In\n");
    jpgSelectStreamReaders();
    if (!info || !data || size == 0) {
        IMVA_LOG(0x80000001, kSrc, "Error!!MSGOut: %d\n", JPGMsg_WrongArg);
        return JPGMsg_WrongArg;
    }
    // In this mode the Huffman and quantization tables are skipped, frames other than baseline are
    // accepted and missing coded data is no error.
    const bool infoOnlyLib = nDoReadInfoOnly && !jpgDoRunIntelJpeg() && jpgDoRunLibJPEG(0);
    Collector collector;
    collector.info = info;
    int status = JPGMsg_Ok;
    uint32_t pos = 0;
    while (pos < size) {
        const int code = ScanMarker(data, size, &pos);
        if (code < 0) return Fail(JPGMsg_DamagedStream, "Damaged Jpeg data.");
        const bool hasLength = (code >= 0xC0 && code <= 0xC4) || (code >= 0xDA && code <= 0xDD) ||
                               (code >= 0xE0 && code <= 0xEF);
        // Handled ahead of the length test because restart markers have no length field; coded
        // data follows them directly.
        if (code >= 0xD0 && code <= 0xD7) {
            /* A restart marker before any scan has nothing to continue. */
            if (collector.current) {
                const int r = CollectEntropyData(collector, data, size, &pos);
                if (r < 1) return r;
            }
            continue;
        }
        if (code == 0xD9) {
            pos = size;
            // Reaching EOI clears the damaged status that an unreadable EXIF segment may have
            // left.
            status = JPGMsg_Ok;
            break;
        }
        /* Arithmetic, hierarchical and lossless frames, and a scan of any
         * frame but a baseline one, are answered before their length. */
        if ((code >= 0xC5 && code <= 0xC7) || (code >= 0xC9 && code <= 0xCB) || (code >= 0xCD && code <= 0xCF))
            return Fail(JPGMsg_NotSupport, "");
        // A scan that comes before any frame header is caught here too, as the frame type of a
        // cleared record is not 0xC0.
        if (code == 0xDA && info->nFrameType != 0xC0) {
            if (!infoOnlyLib) {
                IMVA_LOG(0x80000001, kSrc, "Error!! Orvane JPEG only supports baseline Jpeg.\n");
                return JPGMsg_NotSupport;
            }
            pos = size > 8 ? size - 8 : size;
            continue;
        }
        // Codes not handled by length are stepped over by scanning on from the byte after the
        // code.
        if (!hasLength) continue;
        if (size - pos < 2) return Fail(JPGMsg_DamagedStream, "Damaged Jpeg data.");
        const uint32_t length = BE16(data + pos);
        const uint32_t body = pos + 2;
        // The length counts its own two bytes, and the sum is taken in 64 bits so it cannot wrap.
        // With pos 20 and length 67 the body starts at 22, holds 65 bytes and ends at 87.
        const uint64_t end = uint64_t{pos} + length;
        if (length < 2 || end > size) return Fail(JPGMsg_DamagedStream, "Damaged Jpeg data.");
        const uint32_t bodyLen = length - 2;
        const uint8_t* p = data + body;
        int r = JPGMsg_Ok;
        if (code >= 0xC0 && code <= 0xC3) {
            r = ReadSOF(info, p, bodyLen, code);
            if (r < 1) return r;
            // Size and components are already stored in info when such a frame is refused.
            if (code != 0xC0 && !infoOnlyLib) {
                IMVA_LOG(0x80000001, kSrc, "Error!! Orvane JPEG only supports baseline Jpeg.\n");
                return JPGMsg_NotSupport;
            }
        } else if (code == 0xC4) {
            if (!infoOnlyLib && (r = ReadDHT(info, p, bodyLen)) < 1) return r;
        } else if (code == 0xDA) {
            if ((r = ReadSOS(info, p, bodyLen)) < 1) return r;
            pos = static_cast<uint32_t>(end);
            /* A later scan replaces the data of an earlier one. */
            jpgFreeECS(info->pECSFirst);
            info->pECSFirst = info->pECSCurrent = nullptr;
            info->nECSCount = 0;
            info->nECSSkip = 0;
            collector.current = nullptr;
            collector.used = 0;
            if (pos >= size) break;
            /* No more segments than MCUs: each restart interval holds one at least. */
            int maxH, maxV;
            MaxSampling(info, &maxH, &maxV);
            // The height may still be 0 until DNL arrives, so the largest possible one is assumed.
            // For 640 x 480 with 2 x 2 sampling the limit is 40 x 30 = 1200 segments.
            const int64_t rows = info->nHeight > 0 ? info->nHeight : 65535;
            collector.maxSegments = static_cast<uint32_t>(((info->nWidth + 8 * maxH - 1) / (8 * maxH)) *
                                                          ((rows + 8 * maxV - 1) / (8 * maxV)));
            JPGECS* first = jpgAllocateFirstECS(&info->nECSCount, SegmentExtent(data, size, pos), kECSGrowth);
            if (!first) {
                IMVA_LOG(0x80000001, kSrc, "Error!!MSGOut: %d, Allocate ECS\n", JPGMsg_NoMemory);
                return JPGMsg_NoMemory;
            }
            info->pECSFirst = info->pECSCurrent = collector.current = first;
            if ((r = CollectEntropyData(collector, data, size, &pos)) < 1) return r;
            continue;
        } else if (code == 0xDB) {
            if (!infoOnlyLib && (r = ReadDQT(info, p, bodyLen)) < 1) return r;
        } else if (code == 0xDC || code == 0xDD) {
            if (bodyLen < 2) return Fail(JPGMsg_DamagedStream, "Damaged Jpeg header data.");
            (code == 0xDC ? info->nHeight : info->nDRI) = BE16(p);
        } else if (code == 0xE0) {
            if (bodyLen >= 12) {
                const int unit = p[7];
                int x = BE16(p + 8), y = BE16(p + 10);
                // Unit 2 is dots per centimetre, converted to dots per inch with rounding: 118
                // becomes (29972 + 50) / 100 = 300. Unit 0 or 1 is stored as it is, a higher one
                // is ignored.
                if (unit == 2) x = (x * 254 + 50) / 100, y = (y * 254 + 50) / 100;
                if (unit <= 2) info->nResolutionX = x, info->nResolutionY = y;
            }
            // APP0 and APP14 both write this flag, so the later of the two decides.
            info->nNoColorTransform = 0;
        } else if (code == 0xE1) {
            bool stop = false;
            // Bad EXIF data alone does not end the read; only `stop` does.
            if (ReadExif(info, p, bodyLen, &stop) < 1) status = JPGMsg_DamagedStream;
            if (stop) return JPGMsg_DamagedStream;
        } else if (code == 0xEE) {
            if (bodyLen >= 12) info->nNoColorTransform = BE16(p + 10) == 0 ? 1 : 0;
        }
        pos = static_cast<uint32_t>(end);
    }

    // Checked after the loop, not in ReadSOF, because DNL can change the height after the scan.
    if (info->nComponents < 1 || info->nPrecision < 8 || info->nWidth < 1 || info->nHeight < 1)
        return Fail(JPGMsg_DamagedStream, "Damaged Jpeg header data.");
    int maxH, maxV;
    MaxSampling(info, &maxH, &maxV);
    info->nMCUWidth = 8 * maxH;
    info->nMCUHeight = 8 * maxV;
    if (!infoOnlyLib) {
        /* A trailing restart marker leaves an empty last segment behind. */
        if (collector.current && collector.current->ulSize == 0 && info->nECSCount > 1) {
            JPGECS* prev = info->pECSFirst;
            while (prev->pNext != collector.current) prev = prev->pNext;
            // Unlink before freeing. With more than one segment the last is not the first, so the
            // walk finds its predecessor.
            prev->pNext = nullptr;
            jpgFreeECS(collector.current);
            --info->nECSCount;
        }
        if (!info->pECSFirst || info->nECSCount < 1 || (info->nECSCount == 1 && info->pECSFirst->ulSize == 0)) {
            IMVA_LOG(0x80000001, kSrc, "Error!!Damaged Jpeg header data. No ECS data. MSGOut: %d\n",
                     JPGMsg_DamagedStream);
            return JPGMsg_DamagedStream;
        }
    }
    // A full read takes its result from BuildTables, replacing any status left by EXIF.
    if (!nDoReadInfoOnly) status = BuildTables(info);
    IMVA_LOG(0x80000004, kSrc, "MSGOut: %d\n", status);
    return status;
}

}  // namespace imva
