/*
 * Writes log messages, page images and raw buffers into one debug folder, with a process-wide
 * debug word deciding what gets through. Each writer tests the word first, so disabled output
 * costs little, then builds a path from the folder and the file name. Log messages also share a
 * table of names, guarded by a mutex, that tells the first message of a session from later ones.
 * The word has to be set before the folder, because the folder is made on disk only while the word
 * is nonzero.
 */
#include "ImvaDebug.h"

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <mutex>

#include "ImvaLifecycle.h"
#include "ImvaMemory.h"

namespace imva {
namespace {

std::atomic<uint32_t> g_debugWord{0};
char g_debugFolder[kDebugFolderSize];

/* Log files written by this process: the first message to a name starts the
 * file's session header (and trims an oversized file). */
constexpr int kLogNameSize = 50;
constexpr int kLogNameSlots = 51;
constexpr const char* kDefaultLogName = "DebugLog.Log";
constexpr long kLogSizeLimit = 0x2000000;

// Guarded by g_logMutex. `current` is the slot used last, so a run of messages to one log needs a
// single comparison.
struct LogNames {
    char names[kLogNameSlots][kLogNameSize + 1];
    int count = 0;
    int current = 0;
};
LogNames g_logNames;
std::mutex g_logMutex;

uint64_t MonotonicMs() {
    struct timespec ts;
    if (clock_gettime(CLOCK_MONOTONIC, &ts) != 0) return 0;
    return static_cast<uint64_t>(ts.tv_sec) * 1000 + static_cast<uint64_t>(ts.tv_nsec) / 1000000;
}

/* A debug file as a stream, opened by OpenPrivateFile. */
FILE* OpenDebugFile(const char* path, bool append) {
    const int fd = OpenPrivateFile(path, append);
    if (fd < 0) return nullptr;
    FILE* f = fdopen(fd, append ? "a" : "w");
    // fdopen takes over the descriptor only on success; after a failure it would leak unless
    // closed here.
    if (!f) close(fd);
    return f;
}

/* Returns true when the name was written before in this process. */
bool RememberLogName(const char* name) {
    // The caller must hold g_logMutex and have made sure that a slot is free, since the append
    // below has no bounds check.
    LogNames& t = g_logNames;
    if (t.count == 0) {
        snprintf(t.names[0], sizeof t.names[0], "%s", name);
        t.count = 1;
        t.current = 0;
        return false;
    }
    if (strcmp(t.names[t.current], name) == 0) return true;
    for (int i = 0; i < t.count; ++i) {
        if (strcmp(t.names[i], name) == 0) {
            t.current = i;
            return true;
        }
    }
    snprintf(t.names[t.count], sizeof t.names[t.count], "%s", name);
    t.current = t.count++;
    return false;
}

}  // namespace

uint32_t ImvaDebugWord() { return g_debugWord.load(std::memory_order_relaxed); }
const char* ImvaDebugFolder() { return g_debugFolder; }
char* ImvaDebugFolderStorage() { return g_debugFolder; }

bool DebugFilePath(const char* name, char* path, unsigned size) {
    const size_t n = strlen(g_debugFolder);
    if (n == 0 || !name || !*name) return false;
    // "/tmp/d" and "/tmp/d/" both lead to "/tmp/d/a.tif" for the name "a.tif".
    const char* slash = g_debugFolder[n - 1] == '/' ? "" : "/";
    const int len = snprintf(path, size, "%s%s%s", g_debugFolder, slash, name);
    // snprintf returns the length the full text needs, so a result equal to size already means a
    // truncated path.
    return len > 0 && static_cast<unsigned>(len) < size;
}

void SetDebugWord(uint32_t word) { g_debugWord.store(word, std::memory_order_relaxed); }

void CreateDebugFolder(const char* folder) {
    if (!folder || !*folder) return;
    const std::string fault = MakePrivateFolder(folder);
    if (!fault.empty())
        fprintf(stderr, "Imvara: debug folder %s refused (%s): no debug file is written\n", folder, fault.c_str());
}

void SetFixedFolder(const char* folder) {
    // The pointer test covers a caller that filled ImvaDebugFolderStorage() and passes it back:
    // snprintf must not read and write the same array. A null folder keeps the present one.
    if (folder && folder != g_debugFolder) snprintf(g_debugFolder, sizeof g_debugFolder, "%s", folder);
    if (g_debugFolder[0] && ImvaDebugWord() != 0) CreateDebugFolder(g_debugFolder);
}

void DebugVarInitilize(uint32_t word, const char* folder) {
    SetDebugWord(word);
    SetFixedFolder(folder);
}

void MDBG(uint32_t level, const char* logName, const char* prefix, const char* format, ...) {
    const uint32_t word = ImvaDebugWord();
    if (word == 0) return;
    if (!logName) logName = "";
    // A longer name would be cut in its slot and never match again in RememberLogName.
    if (strlen(logName) > static_cast<size_t>(kLogNameSize)) return;
    // With a word level of 3, messages of level 0 to 3 pass. A word of 0x80000002 also lets level
    // 0x80000005 through: 2 is below 5, but both have bit 31.
    const bool byLevel = (word & kDebugLevelMask) >= (level & kDebugLevelMask);
    const bool byFlag = (level & kDebugAlways) && (word & kDebugAlways);
    if (!byLevel && !byFlag) return;

    // Held until the file is closed, so threads neither mix their text nor write while another one
    // trims the file.
    std::lock_guard<std::mutex> lock(g_logMutex);
    // Once all 51 slots are taken, the message is dropped, whatever its name.
    if (g_logNames.count >= kLogNameSlots) return;
    const char* name = *logName ? logName : kDefaultLogName;
    const bool seen = RememberLogName(name);

    char path[kDebugFolderSize + kLogNameSize + 2];
    if (!DebugFilePath(name, path, sizeof path)) return;
    FILE* f = OpenDebugFile(path, true);
    if (!f) return;
    if (!seen) {
        struct stat st;
        // The size is tested only at the first message to a name, so a log may outgrow 32 MiB
        // during a run. Reopening without append empties it.
        if (fstat(fileno(f), &st) == 0 && st.st_size > kLogSizeLimit) {
            fclose(f);
            f = OpenDebugFile(path, false);
            if (!f) return;
            fputs("Delete the previous log data.\n", f);
        }
        time_t now = time(nullptr);
        struct tm tmNow;
        char when[64];
        localtime_r(&now, &tmNow);
        asctime_r(&tmNow, when);
        fprintf(f, "\nStart time:\t%s\n", when);
    }
    // Milliseconds of the monotonic clock: good for differences between messages, not as a time of
    // day.
    if (format && (level & kDebugAlways)) fprintf(f, "%11lu => ", static_cast<unsigned long>(MonotonicMs()));
    if (prefix) fputs(prefix, f);
    if (format) {
        va_list ap;
        va_start(ap, format);
        vfprintf(f, format, ap);
        va_end(ap);
    }
    // Closing after each message hands the text to the system, so it outlives a crash of the
    // process.
    fclose(f);
}

void MDBG_IMG(uint16_t level, const uint8_t* image, int32_t width, int32_t height, int32_t bytesPerLine,
              int32_t kind, int32_t xRes, int32_t yRes, const char* fileName) {
    if (!image || width <= 0 || height < 1 || bytesPerLine <= 0) return;
    const uint32_t word = ImvaDebugWord();
    if (!(word & kDebugImages) || level > (word & 0xFFFFu)) return;
    /* Lines shorter than the width would be read past the image. */
    const int64_t bits = kind == kImgBW ? 1 : kind == kImgGray ? 8 : 24;
    // A width of 200 needs 25 bytes at 1 bit and 600 in colour. The 64-bit product keeps a huge
    // width from overflowing.
    if (bytesPerLine < (int64_t(width) * bits + 7) / 8) return;
    char path[kDebugFolderSize + 512];
    if (!DebugFilePath(fileName, path, sizeof path)) return;
    switch (kind) {
        case kImgGray: SaveTiffFile(image, width, height, bytesPerLine, 8, 1, xRes, yRes, path); break;
        case kImgColor: SaveTiffFile(image, width, height, bytesPerLine, 24, 3, xRes, yRes, path); break;
        case kImgBW: SaveTiffFile(image, width, height, bytesPerLine, 1, 1, xRes, yRes, path); break;
        default: break;
    }
}

void MDBG_IMG_2D(uint16_t level, uint8_t* const* lines, int32_t width, int32_t height, int32_t bytesPerLine,
                 int32_t kind, int32_t xRes, int32_t yRes, const char* fileName) {
    // The gate of MDBG_IMG is repeated here so that no block is allocated and filled for a dump
    // that would be dropped.
    const uint32_t word = ImvaDebugWord();
    if (!(word & kDebugImages) || level > (word & 0xFFFFu)) return;
    if (!lines || height < 1 || bytesPerLine <= 0) return;
    void* block = nullptr;
    const uint64_t total = static_cast<uint64_t>(height) * static_cast<uint64_t>(bytesPerLine);
    if (!ImvaAllocBlock(total, &block)) return;
    uint8_t* buffer = static_cast<uint8_t*>(block);
    // The lines may lie anywhere in memory, while MDBG_IMG expects them bytesPerLine apart in one
    // block.
    for (int32_t y = 0; y < height; ++y)
        memcpy(buffer + static_cast<size_t>(y) * bytesPerLine, lines[y], static_cast<size_t>(bytesPerLine));
    MDBG_IMG(level, buffer, width, height, bytesPerLine, kind, xRes, yRes, fileName);
    ImvaFreeBlock(&block);
}

// Tests the level against all 28 level bits, where the image dumps use 16. A later dump of the
// same name replaces the earlier one.
void MDBG_RAWLv(uint32_t level, const void* buffer, uint32_t count, const char* fileName) {
    const uint32_t word = ImvaDebugWord();
    if (word == 0 || !fileName || !*fileName || !buffer || count == 0) return;
    if (!(word & kDebugImages) || (word & kDebugLevelMask) < level) return;
    if (!g_debugFolder[0]) return;
    char folder[257];
    snprintf(folder, sizeof folder, "%.256s", g_debugFolder);
    char path[sizeof folder + 512];
    snprintf(path, sizeof path, "%s/%s", folder, fileName);
    FILE* f = OpenDebugFile(path, false);
    if (!f) return;
    fwrite(buffer, 1, count, f);
    fclose(f);
}

void MGetTickCount(uint64_t* count) {
    // While the word is 0 the caller's value stays as it was.
    if (!count || ImvaDebugWord() == 0) return;
    struct timespec ts;
    if (clock_gettime(CLOCK_MONOTONIC, &ts) != 0)
        *count = 0;
    else
        *count = static_cast<uint64_t>(ts.tv_sec) * 1000 + static_cast<uint64_t>(ts.tv_nsec) / 1000000;
}

// Returns 1 when the library's version is a.b.c.d or later, 0 when it is earlier and -1 when its
// text holds no number.
int32_t ImvaVersionAtLeast(int32_t a, int32_t b, int32_t c, int32_t d) {
    char text[32];
    ImvaVersionText(sizeof text - 1, text);
    text[sizeof text - 1] = '\0';
    int32_t numbers[4];
    int found = 0;
    // Each run of digits becomes one number and other characters only separate them, so "2.10.3"
    // gives 2, 10, 3.
    for (const char* p = text; *p && found < 4;) {
        if (!isdigit(static_cast<unsigned char>(*p))) {
            ++p;
            continue;
        }
        int32_t v = 0;
        while (isdigit(static_cast<unsigned char>(*p))) v = v * 10 + (*p++ - '0');
        numbers[found++] = v;
    }
    if (found == 0) return -1;
    const int32_t wanted[4] = {a, b, c, d};
    for (int i = 0; i < found; ++i) {
        if (wanted[i] < numbers[i]) return 1;
        if (wanted[i] > numbers[i]) return 0;
    }
    return 1;
}

}  // namespace imva
