/*
 * Opens a raw pseudo-terminal and a wake pipe and returns their descriptors, which the caller then
 * owns and must close.
 */
#include "RawPty.h"

#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace vexo_pty {

RawPty OpenRawPty() {
    RawPty pty;
    char name[256] = {};
    if (openpty(&pty.master, &pty.slave, name, nullptr, nullptr) != 0)
        throw std::runtime_error(std::string("openpty: ") + std::strerror(errno));
    termios t;
    if (tcgetattr(pty.slave, &t) == 0) {
        cfmakeraw(&t);
        tcsetattr(pty.slave, TCSANOW, &t);
    }
    // Without this, a full queue would block the writer instead of returning EAGAIN.
    fcntl(pty.master, F_SETFL, fcntl(pty.master, F_GETFL) | O_NONBLOCK);
    fcntl(pty.master, F_SETFD, FD_CLOEXEC);
    fcntl(pty.slave, F_SETFD, FD_CLOEXEC);
    if (pipe2(pty.wake, O_CLOEXEC | O_NONBLOCK) != 0) {
        // close may change errno, so the pipe's error is kept for the message.
        const int error = errno;
        close(pty.master);
        close(pty.slave);
        throw std::runtime_error(std::string("pipe: ") + std::strerror(error));
    }
    pty.name = name;
    return pty;
}

}  // namespace vexo_pty
