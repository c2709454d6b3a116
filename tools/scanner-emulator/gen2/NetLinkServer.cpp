/*
 * Serves the scanner over TCP to one client at a time. An accepting thread gives each admitted
 * connection a thread of its own, which sends the greeting and then loops: read a header, pass its
 * data to the scanner or fetch an answer from it, apply a planned fault, send the reply. One mutex
 * guards the scanner, which tests also reach, and another guards the fault list, the request log
 * and the counters. A pipe that becomes readable on stop wakes the waits of both threads.
 */
#include "NetLinkServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <optional>
#include <stdexcept>

#include "ByteFields.h"

namespace vexo_emu::gen2 {

namespace {

constexpr size_t kHeader = 52;
/* What a network USB server tells a client while another one holds the scanner. */
constexpr char kBusyGreeting[] = "BUSY";


/* Waits for fd to be readable; false when the stop pipe fires first. */
bool WaitReadable(int fd, int stop) {
    for (;;) {
        struct pollfd p[2] = {{fd, POLLIN, 0}, {stop, POLLIN, 0}};
        const int r = poll(p, 2, -1);
        if (r < 0 && errno == EINTR) continue;
        // The stop pipe is looked at before fd, so a stop wins even when data are waiting.
        if (r < 0 || (p[1].revents & POLLIN)) return false;
        // A hangup or an error counts as readable too; the recv or accept that follows then
        // reports it.
        if (p[0].revents) return true;
    }
}

// Fills the whole buffer, since recv may return fewer bytes than asked. A close by the peer before
// the last byte gives false, like an error or a stop.
bool ReadAll(int fd, int stop, uint8_t* buffer, size_t n) {
    for (size_t done = 0; done < n;) {
        if (!WaitReadable(fd, stop)) return false;
        const ssize_t r = recv(fd, buffer + done, n - done, 0);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return false;
        done += size_t(r);
    }
    return true;
}

bool WriteAll(int fd, const uint8_t* data, size_t n) {
    for (size_t done = 0; done < n;) {
        // Without MSG_NOSIGNAL, a client that has closed its end would raise SIGPIPE, which by
        // default ends the process; here it is only a failed send.
        const ssize_t r = send(fd, data + done, n - done, MSG_NOSIGNAL);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return false;
        done += size_t(r);
    }
    return true;
}

}  // namespace

NetFault ParseNetFault(const std::string& text) {
    NetFault f;
    const size_t at = text.find('@'), slash = text.find('/');
    if (at == std::string::npos || slash == std::string::npos || slash < at)
        throw std::invalid_argument("network fault '" + text + "' needs KIND@CONNECTION/REQUEST");
    const std::string kind = text.substr(0, at);
    if (kind == "seqnum") f.kind = NetFault::WrongSeqnum;
    else if (kind == "short") f.kind = NetFault::ShortLength;
    else if (kind == "close") f.kind = NetFault::Close;
    else if (kind == "silent") f.kind = NetFault::Silent;
    else if (kind == "header") f.kind = NetFault::HeaderOnly;
    else if (kind == "urgent") f.kind = NetFault::Urgent;
    else if (kind == "trickle") f.kind = NetFault::Trickle;
    else if (kind.rfind("trickle:", 0) == 0) {
        f.kind = NetFault::Trickle;
        const std::string rate = kind.substr(8);
        size_t used = 0;
        // stoul would accept a minus sign and wrap the number round, so a leading one is turned
        // into 0 and refused below. Comparing used with the length refuses trailing text: "10x"
        // uses 2 of 3 characters.
        const unsigned long value = rate.empty() || rate[0] == '-' ? 0 : std::stoul(rate, &used);
        if (used != rate.size() || value < 1 || value > 100000000)
            throw std::invalid_argument("trickle needs a rate of 1 to 100000000 bytes a second");
        f.rate = uint32_t(value);
    }
    else throw std::invalid_argument("unknown network fault '" + kind + "'");
    // In "close@2/5" the @ is at 5 and the slash at 7, so one character from 6 on gives connection
    // 2, and the rest gives request 5.
    f.connection = uint32_t(std::stoul(text.substr(at + 1, slash - at - 1)));
    f.request = uint32_t(std::stoul(text.substr(slash + 1)));
    return f;
}

NetLinkServer::NetLinkServer(Scanner& scanner, std::string greeting, bool noGreeting)
    : scanner_(scanner), greeting_(std::move(greeting)), noGreeting_(noGreeting) {
    if (greeting_.empty()) {
        char text[160];
        // The ids are in hex without leading zeros: 0x0123 becomes "123".
        std::snprintf(text, sizeof text, "%x&%x&%s", scanner.profile().vendorId, scanner.profile().productId,
                      scanner.profile().serial.c_str());
        greeting_ = text;
    }
    listen_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    struct sockaddr_in a = {};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof a;
    // The address asks for port 0, so the kernel picks a free one and getsockname tells which.
    if (listen_ < 0 || bind(listen_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(listen_, 4) != 0 ||
        getsockname(listen_, reinterpret_cast<sockaddr*>(&a), &length) != 0 || pipe(stopPipe_) != 0)
        throw std::runtime_error(std::string("network server: ") + std::strerror(errno));
    port_ = ntohs(a.sin_port);
    // Started last, as the thread uses the listening socket and the stop pipe at once.
    thread_ = std::thread([this] { Serve(); });
}

NetLinkServer::~NetLinkServer() {
    // The threads must have ended before the descriptors they poll are closed.
    Stop();
    if (listen_ >= 0) close(listen_);
    for (int fd : stopPipe_)
        if (fd >= 0) close(fd);
}

// Can be called again: the thread is no longer joinable then. The byte is never read from the
// pipe, so it stays readable for every later wait on either thread. Serve joins the connection's
// thread before it returns, so joining thread_ covers both.
void NetLinkServer::Stop() {
    if (!thread_.joinable()) return;
    stop_ = true;
    const char c = 1;
    (void)!write(stopPipe_[1], &c, 1);
    thread_.join();
}

void NetLinkServer::AddFault(const NetFault& fault) {
    std::lock_guard<std::mutex> lock(mutex_);
    faults_.push_back(fault);
}

std::vector<NetRequest> NetLinkServer::requests() {
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_;
}

uint32_t NetLinkServer::connections() {
    std::lock_guard<std::mutex> lock(mutex_);
    return connections_;
}

uint32_t NetLinkServer::refused() {
    std::lock_guard<std::mutex> lock(mutex_);
    return refused_;
}

/* Accepts the connections; each holds the scanner on a thread of its own
 * until it closes, and one that comes meanwhile is refused at once, whatever
 * the connection that holds the scanner is doing. */
void NetLinkServer::Serve() {
    while (!stop_) {
        if (!WaitReadable(listen_, stopPipe_[0])) break;
        const int fd = accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
        /* Answers go out at once, as a network USB server sends them. */
        const int on = 1;
        if (fd >= 0) setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        if (fd < 0) continue;
        // Only this thread sets serving_ and only the connection's thread clears it, so two
        // connections can't both get past this test.
        if (serving_) {
            RefuseBusy(fd);
            continue;
        }
        // The previous thread has cleared serving_ as its last step, so this hardly waits. It is
        // needed because assigning to a std::thread that is still joinable terminates the program.
        if (connectionThread_.joinable()) connectionThread_.join();
        uint32_t connection;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            connection = ++connections_;
        }
        {
            std::lock_guard<std::mutex> lock(scannerMutex_);
            scanner_.sheetCounter().Connected();
        }
        // Set before the thread starts; set afterwards, it could overwrite the false of a
        // connection that ended at once, and every later client would be refused.
        serving_ = true;
        connectionThread_ = std::thread([this, fd, connection] {
            ServeConnection(fd, connection);
            close(fd);
            serving_ = false;
        });
    }
    if (connectionThread_.joinable()) connectionThread_.join();
}

void NetLinkServer::RefuseBusy(int fd) {
    {
        // Counted before the words go out, so a client that has read them is already in refused().
        std::lock_guard<std::mutex> lock(mutex_);
        ++refused_;
    }
    WriteAll(fd, reinterpret_cast<const uint8_t*>(kBusyGreeting), sizeof kBusyGreeting - 1);
    close(fd);
}

void NetLinkServer::Pace(size_t bytes) {
    // Read once, as SetRateLimit may set it to 0 between the test and the division. paceDue_ needs
    // no lock: only the connection's thread uses it, and there is one at a time.
    const uint64_t rate = rate_;
    if (!rate || !bytes) return;
    /* Time the scanner spent on its own counts as link time up to a short
     * window, as data flows on a bus while the scanner works. */
    const auto now = std::chrono::steady_clock::now();
    const auto window = std::chrono::milliseconds(50);
    // At 1000000 bytes a second the 50 ms are worth 50000 bytes. After a long pause 20000 bytes
    // (20 ms) are due 30 ms in the past and go at once, while 80000 bytes wait 30 ms.
    if (paceDue_ + window < now) paceDue_ = now - window;
    paceDue_ += std::chrono::nanoseconds(uint64_t(bytes) * 1000000000u / rate);
    std::this_thread::sleep_until(paceDue_);
}

bool NetLinkServer::Trickle(int fd, const uint8_t* data, size_t n, uint32_t rate) {
    // A rate of 2000 gives 100 bytes every 50 ms. Below 20 the division gives 0, so the piece is
    // held at one byte and the wait grows instead, to a second at rate 1.
    const size_t piece = std::max<size_t>(1, rate / 20);
    auto due = std::chrono::steady_clock::now();
    for (size_t done = 0; done < n;) {
        const size_t k = std::min(piece, n - done);
        // Counted from the previous due time and not from now, so a late piece doesn't slow the
        // ones after it.
        due += std::chrono::nanoseconds(uint64_t(k) * 1000000000u / rate);
        const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(due - std::chrono::steady_clock::now());
        /* The stop pipe, or a client that hung up, ends the trickle at once. */
        struct pollfd p[2] = {{stopPipe_[0], POLLIN, 0}, {fd, POLLRDHUP, 0}};
        // The poll serves as the sleep: 0 means the time is up and the piece may go. A negative
        // timeout would wait without end, hence the lower bound of 0.
        if (poll(p, 2, int(std::max<int64_t>(0, wait.count()))) != 0) return false;
        if (!WriteAll(fd, data + done, k)) return false;
        done += k;
    }
    return true;
}

bool NetLinkServer::ServeConnection(int fd, uint32_t connection) {
    // What the client still sends is read and dropped, so that its close is seen as a recv of 0.
    auto holdUntilClosed = [&] {
        uint8_t b[256];
        while (WaitReadable(fd, stopPipe_[0]) && recv(fd, b, sizeof b, 0) > 0) {
        }
        return false;
    };
    /* A mark of urgent data every 100 ms: a client that read past one
     * before it began to wait is woken by the next. */
    auto sendUrgentUntilClosed = [&] {
        for (;;) {
            const uint8_t mark = 0;
            if (send(fd, &mark, 1, MSG_OOB | MSG_NOSIGNAL) != 1) return false;
            struct pollfd p[2] = {{fd, POLLIN, 0}, {stopPipe_[0], POLLIN, 0}};
            const int r = poll(p, 2, 100);
            if (r < 0 && errno != EINTR) return false;
            if (p[1].revents & POLLIN) return false;
            uint8_t b[256];
            if (p[0].revents & (POLLIN | POLLHUP | POLLERR)) {
                const ssize_t n = recv(fd, b, sizeof b, MSG_DONTWAIT);
                if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) return false;
            }
        }
    };
    if (noGreeting_) return holdUntilClosed();
    if (!WriteAll(fd, reinterpret_cast<const uint8_t*>(greeting_.data()), greeting_.size())) return false;
    const std::vector<uint8_t> descriptors = UsbDescriptors(scanner_.profile());
    uint32_t trickle = 0;  // bytes a second, once the replies trickle
    // Counts from 1, as the request number of a fault does.
    for (uint32_t index = 1;; ++index) {
        uint8_t h[kHeader];
        if (!ReadAll(fd, stopPipe_[0], h, sizeof h)) return false;
        NetRequest r;
        r.connection = connection;
        r.seqnum = Get32(h + 4);
        r.direction = Get32(h + 12);
        r.ep = Get32(h + 16);
        r.requestType = uint16_t(h[20] << 8 | h[21]);
        r.length = Get32(h + 28);
        std::optional<NetFault> fault;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            requests_.push_back(r);
            for (const NetFault& f : faults_)
                if (f.connection == connection && f.request == index) fault = f;
        }
        {
            std::lock_guard<std::mutex> lock(scannerMutex_);
            scanner_.sheetCounter().Requested();
        }
        // The length comes from the client and sizes the buffer below, so more than 64 MiB ends
        // the connection before anything is allocated.
        if (r.length > (64u << 20)) return false;
        Bytes in;
        if (r.direction == 0 && r.length) {
            Bytes out(r.length);
            if (!ReadAll(fd, stopPipe_[0], out.data(), out.size())) return false;
            Pace(out.size());
            // Locked only once the data are here and paced, so a slow client doesn't keep
            // WithScanner waiting.
            std::lock_guard<std::mutex> lock(scannerMutex_);
            if (r.requestType == 23) scanner_.Command(out.data(), out.size());
            else scanner_.WriteData(out.data(), out.size());
        } else if (r.direction == 1 && r.requestType == 11) {
            // The header ends in the 8-byte USB setup packet, from offset 44: its byte 3 is the
            // descriptor type, and bytes 6 and 7 are the length wanted, low byte first. Type 1,
            // the device descriptor, is the first 18 bytes; other types get what follows it. A
            // client that asks for 9 bytes gets the first 9.
            const uint8_t kind = h[44 + 3];
            const size_t n = h[44 + 6] | h[44 + 7] << 8;
            if (kind == 1) in.assign(descriptors.begin(), descriptors.begin() + 18);
            else in.assign(descriptors.begin() + 18, descriptors.end());
            if (in.size() > n) in.resize(n);
        } else if (r.direction == 1) {
            Phase phase;
            {
                // The phase is copied out so that the lock is free again before a silent hold,
                // which may last until the client closes.
                std::lock_guard<std::mutex> lock(scannerMutex_);
                phase = scanner_.phase();
                if (phase == Phase::DataIn) {
                    in = scanner_.ReadData(r.length);
                } else if (phase == Phase::Status) {
                    in = scanner_.ReadStatus();
                } else if (phase == Phase::Idle) {
                    // With no exchange open the answer is 20 bytes, the button report in bytes 4
                    // to 11, or all zero when none is waiting.
                    in.assign(20, 0);
                    if (auto b = scanner_.TakeButton()) std::memcpy(&in[4], b->data(), b->size());
                }
            }
            if (phase == Phase::Gone) return false;
            // A bulk in while the scanner is stalled, hung or waiting for data gets no reply.
            if (phase != Phase::DataIn && phase != Phase::Status && phase != Phase::Idle) return holdUntilClosed();
        }
        // Faults come after the scanner has done its part: a status lost to a closed socket has
        // still been read, and its exchange is over.
        if (fault && fault->kind == NetFault::Close) return false;
        if (fault && fault->kind == NetFault::Silent) return holdUntilClosed();
        if (fault && fault->kind == NetFault::Urgent) return sendUrgentUntilClosed();
        // Kept outside the loop, so the later replies of this connection trickle too.
        if (fault && fault->kind == NetFault::Trickle) trickle = fault->rate;
        // The byte is dropped before the header is built, so the reported length matches what is
        // sent. A reply without data stays as it is.
        if (fault && fault->kind == NetFault::ShortLength && !in.empty()) in.pop_back();
        uint8_t reply[kHeader] = {};
        Put32(reply, 3);
        Put32(reply + 4, r.seqnum + (fault && fault->kind == NetFault::WrongSeqnum ? 1 : 0));
        Put32(reply + 8, Get32(h + 8));
        Put32(reply + 12, r.direction);
        Put32(reply + 16, r.ep);
        // For data in, this is what really follows the header; for data out, the length of the
        // request is confirmed in full.
        Put32(reply + 28, r.direction == 1 ? uint32_t(in.size()) : r.length);
        Pace(in.size());
        if (trickle) {
            if (!Trickle(fd, reply, sizeof reply, trickle) || !Trickle(fd, in.data(), in.size(), trickle)) return false;
            continue;
        }
        if (!WriteAll(fd, reply, sizeof reply)) return false;
        // The header has already announced the data that are now held back.
        if (fault && fault->kind == NetFault::HeaderOnly) return holdUntilClosed();
        if (!WriteAll(fd, in.data(), in.size())) return false;
    }
}

void WriteNuvikFile(const std::string& home, const Profile& p, uint16_t port, int deviceType) {
    const std::string folder = home + "/Documents/Nuvik";
    // The results are ignored because the folders may exist already. Only these two levels are
    // made, so home must exist; if a folder is lacking, the file doesn't open and the check at the
    // end throws.
    mkdir((home + "/Documents").c_str(), 0700);
    mkdir(folder.c_str(), 0700);
    std::ofstream out(folder + "/Nuvik.json");
    char vid[8], pid[8];
    std::snprintf(vid, sizeof vid, "%x", p.vendorId);
    std::snprintf(pid, sizeof pid, "%x", p.productId);
    out << "{\n"
        << "  \"VendorName\" : \"" << p.manufacturer << "\",\n"
        << "  \"ProductName\" : \"" << p.product << "\",\n"
        << "  \"SerialNo\" : \"" << p.serial << "\",\n"
        << "  \"VID\" : \"" << vid << "\",\n"
        << "  \"PID\" : \"" << pid << "\",\n"
        << "  \"IpAddr\" : \"127.0.0.1\",\n"
        << "  \"ScSiPort\" : \"" << port << "\",\n"
        << "  \"DeviceType\" : \"" << deviceType << "\"\n"
        << "}\n";
    if (!out) throw std::runtime_error("cannot write " + folder + "/Nuvik.json");
}

}  // namespace vexo_emu::gen2
