#include "UsbLink.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "UsbBus.h"

namespace vexo_finger_emu {
namespace {

using vexo_usbfs::ControlAnswer;
using vexo_usbfs::Setup;
using vexo_usbfs::Transfer;

constexpr uint8_t kInEndpoint = 0x81;
constexpr size_t kCbwSize = 31;

Bytes Descriptors(const UsbIdentity& id) {
    const uint8_t cls = id.massStorage ? 0x08 : 0xFF, sub = id.massStorage ? 0x06 : 0x00,
                  proto = id.massStorage ? 0x50 : 0x00;
    return {18, 1, 0x00, 0x02, 0, 0, 0, 64, uint8_t(id.vendorId), uint8_t(id.vendorId >> 8), uint8_t(id.productId),
            uint8_t(id.productId >> 8), 0x00, 0x01, 0, 0, 0, 1,
            9, 2, 32, 0, 1, 1, 0, 0x80, 50,
            9, 4, 0, 0, 2, cls, sub, proto, 0,
            7, 5, kInEndpoint, 2, 0x00, 0x02, 0,
            7, 5, id.outEndpoint, 2, 0x00, 0x02, 0};
}

std::string HexNumber(unsigned v, int digits) {
    char b[16];
    std::snprintf(b, sizeof b, "%0*X", digits, v);
    return b;
}

/* The endpoints shared by both forms. */
class FingerFunction : public vexo_usbfs::UsbFunction {
public:
    FingerFunction(FingerModule& m, const UsbIdentity& id) : module_(m), id_(id) {}
    bool Gone() const override { return module_.HungUp(); }
    bool Accept(const Transfer& t) override {
        const bool ok = t.endpoint == kInEndpoint || t.endpoint == id_.outEndpoint;
        module_.Note("bulk " + HexNumber(t.endpoint, 2) + " " + std::to_string(t.isIn() ? t.length : t.out.size()) +
                     (ok ? "" : " refused"));
        return ok;
    }

protected:
    FingerModule& module_;
    UsbIdentity id_;
};

class VendorFunction : public FingerFunction {
public:
    using FingerFunction::FingerFunction;

    bool Complete(Transfer& t) override {
        if (!t.isIn()) {
            module_.Receive(t.out.data(), t.out.size());
            t.actual = uint32_t(t.out.size());
            return true;
        }
        Bytes data = module_.Take(t.room(), Clock::now());
        if (data.empty()) return false;
        t.Reply(std::move(data));
        return true;
    }

    ControlAnswer Control(Transfer& t) override {
        const Setup s = Setup::Of(t);
        if (s.requestType != 0xC0 || s.request > 1) return ControlAnswer::Standard;
        module_.Note("ctrl " + HexNumber(s.request, 2) + " " + HexNumber(s.value, 4));
        if (s.request == 1 && module_.ControlStalls()) {
            t.Fail(-EPIPE);
            return ControlAnswer::Done;
        }
        if (s.request == 1) module_.Announce(s.value);
        t.Reply({0x00, 0x00});
        return ControlAnswer::Done;
    }
};

class MassStorageFunction : public FingerFunction {
public:
    using FingerFunction::FingerFunction;

    bool Complete(Transfer& t) override {
        if (!t.isIn()) {
            if (state_ == State::DataOut) {
                const size_t n = std::min(t.out.size(), remaining_);
                module_.Receive(t.out.data(), n);
                remaining_ -= n;
                if (remaining_ == 0) Status(WriteFaults());
            } else {
                CommandBlock(t.out);
            }
            t.actual = uint32_t(t.out.size());
            return true;
        }
        if (state_ == State::DataIn) {
            Bytes data = module_.Take(std::min(t.room(), remaining_), Clock::now());
            if (data.empty()) return false;
            remaining_ -= data.size();
            t.Reply(std::move(data));
            if (remaining_ == 0) Status(module_.CswFaults(true, reads_));
            return true;
        }
        if (state_ == State::Status) {
            t.Reply(csw_);
            state_ = State::Idle;
            return true;
        }
        return false;
    }

private:
    enum class State { Idle, DataOut, DataIn, Status };

    void CommandBlock(const Bytes& b) {
        if (b.size() != kCbwSize || std::memcmp(b.data(), "USBC", 4) != 0) {
            module_.Note("cbw bad");
            state_ = State::Idle;
            return;
        }
        std::memcpy(tag_, b.data() + 4, 4);
        length_ = size_t(b[8]) | size_t(b[9]) << 8 | size_t(b[10]) << 16 | size_t(b[11]) << 24;
        toModule_ = b[15] == 0x86;
        module_.Note("cbw " + HexNumber(b[15], 2) + " " + std::to_string(length_) + " flags " + HexNumber(b[12], 2));
        remaining_ = length_;
        module_.Announce(length_);
        if (toModule_) {
            state_ = State::DataOut;
            if (length_ == 0) Status(WriteFaults());
        } else {
            ++reads_;
            state_ = State::DataIn;
            if (length_ == 0) Status(module_.CswFaults(true, reads_));
        }
    }

    /* The faults of a finished transfer to the module: the first of a command
     * is the one that carried it. */
    std::vector<Fault> WriteFaults() {
        const uint32_t commands = module_.RequestCount();
        if (commands != commands_) {
            commands_ = commands;
            writes_ = 0;
            reads_ = 0;
        }
        return module_.CswFaults(false, ++writes_);
    }

    void Status(const std::vector<Fault>& faults) {
        uint32_t residue = toModule_ ? uint32_t(length_) : 0;
        uint8_t status = 0;
        Bytes csw = {'U', 'S', 'B', 'S', tag_[0], tag_[1], tag_[2], tag_[3]};
        for (const Fault& f : faults) {
            if (f.kind == FaultKind::CswTag) csw[7] ^= 0x01;
            else if (f.kind == FaultKind::CswResidue) residue = uint32_t(f.arg);
            else if (f.kind == FaultKind::CswStatus) status = uint8_t(f.arg);
            else if (f.kind == FaultKind::CswSignature) csw[3] = 'X';
        }
        csw.insert(csw.end(), {uint8_t(residue), uint8_t(residue >> 8), uint8_t(residue >> 16), uint8_t(residue >> 24),
                               status});
        csw_ = std::move(csw);
        state_ = State::Status;
    }

    State state_ = State::Idle;
    uint8_t tag_[4] = {};
    size_t length_ = 0, remaining_ = 0;
    bool toModule_ = false;
    uint32_t commands_ = 0, writes_ = 0, reads_ = 0;  // transfers of the last command
    Bytes csw_;
};

}  // namespace

struct UsbLink::Impl {
    std::unique_ptr<FingerFunction> function;  // before the bus, which serves it
    vexo_usbfs::UsbBus bus;
};

UsbLink::UsbLink(FingerModule& module, const UsbIdentity& identity) : impl_(std::make_unique<Impl>()) {
    if (identity.massStorage) impl_->function = std::make_unique<MassStorageFunction>(module, identity);
    else impl_->function = std::make_unique<VendorFunction>(module, identity);
    vexo_usbfs::DeviceInfo info;
    info.descriptors = Descriptors(identity);
    impl_->bus.Add(info, *impl_->function);
}

UsbLink::~UsbLink() = default;

const std::string& UsbLink::rootDir() const { return impl_->bus.rootDir(); }

int UsbLink::Run(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnv, int timeoutMs) {
    return impl_->bus.Run(argv, extraEnv, timeoutMs);
}

}  // namespace vexo_finger_emu
