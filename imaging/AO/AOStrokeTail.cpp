/*
 * Chooses between two stroke sets by their point counts, and cuts the end of a stroke out of an
 * image. For the cut, the stroke's points become a chain of byte offsets; the source is searched
 * along the chain's start for a change between white and ink, and the destination is whitened from
 * there on. The two routines share no state.
 */
#include "AOStrokeTail.h"

#include <algorithm>
#include <vector>

namespace imva {

namespace {

int Sign(int v) { return (v > 0) - (v < 0); }

/* The positions of the walk from point `first` to point `last`: one pixel a
 * point, by the signs of the differences between successive points. */
std::vector<int64_t> Walk(const AOStrokeRecord& s, int first, int last, int bytesPerLine) {
    std::vector<int64_t> offsets;
    int row = s.rows[first], column = s.columns[first];
    offsets.push_back(int64_t(row) * bytesPerLine + column);
    for (int p = first + 1; p <= last; ++p) {
        // Points further apart still give one step, so the walk can leave the recorded points.
        row += Sign(int(s.rows[p]) - int(s.rows[p - 1]));
        column += Sign(int(s.columns[p]) - int(s.columns[p - 1]));
        offsets.push_back(int64_t(row) * bytesPerLine + column);
    }
    return offsets;
}

}  // namespace

const AOStrokeRecord* AOPickStrokeSet(const AOStrokeRecord* a, int countA, const AOStrokeRecord* b, int countB) {
    int largestA = 0;
    for (int i = 0; i < countA; ++i)
        if (a[i].strokeClass > 3) largestA = std::max(largestA, int(a[i].pointCount));
    int lastB = 0;
    for (int i = 0; i < countB; ++i)
        if (b[i].strokeClass > 3 && b[i].pointCount > largestA) lastB = b[i].pointCount;
    return lastB < largestA ? a : b;
}

int AOCutStrokeTail(const uint8_t* source, uint8_t* destination, const AOStrokeRecord* stroke, int, int,
                    int bytesPerLine, int* index) {
    const int k = *index, n = std::min(stroke->pointCount, kAOStrokeRecordPoints);
    if (k < 3 || k > n - 2) return 0;
    const std::vector<int64_t> walk = Walk(*stroke, k - 2, n - 1, bytesPerLine);
    // The positions from k - 2 to k + 2, fewer near the end: n = 10 and k = 8 leave three.
    const int recorded = std::min(k + 2, n - 2) - (k - 2) + 1;
    const bool first = source[walk[0]] != 255;
    int u = 0;
    for (int i = 1; i < recorded && i <= 4 && u == 0; ++i)
        if ((source[walk[size_t(i)]] != 255) != first) u = i;
    // Neither *index nor the destination has been touched yet.
    if (u == 0) return 0;
    *index = k - 2 + u;
    for (size_t i = size_t(u); i < walk.size(); ++i) destination[walk[i]] = 255;
    return 2;
}

}  // namespace imva
