/* The smaller device exports: buttons, the raw-data family with the shading
 * exchange and the flash-RAM information built on it, the pass-through of a
 * caller's own commands (which no transport of this library carries) and
 * the ultrasonic sensor's raw data. */
#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "BuildGeneration.h"
#include "ByteOrder.h"
#include "CLLDMemoryManager.h"
#include "CScanner.h"
#include "ExportFrame.h"
#include "OvrDrv.h"
#include "StageChains.h"

namespace ovrdrv {

using ovrshared::DbgDump;
using ovrshared::DbgPrintf;

namespace {

long SendControlRawData(CScannerManagerScannerItem& item, const CONTROLRAWDATA_VER200& record,
                        RAWDATAFORMAT_VER200* format) {
    if (record.Version == 200) item.struControlRawData = record;
    uint8_t block[20] = {0, 0, 1, 0x14};
    std::memcpy(block + 4, reinterpret_cast<const uint8_t*>(&record) + 4, 16);
    ToDevice16(block + 4);
    IoBracket bracket(item);
    Check(item.pIo->Send(block, sizeof block, 0x0093));
    uint8_t reply[36] = {};
    Check(item.pIo->Read(reply, sizeof reply, 0x0099));
    RAWDATAFORMAT_VER200 f = {};
    f.Version = 200;
    f.Size = 20;
    for (int i = 0; i < 5; ++i) f.wFormat[i] = Be16(reply + 4 + 2 * i);
    item.struRawDataFormat = f;
    if (format) *format = f;
    return kOk;
}

/* The raw data. A colour line that the device sends as three planes (image
 * mode 4 with bit 15 of the calibration format's second word) is packed into
 * pixels by the colour-pack stage and copied back over the planes; the
 * conversion covers the whole lines of the control's line count that the
 * buffer holds and the device sent. */
long ReadRawData(CScannerManagerScannerItem& item, uint8_t* buffer, uint32_t size) {
    if (!buffer && size) Fail(kParameterCheckError);
    std::unique_ptr<CImageProcess> chain;
    StagePixels pixels = {};
    if (item.struControlRawData.bImageMode == 4 && (item.PrnuRawDataFormat.wFormat[1] & 0x8000)) {
        pixels.Pixel = item.struRawDataFormat.wFormat[0];
        CImageProcess_InitializeParameter stage = {ovrshared::kStageQX771ColorPack, 0, &pixels};
        CImageProcess* made = nullptr;
        int32_t status = 0;
        const bool ok = CreateStageChain(1, &stage, &made, &status);
        chain.reset(made);
        if (!ok) Fail(status);
    }
    IoBracket bracket(item);
    uint32_t got = 0;
    Check(item.pIo->ReadImage(&item, buffer, nullptr, size, 0x009A, &got));
    if (!chain) return kOk;
    const uint64_t line = 3ull * pixels.Pixel;
    const uint64_t wanted = line * item.struControlRawData.bLines;
    const uint32_t run = line ? uint32_t(std::min<uint64_t>({wanted, size, got}) / line * line) : 0;
    if (!run) return kOk;
    const uint8_t* out = nullptr;
    uint32_t outSize = 0;
    if (!chain->Process(buffer, run, &out, &outSize)) Fail(ChainStatus(*chain));
    std::memmove(buffer, out, std::min(outSize, size));
    return kOk;
}

void LogButtonRecord(const READBUTTONINDEX_VER200& r) {
    DbgPrintf(1, "pButtonIndex->PressState: %x", unsigned(r.PressState));
    for (int i = 0; i < 5; ++i)
        DbgPrintf(1, kButtonLogInHex ? "pButtonIndex->ButtonIndex[%d]: %x" : "pButtonIndex->ButtonIndex[%d]: %d", i,
                  unsigned(r.ButtonIndex[i]));
    DbgPrintf(1, kButtonLogInHex ? "pButtonIndex->FuncNum: %x" : "pButtonIndex->FuncNum: %d", unsigned(r.FuncNum));
}

}  // namespace

}  // namespace ovrdrv

using namespace ovrdrv;

namespace ovrdrv::unguarded {

long OvrReadPushButton(DWORD, int* handle, READBUTTONINDEX_VER200** buttons) {
    return DeviceExport("OvrReadPushButton", handle, [&](CScannerManagerScannerItem& item) -> long {
        if (!buttons) Fail(kParameterCheckError);
        const bool fresh = *buttons == nullptr;
        if (fresh) *buttons = static_cast<READBUTTONINDEX_VER200*>(NewRegistryBlock(*pMemManager, 20));
        READBUTTONINDEX_VER200* r = *buttons;
        if (fresh || item.blAPJobWorking) std::memset(r, 0, sizeof *r);
        if (item.blAPJobWorking) {
            DbgPrintf(1, "APJobWorking");
            return kOk;
        }
        auto fail = [&]() {
            if (fresh) {
                pMemManager->DeleteMem(*buttons);
                *buttons = nullptr;
            }
            throw DeviceFailed{};
        };
        if (item.pScanner->inquiry()[125] & 0x20) {
            IoBracket bracket(item);
            DbgPrintf(1, "bulk read button status");
            uint8_t reply[20] = {};
            if (!item.pIo->Read(reply, sizeof reply, 0x00A1)) fail();
            DbgPrintf(1, "pButtonStatus->PressStatus: %x", unsigned(reply[4]));
            for (int i = 0; i < 5; ++i)
                DbgPrintf(1, kButtonLogInHex ? "pButtonStatus->ButtonIndex[%d]: %x" : "pButtonStatus->ButtonIndex[%d]: %d",
                          i, unsigned(reply[5 + i]));
            DbgPrintf(1, kButtonLogInHex ? "pButtonStatus->FuncNum: %x" : "pButtonStatus->FuncNum: %d",
                      unsigned(reply[10]));
            r->Version = reply[2];
            std::memcpy(&r->PressState, reply + 4, 7);
            LogButtonRecord(*r);
        } else {
            DbgPrintf(1, "interrupt read button status");
            if (!item.pIo->GetButtonStatus(&r->PressState)) fail();
            r->Version = 200;
            if (kButtonRecordLinesAfterInterrupt) LogButtonRecord(*r);
        }
        /* Byte 11 stays as the caller left it. */
        r->Size = 20;
        std::memset(r->Reserved2, 0, sizeof r->Reserved2);
        return kOk;
    });
}

long OvrSendRawDataControl(DWORD, int* handle, RAWDATACONTROL_VER200* record) {
    return DeviceExport("OvrSendRawDataControl", handle, [&](CScannerManagerScannerItem& item) -> long {
        if (!record) Fail(kParameterCheckError);
        if (record->Version != 200) {
            DbgPrintf(1, "Not support version = %d", int(record->Version));
            Fail(kParameterCheckError);
        }
        item.SavedRawDataControl = *record;
        return kOk;
    });
}

long OvrSendControlRawData(DWORD, int* handle, CONTROLRAWDATA_VER200* record, RAWDATAFORMAT_VER200* format) {
    return DeviceExport("SendControlRawData", handle, [&](CScannerManagerScannerItem& item) -> long {
        if (!record) Fail(kParameterCheckError);
        return SendControlRawData(item, *record, format);
    });
}

long OvrShadingCalibration(DWORD, int* handle, long shading) {
    return DeviceExport("ShadingCalibration", handle, [&](CScannerManagerScannerItem& item) -> long {
        const RAWDATACONTROL_VER200& saved = item.SavedRawDataControl;
        CONTROLRAWDATA_VER200 c = {};
        c.Version = 200;
        c.Size = 20;
        c.wValue = saved.wValue;
        std::memcpy(c.bData, saved.bData, sizeof c.bData);
        c.bImageMode = saved.bImageMode;
        c.bShading = uint8_t(shading);
        c.bLines = 1;
        c.bMode = saved.bMode == 0 || saved.bMode == 1 || saved.bMode == 5 ? saved.bMode : 1;
        return unguarded::OvrSendControlRawData(0, handle, &c, &item.PrnuRawDataFormat);
    });
}

long OvrReadRawData(DWORD, int* handle, uint8_t* buffer, DWORD size) {
    return DeviceExport("ReadRawData", handle,
                        [&](CScannerManagerScannerItem& item) -> long { return ReadRawData(item, buffer, size); });
}

long OvrReadFlashRAMInfo(DWORD, int* handle, FLASHRAMINFO_VER200* info) {
    return DeviceExport("ReadFlashRAMInfo", handle, [&](CScannerManagerScannerItem& item) -> long {
        if (!info) Fail(kParameterCheckError);
        const uint32_t width = item.PrnuRawDataFormat.wFormat[0];
        const uint8_t mode = item.SavedRawDataControl.bImageMode;
        std::memset(info, 0, sizeof *info);
        info->Version = 200;
        info->Size = sizeof *info;
        info->bType = 1;
        info->bUnit = 4;
        info->dwSignature = 0x00AABBCC;
        info->dwFlashSize = mode <= 1 ? width / 8 : mode == 3 || mode == 4 ? 3 * width : width;
        return kOk;
    });
}

long OvrReadFlashRAMData(DWORD, int* handle, uint8_t* buffer, DWORD size) {
    return DeviceExport("ReadFlashRAMData", handle, [&](CScannerManagerScannerItem& item) -> long {
        if (!buffer && size) Fail(kParameterCheckError);
        if (size) std::memset(buffer, 0, size);
        return ReadRawData(item, buffer, size);
    });
}

long OvrSCSICommand(DWORD, int* handle, SCSICOMMANDPACKET packet) {
    return DeviceExport("OvrSCSICommand", handle, [&](CScannerManagerScannerItem& item) -> long {
        IoBracket bracket(item);
        const struct {
            const char* name;
            uint8_t* data;
            uint32_t size;
            uint32_t type;
        } phases[3] = {{"Cmd", packet.pCommand, packet.bCommandSize, packet.dwCommandTransferType},
                       {"Data", packet.pData, packet.dwDataSize, packet.dwDataTransferType},
                       {"Status", packet.pStatus, packet.dwStatusSize, packet.dwStatusTransferType}};
        for (const auto& phase : phases) {
            if (!phase.data || !phase.size) continue;
            DbgPrintf(1, "OvrSCSICommand: %s, size=%i IOtype=%i", phase.name, int(phase.size), int(phase.type));
            DbgDump(1, phase.data, phase.size);
            Check(item.pIo->DoIoPass(OvrUSBIOTYPE(phase.type), phase.data, phase.size, 30));
        }
        return kOk;
    });
}

long OvrUSBBypass(DWORD, int* handle, USBBYPASSPACKET packet, uint8_t* buffer) {
    return DeviceExport("OvrUSBBypass", handle, [&](CScannerManagerScannerItem& item) -> long {
        DbgPrintf(1, " PipeType = %d", int(packet.PipeType));
        if (!buffer) Fail(kParameterCheckError);
        if (packet.PipeType == 0) {
            const uint8_t* s = packet.u.Control.SetupPacket;
            DbgPrintf(1, " SetupPacket = 0x%02X 0x%02X 0x%02X 0x%02X 0x%02X 0x%02X 0x%02X 0x%02X", s[0], s[1], s[2],
                      s[3], s[4], s[5], s[6], s[7]);
            DbgPrintf(1, " dwDataSize = %d", int(packet.u.Control.dwDataSize));
            DbgPrintf(1, " dwTimeOut = %d", int(packet.u.Control.dwTimeOut));
            Check(item.pIo->DoIoPass(kPassControl, buffer, packet.u.Control.dwDataSize, packet.u.Control.dwTimeOut));
        } else if (packet.PipeType == 1 || packet.PipeType == 2) {
            DbgPrintf(1, " Direct = %d", int(packet.u.Pipe.Direct));
            DbgPrintf(1, " dwDataSize = %d", int(packet.u.Pipe.dwDataSize));
            DbgPrintf(1, " dwTimeOut = %d", int(packet.u.Pipe.dwTimeOut));
            const OvrUSBIOTYPE type = packet.PipeType == 2   ? kPassInterrupt
                                      : packet.u.Pipe.Direct ? kPassBulkIn
                                                             : kPassBulkOut;
            Check(item.pIo->DoIoPass(type, buffer, packet.u.Pipe.dwDataSize, packet.u.Pipe.dwTimeOut));
        }
        return kOk;
    });
}

long OvrReadUltraSonicRawData(DWORD, int* handle, uint8_t* buffer, DWORD size) {
    return DeviceExport("OvrReadUltraSonicRawData", handle, [&](CScannerManagerScannerItem& item) -> long {
        if (!buffer && size) Fail(kParameterCheckError);
        if (size) std::memset(buffer, 0, size);
        IoBracket bracket(item);
        Check(item.pIo->Read(buffer, size, 0x009C));
        return kOk;
    });
}

}  // namespace ovrdrv::unguarded

/* The exports, each run by RunWork so that no C++ exception leaves the driver. */
extern "C" {

long OvrReadPushButton(DWORD arg0, int* handle, READBUTTONINDEX_VER200** buttons) {
    return ovrdrv::RunWork(nullptr, [&] { return ovrdrv::unguarded::OvrReadPushButton(arg0, handle, buttons); });
}

long OvrSendRawDataControl(DWORD arg0, int* handle, RAWDATACONTROL_VER200* record) {
    return ovrdrv::RunWork(nullptr, [&] { return ovrdrv::unguarded::OvrSendRawDataControl(arg0, handle, record); });
}

long OvrSendControlRawData(DWORD arg0, int* handle, CONTROLRAWDATA_VER200* record, RAWDATAFORMAT_VER200* format) {
    return ovrdrv::RunWork(nullptr,
                           [&] { return ovrdrv::unguarded::OvrSendControlRawData(arg0, handle, record, format); });
}

long OvrShadingCalibration(DWORD arg0, int* handle, long shading) {
    return ovrdrv::RunWork(nullptr, [&] { return ovrdrv::unguarded::OvrShadingCalibration(arg0, handle, shading); });
}

long OvrReadRawData(DWORD arg0, int* handle, uint8_t* buffer, DWORD size) {
    return ovrdrv::RunWork(nullptr, [&] { return ovrdrv::unguarded::OvrReadRawData(arg0, handle, buffer, size); });
}

long OvrReadFlashRAMInfo(DWORD arg0, int* handle, FLASHRAMINFO_VER200* info) {
    return ovrdrv::RunWork(nullptr, [&] { return ovrdrv::unguarded::OvrReadFlashRAMInfo(arg0, handle, info); });
}

long OvrReadFlashRAMData(DWORD arg0, int* handle, uint8_t* buffer, DWORD size) {
    return ovrdrv::RunWork(nullptr, [&] { return ovrdrv::unguarded::OvrReadFlashRAMData(arg0, handle, buffer, size); });
}

long OvrSCSICommand(DWORD arg0, int* handle, SCSICOMMANDPACKET packet) {
    return ovrdrv::RunWork(nullptr, [&] { return ovrdrv::unguarded::OvrSCSICommand(arg0, handle, packet); });
}

long OvrUSBBypass(DWORD arg0, int* handle, USBBYPASSPACKET packet, uint8_t* buffer) {
    return ovrdrv::RunWork(nullptr, [&] { return ovrdrv::unguarded::OvrUSBBypass(arg0, handle, packet, buffer); });
}

long OvrReadUltraSonicRawData(DWORD arg0, int* handle, uint8_t* buffer, DWORD size) {
    return ovrdrv::RunWork(nullptr,
                           [&] { return ovrdrv::unguarded::OvrReadUltraSonicRawData(arg0, handle, buffer, size); });
}

}  // extern "C"
