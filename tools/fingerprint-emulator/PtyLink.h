/* The serial module: a pseudo-terminal whose master side the emulator
 * serves from its own thread; the product opens the slave path with its own
 * line settings. A hangup fault closes the master (the slave's reads then
 * fail with EIO). */
#ifndef VEXO_FINGER_EMU_PTY_LINK_H
#define VEXO_FINGER_EMU_PTY_LINK_H

#include <termios.h>

#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "FingerModule.h"

namespace vexo_finger_emu {

class PtyLink {
public:
    /* Throws std::runtime_error when no pseudo-terminal can be made. */
    explicit PtyLink(FingerModule& module);
    ~PtyLink();
    PtyLink(const PtyLink&) = delete;
    PtyLink& operator=(const PtyLink&) = delete;

    const std::string& slavePath() const { return slave_; }
    /* The slave's line settings as the product left them. */
    bool SlaveSettings(termios* settings) const;

private:
    void Serve();
    FingerModule& module_;
    int master_ = -1;
    int slaveKeep_ = -1;  // held open so that the master sees no hangup when the product closes
    int wake_[2] = {-1, -1};
    std::string slave_;
    std::mutex mutex_;
    bool stop_ = false;
    std::thread thread_;
};

}  // namespace vexo_finger_emu

#endif
