#include "ProtocolTransmit.h"

#include <algorithm>
#include <cstring>
#include <exception>

#include "Library.h"
#include "TickCount.h"
#include "WriteLog.h"

namespace {

const unsigned char CMD_SetSendAPDULen[5] = {0xFF, 0x00, 0x45, 0x00, 0x02};
const unsigned char kGA467Preamble[5] = {0xAA, 0xAA, 0xAA, 0x96, 0x69};
/* The log shows an APDU's header; its data can hold keys, PINs and card data. */
constexpr long kLoggedHead = 5;
}  // namespace

long ProtocolTransmit::SendAndRecvBuffer(long sendLength, unsigned char* sendBuffer, ApduReply& reply,
                                         unsigned long timeOut, long capacity) {
    long sent = SendAll(sendBuffer, sendLength);
    if (sent < 0) return sent;
    reply = ApduReply();
    std::vector<unsigned char> piece(kPortReadSize);
    unsigned long start = GetTickCount();
    for (;;) {
        std::fill(piece.begin(), piece.end(), 0);
        long n = ReadOnce(piece.data());
        int state = AddApduRead(piece.data(), n, reply, capacity);
        if (state < 0) return state;
        if (state > 0) return 0;
        if (GetTickCount() - start > timeOut) return -10;
    }
}

long ProtocolTransmit::DevTransmit(const unsigned char* header, long cmdDataLength, const unsigned char* cmdData,
                                   long* statusWords, long* recvDataLength, unsigned char* recvData,
                                   unsigned long timeOut, long recvCapacity) try {
    if (!pSendBuff || !pRecvBuff) return -5;
    MutexLock lock(&mutex_);
    *recvDataLength = 0;
    long headerLength = header ? 5 : 0;
    if (cmdDataLength < 0 || cmdDataLength + headerLength > kApduBufferSize) return -2;
    std::vector<unsigned char> apdu(kApduBufferSize, 0);
    if (header) std::memcpy(apdu.data(), header, 5);
    if (cmdDataLength > 0) std::memcpy(apdu.data() + headerLength, cmdData, (size_t)cmdDataLength);
    long apduLength = headerLength + cmdDataLength;
    unsigned char announcement[7];
    std::memcpy(announcement, CMD_SetSendAPDULen, 5);
    announcement[5] = (unsigned char)(apduLength >> 8);
    announcement[6] = (unsigned char)(apduLength & 0xFF);

    ApduReply answer;
    std::vector<unsigned char>& reply = answer.data;
    CARD_LOG("---->", announcement, 7L);
    long result = SendAndRecvBuffer(7, announcement, answer, timeOut, kMaxApduReply);
    CARD_LOG("<----", reply.data(), (long)reply.size());
    if (result != 0) return result;
    if (reply.empty() || reply[0] != 0x90) return -9;

    CARD_LOG_HEAD("---->", apdu.data(), apduLength, kLoggedHead);
    // Room for the data and the status words behind them.
    result = SendAndRecvBuffer(apduLength, apdu.data(), answer, timeOut, recvCapacity + 4);
    CARD_LOG_HEAD("<----", reply.data(), (long)reply.size(), 0);
    if (result != 0) return result;

    long n = (long)reply.size();
    bool framed = n >= 5 && std::memcmp(reply.data(), kGA467Preamble, 5) == 0;
    long statusAt = framed || !header ? n - 2 : n - 4;
    if (statusAt < 0) return -1;
    if (statusAt > recvCapacity) return -1;
    *statusWords = reply[statusAt] * 256L + reply[statusAt + 1];
    if (statusAt > 0) std::memcpy(recvData, reply.data(), (size_t)statusAt);
    *recvDataLength = statusAt;
    return 0;
} catch (const std::exception&) {
    /* An exchange without the memory it needs fails; the mutex is released. */
    return kTelvaneFailed;
}
