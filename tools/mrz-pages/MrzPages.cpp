/*
 * Builds the zone lines of three document layouts and renders such lines as a synthetic scan. The
 * line builders share one padding helper and one check digit routine, and a padded field gets its
 * padding before its digit is computed. Rendering paints an upright canvas of doubles with
 * FreeType, then turns it by sampling backwards into bytes with seeded noise. The number of zone
 * lines, not the size of the document, decides between the card and the booklet layout.
 */
#include "MrzPages.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <random>

namespace mrzpages {
namespace {

// Anything but a digit or a capital counts as 0, so the filler needs no case of its own, and a
// lower-case letter adds nothing to a sum either.
int Value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
    return 0;
}

// The resize both fills and cuts: "AB 12" padded to 9 becomes "AB<12<<<<", while a longer text
// loses its tail without notice.
std::string Pad(std::string s, size_t n) {
    for (char& c : s)
        if (c == ' ' || c == '-') c = '<';
    s.resize(n, '<');
    return s;
}

// The double filler parts surname from given names. When the field is too short, the cut takes the
// end of the given names first.
std::string Name(const Person& p, size_t n) { return Pad(p.surname + "<<" + p.given, n); }

struct Rgb {
    double r, g, b;
};

struct Canvas {
    int w, h;
    std::vector<double> px; /* three channels */
    // The far corner is exclusive, and the rectangle is clipped to the canvas, so coordinates
    // outside it are allowed.
    void Fill(int x0, int y0, int x1, int y1, Rgb c) {
        for (int y = std::max(y0, 0); y < std::min(y1, h); ++y)
            for (int x = std::max(x0, 0); x < std::min(x1, w); ++x) {
                double* p = &px[(size_t(y) * w + x) * 3];
                p[0] = c.r, p[1] = c.g, p[2] = c.b;
            }
    }
    /* Draws a text with its first glyph's origin at (x, baseline), one
       glyph per pitch. */
    void Text(FT_Face face, const std::string& text, double x, int baseline, double pitch, Rgb ink) {
        for (size_t i = 0; i < text.size(); ++i) {
            // Skipping a blank or a glyph that fails to load leaves a gap of one pitch, because
            // positions come from the index i.
            if (text[i] == ' ') continue;
            if (FT_Load_Char(face, FT_ULong(uint8_t(text[i])), FT_LOAD_RENDER)) continue;
            const FT_GlyphSlot g = face->glyph;
            // The whole offset is rounded, not a running sum, so a fractional pitch does not
            // drift: at 16.5 the glyphs start at 0, 17 and 33. The bitmap's top is measured
            // upwards from the baseline, hence the subtraction.
            const int gx = int(std::lround(x + i * pitch)) + g->bitmap_left, gy = baseline - g->bitmap_top;
            for (unsigned r = 0; r < g->bitmap.rows; ++r)
                for (unsigned c = 0; c < g->bitmap.width; ++c) {
                    const int X = gx + int(c), Y = gy + int(r);
                    if (X < 0 || Y < 0 || X >= w || Y >= h) continue;
                    // Coverage serves as opacity: 255 replaces the paper with ink, 0 leaves it.
                    // Rows are stepped by the bitmap's own pitch, which can differ from its width.
                    const double a = g->bitmap.buffer[r * g->bitmap.pitch + c] / 255.0;
                    double* p = &px[(size_t(Y) * w + X) * 3];
                    p[0] += (ink.r - p[0]) * a, p[1] += (ink.g - p[1]) * a, p[2] += (ink.b - p[2]) * a;
                }
        }
    }
};

}  // namespace

char CheckDigit(const std::string& text) {
    static const int weights[3] = {7, 3, 1};
    int sum = 0;
    // The weights repeat 7, 3, 1. For "520727" the sum is 35 + 6 + 0 + 49 + 6 + 7 = 103, so the
    // digit is 3.
    for (size_t i = 0; i < text.size(); ++i) sum += Value(text[i]) * weights[i % 3];
    return char('0' + sum % 10);
}

std::vector<std::string> Td3Lines(const Person& p) {
    const std::string one = "P<" + Pad(p.state, 3) + Name(p, 39);
    const std::string number = Pad(p.number, 9), optional = Pad(p.optional, 14);
    const std::string a = number + CheckDigit(number), b = p.birth + CheckDigit(p.birth),
                      e = p.expiry + CheckDigit(p.expiry), o = optional + CheckDigit(optional);
    // The last digit covers number, birth, expiry and optional data, each with its own digit, but
    // neither nationality nor sex. The parts add up to 10 + 3 + 7 + 1 + 7 + 15 + 1 = 44 only if
    // both dates have six characters, as they are not padded.
    const std::string two = a + Pad(p.nationality, 3) + b + p.sex + e + o + CheckDigit(a + b + e + o);
    return {one, two};
}

std::vector<std::string> MrvLines(const Person& p, int length) {
    const std::string one = "V<" + Pad(p.state, 3) + Name(p, size_t(length - 5));
    const std::string number = Pad(p.number, 9);
    // The fields before the optional data take 28 characters, which leaves 16 of 44 or 8 of 36. A
    // length under 28 would turn into a huge size_t. This layout ends without an overall digit.
    const std::string two = number + CheckDigit(number) + Pad(p.nationality, 3) + p.birth + CheckDigit(p.birth) +
                            p.sex + p.expiry + CheckDigit(p.expiry) + Pad(p.optional, size_t(length - 28));
    return {one, two};
}

std::vector<std::string> Td1Lines(const Person& p) {
    const std::string number = Pad(p.number, 9);
    const std::string one = "I<" + Pad(p.state, 3) + number + CheckDigit(number) + Pad("", 15);
    std::string two = p.birth + CheckDigit(p.birth) + p.sex + p.expiry + CheckDigit(p.expiry) +
                      Pad(p.nationality, 3) + Pad(p.optional, 11);
    // Joins the first line from the number onwards with birth, expiry and optional data of the
    // second. Index 7 (sex) and 15 to 17 (nationality) are left out, so moving a field means
    // changing these offsets. The 29 characters so far become 30.
    two += CheckDigit(one.substr(5) + two.substr(0, 7) + two.substr(8, 7) + two.substr(18, 11));
    return {one, two, Name(p, 30)};
}

Page RenderPage(const std::string& fontPath, const Spec& s) {
    Page page;
    FT_Library lib;
    if (FT_Init_FreeType(&lib)) return page;
    FT_Face face;
    if (FT_New_Face(lib, fontPath.c_str(), 0, &face)) {
        FT_Done_FreeType(lib);
        return page;
    }
    const double dpi = s.dpi;
    // Without colour the three channels are equal, which is why the scan can later take just the
    // first one.
    const Rgb paper = s.colour ? Rgb{238, 231, 212} : Rgb{234, 234, 234};
    const Rgb ink = s.colour ? Rgb{28, 30, 48} : Rgb{30, 30, 30};
    Canvas doc{int(s.width * dpi), int(s.height * dpi), {}};
    doc.px.resize(size_t(doc.w) * doc.h * 3);
    doc.Fill(0, 0, doc.w, doc.h, paper);
    const bool card = s.lines.size() == 3;
    /* the visual zone: a photo and a few printed lines */
    const double photoTop = card ? 0.45 : 0.35, photoBottom = card ? 1.35 : 2.15;
    doc.Fill(int(0.2 * dpi), int(photoTop * dpi), int((card ? 0.95 : 1.35) * dpi), int(photoBottom * dpi),
             s.colour ? Rgb{150, 110, 96} : Rgb{120, 120, 120});
    FT_Set_Pixel_Sizes(face, 0, FT_UInt(std::lround(dpi * 0.09)));
    const char* visual[] = {card ? "IDENTITY CARD" : "PASSPORT", "ERIKSSON", "ANNA MARIA", "12 AUG 1974"};
    for (int k = 0; k < 4; ++k)
        doc.Text(face, visual[k], (card ? 1.1 : 1.55) * dpi, int((card ? 0.3 : 0.55) * dpi + k * 0.2 * dpi),
                 dpi * 0.055, ink);
    /* the zone: ten characters an inch, capitals 2.42 mm high (the font's
       size 1), 0.17 inch from line to line, the last line 0.2 inch above
       the document's edge */
    const double pitch = dpi / 10;
    // Replaces the size set for the visual zone. At 300 dpi this is 41.7, rounded to 42 pixels.
    FT_Set_Pixel_Sizes(face, 0, FT_UInt(std::lround(dpi * 0.139)));
    const int n = int(s.lines.size());
    for (int l = 0; l < n; ++l) {
        // Centres the line by its character count: 44 characters at 300 dpi take 44 * 30 = 1320
        // pixels.
        const double left = (doc.w - pitch * s.lines[l].size()) / 2;
        const int baseline = int(doc.h - 0.2 * dpi - (n - 1 - l) * 0.17 * dpi);
        doc.Text(face, s.lines[l], left, baseline, pitch, ink);
    }
    // The face goes first, since closing the library also destroys the faces it still owns. From
    // here on only the canvas is needed.
    FT_Done_Face(face);
    FT_Done_FreeType(lib);

    /* the scan: the document turned so that its zone lies on the asked
       edge, skewed, on the white of the scanner's lid */
    static const double turns[4] = {180, -90, 0, 90};
    const double theta = (turns[s.edge & 3] + s.skew) * M_PI / 180, c = std::cos(theta), sn = std::sin(theta);
    /* cards come cut close, as a card scan is cropped to the card */
    const double margin = (card ? 0.04 : 0.15) * dpi;
    const double hw = doc.w / 2.0, hh = doc.h / 2.0;
    // The box that encloses the turned document; at 90 degrees width and height simply change
    // places.
    const double ow = std::fabs(c) * doc.w + std::fabs(sn) * doc.h, oh = std::fabs(sn) * doc.w + std::fabs(c) * doc.h;
    page.width = int(ow + 2 * margin), page.height = int(oh + 2 * margin);
    page.channels = s.colour ? 3 : 1;
    page.pixels.assign(size_t(page.width) * page.height * page.channels, 0);
    std::mt19937 rng(s.seed);
    std::uniform_int_distribution<int> noise(-12, 12);
    const double lid[3] = {248, 248, 248};
    for (int y = 0; y < page.height; ++y)
        for (int x = 0; x < page.width; ++x) {
            /* counter-clockwise on the page: sample the document backwards */
            const double X = x - page.width / 2.0, Y = y - page.height / 2.0;
            // Turns the offset from the page's centre back into the document. At 90 degrees sx
            // follows -Y and sy follows X, so the zone at the document's bottom appears on the
            // right.
            const double sx = c * X - sn * Y + hw, sy = sn * X + c * Y + hh;
            double v[3] = {lid[0], lid[1], lid[2]};
            // The last column and row are excluded because the blend below also reads x0 + 1 and
            // y0 + 1.
            if (sx >= 0 && sy >= 0 && sx < doc.w - 1 && sy < doc.h - 1) {
                const int x0 = int(sx), y0 = int(sy);
                const double fx = sx - x0, fy = sy - y0;
                /* a gray page takes the first channel only */
                for (int k = 0; k < page.channels; ++k) {
                    auto at = [&](int xx, int yy) { return doc.px[(size_t(yy) * doc.w + xx) * 3 + k]; };
                    v[k] = (1 - fy) * ((1 - fx) * at(x0, y0) + fx * at(x0 + 1, y0)) +
                           fy * ((1 - fx) * at(x0, y0 + 1) + fx * at(x0 + 1, y0 + 1));
                }
            }
            // One value per pixel, drawn for the lid as well and shared by the colour channels, so
            // the noise changes brightness rather than hue.
            const int e = noise(rng);
            uint8_t* o = &page.pixels[(size_t(y) * page.width + x) * page.channels];
            // The clamp is needed even on the lid: 248 + 12 = 260 would wrap to 4 in a byte.
            if (s.colour)
                for (int k = 0; k < 3; ++k) o[k] = uint8_t(std::clamp(int(v[k]) + e, 0, 255));
            else
                o[0] = uint8_t(std::clamp(int(v[0]) + e, 0, 255));
        }
    return page;
}

}  // namespace mrzpages
