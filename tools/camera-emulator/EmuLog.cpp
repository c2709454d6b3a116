/*
 * Appends formatted lines to a log file and turns ioctl request numbers into readable names.
 * SetLogFile and Log share the path under one mutex, and while the path is empty Log returns
 * without formatting anything. The file is opened and closed again for each line, so no descriptor
 * stays open between calls.
 */
#include "EmuLog.h"

#include <cstdarg>
#include <cstdio>
#include <fcntl.h>
#include <linux/videodev2.h>
#include <mutex>
#include <sys/syscall.h>
#include <unistd.h>

namespace vexo_camera_emu {

namespace {
std::mutex logMutex;
std::string logPath;
}  // namespace

void SetLogFile(const std::string& path) {
    std::lock_guard<std::mutex> lock(logMutex);
    logPath = path;
}

void Log(const char* format, ...) {
    std::lock_guard<std::mutex> lock(logMutex);
    if (logPath.empty()) return;
    char line[512];
    va_list args;
    va_start(args, format);
    int n = std::vsnprintf(line, sizeof line - 1, format, args);
    va_end(args);
    if (n < 0) return;
    // vsnprintf returns the length the whole text would have had. A 600 character message is
    // brought back to the 510 that fit, the newline replaces the terminating NUL, and 511 bytes
    // are written.
    if (n > static_cast<int>(sizeof line) - 2) n = sizeof line - 2;
    line[n++] = '\n';
    /* Straight to the kernel: the interposed entry points would come back
     * into the emulator, which may hold its lock while it logs. */
    const long fd = syscall(SYS_openat, AT_FDCWD, logPath.c_str(),
                            O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return;
    syscall(SYS_write, fd, line, static_cast<size_t>(n));
    syscall(SYS_close, fd);
}

std::string IoctlName(unsigned long request) {
    switch (request) {
// #r takes the argument as it is spelled, before the macro expands, so the returned text is the
// name while the case label gets the number.
#define NAME(r) \
    case r: return #r;
        NAME(VIDIOC_QUERYCAP) NAME(VIDIOC_ENUM_FMT) NAME(VIDIOC_G_FMT) NAME(VIDIOC_S_FMT) NAME(VIDIOC_TRY_FMT)
        NAME(VIDIOC_ENUM_FRAMESIZES) NAME(VIDIOC_ENUM_FRAMEINTERVALS) NAME(VIDIOC_G_PARM) NAME(VIDIOC_S_PARM)
        NAME(VIDIOC_REQBUFS) NAME(VIDIOC_QUERYBUF) NAME(VIDIOC_QBUF) NAME(VIDIOC_DQBUF) NAME(VIDIOC_STREAMON)
        NAME(VIDIOC_STREAMOFF) NAME(VIDIOC_QUERYCTRL) NAME(VIDIOC_QUERY_EXT_CTRL) NAME(VIDIOC_G_CTRL)
        NAME(VIDIOC_S_CTRL) NAME(VIDIOC_G_EXT_CTRLS) NAME(VIDIOC_S_EXT_CTRLS) NAME(VIDIOC_TRY_EXT_CTRLS)
        NAME(VIDIOC_QUERYMENU) NAME(VIDIOC_CROPCAP) NAME(VIDIOC_ENUMINPUT) NAME(VIDIOC_G_INPUT)
        NAME(VIDIOC_S_INPUT)
#undef NAME
    default: {
        char text[32];
        std::snprintf(text, sizeof text, "0x%08lx", request);
        return text;
    }
    }
}

}  // namespace vexo_camera_emu
