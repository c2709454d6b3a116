/* The caller's JPEG pages checked with libjpeg: a JFIF decoded to its
 * pixels, and the mean difference of two rasters. */
#ifndef OVRDRV_TESTS_JPEGCHECK_H
#define OVRDRV_TESTS_JPEGCHECK_H

#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <jpeglib.h>

namespace ovrdrv_test {

struct Decoded {
    bool ok = false;
    unsigned width = 0, height = 0, components = 0;
    long warnings = 0;  // such as data left over past the last line
    std::vector<uint8_t> pixels;
};

struct ErrorExit {
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
};

inline Decoded Decode(const std::vector<uint8_t>& jfif) {
    Decoded d;
    jpeg_decompress_struct info{};
    ErrorExit error;
    info.err = jpeg_std_error(&error.mgr);
    error.mgr.error_exit = [](j_common_ptr c) { std::longjmp(reinterpret_cast<ErrorExit*>(c->err)->jump, 1); };
    if (setjmp(error.jump)) {
        jpeg_destroy_decompress(&info);
        return Decoded();
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, jfif.data(), static_cast<unsigned long>(jfif.size()));
    jpeg_read_header(&info, TRUE);
    jpeg_start_decompress(&info);
    d.width = info.output_width;
    d.height = info.output_height;
    d.components = unsigned(info.output_components);
    d.pixels.resize(size_t(d.width) * d.height * d.components);
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = d.pixels.data() + size_t(info.output_scanline) * d.width * d.components;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    d.warnings = error.mgr.num_warnings;
    jpeg_destroy_decompress(&info);
    d.ok = true;
    return d;
}

/* The mean absolute difference of the first n bytes. */
inline double MeanError(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, size_t n) {
    double sum = 0;
    for (size_t i = 0; i < n; ++i) sum += std::abs(int(a[i]) - int(b[i]));
    return n ? sum / double(n) : 0;
}

}  // namespace ovrdrv_test

#endif
