#include "SyncSerialPort.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

namespace {

/* How long one read waits for data before it answers "nothing yet". The
 * caller polls RecvBuff in a loop until its own time-out; the wait keeps that
 * loop from spinning a core while costing no latency (poll returns as soon
 * as bytes arrive). */
constexpr int kReadWaitMs = 10;
constexpr int kReadSize = 4096;

/* Fixed device paths move under VEXO_SYSROOT when it is set (tests point it
 * at a folder whose device nodes lead to emulated terminals). */
std::string SystemPath(const char* path) {
    const char* root = std::getenv("VEXO_SYSROOT");
    if (!root || !*root || path[0] != '/') return path;
    std::string full = root;
    while (!full.empty() && full.back() == '/') full.pop_back();
    return full + path;
}

bool BaudConstant(long baud, speed_t* speed) {
    static const struct { long rate; speed_t speed; } kRates[] = {
        {0, B0},         {50, B50},       {75, B75},       {110, B110},     {134, B134},
        {150, B150},     {200, B200},     {300, B300},     {600, B600},     {1200, B1200},
        {1800, B1800},   {2400, B2400},   {4800, B4800},   {9600, B9600},   {19200, B19200},
        {38400, B38400}, {57600, B57600}, {115200, B115200}, {230400, B230400}};
    for (const auto& r : kRates) {
        if (r.rate == baud) {
            *speed = r.speed;
            return true;
        }
    }
    return false;
}

}  // namespace

CSyncSerialPort::CSyncSerialPort() = default;

CSyncSerialPort::~CSyncSerialPort() { ClosePort(); }

long CSyncSerialPort::OpenPort(const char* path, long baud) {
    ClosePort();
    speed_t speed;
    if (!path || !BaudConstant(baud, &speed)) return -1;
    const int fd = open(SystemPath(path).c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return -1;
    termios t;
    if (tcgetattr(fd, &t) != 0) {
        close(fd);
        return -1;
    }
    cfsetispeed(&t, speed);
    cfsetospeed(&t, speed);
    t.c_cflag &= ~(PARENB | CSTOPB | CSIZE);
    t.c_cflag |= CS8;
    t.c_lflag &= ~(ICANON | ECHO | ECHOE | ISIG);
    t.c_iflag &= ~(IXON | IXOFF | IXANY | INLCR | IGNCR | ICRNL);
    t.c_oflag &= ~(OPOST | ONLCR | OCRNL);
    if (tcsetattr(fd, TCSANOW, &t) != 0) {
        close(fd);
        return -1;
    }
    tcflush(fd, TCIOFLUSH);
    fd_ = fd;
    return fd_;
}

long CSyncSerialPort::WritePort(const unsigned char* buffer, long length) {
    if (fd_ < 0) return -2;
    if (length < 0 || (length > 0 && !buffer)) return -1;
    return long(write(int(fd_), buffer, size_t(length)));
}

long CSyncSerialPort::ReadPort(unsigned char* buffer) {
    if (fd_ < 0) return -2;
    if (!buffer) return -1;
    pollfd p = {int(fd_), POLLIN, 0};
    int ready;
    do {
        ready = poll(&p, 1, kReadWaitMs);
    } while (ready < 0 && errno == EINTR);
    if (ready <= 0) return -1;
    const ssize_t n = read(int(fd_), buffer, kReadSize);
    const bool gone = (p.revents & (POLLHUP | POLLERR)) != 0 || (n < 0 && errno != EAGAIN && errno != EINTR);
    if (n <= 0 && gone) {
        /* A line that went away (a hung-up pty reads 0 or fails with EIO)
         * stays ready for poll: wait out the read's share of time so that the
         * caller's loop reaches its time-out without spinning. */
        poll(nullptr, 0, kReadWaitMs);
        return -1;
    }
    return long(n);
}

long CSyncSerialPort::Renumber() {
    if (fd_ < 0) return -1;
    const int moved = fcntl(int(fd_), F_DUPFD_CLOEXEC, int(fd_) + 1);
    ClosePort();
    fd_ = moved < 0 ? -1 : moved;
    return fd_;
}

void CSyncSerialPort::ClosePort() {
    if (fd_ >= 0) {
        close(int(fd_));
        fd_ = -1;
    }
}
