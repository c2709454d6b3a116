/* Gray-document adjustment: highlight and shadow points from the page's
 * histogram, a brightness, contrast and gamma map through them (with a fixed
 * S-curve unless the contrast is automatic), and the all-black and all-white
 * short cuts of dark and light pages. */
#include <algorithm>
#include <cstring>

#include "Color.h"
#include "core/ImvaConvert.h"
#include "core/ImvaDebug.h"
#include "core/ImvaMemory.h"

namespace imva {
namespace {

constexpr const char* kSrc = "GrayDocument.c";

#define GD_LOG(fmt, ...) ::imva::MDBG(1, "", "", "%d : [%s:%d] " fmt, 0, kSrc, __LINE__, ##__VA_ARGS__)

constexpr uint8_t kCurve[256] = {
    0,   0,   0,   0,   0,   0,   1,   1,   1,   1,   1,   1,   2,   2,   2,   2,   2,   3,   3,   3,   3,   3,
    4,   4,   4,   4,   5,   5,   5,   6,   6,   6,   7,   7,   7,   8,   8,   8,   9,   9,   10,  10,  10,  11,
    11,  12,  12,  13,  13,  14,  15,  15,  16,  16,  17,  18,  18,  19,  20,  20,  21,  22,  23,  24,  24,  25,
    26,  27,  28,  29,  30,  31,  32,  33,  34,  35,  36,  37,  38,  39,  41,  42,  43,  44,  46,  47,  48,  50,
    51,  53,  54,  56,  57,  59,  60,  62,  64,  65,  67,  69,  70,  72,  74,  76,  78,  80,  82,  84,  85,  87,
    89,  91,  94,  96,  98,  100, 102, 104, 106, 108, 110, 112, 115, 117, 119, 121, 123, 125, 128, 130, 132, 134,
    136, 138, 141, 143, 145, 147, 149, 151, 153, 155, 157, 160, 162, 164, 166, 168, 170, 172, 173, 175, 177, 179,
    181, 183, 185, 186, 188, 190, 192, 193, 195, 196, 198, 199, 201, 202, 204, 205, 207, 208, 209, 211, 212, 213,
    214, 215, 217, 218, 219, 220, 221, 222, 223, 224, 225, 226, 227, 228, 229, 230, 230, 231, 232, 233, 233, 234,
    235, 236, 236, 237, 238, 238, 239, 239, 240, 241, 241, 242, 242, 243, 243, 244, 244, 244, 245, 245, 246, 246,
    246, 247, 247, 247, 248, 248, 248, 249, 249, 249, 250, 250, 250, 250, 251, 251, 251, 251, 251, 252, 252, 252,
    252, 252, 253, 253, 253, 253, 253, 254, 254, 254, 254, 254, 254, 255};

/* The peak test of the automatic contrast at level c. */
bool Peak(const uint32_t* h, int c) {
    return h[c] > h[c - 2] && h[c] > h[c - 1] && h[c] > h[c + 1] && h[c] > h[c + 2] && h[c] / 16 < h[c - 1] &&
           h[c] / 16 < h[c + 1];
}

/* Sum of the bins lo..hi that lie within 0..limit. */
uint64_t Window(const uint32_t* h, int lo, int hi, int limit) {
    uint64_t n = 0;
    for (int k = std::max(lo, 0); k <= std::min(hi, limit); ++k) n += h[k];
    return n;
}

/* The dark-page test: true when the levels 1 to 163 hold no peak-valley
 * structure (the page is to be black). */
bool DarkPageIsBlack(const uint32_t* h, int64_t T) {
    uint8_t valley[11] = {};
    int m = 0; /* recorded peak-valley pairs */
    int c = 1;
    auto H = [h](int k) { return int64_t(h[k]); };
    while (c <= 163 && m < 10) {
        const bool shape = H(c) >= T && H(c) > H(c + 1) && H(c) > H(c + 2);
        if (!shape) {
            if (m > 0 && H(c) < H(valley[m - 1])) valley[m - 1] = uint8_t(c);
            ++c;
            continue;
        }
        if (m > 0 && H(c) < H(valley[m - 1]) + T) {
            ++c;
            continue;
        }
        const int p = c;
        const int64_t t = std::min<int64_t>(H(p) / 4, T);
        int v = p + 1;
        bool accepted = false, stop = true;
        for (; v + 1 < 164; ++v) {
            bool candidate = false;
            if (H(v + 1) > H(v) && H(v + 2) > H(v) && H(v + 2) >= H(v + 1)) {
                candidate = true;
            } else if (H(v) == 0) {
                if (H(v + 2) >= H(v + 1)) candidate = true;
                else continue;
            } else {
                if (H(p) < H(v)) {
                    stop = false;
                    break;
                }
                continue;
            }
            if (candidate) {
                if (H(p) < H(v) || (H(v) + t >= H(p) && H(v + 1) > H(p))) {
                    stop = false;
                    break;
                }
                if (p + 3 >= v || H(p) - H(v) < T - 1) continue;
                accepted = true;
                stop = false;
                break;
            }
        }
        if (stop) break; /* v + 1 reached 164: the whole test ends */
        if (accepted) {
            if (m > 0 && valley[m - 1] >= p - 2 && H(valley[m - 1] + 1) < H(valley[m - 1] - 1)) {
                valley[m - 1] = uint8_t(v);
            } else {
                valley[m] = uint8_t(v);
                ++m;
            }
        }
        c = v + 1;
    }
    /* A last peak still without a valley is dropped; it was never counted. */
    return m == 0;
}

}  // namespace

long GrayDocument(const uint8_t* pSrc, uint8_t* pDst, NIDATA* pNi, uint16_t percent, int32_t Brightness,
                  int32_t Contrast, uint16_t gamma, int32_t autocontrast) {
    GD_LOG("GrayDocument in\n");
    GD_LOG("Brightness=%d, Contrast=%d, gamma=%d, percent=%d, color filter=%d, autocontrast=%d\n", Brightness,
           Contrast, gamma, percent, pNi->OutImage.Gray.ColorFilter, autocontrast);
    if (percent < 1 || percent > 9999) percent = 100;
    const auto& in = pNi->InImage;
    const uint32_t width = in.Pixel, lines = in.Line;
    const uint64_t n = uint64_t(width) * lines;
    const bool colour = in.BitsPerPixel >= 24;
    /* The pixel size follows the bits per pixel, so that a 24-bit page whose
     * scan mode names a 4-byte layout is not read past its end. */
    const uint32_t bpp = !colour ? 1 : in.BitsPerPixel == 24 ? 3 : 4;
    const uint32_t off = bpp == 4 && (in.ScanMode & 0x10) ? 1 : 0;
    /* Rows lie BytesPerLine apart when that holds a whole row, else packed. */
    const uint64_t stride = in.BytesPerLine >= uint64_t(width) * bpp ? in.BytesPerLine : uint64_t(width) * bpp;
    uint32_t hist[256] = {};
    const uint8_t* work = pSrc;
    uint8_t* copy = nullptr;
    if (colour || stride != width) {
        copy = n <= UINT32_MAX ? static_cast<uint8_t*>(AllocateMemory(nullptr, uint32_t(n), kAllocZero)) : nullptr;
        if (!copy) {
            GD_LOG("GrayDocument out - Allocate Failed\n");
            return -4001;
        }
        const uint8_t filter = std::min<uint8_t>(pNi->OutImage.Gray.ColorFilter, 3);
        for (uint32_t y = 0; y < lines; ++y) {
            const uint8_t* s = pSrc + y * stride + off;
            uint8_t* d = copy + uint64_t(y) * width;
            if (!colour) {
                std::memcpy(d, pSrc + y * stride, width);
                continue;
            }
            for (uint32_t x = 0; x < width; ++x, s += bpp)
                d[x] = filter == 0 ? uint8_t((3 * s[0] + 6 * s[1] + s[2]) / 10) : s[filter - 1];
        }
        work = copy;
    }
    /* Per-thread counts, added in a fixed order: the same for any thread count. */
    uint64_t sum = 0;
    const int64_t rowsCounted = lines;
#pragma omp parallel if (n > 65536)
    {
        uint32_t mine[256] = {};
        uint64_t part = 0;
#pragma omp for schedule(static) nowait
        for (int64_t y = 0; y < rowsCounted; ++y) {
            const uint8_t* s = work + y * width;
            for (uint32_t x = 0; x < width; ++x) ++mine[s[x]], part += s[x];
        }
#pragma omp critical
        {
            for (int v = 0; v < 256; ++v) hist[v] += mine[v];
            sum += part;
        }
    }
    const int64_t mean = n ? int64_t(sum / n) : 0;
    const int64_t P = int64_t(uint32_t(float(n) * float(percent) / 10000.0f));
    auto finish = [&](uint8_t fill, const char* how) {
        std::memset(pDst, fill, n);
        pNi->OutImage.ImageWidth = width;
        pNi->OutImage.ImageHeight = lines;
        FreeMemoryBlock(copy);
        GD_LOG("GrayDocument out - Success%s\n", how);
        return 0L;
    };
    int64_t highlight = 0, shadow = 0;
    if (autocontrast) {
        int c = 253;
        while (c >= 129 && !Peak(hist, c)) --c;
        const int pc = percent;
        highlight = (c >= 129 ? c : 128) - (pc > 559 ? 60 : (pc - 100) / 10 + 15);
        int i = 2;
        while (i <= 127 && !Peak(hist, i)) ++i;
        shadow = (i <= 127 ? i : 128) + (pc > 459 ? 40 : (pc - 100) / 10 + 5);
    } else {
        /* Level 255 takes no part in the count, so that pixels already
         * dropped to white do not set the highlight. When most of the page
         * is at 255, though, the paper itself is there (a page brightened
         * or cleared to white before it comes here), and a count below it
         * would take the highlight from the ink: the highlight is then 255. */
        int64_t total = 0;
        int reached = 0; /* the level where the count first reached P */
        if (2 * uint64_t(hist[255]) > n) highlight = 255;
        for (int j = 254; j >= 1 && highlight == 0; --j) {
            total += hist[j];
            if (total < P) continue;
            if (reached == 0) reached = j;
            const uint64_t count = Window(hist, j - 2, j + 2, 254);
            if (10 * uint64_t(hist[j]) <= 7 * count) {
                highlight = j;
                break;
            }
            GD_LOG("don't meet the highlight standard: hist[%d] = %d, count = %d\n", j, int(hist[j]), int(count));
            total -= hist[j];
        }
        if ((highlight == 0 && mean < 15) || (highlight < 64 && mean - 15 < highlight && highlight < mean + 15))
            if (DarkPageIsBlack(hist, P / 10)) return finish(0, " [black]");
        /* No level met the highlight standard: each level where the count
         * reached P is a spike, as on a page of flat levels (paper and
         * print). A highlight of 0 would map the whole page to white: the
         * highlight is the level where the count first reached P, or 255
         * when it never did (the page's light pixels all at 255). */
        if (highlight == 0) highlight = reached ? reached : 255;
        int64_t run = 0, S = -1, H = 0;
        for (int l = 0; l < highlight; ++l) {
            if (run + hist[l] < P) {
                run += hist[l];
                if (H == 0 && run > P / 2) H = l;
                continue;
            }
            const uint64_t count = Window(hist, l - 2, l + 2, int(highlight) - 1);
            if (10 * uint64_t(hist[l]) > 7 * count) {
                GD_LOG("don't meet the shadow standard: hist[%d] = %d, count = %d\n", l, int(hist[l]), int(count));
                continue;
            }
            S = l;
            if (H == 0 && P / 2 < run + hist[l]) H = l;
            break;
        }
        if (S < 0) S = highlight;
        if (mean - 15 < H && H < mean + 15 && H > 196 && gamma == 220) return finish(255, " [white]");
        shadow = S > 164 ? 0 : S > H + 5 ? H : S;
    }
    const uint8_t level = pNi->OutImage.Gray.BackgroundLevel;
    highlight = std::min<int64_t>(highlight, level ? level : 230);
    if (uint32_t(shadow) > uint32_t(highlight) || uint32_t(highlight - shadow) <= 71)
        shadow = std::min<uint32_t>(uint32_t(shadow), 96);
    GD_LOG("Brightness=%d, Contrast=%d, Highlight=%d, Shadow=%d, gamma=%d\n", Brightness, Contrast, int(highlight),
           int(shadow), gamma);
    uint8_t map[256];
    BuildBrightnessContrastTable(map, uint32_t(Brightness), uint32_t(Contrast), uint8_t(highlight), uint8_t(shadow),
                                 gamma, 0);
    if (!autocontrast)
        for (uint8_t& e : map) e = kCurve[e];
    const int64_t rows = lines;
#pragma omp parallel for schedule(static) if (n > 65536)
    for (int64_t y = 0; y < rows; ++y) {
        const uint8_t* s = work + y * width;
        uint8_t* d = pDst + y * width;
        for (uint32_t x = 0; x < width; ++x) d[x] = map[s[x]];
    }
    pNi->OutImage.ImageWidth = width;
    pNi->OutImage.ImageHeight = lines;
    FreeMemoryBlock(copy);
    GD_LOG("GrayDocument out - Success\n");
    return 0;
}

}  // namespace imva
