/* Edge cleanup: the four margins of OutImage.Edge painted with the page's
 * background colour on 1-, 8-, 24- and 32-bit pages. The right margin ends
 * at the last pixel of the row, so padded rows and 1-bit rows whose width is
 * not a multiple of 8 are filled to their real edge. */
#include <algorithm>
#include <cstring>

#include "Color.h"

namespace imva {
namespace {

/* Sets (fill) or clears the bits from..to-1 of a 1-bit row, first pixel in the top bit. */
void FillBits(uint8_t* row, uint64_t from, uint64_t to, bool fill) {
    const uint8_t byte = fill ? 0xFF : 0x00;
    for (uint64_t x = from; x < to;) {
        if ((x & 7) == 0 && x + 8 <= to) {
            const uint64_t whole = (to - x) / 8;
            std::memset(row + x / 8, byte, whole);
            x += whole * 8;
            continue;
        }
        const uint8_t bit = uint8_t(0x80 >> (x & 7));
        row[x / 8] = fill ? uint8_t(row[x / 8] | bit) : uint8_t(row[x / 8] & ~bit);
        ++x;
    }
}

void FillPixels(uint8_t* row, uint64_t from, uint64_t to, uint32_t bpp, uint32_t off, const uint8_t rgb[3]) {
    for (uint64_t x = from; x < to; ++x) std::memcpy(row + x * bpp + off, rgb, 3);
}

}  // namespace

long DoEdgeCleanup(const uint8_t* pSrc, uint8_t* pDst, NIDATA* pNi, long* pStatus) {
    if (!pDst) {
        *pStatus = -1013;
        return -4001;
    }
    const auto& in = pNi->InImage;
    auto& out = pNi->OutImage;
    const uint64_t bpl = in.BytesPerLine, lines = in.Line, width = in.Pixel;
    if (pDst != pSrc) std::memcpy(pDst, pSrc, bpl * lines);
    out.ImageWidth = in.Pixel;
    out.ImageHeight = in.Line;
    uint64_t left = out.Edge.Left, top = out.Edge.Top, right = out.Edge.Right, bottom = out.Edge.Bottom;
    if (left + right > width) left = width / 2, right = width - left;
    if (top + bottom > lines) top = lines / 2, bottom = lines - top;
    auto marginRow = [&](uint64_t y) { return y < top || y >= lines - bottom; };
    /* Side margins as pixel ranges, within the `cap` pixels a row holds. */
    auto sides = [&](uint64_t cap, uint64_t r[4]) {
        const uint64_t end = std::min(width, cap);
        r[0] = 0, r[1] = std::min(left, end);
        r[2] = std::min(width - right, end), r[3] = end;
    };
    uint64_t side[4];
    switch (in.BitsPerPixel) {
        case 8: {
            const uint8_t fill = out.Gray.BackgroundColor;
            sides(bpl, side);
            for (uint64_t y = 0; y < lines; ++y) {
                uint8_t* row = pDst + y * bpl;
                if (marginRow(y)) {
                    std::memset(row, fill, bpl);
                } else {
                    std::memset(row, fill, side[1]);
                    std::memset(row + side[2], fill, side[3] - side[2]);
                }
            }
            break;
        }
        case 24:
        case 32: {
            const uint32_t bpp = in.BitsPerPixel / 8;
            const uint32_t off = bpp == 4 && (in.ScanMode & 0x10) ? 1 : 0;
            const uint8_t rgb[3] = {out.Color.BackgroundColorR, out.Color.BackgroundColorG, out.Color.BackgroundColorB};
            const uint64_t rowPixels = bpl / bpp;
            const uint8_t* first = nullptr;
            sides(rowPixels, side);
            for (uint64_t y = 0; y < lines; ++y) {
                uint8_t* row = pDst + y * bpl;
                if (marginRow(y)) {
                    if (first && bpp == 3) {
                        std::memcpy(row, first, rowPixels * bpp);
                    } else {
                        FillPixels(row, 0, rowPixels, bpp, off, rgb);
                        if (bpp == 3) first = row;
                    }
                } else {
                    FillPixels(row, 0, side[1], bpp, off, rgb);
                    FillPixels(row, side[2], side[3], bpp, off, rgb);
                }
            }
            break;
        }
        case 1: {
            out.BW.BytesPerLine = uint16_t(in.BytesPerLine);
            const bool fill = out.BW.BackgroundColor > 127;
            sides(8 * bpl, side);
            for (uint64_t y = 0; y < lines; ++y) {
                uint8_t* row = pDst + y * bpl;
                if (marginRow(y)) {
                    std::memset(row, fill ? 0xFF : 0x00, bpl);
                } else {
                    FillBits(row, 0, side[1], fill);
                    FillBits(row, side[2], side[3], fill);
                }
            }
            break;
        }
        default:
            break;
    }
    return 0;
}

}  // namespace imva
