/* The USB front of the second-generation scanner on the shared usbfs bus,
 * as libusb-0.1 reaches it: the 12-byte command block comes in a vendor
 * control transfer (request 4), data and the 3-byte status travel over the
 * bulk endpoints, button reports over the interrupt endpoint. A stalled
 * exchange answers EPIPE until CLEAR_HALT; a hung one leaves transfers
 * pending until the host gives up; a vanished device answers ENODEV until it is plugged in again, as
 * a new device. */
#ifndef VEXO_EMU_GEN2_USB_H
#define VEXO_EMU_GEN2_USB_H

#include <memory>
#include <string>
#include <vector>

#include "Gen2Scanner.h"

namespace vexo_emu::gen2 {

class UsbFront {
public:
    /* Builds the testbed; throws std::runtime_error when umockdev fails. */
    explicit UsbFront(Scanner& scanner);
    ~UsbFront();
    UsbFront(const UsbFront&) = delete;
    UsbFront& operator=(const UsbFront&) = delete;

    const std::string& rootDir() const;
    /* Runs argv under umockdev-wrapper and serves it until it exits. */
    int Run(const std::vector<std::string>& argv, const std::vector<std::string>& env = {}, int timeoutMs = 0);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace vexo_emu::gen2

#endif
