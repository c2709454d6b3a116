/* The social-security driver's log lines, tagged with the unit and the
 * source line as "SSSEFunction|123" (command layer) or "SSCardDriver|123"
 * (interface functions). The driver's own texts (the step lines such as
 * "----读卡----") are written in GB18030, as every text the driver hands
 * out; the values put into them are written as they are. */
#ifndef CARDEON_SSLOG_H
#define CARDEON_SSLOG_H

#include "WriteLog.h"

/* Text line: the UTF-8 format's own characters in GB18030, then formatted;
 * the place is the unit and the line, "unit|line". Like WriteLog it raises
 * nothing. */
void SsLogLine(const char* unit, int line, const char* format, ...) noexcept __attribute__((format(printf, 3, 4)));
/* Data line, as WriteLog's. */
void SsLogLine(const char* unit, int line, const char* label, const unsigned char* data, long count) noexcept;

#define SS_UNIT_LOG(unit, ...)                                    \
    do {                                                          \
        if (IsLogEnabled()) SsLogLine(unit, __LINE__, __VA_ARGS__); \
    } while (0)
#define SSSE_LOG(...) SS_UNIT_LOG("SSSEFunction", __VA_ARGS__)
#define SSCARD_LOG(...) SS_UNIT_LOG("SSCardDriver", __VA_ARGS__)

#endif
