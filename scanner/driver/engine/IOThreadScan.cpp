/* The IO thread's block loop of one page: one READ of image data per pass,
 * the transport's end and warning codes turned into page, sheet and file
 * events, each block written once into the side's pipe, and the checks that
 * end a page early (cancel, an empty feeder in a continuous scan, a page the
 * caller ended, an I/O error). */
#include <cstdio>

#include "BuildGeneration.h"
#include "CExtPipe.h"
#include "IOThread.h"
#include "OvrDrvStatus.h"
#include "dbg.h"

namespace ovrdrv {

using ovrshared::DbgPrintf;

namespace {

void SetEOFReceived(CScannerManagerScannerItem* item) {
    ovrshared::EnterOvraCriticalSection(&item->csScanningStatus);
    item->blEOFReceived = 1;
    ovrshared::LeaveOvraCriticalSection(&item->csScanningStatus);
}

}  // namespace

bool IOThreadRun::ReadBlock(uint32_t length, uint32_t* end) {
    uint8_t* front = rules_.readFront ? item_->pIOBuffer[0] : nullptr;
    uint8_t* rear = rules_.readRear ? item_->pIOBuffer[1] : nullptr;
    *end = 0;
    if (io_->ReadImage(item_, front, rear, length, 0, end)) {
        *end = length;
        return true;
    }
    const bool continueMF = item_->blContinueScanInMultiFeed;
    auto forwardOrMessage = [this]() {
        if (forwardMultifeed_) {
            DbgPrintf(1, "IOThread: Foward multifeed to release uit");
            multifeedForwarded_ = true;
        } else {
            DbgPrintf(1, "IOThread: set multi feed message");
            item_->dwIoThreadMessage = int32_t(kMultipleFeed);
        }
    };
    switch (io_->dwStatus) {
    case kBlankPage:
        DbgPrintf(1, "IOThread: Set BlankPaper as EOP");
        eop_ = blank_ = true;
        break;
    case kEndOfScan:
        DbgPrintf(1, "IOThread: Set EOS for get EOS");
        eos_ = true;
        break;
    case kEndOfPage:
        DbgPrintf(1, "IOThread: Set EOP for get EOP");
        eop_ = true;
        break;
    case kEndOfFile:
        DbgPrintf(1, "IOThread: Set EOF for get EOF");
        eof_ = true;
        if (sp_.ScanMethod != 4) SetEOFReceived(item_);
        break;
    case kEopMultifeed:
        DbgPrintf(1, "IOThread: Get EOP with multi feed in read image");
        if (continueMF) {
            eop_ = true;
            forwardOrMessage();
        } else if (forwardMultifeed_) {
            DbgPrintf(1, "IOThread: Foward multifeed status and virtual set EOP");
            eop_ = multifeedForwarded_ = true;
        } else {
            multifeedForwarded_ = true;
            return false;
        }
        break;
    case kMultipleFeed:
        DbgPrintf(1, "IOThread: Get multi feed in read image");
        if (continueMF) {
            *end = length;
            forwardOrMessage();
        } else if (forwardMultifeed_) {
            DbgPrintf(1, "IOThread: Foward multifeed status and virtual set EOP");
            *end = 0;
            eop_ = multifeedForwarded_ = true;
        } else {
            return false;
        }
        break;
    case kOccurSkew:
        DbgPrintf(1, "IOThread: Get skew error in read image");
        if (!item_->blContinueScanInSkewError) return false;
        DbgPrintf(1, "IOThread: set skew error message");
        item_->dwIoThreadMessage = int32_t(kOccurSkew);
        *end = length;
        break;
    default: return false;
    }
    io_->dwStatus = 0;
    return true;
}

void IOThreadRun::WriteBlock(uint32_t size, uint32_t effective, bool last) {
    PipePacketHeader h = Header(kPacketImage);
    h.dwSize = size;
    h.dwEffectiveSize = effective;
    h.dwMessageStatus = item_->dwIoThreadMessage;
    item_->dwIoThreadMessage = 0;
    h.blLastImagePacket = last ? 1 : 0;
    const uint8_t* front = rules_.readFront ? item_->pIOBuffer[0] : item_->pIOBuffer[1];
    if (rules_.sideByEOF)
        DbgPrintf(1, OnRear() ? "IOThread: EOF duplex write data to (Rear) pipe."
                              : "IOThread: EOF duplex write data to (Front) pipe.");
    if (rules_.alternating)
        DbgPrintf(1, rearSide_ ? "IOThread: GL310 duplex write data to (Rear) pipe."
                               : "IOThread: GL310 duplex write data to (Front) pipe.");
    Packet(SidePipe(), h, front);
    if (rules_.rearCopy && !item_->pIOPipeRear->Write(size, item_->pIOBuffer[1]))
        DbgPrintf(1, "IOThread: the rear bytes could not be written");
    const bool rear = OnRear();
    AppendRaw(rear ? nullptr : front, rules_.rearCopy ? item_->pIOBuffer[1] : rear ? front : nullptr, effective);
    if (!rules_.sideByEOF || !rear) received_ += effective;
    sideBytes_[rear ? 1 : 0] += effective;
    if (rules_.alternating && !frontEnded_ && !rearEnded_) rearSide_ = !rearSide_;
}

void IOThreadRun::WriteEnd(CExtPipe* pipe, uint32_t type, int32_t message) {
    const ImageInfoPayload info = Information();
    PipePacketHeader h = Header(kPacketImageInfo);
    h.dwSize = sizeof info;
    Packet(pipe, h, reinterpret_cast<const uint8_t*>(&info));
    PipePacketHeader e = Header(type);
    e.dwMessageStatus = message;
    Packet(pipe, e);
    pipe->IncreasePageCount();
}

void IOThreadRun::EndOfFile(uint32_t length, uint32_t end) {
    DbgPrintf(1, OnRear() ? "IOThread: Get EOF(R) size=%d" : "IOThread: Get EOF(F) size=%d", int(end));
    if (sp_.ScanMode < 5 && !sizeUnknown_ && bytesPerLine_) end = end / bytesPerLine_ * bytesPerLine_;
    const bool rear = OnRear();
    CExtPipe* pipe = SidePipe();
    WriteBlock(rules_.demultiplexed && rules_.doubledPage ? length : end, end, true);
    WriteEnd(pipe, kPacketEOF);
    ++eofCount_;
    RenameRawAtEnd(rear);
}

void IOThreadRun::RenameRawAtEnd(bool rear) {
    if (ovrshared::gdwDebugLevel >= 3) {
        char name[64];
        const char* prefix = DebugFilePrefix(item_);
        if (rules_.sideByEOF && rear)
            std::snprintf(name, sizeof name, "%s-IORawRear%03d_EOF%03d.raw", prefix, int(pageCount_),
                          int(eofCount_ / 2));
        else
            std::snprintf(name, sizeof name, "%s-IORawFront%03d_EOF%03d.raw", prefix, int(pageCount_),
                          int(rules_.sideByEOF ? eofCount_ / 2 + 1 : eofCount_));
        ovrshared::RenameDebugRawFile(rear ? item_->szRawFileNameRear : item_->szRawFileNameFront, name);
    }
}

bool IOThreadRun::ContinuousPageEnd(uint32_t length, uint32_t end) {
    const bool released = model_->GetFeature(11) || model_->GetFeature(20);
    if (released && !io_->ReleaseUnit(0)) throw StageFailure{kStageRelease};
    /* The earlier build fails the feeder check in the stage it has reached
     * (still scanning when it released nothing) and the next page's device
     * set-up as a page set-up; the later build fails both as the release. */
    const IOThreadStage checkStage = kEarlierBuild && !released ? kStageScanning : kStageRelease;
    const IOThreadStage setUpStage = kEarlierBuild ? kStagePageSetUp : kStageRelease;
    if (eop_) {
        DbgPrintf(1, "IOThread: Continuous scan media check ");
        uint8_t reply[5] = {};
        const bool ok = io_->MediaCheck(reply, sizeof reply, 0);
        item_->bIOThreadADFStatus = reply[4];
        if (!ok) {
            const int32_t s = io_->dwStatus;
            if (s == kOccurSkew && item_->blContinueScanInSkewError) {
                DbgPrintf(1, "IOThread: Continuous scan get skew error and continue");
                item_->dwIoThreadMessage = int32_t(kOccurSkew);
            } else if (s == kMultipleFeed && item_->blContinueScanInMultiFeed) {
                DbgPrintf(1, "IOThread: Continuous scan get multi feed and continue");
                item_->dwIoThreadMessage = int32_t(kMultipleFeed);
            } else {
                throw StageFailure{checkStage};
            }
            io_->dwStatus = 0;
        }
    }
    WriteEnd(item_->pIOPipe, eos_ ? kPacketEOS : kPacketEOP, blank_ ? int32_t(kBlankPage) : 0);
    /* The rest of the block opens the next page; with no sheet to follow it
     * is only the device's fill, which no page may take. In mode 0 the rear
     * block goes on with the next sheet's rear alike, as bare bytes behind
     * the packet. A scan of the rear side alone reads into the rear buffer. */
    const bool more = item_->bIOThreadADFStatus & 1;
    if (more && !rules_.demultiplexed && length > end) {
        PipePacketHeader h = Header(kPacketImage);
        h.dwSize = h.dwEffectiveSize = length - end;
        Packet(item_->pIOPipe, h, item_->pIOBuffer[rules_.readFront ? 0 : 1] + end);
        if (rules_.rearCopy && !item_->pIOPipeRear->Write(length - end, item_->pIOBuffer[1] + end))
            DbgPrintf(1, "IOThread: the rear bytes could not be written");
        /* The earlier build's raw files of the page that ended take them too. */
        if (kEarlierBuild)
            AppendRaw(item_->pIOBuffer[rules_.readFront ? 0 : 1] + end,
                      rules_.rearCopy ? item_->pIOBuffer[1] + end : nullptr, length - end);
        received_ = length - end;
    } else {
        received_ = 0;
    }
    sideBytes_[0] = uint64_t(received_);
    /* The earlier build marks the Kv9 end of page here as if nothing of the
     * block were valid. No pass follows to send that carry, and one that
     * did would send the page's bytes again: none is kept. */
    auto mark = [this, length] {
        if (kEarlierBuild && item_->blKv9EOPStyleEnabled) {
            Kv9Mark(0, length);
            carrySize_ = 0;
        }
    };
    if (!more) {
        mark();
        return true;
    }
    DbgPrintf(1, "IOThread: Continuous scan in EOP/EOS Wait Pipe");
    if (item_->pIOPipe->IsHighUsage()) item_->pIOPipe->WaitToLowUsage();
    ++pageCount_;
    RawNames();
    if (released) {
        if (model_->GetFeature(15)) {
            DbgPrintf(1, "IOThread: continuous scan simulate Set Window");
            if (!io_->SetWindow(window_, kWindowSize)) throw StageFailure{setUpStage};
            if (model_->GetFeature(10) && !DoCalibration(item_, nullptr)) throw StageFailure{setUpStage};
            if ((sp_.ScanMode == 6 || model_->GetFeature(16)) && !DoSendYCCMatrix(item_))
                throw StageFailure{setUpStage};
        }
        DbgPrintf(1, "IOThread: Reserve Unit");
        if (!io_->ReserveUnit(0)) throw StageFailure{setUpStage};
    }
    eop_ = eos_ = eof_ = blank_ = multifeedForwarded_ = false;
    mark();
    return false;
}

bool IOThreadRun::EndOfPage(uint32_t length, uint32_t end) {
    DbgPrintf(1, "IOThread: Get EOP/EOS size=%d", int(end));
    if (sp_.ScanMode < 6 && !sizeUnknown_ && bytesPerLine_) end = end / bytesPerLine_ * bytesPerLine_;
    const bool rear = OnRear();
    CExtPipe* pipe = SidePipe();
    WriteBlock(rules_.demultiplexed && rules_.doubledPage ? length : end, end, true);
    const int32_t message = blank_ ? int32_t(kBlankPage) : 0;
    /* In mode 6 an end of page ends a side as an end of file does: it is
     * counted, so that the rear follows a front that ended so. Elsewhere
     * it is counted after an end of file of the page. */
    if (rules_.sideByEOF || eofCount_) {
        ++eofCount_;
        RenameRawAtEnd(rear);
    }
    if (item_->blContinuousScan) return ContinuousPageEnd(length, end);
    if (rules_.alternating) {
        /* The side that ended is the one the block came from: writing the
         * block has already turned to the other side. */
        WriteEnd(pipe, kPacketEOP, message);
        (rear ? rearEnded_ : frontEnded_) = true;
        if (frontEnded_ && rearEnded_) return true;
        rearSide_ = !rear;
        eop_ = blank_ = false;
        return false;
    }
    if (rules_.sideByEOF) {
        WriteEnd(pipe, kPacketEOP, message);
        if (!rear) {
            eop_ = blank_ = false;
            return false;
        }
        eofCount_ = 0;
        return true;
    }
    WriteEnd(item_->pIOPipe, eos_ ? kPacketEOS : kPacketEOP, message);
    eofCount_ = 0;
    if (item_->blKv9EOPStyleEnabled) Kv9Mark(end, length - end);
    return true;
}

void IOThreadRun::Kv9Mark(uint32_t shift, uint32_t size) {
    carryShift_ = shift;
    carrySize_ = size;
    DbgPrintf(1, "IOThread: Kv9 EOP Mark=> Shift from %d size %d", int(shift), int(size));
}

bool IOThreadRun::EndCheck(bool good) {
    ovrshared::EnterOvraCriticalSection(&item_->csScanningStatus);
    const bool cancel = item_->blCancelFlag;
    const uint32_t ending = item_->dwAPEndingPage;
    item_->dwAPEndingPage = 0;
    ovrshared::LeaveOvraCriticalSection(&item_->csScanningStatus);
    if (cancel) {
        DbgPrintf(1, "IOThread: Remaining size=%lld *User Cancel", (long long)remaining_);
        cancelled_ = userCancel_ = true;
        return remaining_ <= 0 || model_->GetFeature(61);
    }
    if (item_->blContinuousScan && !(item_->bIOThreadADFStatus & 1)) {
        DbgPrintf(1, "IOThread: Continuous scan no paper");
        return true;
    }
    if (remaining_ > 0 && good) {
        if (ending) {
            uint32_t page = ending;
            /* The earlier build halves a duplex count and then scales it
             * for the infrared and ultraviolet parts; the later build does
             * one of the two. */
            const bool sheets = rules_.twoSidesPerPass && (kEarlierBuild || !irUvNaming_);
            if (sheets) page = (page + 1) / 2;
            if (irUvNaming_) page = modeClass_ == 10 ? (page + 2) / 3 : (page + 1) / 2;
            const bool rearPending = (rules_.sideByEOF && OnRear()) || (rules_.alternating && frontEnded_);
            if (page == pageCount_ && !rearPending) {
                DbgPrintf(1, "IOThread: AP end current scanning page (page %d)", int(page));
                return true;
            }
        }
        return false;
    }
    /* A failed last block: the earlier build notes its failure as that of
     * any other block; the later build only ends the page. */
    if (!good && remaining_ <= 0) {
        DbgPrintf(1, "IOThread: Remaining size=0");
        if (!kEarlierBuild) return true;
    }
    if (remaining_ > 0 || !good) {
        if (failStatus_ == kReadAbort) {
            DbgPrintf(1, "IOThread: *user press HW cancel");
            hardwareCancel_ = true;
        } else {
            DbgPrintf(1, "IOThread: *IoErrorCancel");
        }
        DbgPrintf(1, "IOThread: Remaining size=%lld *IoErrorCancel", (long long)remaining_);
        cancelled_ = true;
        return true;
    }
    /* A side still to come is read on: the count holds the front only. */
    if ((rules_.sideByEOF && OnRear()) || (rules_.alternating && !(frontEnded_ && rearEnded_) && frontEnded_))
        return false;
    DbgPrintf(1, "IOThread: Remaining size=0");
    return true;
}

void IOThreadRun::ScanPage() {
    if (rules_.separatePages && pageCount_ % 2 == 1) frontReceived_ = 0;
    for (;;) {
        uint32_t length = item_->dwDefaultIOSize;
        const bool rearTurn = (rules_.sideByEOF && OnRear()) || (rules_.alternating && rearSide_);
        /* A page of open length reads until its end: its full image size
         * is only the size of the job's buffers. */
        if (!item_->blContinuousScan && !item_->blUnlimitScanLength && !sizeUnknown_ && !rearTurn) {
            if (remaining_ < length) length = uint32_t(remaining_ > 0 ? remaining_ : 0);
            remaining_ -= length;
        }
        DbgPrintf(1, "IOThread: Read image %d Bytes remain %lld bytes", int(length), (long long)remaining_);
        uint32_t end = 0;
        bool good = ReadBlock(length, &end);
        if (good && !SideFits(length, end)) {
            /* What the scanner sent cannot be the page: it fails as a
             * transfer error would. */
            eop_ = eos_ = eof_ = blank_ = false;
            io_->dwStatus = int32_t(kSystemError);
            good = false;
        } else if (good && !RearFits(end)) {
            /* The front is whole and its page ends; the job ends as after a
             * failed page, its end telling that the failure is the rear's. */
            rearFailure_ = failStatus_ = int32_t(kSystemError);
            pageFailed_ = true;
        }
        bool complete = false;
        if (!good) {
            failStatus_ = multifeedForwarded_ ? int32_t(kMultipleFeed) : TransportStatus();
            PipePacketHeader h = Header(kPacketImage);
            h.dwStatus = failStatus_;
            /* Mode 7 reports it on the side being read, every other mode on
             * the front pipe (mode 6 sends the job's closing packets to both). */
            Packet(rules_.alternating ? SidePipe() : item_->pIOPipe, h);
            pageFailed_ = true;
            io_->dwStatus = 0;
        } else if (eof_) {
            /* The rear's end of file in mode 6 ends the sheet, also when the
             * sheet's size is not known (JPEG sides). */
            complete = rules_.sideByEOF && OnRear();
            EndOfFile(length, end);
            eof_ = false;
        } else if (eop_ || eos_) {
            complete = EndOfPage(length, end);
        } else {
            WriteBlock(length, length, !sizeUnknown_ && remaining_ <= 0);
            DbgPrintf(1, "IOThread: get image OK");
        }
        if (complete || EndCheck(good)) break;
    }
    if (rules_.separatePages && pageCount_ % 2 == 1) frontReceived_ = received_;
}

}  // namespace ovrdrv
