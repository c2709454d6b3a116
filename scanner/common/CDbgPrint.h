/* The debug log line writer. Mode bit 0 prefixes each line with a time stamp
 * (the process clock "%.3f : ", or the wall clock "[%d:%d:%d.%06d] : " of the
 * interface library's log), bit 1 with process and thread id ("%x-%x:"), bit 2 sends
 * lines through a 512 KiB ring that a thread of its own appends to the file;
 * without bit 2 each line is appended at once. A line (prefixes, four spaces
 * per thread column, message, CR LF) takes at most 255 bytes; longer messages
 * are cut. Level 0 prepares nothing and writes nothing. */
#ifndef OVRLLD_CDBGPRINT_H
#define OVRLLD_CDBGPRINT_H

#include <cstdarg>
#include <cstdint>

#include "OvraDrvThreadType.h"

namespace ovrshared {

class CDbgPrint {
public:
    enum class Stamp { ProcessClock, WallClock };

    /* Throws std::bad_alloc when the buffer or the writer thread cannot be made. */
    CDbgPrint(const char* logFile, uint32_t mode, uint32_t level, Stamp stamp = Stamp::ProcessClock);
    /* Buffered: writes out everything still in the ring, then ends the thread. */
    ~CDbgPrint();
    CDbgPrint(const CDbgPrint&) = delete;
    CDbgPrint& operator=(const CDbgPrint&) = delete;

    /* Each returns the bytes of the line, 0 when the level drops it. */
    uint32_t Printf(uint32_t level, const char* format, ...) __attribute__((format(printf, 3, 4)));
    uint32_t Print(uint32_t level, const char* text);
    uint32_t ThreadPrintf(uint64_t threadId, uint32_t level, const char* format, ...)
        __attribute__((format(printf, 4, 5)));
    uint32_t ThreadvPrintf(uint64_t threadId, uint32_t level, const char* format, va_list args);

    /* Puts the thread into the first empty column (column 0 holds the
     * creating thread until it leaves it): 1, or 0 when all eight are taken. */
    int NewThreadColumn(uint64_t threadId);
    /* 1 when the thread had a column, 0 otherwise. */
    int DeleteThreadColumn(uint64_t threadId);

    /* Writes a buffer to a file. Flag 0x100: the name is a file in szSavePath
     * (no '/' or ".." allowed). Low byte 1: the file is made anew, and a length
     * of 0 deletes it; any other low byte appends. Failures are silent. */
    static void DebugSaveFileBin(const char* name, const void* buffer, uint32_t length, uint32_t flags);

    static constexpr uint32_t kRingSize = 0x80000;
    static constexpr uint32_t kLineSize = 256;

private:
    static constexpr int kColumns = 8;

    void WaitFreeSpace();
    void CheckUpdate(uint32_t length);
    static void* DebugPrintThread(void* param);
    void AppendToFile(const uint8_t* first, uint32_t firstLength, const uint8_t* second,
                      uint32_t secondLength) const;

    uint32_t level_;
    bool timeStamp_;
    bool processPrefix_;
    bool buffered_;
    Stamp stamp_;
    char logFile_[kLineSize];
    uint8_t* buffer_ = nullptr;
    uint32_t bufferSize_ = 0;

    /* Ring: data is [read, write), or, while wrapped, [read, wrapEnd) and then
     * [0, write). The writer thread alone moves the read offset. */
    uint32_t readOffset_ = 0;
    uint32_t writeOffset_ = 0;
    uint32_t wrapEnd_ = 0;
    bool wrapped_ = false;
    bool stop_ = false;

    OvraThread thread_ = 0;
    uint64_t threadId_ = 0;
    crit_Info bufferLock_;
    crit_Info printLock_;
    uint64_t columns_[kColumns] = {};
};

}  // namespace ovrshared

#endif
