/* The emulator's side of the terminal's wire formats: the terminal frame
 * (start "QbTrz", CRC-16/XMODEM), the GA 467 frame (XOR check), the APDU
 * length announcement and the cutting of APDU replies into pieces. */
#ifndef VEXO_CARD_EMU_WIRE_H
#define VEXO_CARD_EMU_WIRE_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "CardData.h"

namespace vexo_card_emu {

constexpr uint8_t kTerminalStart[5] = {'Q', 'b', 'T', 'r', 'z'};
constexpr uint8_t kGaStart[5] = {0xAA, 0xAA, 0xAA, 0x96, 0x69};
constexpr uint8_t kAnnounce[5] = {0xFF, 0x00, 0x45, 0x00, 0x02};
/* Requests larger than this are not taken for frames (the start is then a
 * stray byte sequence and the search goes on behind it). */
constexpr size_t kMaxRequest = 8192;

/* Upper-case hex without blanks, as the request log writes it. */
std::string HexText(const Bytes& bytes);

/* CRC-16, polynomial 0x1021, initial 0, no reflection, no final XOR. */
uint16_t Crc16(const uint8_t* data, size_t size);
uint8_t Xor(const uint8_t* data, size_t size);

enum class FrameKind { Terminal, Ga467 };

/* A request found in the bytes from the host. */
struct Request {
    FrameKind kind = FrameKind::Terminal;
    Bytes frame;         // the whole frame as received
    uint16_t command = 0;
    Bytes data;
    bool checkOk = true;  // CRC or XOR as it should be
};

/* Looks for one whole frame at the front of buffer, dropping bytes before a
 * start. Returns true and removes it from buffer when one is complete. */
bool TakeFrame(Bytes& buffer, Request* request);
/* The announcement FF 00 45 00 02 hi lo: true and the announced length when
 * buffer begins with one (bytes before it are dropped). */
bool TakeAnnouncement(Bytes& buffer, size_t* length, Bytes* announcement);

/* Replies. */
Bytes TerminalReply(uint16_t command, uint8_t status, const Bytes& data);
Bytes GaReply(uint8_t sw3, const Bytes& data);
/* A GA 467 reply as the terminal's ID and SAM commands carry it in their data. */
inline Bytes IdReply(uint8_t sw3, const Bytes& data) { return GaReply(sw3, data); }
/* The APDU reply cut into pieces of at most pieceSize bytes: intermediate
 * pieces are pieceSize - 2 data bytes and 61 xx (xx: bytes still to come,
 * at most FF); the last piece is the rest. */
std::vector<Bytes> ApduPieces(const Bytes& reply, size_t pieceSize);

}  // namespace vexo_card_emu

#endif
