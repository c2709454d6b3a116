/* The job and page exports: the job bracket (OvrStartJob, OvrStopJob), one
 * call pair per page (OvrStartScan with the page's read thread, OvrStopScan),
 * the same pair for a job that reads back sent image data, and the questions
 * about the page and the paper path. The engine itself is in engine/. */
#include <pthread.h>
#include <unistd.h>

#include <cstring>

#include "ByteOrder.h"
#include "CImprinter.h"
#include "CLLDMemoryManager.h"
#include "CScanner.h"
#include "ExportFrame.h"
#include "OvrDrv.h"
#include "ScanEngine.h"

namespace ovrdrv {

using ovrshared::DbgPrintf;

namespace {

// Type codes for Send: the first for the block that OvrStartJob sends, the second for the record
// of OvrReleasePaper.
constexpr uint16_t kHWImageProcessBlock = 0x98;
constexpr uint16_t kReleasePaper = 0x99;

// Translates the device's image type, a single set bit, into the scan mode reported to the caller.
// Several types share a mode: 8, 16 and 32 all give 2. A value that is no listed bit, such as 3,
// is logged and gives 0, the same as type 1, so the result alone does not show that the type was
// unknown.
uint32_t ScanModeOfImageType(uint32_t type) {
    switch (type) {
    case 1: return 0;
    case 2: return 1;
    case 4: return 5;
    case 8:
    case 16:
    case 32: return 2;
    case 64:
    case 128:
    case 256:
    case 512: return 4;
    case 1024: return 6;
    case 2048: return 7;
    default:
        DbgPrintf(1, " FW return unknow mode =0x%08X", unsigned(type));
        return 0;
    }
}

// True only when the application asked for page mode (bit 0 of CtrlMode), the scanner has feature
// 60, a page scan has been started and no EOF is carried over. blPageScanStarted is read under the
// mutex that OvrStartJob resets it under. That reset makes the answer false for the first page of
// a job.
bool PageMode(CScannerManagerScannerItem& item, const SCANPARAMETER_VER200& ap) {
    ovrshared::LockOvraMutex(&item.mutexStartScan);
    const bool started = item.blPageScanStarted;
    ovrshared::UnlockOvraMutex(&item.mutexStartScan);
    return (ap.CtrlMode & 1) && item.pScanner->GetFeature(60) && started && !item.blEOFCarry;
}

/* The next page of a page-mode job: the IO thread waits for it, except for
 * the rear side of a duplex sheet. */
void WakeForNextPage(CScannerManagerScannerItem& item, const SCANPARAMETER_VER200& ap) {
    if (!PageMode(item, ap)) return;
    ovrshared::EnterOvraCriticalSection(&item.csScanningStatus);
    // Chooses the counter that tells front from rear: ended pages in the EOF flow, started pages
    // otherwise. Both flags are read in one critical section so that they belong to the same
    // moment.
    const bool eofFlow = item.blEOFReceived || item.blDuplexBothPageStatus;
    ovrshared::LeaveOvraCriticalSection(&item.csScanningStatus);
    const bool duplex = ap.ScanMethod == 4;
    if (eofFlow) {
        if (duplex && item.dwEndPageCount % 2 == 1) return;
        DbgPrintf(1, " (EOF)Page mode set event to let IOThread continue scan.");
    } else {
        // Relies on StartScan counting the new page only after this call. For a duplex job the
        // count is 1 when page 2, the rear, is requested, so nothing is woken. It is 2 for page 3,
        // the next sheet's front, and the thread is woken.
        if (duplex && item.dwScanningPage % 2 == 1) return;
        DbgPrintf(1, " Page mode set event to let IOThread continue scan.");
    }
    WakeIOThread(&item);
}

/* A page call's hold on the item's mutexPageCall; a cancel only tries it. */
class PageCall {
public:
    // With wait set the constructor blocks until the mutex is free. Without it the constructor
    // returns at once, and held() tells whether the mutex was obtained.
    PageCall(CScannerManagerScannerItem& item, bool wait) : mutex_(&item.mutexPageCall) {
        held_ = (wait ? ovrshared::LockOvraMutex(mutex_) : pthread_mutex_trylock(mutex_)) == 0;
    }
    ~PageCall() {
        // An attempt that failed must not unlock, since the mutex then belongs to another thread's
        // page call.
        if (held_) ovrshared::UnlockOvraMutex(mutex_);
    }
    // A copy would unlock the same mutex a second time.
    PageCall(const PageCall&) = delete;
    PageCall& operator=(const PageCall&) = delete;
    bool held() const { return held_; }

private:
    ovrshared::mutex_Info* mutex_;
    bool held_;
};

// Runs with the page mutex held by OvrStartScan. The settings and callback are stored first, then
// the job is started if none is working, then the page, and the read thread comes last because it
// works with all of these.
long StartScan(CScannerManagerScannerItem& item, DWORD control, int* handle, ImageBackFunc callBack, long blockSize) {
    SCANPARAMETER_UNION ap;
    item.pScanner->GetAPScanParameter(&ap);
    // A negative block size counts as 0. A read size that has already been adjusted is left alone.
    if (!item.blAPBufferAdjusted) item.dwAPReadSize = uint32_t(blockSize > 0 ? blockSize : 0);
    item.pImageBackFunc = callBack;
    item.dwCallBackControlWord = control;
    item.pCallBackHandle = handle;
    // The top byte of ScanMode gives the class: 0x02000001 gives 2. Filling is switched off only
    // if bit 1 of CtrlMode is set and the class is 0 or at least 8, so class 2 still fills.
    const uint32_t cls = ap.v200.ScanMode >> 24;
    item.GetBufferStatus.bFillZero = (ap.v200.CtrlMode & 2) && (cls == 0 || cls >= 8) ? 0 : 1;
    // Overrides the choice above: when hardware processing may deform the image, filling is always
    // on.
    if (item.pScanner->blHWProcessMayDeform) item.GetBufferStatus.bFillZero = 1;
    WakeForNextPage(item, ap.v200);
    // StartJob runs only while no job is working, so later pages of the same job skip it. If it
    // fails, EndJob undoes the attempt and both page counters return to 0, so that a new try
    // counts from page 1 and the front and rear test in WakeForNextPage stays right.
    if (!item.blAPJobWorking && !StartJob(&item)) {
        EndJob(&item);
        item.dwScanningPage = item.dwEndPageCount = 0;
        long code = 0;
        GetLastStatusCode(&item, nullptr, &code);
        // A failure for which no status was recorded still has to return something other than 0.
        return code ? code : kUnknownError;
    }
    /* A warning belongs to the page that raised it: a new sheet starts
     * without the last one's (the rear of a sheet gets it forwarded). */
    if (!item.blRearPage) item.dwMessageStatus = 0;
    StartPage(&item);
    ++item.dwScanningPage;
    DbgPrintf(1, " Start scan page %d", int(item.dwScanningPage));
    DbgPrintf(1, "Create AP read thread");
    ovrshared::EnterOvraCriticalSection(&item.csScanningStatus);
    // Cleared before the thread exists, so the new thread cannot start out with a stop request
    // meant for an earlier one.
    item.blStopAPRead = 0;
    ovrshared::LeaveOvraCriticalSection(&item.csScanningStatus);
    // The thread keeps using the item after this call has returned. StopScan is where it is asked
    // to stop and waited for.
    if (!ovrshared::CreateOvraThread(&item.threadAPRead, APReadThread, &item, &item.threadIdAPRead)) return kSystemError;
    return kOk;
}

// Ends one page: cancel if asked, stop the read thread, end the page, and end the job too if no
// more pages are due. The thread must be gone before EndPage runs, or both would work on the same
// page at once.
long StopScan(CScannerManagerScannerItem& item, long control) {
    DbgPrintf(1, " Ctrl = %ld", control);
    if (control == 1) DoCancel(&item);
    ovrshared::EnterOvraCriticalSection(&item.csScanningStatus);
    // The flag is set inside the critical section but the wait happens outside it. Waiting inside
    // would block for good if the thread needed the section to finish.
    item.blStopAPRead = 1;
    ovrshared::LeaveOvraCriticalSection(&item.csScanningStatus);
    if (ovrshared::IsValidOvraThread(&item.threadAPRead)) {
        ovrshared::WaitOvraThread(&item.threadAPRead);
        ovrshared::DestroyOvraThread(&item.threadAPRead);
        // Zeroed so that a repeated stop does not wait for a thread that has already been
        // destroyed.
        item.threadAPRead = 0;
    }
    ovrshared::EnterOvraCriticalSection(&item.csScanningStatus);
    item.blStopAPRead = 0;
    ovrshared::LeaveOvraCriticalSection(&item.csScanningStatus);
    // Cleared here and tested at the end, so that it shows only what was raised while this page
    // and job were being ended.
    item.blStopScanHasMessage = 0;
    bool ended = true;
    if (!item.blAPJobWorking) {
        DbgPrintf(1, " not in scanning state do nothing");
    } else {
        ended = EndPage(&item);
        DbgPrintf(1, "  %d page end", int(item.dwScanningPage));
        // Not a repeat of the test above: EndPage can clear the flag, and then this page was the
        // last and the job is ended here. Otherwise the job stays open for the next OvrStartScan.
        if (!item.blAPJobWorking) {
            DbgPrintf(1, "Do End Job ");
            if (!EndJob(&item) && ended) ended = false;
            if (item.pScanner->GetFeature(69)) {
                // From now on PaperSensor reports an empty feeder for such a scanner without
                // asking it. OvrStartJob lifts this again.
                item.blAlwaysNoPaper = 1;
                DbgPrintf(1, " !!! after this flag , always return no paper");
            }
        }
    }
    // A message raised during the ending makes the call return a code even if both steps
    // succeeded.
    if (ended && !item.blStopScanHasMessage) return kOk;
    long code = 0;
    GetLastStatusCode(&item, nullptr, &code);
    return code ? code : kUnknownError;
}

}  // namespace

namespace unguarded {
// Declared ahead because StopJob calls it before its definition. It stands outside the unnamed
// namespace so that it names the same function as the one defined below.
long OvrStopScan(DWORD, int* handle, long stopControl);
}  // namespace unguarded

namespace {

/* A job still working is cancelled and its page ended through the export,
 * as the caller would. */
long StopJob(CScannerManagerScannerItem& item, DWORD control, int* handle) {
    long result = kOk;
    if (item.blAPJobWorking) {
        DbgPrintf(1, "OvrStopJob have job stop");
        // A job that already has an error status is not cancelled again. The 0 passed on the next
        // line makes OvrStopScan wait for a running page call instead of only trying the mutex.
        if (!item.dwStatus) DoCancel(&item);
        result = unguarded::OvrStopScan(control, handle, 0);
    }
    CImprinter* imprinter = item.pImprinter;
    if (!imprinter || !imprinter->present()) return result;
    // Taken only after the page has been ended, and only for a device with an imprinter.
    IoBracket bracket(item);
    SCANPARAMETER_UNION scan;
    item.pScanner->GetAPScanParameter(&scan);
    const bool passThrough = (scan.v200.ExtParam0 & 0x4000) != 0;
    // For a feeder job with printing on, the head is switched off before the motor. With printing
    // off only the motor is stopped. With printing on and bit 0x4000 set, neither happens here, as
    // OvrSetImprinterParameter has its own head and motor steps for that bit.
    if (IsFeeder(scan.v200.ScanMethod) && imprinter->printEnabled() && !passThrough) {
        Check(imprinter->DisableImprinterHead());
        Check(imprinter->StopImprinterMotor(true));
    } else if (IsFeeder(scan.v200.ScanMethod) && !imprinter->printEnabled()) {
        Check(imprinter->StopImprinterMotor(true));
    }
    // The emptied settings are also sent to the device, so that the next job does not print with
    // those of this one.
    imprinter->ClearSettings();
    Check(imprinter->InternalSetImprinterParameter());
    return result;
}

/* Sensor 0: the paper in the feeder, bit 0 (item type 0) or the whole
 * feeder status byte (item type 1). */
long PaperSensor(CScannerManagerScannerItem& item, uint8_t* result, int itemType) {
    const uint32_t type = Be16(item.pScanner->inquiry() + 54);
    // Bit 0x80 must be set and bits 0x10 to 0x40 all clear: type 0x0080 counts as flatbed only,
    // 0x0090 does not.
    const bool flatbedOnly = (type & 0x80) && !(type & 0x70);
    // With a status byte of 0x05, item type 0 reports 1 and item type 1 reports 5.
    const uint8_t mask = itemType == 0 ? 1 : 0xFF;
    if (itemType == 0 && flatbedOnly) {
        *result = 1;
        DbgPrintf(1, " FB media check always return status= %x", 1);
        return kOk;
    }
    // While a job is working the device is not asked. The answer comes from the last stored status
    // byte, cut down by the mask.
    if (item.blAPJobWorking) {
        *result = item.bLastADFStatus & mask;
        DbgPrintf(1, " Job is working, return last status= %x", unsigned(*result));
        return kOk;
    }
    // Forgotten before the new check, so that if the check fails a later call during a job does
    // not repeat an outdated status.
    item.bLastADFStatus = 0;
    if (item.pScanner->GetFeature(69) && item.blAlwaysNoPaper) {
        *result = 0;
        DbgPrintf(1, " !!! always return no paper");
        return kOk;
    }
    IoBracket bracket(item);
    // Item type 1 gets its fixed flatbed answer only here, after the working job's stored status
    // and the no-paper flag have had their turn. Item type 0 gets it before both.
    if (itemType == 1 && flatbedOnly) {
        *result = 1;
        return kOk;
    }
    uint8_t answer[5] = {};
    Check(item.pIo->MediaCheck(answer, sizeof answer, 0));
    // Stored without the mask, so that one stored byte can later answer either item type.
    item.bLastADFStatus = answer[4];
    DbgPrintf(1, " ADF media check return status= %x", unsigned(answer[4]));
    *result = answer[4] & mask;
    return kOk;
}

}  // namespace

}  // namespace ovrdrv

using namespace ovrdrv;

namespace ovrdrv::unguarded {

// Prepares the item for a new job without starting the scan. StartJob runs later, with the first
// OvrStartScan. What is reset here keeps leftovers of the last job from steering the first page of
// this one.
long OvrStartJob(DWORD, int* handle) {
    DbgPrintf(1, "=>OvrStartJob -------> HDevice = %d", handle ? *handle : -1);
    CScannerManagerScannerItem* found = FindItem(handle);
    const long result = !found ? kNotFindScanner : RunWork(found, [&]() -> long {
        CScannerManagerScannerItem& item = *found;
        /* A cancel of the last job no longer bounds the link's waits. */
        if (item.pIo) item.pIo->ResumeWaits();
        ovrshared::LockOvraMutex(&item.mutexStartScan);
        item.blPageScanStarted = item.blIOThreadWaitStartScan = item.blIOThreadWakeUp = item.blIOThreadEnded = 0;
        ovrshared::UnlockOvraMutex(&item.mutexStartScan);
        std::memset(item.IOScanParameter, 0, sizeof item.IOScanParameter);
        item.blSendJob = item.blSendWithoutCallBack = 0;
        if (item.pScanner->GetFeature(69)) item.blAlwaysNoPaper = 0;
        // The rest concerns only devices with ASIC image processing. The others are done at this
        // point, with nothing sent to them.
        if (!item.blASICImageProcessing) return kOk;
        // An all-zero parameter set replaces the stored one and both flags are cleared, so that
        // the driver's view agrees with the zeroed block sent to the device next.
        HWIMAGEPROCPARAMETER_UNION off;
        std::memset(&off, 0, sizeof off);
        item.pScanner->SetAPHWImageProcParm(&off, 0);
        item.pScanner->blHWProcessSet = item.pScanner->blHWProcessMayDeform = 0;
        IoBracket bracket(item);
        // Four leading bytes are given, the fourth equal to the block's length of 68. The
        // initializer sets the remaining 64 to zero.
        uint8_t block[68] = {0, 0, 100, 68};
        Check(item.pIo->Send(block, sizeof block, kHWImageProcessBlock));
        return kOk;
    });
    DbgPrintf(1, "<=OvrStartJob out = %i", int(result));
    return result;
}

long OvrStartScan(DWORD control, int* handle, ImageBackFunc callBack, long blockSize) {
    DbgPrintf(1, "=> OvrStartScan -------> HDevice = %d", handle ? *handle : -1);
    DbgPrintf(1, " block size = %d", int(blockSize));
    CScannerManagerScannerItem* item = FindItem(handle);
    const long result = !item ? kNotFindScanner : RunWork(item, [&]() -> long {
        // Held until StartScan has returned, so two threads cannot start or stop pages of one item
        // at the same time.
        const PageCall call(*item, true);
        return StartScan(*item, control, handle, callBack, blockSize);
    });
    DbgPrintf(1, "<= OvrStartScan ret=%d", int(result));
    return result;
}

long OvrStopScan(DWORD, int* handle, long stopControl) {
    DbgPrintf(1, "=> OvrStopScan -------> HDevice = %d", handle ? *handle : -1);
    CScannerManagerScannerItem* item = FindItem(handle);
    const long result = !item ? kNotFindScanner : RunWork(item, [&]() -> long {
        // Only a stopControl of 1, the cancel, refuses to wait, since it would otherwise sit
        // behind the very call it is meant to cut short. If the mutex is free, a cancel goes the
        // normal way through StopScan.
        const PageCall call(*item, stopControl != 1);
        if (call.held()) return StopScan(*item, stopControl);
        /* A cancel while another thread starts or stops a page (the job's
         * set-up on the first page): the waits of that call on the link end
         * within the cancel's grace, and its caller stops the page after it. */
        DbgPrintf(1, " a page call runs: its waits are cancelled");
        // Here kOk means only that the cancel was passed on: the page has not been ended. The
        // limit on the waits is lifted by the ResumeWaits call in OvrStartJob.
        if (item->pIo) item->pIo->CancelWaits();
        return kOk;
    });
    DbgPrintf(1, "<= OvrStopScan ret=%d", int(result));
    return result;
}

long OvrStartRead(DWORD control, int* handle, ImageBackFunc callBack, long blockSize) {
    DbgPrintf(1, "=> OvrStartRead -------> HDevice = %d", handle ? *handle : -1);
    CScannerManagerScannerItem* item = FindItem(handle);
    long result = kNotFindScanner;
    if (item) {
        // Set before OvrStartScan, because that call starts the job and the read thread. The flags
        // stay set until OvrStopRead or the next OvrStartJob clears them.
        item->blSendJob = 1;
        if (!callBack) item->blSendWithoutCallBack = 1;
        result = OvrStartScan(control, handle, callBack, blockSize);
    }
    DbgPrintf(1, "<= OvrStartRead ret=%d", int(result));
    return result;
}

long OvrStopRead(DWORD control, int* handle) {
    DbgPrintf(1, "=> OvrStopRead -------> HDevice = %d", handle ? *handle : -1);
    CScannerManagerScannerItem* item = FindItem(handle);
    long result = kNotFindScanner;
    if (item) {
        // The page is ended while the send flags still describe it, and they are cleared
        // afterwards. The fixed 0 means that this call waits its turn and never acts as a cancel.
        result = OvrStopScan(control, handle, 0);
        item->blSendJob = item->blSendWithoutCallBack = 0;
    }
    DbgPrintf(1, "<= OvrStopRead ret=%d", int(result));
    return result;
}

long OvrStopJob(DWORD control, int* handle) {
    DbgPrintf(1, "=>OvrStopJob -------> HDevice = %d", handle ? *handle : -1);
    CScannerManagerScannerItem* found = FindItem(handle);
    const long result =
        !found ? kNotFindScanner : RunWork(found, [&]() -> long { return StopJob(*found, control, handle); });
    DbgPrintf(1, "<=OvrStopJob out = %i", int(result));
    return result;
}

// Reports the values held in the item without asking the device. If *record is null a block is
// taken from the registry, to be given back through OvrMemFree. Otherwise the caller's block must
// have room for a whole IMAGEINFORMATION_VER200.
long OvrRequestImageInfo(DWORD, int* handle, void** record) {
    return DeviceExport("OvrRequestImageInfo", handle, [record](CScannerManagerScannerItem& item) -> long {
        if (!record) return kParameterCheckError;
        if (!*record) {
            *record = pMemManager ? pMemManager->NewMem(sizeof(IMAGEINFORMATION_VER200)) : nullptr;
            // Reached both when the registry has no memory to give and when there is no registry.
            if (!*record) return kAllocateMemoryFailed;
        }
        IMAGEINFORMATION_VER200 info;
        // Fields that are not filled in below reach the caller as zero.
        std::memset(&info, 0, sizeof info);
        info.Version = 200;
        info.Size = sizeof info;
        info.Width = item.dwImageWidth;
        info.Height = item.dwImageHeight;
        info.ImageSize = item.dwImageSize;
        info.BytesPerLine = item.dwImageBytesPerLine;
        info.ScanMode = ScanModeOfImageType(item.dwImageScanMode);
        info.JPEGDRI = item.wImageJPEGDRI;
        std::memcpy(*record, &info, sizeof info);
        DbgPrintf(1, "======= version = %i =======", int(info.Version));
        DbgPrintf(1, "ImageInformation.Size        = %i", int(info.Size));
        DbgPrintf(1, "ImageInformation.Width       = %i", int(info.Width));
        DbgPrintf(1, "ImageInformation.Height      = %i", int(info.Height));
        DbgPrintf(1, "ImageInformation.ImageSize   = %i", int(info.ImageSize));
        DbgPrintf(1, "ImageInformation.BytesPerLine= %i", int(info.BytesPerLine));
        DbgPrintf(1, "ImageInformation.ScanMode    = 0x%08X", unsigned(info.ScanMode));
        DbgPrintf(1, "ImageInformation.JPEGDRI     = %i", int(info.JPEGDRI));
        return kOk;
    });
}

long OvrSensorStatus(DWORD, int* handle, long* sensorId, void* result, int itemType) {
    return DeviceExport("OvrSensorStatus", handle, [=](CScannerManagerScannerItem& item) -> long {
        // A null sensorId becomes -1, which matches no sensor and ends in kParameterCheckError.
        const long sensor = sensorId ? *sensorId : -1;
        DbgPrintf(1, " Sensor=%ld , ItemType=%d", sensor, itemType);
        uint8_t* out = static_cast<uint8_t*>(result);
        if (sensor == 0) {
            if (itemType != 0 && itemType != 1) {
                DbgPrintf(1, " Item type (%d) is not support.", itemType);
                return kParameterCheckError;
            }
            uint8_t value = 0;
            const long r = PaperSensor(item, &value, itemType);
            // The result pointer is optional, and only one byte is written through it.
            if (out) *out = value;
            return r;
        }
        if (sensor == 1) {
            // Sensor 1 answers through the return code alone: itemType is ignored and nothing is
            // written to result.
            IoBracket bracket(item);
            Check(item.pIo->RequestSense(0));
            return kOk;
        }
        if (sensor == 2) {
            if (itemType != 0) {
                DbgPrintf(1, " Item type (%d) is not support.", itemType);
                return kParameterCheckError;
            }
            IoBracket bracket(item);
            uint8_t answer[36] = {};
            Check(item.pIo->MediaCheck(answer, sizeof answer, 3));
            DbgPrintf(1, " selection number = %d", int(answer[4]));
            if (out) *out = answer[4];
            return kOk;
        }
        DbgPrintf(1, " Sensor ID (%ld) is not support.", sensor);
        return kParameterCheckError;
    });
}

// The page count is only logged and does not reach the device. Of extra only bit 0 is used, and
// direction is cut to its low byte.
long OvrReleasePaper(DWORD, int* handle, long direction, long pages, long extra) {
    return DeviceExport("OvrReleasePaper", handle, [=](CScannerManagerScannerItem& item) -> long {
        DbgPrintf(1, " Dir = %d , Pages = %d , ExtraSetting=0x%08x", int(direction), int(pages), unsigned(extra));
        IoBracket bracket(item);
        uint8_t inquiry[kInquirySize];
        item.pScanner->GetInquiryData(inquiry);
        // A request with bit 0 of extra set is refused before anything is sent, unless bit 0x10 of
        // inquiry byte 92 announces support. With that bit clear the inquiry data does not matter.
        if ((extra & 1) && !(inquiry[92] & 0x10)) {
            DbgPrintf(1, "Not support catch paper after eject");
            return kParameterCheckError;
        }
        uint8_t record[7] = {0, 0, 1, uint8_t(direction), uint8_t(extra & 1), 0, 0};
        Check(item.pIo->Send(record, sizeof record, kReleasePaper));
        return kOk;
    });
}

}  // namespace ovrdrv::unguarded

/* The exports, each run by RunWork so that no C++ exception leaves the driver. */
extern "C" {

// RunWork gets no item here because the handle has not been looked up yet. The inner function uses
// a second RunWork with the item once it is known.
long OvrStartJob(DWORD arg0, int* handle) {
    return ovrdrv::RunWork(nullptr, [&] { return ovrdrv::unguarded::OvrStartJob(arg0, handle); });
}

long OvrStartScan(DWORD control, int* handle, ImageBackFunc callBack, long blockSize) {
    return ovrdrv::RunWork(nullptr,
                           [&] { return ovrdrv::unguarded::OvrStartScan(control, handle, callBack, blockSize); });
}

// The driver's own callers, OvrStopRead and StopJob, use the unguarded function directly and do
// not pass through this export.
long OvrStopScan(DWORD arg0, int* handle, long stopControl) {
    return ovrdrv::RunWork(nullptr, [&] { return ovrdrv::unguarded::OvrStopScan(arg0, handle, stopControl); });
}

long OvrStartRead(DWORD control, int* handle, ImageBackFunc callBack, long blockSize) {
    return ovrdrv::RunWork(nullptr,
                           [&] { return ovrdrv::unguarded::OvrStartRead(control, handle, callBack, blockSize); });
}

long OvrStopRead(DWORD control, int* handle) {
    return ovrdrv::RunWork(nullptr, [&] { return ovrdrv::unguarded::OvrStopRead(control, handle); });
}

long OvrStopJob(DWORD arg0, int* handle) {
    return ovrdrv::RunWork(nullptr, [&] { return ovrdrv::unguarded::OvrStopJob(arg0, handle); });
}

long OvrRequestImageInfo(DWORD arg0, int* handle, void** record) {
    return ovrdrv::RunWork(nullptr, [&] { return ovrdrv::unguarded::OvrRequestImageInfo(arg0, handle, record); });
}

long OvrSensorStatus(DWORD arg0, int* handle, long* sensorId, void* result, int itemType) {
    return ovrdrv::RunWork(
        nullptr, [&] { return ovrdrv::unguarded::OvrSensorStatus(arg0, handle, sensorId, result, itemType); });
}

long OvrReleasePaper(DWORD arg0, int* handle, long direction, long pages, long extra) {
    return ovrdrv::RunWork(nullptr,
                           [&] { return ovrdrv::unguarded::OvrReleasePaper(arg0, handle, direction, pages, extra); });
}

}  // extern "C"
