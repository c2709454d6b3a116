/*
 * Assembles a finished JPEG stream from a filled record: markers and tables first, then the
 * entropy-coded segments with their stuffing, then EOI. The table initialisers supply the
 * quantisation and Huffman data that jpgWriteJFIFInfo later serialises, so they run before it.
 * While the stream is being built, nJFIFSize is the capacity of pJFIF, and on return it is the
 * number of bytes written. A separate writer puts an EXIF APP1 segment into a buffer of the
 * caller. Both writers share two function pointers for multi-byte values, which must be chosen
 * before anything is put.
 */
#include "JPGJfif.h"

#include <cmath>
#include <cstring>

#include "core/ImvaDebug.h"
#include "core/ImvaMemory.h"
#include "JPG.h"
#include "JPGCommon.h"

namespace imva {
namespace {

constexpr const char* kSrc = "JPGEncoder";
constexpr uint32_t kLogError = 0x80000001u;
constexpr uint32_t kLogTrace = 0x80000004u;

// Everything up to the scan header is written without a room check, so the first allocation must
// hold it whole. Four quantisation tables of 69 bytes and eight Huffman tables of at most 277
// bytes are its bulk.
constexpr uint32_t kStreamInitial = 2u << 20;
constexpr uint32_t kStreamGrowth = 1u << 20;
constexpr uint32_t kSegmentSlack = 64u << 10;

constexpr char kComText[] = "Created by the Imvara image library baseline JPEG encoder";
static_assert(sizeof kComText - 1 == 57, "the COM segment holds 57 bytes of text");

using PutWordFn = void (*)(uint16_t, uint8_t*, uint32_t&);
using PutDWordFn = void (*)(uint32_t, uint8_t*, uint32_t&);

/* Chosen once for the host; never reset. */
PutWordFn jpgPutWord = nullptr;
PutDWordFn jpgPutDWord = nullptr;

// Must run before PutMarker or any direct call through the two pointers, which are null until
// then.
void SelectWriters() {
    if (!jpgPutWord) jpgPutWord = jpgIsBigEndian() ? jpgPutWord_BigEndian : jpgPutWord_LittleEndian;
    if (!jpgPutDWord) jpgPutDWord = jpgIsBigEndian() ? jpgPutDWord_BigEndian : jpgPutDWord_LittleEndian;
}

void FillHuffmanTable(JPGHuffTb* table, const JpgHuffmanSpec& spec) {
    int count = 0;
    // bits[i] counts the codes of length i + 1, so the sum is also the number of entries read from
    // spec.values.
    for (int i = 0; i < 16; ++i) count += spec.bits[i];
    table->nCount = count;
    std::memcpy(table->byBits, spec.bits, sizeof table->byBits);
    std::memset(table->byValues, 0, sizeof table->byValues);
    std::memcpy(table->byValues, spec.values, size_t(count));
    std::memset(table->bySymbolIndex, 0, sizeof table->bySymbolIndex);
    // Inverts byValues, so a coder finds the code of a symbol without searching: if byValues[3] is
    // x, bySymbolIndex[x] is 3. Symbols that have no code also read 0, the same as the first
    // symbol.
    for (int k = 0; k < count; ++k) table->bySymbolIndex[table->byValues[k]] = static_cast<uint8_t>(k);
}

/* Writes a marker and the 16-bit length of its segment. */
void PutMarker(uint8_t* out, uint32_t& pos, uint8_t marker, uint16_t length) {
    // The length counts its own two bytes and the body, not the marker. The body is left to the
    // caller, who must write exactly length - 2 bytes.
    out[pos++] = 0xFF;
    out[pos++] = marker;
    jpgPutWord(length, out, pos);
}

/* Copies `size` bytes, inserting a 0x00 after every 0xFF. */
uint32_t CopyStuffed(uint8_t* out, const uint8_t* in, uint32_t size) {
    // Copies whole runs between 0xFF bytes and returns the size written, so 12 FF 34 becomes 12 FF
    // 00 34 and gives 4. There is no check on the output; room comes from ReserveForSegment.
    uint8_t* const start = out;
    const uint8_t* const end = in + size;
    while (in < end) {
        const uint8_t* ff = static_cast<const uint8_t*>(std::memchr(in, 0xFF, size_t(end - in)));
        // The run includes the 0xFF itself, so the zero lands directly behind it, also when 0xFF
        // is the last byte.
        const uint8_t* stop = ff ? ff + 1 : end;
        std::memcpy(out, in, size_t(stop - in));
        out += stop - in;
        if (ff) *out++ = 0x00;
        in = stop;
    }
    return static_cast<uint32_t>(out - start);
}

/* Makes room for one segment: its bytes doubled by stuffing at worst, a
 * restart marker and the slack for EOI. */
bool ReserveForSegment(JFIFINFO* info, uint32_t used, uint32_t segmentSize) {
    // Computed in 64 bits because the doubling can pass 32 bits; a segment of 2 GiB less 32 KiB or
    // more is refused.
    const uint64_t need = uint64_t{segmentSize} * 2 + kSegmentSlack;
    if (need > UINT32_MAX) return false;
    uint8_t* grown = jpgAllocateECSData(info->pJFIF, used, &info->nJFIFSize, kStreamInitial,
                                        static_cast<uint32_t>(need));
    if (!grown) return false;
    info->pJFIF = grown;
    return true;
}

// Keeps the partial stream in the record and sets nJFIFSize from capacity to the bytes written.
// The next jpgWriteJFIFInfo call on the record releases it.
int Fail(JFIFINFO* info, uint32_t written, int code, bool allocation) {
    info->nJFIFSize = written;
    if (allocation)
        IMVA_LOG(kLogError, kSrc, "Error!!MSGOut: %d, Allocate ECS\n", code);
    else
        IMVA_LOG(kLogError, kSrc, "Error!!MSGOut: %d\n", code);
    return code;
}

}  // namespace

void jpgPutWord_BigEndian(uint16_t value, uint8_t* buffer, uint32_t& position) {
    buffer[position++] = static_cast<uint8_t>(value);
    buffer[position++] = static_cast<uint8_t>(value >> 8);
}

// Most significant byte first, as JPEG wants it: 0x0102 is stored as 01 02.
void jpgPutWord_LittleEndian(uint16_t value, uint8_t* buffer, uint32_t& position) {
    buffer[position++] = static_cast<uint8_t>(value >> 8);
    buffer[position++] = static_cast<uint8_t>(value);
}

void jpgPutDWord_BigEndian(uint32_t value, uint8_t* buffer, uint32_t& position) {
    for (int shift = 0; shift < 32; shift += 8) buffer[position++] = static_cast<uint8_t>(value >> shift);
}

void jpgPutDWord_LittleEndian(uint32_t value, uint8_t* buffer, uint32_t& position) {
    for (int shift = 24; shift >= 0; shift -= 8) buffer[position++] = static_cast<uint8_t>(value >> shift);
}

// Fills tables[0] from the luminance and tables[1] from the chrominance base table, skipping null
// entries. Both slots are read, so the array needs at least two. The curve yields a divisor b: the
// larger b is, the finer the quantisation.
int jpgInitBaselineDCTQuantTb(JPGQuantTb** tables, long quality) {
    IMVA_LOG(kLogTrace, kSrc, "In\n");
    if (!tables) {
        IMVA_LOG(kLogError, kSrc, "Error!!MSGOut: %d\n", JPGMsg_WrongArg);
        return JPGMsg_WrongArg;
    }
    /* The curve in single precision; each final multiply-add rounds once. */
    const float a = static_cast<float>(quality + 1);
    const float q = static_cast<float>(quality);
    float b, reciprocal;
    if (a > 128.0f) {
        // The last branch reaches this same value at quality 127: 38 x 0.6 x 12 + 31.44 = 305.04.
        // Higher qualities stay at it.
        b = 305.04f;
        reciprocal = 0.0032782587f;
    } else {
        if (a < 0.0f) {
            b = a;
        } else if (a <= 50.0f) {
            const float t = ((a * 0.025f) / 50.0f) * 64.0f;
            b = t * t;
        } else if (a <= 75.0f) {
            b = std::fma(((q - 49.0f) * 0.045f) / 25.0f, 32.0f, 1.0f);
        } else if (a <= 90.0f) {
            b = std::fma(((q - 74.0f) * 1.5f) / 15.0f, 20.0f, 1.44f);
        } else {
            b = std::fma(((q - 89.0f) * 6.0f) / 10.0f, 12.0f, 31.44f);
        }
        reciprocal = 1.0f / b;
    }
    // Added before the division to push the truncated quotient upwards. Quality 75 gives b = 3.44
    // and offset 2, so an entry of 40 becomes 42 / 3.44 = 12, where 40 / 3.44 would truncate to
    // 11.
    const int offset = b > 1.0f ? static_cast<int>(b) - 1 : 0;
    const uint8_t* const annexK[2] = {jpgAnnexKLuminanceQuant, jpgAnnexKChrominanceQuant};
    for (int t = 0; t < 2; ++t) {
        JPGQuantTb* table = tables[t];
        if (!table) continue;
        std::memcpy(table->byValue, annexK[t], 64);
        for (int i = 0; i < 64; ++i) {
            int e = static_cast<int>(static_cast<float>(table->byValue[i] + offset) * reciprocal);
            /* The lowest frequencies are kept a little finer. */
            if (pZz2Org[i] <= 6)
                e = static_cast<int>(std::fma(static_cast<float>(e), 0.9f, 0.5f));
            else if (pZz2Org[i] <= 15)
                e = static_cast<int>(std::fma(static_cast<float>(e), 0.95f, 0.5f));
            // Entries are sent as single bytes and a quantiser step of 0 is not allowed, hence 1
            // to 255. At quality 10, b is about 0.124 and an entry of 40 gives 322, which is held
            // at 255.
            table->byValue[i] = static_cast<uint8_t>(e > 255 ? 255 : e < 1 ? 1 : e);
        }
    }
    IMVA_LOG(kLogTrace, kSrc, "MSGOut: %d\n", JPGMsg_Ok);
    return JPGMsg_Ok;
}

// Index 0 takes the luminance and index 1 the chrominance tables; null slots are left out, which
// also keeps them out of the stream.
int jpgInitBaselineDCTHuffmanTb(JPGHuffTb** dcTables, JPGHuffTb** acTables) {
    IMVA_LOG(kLogTrace, kSrc, "In\n");
    if (!dcTables || !acTables) {
        IMVA_LOG(kLogError, kSrc, "Error!!MSGOut: %d\n", JPGMsg_WrongArg);
        return JPGMsg_WrongArg;
    }
    if (dcTables[0]) FillHuffmanTable(dcTables[0], jpgAnnexKDCLuminance);
    if (dcTables[1]) FillHuffmanTable(dcTables[1], jpgAnnexKDCChrominance);
    if (acTables[0]) FillHuffmanTable(acTables[0], jpgAnnexKACLuminance);
    if (acTables[1]) FillHuffmanTable(acTables[1], jpgAnnexKACChrominance);
    IMVA_LOG(kLogTrace, kSrc, "MSGOut: %d\n", JPGMsg_Ok);
    return JPGMsg_Ok;
}

// Needs at least one segment, and each ulSize must by now be the count of coded bytes, since
// exactly that many are copied.
int jpgWriteJFIFInfo(JFIFINFO* info) {
    IMVA_LOG(kLogTrace, kSrc, "In\n");
    SelectWriters();
    if (!info) {
        IMVA_LOG(kLogError, kSrc, "Error!!MSGOut: %d\n", JPGMsg_WrongArg);
        return JPGMsg_WrongArg;
    }
    if (info->nECSCount <= 0 || !info->pECSFirst) {
        IMVA_LOG(kLogError, kSrc, "Error!!MSGOut: %d\n", JPGMsg_WrongSequence);
        return JPGMsg_WrongSequence;
    }
    // Drops the stream of an earlier call, so the record can be written again.
    FreeMemoryInternal(info->pJFIF);
    info->pJFIF = nullptr;
    info->nJFIFSize = 0;
    info->pJFIF = jpgAllocateECSData(nullptr, 0, &info->nJFIFSize, kStreamInitial, kStreamGrowth);
    if (!info->pJFIF) return Fail(info, 0, JPGMsg_NoMemory, true);

    uint8_t* out = info->pJFIF;
    uint32_t pos = 0;
    out[pos++] = 0xFF;
    out[pos++] = 0xD8;

    if (info->nNoColorTransform) {
        /* Transform 0: the components are stored as they are, not as YCbCr. */
        PutMarker(out, pos, 0xEE, 14);
        std::memcpy(out + pos, "Adobe", 5);
        pos += 5;
        std::memset(out + pos, 0, 7);
        pos += 7;
    } else {
        PutMarker(out, pos, 0xE0, 16);
        // Five bytes take in the terminating zero, which is part of the identifier.
        std::memcpy(out + pos, "JFIF", 5);
        pos += 5;
        out[pos++] = 1;
        out[pos++] = 0;
        out[pos++] = 1; /* dots per inch */
        jpgPutWord(static_cast<uint16_t>(info->nResolutionX), out, pos);
        jpgPutWord(static_cast<uint16_t>(info->nResolutionY), out, pos);
        out[pos++] = 0;
        out[pos++] = 0;
    }

    // sizeof includes the terminator, so + 1 gives 57 characters plus the two length bytes, 59.
    // The terminator is not written.
    PutMarker(out, pos, 0xFE, sizeof kComText + 1);
    std::memcpy(out + pos, kComText, sizeof kComText - 1);
    pos += sizeof kComText - 1;

    for (int slot = 0; slot < 4; ++slot) {
        const JPGQuantTb* table = info->pQuantTb[slot];
        if (!table) continue;
        PutMarker(out, pos, 0xDB, 67);
        out[pos++] = static_cast<uint8_t>(slot);
        // The table is held in natural order and sent in zigzag order.
        for (int k = 0; k < 64; ++k) out[pos++] = table->byValue[pZz2Org[k]];
    }

    const uint8_t frame = static_cast<uint8_t>(info->nFrameType);
    if (frame == 0) return Fail(info, pos, JPGMsg_WrongArg, false);
    const int components = info->nComponents;
    PutMarker(out, pos, frame, static_cast<uint16_t>(8 + 3 * components));
    out[pos++] = static_cast<uint8_t>(info->nPrecision);
    jpgPutWord(static_cast<uint16_t>(info->nHeight), out, pos);
    jpgPutWord(static_cast<uint16_t>(info->nWidth), out, pos);
    out[pos++] = static_cast<uint8_t>(components);
    for (int j = 0; j < components; ++j) {
        // Component identifiers count from 1 and must match those in the scan header below.
        out[pos++] = static_cast<uint8_t>(j + 1);
        out[pos++] = static_cast<uint8_t>(info->byHSampling[j] * 16 + info->byVSampling[j]);
        out[pos++] = info->byQuantTbId[j];
    }

    JPGHuffTb* const* const classes[2] = {info->pDCHuffTb, info->pACHuffTb};
    for (int tc = 0; tc < 2; ++tc) {
        for (int slot = 0; slot < 4; ++slot) {
            const JPGHuffTb* table = classes[tc][slot];
            if (!table) continue;
            // The bounded count sets both the segment length and the copy, so the two agree.
            const int count = table->nCount < 0 ? 0 : table->nCount > 256 ? 256 : table->nCount;
            PutMarker(out, pos, 0xC4, static_cast<uint16_t>(count + 19));
            out[pos++] = static_cast<uint8_t>(tc * 16 + slot);
            std::memcpy(out + pos, table->byBits, 16);
            pos += 16;
            std::memcpy(out + pos, table->byValues, size_t(count));
            pos += static_cast<uint32_t>(count);
        }
    }

    if (info->nECSCount > 1 && info->nDRI > 0) {
        PutMarker(out, pos, 0xDD, 4);
        jpgPutWord(static_cast<uint16_t>(info->nDRI), out, pos);
    }

    PutMarker(out, pos, 0xDA, static_cast<uint16_t>(6 + 2 * components));
    out[pos++] = static_cast<uint8_t>(components);
    for (int j = 0; j < components; ++j) {
        out[pos++] = static_cast<uint8_t>(j + 1);
        out[pos++] = static_cast<uint8_t>(info->byDCTbId[j] * 16 + info->byACTbId[j]);
    }
    out[pos++] = 0;
    out[pos++] = 63;
    out[pos++] = 0;

    const JPGECS* seg = info->pECSFirst;
    // Growing may move the buffer, so from here on writes go through info->pJFIF and no longer
    // through out.
    if (!ReserveForSegment(info, pos, seg->ulSize)) return Fail(info, pos, JPGMsg_NoMemory, true);
    pos += CopyStuffed(info->pJFIF + pos, seg->pData, seg->ulSize);
    for (int k = 1; k < info->nECSCount; ++k) {
        seg = seg->pNext;
        if (!seg || !seg->pData || seg->ulSize == 0) break;
        if (!ReserveForSegment(info, pos, seg->ulSize)) return Fail(info, pos, JPGMsg_NoMemory, true);
        info->pJFIF[pos++] = 0xFF;
        // Restart markers cycle through D0 to D7: segment 1 gets D0, segment 8 gets D7 and segment
        // 9 D0 again.
        info->pJFIF[pos++] = static_cast<uint8_t>(0xD0 + (k - 1) % 8);
        pos += CopyStuffed(info->pJFIF + pos, seg->pData, seg->ulSize);
    }
    info->pJFIF[pos++] = 0xFF;
    info->pJFIF[pos++] = 0xD9;
    info->nJFIFSize = pos;
    IMVA_LOG(kLogTrace, kSrc, "MSGOut: %d\n", JPGMsg_Ok);
    return JPGMsg_Ok;
}

// The caller provides the room, at most 560 bytes from *position: two marker bytes, 22 fixed, 24
// of entries and 512 of text. *position moves only on success.
int jpgWriteEXIFAPP1(const EXIFImageInfo* exif, uint8_t* buffer, uint32_t* position) {
    IMVA_LOG(kLogTrace, kSrc, "In\n");
    SelectWriters();
    if (!exif || !buffer || !position) {
        IMVA_LOG(kLogError, kSrc, "Error!!MSGOut: %d\n", JPGMsg_WrongArg);
        return JPGMsg_WrongArg;
    }
    struct Entry {
        uint16_t tag;
        const char* text;
        uint32_t count;
    };
    Entry entries[2];
    int n = 0;
    // Listed by ascending tag, the order TIFF requires in a directory; leaving out an empty text
    // keeps it.
    const Entry candidates[2] = {{0x0131, exif->Software, 0}, {0x013B, exif->Artist, 0}};
    for (const Entry& e : candidates) {
        /* At most 255 characters, so that text and zero fit a 256-byte field. */
        const size_t length = strnlen(e.text, sizeof exif->Software - 1);
        if (length > 0) entries[n++] = {e.tag, e.text, static_cast<uint32_t>(length + 1)};
    }
    uint32_t textBytes = 0;
    for (int i = 0; i < n; ++i) textBytes += entries[i].count;

    uint8_t* out = buffer;
    uint32_t pos = *position;
    PutMarker(out, pos, 0xE1, static_cast<uint16_t>(22 + 12 * n + textBytes));
    // MM declares big-endian values, so all numbers that follow must have their high byte first.
    std::memcpy(out + pos, "Exif\0\0MM", 8);
    pos += 8;
    jpgPutWord(42, out, pos);
    jpgPutDWord(8, out, pos);
    jpgPutWord(static_cast<uint16_t>(n), out, pos);
    /* Texts follow the entry table and the next-IFD offset; offsets count
     * from the TIFF header. Every text is stored at an offset. */
    uint32_t textOffset = 8 + 2 + 12 * n + 4;
    // With two texts of 6 and 4 bytes, zeros included, the first offset is 8 + 2 + 24 + 4 = 38 and
    // the second 44.
    for (int i = 0; i < n; ++i) {
        jpgPutWord(entries[i].tag, out, pos);
        jpgPutWord(2, out, pos);
        jpgPutDWord(entries[i].count, out, pos);
        jpgPutDWord(textOffset, out, pos);
        textOffset += entries[i].count;
    }
    jpgPutDWord(0, out, pos);
    for (int i = 0; i < n; ++i) {
        // The zero is written separately, so a text that fills its field without a terminator
        // still ends properly.
        std::memcpy(out + pos, entries[i].text, entries[i].count - 1);
        pos += entries[i].count - 1;
        out[pos++] = 0;
    }
    *position = pos;
    IMVA_LOG(kLogTrace, kSrc, "MSGOut: %d\n", JPGMsg_Ok);
    return JPGMsg_Ok;
}

}  // namespace imva
