/* Uncompressed single-directory TIFF files: the writer used by the debug
 * dumps, and a reader that accepts uncompressed files such as the writer's. */
#include "ImvaDebug.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "ImvaMemory.h"

namespace imva {

namespace {

constexpr uint16_t kTypeShort = 3;
constexpr uint16_t kTypeLong = 4;
constexpr uint16_t kTypeRational = 5;

constexpr uint16_t kTagNewSubfileType = 254;
constexpr uint16_t kTagImageWidth = 256;
constexpr uint16_t kTagImageLength = 257;
constexpr uint16_t kTagBitsPerSample = 258;
constexpr uint16_t kTagCompression = 259;
constexpr uint16_t kTagPhotometric = 262;
constexpr uint16_t kTagStripOffsets = 273;
constexpr uint16_t kTagSamplesPerPixel = 277;
constexpr uint16_t kTagStripByteCounts = 279;
constexpr uint16_t kTagXResolution = 282;
constexpr uint16_t kTagYResolution = 283;

/* Layout of the written file: header, 11-entry directory, the resolution
 * rationals, the three bits-per-sample values, then the image lines. */
constexpr uint32_t kEntryCount = 11;
// Each offset follows from what lies before it: 8 header bytes, 2 for the entry count, 11 entries
// of 12 and 4 for the next-directory link make 146. Two rationals of 8 bytes lead to 154 and 162,
// and three 2-byte values end at 168. One more entry moves all four offsets by 12.
constexpr uint32_t kXResOffset = 146;
constexpr uint32_t kYResOffset = 154;
constexpr uint32_t kBitsOffset = 162;
constexpr uint32_t kDataOffset = 168;

void Put16(uint8_t* p, uint16_t v) { std::memcpy(p, &v, 2); }
void Put32(uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); }

/* One directory entry; SHORT values sit in the first two bytes of the value
 * field, which is right in either byte order. */
void PutEntry(uint8_t*& p, uint16_t tag, uint16_t type, uint32_t count, uint32_t value) {
    Put16(p, tag);
    Put16(p + 2, type);
    Put32(p + 4, count);
    // Clears the whole value field first, so the two bytes behind a lone SHORT are zero.
    Put32(p + 8, 0);
    if (type == kTypeShort && count == 1)
        Put16(p + 8, static_cast<uint16_t>(value));
    else
        Put32(p + 8, value);
    // The caller's pointer moves on, so successive calls lay the entries end to end.
    p += 12;
}

// A stream over a descriptor from OpenPrivateFile, which has already emptied the file. Once fdopen
// succeeds the stream owns the descriptor and fclose releases both; when it fails the descriptor
// is still ours to close.
FILE* OpenForWriting(const char* path) {
    const int fd = OpenPrivateFile(path, false);
    if (fd < 0) return nullptr;
    FILE* f = fdopen(fd, "wb");
    if (!f) close(fd);
    return f;
}

}  // namespace

// Looks at the lowest-addressed byte of the value 1, which is 0 only where the high byte comes
// first.
int IsBigEndianHost() {
    const uint16_t probe = 1;
    uint8_t first;
    std::memcpy(&first, &probe, 1);
    return first == 0 ? 1 : 0;
}

// Builds the header and directory in a fixed 168-byte block and writes the image lines after it as
// a single strip. All numbers go out in the host's byte order, which the first two bytes of the
// file announce, so nothing is swapped while writing.
long SaveTiffFile2(const uint8_t* image, int32_t width, int32_t height, int32_t bytesPerLine, int32_t bits,
                   int32_t samples, int32_t xRes, int32_t yRes, const char* path) {
    if (!image || !path || width <= 0 || height <= 0 || bytesPerLine <= 0) return ERR_BADVALUE;
    if ((samples != 1 && samples != 3) || (bits != 1 && bits != 8 && bits != 24)) return ERR_NOTSUPPORT;

    // A width that the line cannot hold is cut to the whole pixels that fit. With 80 bytes per
    // line, 24 bits and a width of 100, 300 bytes would be needed, so written becomes 80 * 8 / 24
    // = 26 pixels and lineBytes 78.
    int64_t written = width;
    if (static_cast<int64_t>(bytesPerLine) < (written * bits + 7) / 8)
        written = static_cast<int64_t>(bytesPerLine) * 8 / bits;
    // After the cut this is never more than bytesPerLine, so no line is read past its own end.
    const uint32_t lineBytes = static_cast<uint32_t>((written * bits + 7) / 8);
    const uint64_t stripBytes = static_cast<uint64_t>(lineBytes) * static_cast<uint64_t>(height);
    /* Classic TIFF offsets and counts are 32-bit. */
    if (stripBytes > UINT32_MAX - kDataOffset) return ERR_BADVALUE;

    // Opened only after the arguments have passed, because opening empties a file already at this
    // path.
    FILE* f = OpenForWriting(path);
    if (!f) {
        MDBG(1, "", "", "[%s:%d] Save tiff file \"%s\" failed.\n", "tiff.c", __LINE__, path);
        return ERR_SUCCESS;
    }

    uint8_t head[kDataOffset] = {};
    const bool color = bits == 24;
    // Both bytes of either mark are equal ("MM" or "II"), so the mark reads the same in both byte
    // orders; the 42 after it does not.
    Put16(head, IsBigEndianHost() ? 0x4D4D : 0x4949);
    Put16(head + 2, 42);
    Put32(head + 4, 8);
    Put16(head + 8, kEntryCount);
    uint8_t* e = head + 10;
    // TIFF wants the entries in ascending tag order, and their number has to match kEntryCount.
    PutEntry(e, kTagNewSubfileType, kTypeLong, 1, 0);
    PutEntry(e, kTagImageWidth, kTypeLong, 1, static_cast<uint32_t>(written));
    PutEntry(e, kTagImageLength, kTypeLong, 1, static_cast<uint32_t>(height));
    // Three SHORTs take six bytes and do not fit the four-byte value field, so colour stores the
    // offset of the list and the other kinds store the value itself.
    if (color)
        PutEntry(e, kTagBitsPerSample, kTypeShort, 3, kBitsOffset);
    else
        PutEntry(e, kTagBitsPerSample, kTypeShort, 1, static_cast<uint32_t>(bits));
    PutEntry(e, kTagCompression, kTypeShort, 1, 1);
    // 2 stands for RGB; 1 means that sample value 0 is black.
    PutEntry(e, kTagPhotometric, kTypeShort, 1, color ? 2 : 1);
    PutEntry(e, kTagStripOffsets, kTypeLong, 1, kDataOffset);
    PutEntry(e, kTagSamplesPerPixel, kTypeShort, 1, static_cast<uint32_t>(samples));
    PutEntry(e, kTagStripByteCounts, kTypeLong, 1, static_cast<uint32_t>(stripBytes));
    PutEntry(e, kTagXResolution, kTypeRational, 1, kXResOffset);
    PutEntry(e, kTagYResolution, kTypeRational, 1, kYResOffset);
    Put32(e, 0); /* no next directory */
    // Each resolution is a numerator over 1: 300 is stored as 300/1.
    Put32(head + kXResOffset, static_cast<uint32_t>(xRes));
    Put32(head + kXResOffset + 4, 1);
    Put32(head + kYResOffset, static_cast<uint32_t>(yRes));
    Put32(head + kYResOffset + 4, 1);
    if (color) {
        Put16(head + kBitsOffset, 8);
        Put16(head + kBitsOffset + 2, 8);
        Put16(head + kBitsOffset + 4, 8);
    }

    fwrite(head, 1, sizeof head, f);
    // Lines without padding lie end to end in memory and go out in one write. Otherwise they are
    // written one by one, which leaves the padding out, since the strip size counts lineBytes per
    // line.
    if (lineBytes == static_cast<uint32_t>(bytesPerLine)) {
        fwrite(image, 1, static_cast<size_t>(stripBytes), f);
    } else {
        for (int32_t y = 0; y < height; ++y)
            fwrite(image + static_cast<size_t>(y) * static_cast<size_t>(bytesPerLine), 1, lineBytes, f);
    }
    fclose(f);
    return ERR_SUCCESS;
}

void SaveTiffFile(const uint8_t* image, int32_t width, int32_t height, int32_t bytesPerLine, int32_t bits,
                  int32_t samples, int32_t xRes, int32_t yRes, const char* path) {
    (void)SaveTiffFile2(image, width, height, bytesPerLine, bits, samples, xRes, yRes, path);
}

namespace {

/* Bits and samples of a SaveTiffImage kind; false for an unknown kind. */
bool KindFormat(int32_t kind, int32_t* bits, int32_t* samples) {
    switch (kind) {
        case kImgBW: *bits = 1; *samples = 1; return true;
        case kImgGray: *bits = 8; *samples = 1; return true;
        case kImgColor: *bits = 24; *samples = 3; return true;
        default: return false;
    }
}

}  // namespace

// Reports only an unknown kind; the result of the write itself is dropped in SaveTiffFile.
// SaveTiffImage2 hands that result on.
long SaveTiffImage(const uint8_t* image, int32_t width, int32_t height, int32_t bytesPerLine, int32_t kind,
                   int32_t resolution, const char* path) {
    int32_t bits, samples;
    if (!KindFormat(kind, &bits, &samples)) return ERR_BADVALUE;
    SaveTiffFile(image, width, height, bytesPerLine, bits, samples, resolution, resolution, path);
    return ERR_SUCCESS;
}

long SaveTiffImage2(const uint8_t* image, int32_t width, int32_t height, int32_t bytesPerLine, int32_t kind,
                    int32_t resolution, const char* path) {
    int32_t bits, samples;
    if (!KindFormat(kind, &bits, &samples)) return ERR_BADVALUE;
    return SaveTiffFile2(image, width, height, bytesPerLine, bits, samples, resolution, resolution, path);
}

/* ---- reader ---- */

namespace {

/* Random access to the file with every read checked against its size, so a
 * hostile directory can neither read past the end nor size an allocation. */
struct TiffFile {
    int fd = -1;
    uint64_t size = 0;
    // Set when the file's byte order differs from the host's. Only U16 and U32 heed it; Read
    // delivers the bytes as they are stored.
    bool swap = false;

    bool Read(uint64_t offset, void* buf, size_t n) const {
        // The offset is compared first, so size - offset cannot wrap below zero.
        if (offset > size || n > size - offset) return false;
        auto* p = static_cast<uint8_t*>(buf);
        while (n > 0) {
            ssize_t r = pread(fd, p, n, static_cast<off_t>(offset));
            if (r < 0 && errno == EINTR) continue;
            // A result of 0 means the file has become shorter than the size taken when it was
            // opened; without this test the loop would not end.
            if (r <= 0) return false;
            p += r;
            n -= static_cast<size_t>(r);
            offset += static_cast<uint64_t>(r);
        }
        return true;
    }
    uint16_t U16(const uint8_t* p) const {
        uint16_t v;
        std::memcpy(&v, p, 2);
        return swap ? static_cast<uint16_t>((v >> 8) | (v << 8)) : v;
    }
    uint32_t U32(const uint8_t* p) const {
        uint32_t v;
        std::memcpy(&v, p, 4);
        return swap ? __builtin_bswap32(v) : v;
    }
};

struct Entry {
    uint16_t type = 0;
    uint32_t count = 0;
    // Kept in file order, because only type and count tell whether these bytes are the values or
    // the offset of a list.
    uint8_t value[4] = {};
};

uint32_t TypeSize(uint16_t type) {
    switch (type) {
        case kTypeShort: return 2;
        case kTypeLong: return 4;
        case kTypeRational: return 8;
        default: return 0;
    }
}

/* Value i of a SHORT or LONG entry, inline or from the entry's list. */
bool EntryValue(const TiffFile& tf, const Entry& e, uint32_t i, uint32_t* out) {
    const uint32_t unit = TypeSize(e.type);
    if ((e.type != kTypeShort && e.type != kTypeLong) || i >= e.count) return false;
    uint8_t raw[4];
    // Up to four bytes of values sit in the entry itself: two SHORTs are inline, while three need
    // six bytes, so the field is then an offset and value 2 is read at that offset + 4.
    if (static_cast<uint64_t>(e.count) * unit <= 4) {
        std::memcpy(raw, e.value + i * unit, unit);
    } else if (!tf.Read(static_cast<uint64_t>(tf.U32(e.value)) + static_cast<uint64_t>(i) * unit, raw, unit)) {
        return false;
    }
    *out = e.type == kTypeShort ? tf.U16(raw) : tf.U32(raw);
    return true;
}

/* A RATIONAL entry as numerator / denominator (0 for a zero denominator). */
bool EntryRational(const TiffFile& tf, const Entry& e, uint32_t* out) {
    // Eight bytes never fit the value field, so a rational is always read through its offset. The
    // division drops the fraction: 722/10 gives 72.
    uint8_t raw[8];
    if (e.type != kTypeRational || e.count < 1 || !tf.Read(tf.U32(e.value), raw, 8)) return false;
    const uint32_t den = tf.U32(raw + 4);
    *out = den == 0 ? 0 : tf.U32(raw) / den;
    return true;
}

// Reads the header, gathers the directory, checks the sizes and only then allocates and fills the
// buffer. The ni fields and *image are written after the last strip is in, so a failure leaves
// both as they were. On success the caller owns the buffer, which came from AllocateMemory.
long LoadFromFile(const TiffFile& tf, NIDATA* ni, uint8_t** image) {
    uint8_t header[8];
    if (!tf.Read(0, header, 8)) return -1;
    const bool big = header[0] == 'M' && header[1] == 'M';
    if (!big && !(header[0] == 'I' && header[1] == 'I')) return -1;
    // The byte order is known only now and tf is const, so a copy carries the swap flag. It shares
    // the descriptor, which LoadTiffFile closes.
    TiffFile f = tf;
    f.swap = big != (IsBigEndianHost() != 0);
    if (f.U16(header + 2) != 42) return -1;

    const uint32_t ifd = f.U32(header + 4);
    uint8_t countRaw[2];
    if (!f.Read(ifd, countRaw, 2)) return -1;
    const uint32_t entries = f.U16(countRaw);

    uint32_t width = 0, length = 0, bitsPerPixel = 0, samples = 0, xRes = 0, yRes = 0;
    Entry offsets, counts;
    bool haveOffsets = false, haveCounts = false;
    for (uint32_t i = 0; i < entries; ++i) {
        uint8_t raw[12];
        // Entries start behind the two-byte count: with the directory at 8, entry 0 is at 10 and
        // entry 1 at 22. The sum is made in 64 bits, so a large directory offset cannot wrap.
        if (!f.Read(static_cast<uint64_t>(ifd) + 2 + 12ull * i, raw, 12)) return -1;
        const uint16_t tag = f.U16(raw);
        Entry e;
        e.type = f.U16(raw + 2);
        e.count = f.U32(raw + 4);
        std::memcpy(e.value, raw + 8, 4);
        // Entries may come in any order, so the strip lists are only remembered here and read
        // after the loop. A repeated tag replaces the earlier one, and unknown tags are skipped.
        switch (tag) {
            case kTagImageWidth:
                if (!EntryValue(f, e, 0, &width)) return -1;
                break;
            case kTagImageLength:
                if (!EntryValue(f, e, 0, &length)) return -1;
                break;
            case kTagBitsPerSample: {
                /* One value per sample; colour files give the pixel's bits as
                 * the sum of the first three. */
                if (e.count < 1 || e.count > 4) return -1;
                // The sample count is taken from the number of values here; the SamplesPerPixel
                // tag is not read.
                samples = e.count;
                const uint32_t n = e.count >= 3 ? 3 : 1;
                bitsPerPixel = 0;
                for (uint32_t k = 0; k < n; ++k) {
                    uint32_t v;
                    if (!EntryValue(f, e, k, &v)) return -1;
                    bitsPerPixel += v;
                }
                break;
            }
            case kTagCompression: {
                uint32_t c;
                if (!EntryValue(f, e, 0, &c)) return -1;
                if (c != 1) {
                    printf("Not support compression format.\n");
                    return -1;
                }
                break;
            }
            case kTagStripOffsets:
                offsets = e;
                haveOffsets = true;
                break;
            case kTagStripByteCounts:
                counts = e;
                haveCounts = true;
                break;
            case kTagXResolution:
                if (!EntryRational(f, e, &xRes)) return -1;
                break;
            case kTagYResolution:
                if (!EntryRational(f, e, &yRes)) return -1;
                break;
            default:
                break;
        }
    }

    // A missing tag leaves its zero behind and is refused here. The limit of 255 exists because
    // BitsPerPixel is stored in eight bits below.
    if (width <= 1 || length == 0 || bitsPerPixel == 0 || bitsPerPixel > 255 || !haveOffsets) return -1;
    /* Strips are read in order; without byte counts only a single strip holding
     * the whole image is accepted. */
    if (offsets.count < 1 || (haveCounts ? counts.count != offsets.count : offsets.count != 1)) return -1;

    // Lines are rounded up to whole bytes: 10 pixels of 1 bit take (10 + 7) / 8 = 2 bytes.
    const uint64_t bytesPerLine = (static_cast<uint64_t>(bitsPerPixel) * width + 7) / 8;
    if (bytesPerLine > UINT32_MAX) return -1;
    const uint64_t total = bytesPerLine * length; /* both factors 32-bit: no overflow */
    // Uncompressed data cannot be larger than the file that holds it, so this bounds the
    // allocation before it is made.
    if (total > UINT32_MAX || total > f.size) return -1;

    auto* buffer = static_cast<uint8_t*>(AllocateMemory(nullptr, static_cast<uint32_t>(total), kAllocZero));
    if (!buffer) return -1;
    uint64_t filled = 0;
    for (uint32_t s = 0; s < offsets.count && filled < total; ++s) {
        // Without byte counts the single strip is taken to hold the whole image, hence the
        // starting value of count.
        uint32_t offset, count = static_cast<uint32_t>(total);
        if (!EntryValue(f, offsets, s, &offset) || (haveCounts && !EntryValue(f, counts, s, &count)) ||
            static_cast<uint64_t>(offset) + count > f.size) {
            FreeMemoryBlock(buffer);
            return -1;
        }
        // The last strip may be longer than what is still needed: with total 100, filled 64 and a
        // strip of 64, only 36 bytes are copied, so the buffer is not overrun.
        const uint64_t n = count < total - filled ? count : total - filled;
        if (!f.Read(offset, buffer + filled, static_cast<size_t>(n))) {
            FreeMemoryBlock(buffer);
            return -1;
        }
        filled += n;
    }
    // The strips together held fewer bytes than the image needs.
    if (filled < total) {
        FreeMemoryBlock(buffer);
        return -1;
    }

    ni->InImage.Pixel = width;
    ni->InImage.Line = length;
    ni->InImage.SamplePerPixel = static_cast<uint8_t>(samples);
    ni->InImage.BitsPerPixel = static_cast<uint8_t>(bitsPerPixel);
    ni->InImage.XRes = static_cast<uint16_t>(xRes);
    ni->InImage.YRes = static_cast<uint16_t>(yRes);
    // More than one sample gives 4, a single sample of several bits 2, and a single bit 1.
    ni->InImage.ScanMode = samples > 1 ? 4 : (bitsPerPixel > 1 ? 2 : 1);
    ni->InImage.BytesPerLine = static_cast<uint32_t>(bytesPerLine);
    *image = buffer;
    return 0;
}

}  // namespace

// Owns the descriptor for the whole load and closes it whether the load succeeds or not.
long LoadTiffFile(const char* path, NIDATA* ni, uint8_t** image) {
    if (!path || !ni || !image) return -1;
    TiffFile tf;
    tf.fd = open(path, O_RDONLY | O_CLOEXEC);
    if (tf.fd < 0) return -1;
    struct stat st;
    long result = -1;
    // Only a regular file has a st_size that the bounds checks in Read can rely on.
    if (fstat(tf.fd, &st) == 0 && S_ISREG(st.st_mode)) {
        tf.size = static_cast<uint64_t>(st.st_size);
        result = LoadFromFile(tf, ni, image);
    }
    close(tf.fd);
    return result;
}

}  // namespace imva
