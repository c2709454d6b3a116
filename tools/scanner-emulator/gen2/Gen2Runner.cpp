/*
 * Turns named options into RunOptions, then serves one command with them. Run() settles the
 * profile first, makes the Scanner from it, loads faults, buttons and sheets, and only then starts
 * the command behind the chosen front. The usb and net fronts work on that Scanner, and its counts
 * and log are written after the command ends; the service front makes its own from the profile and
 * writes its own log. A standard exception on the way becomes a message on stderr and
 * kEmulatorFailure.
 */
#include "Gen2Runner.h"

#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "ChildRun.h"
#include "CompanionService.h"
#include "Gen2Scanner.h"
#include "Gen2Usb.h"
#include "SheetOptions.h"

namespace vexo_emu::gen2 {

namespace {

// A command that itself exits with 125 gives the same status; the message on stderr tells the two
// apart.
constexpr int kEmulatorFailure = 125;

std::string TemporaryHome() {
    // A writable array, because mkdtemp replaces the X characters in place.
    char pattern[] = "/tmp/vexo-scanner-home-XXXXXX";
    if (!mkdtemp(pattern)) throw std::runtime_error("cannot make a temporary home folder");
    return pattern;
}

}  // namespace

// net-fault and side-fault add to their lists when repeated; for the other options the last value
// wins.
bool ApplyOption(const std::string& name, const std::string& value, RunOptions& o) {
    if (name == "front") {
        if (value != "usb" && value != "net" && value != "service")
            throw std::invalid_argument("front must be usb, net or service");
        o.front = value;
    } else if (name == "home") {
        o.home = value;
    } else if (name == "net-fault") {
        o.netFaults.push_back(ParseNetFault(value));
    } else if (name == "net-rate") {
        size_t used = 0;
        const unsigned long long rate = std::stoull(value, &used);
        // stoull stops at the first character that is no digit: "100k" gives 100 with used = 3 of
        // 4, and is refused here.
        if (used != value.size()) throw std::invalid_argument("net-rate must be a number of bytes a second");
        o.netRate = rate;
    } else if (name == "greeting") {
        o.greeting = value;
    } else if (name == "duplex-mode") {
        if (value.size() != 1 || value[0] < '0' || value[0] > '7') throw std::invalid_argument("duplex mode must be 0 to 7");
        o.duplexMode = value[0] - '0';
    } else if (name == "duplex-reply") {
        // "3,16" gives mode 3 and 16 lines. The limits passed are the largest values of the two
        // target types.
        const size_t comma = value.find(',');
        if (comma == std::string::npos) throw std::invalid_argument("duplex reply must be MODE,LINES");
        o.duplexReply.emplace(uint8_t(ParseCount(value.substr(0, comma), 255, "duplex reply mode")),
                              uint16_t(ParseCount(value.substr(comma + 1), 65535, "duplex reply lines")));
    } else if (name == "side-fault") {
        o.sideFaults.push_back(ParseSideFault(value));
    } else if (name == "serial") {
        // An empty serial would mean the profile's own in Run(), and SetSerial() would cut a
        // longer one silently.
        if (value.empty() || value.size() > 24) throw std::invalid_argument("serial must have 1 to 24 characters");
        o.serial = value;
    } else {
        return false;
    }
    return true;
}

int Run(const RunOptions& o, const std::vector<std::string>& command) {
    try {
        Profile profile;
        if (!FindProfile(o.model, &profile)) throw std::runtime_error("unknown model '" + o.model + "'");
        // 0 is a valid mode, so -1 stands for unset.
        if (o.duplexMode >= 0) profile.duplexMode = uint8_t(o.duplexMode);
        if (!o.serial.empty()) profile.SetSerial(o.serial);
        if (o.sheetLength) profile.sheetLengthInch100 = o.sheetLength;
        Scanner scanner(profile);
        for (const Fault& f : o.faults) scanner.AddFault(f);
        for (const SideFault& f : o.sideFaults) scanner.AddSideFault(f);
        if (o.duplexReply) scanner.SetDuplexReply(o.duplexReply->first, o.duplexReply->second);
        for (const auto& b : o.buttons) scanner.PushButton(b);
        // An empty list differs from an unset one: it loads a feeder with no sheets, and the first
        // feeder READ with a window reports no paper.
        if (o.feeder) {
            std::vector<FeederSheet> sheets = *o.feeder;
            // The profile's length already includes the sheetLength option, so it holds for listed
            // sheets as well as for those of an unloaded feeder.
            for (FeederSheet& sheet : sheets) sheet.lengthInch100 = profile.sheetLengthInch100;
            scanner.LoadFeeder(sheets);
        }
        if (o.document) scanner.SetDocument(*o.document);
        int status;
        const std::string log = o.log.empty() ? "" : o.log;
        if (o.front == "usb") {
            UsbFront front(scanner);
            status = front.Run(command);
        } else {
            const std::string home = o.home.empty() ? TemporaryHome() : o.home;
            /* A home folder of the runner's own goes when the command ends. */
            struct Cleanup {
                // Empty when the caller named the home folder, which is then left alone. The
                // destructor also runs when a front throws, and the error_code keeps remove_all
                // from throwing inside it.
                std::string folder;
                ~Cleanup() {
                    std::error_code ignored;
                    if (!folder.empty()) std::filesystem::remove_all(folder, ignored);
                }
            } cleanup{o.home.empty() ? home : ""};
            const std::vector<std::string> env = {"HOME=" + home};
            if (o.front == "net") {
                NetLinkServer server(scanner, o.greeting);
                for (const NetFault& f : o.netFaults) server.AddFault(f);
                server.SetRateLimit(o.netRate);
                // Written after the server is made, since the port comes from it, and before the
                // command starts.
                WriteNuvikFile(home, profile, server.port());
                status = vexo_usbfs::RunChild(command, env, 0);
                server.Stop();
            } else {
                // Must come before the service, whose constructor keys its queues from this file
                // and throws without it.
                WriteNuvikFile(home, profile, 0);
                CompanionService service(profile, home, log.empty() ? "/dev/null" : log);
                status = vexo_usbfs::RunChild(command, env, 0);
                // Waits for the child to exit, so the log is complete when Run() returns.
                service.Stop();
                return status;  // the service wrote the log
            }
        }
        if (!o.stats.empty()) scanner.sheetCounter().Write(o.stats);
        if (!log.empty()) {
            std::ofstream out(log);
            out << scanner.FormatLog();
            // A failed open shows up here as well, since it leaves the stream in a failed state;
            // the result is then 125 whatever the command returned.
            if (!out) throw std::runtime_error("cannot write the log '" + log + "'");
        }
        return status;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "vexo-scanner-emu: %s\n", e.what());
        return kEmulatorFailure;
    }
}

}  // namespace vexo_emu::gen2
