/* The transport base of the driver: the found-device record, the ready-made
 * command blocks and the command layer (block, data phase, status, sense) that
 * every link-specific transport drives through its own DoIo. Numbers inside a
 * command block are big-endian. Command operations give true on success and
 * false with the reason in dwErrorCode. */
#ifndef OVRLLD_IOOBJECT_H
#define OVRLLD_IOOBJECT_H

#include <cstddef>
#include <cstdint>

#include "OvrLLDTypes.h"
#include "ovrobj.h"

namespace ovrlld {

/* Link types of the device table and of the found-device record. */
enum : uint32_t {
    LINK_NONE = 0,
    LINK_USB = 1,
    LINK_SCSI = 2,
    LINK_FIREWIRE = 3,
    LINK_DUALUSB = 0x101,
    LINK_TCPIP = 0x201,
    LINK_VIRTUAL = 0xF01,
};

#pragma pack(push, 1)
/* The found-device record a transport lists: the legacy record, then 1024
 * reserved bytes kept zero. */
struct OvraDrvDeviceInformation {
    DeviceInformation Info;
    uint8_t Reserved2[1024];
};
#pragma pack(pop)

static_assert(sizeof(OvraDrvDeviceInformation) == 2048, "OvraDrvDeviceInformation");

/* Long codes the command layer sets itself. */
constexpr uint32_t kLongScannerBusy = 2001;
constexpr uint32_t kLongParameterError = 2005;
constexpr uint32_t kLongNotFindScanner = 2019;
constexpr uint32_t kLongSystemError = 2023;

constexpr size_t kCommandBlockSize = 10;
constexpr uint32_t kSenseSize = 22;
constexpr uint32_t kExtendedSenseSize = 32;
constexpr uint16_t kDefaultQualifier = 0x0A0D;

class IoObject : public OvrObj {
public:
    IoObject();
    /* IoLockEnd, then TerminateDevice. */
    virtual ~IoObject();
    IoObject(const IoObject&) = delete;
    IoObject& operator=(const IoObject&) = delete;

    /* Keeps a copy of the record; true. */
    virtual bool InitializeDevice(const OvraDrvDeviceInformation* info);
    virtual bool TerminateDevice();
    virtual bool CheckDevice();

    virtual bool TestUnit();
    virtual bool TestUnit(uint8_t unit);
    virtual bool Inquiry(uint8_t* buffer, uint32_t length);
    /* Two steps: 5 bytes, then the length the device announces (at most
     * length). Length 1-255 and unit 0-7, else 2005. */
    virtual bool Inquiry(uint8_t* buffer, uint32_t length, uint8_t unit);
    /* Reads 22 bytes, or 32 in extended mode, into bSenseData, then ProcessSense. */
    virtual bool RequestSense();
    /* Length at most 255 (one byte of the block), else 2005. */
    virtual bool MediaCheck(uint8_t code, uint32_t length, uint8_t* buffer);
    virtual bool ReleaseUnit(uint8_t value);
    virtual bool ReserveUnit();
    virtual bool StartScan(bool first, bool second);
    virtual bool SetWindow(const uint8_t* buffer, uint32_t length);
    /* Lengths above 24 bits are refused with 2005 (Read, Send). */
    virtual bool Read(uint8_t* buffer, uint32_t length, uint8_t dataType, uint16_t qualifier, uint8_t byte3);
    virtual bool Read(uint8_t* buffer, uint32_t length, uint8_t dataType, uint8_t byte3);
    /* One image transfer for the front, the rear or both (null skips a side);
     * page events of both sides fold into one result and long code. */
    virtual bool ReadImage(uint8_t* front, uint8_t* rear, uint32_t length, uint8_t dataType, uint32_t* outLength);
    virtual bool Send(const uint8_t* buffer, uint32_t length, uint8_t dataType, uint16_t qualifier);
    virtual bool ObjectPosition(uint8_t action);
    /* Turns bSenseData into dwErrorCode and the end-of-page values; true when
     * the command counts as successful. */
    virtual bool ProcessSense();

    virtual bool ProcessEndoserData();
    virtual bool EndorserInquiry(uint8_t* buffer, uint32_t length);
    virtual uint8_t GetEndorserStatus();
    virtual bool EndoserDoIo(const uint8_t* block, uint8_t* data, uint32_t readLength, uint32_t writeLength);
    virtual bool IsEndorserError();
    virtual bool IsMicrOK();
    virtual uint32_t GetMicrStatus();
    virtual bool IsMicrReady();
    /* Clears the 24-byte record. */
    virtual bool GetMicrData(T_MICR_DATA* record);
    virtual uint8_t GetImprinterStatus();
    virtual bool SetImprinterParameter(const ImprinterParameter* parameter, const uint8_t* first,
                                       const uint8_t* second);
    virtual bool ImprinterDoIo(const uint8_t* block, uint8_t* data, uint32_t readLength, uint32_t writeLength);
    virtual bool ImprinterSend(uint8_t dataType, uint32_t length, const uint8_t* buffer);
    virtual bool ImprinterSend(uint8_t dataType, uint16_t qualifier, uint32_t length, const uint8_t* buffer);

    /* One exchange: the 10-byte block, then readLength bytes into data or
     * writeLength bytes from it, then the status. A check condition runs
     * RequestSense (except for a request sense block) and gives its result;
     * any other failure sets 2023 and gives false. */
    virtual bool DoIo(const uint8_t* block, uint8_t* data, uint32_t readLength, uint32_t writeLength) = 0;
    virtual void FilterBeforeIo(const uint8_t* block, uint8_t* data, uint32_t readLength, uint32_t writeLength);
    virtual void FilterAfterIo(const uint8_t* block, uint8_t* data, uint32_t readLength, uint32_t writeLength,
                               bool& flag);
    /* The 7 bytes of the device's button state. */
    virtual bool GetButtonStatus(uint8_t* buffer) = 0;
    virtual bool PrepareReadImage();
    virtual bool FinishReadImage();
    /* Clears the long code and checks the device; re-opens it once when the
     * check fails. No lock is taken. */
    virtual bool IoLockStart();
    virtual bool IoLockEnd();

    /* Time-outs of the link's input and output transfers in milliseconds;
     * 0 leaves the link's default bound. */
    void SetTimeout(uint32_t input, uint32_t output);
    /* "Global\OvrDrv2006ACCESS" and the letters and digits of the device name,
     * cut to outputSize - 1 characters. */
    static void GetLockName(const char* deviceName, char* output, size_t outputSize);
    /* Clears all length characters when none of them is 0. */
    static void CheckAndFixString(char* text, int length);
    /* Transports count the supported devices they find held by another
     * program (the claim of their interface refused): a refresh of the
     * device manager that binds none tells "in use" from "not attached" by
     * the count. */
    static void NoteDeviceInUse();
    static uint32_t DevicesInUseNoted();

    /* INQUIRY of 96 bytes; READ of data type 0x69, qualifier 0x0A0D, 128 bytes. */
    static const uint8_t bInquiryCommand[kCommandBlockSize];
    static const uint8_t bReadNVMCommand[kCommandBlockSize];

    uint32_t dwInputTimeout;
    uint32_t dwOutputTimeout;
    OvraDrvDeviceInformation DeviceInfo;
    bool blMultiFeedDetection;
    bool blMultiFeedEvent;
    bool blFirstImageReadPending;
    uint8_t bSenseData[kExtendedSenseSize];
    uint32_t dwEOPSize;
    uint32_t dwEOPValue[3];
    bool blEmptyPageEnd;  // a side's end or start of page in the last image READ brought no valid bytes
    bool blExtendedSense;
    bool blScanStarted;
    char szPortType[16];
    char szPortAddress[16];
    /* Set by the driver start when the endorser is attached and the model
     * reports endorser read aborts (feature 47): a front read abort (2010)
     * then counts as an endorser event of ReadImage. */
    bool blEndorserReadAbort;

protected:
    /* The command templates; bytes a command does not set keep their last value. */
    uint8_t bTestUnitBlock[kCommandBlockSize];
    uint8_t bRequestSenseBlock[kCommandBlockSize];
    uint8_t bMediaCheckBlock[kCommandBlockSize];
    uint8_t bInquiryBlock[kCommandBlockSize];
    uint8_t bReserveUnitBlock[kCommandBlockSize];
    uint8_t bReleaseUnitBlock[kCommandBlockSize];
    uint8_t bScanBlock[kCommandBlockSize];
    uint8_t bSetWindowBlock[kCommandBlockSize];
    uint8_t bReadBlock[kCommandBlockSize];
    uint8_t bSendBlock[kCommandBlockSize];
    uint8_t bObjectPositionBlock[kCommandBlockSize];

private:
    /* Set while IoLockStart checks a device it has just re-opened. */
    bool blReopening;
};

}  // namespace ovrlld

#endif
