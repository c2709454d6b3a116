#include "Frames.h"

#include <algorithm>
#include <cstring>

namespace {

const unsigned char kTerminalStart[6] = {'Q', 'b', 'T', 'r', 'z', 0x00};
const unsigned char kGA467Start[5] = {0xAA, 0xAA, 0xAA, 0x96, 0x69};
constexpr long kStartSize = 5;

/* Register after shifting i * 0x1000 through the polynomial four times. */
const unsigned short Crc16CCITT_Table[16] = {
    0x0000, 0x1021, 0x2042, 0x3063, 0x4084, 0x50A5, 0x60C6, 0x70E7,
    0x8108, 0x9129, 0xA14A, 0xB16B, 0xC18C, 0xD1AD, 0xE1CE, 0xF1EF};

unsigned long ReadBE(const unsigned char* p, int count) {
    unsigned long v = 0;
    for (int i = 0; i < count; ++i) v = (v << 8) | p[i];
    return v;
}

void WriteBE(unsigned long v, int count, unsigned char* p) {
    for (int i = count - 1; i >= 0; --i, v >>= 8) p[i] = (unsigned char)(v & 0xFF);
}

const unsigned char* StartBytes(FrameKind kind) {
    return kind == FrameKind::Terminal ? kTerminalStart : kGA467Start;
}

}  // namespace

void Crc16CCITT(const unsigned char* data, unsigned int length, unsigned char* out) {
    unsigned short crc = 0;
    for (unsigned int i = 0; i < length; ++i) {
        crc = (unsigned short)((crc << 4) ^ Crc16CCITT_Table[(crc >> 12) ^ (data[i] >> 4)]);
        crc = (unsigned short)((crc << 4) ^ Crc16CCITT_Table[(crc >> 12) ^ (data[i] & 0x0F)]);
    }
    out[0] = (unsigned char)(crc >> 8);
    out[1] = (unsigned char)(crc & 0xFF);
}

long BuildTerminalFrame(unsigned long command, const unsigned char* data, long dataLength, unsigned char* out) {
    if (dataLength < 0 || dataLength > kRequestBufferSize - kTerminalFrameOverhead) return -2;
    std::memset(out, 0, kRequestBufferSize);
    std::memcpy(out, kTerminalStart, 6);
    WriteBE((unsigned long)dataLength + 4, 4, out + 6);
    WriteBE(command & 0xFFFF, 2, out + 10);
    if (dataLength > 0) std::memcpy(out + 12, data, (size_t)dataLength);
    Crc16CCITT(out + 6, (unsigned int)(dataLength + 6), out + 12 + dataLength);
    return dataLength + kTerminalFrameOverhead;
}

long BuildGA467Frame(unsigned long command, const unsigned char* data, long dataLength, unsigned char* out) {
    if (dataLength < 0 || dataLength > kRequestBufferSize - kGA467FrameOverhead) return -2;
    std::memset(out, 0, kRequestBufferSize);
    std::memcpy(out, kGA467Start, 5);
    WriteBE((unsigned long)dataLength + 3, 2, out + 5);
    WriteBE(command & 0xFFFF, 2, out + 7);
    if (dataLength > 0) std::memcpy(out + 9, data, (size_t)dataLength);
    unsigned char x = 0;
    for (long i = 5; i < 9 + dataLength; ++i) x ^= out[i];
    out[9 + dataLength] = x;
    return dataLength + kGA467FrameOverhead;
}

FrameCollector::FrameCollector(FrameKind kind, long dataCapacity)
    : kind_(kind), dataCapacity_(std::min(std::max(dataCapacity, 0L), kMaxReplyData)) {}

long FrameCollector::HeadSize() const { return kind_ == FrameKind::Terminal ? 10 : 7; }

long FrameCollector::FrameLength() const {
    if (kind_ == FrameKind::Terminal) {
        unsigned long l = ReadBE(buffer_.data() + 6, 4);
        if (l < 5 || l - 5 > (unsigned long)dataCapacity_) return -1;
        return (long)l + 10;
    }
    unsigned long l = ReadBE(buffer_.data() + 5, 2);
    if (l < 4 || l - 4 > (unsigned long)dataCapacity_) return -1;
    return (long)l + 7;
}

int FrameCollector::Add(const unsigned char* data, long count) {
    if (count <= 0) return expected_ > 0 && length_ >= expected_ ? 1 : 0;
    if (!started_) {
        search_.insert(search_.end(), data, data + count);
        const unsigned char* start = StartBytes(kind_);
        auto at = std::search(search_.begin(), search_.end(), start, start + kStartSize);
        if (at == search_.end()) {
            // Keep only what could still be the beginning of a start.
            if ((long)search_.size() > kStartSize - 1)
                search_.erase(search_.begin(), search_.end() - (kStartSize - 1));
            return 0;
        }
        started_ = true;
        std::vector<unsigned char> rest(at, search_.end());
        search_.clear();
        buffer_.reserve(64);
        return Add(rest.data(), (long)rest.size());
    }
    long used = 0;
    if (expected_ == 0) {
        long need = std::min(HeadSize() - length_, count);
        buffer_.insert(buffer_.end(), data, data + need);
        length_ += need;
        used = need;
        if (length_ < HeadSize()) return 0;
        expected_ = FrameLength();
        if (expected_ < 0) return -6;
        buffer_.reserve((size_t)expected_);
    }
    long take = std::min(expected_ - length_, count - used);
    buffer_.insert(buffer_.end(), data + used, data + used + take);
    length_ += take;
    if (length_ < expected_) return 0;
    trailing_ = count - used - take;
    return 1;
}

int CheckTerminalReply(const unsigned char* request, const unsigned char* reply, unsigned char* status,
                       long* dataOffset, long* dataLength) {
    if (std::memcmp(reply, request, 6) != 0 || (unsigned char)(reply[10] ^ 0x80) != request[10] ||
        reply[11] != request[11])
        return -6;
    long l = (long)ReadBE(reply + 6, 4);
    unsigned char crc[2];
    Crc16CCITT(reply + 6, (unsigned int)(l + 2), crc);
    if (crc[0] != reply[l + 8] || crc[1] != reply[l + 9]) return -7;
    *status = reply[12];
    *dataOffset = 13;
    *dataLength = l - 5;
    return 0;
}

int CheckGA467Reply(const unsigned char* reply, unsigned char* status, long* dataOffset, long* dataLength) {
    if (std::memcmp(reply, kGA467Start, 5) != 0) return -6;
    long l = (long)ReadBE(reply + 5, 2);
    unsigned char x = 0;
    for (long i = 5; i < l + 6; ++i) x ^= reply[i];
    if (x != reply[l + 6]) return -7;
    *status = reply[9];
    *dataOffset = 10;
    *dataLength = l - 4;
    return 0;
}

void ConvertLengthToBytes(long length, int count, int order, unsigned char* out) {
    for (int i = 0; i < count; ++i) {
        unsigned char b = (unsigned char)(((unsigned long)length >> (8 * i)) & 0xFF);
        if (order == 0)
            out[count - 1 - i] = b;
        else if (order == 1)
            out[i] = b;
    }
}

long ConvertBytesToLength(const unsigned char* in, int count, int order) {
    if (order != 0 && order != 1) return 0;
    unsigned long v = 0;
    for (int i = 0; i < count; ++i) v = (v << 8) | in[order == 0 ? i : count - 1 - i];
    return (long)v;
}
