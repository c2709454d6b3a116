/* vexo-scanner-emu's runner of the second protocol generation: serves a
 * command through one front and writes the command log. */
#ifndef VEXO_EMU_GEN2_RUNNER_H
#define VEXO_EMU_GEN2_RUNNER_H

#include <array>
#include <optional>
#include <utility>
#include <string>
#include <vector>

#include "Faults.h"
#include "Gen2Scanner.h"
#include "NetLinkServer.h"

namespace vexo_emu::gen2 {

struct RunOptions {
    std::string model;             // "" for the default model
    std::string front = "usb";     // usb, net or service
    std::string home;              // "" for a new temporary folder
    std::string log;
    std::string stats;  // "" for no sheet counts
    std::string greeting;
    std::vector<Fault> faults;
    std::vector<NetFault> netFaults;
    uint64_t netRate = 0;  // bytes a second on the network front, 0 unlimited
    std::vector<std::array<uint8_t, 8>> buttons;
    std::optional<std::vector<FeederSheet>> feeder;  // unset: the feeder never runs empty
    int duplexMode = -1;                             // -1: the profile's duplex transfer mode
    std::optional<std::pair<uint8_t, uint16_t>> duplexReply;  // the duplex information's mode and unit
    std::vector<SideFault> sideFaults;
    std::string serial;                              // "" for the profile's serial number
    std::optional<scangen::PageSpec> document;       // a generated document on every sheet
    unsigned sheetLength = 0;                        // sheets of 1/100 inch, 0: the profile's
};

/* Takes the options "front", "home", "net-fault", "net-rate", "greeting",
 * "duplex-mode" (the duplex transfer mode 0 to 7 the scanner answers),
 * "duplex-reply" (MODE,LINES the duplex information answers instead),
 * "side-fault" and "serial"; false for any other name. Throws
 * std::invalid_argument on a bad value. */
bool ApplyOption(const std::string& name, const std::string& value, RunOptions& options);
/* The command's exit status, or 125 when the emulator fails. */
int Run(const RunOptions& options, const std::vector<std::string>& command);

}  // namespace vexo_emu::gen2

#endif
