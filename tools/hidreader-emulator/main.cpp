/* vexo-hidreader-emu: runs a command against the emulated HID ID-card
 * reader on USB, under umockdev-wrapper; the reader's folder is
 * /dev/bus/usb/001/. */
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "HidUsb.h"

namespace {

constexpr const char* kUsage =
    "usage: vexo-hidreader-emu [--type HH] [--card kind=resident|foreigner|hmt|no-card] [--fault F]...\n"
    "                          [--timeout-ms N] -- COMMAND ARGS...\n"
    "Runs COMMAND under umockdev-wrapper against an emulated HID ID-card reader (0425:8159,\n"
    "folder /dev/bus/usb/001/) and returns its exit status.\n"
    "\n"
    "  --type HH        the reader type its version answers (14)\n"
    "  --card SETTING   the ID card: kind=resident (default), kind=foreigner, kind=hmt, no-card\n"
    "  --fault F        KIND[:ARG]@TRIGGER: empty[:N], short-report, head, bad-sum, beep-answer,\n"
    "                   length:N, echo:HH, status:HH, silence, set-report, hangup; TRIGGER N, all,\n"
    "                   cmd=HEX[#K] (type B 2001, type A 55 and its command, beep C0FF)\n"
    "  --timeout-ms N   kill COMMAND after N milliseconds\n";

}  // namespace

// Reads the options up to "--", then runs the rest as the command. The emulator's own errors
// return 125; otherwise the result is that of Run.
int main(int argc, char** argv) {
    vexo_hidreader_emu::HidReaderOptions options;
    int timeoutMs = 0;
    std::vector<std::string> command;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // An option that needs a value but comes last fails this test and ends in the bad-argument
        // branch.
        const bool more = i + 1 < argc;
        if (a == "--help" || a == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (a == "--") {
            // Copies the rest unparsed, so the command's own options, even --help, are not taken
            // for the emulator's.
            command.assign(argv + i + 1, argv + argc);
            break;
        } else if (a == "--type" && more) {
            // Read as hex with or without 0x, so 14 means 0x14, which is 20.
            options.readerType = uint8_t(std::strtoul(argv[++i], nullptr, 16));
        } else if (a == "--card" && more) {
            const std::string s = argv[++i];
            // The two holders replace the default resident one, while no-card clears just the flag
            // that says a card is present.
            if (s == "kind=foreigner") options.card.setup.holder = vexo_card_emu::ForeignerHolder();
            else if (s == "kind=hmt") options.card.setup.holder = vexo_card_emu::HmtHolder();
            else if (s == "no-card") options.card.setup.card = false;
            else if (s != "kind=resident") return std::fputs(kUsage, stderr), 125;
        } else if (a == "--fault" && more) {
            try {
                // ParseHidFault throws on text it cannot read; the message goes to stderr before
                // any device is set up. Repeated options add up in the order given.
                options.faults.push_back(vexo_hidreader_emu::ParseHidFault(argv[++i]));
            } catch (const std::exception& e) {
                std::fprintf(stderr, "vexo-hidreader-emu: %s\n", e.what());
                return 125;
            }
        } else if (a == "--timeout-ms" && more) {
            timeoutMs = std::atoi(argv[++i]);
        } else {
            std::fprintf(stderr, "vexo-hidreader-emu: bad argument %s\n%s", argv[i], kUsage);
            return 125;
        }
    }
    // Reached without "--", or with nothing after it.
    if (command.empty()) {
        std::fputs(kUsage, stderr);
        return 125;
    }
    try {
        // The reader is declared before the bus object, so it is destroyed after it; the bus side
        // keeps a reference to it.
        vexo_hidreader_emu::HidReader reader(options);
        vexo_hidreader_emu::HidUsb usb;
        usb.Add(reader);
        return usb.Run(command, {}, timeoutMs);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "vexo-hidreader-emu: %s\n", e.what());
        return 125;
    }
}
