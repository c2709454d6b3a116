/* The scanner's NVM counters and dates, read at open and after every job. */
#include <cstring>
#include <ctime>

#include "Binding.h"
#include "Internal.h"
#include "sanei/SaneiDebug.h"

namespace ovrsane {

namespace {

// Handed to the driver as raw memory: three 16-bit words, six bytes, which is the size given in
// both write calls. The field order is part of that format.
struct DateStructure {
    uint16_t Month, Day, Year;
};

void LogNvm(const NVMDATA_VER200& v) {
    const NVMDATA_COMMON& n = v.Data;
    DBG(3, "NVMData PadScanCount = %u\n", n.PadScanCount);
    DBG(3, "NVMData ADFSingleModeScanCount = %u\n", n.ADFSingleModeScanCount);
    DBG(3, "NVMData ADFDuplexModeScanCount = %u\n", n.ADFDuplexModeScanCount);
    DBG(3, "NVMData FlatbedScanCount = %u\n", n.FlatbedScanCount);
    DBG(3, "NVMData Born = %u-%u-%u\n", n.BornYear, n.BornMonth, n.BornDay);
    DBG(3, "NVMData FirstScan = %u-%u-%u\n", n.FirstScanYear, n.FirstScanMonth, n.FirstScanDay);
    // The precision stops the print after 24 characters, so the serial number needs no terminator.
    DBG(3, "NVMData SN = %.24s\n", n.SN);
    DBG(3, "NVMData PowerSavingTime = %u, PowerOffTime = %u\n", n.PowerSavingTime, n.PowerOffTime);
    DBG(3, "NVMData RollerCount = %u, ReverseRollerCount = %u, PickupRollerCount = %u\n", n.RollerCount,
        v.ReverseRollerCount, v.PickupRollerCount);
}

}  // namespace

// Returns 1 with a good status also when the driver has no read function; the record in the
// scanner then keeps its former content. On failure it returns 0 and puts the reason in status.
int ReadScannerNVRAM(Orvane_Scanner* s, SANE_Status* status) {
    *status = SANE_STATUS_GOOD;
    if (g_bNewOvraApi) {
        if (!g_OvrReadNVMData) return 1;
        void* record = nullptr;
        long r = g_OvrReadNVMData(kAppId, &g_HDevice, &record, 0, nullptr);
        if (r != 0 || !record) {
            *status = r != 0 ? GetSaneStatus(ERR_TYPE_NEWAPI, &r, "OvrReadNVMData") : SANE_STATUS_IO_ERROR;
            return 0;
        }
        const uint8_t* rec = static_cast<const uint8_t*>(record);
        // Clearing first makes the fields that a version 100 record does not supply read as zero.
        memset(&s->newNvmdata200, 0, sizeof(s->newNvmdata200));
        // Byte 2 tells the record version. A version 100 record is rebuilt in the version 200
        // layout, with the common block moved to its new offset, so later code handles one layout.
        if (rec[2] == 100) {
            memcpy(&s->newNvmdata200.CtrlID, rec, 2);
            s->newNvmdata200.Version = 200;
            s->newNvmdata200.Size = 262;
            memcpy(&s->newNvmdata200.Data, rec + offsetof(NVMDATA_VER100, Data), sizeof(NVMDATA_COMMON));
        } else {
            memcpy(&s->newNvmdata200, rec, sizeof(s->newNvmdata200));
        }
        // The driver allocated the record, so it goes back through the driver's own function,
        // after the copy is made.
        if (g_OvrMemFree) g_OvrMemFree(kAppId, record);
        LogNvm(s->newNvmdata200);
        return 1;
    }
    if (!g_ReadNVMData) return 1;
    if (g_ReadNVMData(&s->nvmdata)) {
        DBG(3, "NVMData PadScanCount = %u, RollerCount = %u\n", s->nvmdata.PadScanCount, s->nvmdata.RollerCount);
        return 1;
    }
    *status = GetSaneStatus(ERR_TYPE_API, nullptr, "ReadNVMData");
    return 0;
}

void WriteFirstScanDateIfUnset(Orvane_Scanner* s) {
    uint16_t m, d, y;
    if (g_bNewOvraApi) {
        const NVMDATA_COMMON& n = s->newNvmdata200.Data;
        m = n.FirstScanMonth; d = n.FirstScanDay; y = n.FirstScanYear;
    } else {
        m = s->nvmdata.FirstScanMonth; d = s->nvmdata.FirstScanDay; y = s->nvmdata.FirstScanYear;
    }
    // One zero part is enough to count the date as unset; a stored 2020-0-5 would be written anew.
    if (m != 0 && d != 0 && y != 0) return;
    time_t now = time(nullptr);
    struct tm tmv;
    localtime_r(&now, &tmv);
    // struct tm counts months from 0 and years from 1900: tm_mon 0 and tm_year 124 become month 1
    // of 2024.
    DateStructure date{(uint16_t)(tmv.tm_mon + 1), (uint16_t)tmv.tm_mday, (uint16_t)(tmv.tm_year + 1900)};
    DBG(3, "Write first scan date\n");
    DBG(3, "Today is %d-%d-%d\n", date.Year, date.Month, date.Day);
    // Stays -1 when the driver has no write function. The result is only logged, and the copy in
    // the scanner is not updated here.
    long r = -1;
    if (g_bNewOvraApi) {
        if (g_OvrWriteNVMData) r = g_OvrWriteNVMData(kAppId, &g_HDevice, 3, 6, &date, 1);
    } else if (g_SetNVRAMValue) {
        r = g_SetNVRAMValue(&date, 6, 7);
    }
    DBG(3, "first scan date write = %ld\n", r);
}

}  // namespace ovrsane
