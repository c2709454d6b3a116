/* The port layer: opens the port a caller names (a serial device, or "usb"
 * for the USB reader search), sets up the serial line, moves bytes through
 * the serial descriptor or the current USB reader, and the library's sleep
 * and clocks. */
#include <fcntl.h>
#include <strings.h>
#include <sys/select.h>
#include <sys/time.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "Exports.h"
#include "FqxRarod.h"
#include "ReaderInternal.h"

extern "C" {

FQX_EXPORT int m_hComm = -1;
FQX_EXPORT int m_iUsbType = 1;
FQX_EXPORT int g_iBaud = 115200;
FQX_EXPORT char g_szPort[250];
FQX_EXPORT int name_arr[9] = {115200, 57600, 38400, 19200, 9600, 4800, 2400, 1200, 300};
FQX_EXPORT int speed_arr[9] = {B115200, B57600, B38400, B19200, B9600, B4800, B2400, B1200, B300};

FQX_EXPORT char* GetPortStr(int number) {
    std::memset(g_szPort, 0, sizeof g_szPort);
    if (number >= 2000)
        std::snprintf(g_szPort, sizeof g_szPort, "usb");
    else if (number >= 1000)
        std::snprintf(g_szPort, sizeof g_szPort, "/dev/ttyUSB%d", number - 1000);
    else
        std::snprintf(g_szPort, sizeof g_szPort, "/dev/ttyS%d", number);
    return g_szPort;
}

FQX_EXPORT void set_speed(int fd, int speed) {
    termios options;
    if (tcgetattr(fd, &options) != 0) return;
    for (int i = 0; i < 9; ++i) {
        tcflush(fd, TCIOFLUSH);
        if (speed == name_arr[i]) {
            cfsetispeed(&options, static_cast<speed_t>(speed_arr[i]));
            cfsetospeed(&options, static_cast<speed_t>(speed_arr[i]));
            tcsetattr(fd, TCSANOW, &options);
            return;
        }
    }
}

FQX_EXPORT int set_Parity(int fd, int dataBits, int stopBits, int parity) {
    termios options;
    if (tcgetattr(fd, &options) != 0) return 0;
    options.c_cflag &= ~CSIZE;
    switch (dataBits) {
    case 7: options.c_cflag |= CS7; break;
    case 8: options.c_cflag |= CS8; break;
    default: return 0;
    }
    switch (parity) {
    case 'n':
    case 'N':
        options.c_cflag &= ~PARENB;
        options.c_iflag &= ~INPCK;
        break;
    case 'o':
    case 'O':
        options.c_cflag |= PARENB | PARODD;
        options.c_iflag |= INPCK;
        break;
    case 'e':
    case 'E':
        options.c_cflag |= PARENB;
        options.c_cflag &= ~PARODD;
        options.c_iflag |= INPCK;
        break;
    case 's':
    case 'S':
        options.c_cflag &= ~PARENB;
        options.c_cflag &= ~CSTOPB;
        break;
    default: return 0;
    }
    switch (stopBits) {
    case 1: options.c_cflag &= ~CSTOPB; break;
    case 2: options.c_cflag |= CSTOPB; break;
    default: return 0;
    }
    options.c_cc[VMIN] = 1;
    options.c_cc[VTIME] = 150;
    options.c_iflag &= ~(BRKINT | INLCR | ICRNL | IXON);
    options.c_lflag &= ~(ISIG | ICANON | ECHO | ECHONL | IEXTEN);
    options.c_oflag &= ~OPOST;
    tcflush(fd, TCIFLUSH);
    return tcsetattr(fd, TCSANOW, &options) == 0 ? 1 : 0;
}

FQX_EXPORT void ClosePort(void) {
    if (m_iUsbType == 0) {
        if (m_hComm >= 0) close(m_hComm);
        m_hComm = -1;
    } else {
        CloseUsb();
    }
}

FQX_EXPORT int OpenPort(const char* port) {
    if (strcasecmp(port, "usb") == 0) return InitUsb();
    m_iUsbType = 0;
    ClosePort();
    /* The reader never becomes the process's controlling terminal: a hangup
     * on the line must not end the caller with SIGHUP. */
    m_hComm = open(port, O_RDWR | O_NOCTTY);
    if (m_hComm < 0) {
        const int error = errno;
        std::perror("open( szPort, O_RDWR ) error\r\n");
        std::fprintf(stderr, "open: [%s] error: %s\n", port, std::strerror(error));
        return 0;
    }
    std::printf("open( szPort, O_RDWR ) ok\r\n");
    set_speed(m_hComm, g_iBaud);
    if (set_Parity(m_hComm, 8, 1, 'N') == 0) std::printf("set_Parity error\r\n");
    return 1;
}

FQX_EXPORT int SendData(const unsigned char* bytes, int count) {
    if (m_iUsbType != 0) return SendData1(bytes, count);
    if (m_hComm < 0 || count <= 0) return 0;
    const ssize_t written = write(m_hComm, bytes, static_cast<size_t>(count));
    if (written == 0) return 0;
    if (g_bPrintDebug) {
        std::printf("com send data:");
        print_buf1(bytes, count);
    }
    return static_cast<int>(written);
}

FQX_EXPORT int RecvData(unsigned char* buffer, int size) {
    if (m_iUsbType != 0) {
        if (size > 0) std::memset(buffer, 0, static_cast<size_t>(size));
        return RecvData1(buffer, size);
    }
    if (m_hComm < 0 || size <= 0) return 0;
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(m_hComm, &readable);
    timeval wait{0, 10000};
    if (select(m_hComm + 1, &readable, nullptr, nullptr, &wait) <= 0) return 0;
    return static_cast<int>(read(m_hComm, buffer, static_cast<size_t>(size)));
}

FQX_EXPORT void Sleep(int ms) {
    if (ms <= 0) return;
    timeval wait{ms / 1000, (ms % 1000) * 1000};
    select(0, nullptr, nullptr, nullptr, &wait);
}

/* Milliseconds of the wall clock, cut to 32 bits. */
FQX_EXPORT unsigned int GetTickCount(void) {
    timeval now;
    gettimeofday(&now, nullptr);
    return static_cast<unsigned int>(static_cast<unsigned long long>(now.tv_sec) * 1000 + now.tv_usec / 1000);
}

}  // extern "C"

namespace fqx {

/* The library's own waits count on the monotonic clock: a step of the wall
 * clock must not end a time-out early or stretch it. */
uint32_t TickMs() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<uint32_t>(static_cast<uint64_t>(now.tv_sec) * 1000 + static_cast<uint64_t>(now.tv_nsec) / 1000000);
}

}  // namespace fqx
