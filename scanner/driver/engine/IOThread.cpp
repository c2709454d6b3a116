/* The IO thread of a job: it prepares the device (background, tune values,
 * quantisation tables, calibration, colour matrix, gamma, padding values),
 * then per page sets the device up, reads the image (IOThreadScan.cpp),
 * releases the unit, checks the feeder and decides whether the job goes on.
 * Data and events leave as packets on the front and rear input pipes; the
 * job ends with an end-of-scan packet whose end-job flag is set. */
#include "IOThread.h"

#include <cstdio>
#include <cstring>

#include "BuildGeneration.h"
#include "ByteOrder.h"
#include "CExtPipe.h"
#include "OvrDrvStatus.h"
#include "dbg.h"

namespace ovrdrv {

using ovrshared::DbgPrintf;

namespace {

// Held in remaining_ for a page whose byte count is not known beforehand, so remaining_ is no
// measure of such a page. SetUpPage subtracts a carry from it too, so do not test remaining_ for
// equality with this value.
constexpr uint32_t kUnknownRemaining = 1234567;
/* A side of unknown size (scanner JPEG, a page the scanner may reshape or
 * recolour) may take twice the raw bytes of the job's longest page (of a
 * colour page where the scanner may reshape it), and a little more, before
 * it is refused as one that never ends. */
constexpr uint64_t kUnknownSizeFactor = 2;
// 1 << 20 is 1,048,576 bytes.
constexpr uint64_t kUnknownSizeSlack = 1 << 20;
constexpr uint32_t kColourBytes = 3;

}  // namespace

// Only method 4 looks at the mode; the other methods read a single side, the rear for 5 and 12 and
// the front for the rest. For method 4 only the named flags are set, and an unlisted mode leaves
// the defaults of DuplexRules. twoSidesPerPass halves the page limit, doubledPage doubles the
// expected bytes, and sideByEOF or alternating makes the rear pipe carry packets of its own.
DuplexRules RulesOf(uint16_t method, uint32_t mode, bool feature37) {
    DuplexRules r;
    if (method != 4) {
        r.readFront = method != 5 && method != 12;
        r.readRear = !r.readFront;
        r.demultiplexed = feature37;
        return r;
    }
    switch (mode) {
    case 0: r.readRear = r.twoSidesPerPass = r.rearCopy = true; break;
    case 1: r.doubledPage = r.twoSidesPerPass = true; break;
    case 2:
    case 3: r.demultiplexed = r.doubledPage = r.twoSidesPerPass = true; break;
    case 4: r.separatePages = true; break;
    case 5: r.separatePages = r.unitKept = true; break;
    case 6: r.twoSidesPerPass = r.sideByEOF = true; break;
    case 7: r.twoSidesPerPass = r.alternating = true; break;
    default: break;
    }
    return r;
}

IOThreadRun::IOThreadRun(CScannerManagerScannerItem* item)
    : item_(item), io_(item->pIo), model_(item->pScanner) {
    item->dwIoThreadMessage = 0;
    item->bIOThreadADFStatus = item->bLastADFStatus;
    model_->GetInquiryData(inquiry_);
    SCANPARAMETER_UNION p;
    model_->GetNewScanParameter(&p);
    sp_ = p.v200;
    modeClass_ = ModeClass(sp_.ScanMode);
    bytesPerLine_ = uint32_t(sp_.BitsPerPixel) * sp_.PixelNum / 8;
    adf_ = IsFeeder(sp_.ScanMethod);
    // When this is set, remaining_ gets the placeholder instead of the full image size, and
    // longestBytes_ supplies the bound.
    sizeUnknown_ = (modeClass_ >= 3 && modeClass_ <= 7) || IsCcittVariant(modeClass_) ||
                   model_->blHWProcessMayDeform;
    irUvNaming_ = modeClass_ >= 8 && modeClass_ <= 10;
    forwardMultifeed_ = model_->GetFeature(34) && !item->blContinuousScan;
    rules_ = RulesOf(sp_.ScanMethod, sp_.ScanMethod == 4 ? model_->GetDuplexMode() : 0, model_->GetFeature(37));
    // The limit counts passes, not sides, and rounds up: 5 pages with two sides a pass give (5 +
    // 1) / 2 = 3 passes. JobPages 0 stays 0, which ReleaseAndCheck takes as no limit.
    pageLimit_ = rules_.twoSidesPerPass ? (sp_.JobPages + 1) / 2 : sp_.JobPages;
    pageMode_ = (sp_.CtrlMode & 1) != 0;
    longestLines_ = LongestPageLines(sp_, inquiry_);
    const uint64_t longestLine = model_->blHWProcessMayDeform ? uint64_t(kColourBytes) * sp_.PixelNum : bytesPerLine_;
    // The 64-bit factor comes first, so the whole product is computed in 64 bits. With 3300 lines
    // of 2550 pixels that may be reshaped, a line counts 7650 bytes and the bound is 2 * 3300 *
    // 7650 + 1,048,576 = 51,538,576. It is 0 where the size is known or no longest page is given.
    longestBytes_ = sizeUnknown_ && longestLines_ ? kUnknownSizeFactor * longestLines_ * longestLine + kUnknownSizeSlack : 0;
    model_->GetQualityMode();
}

// Takes the device status first, then the item's, and falls back to kUnknownError, so that a
// failure is not reported with status 0.
int32_t IOThreadRun::TransportStatus() const {
    if (io_->dwStatus) return io_->dwStatus;
    return item_->dwStatus ? item_->dwStatus : int32_t(kUnknownError);
}

PipePacketHeader IOThreadRun::Header(uint32_t type) const { return MakePacket(type, item_->bIOThreadADFStatus); }

ImageInfoPayload IOThreadRun::Information() const {
    ImageInfoPayload info = {};
    info.dwImageWidth = io_->dwImageWidth;
    info.dwImageHeight = io_->dwImageHeight;
    info.dwImageSize = io_->dwImageSize;
    info.wImageJPEGDRI = io_->wImageJPEGDRI;
    info.dwImageBytesPerLine = io_->dwImageBytesPerLine;
    info.dwImageScanMode = io_->dwImageScanMode;
    // Both quantisation tables go over in one copy of 2 * 64 bytes, so the payload has to keep
    // room for the second table directly behind bDQT_Y.
    std::memcpy(info.bDQT_Y, tables_, 128);
    return info;
}

// A failed write is only logged: callers get no result and carry on with the page.
void IOThreadRun::Packet(CExtPipe* pipe, const PipePacketHeader& h, const uint8_t* payload) {
    if (!WritePacket(pipe, h, payload)) DbgPrintf(1, "IOThread: a packet could not be written (Type=%d)", int(h.dwType));
}

// With sideByEOF the parity of eofCount_ picks the side: 0 front, 1 rear, 2 front again. SetUpPage
// resets rearSide_ for each page but leaves eofCount_ as it is.
bool IOThreadRun::OnRear() const { return rules_.sideByEOF ? (eofCount_ & 1) != 0 : rules_.alternating && rearSide_; }

CExtPipe* IOThreadRun::SidePipe() const { return OnRear() ? item_->pIOPipeRear : item_->pIOPipe; }

// Sends two blocks of two values each, and does nothing without a feeder or when both low bits of
// inquiry byte 91 are clear. Those bits also choose which value of a pair is sent; the other goes
// as 0. The caller names the stage, so that a failure is thrown for the right one.
void IOThreadRun::SendTuneValues(IOThreadStage stage) {
    if (!adf_ || !(inquiry_[91] & 3)) return;
    auto block = [this, stage](uint16_t code, uint16_t first, uint16_t second) {
        // The fourth byte equals the length of the block, here 10 and in the quantisation block of
        // Prepare 132; change it together with the array.
        uint8_t b[10] = {0, 0, 1, 10};
        const bool sendFirst = inquiry_[91] & 1, sendSecond = inquiry_[91] & 2;
        uint16_t flags = 0;
        if (sendFirst && (first & 0x8000)) flags |= 1;
        // Bit 1 tells that the top bits of the two values differ, not that the second one's is
        // set. For first 0x8005 and second 0x0003 the flags are 3 and the values 5 and 3; for
        // 0x8005 and 0x8003 the flags are 1.
        if (sendSecond && ((first ^ second) & 0x8000)) flags |= 2;
        PutBe16(b + 4, flags);
        PutBe16(b + 6, sendFirst ? first & 0x7FFF : 0);
        PutBe16(b + 8, sendSecond ? second & 0x7FFF : 0);
        if (!io_->Send(b, sizeof b, code)) throw StageFailure{stage};
    };
    block(0x95, sp_.TuneScanLengthBottom, sp_.TuneScanLengthRight);
    block(0x96, sp_.TuneScanLengthTop, sp_.TuneScanLengthLeft);
}

void IOThreadRun::Prepare() {
    model_->GetWindowDescriptor(item_, window_);
    const bool jpegByDevice = model_->GetFeature(65) && IsJpegClass(sp_.ScanMode);
    // Feature 13 decides when the background is taken: with it here, ahead of calibration and
    // gamma, without it after them. One job takes at most one of the two paths.
    if (adf_ && model_->GetFeature(13) && sp_.byBackgroundLines && !jpegByDevice) {
        DbgPrintf(1, "IOThread: ScanBackground");
        ScanBackgroundToBuffer(item_);
    }
    SendTuneValues(kStagePreparation);
    if (IsJpegClass(sp_.ScanMode)) {
        uint8_t block[132] = {0, 0, 1, 132};
        // Either the job's tables go to the device or the device's are read back. Both ways the
        // block ends up holding the tables in use, and the copy in tables_ is what Information
        // later attaches.
        if (sp_.Compression == 132) {
            std::memcpy(block + 4, item_->JpegTables.bDQT_Y, 64);
            std::memcpy(block + 68, item_->JpegTables.bDQT_C, 64);
            if (!io_->Send(block, sizeof block, 0x8B)) throw StageFailure{kStagePreparation};
        } else if (!io_->Read(block, sizeof block, 0x8B)) {
            throw StageFailure{kStagePreparation};
        }
        std::memcpy(tables_, block + 4, sizeof tables_);
    }
    if (!model_->GetFeature(42) && !DoCalibration(item_, nullptr)) throw StageFailure{kStagePreparation};
    if ((modeClass_ == 1 || modeClass_ == 2 || model_->GetFeature(16)) && !DoSendYCCMatrix(item_))
        throw StageFailure{kStagePreparation};
    DbgPrintf(1, "IOThread:Send Gamma");
    if (!DoSendGammaTable(item_)) throw StageFailure{kStagePreparation};
    if (adf_ && !model_->GetFeature(13) && sp_.byBackgroundLines && !jpegByDevice) {
        DbgPrintf(1, "IOThread: ReadBackground");
        GetBackgroundToBuffer(item_);
    }
    if (adf_) {
        DbgPrintf(1, "IOThread: Counting Padding Values");
        CountingPaddingValues(item_);
    }
    CompleteBackground(item_);
}

// Judges the media check error that ReleaseAndCheck put off at the end of the previous page. The
// flag is set again first, so an error is judged once. A multifeed or skew the job tolerates
// becomes a pending message for the new page; everything else throws, after restoring
// io_->dwStatus, which ReleaseAndCheck had cleared and Withdraw needs for its report.
void IOThreadRun::JudgeMediaCheck() {
    if (mediaCheckPassed_) return;
    mediaCheckPassed_ = true;
    DbgPrintf(1, "IOThread: Get error in Media Check");
    const int32_t s = mediaCheckStatus_;
    if (s == kMultipleFeed && item_->blContinueScanInMultiFeed) {
        DbgPrintf(1, "IOThread: set multi feed message");
        item_->dwIoThreadMessage = int32_t(kMultipleFeed);
    } else if (s == kMultipleFeed) {
        DbgPrintf(1, "IOThread: treat multi feed as error");
        io_->dwStatus = s;
        throw StageFailure{kStagePageSetUp};
    } else if (s == kOccurSkew && item_->blContinueScanInSkewError) {
        DbgPrintf(1, "IOThread: Get skew in Media Check");
        DbgPrintf(1, "IOThread: set skew message");
        item_->dwIoThreadMessage = int32_t(kOccurSkew);
    } else if (s == kOccurSkew) {
        /* The earlier build names the skew also when it is an error. */
        if (kEarlierBuild) DbgPrintf(1, "IOThread: Get skew in Media Check");
        DbgPrintf(1, "IOThread: treat skew as error");
        io_->dwStatus = s;
        throw StageFailure{kStagePageSetUp};
    } else if (s == kReadAbort) {
        DbgPrintf(1, "IOThread: *user press HW cancel");
        cancelled_ = hardwareCancel_ = true;
        io_->dwStatus = s;
        throw StageFailure{kStagePageSetUp};
    } else {
        DbgPrintf(1, "IOThread: error = %ld", long(s));
        io_->dwStatus = s ? s : int32_t(kUnknownError);
        throw StageFailure{kStagePageSetUp};
    }
}

void IOThreadRun::RawNames() {
    if (ovrshared::gdwDebugLevel < 3) return;
    const char* prefix = DebugFilePrefix(item_);
    // pageCount_ is already raised here, so the even pages are the channel pages: page 2 gets a
    // name ending in 002_IRUV.raw.
    const bool iruv = irUvNaming_ && pageCount_ % 2 == 0;
    std::snprintf(item_->szRawFileNameFront, sizeof item_->szRawFileNameFront,
                  iruv ? "%s-IORawFront%03d_IRUV.raw" : "%s-IORawFront%03d.raw", prefix, int(pageCount_));
    std::snprintf(item_->szRawFileNameRear, sizeof item_->szRawFileNameRear,
                  iruv ? "%s-IORawRear%03d_IRUV.raw" : "%s-IORawRear%03d.raw", prefix, int(pageCount_));
    // AppendRaw only adds to these files, so a file left under the same name has to go before the
    // page starts.
    ovrshared::DeleteDebugRawFile(item_->szRawFileNameFront);
    if (rules_.rearCopy || rules_.alternating) ovrshared::DeleteDebugRawFile(item_->szRawFileNameRear);
}

void IOThreadRun::AppendRaw(const uint8_t* front, const uint8_t* rear, uint32_t size) {
    if (ovrshared::gdwDebugLevel < 3 || !size) return;
    if (front) ovrshared::AppendDebugRawFile(item_->szRawFileNameFront, front, size);
    if (rear) ovrshared::AppendDebugRawFile(item_->szRawFileNameRear, rear, size);
}

// Returns false only when the job was cancelled while waiting for the next start; the end-job
// packets are then already sent and the caller just leaves. Failures are thrown as StageFailure
// instead.
bool IOThreadRun::SetUpPage() {
    // Read before pageCount_ is raised: a count of 1 means the front is done and page 2 is its
    // rear. ReleaseAndCheck runs after the increment, so there an odd count means the front.
    const bool separateRear = rules_.separatePages && pageCount_ % 2 == 1;
    if (pageMode_ && model_->GetFeature(60)) {
        ovrshared::LockOvraMutex(&item_->mutexStartScan);
        const bool first = !item_->blPageScanStarted;
        item_->blPageScanStarted = 1;
        ovrshared::UnlockOvraMutex(&item_->mutexStartScan);
        // With separate pages only the front waits, since the rear belongs to the sheet already
        // started.
        const bool waits = sp_.ScanMethod == 1 || sp_.ScanMethod == 5 || (sp_.ScanMethod == 4 && !separateRear);
        if (!first && waits) {
            DbgPrintf(1, "IOTHREAD: waiting for StartScan");
            ovrshared::LockOvraMutex(&item_->mutexStartScan);
            // The flag is raised under the mutex and tested in a loop, so a spurious wakeup does
            // not start a page. Whoever signals condStartScan has to clear the flag first, for a
            // cancel as well, or this thread goes back to waiting.
            item_->blIOThreadWaitStartScan = 1;
            while (item_->blIOThreadWaitStartScan) ovrshared::WaitOvraCondition(&item_->condStartScan, &item_->mutexStartScan);
            item_->blIOThreadWakeUp = 1;
            ovrshared::UnlockOvraMutex(&item_->mutexStartScan);
            if (CancelRequested(item_)) {
                DbgPrintf(1, "IOTHREAD: Do End Job , Reason=%s", "(User/IoError) Cancel");
                PipePacketHeader h = EndJobPacket(0);
                Packet(item_->pIOPipe, h);
                if (rules_.sideByEOF || rules_.alternating) Packet(item_->pIOPipeRear, h);
                return false;
            }
        }
    }
    ++pageCount_;
    started_ = true;
    JudgeMediaCheck();
    RawNames();
    DbgPrintf(1, "IOThread: Wait Pipe");
    // Holds the device back while the reader lags; this comes before the unit is reserved for the
    // page.
    if (item_->pIOPipe->IsHighUsage()) item_->pIOPipe->WaitToLowUsage();
    // The rear of separate pages skips all of this and uses the window and reservation of its
    // front. From page 2 on, bits of inquiry byte 88 can drop the resending: 0x08 for window, tune
    // values and calibration, 0x10 for gamma. For page 1, Prepare has already sent the tune values
    // and gamma.
    if (!separateRear) {
        if (pageCount_ > 1) {
            if (!(inquiry_[88] & 0x08)) {
                model_->GetWindowDescriptor(item_, window_);
                DbgPrintf(1, "Dump Window Descriptor");
                ovrshared::DbgDump(1, window_, kWindowSize);
                // Odd pages keep the word at offset 39 and add two bits to it, even pages replace
                // it whole. The descriptor is fetched afresh above, so the change of one page does
                // not leak into the next.
                if (model_->GetFeature(63) && irUvNaming_)
                    PutBe32(window_ + 39, pageCount_ % 2 ? Be32(window_ + 39) | 0x03000000 : 0x02000400);
                DbgPrintf(1, "IOThread:Set Window");
                if (!io_->SetWindow(window_, kWindowSize)) throw StageFailure{kStagePageSetUp};
                SendTuneValues(kStagePageSetUp);
            }
            if (!(inquiry_[88] & 0x10)) {
                DbgPrintf(1, "IOThread:Send Gamma");
                if (!DoSendGammaTable(item_)) throw StageFailure{kStagePageSetUp};
            }
            if (model_->GetFeature(10) && !model_->GetFeature(42) && !(inquiry_[88] & 0x08) &&
                !DoCalibration(item_, nullptr))
                throw StageFailure{kStagePageSetUp};
        }
        if (item_->blSendJob) {
            DbgPrintf(1, "IOThread: Reserve Unit(3)");
            // With blSendWithoutCallBack even a successful reservation leaves through Withdraw,
            // which releases the unit and reads back the results without scanning a page.
            if (!io_->ReserveUnit(3) || item_->blSendWithoutCallBack) throw StageFailure{kStagePageSetUp};
        } else {
            DbgPrintf(1, "IOThread: Reserve Unit(0)");
            if (!io_->ReserveUnit(0)) throw StageFailure{kStagePageSetUp};
        }
        if (sizeUnknown_) remaining_ = kUnknownRemaining;
        else remaining_ = rules_.doubledPage ? 2 * item_->i64FullImageSize : item_->i64FullImageSize;
    } else {
        remaining_ = sizeUnknown_ ? kUnknownRemaining : frontReceived_;
    }
    received_ = 0;
    // Bytes read past the previous page's end mark still lie in the IO buffers and belong to this
    // page. They must leave before the next read reuses the buffers. With 1,000,000 bytes expected
    // and a carry of 4,096, remaining_ becomes 995,904 and received_ starts at 4,096.
    if (item_->blKv9EOPStyleEnabled && carrySize_ > 0) {
        remaining_ -= carrySize_;
        DbgPrintf(1, "IOThread: Kv9 EOP Mark=> put last result in first block , from shift %d size %d",
                  int(carryShift_), int(carrySize_));
        DbgPrintf(1, "IOThread: Remain %lld bytes", (long long)remaining_);
        PipePacketHeader h = Header(kPacketImage);
        h.dwSize = h.dwEffectiveSize = carrySize_;
        h.dwMessageStatus = item_->dwIoThreadMessage;
        /* The earlier build's carry takes the pending message as any image
         * packet does, so that it rides on one packet only. */
        if (kEarlierBuild) item_->dwIoThreadMessage = 0;
        Packet(item_->pIOPipe, h, item_->pIOBuffer[0] + carryShift_);
        if (rules_.rearCopy && !item_->pIOPipeRear->Write(carrySize_, item_->pIOBuffer[1] + carryShift_))
            DbgPrintf(1, "IOThread: the rear bytes could not be written");
        AppendRaw(item_->pIOBuffer[0] + carryShift_, rules_.rearCopy ? item_->pIOBuffer[1] + carryShift_ : nullptr,
                  carrySize_);
        received_ = carrySize_;
        carrySize_ = 0;
    }
    sideBytes_[0] = uint64_t(received_);
    sideBytes_[1] = 0;
    // Only the state of a single page is reset. The cancel flags last for the job, and
    // dwIoThreadMessage must stay, since JudgeMediaCheck may just have set it for this page.
    eop_ = eos_ = eof_ = blank_ = multifeedForwarded_ = false;
    pageFailed_ = skewAsError_ = false;
    failStatus_ = continuedWarning_ = rearFailure_ = 0;
    frontEnded_ = rearEnded_ = false;
    rearSide_ = false;
    return true;
}

// Ends the page and returns true when the job ends with it. The job ends exactly when a reason is
// set; the release comes before the final decision because it can itself report a failure.
bool IOThreadRun::ReleaseAndCheck() {
    const bool separateFront = rules_.separatePages && pageCount_ % 2 == 1;
    if (CancelRequested(item_) && !cancelled_) cancelled_ = userCancel_ = true;
    const char* reason = nullptr;
    bool failed = pageFailed_ || (multifeedForwarded_ && !item_->blContinueScanInMultiFeed);
    // An end of scan without failure sets no reason, and the feeder status of 1 set further down
    // keeps the job going. The empty branch for a failure leaves the reason open, as it is filled
    // in after the release.
    if (eos_ && !failed) {
    } else if (!adf_) {
        reason = "Not ADF mode";
    } else if (failed) {
    } else if (cancelled_) {
        reason = "(User/IoError) Cancel";
    } else if (pageLimit_ && pageCount_ == pageLimit_) {
        reason = "till max scan count";
    } else if (item_->blContinuousScan) {
        reason = "Continuous scan end job";
    }
    // A kept unit stays reserved after the front, because SetUpPage reserves none for the rear.
    const bool skipRelease = (rules_.unitKept && separateFront) ||
                             (item_->blContinuousScan && model_->GetFeature(11) && model_->GetFeature(20));
    if (!skipRelease) {
        uint8_t link = 0;
        if (item_->blSendJob) link = 3;
        else if (model_->GetFeature(61) && (CancelRequested(item_) || hardwareCancel_)) link = 1;
        DbgPrintf(1, "IOThread: Release unit Control link = %d", int(link));
        if (!io_->ReleaseUnit(link)) {
            const int32_t s = io_->dwStatus;
            if (s == kMultipleFeed) {
                DbgPrintf(1, "IOThread: Get multi feed in Release unit");
                if (item_->blContinueScanInMultiFeed) {
                    DbgPrintf(1, "IOThread: set multi feed message");
                    continuedWarning_ = int32_t(kMultipleFeed);
                } else {
                    DbgPrintf(1, "IOThread: treat multi feed as error");
                    multifeedForwarded_ = true;
                    failed = true;
                }
            } else if (s == kOccurSkew) {
                DbgPrintf(1, "IOThread: Get skew in Release unit");
                if (item_->blContinueScanInSkewError) {
                    DbgPrintf(1, "IOThread: set skew message");
                    continuedWarning_ = int32_t(kOccurSkew);
                } else {
                    DbgPrintf(1, "IOThread: treat skew as error");
                    skewAsError_ = true;
                    failed = true;
                }
            } else {
                // The status is saved before io_->dwStatus is cleared below; ClosingPackets would
                // otherwise find only the item's status or kUnknownError.
                failStatus_ = TransportStatus();
                failed = true;
            }
            io_->dwStatus = 0;
        }
    }
    const bool goesOn = !failed && !reason;
    // After the front of separate pages the feeder is not asked: the rear of the same sheet is
    // still to come, so an empty feeder must not end the job.
    if (!(rules_.separatePages && separateFront)) {
        if (eos_ && !failed) {
            item_->bIOThreadADFStatus = 1;
        } else {
            item_->bIOThreadADFStatus = 0;
            if (goesOn || model_->GetFeature(21)) {
                uint8_t reply[5] = {};
                const bool ok = io_->MediaCheck(reply, sizeof reply, 0);
                item_->bIOThreadADFStatus = reply[4];
                if (!ok) {
                    DbgPrintf(1, "IOThread: Get error in Media Check and push error to next page.");
                    // The finished page is not blamed for this error. It is kept for
                    // JudgeMediaCheck, which sees it only if another page starts.
                    mediaCheckPassed_ = false;
                    mediaCheckStatus_ = io_->dwStatus;
                    io_->dwStatus = 0;
                }
            }
        }
    }
    // Takes in failures of the release too, since ClosingPackets picks the status of the
    // end-of-scan packet by this flag.
    pageFailed_ = failed;
    if (failed) reason = "Have Error (After Release)";
    if (!reason && !(item_->bIOThreadADFStatus & 1) && !(rules_.separatePages && separateFront))
        reason = "No paper in ADF";
    const bool jobEnds = reason != nullptr;
    if (jobEnds) DbgPrintf(1, "IOTHREAD: Do End Job , Reason=%s", reason);
    ClosingPackets(jobEnds);
    return jobEnds;
}

// Closes the page on each pipe that carries packets; the rear pipe of mode 0 is left out as it
// holds bare bytes. The order is cancel status, end of page if none came yet, then end of scan.
// The pending message is cleared after the loop, so that both pipes report it.
void IOThreadRun::ClosingPackets(bool jobEnds) {
    CExtPipe* pipes[2] = {item_->pIOPipe, rules_.sideByEOF || rules_.alternating ? item_->pIOPipeRear : nullptr};
    for (CExtPipe* pipe : pipes) {
        if (!pipe) continue;
        /* The earlier build reports the scanner's cancel button so too. */
        if (userCancel_ || (kEarlierBuild && hardwareCancel_)) {
            PipePacketHeader h = Header(kPacketImage);
            h.dwStatus = int32_t(kReadAbort);
            Packet(pipe, h);
        }
        if (!eop_) {
            Packet(pipe, Header(kPacketEOP));
            pipe->IncreasePageCount();
        }
        PipePacketHeader h = Header(kPacketEndScan);
        if (pageFailed_) {
            h.dwStatus = multifeedForwarded_ && !item_->blContinueScanInMultiFeed ? int32_t(kMultipleFeed)
                         : skewAsError_                                           ? int32_t(kOccurSkew)
                         : failStatus_                                            ? failStatus_
                                                                                  : TransportStatus();
        }
        h.blRearFailed = pageFailed_ && rearFailure_ ? 1 : 0;
        h.dwMessageStatus = continuedWarning_ ? continuedWarning_ : item_->dwIoThreadMessage;
        h.blEndJob = jobEnds ? 1 : 0;
        Packet(pipe, h);
    }
    item_->dwIoThreadMessage = 0;
}

// Ends the job after a StageFailure from any stage. Each packet pipe gets the status, an end of
// page and an end-job packet, so that its reader can finish even if the page brought no data.
void IOThreadRun::Withdraw(IOThreadStage stage) {
    DbgPrintf(1, "IOTHREAD: Get Exception stage %d", int(stage));
    DbgPrintf(1, "IOTHREAD: Get Exception stage Scanning Withdraw paper");
    // Taken before the unit is released, as the release can change the device status. A cancel
    // outranks whatever error came with it.
    const int32_t status = CancelRequested(item_) || cancelled_ ? int32_t(kReadAbort) : TransportStatus();
    if (item_->blSendJob) {
        io_->ReleaseUnit(3);
        uint8_t result[36] = {};
        if (io_->Read(result, sizeof result, 0x43)) {
            item_->dwReadBackResult[0] = Be32(result + 4);
            item_->dwReadBackResult[1] = Be32(result + 8);
            item_->dwReadBackResult[2] = Be32(result + 12);
            // The only 16-bit field among the results; it moves the next 32-bit values to offsets
            // 18 and 22.
            item_->wReadBackResult = Be16(result + 16);
            item_->dwReadBackResult[3] = Be32(result + 18);
            item_->dwReadBackResult[4] = Be32(result + 22);
        }
    } else {
        io_->ReleaseUnit(0);
    }
    CExtPipe* pipes[2] = {item_->pIOPipe, rules_.sideByEOF || rules_.alternating ? item_->pIOPipeRear : nullptr};
    for (CExtPipe* pipe : pipes) {
        if (!pipe) continue;
        PipePacketHeader h = MakePacket(kPacketImage, item_->bIOThreadADFStatus);
        h.dwStatus = status;
        Packet(pipe, h);
        Packet(pipe, MakePacket(kPacketEOP, item_->bIOThreadADFStatus));
        pipe->IncreasePageCount();
        Packet(pipe, EndJobPacket(item_->bIOThreadADFStatus));
    }
    // Prepare may have thrown before it reached its own call of this.
    CompleteBackground(item_);
}

// Each of the three ways out has sent an end-job packet: SetUpPage when cancelled in its wait,
// ReleaseAndCheck at a regular end, Withdraw after a failure.
void IOThreadRun::Run() {
    try {
        Prepare();
        for (;;) {
            if (!SetUpPage()) return;
            ScanPage();
            if (ReleaseAndCheck()) return;
        }
    } catch (const StageFailure& f) {
        Withdraw(f.stage);
    }
}

void* IOThread(void* argument) {
    auto* item = static_cast<CScannerManagerScannerItem*>(argument);
    const ovrshared::DbgThreadScope logColumn;
    {
        IOThreadRun run(item);
        run.Run();
    }
    /* Nothing more comes to the rear pipe. In mode 0 it carries bare bytes
     * with no end packet, so a reader short of a page's rear bytes would
     * otherwise wait for them without end. */
    if (item->pIOPipeRear) item->pIOPipeRear->EndWriting();
    ovrshared::LockOvraMutex(&item->mutexStartScan);
    // Set last, when the final packets are written and the rear pipe is closed, and under the
    // mutex that also guards the wait for the next start.
    item->blIOThreadEnded = 1;
    ovrshared::UnlockOvraMutex(&item->mutexStartScan);
    return nullptr;
}

}  // namespace ovrdrv
