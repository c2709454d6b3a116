/* The driver's debug log: settings from "Debug.conf" and "OvrLLD.conf", the
 * log entry points every driver part calls, the start-of-log banner and the
 * raw debug files. Log and debug files are private to the process's user. */
#ifndef OVRLLD_DBG_H
#define OVRLLD_DBG_H

#include <cstdint>
#include <cstdio>
#include <string>

#include "core/ImvaDebug.h"

namespace ovrshared {

class CDbgPrint;

/* Process-wide settings, rebuilt by every InitializeDbg. */
extern uint32_t gdwDebugLevel;
extern char szSavePath[256];
extern char szLogFile[256];
extern uint32_t dwBufferedLog;
extern uint32_t dwResetUSB;
extern uint32_t dwResetUSBTimeout;
extern CDbgPrint* pDbg;
extern bool blDebugInitialized;

/* What tells the two drivers' logs apart. */
struct DbgProfile {
    const char* driverName;  // in messages to the standard error
    bool wallClockStamp;     // the log lines' time stamp: wall clock, else process clock
    bool readDriverConf;     // "OvrLLD.conf" with the USB reset switch
    void (*header)();        // the start-of-log banner
};
extern const DbgProfile kLldDbgProfile;

void InitializeDbg(const DbgProfile& profile = kLldDbgProfile);
void TerminateDbg();
/* One log line; the number of characters written, 0 when dropped. */
uint32_t DbgPrintf(uint32_t level, const char* format, ...) __attribute__((format(printf, 2, 3)));
/* One line per 16 bytes: "%04x : " and "%02x " per byte. */
void DbgDump(uint32_t level, const void* data, uint32_t length);
void DbgNewThread(uint64_t threadId);
void DbgDelThread(uint64_t threadId);
/* The calling thread's log column for the scope's life: a thread entry
 * holds one from its start to its end. */
class DbgThreadScope {
public:
    DbgThreadScope();
    ~DbgThreadScope();
    DbgThreadScope(const DbgThreadScope&) = delete;
    DbgThreadScope& operator=(const DbgThreadScope&) = delete;

private:
    uint64_t threadId_;
};
void DumpSystemEnvironmentToLog();
/* Raw debug files in szSavePath; names holding '/' or ".." are refused. */
void DeleteDebugRawFile(const char* name);
void AppendDebugRawFile(const char* name, const uint8_t* data, uint32_t length);
void RenameDebugRawFile(const char* from, const char* to);
/* Processor time of the process in milliseconds. */
double MyGetTickCount();

/* Opens the debug settings: "/tmp/DrvLog/Debug.conf" when it is a regular file
 * owned by root or by the process's user and not writable by group or others,
 * else "Debug.conf" in the user's configuration folder ($XDG_CONFIG_HOME or
 * ~/.config, sub-folder "OvrLLD") under the same test. Null when neither
 * qualifies; *why then tells why a file that exists was ignored. */
FILE* OpenDebugConf(std::string* why);
/* Next "key value" line of a settings file (lines of at most 1024
 * characters, words of at most 255); false at the end of the file. Lines that
 * are too long or do not hold two words are skipped. */
bool ReadSettingLine(FILE* file, std::string* key, std::string* value);
/* A decimal settings value; a non-number gives 0, a too large one 0xFFFFFFFF. */
uint32_t SettingNumber(const std::string& value);

/* The log and debug files: in the user's own folder of mode 0700, each the
 * user's own regular file (the image library's private files). */
using imva::OpenPrivateFile;
/* Writes all bytes; false on any failure. */
bool WriteAll(int fd, const void* data, size_t length);
bool IsSafeDumpName(const char* name);

}  // namespace ovrshared

#endif
