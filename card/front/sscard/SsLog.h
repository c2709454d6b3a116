/* The social-security driver's log lines, tagged with the unit and the
 * source line as "SSSEFunction|123" (command layer) or "SSCardDriver|123"
 * (interface functions). */
#ifndef CARDEON_SSLOG_H
#define CARDEON_SSLOG_H

#include <string>

#include "WriteLog.h"

#define SS_UNIT_LOG(unit, ...)                                                         \
    do {                                                                               \
        if (IsLogEnabled()) WriteLog((std::string(unit "|") + std::to_string(__LINE__)).c_str(), __VA_ARGS__); \
    } while (0)
#define SSSE_LOG(...) SS_UNIT_LOG("SSSEFunction", __VA_ARGS__)
#define SSCARD_LOG(...) SS_UNIT_LOG("SSCardDriver", __VA_ARGS__)

#endif
