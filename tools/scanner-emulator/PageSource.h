/* Synthetic pages: a sheet of paper with lines of text-like marks, delivered
 * as a raster stream (lines top to bottom, no padding between lines). */
#ifndef VEXO_EMU_PAGE_SOURCE_H
#define VEXO_EMU_PAGE_SOURCE_H

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vexo_emu {

/* LineArt: 1 bit per pixel, most significant bit first, 1 = black.
 * Gray8: one byte per pixel. Rgb24: red, green, blue bytes per pixel. */
enum class PixelFormat { LineArt, Gray8, Rgb24 };

struct PageGeometry {
    PixelFormat format = PixelFormat::Gray8;
    uint32_t bytesPerLine = 0;
    uint32_t lines = 0;
    uint16_t xres = 300;
    uint16_t yres = 300;
};

constexpr uint8_t kPaperGray = 235;
constexpr uint8_t kInkGray = 30;
constexpr uint8_t kPaperRgb[3] = {245, 240, 225};
constexpr uint8_t kInkRgb[3] = {20, 25, 70};

class PageSource {
public:
    /* pageNumber (0-based) changes the text and the page mark. */
    PageSource(const PageGeometry& geometry, unsigned pageNumber);

    const PageGeometry& geometry() const { return geometry_; }
    uint32_t pixels() const;
    uint64_t size() const { return uint64_t(geometry_.bytesPerLine) * geometry_.lines; }
    uint64_t remaining() const { return size() - pos_; }
    bool atEnd() const { return pos_ >= size(); }

    /* Appends up to n next bytes of the stream to out; returns the count. */
    size_t Read(size_t n, std::vector<uint8_t>& out);

    /* True where the page carries ink at pixel (x, y). */
    bool Ink(uint32_t x, uint32_t y) const;

private:
    void RenderLine(uint32_t y);

    PageGeometry geometry_;
    unsigned page_;
    uint64_t pos_ = 0;
    std::vector<uint8_t> line_;
    int64_t lineY_ = -1;
};

}  // namespace vexo_emu

#endif
