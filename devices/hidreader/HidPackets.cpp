/* The reader's packets in 64-byte HID reports: a request in one output
 * report, a reply gathered from the input reports its length asks for. */
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "HidInternal.h"
#include "Trm55hid.h"

namespace trm55 {

namespace {

constexpr int kTries = 4;

void Pause() { usleep(1000); }

bool Empty(const uint8_t* report) {
    return std::all_of(report, report + kReport, [](uint8_t b) { return b == 0; });
}

int Write(const uint8_t* packet, int length) {
    uint8_t report[kReport] = {};
    std::memcpy(report, packet, static_cast<size_t>(std::min(length, kReport)));
    const int moved = SetReport(report, kReport);
    return moved == kReport ? length : moved;
}

/* Type B counts a beep answer (C0 FF in place of the length) as length 2. */
template <bool kTypeB>
int Read(uint8_t* buffer, int size) {
    const char* name = kTypeB ? "ReadTypeBPacket" : "ReadTypeAPacket";
    uint8_t report[kReport];
    int tries = 0;
    for (;; ++tries) {
        if (tries == kTries) return kNoReport;
        Pause();
        if (GetReport(report, kReport) >= kReport && !Empty(report)) break;
    }
    std::memcpy(buffer, report, kReport);
    const bool head = kTypeB ? std::memcmp(buffer, kTypeBHead, sizeof kTypeBHead) == 0
                             : std::memcmp(buffer, kTypeAHead, sizeof kTypeAHead) == 0;
    if (!head) {
        std::printf("%s: packet head error\n", name);
        return kPacketHead;
    }
    int total;
    if (kTypeB)
        total = (buffer[5] == 0xC0 && buffer[6] == 0xFF ? 2 : buffer[5] << 8 | buffer[6]) + 7;
    else
        total = buffer[2] + 3;
    if (total > size) {
        std::printf("%s: buffer size error\n", name);
        return kBufferSize;
    }
    /* Whole reports are appended, the last one only as far as the buffer
     * reaches. */
    for (int received = kReport; received < total; received += kReport) {
        Pause();
        const int got = GetReport(report, kReport);
        if (got < kReport) {
            std::printf("%s: read failed(%d)\n", name, got);
            return kShortReport;
        }
        std::memcpy(buffer + received, report, static_cast<size_t>(std::min(kReport, size - received)));
    }
    return total;
}

}  // namespace

uint8_t CheckSum(const uint8_t* bytes, int count) {
    uint8_t x = 0;
    for (int i = 0; i < count; ++i) x ^= bytes[i];
    return x;
}

int WriteTypeBPacket(const uint8_t* packet, int length) { return Write(packet, length); }
int WriteTypeAPacket(const uint8_t* packet, int length) { return Write(packet, length); }
int ReadTypeBPacket(uint8_t* buffer, int size) { return Read<true>(buffer, size); }
int ReadTypeAPacket(uint8_t* buffer, int size) { return Read<false>(buffer, size); }

}  // namespace trm55
