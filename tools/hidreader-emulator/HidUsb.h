/* The emulated HID reader on the shared usbfs bus: device 0425:8159 with
 * interface 0 of class HID; SET_REPORT 21 09 0200 carries the request
 * packet, GET_REPORT A1 01 0100 fetches the next input report. The node
 * holds the descriptors as a file, as usbfs gives them to a read. */
#ifndef VEXO_HIDREADER_EMU_HID_USB_H
#define VEXO_HIDREADER_EMU_HID_USB_H

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "HidReader.h"
#include "UsbBus.h"

namespace vexo_hidreader_emu {

Bytes ReaderDescriptors();

class HidUsb {
public:
    HidUsb();
    ~HidUsb();
    HidUsb(const HidUsb&) = delete;
    HidUsb& operator=(const HidUsb&) = delete;

    /* Puts the reader on bus 1 as device devnum; returns its node. */
    std::string Add(HidReader& reader, int devnum = 2, int port = 1);
    vexo_usbfs::UsbBus& bus() { return bus_; }
    int Run(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnv = {}, int timeoutMs = 0);
    /* How many SET_REPORT and GET_REPORT requests device n received. */
    int SetReports(size_t device) const;
    int GetReports(size_t device) const;
    /* The time-outs that device n's SET_REPORT and GET_REPORT requests carried. */
    std::set<uint32_t> ReportTimeouts(size_t device) const;

    class Function;

private:
    mutable vexo_usbfs::UsbBus bus_;  // locked by the const queries too
    std::vector<std::unique_ptr<Function>> functions_;
};

}  // namespace vexo_hidreader_emu

#endif
