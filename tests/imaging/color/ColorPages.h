/* Small colour pages and records for the colour module's tests. */
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "FormPages.h"
#include "ImvaRecords.h"

namespace colortest {

/* A page of pixels given row by row as R, G, B triples. */
struct Page {
    int w, h;
    uint32_t bpl;
    uint8_t scanMode, bits;
    std::vector<uint8_t> data;
};

inline Page Rgb(int w, int h, const std::vector<uint8_t>& rgb, int pad = 0) {
    Page p{w, h, uint32_t(3 * w + pad), 4, 24, std::vector<uint8_t>(size_t(3 * w + pad) * h, 0xCD)};
    for (int y = 0; y < h; ++y) std::memcpy(&p.data[size_t(y) * p.bpl], &rgb[size_t(y) * w * 3], size_t(w) * 3);
    return p;
}

inline Page Uniform(int w, int h, uint8_t r, uint8_t g, uint8_t b, int pad = 0) {
    std::vector<uint8_t> rgb(size_t(w) * h * 3);
    for (size_t i = 0; i < rgb.size(); i += 3) rgb[i] = r, rgb[i + 1] = g, rgb[i + 2] = b;
    return Rgb(w, h, rgb, pad);
}

/* A page of the given paper with black bars only (rows 40 to 289, every 25
 * rows 4 high, columns 30 to 289): no colour to drop. */
inline Page Barred(uint8_t r, uint8_t g, uint8_t b, int w = 320) {
    const int h = 330;
    Page p = Uniform(w, h, r, g, b);
    for (int y = 40; y < 290; y += 25)
        for (int x = 30; x < 290; ++x)
            for (int t = 0; t < 4; ++t) std::memset(&p.data[size_t(y + t) * p.bpl + size_t(x) * 3], 20, 3);
    return p;
}

inline Page FromForm(const pagegen::PackedForm& f) {
    return {f.width, f.height, f.bytesPerLine, f.scanMode, f.bitsPerPixel, f.data};
}

/* A record describing the page, gray (OutMode 2) or black-and-white (1) output. */
inline NIDATA Record(const Page& p, uint16_t outMode) {
    NIDATA ni{};
    ni.InImage.ScanMode = p.scanMode, ni.InImage.BitsPerPixel = p.bits, ni.InImage.SamplePerPixel = uint8_t(p.bits / 8);
    ni.InImage.Pixel = uint32_t(p.w), ni.InImage.Line = uint32_t(p.h), ni.InImage.BytesPerLine = p.bpl;
    ni.InImage.XRes = ni.InImage.YRes = 200;
    ni.OutImage.OutMode = outMode;
    ni.OutImage.Gray.Mode = 2;
    ni.OutImage.Gray.BackgroundLevel = 255;
    ni.OutImage.Gray.BackgroundColor = 255;
    ni.OutImage.BW.BytesPerLine = uint16_t((p.w + 7) / 8);
    ni.OutImage.BW.BWThreshold = 128;
    ni.OutImage.BW.BackgroundColor = 255;
    return ni;
}

inline bool Bit(const std::vector<uint8_t>& bw, uint32_t bpl, int x, int y) {
    return (bw[size_t(y) * bpl + (x >> 3)] >> (7 - (x & 7))) & 1;
}

/* The offsets at which two records differ, for failure messages; "" when equal. */
inline std::string RecordDiff(const NIDATA& a, const NIDATA& b) {
    std::string d;
    const auto* x = reinterpret_cast<const uint8_t*>(&a);
    const auto* y = reinterpret_cast<const uint8_t*>(&b);
    for (size_t i = 0; i < sizeof(NIDATA); ++i)
        if (x[i] != y[i]) d += std::to_string(i) + ":" + std::to_string(x[i]) + "/" + std::to_string(y[i]) + " ";
    return d;
}

}  // namespace colortest
