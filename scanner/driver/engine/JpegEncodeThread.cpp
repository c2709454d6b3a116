/* The JPEG encode thread: the decoded (and converted) raster of a page is
 * encoded strip by strip with the image library's strip encoder and leaves
 * as the caller's JPEG page, with the image information's height and size
 * of the JPEG. An encoder failure fails the page: its later strips are
 * dropped, and the page's end packets still go on, so that the page end and
 * the job end find them. */
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "CImvara.h"
#include "ExportFrame.h"
#include "OvrDrvStatus.h"
#include "WorkerThread.h"
#include "dbg.h"

namespace ovrdrv {

using ovrshared::DbgPrintf;

namespace {

// One encoder serves the whole job. The constructor fills ni_ once from the scan parameters, and
// each library call gets that same record; Page changes just its ScanType and Line. Imvr_JpegCrop
// is used in three forms: with strip data, with the address of a result pointer to finish a page,
// and with neither to reset.
class Encoder {
public:
    explicit Encoder(CScannerManagerScannerItem* item)
        : item_(item), room_(item->pJPEGEncodeBuffer, 2 * item->dwJpegDecodeBufferSize) {
        SCANPARAMETER_UNION ap, io;
        item->pScanner->GetAPScanParameter(&ap);
        item->pScanner->GetNewScanParameter(&io);
        ap_ = ap.v200;
        const uint32_t mode = io.v200.ScanMode;
        ni_.InImage.ScanType = 1;
        ni_.InImage.ScanMode = mode == 0x06000002 ? 2 : 4;
        // A depth of 8 to 15 bits counts as one sample per pixel and any other depth as three, so
        // 8-bit gray gives 1 and 24-bit colour gives 3.
        ni_.InImage.SamplePerPixel = ap_.BitsPerPixel >= 8 && ap_.BitsPerPixel <= 15 ? 1 : 3;
        ni_.InImage.Pixel = ap_.PixelNum;
        ni_.InImage.XRes = ap_.XRes;
        ni_.InImage.YRes = ap_.YRes;
        ni_.InImage.BitsPerPixel = ap_.BitsPerPixel;
        ni_.InImage.BytesPerLine = ap_.BytesPerLine;
        const uint32_t apMode = ap_.ScanMode;
        // The output mode follows the caller's scan mode, while InImage.ScanMode above follows the
        // mode of the scanner's own parameters; the two can differ.
        ni_.OutImage.OutMode = apMode == 0x06000002 ? 8194 : IsJpegClass(apMode) ? 8196 : 8192;
        ni_.OutImage.Gray.Compression = ni_.OutImage.Color.Compression = 2;
        // The caller's mode alone picks the quality. Gray and Color get the same value, so it
        // holds whichever of them applies to the page.
        const uint8_t quality = apMode == 0x03000004 ? 58 : apMode == 0x04000004 ? 26 : 10;
        ni_.OutImage.Gray.JPEGQuality = ni_.OutImage.Color.JPEGQuality = quality;
        LogRecord();
    }
    void Run();

private:
    void LogRecord();
    bool Page(CExtPipe* in, CExtPipe* out, PipePacketHeader* end);
    void Reset() {
        unsigned long size = 0;
        long status = 0, height = 0;
        if (pImvara) pImvara->Imvr_JpegCrop(nullptr, nullptr, &ni_, &size, &status, 0, &height);
    }

    // A line count of 0 or 0xFFFFFFFF stands for a page of open length, whose strips are encoded
    // without a limit.
    bool PageLinesLimited() const { return ap_.LineNum != 0 && ap_.LineNum != 0xFFFFFFFFu; }

    CScannerManagerScannerItem* item_;
    SCANPARAMETER_VER200 ap_;
    // Counts the lines left after clipping to the caller's length. It restarts at the first image
    // packet of each page.
    uint32_t linesEncoded_ = 0;  // of the page
    Payload room_;
    NIDATA ni_ = {};
    // Counts sides, not sheets, in a duplex job: odd numbers are fronts and even numbers are
    // rears.
    uint32_t page_ = 1;
    // What TakeCancel gave after the previous page. While it is set, raster is read and dropped,
    // but the other packets still go through.
    bool cancelSeen_ = false;
    // Stays set for the rest of the job once finishing a page has failed, unlike the local failed
    // in Page, which covers one page.
    bool finishFailed_ = false;
};

void Encoder::LogRecord() {
    const char* line = "JpegEncodeThread: =====================================";
    DbgPrintf(1, "%s", line);
    DbgPrintf(1, "JpegEncodeThread: Ni.InImage.ScanType = %d", int(ni_.InImage.ScanType));
    DbgPrintf(1, "JpegEncodeThread: Ni.InImage.ScanMode = %d", int(ni_.InImage.ScanMode));
    DbgPrintf(1, "JpegEncodeThread: Ni.InImage.BitsPerPixel = %d", int(ni_.InImage.BitsPerPixel));
    DbgPrintf(1, "JpegEncodeThread: Ni.InImage.SamplePerPixel = %d", int(ni_.InImage.SamplePerPixel));
    DbgPrintf(1, "JpegEncodeThread: Ni.InImage.Pixel = %d", int(ni_.InImage.Pixel));
    DbgPrintf(1, "JpegEncodeThread: Ni.InImage.Line = %d", int(ni_.InImage.Line));
    DbgPrintf(1, "JpegEncodeThread: Ni.InImage.XRes = %d", int(ni_.InImage.XRes));
    DbgPrintf(1, "JpegEncodeThread: Ni.InImage.YRes = %d", int(ni_.InImage.YRes));
    DbgPrintf(1, "JpegEncodeThread: Ni.InImage.BytesPerLine = %d", int(ni_.InImage.BytesPerLine));
    DbgPrintf(1, "JpegEncodeThread: Ni.OutImage.OutMode = %d", int(ni_.OutImage.OutMode));
    DbgPrintf(1, "JpegEncodeThread: Ni.OutImage.Gray.Compression = %d", int(ni_.OutImage.Gray.Compression));
    DbgPrintf(1, "JpegEncodeThread: Ni.OutImage.Gray.JPEGQuality = %d", int(ni_.OutImage.Gray.JPEGQuality));
    DbgPrintf(1, "JpegEncodeThread: Ni.OutImage.Color.Compression = %d", int(ni_.OutImage.Color.Compression));
    DbgPrintf(1, "JpegEncodeThread: Ni.OutImage.Color.JPEGQuality = %d", int(ni_.OutImage.Color.JPEGQuality));
    DbgPrintf(1, "%s", line);
}

// Handles packets up to and including the end of scan, which is copied to *end for Run. The strips
// must come before the image information, because that packet is what closes the JPEG. False means
// that a read or a forward failed.
bool Encoder::Page(CExtPipe* in, CExtPipe* out, PipePacketHeader* end) {
    bool started = false, failed = false;
    char source[64] = "";
    for (;;) {
        PipePacketHeader h;
        if (!ReadHeader(in, &h)) return false;
        // An image packet without payload, such as one that just carries a status, is not raster
        // and goes to the forwarding at the bottom.
        if (h.dwType == kPacketImage && h.dwSize) {
            if (!started) {
                started = true;
                linesEncoded_ = 0;
                if (item_->blDuplex) ni_.InImage.ScanType = page_ % 2 ? 1 : 3;
                std::snprintf(source, sizeof source, "%s-JpegEncodeSrc%03d.raw", DebugFilePrefix(item_), int(page_));
                // The dump is appended strip by strip, so a file of the same name left from before
                // has to go first.
                if (ovrshared::gdwDebugLevel >= 3) ovrshared::DeleteDebugRawFile(source);
            }
            DbgPrintf(1, "JpegEncodeThread: Get Image Packet size=%d", int(h.dwSize));
            DbgPrintf(1, "JpegEncodeThread: Effective size=%d", int(h.dwEffectiveSize));
            DbgPrintf(1, "JpegEncodeThread: Is Last Image Packet=%d", int(h.blLastImagePacket));
            if (cancelSeen_ || finishFailed_ || failed) {
                // The payload must leave the pipe even when it is not wanted; otherwise its bytes
                // would be taken for the next header.
                in->Read(h.dwSize, nullptr);
                continue;
            }
            uint8_t* data = nullptr;
            if (!room_.Read(in, h.dwSize, &data)) return false;
            if (ovrshared::gdwDebugLevel >= 3) ovrshared::AppendDebugRawFile(source, data, h.dwSize);
            /* The scanner's page can be longer than the caller's (its JPEG
             * comes in whole 16-line rows): the lines past the caller's
             * length are not encoded, so that the JPEG is the caller's page. */
            uint32_t lines = ap_.BytesPerLine ? h.dwSize / ap_.BytesPerLine : 0;
            // With LineNum 1100 and strips of 16 lines, 68 strips make 1088 lines; the next would
            // reach 1104, so 12 of its lines are encoded. Later strips get 0 and are skipped. The
            // count cannot pass LineNum, so the subtraction does not wrap.
            if (PageLinesLimited() && linesEncoded_ + lines > ap_.LineNum) lines = ap_.LineNum - linesEncoded_;
            if (!lines) continue;
            linesEncoded_ += lines;
            ni_.InImage.Line = lines;
            DbgPrintf(1, "JpegEncodeThread: encode lines = %d", int(ni_.InImage.Line));
            unsigned long size = 0;
            long status = 0, height = 0;
            const uint32_t bytes = lines * ap_.BytesPerLine;
            // A missing library gives -1 and so takes the same path as an encoder error.
            const long r = pImvara ? pImvara->Imvr_JpegCrop(data, nullptr, &ni_, &size, &status, bytes, &height) : -1;
            if (r != 0) {
                DbgPrintf(1, "JpegEncodeThread: strip encoder error %ld, status %ld", r, status);
                // The failure goes out at once in an empty image packet, ahead of the page's
                // remaining packets. The Reset then drops the half-built page in the library.
                PipePacketHeader f = MakePacket(kPacketImage, 1);
                f.dwStatus = int32_t(kUnknownError);
                WritePacket(out, f);
                failed = true;
                Reset();
            }
            continue;
        }
        if (h.dwType == kPacketImageInfo && h.dwSize == sizeof(ImageInfoPayload)) {
            ImageInfoPayload info;
            if (!in->Read(sizeof info, reinterpret_cast<uint8_t*>(&info))) return false;
            uint32_t jpegSize = 0;
            // A page of height 0 has nothing to finish: an empty image packet takes the place of
            // the JPEG and the reported size is 0.
            if (info.dwImageHeight == 0) {
                WritePacket(out, MakePacket(kPacketImage, 1));
            } else if (!finishFailed_ && !failed) {
                uint8_t* jpeg = nullptr;
                unsigned long size = 0;
                long status = 0, height = 0;
                // With no input and a result pointer, the library closes the page and hands back
                // the whole JPEG in memory of its own, which has to go back through
                // Imvr_JFreeMemory.
                const long r = pImvara ? pImvara->Imvr_JpegCrop(nullptr, &jpeg, &ni_, &size, &status, 0, &height) : -1;
                // A return of 0 is not enough: status -1036 or a null result also fails the page.
                // Any other status is logged as a warning and the JPEG is used.
                if (r != 0 || status == -1036 || !jpeg) {
                    DbgPrintf(1, "JpegEncodeThread: encoder error %ld, status %ld", r, status);
                    DbgPrintf(1, "JpegEncodeThread: encode result , lDesJpegHeight = %d", int(height));
                    h.dwStatus = int32_t(kUnknownError);
                    finishFailed_ = true;
                    if (jpeg && pImvara) pImvara->Imvr_JFreeMemory(jpeg);
                } else {
                    if (status) DbgPrintf(1, "JpegEncodeThread: encoder warning status %ld", status);
                    DbgPrintf(1, "JpegEncodeThread: encode result , lDesJpegHeight = %d", int(height));
                    // The height the encoder reports replaces the one that came in, since clipping
                    // may have left out lines.
                    info.dwImageHeight = uint32_t(height);
                    jpegSize = uint32_t(size);
                    // The lower bound of 1 keeps the loop moving if the scan buffer size is 0.
                    // With parts of 65536, a JPEG of 150000 bytes leaves as 65536, 65536 and
                    // 18928, the last one flagged.
                    const uint32_t part = std::max<uint32_t>(item_->dwScanBufferSize, 1);
                    for (uint32_t at = 0; at < jpegSize; at += part) {
                        PipePacketHeader p = MakePacket(kPacketImage, 1);
                        p.dwSize = p.dwEffectiveSize = std::min(part, jpegSize - at);
                        p.blLastImagePacket = at + p.dwSize >= jpegSize ? 1 : 0;
                        WritePacket(out, p, jpeg + at);
                    }
                    if (pImvara) pImvara->Imvr_JFreeMemory(jpeg);
                }
            } else if (failed) {
                h.dwStatus = int32_t(kUnknownError);
            }
            info.dwImageSize = info.dwImageHeight ? jpegSize : 0;
            // The information follows the JPEG's packets because its size and height are known
            // only after the finish. After a failure the size is 0.
            WritePacket(out, h, reinterpret_cast<const uint8_t*>(&info));
            continue;
        }
        DbgPrintf(1, "JpegEncodeThread: Forward Packet (Type=%d)", int(h.dwType));
        if (!ForwardPacket(in, out, h, room_)) return false;
        if (h.dwType == kPacketEndScan) {
            *end = h;
            return true;
        }
    }
}

// Each turn handles one side. A duplex job alternates between the front and rear pipe pairs, so a
// front is encoded completely before its rear is read.
void Encoder::Run() {
    const bool fromChain = item_->blJpegImageProcess;
    for (;;) {
        const bool rear = item_->blDuplex && page_ % 2 == 0;
        CExtPipe* in = fromChain ? (rear ? item_->pImageOutputPipeRear : item_->pImageOutputPipe)
                                 : (rear ? item_->pJPEGDecodeOutputPipeRear : item_->pJPEGDecodeOutputPipe);
        CExtPipe* out = rear ? item_->pJPEGEncodeOutputPipeRear : item_->pJPEGEncodeOutputPipe;
        PipePacketHeader end;
        if (!Page(in, out, &end)) {
            PipeFailed("JpegEncodeThread", out);
            break;
        }
        cancelSeen_ = TakeCancel(item_);
        /* Reset also at the job's end: a page cut short by a decoder error
         * still holds its slot in the image library's encoder table, which
         * later jobs would then run out of. */
        Reset();
        // In a duplex job an end mark on a front does not stop the loop, because the rear is still
        // waiting in its own pipe: an end on page 5 still leads to page 6.
        if (end.blEndJob && !(item_->blDuplex && page_ % 2 == 1)) break;
        MovePage(in, out);
        ++page_;
    }
}

}  // namespace

// Thread entry. The argument must be the job's item, with its pipes, encode buffer and scan
// parameters already set, as the constructor and Run use them straight away.
void* JpegEncodeThread(void* argument) {
    auto* item = static_cast<CScannerManagerScannerItem*>(argument);
    const ovrshared::DbgThreadScope logColumn;
    Encoder e(item);
    e.Run();
    return nullptr;
}

}  // namespace ovrdrv
