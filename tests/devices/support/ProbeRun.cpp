/*
 * Runs a probe on the emulated bus with its output in a temporary file, then splits each line into
 * a ProbeLine that Find looks up by name.
 */
#include "ProbeRun.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "TempDir.h"

namespace device_test {

std::vector<ProbeLine> RunProbe(vexo_usbfs::UsbBus& bus, const std::string& probe, const std::vector<std::string>& calls) {
    vexo_test::TempDir dir;
    const std::string out = dir.file("probe.out");
    std::vector<std::string> argv = {probe, "--out", out};
    argv.insert(argv.end(), calls.begin(), calls.end());
    // A failed expectation does not return here: whatever lines the probe wrote are still parsed.
    EXPECT_EQ(bus.Run(argv, {}, 60000), 0);
    std::ifstream in(out);
    std::vector<ProbeLine> lines;
    for (std::string text; std::getline(in, text);) {
        std::istringstream words(text);
        ProbeLine l;
        words >> l.name >> l.result;
        for (std::string w; words >> w;) {
            if (w[0] == '@') l.ms = std::atol(w.c_str() + 1);
            else l.data.push_back(w);
        }
        lines.push_back(l);
    }
    return lines;
}

const ProbeLine& Find(const std::vector<ProbeLine>& lines, const std::string& name, int nth) {
    // nth counts from 0 and drops only on a name match. The result can refer into lines, which
    // must outlive it.
    for (const ProbeLine& l : lines)
        if (l.name == name && nth-- == 0) return l;
    static const ProbeLine none{"missing", "missing", {}, 0};
    return none;
}

}  // namespace device_test
