#include "ImvaDebug.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <set>

namespace imva {
namespace {

std::atomic<const char*> g_writer{"Imvara"};

/* A file refused in a private folder is named on the standard error, once
 * a path: its writer opens it again for every message. */
void SayRefused(const char* path, const std::string& why) {
    static std::mutex lock;
    static std::set<std::string> named;
    std::string shown; /* a folder and name joined with a slash too many read as one path */
    for (const char* c = path; *c; ++c)
        if (*c != '/' || shown.empty() || shown.back() != '/') shown += *c;
    {
        std::lock_guard<std::mutex> hold(lock);
        if (!named.insert(shown).second) return;
    }
    fprintf(stderr, "%s: debug file %s refused (%s): it is not written\n", g_writer.load(), shown.c_str(),
            why.c_str());
}

/* The folder without trailing slashes, which would make the open follow a
 * symbolic link in the folder's place. */
std::string Trimmed(std::string folder) {
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    return folder;
}

/* Why the folder's status is not that of a private folder; "" when it is. */
std::string FolderFault(const struct stat& st) {
    if (S_ISLNK(st.st_mode)) return "it is a symbolic link";
    if (!S_ISDIR(st.st_mode)) return "it is not a folder";
    if (st.st_uid != geteuid()) return "it is owned by user " + std::to_string(st.st_uid);
    if ((st.st_mode & 07777) != 0700) {
        char text[64];
        snprintf(text, sizeof text, "its mode is %04o, not 0700", unsigned(st.st_mode & 07777));
        return text;
    }
    return "";
}

}  // namespace

std::string MakePrivateFolder(const char* path) {
    if (!path || !*path) return "no folder is named";
    const std::string folder = Trimmed(path);
    for (size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
        const std::string part = folder.substr(0, slash);
        if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
            return part + " cannot be made: " + std::strerror(errno);
        if (slash == std::string::npos) break;
    }
    struct stat st;
    if (lstat(folder.c_str(), &st) != 0) return std::string("it cannot be examined: ") + std::strerror(errno);
    return FolderFault(st);
}

int OpenPrivateFile(const char* path, bool append) {
    const char* slash = path ? strrchr(path, '/') : nullptr;
    if (!slash || !slash[1]) return -1;
    const std::string folder = Trimmed(std::string(path, size_t(slash - path) + 1));
    const int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dir < 0) return -1;
    struct stat st;
    /* A folder that is not private was named when it was set. */
    if (fstat(dir, &st) != 0 || !FolderFault(st).empty()) {
        close(dir);
        return -1;
    }
    /* O_NONBLOCK: a FIFO in the file's place must not block the open. */
    const int fd = openat(dir, slash + 1,
                          O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | (append ? O_APPEND : 0), 0600);
    const int openError = errno;
    close(dir);
    if (fd < 0) {
        SayRefused(path, openError == ELOOP   ? "it is a symbolic link"
                         : openError == ENXIO ? "it is not a regular file"
                                              : std::strerror(openError));
        return -1;
    }
    std::string why;
    if (fstat(fd, &st) != 0)
        why = std::strerror(errno);
    else if (!S_ISREG(st.st_mode))
        why = "it is not a regular file";
    else if (st.st_uid != geteuid())
        why = "it is owned by user " + std::to_string(st.st_uid);
    else if (st.st_nlink != 1)
        why = "it has " + std::to_string(st.st_nlink) + " names";
    else if (!append && ftruncate(fd, 0) != 0)
        why = std::strerror(errno);
    if (!why.empty()) {
        close(fd);
        SayRefused(path, why);
        return -1;
    }
    return fd;
}

void SetDebugFileWriter(const char* name) {
    if (name && *name) g_writer.store(name);
}

}  // namespace imva
