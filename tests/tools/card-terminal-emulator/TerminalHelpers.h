/* Helpers of the emulator tests: requests built by hand, and a terminal
 * driven without a transport. */
#ifndef VEXO_CARD_EMU_TEST_HELPERS_H
#define VEXO_CARD_EMU_TEST_HELPERS_H

#include <string>
#include <vector>

#include "CardTerminal.h"
#include "Wire.h"

namespace vexo_card_emu_test {

using vexo_card_emu::Bytes;

inline Bytes FromHex(const std::string& hex) {
    Bytes b;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) b.push_back(uint8_t(std::stoul(hex.substr(i, 2), nullptr, 16)));
    return b;
}

inline std::string ToHex(const Bytes& b) { return vexo_card_emu::HexText(b); }

/* A terminal-frame request, laid out by hand. */
inline Bytes TerminalRequest(uint16_t command, const Bytes& data = {}) {
    Bytes f = {'Q', 'b', 'T', 'r', 'z', 0};
    const uint32_t l = uint32_t(data.size() + 4);
    for (int i = 3; i >= 0; --i) f.push_back(uint8_t(l >> (8 * i)));
    f.push_back(uint8_t(command >> 8));
    f.push_back(uint8_t(command));
    f.insert(f.end(), data.begin(), data.end());
    const uint16_t crc = vexo_card_emu::Crc16(&f[6], f.size() - 6);
    f.push_back(uint8_t(crc >> 8));
    f.push_back(uint8_t(crc));
    return f;
}

inline Bytes GaRequest(uint16_t command, const Bytes& data = {}) {
    Bytes f = {0xAA, 0xAA, 0xAA, 0x96, 0x69, uint8_t((data.size() + 3) >> 8), uint8_t(data.size() + 3),
               uint8_t(command >> 8), uint8_t(command)};
    f.insert(f.end(), data.begin(), data.end());
    f.push_back(vexo_card_emu::Xor(&f[5], f.size() - 5));
    return f;
}

/* Feeds a request and collects everything the terminal writes by `after`
 * milliseconds later (the clock is the test's, not the wall's). */
inline std::vector<vexo_card_emu::Output> Exchange(vexo_card_emu::CardTerminal& t, const Bytes& request,
                                                   int afterMs = 0,
                                                   vexo_card_emu::Clock::time_point* clock = nullptr) {
    static vexo_card_emu::Clock::time_point base = vexo_card_emu::Clock::now();
    vexo_card_emu::Clock::time_point& now = clock ? *clock : base;
    t.Receive(request.data(), request.size(), now);
    now += std::chrono::milliseconds(afterMs);
    return t.Due(now);
}

/* All bytes of the outputs, joined. */
inline Bytes Joined(const std::vector<vexo_card_emu::Output>& outs) {
    Bytes all;
    for (const auto& o : outs) all.insert(all.end(), o.bytes.begin(), o.bytes.end());
    return all;
}

/* The data of a terminal-frame reply (status at index 12). */
struct Parsed {
    uint8_t status = 0;
    Bytes data;
};
inline Parsed TerminalData(const Bytes& frame) {
    Parsed p;
    if (frame.size() < 15) return p;
    p.status = frame[12];
    p.data.assign(frame.begin() + 13, frame.end() - 2);
    return p;
}

}  // namespace vexo_card_emu_test

#endif
