/* The slivers of a dark backing along the sides of a cropped page: the
 * crop box lies 0.02 inch inside the document, but the skew's 0.1-degree
 * step, the 100-dpi border search and a side found at the scan's own edge
 * (not moved inward) can leave a pixel or two of the backing along a side,
 * which the paper next to it replaces. Where the
 * document reaches past the scanned image its first lines hide the backing,
 * and the level measured there is the paper's: the backing is then taken as
 * any dark level. A page cropped without deskew keeps every pixel of the
 * source, its backing beside a turned document's corners included. */
#include <algorithm>
#include <cstring>
#include <vector>

#include "CDCCommon.h"
#include "CDCPageFix.h"

namespace imva {

CdcEdgeSlivers cdcEdgeSliversOf(const CDC_BACKGROUND_INFO* bg, const CDC_INPUT_INFO* in, const CDC_INFO* info) {
    const int s = in->IsRearSide != 0;
    const bool fixedSize = info->DetectDocType != 0 || (info->DetectDocLong > 0 && info->DetectDocShort > 0);
    const bool erode = info->DoErodeDarkBorder == 1 || info->DoErodeDarkBorder == 2 || info->DoErodeDarkBorder == 5;
    constexpr int kDark = 64; /* the highest level of a dark backing */
    const bool dark = bg->nDoGetBackground[s] && bg->backgroundVal[s] <= kDark;
    /* the paper measured on a page whose box reached past the scan */
    const bool hidden = bg->nDoGetBackground[s] && !dark && bg->nDocColorValid;
    CdcEdgeSlivers f{};
    f.on = bg->DoPadColor == 1 && info->DoCrop && info->DoDeskew && !fixedSize && !erode && (dark || hidden);
    f.lumDiff = bg->backgroundLumDiff[s];
    f.backingLow = dark ? bg->backgroundVal[s] - f.lumDiff + 1 : 0;
    f.backingHigh = dark ? bg->backgroundVal[s] + f.lumDiff - 1 : kDark;
    f.paperLow = (dark ? bg->backgroundVal[s] : kDark) + 2 * f.lumDiff;
    f.bandX = static_cast<int>(0.03 * in->XResolution + 0.5);
    f.bandY = static_cast<int>(0.03 * in->YResolution + 0.5);
    return f;
}

int cdcSliverReach(const CdcEdgeSlivers& f) { return std::max(f.bandX, f.bandY) + 2; }

void cdcPaintEdgeSlivers(const CdcEdgeSlivers& f, uint8_t* page, int width, int height, long bytesPerLine,
                         int channels, int sequence, const CdcPageWindow* window) {
    constexpr int kMargin = 8; /* the erosion's brightness margin */
    if (!f.on || !page || width < 1 || height < 1) return;
    int pos[4] = {0, 1, 2, 3};
    if (channels > 1 && cdcGetRGBChannelSequence(channels, sequence, pos) < 1) return;
    auto at = [&](int x, int y) { return page + y * bytesPerLine + long(x) * channels; };
    auto level = [&](const uint8_t* o) {
        return channels == 1 ? int(o[0]) : (612 * o[pos[0]] + 1202 * o[pos[1]] + 233 * o[pos[2]]) >> 11;
    };
    /* The run from the edge inwards, at most the band deep: pixels of the
     * backing's level, then up to three pixels of the step from it to the
     * paper (rising: a page that was JPEG spreads the step), ended by paper:
     * a pixel well above the backing (twice its difference), brighter than
     * the step by the margin, with the next pixel no brighter by more than
     * the margin and no darker by more than twice it (the JPEG's overshoot
     * at the edge). A darker edge of the document itself (a sleeve, a
     * printed frame) or a dark area deeper than the band (a torn corner) is
     * no sliver and stays. The run takes the paper that ends it. */
    auto run = [&](int x, int y, int dx, int dy, int n) {
        if (window && (x < window->x0 || x >= window->x1 || y < window->y0 || y >= window->y1)) return 0;
        auto inside = [&](int i) { return x + i * dx >= 0 && x + i * dx < width && y + i * dy >= 0 && y + i * dy < height; };
        auto lv = [&](int i) { return level(at(x + i * dx, y + i * dy)); };
        int i = 0;
        while (i < n && inside(i) && lv(i) >= f.backingLow && lv(i) <= f.backingHigh) ++i;
        auto paper = [&](int j) {
            const int next = inside(j + 1) ? lv(j + 1) - lv(j) : 256;
            return lv(j) >= f.paperLow && next <= kMargin && next >= -2 * kMargin &&
                   (j == 0 || lv(j - 1) < lv(j) - kMargin);
        };
        int j = i, prev = i > 0 ? lv(i - 1) : -1;
        while (j < n && j - i < 3 && inside(j) && !paper(j) && lv(j) > prev) prev = lv(j++);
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
        /* The runs only read the page: they are measured over the team. */
#pragma omp parallel
        {
#pragma omp for schedule(static) nowait
            for (int y = 0; y < height; ++y)
                rows[2 * y] = run(0, y, 1, 0, f.bandX), rows[2 * y + 1] = run(width - 1, y, -1, 0, f.bandX);
#pragma omp for schedule(static)
            for (int x = 0; x < width; ++x)
                cols[2 * x] = run(x, 0, 0, 1, f.bandY), cols[2 * x + 1] = run(x, height - 1, 0, -1, f.bandY);
        }
        for (int y = 0; y < height; ++y) paint(0, y, 1, 0, rows[2 * y]), paint(width - 1, y, -1, 0, rows[2 * y + 1]);
        for (int x = 0; x < width; ++x) paint(x, 0, 0, 1, cols[2 * x]), paint(x, height - 1, 0, -1, cols[2 * x + 1]);
    }
}

}  // namespace imva
