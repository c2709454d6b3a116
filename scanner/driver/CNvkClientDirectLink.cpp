/* The client side of the direct network link: connection and greeting, the
 * 52-byte headers and the transfers. */
#include <arpa/inet.h>
#include <errno.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <strings.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>

#include "ByteOrder.h"
#include "CNvkIODirectLink.h"
#include "dbg.h"

namespace ovrdrv {

using ovrshared::DbgPrintf;

namespace {

// The command words of a request and of its reply; usbip_header_correct_endian takes both,
// ParseReplyHeader lets just the second through.
constexpr uint32_t kSubmit = 1;
constexpr uint32_t kReturn = 3;
// In seconds; Connect turns it into milliseconds for PollSocket.
constexpr int kGreetingWait = 3;
// packNvkHeader puts these setup bytes into the header for each kind of transfer, and
// GetDescriptor then replaces them with its caller's.
constexpr uint8_t kVendorCommandSetup[8] = {0x40, 0x04, 0, 0, 0, 0, 0x0C, 0x00};

/* How a wait for the socket ended. */
enum class Woken { Socket, Wake, TimedOut };

/* Waits up to ms milliseconds for the socket to become readable (or to
 * report an exception), or writable, or for the wake descriptor. */
Woken PollSocket(int fd, bool forWrite, int64_t ms, int wake) {
    // A fixed end time keeps signals from stretching the wait: after EINTR the loop polls again
    // with just the time that is left.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
        struct pollfd p[2] = {{fd, short(forWrite ? POLLOUT : POLLIN | POLLPRI), 0}, {wake, POLLIN, 0}};
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        // A negative wake leaves the second entry out of the poll. The remaining time is cut to
        // whole milliseconds and held between 0 and INT32_MAX, so an end already past gives one
        // poll that does not block.
        const int r = poll(p, wake >= 0 ? 2 : 1, int(std::max<int64_t>(0, std::min<int64_t>(left.count(), INT32_MAX))));
        if (r < 0 && errno == EINTR) continue;
        // A poll that fails for a reason other than a signal is reported as a time-out as well.
        if (r <= 0) return Woken::TimedOut;
        // The socket is looked at first, so data that arrived together with a wake still counts.
        // An error or a hang-up sets revents too; the caller's next recv or send then reports it.
        if (p[0].revents) return Woken::Socket;
        return Woken::Wake;
    }
}

int64_t NowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// text is the log format and has to hold a single %s for the error. A refused option is logged and
// the connection goes on without it.
void SetOption(int fd, int level, int name, int value, const char* text) {
    if (setsockopt(fd, level, name, &value, sizeof value) != 0) DbgPrintf(1, text, std::strerror(errno));
}

}  // namespace

// Converts the header in place, in either direction. The command has to be read in host order
// before its own field is swapped. With an unknown command the fields up to requestType are
// already converted when -1 is returned, the rest are not. The setup bytes are a byte string and
// keep their order.
int usbip_header_correct_endian(usbip_header* h, bool toNetwork) {
    const uint32_t command = toNetwork ? h->command : ntohl(h->command);
    auto convert = [toNetwork](uint32_t& v) { v = toNetwork ? htonl(v) : ntohl(v); };
    convert(h->command);
    convert(h->seqnum);
    convert(h->devid);
    convert(h->direction);
    convert(h->ep);
    h->requestType = toNetwork ? htons(h->requestType) : ntohs(h->requestType);
    if (command != kSubmit && command != kReturn) {
        DbgPrintf(1, "unknown command in pdu header: %d", int(command));
        return -1;
    }
    convert(h->flagsOrStatus);
    convert(h->length);
    convert(h->startFrame);
    convert(h->packets);
    convert(h->intervalOrErrors);
    return 0;
}

// Accepts a reply when it is a return header, carries the number of the request it answers and has
// status 0. The tests need host order, so the conversion comes first; after a false return *reply
// may still hold the rejected header.
bool ParseReplyHeader(const uint8_t* wire, uint32_t seqnum, usbip_header* reply) {
    std::memcpy(reply, wire, sizeof *reply);
    if (usbip_header_correct_endian(reply, false) != 0) return false;
    if (reply->command != kReturn) {
        DbgPrintf(1, "unknown command in pdu header: %d", int(reply->command));
        return false;
    }
    if (reply->seqnum != seqnum) {
        DbgPrintf(1, "error receive wrong seqnum");
        return false;
    }
    if (reply->flagsOrStatus != 0) {
        DbgPrintf(1, "reply status = %d", int(reply->flagsOrStatus));
        return false;
    }
    return true;
}

// Without the wake descriptor the client still works: each use of wake_ tests for a negative
// value, and a cancel is then noticed when a wait starts or its poll returns.
CNvkClient_DIRECTLINK::CNvkClient_DIRECTLINK(int readTimeout)
    : readTimeout_(readTimeout), wake_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
    if (wake_ < 0) DbgPrintf(1, "eventfd: %s", std::strerror(errno));
}

CNvkClient_DIRECTLINK::~CNvkClient_DIRECTLINK() {
    if (socket_ >= 0) Disconnect();
    if (wake_ >= 0) close(wake_);
}

void CNvkClient_DIRECTLINK::CancelWaits() {
    /* The first cancel's time holds until the waits resume: a cancel sent
     * again does not move the exchanges' end. */
    if (!cancelled_.load(std::memory_order_acquire)) cancelAt_.store(NowNs(), std::memory_order_relaxed);
    // The release store comes after the time is stored and pairs with the acquire load in Wait, so
    // a waiter that sees the flag also sees the time that belongs to it.
    cancelled_.store(true, std::memory_order_release);
    const uint64_t one = 1;
    if (wake_ >= 0) (void)!write(wake_, &one, sizeof one);
}

// Also empties the wake descriptor: a cancel that found no wait under way leaves its count there,
// and the next wait would be woken by it for nothing.
void CNvkClient_DIRECTLINK::ResumeWaits() {
    cancelled_.store(false, std::memory_order_release);
    uint64_t count;
    if (wake_ >= 0) (void)!read(wake_, &count, sizeof count);
}

// The latest end for moving this many bytes, as a steady-clock time in nanoseconds: readTimeout_
// seconds plus the time the bytes take at kLeastReplyRate bytes a second. Large transfers thus get
// more time than small ones.
int64_t CNvkClient_DIRECTLINK::Bound(uint64_t bytes) const {
    return NowNs() + int64_t(readTimeout_) * 1000000000 + int64_t(bytes * 1000000000 / kLeastReplyRate);
}

// Waits under two limits: readTimeout_ seconds for this one wait, and bound for the whole
// exchange. The first stops a silent link, the second a link that trickles a few bytes before each
// time-out. True means the socket is worth another try, not that data is certain.
bool CNvkClient_DIRECTLINK::Wait(bool forWrite, int64_t bound) {
    const int64_t receiveEnd = NowNs() + int64_t(readTimeout_) * 1000000000;
    for (;;) {
        // Worked out anew in each pass, because a cancel can bring the end forward while the wait
        // runs. With a cancel at second 10 and an exchange begun at second 12, the grace counts
        // from 12; for an exchange begun at second 8 it counts from 10.
        int64_t end = std::min(receiveEnd, bound);
        const bool cancelled = cancelled_.load(std::memory_order_acquire);
        /* After a cancel, an exchange gets a short while from the cancel or
         * its own start, whichever is later, to finish. */
        if (cancelled)
            end = std::min(end, std::max(cancelAt_.load(std::memory_order_relaxed), exchangeStart_) + kCancelGraceNs);
        const int64_t now = NowNs();
        // Rounded up to whole milliseconds, so 1 ns left polls for 1 ms and 1,500,000 ns for 2 ms;
        // rounding down would spin with zero-length polls near the end.
        const Woken woken = now >= end ? Woken::TimedOut : PollSocket(socket_, forWrite, (end - now + 999999) / 1000000, wake_);
        if (woken == Woken::Socket) return true;
        if (woken == Woken::Wake) {
            uint64_t count;
            (void)!read(wake_, &count, sizeof count);
            // The count has been read, so the next poll does not wake for the same cancel; the new
            // pass picks up the cancelled flag and the shorter end.
            continue;
        }
        // PollSocket can come back a little before the end, since it cuts its remaining time to
        // milliseconds; the time-out counts once the end is really reached.
        if (NowNs() < end) continue;
        if (end == receiveEnd) DbgPrintf(1, forWrite ? " send timeout" : " select timeout");
        else if (cancelled && end < bound) DbgPrintf(1, " the scan was cancelled while the link waited");
        else DbgPrintf(1, " the exchange was not done within its time");
        return false;
    }
}

void CNvkClient_DIRECTLINK::SetEndpointAddress(uint8_t bulkIn, uint8_t bulkOut, uint8_t interruptIn) {
    bulkIn_ = bulkIn;
    bulkOut_ = bulkOut;
    interruptIn_ = interruptIn;
}

// Opens the link and returns true once the server's greeting names the wanted device. An earlier
// link is dropped first, even if the new address then proves invalid. The descriptor stays in a
// local until the greeting passes, so after a failure socket_ is -1.
bool CNvkClient_DIRECTLINK::Connect(const char* address, uint16_t port, uint16_t vid, uint16_t pid,
                                    const char* serial, int receiveTimeout) {
    if (socket_ >= 0) Disconnect();
    struct sockaddr_in peer = {};
    peer.sin_family = AF_INET;
    peer.sin_port = htons(port);
    if (!address || inet_pton(AF_INET, address, &peer.sin_addr) != 1) return false;
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    SetOption(fd, SOL_SOCKET, SO_REUSEADDR, 1, "setsockopt: SO_REUSEADDR: %s");
    SetOption(fd, IPPROTO_TCP, TCP_NODELAY, 1, "setsockopt: TCP_NODELAY: %s");
    SetOption(fd, SOL_SOCKET, SO_KEEPALIVE, 1, "setsockopt: SO_KEEPALIVE: %s");
    if (receiveTimeout != 0) {
        struct timeval tv = {receiveTimeout, 0};
        if (setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv) != 0)
            DbgPrintf(1, "setsockopt: SO_RCVTIMEO: %s", std::strerror(errno));
    }
    // Set before connect, so that the connection attempt cannot block, and kept afterwards:
    // SyncRead and SyncWrite depend on EAGAIN to get to their bounded waits.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    auto fail = [fd](int status) {
        if (status) DbgPrintf(1, "status = %d", status);
        close(fd);
        return false;
    };
    if (connect(fd, reinterpret_cast<struct sockaddr*>(&peer), sizeof peer) != 0 && errno != EINPROGRESS) {
        DbgPrintf(1, "connect error: %s", std::strerror(errno));
        return fail(0);
    }
    // The server speaks first, so one wait for readable data covers both the connection and the
    // greeting, three seconds in all. A refused connection also ends the wait, and the recv below
    // then fails. With -1 as the wake descriptor a cancel does not cut this wait short.
    if (PollSocket(fd, false, kGreetingWait * 1000, -1) != Woken::Socket) {
        DbgPrintf(1, "timeout!!");
        return fail(4);
    }
    char greeting[kGreetingSize] = {};
    const ssize_t n = recv(fd, greeting, sizeof greeting, 0);
    if (n <= 0) {
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) DbgPrintf(1, "timeout");
        return fail(4);
    }
    const int status = CheckGreeting(greeting, size_t(n), vid, pid, serial);
    if (status == kGreetingBusy) IoObject::NoteDeviceInUse();
    if (status != 0) return fail(status);
    socket_ = fd;
    return true;
}

// Returns 0 when the greeting names the wanted device, else a non-zero status. The fixed words are
// tried before the pattern, all without regard to case. For vid 0x1234, pid 0xAB and serial "X1"
// the text "1234&ab&x1" passes; "BUSY_2" counts as busy, while "BUSYX" fits nothing and gives 4. A
// null serial cannot match.
int CheckGreeting(const char* text, size_t n, uint16_t vid, uint16_t pid, const char* serial) {
    /* At most kGreetingSize bytes, ended here whatever the server sent. */
    char greeting[kGreetingSize + 1] = {};
    std::memcpy(greeting, text, n < kGreetingSize ? n : kGreetingSize);
    if (strcasecmp(greeting, "BUSY") == 0 || strncasecmp(greeting, "BUSY_", 5) == 0) return kGreetingBusy;
    if (strcasecmp(greeting, "HAVEREALDEVICEPLUGIN") == 0) return 7;
    if (strcasecmp(greeting, "NODEVICE") == 0) return 5;
    unsigned greetVid = 0, greetPid = 0;
    char greetSerial[kGreetingSize + 1] = {};
    if (std::sscanf(greeting, "%x&%x&%126s", &greetVid, &greetPid, greetSerial) == 3 && greetVid == vid &&
        greetPid == pid && serial && strcasecmp(greetSerial, serial) == 0) {
        DbgPrintf(1, " NetLink check pass!");
        return 0;
    }
    DbgPrintf(1, " NetLink check fail!! = %s", greeting);
    return 4;
}

// Takes over ownership of the descriptor. It should be non-blocking, as Connect makes its own: on
// a blocking one recv and send would wait by themselves, outside the time limits.
void CNvkClient_DIRECTLINK::Adopt(int fd) {
    if (socket_ >= 0) Disconnect();
    socket_ = fd;
}

// Hands the open descriptor to the caller, who then has to close it; the client's own destructor
// no longer touches it.
int CNvkClient_DIRECTLINK::Release() {
    const int fd = socket_;
    socket_ = -1;
    return fd;
}

// The one-second pause comes even when no socket is open, which is why the callers here test for
// an open one first.
void CNvkClient_DIRECTLINK::Disconnect() {
    if (socket_ >= 0) {
        shutdown(socket_, SHUT_RDWR);
        close(socket_);
        socket_ = -1;
    }
    sleep(1);
}

// Reads exactly length bytes and returns that count, or -1; a partial read is not reported as
// such. Inside Exchange the time limit is the shared one; a call on its own, where exchangeBound_
// is 0, gets a limit from its own length.
int CNvkClient_DIRECTLINK::SyncRead(uint8_t* buffer, uint32_t length) {
    if (length == 0) return 0;
    if (socket_ < 0) return -1;
    const int64_t bound = exchangeBound_ ? exchangeBound_ : Bound(length);
    uint32_t done = 0;
    bool waited = false;
    while (done < length) {
        const ssize_t n = recv(socket_, buffer + done, length - done, 0);
        if (n > 0) {
            done += uint32_t(n);
            // Progress clears the mark, so a long transfer may wait many times, as long as each
            // wait is followed by data.
            waited = false;
            continue;
        }
        if (n == 0) return -1;  // the server closed the connection
        if (errno == EINTR) continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK) {
            DbgPrintf(1, " errno = %d", errno);
            return -1;
        }
        /* Woken for data that is not there: the link cannot be trusted. */
        if (waited) {
            DbgPrintf(1, " recv timeout");
            GiveUp();
            return -1;
        }
        if (!Wait(false, bound)) {
            GiveUp();
            return -1;
        }
        waited = true;
    }
    return int(done);
}

// The sending twin of SyncRead: all bytes or -1. A send that would block waits for room and tries
// again until the bound ends it.
int CNvkClient_DIRECTLINK::SyncWrite(const uint8_t* buffer, uint32_t length) {
    if (length == 0) return 0;
    if (socket_ < 0) return -1;
    const int64_t bound = exchangeBound_ ? exchangeBound_ : Bound(length);
    uint32_t done = 0;
    while (done < length) {
        // MSG_NOSIGNAL turns a connection closed by the peer into an error return; otherwise
        // SIGPIPE could end the process.
        const ssize_t n = send(socket_, buffer + done, length - done, MSG_NOSIGNAL);
        if (n > 0) {
            done += uint32_t(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (Wait(true, bound)) continue;
            GiveUp();
        }
        return -1;
    }
    return int(done);
}

// After a time-out the rest of a reply may still arrive, and on a byte stream the next exchange
// would take it for its header. Closing the socket rules that out, and with socket_ at -1 any
// later read or write of at least one byte returns -1. Unlike Disconnect it does not pause.
void CNvkClient_DIRECTLINK::GiveUp() {
    DbgPrintf(1, " the link is given up: every later transfer fails at once");
    shutdown(socket_, SHUT_RDWR);
    close(socket_);
    socket_ = -1;
}

// Fills a request in host byte order; Exchange converts it just before sending. Each call takes a
// new sequence number, so a header has to be packed again for each exchange. Fields not set here
// stay 0.
int CNvkClient_DIRECTLINK::packNvkHeader(usbip_header* h, uint32_t kind, uint32_t length) {
    std::memset(h, 0, sizeof *h);
    h->command = kSubmit;
    h->seqnum = ++seqnum_;
    h->devid = 1;
    h->direction = kind == kNvkBulkIn || kind == kNvkInterruptIn ? 1 : 0;
    h->ep = kind == kNvkBulkIn ? bulkIn_ : kind == kNvkBulkOut ? bulkOut_ : kind == kNvkInterruptIn ? interruptIn_ : 0;
    h->requestType = kind == kNvkCommand ? 23 : 9;
    h->flagsOrStatus = 2;
    h->length = length;
    std::memcpy(h->setup, kVendorCommandSetup, sizeof h->setup);
    return 12;
}

// Sends the header and any data, then reads the reply header and any data. A null out means
// nothing to send, a null in means the reply header alone is the answer. On return request is in
// network order and cannot be sent again as it is.
bool CNvkClient_DIRECTLINK::Exchange(usbip_header& request, const uint8_t* out, uint8_t* in, uint32_t inLength) {
    /* The whole exchange, both ways, within its bound. */
    struct Bounded {
        CNvkClient_DIRECTLINK& c;
        Bounded(CNvkClient_DIRECTLINK& client, uint64_t bytes) : c(client) {
            c.exchangeStart_ = NowNs();
            c.exchangeBound_ = c.Bound(bytes);
        }
        // Cleared on each way out, so a later SyncRead or SyncWrite on its own does not run under
        // an expired limit.
        ~Bounded() { c.exchangeBound_ = 0; }
    } bounded(*this, 2 * uint64_t(kLinkHeaderSize) + (out ? request.length : 0) + inLength);
    // Saved, and request.length used for the bound above, before the conversion puts both into
    // network order.
    const uint32_t seqnum = request.seqnum;
    usbip_header_correct_endian(&request, true);
    if (SyncWrite(reinterpret_cast<const uint8_t*>(&request), kLinkHeaderSize) < 0) return false;
    if (out && SyncWrite(out, ntohl(request.length)) < 0) return false;
    uint8_t wire[kLinkHeaderSize];
    if (SyncRead(wire, sizeof wire) < 0) return false;
    usbip_header reply;
    if (!ParseReplyHeader(wire, seqnum, &reply)) return false;
    if (!in) return true;
    /* Exactly the requested bytes: a short or long reply breaks the
     * exchange of the scanner protocol. */
    if (reply.length != inLength) {
        DbgPrintf(1, "error receive length %d, asked for %d", int(reply.length), int(inLength));
        // The short payload is taken off the stream, so that the next reply header is not read
        // from the middle of it.
        if (reply.length < inLength) SyncRead(in, reply.length);
        return false;
    }
    return SyncRead(in, inLength) >= 0;
}

// Reads are split into requests of at most maxTransfer_ bytes, 0 meaning no limit: 150000 bytes
// with a limit of 65536 go as 65536, 65536 and 18928. The loop tests at its end, so a read of
// length 0 still makes one exchange. Commands and writes go in one piece, and other kinds are
// refused.
bool CNvkClient_DIRECTLINK::Io(uint32_t kind, uint8_t* buffer, uint32_t length) {
    usbip_header request;
    if (kind == kNvkBulkIn) {
        uint32_t done = 0;
        do {
            uint32_t piece = length - done;
            if (maxTransfer_ && piece > maxTransfer_) {
                piece = maxTransfer_;
                DbgPrintf(1, " change transfer to = %d", int(piece));
            }
            packNvkHeader(&request, kind, piece);
            if (!Exchange(request, nullptr, buffer + done, piece)) return false;
            done += piece;
        } while (done < length);
        return true;
    }
    if (kind != kNvkCommand && kind != kNvkBulkOut) return false;
    packNvkHeader(&request, kind, length);
    return Exchange(request, buffer, nullptr, 0);
}

// A control read with the caller's own setup bytes in place of the vendor command. The length
// asked for in setup has to agree with length, because Exchange refuses a reply of another size.
bool CNvkClient_DIRECTLINK::GetDescriptor(const uint8_t setup[8], uint8_t* buffer, uint32_t length) {
    usbip_header request;
    packNvkHeader(&request, kNvkCommand, length);
    request.direction = 1;
    request.ep = 0;
    request.requestType = 11;
    std::memcpy(request.setup, setup, sizeof request.setup);
    return Exchange(request, nullptr, buffer, length);
}

}  // namespace ovrdrv
