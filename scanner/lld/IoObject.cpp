/* The transport base: command templates, the command layer over DoIo, the
 * image read with its page events, and the I/O bracket. */
#include "IoObject.h"

#include <atomic>
#include <cstring>

#include "dbg.h"

namespace ovrlld {

using namespace ovrshared;

namespace {

constexpr uint32_t kLogLevel = 1;
// The largest value Put24 can store. Read, Send and SetWindow refuse longer transfers first, since
// Put24 would drop the bits above 24 and announce a shorter length than the one handed to DoIo.
constexpr uint32_t kMaxBlockLength = 0xFFFFFF;  // bytes 6-8 of a block

constexpr uint32_t kLongReadAbort = 2010;
constexpr uint32_t kLongEndOfPage = 2022;
constexpr uint32_t kLongEopMultiFeed = 2027;
constexpr uint32_t kLongMultiFeed = 3101;
constexpr uint32_t kLongStartOfPage = 64001;
constexpr uint32_t kLongMultiSopEop = 64002;
constexpr uint32_t kLongMultiEop = 64003;

// One count for the whole process, shared by all transport objects and atomic so that threads can
// note devices at once. Nothing here resets it, so a caller that wants the result of one search
// must compare the values before and after it.
std::atomic<uint32_t> gDevicesInUse{0};

void InitBlock(uint8_t* block, uint8_t opcode) {
    std::memset(block, 0, kCommandBlockSize);
    block[0] = opcode;
}

// Writes the low 16 bits, high byte first: 0x0A0D becomes 0A 0D, as in bytes 4-5 of
// bReadNVMCommand. Higher bits are dropped.
void Put16(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v >> 8);
    p[1] = uint8_t(v);
}

// Writes the low 24 bits, high byte first: 128 becomes 00 00 80, as in bytes 6-8 of
// bReadNVMCommand.
void Put24(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v >> 16);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v);
}

}  // namespace

void IoObject::NoteDeviceInUse() { ++gDevicesInUse; }

uint32_t IoObject::DevicesInUseNoted() { return gDevicesInUse; }

const uint8_t IoObject::bInquiryCommand[kCommandBlockSize] = {0x12, 0, 0, 0, 0x60, 0, 0, 0, 0, 0};
const uint8_t IoObject::bReadNVMCommand[kCommandBlockSize] = {0x28, 0, 0x69, 0, 0x0A, 0x0D, 0, 0, 0x80, 0};

// Each template starts as zeros plus its opcode, so a command method writes just the bytes that
// vary. The templates belong to the object and are rewritten for each command, so two threads must
// not issue commands through one object at the same time.
IoObject::IoObject()
    : dwInputTimeout(0),
      dwOutputTimeout(0),
      DeviceInfo(),
      blMultiFeedDetection(false),
      blMultiFeedEvent(false),
      blFirstImageReadPending(false),
      bSenseData(),
      dwEOPSize(0),
      dwEOPValue(),
      blEmptyPageEnd(false),
      blExtendedSense(false),
      blScanStarted(false),
      szPortType("Unknown"),
      szPortAddress("Unknown"),
      blEndorserReadAbort(false),
      blReopening(false) {
    InitBlock(bTestUnitBlock, 0x00);
    InitBlock(bRequestSenseBlock, 0x03);
    InitBlock(bMediaCheckBlock, 0x08);
    InitBlock(bInquiryBlock, 0x12);
    InitBlock(bReserveUnitBlock, 0x16);
    InitBlock(bReleaseUnitBlock, 0x17);
    InitBlock(bScanBlock, 0x1B);
    InitBlock(bSetWindowBlock, 0x24);
    InitBlock(bReadBlock, 0x28);
    InitBlock(bSendBlock, 0x2A);
    InitBlock(bObjectPositionBlock, 0x31);
}

// During destruction a virtual call no longer reaches a derived class, and the qualified names
// make that plain. A transport must therefore release its own handles in its own destructor.
IoObject::~IoObject() {
    IoObject::IoLockEnd();
    IoObject::TerminateDevice();
}

bool IoObject::InitializeDevice(const OvraDrvDeviceInformation* info) {
    DbgPrintf(kLogLevel, "=>IoObject::InitializeDevice()");
    // The caller may pass this object's own record to open the same device again; memcpy must not
    // be given the same memory as source and target.
    if (info != &DeviceInfo) std::memcpy(&DeviceInfo, info, sizeof DeviceInfo);
    DbgPrintf(kLogLevel, "<=IoObject::InitializeDevice() Ret=%d", 1);
    return true;
}

bool IoObject::TerminateDevice() {
    IoLockEnd();
    return true;
}

// The base has nothing to check, so IoLockStart takes its re-open path only in a transport that
// overrides this.
bool IoObject::CheckDevice() { return true; }

bool IoObject::TestUnit() { return TestUnit(0); }

bool IoObject::TestUnit(uint8_t unit) {
    DbgPrintf(kLogLevel, "=>IoObject::TestUnit()");
    bTestUnitBlock[5] = unit;
    bool ret = DoIo(bTestUnitBlock, nullptr, 0, 0);
    DbgPrintf(kLogLevel, "<=IoObject::TestUnit() Ret=%d", ret);
    return ret;
}

bool IoObject::Inquiry(uint8_t* buffer, uint32_t length) { return Inquiry(buffer, length, 0); }

bool IoObject::Inquiry(uint8_t* buffer, uint32_t length, uint8_t unit) {
    DbgPrintf(kLogLevel, "=>IoObject::Inquiry()");
    bool ret = false;
    // The length must fit the single byte 4 of the block, and the unit must fit the top three bits
    // of byte 1: unit 2 gives 0x40, unit 7 gives 0xE0.
    if (!buffer || length == 0 || length > 255 || unit > 7) {
        dwErrorCode = kLongParameterError;
    } else {
        /* The head goes to a buffer of its own: the caller's may be shorter. */
        uint8_t head[5] = {};
        bInquiryBlock[1] = uint8_t(unit << 5);
        bInquiryBlock[4] = sizeof head;
        if (DoIo(bInquiryBlock, head, sizeof head, 0)) {
            // The caller gets these bytes even when the second exchange fails, so after a false
            // result the buffer may hold a partial answer.
            std::memcpy(buffer, head, length < sizeof head ? length : sizeof head);
            /* Counted in int and bounded by the caller's buffer: 251 + 5 must
             * not wrap to an empty read. */
            int full = int(head[4]) + 5;
            if (full > int(length)) full = int(length);
            // With a buffer of 255 bytes, an announced 91 gives 96 bytes to read, while 251 gives
            // 256 and is cut to 255. A buffer of 3 bytes limits the read to 3.
            bInquiryBlock[4] = uint8_t(full);
            if (DoIo(bInquiryBlock, buffer, uint32_t(full), 0)) {
                DbgPrintf(kLogLevel, "Dump Inquiry");
                DbgDump(kLogLevel, buffer, uint32_t(full));
                ret = true;
            }
        }
    }
    DbgPrintf(kLogLevel, "<=IoObject::Inquiry() Ret=%d", ret);
    return ret;
}

bool IoObject::RequestSense() {
    DbgPrintf(kLogLevel, "=>IoObject::RequestSense()");
    // The longer sense is requested only when SetWindow chose the extended mode and a scan has
    // started. Before StartScan succeeds and after ReleaseUnit the request is for 22 bytes;
    // bSenseData has room for both sizes.
    const uint32_t size = blExtendedSense && blScanStarted ? kExtendedSenseSize : kSenseSize;
    bRequestSenseBlock[4] = uint8_t(size);
    // ProcessSense runs only if the sense bytes arrived, so it does not interpret those of an
    // earlier command.
    bool ret = DoIo(bRequestSenseBlock, bSenseData, size, 0) && ProcessSense();
    DbgPrintf(kLogLevel, "<=IoObject::RequestSense() Ret=%d", ret);
    return ret;
}

bool IoObject::MediaCheck(uint8_t code, uint32_t length, uint8_t* buffer) {
    DbgPrintf(kLogLevel, "=>IoObject::MediaCheck()");
    bool ret = false;
    // A zero length is allowed, even without a buffer, and makes a command with no data phase.
    if (length > 255 || (length && !buffer)) {
        dwErrorCode = kLongParameterError;
    } else {
        bMediaCheckBlock[3] = code;
        bMediaCheckBlock[4] = uint8_t(length);
        ret = DoIo(bMediaCheckBlock, buffer, length, 0);
    }
    DbgPrintf(kLogLevel, "<=IoObject::MediaCheck() Ret=%d", ret);
    return ret;
}

bool IoObject::ReleaseUnit(uint8_t value) {
    DbgPrintf(kLogLevel, "=>IoObject::ReleaseUnit()");
    // Cleared before the exchange, so a sense request caused by the release itself already uses
    // the short form.
    blScanStarted = false;
    bReleaseUnitBlock[5] = value;
    bool ret = DoIo(bReleaseUnitBlock, nullptr, 0, 0);
    // Set whatever the result, so a multifeed reported between this release and the next image
    // read is held back by FilterAfterIo.
    blFirstImageReadPending = true;
    DbgPrintf(kLogLevel, "<=IoObject::ReleaseUnit() Ret=%d", ret);
    return ret;
}

bool IoObject::ReserveUnit() {
    DbgPrintf(kLogLevel, "=>IoObject::ReserveUnit()");
    bool ret = DoIo(bReserveUnitBlock, nullptr, 0, 0);
    DbgPrintf(kLogLevel, "<=IoObject::ReserveUnit() Ret=%d", ret);
    return ret;
}

bool IoObject::StartScan(bool first, bool second) {
    DbgPrintf(kLogLevel, "=>IoObject::StartScan()");
    // The two choices are independent bits: both give 0xC0, the first alone 0x80, neither 0.
    bScanBlock[5] = uint8_t((first ? 0x80 : 0) | (second ? 0x40 : 0));
    bool ret = DoIo(bScanBlock, nullptr, 0, 0);
    // A failed start also clears the flag, which returns RequestSense to the short sense.
    blScanStarted = ret;
    DbgPrintf(kLogLevel, "<=IoObject::StartScan() Ret=%d", ret);
    return ret;
}

bool IoObject::SetWindow(const uint8_t* buffer, uint32_t length) {
    DbgPrintf(kLogLevel, "=>IoObject::SetWindow()");
    bool ret = false;
    if (length > kMaxBlockLength || (length && !buffer)) {
        dwErrorCode = kLongParameterError;
    } else {
        // Both modes are taken from the window data itself, and the length tests keep the reads at
        // offsets 40 and 65 inside the buffer. A window too short to hold a byte switches its mode
        // off. The modes change before the exchange and stay changed if it fails.
        blExtendedSense = length >= 41 && (buffer[40] == 2 || buffer[40] == 3);
        blMultiFeedDetection = length >= 66 && (buffer[65] & 0x40);
        Put24(&bSetWindowBlock[6], length);
        // DoIo has one non-const data pointer for both directions. The read length of 0 makes this
        // a write, in which the buffer is only the source.
        ret = DoIo(bSetWindowBlock, const_cast<uint8_t*>(buffer), 0, length);
        blFirstImageReadPending = true;
    }
    DbgPrintf(kLogLevel, "<=IoObject::SetWindow() Ret=%d", ret);
    return ret;
}

bool IoObject::Read(uint8_t* buffer, uint32_t length, uint8_t dataType, uint16_t qualifier, uint8_t byte3) {
    DbgPrintf(kLogLevel, "=>IoObject::Read() type=0x%02X qualifier=0x%04X length=%u", dataType, qualifier, length);
    bool ret = false;
    if (length > kMaxBlockLength || (length && !buffer)) {
        dwErrorCode = kLongParameterError;
    } else {
        // Cleared before the exchange, so that a multifeed met by this very read is reported at
        // once and not stored by FilterAfterIo for a later one.
        if (dataType == 0) blFirstImageReadPending = false;
        bReadBlock[2] = dataType;
        bReadBlock[3] = byte3;
        Put16(&bReadBlock[4], qualifier);
        Put24(&bReadBlock[6], length);
        ret = DoIo(bReadBlock, buffer, length, 0);
        // Delivers the multifeed that FilterAfterIo stored earlier. The transfer itself succeeded,
        // so the buffer holds valid data although the result is false with 3101. Clearing the
        // event makes it appear once: in a two-sided ReadImage the front read takes it and the
        // rear read does not repeat it. If the exchange fails, the event waits for the next
        // successful image read.
        if (ret && dataType == 0 && blMultiFeedDetection && blMultiFeedEvent) {
            blMultiFeedEvent = false;
            dwErrorCode = kLongMultiFeed;
            ret = false;
        }
    }
    DbgPrintf(kLogLevel, "<=IoObject::Read() Ret=%d", ret);
    return ret;
}

bool IoObject::Read(uint8_t* buffer, uint32_t length, uint8_t dataType, uint8_t byte3) {
    return Read(buffer, length, dataType, kDefaultQualifier, byte3);
}

bool IoObject::ReadImage(uint8_t* front, uint8_t* rear, uint32_t length, uint8_t dataType, uint32_t* outLength) {
    DbgPrintf(kLogLevel, "=>IoObject::ReadImage()");
    *outLength = length;
    // Each side's outcome is kept in locals because the rear read can overwrite dwErrorCode and
    // dwEOPSize before the results are folded together.
    uint32_t frontSize = length, rearSize = length;
    uint32_t frontCode = 0, rearCode = 0;  // page codes that fail the call at the end
    bool frontEop = false, rearEop = false, frontMultiFeed = false, rearMultiFeed = false, endorser = false;
    bool ret = false;
    blEmptyPageEnd = false;

    // Bounds the valid byte count by the transfer size, so the caller does not read past its
    // buffer: with a length of 65536, an announced 70000 becomes 65536.
    auto eopSize = [this, length](const char* side) {
        if (dwEOPSize <= length) return dwEOPSize;
        DbgPrintf(kLogLevel, "IoObject::ReadImage() detect error : %s EOP size=%d exceed transfer size, change to %d",
                  side, int(dwEOPSize), int(length));
        return length;
    };
    auto failSide = [this, outLength]() {
        DbgPrintf(kLogLevel, "IoObject::ReadImage() Error Code Front=%d, Rear=%d", int(dwErrorCode), 0);
        *outLength = 0;
    };

    // The front is read first. A page event lets the call go on to the rear, but any other failure
    // ends it here with a length of 0 and the rear unread.
    if (front && !Read(front, length, dataType, 0)) {
        const uint32_t code = dwErrorCode;
        bool good = false;
        switch (code) {
        case kLongMultiFeed:
            frontMultiFeed = true;
            // A multifeed is an event only while SetWindow has detection switched on; otherwise it
            // fails the call like any other error.
            good = blMultiFeedDetection;
            break;
        case kLongEndOfPage:
        // A start of page is handled exactly like an end of page and reaches the caller as 2022.
        case kLongStartOfPage:
            frontEop = true;
            frontSize = eopSize("Front");
            if (frontSize == 0) blEmptyPageEnd = true;
            good = true;
            break;
        case kLongEopMultiFeed:
            frontEop = frontMultiFeed = true;
            frontSize = eopSize("Front");
            good = blMultiFeedDetection;
            break;
        case kLongReadAbort:
            // When blEndorserReadAbort is off, this assignment leaves good false and the abort
            // fails the call. The rear switch has no such case, so there 2010 is an error in
            // either setting.
            endorser = good = blEndorserReadAbort;
            break;
        case kLongMultiSopEop:
        case kLongMultiEop:
            // Remembered without ending the call, so the rear side is still read. The code is
            // reported at the end unless an event of higher rank replaces it.
            frontCode = code;
            good = true;
            break;
        default:
            break;
        }
        if (!good) {
            failSide();
            DbgPrintf(kLogLevel, "<=IoObject::ReadImage() ret=%d", 0);
            return false;
        }
    }
    if (rear && !Read(rear, length, dataType, 0)) {
        const uint32_t code = dwErrorCode;
        bool good = false;
        switch (code) {
        case kLongMultiFeed:
            rearMultiFeed = true;
            good = blMultiFeedDetection;
            break;
        case kLongEndOfPage:
        case kLongStartOfPage:
            rearEop = true;
            rearSize = eopSize("Rear");
            if (rearSize == 0) blEmptyPageEnd = true;
            good = true;
            break;
        case kLongEopMultiFeed:
            rearEop = true;
            rearSize = eopSize("Rear");
            good = blMultiFeedDetection;
            break;
        case kLongMultiSopEop:
        case kLongMultiEop:
            rearCode = code;
            good = true;
            break;
        default:
            break;
        }
        if (!good) {
            DbgPrintf(kLogLevel, "IoObject::ReadImage() Error Code Front=%d, Rear=%d", int(frontCode), int(code));
            *outLength = 0;
            DbgPrintf(kLogLevel, "<=IoObject::ReadImage() ret=%d", 0);
            return false;
        }
    }

    *outLength = front ? frontSize : rearSize;
    // From here a false result is not necessarily an error: outLength is set and dwErrorCode names
    // the event. One code is chosen by rank: end of page, multifeed, endorser abort, then the
    // remaining page codes with the front before the rear. For example, a front multifeed with a
    // rear end of page gives 2027.
    if (frontEop || rearEop) {
        if (front && rear) {
            if (frontEop != rearEop)
                DbgPrintf(kLogLevel, "IoObject::ReadImage() detect error : Front EOP=%d RearEOP=%d, not both page have EOP",
                          frontEop, rearEop);
            else if (frontSize != rearSize)
                DbgPrintf(kLogLevel,
                          "IoObject::ReadImage() detect error : Front EOP size=%d RearEOP size=%d, both page does "
                          "different EOP size",
                          int(frontSize), int(rearSize));
        }
        dwErrorCode = frontMultiFeed || rearMultiFeed ? kLongEopMultiFeed : kLongEndOfPage;
    } else if (frontMultiFeed || rearMultiFeed) {
        dwErrorCode = kLongMultiFeed;
    } else if (endorser) {
        dwErrorCode = kLongReadAbort;
    } else if (frontCode || rearCode) {
        DbgPrintf(kLogLevel, "IoObject::ReadImage() Error Code Front=%d, Rear=%d", int(frontCode), int(rearCode));
        dwErrorCode = frontCode ? frontCode : rearCode;
    } else {
        ret = true;
    }
    DbgPrintf(kLogLevel, "<=IoObject::ReadImage() ret=%d", ret);
    return ret;
}

bool IoObject::Send(const uint8_t* buffer, uint32_t length, uint8_t dataType, uint16_t qualifier) {
    DbgPrintf(kLogLevel, "=>IoObject::Send() type=0x%02X qualifier=0x%04X length=%u", dataType, qualifier, length);
    bool ret = false;
    if (length > kMaxBlockLength || (length && !buffer)) {
        dwErrorCode = kLongParameterError;
    } else {
        bSendBlock[2] = dataType;
        Put16(&bSendBlock[4], qualifier);
        Put24(&bSendBlock[6], length);
        ret = DoIo(bSendBlock, const_cast<uint8_t*>(buffer), 0, length);
    }
    DbgPrintf(kLogLevel, "<=IoObject::Send() Ret=%d", ret);
    return ret;
}

bool IoObject::ObjectPosition(uint8_t action) {
    DbgPrintf(kLogLevel, "=>IoObject::ObjectPosition()");
    // The action fills just the low three bits of byte 1, so 9 is sent as 1.
    bObjectPositionBlock[1] = action & 7;
    bool ret = DoIo(bObjectPositionBlock, nullptr, 0, 0);
    DbgPrintf(kLogLevel, "<=IoObject::ObjectPosition() Ret=%d", ret);
    return ret;
}

// From here to ImprinterSend are the defaults for a transport without these accessories: status
// queries give 0 or false, while data calls report success and clear what they would have read. A
// caller can't tell from a true result that an accessory is present.
bool IoObject::ProcessEndoserData() { return true; }

bool IoObject::EndorserInquiry(uint8_t* buffer, uint32_t length) {
    if (buffer) std::memset(buffer, 0, length);
    return true;
}

uint8_t IoObject::GetEndorserStatus() { return 0; }

bool IoObject::EndoserDoIo(const uint8_t*, uint8_t* data, uint32_t readLength, uint32_t) {
    if (data) std::memset(data, 0, readLength);
    return true;
}

bool IoObject::IsEndorserError() { return false; }
bool IoObject::IsMicrOK() { return false; }
uint32_t IoObject::GetMicrStatus() { return 0; }
bool IoObject::IsMicrReady() { return false; }

bool IoObject::GetMicrData(T_MICR_DATA* record) {
    if (record) std::memset(static_cast<void*>(record), 0, 24);
    return true;
}

uint8_t IoObject::GetImprinterStatus() { return 0; }

bool IoObject::SetImprinterParameter(const ImprinterParameter*, const uint8_t*, const uint8_t*) { return true; }

bool IoObject::ImprinterDoIo(const uint8_t* block, uint8_t* data, uint32_t readLength, uint32_t writeLength) {
    // The qualified call stays in the base even when a transport overrides EndoserDoIo. A
    // transport with an imprinter must override ImprinterDoIo as well, or its sends succeed
    // without reaching the device.
    return IoObject::EndoserDoIo(block, data, readLength, writeLength);
}

bool IoObject::ImprinterSend(uint8_t dataType, uint32_t length, const uint8_t* buffer) {
    return ImprinterSend(dataType, uint16_t(0), length, buffer);
}

bool IoObject::ImprinterSend(uint8_t dataType, uint16_t qualifier, uint32_t length, const uint8_t* buffer) {
    DbgPrintf(kLogLevel, "=>IoObject::ImprinterSend()");
    // Shares the block template with Send. Both set the type, qualifier and length bytes on each
    // call, so neither inherits values from the other.
    bSendBlock[2] = dataType;
    Put16(&bSendBlock[4], qualifier);
    Put24(&bSendBlock[6], length);
    bool ret = ImprinterDoIo(bSendBlock, const_cast<uint8_t*>(buffer), 0, length);
    DbgPrintf(kLogLevel, "<=IoObject::ImprinterSend() Ret=%d", ret);
    return ret;
}

void IoObject::FilterBeforeIo(const uint8_t*, uint8_t*, uint32_t, uint32_t) {}

// Holds back a multifeed that arrives before the first image read, where the command in progress
// would otherwise fail for a reason unrelated to it. The event is stored, the code cleared and the
// flag turned to success; Read then reports 3101 with the first image data. Other errors, and a
// multifeed after that read has begun, pass through unchanged.
void IoObject::FilterAfterIo(const uint8_t*, uint8_t*, uint32_t, uint32_t, bool& flag) {
    if (blFirstImageReadPending && blMultiFeedDetection && !flag && dwErrorCode == kLongMultiFeed) {
        DbgPrintf(kLogLevel,
                  " IoObject::FilterAfterIo() ==> Multifeed before 1st read image, store multifeed event and reset "
                  "error");
        blMultiFeedEvent = true;
        dwErrorCode = 0;
        flag = true;
    }
}

bool IoObject::PrepareReadImage() { return true; }
bool IoObject::FinishReadImage() { return true; }

bool IoObject::IoLockStart() {
    DbgPrintf(kLogLevel, "=>IoObject::IoLockStart()");
    dwErrorCode = 0;
    bool ret = false;
    try {
        // A nested call that finds the device still failing skips both branches and returns false.
        // The outer call then throws, and the handler does the clean-up once.
        if (CheckDevice()) {
            ret = true;
        } else if (!blReopening) {
            /* Re-open once; a device that fails its check again stays failed
             * instead of re-opening without end. */
            IoLockEnd();
            TerminateDevice();
            // InitializeDevice gets a copy, so its argument stays stable while it rewrites
            // DeviceInfo. The copy is taken after TerminateDevice, which must therefore leave
            // DeviceInfo intact.
            const OvraDrvDeviceInformation info = DeviceInfo;
            if (!InitializeDevice(&info)) throw false;
            blReopening = true;
            // The nested call clears the long code again and repeats the check on the device just
            // opened.
            const bool again = IoLockStart();
            blReopening = false;
            if (!again) throw false;
            ret = true;
        }
    } catch (bool) {
        blReopening = false;
        IoLockEnd();
        ret = false;
    }
    DbgPrintf(kLogLevel, "<=IoObject::IoLockStart() Ret=%d", ret);
    return ret;
}

bool IoObject::IoLockEnd() { return true; }

// Only stores the values; a transport has to read the two fields when it does its transfers.
void IoObject::SetTimeout(uint32_t input, uint32_t output) {
    dwInputTimeout = input;
    dwOutputTimeout = output;
    DbgPrintf(kLogLevel, "  Timeout--> In=%d Out=%d", int(input), int(output));
}

void IoObject::GetLockName(const char* deviceName, char* output, size_t outputSize) {
    if (!output || outputSize == 0) return;
    static const char kPrefix[] = "Global\\OvrDrv2006ACCESS";
    size_t n = 0;
    // Both loops stop one character early to leave room for the terminator, so an output size of 1
    // gives an empty string.
    for (const char* p = kPrefix; *p && n + 1 < outputSize; ++p) output[n++] = *p;
    // Punctuation and path separators are dropped, so "dev-1" and "dev1" give the same lock name.
    // A null device name leaves just the prefix.
    for (const char* p = deviceName; p && *p && n + 1 < outputSize; ++p)
        if ((*p >= 'A' && *p <= 'Z') || (*p >= 'a' && *p <= 'z') || (*p >= '0' && *p <= '9')) output[n++] = *p;
    output[n] = '\0';
    DbgPrintf(kLogLevel, " GetLockName, Input=%s , Output=%s", deviceName ? deviceName : "", output);
}

void IoObject::CheckAndFixString(char* text, int length) {
    if (!text || length <= 0) return;
    // Text without a terminator is discarded as a whole, not cut at the last character. Text that
    // has one is left as it is, including whatever follows the terminator.
    if (std::memchr(text, 0, size_t(length)) == nullptr) std::memset(text, 0, size_t(length));
}

}  // namespace ovrlld
