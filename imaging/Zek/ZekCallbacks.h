/* The toolkit's two process-wide callbacks: the image writer (by default
 * the debug image writer) and the message writer (by default the
 * library's debug log). */
#ifndef ZEK_CALLBACKS_H
#define ZEK_CALLBACKS_H

#include <cstdint>

namespace imva {

using ZekImageWriter = int (*)(const uint8_t* pixels, int32_t width, int32_t height, int32_t resolution,
                               int bitsPerPixel, int nameMode, int number, const char* name);
using ZekMessageWriter = void (*)(const char* text);

/* The default message writer: the text into the library's debug log. */
void ZekDefaultMessageWriter(const char* text);

/* Install a callback, or the default for null; give the one installed. */
ZekImageWriter ZekSetImageCallback(ZekImageWriter writer);
ZekMessageWriter ZekSetMessageCallback(ZekMessageWriter writer);
ZekImageWriter ZekImageCallback();
ZekMessageWriter ZekMessageCallback();

}  // namespace imva

#endif
