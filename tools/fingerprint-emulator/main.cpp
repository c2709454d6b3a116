/* vexo-finger-emu: runs a command against the emulated fingerprint module
 * (see README.md). */
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "ChildRun.h"
#include "FingerModule.h"
#include "PtyLink.h"
#include "UsbLink.h"

using namespace vexo_finger_emu;

namespace {

constexpr int kEmulatorFailure = 125;

const char kUsage[] =
    "usage: vexo-finger-emu [OPTION]... -- COMMAND [ARG]...\n"
    "Runs COMMAND against an emulated fingerprint module and returns its exit status.\n"
    "  --transport pty|usb|udisk  the serial module on a pseudo-terminal (default; its slave path\n"
    "                        is in VEXO_FINGER_EMU_SERIAL), the USB module (vendor control and\n"
    "                        bulk) or the mass-storage channel, both under umockdev-wrapper\n"
    "  --usb-id VVVVPPPP     the USB vendor and product id (21097638; 04835720)\n"
    "  --out-ep 1|2          the bulk OUT endpoint, 0x01 or 0x02 (2)\n"
    "  --address HEX         the module's chip address (FFFFFFFF)\n"
    "  --finger SEED|none    the finger on the sensor at the next capture (repeatable: one a\n"
    "                        capture, the last stays; default 1)\n"
    "  --match-score N       Match's score for one finger (136)\n"
    "  --search-score N      Search's and Identify's score when found (88)\n"
    "  --package-size CODE   the module's data package size code 0..3 (2: 128 bytes)\n"
    "  --seed N              seed of the random numbers (1)\n"
    "  --log FILE            append every package and transfer to FILE, one line each\n"
    "  --fault KIND[:ARG]@TRIGGER[/PART]  a fault (repeatable); KIND bad-sum cut[:N] silence\n"
    "                        noise[:N] wrong-address code:HH delay:MS ctrl-stall csw-tag\n"
    "                        csw-residue:N csw-status:N csw-signature hangup; TRIGGER N, all or\n"
    "                        cmd=HH[#K]; PART ack, data:K, end, in[:K], out[:K]\n"
    "  --timeout-ms N        kill COMMAND after N milliseconds (0: never)\n"
    "  --help                print this text and exit\n";

struct Options {
    std::string transport = "pty";
    UsbIdentity usb;
    ModuleOptions module;
    bool fingersGiven = false;
    int timeoutMs = 0;
    std::vector<std::string> command;
};

long Number(const std::string& value, int base, long min, long max, const std::string& what) {
    char* end = nullptr;
    const long v = std::strtol(value.c_str(), &end, base);
    if (value.empty() || *end || v < min || v > max) throw std::invalid_argument("bad " + what + " '" + value + "'");
    return v;
}

Options Parse(int argc, char** argv) {
    Options o;
    int i = 1;
    auto value = [&](const char* name) -> std::string {
        if (i + 1 >= argc) throw std::invalid_argument(std::string(name) + " needs a value");
        return argv[++i];
    };
    for (; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
        const std::string a = argv[i];
        if (a == "--transport") {
            o.transport = value("--transport");
            if (o.transport != "pty" && o.transport != "usb" && o.transport != "udisk")
                throw std::invalid_argument("unknown transport '" + o.transport + "'");
        } else if (a == "--usb-id") {
            const std::string id = value("--usb-id");
            const long v = Number(id, 16, 0, 0xFFFFFFFFL, "USB id");
            if (id.size() != 8) throw std::invalid_argument("bad USB id '" + id + "' (VVVVPPPP)");
            o.usb.vendorId = uint16_t(v >> 16);
            o.usb.productId = uint16_t(v);
        } else if (a == "--out-ep") {
            o.usb.outEndpoint = uint8_t(Number(value("--out-ep"), 10, 1, 2, "endpoint"));
        } else if (a == "--address") {
            o.module.address = uint32_t(Number(value("--address"), 16, 0, 0xFFFFFFFFL, "address"));
        } else if (a == "--finger") {
            const std::string f = value("--finger");
            if (!o.fingersGiven) o.module.fingers.clear();
            o.fingersGiven = true;
            o.module.fingers.push_back(f == "none" ? kNoFinger : int(Number(f, 10, 0, 1 << 30, "finger")));
        } else if (a == "--match-score") {
            o.module.matchScore = int(Number(value("--match-score"), 10, 0, 65535, "score"));
        } else if (a == "--search-score") {
            o.module.searchScore = int(Number(value("--search-score"), 10, 0, 65535, "score"));
        } else if (a == "--package-size") {
            o.module.packageSizeCode = int(Number(value("--package-size"), 10, 0, 3, "package size code"));
        } else if (a == "--seed") {
            o.module.seed = uint32_t(Number(value("--seed"), 10, 0, 0xFFFFFFFFL, "seed"));
        } else if (a == "--log") {
            o.module.logPath = value("--log");
        } else if (a == "--fault") {
            o.module.faults.push_back(ParseFault(value("--fault")));
        } else if (a == "--timeout-ms") {
            o.timeoutMs = int(Number(value("--timeout-ms"), 10, 0, 1 << 30, "time-out"));
        } else {
            throw std::invalid_argument("unknown option '" + a + "'");
        }
    }
    for (++i; i < argc; ++i) o.command.push_back(argv[i]);
    if (o.command.empty()) throw std::invalid_argument("no COMMAND after --");
    return o;
}

int Serve(Options& o) {
    o.module.channel = o.transport == "pty" ? Channel::Serial : o.transport == "usb" ? Channel::Usb : Channel::UDisk;
    FingerModule module(o.module);
    if (o.transport == "pty") {
        PtyLink link(module);
        const int status = vexo_usbfs::RunChild(o.command, {"VEXO_FINGER_EMU_SERIAL=" + link.slavePath()}, o.timeoutMs);
        link.Drain();  // the package log then holds every package the command sent
        return status;
    }
    o.usb.massStorage = o.transport == "udisk";
    UsbLink link(module, o.usb);
    return link.Run(o.command, {}, o.timeoutMs);
}

}  // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::cout << kUsage;
            return 0;
        }
    }
    try {
        Options o = Parse(argc, argv);
        return Serve(o);
    } catch (const std::exception& e) {
        std::cerr << "vexo-finger-emu: " << e.what() << "\n" << kUsage;
        return kEmulatorFailure;
    }
}
