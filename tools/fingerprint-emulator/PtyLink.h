/* The serial module: a pseudo-terminal whose master side the emulator
 * serves from its own thread; the product opens the slave path with its own
 * line settings. A hangup fault closes the master (the slave's reads then
 * fail with EIO). */
#ifndef VEXO_FINGER_EMU_PTY_LINK_H
#define VEXO_FINGER_EMU_PTY_LINK_H

#include <condition_variable>

#include "FingerModule.h"
#include "RawPty.h"

namespace vexo_finger_emu {

class PtyLink : public vexo_pty::PtyLink {
public:
    /* Throws std::runtime_error when no pseudo-terminal can be made. */
    explicit PtyLink(FingerModule& module);
    ~PtyLink();

    /* Returns once every byte written to the slave before the call has
     * reached the module: data packages have no acknowledge, so a product
     * that has ended may leave its last ones in the pseudo-terminal. */
    void Drain();

private:
    void Serve();
    void ReadAll(uint8_t* buffer, size_t size);
    FingerModule& module_;
    bool served_ = false;  // the serving thread has ended
    unsigned drainsAsked_ = 0, drainsDone_ = 0;
    std::condition_variable drained_;
};

}  // namespace vexo_finger_emu

#endif
