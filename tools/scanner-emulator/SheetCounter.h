/* The sheets a scanner feeds, counted per client connection: the front marks
 * every connection a client opens (a USB client opening the device node, a
 * network client connecting to the server), the scanner every sheet it takes
 * from its feeder, and a sheet counts to the connection opened last. The
 * network front also counts each connection's requests, the unit its faults
 * (--net-fault) are placed by. The report (--stats) has one line a
 * connection, "connection N: K sheets fed", with ", R requests" on the
 * network front. */
#ifndef VEXO_EMU_SHEET_COUNTER_H
#define VEXO_EMU_SHEET_COUNTER_H

#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace vexo_emu {

class SheetCounter {
public:
    void Connected() {
        fed_.push_back(0);
        requests_.push_back(0);
    }
    void Fed() {
        if (fed_.empty()) Connected();
        ++fed_.back();
    }
    /* A request of the network connection opened last. */
    void Requested() {
        if (fed_.empty()) Connected();
        ++requests_.back();
        counted_ = true;
    }
    std::string Report() const {
        std::string text;
        for (size_t i = 0; i < fed_.size(); ++i)
            text += "connection " + std::to_string(i + 1) + ": " + std::to_string(fed_[i]) + " sheets fed" +
                    (counted_ ? ", " + std::to_string(requests_[i]) + " requests" : "") + "\n";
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
    std::vector<unsigned> requests_;
    bool counted_ = false;  // a network front: every line gives its requests
};

}  // namespace vexo_emu

#endif
