/*
 * Carries the USB transfers of an emulated bus to the steps of a scanner exchange and back. A
 * vendor control transfer starts an exchange with its command block; bulk transfers then move the
 * data and fetch the status, and the scanner's phase decides which of them can complete. No
 * exchange state is kept here, so the scanner must outlive the front.
 */
#include "Gen2Usb.h"

#include <cerrno>

#include "UsbBus.h"

namespace vexo_emu::gen2 {

namespace {

using vexo_usbfs::ControlAnswer;
using vexo_usbfs::Setup;
using vexo_usbfs::Transfer;
using vexo_usbfs::TransferType;

class Function : public vexo_usbfs::UsbFunction {
public:
    explicit Function(Scanner& s) : scanner_(s) {}

    bool Gone() const override { return scanner_.phase() == Phase::Gone; }
    vexo_usbfs::Presence Where() override {
        return scanner_.PluggedIn() ? vexo_usbfs::Presence::PluggedIn : vexo_usbfs::Presence::Unplugged;
    }

    ControlAnswer Control(Transfer& t) override {
        const Setup s = Setup::Of(t);
        if (s.requestType != 0x40 || s.request != 4) return ControlAnswer::Standard;
        // The buffer holds the 8-byte setup packet and then the block, so it needs at least 20
        // bytes.
        if (s.length != kBlockSize || t.out.size() < 8 + kBlockSize) {
            t.Fail(-EPIPE);
            return ControlAnswer::Done;
        }
        /* A new block ends an exchange the host gave up. */
        if (scanner_.phase() == Phase::Hung) scanner_.Reset();
        scanner_.Command(t.out.data() + 8, kBlockSize);
        t.actual = uint32_t(kBlockSize);
        return ControlAnswer::Done;
    }

    bool Accept(const Transfer& t) override {
        if (t.type == TransferType::Bulk) return t.endpoint == kBulkIn || t.endpoint == kBulkOut;
        return t.type == TransferType::Interrupt && t.endpoint == kInterruptIn;
    }

    // False leaves the transfer pending, as when a bulk read comes before the scanner has data or
    // status for it. Button reports are looked at first, so they get through whatever the phase,
    // even a stall.
    bool Complete(Transfer& t) override {
        if (t.endpoint == kInterruptIn) {
            auto report = scanner_.TakeButton();
            if (!report) return false;
            t.Reply(Bytes(report->begin(), report->end()));
            return true;
        }
        const Phase phase = scanner_.phase();
        if (phase == Phase::Stalled) {
            t.Fail(-EPIPE);
            return true;
        }
        if (t.endpoint == kBulkOut) {
            if (phase != Phase::DataOut) return false;
            t.actual = uint32_t(scanner_.WriteData(t.out.data(), t.out.size()));
            return true;
        }
        if (phase == Phase::DataIn) {
            t.Reply(scanner_.ReadData(t.length));
            return true;
        }
        // The status is read in one piece and reading it ends the exchange, so a shorter transfer
        // stays pending.
        if (phase == Phase::Status && t.length >= 3) {
            t.Reply(scanner_.ReadStatus());
            return true;
        }
        return false;
    }

    void ClearHalt(uint8_t) override { scanner_.ClearHalt(); }
    void Reset() override { scanner_.Reset(); }
    void Connected() override { scanner_.sheetCounter().Connected(); }

private:
    Scanner& scanner_;
};

}  // namespace

// The bus is handed a reference to function, which is therefore declared first: it is built before
// the bus and destroyed after it.
struct UsbFront::Impl {
    Function function;
    vexo_usbfs::UsbBus bus;
    explicit Impl(Scanner& s) : function(s) {}
};

UsbFront::UsbFront(Scanner& scanner) : impl_(std::make_unique<Impl>(scanner)) {
    const Profile& p = scanner.profile();
    vexo_usbfs::DeviceInfo info;
    info.devnum = 2;
    info.port = 1;
    info.speed = 480;
    info.descriptors = UsbDescriptors(p);
    info.strings = {p.manufacturer, p.product, p.serial};
    impl_->bus.Add(info, impl_->function);
}

// Defined here because unique_ptr can only delete Impl where the type is complete.
UsbFront::~UsbFront() = default;

const std::string& UsbFront::rootDir() const { return impl_->bus.rootDir(); }

int UsbFront::Run(const std::vector<std::string>& argv, const std::vector<std::string>& env, int timeoutMs) {
    return impl_->bus.Run(argv, env, timeoutMs);
}

}  // namespace vexo_emu::gen2
