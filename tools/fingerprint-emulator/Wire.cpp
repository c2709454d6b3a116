#include "Wire.h"

#include <cstdio>

namespace vexo_finger_emu {

uint16_t WireSum(uint8_t id, const Bytes& content) {
    const size_t length = content.size() + 2;
    unsigned sum = id + (length >> 8 & 0xFF) + (length & 0xFF);
    for (uint8_t b : content) sum += b;
    return uint16_t(sum);
}

Bytes WirePackage(uint32_t address, uint8_t id, const Bytes& content) {
    const size_t length = content.size() + 2;
    const uint8_t head[kWireHead] = {0xEF, 0x01, uint8_t(address >> 24), uint8_t(address >> 16),
                                     uint8_t(address >> 8), uint8_t(address), id, uint8_t(length >> 8),
                                     uint8_t(length)};
    Bytes w;
    w.reserve(content.size() + kWireHead + 2);
    w.insert(w.end(), head, head + kWireHead);
    w.insert(w.end(), content.begin(), content.end());
    const uint16_t sum = WireSum(id, content);
    w.push_back(uint8_t(sum >> 8));
    w.push_back(uint8_t(sum));
    return w;
}

void PackageParser::Add(const uint8_t* data, size_t n) {
    buffer_.insert(buffer_.end(), data, data + n);
    for (;;) {
        size_t start = 0;
        while (start + 1 < buffer_.size() && !(buffer_[start] == 0xEF && buffer_[start + 1] == 0x01)) ++start;
        if (start + 1 >= buffer_.size()) {
            /* No head yet: keep a last EF, which may begin one. */
            start = !buffer_.empty() && buffer_.back() == 0xEF ? buffer_.size() - 1 : buffer_.size();
        }
        buffer_.erase(buffer_.begin(), buffer_.begin() + long(start));
        if (buffer_.size() < kWireHead) return;
        const size_t length = size_t(buffer_[7]) << 8 | buffer_[8];
        if (length < 2 || length + kWireHead > kMaxWire) {
            buffer_.erase(buffer_.begin(), buffer_.begin() + 2);
            continue;
        }
        const size_t total = length + kWireHead;
        if (buffer_.size() < total) return;
        Package p;
        p.wire.assign(buffer_.begin(), buffer_.begin() + long(total));
        p.address = uint32_t(p.wire[2]) << 24 | uint32_t(p.wire[3]) << 16 | uint32_t(p.wire[4]) << 8 | p.wire[5];
        p.id = p.wire[6];
        p.content.assign(p.wire.begin() + kWireHead, p.wire.end() - 2);
        p.sumOk = WireSum(p.id, p.content) == (p.wire[total - 2] << 8 | p.wire[total - 1]);
        done_.push_back(std::move(p));
        buffer_.erase(buffer_.begin(), buffer_.begin() + long(total));
    }
}

std::vector<Package> PackageParser::Take() {
    std::vector<Package> out;
    out.swap(done_);
    return out;
}

std::string Hex(const Bytes& b) {
    std::string s;
    char x[3];
    for (uint8_t v : b) {
        std::snprintf(x, sizeof x, "%02X", v);
        s += x;
    }
    return s;
}

}  // namespace vexo_finger_emu
