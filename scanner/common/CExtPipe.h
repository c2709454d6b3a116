/* The byte pipe between two worker threads of a scan job: one thread writes,
 * one reads. Data lives in a ring of 2 MiB memory blocks that grows on demand
 * up to a maximum, or, when the machine's free memory cannot hold the minimum
 * size, in an unnamed temporary file used as a ring. It also counts pages so
 * that a producer can be throttled by whole pages held.
 *
 * A Write or Read waits until it can move all its bytes at once, so a read and
 * a write whose sizes together exceed the room of the pipe can wait for each
 * other; keep single transfers well below the minimum size. A transfer larger
 * than the pipe can ever hold is refused (0), and so is every transfer after
 * the temporary file failed. Reset and the destructor need both threads idle;
 * EnlargeBuffer belongs to the writing thread. */
#ifndef OVRLLD_CEXTPIPE_H
#define OVRLLD_CEXTPIPE_H

#include <cstdint>
#include <cstdio>
#include <new>

#include "OvraDrvThreadType.h"

namespace ovrshared {

/* Set by the job start before it builds any pipe. */
extern uint32_t dwPipeMemoryUsageDivider;
extern int64_t i64PipeDiskModeHardLimit;

/* The batch-scan limits a pipe sizes its memory by: the low-level driver's
 * are process-wide (above), the interface build's belong to the device item
 * that owns the pipe. */
struct CExtPipeLimits {
    uint32_t dwPipeMemoryUsageDivider;
    int64_t i64PipeDiskModeHardLimit;
};

/* The temporary file of a pipe could not be made: an out-of-memory error
 * whose text begins with "DISK_FULL", so that a job start can tell a full
 * disk from exhausted memory. */
class CExtPipeDiskFull : public std::bad_alloc {
public:
    const char* what() const noexcept override;
};

class CExtPipe {
public:
    static constexpr int64_t kBlockSize = 2 * 1024 * 1024;

    /* Throws std::bad_alloc when the first ring cannot be made and
     * CExtPipeDiskFull when the temporary file cannot. The first form takes
     * the process-wide limits. */
    CExtPipe(int64_t minimumSize, int64_t maximumSize);
    CExtPipe(const CExtPipeLimits& owner, int64_t minimumSize, int64_t maximumSize);
    ~CExtPipe();
    CExtPipe(const CExtPipe&) = delete;
    CExtPipe& operator=(const CExtPipe&) = delete;

    int Reset(int64_t minimumSize, int64_t maximumSize);
    int Reset();
    /* A null source advances without copying; a null target discards. */
    int Write(uint32_t n, const uint8_t* source);
    /* With the no-wait flag, a read that finds fewer than n bytes takes
     * nothing and gives 0 at once. */
    int Read(uint32_t n, uint8_t* target);
    /* Fails the pipe from any thread: a waiting Write or Read and every
     * later one give 0 at once, so that both sides of it can end. */
    void Fail();
    /* Called by the writing thread when it writes no more: the bytes held
     * stay readable, but a Read that they cannot fill gives 0 at once
     * instead of waiting for bytes that never come. For a pipe of bare bytes
     * with no end packet of its own. */
    void EndWriting();
    /* Set and cleared by the reading thread around single reads. */
    void SetNoWaitRead(bool on) { noWaitRead_ = on; }

    /* One-shot waits: at most one wake-up, the caller tests again. */
    void WaitFree(int64_t n);
    void WaitFreeAndPageCount(int64_t n, uint32_t pages);
    void WaitData(int64_t n);

    bool IsHighUsage();
    void WaitToLowUsage();
    bool IsBufferFull(uint32_t n);
    /* Adds one block beyond the maximum; 1 on success, 0 when memory runs out.
     * While the write position trails the read position inside one block it
     * first waits for the reader to leave that block; in file mode, which
     * cannot grow, it waits until n bytes are free. */
    int EnlargeBuffer(uint32_t n);

    void SetMaximumPageCount(uint32_t pages);
    void IncreasePageCount();
    void DecreasePageCount();

    int64_t GetTotalBufferSize();
    int64_t GetFreeSize();
    int64_t GetDataSize();
    int64_t GetMinimizeAllocateSize();
    int64_t GetMaximumAllocateSize();
    int64_t GetDiskModeThreshold() const { return diskModeThreshold_; }
    uint32_t GetPageCount();
    bool IsFileMode();

private:
    struct BlockNode {
        BlockNode* next;
        uint8_t* data;
    };

    void Construct(const CExtPipeLimits& limits, int64_t minimumSize, int64_t maximumSize);
    void InitialThresholdValues(const CExtPipeLimits& limits);
    void CreateMappingFile(int64_t ignored);
    void CloseMappingFile();
    void DeleteBuffer();
    bool ReadMappingFile(uint8_t* buffer, int64_t size, int64_t offset);
    bool WriteMappingFile(const uint8_t* buffer, int64_t size, int64_t offset);

    /* Under the mutex. */
    BlockNode* NewBlock();
    bool BlockAfterWriteWouldHoldData() const;
    bool InsertBlockAfterWrite();
    int64_t Capacity() const;
    bool WakeWriterLocked();
    void FailLocked();
    /* Outside the mutex: copies from or into the ring and moves the position. */
    bool CopyIn(BlockNode** node, int64_t* offset, uint32_t n, const uint8_t* source);
    bool CopyOut(BlockNode** node, int64_t* offset, uint32_t n, uint8_t* target);
    void Normalise(BlockNode** node, int64_t* offset) const;
    /* The read's trace lines of the interface build's pipe (debug level 2). */
    void ReadTrace(const char* format, ...) const __attribute__((format(printf, 2, 3)));
    /* Entered and left under the mutex: copies n bytes at the cursor
     * (cursorNode, cursorOffset) with copy(&node, &offset) outside the mutex,
     * then moves the cursor past them and n bytes from `from` to `to`. A failed
     * copy fails the pipe and returns false. */
    template <typename Copy>
    bool TransferLocked(BlockNode*& cursorNode, int64_t& cursorOffset, int64_t& from, int64_t& to, uint32_t n,
                        Copy copy);

    BlockNode* head_ = nullptr;
    int64_t TotalBufferSize = 0;
    int64_t freeSize_ = 0;
    int64_t dataSize_ = 0;
    int64_t MaximumAllocateSize = 0;
    int64_t MinimizeAllocateSize = 0;
    int64_t blockSize_ = kBlockSize;
    BlockNode* readNode_ = nullptr;
    int64_t readOffset_ = 0;
    BlockNode* writeNode_ = nullptr;
    int64_t writeOffset_ = 0;
    cond_Info dataReady_;
    cond_Info freeReady_;
    int64_t wantedData_ = 0;
    int64_t wantedFree_ = 0;
    mutex_Info mutex_;
    FILE* file_ = nullptr;
    bool fileMode_ = false;
    bool failed_ = false;
    int64_t diskModeThreshold_ = 0;
    uint32_t maximumPageCount_ = 0;
    uint32_t pageCount_ = 0;
    uint32_t wantedPageCount_ = 0;
    bool noWaitRead_ = false;
    bool writingEnded_ = false;
    bool ownedByItem_ = false;  // the interface build's pipe: it logs its storage mode and traces its reads
};

}  // namespace ovrshared

#endif
