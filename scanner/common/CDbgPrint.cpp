/*
 * Formats log lines and appends them to a file, either directly or through a ring buffer drained
 * by a background thread. The print calls all end in ThreadvPrintf, which builds one line at a
 * time under printLock_. In buffered mode it waits for space, formats straight into the ring and
 * then advances the write offset; the thread picks up the new range and writes it out. bufferLock_
 * guards only the offsets and flags, so formatting and file access happen outside it.
 */
#include "CDbgPrint.h"

#include <sys/time.h>
#include <unistd.h>

#include <ctime>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <new>
#include <string>

#include "dbg.h"

namespace ovrshared {

namespace {

constexpr uint32_t kPollMicroseconds = 10;
constexpr uint32_t kMaxLine = CDbgPrint::kLineSize - 1;  /* CR LF included, NUL not */
// At most 253 characters of text, so that CR, LF and the NUL still fit in the 256-byte line.
constexpr uint32_t kMaxText = kMaxLine - 2;

/* Appends formatted text to line[0..*used), never beyond kMaxText characters. */
void AppendText(char* line, uint32_t* used, const char* format, va_list args) {
    uint32_t room = kMaxText - *used;
    if (room == 0) return;
    // vsnprintf returns the length the full text would have had, so the count is limited to what
    // was stored. With 250 characters used, a 10-character text stores 3 and the total stops at
    // 253.
    int n = vsnprintf(line + *used, room + 1, format, args);
    if (n > 0) *used += static_cast<uint32_t>(n) < room ? static_cast<uint32_t>(n) : room;
}

void AppendFormat(char* line, uint32_t* used, const char* format, ...) __attribute__((format(printf, 3, 4)));
void AppendFormat(char* line, uint32_t* used, const char* format, ...) {
    va_list args;
    va_start(args, format);
    AppendText(line, used, format, args);
    va_end(args);
}

}  // namespace

CDbgPrint::CDbgPrint(const char* logFile, uint32_t mode, uint32_t level, Stamp stamp)
    : level_(level),
      timeStamp_(mode & 1),
      processPrefix_(mode & 2),
      buffered_(mode & 4),
      stamp_(stamp) {
    snprintf(logFile_, sizeof logFile_, "%s", logFile ? logFile : "");
    // At level 0 the locks, buffer and thread are never created, which is why the destructor and
    // the methods that take a lock test the level before anything else.
    if (level_ == 0) return;
    columns_[0] = GetCurrentOvraThreadId();
    CreateOvraCriticalSection(&bufferLock_);
    CreateOvraCriticalSection(&printLock_);
    bufferSize_ = buffered_ ? kRingSize : kLineSize;
    buffer_ = new (std::nothrow) uint8_t[bufferSize_];
    if (!buffer_) {
        DestroyOvraCriticalSection(&bufferLock_);
        DestroyOvraCriticalSection(&printLock_);
        throw std::bad_alloc();
    }
    // Started last, because the thread uses the buffer and bufferLock_ at once. A constructor that
    // throws gets no destructor call, so each failure path releases by hand what was made before
    // it.
    if (buffered_ && !CreateOvraThread(&thread_, DebugPrintThread, this, &threadId_)) {
        delete[] buffer_;
        DestroyOvraCriticalSection(&bufferLock_);
        DestroyOvraCriticalSection(&printLock_);
        throw std::bad_alloc();
    }
}

CDbgPrint::~CDbgPrint() {
    if (level_ == 0) return;
    if (buffered_) {
        EnterOvraCriticalSection(&bufferLock_);
        stop_ = true;
        LeaveOvraCriticalSection(&bufferLock_);
        // The thread must have ended before the locks and the buffer it uses are destroyed.
        WaitOvraThread(&thread_);
        DestroyOvraThread(&thread_);
    }
    DestroyOvraCriticalSection(&bufferLock_);
    DestroyOvraCriticalSection(&printLock_);
    delete[] buffer_;
}

uint32_t CDbgPrint::Printf(uint32_t level, const char* format, ...) {
    va_list args;
    va_start(args, format);
    uint32_t length = ThreadvPrintf(GetCurrentOvraThreadId(), level, format, args);
    va_end(args);
    return length;
}

uint32_t CDbgPrint::Print(uint32_t level, const char* text) {
    return Printf(level, "%s", text);
}

uint32_t CDbgPrint::ThreadPrintf(uint64_t threadId, uint32_t level, const char* format, ...) {
    va_list args;
    va_start(args, format);
    uint32_t length = ThreadvPrintf(threadId, level, format, args);
    va_end(args);
    return length;
}

uint32_t CDbgPrint::ThreadvPrintf(uint64_t threadId, uint32_t level, const char* format, va_list args) {
    if (level_ == 0 || level > level_) return 0;
    // Held until the line is stored or written, so lines from different threads never mix and the
    // ring has a single writer. It is taken before bufferLock_; code holding bufferLock_ does not
    // ask for this one.
    EnterOvraCriticalSection(&printLock_);
    int column = 0;
    // A thread without a column of its own prints in column 0, without indentation.
    for (int i = 0; i < kColumns; ++i) {
        if (columns_[i] == threadId) {
            column = i;
            break;
        }
    }
    char* line;
    if (buffered_) {
        WaitFreeSpace();
        // The line is built beyond the published write offset, where the reader does not look yet,
        // so no lock on the ring is needed while formatting.
        line = reinterpret_cast<char*>(buffer_) + writeOffset_;
    } else {
        line = reinterpret_cast<char*>(buffer_);
    }
    uint32_t used = 0;
    if (processPrefix_)
        AppendFormat(line, &used, "%x-%x:", GetCurrentOvraProcessId(),
                     static_cast<unsigned>(GetCurrentOvraThreadId()));
    if (timeStamp_ && stamp_ == Stamp::ProcessClock) AppendFormat(line, &used, "%.3f : ", MyGetTickCount());
    if (timeStamp_ && stamp_ == Stamp::WallClock) {
        struct timeval now;
        gettimeofday(&now, nullptr);
        struct tm local;
        localtime_r(&now.tv_sec, &local);
        AppendFormat(line, &used, "[%d:%d:%d.%06d] : ", local.tm_hour, local.tm_min, local.tm_sec,
                     int(now.tv_usec));
    }
    // Four spaces for each column to the left: a thread in column 2 starts its message 8
    // characters further in.
    for (int i = 0; i < column; ++i) AppendFormat(line, &used, "    ");
    va_list copy;
    // Formatting consumes a va_list, so a copy is used and the caller's list stays as it was.
    va_copy(copy, args);
    AppendText(line, &used, format, copy);
    va_end(copy);
    line[used++] = '\r';
    line[used++] = '\n';
    line[used] = '\0';
    if (buffered_)
        CheckUpdate(used);
    else
        DebugSaveFileBin(logFile_, line, used, 2);
    LeaveOvraCriticalSection(&printLock_);
    return used;
}

int CDbgPrint::NewThreadColumn(uint64_t threadId) {
    if (level_ == 0) return 0;
    EnterOvraCriticalSection(&printLock_);
    int placed = 0;
    for (int i = 0; i < kColumns; ++i) {
        // Zero marks an empty column.
        if (columns_[i] == 0) {
            columns_[i] = threadId;
            placed = 1;
            break;
        }
    }
    LeaveOvraCriticalSection(&printLock_);
    return placed;
}

int CDbgPrint::DeleteThreadColumn(uint64_t threadId) {
    if (level_ == 0) return 0;
    EnterOvraCriticalSection(&printLock_);
    int found = 0;
    for (int i = 0; i < kColumns; ++i) {
        if (columns_[i] == threadId) {
            // The other threads keep their columns, so their indentation does not shift.
            columns_[i] = 0;
            found = 1;
            break;
        }
    }
    LeaveOvraCriticalSection(&printLock_);
    return found;
}

/* Waits until a whole line fits at the write offset. A line that would come too
 * close to the end of the ring starts again at its base, once the reader has
 * left room there; the writer never wraps twice ahead of the reader. */
void CDbgPrint::WaitFreeSpace() {
    for (;;) {
        EnterOvraCriticalSection(&bufferLock_);
        bool room;
        if (!wrapped_) {
            room = bufferSize_ - writeOffset_ >= kLineSize;
            // With the write offset at 524100, only 188 of the 524288 bytes remain, less than a
            // line. If the reader has passed at least 257 bytes, wrapEnd_ records 524100 as the
            // end of the old data and writing goes on at 0. Otherwise the loop polls until the
            // reader has moved on.
            if (!room && readOffset_ >= kLineSize + 1) {
                wrapEnd_ = writeOffset_;
                writeOffset_ = 0;
                wrapped_ = true;
                room = true;
            }
        } else {
            // The extra byte keeps the write offset strictly below the read offset while wrapped,
            // even after a line of full length.
            room = readOffset_ - writeOffset_ >= kLineSize + 1;
        }
        LeaveOvraCriticalSection(&bufferLock_);
        if (room) return;
        usleep(kPollMicroseconds);
    }
}

void CDbgPrint::CheckUpdate(uint32_t length) {
    EnterOvraCriticalSection(&bufferLock_);
    // Publishes the line to the reader, so it must come after the text is complete. The length
    // leaves out the NUL, which the next line overwrites.
    writeOffset_ += length;
    LeaveOvraCriticalSection(&bufferLock_);
}

void* CDbgPrint::DebugPrintThread(void* param) {
    CDbgPrint* self = static_cast<CDbgPrint*>(param);
    for (;;) {
        EnterOvraCriticalSection(&self->bufferLock_);
        // The stop flag and the offsets are copied under one lock, so a pass that sees the stop
        // request also covers each line published before it.
        bool stop = self->stop_;
        uint32_t read = self->readOffset_;
        uint32_t write = self->writeOffset_;
        uint32_t wrapEnd = self->wrapEnd_;
        bool wrapped = self->wrapped_;
        LeaveOvraCriticalSection(&self->bufferLock_);

        if (wrapped)
            self->AppendToFile(self->buffer_ + read, wrapEnd - read, self->buffer_, write);
        else if (write > read)
            self->AppendToFile(self->buffer_ + read, write - read, nullptr, 0);

        if (wrapped || write != read) {
            EnterOvraCriticalSection(&self->bufferLock_);
            // The read offset moves only after the file write, which keeps the writer off bytes
            // still being saved. It moves to the copied offset, so lines added meanwhile are left
            // for the next pass.
            self->readOffset_ = write;
            // Cleared only if this pass saw the wrap. If the writer wrapped during the file write,
            // the flag must stay set, or the data up to wrapEnd_ would be missed.
            if (wrapped) self->wrapped_ = false;
            LeaveOvraCriticalSection(&self->bufferLock_);
        }
        /* Lines written before the stop request are out now. */
        if (stop) break;
        usleep(kPollMicroseconds);
    }
    return nullptr;
}

void CDbgPrint::AppendToFile(const uint8_t* first, uint32_t firstLength, const uint8_t* second,
                             uint32_t secondLength) const {
    if (firstLength + secondLength == 0) return;
    // The file is opened and closed for each batch. If it cannot be opened, the batch is dropped,
    // since the reader moves on regardless.
    int fd = OpenPrivateFile(logFile_, true);
    if (fd < 0) return;
    if (WriteAll(fd, first, firstLength)) WriteAll(fd, second, secondLength);
    close(fd);
}

void CDbgPrint::DebugSaveFileBin(const char* name, const void* buffer, uint32_t length, uint32_t flags) {
    std::string path = name ? name : "";
    if (flags & 0x100) {
        if (!IsSafeDumpName(name)) return;
        path = std::string(szSavePath) + name;
        if (path.size() > kLineSize) return;
    }
    // Flags 2 appends to the path as given; 0x101 makes a file in szSavePath anew, or deletes it
    // when the length is 0.
    bool anew = (flags & 0xFF) == 1;
    if (anew && length == 0) {
        unlink(path.c_str());
        return;
    }
    int fd = OpenPrivateFile(path.c_str(), !anew);
    if (fd < 0) return;
    WriteAll(fd, buffer, length);
    close(fd);
}

}  // namespace ovrshared
