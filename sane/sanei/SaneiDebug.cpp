/*
 * Filters debug messages by a level taken from the environment and prints them to standard error;
 * until DebugInit runs, the level is 0.
 */
#include "SaneiDebug.h"

#include <atomic>
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace ovrsane {

namespace {
std::atomic<int> g_level{0};
char g_name[32] = "vexo_adv";
}

void DebugInit(const char* backend) {
    std::string var = "SANE_DEBUG_";
    for (const char* p = backend; *p; ++p) var += static_cast<char>(std::toupper(static_cast<unsigned char>(*p)));
    snprintf(g_name, sizeof(g_name), "%s", backend);
    const char* value = getenv(var.c_str());
    g_level = value ? atoi(value) : 0;
}

int DebugLevel() { return g_level; }

void DebugMsg(int level, const char* format, ...) {
    // Level 0 messages pass even at the default level.
    if (level > g_level) return;
    char line[2048];
    va_list args;
    va_start(args, format);
    vsnprintf(line, sizeof(line), format, args);
    va_end(args);
    fprintf(stderr, "[%s] %s", g_name, line);
    size_t n = 0;
    while (line[n]) ++n;
    // A message cut to fit the buffer has lost its own newline, so the line is ended here.
    if (n == 0 || line[n - 1] != '\n') fputc('\n', stderr);
}

}  // namespace ovrsane
