/* The infrared/ultraviolet split: the device delivers a visible page and a
 * channel page in turn (with device mode 6 or 7 only channel pages); each
 * line of a channel page holds three bytes a pixel (one dropped, infrared,
 * ultraviolet). The visible page passes on; a channel page becomes an
 * infrared page and an ultraviolet page, moved behind it in that order, so
 * that the reader takes visible, infrared and ultraviolet pages in turn and
 * only the last carries the device's end of scan. A job that asks for one
 * of the planes only (with infrared, with ultraviolet) gets that plane's
 * page alone: the reader counts two pages a sheet for it. */
#include <cstdio>
#include <cstring>

#include "WorkerThread.h"
#include "dbg.h"

namespace ovrdrv {

using ovrshared::DbgPrintf;

namespace {

/* Moves one page of packets from a channel pipe into the visible output, up
 * to and with its end-of-scan packet. */
bool MoveChannelPage(CExtPipe* from, CExtPipe* to, Payload& room) {
    for (;;) {
        PipePacketHeader h;
        if (!ReadHeader(from, &h)) return false;
        if (!ForwardPacket(from, to, h, room)) return false;
        if (h.dwType == kPacketEndScan) {
            MovePage(from, to);
            return true;
        }
    }
}

/* At debug level 3 the split's output of a page: the visible data, or the
 * two planes of a channel page, each in a raw file named by the page. */
class SplitDumps {
public:
    explicit SplitDumps(const CScannerManagerScannerItem* item) : item_(item) {}
    void StartPage(uint32_t page) {
        if (ovrshared::gdwDebugLevel < 3) return;
        const char* const kinds[3] = {"Normal", "IR", "UV"};
        for (int i = 0; i < 3; ++i) {
            std::snprintf(names_[i], sizeof names_[i], "%s-DeIRUVRaw%03d_%s.raw", DebugFilePrefix(item_), int(page),
                          kinds[i]);
            ovrshared::DeleteDebugRawFile(names_[i]);
        }
    }
    /* 0 visible, 1 infrared, 2 ultraviolet. */
    void Append(int kind, const uint8_t* data, uint32_t size) {
        if (ovrshared::gdwDebugLevel >= 3 && size) ovrshared::AppendDebugRawFile(names_[kind], data, size);
    }

private:
    const CScannerManagerScannerItem* item_;
    char names_[3][64] = {};
};

}  // namespace

void* DeIRUVThread(void* argument) {
    auto* item = static_cast<CScannerManagerScannerItem*>(argument);
    const ovrshared::DbgThreadScope logColumn;
    SCANPARAMETER_UNION io;
    item->pScanner->GetNewScanParameter(&io);
    const uint32_t pixels = io.v200.PixelNum;
    const bool channelsOnly = io.v200.ScanMode == 6 || io.v200.ScanMode == 7;
    const uint32_t cls = ModeClass(io.v200.ScanMode);
    CExtPipe* in = item->pIOPipe;
    CExtPipe* visible = item->pDeIRUVOutputPipe;
    CExtPipe* ir = cls == 9 ? nullptr : item->pDeIRUVOutputPipeIR;
    CExtPipe* uv = cls == 8 ? nullptr : item->pDeIRUVOutputPipeUV;
    /* The planes' pipes of the job, with their share of a packet. */
    auto toPlanes = [&](const PipePacketHeader& h, const uint8_t* irData, const uint8_t* uvData) {
        if (ir) WritePacket(ir, h, irData);
        if (uv) WritePacket(uv, h, uvData);
    };
    const uint32_t s = item->dwScanBufferSize;
    Payload room(item->pIOBuffer[1], 4 * s), moveRoom(nullptr, 0);
    bool channel = channelsOnly, cancelSeen = false;
    uint32_t previous = kPacketEOP, page = 0;
    SplitDumps dumps(item);
    for (;;) {
        PipePacketHeader h;
        if (!ReadHeader(in, &h)) {
            PipeFailed("DeIRUVThread", visible);
            break;
        }
        DbgPrintf(1, channel ? "DeIRUVThread: Image = IR + UV" : "DeIRUVThread: Image = Normal");
        if (h.dwType == kPacketImage && h.dwSize) {
            if (previous != kPacketImage) dumps.StartPage(++page);
            previous = kPacketImage;
            DbgPrintf(1, "DeIRUVThread: Get Image Packet size=%d", int(h.dwSize));
            DbgPrintf(1, "DeIRUVThread: Effective size=%d", int(h.dwEffectiveSize));
            DbgPrintf(1, "DeIRUVThread: Is Last Image Packet=%d", int(h.blLastImagePacket));
            uint8_t* data = nullptr;
            if (!room.Read(in, h.dwSize, &data)) {
                PipeFailed("DeIRUVThread", visible);
                break;
            }
            if (cancelSeen) {
                h.dwSize = h.dwEffectiveSize = 0;
                if (channel) toPlanes(h, nullptr, nullptr);
                else WritePacket(visible, h);
                continue;
            }
            if (!channel) {
                WritePacket(visible, h, data);
                dumps.Append(0, data, h.dwSize);
                continue;
            }
            const uint32_t lines = pixels ? h.dwSize / (3 * pixels) : 0;
            const uint32_t planeSize = lines * pixels;
            uint8_t* planeIR = planeSize <= s ? item->pDeIRUVPlane[1] : nullptr;
            uint8_t* planeUV = planeSize <= s ? item->pDeIRUVPlane[2] : nullptr;
            std::vector<uint8_t> spare;
            if (!planeIR) {
                spare.resize(2 * size_t(planeSize));
                planeIR = spare.data();
                planeUV = spare.data() + planeSize;
            }
            for (uint32_t i = 0; i < planeSize; ++i) {
                planeIR[i] = data[3 * i + 1];
                planeUV[i] = data[3 * i + 2];
            }
            PipePacketHeader p = h;
            p.dwSize = planeSize;
            p.dwEffectiveSize = h.dwEffectiveSize / 3;
            toPlanes(p, planeIR, planeUV);
            dumps.Append(1, planeIR, planeSize);
            dumps.Append(2, planeUV, planeSize);
            continue;
        }
        DbgPrintf(1, "DeIRUVThread: Forward Packet (Type=%d)", int(h.dwType));
        if (!channel) {
            if (!ForwardPacket(in, visible, h, room)) {
                PipeFailed("DeIRUVThread", visible);
                break;
            }
            if (h.dwType == kPacketEndScan) MovePage(in, visible);
        } else if (h.dwType == kPacketImageInfo && h.dwSize == sizeof(ImageInfoPayload)) {
            ImageInfoPayload info;
            in->Read(sizeof info, reinterpret_cast<uint8_t*>(&info));
            info.dwImageSize /= 3;
            info.dwImageBytesPerLine /= 3;
            info.dwImageScanMode = 1024;
            if (ir) WritePacket(ir, h, reinterpret_cast<const uint8_t*>(&info));
            info.dwImageScanMode = 2048;
            if (uv) WritePacket(uv, h, reinterpret_cast<const uint8_t*>(&info));
        } else if (h.dwType != kPacketEndScan) {
            uint8_t* data = nullptr;
            if (h.dwSize) room.Read(in, h.dwSize, &data);
            toPlanes(h, data, data);
        } else {
            /* Only the last plane's page carries the device's end of scan. */
            PipePacketHeader copy = h;
            copy.bADFStatus = 1;
            copy.blEndJob = 0;
            if (ir) WritePacket(ir, uv ? copy : h);
            if (uv) WritePacket(uv, h);
            in->DecreasePageCount();
            if (ir) ir->IncreasePageCount();
            if (uv) uv->IncreasePageCount();
            if ((ir && !MoveChannelPage(ir, visible, moveRoom)) || (uv && !MoveChannelPage(uv, visible, moveRoom))) {
                PipeFailed("DeIRUVThread", visible);
                break;
            }
        }
        if (h.dwType != kPacketImage) previous = h.dwType;
        if (h.dwType == kPacketEndScan) {
            cancelSeen = TakeCancel(item);
            if (!channelsOnly) channel = !channel;
            if (h.blEndJob) break;
        }
    }
    return nullptr;
}

}  // namespace ovrdrv
