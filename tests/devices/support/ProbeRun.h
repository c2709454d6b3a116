/* Runs a device library's probe program (the ...Probe.cpp of its tests) under
 * umockdev-wrapper against an emulated USB bus, and reads its lines. */
#ifndef VEXO_DEVICE_PROBE_RUN_H
#define VEXO_DEVICE_PROBE_RUN_H

#include <string>
#include <vector>

#include "UsbBus.h"

namespace device_test {

/* One line of a probe: "NAME RESULT [DATA...] @MS". */
struct ProbeLine {
    std::string name, result;
    std::vector<std::string> data;
    long ms = 0;
};

/* Runs probe with the calls and returns its lines; a probe that does not
 * end with status 0 fails the test. */
std::vector<ProbeLine> RunProbe(vexo_usbfs::UsbBus& bus, const std::string& probe, const std::vector<std::string>& calls);
/* The nth line of that name, or a line whose name and result are "missing". */
const ProbeLine& Find(const std::vector<ProbeLine>& lines, const std::string& name, int nth = 0);

}  // namespace device_test

#endif
