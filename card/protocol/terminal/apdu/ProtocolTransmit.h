/* Transport of the APDU variant: every command is a length announcement
 * (FF 00 45 00 02 + 16-bit length) and then the APDU itself; long replies
 * arrive in pieces ending in 61 xx, the last one in 90 xx. */
#ifndef TELVANE_APDU_PROTOCOLTRANSMIT_H
#define TELVANE_APDU_PROTOCOLTRANSMIT_H

#include <vector>

#include "PortBinding.h"

#include "ApduPieces.h"

constexpr long kApduBufferSize = 4096;

class ProtocolTransmit : public PortBinding {
public:
    explicit ProtocolTransmit(const std::string& dir) : PortBinding(dir) {}

    /* header: 5 bytes of a terminal command, or null for a raw card APDU.
     * 0 with the status word (SW1 * 256 + SW2) and the data; else -5, -8,
     * -9, -10, -1 (reply too short for its status words, or longer than
     * recvCapacity), -2 (APDU too long), or the port library's -1/-3. */
    long DevTransmit(const unsigned char* header, long cmdDataLength, const unsigned char* cmdData,
                     long* statusWords, long* recvDataLength, unsigned char* recvData, unsigned long timeOut,
                     long recvCapacity = kMaxApduReply);

private:
    long SendAndRecvBuffer(long sendLength, unsigned char* sendBuffer, ApduReply& reply, unsigned long timeOut,
                           long capacity);
};

#endif
