/* The duplex demultiplexer: the device interleaves the two sides of a sheet
 * in chunks of the interlace size (front chunk, rear chunk, ...); the thread
 * hands the front chunks with the packet headers on and the rear chunks as
 * bare bytes to the rear pipe. In modes 2 and 3 a page's last packet may end
 * in a partial chunk; mode 3 then shifts the rear's last chunk by the part
 * that is missing. */
#include <algorithm>

#include "WorkerThread.h"
#include "dbg.h"

namespace ovrdrv {

using ovrshared::DbgPrintf;

void* DeDuplexThread(void* argument) {
    auto* item = static_cast<CScannerManagerScannerItem*>(argument);
    const ovrshared::DbgThreadScope logColumn;
    CExtPipe* in = item->pIOPipe;
    CExtPipe* front = item->pDeDuplexOutputPipe;
    CExtPipe* rear = item->pDeDuplexOutputPipeRear;
    const uint32_t c = item->dwDeDuplexInterlaceSize ? item->dwDeDuplexInterlaceSize : 1;
    const uint32_t mode = item->DuplexModeThisJob;
    const bool unlimited = item->blUnlimitScanLength;
    Payload room(item->pIOBuffer[1], 4 * item->dwScanBufferSize);
    bool cancelSeen = false, rearStopped = false;
    for (;;) {
        PipePacketHeader h;
        if (!ReadHeader(in, &h)) {
            PipeFailed("DeMuxThread", front);
            break;
        }
        if (h.dwType == kPacketImage && h.dwSize) {
            DbgPrintf(1, "DeMuxThread: Get Image Packet size=%d", int(h.dwSize));
            DbgPrintf(1, "DeMuxThread: Is Last Image Packet=%d", int(h.blLastImagePacket));
            DbgPrintf(1, "DeMuxThread: Effective size=%d", int(h.dwEffectiveSize));
            if (cancelSeen) {
                in->Read(h.dwSize, nullptr);
                h.dwSize = h.dwEffectiveSize = 0;
                WritePacket(front, h);
                continue;
            }
            uint8_t* data = nullptr;
            if (!room.Read(in, h.dwSize, &data)) {
                PipeFailed("DeMuxThread", front);
                break;
            }
            const uint32_t valid = std::min(h.dwEffectiveSize, h.dwSize);
            const bool partial = h.blLastImagePacket && (mode == 2 || mode == 3);
            /* Whole chunk pairs, and at the end of a page in modes 2 and 3 a
             * part pair: its front half first, the rear half right after it
             * (mode 2) or one chunk after its start (mode 3). */
            const uint32_t pairs = valid / (2 * c), tail = valid - pairs * 2 * c;
            uint32_t part = 0, rearAt = 0;
            if (partial && tail) {
                part = mode == 3 && tail > c ? tail - c : tail / 2;
                rearAt = mode == 3 && tail > c ? c : part;
            }
            h.dwSize = h.dwEffectiveSize = pairs * c + part;
            if (unlimited && !rearStopped) {
                while (rear->IsBufferFull(c))
                    if (!rear->EnlargeBuffer(c)) {
                        h.dwStatus = -2006;
                        rearStopped = true;
                        break;
                    }
            }
            WritePacket(front, h);
            for (uint32_t i = 0; i < pairs; ++i) {
                front->Write(c, data + 2 * c * i);
                if (!rearStopped) rear->Write(c, data + 2 * c * i + c);
            }
            const uint8_t* last = data + 2 * c * pairs;
            if (part) {
                front->Write(part, last);
                if (!rearStopped) rear->Write(part, last + rearAt);
            }
            continue;
        }
        DbgPrintf(1, "DeMuxThread: Forward Packet (Type=%d)", int(h.dwType));
        if (!ForwardPacket(in, front, h, room)) {
            PipeFailed("DeMuxThread", front);
            break;
        }
        if (IsPageEnd(h.dwType)) MovePage(in, front);
        if (h.dwType == kPacketEndScan) {
            cancelSeen = TakeCancel(item);
            if (h.blEndJob) break;
        }
    }
    /* The rear chunks have no end packet: their reader must not wait for
     * bytes that this thread no longer writes. */
    rear->EndWriting();
    return nullptr;
}

}  // namespace ovrdrv
