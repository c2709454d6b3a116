#include "JpegCompress.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <jpeglib.h>

namespace {

constexpr long kHeaderSize = 54;

long Le(const unsigned char* p, int bytes) {
    unsigned long v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = v << 8 | p[i];
    return bytes == 4 ? long(int32_t(uint32_t(v))) : long(v);
}

/* The picture's rows packed as R, G, B in the BMP's order (bottom row
 * first); 0, or -2 / -3 / -5 in the file form's numbering. */
long Unpack(const unsigned char* bmp, long size, int* width, int* height, std::vector<unsigned char>* rgb) {
    if (size < 2 || bmp[0] != 'B' || bmp[1] != 'M') return -2;
    if (size < kHeaderSize) return -5;
    if (Le(bmp + 28, 2) != 24) return -3;
    const long w = Le(bmp + 18, 4), h = Le(bmp + 22, 4);
    if (w < 1 || h < 1 || w > 65500 || h > 65500) return -5;
    const long stride = (w * 3 + 3) / 4 * 4;
    if (size - kHeaderSize < stride * h) return -5;
    rgb->resize(size_t(w * h * 3));
    for (long y = 0; y < h; ++y) {
        const unsigned char* src = bmp + kHeaderSize + y * stride;
        unsigned char* dst = rgb->data() + y * w * 3;
        for (long x = 0; x < w; ++x) {
            dst[3 * x] = src[3 * x + 2];
            dst[3 * x + 1] = src[3 * x + 1];
            dst[3 * x + 2] = src[3 * x];
        }
    }
    *width = int(w);
    *height = int(h);
    return 0;
}

/* Compresses into a buffer that libjpeg allocates; the caller frees it. */
void Compress(const std::vector<unsigned char>& rgb, int width, int height, int quality, unsigned char** out,
              unsigned long* outSize) {
    jpeg_compress_struct c;
    jpeg_error_mgr error;
    c.err = jpeg_std_error(&error);
    jpeg_create_compress(&c);
    *out = nullptr;
    *outSize = 0;
    jpeg_mem_dest(&c, out, outSize);
    c.image_width = JDIMENSION(width);
    c.image_height = JDIMENSION(height);
    c.input_components = 3;
    c.in_color_space = JCS_RGB;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, quality, TRUE);
    jpeg_start_compress(&c, TRUE);
    /* The last packed row is the picture's top row: written first, the JPEG is upright. */
    for (int y = height - 1; y >= 0; --y) {
        JSAMPROW row = const_cast<unsigned char*>(rgb.data()) + size_t(y) * size_t(width) * 3;
        jpeg_write_scanlines(&c, &row, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
}

}  // namespace

long BmpFile2JpgFile(const char* BmpFile, const char* JpgFile, int Quality) {
    FILE* in = BmpFile ? std::fopen(BmpFile, "rb") : nullptr;
    if (!in) return -1;
    std::vector<unsigned char> bmp;
    unsigned char chunk[65536];
    for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, in)) > 0;) bmp.insert(bmp.end(), chunk, chunk + n);
    std::fclose(in);
    int width = 0, height = 0;
    std::vector<unsigned char> rgb;
    const long r = Unpack(bmp.data(), long(bmp.size()), &width, &height, &rgb);
    if (r != 0) return r;
    FILE* out = JpgFile ? std::fopen(JpgFile, "wb") : nullptr;
    if (!out) return -4;
    unsigned char* jpeg = nullptr;
    unsigned long size = 0;
    Compress(rgb, width, height, Quality, &jpeg, &size);
    const bool written = std::fwrite(jpeg, 1, size, out) == size;
    std::free(jpeg);
    return std::fclose(out) == 0 && written ? 0 : -4;
}

long BmpBuffer2JpgBuffer(const unsigned char* Bmp, long BmpSize, unsigned char* Jpg, long JpgCapacity,
                         long* JpgLen, int Quality) {
    int width = 0, height = 0;
    std::vector<unsigned char> rgb;
    const long r = Unpack(Bmp, BmpSize, &width, &height, &rgb);
    if (r != 0) return r == -2 ? -1 : r == -3 ? -2 : r;
    unsigned char* jpeg = nullptr;
    unsigned long size = 0;
    Compress(rgb, width, height, Quality, &jpeg, &size);
    const bool fits = long(size) <= JpgCapacity;
    if (fits) {
        std::memcpy(Jpg, jpeg, size);
        *JpgLen = long(size);
    }
    std::free(jpeg);
    return fits ? 0 : -6;
}
