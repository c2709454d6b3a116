/* Which corners of the analysis image are pure white, or dense black, and
 * how far their runs reach along the edges. */
#include "PG.h"
#include "PGLog.h"

namespace imva {

namespace {

constexpr const char* kIndent = "      ";

/* Pixels equal to v from (r, c) on, stepping by (dr, dc), at most n. */
int64_t RunOf(const uint8_t* image, uint64_t w, uint64_t r, uint64_t c, int dr, int dc, uint64_t n, uint8_t v) {
    // The bound n keeps the walk inside the image: a run that starts at a corner and goes along an
    // edge has exactly h or w pixels available.
    int64_t k = 0;
    while (uint64_t(k) < n && image[(r + int64_t(dr) * k) * w + c + int64_t(dc) * k] == v) ++k;
    return k;
}

// A corner pixel and the directions that lead from it into the image.
struct CornerAt {
    uint64_t r, c;
    int dr, dc;
};

// The order is top left, top right, bottom left, bottom right. It fixes the rows of the corner
// table and the bits of the returned sums. The image needs at least one row and one column, since
// h - 1 and w - 1 would wrap at zero.
CornerAt Corners(uint64_t h, uint64_t w, int k) {
    const CornerAt corners[4] = {{0, 0, 1, 1}, {0, w - 1, 1, -1}, {h - 1, 0, -1, 1}, {h - 1, w - 1, -1, -1}};
    return corners[k];
}

void LogTable(const char* kSrc, int64_t corner[4][2]) {
    PG_LOG(9, kIndent, "[%s:%d]\n");
    for (int j = 0; j < 2; ++j)
        ::imva::MDBG(9, "", "", "Corner[0][%d]= %ld\tCorner[1][%d]= %ld\tCorner[2][%d]= %ld\tCorner[3][%d]= %ld\n", j,
                     long(corner[0][j]), j, long(corner[1][j]), j, long(corner[2][j]), j, long(corner[3][j]));
}

// Indexed by the same k as Corners, so A is top left and D bottom right.
constexpr const char* kNames[4] = {"[%s:%d] Corner A:\n", "[%s:%d] Corner B:\n", "[%s:%d] Corner C:\n",
                                   "[%s:%d] Corner D:\n"};

}  // namespace

// Measures the white runs that start at each white corner. corner[k][0] receives the run down or
// up the side and corner[k][1] the run along the top or bottom; a corner that is not white gets 0
// in both. The result is a bit mask: white at top left and bottom right returns 1 + 8 = 9.
int32_t CutCorner(const uint8_t* image, int64_t corner[4][2], uint64_t h, uint64_t w) {
    constexpr const char* kSrc = "PGCutCorner";
    PG_IN(3, kIndent);
    PG_LOG(6, kIndent, "[%s:%d]  _input[128]= %d\n%26sh= %ld\n%26sw= %ld\n", h * w > 128 ? image[128] : 0, kIndent,
           long(h), kIndent, long(w));
    int32_t sum = 0;
    bool any = false;
    for (int k = 0; k < 4; ++k) any = any || image[Corners(h, w, k).r * w + Corners(h, w, k).c] == 255;
    for (int k = 0; k < 4; ++k) {
        const CornerAt at = Corners(h, w, k);
        corner[k][0] = corner[k][1] = 0;
        if (!any || image[at.r * w + at.c] != 255) continue;
        ::imva::MDBG(9, "", kIndent, kNames[k], kSrc, __LINE__);
        corner[k][0] = RunOf(image, w, at.r, at.c, at.dr, 0, h, 255);
        corner[k][1] = RunOf(image, w, at.r, at.c, 0, at.dc, w, 255);
        // Corner k owns bit k, so the sum tells which corners matched.
        sum += 1 << k;
    }
    LogTable(kSrc, corner);
    PG_LOG(3, kIndent, "<-[%s:%d] %s out(return sum= %d)\n", __func__, sum);
    return sum;
}

// The counterpart of CutCorner for pixels of value 0, with the same table layout and bit mask.
// Here long runs alone can come from a thin dark line along the edge, so the area between them is
// examined as well.
int32_t CutCornerBlack(const uint8_t* image, int64_t corner[4][2], uint64_t h, uint64_t w) {
    constexpr const char* kSrc = "PGCutCornerBlack";
    PG_LOG(3, kIndent, "->[%s:%d] %s in \n", __func__);
    PG_LOG(6, kIndent, "[%s:%d]  _input[128]= %d\n%31sh= %ld\n%31sw= %ld\n", h * w > 128 ? image[128] : 0, kIndent,
           long(h), kIndent, long(w));
    int32_t sum = 0;
    bool any = false;
    for (int k = 0; k < 4; ++k) any = any || image[Corners(h, w, k).r * w + Corners(h, w, k).c] == 0;
    for (int k = 0; any && k < 4; ++k) {
        const CornerAt at = Corners(h, w, k);
        if (image[at.r * w + at.c] != 0) {
            corner[k][0] = corner[k][1] = 0;
            continue;
        }
        ::imva::MDBG(9, "", kIndent, kNames[k], kSrc, __LINE__);
        // The corner pixel is already known to be black, so both runs are at least 1 and the
        // rectangle below is not empty.
        const int64_t v = RunOf(image, w, at.r, at.c, at.dr, 0, h, 0);
        const int64_t hr = RunOf(image, w, at.r, at.c, 0, at.dc, w, 0);
        if (k > 0) {
            /* The rectangle the two runs span at this corner must be dense. */
            const uint64_t r0 = at.dr > 0 ? 0 : h - uint64_t(v), c0 = at.dc > 0 ? 0 : w - uint64_t(hr);
            // The whole rectangle is counted, because the runs describe just its two outer edges.
            uint64_t black = 0;
            for (uint64_t r = r0; r < r0 + uint64_t(v); ++r)
                for (uint64_t c = c0; c < c0 + uint64_t(hr); ++c) black += image[r * w + c] == 0;
            // Black must exceed a third of the area: runs of 12 and 30 span 360 pixels, so 120
            // black ones are too few and 121 are enough.
            if (black <= uint64_t(v * hr) / 3) continue;
        }
        corner[k][0] = v;
        corner[k][1] = hr;
        sum += 1 << k;
    }
    LogTable(kSrc, corner);
    PG_LOG(3, kIndent, "<-[%s:%d] %s out(return sum= %d) \n", __func__, sum);
    return sum;
}

}  // namespace imva
