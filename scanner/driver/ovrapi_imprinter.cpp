/* The imprinter exports: what the imprinter is, and its print settings. */
#include <cstring>

#include "CImprinter.h"
#include "CLLDMemoryManager.h"
#include "CScanner.h"
#include "ExportFrame.h"
#include "OvrDrv.h"

namespace ovrdrv {

using ovrshared::DbgPrintf;

namespace {

/* The item of a device with an imprinter controller, else null. */
CScannerManagerScannerItem* ImprinterItem(int* handle) {
    // Callers turn null into kNotFindScanner, so a scanner that lacks an imprinter controller gets
    // the same answer as an unknown handle.
    CScannerManagerScannerItem* item = FindItem(handle);
    return item && item->pImprinter ? item : nullptr;
}

void LogParameter(const Ovr_Imprinter_Parameter_VER1& p) {
    DbgPrintf(1, " ImprinterParameter.EnableCounter = %d", int(p.EnableCounter));
    DbgPrintf(1, " ImprinterParameter.EnablePrintImage = %d", int(p.EnablePrintImage));
    DbgPrintf(1, " ImprinterParameter.CounterLength = %d", int(p.CounterLength));
    DbgPrintf(1, " ImprinterParameter.DigitNumberDirection = %d", int(p.DigitNumberDirection));
    DbgPrintf(1, " ImprinterParameter.dwCounterStartValue = %d", int(p.dwCounterStartValue));
    DbgPrintf(1, " ImprinterParameter.dwCounterYPosition = %d", int(p.dwCounterYPosition));
    DbgPrintf(1, " ImprinterParameter.dwPrintImageYPosition = %d", int(p.dwPrintImageYPosition));
    DbgPrintf(1, " ImprinterParameter.dwPrintImageSize = %d", int(p.dwPrintImageSize));
    DbgPrintf(1, " ImprinterParameter.DateTimeType = %d", int(p.DateTimeType));
    DbgPrintf(1, " ImprinterParameter.DateTimeSeparateSymbolDirection = %d", int(p.DateTimeSeparateSymbolDirection));
    DbgPrintf(1, " ImprinterParameter.dwDateTimeYPosition = %d", int(p.dwDateTimeYPosition));
    DbgPrintf(1, " ImprinterParameter.EnableMultiPagesSetting = %d", int(p.EnableMultiPagesSetting));
    DbgPrintf(1, " ImprinterParameter.dwMultiPagesSettingSize = %d", int(p.dwMultiPagesSettingSize));
    DbgPrintf(1, " ImprinterParameter.CounterControl = 0x%02x", unsigned(p.CounterControl));
}

}  // namespace

}  // namespace ovrdrv

using namespace ovrdrv;

namespace ovrdrv::unguarded {

// The caller passes either its own block, with room for a whole IMPRINTERABILITY_VER200, or a null
// pointer to have one made. A block made here comes from the registry and goes back through
// OvrMemFree.
long OvrGetImprinterAbility(DWORD, int* handle, IMPRINTERABILITY_VER200** ability) {
    DbgPrintf(1, "=> OvrGetImprinterAbility -------> HDevice = %d", handle ? *handle : -1);
    CScannerManagerScannerItem* item = ImprinterItem(handle);
    const long result = !item ? kNotFindScanner : RunWork(item, [&]() -> long {
        if (!ability) Fail(kParameterCheckError);
        IoBracket bracket(*item);
        const bool fresh = *ability == nullptr;
        // The answer is put together in a local record and copied out at the end, so a failed
        // device read leaves the caller's block as it was.
        IMPRINTERABILITY_VER200 r = {};
        r.Version = 200;
        r.Size = sizeof r;
        const uint8_t* status = item->pImprinter->statusRecord();
        // Bytes 18 to 33 of the status record go to bStatus and bytes 14 to 17 to bStatus2, so the
        // record must hold at least 34 bytes.
        std::memcpy(r.bStatus, status + 18, 16);
        std::memcpy(r.bStatus2, status + 14, 4);
        uint8_t info[kImprinterRecordSize];
        Check(item->pImprinter->GetImprinterInfo(info));
        // Bytes 7 to 22 of the device's answer are taken over unchanged.
        std::memcpy(r.dwInfo, info + 7, 16);
        // Allocated only after the read has succeeded, so on a failed read *ability stays null and
        // the caller has nothing to free.
        if (fresh) *ability = static_cast<IMPRINTERABILITY_VER200*>(NewRegistryBlock(*pMemManager, sizeof r));
        std::memcpy(*ability, &r, sizeof r);
        return kOk;
    });
    DbgPrintf(1, "<= OvrGetImprinterAbility ret=%d", int(result));
    return result;
}

// Replaces the print settings as a whole: the old ones are dropped, the new ones are taken over
// and sent, and for some scan methods the head and motor are then run through an extra sequence.
long OvrSetImprinterParameter(DWORD, int* handle, Ovr_Imprinter_Parameter_VER1* parameter, uint8_t* digitGlyphs,
                              uint8_t* image, uint8_t* symbolGlyphs, uint8_t* pages) {
    DbgPrintf(1, "=> OvrSetImprinterParameter -------> HDevice = %d", handle ? *handle : -1);
    CScannerManagerScannerItem* item = ImprinterItem(handle);
    const long result = !item ? kNotFindScanner : RunWork(item, [&]() -> long {
        if (!parameter) Fail(kParameterCheckError);
        IoBracket bracket(*item);
        CImprinter* imprinter = item->pImprinter;
        imprinter->ClearSettings();
        LogParameter(*parameter);
        /* Any failure switches printing off again before it is reported. */
        auto failed = [&](long code) {
            // The result of this second send is ignored, so the caller learns the code of the
            // first failure. That code was passed by value, so the send cannot change it even
            // where it came from item->dwStatus.
            imprinter->ClearSettings();
            imprinter->InternalSetImprinterParameter();
            return code;
        };
        const long taken = imprinter->TakeSettings(*parameter, digitGlyphs, image, symbolGlyphs, pages);
        if (taken != kOk) return failed(taken);
        if (!imprinter->InternalSetImprinterParameter()) {
            // The link's own status is preferred. When it is 0, kSystemError takes its place,
            // because returning 0 would look like success.
            item->dwStatus = item->pIo->dwStatus ? item->pIo->dwStatus : int32_t(kSystemError);
            return failed(item->dwStatus);
        }
        SCANPARAMETER_UNION scan;
        item->pScanner->GetAPScanParameter(&scan);
        const uint16_t method = scan.v200.ScanMethod;
        // Needs an imprinter, bit 0x4000 and one of three scan methods. ExtParam0 0x4001 with
        // method 4 qualifies, while the same value with method 2 skips the block and the call ends
        // with kOk.
        if (imprinter->present() && (scan.v200.ExtParam0 & 0x4000) && (method == 1 || method == 4 || method == 5)) {
            const uint8_t eject[9] = {0, 0, 1, 0, 9, 0, 0, 0, 0};
            // The steps run strictly in this order, and the first that fails keeps the later ones
            // from running. The failure then goes through the same clean-up as a failed settings
            // send.
            if (!imprinter->EnableImprinterHead() || !item->pIo->Send(eject, sizeof eject, 0x00B2) ||
                !imprinter->DisableImprinterHead() || !imprinter->StopImprinterMotor(true)) {
                item->dwStatus = item->pIo->dwStatus ? item->pIo->dwStatus : int32_t(kSystemError);
                return failed(item->dwStatus);
            }
        }
        return kOk;
    });
    DbgPrintf(1, "<= OvrSetImprinterParameter ret=%d", int(result));
    return result;
}

}  // namespace ovrdrv::unguarded

/* The exports, each run by RunWork so that no C++ exception leaves the driver. */
extern "C" {

// The inner function gives its own RunWork the item it found. This outer one has no item, and
// covers what runs before that, such as the handle lookup.
long OvrGetImprinterAbility(DWORD arg0, int* handle, IMPRINTERABILITY_VER200** ability) {
    return ovrdrv::RunWork(nullptr, [&] { return ovrdrv::unguarded::OvrGetImprinterAbility(arg0, handle, ability); });
}

long OvrSetImprinterParameter(DWORD arg0, int* handle, Ovr_Imprinter_Parameter_VER1* parameter, uint8_t* digitGlyphs,
                              uint8_t* image, uint8_t* symbolGlyphs, uint8_t* pages) {
    return ovrdrv::RunWork(nullptr, [&] {
        return ovrdrv::unguarded::OvrSetImprinterParameter(arg0, handle, parameter, digitGlyphs, image, symbolGlyphs,
                                                           pages);
    });
}

}  // extern "C"
