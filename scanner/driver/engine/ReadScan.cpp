/* The read path's block reader: it fills the caller-page buffer from the
 * read pipes packet by packet, pads what the scanner did not deliver, and
 * moves the read state through the page (front, rear, and the stages of a
 * continuous scan). */
#include <cstring>

#include "CExtPipe.h"
#include "OvrDrvStatus.h"
#include "PipePacket.h"
#include "ReadPipes.h"
#include "ScanEngine.h"
#include "dbg.h"

namespace ovrdrv {

using ovrshared::DbgPrintf;

namespace {

/* The read of one header: waiting, or giving up at once on an empty pipe. */
bool ReadPacketHeader(CScannerManagerScannerItem* item, CExtPipe* pipe, bool wait, PipePacketHeader* h) {
    // A held end of scan is handed out again without touching the pipe, and the flag stays set, so
    // repeated reads of the front pipe keep finding it. The rear pipe is not affected.
    if (item->blHeldEndOfScan && pipe == item->pReadPipe) {
        *h = item->HeldEndOfScan;
        return true;
    }
    // Not waiting applies to the header alone. The mode is switched back at once, so that payload
    // reads wait for their bytes.
    pipe->SetNoWaitRead(!wait);
    const bool ok = ReadHeader(pipe, h);
    pipe->SetNoWaitRead(false);
    if (!ok) {
        // An empty pipe is no error when the read did not wait: blNoPacket makes ReadScanInternal
        // return the short block as a success. A failed read that did wait becomes the job's
        // status.
        if (!wait) item->ReadScanStatus.blNoPacket = 1;
        else item->dwStatus = int32_t(kUnknownError);
    }
    return ok;
}

void TakeImageInformation(CScannerManagerScannerItem* item, CExtPipe* pipe, const PipePacketHeader& h) {
    ImageInfoPayload info = {};
    // A payload of unexpected size is skipped whole, which keeps the pipe at a header boundary and
    // the item's previous values in place.
    if (h.dwSize != sizeof info) {
        pipe->Read(h.dwSize, nullptr);
        return;
    }
    pipe->Read(sizeof info, reinterpret_cast<uint8_t*>(&info));
    item->dwImageWidth = info.dwImageWidth;
    item->dwImageHeight = info.dwImageHeight;
    item->dwImageSize = info.dwImageSize;
    item->wImageJPEGDRI = info.wImageJPEGDRI;
    item->dwImageBytesPerLine = info.dwImageBytesPerLine;
    item->dwImageScanMode = info.dwImageScanMode;
    std::memcpy(item->JpegTables.bDQT_Y, info.bDQT_Y, 64);
    std::memcpy(item->JpegTables.bDQT_C, info.bDQT_C, 64);
}

bool TakeMicr(CScannerManagerScannerItem* item, CExtPipe* pipe, const PipePacketHeader& h) {
    // An odd-sized MICR packet is dropped and counts as handled, provided its bytes could be read.
    if (h.dwSize != kMicrPayloadSize) return pipe->Read(h.dwSize, nullptr) != 0;
    ReadMicr(item, pipe);
    return true;
}

// There is room for one message. A second one before the block ends replaces the first;
// ReadScanInternal hands it over and clears it.
void PendMessage(CScannerManagerScannerItem* item, int32_t message) {
    item->ReadScanStatus.blHasMessage = 1;
    item->ReadScanStatus.lMessage = message;
}

/* Whether the next header read of a block waits for its packet: with the
 * caller's block size every read does; otherwise the first of the block
 * does and later ones take what is there, so that a block of a page of
 * open length goes to the caller with the bytes that have come. A block of
 * a fixed-length page is only complete with the page's bytes or with the
 * padding after its end, so each of its reads waits: a block cut short by
 * an empty pipe would hand the caller zeros in place of the sheet and of
 * its padding. */
bool WaitForHeader(const CScannerManagerScannerItem* item) {
    return item->dwAPReadSize != 0 || item->ReadScanStatus.blFreshRead || item->GetBufferStatus.bFillZero == 0;
}

/* The page end as the reader's stage 1 or 5 sets it. */
void PageEnded(CScannerManagerScannerItem* item) {
    // The pair "previous type image, type end of page" is what ReadScanInternal tests for, so
    // setting it here makes the page end be reported whatever kind of end packet came through the
    // pipe.
    item->ReadScanStatus.blEOPPadding = 1;
    item->ReadScanStatus.dwRemain = 0;
    item->ReadScanStatus.dwPreviousType = kPacketImage;
    item->GetBufferStatus.dwType = kPacketEOP;
}

/* Stage 0 and the rear packets of modes whose rear has a pipe of its own. */
bool ReadSidePacket(CScannerManagerScannerItem* item, bool rear, bool wait) {
    ReadScanStatusRecord& r = item->ReadScanStatus;
    GetBufferStatusRecord& g = item->GetBufferStatus;
    CExtPipe* pipe = rear ? item->pReadPipeRear : item->pReadPipe;
    PipePacketHeader h;
    if (!ReadPacketHeader(item, pipe, wait, &h)) return false;
    LogPacket(rear ? " (Rear)" : " (Front)", h);
    CScanner* model = item->pScanner;
    if (h.dwType == kPacketEndScan && !rear) {
        /* No page end came before it (a job that ended while the page
         * waited): the page ends here and the page end takes the packet. */
        item->HeldEndOfScan = h;
        item->blHeldEndOfScan = 1;
        // Sets up the same image-to-page-end pair, so the caller sees an ordinary page end.
        r.dwPreviousType = kPacketImage;
        g.dwType = kPacketEOP;
        g.dwStage = 1;
        return true;
    }
    // A multiple feed message on the front of a job with separate sides is left to the style
    // handling below; every other message is stored right away.
    if (h.dwMessageStatus && !(h.dwMessageStatus == kMultipleFeed && SeparateSides(item) && !rear))
        PendMessage(item, h.dwMessageStatus);
    if (!rear && SeparateSides(item) && (h.dwMessageStatus == kMultipleFeed || h.dwStatus == kMultipleFeed)) {
        // The style decides which side reports the double feed. As a message, style 1 moves it to
        // the rear, style 2 reports it on both sides and other styles on the front alone. As an
        // error, style 1 moves it to the rear and other styles let it fail the front.
        const uint32_t style = model->GetDuplexMultiFeedStyle();
        const bool asMessage = h.dwMessageStatus == kMultipleFeed;
        if (asMessage && (style == 1 || style == 2)) {
            DbgPrintf(1, " Get Multi Feed Message: Forward multi feed message to rear");
            if (style == 1) DbgPrintf(1, " Get Multi Feed Message: Reset front message");
            else PendMessage(item, h.dwMessageStatus);
        } else if (asMessage) {
            PendMessage(item, h.dwMessageStatus);
        } else if (style == 1) {
            DbgPrintf(1, " Get Multi Feed error : Forward multi feed error to rear");
        }
        if ((asMessage && (style == 1 || style == 2)) || (!asMessage && style == 1)) {
            g.blForwarded = 1;
            g.blForwardMessage = asMessage ? 1 : 0;
            g.lForwardCode = int32_t(kMultipleFeed);
            // The place in the rear's bytes where the event is due: the front bytes so far plus
            // this packet's, which are not counted yet. With 98304 counted and a packet of 32768
            // it is 131072.
            g.dwRaiseAt = g.dwFrontBytes + (h.dwType == kPacketImage ? h.dwSize : 0);
            g.dwRaiseCount = 0;
            // Clearing the status in the local header lets the packet go on as normal image data
            // instead of failing just below.
            if (!asMessage) h.dwStatus = 0;
        }
    }
    // The status stays in the item, so later calls of ReadScanInternal fail at once; the packet's
    // payload is not read.
    if (h.dwStatus) {
        item->dwStatus = h.dwStatus;
        return false;
    }
    // Image information and MICR data return before the packet types are shifted. Between the last
    // image packet and the page end they therefore do not hide the image-to-end change that marks
    // the end of the page.
    if (h.dwType == kPacketImageInfo) {
        TakeImageInformation(item, pipe, h);
        return true;
    }
    if (h.dwType == kPacketMicr) return TakeMicr(item, pipe, h);
    r.dwPreviousType = g.dwType;
    g.dwType = h.dwType;
    g.dwLastSize = h.dwSize;
    r.bADFStatus = h.bADFStatus;
    if (h.dwType == kPacketImage) {
        r.dwRemain = h.dwSize;
        // Counted just for a rear that comes as bare bytes: it has no headers, so DeliverRear must
        // know from the front how many bytes to take.
        if (!rear && SeparateSides(item) && !RearHasPackets(item)) g.dwFrontBytes += h.dwSize;
    } else {
        if (h.dwSize) pipe->Read(h.dwSize, nullptr);
        r.dwRemain = 0;
    }
    if (h.dwType == kPacketEOF || h.dwType == kPacketEOS || h.dwType == kPacketEOP) {
        // The next call then runs the page end of this side: stage 1 for the front, stage 5 for
        // the rear.
        g.dwStage = rear ? 5 : 1;
        pipe->DecreasePageCount();
    }
    return true;
}

/* Stage 4 without a rear pipe of packets: the rear bytes the front page
 * counted, with a forwarded event raised in two steps. */
bool DeliverRear(CScannerManagerScannerItem* item) {
    ReadScanStatusRecord& r = item->ReadScanStatus;
    GetBufferStatusRecord& g = item->GetBufferStatus;
    // No header is read here. The function makes up an image packet by setting the type and
    // dwRemain, and the copy in ReadScanInternal then takes the bytes from the rear pipe.
    r.pCopyPipe = item->pReadPipeRear;
    r.dwPreviousType = g.dwType;
    g.dwType = kPacketImage;
    if (!g.blForwarded) {
        r.dwRemain = g.dwFrontBytes;
        g.dwStage = 5;
        return true;
    }
    if (g.dwRaiseCount == 0) {
        DbgPrintf(1, " Raise Forwarded message/status (1st time) : Not send error");
        // First step: the rear bytes before the event. The stage stays 4, so the next call comes
        // back for the second step. With 200000 front bytes and the event at 131072, the steps
        // hand out 131072 and then 68928.
        r.dwRemain = g.dwRaiseAt < g.dwFrontBytes ? g.dwRaiseAt : g.dwFrontBytes;
        ++g.dwRaiseCount;
        return true;
    }
    r.dwRemain = g.dwFrontBytes > g.dwRaiseAt ? g.dwFrontBytes - g.dwRaiseAt : 0;
    ++g.dwRaiseCount;
    g.blForwarded = 0;
    g.dwStage = 5;
    if (g.blForwardMessage) {
        DbgPrintf(1, " Raise forwarded message (2nd time) : set message");
        // A message lets the remaining rear bytes still be copied into the block; the status below
        // stops the read and leaves them in dwRemain.
        PendMessage(item, g.lForwardCode);
        return true;
    }
    DbgPrintf(1, " Raise forwarded status (2nd time) : set status");
    item->dwStatus = g.lForwardCode;
    return false;
}

}  // namespace

// One step of the page's state machine: stage 0 reads the front, 1 ends it, 4 reads the rear and 5
// ends that, back to 0. Stages 1 and 5 read no pipe. ReadScanInternal calls again as long as the
// block has room and no bytes are pending.
bool GetImageToBufferPageScan(CScannerManagerScannerItem* item) {
    DbgPrintf(1, "=>GetImageToBufferPageScan");
    GetBufferStatusRecord& g = item->GetBufferStatus;
    bool result = true;
    switch (g.dwStage) {
    case 1:
        PageEnded(item);
        // With separate sides the rear page follows; otherwise the next packet from the front pipe
        // belongs to a new page.
        g.dwStage = SeparateSides(item) ? 4 : 0;
        break;
    case 5:
        PageEnded(item);
        g.dwStage = 0;
        break;
    case 0: {
        // The wait must be decided before blFreshRead is cleared, since that flag is what makes
        // the first header of a block wait.
        const bool wait = WaitForHeader(item);
        item->ReadScanStatus.blFreshRead = 0;
        item->ReadScanStatus.pCopyPipe = item->pReadPipe;
        result = ReadSidePacket(item, false, wait);
        break;
    }
    case 4:
        if (RearHasPackets(item)) {
            const bool wait = WaitForHeader(item);
            item->ReadScanStatus.blFreshRead = 0;
            item->ReadScanStatus.pCopyPipe = item->pReadPipeRear;
            result = ReadSidePacket(item, true, wait);
        } else {
            result = DeliverRear(item);
        }
        break;
    default: break;
    }
    DbgPrintf(1, "<=GetImageToBufferPageScan Ret=%d", result ? 1 : 0);
    return result;
}

// The continuous form takes both sides from the front pipe and waits for each header, so an empty
// pipe does not cut a block short here.
bool GetImageToBufferContinuousScan(CScannerManagerScannerItem* item) {
    DbgPrintf(1, "=>GetImageToBufferContinuousScan");
    ReadScanStatusRecord& r = item->ReadScanStatus;
    GetBufferStatusRecord& g = item->GetBufferStatus;
    DbgPrintf(1, "  Continous mode, entry stage=%d", int(g.dwStage));
    PipePacketHeader h;
    bool result = ReadPacketHeader(item, item->pReadPipe, true, &h);
    if (result) {
        LogPacket("", h);
        if (h.dwMessageStatus) PendMessage(item, h.dwMessageStatus);
        if (h.dwStatus) {
            item->dwStatus = h.dwStatus;
            result = false;
        }
    }
    if (result) {
        r.dwPreviousType = g.dwType;
        g.dwType = h.dwType;
        r.dwRemain = h.dwType == kPacketImage ? h.dwSize : 0;
        r.bADFStatus = h.bADFStatus;
        // A new packet ends any padding, so that its bytes are copied and not overwritten with
        // padding values.
        r.blEOPPadding = 0;
        r.pCopyPipe = item->pReadPipe;
        switch (g.dwStage) {
        case 1: g.dwStage = item->pScanner->GetFeature(12) ? 3 : 2; break;
        case 2: g.dwStage = h.dwType != kPacketImage ? 0 : 3; break;
        case 3: g.dwStage = 0; break;
        default: break;
        }
        switch (h.dwType) {
        case kPacketImage: break;
        case kPacketImageInfo:
            TakeImageInformation(item, item->pReadPipe, h);
            // Puts the former type back, so that image, information, end of page still reads as a
            // change from image to end.
            g.dwType = r.dwPreviousType;
            break;
        case kPacketEOS:
        case kPacketEOP:
            // Both kinds of end restart the stages for the next page. The feeder byte is kept
            // apart because the next packet overwrites bADFStatus.
            g.dwStage = 1;
            item->bLastADFStatus = h.bADFStatus;
            item->pReadPipe->DecreasePageCount();
            break;
        case kPacketMicr: TakeMicr(item, item->pReadPipe, h); break;
        default:
            DbgPrintf(1, "  [Error] Continous image to %d Packet Type", int(h.dwType));
            // The payload is skipped so that the next read starts at a header.
            if (h.dwSize) item->pReadPipe->Read(h.dwSize, nullptr);
            if (h.dwType == kPacketEndScan) {
                // The end of scan is kept for whoever reads the front pipe next. Setting
                // blNoPacket along with the false result ends this block without an error.
                item->HeldEndOfScan = h;
                item->blHeldEndOfScan = 1;
                result = false;
                item->ReadScanStatus.blNoPacket = 1;
            }
            break;
        }
    }
    DbgPrintf(1, "  Continous mode, exit stage=%d", int(g.dwStage));
    DbgPrintf(1, "<=GetImageToBufferContinuousScan Ret=%d", result ? 1 : 0);
    return result;
}

// Fills one caller block. Each turn takes the first case that applies: page padding, zero fill,
// bytes pending from the current packet, or else the next packet. handled counts every byte put in
// the block, effective just those that came from the scanner.
bool ReadScanInternal(CScannerManagerScannerItem* item, READSCAN_PARAM* q) {
    DbgPrintf(1, "=> ReadScanInternal");
    DbgPrintf(1, "ReadScanInternal: ->pBuffer=%x", unsigned(uintptr_t(q->pBuffer)));
    DbgPrintf(1, "ReadScanInternal: ->pBufferRear=%x", unsigned(uintptr_t(q->pBufferRear)));
    DbgPrintf(1, "ReadScanInternal: ->dwBufferSize=%d", int(q->dwBufferSize));
    q->dwEffectiveSize = q->blEOP = q->blEOF = q->blEOS = 0;
    q->lStatusLong = q->lMessageLong = 0;
    ReadScanStatusRecord& r = item->ReadScanStatus;
    GetBufferStatusRecord& g = item->GetBufferStatus;
    r.blFreshRead = 1;
    SCANPARAMETER_UNION ap;
    item->pScanner->GetAPScanParameter(&ap);
    const bool rearOnly = item->blScanRearByDuplex;
    const bool rearPage = g.dwStage >= 4;
    // The first three padding values belong to the front and the next three to the rear. Stages 4
    // and 5 mean that a rear page is being read.
    const uint8_t* values = item->bPaddingValues + (rearPage ? 3 : 0);
    /* A page scan fills a block with zeros once the feeder is empty; a
     * continuous scan reads on to its end of scan instead, which ends the
     * read (a zero fill there would hand out empty blocks without end). */
    bool zeroFill = IsFeeder(ap.v200.ScanMethod) && !(r.bADFStatus & 1) && !item->blContinuousScan;
    uint32_t handled = 0, effective = 0;
    bool result = true;
    // After an earlier failure the buffers are left as they are and the effective size is 0.
    if (item->dwStatus) {
        result = false;
    } else {
        while (handled < q->dwBufferSize) {
            const uint32_t room = q->dwBufferSize - handled;
            // The flag outlives the call, so further blocks read after the page end are padding
            // throughout, with an effective size of 0.
            if (r.blEOPPadding) {
                DbgPrintf(1, "ReadScanInternal : EOP padding to AP buffer size = %d", int(room));
                if (q->pBuffer) EOPPadding(item, q->pBuffer + handled, room, values);
                if (q->pBufferRear) EOPPadding(item, q->pBufferRear + handled, room, item->bPaddingValues + 3);
                handled = q->dwBufferSize;
            } else if (zeroFill) {
                DbgPrintf(1, "ReadScanInternal : Do useless data padding to AP buffer size = %d", int(room));
                if (q->pBuffer) std::memset(q->pBuffer + handled, 0, room);
                if (q->pBufferRear) std::memset(q->pBufferRear + handled, 0, room);
                handled = q->dwBufferSize;
            } else if (r.dwRemain) {
                // A packet may span blocks: with 65536 bytes pending and room for 40000, this
                // block takes 40000 and the next continues with the remaining 25536.
                const uint32_t n = r.dwRemain < room ? r.dwRemain : room;
                DbgPrintf(1, "ReadScanInternal : Copy from pipe to AP buffer size = %d", int(n));
                CExtPipe* copy = r.pCopyPipe ? r.pCopyPipe : item->pReadPipe;
                const bool fromRear = copy == item->pReadPipeRear && copy != item->pReadPipe;
                bool copied;
                // When the caller wants just the rear, the same number of front bytes is thrown
                // away, to keep the two pipes in step, and the rear's bytes go into the main
                // buffer.
                if (rearOnly && !fromRear && item->pReadPipeRear) {
                    copied = copy->Read(n, nullptr) &&
                             item->pReadPipeRear->Read(n, q->pBuffer ? q->pBuffer + handled : nullptr);
                } else {
                    copied = copy->Read(n, q->pBuffer ? q->pBuffer + handled : nullptr);
                    // In a two-sided transfer one front header covers both pipes: the same count
                    // is read from the rear to the same offset of its own buffer. A null buffer
                    // still uses up its bytes.
                    if (copied && item->blTransferDuplexTwoSide && !fromRear && item->pReadPipeRear)
                        copied = item->pReadPipeRear->Read(n, q->pBufferRear ? q->pBufferRear + handled : nullptr);
                }
                /* A pipe whose writer ended short of the packet's bytes (a
                 * side's bytes lost on the way) fails the page; the rest of
                 * the packet is given up. */
                if (!copied) {
                    DbgPrintf(1, "ReadScanInternal : the pipe has not the %d bytes of its packet", int(n));
                    item->dwStatus = int32_t(kUnknownError);
                    r.dwRemain = 0;
                    break;
                }
                r.dwRemain -= n;
                handled += n;
                effective += n;
            } else {
                DbgPrintf(1, "=>GetImageToBuffer");
                const bool ok = item->blContinuousScan ? GetImageToBufferContinuousScan(item)
                                                       : GetImageToBufferPageScan(item);
                DbgPrintf(1, "<=GetImageToBuffer Ret=%d", ok ? 1 : 0);
                // The end is reported just when it directly follows image data. Storing the end's
                // type as the previous one keeps it from being reported twice.
                if (r.dwPreviousType == kPacketImage &&
                    (g.dwType == kPacketEOP || g.dwType == kPacketEOF || g.dwType == kPacketEOS)) {
                    q->blEOP = g.dwType == kPacketEOP;
                    q->blEOF = g.dwType == kPacketEOF;
                    q->blEOS = g.dwType == kPacketEOS;
                    r.dwPreviousType = g.dwType;
                    if (!item->blContinuousScan) {
                        // The zero fill is a local choice that lasts for this block, while
                        // blEOPPadding carries over into later calls.
                        if (g.bFillZero) zeroFill = true;
                        else r.blEOPPadding = 1;
                    } else {
                        // A continuous scan stops the block at the page end, so that the next page
                        // begins at the start of a new block.
                        break;
                    }
                }
                if (!ok) break;
            }
        }
        // Running out of packets is a success with fewer effective bytes, and this is tested
        // before the job's status.
        if (r.blNoPacket) {
            DbgPrintf(1, "Not enought data!!");
            r.blNoPacket = 0;
            result = true;
        } else if (item->dwStatus) {
            result = false;
        }
        // Whatever ended the loop early, the rest of the block is zeroed and not counted as
        // effective, so no stale bytes reach the caller.
        if (handled != q->dwBufferSize) {
            const uint32_t rest = q->dwBufferSize - handled;
            DbgPrintf(1, "ReadScanInternal : Do useless data padding to AP buffer size = %d", int(rest));
            if (q->pBuffer) std::memset(q->pBuffer + handled, 0, rest);
            if (q->pBufferRear) std::memset(q->pBufferRear + handled, 0, rest);
        }
    }
    q->dwEffectiveSize = effective;
    // A message is handed over once and turns the result to false even when the block is full; the
    // block's bytes and effective size still hold.
    if (r.blHasMessage) {
        DbgPrintf(1, "ReadScanInternal : Have Message = %d", int(r.lMessage));
        item->dwMessageStatus = r.lMessage;
        q->lMessageLong = r.lMessage;
        r.blHasMessage = 0;
        r.lMessage = 0;
        result = false;
    }
    DbgPrintf(1, "ReadScanInternal : ->dwEffectiveSize = %d", int(q->dwEffectiveSize));
    DbgPrintf(1, "ReadScanInternal : ->blEOP = %d", int(q->blEOP));
    DbgPrintf(1, "ReadScanInternal : ->blEOF = %d", int(q->blEOF));
    DbgPrintf(1, "ReadScanInternal : ->blEOS = %d", int(q->blEOS));
    DbgPrintf(1, "ReadScanInternal : ->lStatusLong = %ld", long(q->lStatusLong));
    DbgPrintf(1, "ReadScanInternal : ->lMessageLong = %ld", long(q->lMessageLong));
    DbgPrintf(1, "<= ReadScanInternal ret=%d", result ? 1 : 0);
    return result;
}

// Drops what the caller did not fetch of the current packet. Without this the next header read
// would start in the middle of image bytes.
void ReadScanWithdrawBuffer(CScannerManagerScannerItem* item) {
    DbgPrintf(1, "=>ReadScanWithdrawBuffer");
    ReadScanStatusRecord& r = item->ReadScanStatus;
    if (r.dwRemain) {
        CExtPipe* copy = r.pCopyPipe ? r.pCopyPipe : item->pReadPipe;
        // In a two-sided transfer the rear pipe still holds the matching bytes and has to be
        // advanced by the same count, or the sides would drift apart. If the copy already runs
        // from the rear pipe, one skip is enough.
        const bool twoSides = item->blTransferDuplexTwoSide && item->pReadPipeRear && copy != item->pReadPipeRear;
        DbgPrintf(1, "Skip pipe : Front=%d Rear=%d Size=%d", item->blScanRearByDuplex && twoSides ? 0 : 1,
                  twoSides ? 1 : 0, int(r.dwRemain));
        if (copy) copy->Read(r.dwRemain, nullptr);
        if (twoSides) item->pReadPipeRear->Read(r.dwRemain, nullptr);
        r.dwRemain = 0;
    }
    DbgPrintf(1, "<=ReadScanWithdrawBuffer");
}

}  // namespace ovrdrv
