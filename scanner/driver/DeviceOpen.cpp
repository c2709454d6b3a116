#include "DeviceOpen.h"

#include <cstring>
#include <ctime>
#include <new>

#include "BuildGeneration.h"
#include "ByteOrder.h"
#include "CImprinter.h"
#include "CScanner.h"
#include "ExportFrame.h"
#include "IoObject.h"
#include "NvmAccess.h"
#include "OvrDrvStatus.h"
#include "dbg.h"

namespace ovrdrv {

using ovrshared::DbgPrintf;

namespace {

constexpr uint32_t kNvmBufferSize = 512;
#ifdef OVRDRV_EARLIER_BUILD
constexpr uint32_t kEarlierInquiryRequest = 1024;
#endif

void FreeUltraSonicAreas(CScannerManagerScannerItem* item) {
    if (item->ppUltraSonicConcernAreaParameterArray) {
        for (uint32_t i = 0; i < item->bUltraSonicSensorCount; ++i)
            delete[] item->ppUltraSonicConcernAreaParameterArray[i];
        delete[] item->ppUltraSonicConcernAreaParameterArray;
    }
    item->ppUltraSonicConcernAreaParameterArray = nullptr;
}

/* Eight identity channel tables of n entries, four in each half. */
bool ReplaceGammaTable(CScannerManagerScannerItem* item, const uint8_t* inquiry) {
    delete[] item->pGammaTable;
    item->pGammaTable = nullptr;
    const bool wide = (inquiry[120] >> 4) == 1;
    const uint32_t entries = wide ? 512 : 256;
    item->pGammaTable = new (std::nothrow) uint8_t[entries * 8];
    if (!item->pGammaTable) return false;
    item->wGammaTableHalfSize = uint16_t(entries * 4);
    for (uint32_t i = 0; i < entries * 8; ++i) item->pGammaTable[i] = uint8_t(i % entries % 256);
    return true;
}

}  // namespace

void BuildHostClock(uint8_t* record) {
    std::memset(record, 0, 32);
    record[2] = 1;
    record[3] = 0x20;
    const time_t now = time(nullptr);
    struct tm t;
    localtime_r(&now, &t);
    const int words[6] = {t.tm_year, t.tm_mon, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec};
    for (int i = 0; i < 6; ++i) PutBe16(record + 4 + 2 * i, uint32_t(words[i]));
}

bool InternalInitializeScanner(CScannerManagerScannerItem* item) {
    IoObject* io = item->pIo;
    CScanner* model = item->pScanner;
    uint8_t inquiry[kInquirySize] = {};
#ifndef OVRDRV_EARLIER_BUILD
    uint8_t ext[kInquiryExtSize] = {};
#endif
    uint8_t clock[32] = {};
    uint8_t nvm[kNvmBufferSize] = {};
    if (!io->IoLockStart()) {
        item->dwStatus = io->dwStatus;
        if (kOpenRaisesLockAndClock) throw ItemFailed{};
        return false;
    }
    bool ok = false;
    do {
#ifdef OVRDRV_EARLIER_BUILD
        /* The earlier build asks for 1024 bytes; the buffer holds the whole
         * record, so a longer length word never reads past it. */
        if (!io->Inquiry(inquiry, kEarlierInquiryRequest) &&
            (!model->GetFeature(41) || !io->Inquiry(inquiry, kEarlierInquiryRequest)))
            break;
        if (!model->SetInquiryData(inquiry)) {
#else
        if (!io->Inquiry(inquiry, kInquirySize, ext, kInquiryExtSize) &&
            (!model->GetFeature(41) || !io->Inquiry(inquiry, kInquirySize, ext, kInquiryExtSize)))
            break;
        if (!model->SetInquiryData(inquiry, ext)) {
#endif
            io->dwStatus = int32_t(kParameterCheckError);
            break;
        }
        if (inquiry[125] & 0x04) {
            BuildHostClock(clock);
            if (!io->Send(clock, sizeof clock, 0xA8)) {
                if (!kOpenRaisesLockAndClock) break;
                item->dwStatus = io->dwStatus ? io->dwStatus : int32_t(kSystemError);
                io->IoLockEnd();
                throw ItemFailed{};
            }
        }
        if (inquiry[98] || inquiry[99] || inquiry[100] || (inquiry[101] & 0xFC)) {
            DbgPrintf(1, "Support ASIC do image processing.");
            item->blASICImageProcessing = 1;
        }
        if (inquiry[89] & 0x10) {
            uint8_t version = 0;
            uint16_t length = 0;
            if (InternalReadNVMData_Full(item, nvm, &version, &length) != 0) {
                item->pIo->IoLockEnd();
                return false;
            }
            model->SetNVMData(nvm, version, length);
        }
        FreeUltraSonicAreas(item);
        std::memset(item->IOScanParameter, 0, sizeof item->IOScanParameter);
        if (!ReplaceGammaTable(item, inquiry)) {
            io->IoLockEnd();
            item->dwStatus = int32_t(kAllocateMemoryFailed);
            return false;
        }
        if (inquiry[97] & 0x04) {
            delete item->pImprinter;
            item->pImprinter = new (std::nothrow) CImprinter(io);
            if (!item->pImprinter) {
                io->IoLockEnd();
                item->dwStatus = int32_t(kAllocateMemoryFailed);
                return false;
            }
            item->pImprinter->FindImprinter();
            item->pImprinter->CheckImprinterHead();
            if (item->pImprinter->present() && !item->pImprinter->GetImprinterInfo(nullptr)) break;
        }
        ok = true;
    } while (false);
    if (!ok) item->dwStatus = io->dwStatus ? io->dwStatus : int32_t(kSystemError);
    io->IoLockEnd();
    return ok;
}

bool InternalTerminateScanner(CScannerManagerScannerItem* item) {
    FreeUltraSonicAreas(item);
    if (!item->pImprinter) return true;
    if (!item->pIo->IoLockStart()) {
        item->dwStatus = item->pIo->dwStatus;
        return false;
    }
    delete item->pImprinter;
    item->pImprinter = nullptr;
    item->pIo->IoLockEnd();
    return true;
}

}  // namespace ovrdrv
