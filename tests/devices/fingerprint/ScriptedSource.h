/* The module's side of the serial line in process: wire packages as the
 * module sends them, and a byte source that plays them with its own clock. */
#ifndef PELO_TEST_SCRIPTED_SOURCE_H
#define PELO_TEST_SCRIPTED_SOURCE_H

#include <cstdint>
#include <deque>
#include <vector>

#include "WmkPackage.h"

namespace pelo_test {

using Bytes = std::vector<unsigned char>;

/* A reply from the module as the test writes it: EF 01, address,
 * identifier, length, content, sum. */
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

/* A byte source that plays a script: a byte, or a pause that moves its
 * clock one tick on. Past the script it only pauses. */
struct Script {
    static constexpr int kPause = -1;
    std::deque<int> items;
    uint32_t clock = 0;
    size_t taken = 0;

    static int Get(void* self, unsigned char* b) {
        Script& s = *static_cast<Script*>(self);
        if (s.items.empty() || s.items.front() == kPause) {
            if (!s.items.empty()) s.items.pop_front();
            ++s.clock;
            return 0;
        }
        *b = uint8_t(s.items.front());
        s.items.pop_front();
        ++s.taken;
        return 1;
    }
    static uint32_t Ticks(void* self) { return static_cast<Script*>(self)->clock; }
    ByteSource Source() { return {Get, Ticks, this}; }

    void Add(const Bytes& b) { items.insert(items.end(), b.begin(), b.end()); }
    void Pauses(int n) { items.insert(items.end(), size_t(n), kPause); }
    int Receive(Bytes& wire, int timeout) {
        wire.assign(MAX_PACKAGE_SIZE, 0);
        int n = 0;
        const int ok = ReceivePackage(Source(), wire.data(), &n, timeout);
        wire.resize(size_t(n));
        return ok;
    }
};

}  // namespace pelo_test

#endif
