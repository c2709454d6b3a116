/* The card libraries' text log: one time-stamped line per call, appended to
 * the file set by SetLogFile, and only when that file existed when the path
 * was set (a site switches logging on by creating the file).
 *
 * Key, PIN and card data never reach the file in the clear: callers log such
 * payloads with WriteLogMasked (label and length) or WriteLogHead (the frame
 * head in hexadecimal, the rest as a length). */
#ifndef CARD_SHARED_WRITELOG_H
#define CARD_SHARED_WRITELOG_H

#include <string>

#define CARD_LOG_API __attribute__((visibility("default")))

extern "C" {
/* Remembers the path (at most 511 bytes) and switches logging on when a file
 * exists there now; nothing is created. */
CARD_LOG_API void SetLogFile(const char* path);
CARD_LOG_API void hex_to_asc(const unsigned char* bytes, int count, char* text);
CARD_LOG_API void asc_to_hex(const char* text, int count, unsigned char* bytes);
}

/* The writers raise nothing: a line that cannot be formatted for want of
 * memory is dropped, so that logging never fails the call it logs. */
/* Text line: place, then the printf-formatted message (at most 8191 bytes). */
void WriteLog(const char* place, const char* format, ...) noexcept __attribute__((format(printf, 2, 3)));
/* Data line: place, label, the bytes as upper-case hexadecimal pairs. */
void WriteLog(const char* place, const char* label, const unsigned char* data, long count) noexcept;
/* Data line that shows only the first `shown` bytes and the count of the rest. */
void WriteLogHead(const char* place, const char* label, const unsigned char* data, long count, long shown) noexcept;
/* Data line for a secret payload: the label and the byte count only. */
void WriteLogMasked(const char* place, const char* label, long count) noexcept;

bool IsLogEnabled();
/* "File.cpp|123" for a source location (empty when memory runs out). */
std::string LogPlace(const char* file, int line) noexcept;

#define CARD_LOG(...)                                                    \
    do {                                                                 \
        if (IsLogEnabled()) WriteLog(LogPlace(__FILE__, __LINE__).c_str(), __VA_ARGS__); \
    } while (0)
#define CARD_LOG_HEAD(...)                                               \
    do {                                                                 \
        if (IsLogEnabled()) WriteLogHead(LogPlace(__FILE__, __LINE__).c_str(), __VA_ARGS__); \
    } while (0)
#define CARD_LOG_MASKED(...)                                             \
    do {                                                                 \
        if (IsLogEnabled()) WriteLogMasked(LogPlace(__FILE__, __LINE__).c_str(), __VA_ARGS__); \
    } while (0)

#endif
