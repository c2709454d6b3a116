#pragma once
/* The pseudo-terminal the serial-port emulators serve: opened raw on both
 * sides (until the product sets its own line settings), the master side
 * non-blocking, with a pipe that wakes the thread serving it; every
 * descriptor is closed on exec, so the product run as a child sees only the
 * slave side it opens by name. */
#include <string>

namespace vexo_pty {

struct RawPty {
    int master = -1;
    int slave = -1;  // kept open, so that the link outlives the product closing its side
    int wake[2] = {-1, -1};
    std::string name;  // the slave side's path
};

/* Throws std::runtime_error when the pseudo-terminal or the pipe cannot be made. */
RawPty OpenRawPty();

}  // namespace vexo_pty
