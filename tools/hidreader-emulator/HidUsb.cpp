/*
 * Puts a HidReader on the usbfs bus as a device that talks through control requests alone. Add
 * wraps the reader in a Function and registers it with its descriptors; while Run has the command
 * going, Function passes output reports to the reader and fetches its input reports. Function also
 * counts these requests and notes their time-outs, which the query methods read under the bus
 * lock. The reader is held by reference, so it must outlive this object.
 */
#include "HidUsb.h"

#include <cerrno>

namespace vexo_hidreader_emu {

using vexo_usbfs::ControlAnswer;
using vexo_usbfs::Setup;
using vexo_usbfs::Transfer;

// The total length 34 is 9 + 9 + 9 + 7: configuration, interface, HID and endpoint descriptors.
// The 18-byte device descriptor before them does not count. Two-byte values go low byte first, so
// vendor 0x0425 is sent as 25 04.
Bytes ReaderDescriptors() {
    const uint8_t report = 36;  /* a vendor report descriptor's length */
    return {18, 1, 0x10, 0x01, 0, 0, 0, 64, uint8_t(kVendorId), uint8_t(kVendorId >> 8), uint8_t(kProductId),
            uint8_t(kProductId >> 8), 0x00, 0x01, 1, 2, 0, 1,
            9, 2, 34, 0, 1, 1, 0, 0x80, 50,
            9, 4, 0, 0, 1, 3, 0, 0, 0,
            9, 0x21, 0x11, 0x01, 0, 1, 0x22, report, 0,
            7, 5, 0x81, 3, uint8_t(kReport), 0, 10};
}

class HidUsb::Function : public vexo_usbfs::UsbFunction {
public:
    explicit Function(HidReader& reader) : reader_(reader) {}

    bool Gone() const override { return reader_.Gone(); }
    // Refuses endpoint transfers, although the descriptors list interrupt endpoint 0x81.
    bool Accept(const Transfer&) override { return false; }
    bool Complete(Transfer&) override { return false; }
    /* A HID driver holds the interface until the host detaches it. */
    int DriverRequest(unsigned, unsigned) override { return 0; }

    ControlAnswer Control(Transfer& t) override {
        const Setup s = Setup::Of(t);
        if (s.requestType == 0x21 && s.request == 0x09 && s.value == 0x0200) {
            ++setReports_;
            timeouts_.insert(t.timeoutMs);
            // The 8 setup bytes come before the report in t.out. EPIPE is how usbfs tells the host
            // of a stall.
            if (!reader_.Output(t.out.data() + 8, t.out.size() - 8)) t.Fail(-EPIPE);
            else t.actual = s.length;
            return ControlAnswer::Done;
        }
        if (s.requestType == 0xA1 && s.request == 0x01 && s.value == 0x0100) {
            ++getReports_;
            timeouts_.insert(t.timeoutMs);
            t.Reply(reader_.Input());
            return ControlAnswer::Done;
        }
        return ControlAnswer::Standard;
    }

    int setReports() const { return setReports_; }
    int getReports() const { return getReports_; }
    const std::set<uint32_t>& timeouts() const { return timeouts_; }

private:
    HidReader& reader_;
    int setReports_ = 0, getReports_ = 0;
    std::set<uint32_t> timeouts_;
};

HidUsb::HidUsb() = default;
HidUsb::~HidUsb() = default;

std::string HidUsb::Add(HidReader& reader, int devnum, int port) {
    // Held by pointer, so the reference given to the bus stays valid when the vector grows.
    functions_.push_back(std::make_unique<Function>(reader));
    vexo_usbfs::DeviceInfo info;
    info.devnum = devnum;
    info.port = port;
    info.seekableNode = true;
    info.descriptors = ReaderDescriptors();
    return bus_.Add(info, *functions_.back());
}

int HidUsb::Run(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnv, int timeoutMs) {
    return bus_.Run(argv, extraEnv, timeoutMs);
}

int HidUsb::SetReports(size_t device) const {
    auto lock = bus_.Lock();
    return functions_.at(device)->setReports();
}

int HidUsb::GetReports(size_t device) const {
    auto lock = bus_.Lock();
    return functions_.at(device)->getReports();
}

std::set<uint32_t> HidUsb::ReportTimeouts(size_t device) const {
    auto lock = bus_.Lock();
    return functions_.at(device)->timeouts();
}

}  // namespace vexo_hidreader_emu
