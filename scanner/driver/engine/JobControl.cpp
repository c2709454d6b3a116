/* The page and job ends of the caller's thread: the page start resets the
 * read state; the page end drops what the caller did not take, waits for
 * the page's end-of-scan packet and decides how the job goes on (the next
 * page, the rear side of the sheet, or the end); the job end stops the
 * worker threads and frees what the job start made. */
#include <unistd.h>

#include <cstdio>

#include "CExtPipe.h"
#include "CImageProcess.h"
#include "IoObject.h"
#include "OvrDrvStatus.h"
#include "PipePacket.h"
#include "ReadPipes.h"
#include "ScanEngine.h"
#include "dbg.h"

namespace ovrdrv {

using ovrshared::DbgPrintf;

namespace {

/* The page-mode wake-up polls the IO thread's hand-shake flags this often. */
constexpr useconds_t kWakePoll = 100000;

// Takes the flag under mutexStartScan, the mutex WakeIOThread holds for the same hand-shake flags.
// The answer is a snapshot: a false may be out of date as soon as the mutex is released.
bool IOThreadEnded(CScannerManagerScannerItem* item) {
    ovrshared::LockOvraMutex(&item->mutexStartScan);
    const bool ended = item->blIOThreadEnded;
    ovrshared::UnlockOvraMutex(&item->mutexStartScan);
    return ended;
}

// Chooses the page counter that applies: when true, dwEndPageCount, which EndPage counts up
// itself, otherwise dwScanningPage. SetEndingPage and ReachedJobPages both depend on this choice.
// It enters csScanningStatus, so callers ask before they enter that section themselves.
bool EOFFlow(CScannerManagerScannerItem* item) {
    ovrshared::EnterOvraCriticalSection(&item->csScanningStatus);
    const bool eof = item->blEOFReceived;
    ovrshared::LeaveOvraCriticalSection(&item->csScanningStatus);
    return eof || item->blDuplexBothPageStatus;
}

// The header keeps its initial values when the pipe failed before an end-of-scan packet came; got
// tells the two cases apart.
struct EndOfScan {
    PipePacketHeader header = {};
    bool got = false;
};

/* Reads a pipe's packets up to its end-of-scan packet (with the end-job
 * flag when `toEndJob`), skipping payloads, taking statuses and messages
 * into the item. `rearBytes`: a pipe of bare rear bytes skipped in step;
 * `count`: front image bytes counted for the rear page. */
EndOfScan ReadToEndOfScan(CScannerManagerScannerItem* item, CExtPipe* pipe, bool toEndJob, CExtPipe* rearBytes,
                          bool count, const char* side) {
    EndOfScan r;
    char tag[16] = "";
    if (side) std::snprintf(tag, sizeof tag, " (%s)", side);
    for (;;) {
        PipePacketHeader h;
        // A held end-of-scan packet belongs to the main read pipe and is used once, ahead of
        // anything still in that pipe. Reading the pipe first would wait for a packet that has
        // already been taken out.
        if (item->blHeldEndOfScan && pipe == item->pReadPipe) {
            h = item->HeldEndOfScan;
            item->blHeldEndOfScan = 0;
        } else if (!ReadHeader(pipe, &h)) {
            break;
        }
        LogPacket(tag, h);
        DbgPrintf(1, "%s Get Packet blJobFinished=%d ", tag, int(h.blEndJob));
        // ReadMicr takes the payload itself, so the loop starts again here; the skip below would
        // otherwise eat the bytes of the next packet.
        if (h.dwType == kPacketMicr && h.dwSize == kMicrPayloadSize) {
            ReadMicr(item, pipe);
            continue;
        }
        // The payload has to leave the pipe even though nobody wants it, because the next read
        // expects a header at that position.
        if (h.dwSize) pipe->Read(h.dwSize, nullptr);
        if (h.dwType == kPacketEOP) pipe->DecreasePageCount();
        if (h.dwType == kPacketImage) {
            // A status outranks a message: when a packet carries both, only the status reaches the
            // item.
            if (h.dwStatus) {
                item->dwStatus = h.dwStatus;
                DbgPrintf(1, "  EndPage ImagePacket before ReleaseUnit packet get status %d.", int(h.dwStatus));
            } else if (h.dwMessageStatus) {
                item->dwMessageStatus = h.dwMessageStatus;
                DbgPrintf(1, "  EndPage: ImagePacket before ReleaseUnit packet get message %d.",
                          int(h.dwMessageStatus));
            }
            if (count) item->GetBufferStatus.dwFrontBytes += h.dwSize;
            // Bare rear bytes have no headers, so the front packet's size is the only measure of
            // how much to skip: a front packet of 4096 bytes also takes 4096 bytes from the rear
            // pipe.
            if (rearBytes && h.dwSize) rearBytes->Read(h.dwSize, nullptr);
        }
        // With toEndJob the ends of single pages are read over. If three pages are left, the first
        // two end-of-scan packets are passed and the third, which carries blEndJob, is returned;
        // without toEndJob the first one is returned.
        if (h.dwType == kPacketEndScan && (!toEndJob || h.blEndJob)) {
            r.header = h;
            r.got = true;
            break;
        }
    }
    return r;
}

/* The bare rear bytes that follow a front pipe's image packets, when the
 * front is drained without its page's rear being delivered. */
CExtPipe* RearBytesToSkip(CScannerManagerScannerItem* item, bool cancel) {
    // A rear with packets has an end-of-scan of its own and is drained by a separate call, so it
    // must not be skipped in step as well.
    if (RearHasPackets(item) || !item->pReadPipeRear) return nullptr;
    return (item->blDuplex && cancel) || item->blTransferDuplexTwoSide ? item->pReadPipeRear : nullptr;
}

// Publishes the number of the page being ended under csScanningStatus. The log argument is a
// format with one integer and is used only in the end-of-feed flow. EOFFlow is asked first because
// it enters the same critical section.
void SetEndingPage(CScannerManagerScannerItem* item, const char* log) {
    const bool eofFlow = EOFFlow(item);
    ovrshared::EnterOvraCriticalSection(&item->csScanningStatus);
    if (eofFlow) {
        item->dwAPEndingPage = item->dwEndPageCount;
        DbgPrintf(1, log, int(item->dwEndPageCount));
    } else {
        item->dwAPEndingPage = item->dwScanningPage;
    }
    ovrshared::LeaveOvraCriticalSection(&item->csScanningStatus);
}

/* The status or message of a page's end-of-scan packet. */
void TakeEndOfScan(CScannerManagerScannerItem* item, const PipePacketHeader& h) {
    // A packet with neither status nor message changes nothing, so what an earlier image packet of
    // the page put into the item stays.
    if (h.dwStatus) {
        item->dwStatus = h.dwStatus;
        DbgPrintf(1, "  EndPage release unit packet get status %d.", int(h.dwStatus));
    } else if (h.dwMessageStatus) {
        item->dwMessageStatus = h.dwMessageStatus;
        DbgPrintf(1, "  EndPage release unit packet get message %d.", int(h.dwMessageStatus));
    }
}

// Bit 0 of the feeder status must be set for another sheet: 0x03 lets the job go on, 0x02 does
// not. A cancel or a status in the item ends it in either case.
bool JobGoesOn(CScannerManagerScannerItem* item, uint8_t feeder) {
    return (feeder & 1) && !CancelRequested(item) && !item->dwStatus;
}

/* The flow's page count has reached the job's page limit of the
 * application's or of the device's scan parameter. */
bool ReachedJobPages(CScannerManagerScannerItem* item) {
    SCANPARAMETER_UNION ap, io;
    item->pScanner->GetAPScanParameter(&ap);
    item->pScanner->GetNewScanParameter(&io);
    const uint32_t pages = EOFFlow(item) ? item->dwEndPageCount : item->dwScanningPage;
    // A limit of 0 means no limit. The test is for equality, at the end of each page: with
    // JobPages 2 the second EndPage of the end-of-feed flow has raised dwEndPageCount to 2 and the
    // job stops there.
    return (ap.v200.JobPages && pages == ap.v200.JobPages) || (io.v200.JobPages && pages == io.v200.JobPages);
}

// Parks a code of the front page until EndRearPage turns it into the rear page's message or
// status. A StartPage for a front page drops a code that was not collected.
void ForwardToRear(CScannerManagerScannerItem* item, bool asMessage, int32_t code) {
    item->blStopScanForwardDuplexCode = 1;
    item->blStopScanForwardDuplexMessage = asMessage ? 1 : 0;
    item->dwStopScanForwardDupelxCode = code;
}

/* Steps 4 to 6 of the page end for a front page. */
bool EndFrontPage(CScannerManagerScannerItem* item, const SCANPARAMETER_VER200& io) {
    const bool cancel = CancelRequested(item);
    EndOfScan end;
    if (item->blJobStarted) {
        DbgPrintf(1, "  EndPage withdraw image data in pipe.");
        ReadScanWithdrawBuffer(item);
        DbgPrintf(1, "  EndPage wait release unit packet.");
        SetEndingPage(item, "  In EOF flow ending page (%d)");
        // The front's dropped bytes matter only when a rear of bare bytes will still be delivered.
        // A cancelled job delivers no rear, and a rear with packets carries its own sizes.
        const bool counting = SeparateSides(item) && !cancel && !RearHasPackets(item);
        // The cancel flag doubles as toEndJob: a cancelled job is read to its very last
        // end-of-scan packet, a normal page only to its own.
        end = ReadToEndOfScan(item, item->pReadPipe, cancel, RearBytesToSkip(item, cancel), counting, nullptr);
        TakeEndOfScan(item, end.header);
        // With two full pipes and no cancel or error, the front's packet does not decide whether
        // the job is over. The flag stays as it is and EndRearPage sets it from the rear pipe's
        // packet.
        if (!BothSidePipes(item) || cancel || item->dwStatus) item->blJobStarted = end.header.blEndJob ? 0 : 1;
        if (item->dwMessageStatus == kMultipleFeed && !item->blDuplex) {
            DbgPrintf(1, "  simplex multi-feed (message)");
            item->blStopScanHasMessage = 1;
        }
    }
    const uint8_t feeder = end.header.bADFStatus;
    bool result = item->dwStatus == 0;
    CScanner* model = item->pScanner;
    const uint32_t style = model->GetDuplexMultiFeedStyle();
    bool rearFollows = false;
    // No separate rear page follows here, either because the sides are not delivered separately or
    // because the job was cancelled, so the feeder status alone can close the job.
    if (!SeparateSides(item) || cancel) {
        if (!JobGoesOn(item, feeder)) item->blAPJobWorking = 0;
    } else if (item->dwStatus == kMultipleFeed && (style == 1 || style == 2)) {
        rearFollows = true;
        item->blRearPage = 1;
        // Both styles park the multiple feed as a status for the rear page. Style 1 shows the
        // front no stop message, while style 2 also reports it on the front as a message and
        // clears the status so that the front page succeeds.
        if (style == 1) {
            DbgPrintf(1, "  duplex multi-feed: forward to rear page. (status)");
            ForwardToRear(item, false, item->dwStatus);
            if (BothSidePipes(item)) {
                DbgPrintf(1, "  EOF/GL310 duplex mode, reset status.");
                item->dwMessageStatus = item->dwStatus;
                item->dwStatus = 0;
                item->blJobStarted = 1;
            }
        } else {
            DbgPrintf(1, "  duplex multi-feed: set both page. (status)");
            DbgPrintf(1, "  set front page error as message. (status)");
            // The rear page has to know whether another sheet follows, and that comes with the
            // front's end-of-scan packet. EndRearPage copies this value into bLastADFStatus.
            item->bDuplexNextADFStatus = feeder;
            ForwardToRear(item, false, item->dwStatus);
            item->dwStatus = 0;
            item->dwMessageStatus = int32_t(kMultipleFeed);
            item->blStopScanHasMessage = 1;
            /* The job's end-of-scan packet was taken here, except in the
             * modes whose rear pipe brings one of its own. */
            if (BothSidePipes(item)) item->blJobStarted = 1;
            // The shift binds before the mask, so bits 4 and 5 together must hold 1: 0x10 passes,
            // 0x30 gives 3 and does not. The flag set below keeps EndJob from releasing the unit a
            // second time.
            if ((io.ExtParam0 >> 4 & 3) == 1 && !item->blUnitReleasedByEndPage) {
                item->pIo->ReleaseUnit(2);
                item->pIo->IoLockEnd();
                item->blUnitReleasedByEndPage = 1;
            }
        }
        // True in spite of the multiple feed, so that the caller goes on to the rear page where
        // the parked code is reported.
        result = true;
    } else if (item->dwStatus && end.header.blRearFailed && !RearHasPackets(item)) {
        /* The front is whole and its rear failed (mode 0, whose rear has no
         * pipe of its own): the rear page follows and fails. */
        item->blRearPage = 1;
        // EndRearPage puts the code back into dwStatus and returns false. Clearing it here lets
        // the front page end as a good one.
        ForwardToRear(item, false, item->dwStatus);
        item->dwStatus = 0;
        item->bDuplexNextADFStatus = feeder;
        result = true;
    } else if (item->dwStatus) {
        item->blAPJobWorking = 0;
        result = false;
    } else {
        rearFollows = true;
        item->blRearPage = 1;
        if (item->dwMessageStatus == kMultipleFeed) {
            // For a multiple feed that is only a warning, style 2 raises the message flag on both
            // pages, style 1 on the rear page alone, and any other style on the front page alone
            // with nothing forwarded.
            if (style == 2) {
                item->blStopScanHasMessage = 1;
                ForwardToRear(item, true, item->dwMessageStatus);
                DbgPrintf(1, "  duplex multi-feed: forward to rear page. (message)");
            } else if (style == 1) {
                item->blStopScanHasMessage = 0;
                ForwardToRear(item, true, item->dwMessageStatus);
                DbgPrintf(1, "  duplex multi-feed: forward to rear page. (message) Reset front page message.");
            } else {
                item->blStopScanHasMessage = 1;
            }
        }
        item->bDuplexNextADFStatus = feeder;
    }
    /* In the modes whose rear has a pipe of its own, a rear that will not be
     * delivered is drained so that the threads can end. */
    if (BothSidePipes(item) && end.got && !rearFollows) {
        const bool forwarded = item->blStopScanForwardDuplexCode && (style == 1 || style == 2);
        if (forwarded) {
            DbgPrintf(1, "  EOF duplex mode + forward multi-feed to rear, don't clear rear pipe.");
        } else {
            DbgPrintf(1, "  EOF/GL310 duplex mode clear rear pipe data to prevent dead lock.");
            // A thread blocked on a full rear pipe would never end, and EndJob waits for it. After
            // a cancel the pipe is read to the job's end, otherwise only to the end of this
            // sheet's rear.
            ReadToEndOfScan(item, item->pReadPipeRear, cancel, nullptr, false, "Rear");
        }
        if (ReachedJobPages(item)) DbgPrintf(1, "  Till max scan count (%i) in (front) Page.", int(io.JobPages));
        if (cancel) DbgPrintf(1, "  Cancel in (front) Page.");
        if (item->dwStatus) DbgPrintf(1, "  Error in (front) Page.");
    }
    return result;
}

// Ends the rear side in a fixed order: drop the leftover data, take the rear pipe's own
// end-of-scan if it has one, apply the code parked by the front, then drain a cancelled job. False
// means that a status is left in the item or was forwarded.
bool EndRearPage(CScannerManagerScannerItem* item, const SCANPARAMETER_VER200&) {
    DbgPrintf(1, "  EndPage rear page.");
    DbgPrintf(1, "  EndPage withdraw rear image data in pipe.");
    ReadScanWithdrawBuffer(item);
    // From here on the next StartPage and EndPage treat the page as a front again.
    item->blRearPage = 0;
    item->bLastADFStatus = item->bDuplexNextADFStatus;
    const bool cancel = CancelRequested(item);
    bool result = true;
    if (BothSidePipes(item) && item->blJobStarted) {
        DbgPrintf(1, "  (EOF/GL310 duplex mode) EndPage wait release unit packet.");
        SetEndingPage(item, "  (EOF/GL310 duplex mode) Ending page (%d)");
        EndOfScan end = ReadToEndOfScan(item, item->pReadPipeRear, cancel, nullptr, false, "Rear");
        TakeEndOfScan(item, end.header);
        item->blJobStarted = end.header.blEndJob ? 0 : 1;
        if (cancel && item->blDuplexMode7 && item->blJobStarted) {
            DbgPrintf(1, "  Cancel in (rear) Page.");
            DbgPrintf(1, "  Has next Page.");
            DbgPrintf(1, "  GL310 duplex mode clear front pipe data to prevent dead lock.");
            end = ReadToEndOfScan(item, item->pReadPipe, true, nullptr, false, nullptr);
            item->blJobStarted = end.header.blEndJob ? 0 : 1;
        }
    }
    // A cancelled page does not collect the parked code. The flag then stays set, and the drain
    // test further down still sees it.
    if (SeparateSides(item) && !cancel && item->blStopScanForwardDuplexCode) {
        const int32_t code = item->dwStopScanForwardDupelxCode;
        if (item->blStopScanForwardDuplexMessage) {
            item->dwMessageStatus = code;
            item->blStopScanHasMessage = 1;
            DbgPrintf(1, "  forward message(%d) in rear Page.", int(code));
        } else {
            // As a status the code also ends the job: JobGoesOn below finds dwStatus set and
            // blAPJobWorking is cleared.
            item->dwStatus = code;
            DbgPrintf(1, "  forward status(%d) in rear Page.", int(code));
            result = false;
        }
        item->blStopScanForwardDuplexCode = 0;
    }
    /* A multi-feed warning forwarded to this rear page leaves the pipes to
     * the job end, which drains them while the IO thread runs. */
    const bool forwardedMessage = item->blStopScanForwardDuplexCode && item->blStopScanForwardDuplexMessage;
    if (cancel && (item->bLastADFStatus & 1) && item->blJobStarted && !forwardedMessage) {
        DbgPrintf(1, "  Cancel in (rear) Page wait release unit.");
        const bool rearPackets = RearHasPackets(item);
        // Bare rear bytes are skipped in step with the front packets. A rear with packets is left
        // alone here and read to its own last end-of-scan by the next call.
        ReadToEndOfScan(item, item->pReadPipe, true, rearPackets ? nullptr : item->pReadPipeRear, false, nullptr);
        if (rearPackets) ReadToEndOfScan(item, item->pReadPipeRear, true, nullptr, false, "Rear");
        // Packets dropped during the drain may have put statuses or messages into the item. They
        // belong to pages nobody receives, so a cancelled job does not report them.
        item->dwStatus = item->dwMessageStatus = 0;
        item->blJobStarted = 0;
    }
    if (!JobGoesOn(item, item->bLastADFStatus)) item->blAPJobWorking = 0;
    if (item->dwStatus) result = false;
    return result;
}

/* End-of-scan packets for threads whose producer never started. */
void WakeStrandedThreads(CScannerManagerScannerItem* item) {
    using ovrshared::IsValidOvraThread;
    // One end-job packet goes in at the head of each broken chain, and the threads hand it on to
    // those behind them. A thread whose producer is running is not fed, since it gets the packet
    // from there.
    const PipePacketHeader h = EndJobPacket(0);
    auto feed = [&h](CExtPipe* pipe) {
        if (pipe) WritePacket(pipe, h);
    };
    const bool io = IsValidOvraThread(&item->threadIO);
    const bool demux = IsValidOvraThread(&item->threadDeMux), iruv = IsValidOvraThread(&item->threadDeIRUV);
    const bool decode = IsValidOvraThread(&item->threadJPEGDec), image = IsValidOvraThread(&item->threadImageProcess);
    const bool encode = IsValidOvraThread(&item->threadJPEGEnc);
    // A valid IO thread handle means the chain has its producer, so nothing is written from here.
    if (io) return;
    if (demux || iruv || decode) feed(item->pIOPipe);
    if (decode && item->blDuplex) feed(item->pIOPipeRear);
    const bool imageFed = demux || iruv || decode;
    if (image && !imageFed) {
        feed(item->pImageInputPipe);
        // In duplex the image thread may read an end-of-scan from each side in turn, so the rear
        // pipe needs a packet as well.
        if (item->blDuplex) feed(item->pImageInputPipeRear);
    }
    // The encoder's producer is the image thread when blJpegImageProcess is set, otherwise the
    // decoder. With the flag set and the image thread running, the end packet fed above reaches
    // the encoder through pImageOutputPipe.
    if (encode && !(item->blJpegImageProcess ? image : decode)) {
        feed(item->blJpegImageProcess ? item->pImageOutputPipe : item->pJPEGDecodeOutputPipe);
        if (item->blDuplex)
            feed(item->blJpegImageProcess ? item->pImageOutputPipeRear : item->pJPEGDecodeOutputPipeRear);
    }
}

/* Lets the threads of a job that is ended early run to their end: the IO
 * thread is told to stop, and what they deliver is dropped. */
void DrainRunningJob(CScannerManagerScannerItem* item) {
    // Without an IO thread no end-of-scan would ever arrive and the reads below would not return.
    if (!item->blJobStarted || !ovrshared::IsValidOvraThread(&item->threadIO)) return;
    ovrshared::EnterOvraCriticalSection(&item->csScanningStatus);
    // The flag has to be up before WakeIOThread, or the IO thread could wake and start another
    // page.
    item->blCancelFlag = 1;
    ovrshared::LeaveOvraCriticalSection(&item->csScanningStatus);
    WakeIOThread(item);
    ReadScanWithdrawBuffer(item);
    const bool rearPackets = RearHasPackets(item);
    // Both names may stand for the same pipe. Draining it twice would wait for a second job end
    // that does not come.
    const bool twoPipes = item->pReadPipeRear && item->pReadPipeRear != item->pReadPipe;
    EndOfScan end =
        ReadToEndOfScan(item, item->pReadPipe, true, twoPipes && !rearPackets ? item->pReadPipeRear : nullptr,
                        false, nullptr);
    if (twoPipes && rearPackets) ReadToEndOfScan(item, item->pReadPipeRear, true, nullptr, false, "Rear");
    if (end.got) item->blJobStarted = 0;
}

// Does nothing for a thread that was never started, so EndJob can name them all. The wait has no
// time limit here, which is why the pipes are drained first.
void Join(ovrshared::OvraThread* thread, uint64_t* id) {
    if (!ovrshared::IsValidOvraThread(thread)) return;
    ovrshared::WaitOvraThread(thread);
    ovrshared::DestroyOvraThread(thread);
    *thread = 0;
    *id = 0;
}

// Takes the pointer by reference and clears it, so freeing it again does nothing. For array
// allocations only.
template <class T>
void Free(T*& p) {
    delete[] p;
    p = nullptr;
}

// Must run after all worker threads have been joined, as they use these buffers, pipes and chains.
// Everything is cleared as well as freed, so a second call finds only null pointers.
void FreeJob(CScannerManagerScannerItem* item) {
    Free(item->pAllocBuffer);
    Free(item->pDeIRUVBuffer);
    Free(item->pJPEGDecodeBuffer);
    Free(item->pJPEGEncodeBuffer);
    Free(item->pAPBuffer);
    Free(item->pAPBufferRear);
    Free(item->pRearHold);
    item->qwRearHoldCapacity = item->qwRearHoldLimit = item->qwRearHoldSize = item->qwRearHoldDelivered = 0;
    item->blRearHoldComplete = item->blRearHoldEndOfSheet = 0;
    // These pointers are cleared and not freed; the allocations released above are the ones this
    // function owns.
    item->pIOBuffer[0] = item->pIOBuffer[1] = nullptr;
    for (uint8_t*& p : item->pImageBuffer) p = nullptr;
    for (uint8_t*& p : item->pDeIRUVPlane) p = nullptr;
    item->dwAPBufferSize = 0;
    item->blRearPage = 0;
    item->dwScanningPage = item->dwEndPageCount = 0;
    ovrshared::EnterOvraCriticalSection(&item->csScanningStatus);
    item->blCancelFlag = 0;
    item->blEOFReceived = 0;
    ovrshared::LeaveOvraCriticalSection(&item->csScanningStatus);
    item->blAPBufferAdjusted = 0;
    item->blPageScanStarted = item->blIOThreadWaitStartScan = item->blIOThreadWakeUp = item->blIOThreadEnded = 0;
    // PipeCreated owns the pipes. The named pointers below are further references to them, several
    // of which may be the same pipe, so they are only set to null.
    for (CExtPipe*& p : item->PipeCreated) {
        delete p;
        p = nullptr;
    }
    CExtPipe** pipes[] = {&item->pIOPipe, &item->pIOPipeRear, &item->pDeDuplexOutputPipe,
                          &item->pDeDuplexOutputPipeRear, &item->pDeIRUVOutputPipe, &item->pDeIRUVOutputPipeIR,
                          &item->pDeIRUVOutputPipeUV, &item->pJPEGDecodeOutputPipe,
                          &item->pJPEGDecodeOutputPipeRear, &item->pJPEGEncodeInputPipe,
                          &item->pJPEGEncodeInputPipeRear, &item->pJPEGEncodeOutputPipe,
                          &item->pJPEGEncodeOutputPipeRear, &item->pImageInputPipe, &item->pImageInputPipeRear,
                          &item->pImageOutputPipe, &item->pImageOutputPipeRear, &item->pReadPipe,
                          &item->pReadPipeRear};
    for (CExtPipe** p : pipes) *p = nullptr;
    item->ReadScanStatus.pCopyPipe = item->ReadScanStatus.pRearPipe = nullptr;
    delete item->pImageProcessObj;
    delete item->pImageProcessRearObj;
    delete item->pImageProcessIRUVObj;
    item->pImageProcessObj = item->pImageProcessRearObj = item->pImageProcessIRUVObj = nullptr;
    ovrshared::OvrJFIFFree(&item->APJFIF);
    // Left set, the flag would make ReadToEndOfScan take this job's last packet for the first one
    // of the next job.
    item->blHeldEndOfScan = 0;
}

}  // namespace

// Supplies the start of the debug file names: the pattern "%s-APRawFront%03d.raw" with page 1
// gives OvrDrv-APRawFront001.raw.
const char* DebugFilePrefix(const CScannerManagerScannerItem*) { return "OvrDrv"; }

bool CancelRequested(CScannerManagerScannerItem* item) {
    ovrshared::EnterOvraCriticalSection(&item->csScanningStatus);
    const bool cancel = item->blCancelFlag;
    ovrshared::LeaveOvraCriticalSection(&item->csScanningStatus);
    return cancel;
}

// Sets the read state for a new front page. Starting with an end-of-page as the previous type
// makes the next image packet count as the start of a page.
void ResetReadState(CScannerManagerScannerItem* item) {
    ReadScanStatusRecord& r = item->ReadScanStatus;
    r = ReadScanStatusRecord();
    r.pCopyPipe = item->pReadPipe;
    r.pRearPipe = item->pReadPipeRear;
    r.bADFStatus = item->bLastADFStatus;
    r.dwPreviousType = kPacketEOP;
    GetBufferStatusRecord& g = item->GetBufferStatus;
    // The fill setting outlives the page, so it is carried across the reset of the record.
    const uint8_t fill = g.bFillZero;
    g = GetBufferStatusRecord();
    g.bFillZero = fill;
    g.dwType = kPacketEOP;
}

// A hand-shake in two steps: wait until the IO thread says it is waiting, clear that flag and
// signal, then wait until it confirms with blIOThreadWakeUp. Either loop also ends when the thread
// has ended. Call it without holding mutexStartScan.
void WakeIOThread(CScannerManagerScannerItem* item) {
    ovrshared::LockOvraMutex(&item->mutexStartScan);
    while (!item->blIOThreadEnded && !item->blIOThreadWaitStartScan) {
        // The mutex is given up during the sleep of 0.1 seconds, since the IO thread needs it to
        // change the flags tested by the loop.
        ovrshared::UnlockOvraMutex(&item->mutexStartScan);
        usleep(kWakePoll);
        ovrshared::LockOvraMutex(&item->mutexStartScan);
    }
    if (item->blIOThreadEnded) {
        ovrshared::UnlockOvraMutex(&item->mutexStartScan);
        return;
    }
    item->blIOThreadWaitStartScan = 0;
    ovrshared::SignalOvraCondition(&item->condStartScan);
    while (!item->blIOThreadEnded && !item->blIOThreadWakeUp) {
        ovrshared::UnlockOvraMutex(&item->mutexStartScan);
        usleep(kWakePoll);
        ovrshared::LockOvraMutex(&item->mutexStartScan);
    }
    // Taking back the confirmation readies the flag for the next page; left set, the next call
    // would return before the thread had woken.
    item->blIOThreadWakeUp = 0;
    ovrshared::UnlockOvraMutex(&item->mutexStartScan);
}

void DoCancel(CScannerManagerScannerItem* item) {
    DbgPrintf(1, "=> DoCancel");
    ovrshared::EnterOvraCriticalSection(&item->csScanningStatus);
    // Before the first page has begun the counter is 0 and no cancel is recorded. The network
    // waits below are broken off all the same.
    if (item->dwScanningPage) item->blCancelFlag = 1;
    ovrshared::LeaveOvraCriticalSection(&item->csScanningStatus);
    /* A thread that waits on a network link wakes up. */
    if (item->pIo) item->pIo->CancelWaits();
    SCANPARAMETER_UNION ap;
    item->pScanner->GetAPScanParameter(&ap);
    ovrshared::LockOvraMutex(&item->mutexStartScan);
    const bool started = item->blPageScanStarted;
    ovrshared::UnlockOvraMutex(&item->mutexStartScan);
    // Only page mode, bit 0 of CtrlMode, has an IO thread that pauses between pages. Without a
    // started page scan WakeIOThread could poll for a thread that never announces itself.
    if ((ap.v200.CtrlMode & 1) && item->pScanner->GetFeature(60) && started) {
        DbgPrintf(1, " Page mode set event to let IOThread continue scan.");
        WakeIOThread(item);
    }
    DbgPrintf(1, "<= DoCancel ");
}

bool StartPage(CScannerManagerScannerItem* item) {
    DbgPrintf(1, "=>StartPage()");
    if (item->blContinuousScan) {
        DbgPrintf(1, "Start Page Do nothing in continous mode");
    } else if (item->blRearPage) {
        DbgPrintf(1, "StartPage rear page do nothing");
        ReadScanStatusRecord& r = item->ReadScanStatus;
        r.bADFStatus = item->bLastADFStatus;
        // Only the per-page flags are reset for a rear page. The rest of the read state, such as
        // the front byte count, comes from the front of the same sheet and is still needed.
        r.blEOPPadding = r.blHasMessage = 0;
        r.lMessage = 0;
        r.blNoPacket = 0;
        item->GetBufferStatus.dwStage = 4;
        item->GetBufferStatus.dwLastSize = 0;
    } else {
        DbgPrintf(1, " StartPage (1) Reset variable");
        ResetReadState(item);
        // A code parked for a rear page that was never ended must not show up on the rear of a
        // later sheet.
        item->blStopScanForwardDuplexCode = 0;
        ovrshared::EnterOvraCriticalSection(&item->csScanningStatus);
        item->blCancelFlag = 0;
        ovrshared::LeaveOvraCriticalSection(&item->csScanningStatus);
    }
    if (ovrshared::gdwDebugLevel >= 3) {
        SCANPARAMETER_UNION ap;
        item->pScanner->GetAPScanParameter(&ap);
        const bool jpeg = IsJpegClass(ap.v200.ScanMode);
        char front[64], rear[64];
        // The counter has not yet moved on to this page, hence the 1 added: with dwScanningPage at
        // 0 the first page's files end in 001.
        std::snprintf(front, sizeof front, jpeg ? "%s-APRawFront%03d.jpg" : "%s-APRawFront%03d.raw",
                      DebugFilePrefix(item), int(item->dwScanningPage + 1));
        std::snprintf(rear, sizeof rear, jpeg ? "%s-APRawRear%03d.jpg" : "%s-APRawRear%03d.raw",
                      DebugFilePrefix(item), int(item->dwScanningPage + 1));
        ovrshared::DeleteDebugRawFile(front);
        if (item->blTransferDuplexTwoSide) ovrshared::DeleteDebugRawFile(rear);
    }
    DbgPrintf(1, "<=StartPage() ret=%d", 1);
    return true;
}

bool EndPage(CScannerManagerScannerItem* item) {
    DbgPrintf(1, "=>EndPage");
    SCANPARAMETER_UNION io;
    item->pScanner->GetNewScanParameter(&io);
    const bool cancel = CancelRequested(item);
    bool result = true;
    // These flows leave the pipes alone at a page end. Only a continuous scan may close the job
    // here, when no sheet or held rear page is left, or after a cancel or an error.
    if (item->blContinuousScan || (item->blEOFCarry && !cancel && !item->dwStatus)) {
        /* A rear page still held for the caller keeps the job going after
         * the feeder's last sheet. */
        const bool more = (item->bLastADFStatus & 1) || item->blRearHoldComplete;
        if (item->blContinuousScan && !(more && !cancel && !item->dwStatus)) item->blAPJobWorking = 0;
        DbgPrintf(1, "<=EndPage Ret=%d", 1);
        return true;
    }
    // Counted before either side is ended, because SetEndingPage and ReachedJobPages expect the
    // number to include this page. Front and rear each count as one.
    if (EOFFlow(item)) ++item->dwEndPageCount;
    if (item->blRearPage) result = EndRearPage(item, io.v200);
    else result = EndFrontPage(item, io.v200);
    if (ReachedJobPages(item)) {
        item->blAPJobWorking = 0;
        /* A rear side that the page limit leaves undelivered, in the modes
         * whose rear pipe brings the job's end of scan: drained, so that
         * the job end finds its threads ended. */
        if (item->blRearPage && BothSidePipes(item) && item->blJobStarted) {
            // With a limit of 1 in duplex, the front's end already reaches it while EndFrontPage
            // has just announced a rear page. That rear is read to its end-of-scan, whose blEndJob
            // settles whether the job is still running.
            const EndOfScan end = ReadToEndOfScan(item, item->pReadPipeRear, false, nullptr, false, "Rear");
            item->blJobStarted = end.header.blEndJob ? 0 : 1;
        }
    }
    DbgPrintf(1, "<=EndPage Ret=%d", result ? 1 : 0);
    return result;
}

// The order matters: stranded threads get their end packet, a running job is drained, the threads
// are joined, and only then are the pipes and buffers they use freed and the unit released.
bool EndJob(CScannerManagerScannerItem* item) {
    DbgPrintf(1, "=>EndJob()");
    bool result = true;
    if (IOThreadEnded(item) || !ovrshared::IsValidOvraThread(&item->threadIO)) WakeStrandedThreads(item);
    if (item->blContinuousScan && item->blJobStarted && !IOThreadEnded(item)) {
        DbgPrintf(1, "  EndJob continuous scan withdraw image data in pipe.");
        ReadScanWithdrawBuffer(item);
        /* The rear of a two-side transfer is bare bytes in step with the
         * front's image packets: skipped with them. */
        EndOfScan end = ReadToEndOfScan(item, item->pReadPipe, false, RearBytesToSkip(item, false), false, nullptr);
        // The end packet's status replaces whatever was in the item, including with 0.
        item->dwStatus = end.header.dwStatus;
        if (!end.header.blEndJob) item->blJobStarted = 1;
        else item->blJobStarted = 0;
        if (end.header.dwStatus) result = false;
    }
    DrainRunningJob(item);
    // Joined from the IO thread onwards; the end-job packet that lets the later threads finish
    // travels the same way.
    Join(&item->threadIO, &item->threadIdIO);
    Join(&item->threadDeIRUV, &item->threadIdDeIRUV);
    Join(&item->threadDeMux, &item->threadIdDeMux);
    Join(&item->threadJPEGDec, &item->threadIdJPEGDec);
    Join(&item->threadJPEGEnc, &item->threadIdJPEGEnc);
    Join(&item->threadImageProcess, &item->threadIdImageProcess);
    Join(&item->threadAPRead, &item->threadIdAPRead);
    const bool releasedByEndPage = item->blUnitReleasedByEndPage;
    FreeJob(item);
    item->blJobStarted = 0;
    item->blUnitReleasedByEndPage = 0;
    // EndFrontPage may have released the unit already after a multiple feed. FinishReadImage is
    // called in both cases.
    if (!releasedByEndPage) {
        item->pIo->ReleaseUnit(2);
        item->pIo->IoLockEnd();
    }
    item->pIo->FinishReadImage();
    DbgPrintf(1, "<=EndJob() ret=%d", result ? 1 : 0);
    return result;
}

}  // namespace ovrdrv
