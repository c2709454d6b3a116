#include "IoObject.h"

#include <atomic>
#include <cstring>

#include "ByteOrder.h"
#include "CScannerManager.h"
#include "OvrDrvStatus.h"
#include "dbg.h"

namespace ovrdrv {

using ovrshared::DbgDump;
using ovrshared::DbgPrintf;

uint8_t IoObject::bInquiryCommand[kCommandBlockSize] = {kOpInquiry, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x60, 0};

namespace {
std::atomic<uint32_t> gDevicesInUse{0};
}  // namespace

void IoObject::NoteDeviceInUse() { ++gDevicesInUse; }

uint32_t IoObject::DevicesInUseNoted() { return gDevicesInUse; }

IoObject::IoObject() : info_() {
    std::strcpy(szInterfaceName, "Unknown");
    std::strcpy(szInterfaceName2, "Unknown");
    wCtrlID_ = CScannerManager::GetCtrlID();
}

IoObject::~IoObject() {
    DbgPrintf(1, "=>IoObject::~IoObject()");
    /* A transport's own close runs in its destructor, before this one. */
    IoObject::IoLockEnd();
    IoObject::TerminateDevice();
    DbgPrintf(1, "<=IoObject::~IoObject()");
}

bool IoObject::InitializeDevice(const OvraDrvDeviceInformation* info) {
    DbgPrintf(1, "=>IoObject::InitializeDevice()");
    if (info) info_ = *info;
    DbgPrintf(1, "<=IoObject::InitializeDevice() ret=%d", 1);
    return true;
}

bool IoObject::TerminateDevice() {
    DbgPrintf(1, "=>IoObject::TerminateDevice()");
    IoLockEnd();
    DbgPrintf(1, "<=IoObject::TerminateDevice()");
    return true;
}

bool IoObject::CheckDevice() {
    DbgPrintf(1, "=>IoObject::CheckDevice()");
    DbgPrintf(1, "<=IoObject::CheckDevice()");
    return true;
}

bool IoObject::PrepareReadImage() {
    DbgPrintf(1, "=>IoObject::PrepareReadImage()");
    DbgPrintf(1, "<=IoObject::PrepareReadImage()");
    return true;
}

bool IoObject::FinishReadImage() {
    DbgPrintf(1, "=>IoObject::FinishReadImage()");
    DbgPrintf(1, "<=IoObject::FinishReadImage()");
    return true;
}

bool IoObject::IoLockStart() {
    dwStatus = 0;
    if (CheckDevice()) return true;
    IoLockEnd();
    TerminateDevice();
    const OvraDrvDeviceInformation info = info_;
    if (!InitializeDevice(&info)) {
        IoLockEnd();
        return false;
    }
    return CheckDevice();
}

bool IoObject::IoLockEnd() {
    DbgPrintf(1, "=>IoObject::IoLockEnd()");
    DbgPrintf(1, "<=IoObject::IoLockEnd()");
    return true;
}

bool IoObject::DoIoPass(OvrUSBIOTYPE, uint8_t*, uint32_t, uint32_t) {
    DbgPrintf(1, "IoObject::DoIoPass: pass-through transfers are not supported by this transport");
    dwStatus = int32_t(kUnknownError);
    return false;
}

void IoObject::FilterBeforeIo(uint8_t*, uint8_t*, uint32_t, uint32_t) {}

void IoObject::FilterAfterIo(uint8_t*, uint8_t*, uint32_t, uint32_t, bool* handled) {
    if (bBeforeFirstImageRead_ && bContinueAfterMultifeed_ && handled && !*handled && dwStatus == kMultipleFeed) {
        DbgPrintf(1, " IoObject::FilterAfterIo() ==> Multifeed before 1st read image, store multifeed event and "
                     "reset error");
        bStoredMultifeed_ = 1;
        dwStatus = 0;
        *handled = true;
    }
}

bool IoObject::GetCtrlID(uint16_t* out) const {
    if (out) *out = wCtrlID_;
    return true;
}

void IoObject::SetIOTimeout(uint32_t timeout) {
    DbgPrintf(1, "=>IoObject::SetIOTimeout()");
    dwIOTimeout_ = timeout;
    DbgPrintf(1, "  IO Timeout--> %d", int(timeout));
    DbgPrintf(1, "<=IoObject::SetIOTimeout()");
}

uint8_t* IoObject::NewBlock(uint8_t* block, uint8_t opcode) const {
    std::memset(block, 0, kCommandBlockSize);
    block[0] = opcode;
    PutBe16(block + 1, wCtrlID_);
    return block;
}

bool IoObject::Exchange(const char* name, uint8_t* block, uint8_t* data, uint32_t readLength,
                        uint32_t writeLength) {
    DbgPrintf(1, "=>%s::DoIo cmd=0x%02X  %02X  %02X  %02X  %02X  %02X  %02X  %02X  %02X  %02X  %02X  %02X", name,
              block[0], block[1], block[2], block[3], block[4], block[5], block[6], block[7], block[8], block[9],
              block[10], block[11]);
    bool ok = false;
    do {
        if (!ReadyForIo()) break;
        DbgPrintf(1, "IO Send command 12 bytes");
        if (!SendCommandBlock(block)) {
            DbgPrintf(1, "DoIo: Write command error");
            break;
        }
        if (readLength > 0) {
            DbgPrintf(1, "IO total need to receive data %d bytes", int(readLength));
            if (!ReadData(data, readLength)) {
                DbgPrintf(1, "DoIo : Read data error");
                break;
            }
            const uint16_t code = Be16(block + 3);
            if (code != 0 && code != 0x009A && code != 0x009B &&
                (readLength < 2 || Be16(data) != wCtrlID_)) {
                DbgPrintf(1, "Control ID not match.");
                break;
            }
        } else if (writeLength > 0) {
            DbgPrintf(1, "IO send data %d bytes", int(writeLength));
            if (!WriteData(data, writeLength)) {
                DbgPrintf(1, " DoIO: Write data error");
                break;
            }
        }
        uint8_t status[3] = {};
        DbgPrintf(1, "IO receieve status 3 bytes");
        if (!ReadData(status, sizeof status)) {
            DbgPrintf(1, "DoIO: Read status from error");
            break;
        }
        if (Be16(status) != wCtrlID_) {
            DbgPrintf(1, "Control ID not match.");
            break;
        }
        if (status[2] == 0 || (status[2] == 2 && block[0] == kOpRequestSense)) {
            ok = true;
        } else if (status[2] == 2) {
            const bool sensed = RequestSense(0);
            DbgPrintf(1, "<=%s::DoIo ret=%d", name, sensed ? 1 : 0);
            return sensed;
        } else {
            DbgPrintf(1, "Status return %d, undefined value", int(status[2]));
        }
    } while (false);
    if (!ok) dwStatus = int32_t(kSystemError);
    DbgPrintf(1, "<=%s::DoIo ret=%d", name, ok ? 1 : 0);
    return ok;
}

bool IoObject::RequestSense(uint8_t flag) {
    uint8_t block[kCommandBlockSize];
    NewBlock(block, kOpRequestSense);
    block[10] = kSenseSize;
    block[11] = flag;
    std::memset(bSense, 0, sizeof bSense);
    if (!DoIo(block, bSense, kSenseSize, 0)) return false;
    return ProcessSense();
}

bool IoObject::MediaCheck(uint8_t* buffer, uint32_t length, uint8_t mode) {
    uint8_t block[kCommandBlockSize];
    NewBlock(block, kOpMediaCheck);
    block[9] = mode;
    block[10] = uint8_t(length);
    if (mode == 2) return DoIo(block, buffer, 0, length);
    return DoIo(block, buffer, length, 0);
}

bool IoObject::ReserveUnit(uint8_t link) {
    uint8_t block[kCommandBlockSize];
    NewBlock(block, kOpReserveUnit);
    block[11] = link;
    return DoIo(block, nullptr, 0, 0);
}

bool IoObject::ReleaseUnit(uint8_t link) {
    uint8_t block[kCommandBlockSize];
    NewBlock(block, kOpReleaseUnit);
    block[11] = link;
    bUnitFlag_ = 0;
    const bool ok = DoIo(block, nullptr, 0, 0);
    bBeforeFirstImageRead_ = 1;
    return ok;
}

bool IoObject::SetWindow(const uint8_t* window, uint32_t length) {
    bContinueAfterMultifeed_ = length >= 63 && !(window[62] & 0x08) ? 1 : 0;
    uint8_t block[kCommandBlockSize];
    NewBlock(block, kOpSetWindow);
    PutBe24(block + 8, length);
    const bool ok = DoIo(block, const_cast<uint8_t*>(window), 0, length);
    bBeforeFirstImageRead_ = 1;
    return ok;
}

bool IoObject::Read(uint8_t* buffer, uint32_t length, uint16_t dataType) {
    uint8_t block[kCommandBlockSize];
    NewBlock(block, kOpRead);
    PutBe16(block + 3, dataType);
    PutBe32(block + 7, length);
    block[11] = readLink_;
    if (dataType == 0) bBeforeFirstImageRead_ = 0;
    bool ok = DoIo(block, buffer, length, 0);
    if (ok && dataType == 0 && bContinueAfterMultifeed_ && bStoredMultifeed_) {
        bStoredMultifeed_ = 0;
        dwStatus = int32_t(kMultipleFeed);
        ok = false;
    }
    return ok;
}

bool IoObject::ReadWithControlLink(uint8_t* buffer, uint32_t length, uint16_t dataType, uint8_t link) {
    readLink_ = link;
    const bool ok = Read(buffer, length, dataType);
    readLink_ = 0;
    return ok;
}

bool IoObject::Send(const uint8_t* buffer, uint32_t length, uint16_t dataType) {
    uint8_t block[kCommandBlockSize];
    NewBlock(block, kOpSend);
    PutBe16(block + 3, dataType);
    PutBe32(block + 7, length);
    return DoIo(block, const_cast<uint8_t*>(buffer), 0, length);
}

}  // namespace ovrdrv
