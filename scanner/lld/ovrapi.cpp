/* Start and end of the driver, the scanner start, abilities, status queries
 * with the warm-up and calibration polls, device selection and listing. */
#include <strings.h>

#include <algorithm>
#include <cstring>
#include <new>

#include "CDeviceDescription.h"
#include "CImvara.h"
#include "CScanner.h"
#include "CScannerManager.h"
#include "InquiryData.h"
#include "IoObject.h"
#include "NvmIo.h"
#include "NvmRecord.h"
#include "OvrDriverState.h"
#include "OvrLLD.h"
#include "ScanJob.h"
#include "dbg.h"
#include "ovrapi_internal.h"
#include "ovrobj.h"

namespace ovrlld {

using namespace ovrshared;

namespace {

// GetLastStatusCode polls the device only while the pending long code is one of these two; other
// codes are handed back as they stand.
constexpr uint32_t kLongWarmingUp = 2009;
constexpr uint32_t kLongCalibrationNeeded = 3011;

// Answers false while no scanner is selected, so callers need no null test of their own but then
// take the path of a model lacking the feature.
bool Feature(uint32_t id) { return pScanner && pScanner->GetFeature(id); }

// Clearing first and copying one byte less than the buffer keeps the name terminated; longer names
// are cut. A null name leaves the target empty, which makes FindScanner take the default device.
void StoreTargetName(const char* name) {
    std::memset(szTargetDeviceName, 0, sizeof szTargetDeviceName);
    if (name) std::strncpy(szTargetDeviceName, name, sizeof szTargetDeviceName - 1);
}

/* Makes the manager's item of szTargetDeviceName (or its first) current. */
uint32_t FindScanner() {
    DbgPrintf(1, "=>FindScanner");
    IoObject* io = nullptr;
    CScanner* scanner = nullptr;
    try {
        if (szTargetDeviceName[0]) pManager->GetScannerData(&io, &scanner, szTargetDeviceName);
        else pManager->GetDefaultScannerData(&io, &scanner);
    } catch (...) {
        // An exception during the search ends up as "not found" rather than leaving this function,
        // and any half-filled result is dropped.
        io = nullptr;
        scanner = nullptr;
    }
    // Both pointers are set or both are null, so testing one of them is enough afterwards.
    pIo = io && scanner ? io : nullptr;
    pScanner = io && scanner ? scanner : nullptr;
    const uint32_t ret = pIo ? 1 : 0;
    /* A scanner another program holds is busy, not missing. */
    if (!ret && pManager->DeviceInUse()) SetStatusPair(162, kLongScannerBusy);
    else if (!ret) SetStatusPair(129, kLongNotFindScanner);
    DbgPrintf(1, "<=FindScanner ret=%d", ret);
    return ret;
}

// Gathers the globals at the moment of the call, so a result made before InternalInitializeScanner
// has refreshed them would describe the earlier state.
AbilitySource CurrentAbilitySource() {
    AbilitySource source;
    source.scanner = pScanner;
    source.accessoryState = bAccessoriyState[0];
    source.ultraSonicSensorCount = bUltraSonicSensorCount;
    source.endorserPresent = bEndorserStatus == 1;
    source.endorserInquiry = EndorserInquiryData;
    return source;
}

/* The inquiry record of the unit: the kept one for unit 0. */
Ovr_InquiryData UnitInquiry(uint8_t unit) {
    Ovr_InquiryData inquiry = {};
    IoClaim claim(pIo);
    if (unit == 0) inquiry = InquiryData;
    else if (!ReadInquiryData(*pIo, inquiry, kInquiryDataSize, unit)) throw false;
    return inquiry;
}

// Replaces the name taken from the inquiry record only if the NVM holds one. Feature 40 marks
// models whose NVM record is zeroed instead of read. The copy stops at the shorter of the two
// sizes and adds no terminator when the name fills the field.
void FormalNameInto(uint8_t* field, size_t size) {
    if (Feature(40) || !NvmScanner.FormalName[0]) return;
    std::memset(field, 0, size);
    std::memcpy(field, NvmScanner.FormalName, std::min(size, sizeof NvmScanner.FormalName));
}

/* The endorser's inquiry record and NVM; with an imprinter also its
 * firmware version and the clock. Runs inside the caller's claim. */
void InitializeEndorser() {
    if (!pIo->EndorserInquiry(EndorserInquiryData, sizeof EndorserInquiryData)) throw false;
    static const uint8_t kReadEndorserNvm[kCommandBlockSize] = {0x28, 0, 0x69, 0, 0, 0, 0, 0, 0x80, 0};
    if (!pIo->EndoserDoIo(kReadEndorserNvm, NvmEndorser, sizeof NvmEndorser, 0)) throw false;
    if (bImprinterStatus == 0) return;
    const uint8_t* v = EndorserInquiryData + 32;
    auto digit = [](uint8_t c) { return c >= '0' && c <= '9'; };
    // Accepts one digit, a dot and two digits, so "1.23" becomes 123. Any other text leaves
    // wImprinterVersion unchanged and is not treated as a failure.
    if (digit(v[0]) && v[1] == '.' && digit(v[2]) && digit(v[3]))
        wImprinterVersion = uint16_t((v[0] - '0') * 100 + (v[2] - '0') * 10 + (v[3] - '0'));
    uint8_t clock[7];
    PutLocalDateTime(clock, 2);
    static const uint8_t kSendEndorserClock[kCommandBlockSize] = {0x2A, 0, 0x48, 0, 0, 0, 0, 0, 0x07, 0};
    if (!pIo->EndoserDoIo(kSendEndorserClock, clock, 0, sizeof clock)) throw false;
}

}  // namespace

// Hands out the address of the global inquiry record, so InquiryData must have been read for the
// current device before the result is used.
NvmDevice CurrentNvmDevice() {
    NvmDevice device;
    device.io = pIo;
    device.scanner = pScanner;
    device.inquiry = &InquiryData;
    device.endorserPresent = bEndorserStatus == 1;
    device.endorserInquiry = EndorserInquiryData;
    return device;
}

// Brings the global state in line with the device in pIo and pScanner, which FindScanner or
// SelectDevice must have set. The inquiry record comes first because the later steps test its
// bytes. A failing step throws out of the lambda, so the steps after it don't run and the globals
// may be refreshed only in part.
uint32_t InternalInitializeScanner() {
    return RunExport(pIo, [] {
        IoClaim claim(pIo);
        // Asks for one byte more than the standard record size; models with feature 42 get a
        // second try at the plain size before the read counts as failed.
        if (!ReadInquiryData(*pIo, InquiryData, kInquiryDataSize + 1, 0) &&
            !(Feature(42) && ReadInquiryData(*pIo, InquiryData, kInquiryDataSize, 0)))
            throw false;
        if (Feature(59) && (InquiryByte(InquiryData, 157) & 0x01) && !Internal_SendDateTime()) throw false;
        if (Feature(46) && (InquiryByte(InquiryData, 93) & 0x80)) {
            if (!pIo->Read(bAccessoriyState, sizeof bAccessoriyState, 0x64, kDefaultQualifier, 0)) throw false;
            // Bit 0 is also set when the device doesn't report it and none of the 0xA8 bits of
            // inquiry byte 62 is present. A state of 0x00 becomes 0x01 if byte 62 is 0x00, but
            // stays 0x00 if byte 62 is 0x20.
            if (!(bAccessoriyState[0] & 0x01) && !(InquiryByte(InquiryData, 62) & 0xA8)) bAccessoriyState[0] |= 0x01;
        }
        if (Feature(40)) {
            std::memset(&NvmScanner, 0, sizeof NvmScanner);
        } else if (!CNvmRecord(CurrentNvmDevice()).ReadNVMDataInternal(&NvmScanner)) {
            throw StatusPairFilled{};
        }
        // Must be known before InitializeEndorser runs, since that function uses it to decide
        // whether to read the version and send the clock.
        bImprinterStatus = pIo->GetImprinterStatus();
        bEndorserStatus = pIo->GetEndorserStatus();
        /* An endorsed page that the device aborts on a read counts as an
         * endorser event only on the models that report it so. */
        pIo->blEndorserReadAbort = bEndorserStatus == 1 && Feature(47);
        if (bEndorserStatus == 1) InitializeEndorser();
        // Releases the records of the previous device before the count and the array pointer are
        // replaced; afterwards the old array could no longer be reached.
        FreeUltraSonicRecords();
        if (InquiryByte(InquiryData, 128) & 0x01) {
            // A device that has the sensor but reports a count of 0 is treated as having one, so
            // the array below has at least one entry. The trailing parentheses start each entry as
            // null.
            bUltraSonicSensorCount = std::max<uint8_t>(InquiryByte(InquiryData, 147), 1);
            if (InquiryByte(InquiryData, 133) & 0x04)
                ppUltraSonicConcernAreaParameterArray = new void*[bUltraSonicSensorCount]();
        }
        // What was sent to an earlier device doesn't hold for this one, so the scan parameters and
        // the gamma table count as not yet sent. This is reached only if all earlier steps
        // succeeded.
        blHadSendScanParameter = false;
        blHadSendGammaTable = false;
        std::memset(&gFirmwareScanParameter, 0, sizeof gFirmwareScanParameter);
    });
}

}  // namespace ovrlld

using namespace ovrlld;

namespace ovrlld::unguarded {

// Opens the log, resets the shared state, creates the synchronisation objects and starts the image
// library, without looking for a scanner. Only the image library decides the return value.
uint32_t InitializeDriver() {
    InitializeDbg();
    DbgPrintf(1, "=> InitializeDriver ");
    std::memset(&gSaveScanParameter, 0, sizeof gSaveScanParameter);
    for (auto& table : bGammaTable)
        for (int i = 0; i < 256; ++i) table[i] = uint8_t(i);
    SetStatusPair(0, 0);
    dwMessageStatus = 0;
    dwMessageStatusLong = 0;
    std::memset(bMicrDataBuffer, 0, sizeof bMicrDataBuffer);
    std::memset(&gBatchScanParameter, 0, sizeof gBatchScanParameter);
    std::memset(bJx4ASICSend2DConvolutionData, 0, sizeof bJx4ASICSend2DConvolutionData);
    std::memset(DriverParameterImprinter_Enable, 0, sizeof DriverParameterImprinter_Enable);
    gblCalibration_AlreadySendCmdToFW = false;
    gblCalibration_Success = false;
    // Each object is first marked invalid and then created, which lets TerminateDriver use its
    // validity tests to destroy only what exists.
    InitialInvalidOvraCondition(&condBackgroundComplete);
    CreateOvraCondition(&condBackgroundComplete);
    InitialInvalidOvraMutex(&mutexBackgroundVars);
    CreateOvraMutex(&mutexBackgroundVars);
    InitialInvalidOvraCriticalSection(&csScanningStatus);
    CreateOvraCriticalSection(&csScanningStatus);
    // An existing library object is kept and initialised again, so a repeated call doesn't leak
    // the first one.
    if (!pImvara) pImvara = new CImvara();
    const uint32_t ret = pImvara->Initialize() ? 1 : 0;
    DbgPrintf(1, "<= InitializeDriver ret=%d", ret);
    return ret;
}

// Runs after InitializeDriver. It refreshes the device list, or builds it on the first call, makes
// one device current and then loads that device's data.
uint32_t InitializeScanner() {
    DbgPrintf(1, "=> InitializeScanner");
    const uint32_t ret = RunExport(pIo, [] {
        if (pManager) pManager->RefreshData();
        else pManager = new CScannerManager();
        // FindScanner has already stored a specific status pair, busy or not found, so this
        // exception type is thrown rather than a plain false.
        if (!FindScanner()) throw StatusPairFilled{};
        if (!InternalInitializeScanner()) throw StatusPairFilled{};
    });
    DbgPrintf(1, "<= InitializeScanner ret=%d", ret);
    return ret;
}

// Undoes the set-up in dependency order: the scan job ends while the device and the locks still
// exist, the manager goes before the locks, and the log closes last so that the steps above can
// still write to it. It returns 1 in every case that reaches the end.
uint32_t TerminateDriver() {
    DbgPrintf(1, "=> TerminateDriver");
    if (blAPJobWorking) EndScanJob();
    FreeUltraSonicRecords();
    DoClearBackground();
    delete pManager;
    pManager = nullptr;
    // Both pointers were obtained from the manager just deleted and must not outlive it.
    pIo = nullptr;
    pScanner = nullptr;
    if (IsValidOvraCriticalSection(&csScanningStatus)) DestroyOvraCriticalSection(&csScanningStatus);
    if (IsValidOvraMutex(&mutexBackgroundVars)) DestroyOvraMutex(&mutexBackgroundVars);
    if (IsValidOvraCondition(&condBackgroundComplete)) DestroyOvraCondition(&condBackgroundComplete);
    FreeImprinterBuffers();
    std::memset(DriverParameterImprinter_Enable, 0, sizeof DriverParameterImprinter_Enable);
    delete pImvara; /* its destructor terminates the image library */
    pImvara = nullptr;
    DbgPrintf(1, "<= TerminateDriver ret=%d", 1);
    TerminateDbg();
    return 1;
}

// Runs the whole cycle of end, start and scanner search, stopping at the first step that returns
// 0. The argument is ignored. None of the three bodies clears szTargetDeviceName, so a device
// chosen by name is looked for again.
uint32_t ResetScanner(void*) {
    DbgPrintf(1, "=> ResetScanner");
    uint32_t ret = TerminateDriver() && InitializeDriver() ? InitializeScanner() : 0;
    DbgPrintf(1, "<= ResetScanner ret=%d", ret);
    return ret;
}

uint32_t GetLogicalScannerAbility(SCANNERABILITY* ability, uint8_t unit) {
    DbgPrintf(1, "=> GetLogicalScannerAbility");
    const uint32_t ret = RunExport(pIo, [ability, unit] {
        std::memset(ability, 0, sizeof *ability);
        const Ovr_InquiryData inquiry = UnitInquiry(unit);
        InquiryToScannerAbility(inquiry, *ability, CurrentAbilitySource());
        // Has to follow the conversion, which fills the structure from the inquiry record; the
        // formal name then takes the place of the inquiry's model name.
        FormalNameInto(reinterpret_cast<uint8_t*>(ability->Model), sizeof ability->Model);
    });
    DbgPrintf(1, "<= GetLogicalScannerAbility ret=%d", ret);
    return ret;
}

// The qualifier selects the inner function rather than the export of the same name, so the call
// isn't guarded twice.
uint32_t GetScannerAbility(SCANNERABILITY* ability) { return unguarded::GetLogicalScannerAbility(ability, 0); }

uint32_t GetLogicalScannerAbilityEx(SCANNERABILITYEX* ability, uint8_t unit) {
    DbgPrintf(1, "=> GetLogicalScannerAbilityEx");
    const uint32_t ret = RunExport(pIo, [ability, unit] {
        std::memset(ability, 0, sizeof *ability);
        Ovr_InquiryData inquiry = UnitInquiry(unit);
        InquiryToScannerAbilityEx(inquiry, *ability, CurrentAbilitySource());
        FormalNameInto(ability->ModelName, sizeof ability->ModelName);
        std::memset(ability->PortType, 0, sizeof ability->PortType);
        std::memset(ability->PortAddress, 0, sizeof ability->PortAddress);
        // With feature 36, a port type that starts with "usb" in any letter case is reported as
        // plain "USB" in both fields, hiding the real address. Other ports show their own strings.
        if (strncasecmp(pIo->szPortType, "usb", 3) == 0 && Feature(36)) {
            std::memcpy(ability->PortType, "USB", 3);
            std::memcpy(ability->PortAddress, "USB", 3);
        } else {
            // Each string is cut to 8 characters. The cleared field supplies the terminator for
            // shorter ones; a string of 8 characters is copied without one.
            std::memcpy(ability->PortType, pIo->szPortType, strnlen(pIo->szPortType, 8));
            std::memcpy(ability->PortAddress, pIo->szPortAddress, strnlen(pIo->szPortAddress, 8));
        }
    });
    DbgPrintf(1, "<= GetLogicalScannerAbilityEx ret=%d", ret);
    return ret;
}

uint32_t GetScannerAbilityEx(SCANNERABILITYEX* ability) { return unguarded::GetLogicalScannerAbilityEx(ability, 0); }

// An error in dwStatus hides a pending message status: with 0 and 129 the caller gets 129, with
// 162 and 129 it gets 162. Only the low byte is returned, the first three arguments are unused,
// and reading doesn't clear the status.
uint32_t GetScannerStatus(uint8_t*, uint8_t*, uint8_t*, uint8_t* status) {
    DbgPrintf(1, "=> GetScannerStatus");
    const uint32_t code = dwStatus ? dwStatus : dwMessageStatus;
    DbgPrintf(1, "ErrorCode=%d", int(code));
    if (status) *status = uint8_t(code);
    DbgPrintf(1, "<= GetScannerStatus ");
    return 1;
}

// Same precedence as GetScannerStatus but on the long codes, which are returned in full; a value
// such as 2009 would not fit the single byte used there.
uint32_t GetScannerStatusEx(uint8_t*, uint8_t*, uint8_t*, uint32_t* status) {
    DbgPrintf(1, "=> GetScannerStatusEx");
    const uint32_t code = dwStatusLong ? dwStatusLong : dwMessageStatusLong;
    DbgPrintf(1, "ErrorCode=%d", int(code));
    if (status) *status = code;
    DbgPrintf(1, "<= GetScannerStatusEx ");
    return 1;
}

// Besides reporting the status, this moves it forward: while warm-up or calibration is pending,
// each call polls the device once. Negative results mean still in progress, 0 means done and a
// positive value is an error code. The function itself returns 1 even if the poll fails, so
// callers must look at the status value.
uint32_t GetLastStatusCode(void*, int64_t* status) {
    DbgPrintf(1, "=> GetLastStatusCode");
    const uint32_t code = dwStatusLong ? dwStatusLong : dwMessageStatusLong;
    /* A lamp status other than ready (1) or warming (2) keeps the pending code. */
    int64_t out = code;
    uint32_t shortStatus = 0, longCode = 0;
    if (code == kLongWarmingUp) {
        uint8_t light = 0;
        if (!Internal_GetLightStatus(&light, &shortStatus, &longCode)) {
            out = longCode;
            // The failure of the poll replaces the warm-up code, so the next call reports this
            // error instead of polling again.
            SetStatusPair(shortStatus, longCode);
        } else if (light == 1) {
            out = 0;
            SetStatusPair(0, 0);
        } else if (light == 2) {
            // The stored pair is left at the warm-up code on purpose of the next call, which polls
            // the lamp again because of it.
            out = -2000;
        }
    } else if (code == kLongCalibrationNeeded) {
        uint8_t busy = 0;
        // The second argument is true until a call has succeeded, so the start command goes with
        // the first poll and later polls only ask for progress. A failed call doesn't set the
        // flag.
        if (!Internal_DoCalibrationData(&busy, !gblCalibration_AlreadySendCmdToFW, &shortStatus, &longCode)) {
            out = longCode;
            SetStatusPair(shortStatus, longCode);
        } else {
            gblCalibration_AlreadySendCmdToFW = true;
            if (busy) {
                out = -2002;
            } else {
                out = 0;
                SetStatusPair(0, 0);
                gblCalibration_Success = true;
            }
        }
    }
    if (status) *status = out;
    DbgPrintf(1, "Status=%d", int(out));
    DbgPrintf(1, "<= GetLastStatusCode ");
    return 1;
}

// Before a manager exists the name is only remembered, and 1 says nothing about whether the device
// is there; InitializeScanner searches for it later. With a manager the switch happens at once,
// and a device that isn't found leaves the current one selected.
uint32_t SelectDevice(const char* name) {
    DbgPrintf(1, "=> SelectDevice  Name=%s", name ? name : "");
    uint32_t ret = 1;
    if (!pManager) {
        StoreTargetName(name);
    } else {
        IoObject* io = nullptr;
        CScanner* scanner = nullptr;
        pManager->GetScannerData(&io, &scanner, name ? name : "");
        if (!io || !scanner) {
            SetStatusPair(129, kLongNotFindScanner);
            // Choosing the device that is already current skips this branch and the next,
            // returning 1 without another round of device reads.
            ret = 0;
        } else if (io != pIo || scanner != pScanner) {
            // The pointers must change before the initialisation, which works on the globals. They
            // stay on the new device even if it fails.
            pIo = io;
            pScanner = scanner;
            StoreTargetName(name);
            ret = InternalInitializeScanner();
        }
    }
    DbgPrintf(1, "<= SelectDevice ret=%d", ret);
    return ret;
}

// Mode 0 lists the devices the manager knows and mode 1 the rows of the configuration table; any
// other mode gives an empty list. The return value is 1 even on failure, so callers must go by the
// count. The array belongs to the caller, who gives it back through DestroyDeviceList.
uint32_t GetDeviceList(DeviceInformation** list, uint32_t* count, uint32_t mode) {
    // The list may be requested before InitializeDriver, so the log is opened here if needed and
    // closed again only by the call that opened it.
    const bool ownLog = !blDebugInitialized;
    if (ownLog) InitializeDbg();
    DbgPrintf(1, "=> GetDeviceList ");
    *list = nullptr;
    *count = 0;
    if (mode == 0) {
        CScannerManager* temporary = nullptr;
        try {
            // Without a manager a temporary one does the search and is deleted below, leaving
            // pManager null so that InitializeScanner still builds its own.
            const CScannerManager* manager = pManager ? pManager : (temporary = new CScannerManager());
            manager->GetDeviceInformationArray(list, count);
        } catch (...) {
            // Frees an array that was allocated before the exception; deleting a null list has no
            // effect.
            delete[] * list;
            *list = nullptr;
            *count = 0;
        }
        delete temporary;
    } else if (mode == 1) {
        // The table ends with a LINK_NONE row, which isn't counted. A table without that row would
        // be read past its end.
        uint32_t rows = 0;
        while (DeviceConfigurationArray[rows].dwLinkType != LINK_NONE) ++rows;
        *list = new (std::nothrow) DeviceInformation[rows]();
        if (*list) {
            for (uint32_t i = 0; i < rows; ++i) {
                (*list)[i].Address = DeviceConfigurationArray[i].Address;
                (*list)[i].LinkType = DeviceConfigurationArray[i].dwLinkType;
                CDeviceDescription::FillDeviceName(&(*list)[i]);
            }
            *count = rows;
        }
    }
    DbgPrintf(1, "<= GetDeviceList ret=%d", 1);
    if (ownLog) TerminateDbg();
    return 1;
}

// Accepts only an array from GetDeviceList, or null, because the memory must be released with the
// matching delete[].
uint32_t DestroyDeviceList(DeviceInformation* list) {
    delete[] list;
    return 1;
}

// The result is empty when there is no manager. A null buffer or a size of 0 writes nothing and
// still returns 1.
uint32_t GetOperatingDeviceName(char* buffer, uint32_t size) {
    DbgPrintf(1, "=> GetOperatingDeviceName");
    if (buffer && size) {
        std::memset(buffer, 0, size);
        if (pManager) {
            char name[sizeof DeviceInformation::szDeviceName];
            pManager->FillDeviceName(pIo, pScanner, name);
            // Copies at most size - 1 characters into the cleared buffer, so a buffer of 8 holds 7
            // characters and the terminator.
            std::strncpy(buffer, name, std::min<size_t>(size - 1, sizeof name - 1));
        }
        DbgPrintf(1, "OperatingDeviceName ret=%s", buffer);
    }
    DbgPrintf(1, "<= GetOperatingDeviceName ret=%d", 1);
    return 1;
}

}  // namespace ovrlld::unguarded

/* The exports, each under GuardExport so that no C++ exception leaves the driver. */
extern "C" {

// The call must carry the full ovrlld::unguarded name, here and in the exports below; the bare
// name would refer to the export itself and recurse without end.
uint32_t InitializeDriver() {
    return ovrlld::GuardExport<uint32_t>(0, 0, [&] { return ovrlld::unguarded::InitializeDriver(); });
}

uint32_t InitializeScanner() {
    return ovrlld::GuardExport<uint32_t>(0, 0, [&] { return ovrlld::unguarded::InitializeScanner(); });
}

uint32_t TerminateDriver() {
    return ovrlld::GuardExport<uint32_t>(0, 0, [&] { return ovrlld::unguarded::TerminateDriver(); });
}

uint32_t ResetScanner(void* arg0) {
    return ovrlld::GuardExport<uint32_t>(0, 0, [&] { return ovrlld::unguarded::ResetScanner(arg0); });
}

uint32_t GetLogicalScannerAbility(SCANNERABILITY* ability, uint8_t unit) {
    return ovrlld::GuardExport<uint32_t>(0, 0,
                                         [&] { return ovrlld::unguarded::GetLogicalScannerAbility(ability, unit); });
}

uint32_t GetScannerAbility(SCANNERABILITY* ability) {
    return ovrlld::GuardExport<uint32_t>(0, 0, [&] { return ovrlld::unguarded::GetScannerAbility(ability); });
}

uint32_t GetLogicalScannerAbilityEx(SCANNERABILITYEX* ability, uint8_t unit) {
    return ovrlld::GuardExport<uint32_t>(0, 0,
                                         [&] { return ovrlld::unguarded::GetLogicalScannerAbilityEx(ability, unit); });
}

uint32_t GetScannerAbilityEx(SCANNERABILITYEX* ability) {
    return ovrlld::GuardExport<uint32_t>(0, 0, [&] { return ovrlld::unguarded::GetScannerAbilityEx(ability); });
}

// The first three pointers are passed on but never read or written, so callers get nothing back
// through them.
uint32_t GetScannerStatus(uint8_t* arg0, uint8_t* arg1, uint8_t* arg2, uint8_t* status) {
    return ovrlld::GuardExport<uint32_t>(0, 0,
                                         [&] { return ovrlld::unguarded::GetScannerStatus(arg0, arg1, arg2, status); });
}

uint32_t GetScannerStatusEx(uint8_t* arg0, uint8_t* arg1, uint8_t* arg2, uint32_t* status) {
    return ovrlld::GuardExport<uint32_t>(
        0, 0, [&] { return ovrlld::unguarded::GetScannerStatusEx(arg0, arg1, arg2, status); });
}

uint32_t GetLastStatusCode(void* arg0, int64_t* status) {
    return ovrlld::GuardExport<uint32_t>(0, 0, [&] { return ovrlld::unguarded::GetLastStatusCode(arg0, status); });
}

uint32_t SelectDevice(const char* name) {
    return ovrlld::GuardExport<uint32_t>(0, 0, [&] { return ovrlld::unguarded::SelectDevice(name); });
}

uint32_t GetDeviceList(DeviceInformation** list, uint32_t* count, uint32_t mode) {
    return ovrlld::GuardExport<uint32_t>(0, 0, [&] { return ovrlld::unguarded::GetDeviceList(list, count, mode); });
}

// Keeps the release of the array inside the driver, so that it is freed by the same module that
// allocated it.
uint32_t DestroyDeviceList(DeviceInformation* list) {
    return ovrlld::GuardExport<uint32_t>(0, 0, [&] { return ovrlld::unguarded::DestroyDeviceList(list); });
}

uint32_t GetOperatingDeviceName(char* buffer, uint32_t size) {
    return ovrlld::GuardExport<uint32_t>(0, 0, [&] { return ovrlld::unguarded::GetOperatingDeviceName(buffer, size); });
}

}  // extern "C"
