/* The social-security driver's log lines, tagged with the unit and the
 * source line as "SSSEFunction|123" (command layer) or "SSCardDriver|123"
 * (interface functions). The driver's own texts (the step lines such as
 * "----读卡----") are written in GB18030, as every text the driver hands
 * out; the values put into them are written as they are. */
#ifndef CARDEON_SSLOG_H
#define CARDEON_SSLOG_H

#include <string>

#include "WriteLog.h"

/* Text line: the UTF-8 format's own characters in GB18030, then formatted. */
void SsLogLine(const char* place, const char* format, ...) __attribute__((format(printf, 2, 3)));
/* Data line, as WriteLog's. */
inline void SsLogLine(const char* place, const char* label, const unsigned char* data, long count) {
    WriteLog(place, label, data, count);
}

#define SS_UNIT_LOG(unit, ...)                                                            \
    do {                                                                                  \
        if (IsLogEnabled()) SsLogLine((std::string(unit "|") + std::to_string(__LINE__)).c_str(), __VA_ARGS__); \
    } while (0)
#define SSSE_LOG(...) SS_UNIT_LOG("SSSEFunction", __VA_ARGS__)
#define SSCARD_LOG(...) SS_UNIT_LOG("SSCardDriver", __VA_ARGS__)

#endif
