#include "serial.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/select.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

int fd = -1;
termios termios_old;
termios termios_new;
fd_set fs_read;
timeval tv_timeout;
struct sigaction sigaction_io;

constexpr int kReadWaitSeconds = 2;
constexpr int kFileChunk = 1024;
constexpr int kHandlerChunk = 127;

const struct {
    int baud;
    speed_t speed;
} kSpeeds[] = {{0, B0},       {50, B50},       {75, B75},       {110, B110},     {134, B134},   {150, B150},
               {200, B200},   {300, B300},     {600, B600},     {1200, B1200},   {2400, B2400}, {9600, B9600},
               {19200, B19200}, {38400, B38400}, {57600, B57600}, {115200, B115200}};

void SetBaudrate(int baud) {
    cfsetispeed(&termios_new, BAUDRATE(baud));
    cfsetospeed(&termios_new, BAUDRATE(baud));
}

void SetDataBit(int databits) {
    termios_new.c_cflag &= ~CSIZE;
    switch (databits) {
    case 5: termios_new.c_cflag |= CS5; break;
    case 6: termios_new.c_cflag |= CS6; break;
    case 7: termios_new.c_cflag |= CS7; break;
    default: termios_new.c_cflag |= CS8; break;
    }
}

void SetParityCheck(char parity) {
    switch (parity) {
    case 'O':
        termios_new.c_cflag |= PARENB | PARODD;
        break;
    case 'E':
        termios_new.c_cflag |= PARENB;
        termios_new.c_cflag &= ~PARODD;
        break;
    default:  // 'N' and anything else: no parity
        termios_new.c_cflag &= ~PARENB;
        break;
    }
}

void SetStopBit(const char* stopbits) {
    if (stopbits && std::strcmp(stopbits, "2") == 0) termios_new.c_cflag |= CSTOPB;
    else termios_new.c_cflag &= ~CSTOPB;
}

int SetPortAttr(int baud, int databits, const char* stopbits, char parity) {
    std::memset(&termios_new, 0, sizeof termios_new);
    cfmakeraw(&termios_new);
    termios_new.c_cflag = CLOCAL | CREAD;
    SetBaudrate(baud);
    SetDataBit(databits);
    SetParityCheck(parity);
    SetStopBit(stopbits);
    termios_new.c_oflag = 0;
    termios_new.c_cc[VMIN] = 1;
    termios_new.c_cc[VTIME] = 1;
    tcflush(fd, TCIFLUSH);
    return tcsetattr(fd, TCSANOW, &termios_new);
}

/* What SendFile changes and puts back: the SIGIO action and the port's
 * file status flags. */
struct SignalState {
    struct sigaction action;
    int flags = -1;
};

void RestoreSignalState(const SignalState& saved) {
    if (fd >= 0 && saved.flags >= 0) fcntl(fd, F_SETFL, saved.flags);
    /* Ignoring SIGIO for a moment discards one that is still pending, which
     * the default action would turn into the end of the process. */
    struct sigaction ignore;
    std::memset(&ignore, 0, sizeof ignore);
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGIO, &ignore, nullptr);
    sigaction(SIGIO, &saved.action, nullptr);
}

}  // namespace

speed_t BAUDRATE(int baud) {
    for (const auto& s : kSpeeds)
        if (s.baud == baud) return s.speed;
    return B9600;
}

int _BAUDRATE(speed_t speed) {
    for (const auto& s : kSpeeds)
        if (s.speed == speed) return s.baud;
    return 9600;
}

extern "C" {

int OpenComPort(const char* device, int baud, int databits, const char* stopbits, char parity) {
    if (fd >= 0) CloseComPort();
    if (!device) return -1;
    fd = open(device, O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return -1;
    if (tcgetattr(fd, &termios_old) != 0 || SetPortAttr(baud, databits, stopbits, parity) != 0) {
        close(fd);
        fd = -1;
        return -1;
    }
    return 0;
}

void CloseComPort(void) {
    if (fd < 0) return;
    tcsetattr(fd, TCSADRAIN, &termios_old);
    close(fd);
    fd = -1;
}

int ClearComPort(void) { return tcflush(fd, TCIOFLUSH); }

int ReadComPort(void* data, int n) {
    if (fd < 0 || !data || n < 0) return -1;
    FD_ZERO(&fs_read);
    FD_SET(fd, &fs_read);
    tv_timeout.tv_sec = kReadWaitSeconds;
    tv_timeout.tv_usec = 0;
    if (select(fd + 1, &fs_read, nullptr, nullptr, &tv_timeout) <= 0) return -1;
    return int(read(fd, data, size_t(n)));
}

int WriteComPort(const unsigned char* data, int n) {
    if (fd < 0) return -1;
    /* A write that a signal interrupts (the file sender's SIGIO) goes on
     * with the rest; any other failure ends the write. */
    int done = 0;
    while (done < n) {
        const ssize_t w = write(fd, data + done, size_t(n - done));
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) {
            tcflush(fd, TCOFLUSH);
            return -1;
        }
        done += int(w);
    }
    return n;
}

int SetPortSig(void) {
    std::memset(&sigaction_io, 0, sizeof sigaction_io);
    sigaction_io.sa_handler = signal_handler_IO;
    sigemptyset(&sigaction_io.sa_mask);
    sigaction_io.sa_flags = 0;
    sigaction(SIGIO, &sigaction_io, nullptr);
    if (fcntl(fd, F_SETFL, FASYNC) < 0) return -1;
    if (fcntl(fd, F_SETOWN, getpid()) < 0) return -1;
    return 0;
}

int SendFile(const char* path, int unused) {
    (void)unused;
    FILE* file = std::fopen(path, "rb");
    if (!file) {
        std::perror(path);
        return -1;
    }
    SignalState saved;
    sigaction(SIGIO, nullptr, &saved.action);
    saved.flags = fd >= 0 ? fcntl(fd, F_GETFL) : -1;
    unsigned char chunk[kFileChunk];
    int result = 0;
    for (;;) {
        const size_t n = std::fread(chunk, 1, sizeof chunk, file);
        if (n == 0) {
            if (std::ferror(file)) result = -1;
            break;
        }
        if (WriteComPort(chunk, int(n)) != int(n)) {
            CloseComPort();
            result = -1;
            break;
        }
        SetPortSig();
    }
    std::fflush(stdout);
    std::fflush(stderr);
    std::fclose(file);
    RestoreSignalState(saved);
    return result;
}

int GetBaudrate(void) { return _BAUDRATE(cfgetospeed(&termios_new)); }

}  // extern "C"

int DiscardComInput(void) { return tcflush(fd, TCIFLUSH); }

void signal_handler_IO(int signal) {
    (void)signal;
    const int saved = errno;
    unsigned char dropped[kHandlerChunk];
    pollfd p = {fd, POLLIN, 0};
    while (fd >= 0 && poll(&p, 1, 0) > 0 && (p.revents & POLLIN) && read(fd, dropped, sizeof dropped) > 0) {
    }
    errno = saved;
}
