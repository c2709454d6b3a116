#include "OmrForms.h"

#include <cmath>
#include <sstream>

namespace corrpages {

std::string OmrTemplateText(const OmrTemplateSpec& s) {
    std::ostringstream t;
    const int half = s.markSize / 2;
    t << "[\n";
    if (s.minNumber > 0)
        t << "{\"pick point\": [{\n\"x0\": \"0\",\n\"y0\": \"0\",\n\"x1\": \"" << s.width << "\",\n\"y1\": \""
          << s.height << "\",\n\"x\": \"0\",\n\"y\": \"0\",\n\"number\": \"" << s.minNumber << "\"\n}]},\n";
    t << "{\"full size\": [{\n\"width\": \"" << s.width << "\",\n\"height\": \"" << s.height << "\"\n}]},\n";
    t << "{\"mark\": [{\n\"range\": {\"x0\": \"0\", \"y0\": \"0\", \"x1\": \"" << s.width << "\", \"y1\": \""
      << s.height << "\"}";
    for (const OmrMark& m : s.marks)
        t << ",\n\"pos\": {\"x0\": \"" << m.x - half << "\", \"y0\": \"" << m.y - half << "\", \"x1\": \""
          << m.x + half << "\", \"y1\": \"" << m.y + half << "\", \"centre x\": \"" << m.x << "\", \"centre y\": \""
          << m.y << "\"}";
    t << "\n}]},\n{\"sort\": [";
    for (size_t i = 0; i < s.marks.size(); ++i)
        t << (i ? "},\n{" : "\n{") << "\"x\": \"" << s.marks[i].x << "\", \"y\": \"" << s.marks[i].y << "\"";
    t << "}\n]}\n]\n";
    return t.str();
}

std::vector<uint8_t> RenderOmrPage(const OmrTemplateSpec& s) {
    std::vector<uint8_t> p(size_t(s.width) * s.height, 245);
    /* Thin print: lines of 2-pixel strokes and answer bubbles' outlines. */
    for (int y = 150; y < s.height - 120; y += 40)
        for (int x = 140; x < s.width - 140; ++x)
            if ((x / 30) % 4 != 3) p[size_t(y) * s.width + x] = p[size_t(y + 1) * s.width + x] = 60;
    const int half = s.markSize / 2;
    for (const OmrMark& m : s.marks)
        for (int y = m.y - half; y < m.y + half; ++y)
            for (int x = m.x - half; x < m.x + half; ++x)
                if (x >= 0 && y >= 0 && x < s.width && y < s.height) p[size_t(y) * s.width + x] = 20;
    return p;
}

std::vector<uint8_t> WarpOmrPage(const std::vector<uint8_t>& page, const OmrTemplateSpec& s, const double h[9],
                                 int width, int height, int channels) {
    /* The inverse by the adjugate. */
    const double a = h[0], b = h[1], c = h[2], d = h[3], e = h[4], f = h[5], g = h[6], k = h[7], l = h[8];
    const double inv[9] = {e * l - f * k, c * k - b * l, b * f - c * e, f * g - d * l, a * l - c * g,
                           c * d - a * f, d * k - e * g, b * g - a * k, a * e - b * d};
    std::vector<uint8_t> out(size_t(width) * height * channels);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const double w = inv[6] * x + inv[7] * y + inv[8];
            const double u = (inv[0] * x + inv[1] * y + inv[2]) / w, v = (inv[3] * x + inv[4] * y + inv[5]) / w;
            double value = 245;
            if (u >= 0 && v >= 0 && u < s.width - 1 && v < s.height - 1) {
                const int iu = int(u), iv = int(v);
                const double fu = u - iu, fv = v - iv;
                auto at = [&](int xx, int yy) { return double(page[size_t(yy) * s.width + xx]); };
                value = (1 - fv) * ((1 - fu) * at(iu, iv) + fu * at(iu + 1, iv)) +
                        fv * ((1 - fu) * at(iu, iv + 1) + fu * at(iu + 1, iv + 1));
            }
            for (int ch = 0; ch < channels; ++ch)
                out[(size_t(y) * width + x) * channels + ch] = uint8_t(value * (channels == 3 && ch == 2 ? 0.95 : 1) + 0.5);
        }
    return out;
}

void OmrHomography(double degrees, double scale, double cx, double cy, double dx, double dy, double perspective,
                   double h[9]) {
    const double r = degrees * 3.14159265358979323846 / 180, cs = std::cos(r) * scale, sn = std::sin(r) * scale;
    /* x' = R (x - c) + c + d, then the perspective row. */
    h[0] = cs, h[1] = -sn, h[2] = cx + dx - cs * cx + sn * cy;
    h[3] = sn, h[4] = cs, h[5] = cy + dy - sn * cx - cs * cy;
    h[6] = perspective, h[7] = 0, h[8] = 1;
}

}  // namespace corrpages
