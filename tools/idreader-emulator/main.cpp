/* vexo-idreader-emu: runs a command against the emulated ID-card reader, on
 * a pseudo-terminal or on USB as one of the five reader kinds. */
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "ChildRun.h"
#include "ReaderPty.h"
#include "ReaderUsb.h"

namespace {

constexpr const char* kUsage =
    "usage: vexo-idreader-emu [--transport pty|usb] [--kind K] [--log FILE] [--card SETTING]...\n"
    "                         [--fault KIND[:ARG]@TRIGGER]... [--timeout-ms N] -- COMMAND ARGS...\n"
    "Runs COMMAND against an emulated ID-card reader and returns its exit status.\n"
    "\n"
    "  --transport pty   a pseudo-terminal (default); VEXO_IDREADER_SERIAL names its slave\n"
    "  --transport usb   USB as reader kind K (1 to 5, default 4), COMMAND under umockdev-wrapper\n"
    "  --log FILE        append every request frame, in hex, to FILE\n"
    "  --card SETTING    no-card | no-app | kind=resident|foreigner|hmt | photo=FILE | sam-status=HH\n"
    "  --fault F         a frame fault (noise, split, short, bad-xor, bad-start, silence, trailing,\n"
    "                    long-length, status:HH, hangup) at a trigger (N, all, cmd=HEX[#K])\n"
    "  --timeout-ms N    kill COMMAND after N milliseconds\n";

bool Card(const std::string& setting, vexo_idreader_emu::ReaderSetup& setup) {
    if (setting == "no-card") {
        setup.card = false;
    } else if (setting == "no-app") {
        setup.appMsg = false;
    } else if (setting == "kind=resident") {
        setup.holder = vexo_card_emu::ResidentHolder();
    } else if (setting == "kind=foreigner") {
        setup.holder = vexo_card_emu::ForeignerHolder();
    } else if (setting == "kind=hmt") {
        setup.holder = vexo_card_emu::HmtHolder();
    } else if (setting.rfind("photo=", 0) == 0) {
        std::ifstream f(setting.substr(6), std::ios::binary);
        setup.photo.assign(std::istreambuf_iterator<char>(f), {});
        return setup.photo.size() == 1024;
    } else if (setting.rfind("sam-status=", 0) == 0) {
        setup.samStatus = uint8_t(std::strtoul(setting.c_str() + 11, nullptr, 16));
    } else {
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    vexo_idreader_emu::ReaderOptions options;
    std::string transport = "pty";
    int kind = 4, timeoutMs = 0;
    std::vector<std::string> command;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool more = i + 1 < argc;
        if (a == "--help" || a == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (a == "--") {
            command.assign(argv + i + 1, argv + argc);
            break;
        } else if (a == "--transport" && more) {
            transport = argv[++i];
        } else if (a == "--kind" && more) {
            kind = std::atoi(argv[++i]);
        } else if (a == "--log" && more) {
            options.logPath = argv[++i];
        } else if (a == "--timeout-ms" && more) {
            timeoutMs = std::atoi(argv[++i]);
        } else if (a == "--card" && more && Card(argv[i + 1], options.setup)) {
            ++i;
        } else if (a == "--fault" && more) {
            try {
                options.faults.push_back(vexo_card_emu::ParseFault(argv[++i]));
            } catch (const std::exception& e) {
                std::fprintf(stderr, "vexo-idreader-emu: %s\n", e.what());
                return 125;
            }
        } else {
            std::fprintf(stderr, "vexo-idreader-emu: bad argument %s\n%s", argv[i], kUsage);
            return 125;
        }
    }
    if (command.empty() || (transport != "pty" && transport != "usb") || kind < 1 || kind > 5) {
        std::fputs(kUsage, stderr);
        return 125;
    }
    try {
        vexo_idreader_emu::IdReader reader(options);
        if (transport == "pty") {
            vexo_idreader_emu::ReaderPty pty(reader);
            return vexo_usbfs::RunChild(command, {"VEXO_IDREADER_SERIAL=" + pty.slavePath()}, timeoutMs);
        }
        vexo_idreader_emu::ReaderUsb usb;
        vexo_idreader_emu::UsbReaderDevice device;
        device.kind = kind;
        usb.Add(reader, device);
        return usb.Run(command, {}, timeoutMs);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "vexo-idreader-emu: %s\n", e.what());
        return 125;
    }
}
