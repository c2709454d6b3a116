/* Book-scan shadow removal on a rendered spread (A4 landscape pair at
 * 300 dpi, gray and colour) paired with what a user would pick instead:
 * Leptonica's pixBackgroundNorm, on one thread, all it has; the library on
 * one thread and on eight. Time per page, and as counters the standard
 * deviation of the paper pixels before and after each (lower is flatter). */
#include <benchmark/benchmark.h>
#include <leptonica/allheaders.h>

#include <cstring>
#include <string>
#include <vector>

#include "../../PairedRun.h"
#include "bsc/BSCBookScanCorrection.h"
#include "BookPages.h"
#include "core/ImvaMemory.h"

namespace {

corrpages::BookPage Spread(int channels) {
    corrpages::BookSpec spec;
    spec.width = 3508, spec.height = 2480, spec.channels = channels, spec.seed = 3;
    return corrpages::RenderBookSpread(spec);
}

PIX* GrayPix(const corrpages::BookPage& page) {
    PIX* pix = pixCreate(page.width, page.height, 8);
    l_uint32* data = pixGetData(pix);
    const int wpl = pixGetWpl(pix);
    for (int y = 0; y < page.height; ++y)
        for (int x = 0; x < page.width; ++x) {
            const size_t i = size_t(y) * page.width + x;
            const uint8_t* p = &page.pixels[i * page.channels];
            const uint8_t g = page.channels == 1 ? p[0] : uint8_t((10 * p[0] + 19 * p[1] + 3 * p[2]) >> 5);
            SET_DATA_BYTE(data + y * wpl, x, g);
        }
    return pix;
}

std::vector<uint8_t> Bytes(PIX* pix, int w, int h) {
    std::vector<uint8_t> r(size_t(w) * h);
    l_uint32* data = pixGetData(pix);
    const int wpl = pixGetWpl(pix);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) r[size_t(y) * w + x] = uint8_t(GET_DATA_BYTE(data + y * wpl, x));
    return r;
}

void ShadowRemoval(benchmark::State& state, int channels, Sides sides) {
    const corrpages::BookPage page = Spread(channels);
    PIX* gray = GrayPix(page);
    std::vector<uint8_t> work;
    uint8_t* out = nullptr;
    PIX* norm = nullptr;
    PairedRun(
        state, sides, [&] { work = page.pixels; },
        [&] {
            uint8_t* dest = work.data();
            int32_t w, h;
            imva::BookScanCorrectionMain(work.data(), page.width, page.height, channels == 1 ? 2 : 4,
                                         channels == 1 ? 2 : 4, 300, imva::kBSCShadowRemoval, &dest, &w, &h);
            out = dest;
        },
        [&] {
            pixDestroy(&norm);
            norm = pixBackgroundNorm(gray, nullptr, nullptr, 10, 15, 60, 40, 200, 2, 1);
        });
    const int margin = 12; /* the binding line's own band at 300 dpi */
    state.counters["paper_sd_before"] = corrpages::PaperStdDev(page, page.pixels.data(), channels, margin);
    state.counters["paper_sd_own"] = corrpages::PaperStdDev(page, out, channels, margin);
    const std::vector<uint8_t> lept = Bytes(norm, page.width, page.height);
    state.counters["paper_sd_peer"] = corrpages::PaperStdDev(page, lept.data(), 1, margin);
    pixDestroy(&norm);
    pixDestroy(&gray);
}

const bool kRegistered = [] {
    for (Sides sides : {Sides{1, 1}, Sides{8, 1}})
        for (int channels : {1, 3})
            RegisterPaired("BM_ShadowRemoval_Paired/channels:" + std::to_string(channels), sides,
                           [=](benchmark::State& s) { ShadowRemoval(s, channels, sides); });
    return true;
}();

}  // namespace
