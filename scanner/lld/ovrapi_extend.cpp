/* Small device operations of the flat interface: lamp, power saving and
 * power-off, clock, scan-to-test, learning status and calibration data, and
 * the device services (buttons, raw data and shading, flash RAM, LED,
 * ultrasonic raw data, scan profile lists, network values). */
#include <algorithm>
#include <cstring>
#include <ctime>
#include <memory>

#include "CImageProcess.h"
#include "CScanner.h"
#include "InquiryData.h"
#include "IoObject.h"
#include "NvmIo.h"
#include "OvrDriverState.h"
#include "OvrLLD.h"
#include "dbg.h"
#include "ovrapi_internal.h"
#include "ovrobj.h"

namespace ovrlld {

using namespace ovrshared;

namespace {

constexpr uint32_t kFlashPiece = 32768;

bool Feature(uint32_t id) { return pScanner && pScanner->GetFeature(id); }

/* Runs body under the result convention with the entry and exit lines. */
template <class Body>
uint32_t Traced(const char* name, Body&& body) {
    DbgPrintf(1, "=> %s", name);
    const uint32_t ret = RunExport(pIo, body);
    DbgPrintf(1, "<= %s ret=%d", name, ret);
    return ret;
}

/* One claimed READ or SEND. */
void ClaimedRead(uint8_t* data, uint32_t length, uint8_t type, uint16_t qualifier) {
    IoClaim claim(pIo);
    if (!pIo->Read(data, length, type, qualifier, 0)) throw false;
}

void ClaimedSend(const uint8_t* data, uint32_t length, uint8_t type, uint16_t qualifier) {
    IoClaim claim(pIo);
    if (!pIo->Send(data, length, type, qualifier)) throw false;
}

uint32_t SendLamp(const char* name, uint8_t value) {
    Traced(name, [value] { ClaimedSend(&value, 1, 0xA0, 0); });
    return 1;
}

void Put32(uint8_t* p, uint32_t v) { std::memcpy(p, &v, sizeof v); }

/* Swaps the 32-bit values of a network value of `type` in place. */
void SwapNetworkValue(uint16_t type, uint32_t length, uint8_t* data) {
    switch (type) {
    case 6: case 7: case 8: case 10: case 11: case 12: case 13:
        if (length >= 4) DeviceToHostDWORDPtr(data);
        break;
    case 14:
        for (uint32_t r = 0; r + 51 <= length; r += 51)
            for (uint32_t at : {39u, 43u, 47u}) DeviceToHostDWORDPtr(data + r + at);
        break;
    case 15:
        for (uint32_t at = 0; at + 4 <= std::min<uint32_t>(length, 16); at += 4) DeviceToHostDWORDPtr(data + at);
        break;
    default:
        break;
    }
}

/* SEND 0x93 of the control raw data, READ 0x99 of the raw-data format. */
void ExchangeControlRawData(const uint8_t* control, uint8_t* format) {
    std::memcpy(struControlRawData, control, sizeof struControlRawData);
    DeviceToHostWORDPtr(struControlRawData);
    IoClaim claim(pIo);
    if (!pIo->Send(struControlRawData, sizeof struControlRawData, 0x93, 0)) throw false;
    if (!pIo->Read(struRawDataFormat, sizeof struRawDataFormat, 0x99, kDefaultQualifier, 0)) throw false;
    for (int w = 0; w < 5; ++w) DeviceToHostWORDPtr(struRawDataFormat + 2 * w);
    std::memcpy(format, struRawDataFormat, sizeof struRawDataFormat);
}

void ReadRawDataInto(uint8_t* buffer, uint32_t size) {
    uint32_t got = 0;
    IoClaim claim(pIo);
    if (!pIo->ReadImage(buffer, nullptr, size, 0x9A, &got)) throw false;
}

/* The raw data, its colour planes packed into pixels when the device sends
 * a colour line as three planes (inquiry byte 94 bit 6, image mode 4). */
void ReadRawDataConverted(uint8_t* buffer, uint32_t size) {
    std::unique_ptr<CImageProcess> chain;
    CImageProcess_Parameter_Pixel pixel = {};
    if ((InquiryByte(InquiryData, 94) & 0x40) && struControlRawData[8] == 4) {
        uint16_t pixels;
        std::memcpy(&pixels, struRawDataFormat, sizeof pixels);
        pixel.Pixel = pixels;
        const CImageProcess_InitializeParameter stage = {kStageQX771ColorPack, &pixel};
        chain = std::make_unique<CImageProcess>();
        if (!chain->Initialize(1, &stage)) ThrowStatus(chain->dwStatus, chain->dwStatusLong);
    }
    ReadRawDataInto(buffer, size);
    if (!chain) return;
    const uint32_t packed = std::min<uint32_t>(size, pixel.Pixel * struControlRawData[10] * 3u);
    const uint8_t* out = nullptr;
    uint32_t outSize = 0;
    if (!chain->Process(buffer, packed, &out, &outSize)) ThrowStatus(chain->dwStatus, chain->dwStatusLong);
    std::memmove(buffer, out, std::min(outSize, size));
}

/* A null argument that the device work needs fails with 151/2005. */
void Need(const void* pointer) {
    if (!pointer) RejectParameter();
}

}  // namespace

void PutLocalDateTime(uint8_t* record, int yearBytes) {
    const std::time_t now = std::time(nullptr);
    std::tm local = {};
    localtime_r(&now, &local);
    const uint32_t year = uint32_t(local.tm_year + 1900);
    if (yearBytes == 4) PutBE32(record, year);
    else PutBE16(record, year);
    uint8_t* rest = record + yearBytes;
    rest[0] = uint8_t(local.tm_mon + 1);
    rest[1] = uint8_t(local.tm_mday);
    rest[2] = uint8_t(local.tm_hour);
    rest[3] = uint8_t(local.tm_min);
    rest[4] = uint8_t(local.tm_sec);
}

bool Internal_SendDateTime() {
    DbgPrintf(1, "=> Internal_SendDateTime");
    uint8_t record[9];
    PutLocalDateTime(record, 4);
    const bool ret = pIo->Send(record, sizeof record, 0xA8, 0);
    DbgPrintf(1, "<= Internal_SendDateTime ret=%d", ret);
    return ret;
}

uint32_t Internal_GetLightStatus(uint8_t* light, uint32_t* shortStatus, uint32_t* longCode) {
    DbgPrintf(1, "=> Internal_GetLightStatus");
    uint32_t ret = 0;
    if (pIo && pIo->IoLockStart()) {
        ret = pIo->Read(light, 1, 0xA0, 0) ? 1 : 0;
        if (!ret) {
            *shortStatus = pIo->GetStatus();
            *longCode = pIo->dwErrorCode;
        }
        pIo->IoLockEnd();
    } else {
        *shortStatus = pIo ? pIo->GetStatus() : 250;
        *longCode = pIo ? pIo->dwErrorCode : kLongSystemError;
    }
    DbgPrintf(1, "<= Internal_GetLightStatus ret=%d", ret);
    return ret;
}

uint32_t Internal_DoCalibrationData(uint8_t* busy, bool send, uint32_t* shortStatus, uint32_t* longCode) {
    if (!pIo) {
        *shortStatus = 250;
        *longCode = kLongSystemError;
        return 0;
    }
    bool ok = true;
    if (send) {
        static const uint8_t kStart[4] = {};
        ok = pIo->IoLockStart() && pIo->Send(kStart, sizeof kStart, 0x60, 0);
    }
    uint8_t state[4] = {};
    ok = ok && pIo->Read(state, sizeof state, 0x6D, kDefaultQualifier, 0);
    if (!ok) {
        *shortStatus = pIo->GetStatus();
        *longCode = pIo->dwErrorCode;
        pIo->IoLockEnd();
        return 0;
    }
    *busy = state[0];
    if (*busy == 0) pIo->IoLockEnd();
    return 1;
}

}  // namespace ovrlld

using namespace ovrlld;

namespace ovrlld::unguarded {

uint32_t GetLightStatus(uint8_t* status) {
    Traced("GetLightStatus", [status] {
        Need(status);
        IoClaim claim(pIo);
        if (!pIo->Read(status, 1, 0xA0, 0)) throw false;
    });
    return 1;
}

uint32_t LampOn() { return SendLamp("LampOn", 1); }
uint32_t LampOff() { return SendLamp("LampOff", 0); }
uint32_t LampDim() { return SendLamp("LampDim", 5); }

uint32_t FlatbedTransLightSwitch() {
    return Traced("FlatbedTransLightSwitch", [] {});
}

uint32_t SetPowerSaveTime(uint16_t time) {
    return Traced("SetPowerSaveTime", [time] {
        uint8_t data[2];
        PutBE16(data, time);
        ClaimedSend(data, sizeof data, 0xA2, 0);
    });
}

uint32_t SetPowerSavingTime(uint16_t time) {
    return Traced("SetPowerSavingTime", [time] {
        if (!SetPowerSaveTime(time)) throw StatusPairFilled{};
    });
}

uint32_t SendDateTime() {
    return Traced("SendDateTime", [] {
        if (!Feature(59)) {
            DbgPrintf(1, "Current scanner can not receieve SendDateTime. Skip this command.");
            return;
        }
        IoClaim claim(pIo);
        if (!Internal_SendDateTime()) throw false;
    });
}

uint32_t ScanToTestCommand(uint8_t* information) {
    return Traced("ScanToTestCommand", [information] {
        if (!Feature(60)) {
            DbgPrintf(1, "Current scanner can not receieve ScanToTest. Skip this command.");
            return;
        }
        Need(information);
        ClaimedRead(information, 36, 0xA8, 0);
        DeviceToHostDWORDPtr(information);
    });
}

uint32_t ReadScanToTestData(uint32_t length, uint8_t* data) {
    return Traced("ReadScanToTestData", [length, data] {
        if (!Feature(60)) {
            DbgPrintf(1, "Current scanner can not receieve ScanToTest. Skip this command.");
            return;
        }
        Need(data);
        ClaimedRead(data, length, 0xA9, 0);
    });
}

uint32_t SendPowerOffTime(uint16_t time) {
    return Traced("SendPowerOffTime", [time] {
        uint8_t data[2];
        PutBE16(data, time);
        if (bEndorserStatus == 1 && (EndorserInquiryData[42] & 0x20)) {
            static const uint8_t kBlock[kCommandBlockSize] = {0x2A, 0, 0xA9, 0, 0, 0, 0, 0, 0x02, 0};
            IoClaim claim(pIo);
            if (!pIo->EndoserDoIo(kBlock, data, 0, sizeof data)) throw false;
            return;
        }
        ClaimedSend(data, sizeof data, 0xA9, 0);
    });
}

uint32_t ReadLearningStatus(uint32_t length, uint8_t* data) {
    return Traced("ReadLearningStatus", [length, data] {
        Need(data);
        ClaimedRead(data, length, 0xAA, 0);
    });
}

uint32_t SendLearningStatus(uint32_t length, uint8_t* data) {
    return Traced("SendLearningStatus", [length, data] {
        Need(data);
        ClaimedSend(data, length, 0xAA, 0);
    });
}

uint32_t IsCalibrationDataFileExist(uint8_t* exists) {
    return Traced("IsCalibrationDataFileExist", [exists] {
        Need(exists);
        uint8_t record[64] = {};
        {
            IoClaim claim(pIo);
            if (!pIo->Read(record, sizeof record, 0xAD, 0)) throw false;
        }
        *exists = record[25];
    });
}

uint32_t ResetCalibrationData(uint16_t* result) {
    DbgPrintf(1, "=> ResetCalibrationData");
    gblCalibration_AlreadySendCmdToFW = false;
    gblCalibration_Success = false;
    if (result) *result = 1;
    DbgPrintf(1, "<= ResetCalibrationData ret=%d", 1);
    return 1;
}

uint32_t DoCalibrationData() {
    DbgPrintf(1, "=> DoCalibrationData");
    const uint32_t ret = gblCalibration_Success ? 1 : 0;
    if (!ret) SetStatusPair(254, 3011);
    DbgPrintf(1, "<= DoCalibrationData ret=%d", ret);
    return ret;
}

uint32_t InitialButton(BUTTONINFO* info) {
    return Traced("InitialButton", [info] {
        Need(info);
        std::memset(info, 0, sizeof *info);
        Ovr_InquiryData inquiry = {};
        {
            IoClaim claim(pIo);
            if (!ReadInquiryData(*pIo, inquiry, kInquiryDataSize, 0)) throw false;
        }
        if (InquiryByte(inquiry, 50) & 0x40) {
            info->Ability1 = 3;
            info->ReservedA = InquiryByte(inquiry, 92);
        }
    });
}

uint32_t ReadPushButton(READBUTTONINDEX* state) {
    return Traced("ReadPushButton", [state] {
        Need(state);
        std::memset(state, 0, sizeof *state);
        if (blAPJobWorking) return;
        uint8_t report[7] = {};
        {
            IoClaim claim(pIo);
            if (!pIo->GetButtonStatus(report)) throw false;
        }
        std::memcpy(state, report, sizeof report);
    });
}

uint32_t SendRawDataControl(uint8_t* control) {
    DbgPrintf(1, "=> SendRawDataControl");
    if (control) std::memcpy(SavedRawDataControl, control, sizeof SavedRawDataControl);
    blUsePRNU = Feature(37);
    DbgPrintf(1, "<= SendRawDataControl");
    return 1;
}

uint32_t SendControlRawData(uint8_t* control, uint8_t* format) {
    return Traced("SendControlRawData", [control, format] {
        Need(control);
        Need(format);
        ExchangeControlRawData(control, format);
    });
}

uint32_t ShadingCalibration(long argument) {
    return Traced("ShadingCalibration", [argument] {
        uint8_t block[16] = {};
        std::memcpy(block, SavedRawDataControl, 8);
        block[8] = SavedRawDataControl[16];
        block[9] = uint8_t(argument);
        block[10] = 1;
        block[11] = 1;
        const uint8_t mode = SavedRawDataControl[17];
        if (mode == 0 || mode == 1 || mode == 5) block[11] = mode;
        if (blUsePRNU) {
            if (!SendControlRawData(block, PrnuRawDataFormat)) throw StatusPairFilled{};
            return;
        }
        DeviceToHostWORDPtr(block);
        int32_t offset;
        std::memcpy(&offset, SavedRawDataControl + 8, sizeof offset);
        /* 24-bit sign and magnitude; the magnitude keeps 23 bits. */
        const uint32_t magnitude = (offset < 0 ? 0u - uint32_t(offset) : uint32_t(offset)) & 0x7FFFFF;
        const uint32_t value = magnitude | (offset < 0 ? 0x800000u : 0u);
        uint8_t shading[8] = {};
        shading[2] = uint8_t(value >> 16);
        shading[3] = uint8_t(value >> 8);
        shading[4] = uint8_t(value);
        IoClaim claim(pIo);
        if (!pIo->Send(block, sizeof block, 0x93, 0)) throw false;
        if (!pIo->Send(shading, sizeof shading, 0x88, 0)) throw false;
    });
}

uint32_t ReadRawData(uint8_t* buffer, uint32_t size) {
    return Traced("ReadRawData", [buffer, size] {
        Need(buffer);
        ReadRawDataConverted(buffer, size);
    });
}

uint32_t ReadFlashRAMInfo(uint8_t* information) {
    return Traced("ReadFlashRAMInfo", [information] {
        Need(information);
        if (blUsePRNU) {
            const uint32_t w = uint32_t(PrnuRawDataFormat[0]) | uint32_t(PrnuRawDataFormat[1]) << 8;
            const uint8_t m = SavedRawDataControl[16];
            information[0] = 1;
            information[1] |= 0x04;
            Put32(information + 6, 0x00AABBCC);
            Put32(information + 10, m <= 1 ? w / 8 : m == 3 || m == 4 ? 3 * w : w);
            return;
        }
        uint8_t format[32] = {};
        {
            IoClaim claim(pIo);
            if (!pIo->Read(information, 40, 0x6A, kDefaultQualifier, 0)) throw false;
            if (!pIo->Read(format, sizeof format, 0x70, kDefaultQualifier, 0)) throw false;
        }
        const uint32_t flash = DeviceToHostDWORDPtr(information + 6);
        const uint16_t pixels = DeviceToHostWORDPtr(format);
        const uint8_t bytesPerChannel = format[2];
        Put32(information + 10, uint32_t(pixels) * bytesPerChannel * 3);
        information[0] = bytesPerChannel;
        information[1] |= 0x04;
        DbgPrintf(1, "flash size[1]=%d [2]=%d", int(flash), int(flash));
        DbgPrintf(1, "califormat pixelPerline=%d byteperchannel=%d", pixels, bytesPerChannel);
    });
}

uint32_t ReadFlashRAMData(uint8_t* buffer, uint32_t size) {
    return Traced("ReadFlashRAMData", [buffer, size] {
        Need(buffer);
        std::memset(buffer, 0, size);
        if (blUsePRNU) {
            if (!ReadRawData(buffer, size)) throw StatusPairFilled{};
            return;
        }
        const uint8_t ccdType = uint8_t(pScanner ? pScanner->GetFlashRAMCCDType() : 0);
        IoClaim claim(pIo);
        if (!pIo->PrepareReadImage()) throw false;
        for (uint32_t done = 0; done < size;) {
            const uint32_t piece = std::min(size - done, kFlashPiece);
            DbgPrintf(1, "read 0x6b type %d size=%d", ccdType, int(piece));
            if (!pIo->Read(buffer + done, piece, 0x6B, kDefaultQualifier, ccdType)) throw false;
            done += piece;
        }
        if (!pIo->FinishReadImage()) throw false;
    });
}

uint32_t WriteFlashRAMData(uint8_t* data, uint32_t size, uint32_t qualifier) {
    return Traced("WriteFlashRAMData", [data, size, qualifier] {
        Need(data);
        IoClaim claim(pIo);
        for (uint32_t done = 0; done < size;) {
            const uint32_t piece = std::min(size - done, kFlashPiece);
            if (!pIo->Send(data + done, piece, 0x86, uint8_t(qualifier))) throw false;
            done += piece;
        }
    });
}

uint32_t EraseIRBaseValue() {
    return Traced("EraseIRBaseValue", [] {
        static const uint8_t kZero[8] = {};
        ClaimedSend(kZero, sizeof kZero, 0xA3, 0);
    });
}

uint32_t ReadUltraSonicRawData(uint8_t* buffer, uint32_t size) {
    return Traced("ReadUltraSonicRawData", [buffer, size] {
        Need(buffer);
        std::memset(buffer, 0, size);
        ClaimedRead(buffer, size, 0x9C, kDefaultQualifier);
    });
}

uint32_t SetLEDNumber(uint8_t number) {
    return Traced("SetLEDNumber", [number] {
        const uint8_t data[8] = {number};
        ClaimedSend(data, sizeof data, 0xA4, 0);
    });
}

uint32_t ReadLEDNumber(uint8_t* number) {
    return Traced("ReadLEDNumber", [number] {
        Need(number);
        uint8_t data[16] = {};
        ClaimedRead(data, sizeof data, 0xA1, kDefaultQualifier);
        *number = data[6];
    });
}

uint32_t InitializeScanProfileList() {
    return Traced("InitializeScanProfileList", [] {
        static const uint8_t kZero[8] = {};
        ClaimedSend(kZero, sizeof kZero, 0xA6, 2);
    });
}

uint32_t ReadScanProfileListInfo(uint32_t* information) {
    return Traced("ReadScanProfileListInfo", [information] {
        Need(information);
        uint8_t data[12] = {};
        ClaimedRead(data, sizeof data, 0xA6, 0);
        for (int i = 0; i < 3; ++i) information[i] = DeviceToHostDWORDPtr(data + 4 * i);
    });
}

uint32_t ReadScanProfileList(uint8_t* buffer, uint32_t size) {
    return Traced("ReadScanProfileList", [buffer, size] {
        Need(buffer);
        ClaimedRead(buffer, size, 0xA6, 1);
    });
}

uint32_t WriteScanProfileList(uint8_t* buffer, uint32_t size) {
    return Traced("WriteScanProfileList", [buffer, size] {
        Need(buffer);
        ClaimedSend(buffer, size, 0xA6, 1);
    });
}

uint32_t WriteNetworkValue(uint16_t type, uint32_t length, uint8_t* data) {
    return Traced("WriteNetworkValue", [type, length, data] {
        DbgPrintf(1, "  Type %x, Legnth %d", type, int(length));
        Need(data);
        SwapNetworkValue(type, length, data);
        ClaimedSend(data, length, 0xA7, type);
    });
}

uint32_t ReadNetworkValue(uint16_t type, uint32_t length, uint8_t* data) {
    return Traced("ReadNetworkValue", [type, length, data] {
        DbgPrintf(1, "  Type %x, Legnth %d", type, int(length));
        Need(data);
        ClaimedRead(data, length, 0xA7, type);
        SwapNetworkValue(type, length, data);
    });
}

}  // namespace ovrlld::unguarded

namespace {

/* An export the device family does not support: its two lines and a fixed result. */
uint32_t Unsupported(const char* name, uint32_t ret) {
    DbgPrintf(1, "=> %s", name);
    DbgPrintf(1, "<= %s ret=%d", name, ret);
    return ret;
}

}  // namespace

namespace ovrlld::unguarded {

uint32_t CheckPushButton() { return Unsupported("CheckPushButton", 1); }
uint32_t ResetPushButton() { return Unsupported("ResetPushButton", 1); }
uint32_t GetRawDataInfo() { return Unsupported("GetRawDataInfo", 0); }
uint32_t ReadCaliFormat() { return Unsupported("ReadCaliFormat", 0); }
uint32_t ReadPRNURaw() { return Unsupported("ReadPRNURaw", 0); }
uint32_t DetectFirmwareStatus() { return Unsupported("DetectFirmwareStatus", 0); }
uint32_t DownLoadFirmware() { return Unsupported("DownLoadFirmware", 0); }
uint32_t ReadAsicRegister() { return Unsupported("ReadAsicRegister", 0); }
uint32_t SendAsicRegister() { return Unsupported("SendAsicRegister", 1); }
uint32_t WriteAsicRegister() { return Unsupported("WriteAsicRegister", 0); }
uint32_t DetectOtherAccessories(uint8_t* buffer, uint16_t size) {
    if (buffer) std::memset(buffer, 0, size);
    return Unsupported("DetectOtherAccessories", 1);
}
uint32_t DoPaperFeed() { return Unsupported("DoPaperFeed", 0); }
uint32_t LeadingSideEdge() { return Unsupported("LeadingSideEdge", 0); }
uint32_t SetConvolution() { return Unsupported("SetConvolution", 0); }
uint32_t SetLCD_String() { return Unsupported("SetLCD_String", 0); }
uint32_t GetLCD_String(uint8_t* first, uint8_t* second) {
    if (first) *first = 0;
    if (second) *second = 0;
    return Unsupported("GetLCD_String", 1);
}
uint32_t SaveFirmDebug() { return Unsupported("SaveFirmDebug", 0); }
uint32_t SendOpticalUnitControl() { return Unsupported("SendOpticalUnitControl", 0); }

}  // namespace ovrlld::unguarded

/* The exports, each under GuardExport so that no C++ exception leaves the driver. */
extern "C" {

uint32_t GetLightStatus(uint8_t* status) {
    return ovrlld::GuardExport<uint32_t>(0, 0, [&] { return ovrlld::unguarded::GetLightStatus(status); });
}

uint32_t LampOn() {
    return ovrlld::GuardExport<uint32_t>(0, 0, [&] { return ovrlld::unguarded::LampOn(); });
}

uint32_t LampOff() {
    return ovrlld::GuardExport<uint32_t>(0, 0, [&] { return ovrlld::unguarded::LampOff(); });
}

uint32_t LampDim() {
    return ovrlld::GuardExport<uint32_t>(0, 0, [&] { return ovrlld::unguarded::LampDim(); });
}

uint32_t FlatbedTransLightSwitch() {
    return ovrlld::GuardExport<uint32_t>(0, 0, [&] { return ovrlld::unguarded::FlatbedTransLightSwitch(); });
}

uint32_t SetPowerSaveTime(uint16_t time) {
    return ovrlld::GuardExport<uint32_t>(0, 0, [&] { return ovrlld::unguarded::SetPowerSaveTime(time); });
}

uint32_t SetPowerSavingTime(uint16_t time) {
    return ovrlld::GuardExport<uint32_t>(0, 0, [&] { return ovrlld::unguarded::SetPowerSavingTime(time); });
}

uint32_t SendDateTime() {
    return ovrlld::GuardExport<uint32_t>(0, 0, [&] { return ovrlld::unguarded::SendDateTime(); });
}

uint32_t ScanToTestCommand(uint8_t* information) {
    return ovrlld::GuardExport<uint32_t>(0, 0, [&] { return ovrlld::unguarded::ScanToTestCommand(information); });
}

uint32_t ReadScanToTestData(uint32_t length, uint8_t* data) {
    return ovrlld::GuardExport<uint32_t>(0, 0, [&] { return ovrlld::unguarded::ReadScanToTestData(length, data); });
}

uint32_t SendPowerOffTime(uint16_t time) {
    return ovrlld::GuardExport<uint32_t>(0, 0, [&] { return ovrlld::unguarded::SendPowerOffTime(time); });
}

uint32_t ReadLearningStatus(uint32_t length, uint8_t* data) {
    return ovrlld::GuardExport<uint32_t>(0, 0, [&] { return ovrlld::unguarded::ReadLearningStatus(length, data); });
}

uint32_t SendLearningStatus(uint32_t length, uint8_t* data) {
    return ovrlld::GuardExport<uint32_t>(0, 0, [&] { return ovrlld::unguarded::SendLearningStatus(length, data); });
}

uint32_t IsCalibrationDataFileExist(uint8_t* exists) {
    return ovrlld::GuardExport<uint32_t>(0, 0, [&] { return ovrlld::unguarded::IsCalibrationDataFileExist(exists); });
}

uint32_t ResetCalibrationData(uint16_t* result) {
    return ovrlld::GuardExport<uint32_t>(0, 0, [&] { return ovrlld::unguarded::ResetCalibrationData(result); });
}

uint32_t DoCalibrationData() {
    return ovrlld::GuardExport<uint32_t>(0, 0, [&] { return ovrlld::unguarded::DoCalibrationData(); });
}

uint32_t InitialButton(BUTTONINFO* info) {
    return ovrlld::GuardExport<uint32_t>(0, 0, [&] { return ovrlld::unguarded::InitialButton(info); });
}

uint32_t ReadPushButton(READBUTTONINDEX* state) {
    return ovrlld::GuardExport<uint32_t>(0, 0, [&] { return ovrlld::unguarded::ReadPushButton(state); });
}

uint32_t SendRawDataControl(uint8_t* control) {
    return ovrlld::GuardExport<uint32_t>(0, 0, [&] { return ovrlld::unguarded::SendRawDataControl(control); });
}

uint32_t SendControlRawData(uint8_t* control, uint8_t* format) {
    return ovrlld::GuardExport<uint32_t>(0, 0, [&] { return ovrlld::unguarded::SendControlRawData(control, format); });
}

uint32_t ShadingCalibration(long argument) {
    return ovrlld::GuardExport<uint32_t>(0, 0, [&] { return ovrlld::unguarded::ShadingCalibration(argument); });
}

uint32_t ReadRawData(uint8_t* buffer, uint32_t size) {
    return ovrlld::GuardExport<uint32_t>(0, 0, [&] { return ovrlld::unguarded::ReadRawData(buffer, size); });
}

uint32_t ReadFlashRAMInfo(uint8_t* information) {
    return ovrlld::GuardExport<uint32_t>(0, 0, [&] { return ovrlld::unguarded::ReadFlashRAMInfo(information); });
}

uint32_t ReadFlashRAMData(uint8_t* buffer, uint32_t size) {
    return ovrlld::GuardExport<uint32_t>(0, 0, [&] { return ovrlld::unguarded::ReadFlashRAMData(buffer, size); });
}

uint32_t WriteFlashRAMData(uint8_t* data, uint32_t size, uint32_t qualifier) {
    return ovrlld::GuardExport<uint32_t>(0, 0,
                                         [&] { return ovrlld::unguarded::WriteFlashRAMData(data, size, qualifier); });
}

uint32_t EraseIRBaseValue() {
    return ovrlld::GuardExport<uint32_t>(0, 0, [&] { return ovrlld::unguarded::EraseIRBaseValue(); });
}

uint32_t ReadUltraSonicRawData(uint8_t* buffer, uint32_t size) {
    return ovrlld::GuardExport<uint32_t>(0, 0, [&] { return ovrlld::unguarded::ReadUltraSonicRawData(buffer, size); });
}

uint32_t SetLEDNumber(uint8_t number) {
    return ovrlld::GuardExport<uint32_t>(0, 0, [&] { return ovrlld::unguarded::SetLEDNumber(number); });
}

uint32_t ReadLEDNumber(uint8_t* number) {
    return ovrlld::GuardExport<uint32_t>(0, 0, [&] { return ovrlld::unguarded::ReadLEDNumber(number); });
}

uint32_t InitializeScanProfileList() {
    return ovrlld::GuardExport<uint32_t>(0, 0, [&] { return ovrlld::unguarded::InitializeScanProfileList(); });
}

uint32_t ReadScanProfileListInfo(uint32_t* information) {
    return ovrlld::GuardExport<uint32_t>(0, 0, [&] { return ovrlld::unguarded::ReadScanProfileListInfo(information); });
}

uint32_t ReadScanProfileList(uint8_t* buffer, uint32_t size) {
    return ovrlld::GuardExport<uint32_t>(0, 0, [&] { return ovrlld::unguarded::ReadScanProfileList(buffer, size); });
}

uint32_t WriteScanProfileList(uint8_t* buffer, uint32_t size) {
    return ovrlld::GuardExport<uint32_t>(0, 0, [&] { return ovrlld::unguarded::WriteScanProfileList(buffer, size); });
}

uint32_t WriteNetworkValue(uint16_t type, uint32_t length, uint8_t* data) {
    return ovrlld::GuardExport<uint32_t>(0, 0,
                                         [&] { return ovrlld::unguarded::WriteNetworkValue(type, length, data); });
}

uint32_t ReadNetworkValue(uint16_t type, uint32_t length, uint8_t* data) {
    return ovrlld::GuardExport<uint32_t>(0, 0, [&] { return ovrlld::unguarded::ReadNetworkValue(type, length, data); });
}

uint32_t CheckPushButton() {
    return ovrlld::GuardExport<uint32_t>(0, 0, [&] { return ovrlld::unguarded::CheckPushButton(); });
}

uint32_t ResetPushButton() {
    return ovrlld::GuardExport<uint32_t>(0, 0, [&] { return ovrlld::unguarded::ResetPushButton(); });
}

uint32_t GetRawDataInfo() {
    return ovrlld::GuardExport<uint32_t>(0, 0, [&] { return ovrlld::unguarded::GetRawDataInfo(); });
}

uint32_t ReadCaliFormat() {
    return ovrlld::GuardExport<uint32_t>(0, 0, [&] { return ovrlld::unguarded::ReadCaliFormat(); });
}

uint32_t ReadPRNURaw() {
    return ovrlld::GuardExport<uint32_t>(0, 0, [&] { return ovrlld::unguarded::ReadPRNURaw(); });
}

uint32_t DetectFirmwareStatus() {
    return ovrlld::GuardExport<uint32_t>(0, 0, [&] { return ovrlld::unguarded::DetectFirmwareStatus(); });
}

uint32_t DownLoadFirmware() {
    return ovrlld::GuardExport<uint32_t>(0, 0, [&] { return ovrlld::unguarded::DownLoadFirmware(); });
}

uint32_t ReadAsicRegister() {
    return ovrlld::GuardExport<uint32_t>(0, 0, [&] { return ovrlld::unguarded::ReadAsicRegister(); });
}

uint32_t SendAsicRegister() {
    return ovrlld::GuardExport<uint32_t>(0, 0, [&] { return ovrlld::unguarded::SendAsicRegister(); });
}

uint32_t WriteAsicRegister() {
    return ovrlld::GuardExport<uint32_t>(0, 0, [&] { return ovrlld::unguarded::WriteAsicRegister(); });
}

uint32_t DetectOtherAccessories(uint8_t* buffer, uint16_t size) {
    return ovrlld::GuardExport<uint32_t>(0, 0, [&] { return ovrlld::unguarded::DetectOtherAccessories(buffer, size); });
}

uint32_t DoPaperFeed() {
    return ovrlld::GuardExport<uint32_t>(0, 0, [&] { return ovrlld::unguarded::DoPaperFeed(); });
}

uint32_t LeadingSideEdge() {
    return ovrlld::GuardExport<uint32_t>(0, 0, [&] { return ovrlld::unguarded::LeadingSideEdge(); });
}

uint32_t SetConvolution() {
    return ovrlld::GuardExport<uint32_t>(0, 0, [&] { return ovrlld::unguarded::SetConvolution(); });
}

uint32_t SetLCD_String() {
    return ovrlld::GuardExport<uint32_t>(0, 0, [&] { return ovrlld::unguarded::SetLCD_String(); });
}

uint32_t GetLCD_String(uint8_t* first, uint8_t* second) {
    return ovrlld::GuardExport<uint32_t>(0, 0, [&] { return ovrlld::unguarded::GetLCD_String(first, second); });
}

uint32_t SaveFirmDebug() {
    return ovrlld::GuardExport<uint32_t>(0, 0, [&] { return ovrlld::unguarded::SaveFirmDebug(); });
}

uint32_t SendOpticalUnitControl() {
    return ovrlld::GuardExport<uint32_t>(0, 0, [&] { return ovrlld::unguarded::SendOpticalUnitControl(); });
}

}  // extern "C"
