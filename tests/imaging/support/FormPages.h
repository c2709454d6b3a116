/* Seeded form pages with a per-pixel label map, for the colour dropout,
 * keep, colour detection, filter and threshold tests and benchmarks.
 *
 * A form is drawn on an RGB canvas: an optional dark scanner border, paper
 * (white, cream, tinted or dark), light gray pre-print boxes, coloured
 * ruling (red, green or blue), black text strokes, a red stamp, blue
 * signature strokes and a many-hued photo patch. Every pixel's label says
 * which of these it shows, so a test scores an output per class. Text can
 * come from a gray mask rendered elsewhere (ImageMagick with a DejaVu font
 * for readable pages). The form is packed in the library's layouts: 8-bit
 * gray, R G B, B G R and the two 32-bit orders, rows optionally padded. */
#ifndef VEXO_FORM_PAGES_H
#define VEXO_FORM_PAGES_H

#include <cstdint>
#include <vector>

namespace pagegen {

enum class Label : uint8_t { Paper, Text, Ruling, Stamp, Signature, PrePrint, Photo, Border };
constexpr int kLabels = 8;

enum class PaperKind { White, Cream, Tinted, Dark };
enum class RulingColour { Red, Green, Blue };

struct FormSpec {
    int width = 850, height = 1100, dpi = 100;
    PaperKind paper = PaperKind::White;
    RulingColour ruling = RulingColour::Red;
    bool border = false, stamp = true, signature = true, prePrint = true, photo = false, text = true;
    uint32_t seed = 1;
    /* Optional text mask (width x height, 0 ink .. 255 paper) used instead of strokes. */
    const std::vector<uint8_t>* textMask = nullptr;
};

/* The colours the forms use, for the tests' dropout and keep settings. */
struct FormColours {
    uint8_t paper[3], ruling[3], text[3], stamp[3], signature[3], prePrint[3];
};
FormColours ColoursOf(const FormSpec& spec);

struct Form {
    int width, height;
    std::vector<uint8_t> rgb;     /* R, G, B */
    std::vector<Label> label;     /* one per pixel */
    uint64_t Count(Label l) const;
};
Form MakeForm(const FormSpec& spec);

/* Wear of a scanned sheet laid over the paper pixels only (their label
 * stays Paper): fibre texture (a seeded +-amplitude pattern of blobs a few
 * pixels across), a lamp gradient darkening the paper linearly from the
 * left edge (0) to the right edge (gradient levels), and show-through of a
 * mirrored copy of the text, lighter than the text by the given share. */
struct PaperWear {
    int texture = 6, gradient = 18;
    double showThrough = 0.85; /* 0: none; 0.85: the text's darkness x 0.15 */
    uint32_t seed = 3;
};
void WearPaper(Form& form, const PaperWear& wear);

enum class FormLayout { Gray8, Rgb24, Bgr24, Rgbx32, Xrgb32 };
struct PackedForm {
    FormLayout layout;
    int width, height;
    uint32_t bytesPerLine;
    uint8_t scanMode, bitsPerPixel;
    std::vector<uint8_t> data;
};
/* Rows of width x pixel bytes plus padBytes of junk. Gray8 is the
 * luminance (3R + 6G + B) / 10; fourth bytes are a seeded junk value. */
PackedForm PackForm(const Form& form, FormLayout layout, int padBytes = 0, uint32_t seed = 7);

/* Share (0..1) of the pixels of a label whose gray output value satisfies
 * the test (out: width x height, rows `bytesPerLine` apart). */
double ShareGray(const Form& form, const uint8_t* out, uint32_t bytesPerLine, Label l, int lo, int hi);
/* The same for a 1-bit output (set bit white): the share that is white or black,
 * over the 8 x bytesPerLine columns its rows hold. */
double ShareBits(const Form& form, const uint8_t* out, uint32_t bytesPerLine, Label l, bool white);

}  // namespace pagegen

#endif
