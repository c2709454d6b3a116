/* The pieces of an APDU reply: each read of the port is one piece; a piece
 * whose second-to-last byte is 61 is followed by more, any other is the last
 * and ends in 90 xx, perhaps followed by zero padding (a whole HID report). */
#ifndef TELVANE_APDU_APDUPIECES_H
#define TELVANE_APDU_APDUPIECES_H

#include <vector>

constexpr long kMaxApduReply = 102400;

/* Adds one piece to a reply: 1 when it was the final piece, 0 when more
 * follow (or it was empty or all padding), -9 for a final piece that does not
 * end in 90 xx, -1 when the reply would outgrow capacity. */
int AddApduPiece(const unsigned char* piece, long count, std::vector<unsigned char>& reply, long capacity);

/* A reply being collected from the reads of a serial port, where a reader
 * that falls behind gets several pieces in one read. The terminal's pieces
 * have one size, learnt from the first intermediate piece: a longer read
 * that carries 61 xx at that size is cut there. */
struct ApduReply {
    std::vector<unsigned char> data;
    long pieceSize = 0;
};

/* Adds one read; results as AddApduPiece. */
int AddApduRead(const unsigned char* read, long count, ApduReply& reply, long capacity);

#endif
