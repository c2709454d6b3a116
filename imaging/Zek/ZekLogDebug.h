/* The toolkit's small services around a form-line removal call: a
 * processor-time timer, debug images in the library's debug folder with
 * their names, the scaled copy of an 8-bit result image, and a bounded
 * formatter whose output can serve as a format string itself. */
#ifndef ZEK_LOG_DEBUG_H
#define ZEK_LOG_DEBUG_H

#include <cstdint>

namespace imva {

/* Size of a debug path and of the formatter's work buffer. */
constexpr uint32_t kZekPathSize = 256;

/* Reads the process's processor time into the slot (0 or 1) and gives 1
 * when more than `milliseconds` of it passed since the slot's previous
 * check (the first check compares with 0), else 0. Another slot gives 0. */
int ZekCheckTimeout(int slot, int64_t milliseconds);

/* The path of a debug image in the debug folder: mode 1 the name, mode 2
 * "_" and the name, modes 4 and 8 the number in four digits, "_" and the
 * name. Writes at most `size` bytes; the buffer is left empty for another
 * mode, when no debug folder is set or when the path does not fit. Gives
 * the buffer. */
char* ZekDebugImageName(char* buffer, uint32_t size, int nameMode, int number, const char* name);

/* Writes a packed 1-, 8- or 24-bit image as an uncompressed TIFF under the
 * debug path (nothing for another depth or without a path). Gives 0. */
int ZekSaveDebugImage(const uint8_t* pixels, int32_t width, int32_t height, int32_t resolution, int bitsPerPixel,
                      int nameMode, int number, const char* name);

/* With switch 1: copies the width x height bytes of an 8-bit source into
 * the block of *slot (ZekCopyToBlock, copy mode 1 new, 2 renewed, in the
 * group), turns each byte equal to `key` into `replacement` and every other
 * byte v into the low 8 bits of v x scale / 1000, and saves the copy with
 * name mode 4 and number 0. 0; -5 when the switch is not 1; -2 or -4 when
 * the copy cannot be had (the source is never changed). */
int ZekSaveScaledDebugImage(int debugSwitch, int module, const uint8_t* source, uint8_t** slot, int32_t width,
                            int32_t height, int32_t resolution, uint8_t key, uint8_t replacement, uint32_t scale,
                            int copyMode, const char* name, uint64_t group);

/* Formats like snprintf into a 256-byte work buffer, then copies the text
 * into destination with every "%" doubled: at most size - 1 characters and
 * the terminating zero; a "%" that would have only one place left is
 * dropped. Gives destination, or null (nothing written) for size 0. */
char* ZekFormatString(char* destination, uint32_t size, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

}  // namespace imva

#endif
