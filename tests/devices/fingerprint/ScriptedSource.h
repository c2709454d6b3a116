/* The module's side of the serial line in process: a byte source that
 * plays wire packages with its own clock. */
#ifndef PELO_TEST_SCRIPTED_SOURCE_H
#define PELO_TEST_SCRIPTED_SOURCE_H

#include <cstdint>
#include <deque>

#include "WirePackage.h"
#include "WmkPackage.h"

namespace pelo_test {

/* A byte source that plays a script: a byte, a pause that moves its clock
 * one tick on, or a wait: a tick that passes inside the read of the byte
 * behind it. Past the script it only pauses. */
struct Script {
    static constexpr int kPause = -1;
    static constexpr int kWait = -2;
    std::deque<int> items;
    uint32_t clock = 0;
    size_t taken = 0;

    static int Get(void* self, unsigned char* b) {
        Script& s = *static_cast<Script*>(self);
        for (; !s.items.empty() && s.items.front() == kWait; s.items.pop_front()) ++s.clock;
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
    /* The next byte comes n ticks into its read. */
    void Waits(int n) { items.insert(items.end(), size_t(n), kWait); }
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
