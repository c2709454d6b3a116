/* The photo entry point: unmasks the message into the stream, runs the
 * decoding stages and lays the picture out bottom row first. */
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <exception>
#include <vector>

#include "Bitmap.h"
#include "PhotoMessage.h"
#include "Pipeline.h"
#include "Stream.h"
#include "Welkor.h"

// Builds the stream from a fixed head and the unmasked message, decodes it to RGB rows and copies
// them to the caller in reverse order, on request also writing a bitmap file. unpack fills the
// shared newbuffer and rewinds MemIndex before RdDpDpRd decodes, so two calls must not overlap.
WELKOR_NS_BEGIN

bool RAW2BMP(const char* path, int width, int height, uint8_t** rows) {
    std::vector<uint8_t> bmp(static_cast<size_t>(BmpSize(width, height)));
    WriteBmp(width, height, rows, bmp.data());
    /* Never follow a link planted under the fixed name. */
    const int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    FILE* f = fdopen(fd, "wb");
    if (!f) {
        // fdopen takes over fd only when it succeeds, so this path still has to close it.
        close(fd);
        return false;
    }
    const bool ok = std::fwrite(bmp.data(), 1, bmp.size(), f) == bmp.size();
    // Buffered bytes may fail to reach the file until fclose, so its result counts too. Calling it
    // first closes f even after a short write.
    return std::fclose(f) == 0 && ok;
}

int RdDpDpRd(int write_file, uint8_t* out) {
    std::vector<uint8_t> rgb;
    int width = 0, height = 0;
    if (!DecodePicture(rgb, width, height)) return kUnpackFailed;
    std::vector<uint8_t*> rows(height);
    for (int i = 0; i < height; ++i) rows[i] = rgb.data() + static_cast<size_t>(i) * 3 * width;
    for (int i = 0; i < height; ++i)
        std::memcpy(out + static_cast<size_t>(i) * 3 * width, rows[height - 1 - i], 3 * static_cast<size_t>(width));
    // out is complete by now, so a failed file write does not change the result.
    if (write_file == 1) RAW2BMP("zp.bmp", width, height, rows.data());
    return kUnpackDone;
}

WELKOR_NS_END

extern "C" __attribute__((visibility("default"))) int unpack(char* message, char* out, int mode) try {
    using namespace welkor;
    if (mode != kModeDecode && mode != kModeDecodeAndFile) return 0;
    // The first six stream bytes are set here, not taken from message; the loop below starts after
    // them.
    const uint8_t head[6] = {0x57, 0x4C, kPhotoWidth, 0, kPhotoHeight, 0};
    std::memcpy(newbuffer, head, sizeof head);
    const auto* m = reinterpret_cast<const uint8_t*>(message);
    for (int i = sizeof head; i < kStreamBodyEnd; ++i) newbuffer[i] = m[i + kMessageToStream] ^ kPhotoMaskByte;
    MemIndex = 0;
    return RdDpDpRd(mode - kModeDecode, reinterpret_cast<uint8_t*>(out));
} catch (const std::exception&) {
    return -1;
}
