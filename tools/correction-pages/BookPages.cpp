#include "BookPages.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <random>

namespace corrpages {

BookPage RenderBookSpread(const BookSpec& s) {
    BookPage p;
    p.width = s.width;
    p.height = s.height;
    p.channels = s.channels;
    p.verticalGutter = s.verticalGutter;
    p.pixels.assign(size_t(s.width) * s.height * s.channels, 0);
    p.ink.assign(size_t(s.width) * s.height, 0);
    const int across = s.verticalGutter ? s.width : s.height;  /* the axis the gutter cuts */
    const int along = s.verticalGutter ? s.height : s.width;
    p.gutter = int(s.gutter * across);
    std::mt19937 rng(s.seed);
    std::uniform_real_distribution<double> unit(-1, 1);
    const double decay = s.shadowWidth * across;
    const double pi = 3.14159265358979323846;
    /* Text lines: every 1/40 of the page length a line of words. */
    const double pitch = along / 40.0, thick = pitch * 0.35;
    for (int y = 0; y < s.height; ++y)
        for (int x = 0; x < s.width; ++x) {
            const double u = s.verticalGutter ? x : y;  /* across the gutter */
            const double v = s.verticalGutter ? y : x;  /* along it */
            const double d = std::fabs(u - p.gutter);
            double level = s.paper;
            bool ink = false;
            if (!s.blank) {
                level *= 1 - s.shadowDepth * std::exp(-d / decay);
                if (d < 1.5) ink = true, level *= 0.6;
                const int page = u < p.gutter ? 0 : 1;
                const double pageLo = page == 0 ? 0 : p.gutter, pageHi = page == 0 ? p.gutter : across;
                const double cu = (pageLo + pageHi) / 2, cv = along / 2.0;
                const double a = s.angle[page] * pi / 180;
                /* Page coordinates: undo the page's turn around its centre. */
                const double du = u - cu, dv = v - cv;
                const double pu = cu + du * std::cos(a) - dv * std::sin(a);
                double pv = cv + du * std::sin(a) + dv * std::cos(a);
                pv -= s.curl * std::exp(-std::fabs(pu - p.gutter) / decay);
                const double margin = 0.1 * (pageHi - pageLo);
                if (pu > pageLo + margin && pu < pageHi - margin && pv > along * 0.08 && pv < along * 0.92) {
                    const double inLine = std::fmod(pv, pitch);
                    const int word = int((pu - pageLo) / (across * 0.03));
                    const int line = int(pv / pitch);
                    const bool gap = ((word * 7 + line * 3) % 5) == 0;
                    if (inLine < thick && !gap) ink = true, level = 40;
                }
            }
            level += s.noise * unit(rng);
            const uint8_t g = uint8_t(level < 0 ? 0 : level > 255 ? 255 : level);
            const size_t i = size_t(y) * s.width + x;
            p.ink[i] = ink;
            for (int c = 0; c < s.channels; ++c) {
                const double tint = s.channels == 3 ? (c == 0 ? 1.0 : c == 1 ? 0.97 : 0.9) : 1.0;
                p.pixels[i * s.channels + c] = uint8_t(g * tint);
            }
        }
    return p;
}

double PaperStdDev(const BookPage& page, const uint8_t* pixels, int channels, int margin) {
    double sum = 0, sq = 0;
    int64_t n = 0;
    for (int y = margin; y < page.height - margin; ++y)
        for (int x = margin; x < page.width - margin; ++x) {
            const size_t i = size_t(y) * page.width + x;
            if (page.ink[i]) continue;
            if (std::abs((page.verticalGutter ? x : y) - page.gutter) < margin) continue;
            double g;
            if (channels == 1) g = pixels[i];
            else g = (10.0 * pixels[i * channels] + 19.0 * pixels[i * channels + 1] + 3.0 * pixels[i * channels + 2]) / 32;
            sum += g, sq += g * g, ++n;
        }
    if (n == 0) return 0;
    const double mean = sum / n;
    return std::sqrt(std::max(0.0, sq / n - mean * mean));
}

}  // namespace corrpages
