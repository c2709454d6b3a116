/* The serial module: a pseudo-terminal whose master side the emulator
 * serves from its own thread; the product opens the slave path with its own
 * line settings. A hangup fault closes the master (the slave's reads then
 * fail with EIO). */
#ifndef VEXO_FINGER_EMU_PTY_LINK_H
#define VEXO_FINGER_EMU_PTY_LINK_H

#include <termios.h>

#include <condition_variable>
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
    /* Returns once every byte written to the slave before the call has
     * reached the module: data packages have no acknowledge, so a product
     * that has ended may leave its last ones in the pseudo-terminal. */
    void Drain();

private:
    void Serve();
    void ReadAll(uint8_t* buffer, size_t size);
    FingerModule& module_;
    int master_ = -1;
    int slaveKeep_ = -1;  // held open so that the master sees no hangup when the product closes
    int wake_[2] = {-1, -1};
    std::string slave_;
    std::mutex mutex_;
    bool stop_ = false;
    bool served_ = false;  // the serving thread has ended
    unsigned drainsAsked_ = 0, drainsDone_ = 0;
    std::condition_variable drained_;
    std::thread thread_;
};

}  // namespace vexo_finger_emu

#endif
