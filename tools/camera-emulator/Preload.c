/* The interposed C library entry points of the camera emulator. Loaded ahead
 * of the C library (LD_PRELOAD), it serves /dev/videoN from emulated cameras:
 * open gives an eventfd that is readable while a filled buffer waits, so
 * select and poll work unchanged; ioctl, mmap and close go to the emulated
 * device; stat and the listing of /dev show the nodes. Every other call passes
 * through. */
#define _GNU_SOURCE
#include "EmuApi.h"

#include <dirent.h>
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stddef.h>
#include <stdio.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#define REAL(name, result, parameters)             \
    typedef result(*name##_function) parameters;   \
    static name##_function real_##name;  \
    if (!real_##name) real_##name = (name##_function)dlsym(RTLD_NEXT, #name)

/* "/sys/dev/char/81:N/uevent" of an emulated node: its content, else NULL.
 * Tools learn the kind of a device node from it. */
static const char* EmulatedUevent(const char* path, char* text, size_t size) {
    int node = -1;
    char tail[16] = "";
    if (!path || sscanf(path, "/sys/dev/char/81:%d/%15s", &node, tail) != 2 || strcmp(tail, "uevent") != 0)
        return NULL;
    char device[32];
    snprintf(device, sizeof device, "/dev/video%d", node);
    if (vexo_emu_node_of_path(device) < 0) return NULL;
    snprintf(text, size, "MAJOR=81\nMINOR=%d\nDEVNAME=video%d\n", node, node);
    return text;
}

static int OpenText(const char* text) {
    int fd = memfd_create("vexo-camera-emu-sysfs", MFD_CLOEXEC);
    if (fd < 0) return -1;
    size_t n = strlen(text);
    if (write(fd, text, n) != (ssize_t)n || lseek(fd, 0, SEEK_SET) != 0) {
        close(fd);
        errno = EIO;
        return -1;
    }
    return fd;
}

static int OpenEmulated(int node, int flags) {
    int fd = vexo_emu_open(node, flags);
    if (fd < 0) {
        errno = -fd;
        return -1;
    }
    return fd;
}

/* Serves an open of an emulated node or of its device-kind file: 1 with *fd
 * set (-1 and errno on failure), 0 when the path is not emulated. */
static int ServeOpen(const char* path, int flags, int* fd) {
    int node = vexo_emu_node_of_path(path);
    char text[96];
    if (node >= 0) *fd = OpenEmulated(node, flags);
    else if (EmulatedUevent(path, text, sizeof text)) *fd = OpenText(text);
    else return 0;
    return 1;
}

static int ModeArgument(int flags, va_list args) {
    return (flags & (O_CREAT | O_TMPFILE)) ? va_arg(args, int) : 0;
}

#define OPEN_FUNCTION(name)                                        \
    int name(const char* path, int flags, ...) {                   \
        REAL(name, int, (const char*, int, ...));                  \
        int fd;                                                    \
        if (ServeOpen(path, flags, &fd)) return fd;                \
        va_list args;                                              \
        va_start(args, flags);                                     \
        int mode = ModeArgument(flags, args);                      \
        va_end(args);                                              \
        return real_##name(path, flags, mode);                     \
    }
OPEN_FUNCTION(open)
OPEN_FUNCTION(open64)

#define OPENAT_FUNCTION(name)                                        \
    int name(int dirfd, const char* path, int flags, ...) {          \
        REAL(name, int, (int, const char*, int, ...));               \
        int fd;                                                      \
        if (ServeOpen(path, flags, &fd)) return fd;                  \
        va_list args;                                                \
        va_start(args, flags);                                       \
        int mode = ModeArgument(flags, args);                        \
        va_end(args);                                                \
        return real_##name(dirfd, path, flags, mode);                \
    }
OPENAT_FUNCTION(openat)
OPENAT_FUNCTION(openat64)

#define OPEN2_FUNCTION(name)                                  \
    int name(const char* path, int flags) {                   \
        REAL(name, int, (const char*, int));                  \
        int fd;                                               \
        if (ServeOpen(path, flags, &fd)) return fd;           \
        return real_##name(path, flags);                      \
    }
OPEN2_FUNCTION(__open_2)
OPEN2_FUNCTION(__open64_2)

#define FOPEN_FUNCTION(name)                                          \
    FILE* name(const char* path, const char* mode) {                  \
        REAL(name, FILE*, (const char*, const char*));                \
        char text[96];                                                \
        if (!EmulatedUevent(path, text, sizeof text)) return real_##name(path, mode); \
        int fd = OpenText(text);                                      \
        return fd < 0 ? NULL : fdopen(fd, "r");                       \
    }
FOPEN_FUNCTION(fopen)
FOPEN_FUNCTION(fopen64)

int close(int fd) {
    REAL(close, int, (int));
    if (vexo_emu_is_device(fd)) vexo_emu_close(fd);
    return real_close(fd);
}

int ioctl(int fd, unsigned long request, ...) {
    REAL(ioctl, int, (int, unsigned long, ...));
    va_list args;
    va_start(args, request);
    void* arg = va_arg(args, void*);
    va_end(args);
    if (!vexo_emu_is_device(fd)) return real_ioctl(fd, request, arg);
    int r = vexo_emu_ioctl(fd, request, arg);
    if (r < 0) {
        errno = -r;
        return -1;
    }
    return r;
}

#define MMAP_FUNCTION(name, offset_type)                                                          \
    void* name(void* address, size_t length, int prot, int flags, int fd, offset_type offset) {   \
        REAL(name, void*, (void*, size_t, int, int, int, offset_type));                         \
        if (fd < 0 || !vexo_emu_is_device(fd)) return real_##name(address, length, prot, flags, fd, offset); \
        int memory = vexo_emu_buffer_fd(fd, length, offset);                                      \
        if (memory < 0) {                                                                         \
            errno = EINVAL;                                                                       \
            return MAP_FAILED;                                                                    \
        }                                                                                         \
        void* at = real_##name(address, length, prot, flags, memory, offset);                     \
        if (at != MAP_FAILED) vexo_emu_note_map(at, length);                                      \
        return at;                                                                                \
    }
MMAP_FUNCTION(mmap, off_t)
MMAP_FUNCTION(mmap64, off64_t)

int munmap(void* address, size_t length) {
    REAL(munmap, int, (void*, size_t));
    vexo_emu_note_unmap(address, length);
    return real_munmap(address, length);
}

/* The device offers no read() I/O; the descriptor underneath must not be read. */
ssize_t read(int fd, void* data, size_t size) {
    REAL(read, ssize_t, (int, void*, size_t));
    if (vexo_emu_is_device(fd)) {
        errno = EINVAL;
        return -1;
    }
    return real_read(fd, data, size);
}

static void FillCharDevice(int node, struct stat* st) {
    memset(st, 0, sizeof *st);
    st->st_mode = S_IFCHR | 0660;
    st->st_rdev = makedev(81, node);
    st->st_nlink = 1;
    st->st_blksize = 4096;
}

#define STAT_FUNCTION(name, stat_type)                             \
    int name(const char* path, struct stat_type* st) {             \
        REAL(name, int, (const char*, struct stat_type*));       \
        int node = vexo_emu_node_of_path(path);                    \
        if (node < 0) return real_##name(path, st);                \
        FillCharDevice(node, (struct stat*)st);                    \
        return 0;                                                  \
    }
STAT_FUNCTION(stat, stat)
STAT_FUNCTION(stat64, stat64)
STAT_FUNCTION(lstat, stat)
STAT_FUNCTION(lstat64, stat64)

#define FSTATAT_FUNCTION(name, stat_type)                                           \
    int name(int dirfd, const char* path, struct stat_type* st, int flags) {        \
        REAL(name, int, (int, const char*, struct stat_type*, int));              \
        int node = vexo_emu_node_of_path(path);                                     \
        if (node < 0) return real_##name(dirfd, path, st, flags);                   \
        FillCharDevice(node, (struct stat*)st);                                     \
        return 0;                                                                   \
    }
FSTATAT_FUNCTION(fstatat, stat)
FSTATAT_FUNCTION(fstatat64, stat64)

/* The listing of /dev shows the emulated nodes after the real entries. */
#define MAX_LISTINGS 8
static struct {
    DIR* dir;
    int next;
    struct dirent64 entry;
} listings[MAX_LISTINGS];

DIR* opendir(const char* name) {
    REAL(opendir, DIR*, (const char*));
    DIR* dir = real_opendir(name);
    if (dir && (strcmp(name, "/dev") == 0 || strcmp(name, "/dev/") == 0)) {
        for (int i = 0; i < MAX_LISTINGS; ++i) {
            if (!listings[i].dir) {
                listings[i].dir = dir;
                listings[i].next = 0;
                break;
            }
        }
    }
    return dir;
}

static struct dirent64* NextListed(DIR* dir) {
    for (int i = 0; i < MAX_LISTINGS; ++i) {
        if (listings[i].dir != dir) continue;
        int node = vexo_emu_listed_node(listings[i].next);
        if (node < 0) return NULL;
        listings[i].next++;
        memset(&listings[i].entry, 0, sizeof listings[i].entry);
        listings[i].entry.d_type = DT_CHR;
        listings[i].entry.d_ino = 1000000 + node;
        snprintf(listings[i].entry.d_name, sizeof listings[i].entry.d_name, "video%d", node);
        listings[i].entry.d_reclen = sizeof listings[i].entry;
        return &listings[i].entry;
    }
    return NULL;
}

struct dirent64* readdir64(DIR* dir) {
    REAL(readdir64, struct dirent64*, (DIR*));
    struct dirent64* entry = real_readdir64(dir);
    return entry ? entry : NextListed(dir);
}

struct dirent* readdir(DIR* dir) {
    REAL(readdir, struct dirent*, (DIR*));
    struct dirent* entry = real_readdir(dir);
    return entry ? entry : (struct dirent*)NextListed(dir);
}

int closedir(DIR* dir) {
    REAL(closedir, int, (DIR*));
    for (int i = 0; i < MAX_LISTINGS; ++i)
        if (listings[i].dir == dir) listings[i].dir = NULL;
    return real_closedir(dir);
}
