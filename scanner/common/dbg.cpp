#include "dbg.h"

#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <new>

#include "CDbgPrint.h"
#include "OvrPaths.h"
#include "OvraDrvThreadType.h"

namespace ovrshared {

uint32_t gdwDebugLevel = 0;
char szSavePath[256] = "";
char szLogFile[256] = "";
uint32_t dwBufferedLog = 1;
uint32_t dwResetUSB = 0;
uint32_t dwResetUSBTimeout = 0;
CDbgPrint* pDbg = nullptr;
bool blDebugInitialized = false;

namespace {

constexpr size_t kMaxSettingLine = 1024;
constexpr size_t kMaxSettingWord = 255;
constexpr size_t kMaxRawFileName = 511;
constexpr const char* kLogFileName = "OvrDrv.txt";
constexpr const char* kDebugConfName = "Debug.conf";

/* Checks an opened settings file; empty when it may be trusted. */
std::string DistrustReason(int fd, const std::string& path) {
    struct stat st;
    if (fstat(fd, &st) != 0) return path + " cannot be examined";
    if (!S_ISREG(st.st_mode)) return path + " is not a regular file";
    if (st.st_uid != 0 && st.st_uid != geteuid())
        return path + " is owned by user " + std::to_string(st.st_uid);
    if (st.st_mode & (S_IWGRP | S_IWOTH)) return path + " is writable by group or others";
    return "";
}

/* Opens a settings file that passes DistrustReason; null otherwise. A file
 * that does not exist leaves *why alone. */
FILE* OpenTrusted(const std::string& path, std::string* why) {
    /* O_NONBLOCK: a planted FIFO must not block the open. */
    int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        if (errno == ELOOP) *why = path + " is a symbolic link";
        else if (errno != ENOENT) *why = path + " cannot be opened";
        return nullptr;
    }
    std::string reason = DistrustReason(fd, path);
    if (!reason.empty()) {
        *why = reason;
        close(fd);
        return nullptr;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    FILE* file = fdopen(fd, "r");
    if (!file) close(fd);
    return file;
}

std::string UserDebugConf() {
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    std::string folder;
    if (xdg && xdg[0] == '/') {
        folder = xdg;
    } else {
        const char* home = std::getenv("HOME");
        if (!home || home[0] != '/') return "";
        folder = std::string(home) + "/.config";
    }
    return folder + "/OvrLLD/" + kDebugConfName;
}

/* Copies text into a 256-byte setting; false (target unchanged) when it does not fit. */
bool StoreText(char (&target)[256], const std::string& text) {
    if (text.size() >= sizeof target) return false;
    memcpy(target, text.c_str(), text.size() + 1);
    return true;
}

std::string VFormat(const char* format, va_list args) {
    va_list copy;
    va_copy(copy, args);
    int n = vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (n <= 0) return "";
    std::string text(static_cast<size_t>(n), '\0');
    vsnprintf(&text[0], text.size() + 1, format, args);
    return text;
}

void ReadDriverConf() {
    FILE* file = fopen(SystemPath(kDriverConfFile).c_str(), "re");
    if (!file) file = fopen(SystemPath(kDriverConfFileLocal).c_str(), "re");
    if (!file) return;
    std::string key, value;
    while (ReadSettingLine(file, &key, &value)) {
        if (key == "ResetUSB") dwResetUSB = SettingNumber(value);
        else if (key == "ResetUSBTimeout") dwResetUSBTimeout = SettingNumber(value);
    }
    fclose(file);
}

}  // namespace

FILE* OpenDebugConf(std::string* why) {
    why->clear();
    FILE* file = OpenTrusted(SystemPath(kDebugConfFile), why);
    if (file) return file;
    std::string user = UserDebugConf();
    if (user.empty()) return nullptr;
    std::string userWhy;
    file = OpenTrusted(user, &userWhy);
    if (!file && !userWhy.empty()) *why = why->empty() ? userWhy : *why + "; " + userWhy;
    return file;
}

bool ReadSettingLine(FILE* file, std::string* key, std::string* value) {
    char line[kMaxSettingLine + 2];
    while (fgets(line, sizeof line, file)) {
        size_t length = strlen(line);
        if (length > 0 && line[length - 1] == '\n') {
            line[--length] = '\0';
        } else if (length > kMaxSettingLine) {
            /* Too long: skip it to its end. */
            int c;
            while ((c = fgetc(file)) != EOF && c != '\n') {}
            continue;
        }
        const char* p = line;
        std::string words[2];
        int count = 0;
        bool tooLong = false;
        while (count < 2) {
            while (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\v' || *p == '\f') ++p;
            if (!*p) break;
            const char* start = p;
            while (*p && *p != ' ' && *p != '\t' && *p != '\r' && *p != '\v' && *p != '\f') ++p;
            if (static_cast<size_t>(p - start) > kMaxSettingWord) tooLong = true;
            words[count++].assign(start, p);
        }
        if (count < 2 || tooLong) continue;
        *key = words[0];
        *value = words[1];
        return true;
    }
    return false;
}

uint32_t SettingNumber(const std::string& value) {
    uint64_t number = 0;
    for (char c : value) {
        if (c < '0' || c > '9') break;
        number = number * 10 + static_cast<uint64_t>(c - '0');
        if (number > 0xFFFFFFFFu) return 0xFFFFFFFFu;
    }
    return static_cast<uint32_t>(number);
}

bool WriteAll(int fd, const void* data, size_t length) {
    const char* p = static_cast<const char*>(data);
    while (length > 0) {
        ssize_t n = write(fd, p, length);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        length -= static_cast<size_t>(n);
    }
    return true;
}

bool IsSafeDumpName(const char* name) {
    return name && *name && !strchr(name, '/') && !strstr(name, "..");
}

const DbgProfile kLldDbgProfile = {"OvrLLD", false, true, &DumpSystemEnvironmentToLog};

void InitializeDbg(const DbgProfile& profile) {
    if (blDebugInitialized) return;
    gdwDebugLevel = 0;
    dwResetUSB = 0;
    dwResetUSBTimeout = 0;
    dwBufferedLog = 1;
    StoreText(szSavePath, SystemPath(kDefaultSavePath));

    std::string why;
    if (FILE* file = OpenDebugConf(&why)) {
        std::string key, value;
        while (ReadSettingLine(file, &key, &value)) {
            if (key == "DebugLevel") {
                gdwDebugLevel = SettingNumber(value);
            } else if (key == "BufferedLog") {
                dwBufferedLog = SettingNumber(value);
            } else if (key == "SavePath") {
                /* Room left for "/" and the log file name; a relative folder
                 * lies in the working folder. */
                if (value.size() + 1 + strlen(kLogFileName) < sizeof szSavePath)
                    StoreText(szSavePath, value);
            }
        }
        fclose(file);
    }
    size_t length = strlen(szSavePath);
    if (length == 0 || szSavePath[length - 1] != '/') StoreText(szSavePath, std::string(szSavePath) + "/");
    if (!StoreText(szLogFile, std::string(szSavePath) + kLogFileName)) szLogFile[0] = '\0';

    if (profile.readDriverConf) ReadDriverConf();

    /* A log folder another user could have made or can write into is not
     * used: every open of a log or debug file refuses it. */
    imva::SetDebugFileWriter(profile.driverName);
    std::string folderFault = gdwDebugLevel > 0 ? imva::MakePrivateFolder(szSavePath) : "";
    try {
        pDbg = new CDbgPrint(szLogFile, dwBufferedLog ? 7 : 3, gdwDebugLevel,
                             profile.wallClockStamp ? CDbgPrint::Stamp::WallClock : CDbgPrint::Stamp::ProcessClock);
    } catch (const std::bad_alloc&) {
        pDbg = nullptr;
    }
    profile.header();
    if (!why.empty()) {
        fprintf(stderr, "%s: debug settings ignored: %s\n", profile.driverName, why.c_str());
        DbgPrintf(1, "Debug settings ignored: %s", why.c_str());
    }
    if (!folderFault.empty())
        fprintf(stderr, "%s: debug folder %s refused (%s): no log is written\n", profile.driverName, szSavePath,
                folderFault.c_str());
    blDebugInitialized = true;
}

void TerminateDbg() {
    delete pDbg;
    pDbg = nullptr;
    blDebugInitialized = false;
}

uint32_t DbgPrintf(uint32_t level, const char* format, ...) {
    if (level > gdwDebugLevel) return 0;
    va_list args;
    va_start(args, format);
    uint32_t written = 0;
    if (pDbg) {
        written = pDbg->ThreadvPrintf(GetCurrentOvraThreadId(), level, format, args);
    } else if (szLogFile[0]) {
        std::string text = VFormat(format, args) + "\n";
        int fd = OpenPrivateFile(szLogFile, true);
        if (fd >= 0) {
            if (WriteAll(fd, text.data(), text.size())) written = static_cast<uint32_t>(text.size());
            close(fd);
        }
    }
    va_end(args);
    return written;
}

void DbgDump(uint32_t level, const void* data, uint32_t length) {
    if (level > gdwDebugLevel || length == 0) return;
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    for (uint32_t offset = 0; offset < length; offset += 16) {
        char line[128];
        int used = snprintf(line, sizeof line, "%04x : ", offset);
        for (uint32_t i = offset; i < length && i < offset + 16; ++i)
            used += snprintf(line + used, sizeof line - static_cast<size_t>(used), "%02x ", bytes[i]);
        DbgPrintf(level, "%s", line);
    }
}

void DbgNewThread(uint64_t threadId) {
    if (pDbg) pDbg->NewThreadColumn(threadId);
}

void DbgDelThread(uint64_t threadId) {
    if (pDbg) pDbg->DeleteThreadColumn(threadId);
}

DbgThreadScope::DbgThreadScope() : threadId_(GetCurrentOvraThreadId()) { DbgNewThread(threadId_); }

DbgThreadScope::~DbgThreadScope() { DbgDelThread(threadId_); }

void DumpSystemEnvironmentToLog() {
    DbgPrintf(1, "============Debug Start==========");
    time_t now = time(nullptr);
    struct tm local;
    localtime_r(&now, &local);
    DbgPrintf(1, "Date: %d/%d/%d %02d:%02d:%02d", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
              local.tm_hour, local.tm_min, local.tm_sec);
    DbgPrintf(1, "Process ID: %x", GetCurrentOvraProcessId());
    struct utsname name;
    if (uname(&name) != 0) {
        DbgPrintf(1, "Get Linux kernel information fail");
        return;
    }
    DbgPrintf(1, "OS name: %s ", name.sysname);
    DbgPrintf(1, "communications network name: %s ", name.nodename);
    DbgPrintf(1, "implementation release level: %s ", name.release);
    DbgPrintf(1, "release version level: %s ", name.version);
    DbgPrintf(1, "hardware type: %s ", name.machine);
    /* The library file and its modification time. */
    Dl_info info;
    const char* file = "";
    char stamp[32] = "";
    if (dladdr(reinterpret_cast<void*>(&DumpSystemEnvironmentToLog), &info) && info.dli_fname) {
        file = info.dli_fname;
        struct stat st;
        if (stat(file, &st) == 0) ctime_r(&st.st_mtime, stamp);
    }
    DbgPrintf(1, "Driver dll (%s) version = %s ", file, stamp);
}

void DeleteDebugRawFile(const char* name) {
    if (!IsSafeDumpName(name)) return;
    std::string path = std::string(szSavePath) + name;
    if (path.size() > kMaxRawFileName) return;
    unlink(path.c_str());
}

void AppendDebugRawFile(const char* name, const uint8_t* data, uint32_t length) {
    if (!IsSafeDumpName(name)) return;
    std::string path = std::string(szSavePath) + name;
    if (path.size() > kMaxRawFileName) return;
    int fd = OpenPrivateFile(path.c_str(), true);
    if (fd < 0) return;
    WriteAll(fd, data, length);
    close(fd);
}

void RenameDebugRawFile(const char* from, const char* to) {
    if (!IsSafeDumpName(from) || !IsSafeDumpName(to)) return;
    const std::string source = std::string(szSavePath) + from, target = std::string(szSavePath) + to;
    if (source.size() > kMaxRawFileName || target.size() > kMaxRawFileName) return;
    rename(source.c_str(), target.c_str());
}

double MyGetTickCount() { return static_cast<double>(clock()) * 1000.0 / 1000000.0; }

}  // namespace ovrshared
