/*
 * Finds requests in a byte stream that may arrive in fragments, and builds the framed replies. The
 * caller appends received bytes to one buffer and calls TakeFrame or TakeAnnouncement on it; both
 * remove what they consume and leave an unfinished message for the next call. A wrong check value
 * does not reject a frame but is noted in checkOk, so the caller decides how to answer.
 */
#include "Wire.h"

#include <algorithm>
#include <cstring>

namespace vexo_card_emu {
namespace {

uint32_t BigEndian(const uint8_t* p, int bytes) {
    uint32_t v = 0;
    for (int i = 0; i < bytes; ++i) v = v << 8 | p[i];
    return v;
}

void PutBigEndian(Bytes& out, uint32_t v, int bytes) {
    for (int i = bytes - 1; i >= 0; --i) out.push_back(uint8_t(v >> (8 * i)));
}

/* Position of the first frame start (either kind), or of a possible start
 * cut off at the end; buffer.size() when there is none. */
size_t FindStart(const Bytes& b, FrameKind* kind) {
    for (size_t i = 0; i < b.size(); ++i) {
        // Near the end only the remaining bytes are compared, so a buffer ending in "Qb" reports
        // that position and the cut start survives until more bytes come.
        const size_t n = std::min<size_t>(5, b.size() - i);
        if (std::memcmp(&b[i], kTerminalStart, n) == 0) {
            *kind = FrameKind::Terminal;
            return i;
        }
        if (std::memcmp(&b[i], kGaStart, n) == 0) {
            *kind = FrameKind::Ga467;
            return i;
        }
    }
    return b.size();
}

}  // namespace

std::string HexText(const Bytes& bytes) {
    static const char digits[] = "0123456789ABCDEF";
    std::string s;
    for (uint8_t v : bytes) {
        s += digits[v >> 4];
        s += digits[v & 15];
    }
    return s;
}

// The ASCII digits "123456789" give 31C3, a quick test after any change.
uint16_t Crc16(const uint8_t* data, size_t size) {
    uint16_t crc = 0;
    for (size_t i = 0; i < size; ++i) {
        crc ^= uint16_t(data[i] << 8);
        for (int bit = 0; bit < 8; ++bit) crc = (crc & 0x8000) ? uint16_t(crc << 1 ^ 0x1021) : uint16_t(crc << 1);
    }
    return crc;
}

uint8_t Xor(const uint8_t* data, size_t size) {
    uint8_t x = 0;
    for (size_t i = 0; i < size; ++i) x ^= data[i];
    return x;
}

bool TakeFrame(Bytes& buffer, Request* request) {
    for (;;) {
        FrameKind kind = FrameKind::Terminal;
        const size_t start = FindStart(buffer, &kind);
        buffer.erase(buffer.begin(), buffer.begin() + long(start));
        if (buffer.size() < 5) return false;
        const bool terminal = kind == FrameKind::Terminal;
        // Terminal: 5 start bytes, a zero and a 4-byte length; GA 467: 5 start bytes and a 2-byte
        // length. The length counts everything behind itself, check included.
        const size_t head = terminal ? 10 : 7;
        if (buffer.size() < head) return false;
        const size_t length = terminal ? BigEndian(&buffer[6], 4) : BigEndian(&buffer[5], 2);
        const size_t total = length + head;
        const size_t minimum = terminal ? 4 : 3;  // command and check
        if (length < minimum || total > kMaxRequest || (terminal && buffer[5] != 0)) {
            // Dropping one byte is enough to break this start, and a real frame beginning inside
            // the rejected bytes is still found.
            buffer.erase(buffer.begin());  // not a frame: search on
            continue;
        }
        if (buffer.size() < total) return false;
        Request r;
        r.kind = kind;
        r.frame.assign(buffer.begin(), buffer.begin() + long(total));
        buffer.erase(buffer.begin(), buffer.begin() + long(total));
        const Bytes& f = r.frame;
        if (terminal) {
            r.command = uint16_t(f[10] << 8 | f[11]);
            r.data.assign(f.begin() + 12, f.end() - 2);
            // The CRC runs from the length field to the end of the data, leaving out 6 bytes in
            // front and its own 2. A frame without data has total 14, so 6 bytes are covered.
            r.checkOk = Crc16(&f[6], total - 8) == uint16_t(f[total - 2] << 8 | f[total - 1]);
        } else {
            r.command = uint16_t(f[7] << 8 | f[8]);
            r.data.assign(f.begin() + 9, f.end() - 1);
            r.checkOk = Xor(&f[5], total - 6) == f[total - 1];
        }
        *request = std::move(r);
        return true;
    }
}

bool TakeAnnouncement(Bytes& buffer, size_t* length, Bytes* announcement) {
    for (size_t i = 0; i < buffer.size(); ++i) {
        const size_t n = std::min<size_t>(5, buffer.size() - i);
        if (std::memcmp(&buffer[i], kAnnounce, n) != 0) continue;
        buffer.erase(buffer.begin(), buffer.begin() + long(i));
        if (buffer.size() < 7) return false;
        *length = BigEndian(&buffer[5], 2);
        announcement->assign(buffer.begin(), buffer.begin() + 7);
        buffer.erase(buffer.begin(), buffer.begin() + 7);
        return true;
    }
    // Reached only when not even the last bytes could begin an announcement, so nothing useful is
    // lost.
    buffer.clear();
    return false;
}

Bytes TerminalReply(uint16_t command, uint8_t status, const Bytes& data) {
    Bytes f(kTerminalStart, kTerminalStart + 5);
    f.push_back(0);
    // The 5 are command (2), status (1) and CRC (2). Below, the command's top bit is flipped: 0102
    // goes back as 81 02.
    PutBigEndian(f, uint32_t(data.size() + 5), 4);
    f.push_back(uint8_t((command >> 8) ^ 0x80));
    f.push_back(uint8_t(command));
    f.push_back(status);
    f.insert(f.end(), data.begin(), data.end());
    PutBigEndian(f, Crc16(&f[6], f.size() - 6), 2);
    return f;
}

Bytes GaReply(uint8_t sw3, const Bytes& data) {
    Bytes f(kGaStart, kGaStart + 5);
    PutBigEndian(f, uint32_t(data.size() + 4), 2);
    f.push_back(0);
    f.push_back(0);
    f.push_back(sw3);
    f.insert(f.end(), data.begin(), data.end());
    f.push_back(Xor(&f[5], f.size() - 5));
    return f;
}

std::vector<Bytes> ApduPieces(const Bytes& reply, size_t pieceSize) {
    std::vector<Bytes> pieces;
    const size_t chunk = pieceSize - 2;
    size_t at = 0;
    // With pieceSize 256, a 600-byte reply leaves as 254 bytes and 61 FF (346 remain), 254 bytes
    // and 61 5C (92 remain), then the last 92. A reply of exactly 256 bytes stays whole. pieceSize
    // must be above 2 for the loop to advance.
    while (reply.size() - at > pieceSize) {
        Bytes p(reply.begin() + long(at), reply.begin() + long(at + chunk));
        at += chunk;
        p.push_back(0x61);
        p.push_back(uint8_t(std::min<size_t>(0xFF, reply.size() - at)));
        pieces.push_back(std::move(p));
    }
    pieces.emplace_back(reply.begin() + long(at), reply.end());
    return pieces;
}

}  // namespace vexo_card_emu
