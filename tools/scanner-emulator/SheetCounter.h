/* The sheets a scanner feeds, counted per client connection: the front marks
 * every connection a client opens (a USB client opening the device node, a
 * network client connecting to the server), the scanner every sheet it takes
 * from its feeder, and a sheet counts to the connection opened last. The
 * report (--stats) has one line a connection, "connection N: K sheets fed". */
#ifndef VEXO_EMU_SHEET_COUNTER_H
#define VEXO_EMU_SHEET_COUNTER_H

#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace vexo_emu {

class SheetCounter {
public:
    void Connected() { fed_.push_back(0); }
    void Fed() {
        if (fed_.empty()) Connected();
        ++fed_.back();
    }
    std::string Report() const {
        std::string text;
        for (size_t i = 0; i < fed_.size(); ++i)
            text += "connection " + std::to_string(i + 1) + ": " + std::to_string(fed_[i]) + " sheets fed\n";
        return text;
    }
    /* Writes the report; throws std::runtime_error when it cannot. */
    void Write(const std::string& path) const {
        std::ofstream out(path);
        out << Report();
        if (!out) throw std::runtime_error("cannot write the sheet counts '" + path + "'");
    }

private:
    std::vector<unsigned> fed_;
};

}  // namespace vexo_emu

#endif
