/* The framed variant's two wire frames: the terminal's own frame (start
 * "QbTrz" 00, 32-bit length, command, CRC-16/XMODEM) and the GA 467 frame
 * (preamble AA AA AA 96 69, 16-bit length, XOR check byte), with the
 * collector that assembles a reply from reads of any size. */
#ifndef TELVANE_FRAMES_H
#define TELVANE_FRAMES_H

#include <vector>

enum class FrameKind { Terminal, GA467 };

/* Room for one request: 4096 bytes, so at most 4082 (terminal frame) or 4086
 * (GA 467 frame) bytes of command data. */
constexpr long kRequestBufferSize = 4096;
constexpr long kTerminalFrameOverhead = 14;
constexpr long kGA467FrameOverhead = 10;
/* Largest reply data an exchange hands back. */
constexpr long kMaxReplyData = 102400;

/* CRC-16, polynomial 0x1021, initial 0, most significant bit first; out gets
 * it high byte first. */
void Crc16CCITT(const unsigned char* data, unsigned int length, unsigned char* out);

/* Builds a request into out (kRequestBufferSize bytes); returns its length,
 * or -2 when the data do not fit. */
long BuildTerminalFrame(unsigned long command, const unsigned char* data, long dataLength, unsigned char* out);
long BuildGA467Frame(unsigned long command, const unsigned char* data, long dataLength, unsigned char* out);

/* Assembles one reply frame. Bytes before the frame start are dropped (only
 * the last four are kept while searching, so endless noise costs nothing);
 * bytes behind the frame are ignored. */
class FrameCollector {
public:
    /* dataCapacity: the most reply data the caller can take. */
    FrameCollector(FrameKind kind, long dataCapacity);
    /* Adds received bytes: 1 when the frame is complete, 0 when more are
     * needed, -6 when the frame head announces a length that is below the
     * smallest valid one or more data than the caller can take. */
    int Add(const unsigned char* data, long count);
    bool started() const { return started_; }
    const unsigned char* frame() const { return buffer_.data(); }
    long length() const { return length_; }
    /* Bytes received from the frame start on: the frame so far and, once it
     * is whole, what its last read brought behind it. */
    long received() const { return length_ + trailing_; }

private:
    long HeadSize() const;
    /* Frame length from a complete head, or -1 when the head is invalid. */
    long FrameLength() const;

    FrameKind kind_;
    long dataCapacity_;
    bool started_ = false;
    std::vector<unsigned char> search_;
    std::vector<unsigned char> buffer_;
    long length_ = 0;
    long expected_ = 0;  // whole frame length once the head is in
    long trailing_ = 0;  // bytes behind the whole frame in its last read
};

/* Checks a complete terminal-frame reply against its request: 0 with the
 * status byte and the data's offset and length, -6 (start or command echo)
 * or -7 (CRC). */
int CheckTerminalReply(const unsigned char* request, const unsigned char* reply, unsigned char* status,
                       long* dataOffset, long* dataLength);
/* The same for a GA 467 reply: SW3 is the status; -6 (preamble), -7 (XOR). */
int CheckGA467Reply(const unsigned char* reply, unsigned char* status, long* dataOffset, long* dataLength);

/* Length prefix of a cut packet: byte order 0 most significant byte first,
 * 1 least significant first; other orders write nothing and read 0. */
void ConvertLengthToBytes(long length, int count, int order, unsigned char* out);
long ConvertBytesToLength(const unsigned char* in, int count, int order);

#endif
