/* The device side of an emulated USB device: what a device emulator
 * implements so that UsbBus can serve it to libusb-1.0 through usbfs.
 *
 * UsbBus keeps the transfers (submitted, finished, reaped, discarded) and
 * answers the standard control requests; the function answers its own
 * endpoints and class or vendor requests. All calls but Entering come with
 * the bus lock held (UsbBus::Lock), on the thread that serves the client. */
#ifndef VEXO_USBFS_USB_FUNCTION_H
#define VEXO_USBFS_USB_FUNCTION_H

#include <cerrno>
#include <cstdint>
#include <string>
#include <vector>

namespace vexo_usbfs {

using Bytes = std::vector<uint8_t>;

/* usbfs URB types. */
enum class TransferType : uint8_t { Interrupt = 1, Control = 2, Bulk = 3 };

/* One transfer of the host. */
struct Transfer {
    TransferType type = TransferType::Bulk;
    uint8_t endpoint = 0;  // with the direction bit 0x80 for IN
    uint32_t length = 0;   // buffer size (control: including the setup packet)
    Bytes out;             // host data (control: the setup packet first)
    Bytes in;              // device data (control: without the setup packet)
    int status = 0;        // 0 or -errno, as the kernel reports it
    uint32_t actual = 0;   // bytes moved
    uint32_t timeoutMs = 0;  // synchronous control: the time-out the host gave

    bool isIn() const { return endpoint & 0x80; }
    /* Room for device data: control transfers carry the setup packet first. */
    size_t room() const {
        const size_t setup = type == TransferType::Control ? 8 : 0;
        return length > setup ? length - setup : 0;
    }
    /* Finishes with data from the device, cut to room(). */
    void Reply(Bytes data) {
        if (data.size() > room()) data.resize(room());
        in = std::move(data);
        actual = uint32_t(in.size());
    }
    /* Finishes with an error status (-EPIPE: a stall). */
    void Fail(int negativeErrno) {
        status = negativeErrno;
        in.clear();
        actual = 0;
    }
};

/* The setup packet of a control transfer. */
struct Setup {
    uint8_t requestType = 0, request = 0;
    uint16_t value = 0, index = 0, length = 0;

    static Setup Of(const Transfer& t) {
        const uint8_t* s = t.out.data();
        return {s[0], s[1], uint16_t(s[2] | s[3] << 8), uint16_t(s[4] | s[5] << 8), uint16_t(s[6] | s[7] << 8)};
    }
};

/* Where a device that is Gone() is. */
enum class Presence {
    Dead,       // on the bus, answering nothing
    Unplugged,  // off the bus, its cable pulled: the testbed no longer lists it
    PluggedIn,  // plugged in again: listed as a new device under the next device number
};

enum class ControlAnswer {
    Done,      // the transfer is finished (data or status set)
    Wait,      // it stays pending: Complete is asked again later
    Standard,  // not the function's: the bus answers it as a standard request or stalls
};

class UsbFunction {
public:
    virtual ~UsbFunction() = default;

    /* True once the device has left the bus: every call fails with ENODEV
     * and pending transfers end with ESHUTDOWN. */
    virtual bool Gone() const = 0;
    /* Asked while Gone(): where the device is. */
    virtual Presence Where() { return Presence::Dead; }
    /* Moves what the device produced by now into its own queues; called
     * before transfers are tried. */
    virtual void Poll() {}
    /* A bulk or interrupt transfer was submitted; false refuses it (ENOENT). */
    virtual bool Accept(const Transfer& t) = 0;
    /* Tries to finish a pending transfer; false while it has to wait. Tried
     * in submission order, and never before an older one of its endpoint. */
    virtual bool Complete(Transfer& t) = 0;
    /* A control transfer (setup packet in t.out). */
    virtual ControlAnswer Control(Transfer& t) {
        (void)t;
        return ControlAnswer::Standard;
    }
    /* The host gave up a pending transfer (it ends with ENOENT). */
    virtual void Discarded(const Transfer& t) { (void)t; }
    /* CLEAR_HALT on an endpoint, by ioctl or by CLEAR_FEATURE. */
    virtual void ClearHalt(uint8_t endpoint) { (void)endpoint; }
    /* USBDEVFS_RESET. */
    virtual void Reset() {}
    /* A client opened the device node. */
    virtual void Connected() {}
    /* The bus's worker begins a call into the device, before it takes the
     * bus lock (the one call made without it): a test may hold the worker
     * there to see that the bus waits for the call before it goes. */
    virtual void Entering() {}
    /* CLAIMINTERFACE (claim) or RELEASEINTERFACE: an errno to fail with, or
     * 0 or -1 to leave it to the bus (-1 also checks that the configuration
     * has the interface), which gives an interface to one connection at a
     * time. */
    virtual int Interface(unsigned number, bool claim) {
        (void)number;
        (void)claim;
        return -1;
    }
    /* USBDEVFS_IOCTL with its inner request (USBDEVFS_DISCONNECT ...) on an
     * interface: 0, or an errno; by default no kernel driver is bound. */
    virtual int DriverRequest(unsigned interface, unsigned request);
};

/* What the testbed shows of a device. */
struct DeviceInfo {
    int busnum = 1;
    int devnum = 2;                  // node /dev/bus/usb/<busnum>/<devnum>
    int port = 1;                    // sysfs name <busnum>-<port>
    std::string nodeName;            // the node below /dev instead (e.g. "usbdev1.5")
    /* The node holds the descriptors as a file, so that reads follow lseek
     * as on usbfs; otherwise each connection reads them from the start. */
    bool seekableNode = false;
    int speed = 480;                 // Mb/s
    Bytes descriptors;               // device descriptor, then the configuration descriptor
    std::vector<std::string> strings;  // string descriptors 1.. (empty: none)
    bool bulkContinuation = false;   // announce USBDEVFS_CAP_BULK_CONTINUATION
    /* Announce USBDEVFS_CAP_BULK_SCATTER_GATHER, as a host controller that
     * takes scatter-gather lists does: libusb then submits a bulk transfer
     * of any length as one URB rather than in URBs of 16 KiB. */
    bool bulkScatterGather = false;

    uint16_t vendorId() const { return uint16_t(descriptors.at(8) | descriptors.at(9) << 8); }
    uint16_t productId() const { return uint16_t(descriptors.at(10) | descriptors.at(11) << 8); }
    Bytes deviceDescriptor() const { return Bytes(descriptors.begin(), descriptors.begin() + 18); }
    Bytes configDescriptor() const { return Bytes(descriptors.begin() + 18, descriptors.end()); }
};

inline int UsbFunction::DriverRequest(unsigned interface, unsigned request) {
    (void)interface;
    (void)request;
    return ENODATA;
}

}  // namespace vexo_usbfs

#endif
