/* The loop the stage threads share: read a header from the input pipe, work
 * on image packets, forward every other packet with its payload, and leave
 * on the end-of-scan packet that ends the job. */
#ifndef OVRLLD_STAGETHREADS_H
#define OVRLLD_STAGETHREADS_H

#include <cstdint>
#include <vector>

#include "ScanJob.h"

namespace ovrlld {

class StageLoop {
public:
    /* The thread's log column for its lifetime. */
    StageLoop(CExtPipe* in, CExtPipe* out, const char* forwardText);
    ~StageLoop();
    StageLoop(const StageLoop&) = delete;
    StageLoop& operator=(const StageLoop&) = delete;

    /* The next header; false when the input pipe refuses (the thread then
     * ends as on the end of the job). */
    bool Next(PipePacketHeader& h);
    bool IsImage(const PipePacketHeader& h) const { return h.dwType == kPacketImage && h.dwSize != 0; }
    /* Forwards a packet that is not worked on and keeps the page counts and
     * the drop state; true when the thread must leave. */
    bool Forward(const PipePacketHeader& h);
    /* Marks an image packet seen (for the page count of the next end of page). */
    void SawImage() { lastWasImage_ = true; }
    /* Reads an image payload into the buffer, or drops it (null). */
    bool ReadPayload(uint32_t size, uint8_t* buffer) { return in_->Read(size, buffer) != 0; }
    bool Dropping() const { return dropping_; }
    void Drop() { dropping_ = true; }

    CExtPipe* in() const { return in_; }
    CExtPipe* out() const { return out_; }

private:
    CExtPipe* in_;
    CExtPipe* out_;
    const char* forwardText_;
    bool lastWasImage_ = false;
    bool dropping_ = false;
    uint64_t self_;
    std::vector<uint8_t> payload_;
};

/* Room for n more bytes in a pipe that its reader drains only after the
 * front page: the pipe grows instead of blocking its writer; false when
 * memory runs out. */
bool GrowPipeFor(CExtPipe* pipe, uint32_t n);

}  // namespace ovrlld

#endif
