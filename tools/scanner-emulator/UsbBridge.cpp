/*
 * Presents the scanner as a USB device on an emulated bus. The bus hands each transfer to an
 * adapter, which looks at the scanner's current phase to decide whether it is a command block,
 * data, the status byte or a failure. A transfer that does not fit the phase gets no outcome yet.
 * The adapter keeps only one flag of its own, for exchanges that hang; the rest of the state is in
 * the scanner, which must outlive the bridge.
 */
#include "UsbBridge.h"

#include <algorithm>
#include <cerrno>

#include "UsbBus.h"

namespace vexo_emu {
namespace {

using vexo_usbfs::Transfer;
using vexo_usbfs::TransferType;

constexpr uint16_t kMaxPacket = 512;

std::vector<uint8_t> DeviceDescriptor(const ModelProfile& p) {
    return {18, 1, 0x00, 0x02, 0, 0, 0, 64,
            uint8_t(p.vendorId), uint8_t(p.vendorId >> 8),
            uint8_t(p.productId), uint8_t(p.productId >> 8),
            0x00, 0x01, 1, 2, 3, 1};
}

std::vector<uint8_t> ConfigDescriptor() {
    const uint8_t lo = uint8_t(kMaxPacket), hi = uint8_t(kMaxPacket >> 8);
    // 39 is the length of all the rows together, 9 + 9 + 3 * 7. Another endpoint changes it, and
    // also the endpoint count of 3 in the second row.
    return {9, 2, 39, 0, 1, 1, 0, 0xC0, 50,
            9, 4, 0, 0, 3, 0xFF, 0xFF, 0xFF, 0,
            7, 5, kBulkInEndpoint, 2, lo, hi, 0,
            7, 5, kBulkOutEndpoint, 2, lo, hi, 0,
            7, 5, kInterruptEndpoint, 3, kButtonReportSize, 0, 10};
}

/* The scanner's endpoints: command blocks and data on the bulk pipes, button
 * reports on the interrupt pipe, its faults as the transfers' outcome. */
class ScannerFunction : public vexo_usbfs::UsbFunction {
public:
    explicit ScannerFunction(Scanner& s) : scanner_(s) {}

    bool Gone() const override { return scanner_.phase() == Phase::Gone; }
    vexo_usbfs::Presence Where() override {
        return scanner_.PluggedIn() ? vexo_usbfs::Presence::PluggedIn : vexo_usbfs::Presence::Unplugged;
    }

    bool Accept(const Transfer& t) override {
        if (t.type == TransferType::Bulk) return t.endpoint == kBulkInEndpoint || t.endpoint == kBulkOutEndpoint;
        return t.type == TransferType::Interrupt && t.endpoint == kInterruptEndpoint;
    }

    // Returns true once the transfer has its reply or its error, and false when the scanner has
    // nothing for it in this phase, leaving the transfer untouched.
    bool Complete(Transfer& t) override {
        // Handled before the phase is looked at, so button reports still get through while the
        // bulk pipes are stalled or an exchange hangs.
        if (t.endpoint == kInterruptEndpoint) {
            std::optional<ButtonReport> report = scanner_.TakeButton();
            if (!report) return false;
            t.Reply(std::vector<uint8_t>(report->begin(), report->end()));
            return true;
        }
        const Phase phase = scanner_.phase();
        if (phase == Phase::Stalled) {
            t.Fail(-EPIPE);
            return true;
        }
        if (t.endpoint == kBulkOutEndpoint) {
            /* A hung exchange takes nothing more, not even its data, until
             * the host gives up a transfer: then a new command block starts. */
            if (phase == Phase::Idle || (phase == Phase::Hung && abandoned_)) {
                if (t.out.size() != kBlockSize) {
                    t.Fail(-EPIPE);  // not a command block
                    return true;
                }
                // Cleared before the new command runs: should that one hang too, the host must
                // give up another transfer before a further block is taken.
                abandoned_ = false;
                scanner_.Command(t.out.data(), t.out.size());
                t.actual = uint32_t(kBlockSize);
                return true;
            }
            if (phase == Phase::DataOut) {
                t.actual = uint32_t(scanner_.WriteData(t.out.data(), t.out.size()));
                return true;
            }
            return false;
        }
        if (phase == Phase::DataIn) {
            // With 40000 bytes pending, transfers of 16384 are served twice, and the third, facing
            // the last 7232, overflows. A single transfer of 65536 overflows at once.
            if (scanner_.Oversized() && scanner_.PendingIn() <= t.length) {
                /* More data than the transfer can take: the transfer that
                 * reaches the end of the asked-for data overflows, and the
                 * exchange is over. */
                t.Fail(-EOVERFLOW);
                scanner_.Abort();
                return true;
            }
            t.Reply(scanner_.ReadData(t.length));
            return true;
        }
        // A transfer of zero length has no room for the status byte and must not use it up.
        if (phase == Phase::Status && t.length > 0) {
            t.Reply({scanner_.ReadStatus()});
            return true;
        }
        return false;
    }

    void Discarded(const Transfer&) override {
        // Only a transfer given up during a hang counts; in other phases the exchange carries on
        // as it was.
        if (scanner_.phase() == Phase::Hung) abandoned_ = true;
    }
    void ClearHalt(uint8_t) override { scanner_.ClearHalt(); }
    void Reset() override { scanner_.Reset(); }
    void Connected() override { scanner_.sheetCounter().Connected(); }

private:
    Scanner& scanner_;
    bool abandoned_ = false;  // the host gave up a transfer of the hung exchange
};

}  // namespace

// The configuration follows the device descriptor directly, in one block.
std::vector<uint8_t> UsbDescriptors(const ModelProfile& profile) {
    std::vector<uint8_t> d = DeviceDescriptor(profile), c = ConfigDescriptor();
    d.insert(d.end(), c.begin(), c.end());
    return d;
}

// Members are destroyed in reverse order, so the bus goes before the function that was registered
// with it. Keep function declared first.
struct UsbBridge::Impl {
    ScannerFunction function;
    vexo_usbfs::UsbBus bus;
    std::string node;

    explicit Impl(Scanner& s) : function(s) {}
};

vexo_usbfs::DeviceInfo UsbDeviceInfo(const ModelProfile& p) {
    vexo_usbfs::DeviceInfo info;
    info.devnum = 2;
    info.port = 1;
    info.speed = 480;
    info.descriptors = UsbDescriptors(p);
    info.strings = {p.manufacturer, p.product, p.serial};
    info.bulkContinuation = true;
    info.bulkScatterGather = true;
    return info;
}

// The device is added only after Impl is complete, as the bus is given the function that lives
// inside it.
UsbBridge::UsbBridge(Scanner& scanner) : impl_(std::make_unique<Impl>(scanner)) {
    impl_->node = impl_->bus.Add(UsbDeviceInfo(scanner.profile()), impl_->function);
}

// Defaulted here because unique_ptr needs the complete Impl to delete it.
UsbBridge::~UsbBridge() = default;

const std::string& UsbBridge::rootDir() const { return impl_->bus.rootDir(); }
const std::string& UsbBridge::devNode() const { return impl_->node; }

int UsbBridge::Run(const std::vector<std::string>& argv, int timeoutMs) {
    return impl_->bus.Run(argv, {}, timeoutMs);
}

}  // namespace vexo_emu
