/* Puts a Scanner on an emulated USB bus: the model's USB device on the shared
 * usbfs bus (UsbBus), which answers the ioctls of libusb-1.0.
 *
 * Endpoints: bulk OUT 0x02 (command blocks, data to the device), bulk IN 0x81
 * (data from the device, then the status byte), interrupt IN 0x83 (8-byte
 * button reports). A client that goes away with the data or the status of
 * an exchange still to move leaves the scanner in that exchange, as a real
 * one is left: it takes no new command block until a halt is cleared on its
 * pipes or the device is reset.
 * Faults: a stall completes the transfer with EPIPE until
 * CLEAR_HALT, an oversized data phase completes its transfer with
 * EOVERFLOW, a time-out leaves the transfer pending until the client
 * discards it, a vanished device answers every ioctl with ENODEV until it is plugged
 * in again, as a new device; its old files stay dead. The
 * bus serves the client from Run(): leave the scanner alone meanwhile. */
#ifndef VEXO_EMU_USB_BRIDGE_H
#define VEXO_EMU_USB_BRIDGE_H

#include <memory>
#include <string>
#include <vector>

#include "ScannerModel.h"
#include "UsbFunction.h"

namespace vexo_emu {

constexpr uint8_t kBulkInEndpoint = 0x81;
constexpr uint8_t kBulkOutEndpoint = 0x02;
constexpr uint8_t kInterruptEndpoint = 0x83;

/* Device descriptor followed by the configuration descriptor of the model. */
std::vector<uint8_t> UsbDescriptors(const ModelProfile& profile);

/* The device the bridge puts on the bus: a high-speed device behind a host
 * controller that takes scatter-gather lists, so that libusb moves each bulk
 * transfer (an image READ's whole data phase) as one URB. */
vexo_usbfs::DeviceInfo UsbDeviceInfo(const ModelProfile& profile);

class UsbBridge {
public:
    /* Builds the testbed; throws std::runtime_error when umockdev fails. */
    explicit UsbBridge(Scanner& scanner);
    ~UsbBridge();
    UsbBridge(const UsbBridge&) = delete;
    UsbBridge& operator=(const UsbBridge&) = delete;

    const std::string& rootDir() const;
    const std::string& devNode() const;

    /* Runs argv under umockdev-wrapper with UMOCKDEV_DIR set and serves it
     * until it exits. Returns its exit status, 128 + signal when it died by a
     * signal. timeoutMs > 0 kills it after that long. */
    int Run(const std::vector<std::string>& argv, int timeoutMs = 0);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace vexo_emu

#endif
