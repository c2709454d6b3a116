/* The serial layer in process on pseudo-terminals: the line settings, the
 * read wait, closed and vanished ports, and the file sender whose SIGIO
 * handler must not outlive it. */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include "PtyLink.h"
#include "TempDir.h"
#include "WirePackage.h"
#include "WmkDevice.h"
#include "WmkPackage.h"
#include "WmkProtocol.h"
#include "serial.h"

namespace {

using Clock = std::chrono::steady_clock;

/* The settings the library applied last: this binary is linked with
 * --wrap=tcsetattr, since a pseudo-terminal keeps neither the character
 * size nor the parity enable it is given. */
termios applied;
int applications = 0;

}  // namespace

extern "C" int __real_tcsetattr(int fd, int when, const termios* t);
extern "C" int __wrap_tcsetattr(int fd, int when, const termios* t) {
    applied = *t;
    ++applications;
    return __real_tcsetattr(fd, when, t);
}

namespace {

/* Writes on one descriptor as a signal can leave them (the binary is also
 * linked with --wrap=write): cut after half of the bytes, or interrupted
 * before any went. */
int signalledFd = -1;
int cutWrites = 0, interruptedWrites = 0;

}  // namespace

extern "C" ssize_t __real_write(int fd, const void* data, size_t n);
extern "C" ssize_t __wrap_write(int fd, const void* data, size_t n) {
    if (fd == signalledFd && cutWrites > 0 && n > 1) {
        --cutWrites;
        return __real_write(fd, data, n / 2);
    }
    if (fd == signalledFd && interruptedWrites > 0) {
        --interruptedWrites;
        errno = EINTR;
        return -1;
    }
    return __real_write(fd, data, n);
}

namespace {

/* The descriptor the library opened on path: the newest one of this
 * process that leads there. */
int LibraryFd(const std::string& path) {
    int found = -1;
    for (int fd = 0; fd < 1024; ++fd) {
        char target[256] = {};
        const std::string link = "/proc/self/fd/" + std::to_string(fd);
        if (readlink(link.c_str(), target, sizeof target - 1) > 0 && path == target) found = fd;
    }
    return found;
}

/* How many descriptors of this process lead to path. */
int FdsTo(const std::string& path) {
    int n = 0;
    for (int fd = 0; fd < 1024; ++fd) {
        char target[256] = {};
        const std::string link = "/proc/self/fd/" + std::to_string(fd);
        if (readlink(link.c_str(), target, sizeof target - 1) > 0 && path == target) ++n;
    }
    return n;
}

/* A pseudo-terminal whose master the test holds. */
struct Pty {
    int master = -1, slave = -1;
    std::string path;
    Pty() {
        char name[256] = {};
        if (openpty(&master, &slave, name, nullptr, nullptr) != 0) throw std::runtime_error("openpty");
        path = name;
    }
    ~Pty() {
        CloseComPort();
        if (master >= 0) close(master);
        close(slave);
    }
    termios Settings() const {
        termios t;
        tcgetattr(slave, &t);
        return t;
    }
};

TEST(SerialSettings, FollowTheRequestedSpeedAndFraming) {
    const struct {
        int baud, data;
        const char* stop;
        char parity;
        speed_t speed;
        tcflag_t size;
        bool twoStops, parity_, odd;
        int reported;
    } kCases[] = {
        {57600, 8, "1", 'N', B57600, CS8, false, false, false, 57600},
        {115200, 8, "1", 0, B115200, CS8, false, false, false, 115200},
        {4800, 8, "1", 'N', B9600, CS8, false, false, false, 9600},  // not in the table
        {1800, 8, "1", 'N', B9600, CS8, false, false, false, 9600},
        {230400, 8, "1", 'N', B9600, CS8, false, false, false, 9600},
        {38400, 7, "2", 'O', B38400, CS7, true, true, true, 38400},
        {19200, 5, "1.5", 'E', B19200, CS5, false, true, false, 19200},
        {2400, 6, "1", 'e', B2400, CS6, false, false, false, 2400},  // lower case: no parity
        {1200, 9, "x", 'N', B1200, CS8, false, false, false, 1200},
    };
    for (const auto& c : kCases) {
        Pty pty;
        const int before = applications;
        ASSERT_EQ(OpenComPort(pty.path.c_str(), c.baud, c.data, c.stop, c.parity), 0) << c.baud;
        ASSERT_EQ(applications, before + 1);
        const termios t = applied;
        const termios onLine = pty.Settings();
        EXPECT_EQ(cfgetospeed(&onLine), c.speed) << c.baud;
        EXPECT_EQ(cfgetispeed(&t), c.speed) << c.baud;
        EXPECT_EQ(t.c_cflag & CSIZE, c.size) << c.baud;
        EXPECT_EQ(bool(t.c_cflag & CSTOPB), c.twoStops) << c.baud;
        EXPECT_EQ(bool(t.c_cflag & PARENB), c.parity_) << c.baud;
        EXPECT_EQ(bool(t.c_cflag & PARODD), c.odd) << c.baud;
        EXPECT_EQ(t.c_cflag & (CLOCAL | CREAD), tcflag_t(CLOCAL | CREAD)) << c.baud;
        EXPECT_EQ(t.c_cflag & (CRTSCTS | HUPCL), 0u) << c.baud;
        EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u) << c.baud;
        EXPECT_EQ(t.c_oflag & OPOST, 0u) << c.baud;
        EXPECT_EQ(t.c_iflag & (ICRNL | IXON | INPCK), 0u) << c.baud;
        EXPECT_EQ(t.c_cc[VMIN], 1) << c.baud;
        EXPECT_EQ(t.c_cc[VTIME], 1) << c.baud;
        EXPECT_EQ(GetBaudrate(), c.reported) << c.baud;
    }
}

/* Every speed of the table, and the bauds one below and one above it,
 * which the table lacks and which run at 9600. */
TEST(SerialSettings, EachSpeedOfTheTableAndNoOther) {
    const struct {
        int baud;
        speed_t speed;
    } kTable[] = {{0, B0},       {50, B50},       {75, B75},       {110, B110},     {134, B134},   {150, B150},
                  {200, B200},   {300, B300},     {600, B600},     {1200, B1200},   {2400, B2400}, {9600, B9600},
                  {19200, B19200}, {38400, B38400}, {57600, B57600}, {115200, B115200}};
    for (const auto& row : kTable) {
        for (const int baud : {row.baud - 1, row.baud, row.baud + 1}) {
            const speed_t speed = baud == row.baud ? row.speed : B9600;
            Pty pty;
            const int before = applications;
            ASSERT_EQ(OpenComPort(pty.path.c_str(), baud, 8, "1", 'N'), 0) << baud;
            ASSERT_EQ(applications, before + 1) << baud;
            EXPECT_EQ(cfgetispeed(&applied), speed) << baud;
            EXPECT_EQ(cfgetospeed(&applied), speed) << baud;
            EXPECT_EQ(GetBaudrate(), baud == row.baud ? baud : 9600) << baud;
        }
    }
}

TEST(SerialSettings, TheSettingsFoundAtTheOpenComeBackAtTheClose) {
    Pty pty;
    termios before = pty.Settings();
    cfsetospeed(&before, B2400);
    cfsetispeed(&before, B2400);
    before.c_lflag |= ICANON | ECHO;
    ASSERT_EQ(tcsetattr(pty.slave, TCSANOW, &before), 0);
    ASSERT_EQ(OpenComPort(pty.path.c_str(), 57600, 8, "1", 'N'), 0);
    const termios open = pty.Settings();
    EXPECT_EQ(cfgetospeed(&open), speed_t(B57600));
    CloseComPort();
    const termios after = pty.Settings();
    EXPECT_EQ(cfgetospeed(&after), speed_t(B2400));
    EXPECT_TRUE(after.c_lflag & ICANON);
    EXPECT_TRUE(after.c_lflag & ECHO);
    /* Opened twice: the second open takes over from the first, whose
     * descriptor is closed, and the close still brings the settings found
     * before the first. */
    ASSERT_EQ(OpenComPort(pty.path.c_str(), 57600, 8, "1", 'N'), 0);
    ASSERT_EQ(OpenComPort(pty.path.c_str(), 115200, 8, "1", 'N'), 0);
    EXPECT_EQ(FdsTo(pty.path), 2);  // the test's slave and the library's one
    CloseComPort();
    const termios again = pty.Settings();
    EXPECT_EQ(cfgetospeed(&again), speed_t(B2400));
    EXPECT_TRUE(again.c_lflag & ICANON);
}

TEST(SerialPort, OpenFailsForMissingPathsAndFilesThatAreNoTerminal) {
    EXPECT_EQ(OpenComPort("/nonexistent/ttyS9", 57600, 8, "1", 'N'), -1);
    EXPECT_EQ(OpenComPort("/dev/null", 57600, 8, "1", 'N'), -1);
    /* Nothing stays open. */
    unsigned char b;
    EXPECT_EQ(ReadComPort(&b, 1), -1);
    EXPECT_EQ(WriteComPort(&b, 1), -1);
}

TEST(SerialPort, ReadsWaitTwoSecondsAndClosedPortsFailAtOnce) {
    Pty pty;
    ASSERT_EQ(OpenComPort(pty.path.c_str(), 57600, 8, "1", 'N'), 0);
    unsigned char b[8];
    const auto start = Clock::now();
    EXPECT_EQ(ReadComPort(b, sizeof b), -1);
    const auto waited = Clock::now() - start;
    EXPECT_GE(waited, std::chrono::milliseconds(1900));
    EXPECT_LT(waited, std::chrono::seconds(20));  // a guard against waiting for good
    ASSERT_EQ(write(pty.master, "xyz", 3), 3);
    /* Asking for no bytes once data wait is a read of none. */
    EXPECT_EQ(ReadComPort(b, 0), 0);
    EXPECT_EQ(ReadComPort(b, sizeof b), 3);
    EXPECT_EQ(WriteComPort(b, 3), 3);
    char echo[8];
    EXPECT_EQ(read(pty.master, echo, sizeof echo), 3);
    CloseComPort();
    const auto closed = Clock::now();
    EXPECT_EQ(ReadComPort(b, 1), -1);
    EXPECT_EQ(WriteComPort(b, 1), -1);
    EXPECT_LT(Clock::now() - closed, std::chrono::milliseconds(500));
}

/* The file sender's SIGIO can cut a write short or interrupt it: the write
 * goes on with the rest, and all bytes arrive in their order. */
TEST(SerialPort, AWriteThatASignalInterruptsGoesOnWithTheRest) {
    Pty pty;
    ASSERT_EQ(OpenComPort(pty.path.c_str(), 57600, 8, "1", 'N'), 0);
    signalledFd = LibraryFd(pty.path);
    ASSERT_GE(signalledFd, 0);
    cutWrites = 2;
    interruptedWrites = 1;
    const unsigned char bytes[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    EXPECT_EQ(WriteComPort(bytes, sizeof bytes), int(sizeof bytes));
    EXPECT_EQ(cutWrites + interruptedWrites, 0);
    signalledFd = -1;
    unsigned char got[16] = {};
    size_t n = 0;
    pollfd p = {pty.master, POLLIN, 0};
    while (n < sizeof bytes && poll(&p, 1, 10000) > 0) {
        const ssize_t r = read(pty.master, got + n, sizeof got - n);
        if (r <= 0) break;
        n += size_t(r);
    }
    ASSERT_EQ(n, sizeof bytes);
    EXPECT_EQ(std::memcmp(got, bytes, sizeof bytes), 0);
}

/* A package goes out behind what was written before it, which may not have
 * left yet: only the input waiting on the port is discarded. */
TEST(SerialPort, APackageDiscardsWaitingInputButNotEarlierOutput) {
    Pty pty;
    ASSERT_EQ(OpenComPort(pty.path.c_str(), 57600, 8, "1", 'N'), 0);
    const int fd = LibraryFd(pty.path);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(pty.master, "junk", 4), 4);
    pollfd waiting = {fd, POLLIN, 0};
    ASSERT_EQ(poll(&waiting, 1, 10000), 1);
    unsigned char package[MAX_PACKAGE_SIZE + HEAD_LENGTH];
    for (const unsigned char command : {0x01, 0x1D}) {
        ASSERT_EQ(FillPackage(package, CMD, 1, &command), 6);
        ASSERT_NE(SendPackageCom(1, package), 0);
    }
    pelo_test::Bytes expected = pelo_test::Reply(1, CMD, {0x01});
    const pelo_test::Bytes second = pelo_test::Reply(1, CMD, {0x1D});
    expected.insert(expected.end(), second.begin(), second.end());
    pelo_test::Bytes got(64, 0);
    size_t n = 0;
    pollfd p = {pty.master, POLLIN, 0};
    while (n < expected.size() && poll(&p, 1, 10000) > 0) {
        const ssize_t r = read(pty.master, got.data() + n, got.size() - n);
        if (r <= 0) break;
        n += size_t(r);
    }
    got.resize(n);
    EXPECT_EQ(got, expected);
    /* The junk is gone: the next byte read is the one sent after the package. */
    ASSERT_EQ(write(pty.master, "K", 1), 1);
    unsigned char c[8] = {};
    EXPECT_EQ(ReadComPort(c, sizeof c), 1);
    EXPECT_EQ(c[0], 'K');
}

/* A negative delay after a package waits for nothing: handed to the sleep
 * it would stand for about 71 minutes. The send runs in a child process
 * that is given 10 seconds. */
TEST(SerialPort, ANegativeDelayAfterAPackageWaitsForNothing) {
    Pty pty;
    ASSERT_EQ(OpenComPort(pty.path.c_str(), 57600, 8, "1", 'N'), 0);
    Pelo_Delaytime(-1);
    const pid_t child = fork();
    if (child == 0) {
        unsigned char package[MAX_PACKAGE_SIZE + HEAD_LENGTH];
        const unsigned char command = 0x01;
        _exit(FillPackage(package, CMD, 1, &command) && SendPackageCom(1, package) ? 0 : 1);
    }
    Pelo_Delaytime(0);
    ASSERT_GT(child, 0);
    int status = -1;
    pid_t done = 0;
    for (int i = 0; i < 1000 && done == 0; ++i) {
        done = waitpid(child, &status, WNOHANG);
        if (done == 0) usleep(10000);
    }
    if (done == 0) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
    }
    EXPECT_EQ(done, child) << "the send still sleeps";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST(SerialPort, ALineThatHangsUpGivesNoBytes) {
    Pty pty;
    ASSERT_EQ(OpenComPort(pty.path.c_str(), 57600, 8, "1", 'N'), 0);
    close(pty.master);
    pty.master = -1;
    unsigned char b = 0x5A;
    EXPECT_EQ(GetByte(&b), 0);
    EXPECT_EQ(b, 0x5A);
    EXPECT_EQ(SendByte(0x01), 0);
}

TEST(SendFile, SendsEmptyFilesAndReportsMissingOnes) {
    Pty pty;
    vexo_test::TempDir dir;
    ASSERT_EQ(OpenComPort(pty.path.c_str(), 57600, 8, "1", 'N'), 0);
    vexo_test::WriteFile(dir.file("empty"), "");
    EXPECT_EQ(SendFile(dir.file("empty").c_str(), 0), 0);
    const std::string missing = dir.file("missing");
    testing::internal::CaptureStderr();
    EXPECT_EQ(SendFile(missing.c_str(), 0), -1);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find(missing), std::string::npos) << err;
    EXPECT_NE(err.find(std::strerror(ENOENT)), std::string::npos) << err;
}

TEST(SendFile, SetPortSigSwitchesThePortToSignalDrivenInput) {
    Pty pty;
    ASSERT_EQ(OpenComPort(pty.path.c_str(), 57600, 8, "1", 'N'), 0);
    struct sigaction before;
    sigaction(SIGIO, nullptr, &before);
    ASSERT_EQ(SetPortSig(), 0);
    struct sigaction now;
    sigaction(SIGIO, nullptr, &now);
    EXPECT_EQ(now.sa_handler, signal_handler_IO);
    const int fd = LibraryFd(pty.path);
    ASSERT_GE(fd, 0);
    const int flags = fcntl(fd, F_GETFL);
    EXPECT_TRUE(flags & O_ASYNC);
    EXPECT_FALSE(flags & O_NONBLOCK);
    EXPECT_EQ(fcntl(fd, F_GETOWN), getpid());
    fcntl(fd, F_SETFL, O_NONBLOCK);
    sigaction(SIGIO, &before, nullptr);
}

/* The file sender on the emulated module: the packages in the file reach
 * it, its answers are dropped while the file goes, and afterwards the
 * port is as before and replies arrive intact. */
TEST(SendFile, LeavesLaterRepliesIntact) {
    vexo_finger_emu::ModuleOptions o;
    o.fingers = {71};
    vexo_finger_emu::FingerModule module(o);
    vexo_finger_emu::PtyLink link(module);
    vexo_test::TempDir dir;
    /* A chunk of filler, then two commands (GetImage, TemplateNum), then
     * more filler: the answers come while the handler is installed. */
    const unsigned char getImage[] = {0xEF, 0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0x01, 0x00, 0x03, 0x01, 0x00, 0x05};
    const unsigned char count[] = {0xEF, 0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0x01, 0x00, 0x03, 0x1D, 0x00, 0x21};
    std::string file(1024, '\0');
    file.append(reinterpret_cast<const char*>(getImage), sizeof getImage);
    file.append(reinterpret_cast<const char*>(count), sizeof count);
    file.append(3000, '\0');
    vexo_test::WriteFile(dir.file("packages"), file);

    ASSERT_EQ(PeloOpenDeviceEx(nullptr, 1, link.slavePath().c_str(), 6, 2), 0);
    struct sigaction before;
    sigaction(SIGIO, nullptr, &before);
    ASSERT_EQ(SendFile(dir.file("packages").c_str(), 0), 0);
    /* Give the module time to answer; what it sends now is not read. */
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(module.Requests().size(), 2u);

    struct sigaction after;
    sigaction(SIGIO, nullptr, &after);
    EXPECT_EQ(after.sa_handler, before.sa_handler);
    const int flags = fcntl(LibraryFd(link.slavePath()), F_GETFL);
    EXPECT_FALSE(flags & O_ASYNC);
    EXPECT_TRUE(flags & O_NONBLOCK);
    int count_ = -1;
    EXPECT_EQ(PeloTemplateNum(0, 0xFFFFFFFF, &count_), 0);
    EXPECT_EQ(count_, 0);
    int page = -1;
    EXPECT_EQ(PeloEnroll(0, 0xFFFFFFFF, &page), 0);
    EXPECT_EQ(PeloTemplateNum(0, 0xFFFFFFFF, &count_), 0);
    EXPECT_EQ(count_, 1);
    PeloCloseDeviceEx(0);
}

}  // namespace
