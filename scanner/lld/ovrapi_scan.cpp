/* The legacy scan interface: the scan parameter and the settings for the
 * next job, the job and page calls, the read calls over the read engine,
 * the cancel, the paper query and the background raster. */
#include <algorithm>
#include <cstring>

#include "CScanner.h"
#include "DeviceFeatures.h"
#include "IoObject.h"
#include "ModelCommon.h"
#include "OvrDriverState.h"
#include "OvrLLD.h"
#include "ScanJob.h"
#include "dbg.h"

using namespace ovrlld;

namespace {

// The value EngineRecord puts in dwSize. It is a fixed number and not sizeof, so it does not
// follow the structure if that is changed.
constexpr uint32_t kIoStatus2Size = 87;

// Reads the global afresh on each call. StopScan and EndScanJob rely on this, as they ask again
// after steps that can end the job.
bool JobRunning() { return blAPJobWorking; }

/* The device claim of an export, released on every way out. */
class Claim {
public:
    // Throws when there is no I/O object or the lock is refused. A constructor that throws leaves
    // no object behind, so the destructor does not run and no lock is released that was never
    // taken. Create it only where the exception is caught, as inside RunExport.
    Claim() {
        if (!pIo || !pIo->IoLockStart()) throw false;
    }
    ~Claim() { pIo->IoLockEnd(); }
    Claim(const Claim&) = delete;
    Claim& operator=(const Claim&) = delete;
};

// Makes a request for the read engine from a plain buffer and size. All other fields are zero, so
// the engine's output fields start from a known value.
IO_STATUS2 EngineRecord(uint8_t* buffer, uint32_t size, uint32_t flags) {
    IO_STATUS2 s;
    std::memset(&s, 0, sizeof s);
    s.dwSize = kIoStatus2Size;
    s.dwFlags = flags;
    s.pBuffer = buffer;
    s.dwBufferSize = size;
    return s;
}

}  // namespace

namespace ovrlld::unguarded {

// Checks and stores the parameters for the next job. While a job runs, the record is only logged
// and compared with the stored one; nothing is changed and the device is not claimed, and the call
// still ends normally. Otherwise the claim is held through the light check, the validation and the
// store.
uint32_t SetScanParameter(SCANPARAMETER* p) {
    DbgPrintf(1, "=> SetScanParameter");
    const uint32_t ret = RunExport(pIo, [p] {
        if (!p) ThrowStatus(151, kLongParameterError);
        if (JobRunning()) {
            LogScanParameter("AP", *p, true);
            if (std::memcmp(p, &gSaveScanParameter, sizeof *p) != 0)
                DbgPrintf(1, "WARNING: AP transfer different scan parameter, we afread it will make error in the next steps.");
            else
                DbgPrintf(1, "AP transfer same scan parameter, we bypass it");
            return;
        }
        Claim claim;
        // The light check comes before the validation, so a lamp failure is reported even for a
        // record that would be rejected. StatusPairFilled carries no codes of its own, unlike
        // ThrowStatus.
        if (!DoLightCheck()) throw StatusPairFilled{};
        LogScanParameter("AP", *p, true);
        /* A rejected record is not kept: the next job runs with the last
         * accepted one. */
        if (!CheckScanParameter(*p)) ThrowStatus(151, kLongParameterError);
        gSaveScanParameter = *p;
    });
    DbgPrintf(1, "<= SetScanParameter ret=%d", int(ret));
    return ret;
}

// Stores the batch limits, cut to what the driver accepts, and returns 1 in every case. A null
// pointer clears all the limits. Of the caller's record only the reference page count is altered.
uint32_t SetBatchScanParameter(BatchScanParameter* b) {
    DbgPrintf(1, "=>SetBatchScanParameter");
    if (b) {
        DbgPrintf(1, " User.dwReferencePageCount=%d", int(b->dwReferencePageCount));
        DbgPrintf(1, " User.dwMaximumCachePage=%d", int(b->dwMaximumCachePage));
        DbgPrintf(1, " User.dwMaximumCacheSize=%d", int(b->dwMaximumCacheSize));
        DbgPrintf(1, " User.dwMaximumCacheSizeHighDWORD=%d", int(b->dwMaximumCacheSizeHighDWORD));
        gBatchScanParameter = *b;
        // The cache is limited to 512 MiB (0x20000000 bytes), and the high DWORD is cleared so
        // that the low one alone gives the size. A request of 0x30000000 is stored as 0x20000000.
        if (gBatchScanParameter.dwMaximumCacheSize > 0x20000000) gBatchScanParameter.dwMaximumCacheSize = 0x20000000;
        gBatchScanParameter.dwMaximumCacheSizeHighDWORD = 0;
        /* The reference page count is limited to 32 in the caller's record
         * and in the driver's copy alike, so that 40 pages give 32, not 4. */
        if (b->dwReferencePageCount > 32) b->dwReferencePageCount = 32;
        if (gBatchScanParameter.dwReferencePageCount > 32) gBatchScanParameter.dwReferencePageCount = 32;
    } else {
        std::memset(&gBatchScanParameter, 0, sizeof gBatchScanParameter);
    }
    const BatchScanParameter& d = gBatchScanParameter;
    DbgPrintf(1, " Driver.dwReferencePageCount=%d", int(d.dwReferencePageCount));
    DbgPrintf(1, " Driver.dwMaximumCachePage=%d", int(d.dwMaximumCachePage));
    DbgPrintf(1, " Driver.dwMaximumCacheSize=%d", int(d.dwMaximumCacheSize));
    DbgPrintf(1, " Driver.dwMaximumCacheSizeHighDWORD=%d", int(d.dwMaximumCacheSizeHighDWORD));
    DbgPrintf(1, "<=SetBatchScanParameter out = %i", 1);
    return 1;
}

// Stores one 256-byte gamma table per colour and side. Colours 1 to 3 are the front, 17 to 19 the
// rear; 0 and 16 stand for all three of a side and are split into single calls, so 16 gives 17, 18
// and 19. An illegal colour or a null table is logged and ignored, and the result is still 1.
uint32_t SetGammaTable(uint8_t* table, uint8_t colour, uint16_t size) {
    DbgPrintf(1, "=> SetGammaTable");
    if (colour == 0 || colour == 16) {
        for (uint8_t c = 1; c <= 3; ++c) SetGammaTable(table, uint8_t(colour + c), size);
        return 1;
    }
    const bool front = colour >= 1 && colour <= 3, rear = colour >= 17 && colour <= 19;
    if (!table || (!front && !rear)) {
        DbgPrintf(1, "Illegal color =0x%x", colour);
        return 1;
    }
    // Front colours use entries 1 to 3 and rear ones 5 to 7: colour 18 is 0x12, its low digit 2
    // plus 4 gives entry 6.
    const int index = (colour & 0x0F) + (rear ? 4 : 0);
    const bool differs = std::memcmp(bGammaTable[index], table, 256) != 0;
    if (JobRunning()) {
        if (differs) DbgPrintf(1, "WARNING: GammaTable set different value in job");
    } else if (differs) {
        // Raised only when the contents really differ, so sending the same table again does not
        // mark it as changed.
        blGammaTableChanged = true;
        std::memcpy(bGammaTable[index], table, 256);
        // A new front table also replaces the rear one of the same colour. A caller that wants
        // different sides must therefore set the rear after the front.
        if (front) std::memcpy(bGammaTable[index + 4], table, 256);
    }
    DbgPrintf(1, "<= SetGammaTable ret=%d", 1);
    return 1;
}

// Keeps the high byte of each of the 256 entries, so 0x1234 becomes 0x12, and passes the result to
// SetGammaTable. A null table is passed on as null, not as the zeroed array, so that it is refused
// there instead of being stored as an all-black curve.
uint32_t SetGamma16BitTable(uint16_t* table, uint8_t colour) {
    DbgPrintf(1, "=> SetGamma16BitTable");
    uint8_t narrow[256] = {};
    if (table)
        for (int i = 0; i < 256; ++i) narrow[i] = uint8_t(table[i] >> 8);
    const uint32_t ret = SetGammaTable(table ? narrow : nullptr, colour, 256);
    DbgPrintf(1, "<= SetGamma16BitTable ret=%d", int(ret));
    return ret;
}

uint32_t TuneScanLength(uint16_t direction, uint16_t lines, uint8_t portion) {
    DbgPrintf(1, "=> TuneScanLength");
    DbgPrintf(1, "Portion=%d Direction=%d line=%d", portion, direction, lines);
    // Portions 0 to 3 are the valid indexes of both arrays; a larger one is ignored and the call
    // still returns 1.
    if (portion < 4) {
        if (!JobRunning()) {
            wTuneScanLength[portion] = lines;
            wTuneScanDirection[portion] = direction;
        } else if (wTuneScanLength[portion] != lines && wTuneScanDirection[portion] != direction) {
            DbgPrintf(1, "WARNING: AP set different value in job processing");
        }
    }
    DbgPrintf(1, "<= TuneScanLength ret=%d", 1);
    return 1;
}

uint32_t SwitchStrip(uint16_t colour) {
    DbgPrintf(1, "=> SwitchStrip");
    DbgPrintf(1, " Color=%d", colour);
    // The colour is taken only between jobs; during a job the stored value stays and a different
    // one is just logged.
    if (!JobRunning()) wStripColor = colour;
    else if (wStripColor != colour) DbgPrintf(1, "WARNING: AP set different switch Color");
    DbgPrintf(1, "<= SwitchStrip ret=%d", 1);
    return 1;
}

uint32_t SetSpeedMode(uint8_t mode) {
    DbgPrintf(1, "=> SetSpeedMode Mode=%d", mode);
    // Any non-zero mode switches the quality mode on. Without a scanner object the mode is not
    // kept for later, though the result is 1.
    if (pScanner) pScanner->SetQualityMode(mode != 0);
    DbgPrintf(1, "<= SetSpeedMode");
    return 1;
}

// Only resets the per-job state: nothing is sent and no job is started here. The job itself begins
// with the first StartScan or GetBackgroundRaster, so this belongs before them. Clearing the two
// sent flags and the firmware copy makes the driver forget what the previous job had sent.
uint32_t StartScanJob() {
    DbgPrintf(1, "=>StartScanJob");
    blHadSendScanParameter = false;
    blHadSendGammaTable = false;
    std::memset(&gFirmwareScanParameter, 0, sizeof gFirmwareScanParameter);
    std::memset(bSkewAngle, 0xFF, sizeof bSkewAngle);
    DbgPrintf(1, "<=StartScanJob out = %i", 1);
    return 1;
}

// Starts a page, and first the job if none is running, so one call per page is enough. The page
// counter rises with each page started; DoCancel looks at it to decide whether there is something
// to cancel.
uint32_t StartScan() {
    DbgPrintf(1, "=> StartScan");
    DbgPrintf(1, "Thread Scanning=%d APjobWorking=%d", blThreadScanning, blAPJobWorking);
    if (!pIo || !pScanner) {
        SetStatusPair(250, 2023);
        DbgPrintf(1, "<= StartScan ret=%d", 0);
        return 0;
    }
    if (!JobRunning() && !StartJob()) {
        // EndJob runs even though the start failed, to undo what StartJob had already done, and
        // the counter returns to 0 so that a later DoCancel sets no flag.
        EndJob();
        dwScanningPage = 0;
        DbgPrintf(1, "<= StartScan ret=%d", 0);
        return 0;
    }
    StartPage();
    ++dwScanningPage;
    DbgPrintf(1, " Start scan pge %d", int(dwScanningPage));
    DbgPrintf(1, "<= StartScan ret=%d", 1);
    return 1;
}

uint32_t ReadScan(uint8_t*, uint8_t* buffer, uint32_t count) {
    DbgPrintf(1, "=> ReadScan");
    DbgPrintf(1, "ReadScan Count=%d,Ptr=%x", int(count), unsigned(reinterpret_cast<uintptr_t>(buffer)));
    IO_STATUS2 s = EngineRecord(buffer, count, 0);
    // A null buffer is accepted only with a count of 0; otherwise the result is 0 and the engine
    // is not called. The first argument is not used, and the number of bytes delivered is not
    // reported, for which ReadScanEx exists.
    const uint32_t ret = buffer || !count ? ReadScanEx2Internal(&s) : 0;
    DbgPrintf(1, "<= ReadScan ret=%d", int(ret));
    return ret;
}

uint32_t ReadScanEx(IO_STATUS* status) {
    DbgPrintf(1, "=> ReadScanEx");
    if (!status || (!status->pBuffer && status->dwRequestedBytes)) {
        SetStatusPair(151, kLongParameterError);
        return 0;
    }
    DbgPrintf(1, "ReadScanEx Count=%d,Ptr=%x", int(status->dwRequestedBytes),
              unsigned(reinterpret_cast<uintptr_t>(status->pBuffer)));
    // The buffer is filled before the read, so bytes the engine does not write hold 0xAA and not
    // the caller's old contents.
    if (status->pBuffer) std::memset(status->pBuffer, 0xAA, status->dwRequestedBytes);
    IO_STATUS2 s = EngineRecord(status->pBuffer, status->dwRequestedBytes, blContinuousScan ? 0 : 0x10000000);
    const uint32_t ret = ReadScanEx2Internal(&s);
    // In a continuous scan the full requested size is reported whatever the engine delivered;
    // otherwise the engine's own count is used.
    status->dwEffectiveBytes = blContinuousScan ? status->dwRequestedBytes : s.dwEffectiveSize;
    /* A line shorter than a byte gives no line count. */
    const uint32_t line = uint32_t(gSaveScanParameter.PixelNum) * gSaveScanParameter.BitsPerPixel / 8;
    status->dwEffectiveLines = line ? status->dwEffectiveBytes / line : 0;
    DbgPrintf(1, "<= ReadScanEx ret=%d", int(ret));
    return ret;
}

uint32_t ReadScanEx2(IO_STATUS2* status) {
    if (!status || (!status->pBuffer && status->dwBufferSize)) {
        SetStatusPair(151, kLongParameterError);
        return 0;
    }
    // The caller's record goes to the engine as it is, with its own size and flags, and the
    // results come back in it.
    return ReadScanEx2Internal(status);
}

uint32_t GetEOPStatus() {
    DbgPrintf(1, "=> GetEOPStatus");
    const uint32_t ret = ReadScanStatus.blEOPPadding ? 1 : 0;
    DbgPrintf(1, "<= GetEOPStatus ret=%d", int(ret));
    return ret;
}

// Ends the page and, if that also ended the job, the job. With no job running it does nothing and
// returns 1.
uint32_t StopScan() {
    DbgPrintf(1, "=> StopScan");
    blStopScanHasMessage = false;
    uint32_t ret = 1;
    if (!JobRunning()) {
        DbgPrintf(1, " not in scanning state do nothing");
    } else {
        ret = EndPage() ? 1 : 0;
        DbgPrintf(1, "  %d page end", int(dwScanningPage));
        // Asked again because EndPage may have ended the job. If it has not, the job stays open
        // for the next page.
        if (!JobRunning()) {
            DbgPrintf(1, "Do End Job ");
            const bool ended = EndJob();
            // EndJob runs even after a failed page end, but its success cannot turn that failure
            // into a 1.
            if (ret) ret = ended ? 1 : 0;
        }
    }
    // The flag was cleared on entry, so it is set here only if a message came up during this stop;
    // the result is then 0 even when the page and the job ended well.
    if (blStopScanHasMessage) ret = 0;
    DbgPrintf(1, "<= StopScan ret=%d", int(ret));
    return ret;
}

void DoCancel() {
    DbgPrintf(1, "=> DoCancel");
    EnterOvraCriticalSection(&csScanningStatus);
    // The counter is tested and the flag set in one critical section, so a page count changed
    // under the same lock cannot slip in between. With no page started the cancel is ignored and
    // leaves no flag behind for the next job.
    if (dwScanningPage != 0) blCancelFlag = true;
    LeaveOvraCriticalSection(&csScanningStatus);
    DbgPrintf(1, "<= DoCancel ");
}

// Stops a running job, cancelling it first unless an error is already recorded in dwStatusLong.
// The result is that of the first StopScan; the further attempts do not change it. With no job the
// result is 1.
uint32_t EndScanJob() {
    DbgPrintf(1, "=>EndScanJob");
    uint32_t ret = 1;
    if (JobRunning()) {
        DbgPrintf(1, "EndScanJob have job stop");
        if (dwStatusLong == 0) DoCancel();
        ret = StopScan();
        /* A job that went on (a rear side held for its page) is cancelled. */
        for (int tries = 0; JobRunning() && tries < 2; ++tries) {
            DoCancel();
            StopScan();
        }
    }
    DbgPrintf(1, "<=EndScanJob out = %i", int(ret));
    return ret;
}

// Tells whether paper is present, from the cheapest source that can answer: the last known status
// during a job, a plain 0 when the feeder is known to be detached, and only then a query to the
// device. A null pointer is allowed and just drops the status.
uint32_t GetADFStatus(uint8_t* status) {
    DbgPrintf(1, "=> GetADFStatus");
    uint8_t dummy = 0;
    if (!status) status = &dummy;
    if (JobRunning()) {
        *status = bLastADFStatus;
        DbgPrintf(1, " Job is working, return last status= %x", *status);
        return 1;
    }
    // All conditions must hold before the device is left unasked: the model reports accessory
    // state, bit 7 of inquiry byte 93 is set and bit 0 of the accessory state is clear. Without a
    // scanner object the test is false and the query below decides.
    if (pScanner && pScanner->GetFeature(DF_ACCESSORY_STATE) && (model::Inq(93) & 0x80) && !(bAccessoriyState[0] & 1)) {
        DbgPrintf(1, " ADF not connected , return no paper");
        *status = 0;
        return 1;
    }
    const uint32_t ret = RunExport(pIo, [status] {
        // Cleared before the claim, so a failed query leaves 0 and not an outdated status for
        // calls made during the next job. The caller's byte is written only on success.
        bLastADFStatus = 0;
        Claim claim;
        if (!pIo->MediaCheck(0, 1, &bLastADFStatus)) throw false;
        *status = bLastADFStatus;
        DbgPrintf(1, " media check return status= %x", *status);
    });
    DbgPrintf(1, "<= GetADFStatus ret=%d", int(ret));
    return ret;
}

// Copies the background raster, starting the job if necessary and blocking until the background
// step is complete. A null buffer or a missing raster still gives 1, with nothing copied.
uint32_t GetBackgroundRaster(uint8_t* buffer, uint32_t size) {
    DbgPrintf(1, "=> GetBackgroundRaster");
    if (!pIo || !pScanner) {
        SetStatusPair(250, 2023);
        DbgPrintf(1, "<= GetBackgroundRaster Ret=%d", 0);
        return 0;
    }
    if (!JobRunning() && !StartJob()) {
        EndJob();
        DbgPrintf(1, "<= GetBackgroundRaster Ret=%d", 0);
        return 0;
    }
    /* Woken early, the caller waits again: the raster is copied only once
     * the background step has completed. */
    LockOvraMutex(&mutexBackgroundVars);
    if (!blIsBackgroundComplete) DbgPrintf(1, "wait Background");
    while (!blIsBackgroundComplete) {
        // Set while the mutex is held and again before each wait, so that the thread completing
        // the step can see there is someone to wake.
        blAPWaitingBackground = true;
        WaitOvraCondition(&condBackgroundComplete, &mutexBackgroundVars);
    }
    UnlockOvraMutex(&mutexBackgroundVars);
    const uint8_t* source = blScanFromMemory ? pBackgroundRear : pBackgroundFront;
    uint64_t available = dwBackgroundSizeOneSide;
    // The front buffer holds twice the one-side size when ScanMethod is 4. With 1000 bytes a side,
    // a caller's buffer of 1500 is filled completely and one of 3000 receives 2000. The 64-bit
    // type keeps the doubling from overflowing.
    if (!blScanFromMemory && gSaveScanParameter.ScanMethod == 4) available *= 2;
    if (source && buffer) std::memcpy(buffer, source, size_t(std::min<uint64_t>(available, size)));
    DbgPrintf(1, "<= GetBackgroundRaster Ret=%d", 1);
    return 1;
}

}  // namespace ovrlld::unguarded

/* The exports, each under GuardExport so that no C++ exception leaves the driver. */
extern "C" {

uint32_t SetScanParameter(SCANPARAMETER* p) {
    // The zeros passed to GuardExport make a caught exception look like any other failure, since 0
    // is the failure result of these calls. As in the exports below, the full qualification keeps
    // the function from calling itself.
    return ovrlld::GuardExport<uint32_t>(0, 0, [&] { return ovrlld::unguarded::SetScanParameter(p); });
}

uint32_t SetBatchScanParameter(BatchScanParameter* b) {
    return ovrlld::GuardExport<uint32_t>(0, 0, [&] { return ovrlld::unguarded::SetBatchScanParameter(b); });
}

uint32_t SetGammaTable(uint8_t* table, uint8_t colour, uint16_t size) {
    return ovrlld::GuardExport<uint32_t>(0, 0, [&] { return ovrlld::unguarded::SetGammaTable(table, colour, size); });
}

uint32_t SetGamma16BitTable(uint16_t* table, uint8_t colour) {
    return ovrlld::GuardExport<uint32_t>(0, 0, [&] { return ovrlld::unguarded::SetGamma16BitTable(table, colour); });
}

uint32_t TuneScanLength(uint16_t direction, uint16_t lines, uint8_t portion) {
    return ovrlld::GuardExport<uint32_t>(0, 0,
                                         [&] { return ovrlld::unguarded::TuneScanLength(direction, lines, portion); });
}

uint32_t SwitchStrip(uint16_t colour) {
    return ovrlld::GuardExport<uint32_t>(0, 0, [&] { return ovrlld::unguarded::SwitchStrip(colour); });
}

uint32_t SetSpeedMode(uint8_t mode) {
    return ovrlld::GuardExport<uint32_t>(0, 0, [&] { return ovrlld::unguarded::SetSpeedMode(mode); });
}

uint32_t StartScanJob() {
    return ovrlld::GuardExport<uint32_t>(0, 0, [&] { return ovrlld::unguarded::StartScanJob(); });
}

uint32_t StartScan() {
    return ovrlld::GuardExport<uint32_t>(0, 0, [&] { return ovrlld::unguarded::StartScan(); });
}

uint32_t ReadScan(uint8_t* arg0, uint8_t* buffer, uint32_t count) {
    return ovrlld::GuardExport<uint32_t>(0, 0, [&] { return ovrlld::unguarded::ReadScan(arg0, buffer, count); });
}

uint32_t ReadScanEx(IO_STATUS* status) {
    return ovrlld::GuardExport<uint32_t>(0, 0, [&] { return ovrlld::unguarded::ReadScanEx(status); });
}

uint32_t ReadScanEx2(IO_STATUS2* status) {
    return ovrlld::GuardExport<uint32_t>(0, 0, [&] { return ovrlld::unguarded::ReadScanEx2(status); });
}

uint32_t GetEOPStatus() {
    return ovrlld::GuardExport<uint32_t>(0, 0, [&] { return ovrlld::unguarded::GetEOPStatus(); });
}

uint32_t StopScan() {
    return ovrlld::GuardExport<uint32_t>(0, 0, [&] { return ovrlld::unguarded::StopScan(); });
}

void DoCancel() {
    // As DoCancel returns nothing, the 0 only satisfies GuardExport and an exception ends here
    // without a sign to the caller.
    ovrlld::GuardExport<int>(0, 0, [&] {
        ovrlld::unguarded::DoCancel();
        return 0;
    });
}

uint32_t EndScanJob() {
    return ovrlld::GuardExport<uint32_t>(0, 0, [&] { return ovrlld::unguarded::EndScanJob(); });
}

uint32_t GetADFStatus(uint8_t* status) {
    return ovrlld::GuardExport<uint32_t>(0, 0, [&] { return ovrlld::unguarded::GetADFStatus(status); });
}

uint32_t GetBackgroundRaster(uint8_t* buffer, uint32_t size) {
    return ovrlld::GuardExport<uint32_t>(0, 0, [&] { return ovrlld::unguarded::GetBackgroundRaster(buffer, size); });
}

}  // extern "C"
