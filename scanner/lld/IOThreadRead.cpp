/* The reading of one page by the IO thread: READ blocks of the transfer
 * size, the device's page events and warnings turned into packets, and the
 * checks after each block (cancel, the caller ending the page, the end of
 * the data). */
#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "ByteOrder.h"
#include "CScanner.h"
#include "DeviceFeatures.h"
#include "IOThread.h"
#include "IoObject.h"
#include "OvrDriverState.h"
#include "StageThreads.h"
#include "dbg.h"

namespace ovrlld {

using namespace ovrshared;

namespace {

constexpr uint32_t kLongEndOfPage = 2022;
constexpr uint32_t kLongEopMultiFeed = 2027;
constexpr uint32_t kLongMultiFeed = 3101;
constexpr uint32_t kLongSkew = 2033;
constexpr uint32_t kLongReadAbort = 2010;
// A READ that returns with one of these three has met a page event, not an error. JudgeReadCode
// turns them into endOfPage_ or multipleEop_.
constexpr uint32_t kLongStartOfPage = 64001;
constexpr uint32_t kLongMultiSopEop = 64002;
constexpr uint32_t kLongMultiEop = 64003;
constexpr uint32_t kMultiFeedMarker = 0xFF008005;
constexpr uint32_t kShortSystemError = 250;
// Bounds the reads in MultiplePageEnds if the device does not close its list with a zero.
constexpr size_t kMostPageEnds = 256;

}  // namespace

void IoThreadJob::AppendRaw(const uint8_t* front, const uint8_t* rear, uint32_t size) {
    if (gdwDebugLevel < 3 || size == 0) return;
    AppendDebugRawFile(rawFront_, front, size);
    if (readFront_ && readRear_) AppendDebugRawFile(rawRear_, rear, size);
}

// Sends one block. The main pipe gets a header and the first buffer; in a job that reads two
// buffers the second goes to the rear pipe as bare bytes, so the header's size serves for both. A
// pipe that takes no data is reported as bad_alloc, which Run turns into a failure of the job.
void IoThreadJob::WriteImage(const uint8_t* front, const uint8_t* rear, uint32_t size, uint32_t effective, bool last) {
    PipePacketHeader h = MakePacket(kPacketImage, adfStatus_);
    h.dwSize = size;
    h.dwEffectiveSize = effective;
    h.dwMessageStatus = message_;
    h.dwMessageStatusLong = messageLong_;
    h.blLastImagePacket = last;
    // A pending warning goes out with one packet and is then cleared, so that it is not reported
    // again.
    message_ = messageLong_ = 0;
    if (!WritePacket(pIOPipe, h, front)) throw std::bad_alloc();
    if (readFront_ && readRear_) {
        if (!blTransferDuplexTwoSide && blUnlimitScanLength && !GrowPipeFor(pIOPipeRear, size)) throw std::bad_alloc();
        // A last packet may hold no bytes; the rear pipe is then left alone.
        if (size && !pIOPipeRear->Write(size, rear)) throw std::bad_alloc();
    }
    AppendRaw(front, rear, size);
}

// Writes the page end, counts the page in the pipe and sets the flag that keeps ReleaseAndCheck
// from writing another.
void IoThreadJob::WritePageEnd(uint32_t message, uint32_t messageLong) {
    PipePacketHeader h = MakePacket(kPacketEndOfPage, adfStatus_);
    h.dwMessageStatus = message;
    h.dwMessageStatusLong = messageLong;
    if (!WritePacket(pIOPipe, h)) throw std::bad_alloc();
    pIOPipe->IncreasePageCount();
    pageEndWritten_ = true;
}

void IoThreadJob::WriteJpegInformation() {
    uint8_t payload[kJpegInformationSize];
    const uint32_t values[3] = {pIo->dwEOPValue[0], pIo->dwEOPValue[1], pIo->dwEOPValue[2]};
    std::memcpy(payload, values, sizeof values);
    // The three 4-byte values take bytes 0 to 11, and the 128 table bytes follow from offset 12,
    // 140 bytes together.
    std::memcpy(payload + 12, jpegTables_, sizeof jpegTables_);
    PipePacketHeader h = MakePacket(kPacketJpegInformation, adfStatus_);
    h.dwSize = kJpegInformationSize;
    if (!WritePacket(pIOPipe, h, payload)) throw std::bad_alloc();
}

// A failure travels as an image packet with its status set. It is built apart from the writing
// because Fail has to go on when the pipe refuses it, whereas WriteFailure throws.
PipePacketHeader IoThreadJob::FailurePacket(uint32_t status, uint32_t statusLong) const {
    PipePacketHeader h = MakePacket(kPacketImage, adfStatus_);
    h.dwStatus = status;
    h.dwStatusLong = statusLong;
    return h;
}

void IoThreadJob::WriteFailure(uint32_t status, uint32_t statusLong) {
    if (!WritePacket(pIOPipe, FailurePacket(status, statusLong))) throw std::bad_alloc();
}

// Sorts the code of an unsuccessful READ. True means that the block's data can be used, with the
// flags telling ScanPage what else happened; false means that the page fails.
bool IoThreadJob::JudgeReadCode(uint32_t code, uint32_t& end) {
    auto multiFeedContinued = [this]() {
        // With forwarding on, the warning is left for the release of the unit to report; otherwise
        // it goes out with the next packet.
        if (forwardMultiFeed_) {
            DbgPrintf(1, "IOThread: Foward multifeed to release uit");
            multiFeedForwarded_ = true;
        } else {
            DbgPrintf(1, "IOThread: set multi feed message");
            message_ = 187;
            messageLong_ = kLongMultiFeed;
        }
    };
    switch (code) {
    case kLongEndOfPage:
        DbgPrintf(1, "IOThread: Set EOP for get EOP");
        endOfPage_ = true;
        return true;
    // The start of the next page is taken as the end of the current one.
    case kLongStartOfPage:
        DbgPrintf(1, "IOThread: Get SOP");
        endOfPage_ = true;
        return true;
    case kLongEopMultiFeed:
        DbgPrintf(1, "IOThread: Get EOP with multi feed in read image");
        if (blContinueScanInMultiFeed) {
            endOfPage_ = true;
            multiFeedContinued();
            return true;
        }
        // Set before the early return as well, so that ScanPage reports a multi feed rather than
        // the device's general status.
        multiFeedForwarded_ = true;
        if (!forwardMultiFeed_) return false;
        DbgPrintf(1, "IOThread: Foward multifeed status and virtual set EOP");
        endOfPage_ = true;
        return true;
    case kLongMultiFeed:
        DbgPrintf(1, "IOThread: Get multi feed in read image");
        if (blContinueScanInMultiFeed) {
            multiFeedContinued();
            return true;
        }
        if (!forwardMultiFeed_) {
            multiFeedForwarded_ = true;
            return false;
        }
        DbgPrintf(1, "IOThread: Foward multifeed status and virtual set EOP");
        // This event brings no page end position, so nothing of the current block is kept. The
        // page ends with what earlier blocks delivered.
        end = 0;
        endOfPage_ = multiFeedForwarded_ = true;
        return true;
    case kLongSkew:
        DbgPrintf(1, "IOThread: Get skew error in read image");
        if (blContinueScanInSkewError) {
            DbgPrintf(1, "IOThread: set skew error message");
            message_ = 253;
            messageLong_ = kLongSkew;
            return true;
        }
        skewError_ = true;
        return false;
    case kLongMultiSopEop:
    case kLongMultiEop:
        DbgPrintf(1, "IOThread: Get Multiple EOP");
        // Just noted here: the positions have to be fetched from the device by MultiplePageEnds
        // once the READ is settled.
        multipleEop_ = code;
        return true;
    default:
        DbgPrintf(1, "IOThread: get error %d (Endorser error=%d)", int(pIo->GetStatus()), int(pIo->IsEndorserError()));
        return false;
    }
}

// Writes the failure now and keeps it in failStatus_ and failLong_, from which ReleaseAndCheck
// fills the end-of-scan packet. EndCheck is called for the cancel flags it sets; its result does
// not matter, as callers leave the page.
void IoThreadJob::FailPage() {
    pageFailed_ = true;
    failStatus_ = kShortSystemError;
    failLong_ = kLongSystemError;
    WriteFailure(failStatus_, failLong_);
    EndCheck(false);
}

/* A JPEG page or one of an unlimited window is read until the device ends
 * it; a device that never does would be read for ever. Past the longest page
 * of the job (JPEG data, which the header of a tiny window can make larger
 * than its raster, gets one transfer more) the page fails. */
bool IoThreadJob::FailOverlongPage() {
    if (received_ <= longestPage_ + int64_t(dwDefaultIOSize)) return false;
    DbgPrintf(1, "IOThread: the page has %lld bytes and no end, the longest page of the job has %lld",
              static_cast<long long>(received_), static_cast<long long>(longestPage_));
    FailPage();
    return true;
}

// Decides after a block whether reading stops, and notes why. The lock covers the cancel flag and
// the caller's page request, which are looked at together. The test for cut must match the one in
// ScanPage, because remaining_ has a meaning only where that function counts it down.
bool IoThreadJob::EndCheck(bool good) {
    const bool cut = !blContinuousScan && !blUnlimitScanLength && !sizeUnknown_;
    const bool remain = !cut || remaining_ > 0;
    bool end = false;
    EnterOvraCriticalSection(&csScanningStatus);
    // A cancel is tested first, so it wins over an error or the end of the data in the same block.
    if (blCancelFlag) {
        /* With an endorser that needs the whole sheet, the page is read on. */
        end = !(Feature(DF_CANCEL_WAITS_FOR_ENDORSER) && bEndorserStatus) || !remain;
        DbgPrintf(1, "IOThread: Remaining size=%lld *User Cancel", static_cast<long long>(remaining_));
        cancelled_ = true;
    } else if (blContinuousScan && !(adfStatus_ & 1)) {
        DbgPrintf(1, "IOThread: Continuous scan no paper");
        end = true;
    } else if (remain && good) {
        if (dwAPEndingPage) {
            // The caller counts sides, pageCount_ counts sheets when one pass brings both. Page 3
            // is on sheet (3 + 1) / 2 = 2.
            const uint32_t page = twoSides_ ? (dwAPEndingPage + 1) / 2 : dwAPEndingPage;
            if (page == pageCount_) {
                DbgPrintf(1, "IOThread: AP end current scanning page (page %d)", int(pageCount_));
                end = true;
            }
            // The request is used up by this one look, whether or not it named the current page.
            dwAPEndingPage = 0;
        }
    } else if (remain) {
        if (failCode_ == kLongReadAbort) {
            DbgPrintf(1, "IOThread: *user press HW cancel");
            hardwareCancel_ = true;
        } else {
            DbgPrintf(1, "IOThread: *IoErrorCancel");
        }
        DbgPrintf(1, "IOThread: Remaining size=%lld *IoErrorCancel", static_cast<long long>(remaining_));
        // Setting ioCancel_ along with cancelled_ tells ReleaseAndCheck that the failure packet
        // has been written already.
        cancelled_ = ioCancel_ = true;
        end = true;
    } else {
        DbgPrintf(1, "IOThread: Remaining size=0");
        end = true;
    }
    LeaveOvraCriticalSection(&csScanningStatus);
    return end;
}

// Finishes a page while the scan runs on: feeder check, page end packets, then the set-up of the
// next page. Bytes of the block from restFrom on belong to that next page. With no more paper it
// returns false and the caller leaves the loop.
bool IoThreadJob::ContinuousPageEnd(uint32_t restFrom, uint32_t length) {
    if ((Feature(DF_CONTINUOUS_SCAN_BY_LENGTH) || Feature(DF_CONTINUOUS_SCAN_BY_LENGTH_ALT)) && !pIo->ReleaseUnit(0))
        throw IOThreadStage{3};
    DbgPrintf(1, "IOThread: Continuous scan media check ");
    uint8_t feeder = 0;
    if (!pIo->MediaCheck(0, 1, &feeder) &&
        !JudgeWarning(pIo->dwErrorCode, "IOThread: Continuous scan get skew error and continue",
                      "IOThread: Continuous scan get multi feed and continue"))
        throw IOThreadStage{3};
    adfStatus_ = feeder;
    if (InqBit(157, 3)) ReadSkewAngle("IOThread: Continuous scan Get skew angle", "IOThread: read skew angle error");
    // The JPEG and MICR packets belong to the page being closed, so they have to precede its end
    // packet.
    if (sizeUnknown_) WriteJpegInformation();
    if (micrThisPage_) WriteMicr();
    WritePageEnd(0, 0);
    if (!(adfStatus_ & 1)) return false;
    // A page end at 40,000 in a block of 65,536 leaves 25,536 bytes to open the next page. With
    // deMuxStream_ ScanPage has already sent the whole block, so nothing is repeated.
    if (!deMuxStream_ && restFrom < length)
        WriteImage(pIOBuffer[0] + restFrom, pIOBuffer[1] + restFrom, length - restFrom, length - restFrom, false);
    DbgPrintf(1, "IOThread: Continuous scan in EOP Wait Pipe");
    if (pIOPipe->IsHighUsage()) pIOPipe->WaitToLowUsage();
    ++pageCount_;
    if (gdwDebugLevel >= 3) {
        std::snprintf(rawFront_, sizeof rawFront_, "IORawFront%03d.raw", int(pageCount_));
        std::snprintf(rawRear_, sizeof rawRear_, "IORawRear%03d.raw", int(pageCount_));
        DeleteDebugRawFile(rawFront_);
        DeleteDebugRawFile(rawRear_);
    }
    // These devices had their unit released above, so the next page needs a new reservation and
    // start. On others the running scan simply goes on.
    if (Feature(DF_CONTINUOUS_SCAN_BY_LENGTH) || Feature(DF_CONTINUOUS_SCAN_BY_LENGTH_ALT)) {
        if (Feature(DF_RESEND_WINDOW)) {
            DbgPrintf(1, "IOThread: continuous scan simulate Set Window");
            SendWindow();
            if (Feature(DF_CALIBRATE_PER_WINDOW) && !DoCalibration(p_)) throw IOThreadStage{2};
            if ((p_.ScanMode == 6 || Feature(DF_SEND_YCC_MATRIX)) && !DoSendYCCMatrix()) throw IOThreadStage{2};
        }
        micrThisPage_ = pIo->IsMicrReady() && bEnableMicr;
        ReserveAndStart();
    }
    // The new page has no end yet. Clearing pageEndWritten_ lets ReleaseAndCheck close it if
    // scanning stops before the device does.
    endOfPage_ = multiFeedForwarded_ = pageEndWritten_ = false;
    return true;
}

// Splits one block that holds several page ends. The positions are fetched first, one 4-byte value
// per READ with the high byte first, until a zero. Then the block is written piece by piece, with
// a page end after each finished page.
void IoThreadJob::MultiplePageEnds(uint32_t code, uint32_t length) {
    std::vector<uint32_t> positions;
    std::vector<bool> multiFeed;
    for (size_t i = 0; i < kMostPageEnds; ++i) {
        uint8_t value[4] = {};
        if (!pIo->Read(value, 4, 0x42, 0)) throw IOThreadStage{2};
        const uint32_t v = Be32(value);
        if (v == 0) break;
        if (v == kMultiFeedMarker) {
            DbgPrintf(1, "IOThread: Multiple EOP Get multi feed in read image");
            // The marker is no position: it says that the page ending at the position before it
            // was a multi feed. A marker ahead of any position is passed over.
            if (!multiFeed.empty()) multiFeed.back() = true;
            continue;
        }
        // A position beyond the block is cut to its length, so the pieces written below stay
        // inside the data that was read.
        positions.push_back(std::min(v, length));
        multiFeed.push_back(false);
    }
    uint32_t start = 0;
    for (size_t i = 0; i < positions.size(); ++i) {
        // Keeps positions from running backwards, which would make the unsigned size wrap round.
        // After 30,000 a position of 20,000 counts as 30,000 and gives an empty piece.
        const uint32_t at = std::max(positions[i], start);
        /* With start-of-page positions between them, only every other
         * position ends a page. */
        if (code == kLongMultiSopEop && i % 2 == 1) {
            // The bytes between a page end and the next start are skipped. With positions 100, 120
            // and 300 the pages get bytes 0 to 99 and 120 to 299.
            start = at;
            continue;
        }
        if (at > start) WriteImage(pIOBuffer[0] + start, pIOBuffer[1] + start, at - start, at - start, true);
        start = at;
        // ScanPage stops on pageFailed_; the multi feed is reported by the end-of-scan packet, not
        // by a failure packet here.
        if (multiFeed[i] && !blContinueScanInMultiFeed) {
            multiFeedForwarded_ = pageFailed_ = true;
            return;
        }
        const bool last = i + 1 == positions.size();
        if (last) {
            // The feeder is checked once per block, at its last page end. ContinuousPageEnd also
            // writes the rest of the block, so this path returns without reaching the write below
            // the loop.
            if (!ContinuousPageEnd(start, length)) endOfPage_ = true;
            return;
        }
        WritePageEnd(multiFeed[i] ? 187 : 0, multiFeed[i] ? kLongMultiFeed : 0);
        ++pageCount_;
    }
    // Reached when the list was empty or closed with a start position: the rest then belongs to a
    // page that is still open.
    if (start < length) WriteImage(pIOBuffer[0] + start, pIOBuffer[1] + start, length - start, length - start, false);
}

// Reads a page block by block. Each READ ends in one of four ways: a failure, several page ends,
// plain image data or a single page end. When the loop is left, the page flags tell
// ReleaseAndCheck how it went.
void IoThreadJob::ScanPage() {
    const bool cut = !blContinuousScan && !blUnlimitScanLength && !sizeUnknown_;
    for (;;) {
        uint32_t length = dwDefaultIOSize;
        if (cut) {
            if (remaining_ <= 0) {
                DbgPrintf(1, "IOThread: Remaining size=0");
                break;
            }
            length = uint32_t(std::min<int64_t>(length, remaining_));
            // Counted down before the READ, so remaining_ == 0 further on means that this block is
            // the last of the window. With transfers of 65,536 bytes, 100,000 bytes are read as
            // 65,536 and 34,464.
            remaining_ -= length;
        }
        DbgPrintf(1, "IOThread: Read image %d Bytes remain %lld bytes", int(length), static_cast<long long>(remaining_));
        uint8_t* front = readFront_ ? pIOBuffer[0] : nullptr;
        uint8_t* rear = readRear_ ? (readFront_ ? pIOBuffer[1] : pIOBuffer[0]) : nullptr;
        // Stands for the whole block unless the READ or JudgeReadCode sets another position.
        uint32_t end = length;
        // JudgeReadCode sets these but does not clear them, so they must be reset for each block.
        endOfPage_ = false;
        multipleEop_ = 0;
        failCode_ = 0;
        bool good = pIo->ReadImage(front, rear, length, 0, &end);
        if (!good) {
            failCode_ = pIo->dwErrorCode;
            good = JudgeReadCode(failCode_, end);
            // An endorser that needs the whole sheet keeps the page going after a hardware cancel:
            // the block counts as good and reading continues.
            if (!good && failCode_ == kLongReadAbort && Feature(DF_CANCEL_WAITS_FOR_ENDORSER) && bEndorserStatus) {
                DbgPrintf(1, "IOThread: *user press HW cancel and need read full image size");
                good = true;
            }
            // Otherwise the code of a harmless page event would stay behind, and Fail could later
            // report it as the cause of another failure.
            if (good) pIo->dwErrorCode = 0;
        }
        if (!good) {
            pageFailed_ = true;
            if (multiFeedForwarded_) {
                failStatus_ = 187;
                failLong_ = kLongMultiFeed;
            } else {
                failStatus_ = pIo->GetStatus();
                failLong_ = failCode_;
            }
            WriteFailure(failStatus_, failLong_);
            EndCheck(false);
            break;
        }
        if (multipleEop_) {
            MultiplePageEnds(multipleEop_, length);
            // The page is left if it failed or the feeder ran empty; EndCheck is asked only when
            // neither is the case.
            if (pageFailed_ || endOfPage_ || EndCheck(true)) break;
            continue;
        }
        if (!endOfPage_) {
            /* The device ends a feeder page at the end of its sheet or of
             * the window, whichever comes first: a window it fills without
             * that end is a page that never ended, and fails. */
            const bool unended = cut && remaining_ == 0 && adf_;
            WriteImage(pIOBuffer[0], pIOBuffer[1], length, length, cut && remaining_ == 0 && !unended);
            received_ += length;
            if (unended) {
                DbgPrintf(1, "IOThread: the page filled the window without its end");
                FailPage();
                break;
            }
            DbgPrintf(1, "IOThread: get image OK");
            // The length check is for pages that no window cuts. It runs before EndCheck, as a
            // page that it fails has already been through that function.
            if ((!cut && !blContinuousScan && FailOverlongPage()) || EndCheck(true)) break;
            continue;
        }
        DbgPrintf(1, "IOThread: Get EOP size=%d", int(end));
        // The position comes from the device, so it is limited to what this READ asked for.
        end = std::min(end, length);
        /* An end or start of page that brings no data ends no page, also
         * after data (in the blocks before, or the other side's in this
         * one): it is a lie of the device, and fails. */
        if (pIo->blEmptyPageEnd && !blContinuousScan) {
            DbgPrintf(1, "IOThread: the page's end of page brought no data");
            FailPage();
            break;
        }
        // Drops an unfinished line at the page end: with 7650 bytes per line, 10,000 becomes 7650.
        // Modes 6 and 12 keep whole pairs of lines, so 40,000 becomes 2 * 15,300 = 30,600. Other
        // modes keep the position as it is.
        if (p_.ScanMode < 5 && bytesPerLine_) end = end / bytesPerLine_ * bytesPerLine_;
        else if ((p_.ScanMode == 6 || p_.ScanMode == 12) && bytesPerLine_) end = end / (2 * bytesPerLine_) * 2 * bytesPerLine_;
        received_ += end;
        /* A page that ends before its first line holds no page: it fails,
         * rather than being padded to a blank page of the window. */
        if (received_ == 0 && !blContinuousScan) {
            DbgPrintf(1, "IOThread: the page ended before its first line");
            FailPage();
            break;
        }
        // The one place where the two sizes differ: a deMuxStream_ page gets its whole last block,
        // with end as the effective size.
        WriteImage(pIOBuffer[0], pIOBuffer[1], deMuxStream_ ? length : end, end, true);
        if (blContinuousScan) {
            // ContinuousPageEnd has written the page end itself, so this branch must not reach the
            // page end below.
            if (ContinuousPageEnd(end, length) && !EndCheck(true)) continue;
            break;
        }
        if (sizeUnknown_) WriteJpegInformation();
        WritePageEnd(0, 0);
        // The rest of the block is the start of the next page, and SetUpPage writes it from the
        // same buffers. It is measured from the position already cut to whole lines: an end at
        // 38,250 in 65,536 bytes leaves 27,286.
        if (blKv9EOPStyleEnabled) {
            carryShift_ = end;
            carrySize_ = length - end;
            DbgPrintf(1, "IOThread: Kv9 EOP Mark=> Shift from %d size %d", int(carryShift_), int(carrySize_));
        }
        break;
    }
    // Stored however the loop was left, since SetUpPage uses it as the size of the rear side.
    if (separateSides_ && pageCount_ % 2 == 1) frontReceived_ = received_;
}

}  // namespace ovrlld
