/*
 * Moves bytes from one writing thread to one reading thread through a ring that is either a
 * circular list of memory blocks or a single temporary file. Write waits for room, copies in and
 * wakes the reader, while Read waits for data, copies out and wakes the writer. Both decide under
 * mutex_ but copy outside it through TransferLocked, which moves the position and the byte counts
 * only after the copy. A waiting side leaves its need in wantedData_ or wantedFree_, and the other
 * side signals once that need is met. Reset builds the ring and picks the storage, so it has to
 * succeed before any transfer can.
 */
#include "CExtPipe.h"

#include <errno.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdint>
#include <cstring>
#include <new>

#include "OvrPaths.h"
#include "dbg.h"

namespace ovrshared {

/* The one-sided job defaults until the job start sets them. */
uint32_t dwPipeMemoryUsageDivider = 2;
// 128 MiB, in bytes.
int64_t i64PipeDiskModeHardLimit = 0x8000000;

namespace {

constexpr uint32_t kTraceLevel = 1;
constexpr uint32_t kWaitTraceLevel = 2;

/* The next multiple of the block size strictly above the value. */
int64_t RoundSize(int64_t value) {
    // The clamp keeps the rounding from overflowing int64_t. A value of 0 gives 2 MiB and exactly
    // 2 MiB gives 4 MiB, so the result is never 0.
    constexpr int64_t kLargest = (INT64_MAX / CExtPipe::kBlockSize - 1) * CExtPipe::kBlockSize;
    if (value < 0) value = 0;
    if (value >= kLargest) value = kLargest - 1;
    return (value / CExtPipe::kBlockSize + 1) * CExtPipe::kBlockSize;
}

// Keeps only the low 32 bits of the address, enough to tell pipes apart in the trace but not to
// get the pointer back.
unsigned PipeId(const void* pipe) { return static_cast<unsigned>(reinterpret_cast<uintptr_t>(pipe)); }

}  // namespace

CExtPipe::CExtPipe(int64_t minimumSize, int64_t maximumSize) {
    // The process-wide limits are read once here; changing them later does not affect a pipe
    // already built.
    Construct({dwPipeMemoryUsageDivider, i64PipeDiskModeHardLimit}, minimumSize, maximumSize);
}

// ownedByItem_ is set in the initialiser list because Construct already reaches the log lines in
// Reset that test it.
CExtPipe::CExtPipe(const CExtPipeLimits& owner, int64_t minimumSize, int64_t maximumSize) : ownedByItem_(true) {
    Construct(owner, minimumSize, maximumSize);
}

// The threshold has to be known before Reset, which compares the minimum size with it to choose
// the storage. The mutex and conditions are created ahead of Reset so that the catch block can
// destroy all three whenever it runs.
void CExtPipe::Construct(const CExtPipeLimits& limits, int64_t minimumSize, int64_t maximumSize) {
    InitialThresholdValues(limits);
    CreateOvraMutex(&mutex_);
    CreateOvraCondition(&dataReady_);
    CreateOvraCondition(&freeReady_);
    try {
        Reset(minimumSize, maximumSize);
    } catch (...) {
        // The destructor does not run for an object whose constructor throws, so everything made
        // so far is released here. Reset has already emptied the buffer by then, and a second
        // DeleteBuffer finds only null pointers.
        DeleteBuffer();
        DestroyOvraMutex(&mutex_);
        DestroyOvraCondition(&dataReady_);
        DestroyOvraCondition(&freeReady_);
        throw;
    }
}

CExtPipe::~CExtPipe() {
    DeleteBuffer();
    DestroyOvraMutex(&mutex_);
    DestroyOvraCondition(&dataReady_);
    DestroyOvraCondition(&freeReady_);
}

/* Usable memory = MemFree + Buffers + Cached (kB), found by field name. */
void CExtPipe::InitialThresholdValues(const CExtPipeLimits& limits) {
    // Stays -1 when the file cannot be opened or has fewer than two lines. Cast to unsigned below,
    // it becomes a huge number, so with a divider such as 2 the hard limit decides alone.
    int64_t usable = -1;
    if (FILE* file = fopen(SystemPath(kMemInfoFile).c_str(), "re")) {
        char line[256];
        int lines = 0;
        int64_t sum = 0;
        while (fgets(line, sizeof line, file)) {
            ++lines;
            char key[64];
            unsigned long long kilobytes;
            if (sscanf(line, "%63[^:]: %llu", key, &kilobytes) != 2) continue;
            // Whole names are compared, so SwapCached does not count as Cached.
            if (!strcmp(key, "MemFree") || !strcmp(key, "Buffers") || !strcmp(key, "Cached"))
                sum += static_cast<int64_t>(kilobytes);
        }
        fclose(file);
        if (lines >= 2) usable = sum;
    }
    uint32_t divider = limits.dwPipeMemoryUsageDivider ? limits.dwPipeMemoryUsageDivider : 1;
    // Turns kB into bytes and applies the divider in one step. With a divider of 2, 100000 kB
    // gives 512 * 100000 = 51200000 bytes, below the default hard limit and therefore the
    // threshold; 1000000 kB gives 512000000 and the hard limit wins. The division is
    // whole-numbered, so a divider above 1024 gives 0 and every pipe goes to the file.
    uint64_t threshold = static_cast<uint64_t>(1024 / divider) * static_cast<uint64_t>(usable);
    uint64_t hardLimit = static_cast<uint64_t>(limits.i64PipeDiskModeHardLimit);
    diskModeThreshold_ = static_cast<int64_t>(threshold < hardLimit ? threshold : hardLimit);
}

// Both sizes become whole blocks and the maximum is raised to the minimum if it is smaller. The
// results stay in the fields, where the Reset without arguments picks them up again.
int CExtPipe::Reset(int64_t minimumSize, int64_t maximumSize) {
    MinimizeAllocateSize = RoundSize(minimumSize);
    MaximumAllocateSize = RoundSize(maximumSize);
    if (MaximumAllocateSize < MinimizeAllocateSize) MaximumAllocateSize = MinimizeAllocateSize;
    DbgPrintf(kTraceLevel, "Pipe=%x Allocate size = %lld ~ %lld", PipeId(this),
              static_cast<long long>(MinimizeAllocateSize), static_cast<long long>(MaximumAllocateSize));
    return Reset();
}

// Rebuilds an empty ring from the size fields, which it may itself change: file mode raises the
// minimum to the maximum, and memory mode lowers the maximum to the threshold. maximumPageCount_
// and noWaitRead_ keep their values.
int CExtPipe::Reset() {
    pageCount_ = 0;
    wantedPageCount_ = 0;
    DeleteBuffer();
    failed_ = false;
    writingEnded_ = false;
    try {
        if (MinimizeAllocateSize > diskModeThreshold_) {
            MinimizeAllocateSize = MaximumAllocateSize;
            if (ownedByItem_) DbgPrintf(kTraceLevel, "  !!! disk mode");
            // The whole file acts as one block, so the wrap at the end of a block becomes the wrap
            // from the end of the file to its start. The node pointers stay null in this mode.
            blockSize_ = MaximumAllocateSize;
            CreateMappingFile(MaximumAllocateSize);
            fileMode_ = true;
            TotalBufferSize = MaximumAllocateSize;
        } else {
            fileMode_ = false;
            // The minimum is not above the threshold in this branch, so the maximum cannot fall
            // below it. It may stop being a multiple of the block size.
            if (diskModeThreshold_ < MaximumAllocateSize) MaximumAllocateSize = diskModeThreshold_;
            if (ownedByItem_) DbgPrintf(kTraceLevel, "  !!! memory mode");
            blockSize_ = kBlockSize;
            head_ = NewBlock();
            if (!head_) throw std::bad_alloc();
            // A single block linked to itself is already a ring, which InsertBlockAfterWrite
            // needs, since it links the new block between writeNode_ and its successor.
            head_->next = head_;
            TotalBufferSize = blockSize_;
            readNode_ = writeNode_ = head_;
            // At least two blocks are made even if the maximum is a single one. A minimum and
            // maximum of 2 MiB thus give a ring of 4 MiB, which is why Capacity looks at both
            // figures.
            while (TotalBufferSize < 2 * kBlockSize || TotalBufferSize < MinimizeAllocateSize)
                if (!InsertBlockAfterWrite()) throw std::bad_alloc();
        }
    } catch (...) {
        // Leaves no half-built ring behind. With failed_ set, a later Write or Read of at least
        // one byte gives 0 instead of touching null nodes.
        DeleteBuffer();
        failed_ = true;
        throw;
    }
    readNode_ = writeNode_ = head_;
    readOffset_ = writeOffset_ = 0;
    // Overwrites what InsertBlockAfterWrite added while the ring was built; the first block was
    // not in that sum.
    freeSize_ = TotalBufferSize;
    dataSize_ = 0;
    wantedData_ = 0;
    wantedFree_ = 0;
    DbgPrintf(kTraceLevel, "Pipe=%x Reset Total=%lld Free=%lld Data=%lld", PipeId(this),
              static_cast<long long>(TotalBufferSize), static_cast<long long>(freeSize_),
              static_cast<long long>(dataSize_));
    return 1;
}

const char* CExtPipeDiskFull::what() const noexcept { return "DISK_FULL: the pipe's temporary file cannot be made"; }

void CExtPipe::CreateMappingFile(int64_t) {
    file_ = tmpfile();
    if (!file_) throw CExtPipeDiskFull();
    /* Full size at once (sparse), so every read lies inside the file. */
    if (ftruncate(fileno(file_), MaximumAllocateSize) != 0) {
        // Closing also removes the file, as tmpfile promises, and leaves file_ null for the later
        // DeleteBuffer.
        CloseMappingFile();
        throw CExtPipeDiskFull();
    }
}

void CExtPipe::CloseMappingFile() {
    if (file_) fclose(file_);
    file_ = nullptr;
}

// Frees the ring starting behind head_ and head_ itself last, because the walk ends by comparing
// with it. All pointers and counts are cleared, so calling it again does nothing.
void CExtPipe::DeleteBuffer() {
    if (head_) {
        BlockNode* node = head_->next;
        while (node != head_) {
            BlockNode* next = node->next;
            delete[] node->data;
            delete node;
            node = next;
        }
        delete[] head_->data;
        delete head_;
    }
    head_ = readNode_ = writeNode_ = nullptr;
    CloseMappingFile();
    TotalBufferSize = freeSize_ = dataSize_ = 0;
}

/* Positioned transfers: the reader's and the writer's file accesses cannot
 * interleave a seek with the other's transfer. */
namespace {

/* Moves all `size` bytes at `offset` of the file with `transfer` (pread or
 * pwrite), again after an interruption; false on an error or end of file. */
template <typename Byte, typename Transfer>
bool TransferWhole(int fd, Byte* buffer, int64_t size, int64_t offset, Transfer transfer) {
    // A transfer may move fewer bytes than asked, so the loop goes on from where it stopped. A
    // result of 0 counts as failure, as the loop would otherwise never end.
    while (size > 0) {
        ssize_t n = transfer(fd, buffer, static_cast<size_t>(size), offset);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        buffer += n;
        size -= n;
        offset += n;
    }
    return true;
}

}  // namespace

bool CExtPipe::ReadMappingFile(uint8_t* buffer, int64_t size, int64_t offset) {
    return TransferWhole(fileno(file_), buffer, size, offset, pread);
}

bool CExtPipe::WriteMappingFile(const uint8_t* buffer, int64_t size, int64_t offset) {
    return TransferWhole(fileno(file_), buffer, size, offset, pwrite);
}

// Gives null rather than throwing, with nothing leaked, so that Write can carry on with the ring
// it has. The block is neither linked nor counted yet.
CExtPipe::BlockNode* CExtPipe::NewBlock() {
    BlockNode* node = new (std::nothrow) BlockNode{nullptr, nullptr};
    if (!node) return nullptr;
    node->data = new (std::nothrow) uint8_t[static_cast<size_t>(blockSize_)];
    if (!node->data) {
        delete node;
        return nullptr;
    }
    return node;
}

/* True when unread data runs from the read position through the end of the
 * write block, so that a block linked after it would split the data. */
bool CExtPipe::BlockAfterWriteWouldHoldData() const {
    // Equal offsets in one block mean either an empty or a full ring, and only dataSize_ tells
    // them apart. With the read offset at 1.5 MiB and the write offset at 0.5 MiB, the data runs
    // to the end of the block, through all the others and back to 0.5 MiB.
    return readNode_ == writeNode_ &&
           (readOffset_ > writeOffset_ || (readOffset_ == writeOffset_ && dataSize_ > 0));
}

// The caller must first make sure that BlockAfterWriteWouldHoldData is false. The maximum is not
// checked here either; Write does that, while EnlargeBuffer goes past it on purpose.
bool CExtPipe::InsertBlockAfterWrite() {
    BlockNode* node = NewBlock();
    if (!node) return false;
    node->next = writeNode_->next;
    writeNode_->next = node;
    TotalBufferSize += blockSize_;
    freeSize_ += blockSize_;
    return true;
}

// The largest transfer that can ever fit. A memory ring may still grow to the maximum, or may
// already be larger through its two-block start or EnlargeBuffer.
int64_t CExtPipe::Capacity() const {
    if (fileMode_) return TotalBufferSize;
    return TotalBufferSize > MaximumAllocateSize ? TotalBufferSize : MaximumAllocateSize;
}

// Says whether the waiting writer's request is met, and then clears it so that one request brings
// one signal. If a page count was asked for too, both conditions must hold. The caller signals
// after it has released the mutex.
bool CExtPipe::WakeWriterLocked() {
    if (wantedFree_ == 0 || freeSize_ < wantedFree_) return false;
    if (wantedPageCount_ != 0 && pageCount_ > wantedPageCount_) return false;
    wantedFree_ = 0;
    wantedPageCount_ = 0;
    return true;
}

void CExtPipe::ReadTrace(const char* format, ...) const {
    // The level is tested before formatting, so an untraced read costs little.
    if (!ownedByItem_ || gdwDebugLevel < kWaitTraceLevel) return;
    char line[256];
    va_list args;
    va_start(args, format);
    vsnprintf(line, sizeof line, format, args);
    va_end(args);
    // Passed through "%s" so that the finished text is not read as a format again.
    DbgPrintf(kWaitTraceLevel, "%s", line);
}

void CExtPipe::Fail() {
    LockOvraMutex(&mutex_);
    FailLocked();
    UnlockOvraMutex(&mutex_);
}

// Signals only the reader, since no writer's wait depends on writingEnded_. Reset clears the flag.
void CExtPipe::EndWriting() {
    LockOvraMutex(&mutex_);
    writingEnded_ = true;
    SignalOvraCondition(&dataReady_);
    UnlockOvraMutex(&mutex_);
}

// The flag is set before the signals because the woken threads test it to decide whether to give
// up. It stays set until the next Reset.
void CExtPipe::FailLocked() {
    failed_ = true;
    SignalOvraCondition(&dataReady_);
    SignalOvraCondition(&freeReady_);
}

// A position at the end of a block becomes offset 0 of the next one, or of the same file in file
// mode.
void CExtPipe::Normalise(BlockNode** node, int64_t* offset) const {
    if (*offset < blockSize_) return;
    *offset = 0;
    if (!fileMode_) *node = (*node)->next;
}

// Works on the caller's copies of the position and splits the bytes at block ends. With 100 bytes
// left in a block, 300 bytes go as pieces of 100 and 200, ending at offset 200 of the next block.
// The position may end exactly at blockSize_, which TransferLocked then normalises.
bool CExtPipe::CopyIn(BlockNode** node, int64_t* offset, uint32_t n, const uint8_t* source) {
    int64_t left = n;
    while (left > 0) {
        if (*offset == blockSize_) Normalise(node, offset);
        int64_t piece = blockSize_ - *offset < left ? blockSize_ - *offset : left;
        if (source) {
            if (fileMode_) {
                if (!WriteMappingFile(source, piece, *offset)) return false;
            } else {
                memcpy((*node)->data + *offset, source, static_cast<size_t>(piece));
            }
            source += piece;
        }
        *offset += piece;
        left -= piece;
    }
    return true;
}

// The counterpart of CopyIn, with the same splitting. When a file read fails, the target may
// already hold the earlier pieces.
bool CExtPipe::CopyOut(BlockNode** node, int64_t* offset, uint32_t n, uint8_t* target) {
    int64_t left = n;
    while (left > 0) {
        if (*offset == blockSize_) Normalise(node, offset);
        int64_t piece = blockSize_ - *offset < left ? blockSize_ - *offset : left;
        if (fileMode_)
            ReadTrace("Pipe=%x Read file from offset %lld size=%lld", PipeId(this), static_cast<long long>(*offset),
                      static_cast<long long>(piece));
        else
            ReadTrace("Pipe=%x Read Copy from %x+%lld size=%lld", PipeId(this), PipeId((*node)->data),
                      static_cast<long long>(*offset), static_cast<long long>(piece));
        if (target) {
            if (fileMode_) {
                if (!ReadMappingFile(target, piece, *offset)) return false;
            } else {
                memcpy(target, (*node)->data + *offset, static_cast<size_t>(piece));
            }
            target += piece;
        }
        *offset += piece;
        left -= piece;
    }
    return true;
}

// The other thread can work during the copy because the counts have not moved yet: bytes being
// read still count as data, so the writer cannot reuse them, and bytes being written still count
// as free, so the reader cannot take them.
template <typename Copy>
bool CExtPipe::TransferLocked(BlockNode*& cursorNode, int64_t& cursorOffset, int64_t& from, int64_t& to, uint32_t n,
                              Copy copy) {
    BlockNode* node = cursorNode;
    int64_t offset = cursorOffset;
    UnlockOvraMutex(&mutex_);

    bool copied = copy(&node, &offset);

    LockOvraMutex(&mutex_);
    if (!copied) {
        FailLocked();
        return false;
    }
    // Keeps stored offsets below blockSize_, which the comparisons of read and write offsets rely
    // on.
    Normalise(&node, &offset);
    cursorNode = node;
    cursorOffset = offset;
    // Adjusted by n rather than set from an earlier value, as the other side may have changed both
    // counts during the copy.
    to += n;
    from -= n;
    return true;
}

int CExtPipe::Write(uint32_t n, const uint8_t* source) {
    // An empty transfer succeeds even on a failed pipe.
    if (n == 0) return 1;
    LockOvraMutex(&mutex_);
    // A request above the capacity could never be met, so it is refused instead of waiting for
    // ever.
    if (failed_ || n > Capacity()) {
        UnlockOvraMutex(&mutex_);
        DbgPrintf(kTraceLevel, "Pipe=%x Write of %u bytes refused", PipeId(this), n);
        return 0;
    }
    for (;;) {
        bool growFailed = false;
        // Growing is preferred to waiting while the maximum allows it. Each pass adds one block
        // and tests again.
        while (!fileMode_ && TotalBufferSize < MaximumAllocateSize) {
            // The writer trails the reader inside one block, so the free room is just the gap
            // between them. A new block would cut the unread data in two; only the reader can make
            // room.
            if (readNode_ == writeNode_ && writeOffset_ < readOffset_ && readOffset_ - writeOffset_ < n) {
                DbgPrintf(kWaitTraceLevel,
                          "Pipe=%x write & read in same block %x, Write offset %lld Read offset %lld data size %lld",
                          PipeId(this), PipeId(writeNode_), static_cast<long long>(writeOffset_),
                          static_cast<long long>(readOffset_), static_cast<long long>(dataSize_));
                DbgPrintf(kWaitTraceLevel,
                          "graw size skipped (Need wait), write & read in same block and may overran existed data");
                break;
            }
            // The next block is the reader's. A new one is put in between unless the bytes fit in
            // the rest of this block, even if freeSize_ would do, because once the writer enters
            // the reader's block the ring cannot grow there. With 0.5 MiB left and 1 MiB to write,
            // one block is added.
            if (writeNode_->next == readNode_) {
                if (blockSize_ - writeOffset_ > n) break;
            } else if (n <= freeSize_) {
                break;
            }
            // Reached with a full ring, where both offsets are equal and nothing is free.
            if (BlockAfterWriteWouldHoldData()) break;
            if (!InsertBlockAfterWrite()) {
                growFailed = true;
                break;
            }
            DbgPrintf(kTraceLevel, "Pipe=%x Write graw size Total=%lld Free=%lld Data=%lld", PipeId(this),
                      static_cast<long long>(TotalBufferSize), static_cast<long long>(freeSize_),
                      static_cast<long long>(dataSize_));
        }
        if (freeSize_ >= n) break;
        // Without memory to grow, a request larger than the present ring has no chance, but a
        // smaller one can still wait for the reader. The pipe itself is not marked as failed.
        if (growFailed && n > TotalBufferSize) {
            UnlockOvraMutex(&mutex_);
            return 0;
        }
        /* More than the ring holds now: wait until it is empty and grow then. */
        wantedFree_ = n < TotalBufferSize ? n : TotalBufferSize;
        wantedPageCount_ = 0;
        DbgPrintf(kWaitTraceLevel, "Pipe=%x Need to wait free for size=%lld", PipeId(this),
                  static_cast<long long>(n));
        // After waking, growth is tried again before the room is tested. An emptied 4 MiB ring can
        // now take the block that a write of 5 MiB needs, if the maximum allows it.
        WaitOvraCondition(&freeReady_, &mutex_);
        if (failed_) {
            UnlockOvraMutex(&mutex_);
            return 0;
        }
    }
    if (!TransferLocked(writeNode_, writeOffset_, freeSize_, dataSize_, n,
                        [&](BlockNode** node, int64_t* offset) { return CopyIn(node, offset, n, source); })) {
        UnlockOvraMutex(&mutex_);
        return 0;
    }
    // The request is cleared under the mutex and signalled after its release, so the woken reader
    // does not run straight into a held mutex.
    bool wake = wantedData_ != 0 && dataSize_ >= wantedData_;
    if (wake) wantedData_ = 0;
    UnlockOvraMutex(&mutex_);
    if (wake) {
        DbgPrintf(kWaitTraceLevel, "Pipe=%x Set read data ready", PipeId(this));
        SignalOvraCondition(&dataReady_);
    }
    return 1;
}

// Mirrors Write but never grows the ring.
int CExtPipe::Read(uint32_t n, uint8_t* target) {
    if (n == 0) return 1;
    const unsigned id = PipeId(this);
    ReadTrace("Pipe=%x Read==>", id);
    LockOvraMutex(&mutex_);
    if (failed_ || n > Capacity()) {
        UnlockOvraMutex(&mutex_);
        DbgPrintf(kTraceLevel, "Pipe=%x Read of %u bytes refused", id, n);
        return 0;
    }
    for (;;) {
        ReadTrace("Pipe=%x Read Total=%lld Free=%lld Data=%lld", id, static_cast<long long>(TotalBufferSize),
                  static_cast<long long>(freeSize_), static_cast<long long>(dataSize_));
        if (dataSize_ >= n) break;
        if (noWaitRead_) {
            UnlockOvraMutex(&mutex_);
            DbgPrintf(kTraceLevel, "Not enough data for read package header!!");
            ReadTrace("Pipe=%x Read<==", id);
            return 0;
        }
        // Tested after dataSize_, so bytes still held are delivered first.
        if (writingEnded_) {
            UnlockOvraMutex(&mutex_);
            DbgPrintf(1, "Pipe=%x Read of %u bytes: the writer ended with %lld bytes held", PipeId(this), n,
                      static_cast<long long>(dataSize_));
            return 0;
        }
        wantedData_ = n;
        WaitOvraCondition(&dataReady_, &mutex_);
        if (failed_) {
            UnlockOvraMutex(&mutex_);
            return 0;
        }
    }
    if (!TransferLocked(readNode_, readOffset_, dataSize_, freeSize_, n,
                        [&](BlockNode** node, int64_t* offset) { return CopyOut(node, offset, n, target); })) {
        UnlockOvraMutex(&mutex_);
        return 0;
    }
    ReadTrace("Pipe=%x Read after read free space Total=%lld Free=%lld Data=%lld", id,
              static_cast<long long>(TotalBufferSize), static_cast<long long>(freeSize_),
              static_cast<long long>(dataSize_));
    ReadTrace("Pipe=%x Read write wait size=%lld", id, static_cast<long long>(wantedFree_));
    if (wantedFree_ != 0 || wantedPageCount_ != 0)
        ReadTrace("Pipe=%x wait size=%lld wait page=%d  FreeSize=%lld PageCount=%d", id,
                  static_cast<long long>(wantedFree_), int(wantedPageCount_), static_cast<long long>(freeSize_),
                  int(pageCount_));
    // The bytes just freed may be what the writer waits for.
    bool wake = WakeWriterLocked();
    UnlockOvraMutex(&mutex_);
    if (wake) {
        DbgPrintf(kWaitTraceLevel, "Pipe=%x Set write data ready", id);
        SignalOvraCondition(&freeReady_);
    }
    ReadTrace("Pipe=%x Read<==", id);
    return 1;
}

void CExtPipe::WaitFree(int64_t n) {
    LockOvraMutex(&mutex_);
    if (n != 0 && freeSize_ < n && !failed_) {
        // Capped at the ring size, because freeSize_ cannot rise above it.
        wantedFree_ = n < TotalBufferSize ? n : TotalBufferSize;
        wantedPageCount_ = 0;
        WaitOvraCondition(&freeReady_, &mutex_);
        // Withdraws the request in case the wake-up came from elsewhere, such as Fail.
        wantedFree_ = 0;
    }
    UnlockOvraMutex(&mutex_);
}

void CExtPipe::WaitFreeAndPageCount(int64_t n, uint32_t pages) {
    LockOvraMutex(&mutex_);
    // Waits only if both room and pages are unfavourable; WakeWriterLocked then ends the wait when
    // both requests are met. A page count of 0 leaves only the byte condition.
    if (n != 0 && freeSize_ < n && pages < pageCount_ && !failed_) {
        wantedFree_ = n < TotalBufferSize ? n : TotalBufferSize;
        wantedPageCount_ = pages;
        WaitOvraCondition(&freeReady_, &mutex_);
        wantedFree_ = 0;
        wantedPageCount_ = 0;
    }
    UnlockOvraMutex(&mutex_);
}

void CExtPipe::WaitData(int64_t n) {
    LockOvraMutex(&mutex_);
    if (n != 0 && dataSize_ < n && !failed_ && !writingEnded_) {
        int64_t capacity = Capacity();
        // Capped at the capacity rather than the present size, since the writer may still enlarge
        // the ring.
        wantedData_ = n < capacity ? n : capacity;
        WaitOvraCondition(&dataReady_, &mutex_);
        wantedData_ = 0;
    }
    UnlockOvraMutex(&mutex_);
}

bool CExtPipe::IsHighUsage() {
    LockOvraMutex(&mutex_);
    // Compares the room still obtainable, free bytes plus possible growth, with the minimum. With
    // a minimum of 4 MiB and a maximum of 16 MiB, a 6 MiB ring with 1 MiB free has 11 MiB to offer
    // and is not high, while a 16 MiB ring with 3 MiB free is. In file mode all three sizes are
    // equal, so any byte held counts as high.
    bool high = freeSize_ + MaximumAllocateSize - TotalBufferSize < MinimizeAllocateSize ||
                (maximumPageCount_ != 0 && pageCount_ >= maximumPageCount_);
    UnlockOvraMutex(&mutex_);
    return high;
}

void CExtPipe::WaitToLowUsage() {
    LockOvraMutex(&mutex_);
    // For a minimum of 4 MiB and a maximum of 16 MiB the goal is 12 MiB free, or the whole ring if
    // it is smaller. In file mode the difference is 0, so the minimum takes over and the goal is
    // an empty file.
    int64_t upper = MaximumAllocateSize - MinimizeAllocateSize;
    if (upper < MinimizeAllocateSize) upper = MinimizeAllocateSize;
    int64_t low = TotalBufferSize < upper ? TotalBufferSize : upper;
    bool pagesFull = maximumPageCount_ != 0 && pageCount_ >= maximumPageCount_;
    // Released before the waits below, which lock the mutex themselves.
    UnlockOvraMutex(&mutex_);
    // Only a pipe without a ring, as after a failed Reset, gives 0.
    if (low == 0) return;
    if (pagesFull)
        WaitFreeAndPageCount(low, 1);
    else
        WaitFree(low);
}

// Looks only at the present ring, so it can say full where Write would still grow.
bool CExtPipe::IsBufferFull(uint32_t n) {
    LockOvraMutex(&mutex_);
    bool full = freeSize_ < n;
    UnlockOvraMutex(&mutex_);
    return full;
}

int CExtPipe::EnlargeBuffer(uint32_t n) {
    LockOvraMutex(&mutex_);
    if (fileMode_) {
        int64_t wanted = n < TotalBufferSize ? n : TotalBufferSize;
        // A wake-up clears wantedFree_, so each round sets it again.
        while (!failed_ && freeSize_ < wanted) {
            wantedFree_ = wanted;
            wantedPageCount_ = 0;
            WaitOvraCondition(&freeReady_, &mutex_);
        }
        bool ok = !failed_;
        UnlockOvraMutex(&mutex_);
        return ok ? 1 : 0;
    }
    /* Let the reader leave the shared block first; it then has freed the
     * rest of that block. */
    while (!failed_ && BlockAfterWriteWouldHoldData()) {
        // Asks for the bytes from the read position to the end of its block. With the read offset
        // at 1.5 MiB, the write offset at 0.5 MiB and 1 MiB free, the target is 1.5 MiB, reached
        // just as the reader moves to the next block.
        int64_t wanted = freeSize_ + (blockSize_ - readOffset_);
        wantedFree_ = wanted < TotalBufferSize ? wanted : TotalBufferSize;
        wantedPageCount_ = 0;
        WaitOvraCondition(&freeReady_, &mutex_);
    }
    bool grown = !failed_ && InsertBlockAfterWrite();
    if (grown)
        DbgPrintf(kTraceLevel, "Pipe=%x Graw size Total=%lld Free=%lld Data=%lld", PipeId(this),
                  static_cast<long long>(TotalBufferSize), static_cast<long long>(freeSize_),
                  static_cast<long long>(dataSize_));
    UnlockOvraMutex(&mutex_);
    return grown ? 1 : 0;
}

// 0 switches the page limit off.
void CExtPipe::SetMaximumPageCount(uint32_t pages) {
    LockOvraMutex(&mutex_);
    maximumPageCount_ = pages;
    UnlockOvraMutex(&mutex_);
}

void CExtPipe::IncreasePageCount() {
    LockOvraMutex(&mutex_);
    ++pageCount_;
    UnlockOvraMutex(&mutex_);
}

// The count stops at 0, as an unsigned value would otherwise wrap to a huge one. Fewer pages may
// also release a writer waiting in WaitFreeAndPageCount.
void CExtPipe::DecreasePageCount() {
    LockOvraMutex(&mutex_);
    if (pageCount_ != 0) --pageCount_;
    bool wake = WakeWriterLocked();
    UnlockOvraMutex(&mutex_);
    if (wake) {
        DbgPrintf(kWaitTraceLevel, "Pipe=%x Set write data ready", PipeId(this));
        SignalOvraCondition(&freeReady_);
    }
}

// Each getter takes its value under the mutex, but it is only a snapshot: the other thread may
// have changed it by the time the caller looks.
#define OVR_LOCKED_GET(type, name, expression) \
    type CExtPipe::name() {                    \
        LockOvraMutex(&mutex_);                \
        type value = (expression);             \
        UnlockOvraMutex(&mutex_);              \
        return value;                          \
    }
OVR_LOCKED_GET(int64_t, GetTotalBufferSize, TotalBufferSize)
OVR_LOCKED_GET(int64_t, GetFreeSize, freeSize_)
OVR_LOCKED_GET(int64_t, GetDataSize, dataSize_)
OVR_LOCKED_GET(int64_t, GetMinimizeAllocateSize, MinimizeAllocateSize)
OVR_LOCKED_GET(int64_t, GetMaximumAllocateSize, MaximumAllocateSize)
OVR_LOCKED_GET(uint32_t, GetPageCount, pageCount_)
OVR_LOCKED_GET(bool, IsFileMode, fileMode_)
#undef OVR_LOCKED_GET

}  // namespace ovrshared
