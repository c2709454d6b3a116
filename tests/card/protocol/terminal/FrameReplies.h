/* Replies a terminal sends, built independently of the library's own
 * builders from the frame layouts, for the tests that script a port. */
#ifndef TESTS_TELVANE_FRAMEREPLIES_H
#define TESTS_TELVANE_FRAMEREPLIES_H

#include "Frames.h"
#include "LoadedLibrary.h"

namespace telvane_test {

/* A terminal-frame request of command with data, as the library sends it. */
inline Bytes Request(unsigned long command, const Bytes& data = Bytes()) {
    Bytes out(kRequestBufferSize);
    out.resize((size_t)BuildTerminalFrame(command, data.data(), (long)data.size(), out.data()));
    return out;
}

/* The terminal-frame reply to request with status and data. */
inline Bytes TerminalReply(const Bytes& request, unsigned char status, const Bytes& data) {
    Bytes r = {'Q', 'b', 'T', 'r', 'z', 0};
    unsigned long l = data.size() + 5;
    for (int i = 3; i >= 0; --i) r.push_back((unsigned char)(l >> (8 * i)));
    r.push_back(request[10] ^ 0x80);
    r.push_back(request[11]);
    r.push_back(status);
    r.insert(r.end(), data.begin(), data.end());
    unsigned char crc[2];
    Crc16CCITT(r.data() + 6, (unsigned)(l + 2), crc);
    r.insert(r.end(), crc, crc + 2);
    return r;
}

/* A GA 467 reply with SW1 SW2 = 00 00, SW3 and data. */
inline Bytes GA467Reply(unsigned char sw3, const Bytes& data) {
    Bytes r = FromHex("AAAAAA9669");
    unsigned long l = data.size() + 4;
    r.push_back((unsigned char)(l >> 8));
    r.push_back((unsigned char)l);
    r.insert(r.end(), {0, 0, sw3});
    r.insert(r.end(), data.begin(), data.end());
    unsigned char x = 0;
    for (size_t i = 5; i < r.size(); ++i) x ^= r[i];
    r.push_back(x);
    return r;
}

}  // namespace telvane_test

#endif
