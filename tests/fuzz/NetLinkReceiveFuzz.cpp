/* Feeds arbitrary bytes to the direct network link's receive path, as a
 * lying or broken server would send them: the greeting check, then, over a
 * socket pair whose far end holds the rest of the input, the listing's three
 * descriptor requests, a bulk-in read split at a fuzzer-chosen maximum and
 * a command. Every reply is checked against its request; nothing may be
 * read past what the peer sent or past the caller's buffer.
 * Byte 0: the greeting's length (at most 126), then the greeting; byte 1
 * of the rest: the bulk-in length in units of 97 bytes, byte 2 the maximum
 * transfer size in units of 64 bytes (0: none); the remainder is the
 * server's stream. */
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "CNvkIODirectLink.h"

using namespace ovrdrv;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    size_t greeting = data[0] <= kGreetingSize ? data[0] : kGreetingSize;
    if (greeting > size - 1) greeting = size - 1;
    CheckGreeting(reinterpret_cast<const char*>(data + 1), greeting, 0x0638, 0x2D2B, "D110EMU0001");
    size_t at = 1 + greeting;
    if (size - at < 2) return 0;
    const uint32_t bulkLength = uint32_t(data[at]) * 97;
    const uint32_t maxTransfer = uint32_t(data[at + 1]) * 64;
    at += 2;
    int pair[2];
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, pair) != 0) return 0;
    /* The server's stream, then its end: every read past it fails. */
    for (size_t sent = at; sent < size;) {
        const ssize_t n = write(pair[1], data + sent, size - sent);
        if (n <= 0) break;
        sent += size_t(n);
    }
    shutdown(pair[1], SHUT_WR);
    CNvkClient_DIRECTLINK client(1);
    client.Adopt(pair[0]);
    LinkEndpoints endpoints;
    if (ReadLinkDescriptors(client, &endpoints)) client.SetEndpointAddress(endpoints.bulkIn, endpoints.bulkOut, 0);
    client.SetBulkMaxTransferSize(maxTransfer);
    std::vector<uint8_t> in(bulkLength);
    client.Io(kNvkBulkIn, in.data(), bulkLength);
    uint8_t block[12] = {0xA8};
    client.Io(kNvkCommand, block, sizeof block);
    uint8_t wire[kLinkHeaderSize];
    if (size - at >= kLinkHeaderSize) {
        std::copy(data + at, data + at + kLinkHeaderSize, wire);
        usbip_header reply;
        ParseReplyHeader(wire, 1, &reply);
    }
    FindLinkEndpoints(data + at, uint32_t(size - at));
    close(client.Release());
    close(pair[1]);
    return 0;
}
