/* How often the orientation engine's decision on pages of ideographs would
 * change with the stroke votes beside it, per resolution. A measurement,
 * not a timing: for each resolution, faces and quarter turns, the engine
 * decides alone (AOEngineMain on the gray page) and the stroke votes decide
 * alone (AOChineseProc over the page's glyph boxes); "with the votes" takes
 * the engine's angle where it decides and the votes' largest entry where
 * it does not. Prints one row per resolution. */
#include <algorithm>
#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "AO/AOChineseProc.h"
#include "AO/AOMain.h"
#include "core/ImvaLifecycle.h"
#include "TextFonts.h"

namespace {

struct GlyphPage {
    int width = 0, height = 0;
    std::vector<uint8_t> gray;
    std::vector<imva::AOContour> contours;
    std::vector<std::vector<imva::AOPoint>> points;
    void AddBox(int x0, int y0, int x1, int y1) {
        imva::AOContour c{};
        c.minX = x0, c.maxX = x1, c.minY = y0, c.maxY = y1;
        contours.push_back(c);
        points.push_back({{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}});
    }
};

/* Lines of glyphs at the usual spacing of running text (a tenth of the
 * em between glyphs, half an em between lines), on a page of 6 x 4 inches. */
GlyphPage Render(const std::string& face, int size, uint32_t seed) {
    static const std::u32string text =
        U"国家的人民中华大学东西南北说话时间问题发展经济社会文化教育政府工作我们他们这里那里地方一个没有知道";
    GlyphPage p;
    p.width = size * 24, p.height = size * 14;
    p.gray.assign(size_t(p.width) * size_t(p.height), 248);
    textpages::GlyphRenderer r(face);
    if (!r.ok()) return p;
    uint32_t s = seed;
    const int pitch = size + size / 10, line = size + size / 2;
    for (int y = size / 2; y + line < p.height; y += line)
        for (int x = size / 2; x + pitch < p.width; x += pitch) {
            s = s * 1664525u + 1013904223u;
            textpages::Glyph g;
            if (!r.Render(text[(s >> 8) % text.size()], size, &g)) continue;
            int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;
            const int ox = x + g.left, oy = y + size - g.top;
            for (int gy = 0; gy < g.height; ++gy)
                for (int gx = 0; gx < g.width; ++gx) {
                    const int px = ox + gx, py = oy + gy;
                    const uint8_t cov = g.coverage[size_t(gy * g.width + gx)];
                    if (cov == 0 || px < 0 || py < 0 || px >= p.width || py >= p.height) continue;
                    uint8_t& v = p.gray[size_t(py) * size_t(p.width) + size_t(px)];
                    v = uint8_t(std::min<int>(v, 248 - cov * 223 / 255));
                    if (v < 128) x0 = std::min(x0, px), y0 = std::min(y0, py), x1 = std::max(x1, px), y1 = std::max(y1, py);
                }
            if (x1 >= 0) p.AddBox(x0, y0, x1, y1);
        }
    return p;
}

GlyphPage Turn(const GlyphPage& s) {
    GlyphPage t;
    t.width = s.height, t.height = s.width;
    t.gray.assign(s.gray.size(), 0);
    for (int y = 0; y < s.height; ++y)
        for (int x = 0; x < s.width; ++x)
            t.gray[size_t(x) * size_t(t.width) + size_t(s.height - 1 - y)] = s.gray[size_t(y) * size_t(s.width) + size_t(x)];
    for (const imva::AOContour& c : s.contours) t.AddBox(s.height - 1 - c.maxY, c.minX, s.height - 1 - c.minY, c.maxX);
    return t;
}

/* -1 undetermined, else 0, 90, 180 or 270. */
int Engine(const GlyphPage& p, int dpi) {
    int64_t angle = -1;
    if (imva::AOEngineMain(p.gray.data(), &angle, 8, p.width, p.height, p.width, dpi, nullptr, nullptr, 0, 0, 0, 0, 0,
                           0) != 0)
        return -1;
    return angle == 0 ? 0 : angle == 11520 ? 90 : angle == 23040 ? 180 : angle == 34560 ? 270 : -1;
}

int Strokes(GlyphPage& p) {
    for (size_t k = 0; k < p.contours.size(); ++k) {
        p.contours[k].points = p.points[k].data();
        p.contours[k].pointCount = int32_t(p.points[k].size());
    }
    imva::AOContourList list{p.contours.data(), int32_t(p.contours.size()), int32_t(p.contours.size())};
    std::vector<int32_t> wide(360, 0);
    imva::AOChineseProc(p.gray.data(), 0, 0, 0, &list, p.width, p.height, p.width, 2, 0, 0.0, wide.data());
    const std::array<int, 4> v = {wide[0], wide[90], wide[180], wide[270]};
    const int best = int(std::max_element(v.begin(), v.end()) - v.begin());
    if (v[size_t(best)] == 0) return -1;
    for (int k = 0; k < 4; ++k)
        if (k != best && v[size_t(k)] == v[size_t(best)]) return -1;
    return best * 90;
}

}  // namespace

int main() {
    imva::InitializeLibEx2("bench", nullptr, 0, nullptr, nullptr);
    std::printf("dpi  pages  engine-right  engine-undecided  strokes-right  with-votes-right  improved  worsened\n");
    for (const int dpi : {150, 200, 300, 400, 600}) {
        const int size = (11 * dpi + 36) / 72; /* 11 points */
        int pages = 0, engineRight = 0, engineUndecided = 0, strokesRight = 0, withRight = 0, improved = 0,
            worsened = 0;
        for (const char* face : {"noto-sans-sc", "noto-serif-sc", "wqy-zenhei"}) {
            if (!textpages::FaceInstalled(face)) continue;
            for (uint32_t seed = 1; seed <= 2; ++seed) {
                GlyphPage p = Render(face, size, seed);
                for (int q = 0; q < 4; ++q) {
                    const int truth = q * 90;
                    const int e = Engine(p, dpi), s = Strokes(p);
                    const int with = e >= 0 ? e : s;
                    ++pages;
                    engineRight += e == truth;
                    engineUndecided += e < 0;
                    strokesRight += s == truth;
                    withRight += with == truth;
                    improved += e != truth && with == truth;
                    worsened += e == truth && with != truth;
                    p = Turn(p);
                }
            }
        }
        std::printf("%3d  %5d  %12d  %16d  %13d  %16d  %8d  %8d\n", dpi, pages, engineRight, engineUndecided,
                    strokesRight, withRight, improved, worsened);
    }
    return 0;
}
