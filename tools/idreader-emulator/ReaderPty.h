/* Serves an emulated reader on the master side of a pseudo-terminal pair,
 * from a thread of its own; the product opens the slave path with its own
 * line settings. */
#ifndef VEXO_IDREADER_EMU_READER_PTY_H
#define VEXO_IDREADER_EMU_READER_PTY_H

#include <atomic>

#include "IdReader.h"
#include "RawPty.h"

namespace vexo_idreader_emu {

class ReaderPty : public vexo_pty::PtyLink {
public:
    /* Throws std::runtime_error when no pseudo-terminal can be had. */
    explicit ReaderPty(IdReader& reader);
    ~ReaderPty();

    /* Paces the reader's writes at a line speed (bits per second, 10 bits a
     * byte), as a serial line carries them; 0 (the default) writes at once. */
    void SetLineSpeed(int baud);

private:
    std::atomic<int> baud_{0};
};

}  // namespace vexo_idreader_emu

#endif
