#include "WriteLog.h"

#include <fcntl.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <exception>
#include <vector>

namespace {

char LogFilePath[512];
bool IsWriteLog = false;

/* "[date time.ms] [place padded to 30]: " */
std::string Prefix(const char* place) {
    struct timeval tv;
    gettimeofday(&tv, nullptr);
    struct tm local;
    localtime_r(&tv.tv_sec, &local);
    char prefix[1024] = {0};
    std::snprintf(prefix, sizeof prefix, "[%04d-%02d-%02d %02d:%02d:%02d.%03ld] [%-30s]: ",
                  local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                  local.tm_sec, (long)(tv.tv_usec / 1000), place);
    return prefix;
}

/* One open, write and close per line, so the file is complete at every
 * moment. A file that has disappeared is created again, readable by its
 * owner only; a file that cannot be opened drops the line. */
void AppendLine(const std::string& line) {
    int fd = open(LogFilePath, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return;
    const char* p = line.data();
    size_t left = line.size();
    while (left > 0) {
        ssize_t n = write(fd, p, left);
        if (n <= 0) break;
        p += n;
        left -= (size_t)n;
    }
    close(fd);
}

std::string Hex(const unsigned char* data, long count) {
    if (count <= 0 || !data) return std::string();
    std::vector<char> text((size_t)count * 2 + 1);
    hex_to_asc(data, (int)count, text.data());
    return text.data();
}

}  // namespace

extern "C" void SetLogFile(const char* path) {
    std::memset(LogFilePath, 0, sizeof LogFilePath);
    if (path) std::strncpy(LogFilePath, path, sizeof LogFilePath - 1);
    IsWriteLog = LogFilePath[0] != '\0' && access(LogFilePath, F_OK) == 0;
}

extern "C" void hex_to_asc(const unsigned char* bytes, int count, char* text) {
    static const char digits[] = "0123456789ABCDEF";
    int i = 0;
    for (; i < count; ++i) {
        text[2 * i] = digits[bytes[i] >> 4];
        text[2 * i + 1] = digits[bytes[i] & 15];
    }
    text[i > 0 ? 2 * i : 0] = '\0';
}

extern "C" void asc_to_hex(const char* text, int count, unsigned char* bytes) {
    size_t have = std::strlen(text);
    for (int i = 0; i < count; ++i) {
        char pair[3] = {'F', 'F', '\0'};
        for (int j = 0; j < 2; ++j)
            if ((size_t)(2 * i + j) < have) pair[j] = text[2 * i + j];
        bytes[i] = (unsigned char)std::strtoul(pair, nullptr, 16);
    }
}

bool IsLogEnabled() { return IsWriteLog; }

std::string LogPlace(const char* file, int line) noexcept try {
    const char* slash = std::strrchr(file, '/');
    return std::string(slash ? slash + 1 : file) + "|" + std::to_string(line);
} catch (const std::exception&) {
    return std::string();
}

void WriteLog(const char* place, const char* format, ...) noexcept try {
    if (!IsWriteLog) return;
    char message[8192] = {0};
    va_list args;
    va_start(args, format);
    std::vsnprintf(message, sizeof message, format, args);
    va_end(args);
    AppendLine(Prefix(place) + message + "\n");
} catch (const std::exception&) {
}

void WriteLog(const char* place, const char* label, const unsigned char* data, long count) noexcept try {
    if (!IsWriteLog) return;
    AppendLine(Prefix(place) + label + Hex(data, count) + "\n");
} catch (const std::exception&) {
}

void WriteLogHead(const char* place, const char* label, const unsigned char* data, long count,
                  long shown) noexcept try {
    if (!IsWriteLog) return;
    if (count < 0) count = 0;
    long head = shown < count ? shown : count;
    std::string line = Prefix(place) + label + Hex(data, head);
    if (count > head) line += " [" + std::to_string(count - head) + " bytes not logged]";
    AppendLine(line + "\n");
} catch (const std::exception&) {
}

void WriteLogMasked(const char* place, const char* label, long count) noexcept try {
    if (!IsWriteLog) return;
    AppendLine(Prefix(place) + label + "[" + std::to_string(count < 0 ? 0 : count) + " bytes not logged]\n");
} catch (const std::exception&) {
}
