/* The page calls of a scan job: the read state of a new page, and the end of
 * a page: what the caller left of it is dropped, the packets up to the
 * release of the scan unit are taken in, and the job goes on or ends. */
#include <cstdio>
#include <cstring>

#include "CScanner.h"
#include "DeviceFeatures.h"
#include "OvrDriverState.h"
#include "ScanJob.h"
#include "dbg.h"

namespace ovrlld {

using namespace ovrshared;

namespace {

// The codes go in pairs, 3101 with 187 and 2033 with 253. EndPage compares dwStatusLong with the
// long code but dwMessageStatus with the short one, so the two sets must not be mixed.
constexpr uint32_t kLongMultiFeed = 3101;
constexpr uint32_t kLongSkew = 2033;
constexpr uint32_t kMessageMultiFeed = 187;
constexpr uint32_t kMessageSkew = 253;

/* A header from a pipe; a pipe that refuses counts as the end of the job. */
PipePacketHeader ReadHeader(CExtPipe* pipe) {
    PipePacketHeader h = MakePacket(kPacketEndOfScan, 0);
    // A null pipe takes the same way out as a refused read. The header is built anew there, so no
    // bytes of a failed read can be left in it.
    if (!pipe || !pipe->Read(sizeof h, reinterpret_cast<uint8_t*>(&h))) {
        h = MakePacket(kPacketEndOfScan, 0);
        // The end-of-job mark lets DrainToRelease return even when it waits for the end of the
        // job, and makes EndPage clear blThreadScanning. The non-zero status makes EndPage return
        // false.
        h.blEndJob = 1;
        h.dwStatus = 250;
        h.dwStatusLong = 2023;
    }
    return h;
}

void LogPacket(const PipePacketHeader& h) {
    DbgPrintf(1, " Get Packet type=%d ", int(h.dwType));
    DbgPrintf(1, " Get Packet dwSize=%d ", int(h.dwSize));
    DbgPrintf(1, " Get Packet bADFStatus=%d ", h.bADFStatus);
    DbgPrintf(1, " Get Packet dwStatusLong=%d ", int(h.dwStatusLong));
    DbgPrintf(1, " Get Packet dwMessageStatusLong=%d ", int(h.dwMessageStatusLong));
}

// Parks a condition of the front page until EndPage runs for its rear page. With asMessage true it
// comes out there as a message and the page still succeeds; with false it becomes the status and
// that call returns false. There is room for one condition, so a second call replaces the first.
void HoldForRear(uint32_t code, uint32_t longCode, bool asMessage) {
    blStopScanForwardDuplexCode = true;
    blStopScanForwardDuplexMessage = asMessage;
    dwStopScanForwardDupelxCode = code;
    dwStopScanForwardDuplexCodeLong = longCode;
}

/* The job's page limits, after a page that ended without fault. */
void DecidePageLimit() {
    const SCANPARAMETER& a = gSaveScanParameter;
    // Either page total ends the job, in batch mode or not, on the page whose number equals it.
    if (dwScanningPage == a.byTotalpages || dwScanningPage == gNewScanParameter.byTotalpages) {
        blAPJobWorking = false;
    } else if (!a.EnableBatchScan) {
        // Outside batch mode page 1 ends the job, except with ScanMethod 4: there 1 >= 2 fails,
        // the job goes on, and page 2 ends it.
        if (dwScanningPage >= (a.ScanMethod == 4 ? 2u : 1u)) blAPJobWorking = false;
    } else if (!blScanFromMemory && (!(bLastADFStatus & 1) || IsCancelled() || dwStatusLong)) {
        // A batch ends here once bit 0 of the ADF status is clear, a cancel came or a status is
        // set. While blScanFromMemory is set the test is skipped, because a rear page is still to
        // be handed out.
        blAPJobWorking = false;
    }
}

}  // namespace

void StoreMicrPacket(const uint8_t* payload) {
    // The record copy overwrites pData with bytes from the packet, so the pointer is kept aside
    // and put back.
    uint8_t* data = PageMicrData.pData;
    std::memcpy(&PageMicrData, payload, kMicrRecordSize);
    PageMicrData.pData = data;
    std::memcpy(bMicrDataBuffer, payload + kMicrRecordSize, kMicrDataSize);
    DbgPrintf(1, "AP get micr data ");
    DbgPrintf(1, "RecordNo=%d", int(PageMicrData.RecordNo));
    DbgPrintf(1, "FontType=%d", int(PageMicrData.FontType));
    /* The cheque line is not written to the log: only its length. */
    if (gdwDebugLevel > 0) DbgPrintf(1, "Dump micr data (%d bytes)", int(kMicrDataSize));
}

// Empties the front pipe packet by packet and returns the end-of-scan header that stopped it. With
// untilEndJob, releases without blEndJob are passed over. A pipe that refuses ends the loop in
// both modes, through the header ReadHeader makes up.
PipePacketHeader DrainToRelease(bool bothPipes, bool untilEndJob) {
    for (;;) {
        const PipePacketHeader h = ReadHeader(pReadPipe);
        // The payload has to leave the pipe before the next header is read, or image bytes would
        // be taken for a header.
        if (h.dwSize) pReadPipe->Read(h.dwSize, nullptr);
        // Headers travel in the front pipe alone; the rear pipe holds dwSize bytes of its own for
        // an image packet, so the same amount is dropped there.
        if (bothPipes && h.dwType == kPacketImage && h.dwSize && pReadPipeRear) pReadPipeRear->Read(h.dwSize, nullptr);
        if (h.dwType == kPacketEndOfPage) pReadPipe->DecreasePageCount();
        if (h.dwType == kPacketEndOfScan && (!untilEndJob || h.blEndJob)) return h;
    }
}

// Prepares the read state for one of three cases: nothing in continuous mode, a light reset for a
// rear page already in the pipe, or a full reset for a new sheet. It has no failing path.
bool StartPage() {
    DbgPrintf(1, "=>StartPage() ");
    if (blContinuousScan) {
        DbgPrintf(1, "Start Page Do nothing in continous mode");
    } else if (blScanFromMemory) {
        DbgPrintf(1, "StartPage rear page do nothing");
        // The record is not cleared as a whole here: dwFrontBytesForRear was counted while the
        // front page ended, and EndPage still needs it to empty the rear pipe.
        GetBufferStatus.dwStage = 4;
        GetBufferStatus.dwLastPacketSize = 0;
        ReadScanStatus.bADFStatus = bLastADFStatus;
        ReadScanStatus.blEOPPadding = false;
        ReadScanStatus.blHasMessage = false;
    } else {
        DbgPrintf(1, " StartPage (1) Reset variable");
        GetBufferStatus = GetBufferStatusRecord{};
        ReadScanStatus = ReadScanStatusRecord{};
        ReadScanStatus.pPipe = pReadPipe;
        // The rear pipe joins the read state only when both sides are handed out together.
        // Otherwise the rear side comes as a page of its own later.
        ReadScanStatus.pRearPipe = blTransferDuplexTwoSide ? pReadPipeRear : nullptr;
        ReadScanStatus.bADFStatus = bLastADFStatus;
        // The page starts as if an end-of-page packet had just been read, so no packet of the page
        // before counts as open.
        ReadScanStatus.dwPreviousType = kPacketEndOfPage;
        ReadScanStatus.dwCurrentType = kPacketEndOfPage;
        // A condition held for a rear page that was never ended must not reach the rear page of
        // this sheet.
        blStopScanForwardDuplexCode = false;
        /* A warning belongs to the page it came with. */
        dwMessageStatus = dwMessageStatusLong = 0;
        EnterOvraCriticalSection(&csScanningStatus);
        blCancelFlag = false;
        LeaveOvraCriticalSection(&csScanningStatus);
    }
    if (gdwDebugLevel >= 3) {
        const char* ext = blScanJpegModes && pScanner->GetFeature(DF_JPEG_RAW_DATA) ? "jpg" : "raw";
        // The number is one above dwScanningPage: with 0 the name is APRawFront001 plus the
        // extension. Files of an earlier run with that name are deleted, so old data does not mix
        // with the new dump.
        std::snprintf(szAPRawFileNameFront, sizeof szAPRawFileNameFront, "APRawFront%03d.%s", int(dwScanningPage + 1), ext);
        std::snprintf(szAPRawFileNameRear, sizeof szAPRawFileNameRear, "APRawRear%03d.%s", int(dwScanningPage + 1), ext);
        DeleteDebugRawFile(szAPRawFileNameFront);
        if (blTransferDuplexTwoSide) DeleteDebugRawFile(szAPRawFileNameRear);
    }
    DbgPrintf(1, "<=StartPage() ret=%d", 1);
    return true;
}

// Ends a page in one of three ways: continuous mode only decides whether the job goes on, a rear
// page empties its pipe and delivers what the front page held back, and any other page drains the
// front pipe up to the release packet. The result turns false when a status is taken from a packet
// or from a held code; a message alone leaves it true.
bool EndPage() {
    DbgPrintf(1, "=>EndPage");
    bool ret = true;
    if (blContinuousScan) {
        if (!(bLastADFStatus & 1) || IsCancelled() || dwStatusLong) blAPJobWorking = false;
        DbgPrintf(1, "<=EndPage Ret=%d", 1);
        return true;
    }
    if (blScanFromMemory) {
        DbgPrintf(1, "  EndPage rear page.");
        DbgPrintf(1, "  EndPage withdraw rear image data in pipe.");
        ReadScanWithdrawBuffer();
        /* What the caller did not read of the rear page stays in the rear
         * pipe: drop it, so the next sheet starts clean. */
        if (GetBufferStatus.dwStage == 4 && GetBufferStatus.dwFrontBytesForRear && pReadPipeRear)
            pReadPipeRear->Read(GetBufferStatus.dwFrontBytesForRear, nullptr);
        GetBufferStatus.dwFrontBytesForRear = 0;
        // This and the next line must come before the decisions below: DecidePageLimit skips its
        // batch test while blScanFromMemory is set, and the ADF status must be the one from the
        // release packet, kept since the front page ended.
        blScanFromMemory = false;
        bLastADFStatus = bDuplexNextADFStatus;
        if (!IsCancelled()) {
            if (blStopScanForwardDuplexCode) {
                // Cleared on delivery, so the held condition is reported once.
                blStopScanForwardDuplexCode = false;
                if (blStopScanForwardDuplexMessage) {
                    DbgPrintf(1, "  forward message(%d) in rear Page.", int(dwStopScanForwardDuplexCodeLong));
                    dwMessageStatus = dwStopScanForwardDupelxCode;
                    dwMessageStatusLong = dwStopScanForwardDuplexCodeLong;
                    blStopScanHasMessage = true;
                } else {
                    DbgPrintf(1, "  forward satatus(%d) in rear Page.", int(dwStopScanForwardDuplexCodeLong));
                    SetStatusPair(dwStopScanForwardDupelxCode, dwStopScanForwardDuplexCodeLong);
                    ret = false;
                }
            }
            if (!(bLastADFStatus & 1) || dwStatusLong) blAPJobWorking = false;
            else DecidePageLimit();
        } else {
            // After a cancel the scan may still be filling the pipes, so they are emptied up to
            // the end of the job. The wait is left out when a status is held, when ADF bit 0 is
            // clear or when the scan has already ended, as no further release may come then.
            const bool statusHeld = blStopScanForwardDuplexCode && !blStopScanForwardDuplexMessage;
            if (!statusHeld && (bLastADFStatus & 1) && blThreadScanning) {
                DbgPrintf(1, "  Cancel in rear Page wait release unit.");
                DrainToRelease(true, true);
            }
            // A cancelled rear page ends without status or message and still returns true.
            SetStatusPair(0, 0);
            dwMessageStatus = dwMessageStatusLong = 0;
            blThreadScanning = false;
            blAPJobWorking = false;
        }
        DbgPrintf(1, "<=EndPage Ret=%d", ret);
        return ret;
    }

    const bool separateRear = blDuplex && !blTransferDuplexTwoSide;
    PipePacketHeader release = MakePacket(kPacketEndOfScan, bLastADFStatus);
    if (blThreadScanning) {
        DbgPrintf(1, "  EndPage withdraw image data in pipe.");
        ReadScanWithdrawBuffer();
        DbgPrintf(1, "  EndPage wait release unit packet.");
        EnterOvraCriticalSection(&csScanningStatus);
        dwAPEndingPage = dwScanningPage;
        LeaveOvraCriticalSection(&csScanningStatus);
        for (;;) {
            const PipePacketHeader h = ReadHeader(pReadPipe);
            LogPacket(h);
            // The size must match exactly, because the payload goes into a fixed array. A packet
            // of this type with another size is dropped like any other payload.
            if (h.dwType == kPacketMicr && h.dwSize == kMicrPacketSize) {
                uint8_t payload[kMicrPacketSize];
                pReadPipe->Read(kMicrPacketSize, payload);
                StoreMicrPacket(payload);
            } else if (h.dwSize) {
                pReadPipe->Read(h.dwSize, nullptr);
            }
            if (h.dwType == kPacketImage) {
                if (h.dwSize && blTransferDuplexTwoSide && pReadPipeRear) pReadPipeRear->Read(h.dwSize, nullptr);
                // The rear pipe still holds as many bytes as the front packets dropped here. Two
                // packets of 1000 bytes add 2000, which EndPage of the rear page removes if the
                // caller did not read them.
                if (separateRear) GetBufferStatus.dwFrontBytesForRear += h.dwSize;
                // A status does not stop the loop: the packets up to the release must still be
                // taken out, or the next page would begin with them.
                if (h.dwStatus) {
                    DbgPrintf(1, "  EndPage ImagePacket before ReleaseUnit packet get status %d.", int(h.dwStatusLong));
                    SetStatusPair(h.dwStatus, h.dwStatusLong);
                    ret = false;
                }
                if (h.dwMessageStatus) {
                    DbgPrintf(1, "  EndPage: ImagePacket before ReleaseUnit packet get message %d.",
                              int(h.dwMessageStatusLong));
                    dwMessageStatus = h.dwMessageStatus;
                    dwMessageStatusLong = h.dwMessageStatusLong;
                }
            } else if (h.dwType == kPacketEndOfPage) {
                pReadPipe->DecreasePageCount();
            } else if (h.dwType == kPacketEndOfScan) {
                if (h.dwStatus) {
                    DbgPrintf(1, "  EndPage release unit packet get status %d.", int(h.dwStatusLong));
                    SetStatusPair(h.dwStatus, h.dwStatusLong);
                    ret = false;
                }
                if (h.dwMessageStatus) {
                    dwMessageStatus = h.dwMessageStatus;
                    dwMessageStatusLong = h.dwMessageStatusLong;
                }
                // A release that does not end the job leaves the flag set, so the next front page
                // waits for its own release.
                blThreadScanning = !h.blEndJob;
                release = h;
                break;
            }
        }
    }

    const bool cancelled = IsCancelled();
    // With a separate rear page a status does not end the job yet, since a multi-feed may be
    // passed on to the rear page below.
    if (cancelled || (dwStatusLong && !separateRear)) {
        blAPJobWorking = false;
    } else if (!separateRear) {
        bLastADFStatus = release.bADFStatus;
        if (!(release.bADFStatus & 1)) blAPJobWorking = false;
        if (!blDuplex && (dwMessageStatus == kMessageMultiFeed || dwMessageStatus == kMessageSkew)) {
            DbgPrintf(1, dwMessageStatus == kMessageMultiFeed ? "  simplex multi-feed (status)" : "  simplex skew (status)");
            blStopScanHasMessage = true;
        }
    } else {
        blScanFromMemory = true;
        // The new ADF status is put aside; bLastADFStatus keeps the old one until the rear page
        // ends.
        bDuplexNextADFStatus = release.bADFStatus;
        const uint32_t style = pScanner->GetDuplexMultiFeedStyle();
        // With style 1 the front page succeeds and the rear page gets the status; with style 2
        // both get it. With another style the next branch ends the job and gives up the rear page.
        if (dwStatusLong == kLongMultiFeed && (style == 1 || style == 2)) {
            DbgPrintf(1, "  duplex multi-feed: forward to rear page. (status)");
            HoldForRear(kMessageMultiFeed, kLongMultiFeed, false);
            if (style == 1) {
                SetStatusPair(0, 0);
                ret = true;
            }
        } else if (dwStatusLong) {
            blAPJobWorking = false;
            blScanFromMemory = false;
        } else if (dwMessageStatus == kMessageMultiFeed) {
            // As a message, style 0 reports the multi-feed on the front page only, style 2 on both
            // pages, and other styles on the rear page only.
            if (style == 0) {
                blStopScanHasMessage = true;
            } else if (style == 2) {
                DbgPrintf(1, "  duplex multi-feed: forward to rear page. (message)");
                blStopScanHasMessage = true;
                HoldForRear(kMessageMultiFeed, kLongMultiFeed, true);
            } else {
                DbgPrintf(1, "  duplex multi-feed: forward to rear page. (message) Reset front page message.");
                dwMessageStatus = dwMessageStatusLong = 0;
                HoldForRear(kMessageMultiFeed, kLongMultiFeed, true);
            }
        } else if (dwMessageStatus == kMessageSkew) {
            DbgPrintf(1, "  duplex skew: forward to rear page. (message) Reset front page message.");
            dwMessageStatus = dwMessageStatusLong = 0;
            HoldForRear(kMessageSkew, kLongSkew, true);
        }
    }
    if (blAPJobWorking) DecidePageLimit();
    DbgPrintf(1, "<=EndPage Ret=%d", ret);
    return ret;
}

}  // namespace ovrlld
