/* The USB side of the emulated HID devices: each terminal is a USB function
 * on the shared usbfs bus, with its output cut into input reports. */
#include <algorithm>
#include <deque>

#include "CardTerminal.h"
#include "UsbBus.h"

namespace vexo_card_emu {
namespace {

using vexo_usbfs::ControlAnswer;
using vexo_usbfs::Setup;
using vexo_usbfs::Transfer;
using vexo_usbfs::TransferType;

constexpr size_t kMaxQueuedReports = 256;  // beyond that the host stopped reading: drop

constexpr uint8_t kReportDescriptor[] = {
    0x06, 0x00, 0xFF,  // usage page (vendor)
    0x09, 0x01,        // usage
    0xA1, 0x01,        // collection (application)
    0x15, 0x00, 0x26, 0xFF, 0x00, 0x75, 0x08, 0x95, kHidReportSize,
    0x09, 0x01, 0x81, 0x02,  // input report
    0x09, 0x01, 0x91, 0x02,  // output report
    0xC0};

Bytes Descriptors(uint16_t vid, uint16_t pid) {
    const uint8_t r = sizeof kReportDescriptor;
    return {18, 1, 0x00, 0x02, 0, 0, 0, 64, uint8_t(vid), uint8_t(vid >> 8), uint8_t(pid), uint8_t(pid >> 8),
            0x00, 0x01, 1, 2, 0, 1,
            9, 2, 41, 0, 1, 1, 0, 0x80, 50,
            9, 4, 0, 0, 2, 3, 0, 0, 0,
            9, 0x21, 0x11, 0x01, 0, 1, 0x22, r, 0,
            7, 5, kHidInEndpoint, 3, kHidReportSize, 0, 1,
            7, 5, kHidOutEndpoint, 3, kHidReportSize, 0, 1};
}

/* One terminal as a HID device: output reports (OUT endpoint or SET_REPORT)
 * go to the terminal, its writes come back as input reports (IN endpoint or
 * GET_REPORT, which waits for the next one). */
class HidFunction : public vexo_usbfs::UsbFunction {
public:
    explicit HidFunction(CardTerminal& t) : terminal_(t) {}

    bool Gone() const override { return gone_; }
    void Unplug() { gone_ = true; }
    const HidBridge::Counts& counts() const { return counts_; }

    void Poll() override {
        for (Output& o : terminal_.Due(Clock::now())) {
            if (o.hangup) {
                gone_ = true;
                continue;
            }
            if (reports_.size() > kMaxQueuedReports) continue;
            for (size_t at = 0; at < o.bytes.size(); at += kHidReportSize) {
                Bytes r(kHidReportSize, 0);
                std::copy(o.bytes.begin() + long(at),
                          o.bytes.begin() + long(std::min(o.bytes.size(), at + kHidReportSize)), r.begin());
                reports_.push_back(std::move(r));
            }
        }
    }

    bool Accept(const Transfer& t) override {
        if (t.endpoint == kHidOutEndpoint) ++counts_.outTransfers;
        else if (t.endpoint == kHidInEndpoint) ++counts_.inTransfers;
        else return false;
        return true;
    }

    bool Complete(Transfer& t) override {
        if (!t.isIn() && t.type != TransferType::Control) {
            terminal_.Receive(t.out.data(), t.out.size(), Clock::now(), true);
            t.actual = t.length;
            return true;
        }
        if (reports_.empty()) return false;
        t.Reply(std::move(reports_.front()));
        reports_.pop_front();
        return true;
    }

    ControlAnswer Control(Transfer& t) override {
        const Setup s = Setup::Of(t);
        if (s.requestType == 0x21 && s.request == 0x09) {  // SET_REPORT
            ++counts_.setReports;
            terminal_.Receive(t.out.data() + 8, t.out.size() - 8, Clock::now(), true);
            t.actual = uint32_t(t.out.size() - 8);
            return ControlAnswer::Done;
        }
        if (s.requestType == 0xA1 && s.request == 0x01) {  // GET_REPORT: the next input report
            ++counts_.getReports;
            return ControlAnswer::Wait;
        }
        if (s.requestType == 0x81 && s.request == 6 && (s.value >> 8) == 0x22) {  // the report descriptor
            Bytes d(kReportDescriptor, kReportDescriptor + sizeof kReportDescriptor);
            if (d.size() > s.length) d.resize(s.length);
            t.Reply(std::move(d));
            return ControlAnswer::Done;
        }
        if (s.requestType == 0x21 && s.request == 0x0A) return ControlAnswer::Done;  // SET_IDLE
        return ControlAnswer::Standard;
    }

private:
    CardTerminal& terminal_;
    std::deque<Bytes> reports_;  // input reports waiting for the host
    bool gone_ = false;
    HidBridge::Counts counts_;
};

}  // namespace

struct HidBridge::Impl {
    std::deque<HidFunction> functions;  // before the bus, which serves them
    vexo_usbfs::UsbBus bus;

    void Add(CardTerminal& terminal, uint16_t vid, uint16_t pid, int devnum) {
        functions.emplace_back(terminal);
        vexo_usbfs::DeviceInfo info;
        info.devnum = devnum;
        info.port = devnum;
        info.speed = 12;
        info.descriptors = Descriptors(vid, pid);
        bus.Add(info, functions.back());
    }
};

HidBridge::HidBridge(CardTerminal& terminal, CardTerminal* pinPad) : impl_(std::make_unique<Impl>()) {
    impl_->Add(terminal, terminal.options().usbVendorId, terminal.options().usbProductId, 2);
    if (pinPad) impl_->Add(*pinPad, kPinPadVendorId, kPinPadProductId, 3);
}

HidBridge::~HidBridge() = default;

const std::string& HidBridge::rootDir() const { return impl_->bus.rootDir(); }

void HidBridge::Unplug() {
    auto lock = impl_->bus.Lock();
    impl_->functions.front().Unplug();
}

HidBridge::Counts HidBridge::counts(size_t device) const {
    auto lock = impl_->bus.Lock();
    return device < impl_->functions.size() ? impl_->functions[device].counts() : Counts{};
}

int HidBridge::Run(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnv, int timeoutMs) {
    return impl_->bus.Run(argv, extraEnv, timeoutMs);
}

}  // namespace vexo_card_emu
