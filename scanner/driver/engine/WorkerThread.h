/* What the job's worker threads between the IO thread and the read thread
 * share: a payload buffer that is the job's own buffer unless a packet is
 * larger, the forwarding of a packet with its payload, and the page counts
 * that follow the page-end packets from pipe to pipe. A pipe that fails
 * ends the thread as an end of the job would, so that nothing waits for it. */
#ifndef OVRDRV_ENGINE_WORKERTHREAD_H
#define OVRDRV_ENGINE_WORKERTHREAD_H

#include <cstdint>
#include <vector>

#include "CExtPipe.h"
#include "PipePacket.h"
#include "ScanEngine.h"
#include "dbg.h"

namespace ovrdrv {

/* Room for a payload: the job buffer given, or memory of its own for a
 * packet the job buffer cannot hold. */
class Payload {
public:
    Payload(uint8_t* buffer, uint32_t capacity) : buffer_(buffer), capacity_(capacity) {}
    uint8_t* Room(uint32_t size) {
        if (size <= capacity_ && buffer_) return buffer_;
        if (spare_.size() < size) spare_.resize(size);
        return spare_.data();
    }
    /* Reads the packet's payload; a null room drops it. */
    bool Read(CExtPipe* pipe, uint32_t size, uint8_t** data) {
        *data = Room(size);
        return pipe->Read(size, *data) != 0;
    }

private:
    uint8_t* buffer_;
    uint32_t capacity_;
    std::vector<uint8_t> spare_;
};

inline bool IsPageEnd(uint32_t type) { return type == kPacketEOF || type == kPacketEOS || type == kPacketEOP; }

/* Moves a page of the count from one pipe to the next. */
inline void MovePage(CExtPipe* from, CExtPipe* to) {
    from->DecreasePageCount();
    to->IncreasePageCount();
}

/* Copies a packet that is not image data, with its payload. */
inline bool ForwardPacket(CExtPipe* in, CExtPipe* out, const PipePacketHeader& h, Payload& room) {
    uint8_t* data = nullptr;
    if (h.dwSize && !room.Read(in, h.dwSize, &data)) return false;
    return WritePacket(out, h, h.dwSize ? data : nullptr);
}

/* The cancel flag taken at an end-of-scan packet. */
inline bool TakeCancel(CScannerManagerScannerItem* item) { return CancelRequested(item); }

/* The end of a thread whose input failed: the end of the job goes on. */
inline void PipeFailed(const char* thread, CExtPipe* out) {
    ovrshared::DbgPrintf(1, "%s: the input pipe failed; the job ends", thread);
    PipePacketHeader h = EndJobPacket(0);
    h.dwStatus = -2999;
    if (out) WritePacket(out, h);
}

}  // namespace ovrdrv

#endif
