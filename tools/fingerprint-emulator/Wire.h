/* The fingerprint module's wire package, written here apart from the
 * library so that the end-to-end tests compare two implementations:
 *   EF 01 | address (4, big-endian) | identifier | length (2, big-endian,
 *   content + 2) | content | sum (2, big-endian: the low 16 bits of the sum
 *   of identifier, length and content bytes)
 * at most 350 bytes. */
#ifndef VEXO_FINGER_EMU_WIRE_H
#define VEXO_FINGER_EMU_WIRE_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vexo_finger_emu {

using Bytes = std::vector<uint8_t>;

constexpr uint8_t kCommand = 1, kData = 2, kAck = 7, kEndData = 8;
constexpr size_t kMaxWire = 350;
constexpr size_t kWireHead = 9;  // EF 01, address, identifier, length

uint16_t WireSum(uint8_t id, const Bytes& content);
Bytes WirePackage(uint32_t address, uint8_t id, const Bytes& content);

struct Package {
    uint32_t address = 0;
    uint8_t id = 0;
    Bytes content;
    bool sumOk = true;
    Bytes wire;  // as received
};

/* Collects packages from a byte stream: bytes before EF 01 are dropped, a
 * length field below 2 or beyond the size limit drops the head. */
class PackageParser {
public:
    void Add(const uint8_t* data, size_t n);
    /* The packages complete so far, in order; taken out. */
    std::vector<Package> Take();
    void Reset() { buffer_.clear(); }

private:
    Bytes buffer_;
    std::vector<Package> done_;
};

std::string Hex(const Bytes& b);

}  // namespace vexo_finger_emu

#endif
