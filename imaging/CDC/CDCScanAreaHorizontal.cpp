/* How many columns at a strip's left or right edge show the colour of its
 * outermost column on every line. */
#include <algorithm>
#include <cstdlib>

#include "CDCCommon.h"
#include "CDCGetBackground.h"

namespace imva {
namespace {

// Averages the outermost column over the strip's height and searches inward from that edge for the
// first column that differs from it on some line. The lines are split into two halves searched in
// parallel, and the smaller margin decides. Margins that would take the whole strip, or leave no
// more than minWidth columns, come out as 0.
constexpr const char* kSrc = "CDCInfoSettings.c";

struct EdgeColour {
    int first, colours;
    int ref[3], tolerance[3];
    // A difference equal to the tolerance already counts as a mismatch.
    bool Matches(const uint8_t* p) const {
        for (int c = 0; c < colours; ++c)
            if (std::abs(p[first + c] - ref[c]) >= tolerance[c]) return false;
        return true;
    }
};

/* The first column from the edge that does not match on lines [from, to),
 * width when all do. */
int Margin(const uint8_t* const* lines, int from, int to, int width, int channels, bool fromRight,
           const EdgeColour& edge) {
    // m only shrinks: each line is searched just up to the margin found so far, and a mismatch in
    // column 0 ends the search.
    int m = width;
    for (int y = from; y < to && m >= 1; ++y)
        for (int j = 0; j < m; ++j)
            if (!edge.Matches(lines[y] + size_t(fromRight ? width - 1 - j : j) * channels)) {
                m = j;
                break;
            }
    return m;
}

}  // namespace

int cdcDetectScanAreaHorizontal(const uint8_t* const* lines, int depth, int channels, int sequence, int width,
                                int height, int /*bytesPerLine*/, int fromRight, int minWidth, int* result) {
    IMVA_LOG(kCdcL5, kSrc, "In\n");
    if (!lines || width < 1 || height < 1) {
        if (result) *result = 0;
        IMVA_LOG(kCdcL1, kSrc, "Too small document.\n");
        return kCdcTooSmall;
    }
    if (depth != 8 || (channels != 1 && channels != 3 && channels != 4) || sequence < 0 || sequence > 5) {
        if (result) *result = 0;
        IMVA_LOG(kCdcL1, kSrc, "Error!! Not support.\n");
        return kCdcUnsupported;
    }
    if (!result) {
        IMVA_LOG(kCdcL1, kSrc, "Error!! Wrong parameters.\n");
        return kCdcWrongParams;
    }
    // Sequence 5 starts at sample 1, the others at sample 0; of four samples one is left out.
    EdgeColour edge{sequence == 5 ? 1 : 0, channels == 1 ? 1 : 3, {}, {}};
    const size_t column = size_t(fromRight ? width - 1 : 0) * channels;
    for (int c = 0; c < edge.colours; ++c) {
        long sum = 0;
        for (int y = 0; y < height; ++y) sum += lines[y][column + edge.first + c];
        edge.ref[c] = int(std::min<long>((sum + height / 2) / height, 255));
        edge.tolerance[c] = cdcScanAreaTolerance(edge.ref[c]);
    }
    const int half = height / 2;
    int upper = width, lower = width;
#pragma omp parallel sections
    {
#pragma omp section
        upper = Margin(lines, 0, half, width, channels, fromRight != 0, edge);
#pragma omp section
        lower = Margin(lines, half, height, width, channels, fromRight != 0, edge);
    }
    int h = std::min(upper, lower);
    // With width 100, a margin of 12 becomes 13, while 99 becomes 100 and so 0, as does a strip
    // that matches throughout.
    if (h < 0 || h >= width) {
        h = 0;
    } else if (h > 0 && ++h >= width) {
        h = 0;
    }
    if (width - h <= minWidth) h = 0;
    *result = h;
    IMVA_LOG(kCdcL5, kSrc, "Out: ScanWidth=%d\n", h);
    IMVA_LOG(kCdcL5, kSrc, "MSGOut: %d\n", 1);
    return kCdcOk;
}

}  // namespace imva
