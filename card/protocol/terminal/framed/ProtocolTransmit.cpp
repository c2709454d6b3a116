#include "ProtocolTransmit.h"

#include <cstring>
#include <exception>
#include <vector>

#include "Library.h"
#include "TickCount.h"
#include "WriteLog.h"

namespace {

constexpr long kMaxPacketSize = 8192;

/* Frame bytes up to and including the status, which the log shows; the rest
 * of a frame can carry keys, PINs and card data and is logged as a count. */
long RequestHead(FrameKind kind) { return kind == FrameKind::Terminal ? 12 : 9; }
long ReplyHead(FrameKind kind) { return kind == FrameKind::Terminal ? 13 : 10; }
}  // namespace

void ProtocolTransmit::SetPacketCutting(long packetSize, unsigned char lengthBytes, unsigned char byteOrder) {
    packetSize_ = packetSize;
    lengthBytes_ = lengthBytes;
    byteOrder_ = byteOrder;
}

long ProtocolTransmit::DevTransmit(unsigned long command, long cmdDataLength, const unsigned char* cmdData,
                                   unsigned char* statusWords, long* recvDataLength, unsigned char* recvData,
                                   unsigned long timeOut, long recvCapacity) {
    return Exchange(FrameKind::Terminal, command, cmdDataLength, cmdData, statusWords, recvDataLength,
                    recvData, timeOut, recvCapacity);
}

long ProtocolTransmit::GA467Transmit(unsigned long command, long cmdDataLength, const unsigned char* cmdData,
                                     unsigned char* statusWords, long* recvDataLength, unsigned char* recvData,
                                     unsigned long timeOut, long recvCapacity) {
    return Exchange(FrameKind::GA467, command, cmdDataLength, cmdData, statusWords, recvDataLength, recvData,
                    timeOut, recvCapacity);
}

long ProtocolTransmit::Exchange(FrameKind kind, unsigned long command, long cmdDataLength,
                                const unsigned char* cmdData, unsigned char* statusWords, long* recvDataLength,
                                unsigned char* recvData, unsigned long timeOut, long recvCapacity) try {
    if (!pSendBuff || !pRecvBuff) return -5;
    MutexLock lock(&mutex_);
    *recvDataLength = 0;
    std::vector<unsigned char> request(kRequestBufferSize);
    long requestLength = kind == FrameKind::Terminal
                             ? BuildTerminalFrame(command, cmdData, cmdDataLength, request.data())
                             : BuildGA467Frame(command, cmdData, cmdDataLength, request.data());
    if (requestLength < 0) return requestLength;
    CARD_LOG_HEAD("---->", request.data(), requestLength, RequestHead(kind));

    FrameCollector reply(kind, recvCapacity);
    long result = SendAndRecvBuffer(requestLength, request.data(), reply, timeOut);
    CARD_LOG_HEAD("<----", reply.frame(), reply.received(), ReplyHead(kind));
    if (result != 0) return result;

    unsigned char status = 0;
    long offset = 0, length = 0;
    int check = kind == FrameKind::Terminal ? CheckTerminalReply(request.data(), reply.frame(), &status, &offset, &length)
                                            : CheckGA467Reply(reply.frame(), &status, &offset, &length);
    if (check != 0) return check;
    *statusWords = status;
    *recvDataLength = length;
    if (length > 0) std::memcpy(recvData, reply.frame() + offset, (size_t)length);
    return 0;
} catch (const std::exception&) {
    /* An exchange without the memory it needs fails; the mutex is released. */
    return kTelvaneFailed;
}

long ProtocolTransmit::SendPackets(long sendLength, unsigned char* sendBuffer) {
    long payload = packetSize_ - lengthBytes_;
    std::vector<unsigned char> packet(kMaxPacketSize);
    for (long sent = 0; sent < sendLength; sent += payload) {
        long chunk = sendLength - sent < payload ? sendLength - sent : payload;
        std::fill(packet.begin(), packet.end(), 0);
        ConvertLengthToBytes(chunk, lengthBytes_, byteOrder_, packet.data());
        std::memcpy(packet.data() + lengthBytes_, sendBuffer + sent, (size_t)chunk);
        long result = SendAll(packet.data(), lengthBytes_ + chunk);
        if (result < 0) return result;
    }
    return 0;
}

long ProtocolTransmit::PacketPayload(const unsigned char* packet, long count, long* offset) const {
    *offset = lengthBytes_;
    if (count <= lengthBytes_) return 0;
    long announced = ConvertBytesToLength(packet, lengthBytes_, byteOrder_);
    long available = count - lengthBytes_;
    return announced < available ? announced : available;
}

long ProtocolTransmit::SendAndRecvBuffer(long sendLength, unsigned char* sendBuffer, FrameCollector& reply,
                                         unsigned long timeOut) {
    bool cutting = packetSize_ > 0;
    if (cutting) {
        if (lengthBytes_ < 1 || lengthBytes_ > 4 || packetSize_ <= lengthBytes_ || packetSize_ > kMaxPacketSize)
            return -2;
        long result = SendPackets(sendLength, sendBuffer);
        if (result < 0) return result;
    } else {
        long result = SendAll(sendBuffer, sendLength);
        if (result < 0) return result;
    }

    std::vector<unsigned char> read(kPortReadSize);
    unsigned long start = GetTickCount();
    for (;;) {
        long n = ReadOnce(read.data());
        if (n > 0) {
            long offset = 0, count = n;
            if (cutting) count = PacketPayload(read.data(), n, &offset);
            bool searching = !reply.started();
            int state = reply.Add(read.data() + offset, count);
            // The payload; in the packet that holds the frame start, what came from the start on.
            if (cutting) CARD_LOG_MASKED("UsefulBuffer = ", searching && reply.started() ? reply.received() : count);
            if (state < 0) return state;
            if (state > 0) return 0;
        }
        // Completeness is tested first: a reply that is whole is never a time-out.
        if (GetTickCount() - start > timeOut) return -10;
    }
}
