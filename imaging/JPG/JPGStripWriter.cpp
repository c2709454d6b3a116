#include "JPGStripWriter.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <initializer_list>

#include "core/ImvaDebug.h"
#include "core/ImvaMemory.h"
#include "JPG.h"
#include "JPGCommon.h"
#include "JPGJfif.h"

namespace imva {

namespace {

constexpr const char* kSrc = "JPGJpegLib";
constexpr uint32_t kLogError = 0x80000001u;
constexpr uint32_t kLogTrace = 0x80000004u;
constexpr uint32_t kLogStrip = 0x80000009u;

/* The header is written backwards into this reserve at the buffer start. */
constexpr int32_t kReserve = 1024;
/* The first piece's header segments are looked for within this many bytes. */
constexpr size_t kFirstHeaderScan = 1020;
/* A piece's EOI is looked for among its last bytes only. */
constexpr size_t kEoiSearch = 258;
constexpr int64_t kGrowStep = 0x200000;

constexpr char kComText[] = "Imvara JFIF strip writer: strips joined by restart marks";
static_assert(sizeof kComText - 1 == 56, "the COM segment holds 56 bytes of text");

constexpr uint8_t kSOF0 = 0xC0, kDHT = 0xC4, kSOI = 0xD8, kEOI = 0xD9, kSOS = 0xDA, kDQT = 0xDB,
                  kDRI = 0xDD, kAPP0 = 0xE0, kAPP1 = 0xE1, kAPP14 = 0xEE, kCOM = 0xFE;

/* 16-bit stream field, most significant byte first. */
uint32_t ReadWord(const uint8_t* p, size_t pos) {
    uint32_t at = static_cast<uint32_t>(pos);
    return jpgGetWord(p, &at);
}

bool BeginsWithSOI(const uint8_t* p, size_t size) {
    return size > 3 && p[0] == 0xFF && p[1] == kSOI && p[2] == 0xFF;
}

struct Segment {
    size_t start;  /* position of the FF of the marker */
    uint8_t marker;
    size_t end;    /* first byte after the segment */
};

/* Walks the header segments of a piece from after its SOI up to its SOS,
 * calling visit for every segment, SOS included. Segment markers must begin
 * before limit and every segment must lie inside the piece. Returns the
 * position after the SOS segment, or 0 when the header is damaged or has no
 * SOS. */
template <class Visit>
size_t WalkHeader(const uint8_t* p, size_t size, size_t limit, Visit visit) {
    size_t pos = 2;
    while (pos < limit && pos + 1 < size) {
        if (p[pos] != 0xFF) return 0;
        const uint8_t m = p[pos + 1];
        if (m == 0xFF) {  /* fill byte */
            ++pos;
            continue;
        }
        if (m == 0x00 || m == 0x01 || (m >= 0xD0 && m <= 0xD7)) {  /* no length */
            pos += 2;
            continue;
        }
        if (m == kSOI || m == kEOI || pos + 4 > size) return 0;
        const size_t length = ReadWord(p, pos + 2);
        if (length < 2 || pos + 2 + length > size) return 0;
        const Segment seg{pos, m, pos + 2 + length};
        if (!visit(seg)) return 0;
        if (m == kSOS) return seg.end;
        pos = seg.end;
    }
    return 0;
}

/* SOF0 and DRI segments must be long enough for the fields read from them. */
bool CheckSegment(const uint8_t* p, const Segment& seg) {
    const size_t length = seg.end - seg.start - 2;
    if (seg.marker == kSOF0) return length >= 11 && length >= 8 + 3 * size_t{p[seg.start + 9]};
    if (seg.marker == kDRI) return length == 4;
    return true;
}

bool IsDroppedSegment(uint8_t m) { return m == kAPP0 || m == kAPP1 || m == kAPP14 || m == kCOM; }

/* Where a piece's kept bytes lie: its entropy-coded data begins at data
 * (after the SOS segment of a piece with SOI) and ends at end (after its EOI
 * when one lies among the last bytes). */
struct PieceLayout {
    size_t data = 0;
    size_t end = 0;
};

/* Position just after the last EOI among the piece's last bytes from `from`
 * on, else size. */
size_t CutAtEOI(const uint8_t* p, size_t size, size_t from) {
    const size_t lowest = std::max(from, size > kEoiSearch ? size - kEoiSearch : 0);
    for (size_t i = size; i >= lowest + 2; --i) {
        if (p[i - 2] == 0xFF && p[i - 1] == kEOI) return i;
    }
    return size;
}

bool EndsWithEOI(const uint8_t* p, size_t size) { return size >= 2 && p[size - 2] == 0xFF && p[size - 1] == kEOI; }

/* Byte sink for the header segments, written in stream order. */
class HeaderBytes {
public:
    void Put(uint8_t b) { bytes_[size_++] = b; }
    void Put(std::initializer_list<uint8_t> list) {
        for (uint8_t b : list) Put(b);
    }
    void Word(int32_t v) {
        Put(static_cast<uint8_t>(v >> 8));
        Put(static_cast<uint8_t>(v));
    }
    void Bytes(const uint8_t* p, size_t n) {
        std::memcpy(bytes_ + size_, p, n);
        size_ += n;
    }
    const uint8_t* data() const { return bytes_; }
    size_t size() const { return size_; }

private:
    /* The largest header (raw 24-bit pieces with DRI) takes 689 bytes. */
    uint8_t bytes_[kReserve];
    size_t size_ = 0;
};

int32_t Density(int32_t dpi) { return std::clamp(dpi, 0, 65535); }

/* APP0 (or Adobe APP14) and COM. */
void PutAppAndComment(HeaderBytes& h, const JFIF& j) {
    if (j.nEncoderColorTransform == 1) {
        h.Put({0xFF, kAPP14, 0x00, 0x0E, 'A', 'd', 'o', 'b', 'e', 0, 0, 0, 0, 0, 0, 0});
    } else {
        h.Put({0xFF, kAPP0, 0x00, 0x10, 'J', 'F', 'I', 'F', 0x00, 0x01, 0x00, 0x01});
        h.Word(Density(j.nResolutionX));
        h.Word(Density(j.nResolutionY));
        h.Put({0x00, 0x00});
    }
    h.Put({0xFF, kCOM, 0x00, 0x3A});
    h.Bytes(reinterpret_cast<const uint8_t*>(kComText), sizeof kComText - 1);
}

/* Settles the restart interval to write. With ask, the interval that makes
 * one strip one interval replaces nDRI; a failure to work it out matters only
 * when nDRI asks for it (negative). */
int32_t ResolveDRI(JFIF* j, bool ask) {
    if (ask && j->nHeightStrip > 0) {
        int32_t dri = 0;
        const int32_t msg = jpgJFIFGetDRI(j->nSampling, j->nBitPerPixel, j->nWidth, j->nHeightStrip, &dri);
        if (msg == JPGMsg_Ok) {
            j->nDRI = dri;
        } else if (j->nDRI < 0) {
            return msg;
        }
    }
    /* A negative interval left over would be written as 65535. */
    return j->nDRI < 0 ? JPGMsg_WrongArg : JPGMsg_Ok;
}

void PutDHT(HeaderBytes& h, uint8_t classId, const JPGHuffTb& table) {
    h.Put({0xFF, kDHT});
    h.Word(2 + 1 + 16 + table.nCount);
    h.Put(classId);
    h.Bytes(table.byBits, 16);
    h.Bytes(table.byValues, static_cast<size_t>(table.nCount));
}

void PutDQT(HeaderBytes& h, uint8_t id, const uint8_t* table, bool zigzagSorted) {
    h.Put({0xFF, kDQT, 0x00, 0x43, id});
    for (int i = 0; i < 64; ++i) h.Put(zigzagSorted ? table[i] : table[pZz2Org[i]]);
}

/* The whole header of raw pieces. */
int32_t BuildRawHeader(JFIF* j, HeaderBytes& h) {
    const bool color = j->nBitPerPixel == 24;
    if (j->nBitPerPixel != 8 && !color) return JPGMsg_WrongArg;
    /* The colour frame refers its chroma components to table 1. */
    if (!j->pLumaTable || (color && !j->pChromaTable)) return JPGMsg_WrongArg;
    uint8_t sampling = 0x11;
    if (color) {
        switch (j->nSampling) {
            case 0: sampling = 0x11; break;
            case 16: sampling = 0x21; break;
            case 32: sampling = 0x12; break;
            case 48: sampling = 0x22; break;
            default: return JPGMsg_WrongArg;
        }
    }
    if (j->nDRI != 0) {
        const int32_t msg = ResolveDRI(j, true);
        if (msg != JPGMsg_Ok) return msg;
    }

    h.Put({0xFF, kSOI});
    PutAppAndComment(h, *j);
    const bool sorted = j->nIsZigzagSorted != 0;
    if (color) PutDQT(h, 0x01, j->pChromaTable, sorted);
    PutDQT(h, 0x00, j->pLumaTable, sorted);
    h.Put({0xFF, kSOF0, 0x00, static_cast<uint8_t>(color ? 0x11 : 0x0B), 0x08});
    h.Word(j->nHeight);
    h.Word(j->nWidth);
    if (color) {
        h.Put({0x03, 0x01, sampling, 0x00, 0x02, 0x11, 0x01, 0x03, 0x11, 0x01});
    } else {
        h.Put({0x01, 0x01, 0x11, 0x00});
    }
    /* Raw pieces are coded with the standard (Annex K) Huffman tables. */
    JPGHuffTb dc[2], ac[2];
    JPGHuffTb* dcTables[2] = {&dc[0], &dc[1]};
    JPGHuffTb* acTables[2] = {&ac[0], &ac[1]};
    jpgInitBaselineDCTHuffmanTb(dcTables, acTables);
    PutDHT(h, 0x00, dc[0]);
    PutDHT(h, 0x10, ac[0]);
    if (color) {
        PutDHT(h, 0x01, dc[1]);
        PutDHT(h, 0x11, ac[1]);
    }
    if (j->nDRI != 0) {
        h.Put({0xFF, kDRI, 0x00, 0x04});
        h.Word(j->nDRI);
    }
    if (color) {
        h.Put({0xFF, kSOS, 0x00, 0x0C, 0x03, 0x01, 0x00, 0x02, 0x11, 0x03, 0x11, 0x00, 0x3F, 0x00});
    } else {
        h.Put({0xFF, kSOS, 0x00, 0x08, 0x01, 0x01, 0x00, 0x00, 0x3F, 0x00});
    }
    return JPGMsg_Ok;
}

/* SOI, APP0 or APP14, COM and the DRI for a file whose tables came with the
 * first piece; patches the copied SOF height and DRI value in the file. */
int32_t BuildCopiedHeader(JFIF* j, HeaderBytes& h) {
    uint8_t* file = j->pJFIF;
    const int32_t heightPos = j->in.nHeightPos;
    const int32_t driPos = j->in.nDRINumPos;
    bool driSegment = false;
    if (j->nDRI != 0 && j->in.nRSTCount >= 2) {
        const bool ask = driPos == 0 || ReadWord(file, static_cast<size_t>(driPos)) == 0 || j->nDRI < 0;
        const int32_t msg = ResolveDRI(j, ask);
        if (msg != JPGMsg_Ok) return msg;
        if (driPos == 0) {
            driSegment = true;
        } else {
            file[driPos] = static_cast<uint8_t>(j->nDRI >> 8);
            file[driPos + 1] = static_cast<uint8_t>(j->nDRI);
        }
    }
    if (heightPos > 0 && j->nHeight > 0) {
        file[heightPos] = static_cast<uint8_t>(j->nHeight >> 8);
        file[heightPos + 1] = static_cast<uint8_t>(j->nHeight);
    }
    h.Put({0xFF, kSOI});
    PutAppAndComment(h, *j);
    if (driSegment) {
        h.Put({0xFF, kDRI, 0x00, 0x04});
        h.Word(j->nDRI);
    }
    return JPGMsg_Ok;
}

/* Makes room for `need` bytes of file. */
int32_t MakeRoom(JFIF* j, int64_t need, long dataSize) {
    if (need < j->nJFIFMemSize) return JPGMsg_Ok;
    if (!j->in.pJFIFMem) {
        IMVA_LOG(kLogError, kSrc, "Error!!Wrong calling sequence.\n");
        return JPGMsg_WrongSequence;
    }
    const int64_t size = std::min<int64_t>(int64_t{j->nJFIFMemSize} + dataSize + kGrowStep, INT32_MAX);
    uint8_t* mem = size > need ? static_cast<uint8_t*>(jpgAllocateRetry(nullptr, static_cast<uint32_t>(size)))
                               : nullptr;
    if (!mem) {
        IMVA_LOG(kLogError, kSrc, "Error!!MSGOut: %d, Allocate size: %d\n", JPGMsg_NoMemory,
                 static_cast<int32_t>(size));
        return JPGMsg_NoMemory;
    }
    std::memcpy(mem, j->pJFIF, static_cast<size_t>(j->nJFIFSize));
    FreeMemoryInternal(j->in.pJFIFMem);
    j->in.pJFIFMem = mem;
    j->pJFIF = mem;
    j->nJFIFMemSize = static_cast<int32_t>(size);
    return JPGMsg_Ok;
}

/* First size of the working buffer, scaled from the first piece by the
 * image size. */
int64_t FirstBufferSize(const JFIF& j, long dataSize) {
    if (dataSize < 1) return std::max<int64_t>(dataSize + 0x600000, 0x400000);
    const int64_t rows = j.nHeight >= 32 ? (j.nHeight + 7) / 8 : 256;
    const int64_t blocks = (int64_t{j.nWidth} + 7) / 8 * rows;
    const int64_t size = dataSize * (blocks / 135000 + 1) + kGrowStep;
    return std::min<int64_t>(std::max<int64_t>(size, 0x400000), INT32_MAX);
}

void Append(JFIF* j, const uint8_t* data, size_t size, bool first) {
    uint8_t* file = j->pJFIF;
    if (!first && EndsWithEOI(file, static_cast<size_t>(j->nJFIFSize))) {
        if (j->in.nRSTCount > 0 && j->nDRI != 0) {
            file[j->nJFIFSize - 1] = static_cast<uint8_t>(0xD0 + (j->in.nRSTCount - 1) % 8);
        } else {
            j->nJFIFSize -= 2;
        }
    }
    IMVA_LOG(kLogStrip, kSrc, "Copy Jpeg data into output JFIF buffer...\n");
    std::memcpy(file + j->nJFIFSize, data, size);
    j->nJFIFSize += static_cast<int32_t>(size);
    if (!EndsWithEOI(data, size)) {
        file[j->nJFIFSize++] = 0xFF;
        file[j->nJFIFSize++] = kEOI;
    }
    if (j->nDRI != 0) ++j->in.nRSTCount;
}

/* Takes the first piece's header segments into the file: frame and restart
 * fields are remembered, APPn and COM segments dropped. Returns where the rest
 * of the piece (its SOS on) begins. The header was checked by WalkHeader. */
size_t TakeFirstHeader(JFIF* j, const uint8_t* p, size_t size) {
    size_t done = 2;  /* SOI: the file gets a fresh one */
    WalkHeader(p, size, kFirstHeaderScan, [&](const Segment& seg) {
        const int32_t filePos = j->nJFIFSize + static_cast<int32_t>(seg.start - done);
        if (seg.marker == kSOF0) {
            const uint8_t* f = p + seg.start;
            j->nBitPerPixel = f[9] * f[4];
            if (j->nBitPerPixel == 8) {
                j->nSampling = 0;
            } else if (j->nBitPerPixel == 24) {
                switch (f[11]) {
                    case 0x11: j->nSampling = 0; break;
                    case 0x21: j->nSampling = 16; break;
                    case 0x12: j->nSampling = 32; break;
                    case 0x22: j->nSampling = 48; break;
                    default: break;
                }
            }
            j->nWidth = static_cast<int32_t>(ReadWord(f, 7));
            j->nHeightStrip = static_cast<int32_t>(ReadWord(f, 5));
            if (j->nDRI == 0) j->nHeight = j->nHeightStrip;
            j->in.nHeightPos = filePos + 5;
        } else if (seg.marker == kDRI) {
            j->in.nDRINumPos = filePos + 4;
        } else if (IsDroppedSegment(seg.marker)) {
            std::memcpy(j->pJFIF + j->nJFIFSize, p + done, seg.start - done);
            j->nJFIFSize += static_cast<int32_t>(seg.start - done);
            done = seg.end;
            if (seg.marker == kAPP14) j->nEncoderColorTransform = 1;
        }
        return true;
    });
    return done;
}

}  // namespace

int32_t jpgJFIFGetDRI(int32_t nSampling, int32_t nBitPerPixel, int32_t nWidth, int32_t nHeightStrip,
                      int32_t* pnDRI) {
    IMVA_LOG(kLogTrace, kSrc, "In\n");
    int32_t msg = JPGMsg_WrongArg;
    int64_t dri = 0;
    if (nBitPerPixel == 1) {
        msg = JPGMsg_NotSupport;
    } else if ((nBitPerPixel == 8 || nBitPerPixel == 24) && nWidth > 0 && nHeightStrip > 0 &&
               nHeightStrip % 16 == 0 && pnDRI) {
        const int64_t w8 = (int64_t{nWidth} + 7) / 8, w16 = (int64_t{nWidth} + 15) / 16;
        const int64_t h8 = (int64_t{nHeightStrip} + 7) / 8, h16 = (int64_t{nHeightStrip} + 15) / 16;
        msg = JPGMsg_Ok;
        if (nBitPerPixel == 8 || nSampling == 0) {
            dri = w8 * h8;
        } else if (nSampling == 32) {
            dri = w8 * h16;
        } else if (nSampling == 48) {
            dri = w16 * h16;
        } else if (nSampling == 16) {
            dri = w16 * h8;
        } else {
            msg = JPGMsg_WrongArg;
        }
        if (msg == JPGMsg_Ok && dri > 65535) msg = JPGMsg_WrongArg;
    }
    if (msg != JPGMsg_Ok) IMVA_LOG(kLogError, kSrc, "Error!!Wrong parameters.\n");
    if (pnDRI) *pnDRI = static_cast<int32_t>(std::min<int64_t>(dri, INT32_MAX));
    IMVA_LOG(kLogTrace, kSrc, "Out: Msg=%d\n", msg);
    return msg;
}

int32_t jpgJFIFWrite(JFIF* pJFIF, const uint8_t* pECSData, long nECSDataSize, long nDoWriteHeader) {
    IMVA_LOG(kLogTrace, kSrc, "In\n");
    jpgSelectStreamReaders();
    JFIF* j = pJFIF;
    int32_t msg = JPGMsg_Ok;
    auto out = [&](int32_t result) {
        IMVA_LOG(kLogTrace, kSrc, "Out: Msg=%d\n", result);
        return result;
    };
    if (!j || nDoWriteHeader < 0 || j->nWidth < 1 || j->nWidth > 65535 || j->nHeight < 0 || j->nHeight > 65535 ||
        j->nDRI < -1 || j->nDRI > 65535 || nECSDataSize < 0 || nECSDataSize > INT32_MAX ||
        (nECSDataSize > 0 && !pECSData) || j->nJFIFSize < 0 ||
        (j->pJFIF && j->nJFIFSize > j->nJFIFMemSize)) {
        IMVA_LOG(kLogError, kSrc, "Error!!Wrong parameters.\n");
        return out(JPGMsg_WrongArg);
    }
    /* Once the header is written the file begins with SOI instead of the
     * zeroed reserve; nothing can be added any more. */
    if (j->pJFIF && j->nJFIFSize > 0 && j->pJFIF[0] == 0xFF) {
        IMVA_LOG(kLogError, kSrc, "Error!!Wrong calling sequence.\n");
        return out(JPGMsg_WrongSequence);
    }

    /* Where the piece's kept bytes lie, checked before anything changes. */
    const size_t size = static_cast<size_t>(nECSDataSize);
    const bool first = j->nJFIFSize == 0;
    const bool withSOI = size > 0 && BeginsWithSOI(pECSData, size);
    PieceLayout piece{0, size};
    if (withSOI) {
        const size_t sosEnd = WalkHeader(pECSData, size, first ? kFirstHeaderScan : size,
                                         [&](const Segment& seg) { return CheckSegment(pECSData, seg); });
        piece.end = sosEnd ? CutAtEOI(pECSData, size, sosEnd) : 0;
        if (!sosEnd || piece.end == sosEnd || (piece.end == sosEnd + 2 && EndsWithEOI(pECSData, piece.end))) {
            IMVA_LOG(kLogError, kSrc, "Error!!Wrong parameters. No entropy-coded data.\n");
            return out(JPGMsg_WrongArg);
        }
        piece.data = sosEnd;
    }

    if (!j->in.pJFIFMem && !j->pJFIF) {
        const int64_t memSize = FirstBufferSize(*j, nECSDataSize);
        uint8_t* mem = static_cast<uint8_t*>(jpgAllocateRetry(nullptr, static_cast<uint32_t>(memSize)));
        if (!mem) {
            IMVA_LOG(kLogError, kSrc, "Error!!MSGOut: %d, Allocate size: %d\n", JPGMsg_NoMemory,
                     static_cast<int32_t>(memSize));
            return out(JPGMsg_NoMemory);
        }
        j->in.pJFIFMem = mem;
        j->pJFIF = mem;
        j->nJFIFMemSize = static_cast<int32_t>(memSize);
        j->nJFIFSize = 0;
    }

    if (size > 0) {
        /* The header reserve of a first piece (which keeps its tables), the
         * piece and an EOI behind it. */
        const int64_t kept = static_cast<int64_t>(piece.end - (first ? 0 : piece.data));
        const int64_t need = (first ? kReserve : j->nJFIFSize) + kept + 2;
        msg = MakeRoom(j, need, nECSDataSize);
        if (msg != JPGMsg_Ok) return out(msg);

        const uint8_t* data = pECSData + piece.data;
        if (first) {
            j->nJFIFSize = kReserve;
            std::memset(j->pJFIF, 0, kReserve);
            if (withSOI) {
                j->in.nHasHeader = 1;
                data = pECSData + TakeFirstHeader(j, pECSData, size);
                IMVA_LOG(kLogTrace, kSrc, "Reset pJFIF->pJFIF buffer...\n");
            }
        }
        Append(j, data, static_cast<size_t>(pECSData + piece.end - data), first);
    }

    if (!nDoWriteHeader) return out(JPGMsg_Ok);
    IMVA_LOG(kLogTrace, kSrc, "Write JFIF header...\n");
    if (j->nJFIFSize < kReserve) {
        IMVA_LOG(kLogError, kSrc, "Error!!Wrong calling sequence.\n");
        return out(JPGMsg_WrongSequence);
    }
    HeaderBytes header;
    msg = j->in.nHasHeader ? BuildCopiedHeader(j, header) : BuildRawHeader(j, header);
    if (msg != JPGMsg_Ok) return out(msg);

    const int32_t start = kReserve - static_cast<int32_t>(header.size());
    std::memcpy(j->pJFIF + start, header.data(), header.size());
    j->nJFIFSize -= start;
    if (j->in.pJFIFMem) {
        j->pJFIF += start;
    } else {
        std::memmove(j->pJFIF, j->pJFIF + start, static_cast<size_t>(j->nJFIFSize));
    }
    return out(JPGMsg_Ok);
}

void jpgJFIFFree(JFIF* pJFIF) {
    if (!pJFIF) return;
    FreeMemoryInternal(pJFIF->in.pJFIFMem);
    *pJFIF = JFIF{};
}

}  // namespace imva
