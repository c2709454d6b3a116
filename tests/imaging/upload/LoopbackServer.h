/* A one-connection HTTP test server on 127.0.0.1 with an ephemeral port. It
 * runs in its own thread, accepts at most one connection, and stops by itself
 * after kLifetime; Finish() stops it earlier. In QueueFull mode it accepts
 * nothing: one connection of its own fills its queue, so the system drops
 * every further connection request and a client's connect never completes. */
#ifndef VEXO_TEST_LOOPBACK_SERVER_H
#define VEXO_TEST_LOOPBACK_SERVER_H

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <thread>

namespace vexo_test {

class LoopbackServer {
public:
    enum class Mode {
        Answer,          // read the request, send the answer, close
        CloseAfterRead,  // read the request, close without answering
        Silent,          // read the request, keep the connection open, never answer
        NoRead,          // accept, read nothing, keep the connection open
        HangUp,          // accept, read nothing, end its side at once, reset the connection soon after
        QueueFull,       // accept nothing, with the listen queue full
    };

    explicit LoopbackServer(Mode mode, std::string answer = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok")
        : mode_(mode), answer_(std::move(answer)) {
        listen_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof sa;
        if (listen_ < 0 || bind(listen_, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0 ||
            listen(listen_, mode == Mode::QueueFull ? 0 : 1) != 0 ||
            getsockname(listen_, reinterpret_cast<sockaddr*>(&sa), &len) != 0)
            throw std::runtime_error("loopback server setup failed");
        port_ = ntohs(sa.sin_port);
        if (mode == Mode::QueueFull) {
            /* A queue of length 0 holds one connection; this one is made in
             * full (blocking) before any client comes. */
            filler_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            if (filler_ < 0 || connect(filler_, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0)
                throw std::runtime_error("loopback server queue filler failed");
        }
        thread_ = std::thread([this] { Run(); });
    }
    ~LoopbackServer() { Finish(); }
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    uint16_t port() const { return port_; }

    /* Stops the server; afterwards connections() and request() are final. */
    void Finish() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        if (listen_ >= 0) close(listen_);
        listen_ = -1;
        if (filler_ >= 0) close(filler_);
        filler_ = -1;
    }
    int connections() const { return connections_; }
    const std::string& request() const { return request_; }

private:
    using Clock = std::chrono::steady_clock;
    static constexpr auto kLifetime = std::chrono::seconds(15);
    static constexpr int kSliceMs = 20;

    bool Expired() const { return stop_ || Clock::now() >= deadline_; }

    /* Waits in short slices so that Finish() and the lifetime are noticed. */
    bool WaitReadable(int fd) const {
        while (!Expired()) {
            pollfd p{fd, POLLIN, 0};
            if (poll(&p, 1, kSliceMs) > 0) return true;
        }
        return false;
    }

    /* Reads headers, then as many body bytes as Content-length announces. */
    void ReadRequest(int fd) {
        size_t want = std::string::npos;
        char chunk[65536];
        while (request_.size() < want && WaitReadable(fd)) {
            const ssize_t k = recv(fd, chunk, sizeof chunk, 0);
            if (k <= 0) return;
            request_.append(chunk, static_cast<size_t>(k));
            const size_t end = request_.find("\r\n\r\n");
            if (want == std::string::npos && end != std::string::npos) {
                const size_t at = request_.find("Content-length: ");
                const size_t length = at < end ? std::strtoul(request_.c_str() + at + 16, nullptr, 10) : 0;
                want = end + 4 + length;
            }
        }
    }

    void HoldOpen() const {
        while (!Expired()) std::this_thread::sleep_for(std::chrono::milliseconds(kSliceMs));
    }

    void Run() {
        deadline_ = Clock::now() + kLifetime;
        if (mode_ == Mode::QueueFull) return HoldOpen();
        if (!WaitReadable(listen_)) return;
        const int fd = accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) return;
        ++connections_;
        switch (mode_) {
        case Mode::Answer:
            ReadRequest(fd);
            send(fd, answer_.data(), answer_.size(), MSG_NOSIGNAL);
            break;
        case Mode::CloseAfterRead:
            ReadRequest(fd);
            break;
        case Mode::Silent:
            ReadRequest(fd);
            HoldOpen();
            break;
        case Mode::NoRead:
            HoldOpen();
            break;
        case Mode::QueueFull:
            break;
        case Mode::HangUp: {
            /* A reset after the FIN makes the client's next send fail with EPIPE. */
            shutdown(fd, SHUT_WR);
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            linger lg{1, 0};
            setsockopt(fd, SOL_SOCKET, SO_LINGER, &lg, sizeof lg);
            break;
        }
        }
        close(fd);
    }

    const Mode mode_;
    const std::string answer_;
    int listen_ = -1;
    int filler_ = -1;
    uint16_t port_ = 0;
    std::atomic<bool> stop_{false};
    Clock::time_point deadline_;
    std::atomic<int> connections_{0};
    std::string request_;
    std::thread thread_;
};

}  // namespace vexo_test

#endif
