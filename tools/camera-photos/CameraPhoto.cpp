/* The photograph is drawn backwards: every pixel is mapped through the
 * homography from the page's quadrilateral to the page, and takes the
 * page's pixel there or the desk's. */
#include "CameraPhoto.h"

#include <algorithm>
#include <cmath>
#include <random>

#include "TextPage.h"

namespace cameraphotos {

namespace {

/* Solves the 8 x 8 system of the homography that maps src[i] to dst[i]. */
void Homography(const Point src[4], const Point dst[4], double h[9]) {
    double a[8][9] = {};
    for (int i = 0; i < 4; ++i) {
        const double x = src[i].x, y = src[i].y, u = dst[i].x, v = dst[i].y;
        const double r1[9] = {x, y, 1, 0, 0, 0, -u * x, -u * y, u};
        const double r2[9] = {0, 0, 0, x, y, 1, -v * x, -v * y, v};
        std::copy(r1, r1 + 9, a[2 * i]);
        std::copy(r2, r2 + 9, a[2 * i + 1]);
    }
    for (int c = 0; c < 8; ++c) {
        int p = c;
        for (int r = c + 1; r < 8; ++r)
            if (std::fabs(a[r][c]) > std::fabs(a[p][c])) p = r;
        std::swap(a[c], a[p]);
        for (int r = 0; r < 8; ++r) {
            if (r == c) continue;
            const double f = a[r][c] / a[c][c];
            for (int k = c; k < 9; ++k) a[r][k] -= f * a[c][k];
        }
    }
    for (int i = 0; i < 8; ++i) h[i] = a[i][8] / a[i][i];
    h[8] = 1;
}

}  // namespace

Photo MakePhoto(const PhotoSpec& spec) {
    Photo photo;
    photo.width = spec.width, photo.height = spec.height, photo.channels = spec.colour ? 3 : 1;
    photo.angle = spec.angle;
    /* The page: A4 proportions, rendered at the scale it has on the photograph. */
    const double ph = spec.pageHeight * spec.height, pw = ph / 1.414;
    textpages::PageSpec ps;
    ps.dpi = std::max(20, int(ph / 11.69 + 0.5));
    ps.pointSize = 14;
    ps.noise = 0;
    ps.paper = {232, 229, 222};
    ps.seed = spec.seed;
    textpages::Page page = textpages::RenderPage(ps);
    if (spec.quarters % 4) page = textpages::Turn(page, spec.quarters);
    photo.pageWidth = int(pw + 0.5), photo.pageHeight = int(ph + 0.5);
    if (spec.quarters % 2) std::swap(photo.pageWidth, photo.pageHeight);
    const double w = photo.pageWidth, h = photo.pageHeight;

    /* Corners: the rectangle about the centre, the top edge shortened for
     * the perspective, then turned. */
    const double cx = spec.width / 2.0 + spec.shiftX, cy = spec.height / 2.0 + spec.shiftY;
    const double top = w * (1 - spec.perspective) / 2, bottom = w / 2;
    const Point local[4] = {{-top, -h / 2}, {top, -h / 2}, {-bottom, h / 2}, {bottom, h / 2}};
    const double a = spec.angle * M_PI / 180, ca = std::cos(a), sa = std::sin(a);
    for (int i = 0; i < 4; ++i)
        photo.corners[i] = {cx + local[i].x * ca - local[i].y * sa, cy + local[i].x * sa + local[i].y * ca};
    const Point pageCorners[4] = {{0, 0}, {double(page.width), 0}, {0, double(page.height)},
                                  {double(page.width), double(page.height)}};
    double H[9];
    Homography(photo.corners, pageCorners, H);

    std::mt19937 rng(spec.seed * 7919u + 13);
    std::normal_distribution<double> noise(0, spec.noise);
    photo.pixels.resize(size_t(spec.width) * size_t(spec.height) * size_t(photo.channels));
    for (int y = 0; y < spec.height; ++y)
        for (int x = 0; x < spec.width; ++x) {
            const double d = H[6] * x + H[7] * y + H[8];
            const double u = (H[0] * x + H[1] * y + H[2]) / d, v = (H[3] * x + H[4] * y + H[5]) / d;
            double rgb[3];
            if (u >= 0 && v >= 0 && u < page.width - 1 && v < page.height - 1) {
                const int iu = int(u), iv = int(v);
                const double fu = u - iu, fv = v - iv;
                for (int c = 0; c < 3; ++c) {
                    auto px = [&](int uu, int vv) { return double(page.rgb[(size_t(vv) * page.width + uu) * 3 + c]); };
                    rgb[c] = (1 - fu) * (1 - fv) * px(iu, iv) + fu * (1 - fv) * px(iu + 1, iv) +
                             (1 - fu) * fv * px(iu, iv + 1) + fu * fv * px(iu + 1, iv + 1);
                }
            } else {
                /* desk: grain along x, a few broad streaks */
                const double grain = 10 * std::sin(y * 0.11 + 3 * std::sin(x * 0.013)) + 6 * std::sin(x * 0.031);
                if (spec.surround == Surround::Dark) {
                    rgb[0] = 92 + grain, rgb[1] = 66 + grain * 0.8, rgb[2] = 45 + grain * 0.6;
                } else if (spec.surround == Surround::Slate) {
                    rgb[0] = 58 + grain, rgb[1] = 56 + grain, rgb[2] = 54 + grain;
                } else if (spec.surround == Surround::Bright) {
                    rgb[0] = 250 + grain * 0.3, rgb[1] = 250 + grain * 0.3, rgb[2] = 248 + grain * 0.3;
                } else {
                    rgb[0] = 246 + grain * 0.3, rgb[1] = 234 + grain * 0.3, rgb[2] = 90 + grain * 0.3;
                }
            }
            const double shade = 1 - spec.light * (0.6 * x / spec.width + 0.4 * y / spec.height);
            uint8_t out[3];
            for (int c = 0; c < 3; ++c) out[c] = uint8_t(std::clamp(rgb[c] * shade + noise(rng), 0.0, 255.0));
            const size_t at = (size_t(y) * spec.width + x) * size_t(photo.channels);
            if (spec.colour) {
                std::copy(out, out + 3, photo.pixels.begin() + long(at));
            } else {
                photo.pixels[at] = uint8_t((3 * out[0] + 6 * out[1] + out[2]) / 10);
            }
        }
    return photo;
}

}  // namespace cameraphotos
