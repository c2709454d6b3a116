/*
 * Joins the strips of a page into one JPEG stream in memory and puts the header in front once the
 * whole page is known. The first strip leaves kReserve empty bytes at the start of the buffer,
 * later strips are appended behind it, and the header call fills the end of that gap backwards, so
 * no image data has to move to make room. All state between calls is in the caller's JFIF record,
 * whose nJFIFSize counts the gap until Finish removes it; the header call therefore comes last for
 * a page, and OvrJFIFFree resets the record. The quantisation and restart interval calculators
 * keep no state, and Interval uses the latter for the header. A process-wide log callback receives
 * a trace of the public calls.
 */
#include "OvrJFIFWriter.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "JPG/JPGJfif.h"

namespace ovrshared {

namespace {

// Null means logging is off. The acquire loads pair with the release store in SetJfifLog.
std::atomic<JfifLogLine> gLog{nullptr};

/* One log line: "[file:line] function " and the message. */
void Log(int line, const char* function, const char* format, ...) __attribute__((format(printf, 3, 4)));
void Log(int line, const char* function, const char* format, ...) {
    // Loaded once into a local, so a concurrent SetJfifLog(nullptr) cannot turn the pointer null
    // between the test and the call.
    const JfifLogLine log = gLog.load(std::memory_order_acquire);
    if (!log) return;
    char text[512];
    const int n = std::snprintf(text, sizeof text, "[%s:%d] %s ", "OvrJFIFWriter.cpp", line, function);
    va_list args;
    va_start(args, format);
    // A message that does not fit in what the prefix left of the 512 bytes is cut off, still
    // null-terminated.
    std::vsnprintf(text + n, sizeof text - size_t(n), format, args);
    va_end(args);
    // The text lives on this stack frame, so the callback has to copy it if it wants to keep it.
    log(text);
}
// A macro, so that __LINE__ and __func__ are those of the place that logs.
#define JFIF_LOG(...) Log(__LINE__, __func__, __VA_ARGS__)

bool Logging() { return gLog.load(std::memory_order_acquire) != nullptr; }

/* The error line of a result and the closing line. */
int Result(int line, const char* function, int rc) {
    // Codes without a text here, success included, produce just the closing line. The code is
    // handed back unchanged so that public functions can return through this call.
    const char* text = rc == JTJMSG_WrongArg                ? "Error!! Wrong parameters."
                       : rc == JTJMSG_WrongCallingSequence ? "Error!! Wrong calling sequence."
                       : rc == JTJMSG_InvalidMCUCount      ? "Error!! Invalid MCU count number."
                       : rc == JTJMSG_MemoryException      ? "Error!! Low memory!"
                       : rc == JTJMSG_NotSupport           ? "Error!! Function not support!"
                                                           : nullptr;
    if (text) Log(line, function, "%s", text);
    Log(line, function, "Out: MSGOut: %d", rc);
    return rc;
}

void LogRecord(int line, const char* function, const char* way, const JFIF* j) {
    // OvrJFIFWrite calls this before Write has checked the record, so a null record must be
    // tolerated.
    if (!j || !Logging()) return;
    Log(line, function, "%s: pJFIF->pJFIF=%p", way, static_cast<const void*>(j->pJFIF));
    Log(line, function, "%s: pJFIF->nJFIFSize=%d", way, j->nJFIFSize);
    Log(line, function, "%s: pJFIF->nJFIFMemSize=%d", way, j->nJFIFMemSize);
    Log(line, function, "%s: pJFIF->nBitPerPixel=%d", way, j->nBitPerPixel);
    Log(line, function, "%s: pJFIF->nWidth=%d", way, j->nWidth);
    Log(line, function, "%s: pJFIF->nHeight=%d", way, j->nHeight);
    Log(line, function, "%s: pJFIF->nHeightStrip=%d", way, j->nHeightStrip);
    Log(line, function, "%s: pJFIF->nResolutionX=%d", way, j->nResolutionX);
    Log(line, function, "%s: pJFIF->nResolutionY=%d", way, j->nResolutionY);
    Log(line, function, "%s: pJFIF->nSampling=%d", way, j->nSampling);
    Log(line, function, "%s: pJFIF->nDRI=%d", way, j->nDRI);
    Log(line, function, "%s: pJFIF->nIsZigzagSorted=%d", way, j->nIsZigzagSorted);
    Log(line, function, "%s: pJFIF->pLumaTable=%p", way, static_cast<const void*>(j->pLumaTable));
    Log(line, function, "%s: pJFIF->pChromaTable=%p", way, static_cast<const void*>(j->pChromaTable));
    Log(line, function, "%s: pJFIF->nEncoderColorTransform=%d", way, j->nEncoderColorTransform);
    Log(line, function, "%s: pJFIF->in.pJFIFMem=%p", way, static_cast<const void*>(j->in.pJFIFMem));
    Log(line, function, "%s: pJFIF->in.nHasHeader=%d", way, j->in.nHasHeader);
    Log(line, function, "%s: pJFIF->in.nRSTCount=%d", way, j->in.nRSTCount);
    Log(line, function, "%s: pJFIF->in.nHeightPos=%d", way, j->in.nHeightPos);
    Log(line, function, "%s: pJFIF->in.nDRINumPos=%d", way, j->in.nDRINumPos);
}

void LogTable(int line, const char* function, const char* title, const uint8_t* table) {
    if (!Logging()) return;
    Log(line, function, "%s", title);
    for (int row = 0; row < 8; ++row) {
        // Eight entries of five characters need 40 bytes plus the terminator.
        char text[64];
        int n = 0;
        for (int k = 0; k < 8; ++k) n += std::snprintf(text + n, sizeof text - size_t(n), "%4d ", table[8 * row + k]);
        Log(line, function, "%s", text);
    }
}

// Gap in front of the image data for the header. The longest one built here, colour with two
// quantisation tables and a restart interval, takes 699 bytes: 90 for SOI, APP0 and comment, 138
// for DQT, 19 for SOF, 432 for DHT, 6 for DRI and 14 for SOS. A longer banner or a new segment
// must still fit.
constexpr int kReserve = 1024;
constexpr int kMiB = 1024 * 1024;

/* Upper limits of the luma table for a compression level, natural order. */
constexpr uint8_t pLStandQTb[64] = {
    48, 50, 54, 60, 68, 76, 84, 96,     50, 54, 60, 68, 76, 84, 96, 104,    54, 60, 68, 76, 84, 104,
    104, 104, 60, 68, 76, 84, 104, 112, 112, 112, 68, 76, 84, 104, 120, 120, 120, 120, 76, 84, 104, 120,
    120, 120, 128, 128, 84, 104, 104, 112, 120, 128, 128, 128, 96, 104, 104, 112, 120, 128, 128, 128,
};

/* The comment segment's text: 66 bytes, or 54 in the older revision. */
constexpr char kBanner[] = "Vexo strip JFIF writer: headers before the page data, Ver.1.42.0. ";
constexpr char kBannerOlder[] = "Vexo strip JFIF writer: headers before the page data. ";
constexpr int kBannerSize = 66, kBannerOlderSize = 54;
// The comment segment's length field and the copy use these constants, so a text edited without
// its size must not compile.
static_assert(sizeof kBanner - 1 == kBannerSize && sizeof kBannerOlder - 1 == kBannerOlderSize, "banner sizes");

// Big-endian, as JPEG segment fields require.
void PutWordBuffer(uint16_t value, uint8_t* p) {
    p[0] = uint8_t(value >> 8);
    p[1] = uint8_t(value);
}

/* Allocation with 99 further attempts 10 microseconds apart. */
uint8_t* Allocate(size_t size) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        if (void* p = std::malloc(size)) return static_cast<uint8_t*>(p);
        std::this_thread::sleep_for(std::chrono::microseconds(10));
    }
    return nullptr;
}

bool IsFrameHeader(uint8_t marker, bool older) {
    // C4, C8 and CC lie in the same number range but are not frame headers, hence the two separate
    // spans. The older revision recognises baseline frames alone.
    if (older) return marker == 0xC0;
    return (marker >= 0xC0 && marker <= 0xC3) || (marker >= 0xC9 && marker <= 0xCB);
}

/* The offset of the first FF D9 in the last 258 bytes (from the front), or -1. */
int FirstEoiInTail(const uint8_t* d, int n) {
    // For n = 1000 the search covers offsets 742 to 998; shorter input is searched from its
    // beginning.
    for (int i = n > 258 ? n - 258 : 0; i + 1 < n; ++i)
        if (d[i] == 0xFF && d[i + 1] == 0xD9) return i;
    return -1;
}

int LastEoiInTail(const uint8_t* d, int n) {
    // Covers the same window as FirstEoiInTail but from the end, so a later strip is cut at its
    // last EOI while the first strip is cut at the earliest one.
    for (int i = n - 2; i >= 0 && i >= n - 258; --i)
        if (d[i] == 0xFF && d[i + 1] == 0xD9) return i;
    return -1;
}

/* Room for `more` bytes beyond the stored ones. */
int Grow(JFIF* j, int more) {
    // The sum is taken in 64 bits so that a large strip cannot overflow it.
    if (int64_t(j->nJFIFSize) + more + 1 < j->nJFIFMemSize) return JTJMSG_Ok;
    // Without in.pJFIFMem the buffer belongs to the caller and cannot be replaced by a bigger one.
    if (!j->in.pJFIFMem) return JTJMSG_WrongCallingSequence;
    // The shortfall plus 1 MiB, with at least 2 MiB added per step. With 4 MiB allocated, 4000000
    // bytes stored and 500000 more to come, wanted is 1354274, so the buffer grows to 6 MiB.
    const int64_t wanted = int64_t(j->nJFIFSize) + more + 2 - j->nJFIFMemSize + kMiB;
    const int64_t capacity = j->nJFIFMemSize + (wanted > 2 * kMiB ? wanted : 2 * kMiB);
    if (capacity > INT32_MAX) return JTJMSG_MemoryException;
    // The new block is obtained before the old one is released, so a failed allocation leaves the
    // record and its data intact.
    uint8_t* p = Allocate(size_t(capacity));
    if (!p) return JTJMSG_MemoryException;
    std::memcpy(p, j->in.pJFIFMem, size_t(j->nJFIFSize));
    std::free(j->in.pJFIFMem);
    // The block moves here: pointers into the old one are dead, which is why positions such as
    // nHeightPos are kept as offsets.
    j->in.pJFIFMem = j->pJFIF = p;
    j->nJFIFMemSize = int32_t(capacity);
    return JTJMSG_Ok;
}

/* Appends data, turning a stored EOI into a restart marker (or dropping it)
 * and ending the stream with an EOI. */
int Append(JFIF* j, const uint8_t* data, int n) {
    // The two extra bytes are for the EOI that may be added below.
    const int rc = Grow(j, n + 2);
    if (rc != JTJMSG_Ok) return rc;
    // Read after Grow, which may have moved the buffer.
    uint8_t* s = j->pJFIF;
    // The size test keeps the reserve from being taken for stored data. nRSTCount is the number of
    // strips already stored: before the second strip it is 1 and the EOI becomes D0, before the
    // tenth it is 9 and the cycle is back at D0. Without a restart interval the EOI is removed and
    // the data simply continues.
    if (j->nJFIFSize >= kReserve + 2 && s[j->nJFIFSize - 2] == 0xFF && s[j->nJFIFSize - 1] == 0xD9) {
        if (j->in.nRSTCount > 0 && j->nDRI != 0) s[j->nJFIFSize - 1] = uint8_t(0xD0 + (j->in.nRSTCount - 1) % 8);
        else j->nJFIFSize -= 2;
    }
    std::memcpy(s + j->nJFIFSize, data, size_t(n));
    j->nJFIFSize += n;
    // Each append leaves the stream closed by an EOI, which the next one relies on finding; data
    // that brings its own does not get a second.
    if (n < 2 || data[n - 2] != 0xFF || data[n - 1] != 0xD9) {
        s[j->nJFIFSize++] = 0xFF;
        s[j->nJFIFSize++] = 0xD9;
    }
    // Also counts while nDRI is -1, an interval that is worked out at the header call.
    if (j->nDRI != 0) ++j->in.nRSTCount;
    return JTJMSG_Ok;
}

/* The first strip as a whole JPEG file: its header segments taken apart, the
 * rest appended. */
int AppendFirstFile(JFIF* j, const uint8_t* d, int n) {
    const bool older = j->in.nOlderRevision;
    const int eoi = FirstEoiInTail(d, n);
    if (eoi >= 0) n = eoi + 2;
    // Segments are only left out, so the input length is enough.
    uint8_t* kept = static_cast<uint8_t*>(std::malloc(size_t(n)));
    if (!kept) return JTJMSG_MemoryException;
    // Starts behind the SOI, which is not kept because CommentAndMarkers writes a new one.
    int out = 0, at = 2;
    int heightAt = -1, driAt = -1;
    bool frame = false, scan = false;
    // Stops once both frame and scan header have been seen, or after 1020 bytes. Wherever it
    // stops, the remainder is copied unparsed.
    while (at + 4 <= n && at < 2 + 1020 && !(frame && scan)) {
        if (d[at] != 0xFF) break;
        const uint8_t marker = d[at + 1];
        // A marker may be preceded by FF fill bytes; they are stepped over one at a time and not
        // kept.
        if (marker == 0x00 || marker == 0xFF) {
            ++at;
            continue;
        }
        const int length = d[at + 2] << 8 | d[at + 3];
        // A segment that claims to run past the input ends the parsing, which also keeps at from
        // exceeding n for the final copy.
        if (length < 2 || at + 2 + length > n) break;
        // These would stand beside the segments CommentAndMarkers writes itself. The older
        // revision keeps the strip's APP14.
        const bool drop = marker == 0xE0 || marker == 0xE1 || marker == 0xFE || (marker == 0xEE && !older);
        // Remembers the dropped APP14, so that CommentAndMarkers writes one in place of the JFIF
        // segment.
        if (marker == 0xEE && !older) j->nEncoderColorTransform = JTJEncoderColor_Unknown;
        // A length of 8 reaches up to the component count: two length bytes, precision, height,
        // width and the count.
        if (IsFrameHeader(marker, older) && length >= 8) {
            const uint8_t* f = d + at + 4;
            const int components = f[5];
            j->nBitPerPixel = f[0] * components;
            j->nWidth = f[3] << 8 | f[4];
            j->nHeightStrip = f[1] << 8 | f[2];
            // With an interval in use the strip is a part of the page, so the caller's page height
            // stands.
            if (j->nDRI == 0) j->nHeight = j->nHeightStrip;
            int sampling = 0;
            if (j->nBitPerPixel == 24 && length >= 11) {
                const uint8_t s = f[7];
                // The reverse of kFrameSampling in WriteHeader; other factors count as 0.
                sampling = s == 0x21 ? 1 : s == 0x12 ? 2 : s == 0x22 ? 3 : 0;
            }
            j->nSampling = sampling;
            // Offset in the kept copy, not in the input: marker, length and precision take five
            // bytes before the height. The interval of a DRI segment follows after four.
            heightAt = out + 5;
            frame = true;
        }
        if (marker == 0xDD) driAt = out + 4;
        if (marker == 0xDA) scan = true;
        if (!drop) {
            std::memcpy(kept + out, d + at, size_t(length + 2));
            out += length + 2;
        }
        at += length + 2;
    }
    std::memcpy(kept + out, d + at, size_t(n - at));
    out += n - at;
    // Taken before Append advances the size. If a 69-byte table segment comes first, the frame
    // starts at 69, heightAt is 74 and nHeightPos becomes 1024 + 74 = 1098.
    const int base = j->nJFIFSize;
    const int rc = Append(j, kept, out);
    std::free(kept);
    if (rc != JTJMSG_Ok) return rc;
    // 0 stands for not found; it cannot be a real position because the reserve lies there.
    j->in.nHeightPos = heightAt >= 0 ? base + heightAt : 0;
    j->in.nDRINumPos = driAt >= 0 ? base + driAt : 0;
    return JTJMSG_Ok;
}

/* A later whole-file strip: only its entropy-coded data; its frame height
 * may raise the page's. */
int AppendLaterFile(JFIF* j, const uint8_t* d, int n) {
    const bool older = j->in.nOlderRevision;
    int at = 2, dataStart = -1;
    while (at + 4 <= n && d[at] == 0xFF) {
        const uint8_t marker = d[at + 1];
        const int length = d[at + 2] << 8 | d[at + 3];
        if (length < 2) break;
        if (IsFrameHeader(marker, older) && at + 9 <= n) {
            const int height = d[at + 5] << 8 | d[at + 6];
            // Height of the strips stored so far plus this one: after two strips of 256 lines, a
            // last one of 100 gives 612. The count stays 0 when no restart interval is used.
            const int total = j->in.nRSTCount * j->nHeightStrip + height;
            if (total > j->nHeight) j->nHeight = total;
        }
        at += length + 2;
        if (marker == 0xDA) {
            dataStart = at;
            break;
        }
    }
    // With no scan header, or one that runs past the input, the length passed to Append is 0
    // instead of negative.
    if (dataStart < 0 || dataStart > n) dataStart = n;
    const int eoi = LastEoiInTail(d, n);
    // The EOI is left out here because Append adds its own. One found before the data is ignored.
    const int end = eoi >= dataStart ? eoi : n;
    return Append(j, d + dataStart, end - dataStart);
}

/* Writes the segment [bytes] backwards in front of *at. */
void Before(uint8_t* base, int& at, const uint8_t* bytes, int n) {
    // Callers emit segments from last to first, with at falling from kReserve; what was written
    // last stands first in the stream.
    at -= n;
    std::memcpy(base + at, bytes, size_t(n));
}

// Completes the front of the header, so it must be the last writer before Finish. In stream order
// the result is SOI, then APP14 or APP0, then the comment.
void CommentAndMarkers(JFIF* j, uint8_t* s, int& at) {
    const bool older = j->in.nOlderRevision;
    const int size = older ? kBannerOlderSize : kBannerSize;
    uint8_t com[4 + kBannerSize] = {0xFF, 0xFE};
    PutWordBuffer(uint16_t(size + 2), com + 2);
    std::memcpy(com + 4, older ? kBannerOlder : kBanner, size_t(size));
    Before(s, at, com, 4 + size);
    // Either the Adobe segment with transform 0 or the JFIF segment is written, not both, since
    // they can contradict each other about the colour space.
    if (!older && j->nEncoderColorTransform == JTJEncoderColor_Unknown) {
        const uint8_t app14[16] = {0xFF, 0xEE, 0x00, 0x0E, 'A', 'd', 'o', 'b', 'e', 0, 0, 0, 0, 0, 0, 0};
        Before(s, at, app14, sizeof app14);
    } else {
        // The 1 before the resolutions declares them as dots per inch; the last two bytes, left
        // zero, mean no thumbnail.
        uint8_t app0[18] = {0xFF, 0xE0, 0x00, 0x10, 'J', 'F', 'I', 'F', 0, 1, 0, 1};
        PutWordBuffer(uint16_t(j->nResolutionX), app0 + 12);
        PutWordBuffer(uint16_t(j->nResolutionY), app0 + 14);
        Before(s, at, app0, sizeof app0);
    }
    const uint8_t soi[2] = {0xFF, 0xD8};
    Before(s, at, soi, 2);
}

void Quantisation(JFIF* j, uint8_t* s, int& at, const uint8_t* table, uint8_t id) {
    uint8_t dqt[69] = {0xFF, 0xDB, 0x00, 0x43, id};
    // The segment needs zigzag order, so a table in natural order is rearranged through pZz2Org on
    // the way.
    for (int k = 0; k < 64; ++k) dqt[5 + k] = j->nIsZigzagSorted ? table[k] : table[imva::pZz2Org[k]];
    Before(s, at, dqt, sizeof dqt);
}

void Huffman(uint8_t* s, int& at, const imva::JpgHuffmanSpec& spec, uint8_t classId, int values) {
    // Sized for the AC tables with 162 values; the DC tables use 12. The length field counts
    // itself, the class byte, the 16 code counts and the values, so 181 or 31.
    uint8_t dht[4 + 1 + 16 + 162] = {0xFF, 0xC4};
    PutWordBuffer(uint16_t(3 + 16 + values), dht + 2);
    dht[4] = classId;
    std::memcpy(dht + 5, spec.bits, 16);
    std::memcpy(dht + 21, spec.values, size_t(values));
    Before(s, at, dht, 21 + values);
}

/* The restart interval at the header call; the code of a failure to report. */
int Interval(JFIF* j, int& failure) {
    failure = JTJMSG_Ok;
    if (j->nDRI == 0 || j->nHeightStrip <= 0) return JTJMSG_Ok;
    int dri = 0;
    const int rc = OvrJFIFGetDRI(j->nSampling, j->nBitPerPixel, j->nWidth, j->nHeightStrip, &dri);
    if (rc == JTJMSG_Ok && dri > 0) {
        j->nDRI = dri;
        return JTJMSG_Ok;
    }
    // A negative interval asked for the computation, so without a result no header can be written.
    // A positive one from the caller stays in use, and the header is completed before the failure
    // is reported.
    if (j->nDRI < 0) return rc;
    failure = rc;
    return JTJMSG_Ok;
}

void Finish(JFIF* j, int headerStart) {
    const int total = j->nJFIFSize - headerStart;
    if (j->in.pJFIFMem) {
        // Own memory: just the start pointer moves, while in.pJFIFMem keeps the address that has
        // to be freed.
        j->pJFIF = j->in.pJFIFMem + headerStart;
    } else {
        // Caller's memory: the caller expects the stream at the pointer it passed in. The ranges
        // overlap, hence memmove.
        std::memmove(j->pJFIF, j->pJFIF + headerStart, size_t(total));
    }
    j->nJFIFSize = total;
}

int WriteHeader(JFIF* j) {
    // A smaller size means that no strip has been stored behind a reserve.
    if (j->nJFIFSize < kReserve) return JTJMSG_WrongCallingSequence;
    uint8_t* s = j->pJFIF;
    int at = kReserve;
    int failure = JTJMSG_Ok;
    if (j->nBitPerPixel == 1) {
        // Append closed the data with a JPEG EOI, which does not belong to this format.
        if (j->nJFIFSize >= kReserve + 2 && s[j->nJFIFSize - 2] == 0xFF && s[j->nJFIFSize - 1] == 0xD9)
            j->nJFIFSize -= 2;
        // Bilevel pages get this 20-byte header in place of JPEG segments, with width, height and
        // 128 as big-endian 32-bit words.
        uint8_t bih[20] = {0, 0, 1, 0};
        const uint32_t values[3] = {uint32_t(j->nWidth), uint32_t(j->nHeight), 128};
        for (int k = 0; k < 3; ++k) {
            PutWordBuffer(uint16_t(values[k] >> 16), bih + 4 + 4 * k);
            PutWordBuffer(uint16_t(values[k]), bih + 6 + 4 * k);
        }
        bih[16] = 16;
        bih[17] = 0;
        bih[18] = 0;
        bih[19] = 0x40;
        Before(s, at, bih, sizeof bih);
        Finish(j, at);
        return JTJMSG_Ok;
    }
    // The first strip brought its own tables, frame and scan header, so those stay and just the
    // height and the restart interval are adjusted.
    if (j->in.nHasHeader) {
        if (j->in.nHeightPos > 0 && j->nHeight > 0) PutWordBuffer(uint16_t(j->nHeight), s + j->in.nHeightPos);
        // With fewer than two strips counted there is no restart marker between strips, so the
        // interval needs no change.
        if (j->nDRI != 0 && j->in.nRSTCount >= 2) {
            // -1 means that the first strip had no DRI segment, 0 that it had one with a zero
            // interval.
            const int stored = j->in.nDRINumPos ? (s[j->in.nDRINumPos] << 8 | s[j->in.nDRINumPos + 1]) : -1;
            /* An interval still to be computed is computed, not written as 65535. */
            if (stored != 0 && j->nDRI < 0) {
                const int rc = Interval(j, failure);
                if (rc != JTJMSG_Ok) return rc;
            }
            if (stored == 0) {
                const int rc = Interval(j, failure);
                if (rc != JTJMSG_Ok) return rc;
                PutWordBuffer(uint16_t(j->nDRI), s + j->in.nDRINumPos);
            } else if (stored > 0) {
                PutWordBuffer(uint16_t(j->nDRI), s + j->in.nDRINumPos);
            } else {
                // Written before CommentAndMarkers runs, so it ends up between the comment and the
                // first strip's segments.
                uint8_t dri[6] = {0xFF, 0xDD, 0x00, 0x04};
                PutWordBuffer(uint16_t(j->nDRI), dri + 4);
                Before(s, at, dri, sizeof dri);
            }
        }
        CommentAndMarkers(j, s, at);
        Finish(j, at);
        // The stream is complete at this point even if the code reports a failed interval
        // computation.
        return failure;
    }
    // Bare entropy-coded strips: the whole header is built from the record's fields. These checks
    // come before anything is written to the reserve.
    if (j->nBitPerPixel != 8 && j->nBitPerPixel != 24) return JTJMSG_WrongArg;
    if (!j->pLumaTable) return JTJMSG_WrongArg;
    const bool colour = j->nBitPerPixel == 24;
    // Factors of the first component by nSampling: 1x1, 2x1, 1x2 and 2x2.
    static const uint8_t kFrameSampling[4] = {0x11, 0x21, 0x12, 0x22};
    if (colour && (j->nSampling < 0 || j->nSampling > 3)) return JTJMSG_WrongArg;
    const int rc = Interval(j, failure);
    if (rc != JTJMSG_Ok) return rc;

    static const uint8_t kScanGray[10] = {0xFF, 0xDA, 0x00, 0x08, 0x01, 0x01, 0x00, 0x00, 0x3F, 0x00};
    static const uint8_t kScanColour[14] = {0xFF, 0xDA, 0x00, 0x0C, 0x03, 0x01, 0x00,
                                            0x02, 0x11, 0x03, 0x11, 0x00, 0x3F, 0x00};
    // The scan header is written first because it has to stand directly before the data. Read
    // forwards, the stream becomes SOI, APPn, comment, DQT, SOF, DHT, DRI, SOS.
    if (colour) Before(s, at, kScanColour, sizeof kScanColour);
    else Before(s, at, kScanGray, sizeof kScanGray);
    if (j->nDRI != 0) {
        uint8_t dri[6] = {0xFF, 0xDD, 0x00, 0x04};
        PutWordBuffer(uint16_t(j->nDRI), dri + 4);
        Before(s, at, dri, sizeof dri);
    }
    if (colour) {
        Huffman(s, at, imva::jpgAnnexKACChrominance, 0x11, 162);
        Huffman(s, at, imva::jpgAnnexKDCChrominance, 0x01, 12);
    }
    Huffman(s, at, imva::jpgAnnexKACLuminance, 0x10, 162);
    Huffman(s, at, imva::jpgAnnexKDCLuminance, 0x00, 12);
    // The length is 8 plus 3 per component: 17 for colour and 11 for grey, which with the two
    // marker bytes gives the 19 and 13 bytes copied.
    uint8_t sof[19] = {0xFF, 0xC0, 0x00, uint8_t(colour ? 0x11 : 0x0B), 0x08};
    PutWordBuffer(uint16_t(j->nHeight), sof + 5);
    PutWordBuffer(uint16_t(j->nWidth), sof + 7);
    if (colour) {
        const uint8_t components[10] = {3, 1, kFrameSampling[j->nSampling], 0, 2, 0x11, 1, 3, 0x11, 1};
        std::memcpy(sof + 9, components, sizeof components);
        Before(s, at, sof, 19);
    } else {
        const uint8_t component[4] = {1, 1, 0x11, 0};
        std::memcpy(sof + 9, component, sizeof component);
        Before(s, at, sof, 13);
    }
    if (colour && j->pChromaTable) Quantisation(j, s, at, j->pChromaTable, 1);
    Quantisation(j, s, at, j->pLumaTable, 0);
    CommentAndMarkers(j, s, at);
    Finish(j, at);
    return failure;
}

float Clamp(float v, float lo, float hi) { return v < lo ? lo : v > hi ? hi : v; }

void QualityTables(float fq, bool upperLimit, uint8_t* luma, uint8_t* chroma) {
    // Divides the Annex K base tables by fq, so a larger fq gives finer quantisation. The bias
    // makes the truncating division round up for whole fq: with fq = 5 a base entry of 61 becomes
    // (61 + 4) / 5 = 13, not 12.
    const int bias = fq > 1 ? int(fq) - 1 : 0;
    for (int i = 0; i < 64; ++i) {
        const int ql = int((imva::jpgAnnexKLuminanceQuant[i] + bias) / fq);
        const int qc = int((imva::jpgAnnexKChrominanceQuant[i] + bias) / fq);
        // The per-position limit applies to luma alone; chroma is bounded by 4 and 255.
        if (upperLimit) luma[i] = uint8_t(ql >= 256 ? pLStandQTb[i] : std::min<int>(pLStandQTb[i], std::max(ql, 4)));
        else luma[i] = uint8_t(ql >= 256 ? 255 : std::max(ql, 4));
        chroma[i] = uint8_t(qc >= 256 ? 255 : std::max(qc, 4));
    }
}

}  // namespace

static int QuantTbForSize(int nSize, int nChannels, int nSampling, int nDocWidth, int nDocHeight, uint8_t* pLumaTable,
                          uint8_t* pChromaTable) {
    if (!pLumaTable || !pChromaTable || (nChannels != 1 && nChannels != 3)) return JTJMSG_WrongArg;
    if (nChannels == 3 && (nSampling < 0 || nSampling > 3)) return JTJMSG_WrongArg;
    // The constant rises with chroma subsampling, in the ratio 1 to 1.6 to 3, so pages with less
    // chroma data get finer tables.
    float c = 1215000.0f;
    if (nChannels == 3 && (nSampling == 1 || nSampling == 2)) c = 1944000.125f;
    if (nChannels == 3 && nSampling == 3) c = 3645000.0f;
    // Number of 8x8 blocks, partial ones counted whole. The minimum of 40000 keeps small pages
    // from getting an ever larger divisor.
    int64_t blocks = int64_t((nDocWidth + 7) >> 3) * ((nDocHeight + 7) >> 3);
    if (blocks < 40000) blocks = 40000;
    // A grey page of 2480 x 3508 has 310 * 439 = 136090 blocks; with nSize = 6 the divisor is
    // 1215000 / 136090, about 8.93.
    const float f = Clamp(c / float(blocks) * float(nSize > 1 ? nSize : 1) / 6.0f, 1.0f, 255.0f);
    QualityTables(f, true, pLumaTable, pChromaTable);
    return JTJMSG_Ok;
}

static int QuantTbForQuality(int nQuality, int nSampling, int nChannels, uint8_t* pLumaTable, uint8_t* pChromaTable) {
    if (nQuality < 0 || nQuality > 100 || !pLumaTable || !pChromaTable) return JTJMSG_WrongArg;
    // Maps 0..100 to t = 40..100 and m = 0..60, which select a segment of a piecewise linear
    // curve. Quality 50 gives t = 70 and m = 30, so fq = (30 - 10) * 0.4 + 12 = 20.
    const int t = nQuality * 60 / 100 + 40, m = nQuality * 60 / 100;
    float fq;
    if (t < 51) fq = std::trunc(float(t) * 0.22f * 100.0f) / 100.0f + 1.0f;
    else if (t < 76) fq = std::trunc(float(m - 10) * 0.4f * 100.0f) / 100.0f + 12.0f;
    else if (t < 91) fq = std::trunc(float(m - 35) * 0.53333336f * 100.0f) / 100.0f + 22.0f;
    else fq = std::trunc(float(m - 50) * 0.7f) + 30.0f;
    // Scales the divisor by format: the 20 from quality 50 becomes 12 for grey, 5 for colour
    // without subsampling and 16 for 2x2.
    if (nChannels != 3) fq *= 0.6f;
    else fq *= nSampling == 0 ? 0.25f : nSampling == 3 ? 0.8f : 0.43f;
    QualityTables(fq, false, pLumaTable, pChromaTable);
    return JTJMSG_Ok;
}

static int QuantTbForImva(int nQuality, uint8_t* pLumaTable, uint8_t* pChromaTable) {
    if (nQuality < 0 || nQuality > 15 || !pLumaTable || !pChromaTable) return JTJMSG_WrongArg;
    // Spreads 0..15 over 21..99. Quality 7 gives t = 57 and fq = 7 * 0.045 / 25 * 32 + 1 = 1.4032.
    // At the low end fq falls below 1 and enlarges the base values.
    const int t = nQuality * 78 / 15 + 21;
    double fq;
    if (t <= 50) fq = std::pow(t * 0.025 / 50 * 64, 2);
    else if (t <= 75) fq = (t - 50) * 0.045 / 25 * 32 + 1;
    else if (t <= 90) fq = (t - 75) * 1.5 / 15 * 20 + 1.44;
    else fq = (t - 90) * 6.0 / 10 * 12 + 31.44;
    const int bias = fq > 1 ? int(fq) - 1 : 0;
    uint8_t* tables[2] = {pLumaTable, pChromaTable};
    const uint8_t* bases[2] = {imva::jpgAnnexKLuminanceQuant, imva::jpgAnnexKChrominanceQuant};
    for (int k = 0; k < 64; ++k) {
        const int position = imva::pZz2Org[k];
        for (int t2 = 0; t2 < 2; ++t2) {
            int q = int((bases[t2][k] + bias) * (1 / fq));
            // Lowers selected entries by 10 or 5 percent, rounded. With fq = 1.4032 a base entry
            // of 16 first becomes 11, then int(9.9 + 0.5) = 10.
            if (position <= 6) q = int(q * 0.9 + 0.5);
            else if (position <= 15) q = int(q * 0.95 + 0.5);
            // The lower bound is 1 here, not the 4 of QualityTables, because a zero is not allowed
            // in a quantisation table.
            tables[t2][k] = uint8_t(q < 1 ? 1 : q > 255 ? 255 : q);
        }
    }
    return JTJMSG_Ok;
}

static int StripDRI(int nSampling, int nBitPerPixel, int nWidth, int nHeightStrip, int* pnDRI) {
    // Rejected arguments leave a 0 in the output instead of an old value.
    auto fail = [pnDRI](int code) {
        if (pnDRI) *pnDRI = 0;
        return code;
    };
    if (nBitPerPixel == 1) return fail(JTJMSG_NotSupport);
    if ((nBitPerPixel != 8 && nBitPerPixel != 24) || nWidth < 1 || nHeightStrip < 1 || !pnDRI)
        return fail(JTJMSG_WrongArg);
    // Size of one MCU in pixels, doubled in each direction in which chroma is subsampled.
    int w = 8, h = 8;
    if (nBitPerPixel == 24) {
        switch (nSampling) {
        case 0: break;
        case 1: w = 16; break;
        case 2: h = 16; break;
        case 3: w = h = 16; break;
        default: return fail(JTJMSG_WrongArg);
        }
    }
    // A restart marker stands between whole MCUs, so a strip must end on an MCU row.
    if (nHeightStrip % h) return fail(JTJMSG_WrongArg);
    // MCUs in one strip: width 1700 and 128 lines with 2x2 sampling give 107 * 8 = 856.
    const int64_t n = int64_t((nWidth + w - 1) / w) * (nHeightStrip / h);
    *pnDRI = int(n);
    // The DRI field has 16 bits. On this failure the output keeps the count that was too large,
    // unlike the other failures.
    return n < 65536 ? JTJMSG_Ok : JTJMSG_InvalidMCUCount;
}

static int Write(JFIF* j, const uint8_t* data, int size, int doHeader) {
    if (!j || doHeader < 0) return JTJMSG_WrongArg;
    // Null or empty data is allowed: the call then just prepares the buffer or writes the header.
    const bool hasData = data && size > 0;
    if ((!j->pJFIF || j->nJFIFSize == 0) && !hasData && doHeader) return JTJMSG_WrongCallingSequence;
    if (j->nWidth < 0 || j->nWidth > 65535 || j->nHeight < 0 || j->nHeight > 65535) return JTJMSG_WrongArg;
    // -1 asks for the interval to be computed at the header call.
    if (j->nDRI < -1 || j->nDRI > 65535) return JTJMSG_InvalidMCUCount;
    // A caller that sets pJFIF supplies its own buffer, and nJFIFMemSize must state its size.
    if (!j->in.pJFIFMem && !j->pJFIF) {
        int64_t capacity = 6 * kMiB;
        if (hasData) {
            // A page height below 32 is treated as unknown and estimated as 2048.
            const int h = j->nHeight >= 32 ? j->nHeight : 2048;
            const int64_t blocks = int64_t((j->nWidth + 7) >> 3) * ((h + 7) >> 3);
            // A guess that saves later moves. For 2480 x 3508 the factor is 136090 / 135000 + 1 =
            // 2, so a first strip of 500000 bytes asks for about 3 MB and gets the 4 MiB minimum.
            capacity = j->nWidth ? (blocks / 135000 + 1) * size + 2 * kMiB : 8 * int64_t(size) + 2 * kMiB;
            if (capacity < 4 * kMiB) capacity = 4 * kMiB;
        }
        if (capacity > INT32_MAX) return JTJMSG_MemoryException;
        uint8_t* p = Allocate(size_t(capacity));
        if (!p) return JTJMSG_MemoryException;
        j->in.pJFIFMem = j->pJFIF = p;
        j->nJFIFMemSize = int32_t(capacity);
        j->nJFIFSize = 0;
    }
    if (hasData) {
        // Includes the reserve, so a caller's buffer that is too small is refused before the first
        // strip changes it.
        const int rc = Grow(j, size + kReserve + 2);
        if (rc != JTJMSG_Ok) return rc;
        // Entropy-coded data follows an FF with 00 or a restart marker, so FF D8 FF at the start
        // identifies a complete JPEG file.
        const bool file = size >= 4 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF;
        int result;
        // Size 0 marks the first strip, which alone decides whether the page uses a strip's own
        // header.
        if (j->nJFIFSize == 0) {
            std::memset(j->pJFIF, 0, kReserve);
            j->nJFIFSize = kReserve;
            if (file) j->in.nHasHeader = 1;
            result = file ? AppendFirstFile(j, data, size) : Append(j, data, size);
        } else {
            result = file ? AppendLaterFile(j, data, size) : Append(j, data, size);
        }
        if (result != JTJMSG_Ok) return result;
    }
    return doHeader ? WriteHeader(j) : JTJMSG_Ok;
}

int OvrJFIFGetQuantTb(int nSize, int nChannels, int nSampling, int nDocWidth, int nDocHeight, uint8_t* pLumaTable,
                      uint8_t* pChromaTable) {
    JFIF_LOG("In");
    JFIF_LOG("In: nSize=%d, nChannels=%d, nSampling=%d, nDocWidth=%d, nDocHeight=%d, pLumaTable=%p, pChromaTable=%p",
             nSize, nChannels, nSampling, nDocWidth, nDocHeight, static_cast<void*>(pLumaTable),
             static_cast<void*>(pChromaTable));
    const int rc = QuantTbForSize(nSize, nChannels, nSampling, nDocWidth, nDocHeight, pLumaTable, pChromaTable);
    // On failure either table pointer may be null, so the tables are dumped on success alone.
    if (rc == JTJMSG_Ok) {
        LogTable(__LINE__, __func__, "Out: pLumaTable: ", pLumaTable);
        LogTable(__LINE__, __func__, "Out: pChromaTable: ", pChromaTable);
    }
    return Result(__LINE__, __func__, rc);
}

int OvrJFIFGetQuantTbQuality(int nQuality, int nSampling, int nChannels, uint8_t* pLumaTable, uint8_t* pChromaTable) {
    JFIF_LOG("In");
    JFIF_LOG("In: nQuality=%d, nSampling=%d, nChannels=%d, pLumaTable=%p, pChromaTable=%p", nQuality, nSampling,
             nChannels, static_cast<void*>(pLumaTable), static_cast<void*>(pChromaTable));
    return Result(__LINE__, __func__, QuantTbForQuality(nQuality, nSampling, nChannels, pLumaTable, pChromaTable));
}

int OvrJFIFGetQuantTbImva(int nQuality, uint8_t* pLumaTable, uint8_t* pChromaTable) {
    JFIF_LOG("In");
    JFIF_LOG("In: nQuality=%d, pLumaTable=%p, pChromaTable=%p", nQuality, static_cast<void*>(pLumaTable),
             static_cast<void*>(pChromaTable));
    return Result(__LINE__, __func__, QuantTbForImva(nQuality, pLumaTable, pChromaTable));
}

int OvrJFIFGetDRI(int nSampling, int nBitPerPixel, int nWidth, int nHeightStrip, int* pnDRI) {
    JFIF_LOG("In");
    JFIF_LOG("In: nSampling=%d, nBitPerPixel=%d, nWidth=%d, nHeightStrip=%d, pnDRI=%p", nSampling, nBitPerPixel, nWidth,
             nHeightStrip, static_cast<void*>(pnDRI));
    const int rc = StripDRI(nSampling, nBitPerPixel, nWidth, nHeightStrip, pnDRI);
    // StripDRI sets the output on failure too, so it can be logged whatever the code.
    if (pnDRI) JFIF_LOG("Out: pnDRI[0]=%d", pnDRI[0]);
    return Result(__LINE__, __func__, rc);
}

int OvrJFIFWrite(JFIF* j, const uint8_t* data, int size, int doHeader) {
    JFIF_LOG("In");
    JFIF_LOG("In: pJFIF=%p, pECSData=%p, nECSDataSize=%d, nDoWriteHeader=%d", static_cast<void*>(j),
             static_cast<const void*>(data), size, doHeader);
    LogRecord(__LINE__, __func__, "In", j);
    const int rc = Write(j, data, size, doHeader);
    // Shows the record again after the call, when buffer, size and header positions may have
    // changed.
    LogRecord(__LINE__, __func__, "Out", j);
    return Result(__LINE__, __func__, rc);
}

// Null switches logging off. A call already inside Log may still use the previous callback after
// this returns.
void SetJfifLog(JfifLogLine log) { gLog.store(log, std::memory_order_release); }

void OvrJFIFFree(JFIF* j) {
    JFIF_LOG("In");
    JFIF_LOG("In: pJFIF=%p", static_cast<void*>(j));
    if (!j) return;
    // Frees the block's own start address, since pJFIF may point past the reserve after Finish or
    // into a caller's buffer, which stays with the caller.
    std::free(j->in.pJFIFMem);
    // Makes a second call harmless and the record ready for a new page, but also clears the
    // caller's settings, such as dimensions and table pointers.
    std::memset(j, 0, sizeof *j);
}

}  // namespace ovrshared
