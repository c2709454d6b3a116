/*
 * Feeds encoded photo streams to the decoder and builds the pictures, coefficients and contours
 * that its tests compare. LoadStream fills the decoder's global stream buffer, and both
 * DecodeStream and DecodeCoefficients go through it before running decoder stages, so each decode
 * overwrites the stream of the one before. UnpackWithLibrary takes a whole message through the
 * shared library instead, and TopDown turns such output into the row order that Psnr can compare
 * with a source picture. Random data comes from a generator the caller owns, so a fixed seed
 * repeats it.
 */
#include "PhotoTestSupport.h"

#include <dlfcn.h>

#include <cmath>
#include <cstring>

#include <gtest/gtest.h>

#include "Context.h"
#include "Pipeline.h"
#include "ShapeMask.h"
#include "Stream.h"
#include "Welkor.h"
#include "Zerotree.h"

namespace photo_test {

void LoadStream(const std::vector<uint8_t>& stream) {
    // Clearing the whole buffer first keeps the tail of a longer earlier stream from following a
    // shorter one. A stream larger than the buffer is cut at its end.
    std::memset(welkor::newbuffer, 0, sizeof welkor::newbuffer);
    std::memcpy(welkor::newbuffer, stream.data(), std::min(stream.size(), sizeof welkor::newbuffer));
    welkor::MemIndex = 0;
}

bool DecodeStream(const std::vector<uint8_t>& stream, welkor_enc::Picture& picture) {
    LoadStream(stream);
    return welkor::DecodePicture(picture.rgb, picture.width, picture.height);
}

std::vector<welkor::matrix_t> DecodeCoefficients(const std::vector<uint8_t>& stream) {
    LoadStream(stream);
    welkor::common_struct ctx;
    ctx.read = welkor::RD_file;
    // The stages run in this order on one context. The planes are copied out because the context
    // goes away on return.
    welkor::ProcInit(&ctx);
    welkor::DMask(&ctx);
    welkor::FormFMask(&ctx);
    int32_t length = 0;
    welkor::ObjDecompress(&ctx, 1, length);
    std::vector<welkor::matrix_t> planes;
    for (int p = 0; p < ctx.PlaneCount(); ++p) planes.push_back(ctx.planes[p]->coefficients);
    return planes;
}

// Returns 0 after a failed expectation if the library or its symbol can't be loaded. The message
// must hold kPhotoMessageSize bytes; it is copied because unpack takes a non-const pointer.
int UnpackWithLibrary(const uint8_t* message, uint8_t* out, int mode) {
    void* library = dlopen(WELKOR_SO_PATH, RTLD_NOW | RTLD_LOCAL);
    EXPECT_NE(library, nullptr) << dlerror();
    if (!library) return 0;
    using Unpack = int (*)(char*, char*, int);
    auto unpack = reinterpret_cast<Unpack>(dlsym(library, "unpack"));
    EXPECT_NE(unpack, nullptr);
    std::vector<char> copy(message, message + welkor::kPhotoMessageSize);
    const int result = unpack ? unpack(copy.data(), reinterpret_cast<char*>(out), mode) : 0;
    dlclose(library);
    return result;
}

// b must be at least as long as a. Equal pictures would divide by zero, so they score 99; a
// difference of 1 in every byte gives about 48.1 dB.
double Psnr(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    double se = 0;
    for (size_t i = 0; i < a.size(); ++i) se += (double(a[i]) - b[i]) * (double(a[i]) - b[i]);
    if (se == 0) return 99.0;
    return 10 * std::log10(255.0 * 255.0 * a.size() / se);
}

std::vector<uint8_t> TopDown(const uint8_t* out, int width, int height) {
    std::vector<uint8_t> rgb(static_cast<size_t>(width) * height * 3);
    for (int r = 0; r < height; ++r)
        std::memcpy(&rgb[static_cast<size_t>(r) * width * 3], out + static_cast<size_t>(height - 1 - r) * width * 3,
                    static_cast<size_t>(width) * 3);
    return rgb;
}

// Positions are drawn with replacement, so a repeated one is overwritten and fewer than count may
// end up set. With bits 3 the magnitudes are 1 to 7, never 0.
welkor::matrix_t SparseCoefficients(const welkor::matrix_t& decomposed, int count, int bits, std::mt19937& rng) {
    std::vector<std::pair<int, int>> object;
    for (int r = 0; r < decomposed.height(); ++r)
        for (int c = 0; c < decomposed.width(); ++c)
            if (decomposed[r][c] == 1) object.emplace_back(r, c);
    welkor::matrix_t m(decomposed.width(), decomposed.height());
    std::uniform_int_distribution<int> magnitude(1, (1 << bits) - 1), sign(0, 1);
    for (int i = 0; i < count && !object.empty(); ++i) {
        const auto at = object[std::uniform_int_distribution<size_t>(0, object.size() - 1)(rng)];
        const int v = magnitude(rng);
        m[at.first][at.second] = sign(rng) ? -v : v;
    }
    return m;
}

welkor_enc::Contour EllipseContour(int cx, int cy, int rx, int ry, int width, int height) {
    std::vector<uint8_t> image(static_cast<size_t>(width) * height, 0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (std::pow((x - cx) / double(rx), 2) + std::pow((y - cy) / double(ry), 2) <= 1.0)
                image[static_cast<size_t>(y) * width + x] = 255;
    trace_buffer traces;
    CTrace tracer(&traces);
    tracer.Contour(image.data(), width, height);
    welkor_enc::Contour contour;
    contour.x = tracer.Current()->start_x;
    contour.y = tracer.Current()->start_y;
    // The codes are copied because the trace buffer ends with this function.
    contour.codes.assign(tracer.Current()->codes, tracer.Current()->codes + tracer.Current()->length);
    return contour;
}

}  // namespace photo_test
