/* The USB module on the shared usbfs bus, in one of two forms:
 * - vendor: a vendor interface with bulk IN 0x81 and bulk OUT 0x02 or 0x01;
 *   a control request C0 (code 0 or 1, value = the byte count's low 16 bits,
 *   2 bytes answered) announces each transfer;
 * - mass storage: interface class 8/6/0x50 with the same endpoints; each
 *   transfer comes in a 31-byte command block ("USBC", command 0x85 to the
 *   host, 0x86 to the module) and ends with a 13-byte status block ("USBS",
 *   the block's tag, a residue, status 0). The module repeats the transfer
 *   length as the residue of a transfer to it, 0 for one to the host.
 * Bulk transfers on another OUT endpoint are refused. Programs reach it under
 * umockdev-wrapper (Run). */
#ifndef VEXO_FINGER_EMU_USB_LINK_H
#define VEXO_FINGER_EMU_USB_LINK_H

#include <memory>
#include <string>
#include <vector>

#include "FingerModule.h"

namespace vexo_finger_emu {

struct UsbIdentity {
    uint16_t vendorId = 0x2109;
    uint16_t productId = 0x7638;
    uint8_t outEndpoint = 0x02;
    bool massStorage = false;
};

class UsbLink {
public:
    UsbLink(FingerModule& module, const UsbIdentity& identity);
    ~UsbLink();
    UsbLink(const UsbLink&) = delete;
    UsbLink& operator=(const UsbLink&) = delete;

    const std::string& rootDir() const;
    /* Runs argv under umockdev-wrapper and serves it until it exits: its exit
     * status (128 + signal when it died by one); timeoutMs > 0 kills it then. */
    int Run(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnv = {}, int timeoutMs = 0);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace vexo_finger_emu

#endif
