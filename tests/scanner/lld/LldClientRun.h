/* Runs the driver-side client under the USB bridge and collects its lines. */
#ifndef OVRLLD_TESTS_LLDCLIENTRUN_H
#define OVRLLD_TESTS_LLDCLIENTRUN_H

#include <chrono>
#include <string>
#include <vector>

#include "TempDir.h"
#include "UsbBridge.h"

namespace ovrlld_test {

constexpr int kClientTimeoutMs = 30000;

struct ClientRun {
    int status = -1;
    long elapsedMs = 0;  // wall time of the whole run
    std::vector<std::vector<std::string>> lines;
    /* The nth line (0-based) that starts with word; empty when missing. */
    std::vector<std::string> Step(const std::string& word, size_t nth = 0) const {
        for (const auto& l : lines)
            if (!l.empty() && l[0] == word && nth-- == 0) return l;
        return {};
    }
    std::string Text() const {
        std::string s;
        for (const auto& l : lines) {
            for (const auto& w : l) s += w + " ";
            s += "\n";
        }
        return s;
    }
};

/* Runs a client program with its steps under the bridge and parses its lines. */
inline ClientRun RunClient(vexo_emu::UsbBridge& bridge, const std::string& program,
                           const std::vector<std::string>& steps) {
    vexo_test::TempDir dir;
    const std::string out = dir.file("client.txt");
    std::vector<std::string> argv = {program, out};
    argv.insert(argv.end(), steps.begin(), steps.end());
    ClientRun run;
    const auto start = std::chrono::steady_clock::now();
    run.status = bridge.Run(argv, kClientTimeoutMs);
    run.elapsedMs = long(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count());
    run.lines = vexo_test::ReadWordLines(out);
    return run;
}

inline ClientRun RunLldClient(vexo_emu::UsbBridge& bridge, const std::vector<std::string>& steps) {
    return RunClient(bridge, LLD_USB_CLIENT, steps);
}

/* The steps that bind the emulated scanner by its ids and serial number. */
inline std::vector<std::string> OpenSteps(const std::string& serial = "RM140EMU0001") {
    return {"open", "0638", "2c73", serial};
}

}  // namespace ovrlld_test

#endif
