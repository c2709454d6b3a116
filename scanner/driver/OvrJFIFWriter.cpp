/* The JFIF writer's stream assembly: strips appended behind a 1024-byte
 * reserve and joined by restart markers, then the headers written backwards
 * into the reserve. Everything read from a strip (segment lengths, frame
 * headers, markers) is checked against the strip's size. */
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "OvrJFIFLog.h"
#include "OvrJFIFWriter.h"

namespace ovrjfif {

namespace {

constexpr char kBanner142[] = "Ovr JFIF writer: scanner strips joined in one stream, Ver.1.42.0. ";
constexpr char kBanner141[] = "Ovr JFIF writer: scanner strips joined in one stream, Ver.1.41.0. ";
constexpr char kBannerLegacy[] = "Ovr JFIF writer, scanner strips joined into a stream. ";
// PrependOpening builds the comment segment in an array of 4 + 66 bytes, so a longer banner needs
// a larger array there.
static_assert(sizeof kBanner142 - 1 == 66 && sizeof kBanner141 - 1 == 66, "the banner is 66 bytes");
static_assert(sizeof kBannerLegacy - 1 == 54, "the older banner is 54 bytes");

}  // namespace

const JfifRevision kDriverRevision = {kBanner142, true, true, true};
const JfifRevision kBackendRevision = {kBanner141, true, true, false};
// With its flags off, this revision recognises FF C0 alone as a frame header, keeps a strip's
// APP14 segment and writes no log lines.
const JfifRevision kLegacyRevision = {kBannerLegacy, false, false, false};

namespace {

// Strip data starts at this offset, because the size of the headers is known only when the page is
// complete. Whatever is added to the headers must keep their sum within these 1024 bytes, since
// Prepend relies on it.
constexpr int kReserve = 1024;
constexpr int kMiB = 1 << 20;
constexpr int kTail = 258;
constexpr int kHeaderWalk = 1020;


// The scan headers name components 1, 2 and 3 as the frame header in HeadersOfScanData does.
// Component 1 uses Huffman tables 0, the two chroma components tables 1.
const uint8_t kStartOfScanMonochrome[10] = {0xFF, 0xDA, 0x00, 0x08, 0x01, 0x01, 0x00, 0x00, 0x3F, 0x00};
const uint8_t kStartOfScanYUV[14] = {0xFF, 0xDA, 0x00, 0x0C, 0x03, 0x01, 0x00, 0x02,
                                     0x11, 0x03, 0x11, 0x00, 0x3F, 0x00};
/* Luma sampling byte of the frame header by sampling code. */
const uint8_t kLumaSampling[4] = {0x11, 0x21, 0x12, 0x22};

uint16_t Be16(const uint8_t* p) { return uint16_t(p[0] << 8 | p[1]); }

void PutWordBuffer(uint16_t value, uint8_t* p) {
    p[0] = uint8_t(value >> 8);
    p[1] = uint8_t(value);
}

void PutDWord(uint32_t value, uint8_t* p) {
    PutWordBuffer(uint16_t(value >> 16), p);
    PutWordBuffer(uint16_t(value), p + 2);
}

bool IsEoi(const uint8_t* p) { return p[0] == 0xFF && p[1] == 0xD9; }

// The gap in the ranges is needed: C4 marks Huffman tables and is no frame header.
bool IsFrameHeader(const JfifRevision& revision, uint8_t marker) {
    if (!revision.anyFrameHeader) return marker == 0xC0;
    return (marker >= 0xC0 && marker <= 0xC3) || (marker >= 0xC9 && marker <= 0xCB);
}

/* A marker without a length field. */
bool IsStandalone(uint8_t marker) { return marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7); }

/* malloc with up to 99 retries 10 microseconds apart. */
uint8_t* Allocate(size_t size) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        if (void* block = std::malloc(size)) return static_cast<uint8_t*>(block);
        usleep(10);
    }
    return nullptr;
}

/* Offset of the first FF D9 in the last kTail bytes, -1 when none. */
int FirstEoiInTail(const uint8_t* data, int n) {
    // Starting 258 bytes before the end finds an EOI followed by up to 256 bytes of padding.
    // Entropy-coded data can't imitate one, as a data byte FF is followed by 00 there.
    for (int i = n > kTail ? n - kTail : 0; i + 1 < n; ++i)
        if (IsEoi(data + i)) return i;
    return -1;
}

/* Offset of the last FF D9 in the last kTail bytes, -1 when none. */
int LastEoiInTail(const uint8_t* data, int n) {
    const int stop = n > kTail ? n - kTail : 0;
    for (int i = n - 2; i >= stop; --i)
        if (IsEoi(data + i)) return i;
    return -1;
}

/* One marker segment of a strip at pos: its marker and total size (2 for a
 * marker without length); false when it is not a marker or runs past n. */
bool SegmentAt(const uint8_t* data, int n, int pos, uint8_t* marker, int* size) {
    // Both header walks step through a strip with this. Once it returns true with a length-bearing
    // marker, the whole segment lies within n, so callers may read or copy size bytes without
    // another check.
    if (pos + 2 > n || data[pos] != 0xFF) return false;
    *marker = data[pos + 1];
    // A fill byte counts as one byte, so that the next step starts on the following FF: in FF FF
    // DA the second call finds the DA segment.
    if (IsStandalone(*marker) || *marker == 0x00 || *marker == 0xFF) {
        *size = *marker == 0xFF ? 1 : 2;  // a fill byte, or a lone marker
        return true;
    }
    if (pos + 4 > n) return false;
    const int length = Be16(data + pos + 2);
    // The length field counts its own two bytes, so a value below 2 is malformed.
    if (length < 2 || pos + 2 + length > n) return false;
    *size = 2 + length;
    return true;
}

/* The frame header's height, width, components and first sampling byte;
 * false when the segment is too short for them. */
struct Frame {
    int precision, height, width, components, sampling;
};
bool ReadFrame(const uint8_t* segment, int size, Frame* f) {
    // Offsets count from the FF of the marker. Ten bytes cover the fixed fields; then come three
    // bytes per component, with the sampling byte second. Three components therefore need 19
    // bytes, which the second size check ensures before segment[11] is read.
    if (size < 10) return false;
    f->precision = segment[4];
    f->height = Be16(segment + 5);
    f->width = Be16(segment + 7);
    f->components = segment[9];
    if (size < 10 + 3 * f->components) return false;
    f->sampling = f->components > 0 ? segment[11] : 0;
    return true;
}

/* Makes room for n more bytes after the current ones (the reserve counts
 * when the stream is still empty). */
int Grow(JFIF* j, int n) {
    // Passing this test leaves at least two bytes beyond the strip, which Join needs when it has
    // to add an EOI. For an empty stream it also proves that the 1024-byte reserve fits, before
    // AppendStrip clears it.
    const long long used = j->nJFIFSize > 0 ? j->nJFIFSize : kReserve;
    if (used + n + 1 < j->nJFIFMemSize) return JTJMSG_Ok;
    // Without in.pJFIFMem the buffer belongs to the caller and can't be replaced, so a strip that
    // doesn't fit is refused.
    if (!j->in.pJFIFMem) return JTJMSG_WrongCallingSequence;
    // Growth is at least 2 MiB, so that small strips don't cause a copy each time. With 4 MiB
    // held, 4000000 bytes used and a strip of 300000, extra comes to 1154274, is raised to
    // 2097152, and the new capacity is 6 MiB.
    long long extra = used + n + 2 - j->nJFIFMemSize + kMiB;
    if (extra < 2 * kMiB) extra = 2 * kMiB;
    const long long capacity = j->nJFIFMemSize + extra;
    if (capacity > 0x7FFFFFFF) return JTJMSG_MemoryException;
    uint8_t* grown = Allocate(size_t(capacity));
    if (!grown) return JTJMSG_MemoryException;
    // The old block is freed after the copy, so a failed allocation leaves the stream intact.
    // Pointers into the old block are dead afterwards; positions such as in.nHeightPos survive
    // because they are offsets.
    std::memcpy(grown, j->in.pJFIFMem, size_t(j->nJFIFSize));
    std::free(j->in.pJFIFMem);
    j->in.pJFIFMem = grown;
    j->pJFIF = grown;
    j->nJFIFMemSize = int32_t(capacity);
    return JTJMSG_Ok;
}

/* The first buffer of a page, sized from its first strip. */
int FirstBuffer(JFIF* j, int n) {
    long long size = 6LL * kMiB;
    if (n > 0) {
        // A height outside 32 to 65535 is replaced by 2048 for the estimate. The strip size is
        // then multiplied by a count that grows with the page: 2480 by 3508 pixels are 310 * 439 =
        // 136090 blocks, so the factor is 2. With an unknown width the factor is 8. A poor guess
        // costs a later Grow, not data.
        const int h = j->nHeight >= 32 && j->nHeight <= 65535 ? j->nHeight : 2048;
        const long long blocks = (long long)((j->nWidth + 7) >> 3) * ((h + 7) >> 3);
        size = (j->nWidth == 0 ? 8LL * n : (blocks / 135000 + 1) * n) + 2LL * kMiB;
        if (size < 4LL * kMiB) size = 4LL * kMiB;
    }
    if (size > 0x7FFFFFFF) return JTJMSG_MemoryException;
    uint8_t* block = Allocate(size_t(size));
    if (!block) return JTJMSG_MemoryException;
    j->in.pJFIFMem = block;
    j->pJFIF = block;
    j->nJFIFSize = 0;
    j->nJFIFMemSize = int32_t(size);
    return JTJMSG_Ok;
}

/* Appends the body of a strip: the stream's closing EOI becomes the next
 * restart marker (or goes), the body follows and ends in an EOI. */
void Join(JFIF* j, const uint8_t* body, int n) {
    uint8_t* buffer = j->pJFIF;
    // The lower bound keeps the look-back out of the reserve when no strip data has been stored
    // yet.
    if (j->nJFIFSize >= kReserve + 2 && IsEoi(buffer + j->nJFIFSize - 2)) {
        // The FF of the old EOI stays and D9 becomes D0 to D7 in turn. At the second strip
        // nRSTCount is 1, which gives D0; at the tenth it is 9, and (9 - 1) & 7 gives D0 again.
        // Without a restart interval a marker would be invalid, so the EOI is removed.
        if (j->in.nRSTCount > 0 && j->nDRI != 0) buffer[j->nJFIFSize - 1] = uint8_t(0xD0 + ((j->in.nRSTCount - 1) & 7));
        else j->nJFIFSize -= 2;
    }
    if (n > 0) std::memcpy(buffer + j->nJFIFSize, body, size_t(n));
    j->nJFIFSize += n;
    // After every join the stream ends in an EOI, which is what the next join looks for. The two
    // bytes come from the margin that Grow left.
    if (n < 2 || !IsEoi(body + n - 2)) {
        buffer[j->nJFIFSize++] = 0xFF;
        buffer[j->nJFIFSize++] = 0xD9;
    }
    // Counts the strips of a page with a restart interval. It numbers the markers, tells
    // TakeScanData how many strips lie above the current one, and tells HeadersOfWholeFiles
    // whether an interval is needed.
    if (j->nDRI != 0) ++j->in.nRSTCount;
}

/* The first strip of a page that came as a whole JPEG file: keeps the
 * header segments that stay (recording the frame height's and the restart
 * interval's places), drops APP0, APP1, COM (and APP14), and leaves the
 * scan data in *body. */
int TakeHeaderApart(const JfifRevision& revision, JFIF* j, const uint8_t* data, int n, const uint8_t** body,
                    int* bodySize) {
    j->in.nHasHeader = 1;
    const int eoi = FirstEoiInTail(data, n);
    if (eoi >= 0) n = eoi + 2;
    // The limit applies to where a segment starts; the last one may run beyond it, as SegmentAt
    // checks its end against n. The walk begins after the SOI, which PrependOpening writes anew.
    const int limit = n < 2 + kHeaderWalk ? n : 2 + kHeaderWalk;
    uint8_t* out = j->pJFIF;
    int pos = 2;
    bool sawFrame = false, sawScan = false;
    while (!(sawFrame && sawScan) && pos < limit) {
        uint8_t marker = 0;
        int size = 0;
        if (!SegmentAt(data, n, pos, &marker, &size)) return JTJMSG_WrongArg;
        const uint8_t* segment = data + pos;
        bool keep = marker != 0x00 && marker != 0xFF;
        if (IsFrameHeader(revision, marker)) {
            Frame f;
            if (!ReadFrame(segment, size, &f)) return JTJMSG_WrongArg;
            // Eight bits in three components give 24, in one component 8. A 24-bit sampling byte
            // that matches none of the four codes leaves the caller's nSampling unchanged.
            j->nBitPerPixel = f.precision * f.components;
            if (j->nBitPerPixel == 8) j->nSampling = 0;
            for (int code = 0; code < 4 && j->nBitPerPixel == 24; ++code)
                if (f.sampling == kLumaSampling[code]) j->nSampling = code;
            j->nWidth = f.width;
            j->nHeightStrip = f.height;
            // Without a restart interval this frame's height becomes the page height. With one,
            // the caller's height stands and later strips can raise it.
            if (j->nDRI == 0) j->nHeight = f.height;
            // This is the place in the output, not in the strip, so it must be taken before the
            // copy below moves nJFIFSize. The height field lies five bytes into the segment.
            j->in.nHeightPos = j->nJFIFSize + 5;
            sawFrame = true;
        } else if (marker == 0xDD) {
            // A well-formed interval segment has exactly six bytes. The check makes the two bytes
            // at the recorded place part of the copied segment, so they can be overwritten later.
            if (size != 6) return JTJMSG_WrongArg;
            j->in.nDRINumPos = j->nJFIFSize + 4;
        } else if (marker == 0xE0 || marker == 0xE1 || marker == 0xFE) {
            keep = false;
        } else if (marker == 0xEE && revision.dropApp14) {
            keep = false;
            // The dropped segment is replaced, not lost: this value makes PrependOpening write an
            // APP14 with transform 0 in place of the APP0, so the file doesn't claim to be JFIF
            // colour.
            j->nEncoderColorTransform = JTJEncoderColor_Unknown;
        } else if (marker == 0xDA) {
            sawScan = true;
        }
        if (keep) {
            std::memcpy(out + j->nJFIFSize, segment, size_t(size));
            j->nJFIFSize += size;
        }
        pos += size;
    }
    *body = data + pos;
    *bodySize = n - pos;
    return JTJMSG_Ok;
}

/* A later strip that came as a whole JPEG file: its scan data, without the
 * EOI, and the page height its frame header gives. */
int TakeScanData(const JfifRevision& revision, JFIF* j, const uint8_t* data, int n, const uint8_t** body,
                 int* bodySize) {
    int pos = 2;
    for (;;) {
        uint8_t marker = 0;
        int size = 0;
        if (!SegmentAt(data, n, pos, &marker, &size)) return JTJMSG_WrongArg;
        if (IsFrameHeader(revision, marker)) {
            Frame f;
            if (!ReadFrame(data + pos, size, &f)) return JTJMSG_WrongArg;
            // The strips already joined, each nHeightStrip high, lie above this one. With strips
            // of 128 lines, three joined and a last one of 100, the page is 3 * 128 + 100 = 484
            // lines. The cap is the largest value of the 16-bit height field, and the page height
            // can rise here but not fall.
            long long height = (long long)j->in.nRSTCount * j->nHeightStrip + f.height;
            if (height > 65535) height = 65535;
            if (height > j->nHeight) j->nHeight = int32_t(height);
        }
        pos += size;
        if (marker == 0xDA) break;
    }
    const int eoi = LastEoiInTail(data, n);
    // An EOI pattern found before pos belongs to the header segments and is ignored; the data then
    // runs to the end of the strip. Join puts the closing EOI back.
    const int end = eoi >= pos ? eoi : n;
    *body = data + pos;
    *bodySize = end - pos;
    return JTJMSG_Ok;
}

// Takes a strip that is either bare entropy-coded data or a complete JPEG file. Room is made
// first, for all n bytes, because growing can move the buffer that the later steps write into.
int AppendStrip(const JfifRevision& revision, JFIF* j, const uint8_t* data, int n) {
    int r = Grow(j, n);
    if (r != JTJMSG_Ok) return r;
    const bool wholeFile = n >= 4 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF;
    const uint8_t* body = data;
    int bodySize = n;
    // A size of 0 marks an empty page, and from then on nJFIFSize includes the reserve. If the
    // first strip's header is bad, the size returns to 0, so the next strip is treated as the
    // first again.
    if (j->nJFIFSize == 0) {
        std::memset(j->pJFIF, 0, kReserve);
        j->nJFIFSize = kReserve;
        if (wholeFile) {
            r = TakeHeaderApart(revision, j, data, n, &body, &bodySize);
            if (r != JTJMSG_Ok) {
                j->nJFIFSize = 0;
                j->in.nHasHeader = 0;
                return r;
            }
        }
    } else if (wholeFile) {
        r = TakeScanData(revision, j, data, n, &body, &bodySize);
        if (r != JTJMSG_Ok) return r;
    }
    Join(j, body, bodySize);
    return JTJMSG_Ok;
}

/* The restart interval for the header call: the strip geometry's when it
 * yields one; else the given one, with the failure reported in *late. A
 * failure while the interval is to be computed ends the call. */
int ResolveInterval(JFIF* j, int* late) {
    // An nDRI of 0 means no restart markers, -1 asks for the interval to be computed, and a
    // positive value is the caller's own. The strip geometry overrides the caller's value: 8-bit
    // data 2480 wide in strips of 128 lines gives 310 * 16 = 4960.
    if (j->nDRI == 0) return JTJMSG_Ok;
    if (j->nHeightStrip <= 0) return j->nDRI > 0 ? JTJMSG_Ok : JTJMSG_WrongArg;
    int n = 0;
    const int r = OvrJFIFGetDRI(j->nSampling, j->nBitPerPixel, j->nWidth, j->nHeightStrip, &n);
    if (r == JTJMSG_Ok && n > 0) {
        j->nDRI = n;
        return JTJMSG_Ok;
    }
    // With -1 there is no value to fall back on, so the call ends. With a positive interval the
    // headers are still written, and WriteHeaders returns the code in *late afterwards.
    if (j->nDRI < 0) return r == JTJMSG_Ok ? JTJMSG_WrongArg : r;
    *late = r == JTJMSG_Ok ? JTJMSG_WrongArg : r;
    return JTJMSG_Ok;
}

/* Writes bytes backwards: they end at *pos, which moves to their start. */
void Prepend(uint8_t* buffer, int* pos, const uint8_t* bytes, int n) {
    *pos -= n;
    std::memcpy(buffer + *pos, bytes, size_t(n));
}

void PrependTable(const JFIF* j, uint8_t* buffer, int* pos, const uint8_t* table, uint8_t id) {
    // The length 0x43 is 67: two bytes for itself, one for the table number and 64 entries. A
    // table in row order is reordered on the way; one marked as zigzag sorted is copied as it is.
    uint8_t segment[69] = {0xFF, 0xDB, 0x00, 0x43, id};
    for (int k = 0; k < 64; ++k) segment[5 + k] = j->nIsZigzagSorted ? table[k] : table[ZzToOrg[k]];
    Prepend(buffer, pos, segment, sizeof segment);
}

void PrependInterval(uint8_t* buffer, int* pos, int interval) {
    uint8_t segment[6] = {0xFF, 0xDD, 0x00, 0x04};
    PutWordBuffer(uint16_t(interval), segment + 4);
    Prepend(buffer, pos, segment, sizeof segment);
}

/* COM, APP0 or APP14, SOI. */
void PrependOpening(const JfifRevision& revision, const JFIF* j, uint8_t* buffer, int* pos) {
    const int bannerLength = int(std::strlen(revision.banner));
    uint8_t comment[4 + 66] = {0xFF, 0xFE};
    PutWordBuffer(uint16_t(bannerLength + 2), comment + 2);
    std::memcpy(comment + 4, revision.banner, size_t(bannerLength));
    Prepend(buffer, pos, comment, 4 + bannerLength);
    if (j->nEncoderColorTransform == JTJEncoderColor_Unknown) {
        const uint8_t app14[16] = {0xFF, 0xEE, 0x00, 0x0E, 'A', 'd', 'o', 'b', 'e', 0, 0, 0, 0, 0, 0, 0};
        Prepend(buffer, pos, app14, sizeof app14);
    } else {
        // After the name come version 1.0 and the unit 1, dots per inch, so the two resolutions
        // are in dpi. The last two bytes stay 0 for no thumbnail.
        uint8_t app0[18] = {0xFF, 0xE0, 0x00, 0x10, 'J', 'F', 'I', 'F', 0x00, 0x01, 0x00, 0x01};
        PutWordBuffer(uint16_t(j->nResolutionX), app0 + 12);
        PutWordBuffer(uint16_t(j->nResolutionY), app0 + 14);
        Prepend(buffer, pos, app0, sizeof app0);
    }
    const uint8_t soi[2] = {0xFF, 0xD8};
    Prepend(buffer, pos, soi, sizeof soi);
}

/* Headers of a page whose first strip brought its own. */
int HeadersOfWholeFiles(const JfifRevision& revision, JFIF* j, int* pos, int* late) {
    uint8_t* buffer = j->pJFIF;
    // The kept frame header still holds the height of the first strip. Overwriting it with the
    // page's height makes a decoder show the later strips too.
    if (j->in.nHeightPos > 0 && j->nHeight > 0) PutWordBuffer(uint16_t(j->nHeight), buffer + j->in.nHeightPos);
    // A single strip contains no joining marker, so an interval matters from the second strip on.
    // One that came with the first strip is kept if it isn't 0 and the caller left nDRI at -1; a
    // positive nDRI replaces it.
    if (j->nDRI != 0 && j->in.nRSTCount >= 2) {
        const bool present = j->in.nDRINumPos > 0;
        const int given = present ? Be16(buffer + j->in.nDRINumPos) : 0;
        if (given == 0) {
            const int r = ResolveInterval(j, late);
            if (r != JTJMSG_Ok) return r;
        }
        if (present && (given == 0 || j->nDRI > 0)) PutWordBuffer(uint16_t(j->nDRI), buffer + j->in.nDRINumPos);
        // The new segment ends where the kept segments begin, so it stands before the scan, where
        // a decoder must meet it.
        if (!present) PrependInterval(buffer, pos, j->nDRI);
    }
    PrependOpening(revision, j, buffer, pos);
    return JTJMSG_Ok;
}

/* Headers of a page of entropy-coded strips. */
int HeadersOfScanData(const JfifRevision& revision, JFIF* j, int* pos, int* late) {
    const bool color = j->nBitPerPixel == 24;
    if (!j->pLumaTable || (color && (j->nSampling < 0 || j->nSampling > 3))) {
        JFIF_LOG(revision.log, "Error!! Wrong parameters.");
        return JTJMSG_WrongArg;
    }
    const int r = ResolveInterval(j, late);
    if (r != JTJMSG_Ok) return r;
    uint8_t* buffer = j->pJFIF;
    // Read the calls from the bottom up to see the file: opening, luma and chroma tables, frame
    // header, Huffman tables, interval, start of scan. A new segment has to be added at the
    // mirrored place.
    if (color) Prepend(buffer, pos, kStartOfScanYUV, sizeof kStartOfScanYUV);
    else Prepend(buffer, pos, kStartOfScanMonochrome, sizeof kStartOfScanMonochrome);
    if (j->nDRI != 0) PrependInterval(buffer, pos, j->nDRI);
    Prepend(buffer, pos, HuffmanStuff(), color ? kSizeHuffmanStuff : kSizeLumHuffmanStuff);
    // The length is 8 + 3 per component: 0x11 is 17 for three, 0x0B is 11 for one. With the two
    // marker bytes that makes the 19 or 13 bytes prepended below.
    uint8_t frame[19] = {0xFF, 0xC0, 0x00, uint8_t(color ? 0x11 : 0x0B), 0x08};
    PutWordBuffer(uint16_t(j->nHeight), frame + 5);
    PutWordBuffer(uint16_t(j->nWidth), frame + 7);
    frame[9] = color ? 3 : 1;
    frame[10] = 1;
    frame[11] = color ? kLumaSampling[j->nSampling] : 0x11;
    frame[12] = 0;
    if (color) {
        // Both chroma components are sampled 1 by 1 and use quantisation table 1. The subsampling
        // is expressed by the luma byte alone.
        const uint8_t chroma[6] = {2, 0x11, 1, 3, 0x11, 1};
        std::memcpy(frame + 13, chroma, sizeof chroma);
    }
    Prepend(buffer, pos, frame, color ? 19 : 13);
    if (color && j->pChromaTable) PrependTable(j, buffer, pos, j->pChromaTable, 1);
    PrependTable(j, buffer, pos, j->pLumaTable, 0);
    PrependOpening(revision, j, buffer, pos);
    return JTJMSG_Ok;
}

/* The JBIG bi-level image header of a 1-bit page. */
void HeadersOfBiLevel(JFIF* j, int* pos) {
    uint8_t* buffer = j->pJFIF;
    // Join closes the stream with a JPEG EOI, which has no place in bi-level data, so it is taken
    // off before the header is added.
    if (j->nJFIFSize >= kReserve + 2 && IsEoi(buffer + j->nJFIFSize - 2)) j->nJFIFSize -= 2;
    uint8_t bih[20] = {0, 0, 1, 0};
    // Width, height and the stripe height of 128 lines are stored as 32-bit values, high byte
    // first.
    PutDWord(uint32_t(j->nWidth), bih + 4);
    PutDWord(uint32_t(j->nHeight), bih + 8);
    PutDWord(128, bih + 12);
    bih[16] = 16;
    bih[17] = 0;
    bih[18] = 0;
    bih[19] = 0x40;
    Prepend(buffer, pos, bih, sizeof bih);
}

int WriteHeaders(const JfifRevision& revision, JFIF* j) {
    // A stored strip puts nJFIFSize at 1024 or more, so a smaller value means that there is no
    // data to write headers for.
    if (j->nJFIFSize < kReserve) {
        JFIF_LOG(revision.log, "Error!! Wrong calling sequence.");
        return JTJMSG_WrongCallingSequence;
    }
    int pos = kReserve, late = JTJMSG_Ok, r = JTJMSG_Ok;
    if (j->in.nHasHeader) {
        r = HeadersOfWholeFiles(revision, j, &pos, &late);
    } else if (j->nBitPerPixel == 8 || j->nBitPerPixel == 24) {
        r = HeadersOfScanData(revision, j, &pos, &late);
    } else if (j->nBitPerPixel == 1) {
        HeadersOfBiLevel(j, &pos);
    } else {
        JFIF_LOG(revision.log, "Error!! Wrong parameters.");
        r = JTJMSG_WrongArg;
    }
    if (r != JTJMSG_Ok) return r;
    // The header bytes plus the strip bytes. With pos at 400 and 51024 bytes in the buffer this is
    // 624 + 50000 = 50624.
    const int total = (kReserve - pos) + (j->nJFIFSize - kReserve);
    // In the writer's own block the result pointer just moves up to the SOI, while in.pJFIFMem
    // keeps the start for freeing. A caller's buffer must begin with the SOI, so the data is moved
    // down, with memmove because the ranges overlap.
    if (j->in.pJFIFMem) {
        j->pJFIF += pos;
    } else {
        std::memmove(j->pJFIF, j->pJFIF + pos, size_t(total));
    }
    // From here the size counts from the SOI and no longer includes the reserve, so the headers
    // end a page: no further strip may be appended to this record.
    j->nJFIFSize = total;
    return late;
}

void LogRecord(bool on, const char* way, const JFIF* j) {
    if (!on || !j) return;
    JFIF_LOG(true, "%s: pJFIF->nJFIFSize=%d, pJFIF->nJFIFMemSize=%d", way, j->nJFIFSize, j->nJFIFMemSize);
    JFIF_LOG(true, "%s: pJFIF->nBitPerPixel=%d, pJFIF->nWidth=%d, pJFIF->nHeight=%d, pJFIF->nHeightStrip=%d", way,
             j->nBitPerPixel, j->nWidth, j->nHeight, j->nHeightStrip);
    JFIF_LOG(true, "%s: pJFIF->nResolutionX=%d, pJFIF->nResolutionY=%d, pJFIF->nSampling=%d", way, j->nResolutionX,
             j->nResolutionY, j->nSampling);
    JFIF_LOG(true, "%s: pJFIF->nDRI=%d, pJFIF->nIsZigzagSorted=%d, pJFIF->nEncoderColorTransform=%d", way, j->nDRI,
             j->nIsZigzagSorted, j->nEncoderColorTransform);
    JFIF_LOG(true, "%s: pJFIF->in.nHasHeader=%d, pJFIF->in.nRSTCount=%d, pJFIF->in.nHeightPos=%d, "
                   "pJFIF->in.nDRINumPos=%d",
             way, j->in.nHasHeader, j->in.nRSTCount, j->in.nHeightPos, j->in.nDRINumPos);
}

// Checks the record before anything is stored, then runs up to three steps: get a buffer, append
// the strip, write the headers. The last strip and the headers may share a call, or the headers
// may follow in a call without data.
int Checked(const JfifRevision& revision, JFIF* j, const uint8_t* data, int n, int header) {
    if (!j || header < 0) {
        JFIF_LOG(revision.log, "Error!! Wrong parameters.");
        return JTJMSG_WrongArg;
    }
    const bool hasData = data && n > 0;
    if ((!j->pJFIF || j->nJFIFSize == 0) && !hasData && header) {
        JFIF_LOG(revision.log, "Error!! Wrong calling sequence.");
        return JTJMSG_WrongCallingSequence;
    }
    // Width and height go into 16-bit fields of the frame header. Zero is let through, since a
    // whole-file strip can supply both.
    if (j->nWidth < 0 || j->nWidth > 65535 || j->nHeight < 0 || j->nHeight > 65535) {
        JFIF_LOG(revision.log, "Error!! Wrong parameters.");
        return JTJMSG_WrongArg;
    }
    if (j->nDRI < -1 || j->nDRI > 65535) {
        JFIF_LOG(revision.log, "Error!! Invalid MCU count number.");
        return JTJMSG_InvalidMCUCount;
    }
    // A buffer is allocated when the record has neither its own block nor one from the caller. A
    // caller's buffer is used in place and isn't enlarged.
    if (!j->in.pJFIFMem && !j->pJFIF) {
        const int r = FirstBuffer(j, hasData ? n : 0);
        if (r != JTJMSG_Ok) {
            JFIF_LOG(revision.log, "Error!! Low memory!");
            return r;
        }
    }
    if (hasData) {
        const int r = AppendStrip(revision, j, data, n);
        if (r == JTJMSG_MemoryException) JFIF_LOG(revision.log, "Error!! Low memory!");
        else if (r == JTJMSG_WrongCallingSequence) JFIF_LOG(revision.log, "Error!! Wrong calling sequence.");
        else if (r != JTJMSG_Ok) JFIF_LOG(revision.log, "Error!! Wrong parameters.");
        if (r != JTJMSG_Ok) return r;
    }
    return header ? WriteHeaders(revision, j) : JTJMSG_Ok;
}

}  // namespace

// Keeps the logging in one place: every return of Checked passes through here, so the record is
// logged before and after the call, on failure too. LogRecord accepts a null record.
int JfifWrite(const JfifRevision& revision, JFIF* pJFIF, const uint8_t* pECSData, int nECSDataSize,
              int nDoWriteHeader) {
    JFIF_LOG(revision.log, "In");
    JFIF_LOG(revision.log, "In: pJFIF=%p, pECSData=%p, nECSDataSize=%d, nDoWriteHeader=%d", (void*)pJFIF,
             (const void*)pECSData, nECSDataSize, nDoWriteHeader);
    LogRecord(revision.log, "In", pJFIF);
    const int result = Checked(revision, pJFIF, pECSData, nECSDataSize, nDoWriteHeader);
    LogRecord(revision.log, "Out", pJFIF);
    JFIF_LOG(revision.log, "Out: MSGOut: %d", result);
    return result;
}

int OvrJFIFWrite(JFIF* pJFIF, const uint8_t* pECSData, int nECSDataSize, int nDoWriteHeader) {
    return JfifWrite(kDriverRevision, pJFIF, pECSData, nECSDataSize, nDoWriteHeader);
}

void OvrJFIFFree(JFIF* pJFIF) {
    JFIF_LOG(true, "In");
    if (!pJFIF) return;
    // The block's start is freed, not pJFIF, which points past it once the headers are written. A
    // caller's own buffer is left alone. Clearing the record makes a second call harmless, but
    // also erases the page settings, which must be filled in again before reuse.
    std::free(pJFIF->in.pJFIFMem);
    std::memset(pJFIF, 0, sizeof *pJFIF);
}

// Runs the current writer on a copy of the older record. Fields that aren't copied stay 0, so
// quantisation tables are taken to be in row order.
int JfifWriteLegacy(JFIF_V1* old, const uint8_t* pECSData, int nECSDataSize, int nDoWriteHeader) {
    if (!old) return JTJMSG_WrongArg;
    JFIF j = {};
    j.pJFIF = old->pJFIF;
    j.nJFIFSize = old->nJFIFSize;
    j.nJFIFMemSize = old->nJFIFMemSize;
    j.nBitPerPixel = old->nBitPerPixel;
    j.nWidth = old->nWidth;
    j.nHeight = old->nHeight;
    j.nHeightStrip = old->nHeightStrip;
    j.nResolutionX = old->nResolutionX;
    j.nResolutionY = old->nResolutionY;
    j.nSampling = old->nSampling;
    j.nDRI = old->nDRI;
    j.pLumaTable = old->pLumaTable;
    j.pChromaTable = old->pChromaTable;
    j.in = old->in;
    const int result = JfifWrite(kLegacyRevision, &j, pECSData, nECSDataSize, nDoWriteHeader);
    // The copy back happens on failure too, because Grow may already have freed the block that the
    // old record points to. The resolutions and the table pointers are left out, as the writer
    // doesn't change them.
    old->pJFIF = j.pJFIF;
    old->nJFIFSize = j.nJFIFSize;
    old->nJFIFMemSize = j.nJFIFMemSize;
    old->nBitPerPixel = j.nBitPerPixel;
    old->nWidth = j.nWidth;
    old->nHeight = j.nHeight;
    old->nHeightStrip = j.nHeightStrip;
    old->nSampling = j.nSampling;
    old->nDRI = j.nDRI;
    old->in = j.in;
    return result;
}

void JfifFreeLegacy(JFIF_V1* pJFIF) {
    if (!pJFIF) return;
    std::free(pJFIF->in.pJFIFMem);
    std::memset(pJFIF, 0, sizeof *pJFIF);
}

}  // namespace ovrjfif
