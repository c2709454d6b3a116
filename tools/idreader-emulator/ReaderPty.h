/* Serves an emulated reader on the master side of a pseudo-terminal pair,
 * from a thread of its own; the product opens the slave path with its own
 * line settings. */
#ifndef VEXO_IDREADER_EMU_READER_PTY_H
#define VEXO_IDREADER_EMU_READER_PTY_H

#include <termios.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>

#include "IdReader.h"

namespace vexo_idreader_emu {

class ReaderPty {
public:
    /* Throws std::runtime_error when no pseudo-terminal can be had. */
    explicit ReaderPty(IdReader& reader);
    ~ReaderPty();
    ReaderPty(const ReaderPty&) = delete;
    ReaderPty& operator=(const ReaderPty&) = delete;

    /* The slave's path, e.g. /dev/pts/7. */
    const std::string& slavePath() const { return slave_; }
    /* The line settings the product set on the slave. */
    bool SlaveSettings(termios* settings) const;
    /* Closes the master: the slave's reads fail with EIO from then on. */
    void Hangup();
    /* Paces the reader's writes at a line speed (bits per second, 10 bits a
     * byte), as a serial line carries them; 0 (the default) writes at once. */
    void SetLineSpeed(int baud);

private:
    void Serve();
    void Write(const Bytes& bytes);

    IdReader& reader_;
    int master_ = -1;
    int slaveKeep_ = -1;  // held open so that the master sees no hangup when the product closes
    int wake_[2] = {-1, -1};
    std::string slave_;
    std::mutex mutex_;
    bool stop_ = false;
    std::atomic<int> baud_{0};
    std::thread thread_;
};

}  // namespace vexo_idreader_emu

#endif
