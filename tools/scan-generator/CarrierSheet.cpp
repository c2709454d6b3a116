#include "CarrierSheet.h"

#include <cmath>

namespace scangen {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kPatternLeft = 0.2; /* the pattern's start from the sheet's left edge (face up) */
constexpr double kBarLength[2] = {8.593, 8.396};

const CellPattern kCells1{68, {6, 29, 52, 63, 64, 65, 66, 67}, {61}, 0.345, 0.69, 0.093 - 0.04};
const CellPattern kCells5{68, {6, 28, 50}, {13, 14, 17, 18, 19}, 0.236, 0.472, 0.093};
const CellPattern kCells6{24, {5, 16, 17, 18, 20, 21, 22}, {16, 17, 18, 19, 20, 21, 22}, 0.335, 0.551, -0.087 - 0.04};

/* The sheet's frame on the scan (the front's geometry): the sheet turns
 * about its pivot (pu, pv), a point of the sheet at (cx, cy) on the scan. */
struct SheetFrame {
    double c, s, cx, cy, w, h, pu, pv;
    void ToSheet(double x, double y, double* u, double* v) const {
        const double dx = x - cx, dy = y - cy;
        *u = dx * c - dy * s + pu;
        *v = dx * s + dy * c + pv;
    }
    void ToScan(double u, double v, double* x, double* y) const {
        const double du = u - pu, dv = v - pv;
        *x = cx + du * c + dv * s;
        *y = cy - du * s + dv * c;
    }
};

/* The length below the pattern band (the bar types' rule). */
double BelowBand(int type) { return type == 6 ? 4.07 : 12.59; }

/* The pivot lies across the middle, half the length below the band from
 * the sheet's top: a sheet's top and pattern do not move with its length. */
SheetFrame FrameOf(const CarrierSheetSpec& p) {
    const double a = p.angle * kPi / 180, w = SheetWidth(p.type), h = SheetLength(p.type);
    const double pv = BelowBand(p.type) / 2;
    return {std::cos(a), std::sin(a), p.sheetLeft + w / 2, p.sheetTop + pv, w, h, w / 2, pv};
}

double ScanWidthOf(const CarrierSheetSpec& p) {
    return p.scanWidth > 0 ? p.scanWidth : p.sheetLeft + SheetWidth(p.type) + 0.3;
}
double ScanHeightOf(const CarrierSheetSpec& p) {
    return p.scanHeight > 0 ? p.scanHeight : p.sheetTop + SheetLength(p.type) + 0.6;
}

/* The pattern's extent along its top line from the sheet's left edge (face up). */
void PatternSpan(int type, double* begin, double* end) {
    const CellPattern* cp = CellPatternOf(type);
    *begin = kPatternLeft + (type == 2 ? 0.197 : 0);
    *end = kPatternLeft + (cp ? cp->cells * 0.125 + cp->endOffset : kBarLength[type == 4]);
}

/* The print at pattern point (pu from the pattern's start, pv below its top
 * line); -1 where the sheet shows. */
int PrintAt(const CarrierSheetSpec& p, double pu, double pv) {
    const CellPattern* cp = CellPatternOf(p.type);
    if (!cp) {
        const double length = kBarLength[p.type == 4];
        if (pu < 0 || pu >= length) return -1;
        if (pv >= 0.06 && pv < 0.415) return 20;
        if (pv >= kBarRuleDepth && pv < kBarRuleDepth + 0.02) return 60;
        return -1;
    }
    const double cut = p.type == 2 ? 0.197 : 0, end = cp->cells * 0.125 + cp->endOffset;
    if (pu < cut || pu >= end || pv < 0 || pv >= kCellBandDepth) return -1;
    const bool black = p.type == 6 && p.blackSheet;
    const int band = black ? 200 : 60, bright = black ? 40 : 210;
    const int t = int(std::floor(pu / 0.125));
    const double cu = pu - t * 0.125;
    const bool inCell = cu >= 0.01 && cu <= 0.115;
    if (inCell && cp->brightA.count(t) && pv >= cp->depthA - 0.01 && pv <= cp->depthA + 0.065) return bright;
    if (inCell && cp->brightB.count(t) && pv >= cp->depthB - 0.01 && pv <= cp->depthB + 0.065) return bright;
    return band;
}

/* The sheet (or the backing beside it) at a scan pixel, in the front's geometry. */
void SheetColour(const CarrierSheetSpec& p, const PageSpec& page, const SheetFrame& f, int px, int py, int bx,
                 double rgb[3]) {
    BackingColour(page, bx, py, rgb);
    double u, v;
    f.ToSheet((px + 0.5) / p.dpi, (py + 0.5) / (p.dpiY > 0 ? p.dpiY : p.dpi), &u, &v);
    if (u < 0 || v < 0 || u >= f.w || v >= f.h) return;
    const bool black = p.type == 6 && p.blackSheet;
    /* the clear sleeve tints the backing a little; the black sheet hides it */
    double level = black ? 30 : 0.96 * (0.299 * rgb[0] + 0.587 * rgb[1] + 0.114 * rgb[2]) + 0.04 * 235;
    const double pu = (p.turnedOver ? f.w - u : u) - kPatternLeft;
    const int print = PrintAt(p, pu, v);
    if (print >= 0) level = print;
    rgb[0] = rgb[1] = rgb[2] = level;
}

}  // namespace

const CellPattern* CellPatternOf(int type) {
    switch (type) {
        case 1:
        case 2:
            return &kCells1;
        case 5:
            return &kCells5;
        case 6:
            return &kCells6;
        default:
            return nullptr;
    }
}

double SheetWidth(int type) { return type == 6 ? 3.5 : 9.3; }
/* The length that the crop inside the sleeve takes for the sheet lies below
 * its pattern (from the pattern's lower edge, the bar types' rule). */
double SheetLength(int type) { return BelowBand(type) + (CellPatternOf(type) ? kCellBandDepth : kBarRuleDepth); }

PageSpec CarrierSheetPage(const CarrierSheetSpec& p) {
    const SheetFrame f = FrameOf(p);
    PageSpec doc;
    doc.dpi = p.dpi;
    doc.dpiY = p.dpiY;
    doc.channels = p.channels;
    doc.backing = p.backing;
    doc.seed = p.seed;
    doc.scanWidth = ScanWidthOf(p);
    doc.scanHeight = ScanHeightOf(p);
    doc.docWidth = p.docWidth;
    doc.docHeight = p.docHeight;
    doc.angle = p.angle;
    doc.idCard = p.idCard;
    doc.sleeve = p.sleeve;
    f.ToScan(p.docLeft + p.docWidth / 2, p.docTop + p.docHeight / 2, &doc.centreX, &doc.centreY);
    if (p.rear) doc = RearOf(doc);
    const int W = ScanWidthPx(doc);
    const bool rear = p.rear;
    /* the backdrop keeps its own copy of the spec (a page without a backdrop) for the backing */
    const PageSpec plain = doc;
    doc.backdrop = [p, f, plain, W, rear](int x, int y, double rgb[3]) {
        SheetColour(p, plain, f, rear ? W - 1 - x : x, y, x, rgb);
    };
    return doc;
}

CarrierSheetTruth CarrierSheetGround(const CarrierSheetSpec& p) {
    const SheetFrame f = FrameOf(p);
    CarrierSheetTruth t{};
    t.type = p.type;
    t.angle = p.rear ? -p.angle : p.angle;
    t.sheetWidth = f.w;
    t.sheetLength = f.h;
    const double W = ScanWidthOf(p) * p.dpi;
    auto scan = [&](double u, double v) {
        double x, y;
        f.ToScan(u, v, &x, &y);
        x *= p.dpi, y *= p.dpiY > 0 ? p.dpiY : p.dpi;
        return Point{p.rear ? W - x : x, y};
    };
    const double cu[4] = {0, p.docWidth, p.docWidth, 0}, cv[4] = {0, 0, p.docHeight, p.docHeight};
    for (int i = 0; i < 4; ++i) t.docCorners[i] = scan(p.docLeft + cu[i], p.docTop + cv[i]);
    if (p.rear) {
        /* seen from behind, left and right change places */
        std::swap(t.docCorners[0], t.docCorners[1]);
        std::swap(t.docCorners[2], t.docCorners[3]);
    }
    double b, e;
    PatternSpan(p.type, &b, &e);
    if (p.turnedOver) {
        const double nb = f.w - e, ne = f.w - b;
        b = nb, e = ne;
    }
    t.patternEnds[0] = scan(b, 0);
    t.patternEnds[1] = scan(e, 0);
    if (p.rear) std::swap(t.patternEnds[0], t.patternEnds[1]);
    t.patternMirrored = p.turnedOver != p.rear;
    t.docWidthPx = p.docWidth * p.dpi;
    t.docHeightPx = p.docHeight * (p.dpiY > 0 ? p.dpiY : p.dpi);
    return t;
}

Page RenderCarrierSheet(const CarrierSheetSpec& spec, CarrierSheetTruth* truth) {
    Page page = Render(CarrierSheetPage(spec));
    if (truth) *truth = CarrierSheetGround(spec);
    return page;
}

}  // namespace scangen
