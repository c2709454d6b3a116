/* The read thread of a page: it takes the page block by block from the read
 * pipes (ReadScanInternal), pads a fixed-length page to its length, keeps
 * the page's image information, wraps the scanner's JPEG strips into a JFIF
 * stream, and hands every block to the caller's call-back with a status
 * list. A continuous scan's pages all pass through one read thread; when it
 * scans both sides, each sheet's rear page follows its front page. */
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

#include "BuildGeneration.h"
#include "ByteOrder.h"
#include "OvrDrvStatus.h"
#include "OvrJFIFWriter.h"
#include "ScanEngine.h"
#include "dbg.h"

namespace ovrdrv {

using ovrshared::DbgPrintf;

namespace {

/* The form of the caller's page: a job with infrared or ultraviolet
 * planes hands the planes out as pages of their own. */
struct PageForm {
    uint32_t mode;
    uint8_t bitsPerPixel;
    uint32_t bytesPerLine;
};

PageForm FormOf(const SCANPARAMETER_VER200& ap, uint32_t page) {
    PageForm f = {ap.ScanMode, ap.BitsPerPixel, ap.BytesPerLine};
    const uint32_t cls = ModeClass(ap.ScanMode);
    uint32_t kind = 0;  // 0 visible, 1 infrared, 2 ultraviolet
    if (cls == 8 || cls == 9) kind = page % 2 == 0 ? cls - 7 : 0;
    else if (cls == 10) kind = page % 3 == 1 ? 0 : page % 3 == 2 ? 1 : 2;
    if (cls >= 8 && cls <= 10) f.mode = ap.ScanMode & 0xFFFFFF;
    if (kind) {
        f.mode = kind == 1 ? 6 : 7;
        f.bitsPerPixel = 8;
        f.bytesPerLine = ap.PixelNum;
    }
    return f;
}

uint32_t ImageTypeOf(uint32_t mode, uint8_t bits) {
    switch (mode & 0xFFFFFF) {
    case 0:
    case 3: return 1;
    case 1: return 2;
    case 5: return 4;
    case 2: return bits == 4 ? 8 : bits == 8 ? 16 : bits == 16 ? 32 : 0;
    case 4: return bits == 8 ? 64 : bits == 24 ? 128 : bits == 32 ? 256 : bits == 48 ? 512 : 0;
    case 6: return 1024;
    case 7: return 2048;
    default: return 0;
    }
}

int SamplingOf(uint32_t mode) {
    switch (mode) {
    case 0x03000004: return 3;
    case 0x04000004: return 1;
    default: return 0;
    }
}

struct Reader {
    CScannerManagerScannerItem* item;
    SCANPARAMETER_VER200 ap, io;
    PageForm form;
    bool assemble = false;
    bool fixed = false;  // the page is padded to its length
    uint64_t expected = 0, delivered = 0;
    uint32_t block = 0;
    uint32_t linesDelivered = 0;
    long lastReturn = 0;
    bool stop = false;
    int32_t keptMessage = 0;  // a JPEG page's message, for its end

    long Call(void* data, uint32_t size, long lines, long pixels) {
        DbgPrintf(1, " *** CallBack --> dwReceivedSize=%d, lReceivedLines=%ld, lReceivedPixels=%ld", int(size), lines,
                  pixels);
        const long r = item->pImageBackFunc(item->dwCallBackControlWord, item->pCallBackHandle, data, size, lines,
                                            pixels, &item->StatusList);
        DbgPrintf(1, " *** AP return --> lAPRet=%ld", r);
        return r;
    }
    void List(long status, long message, bool eop, bool eof, bool eos) {
        DbgPrintf(1, " *** CallBack --> lStatus=%d, lMessage=%ld, blEOP=%d, blEOF=%d, blEOS=%d", int(status), message,
                  int(eop), int(eof), int(eos));
        AnalyzeStatusToList(status, message, eop, eof, eos, &item->StatusList);
    }
    /* A failed page: no data, lines and pixels -1; `size` is -1 after a JFIF
     * error, 0 when the page cannot start. */
    void Failure(long status, uint32_t size = 0xFFFFFFFF) {
        List(status, 0, false, false, false);
        DbgPrintf(1, " *** CallBack --> dwReceivedSize=-1, lReceivedLines=-1, lReceivedPixels=-1");
        item->pImageBackFunc(item->dwCallBackControlWord, item->pCallBackHandle, nullptr, size, -1, -1,
                             &item->StatusList);
        stop = true;
    }
    /* The caller's answer: 1 ends the page, 2 cancels the job. */
    void Answer(long r, bool failed) {
        lastReturn = r;
        if (r == 1 || r == 2) {
            DbgPrintf(1, " AP call exit!!");
            if (r == 2) DoCancel(item);
            stop = true;
        }
        if (failed) stop = true;
    }
    bool StopRequested() {
        ovrshared::EnterOvraCriticalSection(&item->csScanningStatus);
        const bool s = item->blStopAPRead;
        ovrshared::LeaveOvraCriticalSection(&item->csScanningStatus);
        return s;
    }
    void StartPage();
    void Run();
    void DeliverJfif(long status, long message, const READSCAN_PARAM& q, bool end, long lines, long pixels);
    /* The rear page of a two-side transfer (ScanEngineState.h). */
    bool holdsRear = false;
    long endLines = 0, endPixels = 0;  // the front page's at its end
    bool Hold(uint32_t n);
    void DeliverRear();
};

/* The rear bytes that came with a front block, behind those held already;
 * false when the hold cannot take them. */
bool Reader::Hold(uint32_t n) {
    const uint64_t need = item->qwRearHoldSize + n;
    if (need > item->qwRearHoldLimit) {
        DbgPrintf(1, " *** Rear page of more than %lld bytes, longer than the longest page",
                  (long long)item->qwRearHoldLimit);
        return false;
    }
    if (need > item->qwRearHoldCapacity) {
        const uint64_t grown = std::max<uint64_t>(2 * item->qwRearHoldCapacity, item->dwAPBufferSize);
        const uint64_t capacity = std::max(need, std::min(grown, item->qwRearHoldLimit));
        uint8_t* hold = capacity <= SIZE_MAX ? new (std::nothrow) uint8_t[size_t(capacity)] : nullptr;
        if (!hold) {
            DbgPrintf(1, " *** Rear page hold of %lld bytes cannot be allocated", (long long)capacity);
            return false;
        }
        if (item->qwRearHoldSize) std::memcpy(hold, item->pRearHold, size_t(item->qwRearHoldSize));
        delete[] item->pRearHold;
        item->pRearHold = hold;
        item->qwRearHoldCapacity = capacity;
    }
    if (n) std::memcpy(item->pRearHold + item->qwRearHoldSize, item->pAPBufferRear, n);
    item->qwRearHoldSize = need;
    return true;
}

/* The held rear page, from where the caller's last read left it, in blocks
 * of the read's size; its last block ends it as its front page ended. */
void Reader::DeliverRear() {
    const bool compressed = ModeClass(form.mode) >= 1 && ModeClass(form.mode) <= 7;
    const bool deform = item->pScanner->blHWProcessMayDeform;
    const uint64_t total = item->qwRearHoldSize;
    const uint32_t part = block ? block : item->dwAPBufferSize;
    uint8_t* data = item->pRearHold ? item->pRearHold : item->pAPBufferRear;
    do {
        if (StopRequested()) {
            DbgPrintf(1, " AP call exit!!");
            stop = true;
            return;
        }
        uint64_t& at = item->qwRearHoldDelivered;
        const uint32_t n = uint32_t(std::min<uint64_t>(part, total - at));
        const bool last = at + n >= total;
        long lines = long(n / std::max<uint32_t>(form.bytesPerLine, 1)), pixels = long(ap.PixelNum);
        if (compressed || deform) {
            lines = last ? endLines : -1;
            pixels = last ? endPixels : -1;
        }
        const bool eos = item->blRearHoldEndOfSheet;
        List(0, 0, last && !eos, false, last && eos);
        if (ovrshared::gdwDebugLevel >= 3) {
            char name[64];
            std::snprintf(name, sizeof name, "%s-APRawRear%03d.raw", DebugFilePrefix(item), int(item->dwScanningPage));
            ovrshared::AppendDebugRawFile(name, data + at, n);
        }
        Answer(Call(data + at, n, lines, pixels), false);
        at += n;
    } while (item->qwRearHoldDelivered < total && !stop);
    if (item->qwRearHoldDelivered < total) return;
    ++item->dwScanningPage;
    item->qwRearHoldSize = item->qwRearHoldDelivered = 0;
    item->blRearHoldComplete = 0;
}

void Reader::StartPage() {
    CScanner* model = item->pScanner;
    form = FormOf(ap, item->dwScanningPage);
    uint8_t inquiry[kInquirySize];
    model->GetInquiryData(inquiry);
    assemble = IsJpegClass(form.mode) && !(!model->GetFeature(68) && (inquiry[96] & 3) == 1 &&
                                           item->blJpegImageProcess && item->blJpegReencode);
    if (!model->blHWProcessSet) item->dwImageScanMode = ImageTypeOf(form.mode, form.bitsPerPixel);
    if (assemble) {
        ovrshared::OvrJFIFFree(&item->APJFIF);
        item->APJFIF.nWidth = int32_t(ap.PixelNum);
        item->APJFIF.nHeight = int32_t(std::min<uint32_t>(ap.LineNum, 65535));
    }
    fixed = item->GetBufferStatus.bFillZero == 0;
    const uint64_t lines = ap.LineNum;
    expected = lines * form.bytesPerLine;
    delivered = 0;
    linesDelivered = 0;
    keptMessage = 0;
    if (item->blEOFCarry) {
        if (ap.LineNum < item->dwEOFOffsetLines) {
            DbgPrintf(1, " *** EOF Wrong remain lines, EOF offset line = %d", int(item->dwEOFOffsetLines));
            Failure(kUnknownError, 0);
            return;
        }
        expected = uint64_t(ap.LineNum - item->dwEOFOffsetLines) * form.bytesPerLine;
        if (expected == 0) {
            item->blEOFCarry = 0;
            DbgPrintf(1, " *** EOF remain lines = 0, set EOP!");
            List(0, 0, true, false, false);
            Answer(Call(nullptr, 0, 0, long(item->dwImageWidth)), false);
            stop = true;
            return;
        }
    }
    uint64_t b = item->dwAPReadSize ? item->dwAPReadSize : expected;
    block = uint32_t(std::min<uint64_t>(b ? b : item->dwAPBufferSize, item->dwAPBufferSize));
}

/* A JPEG page: strips into the JFIF record; at the page end the headers and
 * the stream handed out in blocks. */
void Reader::DeliverJfif(long status, long message, const READSCAN_PARAM& q, bool end, long lines, long pixels) {
    ovrshared::JFIF& j = item->APJFIF;
    if (!end) {
        if (status) {
            DbgPrintf(1, " *** CallBack --> Has error lStatus=%ld", status);
            List(status, message, false, false, false);
            Answer(Call(nullptr, 0, 0, 0), true);
            return;
        }
        DbgPrintf(1, " *** Write to OvrJFIF size=%d", int(q.dwEffectiveSize));
        const int r = q.dwEffectiveSize ? ovrshared::OvrJFIFWrite(&j, item->pAPBuffer, int(q.dwEffectiveSize), 0) : 1;
        DbgPrintf(1, " *** OvrJFIFRet=%d", r);
        if (r != 1) {
            DbgPrintf(1, " ****** OvrJFIFRet has error = %d", r);
            Failure(AnalyzeOvrJFIFWriterErr(r));
        }
        return;
    }
    int r = q.dwEffectiveSize ? ovrshared::OvrJFIFWrite(&j, item->pAPBuffer, int(q.dwEffectiveSize), 0) : 1;
    if (r == 1) {
        j.nBitPerPixel = io.BitsPerPixel;
        j.nWidth = int32_t(item->dwImageWidth);
        j.nHeight = int32_t(item->dwImageHeight);
        j.nResolutionX = io.XRes;
        j.nResolutionY = io.YRes;
        j.nSampling = SamplingOf(io.ScanMode);
        j.pLumaTable = item->JpegTables.bDQT_Y;
        j.pChromaTable = item->JpegTables.bDQT_C;
        r = ovrshared::OvrJFIFWrite(&j, nullptr, 0, 1);
    }
    if (r != 1) {
        DbgPrintf(1, " ****** OvrJFIFRet has error = %d", r);
        Failure(AnalyzeOvrJFIFWriterErr(r) ? AnalyzeOvrJFIFWriterErr(r) : kUnknownError);
        return;
    }
    if (ovrshared::gdwDebugLevel >= 3) {
        char name[64];
        std::snprintf(name, sizeof name, "%s-APRawFront%03d.jpg", DebugFilePrefix(item), int(item->dwScanningPage));
        ovrshared::AppendDebugRawFile(name, j.pJFIF, uint32_t(j.nJFIFSize));
    }
    if (keptMessage && !message) message = keptMessage;
    item->dwImageSize = uint32_t(j.nJFIFSize);
    const uint32_t total = uint32_t(j.nJFIFSize);
    const uint32_t part = block ? block : total;
    for (uint32_t at = 0; at < total || total == 0;) {
        const uint32_t n = std::min(part, total - at);
        const bool last = at + n >= total;
        if (last) {
            List(status, message, q.blEOP, q.blEOF, q.blEOS);
            Answer(Call(j.pJFIF + at, n, lines, pixels), status != 0);
            break;
        }
        std::memset(&item->StatusList, 0, sizeof item->StatusList);
        item->StatusList.Version = 200;
        item->StatusList.Size = sizeof item->StatusList;
        const long a = Call(j.pJFIF + at, n, -1, -1);
        at += n;
        if (a != 0 || StopRequested()) {
            Answer(a, false);
            break;
        }
    }
    ovrshared::OvrJFIFFree(&j);
}

void Reader::Run() {
    StartPage();
    const uint32_t cls = ModeClass(form.mode);
    const bool compressed = cls >= 1 && cls <= 7;
    const bool deform = item->pScanner->blHWProcessMayDeform;
    bool firstBlock = true;
    holdsRear = item->blTransferDuplexTwoSide && !item->blScanRearByDuplex && item->pAPBufferRear;
    /* A rear page whose front the caller's last read ended with comes first. */
    if (holdsRear && item->blRearHoldComplete && !stop) {
        DeliverRear();
        if (lastReturn != 0) stop = true;
    }
    while (!stop) {
        if (fixed && delivered >= expected) break;
        if (StopRequested()) {
            DbgPrintf(1, " AP call exit!!");
            break;
        }
        uint32_t size = block;
        if (fixed) size = uint32_t(std::min<uint64_t>(size, expected - delivered));
        READSCAN_PARAM q = {item->pAPBuffer, holdsRear ? item->pAPBufferRear : nullptr, size, 0, 0, 0, 0, 0, 0};
        bool ok = ReadScanInternal(item, &q);
        /* A read returns early when the next packet is not in the pipe yet
         * (a decode still running): a block of a fixed-length page is read
         * on until it is full or the page ends, never padded before it. */
        for (uint32_t got = q.dwEffectiveSize, last = got; fixed && ok && got < size && last > 0 && !q.blEOP &&
                                                            !q.blEOF && !q.blEOS && !q.lMessageLong && !StopRequested();) {
            READSCAN_PARAM more = {item->pAPBuffer + got, nullptr, size - got, 0, 0, 0, 0, 0, 0};
            ok = ReadScanInternal(item, &more);
            last = more.dwEffectiveSize;
            got += last;
            more.dwEffectiveSize = got;
            q = more;
        }
        long status = ok ? 0 : item->dwStatus;
        long message = q.lMessageLong;
        if (message && assemble) keptMessage = int32_t(message);
        bool eop = q.blEOP, eof = q.blEOF, eos = q.blEOS;
        const bool end = eop || eof || eos;
        uint32_t bytes;
        long lines, pixels;
        if (fixed) {
            bytes = size;
            if (eof && delivered + q.dwEffectiveSize < expected && !item->blContinuousScan) {
                bytes = q.dwEffectiveSize;
                lines = long(bytes / std::max<uint32_t>(form.bytesPerLine, 1));
                item->blEOFCarry = 1;
                item->dwEOFOffsetLines += uint32_t(lines);
                item->dwEOFPartLines = uint32_t(lines);
            } else {
                if (q.dwEffectiveSize < size && !status)
                    DbgPrintf(1, "vvvvvvvvvvvvvvvvvvv Padding raw data...size = %d", int(size - q.dwEffectiveSize));
                lines = long(bytes / std::max<uint32_t>(form.bytesPerLine, 1));
                eop = eof = eos = false;
            }
            pixels = long(ap.PixelNum);
            delivered += bytes;
            linesDelivered += uint32_t(lines);
            if (delivered >= expected && !status) {
                item->dwImageBytesPerLine = form.bytesPerLine;
                item->dwImageWidth = ap.PixelNum;
                item->dwImageHeight = linesDelivered;
                item->dwImageSize = uint32_t(delivered);
                item->dwImageScanMode = form.mode == 6 ? 1024 : form.mode == 7 ? 2048 : form.bitsPerPixel >= 24 ? 128 : 16;
                eop = true;
                item->blEOFCarry = 0;
                item->dwEOFOffsetLines = item->dwEOFPartLines = 0;
            }
        } else {
            bytes = q.dwEffectiveSize;
            /* A raw page ends with the lines of its window: what the scanner
             * sends past them (a sheet longer than the window, the lines the
             * device's line boundary added) is no part of the caller's page,
             * which was sized by the window. */
            if (!compressed && !deform && !item->blContinuousScan && delivered + bytes > expected) {
                const uint64_t keep = expected > delivered ? expected - delivered : 0;
                DbgPrintf(1, "vvvvvvvvvvvvvvvvvvv Drop raw data past the window...size = %d", int(bytes - keep));
                bytes = uint32_t(keep);
                /* Nothing left of the block: read on to the page's end. */
                if (!bytes && !end && !status && !message) continue;
            }
            delivered += bytes;
            if (!end && (compressed || deform)) {
                lines = pixels = -1;
            } else if (!end || !(compressed || deform)) {
                lines = long(bytes / std::max<uint32_t>(form.bytesPerLine, 1));
                pixels = long(ap.PixelNum);
            } else if (compressed) {
                const uint32_t offset = item->blEOFCarry ? item->dwEOFOffsetLines : 0;
                const uint32_t wanted = ap.LineNum > offset ? ap.LineNum - offset : 0;
                pixels = long(item->dwImageWidth);
                /* A fixed length is the page's height; a size the scanner
                 * gives is only cut to it where the build says so. */
                const bool setLength = (ap.CtrlMode & 2) && (kFixedLengthFromScanner || !deform);
                lines = long(setLength ? wanted : std::min(item->dwImageHeight, wanted));
                HWIMAGEPROCPARAMETER_UNION hw;
                item->pScanner->GetAPHWImageProcParm(&hw, item->dwScanningPage % 2 ? 0 : 1);
                if (kFixedLengthFromScanner && (ap.CtrlMode & 2) && deform &&
                    (hw.v200.Rotate == 1 || hw.v200.Rotate == 3) && !hw.v200.ImageWidthResize &&
                    !hw.v200.ImageHeightResize) {
                    pixels = long(ap.LineNum);
                    lines = long(ap.PixelNum > offset ? ap.PixelNum - offset : 0);
                }
                item->dwImageWidth = uint32_t(pixels);
                item->dwImageHeight = uint32_t(lines);
            } else {
                lines = long(item->dwImageHeight);
                pixels = long(item->dwImageWidth);
            }
        }
        /* The end of a continuous scan with nothing left for the caller. */
        if (item->blContinuousScan && item->blHeldEndOfScan && !bytes && !end && !status && !message) break;
        if (holdsRear && !status && !Hold(bytes)) {
            status = item->dwStatus = kAllocateMemoryFailed;
            eop = eof = eos = false;
        }
        if (assemble && !item->blContinuousScan) {
            DeliverJfif(status, message, q, end, lines, pixels);
            if (end || status) break;
            continue;
        }
        List(status, message, eop, eof, eos);
        if (ovrshared::gdwDebugLevel >= 3) {
            char name[64];
            std::snprintf(name, sizeof name, IsJpegClass(form.mode) ? "%s-APRawFront%03d.jpg" : "%s-APRawFront%03d.raw",
                          DebugFilePrefix(item), int(item->dwScanningPage));
            ovrshared::AppendDebugRawFile(name, item->pAPBuffer, bytes);
        }
        if (cls == 7 && firstBlock && bytes >= 12) PutBe32(item->pAPBuffer + 8, ap.LineNum);
        firstBlock = false;
        Answer(Call(item->pAPBuffer, bytes, lines, pixels), status != 0);
        if (item->blContinuousScan) {
            if (eop || eos) {
                ++item->dwScanningPage;
                firstBlock = true;
                /* The sheet's rear page follows its front, in this read
                 * unless the caller ends the read with the front. */
                if (holdsRear && !status) {
                    item->blRearHoldComplete = 1;
                    item->blRearHoldEndOfSheet = eos ? 1 : 0;
                    endLines = lines;
                    endPixels = pixels;
                    if (lastReturn == 0 && !stop) DeliverRear();
                }
            }
            if (lastReturn != 0 || item->blHeldEndOfScan) break;
            continue;
        }
        /* A page scan ends with its page. */
        if (eop || eof || eos || item->blHeldEndOfScan) break;
    }
}

}  // namespace

void* APReadThread(void* argument) {
    auto* item = static_cast<CScannerManagerScannerItem*>(argument);
    const ovrshared::DbgThreadScope logColumn;
    DbgPrintf(1, " *** AP thread start!");
    if (!item->pImageBackFunc) {
        DbgPrintf(1, " *** CallBackFunc is NULL!");
    } else {
        Reader r;
        r.item = item;
        SCANPARAMETER_UNION ap, io;
        item->pScanner->GetAPScanParameter(&ap);
        item->pScanner->GetNewScanParameter(&io);
        r.ap = ap.v200;
        r.io = io.v200;
        r.Run();
        ovrshared::OvrJFIFFree(&item->APJFIF);
    }
    DbgPrintf(1, " *** AP thread end!");
    return nullptr;
}

}  // namespace ovrdrv
