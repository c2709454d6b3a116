/* What the JPEG benchmarks measure beside the time: a stream decoded by
 * TurboJPEG (accurate IDCT, smooth chroma) and its PSNR against the page. */
#ifndef VEXO_BENCH_JPEGQUALITY_H
#define VEXO_BENCH_JPEGQUALITY_H

#include <turbojpeg.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace jpegbench {

/* The decoded pixels of a stream (3 bytes a pixel in colour, 1 in gray); empty when it fails. */
inline std::vector<uint8_t> Decode(const uint8_t* jpeg, size_t size, int width, int height, int channels,
                                   int flags = 0) {
    std::vector<uint8_t> out(size_t(width) * height * channels);
    tjhandle h = tjInitDecompress();
    if (tjDecompress2(h, jpeg, size, out.data(), width, width * channels, height,
                      channels == 1 ? TJPF_GRAY : TJPF_RGB, flags) != 0)
        out.clear();
    tjDestroy(h);
    return out;
}

/* PSNR in dB of b against a over all samples (99 when they are the same, 0 when b is missing). */
inline double Psnr(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    if (b.size() != a.size() || a.empty()) return 0;
    double sum = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        const double d = double(a[i]) - double(b[i]);
        sum += d * d;
    }
    return sum == 0 ? 99 : 10 * std::log10(255.0 * 255.0 * double(a.size()) / sum);
}

}  // namespace jpegbench

#endif
