/* Runs the flat interface's client under the USB bridge and finds the
 * commands it caused in the emulator's log. */
#ifndef OVRLLD_TESTS_LLDAPIRUN_H
#define OVRLLD_TESTS_LLDAPIRUN_H

#include <string>
#include <vector>

#include "EmuIo.h"
#include "LldClientRun.h"
#include "ScannerModel.h"

namespace ovrlld_test {

/* The client's lines for the steps; the driver is started first unless the
 * steps begin with "-raw". */
inline ClientRun RunApi(vexo_emu::Scanner& scanner, std::vector<std::string> steps) {
    vexo_emu::UsbBridge bridge(scanner);
    if (!steps.empty() && steps[0] == "-raw") steps.erase(steps.begin());
    else steps.insert(steps.begin(), {"init", "scanner"});
    return RunClient(bridge, LLD_API_CLIENT, steps);
}

/* Blocks (hex) and written data of the logged READ/SEND commands of a data type. */
struct Logged {
    std::string block;
    std::string out;
    std::string in;
};
inline std::vector<Logged> Commands(const vexo_emu::Scanner& scanner, uint8_t opcode, int dataType = -1) {
    std::vector<Logged> found;
    for (const auto& e : scanner.log())
        if (e.block[0] == opcode && (dataType < 0 || e.block[2] == dataType))
            found.push_back({Hex(e.block.data(), e.block.size()), Hex(e.dataOut.data(), e.dataOut.size()),
                             Hex(e.dataIn.data(), e.dataIn.size())});
    return found;
}

/* The blocks of the logged commands, in order. */
inline std::vector<std::string> Blocks(const std::vector<Logged>& commands) {
    std::vector<std::string> blocks;
    for (const Logged& c : commands) blocks.push_back(c.block);
    return blocks;
}

inline std::vector<std::string> W(std::initializer_list<const char*> words) { return {words.begin(), words.end()}; }

}  // namespace ovrlld_test

#endif
