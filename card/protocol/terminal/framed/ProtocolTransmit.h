/* Transport of the framed variant: one command exchange in the terminal's
 * own frame (DevTransmit) or in the GA 467 frame (GA467Transmit), under the
 * transport mutex, with optional packet cutting on the port. */
#ifndef TELVANE_FRAMED_PROTOCOLTRANSMIT_H
#define TELVANE_FRAMED_PROTOCOLTRANSMIT_H

#include "Frames.h"
#include "PortBinding.h"

class ProtocolTransmit : public PortBinding {
public:
    explicit ProtocolTransmit(const std::string& dir) : PortBinding(dir) {}

    /* One exchange: 0 with the status byte, the data length and the data;
     * else -5 (unbound), -6 (start, echo or impossible length), -7 (check),
     * -8 (short send), -10 (time-out), -2 (request too long, bad packet
     * settings) or the port library's -1/-3. recvCapacity is the room in
     * recvData; a reply announcing more data is refused with -6. */
    long DevTransmit(unsigned long command, long cmdDataLength, const unsigned char* cmdData,
                     unsigned char* statusWords, long* recvDataLength, unsigned char* recvData,
                     unsigned long timeOut, long recvCapacity = kMaxReplyData);
    long GA467Transmit(unsigned long command, long cmdDataLength, const unsigned char* cmdData,
                       unsigned char* statusWords, long* recvDataLength, unsigned char* recvData,
                       unsigned long timeOut, long recvCapacity = kMaxReplyData);

    void SetPacketCutting(long packetSize, unsigned char lengthBytes, unsigned char byteOrder);

private:
    long Exchange(FrameKind kind, unsigned long command, long cmdDataLength, const unsigned char* cmdData,
                  unsigned char* statusWords, long* recvDataLength, unsigned char* recvData,
                  unsigned long timeOut, long recvCapacity);
    /* Sends the request and collects one reply frame. */
    long SendAndRecvBuffer(long sendLength, unsigned char* sendBuffer, FrameCollector& reply,
                           unsigned long timeOut);
    long SendPackets(long sendLength, unsigned char* sendBuffer);
    /* Payload of one received packet: its offset in the read and its count. */
    long PacketPayload(const unsigned char* packet, long count, long* offset) const;

    long packetSize_ = 0;
    unsigned char lengthBytes_ = 0;
    unsigned char byteOrder_ = 0;
};

#endif
