/* The network front of the second-generation scanner: a network USB server
 * on 127.0.0.1 (an ephemeral port) that shares the scanner over the direct
 * link. Each connection gets the greeting, then answers requests led by the
 * 52-byte header: the three descriptor requests, the command block, bulk
 * out, bulk in (the data phase, the status, or the 20-byte button answer
 * when no exchange is open). Faults break one request of one connection:
 * a wrong sequence number, a short actual length, a closed socket,
 * silence, silence after the reply's header (its data never come), urgent
 * data in place of the reply (a byte every 100 ms, nothing else), or from that reply on
 * replies that trickle in (a byte a second, or at a rate of their own). It
 * serves one connection at a
 * time, on a thread of its own, and
 * logs the requests it received; while a connection holds the scanner, a new
 * one is told "BUSY" and closed, as a network USB server refuses a second
 * client. */
#ifndef VEXO_EMU_GEN2_NETLINKSERVER_H
#define VEXO_EMU_GEN2_NETLINKSERVER_H

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Gen2Scanner.h"

namespace vexo_emu::gen2 {

struct NetFault {
    enum Kind { WrongSeqnum, ShortLength, Close, Silent, HeaderOnly, Urgent, Trickle };
    Kind kind = Close;
    uint32_t connection = 1;  // 1-based
    uint32_t request = 1;     // 1-based within the connection
    uint32_t rate = 1;        // trickle: bytes a second
};

/* "KIND@CONNECTION/REQUEST", KIND seqnum, short, close, silent, header,
 * urgent, trickle or trickle:BYTES (a second); throws std::invalid_argument. */
NetFault ParseNetFault(const std::string& text);

struct NetRequest {
    uint32_t connection = 0;
    uint32_t seqnum = 0;
    uint32_t direction = 0;
    uint32_t ep = 0;
    uint16_t requestType = 0;
    uint32_t length = 0;
};

class NetLinkServer {
public:
    /* greeting: the server's first words; empty gives "%x&%x&%s" of the
     * scanner's ids and serial number. noGreeting: it stays silent. */
    NetLinkServer(Scanner& scanner, std::string greeting = "", bool noGreeting = false);
    ~NetLinkServer();
    NetLinkServer(const NetLinkServer&) = delete;
    NetLinkServer& operator=(const NetLinkServer&) = delete;

    uint16_t port() const { return port_; }
    void AddFault(const NetFault& fault);
    /* Holds the data of the link (both ways) to at most this many bytes a
     * second, as a slower link would carry it; 0 for no limit. */
    void SetRateLimit(uint64_t bytesPerSecond) { rate_ = bytesPerSecond; }
    /* Ends the thread and closes the connections. */
    void Stop();
    std::vector<NetRequest> requests();
    uint32_t connections();
    /* Connections refused as busy (not counted in connections()). */
    uint32_t refused();
    /* A connection holds the scanner: a new one would be told "BUSY". */
    bool holding() const { return serving_; }
    /* Runs f on the scanner between two requests. */
    template <class F>
    auto WithScanner(F&& f) {
        std::lock_guard<std::mutex> lock(scannerMutex_);
        return f(scanner_);
    }

private:
    void Serve();
    bool ServeConnection(int fd, uint32_t connection);
    void RefuseBusy(int fd);
    void Pace(size_t bytes);
    /* Sends the bytes at `rate` a second in pieces of a twentieth of it (a
     * byte a second, one at a time); false when the client hangs up or the
     * stop pipe ends it. */
    bool Trickle(int fd, const uint8_t* data, size_t n, uint32_t rate);

    Scanner& scanner_;
    std::string greeting_;
    bool noGreeting_;
    int listen_ = -1;
    uint16_t port_ = 0;
    int stopPipe_[2] = {-1, -1};
    std::atomic<bool> stop_{false};
    std::atomic<bool> serving_{false};  // a connection holds the scanner
    std::atomic<uint64_t> rate_{0};
    std::chrono::steady_clock::time_point paceDue_{};  // when the link is free again
    std::mutex mutex_;
    std::mutex scannerMutex_;  // the scanner between the server and the tests
    std::vector<NetFault> faults_;
    std::vector<NetRequest> requests_;
    uint32_t connections_ = 0;
    uint32_t refused_ = 0;
    std::thread thread_;            // accepts the connections
    std::thread connectionThread_;  // serves the one that holds the scanner
};

/* Writes "$HOME/Documents/Nuvik/Nuvik.json" for the scanner behind the
 * server (one key a line, every value a quoted string). */
void WriteNuvikFile(const std::string& home, const Profile& p, uint16_t port, int deviceType = 0);

}  // namespace vexo_emu::gen2

#endif
