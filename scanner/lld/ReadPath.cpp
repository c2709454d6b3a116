/* The caller's side of a scan job: the readers that take packets from the
 * read pipes (page by page, or as one stream in a continuous scan), the
 * padding of a page that ended before the caller's buffer, and the read
 * engine behind the read exports. */
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "CScanner.h"
#include "DeviceFeatures.h"
#include "ModelCommon.h"
#include "OvrDriverState.h"
#include "ScanJob.h"
#include "dbg.h"

namespace ovrlld {

using namespace ovrshared;

namespace {

// Turns the packets of the read pipes into caller buffers of any size. ReadScanEx2Internal loops:
// with no payload pending it calls one of the two GetImageToBuffer functions, which reads a header
// or steps a stage and records the packet in ReadScanStatus; it then copies the pending bytes.
// That record and the stage in GetBufferStatus outlive the call, so a packet or page may span
// several calls. A payload has to be taken completely before the next header is read, or image
// bytes would be parsed as a header.
constexpr uint32_t kLongMultiFeed = 3101;
// The flags are single bits of dwFlags and can be combined: 0x90000000 asks for the progress
// callback and for the effective size and offset.
constexpr uint32_t kFlagCallBack = 0x80000000u;
constexpr uint32_t kFlagEndAtPageEnd = 0x40000000u;
constexpr uint32_t kFlagEndAtNewPage = 0x20000000u;
constexpr uint32_t kFlagEffective = 0x10000000u;

// True when the rear side reaches the caller as a page of its own after the front, not in step
// with it through a second buffer.
bool SeparateRear() { return blDuplex && !blTransferDuplexTwoSide; }

// A missing pipe or failed read yields a made-up end-of-scan header that ends the job and carries
// an error status. The callers ignore the return value and notice the failure through that status.
bool ReadHeader(CExtPipe* pipe, PipePacketHeader& h) {
    if (pipe && pipe->Read(sizeof h, reinterpret_cast<uint8_t*>(&h))) return true;
    h = MakePacket(kPacketEndOfScan, 0);
    h.blEndJob = 1;
    h.dwStatus = 250;
    h.dwStatusLong = 2023;
    return false;
}

void LogPacket(const PipePacketHeader& h) {
    DbgPrintf(1, " Get Packet type=%d ", int(h.dwType));
    DbgPrintf(1, " Get Packet dwSize=%d ", int(h.dwSize));
    DbgPrintf(1, " Get Packet bADFStatus=%d ", h.bADFStatus);
    DbgPrintf(1, " Get Packet dwStatusLong=%d ", int(h.dwStatusLong));
    DbgPrintf(1, " Get Packet dwMessageStatusLong=%d ", int(h.dwMessageStatusLong));
}

// The message waits in ReadScanStatus until ReadScanEx2Internal hands it out at the end of a call.
// A header without a message leaves a waiting one in place; a newer message replaces it.
void KeepMessage(const PipePacketHeader& h) {
    if (!h.dwMessageStatus) return;
    ReadScanStatus.blHasMessage = true;
    ReadScanStatus.dwMessage = h.dwMessageStatus;
    ReadScanStatus.dwMessageLong = h.dwMessageStatusLong;
}

void TakeJpegInformation(CExtPipe* pipe, const PipePacketHeader& h) {
    // Zeroed first, so a short packet gives zeros for what it lacks: 8 bytes set width and height
    // and leave the size 0. Bytes beyond the known layout are read and dropped to reach the next
    // header.
    uint8_t payload[kJpegInformationSize] = {};
    pipe->Read(std::min<uint32_t>(h.dwSize, kJpegInformationSize), payload);
    if (h.dwSize > kJpegInformationSize) pipe->Read(h.dwSize - kJpegInformationSize, nullptr);
    std::memcpy(&dwJPEGWidth, payload, 4);
    std::memcpy(&dwJPEGHeight, payload + 4, 4);
    std::memcpy(&dwJPEGSize, payload + 8, 4);
}

/* Payloads the reader does not copy to the caller. */
void TakeOtherPayload(CExtPipe* pipe, const PipePacketHeader& h) {
    // Each branch has to consume the whole payload. A MICR packet of an unexpected size is not
    // stored but dropped by the last branch.
    if (h.dwType == kPacketJpegInformation) {
        TakeJpegInformation(pipe, h);
    } else if (h.dwType == kPacketMicr && h.dwSize == kMicrPacketSize) {
        uint8_t payload[kMicrPacketSize];
        pipe->Read(kMicrPacketSize, payload);
        StoreMicrPacket(payload);
    } else if (h.dwSize) {
        pipe->Read(h.dwSize, nullptr);
    }
}

// Handles one header per call and returns 0 when it carries a status. Type and pending size are
// recorded even then, so image bytes sent along with an error can still be taken from the pipe
// later.
uint32_t GetImageToBufferContinuousScan() {
    DbgPrintf(1, "=>GetImageToBufferContinuousScan");
    GetBufferStatusRecord& g = GetBufferStatus;
    ReadScanStatusRecord& r = ReadScanStatus;
    DbgPrintf(1, "  Continous mode, entry stage=%d", int(g.dwStage));
    r.dwPreviousType = r.dwCurrentType;
    PipePacketHeader h;
    ReadHeader(r.pPipe, h);
    LogPacket(h);
    KeepMessage(h);
    uint32_t ret = 1;
    if (h.dwStatus) {
        SetStatusPair(h.dwStatus, h.dwStatusLong);
        ret = 0;
    }
    r.dwCurrentType = h.dwType;
    r.bADFStatus = h.bADFStatus;
    r.dwPending = h.dwType == kPacketImage ? h.dwSize : 0;
    // The stage counts the headers since the last page end: 1, then 2 (or straight to 3 with the
    // feature), 3 after an image, then 0. In this function it is only logged; the packet type
    // decides the handling.
    switch (g.dwStage) {
    case 1: g.dwStage = pScanner->GetFeature(DF_CONTINUOUS_READER_SKIP_STATE2) ? 3 : 2; break;
    case 2: g.dwStage = h.dwType == kPacketImage ? 3 : 0; break;
    case 3: g.dwStage = 0; break;
    default: break;
    }
    switch (h.dwType) {
    case kPacketImage: break;
    case kPacketEndOfPage:
        g.dwStage = 1;
        // Kept apart from r.bADFStatus, which the next header overwrites. ReadScanEx2Internal
        // tests bit 0 of this copy at page edges.
        bLastADFStatus = h.bADFStatus;
        r.pPipe->DecreasePageCount();
        break;
    case kPacketJpegInformation:
    case kPacketMicr: TakeOtherPayload(r.pPipe, h); break;
    case kPacketEndOfScan:
        /* The end of the job: nothing follows in the pipe. */
        if (h.blEndJob) blThreadScanning = false;
        bLastADFStatus = h.bADFStatus;
        break;
    default:
        DbgPrintf(1, "  [Error] Continous image to %d Packet Type", int(h.dwType));
        TakeOtherPayload(r.pPipe, h);
        break;
    }
    DbgPrintf(1, "  Continous mode, exit stage=%d", int(g.dwStage));
    DbgPrintf(1, "<=GetImageToBufferContinuousScan Ret=%d", int(ret));
    return ret;
}

// Reads a header only in the default stage. A separately delivered rear side goes through the
// stages 0, 1, 4, 5 and back to 0: front packets, front end, rear data, rear end.
uint32_t GetImageToBufferPageScan() {
    DbgPrintf(1, "=>GetImageToBufferPageScan");
    GetBufferStatusRecord& g = GetBufferStatus;
    ReadScanStatusRecord& r = ReadScanStatus;
    uint32_t ret = 1;
    switch (g.dwStage) {
    // No header is read here: the end of the page is reported and padding switched on. Only the
    // end of a front page (stage 1) of a separate duplex scan with method 4 leads on to the rear
    // data.
    case 1:
    case 5:
        r.dwPreviousType = r.dwCurrentType;
        r.dwCurrentType = kPacketEndOfPage;
        r.blEOPPadding = true;
        g.dwStage = g.dwStage == 1 && SeparateRear() && gSaveScanParameter.ScanMethod == 4 ? 4 : 0;
        break;
    case 4: {
        /* The rear side of the sheet, already in memory: as many bytes as
         * the front delivered (never more than the rear pipe holds). */
        r.pPipe = pReadPipeRear;
        r.pRearPipe = nullptr;
        r.dwPreviousType = r.dwCurrentType;
        r.dwCurrentType = kPacketImage;
        // The 64-bit size is capped before the cast, since a plain cast would wrap for 4 GiB or
        // more.
        const uint32_t held = pReadPipeRear ? uint32_t(std::min<int64_t>(pReadPipeRear->GetDataSize(), UINT32_MAX)) : 0;
        const uint32_t total = std::min(g.dwFrontBytesForRear, held);
        if (!g.blForwarded) {
            r.dwPending = total;
            g.dwFrontBytesForRear = 0;
            g.dwStage = 5;
        } else if (g.dwRaiseCount == 0) {
            // A forwarded multi-feed splits the rear data so that it is raised at the same byte
            // offset as on the front. With 10000 front bytes and dwRaiseAt 4000, this call
            // releases 4000 bytes and stays in stage 4; the next releases 6000 together with the
            // message or status.
            DbgPrintf(1, " Raise Forwarded message/status (1st time) : Not send error");
            r.dwPending = std::min(g.dwRaiseAt, total);
            g.dwFrontBytesForRear -= r.dwPending;
            g.dwRaiseCount = 1;
        } else {
            r.dwPending = std::min(g.dwFrontBytesForRear, held);
            g.dwFrontBytesForRear = 0;
            g.dwStage = 5;
            g.blForwarded = false;
            if (g.blForwardedAsMessage) {
                DbgPrintf(1, " Raise forwarded message (2nd time) : set message");
                r.blHasMessage = true;
                r.dwMessage = g.dwForwarded;
                r.dwMessageLong = g.dwForwardedLong;
            } else {
                DbgPrintf(1, " Raise forwarded status (2nd time) : set status");
                // The 0 returned here ends the caller's loop, but dwPending is already set, so the
                // remaining rear bytes are not lost.
                SetStatusPair(g.dwForwarded, g.dwForwardedLong);
                ret = 0;
            }
        }
        break;
    }
    default: {
        PipePacketHeader h;
        ReadHeader(r.pPipe, h);
        LogPacket(h);
        g.dwLastPacketSize = h.dwSize;
        const bool forwardToRear = SeparateRear();
        const uint32_t style = pScanner->GetDuplexMultiFeedStyle();
        if (h.dwMessageStatus) {
            KeepMessage(h);
            if (forwardToRear && h.dwMessageStatusLong == kLongMultiFeed && (style == 1 || style == 2)) {
                DbgPrintf(1, " Get Multi Feed Message: Forward multi feed message to rear");
                g.blForwarded = true;
                g.blForwardedAsMessage = true;
                g.dwForwarded = 187;
                g.dwForwardedLong = kLongMultiFeed;
                // The front count does not yet include this packet, so adding its size gives the
                // offset just behind it: 3000 bytes counted plus a packet of 1000 gives 4000.
                g.dwRaiseAt = g.dwFrontBytesForRear + h.dwSize;
                // Style 1 reports the message with the rear side only, style 2 with both sides. A
                // multi-feed sent as an error, below, is held back from the front in both styles.
                if (style == 1) {
                    DbgPrintf(1, " Get Multi Feed Message: Reset front message");
                    r.blHasMessage = false;
                }
            }
        }
        if (h.dwStatus) {
            if (forwardToRear && h.dwStatusLong == kLongMultiFeed && (style == 1 || style == 2)) {
                DbgPrintf(1, " Get Multi Feed error : Forward multi feed error to rear");
                g.blForwarded = true;
                g.blForwardedAsMessage = false;
                g.dwForwarded = h.dwStatus;
                g.dwForwardedLong = h.dwStatusLong;
                g.dwRaiseAt = g.dwFrontBytesForRear + h.dwSize;
            } else {
                SetStatusPair(h.dwStatus, h.dwStatusLong);
                ret = 0;
            }
        }
        // Only these two types change the page state. For others the pending size stays 0, so the
        // caller's loop comes back for another header.
        if (h.dwType == kPacketImage || h.dwType == kPacketEndOfPage) {
            r.dwPreviousType = r.dwCurrentType;
            r.dwCurrentType = h.dwType;
            r.bADFStatus = h.bADFStatus;
            r.dwPending = h.dwType == kPacketImage ? h.dwSize : 0;
            if (h.dwType == kPacketImage && forwardToRear) g.dwFrontBytesForRear += h.dwSize;
            if (h.dwType == kPacketEndOfPage) {
                g.dwStage = 1;
                r.blEOPPadding = true;
                r.pPipe->DecreasePageCount();
            }
        } else {
            TakeOtherPayload(r.pPipe, h);
        }
        break;
    }
    }
    DbgPrintf(1, "<=GetImageToBufferPageScan Ret=%d", int(ret));
    return ret;
}

}  // namespace

// Fills with the colour a, b, c in the layout of the scan mode. Only whole groups are written: a
// 24-bit scan with length 10 gets 9 bytes and the last one stays as it was. The buffer has to
// start on a pixel boundary, or the colours shift.
void EOPPadding(uint8_t* buffer, uint32_t length, uint8_t a, uint8_t b, uint8_t c) {
    if (!buffer) return;
    const SCANPARAMETER& p = gSaveScanParameter;
    if (p.ScanMode == 6) {
        const uint8_t group[6] = {a, a, a, a, b, c};
        for (uint32_t i = 0; i + 6 <= length; i += 6) std::memcpy(buffer + i, group, 6);
    } else if ((p.ScanMode == 3 || p.ScanMode == 4) && p.BitsPerPixel == 24) {
        for (uint32_t i = 0; i + 3 <= length; i += 3) {
            buffer[i] = a;
            buffer[i + 1] = b;
            buffer[i + 2] = c;
        }
    } else if ((p.ScanMode == 3 || p.ScanMode == 4) && p.BitsPerPixel == 48) {
        const uint16_t words[3] = {a, b, c};
        for (uint32_t i = 0; i + 6 <= length; i += 6) std::memcpy(buffer + i, words, 6);
    } else if (p.ScanMode == 2 && p.BitsPerPixel == 16) {
        const uint16_t word = a;
        for (uint32_t i = 0; i + 2 <= length; i += 2) std::memcpy(buffer + i, &word, 2);
    } else {
        std::memset(buffer, a, length);
    }
}

void ReadScanWithdrawBuffer() {
    DbgPrintf(1, "=>ReadScanWithdrawBuffer");
    ReadScanStatusRecord& r = ReadScanStatus;
    DbgPrintf(1, "Skip pipe : Front=%d Rear=%d Size=%d", int(reinterpret_cast<uintptr_t>(r.pPipe)),
              int(reinterpret_cast<uintptr_t>(r.pRearPipe)), int(r.dwPending));
    // Drops the rest of a partly copied packet so that the next read starts at a header. Both
    // pipes skip the same count because ReadScanEx2Internal reads them in step.
    if (r.dwPending) {
        if (r.pRearPipe) r.pRearPipe->Read(r.dwPending, nullptr);
        if (r.pPipe) r.pPipe->Read(r.dwPending, nullptr);
    }
    r.dwPending = 0;
    DbgPrintf(1, "<=ReadScanWithdrawBuffer");
}

// Each buffer passed in must hold dwBufferSize bytes, as it is filled to the end with image data,
// page padding or zeros. The sizes and status bits are set on failure too, so a return of 0 can
// still come with valid data.
uint32_t ReadScanEx2Internal(IO_STATUS2* s) {
    DbgPrintf(1, "=> ReadScanEx2");
    DbgPrintf(1, "ReadScanEx2: IOStatus2.dwSize=%d", int(s->dwSize));
    DbgPrintf(1, "ReadScanEx2: IOStatus2.dwFlags=%x", unsigned(s->dwFlags));
    DbgPrintf(1, "ReadScanEx2: IOStatus2.pBuffer=%x", unsigned(reinterpret_cast<uintptr_t>(s->pBuffer)));
    DbgPrintf(1, "ReadScanEx2: IOStatus2.pBufferRear=%x", unsigned(reinterpret_cast<uintptr_t>(s->pBufferRear)));
    DbgPrintf(1, "ReadScanEx2: IOStatus2.dwBufferSize=%d", int(s->dwBufferSize));
    DbgPrintf(1, "ReadScanEx2: IOStatus2.status_func=%x", unsigned(reinterpret_cast<uintptr_t>(s->status_func)));
    std::memset(s->bStatus, 0, sizeof s->bStatus);
    ReadScanStatusRecord& r = ReadScanStatus;

    uint8_t* front = s->pBuffer;
    uint8_t* rear = nullptr;
    // Without a rear buffer both sides point to pBuffer. When only the rear is wanted it takes
    // pBuffer and front becomes null, which makes the copy below discard the front bytes while
    // still reading them.
    if (blTransferDuplexTwoSide) {
        rear = s->pBufferRear ? s->pBufferRear : s->pBuffer;
        if (blScanRearByDuplex) {
            rear = s->pBuffer;
            front = nullptr;
        }
    }
    const uint32_t size = s->dwBufferSize;
    uint32_t filled = 0, zeroed = 0, copied = 0, newPageAt = 0;
    bool ok = true;
    bool zeroFill = !blAPJobWorking && !blThreadScanning && r.dwPending == 0 && !r.blEOPPadding;
    // For feeder methods, a clear bit 0 in the last ADF status with nothing pending means no
    // further data, so the pipe is not read.
    if (model::FeederMethod(gSaveScanParameter.ScanMethod) && !(r.bADFStatus & 1) && !r.dwPending &&
        !r.blEOPPadding)
        zeroFill = true;
    // A status left from before makes this call return zeros and 0 without touching the pipe. The
    // exception is a multi-feed with duplex style 2, where reading goes on.
    if (dwStatusLong) {
        const bool readOn = dwStatusLong == kLongMultiFeed && pScanner->GetFeature(DF_DUPLEX_MULTIFEED_STYLE2) &&
                            pScanner->GetDuplexMultiFeedStyle() == 2;
        if (!readOn) {
            zeroFill = true;
            ok = false;
        }
    }
    /* A continuous scan whose threads have ended has nothing more to give. */
    if (blContinuousScan && !blThreadScanning && r.dwPending == 0) zeroFill = true;

    while (filled < size) {
        if (r.blEOPPadding) {
            const uint32_t rest = size - filled;
            DbgPrintf(1, "ReadScanEx2 : EOP padding to AP buffer size = %d", int(rest));
            // While the rear side is delivered from memory it travels through the front pointer,
            // so the rear colour, entries 3 to 5, applies.
            const uint8_t* fv = blScanFromMemory ? bPaddingValues + 3 : bPaddingValues;
            if (front) EOPPadding(front + filled, rest, fv[0], fv[1], fv[2]);
            if (rear) EOPPadding(rear + filled, rest, bPaddingValues[3], bPaddingValues[4], bPaddingValues[5]);
            filled = size;
            break;
        }
        if (zeroFill) break;
        if (r.dwPending == 0) {
            DbgPrintf(1, "=>GetImageToBuffer");
            const uint32_t got = blContinuousScan ? GetImageToBufferContinuousScan() : GetImageToBufferPageScan();
            DbgPrintf(1, "<=GetImageToBuffer Ret=%d", int(got));
            if (got != 1) {
                ok = false;
                break;
            }
            // An image packet directly after a page end starts a new page, and newPageAt marks its
            // offset in this buffer. If the caller asked to stop here, the page's bytes stay
            // pending for the next call.
            if (r.dwCurrentType == kPacketImage && r.dwPending && r.dwPreviousType == kPacketEndOfPage) {
                s->bStatus[0] |= 0x84;
                if (bLastADFStatus & 1) s->bStatus[0] |= 0x01;
                newPageAt = filled;
                r.dwPreviousType = kPacketImage;
                if (blContinuousScan && (s->dwFlags & kFlagEndAtNewPage)) break;
            } else if (r.dwCurrentType == kPacketEndOfPage && r.dwPreviousType == kPacketImage) {
                // Marks this page end as handled so that it is not reported again.
                r.dwPreviousType = kPacketEndOfPage;
                s->bStatus[0] |= 0x82;
                // The rear side of the same sheet is still to come, so bit 0 is set at the end of
                // the front.
                if (SeparateRear() && !blScanFromMemory) s->bStatus[0] |= 0x01;
                if (model::JpegMode(gSaveScanParameter.ScanMode)) s->dwResultLength = dwJPEGHeight;
                if (blContinuousScan) {
                    // With bit 0 set, reading continues into the next page unless the caller asked
                    // to stop, so one buffer can hold an end and a start: 0x82, 0x84 and 0x01 give
                    // 0x87. With it clear the call stops, and a bit 0 set earlier in this call is
                    // removed.
                    if (bLastADFStatus & 1) {
                        s->bStatus[0] |= 0x01;
                        if (s->dwFlags & kFlagEndAtPageEnd) break;
                    } else {
                        s->bStatus[0] &= uint8_t(~0x01);
                        break;
                    }
                }
            } else if (blContinuousScan && r.dwCurrentType == kPacketEndOfScan && !blThreadScanning) {
                break;
            }
            continue;
        }
        // A packet may outlast the buffer: 5000 bytes against buffers of 2000 are delivered as
        // 2000, 2000 and 1000.
        const uint32_t n = std::min(size - filled, r.dwPending);
        DbgPrintf(1, "ReadScanEx2 : Copy from pipe to AP buffer size = %d", int(n));
        // The rear is read first, so when both sides share pBuffer the front bytes are the ones
        // that remain.
        if (r.pRearPipe) r.pRearPipe->Read(n, rear ? rear + filled : nullptr);
        r.pPipe->Read(n, front ? front + filled : nullptr);
        r.dwPending -= n;
        filled += n;
        copied += n;
        // The callback receives the running total of this call, not the size of the last piece.
        if ((s->dwFlags & kFlagCallBack) && s->status_func) s->status_func(copied);
    }
    if (filled < size) {
        const uint32_t rest = size - filled;
        DbgPrintf(1, "ReadScanEx2 : Do useless data padding to AP buffer size = %d", int(rest));
        if (front) std::memset(front + filled, 0, rest);
        if (rear) std::memset(rear + filled, 0, rest);
        zeroed = rest;
    }
    // Page padding counts as returned data, zero fill does not. With 600 of 1000 bytes copied, a
    // padded page returns 1000 and a zero-filled buffer 600; dwEffectiveSize is 600 in both cases.
    s->dwReturnSize = size - zeroed;
    if ((s->dwFlags & kFlagEffective) && copied) {
        s->dwEffectiveSize = copied;
        s->dwEffectiveOffset = newPageAt;
    }
    // Handed out after the copying, so the data of this call is delivered although the result is
    // 0. Clearing the flag reports the message once.
    if (r.blHasMessage) {
        DbgPrintf(1, "ReadScanEx2 : Have Message = %d", int(r.dwMessage));
        dwMessageStatus = r.dwMessage;
        dwMessageStatusLong = r.dwMessageLong;
        r.blHasMessage = false;
        ok = false;
    }
    if (gdwDebugLevel >= 3) {
        if (front) AppendDebugRawFile(szAPRawFileNameFront, front, s->dwReturnSize);
        if (rear && rear != front) AppendDebugRawFile(szAPRawFileNameRear, rear, s->dwReturnSize);
        // After a page end the following calls write to files with the next number. Old files of
        // that name are deleted first because the dump appends.
        if (blContinuousScan && (s->bStatus[0] & 0x82) == 0x82) {
            ++dwScanningPage;
            const char* ext = blScanJpegModes && pScanner->GetFeature(DF_JPEG_RAW_DATA) ? "jpg" : "raw";
            std::snprintf(szAPRawFileNameFront, sizeof szAPRawFileNameFront, "APRawFront%03d.%s", int(dwScanningPage), ext);
            std::snprintf(szAPRawFileNameRear, sizeof szAPRawFileNameRear, "APRawRear%03d.%s", int(dwScanningPage), ext);
            DeleteDebugRawFile(szAPRawFileNameFront);
            DeleteDebugRawFile(szAPRawFileNameRear);
        }
    }
    DbgPrintf(1, "ReadScanEx2 : pStatus->dwReturnsize = %d", int(s->dwReturnSize));
    DbgPrintf(1, "ReadScanEx2 : pStatus->dwEffectiveSize = %d", int(s->dwEffectiveSize));
    DbgPrintf(1, "ReadScanEx2 : pStatus->dwEffectiveOffset = %d", int(s->dwEffectiveOffset));
    DbgPrintf(1, "ReadScanEx2 : pStatus->bStatus[0] = %X", s->bStatus[0]);
    DbgPrintf(1, "ReadScanEx2 : pStatus->dwJPEGResultLength = %X", unsigned(s->dwResultLength));
    DbgPrintf(1, "<= ReadScanEx2 ret=%d", ok);
    return ok ? 1 : 0;
}

}  // namespace ovrlld
