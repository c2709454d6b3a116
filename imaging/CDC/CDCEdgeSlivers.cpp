/* The slivers of a dark backing along the sides of a cropped page: the
 * crop box lies 0.02 inch inside the document, but the skew's 0.1-degree
 * step and the 100-dpi border search can leave a pixel or two of the
 * backing along a side, which the page's own paper replaces. */
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "CDCCommon.h"
#include "CDCPageFix.h"

namespace imva {

CdcEdgeSlivers cdcEdgeSliversOf(const CDC_BACKGROUND_INFO* bg, const CDC_INPUT_INFO* in, const CDC_INFO* info) {
    const int s = in->IsRearSide != 0;
    const bool fixedSize = info->DetectDocType != 0 || (info->DetectDocLong > 0 && info->DetectDocShort > 0);
    const bool erode = info->DoErodeDarkBorder == 1 || info->DoErodeDarkBorder == 2 || info->DoErodeDarkBorder == 5;
    const bool dark = bg->nDoGetBackground[s] && bg->backgroundVal[s] <= 64;
    CdcEdgeSlivers f{};
    f.on = bg->DoPadColor == 1 && info->DoCrop && !fixedSize && !erode && dark;
    f.backing = bg->backgroundVal[s];
    f.lumDiff = bg->backgroundLumDiff[s];
    f.bandX = static_cast<int>(0.03 * in->XResolution + 0.5);
    f.bandY = static_cast<int>(0.03 * in->YResolution + 0.5);
    return f;
}

void cdcPaintEdgeSlivers(const CdcEdgeSlivers& f, const CDC_BACKGROUND_INFO* bg, uint8_t* page, int width, int height,
                         long bytesPerLine, int channels, int sequence) {
    if (!f.on || !bg->nDocColorValid || !page || width < 1 || height < 1) return;
    int pos[4] = {0, 1, 2, 3};
    if (channels > 1 && cdcGetRGBChannelSequence(channels, sequence, pos) < 1) return;
    const uint8_t* c = bg->byDocColor;
    const int gray = static_cast<int>(0.587 * c[1] + 0.299 * c[0] + 0.114 * c[2] + 0.5);
    const int paper = channels == 1 ? gray : (612 * c[0] + 1202 * c[1] + 233 * c[2]) >> 11, back = f.backing;
    if (paper - back < 2 * f.lumDiff) return;
    /* Darker than the paper by an eighth of the way down to the backing. */
    const int limit = paper - (paper - back) / 8;
    const int bandX = f.bandX, bandY = f.bandY;
    auto at = [&](int x, int y) { return page + y * bytesPerLine + long(x) * channels; };
    auto level = [&](const uint8_t* o) {
        return channels == 1 ? o[0] : (612 * o[pos[0]] + 1202 * o[pos[1]] + 233 * o[pos[2]]) >> 11;
    };
    auto paint = [&](uint8_t* o) {
        if (channels == 1) {
            o[0] = uint8_t(gray);
        } else {
            for (int k = 0; k < 3; ++k) o[pos[k]] = c[k];
        }
    };
    /* The run from the edge inwards, at most the band deep: pixels of the
     * backing's level, then up to two pixels of the step from it to the
     * paper (darker than the limit, rising), ended by paper. A darker edge
     * of the document itself (a sleeve, a printed frame) or a dark area
     * deeper than the band (a torn corner) is no sliver and stays. All runs
     * of a pass are measured before any is painted. */
    auto run = [&](int x, int y, int dx, int dy, int n) {
        auto inside = [&](int i) { return x + i * dx >= 0 && x + i * dx < width && y + i * dy >= 0 && y + i * dy < height; };
        auto lv = [&](int i) { return level(at(x + i * dx, y + i * dy)); };
        int i = 0;
        while (i < n && inside(i) && std::abs(lv(i) - back) < f.lumDiff) ++i;
        int j = i, prev = i > 0 ? lv(i - 1) : -1;
        while (j < n && j - i < 2 && inside(j) && lv(j) < limit && lv(j) > prev) prev = lv(j++);
        return inside(j) && lv(j) >= limit ? j : 0;
    };
    /* Twice: the corners where two sides' slivers meet end in the paper
     * the first pass gave them. */
    std::vector<int> rows(size_t(height) * 2), cols(size_t(width) * 2);
    for (int pass = 0; pass < 2; ++pass) {
        for (int y = 0; y < height; ++y)
            rows[2 * y] = run(0, y, 1, 0, bandX), rows[2 * y + 1] = run(width - 1, y, -1, 0, bandX);
        for (int x = 0; x < width; ++x)
            cols[2 * x] = run(x, 0, 0, 1, bandY), cols[2 * x + 1] = run(x, height - 1, 0, -1, bandY);
        for (int y = 0; y < height; ++y) {
            for (int i = 0; i < rows[2 * y]; ++i) paint(at(i, y));
            for (int i = 0; i < rows[2 * y + 1]; ++i) paint(at(width - 1 - i, y));
        }
        for (int x = 0; x < width; ++x) {
            for (int i = 0; i < cols[2 * x]; ++i) paint(at(x, i));
            for (int i = 0; i < cols[2 * x + 1]; ++i) paint(at(x, height - 1 - i));
        }
    }
}

}  // namespace imva
