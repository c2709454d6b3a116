/* The social-security driver's text log lines in GB18030. */
#include "SsLog.h"

#include <cstdarg>
#include <cstdio>

#include "TextCodec.h"

void SsLogLine(const char* place, const char* format, ...) {
    /* The format's characters are converted before the values go in, so
     * values that are GB18030 already stay as they are. */
    const std::string gb = Gb18030(format);
    char text[8192];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, gb.c_str(), args);
    va_end(args);
    WriteLog(place, "%s", text);
}
