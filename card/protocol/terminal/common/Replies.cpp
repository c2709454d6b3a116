#include "Replies.h"

#include <cstdio>
#include <cstring>

namespace {

const unsigned char kPreamble[5] = {0xAA, 0xAA, 0xAA, 0x96, 0x69};
const unsigned char kSamIdHead[10] = {0xAA, 0xAA, 0xAA, 0x96, 0x69, 0x00, 0x14, 0x00, 0x00, 0x90};
constexpr long kAppendedAddressSize = 70;

unsigned long LE(const unsigned char* p, int count) {
    unsigned long v = 0;
    for (int i = count - 1; i >= 0; --i) v = (v << 8) | p[i];
    return v;
}

}  // namespace

long CheckIdReplyHead(const unsigned char* reply, long length) {
    if (length < kIdReplyData || std::memcmp(reply, kPreamble, 5) != 0 || reply[9] != 0x90) return -1;
    return 0;
}

long SplitMessageParts(const unsigned char* reply, long length, long at, int parts, unsigned char* const* outs,
                       unsigned long* const* lengths) {
    long data = at + 2L * parts;
    if (data > length) return -1;
    long total = 0;
    for (int i = 0; i < parts; ++i) total += reply[at + 2 * i] * 256L + reply[at + 2 * i + 1];
    if (total > length - data) return -1;
    for (int i = 0; i < parts; ++i) {
        long n = reply[at + 2 * i] * 256L + reply[at + 2 * i + 1];
        if (n > 0) std::memcpy(outs[i], reply + data, (size_t)n);
        *lengths[i] = (unsigned long)n;
        data += n;
    }
    return 0;
}

long SplitBaseMessage(const unsigned char* reply, long length, long at, unsigned char* ch, unsigned long* chLen,
                      unsigned char* ph, unsigned long* phLen, unsigned char* fp, unsigned long* fpLen) {
    unsigned char* outs[3] = {ch, ph, fp};
    unsigned long* lengths[3] = {chLen, phLen, fpLen};
    return SplitMessageParts(reply, length, at, fp ? 3 : 2, outs, lengths);
}

long ParseIdMessage(const unsigned char* reply, long length, unsigned char* ch, unsigned long* chLen,
                    unsigned char* ph, unsigned long* phLen, unsigned char* fp, unsigned long* fpLen) {
    if (CheckIdReplyHead(reply, length) != 0) return -1;
    return SplitBaseMessage(reply, length, kIdReplyData, ch, chLen, ph, phLen, fp, fpLen);
}

long ParseIdAppendedAddress(const unsigned char* reply, long length, unsigned char* out, unsigned long* outLength) {
    if (length > 9 && reply[9] == 0x91) return 145;
    if (CheckIdReplyHead(reply, length) != 0) return -1;
    return CopyAppendedAddress(reply, length, kIdReplyData, out, outLength);
}

long CopyAppendedAddress(const unsigned char* reply, long length, long at, unsigned char* out,
                         unsigned long* outLength) {
    if (length - at < kAppendedAddressSize) return -1;
    std::memcpy(out, reply + at, kAppendedAddressSize);
    *outLength = kAppendedAddressSize;
    return 0;
}

long ParseSamIdReply(const unsigned char* reply, long length, unsigned char* SamId, unsigned long* SamIdLen) {
    if (length < 11 || std::memcmp(reply, kSamIdHead, 10) != 0) return -1;
    long n = length - 11;
    std::memcpy(SamId, reply + 10, (size_t)n);
    *SamIdLen = (unsigned long)n;
    return 0;
}

void FormatSamId(const unsigned char* id, char* text) {
    // Two-byte numbers can have five digits: format wide, hand back at most 36.
    char wide[64];
    std::snprintf(wide, sizeof wide, "%02u.%02u-%08u-%010u-%010u", (unsigned)LE(id, 2), (unsigned)LE(id + 2, 2),
                  (unsigned)LE(id + 4, 4), (unsigned)LE(id + 8, 4), (unsigned)LE(id + 12, 4));
    wide[36] = '\0';
    std::strcpy(text, wide);
}
