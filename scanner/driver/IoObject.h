/* The transport base of the driver interface library and the scanner's
 * command layer: the 12-byte command blocks (inquiry, reserve, release,
 * window, read, send, request sense, media check), the control id that ties
 * each command to its status, the sense data turned into status codes, and
 * one block of image data for front and rear with the end-of-page and
 * multifeed rules. A transport supplies the three transfers of an exchange
 * (command block out, data in or out, status in) and its device set-up;
 * Exchange runs them with the checks every transport shares.
 *
 * Operations return true when the exchange completed with good status; on
 * failure dwStatus holds a negative code of the status table. One thread at
 * a time uses an object. */
#ifndef OVRDRV_IOOBJECT_H
#define OVRDRV_IOOBJECT_H

#include <cstdint>

#include "OvraDrvDeviceInformation.h"

namespace ovrdrv {

/* The status holder of transports, models and the imprinter controller. */
class OvrObj {
public:
    int32_t dwStatus = 0;  // 0, or a negative code of the status table
    uint32_t dwLongCode = 0;
};

/* Pass-through transfer types. */
enum OvrUSBIOTYPE : uint32_t { kPassControl = 2, kPassBulkIn = 3, kPassBulkOut = 4, kPassInterrupt = 5 };

constexpr uint32_t kCommandBlockSize = 12;
constexpr uint32_t kSenseSize = 44;

enum Opcode : uint8_t {
    kOpInquiry = 0xE2,
    kOpRequestSense = 0xE3,
    kOpSetWindow = 0xE4,
    kOpReserveUnit = 0xE6,
    kOpReleaseUnit = 0xE7,
    kOpMediaCheck = 0xE8,
    kOpRead = 0xA8,
    kOpSend = 0xAA,
};

class IoObject : public OvrObj {
public:
    IoObject();
    virtual ~IoObject();
    IoObject(const IoObject&) = delete;
    IoObject& operator=(const IoObject&) = delete;

    virtual bool InitializeDevice(const OvraDrvDeviceInformation* info);
    virtual bool TerminateDevice();
    virtual bool CheckDevice();
    virtual bool RequestSense(uint8_t flag);
    virtual bool ProcessSense();
    virtual bool MediaCheck(uint8_t* buffer, uint32_t length, uint8_t mode);
#ifdef OVRDRV_EARLIER_BUILD
    /* The inquiry in two steps: 5 bytes, then the length they report (at
     * most length bytes). */
    virtual bool Inquiry(uint8_t* buffer, uint32_t length);
    virtual bool Inquiry(uint8_t* buffer, uint32_t length, uint8_t lun);
#else
    /* As the earlier build's, and the extended ability table copied out. */
    virtual bool Inquiry(uint8_t* buffer, uint32_t length, uint8_t* ext, uint16_t extLength);
    virtual bool Inquiry(uint8_t* buffer, uint32_t length, uint8_t* ext, uint16_t extLength, uint8_t page);
#endif
    virtual bool ReserveUnit(uint8_t link);
    virtual bool ReleaseUnit(uint8_t link);
    virtual bool SetWindow(const uint8_t* window, uint32_t length);
    virtual bool Read(uint8_t* buffer, uint32_t length, uint16_t dataType);
    virtual bool ReadWithControlLink(uint8_t* buffer, uint32_t length, uint16_t dataType, uint8_t link);
    /* One block of size bytes per side given (front first); *got the valid
     * bytes. context is the device item (unused here). */
    virtual bool ReadImage(void* context, uint8_t* front, uint8_t* rear, uint32_t size, uint16_t dataType,
                           uint32_t* got);
    virtual bool Send(const uint8_t* buffer, uint32_t length, uint16_t dataType);
    virtual bool DoIo(uint8_t* block, uint8_t* data, uint32_t readLength, uint32_t writeLength) = 0;
    /* No transport of this library implements pass-through transfers. */
    virtual bool DoIoPass(OvrUSBIOTYPE type, uint8_t* buffer, uint32_t size, uint32_t timeout);
    virtual void FilterBeforeIo(uint8_t* block, uint8_t* data, uint32_t readLength, uint32_t writeLength);
    virtual void FilterAfterIo(uint8_t* block, uint8_t* data, uint32_t readLength, uint32_t writeLength,
                               bool* handled);
    /* The button state (press state, five indexes, function number) into an
     * 8-byte buffer: USB writes 7 bytes, the network and service links 8. */
    virtual bool GetButtonStatus(uint8_t* out) = 0;
    virtual bool PrepareReadImage();
    virtual bool FinishReadImage();
    virtual bool IoLockStart();
    virtual bool IoLockEnd();
    /* A cancel, from any thread: a transport whose waits the cancel cannot
     * otherwise reach bounds them short until the next job resumes them. */
    virtual void CancelWaits() {}
    virtual void ResumeWaits() {}

    bool GetCtrlID(uint16_t* out) const;
    void SetIOTimeout(uint32_t timeout);

    const OvraDrvDeviceInformation& deviceInformation() const { return info_; }
    const char* interfaceName() const { return szInterfaceName; }
    /* Where the opened device is: its bus and device number, or the
     * server's address and port. */
    virtual const char* AddressText() { return ""; }
    const uint8_t* senseAnswer() const { return bSense; }

    /* The INQUIRY template; the driver start writes the control id into
     * bytes 1 and 2. */
    static uint8_t bInquiryCommand[kCommandBlockSize];
    /* Transports count the supported devices they find held by another
     * client (a refused interface claim, a busy network server): a refresh
     * of the scanner manager that binds none tells "in use" from "not
     * attached" by the count. */
    static void NoteDeviceInUse();
    static uint32_t DevicesInUseNoted();

    /* Image information of the last sense data. */
    uint32_t dwSenseInfo = 0;
    uint32_t dwImageWidth = 0;
    uint32_t dwImageHeight = 0;
    uint32_t dwImageSize = 0;
    uint32_t dwImageBytesPerLine = 0;  // the word after the restart interval
    uint32_t dwImageScanMode = 0;
    uint16_t wImageJPEGDRI = 0;
    /* The last image READ of front and rear: whether each side was read and
     * ended, and the lines its end reported. */
    bool blSideRead[2] = {};
    bool blSideEnded[2] = {};
    uint32_t dwSideEndLines[2] = {};

protected:
    /* The three transfers of one exchange, each true when all bytes moved. */
    virtual bool ReadyForIo() { return true; }
    virtual bool SendCommandBlock(const uint8_t* block) = 0;
    virtual bool ReadData(uint8_t* data, uint32_t length) = 0;
    virtual bool WriteData(const uint8_t* data, uint32_t length) = 0;

    /* One exchange: the block, the data phase (read or write, at most one),
     * the 3-byte status repeating the control id; data of every READ but the
     * raw codes 0x9A and 0x9B starts with the control id. A check condition
     * runs REQUEST SENSE. Logs with the transport's name. */
    bool Exchange(const char* name, uint8_t* block, uint8_t* data, uint32_t readLength, uint32_t writeLength);
    uint8_t* NewBlock(uint8_t* block, uint8_t opcode) const;

    char szInterfaceName[16];
    char szInterfaceName2[16];

private:
    void ClearImageInformation();
    void TakeImageInformation();

    OvraDrvDeviceInformation info_;
    uint8_t bContinueAfterMultifeed_ = 0;
    uint8_t bStoredMultifeed_ = 0;
    uint8_t bBeforeFirstImageRead_ = 0;
    uint32_t dwIOTimeout_ = 0;
    uint8_t bSense[kSenseSize] = {};
    uint8_t bUnitFlag_ = 0;
    uint16_t wCtrlID_ = 0;
    uint8_t readLink_ = 0;
};

}  // namespace ovrdrv

#endif
