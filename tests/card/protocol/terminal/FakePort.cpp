/* A scripted stand-in for the port library, loaded by libTelvane from its
 * folder in place of libQuenvo.so: it records what is sent and answers each
 * read from a queue, so tests can play hostile or broken terminals exactly.
 * The test drives it through the FakePort* functions (same handle). */
#include <cstring>
#include <deque>
#include <map>
#include <string>
#include <mutex>
#include <thread>
#include <vector>

#define FAKE_API extern "C" __attribute__((visibility("default")))

namespace {

struct State {
    std::mutex mutex;
    std::deque<std::vector<unsigned char>> reads;
    std::vector<std::vector<unsigned char>> sends;
    long shortSend = -1;   // SendBuff answers this count when >= 0
    bool noise = false;    // every read brings 4096 bytes without a frame start
    int readDelayMs = 0;   // a read that brings data takes this long, as a blocking HID read may
    std::map<std::string, long> opened;  // port name -> handle
    long next = 7;
    bool IsOpen(long handle) const {
        for (const auto& p : opened)
            if (p.second == handle) return true;
        return false;
    }
};

State& S() {
    static State s;
    return s;
}

}  // namespace

/* Each port name gets a handle of its own (7, 8, ...); "BAD" is refused. */
FAKE_API long OpenPort(const char* portType, const char*, char*) {
    std::lock_guard<std::mutex> lock(S().mutex);
    std::string name = portType ? portType : "";
    if (name == "BAD") return -2;
    auto it = S().opened.find(name);
    if (it != S().opened.end()) return it->second;
    return S().opened[name] = S().next++;
}

FAKE_API long SendBuff(long handle, unsigned char* buffer, unsigned long length) {
    std::lock_guard<std::mutex> lock(S().mutex);
    if (!S().IsOpen(handle)) return -3;
    S().sends.emplace_back(buffer, buffer + length);
    return S().shortSend >= 0 ? S().shortSend : (long)length;
}

FAKE_API long RecvBuff(long handle, unsigned char* buffer) {
    {
        std::lock_guard<std::mutex> lock(S().mutex);
        if (!S().IsOpen(handle)) return -3;
        if (S().noise) {
            std::memset(buffer, 0x55, 4096);
            return 4096;
        }
        if (!S().reads.empty()) {
            std::vector<unsigned char> next = S().reads.front();
            S().reads.pop_front();
            if (!next.empty()) std::memcpy(buffer, next.data(), next.size());
            if (S().readDelayMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(S().readDelayMs));
            return (long)next.size();
        }
    }
    // Like the real serial port: wait a little for data that does not come.
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    return -1;
}

FAKE_API long ClosePort(long handle) {
    std::lock_guard<std::mutex> lock(S().mutex);
    for (auto it = S().opened.begin(); it != S().opened.end(); ++it)
        if (it->second == handle) {
            S().opened.erase(it);
            return 0;
        }
    return -3;
}

FAKE_API void FakePortQueueRead(const unsigned char* data, long count) {
    std::lock_guard<std::mutex> lock(S().mutex);
    S().reads.emplace_back(data, data + count);
}

FAKE_API void FakePortSetNoise(int on) { S().noise = on != 0; }
FAKE_API void FakePortSetShortSend(long count) { S().shortSend = count; }
FAKE_API void FakePortSetReadDelay(int ms) { S().readDelayMs = ms; }
FAKE_API long FakePortSendCount() {
    std::lock_guard<std::mutex> lock(S().mutex);
    return (long)S().sends.size();
}
/* Copies send number i into out (room for 8192 bytes); its length, or -1. */
FAKE_API long FakePortSent(long i, unsigned char* out) {
    std::lock_guard<std::mutex> lock(S().mutex);
    if (i < 0 || i >= (long)S().sends.size()) return -1;
    std::memcpy(out, S().sends[i].data(), S().sends[i].size());
    return (long)S().sends[i].size();
}
