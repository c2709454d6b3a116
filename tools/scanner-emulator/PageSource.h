/* Synthetic pages: a sheet of paper with lines of text-like marks, delivered
 * as a raster stream (lines top to bottom, no padding between lines), one
 * source per side of a sheet; the sheets of a feeder with the events a sheet
 * can bring (a multifeed, a jam, a MICR line); and a page as the entropy-coded
 * data of a baseline JPEG stream. Shared by the emulator's protocols. */
#ifndef VEXO_EMU_PAGE_SOURCE_H
#define VEXO_EMU_PAGE_SOURCE_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ScanGenerator.h"

namespace vexo_emu {

/* LineArt: 1 bit per pixel, most significant bit first, 1 = black.
 * Gray8: one byte per pixel. Rgb24: red, green, blue bytes per pixel. */
enum class PixelFormat { LineArt, Gray8, Rgb24 };

/* The colour filter of a gray or line-art scan: the scanner reads the sheet
 * through one colour channel (its lamp or sensor of that colour), so ink of
 * that colour reads as light as the paper and vanishes; Mix reads all three.
 * Colour scans read all three channels whatever the filter. */
enum class ColourFilter { Mix = 0, Red = 1, Green = 2, Blue = 3 };
/* The filter of a window's colour code: 1 red, 2 green, 3 blue, any other the mix. */
inline ColourFilter FilterOfCode(unsigned code) { return code >= 1 && code <= 3 ? ColourFilter(code) : ColourFilter::Mix; }

struct PageGeometry {
    PixelFormat format = PixelFormat::Gray8;
    ColourFilter filter = ColourFilter::Mix;
    uint32_t bytesPerLine = 0;
    uint32_t lines = 0;
    /* The lines of the whole sheet on a feeder (0: a flatbed): a document
     * longer than the scan is placed on its sheet, so the scan shows its
     * top, not its middle. */
    uint32_t sheetLines = 0;
    uint16_t xres = 300;
    uint16_t yres = 300;
};

constexpr uint8_t kPaperGray = 235;
constexpr uint8_t kInkGray = 30;
constexpr uint8_t kPaperRgb[3] = {245, 240, 225};
constexpr uint8_t kInkRgb[3] = {20, 25, 70};

enum class Side { Front = 0, Rear = 1 };

class PageSource {
public:
    /* pageNumber (0-based) changes the text and the page mark; the rear side
     * of a sheet has a text of its own and its mark at the other edge. */
    PageSource(const PageGeometry& geometry, unsigned pageNumber, Side side = Side::Front);
    /* A generated document in place of the text page: the sheet (document
     * size, angle, backing) turned on the scanner's backing and centred in
     * the scanned area; the rear side sees it mirrored. */
    PageSource(const PageGeometry& geometry, unsigned pageNumber, Side side, const scangen::PageSpec& document);

    const PageGeometry& geometry() const { return geometry_; }
    uint32_t pixels() const;
    uint64_t size() const { return uint64_t(geometry_.bytesPerLine) * geometry_.lines; }
    uint64_t remaining() const { return size() - pos_; }
    bool atEnd() const { return pos_ >= size(); }

    /* Appends up to n next bytes of the stream to out; returns the count. */
    size_t Read(size_t n, std::vector<uint8_t>& out);
    /* The whole stream, rendered from its start (the read position stays). */
    std::vector<uint8_t> Stream();
    /* From now on the stream's bytes are these (a stored rendering of this
     * page: size() bytes), not rendered. */
    void Serve(std::vector<uint8_t> bytes) { served_ = std::move(bytes); }

    /* True where the page carries ink at pixel (x, y) (text pages only). */
    bool Ink(uint32_t x, uint32_t y) const;
    /* The generated document as rendered on this side (its ground truth), or null. */
    const scangen::PageSpec* document() const { return document_.get(); }

private:
    void RenderLine(uint32_t y);
    void RenderDocumentLine(uint32_t y);

    PageGeometry geometry_;
    std::shared_ptr<const scangen::PageSpec> document_;
    std::vector<uint8_t> rows_;  // generated rows [rowsY_, rowsY_ + rows_ / width)
    int64_t rowsY_ = -1;
    unsigned page_;
    Side side_;
    uint64_t pos_ = 0;
    std::vector<uint8_t> line_;
    int64_t lineY_ = -1;
    std::vector<uint8_t> served_;
};

/* A background of the given pixel format: every pixel the paper-free
 * surface colour of the side. */
constexpr uint8_t kBackgroundGray[2] = {200, 180};
constexpr uint8_t kBackgroundRgb[2][3] = {{190, 200, 210}, {170, 180, 160}};
std::vector<uint8_t> BackgroundLines(PixelFormat format, uint32_t bytesPerLine, uint32_t lines, Side side);

/* The generated document of the given spec as it lies on one side of the
 * scan of a window: its two resolutions, channels and scanned area from the
 * geometry, centred, with a seed of the page's own; mirrored on the rear. */
scangen::PageSpec DocumentOnSide(const scangen::PageSpec& document, const PageGeometry& geometry,
                                 unsigned pageNumber, Side side);

/* One sheet in the feeder and what happens when it is scanned. */
struct SheetSpec {
    unsigned lengthInch100 = 1100;
    /* The device detects a multifeed: reported with the end of the page. */
    bool multiFeed = false;
    /* The paper jams after this share of the page (1/1000), 0 for none. */
    unsigned jamAtPermille = 0;
    /* The MICR line the device reads from the sheet (empty: none). */
    std::string micr;
    /* A JPEG page this many pixels wider than the window: the device sends a
     * page scanned for another window (first generation). */
    unsigned widerJpegPixels = 0;
};

/* The MICR line of a sheet as the reader delivers it: 80 bytes, the text
 * padded with spaces. */
std::vector<uint8_t> MicrRecord(const std::string& line);

/* The entropy-coded data (from after the scan header to the end-of-image
 * marker) of a baseline JPEG of the page with the given 64-entry tables in
 * natural order and the Huffman tables of T.81 Annex K. Sampling codes: 0 all
 * components 1x1, 1 luma 2x1, 2 luma 1x2, 3 luma 2x2; gray pages have one
 * component. Throws std::runtime_error when the encoder fails. */
std::vector<uint8_t> JpegPageData(PageSource& page, const uint8_t* luma, const uint8_t* chroma, int sampling);

}  // namespace vexo_emu

#endif
