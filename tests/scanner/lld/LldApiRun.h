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

struct ApiRun : ClientRun {};

/* The client's lines for the steps; the driver is started first unless the
 * steps begin with "-raw". */
inline ClientRun RunApi(vexo_emu::Scanner& scanner, std::vector<std::string> steps) {
    vexo_emu::UsbBridge bridge(scanner);
    if (!steps.empty() && steps[0] == "-raw") steps.erase(steps.begin());
    else steps.insert(steps.begin(), {"init", "scanner"});
    vexo_test::TempDir dir;
    const std::string out = dir.file("api.txt");
    std::vector<std::string> argv = {LLD_API_CLIENT, out};
    argv.insert(argv.end(), steps.begin(), steps.end());
    ClientRun run;
    run.status = bridge.Run(argv, kClientTimeoutMs);
    std::istringstream text(vexo_test::ReadFile(out));
    for (std::string l; std::getline(text, l);) {
        std::istringstream words(l);
        std::vector<std::string> fields;
        for (std::string w; words >> w;) fields.push_back(w);
        run.lines.push_back(fields);
    }
    return run;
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

inline std::vector<std::string> W(std::initializer_list<const char*> words) { return {words.begin(), words.end()}; }

}  // namespace ovrlld_test

#endif
