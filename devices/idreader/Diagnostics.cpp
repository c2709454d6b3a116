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

/* The texts by signal, in the order of the signals' numbers on most Linux
 * targets (x86, ARM); MIPS numbers several signals otherwise, so each text
 * is tied to its signal's name, not to a number. */
struct SignalText {
    int signo;
    const char* text;
};

const SignalText kSignalTexts[] = {
    {SIGHUP, " Hangup (POSIX).  \r"},
    {SIGINT, " Interrupt (ANSI).  \r"},
    {SIGQUIT, " Quit (POSIX).  \r"},
    {SIGILL, " Illegal instruction (ANSI).  \r"},
    {SIGTRAP, " Trace trap (POSIX).  \r"},
    {SIGABRT, " Abort (ANSI).  \r"},
    {SIGBUS, " BUS error (4.2 BSD).  \r"},
    {SIGFPE, " Floating-point exception (ANSI).  \r"},
    {SIGKILL, " Kill, unblockable (POSIX).  \r"},
    {SIGUSR1, " User-defined signal if( signo == (POSIX).  \r"},
    {SIGSEGV, " Segmentation violation (ANSI).  \r"},
    {SIGUSR2, " User-defined signal 2 (POSIX).  \r"},
    {SIGPIPE, " Broken pipe (POSIX).  \r"},
    {SIGALRM, " Alarm clock (POSIX).  \r"},
    {SIGTERM, " Termination (ANSI).  \r"},
#ifdef SIGSTKFLT
    {SIGSTKFLT, " Stack fault.  \r"},
#endif
    {SIGCHLD, " Same as SIGCHLD (System V).  \r"},
    {SIGCONT, " Continue (POSIX).  \r"},
    {SIGSTOP, " Stop, unblockable (POSIX).  \r"},
    {SIGTSTP, " Keyboard stop (POSIX).  \r"},
    {SIGTTIN, " Background read from tty (POSIX).  \r"},
    {SIGTTOU, " Background write to tty (POSIX).  \r"},
    {SIGURG, " Urgent condition on socket (4.2 BSD).  \r"},
    {SIGXCPU, " CPU limit exceeded (4.2 BSD).  \r"},
    {SIGXFSZ, " File size limit exceeded (4.2 BSD).  \r"},
    {SIGVTALRM, " Virtual alarm clock (4.2 BSD).  \r"},
    {SIGPROF, " Profiling alarm clock (4.2 BSD).  \r"},
    {SIGWINCH, " Window size change (4.3 BSD, Sun).  \r"},
    {SIGPOLL, " Pollable event occurred (System V).  \r"},
    {SIGPWR, " Power failure restart (System V).  \r"},
    {SIGSYS, " Bad system call.  \r"},
};

const char* SignalTextOf(int signo) {
    for (const SignalText& entry : kSignalTexts)
        if (entry.signo == signo) return entry.text;
    return nullptr;
}

}  // namespace

/* Installed by callers as a signal handler: it writes with write(2), which
 * a handler may call, and resumes at the top frame with the signal number.
 * With no frame to resume, the signal takes its default action. */
FQX_EXPORT void handle_proc_sig(int signo) {
    if (const char* text = SignalTextOf(signo)) {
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
