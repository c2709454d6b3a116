/* The emulated ID-card reader on USB, as each of the five reader kinds the
 * ID-card reader library drives, on the shared usbfs bus (tools/usbfs):
 *
 *   kind 1  10C4:8468  HID: the frame in SET_REPORT 21 09 0200, the reply from
 *                      GET_REPORT A1 01 0100 (what is there, at most 64 bytes
 *                      a request); HID descriptor and report descriptor
 *   kind 2  10C4:EA80  HID-to-UART bridge: SET_REPORT 21 09 0341 "41 01" turns
 *                      the bridge on; interrupt OUT 0x02 and IN 0x81, a count
 *                      byte in front of the data in each 64-byte report
 *   kind 3  2109:7638  the same bridge under other ids
 *   kind 4  0400:C35A  bulk OUT 0x02 and IN 0x81
 *   kind 5  1A86:7523  USB-serial converter: vendor requests 40 9A (baud rate
 *                      and line control, logged), bulk OUT 0x02 and IN 0x82
 *
 * The device nodes hold their descriptors as files (reads follow lseek, as
 * on usbfs). USB faults per device: claims that fail, a kernel driver bound
 * or a detach that fails, a HID or report descriptor that stalls or comes
 * short, a report descriptor announced too long, a bridge set-up that
 * stalls; and the reader's frame faults (IdReader). */
#ifndef VEXO_IDREADER_EMU_READER_USB_H
#define VEXO_IDREADER_EMU_READER_USB_H

#include <cerrno>
#include <memory>
#include <string>
#include <vector>

#include "IdReader.h"
#include "UsbBus.h"

namespace vexo_idreader_emu {

struct UsbFaults {
    int claimBusy = 0;             // so many claims of interface 0 fail, with claimErrno
    bool driverBound = false;      // detaching the kernel driver succeeds (else: none bound, ENODATA)
    int detachError = 0;           // when not 0, detaching fails with this errno
    bool hidDescriptorStall = false;
    bool hidDescriptorShort = false;  // 5 bytes of the 9
    bool setupStall = false;       // kinds 2 and 3: the bridge's set-up report stalls
    int countByte = -1;            // kinds 2 and 3: when not -1, every report's count byte
    int claimErrno = EBUSY;        // the error of the claims that claimBusy fails
    bool reportDescriptorStall = false;
    bool reportDescriptorShort = false;   // 3 bytes fewer than the HID descriptor announces
    int reportDescriptorAnnounced = -1;   // the length the HID descriptor announces; -1: the real one
    int hidDescriptorBytes = -1;   // when not -1, the HID descriptor comes with only so many of its 9 bytes
};

struct UsbReaderDevice {
    int kind = 4;
    int busnum = 1, devnum = 2, port = 1;
    std::string nodeName;          // a node below /dev instead of bus/usb/BBB/DDD
    UsbFaults faults;
};

/* A control request the reader received: the setup fields and its data. */
struct ControlRecord {
    uint8_t requestType, request;
    uint16_t value, index;
    Bytes data;
};

uint16_t VendorOfKind(int kind);
uint16_t ProductOfKind(int kind);
/* The device and configuration descriptors of a kind. */
Bytes KindDescriptors(int kind);

class ReaderUsb {
public:
    /* Throws std::runtime_error when umockdev fails. */
    ReaderUsb();
    ~ReaderUsb();
    ReaderUsb(const ReaderUsb&) = delete;
    ReaderUsb& operator=(const ReaderUsb&) = delete;

    /* Puts a reader on the bus as the device's kind; returns its node path.
     * The reader must outlive the bus. */
    std::string Add(IdReader& reader, const UsbReaderDevice& device);
    /* A device of other ids that answers nothing but the standard requests;
     * configurations: the descriptors behind its device descriptor (empty:
     * one configuration with one interface and no endpoints). */
    std::string AddOther(uint16_t vendor, uint16_t product, int busnum, int devnum, int port,
                         const Bytes& configurations = {});
    vexo_usbfs::UsbBus& bus() { return bus_; }
    const std::string& rootDir() const { return bus_.rootDir(); }
    /* Runs argv under umockdev-wrapper and serves it until it exits. */
    int Run(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnv = {}, int timeoutMs = 0);

    /* The class and vendor control requests device n (in the order added) received. */
    std::vector<ControlRecord> Controls(size_t device) const;
    /* How many times interface 0 of device n was claimed (successfully or
     * not) and released. */
    int Claims(size_t device) const;
    int Releases(size_t device) const;
    /* The lengths of the OUT transfers device n completed. */
    std::vector<uint32_t> OutTransfers(size_t device) const;
    /* Device n leaves the bus. */
    void Unplug(size_t device);

    class Function;

private:
    mutable vexo_usbfs::UsbBus bus_;  // locked by the const queries too
    std::vector<std::unique_ptr<Function>> functions_;
};

}  // namespace vexo_idreader_emu

#endif
