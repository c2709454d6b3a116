/*
 * Produces the bytes of a scanned page, line by line and on demand. Read turns the byte position
 * into a line and an offset, has the line rendered into line_ unless lineY_ says it is there
 * already, and copies from it. Lines come from RenderLine, which draws a built-in text page, or,
 * when a document was given, from RenderDocumentLine, which uses the scangen renderer. Ready bytes
 * in served_ take the place of both. The built-in page depends on nothing but page number, side
 * and geometry, so lines can be rendered in any order with the same result.
 */
#include "PageSource.h"

#include "CarrierSheet.h"

#include <algorithm>

namespace vexo_emu {
namespace {

/* Layout in 1/100 inch, so that every resolution shows the same document. */
constexpr uint32_t kMargin = 50;
constexpr uint32_t kTextTop = 60;
// A text line takes 17 units, 10 of ink and 7 blank; a cell is 7 wide, with ink in its first 5
// columns at most.
constexpr uint32_t kLinePitch = 17;
constexpr uint32_t kGlyphHeight = 10;
constexpr uint32_t kCell = 7;
constexpr uint32_t kMarkTop = 20, kMarkHeight = 15, kMarkWidth = 10, kMarkPitch = 15;
/* The text page is a sheet of 8.5 inches, centred; a wider scan shows the
 * backing beside it. */
constexpr uint32_t kSheetWidth = 850;

// Positions are in 1/100 inch from the left of the scan. A scan 1000 wide gives left 75 and width
// 850, so On holds for 75 to 924; a scan of 850 or less is paper from edge to edge.
struct SheetAcross {
    uint32_t left, width;
    explicit SheetAcross(uint32_t scanWidth)
        : left(scanWidth > kSheetWidth ? (scanWidth - kSheetWidth) / 2 : 0),
          width(std::min(scanWidth, kSheetWidth)) {}
    bool On(uint32_t X) const { return X >= left && X < left + width; }
};

// x0 is counted in 1/100 inch from the sheet's left edge; the low five bits of code choose the
// strokes in GlyphInk.
struct Glyph {
    uint32_t x0;
    uint32_t code;
};

// A linear congruential step modulo 2^32. The low 8 bits are dropped because they repeat after
// short periods in such a generator.
uint32_t Next(uint32_t& state) {
    state = state * 1664525u + 1013904223u;
    return state >> 8;
}

/* The characters of text line li, left to right. */
std::vector<Glyph> RowGlyphs(unsigned page, uint32_t li, uint32_t width) {
    std::vector<Glyph> glyphs;
    // The seed mixes page and line, so one line can be generated without those before it.
    uint32_t state = page * 1000003u + li * 7919u + 17u;
    uint32_t x = kMargin;
    // Keeps a sheet narrower than the margin from wrapping. For a width of 850, right is 800, and
    // a short line ends at 50 + 750 / 2 = 425.
    uint32_t right = width > kMargin ? width - kMargin : 0;
    /* Some lines end short, like the last line of a paragraph. */
    if (Next(state) % 5 == 0) right = kMargin + (right - std::min(right, kMargin)) / 2;
    // Words of 2 to 8 glyphs with gaps of 6 to 15 units. Glyphs are added with rising x0, which
    // the binary search in InkAt relies on.
    while (x + kCell <= right) {
        uint32_t chars = 2 + Next(state) % 7;
        for (uint32_t c = 0; c < chars && x + kCell <= right; ++c, x += kCell)
            glyphs.push_back({x, Next(state)});
        x += 6 + Next(state) % 10;
    }
    return glyphs;
}

/* A glyph: a stem, and bars chosen by its code. */
bool GlyphInk(uint32_t code, uint32_t cx, uint32_t cy) {
    if (cx >= 5) return false;
    // Bit 0 makes the stem full height, otherwise it starts at row 3. Bits 1, 2 and 3 add the top,
    // bottom and middle bars, bit 4 the right stroke between them: code 15 looks like an E.
    if (cx <= 1) return (code & 1) || cy >= 3;
    if (cy <= 1) return code & 2;
    if (cy >= 8) return code & 4;
    if (cy == 4 || cy == 5) return code & 8;
    return cx == 4 && (code & 16);
}

/* The text seed of a side: the rear of sheet n reads like a page of its own. */
unsigned TextSeed(unsigned page, Side side) { return side == Side::Front ? page : page + 7919u * 31u; }

// X, Y, width and height are in 1/100 inch, relative to the sheet. row, when given, must hold the
// glyphs of the line at Y for the same page, side and width; null has them generated here, at a
// cost for each call.
bool InkAt(unsigned page, Side side, uint32_t X, uint32_t Y, uint32_t width, uint32_t height,
           const std::vector<Glyph>* row) {
    if (Y >= kMarkTop && Y < kMarkTop + kMarkHeight) {
        // page counts from 0, so page 2 carries three marks.
        for (unsigned i = 0; i <= page; ++i) {
            const uint32_t offset = kMargin + (i + 1) * kMarkPitch;
            // A mark that does not fit is left out, which also keeps width - offset from wrapping
            // below zero.
            if (width <= offset) continue;
            /* Front marks count from the right edge, rear marks from the left. */
            const uint32_t x0 = side == Side::Front ? width - offset : offset - kMarkPitch;
            if (X >= x0 && X < x0 + kMarkWidth) return true;
        }
        return false;
    }
    if (Y < kTextTop) return false;
    uint32_t li = (Y - kTextTop) / kLinePitch, cy = (Y - kTextTop) % kLinePitch;
    if (cy >= kGlyphHeight || kTextTop + li * kLinePitch + kGlyphHeight + kMargin > height) return false;
    std::vector<Glyph> own;
    if (!row) {
        own = RowGlyphs(TextSeed(page, side), li, width);
        row = &own;
    }
    // Finds the first glyph that starts right of X; the one before it is the only one that can
    // cover X. The kCell test below then rules out the gaps between words.
    auto it = std::upper_bound(row->begin(), row->end(), X,
                               [](uint32_t x, const Glyph& g) { return x < g.x0; });
    if (it == row->begin()) return false;
    --it;
    return X < it->x0 + kCell && GlyphInk(it->code, X - it->x0, cy);
}

uint32_t BitsPerPixel(PixelFormat f) {
    return f == PixelFormat::LineArt ? 1 : f == PixelFormat::Gray8 ? 8 : 24;
}

/* The colour channel a gray or line-art page reads (0 red, 1 green, 2 blue), or -1 for the mix. */
int FilterChannel(const PageGeometry& g) {
    if (g.format == PixelFormat::Rgb24 || g.filter == ColourFilter::Mix) return -1;
    // Relies on ColourFilter listing red, green and blue one after another, since the result
    // indexes kInkRgb and its like.
    return int(g.filter) - int(ColourFilter::Red);
}

}  // namespace

PageSource::PageSource(const PageGeometry& geometry, unsigned pageNumber, Side side)
    : geometry_(geometry), page_(pageNumber), side_(side), line_(geometry.bytesPerLine) {}

PageSource::PageSource(const PageGeometry& geometry, unsigned pageNumber, Side side,
                       const scangen::PageSpec& document)
    : PageSource(geometry, pageNumber, side) {
    // The document is fitted to geometry, page and side once, here; a set document_ is what makes
    // Read choose RenderDocumentLine.
    document_ = std::make_shared<scangen::PageSpec>(DocumentOnSide(document, geometry, pageNumber, side));
}

scangen::PageSpec DocumentOnSide(const scangen::PageSpec& document, const PageGeometry& g, unsigned pageNumber,
                                 Side side) {
    scangen::PageSpec p = document;
    // For line art the padding bits of the last byte count as pixels: 107 bytes give 856.
    const uint32_t pixels = uint32_t(uint64_t(g.bytesPerLine) * 8 / BitsPerPixel(g.format));
    p.dpi = g.xres;
    p.dpiY = g.yres;
    /* A filtered page is rendered in colour and read in its channel. */
    p.channels = g.format == PixelFormat::Rgb24 || FilterChannel(g) >= 0 ? 3 : 1;
    p.scanWidth = double(pixels) / g.xres;
    p.scanHeight = double(g.lines) / g.yres;
    /* A single document is centred; the documents of a flatbed page lie
     * where their specs put them. */
    if (p.more.empty()) {
        p.centreX = p.scanWidth / 2;
        /* A document the scan cannot hold lies on its sheet: the scan shows
         * its top. */
        const bool past = g.sheetLines > g.lines && p.docHeight > p.scanHeight;
        // For an 11 inch scan of a 14 inch document on a 14 inch sheet, the centre is 7, which
        // puts the top edge at 0; centring on the scan would give 5.5 and cut off the top 1.5
        // inches.
        p.centreY = (past ? double(g.sheetLines) / g.yres : p.scanHeight) / 2;
    }
    p.seed = document.seed + pageNumber;
    // patchPage counts from 1 and pageNumber from 0, so patchPage 3 keeps its code on pageNumber
    // 2; a patchPage of 0 keeps it on every page.
    if (p.patchPage && p.patchPage != pageNumber + 1) p.patchCode = 0;
    if (p.carrierSheet) {
        /* the sheet centred across the scan, the document centred in it */
        scangen::CarrierSheetSpec cs;
        cs.type = p.carrierSheet;
        cs.dpi = p.dpi;
        cs.dpiY = p.dpiY;
        cs.channels = p.channels;
        cs.backing = p.backing;
        cs.angle = p.angle;
        cs.seed = p.seed;
        cs.docWidth = p.docWidth, cs.docHeight = p.docHeight;
        cs.docLeft = (scangen::SheetWidth(cs.type) - p.docWidth) / 2;
        /* against the pattern: below the cells' band, or the bar's rule */
        cs.docTop = scangen::CellPatternOf(cs.type) ? 0.85 : 0.5;
        cs.sheetLeft = (p.scanWidth - scangen::SheetWidth(cs.type)) / 2;
        cs.scanWidth = p.scanWidth, cs.scanHeight = p.scanHeight;
        // The carrier sheet is told its side here, since this branch returns without passing
        // through RearOf.
        cs.rear = side != Side::Front;
        return scangen::CarrierSheetPage(cs);
    }
    return side == Side::Front ? p : scangen::RearOf(p);
}

/* Rows are generated 64 at a time; lineart is the gray document thresholded at the middle. */
void PageSource::RenderDocumentLine(uint32_t y) {
    const scangen::PageSpec& p = *document_;
    const uint32_t width = pixels(), stride = width * uint32_t(p.channels);
    // A negative rowsY_ means that no block is held yet. The row count comes from rows_ itself
    // because the last block can be shorter: of 3300 lines read from the top, the block at 3264
    // has 36.
    if (rowsY_ < 0 || int64_t(y) < rowsY_ || int64_t(y) >= rowsY_ + int64_t(rows_.size() / stride)) {
        const uint32_t rows = std::min<uint32_t>(64, geometry_.lines - y);
        rows_.assign(size_t(rows) * stride, 0);
        scangen::RenderRows(p, int(y), int(rows), rows_.data(), int(stride), nullptr, 0);
        rowsY_ = y;
    }
    const uint8_t* row = rows_.data() + size_t(y - rowsY_) * stride;
    const int channel = FilterChannel(geometry_);
    // A filtered page was rendered with three channels, hence the 3 * x; otherwise a gray or
    // line-art row has one byte a pixel.
    const auto level = [&](uint32_t x) { return channel < 0 ? row[x] : row[3 * x + uint32_t(channel)]; };
    if (geometry_.format == PixelFormat::LineArt) {
        std::fill(line_.begin(), line_.end(), 0);
        for (uint32_t x = 0; x < width; ++x)
            if (level(x) < 128) line_[x / 8] |= uint8_t(0x80 >> (x % 8));
    } else if (channel >= 0) {
        for (uint32_t x = 0; x < width; ++x) line_[x] = level(x);
    } else {
        // If bytesPerLine is no multiple of 3, the rendered row is shorter than the line, so the
        // smaller size bounds the copy.
        std::copy(row, row + std::min<size_t>(stride, line_.size()), line_.begin());
    }
    lineY_ = y;
}

uint32_t PageSource::pixels() const {
    return uint32_t(uint64_t(geometry_.bytesPerLine) * 8 / BitsPerPixel(geometry_.format));
}

// Tests one pixel of the built-in text page, whether or not a document is set, with the same
// scaling as RenderLine. At 300 dpi, x = 1500 becomes X = 500.
bool PageSource::Ink(uint32_t x, uint32_t y) const {
    const SheetAcross sheet(uint32_t(uint64_t(pixels()) * 100 / geometry_.xres));
    uint32_t height = uint32_t(uint64_t(geometry_.lines) * 100 / geometry_.yres);
    const uint32_t X = uint32_t(uint64_t(x) * 100 / geometry_.xres);
    return sheet.On(X) &&
           InkAt(page_, side_, X - sheet.left, uint32_t(uint64_t(y) * 100 / geometry_.yres), sheet.width, height,
                 nullptr);
}

void PageSource::RenderLine(uint32_t y) {
    const uint32_t n = pixels();
    const SheetAcross sheet(uint32_t(uint64_t(n) * 100 / geometry_.xres));
    const uint32_t height = uint32_t(uint64_t(geometry_.lines) * 100 / geometry_.yres);
    const uint32_t Y = uint32_t(uint64_t(y) * 100 / geometry_.yres);
    const int s = side_ == Side::Front ? 0 : 1;
    std::vector<Glyph> row;
    // The glyphs are generated once for the line and shared by its pixels. Above kTextTop the
    // subtraction would wrap, and InkAt returns before it looks at row.
    if (Y >= kTextTop) row = RowGlyphs(TextSeed(page_, side_), (Y - kTextTop) / kLinePitch, sheet.width);
    const int channel = FilterChannel(geometry_);
    const uint8_t inkLevel = channel < 0 ? kInkGray : kInkRgb[channel];
    const uint8_t paperLevel = channel < 0 ? kPaperGray : kPaperRgb[channel];
    const uint8_t backingLevel = channel < 0 ? kBackgroundGray[s] : kBackgroundRgb[s][channel];
    std::fill(line_.begin(), line_.end(), 0);
    for (uint32_t x = 0; x < n; ++x) {
        const uint32_t X = uint32_t(uint64_t(x) * 100 / geometry_.xres);
        const bool paper = sheet.On(X);
        const bool ink = paper && InkAt(page_, side_, X - sheet.left, Y, sheet.width, height, &row);
        switch (geometry_.format) {
        case PixelFormat::LineArt:
            // The leftmost pixel is the top bit: x = 10 sets 0x20 in byte 1. Paper and backing
            // both stay 0.
            if (ink) line_[x / 8] |= uint8_t(0x80 >> (x % 8));
            break;
        case PixelFormat::Gray8:
            line_[x] = ink ? inkLevel : paper ? paperLevel : backingLevel;
            break;
        case PixelFormat::Rgb24:
            for (int c = 0; c < 3; ++c) line_[3 * x + c] = ink ? kInkRgb[c] : paper ? kPaperRgb[c] : kBackgroundRgb[s][c];
            break;
        }
    }
    lineY_ = y;
}

// Appends up to n bytes to out and returns how many; fewer than n means that the page has ended.
size_t PageSource::Read(size_t n, std::vector<uint8_t>& out) {
    if (!served_.empty()) {
        const size_t take = size_t(std::min<uint64_t>(n, remaining()));
        out.insert(out.end(), served_.begin() + long(pos_), served_.begin() + long(pos_ + take));
        pos_ += take;
        return take;
    }
    size_t done = 0;
    const uint32_t bpl = geometry_.bytesPerLine;
    while (done < n && !atEnd()) {
        uint32_t y = uint32_t(pos_ / bpl), offset = uint32_t(pos_ % bpl);
        if (lineY_ != int64_t(y)) document_ ? RenderDocumentLine(y) : RenderLine(y);
        size_t take = std::min<size_t>(n - done, bpl - offset);
        out.insert(out.end(), line_.begin() + offset, line_.begin() + offset + take);
        pos_ += take;
        done += take;
    }
    return done;
}

// Gives the whole page whatever has been read so far, then puts the position back so that reading
// goes on where it was. line_ may hold another line afterwards; Read notices through lineY_.
std::vector<uint8_t> PageSource::Stream() {
    const uint64_t pos = pos_;
    pos_ = 0;
    std::vector<uint8_t> bytes;
    bytes.reserve(size_t(size()));
    Read(size_t(size()), bytes);
    pos_ = pos;
    return bytes;
}

std::vector<uint8_t> BackgroundLines(PixelFormat format, uint32_t bytesPerLine, uint32_t lines, Side side) {
    const int s = side == Side::Front ? 0 : 1;
    std::vector<uint8_t> data(size_t(bytesPerLine) * lines);
    for (size_t i = 0; i < data.size(); ++i) {
        // Taking i within its line restarts the colours at red on each line, even if the line
        // length is no multiple of 3.
        if (format == PixelFormat::Rgb24) data[i] = kBackgroundRgb[s][(i % bytesPerLine) % 3];
        else if (format == PixelFormat::Gray8) data[i] = kBackgroundGray[s];
        else data[i] = 0;
    }
    return data;
}

// The record has a fixed 80 bytes: a line of 20 characters is followed by 60 spaces, and a longer
// one is cut at 80.
std::vector<uint8_t> MicrRecord(const std::string& line) {
    std::vector<uint8_t> record(80, ' ');
    std::copy_n(line.begin(), std::min<size_t>(line.size(), record.size()), record.begin());
    return record;
}

}  // namespace vexo_emu
