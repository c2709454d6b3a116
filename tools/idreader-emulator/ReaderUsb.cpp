/*
 * Offers an IdReader as one of five kinds of USB device, which differ in ids, descriptors and the
 * way they carry bytes. Host data goes from Complete or Control into the reader's Receive; Poll
 * gathers the due replies in pending_, and the host's reads take them from there. Kind 1 moves
 * reports by control requests, kinds 2 and 3 by interrupt transfers with a count byte, kinds 4 and
 * 5 by plain bulk transfers. A Function without a reader stands for some other device on the bus.
 * The queries and Unplug reach a Function under the bus lock.
 */
#include "ReaderUsb.h"

#include <algorithm>
#include <cerrno>
#include <deque>

namespace vexo_idreader_emu {

using vexo_usbfs::ControlAnswer;
using vexo_usbfs::Setup;
using vexo_usbfs::Transfer;
using vexo_usbfs::TransferType;

namespace {

constexpr size_t kReport = 64;

// Declares input and output reports of 64 fields of 8 bits without a report ID, so no ID byte
// comes before the data. HidDescriptor takes its length from this array.
const uint8_t kReportDescriptor[] = {
    0x06, 0x00, 0xFF,  // usage page (vendor)
    0x09, 0x01,        // usage
    0xA1, 0x01,        // collection (application)
    0x15, 0x00, 0x26, 0xFF, 0x00, 0x75, 0x08, 0x95, uint8_t(kReport),
    0x09, 0x01, 0x81, 0x02,  // input report
    0x09, 0x01, 0x91, 0x02,  // output report
    0xC0};

struct KindIds {
    uint16_t vendor, product;
};
// Indexed by kind, 1 to 5; entry 0 is a filler. The lookups do not check the range, so the caller
// must.
constexpr KindIds kIds[6] = {{0, 0}, {0x10C4, 0x8468}, {0x10C4, 0xEA80}, {0x2109, 0x7638}, {0x0400, 0xC35A},
                             {0x1A86, 0x7523}};

Bytes DeviceDescriptor(uint16_t vendor, uint16_t product) {
    return {18, 1, 0x00, 0x02, 0, 0, 0, 64, uint8_t(vendor), uint8_t(vendor >> 8), uint8_t(product), uint8_t(product >> 8),
            0x00, 0x01, 1, 2, 0, 1};
}

// Attributes 2 means bulk and 3 interrupt. The size fills just the low byte of its field, which is
// enough for sizes up to 255.
Bytes Endpoint(uint8_t address, uint8_t attributes, uint8_t size) { return {7, 5, address, attributes, size, 0, 1}; }

bool HidKind(int kind) { return kind >= 1 && kind <= 3; }

Bytes HidDescriptor() { return {9, 0x21, 0x11, 0x01, 0, 1, 0x22, uint8_t(sizeof kReportDescriptor), 0}; }

}  // namespace

uint16_t VendorOfKind(int kind) { return kIds[kind].vendor; }
uint16_t ProductOfKind(int kind) { return kIds[kind].product; }

// Builds from the inside out, because the interface needs the endpoint count and the configuration
// needs the total length. For kind 2 that is 2 endpoints and 9 + 9 + 9 + 14 = 41 bytes; the device
// descriptor goes in front and is not counted.
Bytes KindDescriptors(int kind) {
    Bytes endpoints;
    auto add = [&endpoints](const Bytes& e) { endpoints.insert(endpoints.end(), e.begin(), e.end()); };
    switch (kind) {
    case 1: add(Endpoint(0x81, 3, kReport)); break;
    case 2:
    case 3:
        add(Endpoint(0x81, 3, kReport));
        add(Endpoint(0x02, 3, kReport));
        break;
    case 4:
        add(Endpoint(0x81, 2, kReport));
        add(Endpoint(0x02, 2, kReport));
        break;
    // Kind 5 ends here, with three endpoints, of which Accept serves the two bulk ones.
    default:
        add(Endpoint(0x82, 2, 32));
        add(Endpoint(0x02, 2, 32));
        add(Endpoint(0x81, 3, 8));
        break;
    }
    Bytes interface_and_endpoints;
    // An endpoint descriptor has 7 bytes, so 21 bytes mean 3 endpoints.
    const uint8_t count = uint8_t(endpoints.size() / 7);
    interface_and_endpoints = {9, 4, 0, 0, count, uint8_t(HidKind(kind) ? 3 : 0xFF), 0, 0, 0};
    if (HidKind(kind)) {
        const Bytes hid = HidDescriptor();
        interface_and_endpoints.insert(interface_and_endpoints.end(), hid.begin(), hid.end());
    }
    interface_and_endpoints.insert(interface_and_endpoints.end(), endpoints.begin(), endpoints.end());
    const uint16_t total = uint16_t(9 + interface_and_endpoints.size());
    Bytes d = DeviceDescriptor(kIds[kind].vendor, kIds[kind].product);
    const Bytes config = {9, 2, uint8_t(total), uint8_t(total >> 8), 1, 1, 0, 0x80, 50};
    d.insert(d.end(), config.begin(), config.end());
    d.insert(d.end(), interface_and_endpoints.begin(), interface_and_endpoints.end());
    return d;
}

/* One reader as a USB function of its kind. */
class ReaderUsb::Function : public vexo_usbfs::UsbFunction {
public:
    Function(IdReader* reader, int kind, UsbFaults faults) : reader_(reader), kind_(kind), faults_(faults) {}

    bool Gone() const override { return gone_; }
    void Unplug() { gone_ = true; }
    const std::vector<ControlRecord>& controls() const { return controls_; }
    int claims() const { return claims_; }
    int releases() const { return releases_; }
    const std::vector<uint32_t>& outTransfers() const { return outTransfers_; }

    // Joins the due replies into one byte stream. The borders between them are lost, so one read
    // may carry the end of a reply and the start of the next. Bytes gathered before a hangup stay
    // in pending_.
    void Poll() override {
        if (!reader_) return;
        for (Output& o : reader_->Due(Clock::now())) {
            if (o.hangup) gone_ = true;
            else pending_.insert(pending_.end(), o.bytes.begin(), o.bytes.end());
        }
    }

    // Kind 1 falls to the default, as its reports travel in Control. Refusing when there is no
    // reader is what lets Complete use reader_ without a test.
    bool Accept(const Transfer& t) override {
        if (!reader_) return false;
        const bool interrupt = t.type == TransferType::Interrupt, bulk = t.type == TransferType::Bulk;
        switch (kind_) {
        case 2:
        case 3: return interrupt && (t.endpoint == 0x81 || t.endpoint == 0x02);
        case 4: return bulk && (t.endpoint == 0x81 || t.endpoint == 0x02);
        case 5: return bulk && (t.endpoint == 0x82 || t.endpoint == 0x02);
        default: return false;
        }
    }

    bool Complete(Transfer& t) override {
        if (!t.isIn()) {
            outTransfers_.push_back(t.length);
            if (kind_ == 2 || kind_ == 3) {
                // The first byte says how many of the following bytes count; the rest is padding.
                // It is cut to what was really sent: a 64-byte report claiming 200 yields 63. The
                // empty test keeps size() - 1 from wrapping.
                const size_t count = t.out.empty() ? 0 : std::min<size_t>(t.out[0], t.out.size() - 1);
                reader_->Receive(t.out.data() + 1, count);
            } else {
                reader_->Receive(t.out.data(), t.out.size());
            }
            t.actual = t.length;
            return true;
        }
        // Gathers replies first, so a reply that came due since the last poll can finish this
        // transfer.
        Poll();
        if (pending_.empty()) return false;
        if (kind_ == 2 || kind_ == 3) {
            Bytes report(kReport, 0);
            // One byte of the report is the count, leaving 63 for data. A 100-byte reply takes two
            // reports, with 63 and 37 bytes.
            const size_t n = std::min(pending_.size(), kReport - 1);
            // The fault changes just the announced count; the n data bytes are still copied and
            // removed from pending_.
            report[0] = faults_.countByte >= 0 ? uint8_t(faults_.countByte) : uint8_t(n);
            std::copy(pending_.begin(), pending_.begin() + long(n), report.begin() + 1);
            pending_.erase(pending_.begin(), pending_.begin() + long(n));
            t.Reply(std::move(report));
        } else {
            // No count byte here: the host gets as much as is pending and fits its buffer, and the
            // rest waits for the next read.
            const size_t n = std::min(pending_.size(), size_t(t.room()));
            t.Reply(Bytes(pending_.begin(), pending_.begin() + long(n)));
            pending_.erase(pending_.begin(), pending_.begin() + long(n));
        }
        return true;
    }

    ControlAnswer Control(Transfer& t) override {
        const Setup s = Setup::Of(t);
        // A host asks for the HID and report descriptors with a standard GET_DESCRIPTOR to the
        // interface. They must be picked out here, or the next test would pass them on as
        // Standard.
        const bool hidDescriptor = s.requestType == 0x81 && s.request == 6 && HidKind(kind_) &&
                                   (s.value == 0x2100 || s.value == 0x2200);
        if ((s.requestType & 0x60) == 0 && !hidDescriptor) return ControlAnswer::Standard;
        // Recorded before it is answered, so stalled requests are in the list too. The first 8
        // bytes of t.out are the setup, the rest its data.
        controls_.push_back({s.requestType, s.request, s.value, s.index, Bytes(t.out.begin() + 8, t.out.end())});
        if (hidDescriptor && s.value == 0x2100) {
            if (faults_.hidDescriptorStall) {
                t.Fail(-EPIPE);
            } else {
                Bytes d = HidDescriptor();
                if (faults_.reportDescriptorAnnounced >= 0) {
                    // Changes the report descriptor's announced length, low byte first in bytes 7
                    // and 8; the report descriptor itself keeps its size.
                    d[7] = uint8_t(faults_.reportDescriptorAnnounced);
                    d[8] = uint8_t(faults_.reportDescriptorAnnounced >> 8);
                }
                if (faults_.hidDescriptorShort) d.resize(5);
                // Applied last, so it overrides the cut to 5 bytes. A value above 9 pads the
                // descriptor with zeros.
                if (faults_.hidDescriptorBytes >= 0) d.resize(size_t(faults_.hidDescriptorBytes));
                t.Reply(std::move(d));
            }
            return ControlAnswer::Done;
        }
        // The HID descriptor's request has returned above, so this is value 0x2200, the report
        // descriptor.
        if (hidDescriptor) {
            if (faults_.reportDescriptorStall) {
                t.Fail(-EPIPE);
            } else {
                Bytes d(kReportDescriptor, kReportDescriptor + sizeof kReportDescriptor);
                if (faults_.reportDescriptorShort) d.resize(d.size() - 3);
                t.Reply(std::move(d));
            }
            return ControlAnswer::Done;
        }
        if (kind_ == 1 && reader_ && s.requestType == 0x21 && s.request == 9 && s.value == 0x0200) {
            // Unlike kinds 2 and 3, this report has no count byte and goes to the reader whole;
            // the frame search there drops padding that holds no AA.
            reader_->Receive(t.out.data() + 8, t.out.size() - 8);
            t.actual = s.length;
            return ControlAnswer::Done;
        }
        if (kind_ == 1 && reader_ && s.requestType == 0xA1 && s.request == 1 && s.value == 0x0100) {
            Poll();
            // With no reply bytes due the request is left waiting, not answered with an empty
            // report.
            if (pending_.empty()) return ControlAnswer::Wait;
            // Limited by what is pending, the report size and the length asked for. The report is
            // not padded, so the last one of a reply may be short.
            const size_t n = std::min({pending_.size(), kReport, size_t(s.length)});
            t.Reply(Bytes(pending_.begin(), pending_.begin() + long(n)));
            pending_.erase(pending_.begin(), pending_.begin() + long(n));
            return ControlAnswer::Done;
        }
        // The data is recorded above but not acted on, and the reader works whether or not this
        // request came.
        if ((kind_ == 2 || kind_ == 3) && s.requestType == 0x21 && s.request == 9 && s.value == 0x0341) {
            if (faults_.setupStall) t.Fail(-EPIPE);
            else t.actual = s.length;
            return ControlAnswer::Done;
        }
        if (kind_ == 5 && s.requestType == 0x40 && s.request == 0x9A) {
            t.actual = 0;
            return ControlAnswer::Done;
        }
        // Class and vendor requests not handled above stall.
        t.Fail(-EPIPE);
        return ControlAnswer::Done;
    }

    int Interface(unsigned number, bool claim) override {
        if (number != 0) return -1;
        if (!claim) {
            ++releases_;
            return -1;
        }
        ++claims_;
        // With claimBusy at 2, the first two claims return claimErrno and the third goes through;
        // claims_ counts all three.
        if (faults_.claimBusy > 0) {
            --faults_.claimBusy;
            return faults_.claimErrno;
        }
        return -1;
    }

    int DriverRequest(unsigned, unsigned) override {
        // A set detachError wins over driverBound. ENODATA is the usbfs answer when no driver
        // holds the interface.
        if (faults_.detachError) return faults_.detachError;
        return faults_.driverBound ? 0 : ENODATA;
    }

private:
    IdReader* reader_;
    const int kind_;
    UsbFaults faults_;
    std::deque<uint8_t> pending_;
    std::vector<ControlRecord> controls_;
    std::vector<uint32_t> outTransfers_;
    int claims_ = 0, releases_ = 0;
    bool gone_ = false;
};

ReaderUsb::ReaderUsb() = default;

ReaderUsb::~ReaderUsb() = default;

std::string ReaderUsb::Add(IdReader& reader, const UsbReaderDevice& device) {
    // The position in functions_ is the device number the queries take, counted over Add and
    // AddOther together.
    functions_.push_back(std::make_unique<Function>(&reader, device.kind, device.faults));
    vexo_usbfs::DeviceInfo info;
    info.busnum = device.busnum;
    info.devnum = device.devnum;
    info.port = device.port;
    info.nodeName = device.nodeName;
    info.seekableNode = true;
    info.descriptors = KindDescriptors(device.kind);
    return bus_.Add(info, *functions_.back());
}

std::string ReaderUsb::AddOther(uint16_t vendor, uint16_t product, int busnum, int devnum, int port,
                                const Bytes& configurations) {
    // With no reader and kind 0, the device refuses transfers and stalls class and vendor
    // requests, but can still be listed and claimed.
    functions_.push_back(std::make_unique<Function>(nullptr, 0, UsbFaults{}));
    vexo_usbfs::DeviceInfo info;
    info.busnum = busnum;
    info.devnum = devnum;
    info.port = port;
    info.seekableNode = true;
    info.descriptors = DeviceDescriptor(vendor, product);
    // Used when the caller gives no configuration: 9 + 9 = 18 bytes, one vendor-class interface
    // without endpoints.
    const Bytes single = {9, 2, 18, 0, 1, 1, 0, 0x80, 50, 9, 4, 0, 0, 0, 0xFF, 0, 0, 0};
    const Bytes& config = configurations.empty() ? single : configurations;
    info.descriptors.insert(info.descriptors.end(), config.begin(), config.end());
    return bus_.Add(info, *functions_.back());
}

int ReaderUsb::Run(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnv, int timeoutMs) {
    return bus_.Run(argv, extraEnv, timeoutMs);
}

std::vector<ControlRecord> ReaderUsb::Controls(size_t device) const {
    // The lock is held until the return value has been copied, so the list cannot grow during the
    // copy.
    auto lock = bus_.Lock();
    return functions_.at(device)->controls();
}

int ReaderUsb::Claims(size_t device) const {
    auto lock = bus_.Lock();
    return functions_.at(device)->claims();
}

int ReaderUsb::Releases(size_t device) const {
    auto lock = bus_.Lock();
    return functions_.at(device)->releases();
}

std::vector<uint32_t> ReaderUsb::OutTransfers(size_t device) const {
    auto lock = bus_.Lock();
    return functions_.at(device)->outTransfers();
}

void ReaderUsb::Unplug(size_t device) {
    auto lock = bus_.Lock();
    // Just sets the flag that Gone reports; the Function stays in the list, so its records can
    // still be read and the other numbers do not shift.
    functions_.at(device)->Unplug();
}

}  // namespace vexo_idreader_emu
