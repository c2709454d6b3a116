/* Synthetic scans for the crop-deskew engine's tests, benchmark and the
 * scanner emulator: a document of known size with text-like bars and
 * fiducial marks, turned by a known angle, on a scanner backing, with the
 * ground truth (angle, corners, fiducials, expected output size).
 *
 * Angles are in degrees; a positive angle turns the document counter-
 * clockwise on the image (rows grow downward), so its top edge rises to the
 * right. Lengths are in inches unless named in pixels. */
#ifndef VEXO_SCAN_GENERATOR_H
#define VEXO_SCAN_GENERATOR_H

#include <cstdint>
#include <functional>
#include <vector>

namespace scangen {

enum class Backing { Light, Dark, Striped, ColourCast };
/* What the document shows: text-like bars and fiducial marks, or a form of
 * the same bars and marks on coloured ruling with a red stamp. */
enum class Content { Bars, Form };
/* The form's ruling colour. */
enum class Ruling { Red, Green, Blue };
/* A printed ID card of the built-in laminator size (3.14 x 1.89 inches) in
 * place of the content: its front (red print) or rear (dark print bands). */
enum class IdCard { None, Front, Rear };

struct PageSpec {
    int dpi = 300;               /* horizontal resolution */
    int dpiY = 0;                /* vertical resolution; 0: the same as dpi */
    int channels = 3;            /* 1 gray, 3 RGB, 4 RGB plus a zero fourth byte */
    double scanWidth = 8.5;      /* the scanned area */
    double scanHeight = 12.5;
    double docWidth = 8.27;      /* the document (A4 by default) */
    double docHeight = 11.69;
    double centreX = 4.25;       /* document centre on the scan */
    double centreY = 6.25;
    double angle = 0;
    Backing backing = Backing::Light;
    bool shadows = false;        /* dark bands outside the leading and trailing edges */
    bool infrared = false;       /* also render the infrared plane */
    bool mirrored = false;       /* the rear of the sheet: content mirrored left to right */
    uint32_t seed = 1;           /* noise and content */
    int badColumn = -1;          /* a defective sensor column (pixel index) drawn at level 40 */
    Content content = Content::Bars;
    Ruling ruling = Ruling::Red; /* a form's ruling colour */
    bool text = false;           /* lines of rendered words (FreeType) in place of the text-like bars */
    int turn = 0;                /* the document's content turned clockwise by turn x 90 degrees */
    double cornerRadius = 0;     /* rounded document corners of this radius (a card's) */
    bool cornerCut = false;      /* with a radius: the corners cut straight across instead */
    double sleeve = 0;           /* a laminating sleeve: a clear margin this wide around the document */
    int holes = 0;               /* round punch holes of 6 mm, 12 mm from the left edge, 80 mm apart */
    bool marks = false;          /* registration marks down both sides, every inch (see FiducialsOnDocument) */
    /* dark bands on the paper along its top, left, right and bottom edges
     * (inches), as a copy of a page made with the copier's dark borders shows */
    double darkBorder[4] = {0, 0, 0, 0};
    /* Further documents on the same scan (a flatbed page), each with its own
     * size, centre, angle and content; the scan's resolutions, channels,
     * area and backing are this spec's. Where two overlap, the earlier lies on top. */
    std::vector<PageSpec> more;
    int patchCode = 0;           /* 1 to 10: a patch-code separator sheet of that type in place of the content */
    unsigned patchPage = 0;      /* with patchCode: only the scanner's page of this number (from 1) is the sheet */
    /* 1 to 6: the document lies in a carrier sheet of that type, centred
     * across the scan (the scanner emulator's pages; see CarrierSheet.h) */
    int carrierSheet = 0;
    /* What lies under the document in place of the backing (a carrier
     * sheet): the colour at scan pixel (x, y); unset: the backing. */
    std::function<void(int x, int y, double rgb[3])> backdrop;
    IdCard idCard = IdCard::None; /* an ID card's face in place of the content (size the document 3.14 x 1.89) */
};

/* The scanner backing's colour at scan pixel (x, y) of a spec (its backdrop aside). */
void BackingColour(const PageSpec& spec, int x, int y, double rgb[3]);

/* The level of the dark bands of `darkBorder`. */
constexpr int kDarkBorderLevel = 30;
/* Whether a point of the document (inches) lies in one of its dark bands. */
bool InDarkBorder(const PageSpec& spec, double u, double v);

/* Whether a point of the document (inches) lies in one of its punch holes. */
bool InPunchHole(const PageSpec& spec, double u, double v);

/* The ID card's colours: its tinted ground, the front's red print and the
 * rear's dark print; IdCardColour gives the face's colour at a point of the
 * card (inches from its top-left corner, upright). */
constexpr uint8_t kIdCardGround[3] = {200, 226, 236};
constexpr uint8_t kIdCardRed[3] = {212, 42, 50};
constexpr uint8_t kIdCardDark[3] = {32, 32, 34};
const uint8_t* IdCardColour(IdCard face, double u, double v);

/* The form's colours: its ruling (red, green, blue) and its stamp. Each
 * ruling is an ink of printed forms (a brick red, a leaf green, a slate
 * blue) that reads as light as the paper in its own colour channel, so that
 * a scanner's colour filter of that colour drops it, and dark in the other
 * two; and that the image library's dropout of its colour removes from the
 * scanned colour page. */
constexpr uint8_t kFormRuling[3][3] = {{225, 60, 55}, {118, 210, 48}, {123, 104, 238}};
constexpr uint8_t kFormStamp[3] = {205, 30, 40};
/* Whether a point of the document (inches) lies on the form's ruling or stamp. */
bool OnFormRuling(const PageSpec& spec, double u, double v);
bool OnFormStamp(const PageSpec& spec, double u, double v);
/* The distance of a point of the document (inches) from its outline, negative
 * outside: the rectangle's edges, with rounded or cut corners as the spec asks. */
double DocDistance(const PageSpec& spec, double u, double v);
/* The ink level of the text bars (or of rendered text wherever it covers the
 * point) and fiducial marks at a point of the document (0: none). */
double InkOf(const PageSpec& spec, double u, double v);

struct Point {
    double x, y; /* pixels of the scan */
};

/* The vertical resolution of a spec. */
int DpiY(const PageSpec& spec);

/* Pixel positions and sizes are at the spec's horizontal resolution across
 * and its vertical resolution down; the angle is the document's on paper. */
struct Truth {
    double angle;
    Point corners[4];           /* top-left, top-right, bottom-right, bottom-left of the document */
    double expectedWidth;       /* deskewed output the engine should give: the document less */
    double expectedHeight;      /* 0.02 inch on every side, in pixels */
    std::vector<Point> fiducials;      /* centres on the scan */
    std::vector<Point> fiducialsOut;   /* centres in the expected output */
    int lowestRow;              /* the scan row of the document's lowest corner */
};

struct Page {
    int width = 0, height = 0, stride = 0, channels = 3;
    std::vector<uint8_t> pixels;
    std::vector<uint8_t> ir;     /* one byte per pixel, stride = width; empty without infrared */
    Truth truth{};
};

/* Pixel size of the scan of a spec. */
int ScanWidthPx(const PageSpec& spec);
int ScanHeightPx(const PageSpec& spec);

/* Renders rows [y0, y0 + rows) of a page side into a caller buffer (stride
 * bytes apart; channels bytes per pixel); ir may be null. */
void RenderRows(const PageSpec& spec, int y0, int rows, uint8_t* out, int stride, uint8_t* ir, int irStride);

Page Render(const PageSpec& spec);
Truth Ground(const PageSpec& spec);

/* The rendered text of a document with `text` set, as it reads upright
 * (before its turn): ink coverage 0 to 255, one byte a pixel, at the spec's
 * horizontal resolution over the document's size (width and height
 * exchanged for odd turns). */
std::vector<uint8_t> UprightText(const PageSpec& spec, int* width, int* height);

/* The rear of a duplex sheet: the same document seen from behind (mirrored
 * left to right), so its angle is the negated front angle. */
PageSpec RearOf(const PageSpec& front);

/* Centres of the fiducial marks in document coordinates (inches from the
 * document's top-left corner): four squares near the corners, then one
 * asymmetric bar near the top-left square; with `marks`, then the
 * registration marks, squares of 0.1 inch in the corner squares' columns,
 * 1.45, 2.45 ... inches from the top edge down to 1 inch above the bottom
 * edge, left and right in turn. */
std::vector<Point> FiducialsOnDocument(const PageSpec& spec);

}  // namespace scangen

#endif
