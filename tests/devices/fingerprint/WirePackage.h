/* A package on the wire as the module sends it, written out by the tests:
 * EF 01, address, identifier, length, content, sum. */
#ifndef PELO_TEST_WIRE_PACKAGE_H
#define PELO_TEST_WIRE_PACKAGE_H

#include <cstdint>
#include <vector>

namespace pelo_test {

using Bytes = std::vector<unsigned char>;

inline Bytes Reply(uint32_t address, int id, const Bytes& content) {
    Bytes w = {0xEF, 0x01, uint8_t(address >> 24), uint8_t(address >> 16), uint8_t(address >> 8), uint8_t(address),
               uint8_t(id), uint8_t((content.size() + 2) >> 8), uint8_t(content.size() + 2)};
    w.insert(w.end(), content.begin(), content.end());
    unsigned sum = 0;
    for (size_t i = 6; i < w.size(); ++i) sum += w[i];
    w.push_back(uint8_t(sum >> 8));
    w.push_back(uint8_t(sum));
    return w;
}

}  // namespace pelo_test

#endif
