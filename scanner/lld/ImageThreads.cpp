/* The raster stage threads of a job: the duplex demultiplexer, which splits
 * an interleaved stream into its two sides, and the image-process thread,
 * which runs each block through the side's stage chain. */
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "ModelCommon.h"
#include "OvrDriverState.h"
#include "StageThreads.h"
#include "dbg.h"

namespace ovrlld {

using namespace ovrshared;

namespace {

void DeleteStageFiles(const char* format, uint32_t stages, uint32_t page) {
    char name[64];
    for (uint32_t s = 0; s < stages; ++s) {
        std::snprintf(name, sizeof name, format, int(s), int(page));
        DeleteDebugRawFile(name);
    }
}

void AppendStageFiles(const char* format, const CImageProcess* chain, uint32_t page) {
    char name[64];
    for (uint32_t s = 0; s < chain->Count(); ++s) {
        uint32_t size = 0;
        const uint8_t* data = nullptr;
        if (!chain->GetStageResult(s, &size, &data)) continue;
        std::snprintf(name, sizeof name, format, int(s), int(page));
        AppendDebugRawFile(name, data, size);
    }
}

/* Zero bytes into a pipe, in pieces of at most one transfer. */
void WriteZeros(CExtPipe* pipe, uint64_t n) {
    std::vector<uint8_t> zeros(std::min<uint64_t>(n, std::max<uint32_t>(dwScanBufferSize, 1)), 0);
    while (n) {
        const uint32_t piece = uint32_t(std::min<uint64_t>(n, zeros.size()));
        pipe->Write(piece, zeros.data());
        n -= piece;
    }
}

/* A failed stage: the packet carries the chain's status and no data. */
PipePacketHeader FailedPacket(const PipePacketHeader& h, const CImageProcess* chain) {
    PipePacketHeader f = h;
    f.dwSize = f.dwEffectiveSize = 0;
    f.dwStatus = chain->dwStatus;
    f.dwStatusLong = chain->dwStatusLong;
    return f;
}

void ImageProcessingThread_Simplex() {
    StageLoop loop(pImageInputPipe, pImageOutputPipe, "ImageProcessThread: Forward Packet (Type=%d)");
    uint8_t* work = pImageBuffer[0];
    uint32_t page = 0;
    bool previousImage = false;
    PipePacketHeader h;
    for (;;) {
        const bool got = loop.Next(h);
        if (!got || !loop.IsImage(h)) {
            previousImage = false;
            if (!got || loop.Forward(h)) break;
            continue;
        }
        if (!previousImage) {
            ++page;
            pImageProcessObj->Reset();
            if (gdwDebugLevel >= 3) DeleteStageFiles("IPRaw%02d-%03d.raw", pImageProcessObj->Count(), page);
        }
        previousImage = true;
        loop.SawImage();
        DbgPrintf(1, "ImageProcessThread : Get Image Packet size=%d", int(h.dwSize));
        if (loop.Dropping()) {
            loop.ReadPayload(h.dwSize, nullptr);
            continue;
        }
        loop.ReadPayload(h.dwSize, work);
        DbgPrintf(1, "ImageProcessThread : Process start");
        const uint8_t* result = nullptr;
        uint32_t size = 0;
        const bool ok = pImageProcessObj->Process(work, h.dwSize, &result, &size);
        DbgPrintf(1, "ImageProcessThread : Process end");
        if (!ok) {
            WritePacket(pImageOutputPipe, FailedPacket(h, pImageProcessObj));
            loop.Drop();
            continue;
        }
        if (gdwDebugLevel >= 3) AppendStageFiles("IPRaw%02d-%03d.raw", pImageProcessObj, page);
        PipePacketHeader o = h;
        o.dwSize = o.dwEffectiveSize = size;
        WritePacket(pImageOutputPipe, o, result);
    }
}

/* One rear block through the rear chain (or unchanged without one). */
bool ProcessRear(const uint8_t* data, uint32_t n, const uint8_t** result, uint32_t* size) {
    if (!pImageProcessRearObj) {
        *result = data;
        *size = n;
        return true;
    }
    return pImageProcessRearObj->Process(data, n, result, size);
}

void ImageProcessingThread_Duplex() {
    StageLoop loop(pImageInputPipe, pImageOutputPipe, "ImageProcessThread: Forward Packet (Type=%d)");
    uint8_t* work = pImageBuffer[0];
    std::vector<uint8_t> rearWork;
    uint32_t page = 0;
    uint64_t frontTotal = 0, rearTotal = 0;
    bool previousImage = false;
    const bool growRear = !blTransferDuplexTwoSide && blUnlimitScanLength;
    PipePacketHeader h;
    for (;;) {
        const bool got = loop.Next(h);
        if (!got || !loop.IsImage(h)) {
            previousImage = false;
            if (got && h.dwType == kPacketEndOfPage) {
                pImageProcessObj->Reset();
                if (pImageProcessRearObj) pImageProcessRearObj->Reset();
                frontTotal = rearTotal = 0;
            }
            if (!got || loop.Forward(h)) break;
            continue;
        }
        if (!previousImage) {
            ++page;
            if (gdwDebugLevel >= 3) {
                DeleteStageFiles("IPRawFront%02d-%03d.raw", pImageProcessObj->Count(), page);
                if (pImageProcessRearObj) DeleteStageFiles("IPRawRear%02d-%03d.raw", pImageProcessRearObj->Count(), page);
            }
        }
        previousImage = true;
        loop.SawImage();
        DbgPrintf(1, "ImageProcessThread : Get Image Packet size=%d", int(h.dwSize));
        if (loop.Dropping()) {
            pImageInputPipeRear->Read(h.dwSize, nullptr);
            loop.ReadPayload(h.dwSize, nullptr);
            continue;
        }
        rearWork.resize(h.dwSize);
        pImageInputPipeRear->Read(h.dwSize, rearWork.data());
        const uint8_t* rear = nullptr;
        uint32_t rearSize = 0;
        if (!ProcessRear(rearWork.data(), h.dwSize, &rear, &rearSize)) {
            WritePacket(pImageOutputPipe, FailedPacket(h, pImageProcessRearObj));
            loop.ReadPayload(h.dwSize, nullptr);
            loop.Drop();
            continue;
        }
        if (growRear && !GrowPipeFor(pImageOutputPipeRear, rearSize)) {
            PipePacketHeader f = h;
            f.dwSize = f.dwEffectiveSize = 0;
            f.dwStatus = 127;
            f.dwStatusLong = 2006;
            WritePacket(pImageOutputPipe, f);
            loop.ReadPayload(h.dwSize, nullptr);
            loop.Drop();
            continue;
        }
        pImageOutputPipeRear->Write(rearSize, rear);
        rearTotal += rearSize;
        loop.ReadPayload(h.dwSize, work);
        const uint8_t* front = nullptr;
        uint32_t frontSize = 0;
        if (!pImageProcessObj->Process(work, h.dwSize, &front, &frontSize)) {
            WritePacket(pImageOutputPipe, FailedPacket(h, pImageProcessObj));
            loop.Drop();
            continue;
        }
        frontTotal += frontSize;
        if (gdwDebugLevel >= 3) {
            AppendStageFiles("IPRawFront%02d-%03d.raw", pImageProcessObj, page);
            if (pImageProcessRearObj) AppendStageFiles("IPRawRear%02d-%03d.raw", pImageProcessRearObj, page);
        }
        PipePacketHeader o = h;
        o.dwSize = o.dwEffectiveSize = frontSize;
        /* Both sides of a page end equally long: the shorter one is filled
         * up with zero bytes. */
        if (h.blLastImagePacket && frontTotal != rearTotal) {
            if (rearTotal < frontTotal) {
                WritePacket(pImageOutputPipe, o, front);
                WriteZeros(pImageOutputPipeRear, frontTotal - rearTotal);
                rearTotal = frontTotal;
            } else {
                const uint64_t missing = rearTotal - frontTotal;
                o.dwSize = o.dwEffectiveSize = uint32_t(frontSize + missing);
                WritePacket(pImageOutputPipe, o);
                pImageOutputPipe->Write(frontSize, front);
                WriteZeros(pImageOutputPipe, missing);
                frontTotal = rearTotal;
            }
        } else {
            WritePacket(pImageOutputPipe, o, front);
        }
    }
}

}  // namespace

void* ImageProcesingThread(void*) {
    if (blDuplex) ImageProcessingThread_Duplex();
    else ImageProcessingThread_Simplex();
    return nullptr;
}

void* DeDuplexThread(void*) {
    StageLoop loop(pIOPipe, pDeDuplexOutputPipe, "DeMuxThread: Forward Packet (Type=%d)");
    const SCANPARAMETER& n = gNewScanParameter;
    const bool unlimited = n.LineNum == 0xFFFF && n.HiWordLineNum == 0xFFFF;
    const bool shortLast = DuplexModeThisJob == 2 || DuplexModeThisJob == 3;
    const bool skipSlot = DuplexModeThisJob == 3;
    const bool exchange = model::Inq(158) & 0x01;
    const uint32_t unit = std::max<uint32_t>(dwDeDuplexInterlaceSize, 1);
    uint8_t* work = pIOBuffer[1];
    bool rearFailed = false;
    PipePacketHeader h;
    for (;;) {
        if (!loop.Next(h) || !loop.IsImage(h)) {
            if (loop.Forward(h)) break;
            continue;
        }
        loop.SawImage();
        DbgPrintf(1, "DeMuxThread: Get Image Packet size=%d", int(h.dwSize));
        DbgPrintf(1, "DeMuxThread: Is Last Image Packet=%d", h.blLastImagePacket);
        DbgPrintf(1, "DeMuxThread: Effective size=%d", int(h.dwEffectiveSize));
        if (loop.Dropping()) {
            loop.ReadPayload(h.dwSize, nullptr);
            continue;
        }
        loop.ReadPayload(h.dwSize, work);
        PipePacketHeader half = h;
        half.dwSize = h.dwSize / 2;
        half.dwEffectiveSize = h.dwEffectiveSize / 2;
        if (unlimited && !rearFailed && !GrowPipeFor(pDeDuplexOutputPipeRear, std::max(unit, half.dwSize))) {
            half.dwStatus = 127;
            half.dwStatusLong = 2006;
            rearFailed = true;
        }
        WritePacket(pDeDuplexOutputPipe, half);
        if (exchange) DbgPrintf(1, "DeMuxThread: Exchanging Front and Rear");
        /* Pairs of interlace pieces: the first of a pair is the front (the
         * rear when the device exchanges them). Each side gets exactly the
         * half the header announces. */
        uint32_t written[2] = {0, 0};
        CExtPipe* pipes[2] = {pDeDuplexOutputPipe, rearFailed ? nullptr : pDeDuplexOutputPipeRear};
        const int first = exchange ? 1 : 0;
        uint32_t at = 0;
        while (at < h.dwSize && (written[0] < half.dwSize || written[1] < half.dwSize)) {
            for (int k = 0; k < 2 && at < h.dwSize; ++k) {
                const int side = k == 0 ? first : 1 - first;
                uint32_t piece = std::min(unit, h.dwSize - at);
                piece = std::min(piece, half.dwSize - written[side]);
                if (pipes[side] && piece) pipes[side]->Write(piece, work + at);
                written[side] += piece;
                at += piece;
                if (k == 0 && shortLast && skipSlot && h.blLastImagePacket && piece < unit)
                    at = std::min(h.dwSize, at + (unit - piece));
            }
        }
        for (int side = 0; side < 2; ++side)
            if (pipes[side] && written[side] < half.dwSize) WriteZeros(pipes[side], half.dwSize - written[side]);
    }
    return nullptr;
}

}  // namespace ovrlld
