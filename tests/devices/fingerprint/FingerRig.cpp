#include "FingerRig.h"

#include <fstream>
#include <iterator>

#include "ChildRun.h"
#include "PtyLink.h"
#include "UsbLink.h"
#include "WirePackage.h"

namespace finger_test {

using namespace vexo_finger_emu;

namespace {

constexpr int kRunTimeoutMs = 60000;

UsbIdentity IdentityOf(const Transport& t) {
    UsbIdentity id;
    id.massStorage = t.channel == Channel::UDisk;
    if (t.kind == 4) {
        id.vendorId = 0x0483;
        id.productId = 0x5720;
    }
    id.outEndpoint = t.kind == 1 || t.kind == 3 ? 0x02 : 0x01;
    return id;
}

}  // namespace

std::string Transport::name() const {
    switch (channel) {
    case Channel::Serial: return "serial";
    case Channel::Usb: return "usb" + std::to_string(kind);
    case Channel::UDisk: return "udisk" + std::to_string(kind);
    }
    return "?";
}

std::vector<Transport> AllTransports() {
    return {{Channel::Serial, 1}, {Channel::Usb, 1}, {Channel::Usb, 2}, {Channel::Usb, 4},
            {Channel::UDisk, 1}, {Channel::UDisk, 4}};
}

std::vector<Transport> EachChannel() { return {{Channel::Serial, 1}, {Channel::Usb, 1}, {Channel::UDisk, 4}}; }

struct Rig::Links {
    std::unique_ptr<PtyLink> pty;
    std::unique_ptr<UsbLink> usb;
};

Rig::Rig(const Transport& t, ModuleOptions options) : transport_(t), links_(std::make_unique<Links>()) {
    options.channel = t.channel;
    module_ = std::make_unique<FingerModule>(options);
    if (t.channel == Channel::Serial) links_->pty = std::make_unique<PtyLink>(*module_);
    else links_->usb = std::make_unique<UsbLink>(*module_, IdentityOf(t));
}

Rig::~Rig() = default;

std::vector<std::string> Rig::OpenSteps(int sizeCode) const {
    const std::string size = std::to_string(sizeCode);
    if (transport_.channel == Channel::Serial) return {"open", "1", links_->pty->slavePath(), "6", size};
    const std::string type = transport_.channel == Channel::Usb ? "0" : "2";
    return {"setpath", std::to_string(transport_.kind), "1", "open", type, "-", "0", size};
}

std::vector<Line> Rig::Run(const std::vector<std::string>& steps, bool open, int sizeCode) {
    const std::string out = dir_.file("client.txt");
    std::vector<std::string> argv = {FINGER_CLIENT, out};
    size_t skip = 0;
    if (open) {
        const std::vector<std::string> o = OpenSteps(sizeCode);
        argv.insert(argv.end(), o.begin(), o.end());
        skip = transport_.channel == Channel::Serial ? 1 : 2;
    }
    argv.insert(argv.end(), steps.begin(), steps.end());
    if (open) argv.push_back("close");
    if (links_->usb) {
        status_ = links_->usb->Run(argv, {}, kRunTimeoutMs);
    } else {
        status_ = vexo_usbfs::RunChild(argv, {}, kRunTimeoutMs);
        links_->pty->Drain();
    }
    std::vector<Line> lines = vexo_test::ReadWordLines(out);
    if (open && lines.size() >= skip + 1) {
        const Line& opened = lines[skip - 1];
        if (opened.size() < 2 || opened[1] != "0") return lines;  // keep a failed open in view
        lines.erase(lines.begin(), lines.begin() + long(skip));
        if (!lines.empty() && lines.back()[0] == "close") lines.pop_back();
    }
    return lines;
}

std::string WireHex(unsigned address, int id, const Bytes& content) {
    const Bytes w = pelo_test::Reply(address, id, content);
    return vexo_test::HexText(w.data(), w.size());
}

std::vector<std::string> CommandsReceived(FingerModule& m) {
    std::vector<std::string> out;
    for (const std::string& r : m.Requests())
        if (r.size() >= 14 && r.compare(12, 2, "01") == 0) out.push_back(r);
    return out;
}

std::vector<std::string> LogLines(FingerModule& m, const std::string& prefix) {
    std::vector<std::string> out;
    for (const std::string& l : m.Log())
        if (l.rfind(prefix, 0) == 0) out.push_back(l);
    return out;
}

Bytes ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void WriteBytes(const std::string& path, const Bytes& b) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
}

}  // namespace finger_test
