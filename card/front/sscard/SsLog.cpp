/* The social-security driver's log lines. */
#include "SsLog.h"

#include <cstdarg>
#include <cstdio>
#include <exception>

#include "TextCodec.h"

namespace {

struct Place {
    char text[64];
    Place(const char* unit, int line) { std::snprintf(text, sizeof text, "%s|%d", unit, line); }
};

}  // namespace

void SsLogLine(const char* unit, int line, const char* format, ...) noexcept try {
    /* The format's characters are converted before the values go in, so
     * values that are GB18030 already stay as they are. */
    const std::string gb = Gb18030(format);
    char text[8192];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, gb.c_str(), args);
    va_end(args);
    WriteLog(Place(unit, line).text, "%s", text);
} catch (const std::exception&) {
}

void SsLogLine(const char* unit, int line, const char* label, const unsigned char* data, long count) noexcept {
    WriteLog(Place(unit, line).text, label, data, count);
}
