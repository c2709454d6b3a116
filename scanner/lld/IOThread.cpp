/* The IO thread: its start, the device preparation of the job, the set-up
 * of each page, the release of the unit with the feeder check, and the way
 * out on a failure. The reading of a page is in IOThreadRead.cpp. */
#include "IOThread.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

#include "CScanner.h"
#include "DeviceFeatures.h"
#include "IoObject.h"
#include "ModelCommon.h"
#include "OvrDriverState.h"
#include "dbg.h"

namespace ovrlld {

using namespace ovrshared;

namespace {

// These long codes are compared with pIo->dwErrorCode after a failed device call and are sent on
// in packets. The reading file defines the same values again, so a change here has to be made
// there too.
constexpr uint32_t kLongMultiFeed = 3101;
constexpr uint32_t kLongSkew = 2033;
constexpr uint32_t kLongReadAbort = 2010;

// Writes the low 16 bits of v with the high byte first: 0x1234 becomes 12 34. Higher bits are
// dropped.
void Put16(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v >> 8);
    p[1] = uint8_t(v);
}

// Leaves the job from any depth. Run catches the stage and hands it to Fail, so the code after a
// Throw can count on the step having succeeded.
[[noreturn]] void Throw(int stage) { throw IOThreadStage{stage}; }

}  // namespace

// Takes a copy of the scan parameters and derives from it the settings that steer the page loop.
// Later steps read p_, not gNewScanParameter, so the job keeps one set of values to its end.
IoThreadJob::IoThreadJob() {
    p_ = gNewScanParameter;
    // Rounded down to whole bytes: 24 bits by 2550 pixels gives 7650, while 1 bit by 2550 pixels
    // gives 318. ScanPage cuts page ends to multiples of this value.
    bytesPerLine_ = uint32_t(p_.BitsPerPixel) * p_.PixelNum / 8;
    adf_ = model::FeederMethod(p_.ScanMethod);
    sizeUnknown_ = model::JpegMode(p_.ScanMode);
    adfStatus_ = bLastADFStatus;
    const bool duplexMethod = p_.ScanMethod == 4 || p_.ScanMethod == 13;
    if (duplexMethod) {
        const uint32_t mode = pScanner->GetDuplexMode(&p_);
        // Mode 0 fills a front and a rear buffer in each READ. Modes 1 to 3 bring both sides in
        // one stream of double size. Modes 4 and 5 read each side as a page of its own, odd pages
        // being fronts and even pages rears; mode 5 also holds the unit reserved between the two.
        switch (mode) {
        case 0:
            readRear_ = twoSides_ = true;
            break;
        case 1: doubled_ = twoSides_ = true; break;
        case 2:
        case 3: deMuxStream_ = doubled_ = twoSides_ = true; break;
        case 4: separateSides_ = true; break;
        case 5: separateSides_ = unitKept_ = true; break;
        default: break;
        }
    } else if (p_.ScanMethod == 5 || p_.ScanMethod == 12) {
        // With the rear side alone, ScanPage has the rear data read into the first buffer, so that
        // it takes the same way through the main pipe as a front side.
        readFront_ = false;
        readRear_ = true;
    } else {
        deMuxStream_ = Feature(DF_PAGE_END_AS_DUPLEX);
    }
    // The limit has to count what pageCount_ counts: sheets when one pass brings both sides,
    // otherwise sides. Five pages on two sides make (5 + 1) / 2 = 3 sheets. A total of 0 stays 0,
    // which ReleaseAndCheck takes as no limit.
    pageLimit_ = twoSides_ ? (p_.byTotalpages + 1u) / 2 : p_.byTotalpages;
    /* The longest sheet the feeder takes: the long-paper maximum of the
     * inquiry data, or its ADF maximum length (both in 1/300 inch). The
     * job's longest page is the window's, or that sheet for a window of
     * unlimited length. */
    const uint32_t longPaper = uint32_t(model::Inq(130)) << 16 | uint32_t(model::Inq(131)) << 8 | model::Inq(132);
    const uint32_t adf = uint32_t(model::Inq(87)) << 8 | model::Inq(88);
    // The product is formed in 64 bits before the division. A sheet of 4200 units at a YRes of 200
    // gives 4200 * 200 / 300 = 2800 lines.
    const uint64_t feederLines = uint64_t(std::max(longPaper, adf)) * p_.YRes / 300;
    const uint64_t lines = blUnlimitScanLength ? feederLines : model::LineCount(p_);
    longestPage_ = int64_t(lines * bytesPerLine_ * (doubled_ ? 2 : 1));
    DbgPrintf(1, "IOThread: window %u lines, feeder %llu lines", model::LineCount(p_),
              static_cast<unsigned long long>(feederLines));
    // When set, a multi feed ends the page in an orderly way and is left to the release of the
    // unit, instead of failing the READ. In a continuous scan this is off.
    forwardMultiFeed_ = Feature(DF_MULTIFEED_AS_VIRTUAL_EOP) && !blContinuousScan;
}

bool IoThreadJob::Feature(uint32_t id) const { return pScanner->GetFeature(id); }
// The shift binds tighter than the mask, so this yields the single bit, counted from 0 at the low
// end.
bool IoThreadJob::InqBit(unsigned byte, unsigned bit) const { return model::Inq(byte) >> bit & 1; }

// Prepares the device once, then takes one page per turn until ReleaseAndCheck reports the end of
// the job. Failures of any step arrive here as exceptions and go through Fail, which closes the
// packet stream for the reader.
void IoThreadJob::Run() {
    const DbgThreadScope logColumn;
    pScanner->GetQualityMode();
    try {
        stage_ = 0;
        Prepare();
        /* A caller waiting for the background is woken whether or not this
         * job had a background step. */
        CompleteBackground();
        for (;;) {
            // The stage is noted before each step because a bad_alloc carries none, and because
            // SendWindow, which runs in several stages, throws the current one.
            stage_ = 1;
            SetUpPage();
            stage_ = 2;
            ScanPage();
            stage_ = 3;
            if (!ReleaseAndCheck()) break;
        }
    } catch (const IOThreadStage& s) {
        Fail(s.stage);
    } catch (const std::bad_alloc&) {
        // Fail reports whatever dwErrorCode holds, so the code for this case has to be stored
        // before the call.
        pIo->dwErrorCode = 2006;
        Fail(stage_);
    }
}

// Entry point of the thread. The job lives on this thread's stack and the result is a null pointer
// in every case; the outcome reaches the reader through the packets in the pipe.
void* IOThread(void*) {
    IoThreadJob job;
    job.Run();
    return nullptr;
}

// The order matters: a separate background scan comes before the window, and the window before the
// calibration and tables that follow it. A step that fails throws stage 0, so no page is started
// on a half-prepared device.
void IoThreadJob::Prepare() {
    if (adf_ && Feature(DF_SEPARATE_BACKGROUND_SCAN) && p_.byBackgroundLines) {
        DbgPrintf(1, "IOThread: ScanBackground");
        ScanBackgroundToBuffer();
    }
    SendImprinter();
    // The window is left out only if one was sent before, the parameters equal those last sent
    // byte for byte, the inquiry bit allows it and the device does not want it each time. The
    // record of what was sent is updated after SendWindow, which throws on failure, so a failed
    // send is not taken for a done one.
    if (!(blHadSendScanParameter && std::memcmp(&p_, &gFirmwareScanParameter, sizeof p_) == 0 && InqBit(50, 1) &&
          !Feature(DF_RESEND_WINDOW))) {
        SendWindow();
        blHadSendScanParameter = true;
        gFirmwareScanParameter = p_;
        // A new window makes the gamma table due again: clearing this flag forces the send further
        // down even when the table itself has not changed.
        blHadSendGammaTable = false;
    }
    if (adf_ && InqBit(94, 2)) SendTuneValues();
    if (sizeUnknown_) SendJpegTables();
    if (!Feature(DF_NO_DRIVER_CALIBRATION) && !DoCalibration(p_)) Throw(0);
    if ((p_.ScanMode == 6 || Feature(DF_SEND_YCC_MATRIX)) && !DoSendYCCMatrix()) Throw(0);
    if (!(blHadSendGammaTable && !blGammaTableChanged && InqBit(50, 2))) {
        DbgPrintf(1, "IOThread:Send Gamma");
        if (!DoSendGammaTable()) Throw(0);
        blHadSendGammaTable = true;
    }
    SendStripFilterAndAreas();
    // The counterpart of the separate scan at the top: the two conditions exclude each other, so a
    // job takes its background by one route at most, here after the window and gamma table have
    // gone out.
    if (adf_ && !Feature(DF_SEPARATE_BACKGROUND_SCAN) && p_.byBackgroundLines) {
        DbgPrintf(1, "IOThread: ReadBackground");
        GetBackgroundToBuffer();
    }
    if (adf_) {
        DbgPrintf(1, "IOThread: Counting Padding Values");
        CountingPaddingValues();
        // Exchanges the first three padding values with the last three, so 1 2 3 4 5 6 becomes 4 5
        // 6 1 2 3. This has to follow CountingPaddingValues, which would otherwise be counting
        // after the exchange.
        if (InqBit(158, 0) && blDuplex)
            for (int i = 0; i < 3; ++i) std::swap(bPaddingValues[i], bPaddingValues[3 + i]);
    }
}

// The first enable byte is the main switch; bytes 1, 2 and 3 choose the counter, the print-out
// data and the date and time. The enable block goes first, then the data of each chosen part.
void IoThreadJob::SendImprinter() {
    if (!pIo->GetImprinterStatus() || !DriverParameterImprinter_Enable[0]) return;
    const uint8_t* enable = DriverParameterImprinter_Enable;
    auto send = [](uint8_t command, uint16_t sub, uint32_t length, const uint8_t* data) {
        // A block of length 0 is skipped and counts as success, so an optional part without data
        // does not end the job.
        if (length && !pIo->ImprinterSend(command, sub, length, data)) Throw(0);
    };
    send(69, 0, 32, enable);
    // Sends the four bytes as they lie in memory, without swapping them. The variables passed in
    // must already be in the order the device expects.
    auto value = [&](uint16_t sub, uint32_t deviceOrder) {
        send(68, sub, 4, reinterpret_cast<const uint8_t*>(&deviceOrder));
    };
    if (enable[1]) {
        value(0, dwImprinterCountInitialValue);
        value(1, dwImprinterCountLength);
        value(2, dwImprinterCountYPosition);
    }
    if (enable[3]) {
        send(67, 1, dwDriverParameterImprinter_SendDateTimeSymbolData_Size,
             pDriverParameterImprinter_SendDateTimeSymbolData);
        value(4, dwImprinterDateTimeYPosition);
    }
    // Counter and date share one digit font, so it is sent once if either is on.
    if (enable[1] || enable[3])
        send(67, 0, dwDriverParameterImprinter_SendDigitFont_Size, pDriverParameterImprinter_SendDigitFont);
    if (enable[2]) {
        send(71, 0, dwImprinterPrintOutDataBuffer_Size, pImprinterPrintOutDataBuffer);
        value(3, dwImprinterPrintOutYPosition);
    }
    if (wDriverParameterImprinter_PageSettingparameter_Num)
        send(68, 6, wDriverParameterImprinter_PageSettingparameter_Num, pDriverParameterImprinter_PageSettingParameter);
}

void IoThreadJob::SendWindow() {
    uint8_t block[kWindowHeaderSize + kWindowDescriptorSize] = {};
    // Bytes 6 and 7 of the header give the length of the descriptor behind it, without the header
    // itself. The rest of the header stays zero.
    Put16(block + 6, kWindowDescriptorSize);
    pScanner->GetWindowDescriptor(reinterpret_cast<Ovr_WindowDescription*>(block + kWindowHeaderSize));
    DbgPrintf(1, "Dump Window Descriptor");
    DbgDump(1, block, sizeof block);
    DbgPrintf(1, "IOThread:Set Window");
    // Throws the current stage rather than a fixed one, since this runs in the preparation, in the
    // set-up of later pages and from ContinuousPageEnd during scanning.
    if (!pIo->SetWindow(block, sizeof block)) Throw(stage_);
}

// Sends the tune lengths in two commands, pairing entry 0 with 3 and entry 1 with 2. Without the
// inquiry bit just the first length of each pair goes out, in 2 bytes instead of 4.
void IoThreadJob::SendTuneValues() {
    auto send = [this](uint8_t type, int first, int second) {
        uint8_t data[4];
        uint32_t length = 2;
        Put16(data, wTuneScanLength[first]);
        uint16_t qualifier = wTuneScanDirection[first] & 1;
        if (InqBit(128, 4)) {
            Put16(data + 2, wTuneScanLength[second]);
            length = 4;
            // Bit 0 of the qualifier is the first direction; bit 1 says that the second differs
            // from it, not what it is. Directions 1 and 0 give 3, directions 1 and 1 give 1.
            if ((wTuneScanDirection[first] ^ wTuneScanDirection[second]) & 1) qualifier |= 2;
        }
        if (!pIo->Send(data, length, type, qualifier)) Throw(0);
    };
    send(0x95, 0, 3);
    send(0x96, 1, 2);
}

// Either sends the driver's two 64-byte tables or reads the ones in the device. Both ways leave in
// jpegTables_ the tables in use, which WriteJpegInformation later passes on with each page.
void IoThreadJob::SendJpegTables() {
    if (p_.CompressionArgument == 128) {
        std::memcpy(jpegTables_, bDQT_Y, 64);
        std::memcpy(jpegTables_ + 64, bDQT_C, 64);
        if (!pIo->Send(jpegTables_, sizeof jpegTables_, 0x8B, 0x0D0A)) Throw(0);
    } else if (!pIo->Read(jpegTables_, sizeof jpegTables_, 0x8B, 0)) {
        Throw(0);
    }
}

void IoThreadJob::SendStripFilterAndAreas() {
    if (adf_ && InqBit(94, 1)) {
        const uint8_t zero = 0;
        if (!pIo->Send(&zero, 1, 0x97, wStripColor)) Throw(0);
    }
    // The first byte of the array is a switch and is not sent; the 12 data bytes start at index 1.
    if (bJx4ASICSend2DConvolutionData[0] && !pIo->Send(bJx4ASICSend2DConvolutionData + 1, 12, 0xC3, 0)) Throw(0);
    if (!adf_ || !(p_.ExtScanParam & 0x0010) || !InqBit(133, 2)) return;
    for (uint8_t s = 0; s < bUltraSonicSensorCount; ++s) {
        const uint8_t* record =
            ppUltraSonicConcernAreaParameterArray ? static_cast<const uint8_t*>(ppUltraSonicConcernAreaParameterArray[s])
                                                  : nullptr;
        if (record) {
            // A record has a 4-byte head, with the number of areas in bytes 2 and 3, high byte
            // first, and 8 bytes per area. Three areas make 8 * 3 + 4 = 28 bytes.
            const uint32_t count = uint32_t(record[2]) << 8 | record[3];
            if (!pIo->Send(record, 8 * count + 4, 0x8C, 0)) Throw(0);
        } else {
            // A sensor without a record still gets a head, with its index and a count of 0, so
            // each sensor is addressed once per job.
            uint8_t empty[4] = {0, s, 0, 0};
            if (!pIo->Send(empty, sizeof empty, 0x8C, 0)) Throw(0);
        }
    }
}

void IoThreadJob::JudgeHeldMediaCheck() {
    DbgPrintf(1, "IOThread: Get error in Media Check");
    const uint32_t code = pIo->dwErrorCode;
    if (code == kLongMultiFeed && blContinueScanInMultiFeed) {
        DbgPrintf(1, "IOThread: set multi feed message");
        message_ = 187;
        messageLong_ = kLongMultiFeed;
    } else if (code == kLongMultiFeed) {
        DbgPrintf(1, "IOThread: treat multi feed as error");
        Throw(1);
    } else if (code == kLongSkew && blContinueScanInSkewError) {
        DbgPrintf(1, "IOThread: Get skew in Media Check");
        DbgPrintf(1, "IOThread: set skew message");
        message_ = 253;
        messageLong_ = kLongSkew;
    } else if (code == kLongSkew) {
        DbgPrintf(1, "IOThread: treat skew as error");
        Throw(1);
    } else if (code == kLongReadAbort) {
        DbgPrintf(1, "IOThread: *user press HW cancel");
        reason_ = "(User/IoError) Cancel";
        cancelled_ = true;
        Throw(1);
    } else {
        DbgPrintf(1, "IOThread: error = %ld", long(code));
        Throw(1);
    }
    pIo->dwErrorCode = 0;
}

// Begins a scan on the device. Both failures are thrown as stage 1, also when ContinuousPageEnd
// calls this in the middle of scanning.
void IoThreadJob::ReserveAndStart() {
    DbgPrintf(1, "IOThread: Reserve Unit");
    if (!pIo->ReserveUnit()) Throw(1);
    DbgPrintf(1, "IOThread: Start Scan");
    bool batch = p_.ExtScanParam >> 14 & 1;
    // With this feature the flag is also set for a single page and for a batch with a page count.
    // A batch without a count leaves it to bit 14 of ExtScanParam.
    if (Feature(DF_START_SCAN_BATCH_FLAG) && (p_.EnableBatchScan == 0 || p_.byTotalpages != 0)) batch = true;
    if (!pIo->StartScan(pScanner->GetQualityMode(), batch)) Throw(1);
}

// Makes the device and the page state ready for one pass of ScanPage. The rear page of a
// separately read sheet starts nothing on the device: it goes on with the scan begun for its
// front.
void IoThreadJob::SetUpPage() {
    ++pageCount_;
    if (heldMediaCheckFailure_) {
        heldMediaCheckFailure_ = false;
        JudgeHeldMediaCheck();
    }
    if (gdwDebugLevel >= 3) {
        std::snprintf(rawFront_, sizeof rawFront_, "IORawFront%03d.raw", int(pageCount_));
        std::snprintf(rawRear_, sizeof rawRear_, "IORawRear%03d.raw", int(pageCount_));
        DeleteDebugRawFile(rawFront_);
        if (readFront_ && readRear_) DeleteDebugRawFile(rawRear_);
    }
    DbgPrintf(1, "IOThread: Wait Pipe");
    // Waits until the reader has emptied the pipe far enough before another scan is started, so a
    // slow reader holds back the feeding.
    if (pIOPipe->IsHighUsage()) pIOPipe->WaitToLowUsage();
    const bool rearOfSheet = separateSides_ && pageCount_ % 2 == 0;
    micrThisPage_ = false;
    if (!rearOfSheet) {
        // Prepare has dealt with the window of the first page, so the repetition starts with page
        // 2. The calibration and the YCC matrix follow the new window as they do there.
        if (pageCount_ > 1 && Feature(DF_RESEND_WINDOW)) {
            SendWindow();
            if (Feature(DF_CALIBRATE_PER_WINDOW) && !Feature(DF_NO_DRIVER_CALIBRATION) && !DoCalibration(p_))
                Throw(1);
            if ((p_.ScanMode == 6 || Feature(DF_SEND_YCC_MATRIX)) && !DoSendYCCMatrix()) Throw(1);
        }
        micrThisPage_ = pIo->IsMicrReady() && bEnableMicr;
        ReserveAndStart();
    }
    // The size of such a page is not known beforehand. The number serves the log; ScanPage and
    // EndCheck do not cut by remaining_ when sizeUnknown_ is set.
    if (sizeUnknown_) remaining_ = 1234567;
    else if (rearOfSheet) remaining_ = frontReceived_;
    else remaining_ = doubled_ ? 2 * i64FullImageSize : i64FullImageSize;
    received_ = 0;
    // The last block of the previous page ran on into this one. Those bytes still lie in the
    // transfer buffers and must be written before the next READ overwrites them. They count
    // towards this page: of 1,000,000 expected bytes, a carry of 4,096 leaves 995,904 to read.
    if (blKv9EOPStyleEnabled && carrySize_ > 0) {
        remaining_ -= carrySize_;
        DbgPrintf(1, "IOThread: Kv9 EOP Mark=> put last result in first block , from shift %d size %d", int(carryShift_),
                  int(carrySize_));
        DbgPrintf(1, "IOThread: Remain %lld bytes", static_cast<long long>(remaining_));
        WriteImage(pIOBuffer[0] + carryShift_, pIOBuffer[1] + carryShift_, carrySize_, carrySize_, false);
        received_ = carrySize_;
        carrySize_ = 0;
    }
    // Clears what belongs to one page. The cancel flags and the reason are cleared at the end of
    // ReleaseAndCheck instead.
    endOfPage_ = multiFeedForwarded_ = pageFailed_ = pageEndWritten_ = skewError_ = false;
}

// Returns true if the settings let the job go on after this code. The warning is then stored in
// message_, and the next image or end-of-scan packet carries it to the reader. For any other code
// it returns false and changes nothing.
bool IoThreadJob::JudgeWarning(uint32_t code, const char* skewText, const char* multiText) {
    if (code == kLongSkew && blContinueScanInSkewError) {
        DbgPrintf(1, "%s", skewText);
        message_ = 253;
        messageLong_ = kLongSkew;
        return true;
    }
    if (code == kLongMultiFeed && blContinueScanInMultiFeed) {
        DbgPrintf(1, "%s", multiText);
        message_ = 187;
        messageLong_ = kLongMultiFeed;
        return true;
    }
    return false;
}

// A failed read is logged and otherwise ignored: a missing angle does not fail the page.
void IoThreadJob::ReadSkewAngle(const char* text, const char* failure) {
    DbgPrintf(1, "%s", text);
    uint8_t angle[2] = {0xFF, 0xFF};
    if (!pIo->Read(angle, 2, 0xAD, 4, 0)) {
        DbgPrintf(1, "%s", failure);
        return;
    }
    /* The queue keeps the oldest angles when it is full. */
    EnterOvraCriticalSection(&csScanningStatus);
    // A first byte of 0xFF marks a free entry. The angle goes into the first free one, as two raw
    // bytes.
    for (uint16_t& entry : bSkewAngle) {
        if (reinterpret_cast<const uint8_t*>(&entry)[0] != 0xFF) continue;
        std::memcpy(&entry, angle, 2);
        break;
    }
    LeaveOvraCriticalSection(&csScanningStatus);
}

void IoThreadJob::WriteMicr() {
    uint8_t data[kMicrDataSize] = {};
    T_MICR_DATA record = {};
    // The record points at this function's local buffer, so the data itself has to travel behind
    // the record in the payload.
    record.pData = data;
    if (!pIo->GetMicrData(&record)) return;
    uint8_t payload[kMicrPacketSize];
    std::memcpy(payload, &record, kMicrRecordSize);
    std::memcpy(payload + kMicrRecordSize, data, kMicrDataSize);
    PipePacketHeader h = MakePacket(kPacketMicr, adfStatus_);
    h.dwSize = kMicrPacketSize;
    if (!WritePacket(pIOPipe, h, payload)) throw std::bad_alloc();
}

// Closes a page in a fixed order: find a reason to end the job, release the unit, check the
// feeder, write the closing packets. A non-empty reason_ is what marks the end of the job.
bool IoThreadJob::ReleaseAndCheck() {
    const bool multiFeedStop = multiFeedForwarded_ && !blContinueScanInMultiFeed;
    char text[64];
    // The first match wins, so a failure or cancel hides the ordinary reasons below it. Where the
    // sides are read separately, the single-page and preview reasons wait for the rear page, so
    // that a sheet is not left half read.
    if (!adf_) {
        reason_ = "Not ADF mode";
    } else if (multiFeedStop) {
        reason_ = "Stop for Multi feed";
    } else if (pageFailed_) {
        std::snprintf(text, sizeof text, "Have Error (Endorser error=%d)", int(pIo->IsEndorserError()));
        reason_ = text;
    } else if (cancelled_) {
        reason_ = "(User/IoError) Cancel";
    } else if (!p_.EnableBatchScan && (!separateSides_ || pageCount_ == 2)) {
        reason_ = "single page mode";
    } else if ((p_.ExtScanParam & 0x4000) && (!separateSides_ || pageCount_ % 2 == 0)) {
        reason_ = "preview mode";
    } else if (pageLimit_ && pageCount_ == pageLimit_) {
        reason_ = "till max scan count";
    } else if (blContinuousScan) {
        reason_ = "Continuous scan end job";
    }
    // Taken before the release, which can itself set pageFailed_; the endorser is asked about
    // failures of the reading, not of the release.
    const bool failed = pageFailed_ || multiFeedStop;

    const bool frontOfSheet = separateSides_ && pageCount_ % 2 == 1;
    if (!(unitKept_ && frontOfSheet)) {
        uint8_t link;
        if (Feature(DF_NO_ENDORSER_ERROR_CHECK)) {
            link = 0;
        } else if (failed && pIo->IsEndorserError()) {
            link = uint8_t(pScanner->GetEndorserErrorCancelLevel());
            DbgPrintf(1, "get endorser cancel level %d", link);
        } else {
            EnterOvraCriticalSection(&csScanningStatus);
            // A hardware cancel also sets ioCancel_ in EndCheck, so the first test alone would
            // miss it and hardwareCancel_ is tested as well. A plain transfer error falls to the
            // other branch.
            if ((cancelled_ && !ioCancel_) || hardwareCancel_)
                link = blCancelFlag && Feature(DF_RELEASE_UNIT_ENDORSER_LINK) && bEndorserStatus ? 3 : 1;
            else
                link = uint8_t(p_.ExtScanParam >> 14 & 1);
            LeaveOvraCriticalSection(&csScanningStatus);
        }
        DbgPrintf(1, "IOThread: Release unit Control link = %d", link);
        if (!pIo->ReleaseUnit(link)) {
            const uint32_t code = pIo->dwErrorCode;
            if (code == kLongMultiFeed) {
                DbgPrintf(1, "IOThread: Get multi feed in Release unit");
                if (!JudgeWarning(code, "", "IOThread: set multi feed message")) {
                    DbgPrintf(1, "IOThread: treat multi feed as error");
                    multiFeedForwarded_ = pageFailed_ = true;
                }
            } else if (code == kLongSkew) {
                DbgPrintf(1, "IOThread: Get skew in Release unit");
                if (!JudgeWarning(code, "IOThread: set skew message", "")) {
                    DbgPrintf(1, "IOThread: treat skew as error");
                    skewError_ = pageFailed_ = true;
                }
            } else {
                pageFailed_ = true;
                failStatus_ = pIo->GetStatus();
                failLong_ = code;
            }
        }
    }
    // After a front side the sheet is still in work: the feeder is not asked, and adfStatus_ keeps
    // its last value.
    if (!frontOfSheet) {
        adfStatus_ = 0;
        // If the job is ending anyway the check is skipped, unless the device wants it after each
        // page. adfStatus_ then goes out as 0.
        if ((!pageFailed_ && reason_.empty()) || Feature(DF_MEDIA_CHECK_AFTER_PAGE)) {
            uint8_t feeder = 0;
            if (!pIo->MediaCheck(0, 1, &feeder)) {
                DbgPrintf(1, "IOThread: Get error in Media Check");
                const uint32_t code = pIo->dwErrorCode;
                if (!JudgeWarning(code, "IOThread: set skew message", "IOThread: set multi feed message")) {
                    pageFailed_ = true;
                    multiFeedForwarded_ = multiFeedForwarded_ || code == kLongMultiFeed;
                    skewError_ = skewError_ || code == kLongSkew;
                    failStatus_ = pIo->GetStatus();
                    failLong_ = code;
                }
            }
            adfStatus_ = feeder;
            if (InqBit(157, 3)) ReadSkewAngle("IOThread: Get skew angle", "IOThread: read skew angle error");
        }
    }
    // Covers failures that came up during the release or the feeder check, after the reasons above
    // had been gone through.
    if (reason_.empty() && pageFailed_) reason_ = "Have Error (After Release/MediaCheck)";
    // Bit 0 of the feeder status means that paper is waiting. Without it the job ends normally.
    if (reason_.empty() && !frontOfSheet && !(adfStatus_ & 1)) reason_ = "No paper in ADF";
    const bool endJob = !reason_.empty();
    if (endJob) DbgPrintf(1, "IOTHREAD: Do End Job , Reason=%s", reason_.c_str());

    // A transfer error has already written its own failure packet during scanning, so this one is
    // for the user's cancel alone.
    if (cancelled_ && !ioCancel_) WriteFailure(159, kLongReadAbort);
    // ScanPage writes the page end for a page that finishes by a device event. A second one would
    // also count the page twice in the pipe.
    if (!pageEndWritten_) WritePageEnd(0, 0);
    if (micrThisPage_ && !pageFailed_) WriteMicr();
    PipePacketHeader h = MakePacket(kPacketEndOfScan, adfStatus_);
    if (pageFailed_) {
        // A multi feed or skew takes precedence over the general status, since failStatus_ may
        // hold what another step left there.
        if (multiFeedForwarded_) {
            h.dwStatus = 187;
            h.dwStatusLong = kLongMultiFeed;
        } else if (skewError_) {
            h.dwStatus = 253;
            h.dwStatusLong = kLongSkew;
        } else {
            h.dwStatus = failStatus_;
            h.dwStatusLong = failLong_;
        }
    }
    h.dwMessageStatus = message_;
    h.dwMessageStatusLong = messageLong_;
    message_ = messageLong_ = 0;
    h.blEndJob = endJob;
    if (!WritePacket(pIOPipe, h)) throw std::bad_alloc();
    // Switches the imprinter off with the command that enabled it, now with 32 zero bytes. The
    // result is not used, as the job is over.
    if (endJob && pIo->GetImprinterStatus() && DriverParameterImprinter_Enable[0]) {
        const uint8_t off[32] = {};
        pIo->ImprinterSend(69, uint16_t(0), sizeof off, off);
    }
    reason_.clear();
    cancelled_ = ioCancel_ = hardwareCancel_ = false;
    return !endJob;
}

// Ends the job after an exception. The stage is used for the log alone; the packets are the same
// for each stage.
void IoThreadJob::Fail(int stage) {
    DbgPrintf(1, "IOTHREAD: Get Exception stage %d", stage);
    DbgPrintf(1, "IOTHREAD: Get Exception stage Scanning Withdraw paper");
    // Status and code are read before ReleaseUnit, a device call that can fail and leave a code of
    // its own.
    uint32_t status = pIo->GetStatus(), statusLong = pIo->dwErrorCode;
    // A failure without a code gets these values, so that the reader does not receive a zero long
    // code in the failure packet.
    if (statusLong == 0) {
        status = 250;
        statusLong = 2023;
    }
    pIo->ReleaseUnit(1);
    /* The closing packets go where they can: a pipe that the job's end has
     * failed takes none, and the thread ends all the same. */
    WritePacket(pIOPipe, cancelled_ ? FailurePacket(159, kLongReadAbort) : FailurePacket(status, statusLong));
    // The reader still gets a page end and an end of scan marked as the end of the job, the same
    // closing sequence as after a normal page.
    PipePacketHeader end = MakePacket(kPacketEndOfPage, adfStatus_);
    WritePacket(pIOPipe, end);
    pIOPipe->IncreasePageCount();
    end = MakePacket(kPacketEndOfScan, 0);
    end.blEndJob = 1;
    WritePacket(pIOPipe, end);
    // Run skips its own call when Prepare throws, so a caller waiting for the background has to be
    // woken here.
    CompleteBackground();
}

}  // namespace ovrlld
