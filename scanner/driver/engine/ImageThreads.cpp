/* The stage-chain thread of a job: the page data runs through the side's
 * stage chain, the other packets pass on, and each page's image information
 * is rewritten to what the chain produced. One stream per side; in duplex
 * forms whose rear has packets of its own the rear stream of a sheet
 * follows its front; with bare rear bytes (duplex mode 0 and the
 * demultiplexed forms) both sides go in step, packet by packet. */
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "CImageProcess.h"
#include "StageChains.h"
#include "WorkerThread.h"
#include "dbg.h"

namespace ovrdrv {

using ovrshared::DbgPrintf;

namespace {

uint32_t TypeOfMode(uint32_t mode, uint8_t bits, uint32_t unchanged) {
    switch (mode & 0xFFFFFF) {
    case 0:
    case 3: return 1;
    case 1: return 2;
    case 2: return bits == 4 ? 8 : bits == 8 ? 16 : bits == 16 ? 32 : unchanged;
    case 4: return bits == 8 ? 64 : bits == 24 ? 128 : bits == 32 ? 256 : bits == 48 ? 512 : unchanged;
    case 5: return 4;
    case 6: return 1024;
    case 7: return 2048;
    default: return 0;
    }
}

/* The image information of a page as the chain made it. */
struct InfoForm {
    uint32_t pixels, bytesPerLine, mode;
    uint8_t bits;
    uint32_t fixedType;  // 0: by the mode
};

void RewriteInfo(ImageInfoPayload* info, const InfoForm& f, uint64_t out) {
    info->dwImageWidth = f.pixels;
    info->dwImageHeight = f.bytesPerLine ? uint32_t(out / f.bytesPerLine) : 0;
    info->dwImageSize = uint32_t(out);
    info->dwImageBytesPerLine = f.bytesPerLine;
    info->dwImageScanMode = f.fixedType ? f.fixedType : TypeOfMode(f.mode, f.bits, info->dwImageScanMode);
}

/* At debug level 3 each stage's output of a page goes to a raw file of its
 * own, named by a pattern of the prefix, the stage index and the page
 * number: the page's old files are deleted at its first image packet, and
 * every image packet's stage results are appended. */
void DeleteStageDumps(const CScannerManagerScannerItem* item, const CImageProcess* chain, const char* pattern,
                      uint32_t page) {
    if (ovrshared::gdwDebugLevel < 3 || !chain) return;
    for (uint32_t i = 0; i < chain->Count(); ++i) {
        char name[64];
        std::snprintf(name, sizeof name, pattern, DebugFilePrefix(item), int(i), int(page));
        ovrshared::DeleteDebugRawFile(name);
    }
}

void AppendStageDumps(const CScannerManagerScannerItem* item, CImageProcess* chain, const char* pattern,
                      uint32_t page) {
    if (ovrshared::gdwDebugLevel < 3 || !chain) return;
    for (uint32_t i = 0; i < chain->Count(); ++i) {
        uint32_t n = 0;
        const uint8_t* stage = nullptr;
        char name[64];
        std::snprintf(name, sizeof name, pattern, DebugFilePrefix(item), int(i), int(page));
        if (chain->GetStageResult(i, &n, &stage) && n) ovrshared::AppendDebugRawFile(name, stage, n);
    }
}

/* One side's stream through its chain, up to and with an end-of-scan. */
class ChainStream {
public:
    ChainStream(CScannerManagerScannerItem* item, CExtPipe* in, CExtPipe* out, const char* stageFile)
        : item_(item), in_(in), out_(out), stageFile_(stageFile), room_(item->pImageBuffer[0], 8 * item->dwScanBufferSize) {}

    /* false when the input failed. */
    bool Pass(CImageProcess* chain, const InfoForm& form, bool* failed, PipePacketHeader* end);

private:
    bool ImagePacket(CImageProcess* chain, PipePacketHeader h, bool* failed);

    CScannerManagerScannerItem* item_;
    CExtPipe* in_;
    CExtPipe* out_;
    const char* stageFile_;
    Payload room_;
    uint32_t previous_ = kPacketEOP;
    uint64_t output_ = 0;
    uint32_t page_ = 0;
    bool cancelSeen_ = false;
};

bool ChainStream::ImagePacket(CImageProcess* chain, PipePacketHeader h, bool* failed) {
    const bool pageStart = previous_ != kPacketImage;
    if (pageStart) {
        ++page_;
        if (chain) chain->Reset();
        DeleteStageDumps(item_, chain, stageFile_, page_);
    }
    /* A page without a chain passes unchanged; at debug level 3 into a raw
     * file of its own. */
    char passFile[64] = "";
    if (!chain && ovrshared::gdwDebugLevel >= 3) {
        std::snprintf(passFile, sizeof passFile, "%s-IPRawNome-%03d.raw", DebugFilePrefix(item_), int(page_));
        if (pageStart) ovrshared::DeleteDebugRawFile(passFile);
    }
    DbgPrintf(1, "ImageProcessThread : Get Image Packet size=%d", int(h.dwSize));
    if (*failed || cancelSeen_) {
        in_->Read(h.dwSize, nullptr);
        h.dwSize = h.dwEffectiveSize = 0;
        return WritePacket(out_, h);
    }
    uint8_t* data = nullptr;
    if (!room_.Read(in_, h.dwSize, &data)) return false;
    if (!chain) {
        DbgPrintf(1, "ImageProcessThread : No need process, pass data.");
        if (*passFile) ovrshared::AppendDebugRawFile(passFile, data, h.dwSize);
        output_ += h.dwSize;
        return WritePacket(out_, h, data);
    }
    DbgPrintf(1, "ImageProcessThread : Process start");
    const uint8_t* result = nullptr;
    uint32_t size = 0;
    const bool ok = chain->Process(data, h.dwSize, &result, &size) != 0;
    DbgPrintf(1, "ImageProcessThread : Process end");
    if (!ok) {
        *failed = true;
        h.dwSize = h.dwEffectiveSize = 0;
        h.dwStatus = ChainStatus(*chain);
        return WritePacket(out_, h);
    }
    output_ += size;
    AppendStageDumps(item_, chain, stageFile_, page_);
    h.dwSize = h.dwEffectiveSize = size;
    return WritePacket(out_, h, size ? result : nullptr);
}

bool ChainStream::Pass(CImageProcess* chain, const InfoForm& form, bool* failed, PipePacketHeader* end) {
    for (;;) {
        PipePacketHeader h;
        if (!ReadHeader(in_, &h)) return false;
        if (h.dwType == kPacketImage && h.dwSize) {
            if (!ImagePacket(chain, h, failed)) return false;
            previous_ = kPacketImage;
            continue;
        }
        DbgPrintf(1, "ImageProcessThread: Forward Packet (Type=%d)", int(h.dwType));
        if (h.dwType == kPacketImageInfo && h.dwSize == sizeof(ImageInfoPayload)) {
            ImageInfoPayload info;
            if (!in_->Read(sizeof info, reinterpret_cast<uint8_t*>(&info))) return false;
            RewriteInfo(&info, form, output_);
            output_ = 0;
            WritePacket(out_, h, reinterpret_cast<const uint8_t*>(&info));
        } else if (!ForwardPacket(in_, out_, h, room_)) {
            return false;
        }
        if (IsPageEnd(h.dwType)) MovePage(in_, out_);
        if (h.dwType != kPacketImage) previous_ = h.dwType;
        if (h.dwType == kPacketEndScan) {
            cancelSeen_ = TakeCancel(item_);
            *end = h;
            return true;
        }
    }
}

InfoForm PageForm(const SCANPARAMETER_VER200& ap) {
    return {ap.PixelNum, ap.BytesPerLine, ap.ScanMode, ap.BitsPerPixel, 0};
}

void Simplex(CScannerManagerScannerItem* item, const SCANPARAMETER_VER200& ap) {
    ChainStream s(item, item->pImageInputPipe, item->pImageOutputPipe, "%s-IPRaw%02d-%03d.raw");
    bool failed = false;
    PipePacketHeader end;
    do {
        if (!s.Pass(item->pImageProcessObj, PageForm(ap), &failed, &end)) {
            PipeFailed("ImageProcessThread", item->pImageOutputPipe);
            return;
        }
    } while (!end.blEndJob);
}

/* Front and rear each a stream of its own: a sheet's rear follows its front. */
void SidesInTurn(CScannerManagerScannerItem* item, const SCANPARAMETER_VER200& ap, const char* frontFile,
                 const char* rearFile) {
    ChainStream front(item, item->pImageInputPipe, item->pImageOutputPipe, frontFile);
    ChainStream rear(item, item->pImageInputPipeRear, item->pImageOutputPipeRear, rearFile);
    CImageProcess* rearChain = item->pImageProcessRearObj ? item->pImageProcessRearObj : item->pImageProcessObj;
    bool failed = false;
    PipePacketHeader end;
    for (;;) {
        if (!front.Pass(item->pImageProcessObj, PageForm(ap), &failed, &end)) break;
        if (!rear.Pass(rearChain, PageForm(ap), &failed, &end)) break;
        if (end.blEndJob) return;
    }
    PipeFailed("ImageProcessThread", item->pImageOutputPipe);
}

/* Duplex with bare rear bytes: for each front packet as many rear bytes. */
void ProcessSidesInStep(CScannerManagerScannerItem* item, const SCANPARAMETER_VER200& ap) {
    CExtPipe* in = item->pImageInputPipe;
    CExtPipe* inRear = item->pImageInputPipeRear;
    CExtPipe* out = item->pImageOutputPipe;
    CExtPipe* outRear = item->pImageOutputPipeRear;
    CImageProcess* front = item->pImageProcessObj;
    CImageProcess* rear = item->pImageProcessRearObj;
    const uint32_t s = item->dwScanBufferSize;
    Payload frontRoom(item->pImageBuffer[0], 4 * s), rearRoom(item->pImageBuffer[0] + 4 * s, 4 * s);
    std::vector<uint8_t> zeros;
    bool failed = false, cancelSeen = false;
    uint32_t previous = kPacketEOP, page = 0;
    uint64_t frontOut = 0, rearOut = 0;
    const InfoForm form = PageForm(ap);
    const char* const frontFile = "%s-IPRawFront%02d-%03d.raw";
    const char* const rearFile = "%s-IPRawRear%02d-%03d.raw";
    auto process = [](CImageProcess* chain, const uint8_t* data, uint32_t size, const uint8_t** result,
                      uint32_t* n) {
        if (!chain) {
            *result = data;
            *n = size;
            return true;
        }
        return chain->Process(data, size, result, n) != 0;
    };
    for (;;) {
        PipePacketHeader h;
        if (!ReadHeader(in, &h)) break;
        if (h.dwType == kPacketImage && h.dwSize) {
            if (previous != kPacketImage) {
                ++page;
                if (front) front->Reset();
                if (rear) rear->Reset();
                DeleteStageDumps(item, front, frontFile, page);
                DeleteStageDumps(item, rear, rearFile, page);
            }
            previous = kPacketImage;
            DbgPrintf(1, "ImageProcessThread : Get Image Packet size=%d", int(h.dwSize));
            if (failed || cancelSeen) {
                in->Read(h.dwSize, nullptr);
                inRear->Read(h.dwSize, nullptr);
                h.dwSize = h.dwEffectiveSize = 0;
                WritePacket(out, h);
                continue;
            }
            uint8_t *f = nullptr, *r = nullptr;
            if (!frontRoom.Read(in, h.dwSize, &f) || !rearRoom.Read(inRear, h.dwSize, &r)) break;
            const uint8_t *fo = nullptr, *ro = nullptr;
            uint32_t fn = 0, rn = 0;
            DbgPrintf(1, "ImageProcessThread : Process start");
            const bool rearOk = process(rear, r, h.dwSize, &ro, &rn);
            if (rearOk) AppendStageDumps(item, rear, rearFile, page);
            if (rearOk && rn) outRear->Write(rn, ro);
            const bool frontOk = rearOk && process(front, f, h.dwSize, &fo, &fn);
            if (frontOk) AppendStageDumps(item, front, frontFile, page);
            DbgPrintf(1, "ImageProcessThread : Process end");
            if (!frontOk) {
                failed = true;
                h.dwSize = h.dwEffectiveSize = 0;
                h.dwStatus = ChainStatus(rearOk ? *front : *rear);
                WritePacket(out, h);
                continue;
            }
            frontOut += fn;
            rearOut += rn;
            /* The shorter side of the page is completed with zero bytes. */
            uint64_t frontPad = 0;
            if (h.blLastImagePacket && frontOut != rearOut) {
                if (frontOut < rearOut) frontPad = rearOut - frontOut;
                for (uint64_t left = rearOut < frontOut ? frontOut - rearOut : 0; left;) {
                    const uint32_t n = uint32_t(std::min<uint64_t>(left, s));
                    zeros.assign(n, 0);
                    outRear->Write(n, zeros.data());
                    left -= n;
                }
                frontOut = rearOut = std::max(frontOut, rearOut);
            }
            h.dwSize = h.dwEffectiveSize = uint32_t(fn + frontPad);
            WritePacket(out, h, nullptr);
            if (fn) out->Write(fn, fo);
            for (uint64_t left = frontPad; left;) {
                const uint32_t n = uint32_t(std::min<uint64_t>(left, s));
                zeros.assign(n, 0);
                out->Write(n, zeros.data());
                left -= n;
            }
            continue;
        }
        DbgPrintf(1, "ImageProcessThread: Forward Packet (Type=%d)", int(h.dwType));
        if (h.dwType == kPacketImageInfo && h.dwSize == sizeof(ImageInfoPayload)) {
            ImageInfoPayload info;
            if (!in->Read(sizeof info, reinterpret_cast<uint8_t*>(&info))) break;
            RewriteInfo(&info, form, frontOut);
            WritePacket(out, h, reinterpret_cast<const uint8_t*>(&info));
        } else if (!ForwardPacket(in, out, h, frontRoom)) {
            break;
        }
        if (IsPageEnd(h.dwType)) {
            MovePage(in, out);
            if (front) front->Reset();
            if (rear) rear->Reset();
            frontOut = rearOut = 0;
        }
        if (h.dwType != kPacketImage) previous = h.dwType;
        if (h.dwType == kPacketEndScan) {
            cancelSeen = TakeCancel(item);
            if (h.blEndJob) return;
        }
    }
    PipeFailed("ImageProcessThread", out);
}

void SidesInStep(CScannerManagerScannerItem* item, const SCANPARAMETER_VER200& ap) {
    ProcessSidesInStep(item, ap);
    /* The rear output has no end packet: its reader must not wait for
     * bytes that this thread no longer writes. */
    item->pImageOutputPipeRear->EndWriting();
}

/* The kind of the page after one of this kind (0 visible, 1 infrared, 2
 * ultraviolet), in the order the split thread hands the pages on: each
 * visible page followed by the planes the device mode carries; a device
 * that scans the planes alone gives infrared and ultraviolet in turn. */
uint32_t NextImageState(uint32_t state, uint32_t deviceMode) {
    if (deviceMode == 6 || deviceMode == 7) return state == 1 ? 2 : 1;
    if (ModeClass(deviceMode) == 8) return state ? 0 : 1;
    if (ModeClass(deviceMode) == 9) return state ? 0 : 2;
    return (state + 1) % 3;
}

/* Visible, infrared and ultraviolet pages in turn, each through its chain. */
void SimplexWithIRUV(CScannerManagerScannerItem* item, const SCANPARAMETER_VER200& ap, uint32_t deviceMode) {
    ChainStream s(item, item->pImageInputPipe, item->pImageOutputPipe, "%s-IPRaw%02d-%03d.raw");
    uint32_t state = ap.ScanMode == 6 ? 1 : ap.ScanMode == 7 ? 2 : 0;
    DbgPrintf(1, "ImageProcessThread : Init image state=%d", int(state));
    bool failed = false;
    PipePacketHeader end;
    do {
        InfoForm form = PageForm(ap);
        form.mode &= 0xFFFFFF;
        if (state) {
            form.bytesPerLine = ap.PixelNum;
            form.fixedType = state == 1 ? 1024 : 2048;
        }
        CImageProcess* chain = state ? item->pImageProcessIRUVObj : item->pImageProcessObj;
        if (!s.Pass(chain, form, &failed, &end)) {
            PipeFailed("ImageProcessThread", item->pImageOutputPipe);
            return;
        }
        state = NextImageState(state, deviceMode);
        DbgPrintf(1, "ImageProcessThread : Set image state=%d", int(state));
    } while (!end.blEndJob);
}

}  // namespace

void* ImageProcesingThread(void* argument) {
    auto* item = static_cast<CScannerManagerScannerItem*>(argument);
    const ovrshared::DbgThreadScope logColumn;
    SCANPARAMETER_UNION ap, io;
    item->pScanner->GetAPScanParameter(&ap);
    item->pScanner->GetNewScanParameter(&io);
    const bool rearPackets = item->blDuplexBothPageStatus || item->blDuplexMode7;
    if (item->blIRUVScan) {
        SimplexWithIRUV(item, ap.v200, io.v200.ScanMode);
    } else if (item->blDuplex && item->blJpegImageProcess) {
        if (io.v200.ScanMethod == 4) SidesInTurn(item, ap.v200, "%s-IPRaw%02d-%03d.raw", "%s-IPRaw%02d-%03d.raw");
        else Simplex(item, ap.v200);
    } else if (item->blDuplex && rearPackets) {
        SidesInTurn(item, ap.v200, "%s-IPRawFront%02d-%03d.raw", "%s-IPRawRear%02d-%03d.raw");
    } else if (item->blDuplex) {
        SidesInStep(item, ap.v200);
    } else {
        Simplex(item, ap.v200);
    }
    return nullptr;
}

}  // namespace ovrdrv
