/* The debug hex dump and its switch, the append-to-file writer, and the
 * exception stack with its signal-description printer. */
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Exports.h"
#include "FqxRarod.h"

extern "C" {

FQX_EXPORT int g_bPrintDebug = 0;
FQX_EXPORT struct ExceptionFrame* Exception_stack = nullptr;

FQX_EXPORT int* EnablePrintTag(int on) {
    g_bPrintDebug = on;
    return &g_bPrintDebug;
}

/* Rows of at most 16 values, each "%02X "; every row ends with " \n", so a
 * count that is a multiple of 16 ends with a row of " " alone. */
FQX_EXPORT void print_buf1(const unsigned char* bytes, int count) {
    for (int row = 0; row <= count / 16; ++row) {
        for (int i = row * 16; i < count && i < row * 16 + 16; ++i) std::printf("%02X ", bytes[i]);
        std::printf(" \n");
    }
}

FQX_EXPORT void print_buf(const unsigned char* bytes, int count) { print_buf1(bytes, count); }

FQX_EXPORT void WriteLog(const char* path, const void* bytes, int count) {
    FILE* f = std::fopen(path, "ab+");
    if (!f) return;
    if (count > 0) std::fwrite(bytes, 1, static_cast<size_t>(count), f);
    std::fclose(f);
}

FQX_EXPORT void abort_without_exception(const struct Exception* e, const char* file, int line) {
    if (e && e->reason)
        std::fprintf(stderr, " %s", e->reason);
    else
        std::fprintf(stderr, "at 0x%p", static_cast<const void*>(e));
    if (file && line > 0) std::fprintf(stderr, "raised at %s:%d\n", file, line);
    std::fprintf(stderr, "aborting...\n");
    std::fflush(stderr);
    std::abort();
}

FQX_EXPORT void exception_raise(const struct Exception* e, const char* file, int line) {
    /* Not compiled out with NDEBUG: a null exception is a caller's error. */
    if (!e) {
        std::fprintf(stderr, "Ferrant_FqxRarod:%d: exception_raise: Assertion `e' failed.\n", __LINE__);
        std::abort();
    }
    ExceptionFrame* top = Exception_stack;
    if (!top) abort_without_exception(e, file, line);
    top->exception = e;
    top->file = file;
    top->line = line;
    Exception_stack = top->prev;
    siglongjmp(top->context, 1);
}

namespace {

const char* const kSignalTexts[32] = {
    nullptr,
    " Hangup (POSIX).  \r",
    " Interrupt (ANSI).  \r",
    " Quit (POSIX).  \r",
    " Illegal instruction (ANSI).  \r",
    " Trace trap (POSIX).  \r",
    " Abort (ANSI).  \r",
    " BUS error (4.2 BSD).  \r",
    " Floating-point exception (ANSI).  \r",
    " Kill, unblockable (POSIX).  \r",
    " User-defined signal if( signo == (POSIX).  \r",
    " Segmentation violation (ANSI).  \r",
    " User-defined signal 2 (POSIX).  \r",
    " Broken pipe (POSIX).  \r",
    " Alarm clock (POSIX).  \r",
    " Termination (ANSI).  \r",
    " Stack fault.  \r",
    " Same as SIGCHLD (System V).  \r",
    " Continue (POSIX).  \r",
    " Stop, unblockable (POSIX).  \r",
    " Keyboard stop (POSIX).  \r",
    " Background read from tty (POSIX).  \r",
    " Background write to tty (POSIX).  \r",
    " Urgent condition on socket (4.2 BSD).  \r",
    " CPU limit exceeded (4.2 BSD).  \r",
    " File size limit exceeded (4.2 BSD).  \r",
    " Virtual alarm clock (4.2 BSD).  \r",
    " Profiling alarm clock (4.2 BSD).  \r",
    " Window size change (4.3 BSD, Sun).  \r",
    " Pollable event occurred (System V).  \r",
    " Power failure restart (System V).  \r",
    " Bad system call.  \r",
};

}  // namespace

/* Installed by callers as a signal handler: it writes with write(2), which
 * a handler may call, and resumes at the top frame with the signal number.
 * With no frame to resume, the signal takes its default action. */
FQX_EXPORT void handle_proc_sig(int signo) {
    if (signo > 0 && signo < 32) {
        const char* text = kSignalTexts[signo];
        (void)!write(STDOUT_FILENO, text, std::strlen(text));
        (void)!write(STDOUT_FILENO, "\n", 1);
    }
    ExceptionFrame* top = Exception_stack;
    if (!top) {
        signal(signo, SIG_DFL);
        sigset_t blocked;
        sigemptyset(&blocked);
        sigaddset(&blocked, signo);
        sigprocmask(SIG_UNBLOCK, &blocked, nullptr);
        raise(signo);
        _exit(128 + signo);
    }
    Exception_stack = top->prev;
    siglongjmp(top->context, signo);
}

}  // extern "C"
