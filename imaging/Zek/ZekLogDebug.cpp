/*
 * Times calls by processor time, writes debug images and formats text that can be passed on as a
 * format. ZekSaveScaledDebugImage recolours a copy of its source and hands it to
 * ZekSaveDebugImage, which takes its path from ZekDebugImageName. An empty path tells the saving
 * routine that there is nothing to write. The timer slots are the state that calls share.
 */
#include "Zek.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "core/ImvaDebug.h"

namespace imva {
namespace {

/* The clock stamps of the two timer slots, for the life of the library. */
std::atomic<int64_t> g_timerSlots[2] = {{0}, {0}};

}  // namespace

// Each check of a valid slot also restarts it, so the time measured runs from one check to the
// next. The exchange reads and replaces the stamp in one atomic step, so threads sharing a slot do
// not lose a stamp between them.
int ZekCheckTimeout(int slot, int64_t milliseconds) {
    if (slot != 0 && slot != 1) return 0;
    const int64_t now = int64_t(clock());
    const int64_t before = g_timerSlots[slot].exchange(now);
    // POSIX clock() counts a million ticks a second, so 5 ms are 5000 ticks: a difference of 5000
    // gives 0, 5001 gives 1.
    return milliseconds * 1000 < now - before ? 1 : 0;
}

char* ZekDebugImageName(char* buffer, uint32_t size, int nameMode, int number, const char* name) {
    if (buffer == nullptr || size == 0) return buffer;
    buffer[0] = '\0';
    if (name == nullptr) return buffer;
    char leaf[kZekPathSize];
    int len;
    switch (nameMode) {
        case 1: len = snprintf(leaf, sizeof leaf, "%s", name); break;
        case 2: len = snprintf(leaf, sizeof leaf, "_%s", name); break;
        case 4:
        case 8: len = snprintf(leaf, sizeof leaf, "%04d_%s", number, name); break;
        default: return buffer;
    }
    /* Debug images go only into a debug folder that is set, and only when
     * the whole path fits; a cut path could name another file. */
    if (len < 0 || uint32_t(len) >= sizeof leaf || !DebugFilePath(leaf, buffer, size)) {
        // Having no debug folder is an ordinary case and stays silent; the message is for a folder
        // that is set.
        if (ImvaDebugFolder()[0] != '\0')
            MDBG(1, "", "", "\n[%s:%d]\n Debug image path too long: %s\n", "ZeklogDebug.c", __LINE__, name);
        buffer[0] = '\0';
    }
    return buffer;
}

int ZekSaveDebugImage(const uint8_t* pixels, int32_t width, int32_t height, int32_t resolution, int bitsPerPixel,
                      int nameMode, int number, const char* name) {
    int32_t bytesPerLine, samples;
    switch (bitsPerPixel) {
        case 8: bytesPerLine = width, samples = 1; break;
        case 24: bytesPerLine = width * 3, samples = 3; break;
        case 1: bytesPerLine = (width + 7) / 8, samples = 1; break;
        default: return 0;
    }
    char path[kZekPathSize];
    ZekDebugImageName(path, sizeof path, nameMode, number, name);
    if (path[0] == '\0') return 0;
    SaveTiffFile(pixels, width, height, bytesPerLine, bitsPerPixel, samples, resolution, resolution, path);
    return 0;
}

int ZekSaveScaledDebugImage(int debugSwitch, int module, const uint8_t* source, uint8_t** slot, int32_t width,
                            int32_t height, int32_t resolution, uint8_t key, uint8_t replacement, uint32_t scale,
                            int copyMode, const char* name, uint64_t group) {
    if (debugSwitch != 1) return Zek_NOTFOUND;
    // ZekCopyToBlock takes a 32-bit size, so the product is formed and checked in 64 bits before
    // it is narrowed.
    if (width < 0 || height < 0 || uint64_t(width) * uint64_t(height) > UINT32_MAX) return Zek_PARAERROR;
    const uint32_t n = uint32_t(width) * uint32_t(height);
    const int status = ZekCopyToBlock(module, source, n, reinterpret_cast<void**>(slot), copyMode, group);
    if (status != Zek_SUCCESS) return status;
    uint8_t* p = *slot;
    // With scale 500 a byte of 200 becomes 100; with scale 2000 it becomes 400, stored as 144.
    for (uint32_t i = 0; i < n; ++i) p[i] = p[i] == key ? replacement : static_cast<uint8_t>(p[i] * scale / 1000u);
    ZekSaveDebugImage(p, width, height, resolution, 8, 4, 0, name);
    return Zek_SUCCESS;
}

char* ZekFormatString(char* destination, uint32_t size, const char* format, ...) {
    if (destination == nullptr || size == 0) return nullptr;
    char work[kZekPathSize] = {};
    va_list args;
    va_start(args, format);
    vsnprintf(work, sizeof work, format, args);
    va_end(args);
    uint32_t out = 0;
    // One place stays reserved for the terminating zero. With size 4 the text a%b becomes a%%;
    // with size 3 the doubled sign no longer fits and the result is a.
    for (const char* c = work; *c != '\0' && size - out > 1; ++c) {
        if (*c == '%') {
            if (size - out <= 2) break;
            destination[out++] = '%';
        }
        destination[out++] = *c;
    }
    destination[out] = '\0';
    return destination;
}

}  // namespace imva
