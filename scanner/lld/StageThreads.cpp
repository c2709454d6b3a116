#include "StageThreads.h"

#include <algorithm>

#include "OvrDriverState.h"
#include "dbg.h"

namespace ovrlld {

using namespace ovrshared;

StageLoop::StageLoop(CExtPipe* in, CExtPipe* out, const char* forwardText)
    : in_(in), out_(out), forwardText_(forwardText), self_(GetCurrentOvraThreadId()) {
    DbgNewThread(self_);
}

StageLoop::~StageLoop() { DbgDelThread(self_); }

bool StageLoop::Next(PipePacketHeader& h) {
    if (in_ && in_->Read(sizeof h, reinterpret_cast<uint8_t*>(&h))) return true;
    h = MakePacket(kPacketEndOfScan, 0);
    h.blEndJob = 1;
    return false;
}

bool StageLoop::Forward(const PipePacketHeader& h) {
    DbgPrintf(1, forwardText_, int(h.dwType));
    WritePacket(out_, h);
    if (h.dwSize) {
        payload_.resize(h.dwSize);
        in_->Read(h.dwSize, payload_.data());
        out_->Write(h.dwSize, payload_.data());
    }
    if (h.dwType == kPacketEndOfPage && lastWasImage_) {
        in_->DecreasePageCount();
        out_->IncreasePageCount();
    }
    lastWasImage_ = false;
    if (h.dwType == kPacketEndOfScan) {
        if (IsCancelled()) dropping_ = true;
        if (h.blEndJob) return true;
    }
    return false;
}

bool GrowPipeFor(CExtPipe* pipe, uint32_t n) {
    while (pipe->GetFreeSize() + std::max<int64_t>(0, pipe->GetMaximumAllocateSize() - pipe->GetTotalBufferSize()) <
           int64_t(n))
        if (!pipe->EnlargeBuffer(n)) return false;
    return true;
}

}  // namespace ovrlld
