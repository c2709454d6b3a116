/* Feeds arbitrary bytes, cut into reads of fuzzer-chosen sizes, to the
 * protocol library's receive path: the frame collector and reply checks of
 * both wire frames, and the APDU piece rules.
 * Byte 0: bit 0 the frame kind, bit 1 a 4096-byte data limit; then each read
 * is one length byte followed by up to that many bytes. */
#include <cstddef>
#include <cstdint>
#include <vector>

#include "ApduPieces.h"
#include "Frames.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    FrameKind kind = (data[0] & 1) ? FrameKind::GA467 : FrameKind::Terminal;
    long capacity = (data[0] & 2) ? 4096 : kMaxReplyData;
    FrameCollector collector(kind, capacity);
    ApduReply apdu;
    int frameState = 0, apduState = 0;
    size_t at = 1;
    while (at < size) {
        size_t n = data[at++];
        if (n > size - at) n = size - at;
        // Each read arrives in its own buffer, as RecvBuff hands it over.
        std::vector<unsigned char> read(data + at, data + at + n);
        at += n;
        if (frameState == 0) frameState = collector.Add(read.data(), (long)read.size());
        if (apduState == 0) apduState = AddApduRead(read.data(), (long)read.size(), apdu, capacity);
    }
    if (frameState == 1) {
        std::vector<unsigned char> frame(collector.frame(), collector.frame() + collector.length());
        std::vector<unsigned char> request(kRequestBufferSize);
        BuildTerminalFrame(0x1302, nullptr, 0, request.data());
        unsigned char status;
        long offset, length;
        if (kind == FrameKind::Terminal)
            CheckTerminalReply(request.data(), frame.data(), &status, &offset, &length);
        else
            CheckGA467Reply(frame.data(), &status, &offset, &length);
    }
    return 0;
}
