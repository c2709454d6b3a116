/* libtiff as the independent Group 4 decoder (and encoder) of the tests. */
#ifndef BP_G4_SUPPORT_H
#define BP_G4_SUPPORT_H

#include <tiffio.h>

#include <cstdint>
#include <string>
#include <vector>

#include "PageGenerator.h"

namespace g4test {

/* Decodes a one-strip Group 4 TIFF file into rows of ceil(w / 8) bytes in
 * the page convention (set bit white); false when libtiff refuses it. */
inline bool DecodeTiffFile(const std::string& path, int* w, int* h, std::vector<uint8_t>* rows) {
    // Silences libtiff's warnings for the whole process; the result depends on the return values
    // alone.
    TIFFSetWarningHandler(nullptr);
    TIFF* tif = TIFFOpen(path.c_str(), "r");
    if (!tif) return false;
    uint32_t width = 0, height = 0;
    uint16_t photometric = 0;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height);
    TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric);
    const tmsize_t stripSize = TIFFStripSize(tif);
    rows->assign(size_t(stripSize), 0);
    // A strip that decodes to fewer bytes than the header promises counts as a failure.
    const bool ok = TIFFReadEncodedStrip(tif, 0, rows->data(), stripSize) == stripSize;
    TIFFClose(tif);
    // With this photometric meaning 0 is white, so the bytes are inverted into the page
    // convention: 0x0F becomes 0xF0. Unused bits at the row ends are inverted too.
    if (photometric == PHOTOMETRIC_MINISWHITE)
        for (auto& b : *rows) b = uint8_t(~b);
    *w = int(width);
    *h = int(height);
    // The size and rows are filled in even when decoding failed, so callers must look at the
    // result first.
    return ok;
}

/* Wraps raw Group 4 code in a TIFF of its own and decodes it. */
inline bool DecodeRaw(const std::string& path, const uint8_t* code, size_t n, int w, int h,
                      std::vector<uint8_t>* rows) {
    TIFF* tif = TIFFOpen(path.c_str(), "w");
    if (!tif) return false;
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(w));
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(h));
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 1);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, uint32_t(h));
    // Stores the bytes as they are; libtiff does no coding here, so the reader meets exactly the
    // code under test.
    TIFFWriteRawStrip(tif, 0, const_cast<uint8_t*>(code), tmsize_t(n));
    // The directory reaches the file on closing, which has to come before the read.
    TIFFClose(tif);
    int dw = 0, dh = 0;
    return DecodeTiffFile(path, &dw, &dh, rows) && dw == w && dh == h;
}

/* libtiff's own Group 4 strip of a page. */
inline std::vector<uint8_t> LibtiffEncode(const std::string& path, const pagegen::Bilevel& page) {
    TIFF* tif = TIFFOpen(path.c_str(), "w");
    const uint32_t rowBytes = uint32_t((page.width + 7) / 8);
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(page.width));
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(page.height));
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 1);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, uint32_t(page.height));
    // Rows are packed to whole bytes without the page's line padding, as libtiff expects of a
    // strip.
    std::vector<uint8_t> plain(size_t(rowBytes) * page.height);
    for (int y = 0; y < page.height; ++y)
        for (uint32_t b = 0; b < rowBytes; ++b) plain[y * rowBytes + b] = uint8_t(~page.data[y * page.bytesPerLine + b]);
    TIFFWriteEncodedStrip(tif, 0, plain.data(), tmsize_t(plain.size()));
    TIFFClose(tif);
    // Reopened for reading to fetch the strip as it was stored, after libtiff has finished the
    // code.
    tif = TIFFOpen(path.c_str(), "r");
    // Receives a pointer into libtiff's own memory. It is valid only until the file is closed and
    // must not be freed here.
    uint64_t* counts = nullptr;
    TIFFGetField(tif, TIFFTAG_STRIPBYTECOUNTS, &counts);
    std::vector<uint8_t> raw(static_cast<size_t>(counts[0]));
    TIFFReadRawStrip(tif, 0, raw.data(), tmsize_t(raw.size()));
    TIFFClose(tif);
    return raw;
}

/* The first row where the decoded rows differ from the page, -1 for none. */
inline int FirstDifferentRow(const pagegen::Bilevel& page, const std::vector<uint8_t>& rows) {
    const size_t rowBytes = size_t((page.width + 7) / 8);
    // Too few bytes are reported as a difference in row 0, which also keeps the loop inside the
    // vector.
    if (rows.size() < rowBytes * page.height) return 0;
    for (int y = 0; y < page.height; ++y)
        for (int x = 0; x < page.width; ++x) {
            // The leftmost pixel is the highest bit: x = 10 is byte 1, shifted right by 5. Going
            // pixel by pixel leaves the unused bits at the row end out of the comparison.
            const bool decoded = (rows[y * rowBytes + (x >> 3)] >> (7 - (x & 7))) & 1;
            if (decoded != page.White(x, y)) return y;
        }
    return -1;
}

}  // namespace g4test

#endif
