/* The JPEG decode thread: a page of the scanner's JPEG strips is collected
 * in a JFIF record; at the page's end of scan it gets its headers and is
 * decoded strip by strip into raster packets, padded with background lines
 * to the fixed length when the model asks for it. In duplex plans odd pages
 * come through the front pipes and even pages through the rear ones; a
 * stream that interleaves both sides in units (duplex mode 1) comes as one
 * page through the front pipe and is split here, each side ending at its
 * end-of-image marker. */
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>

#include "CImvara.h"
#include "ExportFrame.h"
#include "OvrDrvStatus.h"
#include "WorkerThread.h"
#include "dbg.h"

namespace ovrdrv {

using ovrshared::DbgPrintf;

namespace {

int SamplingOf(uint32_t mode) {
    switch (mode) {
    case 0x03000004: return 3;
    case 0x04000004: return 1;
    default: return 0;
    }
}

/* The background a padded page takes its colour from. */
BGPADDINGTYPE PaddingType(CScannerManagerScannerItem* item, uint16_t method, uint32_t page,
                          BGPADDINGTYPE* last) {
    if (item->blDuplex) *last = page % 2 ? kFrontADFBackground : kRearADFBackground;
    else if (method == 0) *last = kFlatbedBackground;
    else if (method == 1) *last = kFrontADFBackground;
    else if (method == 5) *last = kRearADFBackground;
    return *last;
}

/* Splits a stream of interleave units of two compressed sides, front unit
 * first. The units alternate while both sides go on; a side that ends inside
 * a unit fills the rest of the unit, which is dropped, and the other side
 * then goes on alone. */
class SideSplitter {
public:
    explicit SideSplitter(uint32_t unit) : unit_(unit ? unit : 1) {}
    void Reset() { *this = SideSplitter(unit_); }
    /* Hands each run of a side's bytes to take(side, data, size). */
    template <class Take>
    bool Split(const uint8_t* data, uint32_t n, Take take) {
        while (n) {
            const uint32_t run = std::min(n, unit_ - at_);
            Side& s = sides_[turn_];
            uint32_t used = run;
            if (!s.ended) {
                for (uint32_t i = 0; i < run; ++i) {
                    const bool end = s.last == 0xFF && data[i] == 0xD9;
                    s.last = data[i];
                    if (end) {
                        s.ended = true;
                        used = i + 1;
                        break;
                    }
                }
                if (!take(turn_, data, used)) return false;
            }
            at_ += run;
            data += run;
            n -= run;
            if (at_ == unit_) {
                at_ = 0;
                if (!sides_[turn_ ^ 1].ended) turn_ ^= 1;
            }
        }
        return true;
    }

private:
    struct Side {
        uint8_t last = 0;
        bool ended = false;
    };
    uint32_t unit_;
    uint32_t at_ = 0;
    int turn_ = 0;
    Side sides_[2];
};

class Decoder {
public:
    explicit Decoder(CScannerManagerScannerItem* item)
        : item_(item), room_(item->pJPEGDecodeBuffer, item->dwJpegDecodeBufferSize),
          interleaved_(item->blDeMuxDuplex != 0), splitter_(item->dwDeDuplexInterlaceSize) {
        SCANPARAMETER_UNION io;
        item->pScanner->GetNewScanParameter(&io);
        io_ = io.v200;
        item->pScanner->GetInquiryData(inquiry_);
        assemble_ = !(!item->pScanner->GetFeature(68) && (inquiry_[96] & 3) == 1);
    }
    void Run();

private:
    /* Returns false when the input failed. */
    bool Page(CExtPipe* in, CExtPipe* out, PipePacketHeader* end);
    void Decode(CExtPipe* out, uint8_t adf, bool* decodedOk);
    /* The page's end: its decoded lines, its information, the held end
     * packet and the end of scan. */
    void EndPage(CExtPipe* out, const PipePacketHeader& end, bool decode, bool hasHeld, const PipePacketHeader& held);
    /* Appends a strip's bytes to the page's record(s); 1 or a JFIF error. */
    int Append(const uint8_t* data, uint32_t n);
    /* A decoder call without data closes the page's decoding. */
    void CloseDecoder() {
        unsigned long size = 0;
        long status = 0;
        if (pImvara) pImvara->Imvr_JpegDecoder(nullptr, nullptr, &ni_, &size, &status);
        const uint8_t scanType = ni_.InImage.ScanType;
        ni_ = NIDATA();
        ni_.InImage.ScanType = scanType;
    }

    CScannerManagerScannerItem* item_;
    SCANPARAMETER_VER200 io_;
    uint8_t inquiry_[kInquirySize];
    bool assemble_;
    Payload room_;
    NIDATA ni_ = {};
    ovrshared::JFIF jfif_ = {};
    const bool interleaved_;
    SideSplitter splitter_;
    ovrshared::JFIF rear_ = {};  // the rear side of an interleaved stream
    ImageInfoPayload info_ = {};
    PipePacketHeader infoHeader_ = {};
    bool haveInfo_ = false;
    uint32_t page_ = 1;
    bool cancelSeen_ = false;
    BGPADDINGTYPE padding_ = kFrontADFBackground;
};

void Decoder::Decode(CExtPipe* out, uint8_t adf, bool* decodedOk) {
    *decodedOk = false;
    uint32_t height = info_.dwImageHeight & 0xFFFF;
    uint32_t padding = 0;
    const uint32_t wanted = io_.LineNum & 0xFFFF;
    const bool fixedLength = (io_.CtrlMode & 2) != 0;
    if (item_->pScanner->GetFeature(64) && fixedLength) {
        if (height > wanted) height = wanted;
        if (height < wanted) {
            padding = wanted - height;
            DbgPrintf(1, "JpegDecodeThread: Need do padding lines = %d", int(padding));
        }
    } else if (!fixedLength && height > wanted) {
        height = wanted;
    }
    info_.dwImageHeight = height;
    const bool assembled = assemble_ && info_.dwImageWidth && info_.dwImageHeight;
    if (assembled) DbgPrintf(1, "JpegDecodeThread: Need Add JpegHeader");
    /* A scanner's own stream also takes the header call: it patches the
     * stream's height and moves the record past its reserved room. */
    if ((jfif_.nJFIFSize > 0 || jfif_.pJFIF) && (assembled || !assemble_)) {
        const int r = ovrshared::OvrJFIFWrite(&jfif_, nullptr, 0, 1);
        if (r != 1) {
            DbgPrintf(1, "JpegDecodeThread: OvrJFIF error=%d", r);
            PipePacketHeader h = MakePacket(kPacketImage, adf);
            h.dwStatus = int32_t(AnalyzeOvrJFIFWriterErr(r) ? AnalyzeOvrJFIFWriterErr(r) : kUnknownError);
            WritePacket(out, h);
            return;
        }
        if (ovrshared::gdwDebugLevel >= 3) {
            char name[64];
            std::snprintf(name, sizeof name, "%s-JpegDecodeSrc%03d.jpg", DebugFilePrefix(item_), int(page_));
            ovrshared::AppendDebugRawFile(name, jfif_.pJFIF, uint32_t(jfif_.nJFIFSize));
        }
    }
    if (!height && !padding) {
        WritePacket(out, MakePacket(kPacketImage, 1));
        *decodedOk = true;
        return;
    }
    const uint32_t channels = io_.BitsPerPixel >= 24 ? 3 : 1;
    uint32_t bytesPerLine = info_.dwImageBytesPerLine ? info_.dwImageBytesPerLine : info_.dwImageWidth * channels;
    if (!bytesPerLine) bytesPerLine = io_.PixelNum * channels;
    const uint32_t strip = item_->dwJpegDecodeBufferSize / bytesPerLine / 16 * 16;
    const uint32_t rowBytes = pImvara ? ovrshared::JpegRowBytes(*pImvara, jfif_.pJFIF, uint32_t(jfif_.nJFIFSize)) : 0;
    const bool misfit = height && rowBytes != bytesPerLine;  // only padding decodes nothing
    if (misfit)
        DbgPrintf(1, "JpegDecodeThread: JPEG rows of %d bytes do not fit the lines of %d bytes", int(rowBytes),
                  int(bytesPerLine));
    if (!strip || misfit) {
        PipePacketHeader h = MakePacket(kPacketImage, 1);
        h.dwStatus = int32_t(kUnknownError);
        WritePacket(out, h);
        return;
    }
    DbgPrintf(1, "JpegDecodeThread: Start decode page (%d) ------->>> Jpeg Decode Lines = %d", int(page_),
              int(strip));
    const BGPADDINGTYPE type = PaddingType(item_, io_.ScanMethod, page_, &padding_);
    uint8_t* buffer = item_->pJPEGDecodeBuffer;
    uint32_t decoded = 0, written = 0, stripNumber = 0;
    const uint32_t total = height + padding;
    while (written < total) {
        uint32_t lines = 0;
        if (decoded < height) {
            const uint32_t n = std::min(strip, height - decoded);
            DbgPrintf(1, "JpegDecodeThread: ... decoding %d", int(++stripNumber));
            ni_.OutImage.Jpeg.JPEGDecodePosY = uint16_t(decoded);
            ni_.OutImage.Jpeg.JPEGDecodeLines = uint16_t(strip);
            unsigned long size = uint32_t(jfif_.nJFIFSize);
            long status = 0;
            uint8_t* target = buffer;
            const long r = pImvara->Imvr_JpegDecoder(jfif_.pJFIF, &target, &ni_, &size, &status);
            if (r < 0) {
                DbgPrintf(1, "JpegDecodeThread: decode error %ld, status %ld", r, status);
                PipePacketHeader h = MakePacket(kPacketImage, 1);
                h.dwStatus = int32_t(kUnknownError);
                WritePacket(out, h);
                CloseDecoder();
                return;
            }
            if (status) DbgPrintf(1, "JpegDecodeThread: decoder warning status %ld", status);
            decoded += n;
            lines = n;
        }
        /* Once the image is decoded, padding lines fill the strip's room. */
        if (decoded >= height) {
            const uint32_t padNow = std::min(total - written - lines, strip - lines);
            if (padNow)
                PaddingLines(buffer + size_t(lines) * bytesPerLine, padNow * bytesPerLine, type, inquiry_, io_.ScanMode);
            lines += padNow;
        }
        PipePacketHeader h = MakePacket(kPacketImage, 1);
        h.dwSize = h.dwEffectiveSize = lines * bytesPerLine;
        h.blLastImagePacket = written + lines >= total ? 1 : 0;
        WritePacket(out, h, buffer);
        written += lines;
        if (!lines) break;
    }
    DbgPrintf(1, "JpegDecodeThread: End decode <<<-------");
    CloseDecoder();
    *decodedOk = true;
}

bool Decoder::Page(CExtPipe* in, CExtPipe* out, PipePacketHeader* end) {
    bool jfifError = false, failed = false;
    PipePacketHeader held = {};
    bool hasHeld = false;
    uint32_t previous = kPacketEOP;
    bool started = false;
    int32_t message = 0;
    ovrshared::OvrJFIFFree(&jfif_);
    ovrshared::OvrJFIFFree(&rear_);
    splitter_.Reset();
    haveInfo_ = false;
    for (;;) {
        PipePacketHeader h;
        if (!ReadHeader(in, &h)) return false;
        if (h.dwType == kPacketImage && h.dwSize) {
            if (!started) {
                started = true;
                if (item_->blDuplex) ni_.InImage.ScanType = page_ % 2 ? 1 : 3;
                if (ovrshared::gdwDebugLevel >= 3) {
                    char name[64];
                    std::snprintf(name, sizeof name, "%s-JpegDecodeSrc%03d.jpg", DebugFilePrefix(item_), int(page_));
                    ovrshared::DeleteDebugRawFile(name);
                }
            }
            DbgPrintf(1, "JpegDecodeThread: Get Image Packet size=%d", int(h.dwSize));
            DbgPrintf(1, "JpegDecodeThread: Effective size=%d", int(h.dwEffectiveSize));
            DbgPrintf(1, "JpegDecodeThread: Is Last Image Packet=%d", int(h.blLastImagePacket));
            previous = kPacketImage;
            /* The strips are not forwarded: a warning one of them carries
             * (multi-feed, skew) travels with the page's end instead. */
            if (h.dwMessageStatus && !message) message = h.dwMessageStatus;
            if (jfifError || cancelSeen_) {
                in->Read(h.dwSize, nullptr);
                continue;
            }
            uint8_t* data = nullptr;
            if (!room_.Read(in, h.dwSize, &data)) return false;
            const uint32_t n = std::min(h.dwEffectiveSize, h.dwSize);
            const int r = Append(data, n);
            if (r != 1) {
                DbgPrintf(1, "JpegDecodeThread: OvrJFIF error=%d", r);
                h.dwSize = h.dwEffectiveSize = 0;
                h.dwStatus = int32_t(AnalyzeOvrJFIFWriterErr(r) ? AnalyzeOvrJFIFWriterErr(r) : kUnknownError);
                WritePacket(out, h);
                jfifError = true;
            }
            continue;
        }
        DbgPrintf(1, "JpegDecodeThread: Forward Packet (Type=%d)", int(h.dwType));
        if (h.dwType == kPacketImageInfo) {
            infoHeader_ = h;
            if (h.dwSize == sizeof info_) {
                if (!in->Read(sizeof info_, reinterpret_cast<uint8_t*>(&info_))) return false;
                haveInfo_ = true;
                if (assemble_ && !jfifError) {
                    /* Both sides of an interleaved stream share the window. */
                    for (ovrshared::JFIF* record : {&jfif_, &rear_}) {
                        record->nBitPerPixel = io_.BitsPerPixel;
                        record->nResolutionX = io_.XRes;
                        record->nResolutionY = io_.YRes;
                        record->nWidth = int32_t(std::min<uint32_t>(info_.dwImageWidth, 65535));
                        record->nHeight = int32_t(std::min<uint32_t>(info_.dwImageHeight, 65535));
                        record->nSampling = SamplingOf(io_.ScanMode);
                        record->pLumaTable = info_.bDQT_Y;
                        record->pChromaTable = info_.bDQT_C;
                    }
                }
            } else if (h.dwSize) {
                in->Read(h.dwSize, nullptr);
            }
        } else if (h.dwType == kPacketEOF || h.dwType == kPacketEOS || h.dwType == kPacketEOP) {
            held = h;
            hasHeld = true;
            if (h.dwStatus) failed = true;
        } else if (h.dwType != kPacketEndScan) {
            if (!ForwardPacket(in, out, h, room_)) return false;
            if (h.dwStatus) {
                DbgPrintf(1, "JpegDecodeThread: lStatusLong=%d", int(h.dwStatus));
                failed = true;
            }
        } else {
            const bool multifeedGoesOn = h.dwStatus == kMultipleFeed && (io_.ExtParam0 >> 4 & 3) == 1 &&
                                         haveInfo_ && previous >= 1 && previous <= 3;
            if (multifeedGoesOn) DbgPrintf(1, "JpegDecodeThread: ignore multi-feed error");
            /* A page without its image information (the end of a job that
             * waited for its next page) has nothing to decode. */
            const bool decode = ((h.dwStatus == 0 && !failed) || multifeedGoesOn) && !jfifError && haveInfo_;
            const PipePacketHeader rearHeld = held, rearEnd = h;
            if (hasHeld && !held.dwMessageStatus) held.dwMessageStatus = std::exchange(message, 0);
            if (!h.dwMessageStatus) h.dwMessageStatus = message;
            EndPage(out, h, decode, hasHeld, held);
            MovePage(in, out);
            if (interleaved_) {
                /* The rear side of the sheet, to the rear output. */
                ++page_;
                ni_.InImage.ScanType = 3;
                std::swap(jfif_, rear_);
                EndPage(item_->pJPEGDecodeOutputPipeRear, rearEnd, decode, hasHeld, rearHeld);
                item_->pJPEGDecodeOutputPipeRear->IncreasePageCount();
            }
            *end = h;
            return true;
        }
        previous = h.dwType;
    }
}

int Decoder::Append(const uint8_t* data, uint32_t n) {
    if (!interleaved_) return n ? ovrshared::OvrJFIFWrite(&jfif_, data, int(n), 0) : 1;
    int r = 1;
    splitter_.Split(data, n, [&](int side, const uint8_t* run, uint32_t size) {
        r = size ? ovrshared::OvrJFIFWrite(side ? &rear_ : &jfif_, run, int(size), 0) : 1;
        return r == 1;
    });
    return r;
}

void Decoder::EndPage(CExtPipe* out, const PipePacketHeader& end, bool decode, bool hasHeld,
                      const PipePacketHeader& held) {
    bool decodedOk = false;
    if (decode) Decode(out, end.bADFStatus, &decodedOk);
    if (decodedOk && haveInfo_) WritePacket(out, infoHeader_, reinterpret_cast<const uint8_t*>(&info_));
    ovrshared::OvrJFIFFree(&jfif_);
    if (hasHeld) WritePacket(out, held);
    WritePacket(out, end);
}

void Decoder::Run() {
    for (;;) {
        const bool rear = item_->blDuplex && !interleaved_ && page_ % 2 == 0;
        CExtPipe* in = rear ? item_->pIOPipeRear : item_->pIOPipe;
        CExtPipe* out = rear ? item_->pJPEGDecodeOutputPipeRear : item_->pJPEGDecodeOutputPipe;
        PipePacketHeader end;
        if (!Page(in, out, &end)) {
            PipeFailed("JpegDecodeThread", out);
            break;
        }
        cancelSeen_ = TakeCancel(item_);
        const bool odd = page_ % 2 == 1;
        ++page_;
        if (item_->blDuplex && !interleaved_ && odd) continue;
        if (end.blEndJob) break;
    }
    ovrshared::OvrJFIFFree(&jfif_);
    ovrshared::OvrJFIFFree(&rear_);
}

}  // namespace

void* JpegDecodeThread(void* argument) {
    auto* item = static_cast<CScannerManagerScannerItem*>(argument);
    const ovrshared::DbgThreadScope logColumn;
    Decoder d(item);
    d.Run();
    return nullptr;
}

}  // namespace ovrdrv
