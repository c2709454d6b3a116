/* The slivers of a dark backing along the sides of a cropped page: the
 * crop box lies 0.02 inch inside the document, but the skew's 0.1-degree
 * step and the 100-dpi border search can leave a pixel or two of the
 * backing along a side, which the paper next to it replaces. */
#include <algorithm>
#include <cstdlib>
#include <cstring>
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

void cdcPaintEdgeSlivers(const CdcEdgeSlivers& f, uint8_t* page, int width, int height, long bytesPerLine,
                         int channels, int sequence) {
    constexpr int kMargin = 8; /* the erosion's brightness margin */
    if (!f.on || !page || width < 1 || height < 1) return;
    int pos[4] = {0, 1, 2, 3};
    if (channels > 1 && cdcGetRGBChannelSequence(channels, sequence, pos) < 1) return;
    auto at = [&](int x, int y) { return page + y * bytesPerLine + long(x) * channels; };
    auto level = [&](const uint8_t* o) {
        return channels == 1 ? int(o[0]) : (612 * o[pos[0]] + 1202 * o[pos[1]] + 233 * o[pos[2]]) >> 11;
    };
    /* The run from the edge inwards, at most the band deep: pixels of the
     * backing's level, then up to two pixels of the step from it to the
     * paper (rising), ended by paper: a pixel well above the backing, level
     * with the next one, and brighter than the step by the margin. A darker
     * edge of the document itself (a sleeve, a printed frame) or a dark area
     * deeper than the band (a torn corner) is no sliver and stays. The run
     * takes the paper that ends it. */
    auto run = [&](int x, int y, int dx, int dy, int n) {
        auto inside = [&](int i) { return x + i * dx >= 0 && x + i * dx < width && y + i * dy >= 0 && y + i * dy < height; };
        auto lv = [&](int i) { return level(at(x + i * dx, y + i * dy)); };
        int i = 0;
        while (i < n && inside(i) && std::abs(lv(i) - f.backing) < f.lumDiff) ++i;
        auto paper = [&](int j) {
            return inside(j + 1) && lv(j) - f.backing >= 2 * f.lumDiff && std::abs(lv(j) - lv(j + 1)) <= kMargin &&
                   (j == 0 || lv(j - 1) < lv(j) - kMargin);
        };
        int j = i, prev = i > 0 ? lv(i - 1) : -1;
        while (j < n && j - i < 2 && inside(j) && !paper(j) && lv(j) > prev) prev = lv(j++);
        return j > 0 && inside(j) && paper(j) ? j : 0;
    };
    auto paint = [&](int x, int y, int dx, int dy, int n) {
        const uint8_t* paper = at(x + n * dx, y + n * dy);
        for (int i = 0; i < n; ++i) std::memcpy(at(x + i * dx, y + i * dy), paper, size_t(channels));
    };
    /* Twice, all runs of a pass measured before any is painted: the corners
     * where two sides' slivers meet end in the paper the first pass gave
     * them. */
    std::vector<int> rows(size_t(height) * 2), cols(size_t(width) * 2);
    for (int pass = 0; pass < 2; ++pass) {
        for (int y = 0; y < height; ++y)
            rows[2 * y] = run(0, y, 1, 0, f.bandX), rows[2 * y + 1] = run(width - 1, y, -1, 0, f.bandX);
        for (int x = 0; x < width; ++x)
            cols[2 * x] = run(x, 0, 0, 1, f.bandY), cols[2 * x + 1] = run(x, height - 1, 0, -1, f.bandY);
        for (int y = 0; y < height; ++y) paint(0, y, 1, 0, rows[2 * y]), paint(width - 1, y, -1, 0, rows[2 * y + 1]);
        for (int x = 0; x < width; ++x) paint(x, 0, 0, 1, cols[2 * x]), paint(x, height - 1, 0, -1, cols[2 * x + 1]);
    }
}

}  // namespace imva
