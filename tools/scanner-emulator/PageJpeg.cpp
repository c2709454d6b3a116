/* A page as the scanner's JPEG engine sends it: the entropy-coded data of a
 * baseline stream, without the headers that the host writes itself. */
#include <cstdio>
#include <stdexcept>

#include <jpeglib.h>

#include "PageSource.h"

namespace vexo_emu {
namespace {

// Holds libjpeg's state and the stream it writes to memory. info keeps pointers to error, out and
// size, so an object must stay where it was built. out and size describe the finished stream once
// jpeg_finish_compress has run.
struct Compressor {
    jpeg_compress_struct info{};
    jpeg_error_mgr error{};
    unsigned char* out = nullptr;
    unsigned long size = 0;
    Compressor() {
        info.err = jpeg_std_error(&error);
        // libjpeg does not expect error_exit to return, and its default ends the process. It is
        // set before jpeg_create_compress, which can already report errors.
        error.error_exit = [](j_common_ptr c) {
            char text[JMSG_LENGTH_MAX];
            (*c->err->format_message)(c, text);
            throw std::runtime_error(std::string("JPEG encoder: ") + text);
        };
        jpeg_create_compress(&info);
        jpeg_mem_dest(&info, &out, &size);
    }
    ~Compressor() {
        jpeg_destroy_compress(&info);
        std::free(out);
    }
};

/* From after the scan header (FF DA, its length) to the end. */
std::vector<uint8_t> EntropyData(const unsigned char* d, unsigned long n) {
    // Starts behind the two-byte start marker, which has no length. A segment's length counts its
    // own two bytes but not the marker: a length of 67 moves i on by 69.
    for (unsigned long i = 2; i + 4 <= n;) {
        if (d[i] != 0xFF) throw std::runtime_error("JPEG encoder: no marker where one belongs");
        const unsigned length = unsigned(d[i + 2]) << 8 | d[i + 3];
        if (d[i + 1] == 0xDA) {
            const unsigned long start = i + 2 + length;
            return std::vector<uint8_t>(d + start, d + n);
        }
        i += 2 + length;
    }
    throw std::runtime_error("JPEG encoder: no scan header");
}

}  // namespace

// Reads g.lines full lines from the page's current position, so the page must stand at its start;
// it is at its end afterwards.
std::vector<uint8_t> JpegPageData(PageSource& page, const uint8_t* luma, const uint8_t* chroma, int sampling) {
    const PageGeometry& g = page.geometry();
    if (g.format == PixelFormat::LineArt) throw std::runtime_error("JPEG encoder: line art has no JPEG form");
    const bool colour = g.format == PixelFormat::Rgb24;
    Compressor c;
    c.info.image_width = page.pixels();
    c.info.image_height = g.lines;
    c.info.input_components = colour ? 3 : 1;
    c.info.in_color_space = colour ? JCS_RGB : JCS_GRAYSCALE;
    jpeg_set_defaults(&c.info);
    // Keeps libjpeg's standard Huffman tables. Tables fitted to this page would be described in
    // the headers, which are cut off.
    c.info.optimize_coding = FALSE;
    c.info.restart_interval = 0;
    c.info.write_JFIF_header = FALSE;
    unsigned int tables[2][DCTSIZE2];
    for (int k = 0; k < DCTSIZE2; ++k) {
        // A quantiser step of 0 is not valid, so it becomes 1. libjpeg takes the entries row by
        // row, not in zigzag order.
        tables[0][k] = luma[k] ? luma[k] : 1;
        tables[1][k] = chroma[k] ? chroma[k] : 1;
    }
    jpeg_add_quant_table(&c.info, 0, tables[0], 100, TRUE);
    jpeg_add_quant_table(&c.info, 1, tables[1], 100, TRUE);
    if (colour) {
        static const int h[4] = {1, 2, 1, 2}, v[4] = {1, 1, 2, 2};
        // Index 3 gives luma 2x2 against chroma 1x1, halving chroma both ways; a value outside 0
        // to 3 means no subsampling.
        const int s = sampling >= 0 && sampling <= 3 ? sampling : 0;
        c.info.comp_info[0].h_samp_factor = h[s];
        c.info.comp_info[0].v_samp_factor = v[s];
        for (int k = 1; k < 3; ++k) c.info.comp_info[k].h_samp_factor = c.info.comp_info[k].v_samp_factor = 1;
    }
    jpeg_start_compress(&c.info, TRUE);
    std::vector<uint8_t> line;
    while (c.info.next_scanline < c.info.image_height) {
        // Read appends, so the previous line has to go first.
        line.clear();
        page.Read(g.bytesPerLine, line);
        JSAMPROW row = line.data();
        jpeg_write_scanlines(&c.info, &row, 1);
    }
    jpeg_finish_compress(&c.info);
    return EntropyData(c.out, c.size);
}

}  // namespace vexo_emu
