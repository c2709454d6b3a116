/* The synthetic portrait the round-trip tests, the benchmark and the fuzz
 * seeds are built from. */
#include <cmath>
#include <vector>

#include "PhotoEncoder.h"
#include "Welkor.h"

namespace welkor_enc {

namespace {

struct Corner {
    int x, y;
    uint8_t rgb[3];
};
/* Corner points in the order the shape block carries them; point 3 is the
 * one taken even at (0, 0). */
const Corner kCorners[4] = {
    {101, 0, {170, 200, 235}}, {101, 125, {110, 140, 190}}, {0, 125, {140, 170, 215}}, {0, 0, {205, 222, 240}}};

double Sq(double v) { return v * v; }

// Together with the two tests below it forms one connected figure: the head ends at y 74, the neck
// runs from 66 to 92, and the shoulder ellipse begins at 140 - 48 = 92. MakePortrait stores a
// single contour, so moved numbers must keep the three parts touching.
bool InHead(int x, int y) { return Sq((x - 51) / 22.0) + Sq((y - 46) / 28.0) <= 1.0; }
bool InNeck(int x, int y) { return x >= 43 && x <= 59 && y >= 66 && y <= 92; }
bool InShoulders(int x, int y) { return Sq((x - 51) / 49.0) + Sq((y - 140) / 48.0) <= 1.0; }

// Bilinear blend of the four corner colours, top and bottom edge first, then between them. For x
// up to 101 and y up to 125 the weights stay within 0 to 1, so the result fits a byte; (101, 0)
// gives exactly kCorners[0].
void Background(int x, int y, uint8_t* px) {
    const double u = x / 101.0, v = y / 125.0;
    for (int ch = 0; ch < 3; ++ch) {
        const double top = kCorners[3].rgb[ch] * (1 - u) + kCorners[0].rgb[ch] * u;
        const double bottom = kCorners[2].rgb[ch] * (1 - u) + kCorners[1].rgb[ch] * u;
        px[ch] = static_cast<uint8_t>(std::lround(top * (1 - v) + bottom * v));
    }
}

void Person(int x, int y, uint8_t* px) {
    double rgb[3];
    if (InHead(x, y) || InNeck(x, y)) {
        // The shade is 1.0 at the face centre and 0.75 on the head's rim. The neck lies beyond the
        // rim and gets darker still: about 0.33 at (51, 92).
        const double shade = 1.0 - 0.25 * (Sq((x - 51) / 22.0) + Sq((y - 46) / 28.0));
        rgb[0] = 226 * shade;
        rgb[1] = 178 * shade;
        rgb[2] = 146 * shade;
        // Below row 30 only a band along the rim is hair: at y 40 the columns 30, 31, 71 and 72.
        // Eyes and mouth come later so that they overwrite it.
        if (y < 30 || (InHead(x, y) && Sq((x - 51) / 22.0) + Sq((y - 40) / 28.0) > 0.8 && y < 46))
            rgb[0] = 70, rgb[1] = 48, rgb[2] = 34;  /* hair */
        if ((Sq((x - 42) / 3.5) + Sq((y - 44) / 2.0) <= 1) || (Sq((x - 60) / 3.5) + Sq((y - 44) / 2.0) <= 1))
            rgb[0] = 40, rgb[1] = 30, rgb[2] = 30;  /* eyes */
        if (Sq((x - 51) / 7.0) + Sq((y - 62) / 2.0) <= 1) rgb[0] = 170, rgb[1] = 80, rgb[2] = 80;  /* mouth */
    } else {
        const double shade = 0.8 + 0.2 * (y - 92) / 34.0;
        rgb[0] = 40 * shade;
        rgb[1] = 52 * shade;
        rgb[2] = 90 * shade;
        // The integer division narrows the collar by one pixel a side every three rows, from 23
        // pixels at y 93 to the single column 51 at y 125.
        if (std::abs(x - 51) < 12 - (y - 92) / 3) rgb[0] = rgb[1] = rgb[2] = 235;  /* collar */
    }
    for (int ch = 0; ch < 3; ++ch) px[ch] = static_cast<uint8_t>(std::lround(std::fmin(255, std::fmax(0, rgb[ch]))));
}

}  // namespace

Portrait MakePortrait() {
    Portrait p;
    const int w = p.picture.width, h = p.picture.height;
    std::vector<uint8_t> silhouette(static_cast<size_t>(w) * h, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (InHead(x, y) || InNeck(x, y) || InShoulders(x, y)) silhouette[static_cast<size_t>(y) * w + x] = 255;

    trace_buffer traces;
    CTrace tracer(&traces);
    tracer.Contour(silhouette.data(), w, h);
    const trace_header& t = *tracer.Current();
    Contour contour;
    contour.x = t.start_x;
    contour.y = t.start_y;
    contour.codes.assign(t.codes, t.codes + t.length);
    p.shape.contours.push_back(contour);
    p.shape.corners = true;
    for (int k = 0; k < 4; ++k) {
        p.shape.points[k].x = kCorners[k].x;
        p.shape.points[k].y = kCorners[k].y;
        for (int ch = 0; ch < 3; ++ch) p.shape.points[k].rgb[ch] = kCorners[k].rgb[ch];
    }

    // The picture is painted from the mask the decoder fills out of the traced contour, not from
    // the silhouette, so person and background meet exactly where the decoded mask has its edge.
    const std::vector<uint8_t> mask = ShapeMask(p.shape, w, h);
    p.picture.rgb.resize(static_cast<size_t>(w) * h * 3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* px = &p.picture.rgb[(static_cast<size_t>(y) * w + x) * 3];
            if (mask[static_cast<size_t>(y) * w + x])
                Person(x, y, px);
            else
                Background(x, y, px);
        }
    return p;
}

std::array<uint8_t, welkor::kPhotoMessageSize> PortraitMessage(const PhotoOptions& options, bool shape) {
    const Portrait portrait = MakePortrait();
    StreamSpec spec = EncodePicture(portrait.picture, shape ? &portrait.shape : nullptr, options);
    // Only the automatic length is replaced; a length the caller set stays as EncodePicture left
    // it.
    if (options.data_length == kAutoLength) spec.data_length = MaxDataLength(spec);
    return MaskMessage(AssembleStream(spec));
}

}  // namespace welkor_enc
