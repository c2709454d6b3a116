/* An emulated USB bus: a umockdev testbed with USB devices whose usbfs
 * ioctls (libusb-1.0's and libusb-0.1's) are answered here, each by a
 * UsbFunction; read() on a node gives the descriptors, as usbfs does.
 *
 * Per device the bus keeps the URBs: SUBMITURB queues bulk and interrupt
 * transfers until the function completes them, REAPURB / REAPURBNDELAY hand
 * finished ones back (REAPURB waits), DISCARDURB cancels a pending one with
 * ENOENT. It answers the standard control requests from DeviceInfo (device,
 * configuration and string descriptors, status, configuration, interface,
 * CLEAR_FEATURE), both as control URBs and as USBDEVFS_CONTROL. An
 * interface claimed by one connection (an open file of the node) is refused
 * to the others with EBUSY until that one releases it or closes; a closed
 * file's transfers are killed, as the kernel kills them. The
 * synchronous USBDEVFS_CONTROL and USBDEVFS_BULK end at once: a transfer the
 * function cannot finish then times out (ETIMEDOUT). A device
 * that is Gone() fails every call with ENODEV; what had finished can still
 * be reaped. One whose cable was pulled (UsbFunction::Where) leaves the
 * testbed, and once plugged in again comes back as a new device under the
 * next device number, as the kernel shows a replugged one. No uevent tells
 * of either (umockdev sends them only from a process under its preload): a
 * libusb context made afterwards lists the devices as they are. */
#ifndef VEXO_USBFS_USB_BUS_H
#define VEXO_USBFS_USB_BUS_H

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "UsbFunction.h"

struct _UMockdevTestbed;

namespace vexo_usbfs {

class UsbBus {
public:
    /* Creates the testbed; throws std::runtime_error when umockdev fails. */
    UsbBus();
    ~UsbBus();
    UsbBus(const UsbBus&) = delete;
    UsbBus& operator=(const UsbBus&) = delete;

    /* Adds a device served by function (which must outlive the bus) and
     * returns its node, e.g. /dev/bus/usb/001/002. Throws std::runtime_error. */
    std::string Add(const DeviceInfo& info, UsbFunction& function);
    /* Adds a sysfs entry without a device behind it (umockdev_testbed_add_from_string
     * text), such as a root hub or an interface. Throws std::runtime_error. */
    void AddSysfsEntry(const std::string& text);

    const std::string& rootDir() const { return root_; }
    /* The lock the functions are called under: take it to change their state
     * from another thread. */
    std::unique_lock<std::mutex> Lock() { return std::unique_lock<std::mutex>(mutex_); }

    /* RunUnderWrapper on this testbed; meanwhile the devices that are
     * plugged in again come back. */
    int Run(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnv = {},
            int timeoutMs = 0);

    class Device;  // one node and its transfers

private:
    /* Takes the devices whose cable was pulled off the testbed, and shows
     * those plugged in again as new ones. */
    void Replug();

    std::mutex mutex_;
    ::_UMockdevTestbed* testbed_ = nullptr;
    std::string root_;
    std::vector<std::unique_ptr<Device>> devices_;
};

/* The text umockdev_testbed_add_from_string takes for the device. */
std::string TestbedText(const DeviceInfo& info);

}  // namespace vexo_usbfs

#endif
