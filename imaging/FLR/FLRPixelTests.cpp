/*
 * Small tests on label pixels and contact profiles that help the line analyses decide what a piece
 * is and which label it gets. Nothing is remembered between calls, and apart from the relabelling
 * routine the image is only read. Labels are tested as bit masks in most places and by exact value
 * in a few, so the two must not be mixed up. Boxes include their last row and column; where a test
 * checks its box, an unusable one gives the negative answer, while the relabelling returns an
 * error status.
 */
#include "FLRPixelTests.h"

#include <algorithm>

#include "FLRRanges.h"
#include "Zek/Zek.h"

namespace imva {

namespace {

// There is no bounds check, so each caller has to clip its coordinates first. The 64-bit product
// keeps the row offset from overflowing on large images.
uint8_t Px(const zek_s_Image* img, int32_t x, int32_t y) {
    return img->cpData[int64_t(y) * img->iBytesPerLine + x];
}

// Rejects inverted boxes as well as those that reach outside the image, so the loops over an
// accepted box need no further checks.
bool Inside(const zek_s_Image* img, const FLRObject* b) {
    return b->iLeft <= b->iRight && b->iTop <= b->iBottom && b->iLeft >= 0 && b->iTop >= 0 &&
           b->iRight < img->iWidth && b->iBottom < img->iHeight;
}

/* Front or back peak: the largest of the first eight non-zero elements met. */
int32_t Peak(const int32_t* p, int32_t from, int32_t to, int32_t dir, bool* found) {
    int32_t best = 0;
    int met = 0;
    for (int32_t i = from; dir > 0 ? i <= to : i >= to; i += dir) {
        if (p[i] == 0) continue;
        // Zero elements are skipped without counting towards the eight. The profile 0, 0, 5, 9, 4
        // read from the front gives 9 after three elements met.
        best = met == 0 ? p[i] : std::max(best, p[i]);
        if (++met == 8) break;
    }
    *found = met > 0;
    return best;
}

}  // namespace

// A horizontal line (kind 1) is checked at the left and right columns of the box, a vertical one
// at the top and bottom rows. One removed pixel on each side is enough, so the box must reach into
// the neighbours.
int FLRHasRemovedLineOnBothSides(const zek_s_Image* img, const FLRObject* b, int kind) {
    if ((kind != 1 && kind != 2) || !Inside(img, b)) return 0;
    auto line = [&](bool column, int32_t at) {
        const int32_t from = column ? b->iTop : b->iLeft;
        const int32_t to = column ? b->iBottom : b->iRight;
        for (int32_t i = from; i <= to; ++i)
            if ((column ? Px(img, at, i) : Px(img, i, at)) == kFLRRemovedLine) return true;
        return false;
    };
    return kind == 1 ? (line(true, b->iLeft) && line(true, b->iRight) ? 1 : 0)
                     : (line(false, b->iTop) && line(false, b->iBottom) ? 1 : 0);
}

int FLRRelabelObject(zek_s_Image* img, const FLRObject* b, uint8_t mask, uint8_t value) {
    if (!Inside(img, b)) return Zek_PARAERROR;
    /* The box is read once: the pixel stores could otherwise alias it. Every
     * pixel is stored back, relabelled or not, so that the loop runs many
     * pixels a step. */
    const int32_t left = b->iLeft, right = b->iRight, top = b->iTop, bottom = b->iBottom;
    for (int32_t y = top; y <= bottom; ++y) {
        uint8_t* row = img->cpData + int64_t(y) * img->iWidth;
        for (int32_t x = left; x <= right; ++x) row[x] = (row[x] & mask) ? value : row[x];
    }
    return Zek_SUCCESS;
}

int FLRHasLinesAtBothEnds(uint16_t resolution, const zek_s_Buf* horContacts, const zek_s_Buf* verContacts,
                          const FLRObject* o, const FLRParams* params, int kind) {
    if (kind != 1 && kind != 2) return 0;
    const zek_s_Buf* profile = kind == 1 ? horContacts : verContacts;
    const int32_t across = kind == 1 ? o->iLength_ProjectToHorAxis : o->iLength_ProjectToVerAxis;
    const int32_t length = kind == 1 ? o->iLength_ProjectToVerAxis : o->iLength_ProjectToHorAxis;
    // Only short pieces pass: twice the extent along the profile may not exceed iMinLineLength.
    if (params->iMinLineLength < 2 * across) return 0;
    const int32_t m = (10 * resolution + 127) / 254;
    const auto* p = static_cast<const int32_t*>(profile->cpBuf);
    const int32_t n = p != nullptr ? profile->iDataNumber : 0;
    const int32_t h = n / 2;
    // Fewer than three elements give no two halves to compare, and a null buffer counts as zero
    // elements. With n = 9 the front half is 0 to 4 and the back half is read from 8 down to 5.
    if (h >= n - 1) return 0;
    bool front = false;
    bool back = false;
    const int32_t f = Peak(p, 0, h, 1, &front);
    const int32_t k = Peak(p, n - 1, h + 1, -1, &back);
    if (!front || !back) return 0;
    // At both ends the contact peak plus about 1 mm must exceed the other extent. At 300 dpi m is
    // 12, so an extent of 30 passes with peaks of 20 but fails if either is 18.
    return length < m + f && length < m + k ? 1 : 0;
}

// Searches square rings of growing distance around the point and stops at the first match. The
// centre itself is not tested. At 300 dpi, 2 mm with step 2 gives 24 / 2 = 12 rings.
int FLRHasNearbyPixels(const zek_s_Image* img, int32_t x, int32_t y, int32_t distanceMm, int32_t step, uint8_t mask,
                       int mode) {
    int32_t n = int32_t(img->wXResolution * distanceMm / 25.4 + 0.5);
    if (step != 0) n /= step;
    if (n < 1) return 0;
    const int32_t W = img->iWidth;
    const int32_t H = img->iHeight;
    auto match = [&](int32_t px, int32_t py) {
        const uint8_t v = Px(img, px, py);
        return (v & mask) != 0 || (mode == 1 && v == 0);
    };
    bool dropTop = false, dropBottom = false, dropLeft = false, dropRight = false;
    bool hit = false;
    for (int32_t r = 1; r <= n && !hit; ++r) {
        const int32_t d = r * step;
        int32_t top = y - d, bottom = y + d, left = x - d, right = x + d;
        // The flags are copied before clipping, so a side that leaves the image is still read once
        // along the border and then dropped. With y = 3 and step 2 the top rows are 1, then 0,
        // then none.
        const bool useTop = !dropTop, useBottom = !dropBottom, useLeft = !dropLeft, useRight = !dropRight;
        if (top < 0) top = 0, dropTop = true;
        if (bottom > H - 1) bottom = H - 1, dropBottom = true;
        if (left < 0) left = 0, dropLeft = true;
        if (right > W - 1) right = W - 1, dropRight = true;
        const int32_t c0 = std::max(x - d, 0), c1 = std::min(x + d, W - 1);
        const int32_t r0 = std::max(y - d + 1, 0), r1 = std::min(y + d, H - 1);
        for (int32_t c = c0; c <= c1 && !hit; ++c) hit = (useTop && match(c, top)) || (useBottom && match(c, bottom));
        for (int32_t q = r0; q <= r1 && !hit; ++q) hit = (useLeft && match(left, q)) || (useRight && match(right, q));
    }
    return hit ? 1 : 0;
}

// Each side shared with a neighbour is one vote, so a neighbour touching two pixels of the piece
// counts twice. Votes are masked with k, and zero or the piece's own label c is ignored.
uint8_t FLRMostFrequentNeighbourLabel(const zek_s_Image* img, const FLRObject* b, uint8_t c, uint8_t k) {
    if (!Inside(img, b)) return kFLRPaper;
    uint8_t label[8] = {};
    int32_t count[8] = {};
    auto tally = [&](uint8_t v) {
        const uint8_t l = v & k;
        if (l == 0 || l == c) return;
        // Known labels are looked up before a free slot is taken, so no label gets two slots. A
        // ninth distinct label would be dropped; the mask 112 has three bits and gives at most
        // seven.
        for (int i = 0; i < 8; ++i) {
            if (count[i] != 0 && label[i] == l) {
                ++count[i];
                return;
            }
        }
        for (int i = 0; i < 8; ++i) {
            if (count[i] == 0) {
                label[i] = l;
                count[i] = 1;
                return;
            }
        }
    };
    for (int32_t y = b->iTop; y <= b->iBottom; ++y)
        for (int32_t x = b->iLeft; x <= b->iRight; ++x) {
            if (Px(img, x, y) != c) continue;
            if (x >= 1) tally(Px(img, x - 1, y));
            if (x < img->iWidth - 1) tally(Px(img, x + 1, y));
            if (y >= 1) tally(Px(img, x, y - 1));
            if (y < img->iHeight - 1) tally(Px(img, x, y + 1));
        }
    int best = -1;
    for (int i = 0; i < 8; ++i)
        if (count[i] > 0 && (best < 0 || count[i] > count[best])) best = i;
    return best < 0 ? kFLRPaper : label[best];
}

// Follows a band of the skewed profile through the image and adds up its long unbroken runs. Axis
// bit 1 walks the rows and takes precedence over bit 2, which walks the columns.
int FLRIsLongLineBand(const zek_s_Image* img, const FLRObject* b, int32_t first, int32_t last, int32_t angle,
                      uint8_t mask, const zek_s_Buf* offsets, int axisFlags, const FLRParams* params) {
    const int32_t L = FLRScaleLengthByAngle(params->iMinLineLength, angle);
    const auto* off = static_cast<const int32_t*>(offsets->cpBuf);
    const int32_t n = off != nullptr ? offsets->iDataNumber : 0;
    const bool vertical = (axisFlags & 1) != 0;
    if ((!vertical && (axisFlags & 2) == 0) || n < 1) return 0;
    auto on = [&](int32_t i) {
        const int32_t pos = (vertical ? b->iTop : b->iLeft) + i;
        if (pos < 0 || pos >= (vertical ? img->iHeight : img->iWidth)) return false;
        const int32_t origin = vertical ? b->iLeft : b->iTop;
        const int32_t limit = (vertical ? img->iWidth : img->iHeight) - 1;
        // The band is moved back by this step's offset and cut to the image: first = 5, last = 8
        // and an offset of 2 read positions 3 to 6 from the box edge.
        const int32_t j0 = std::max(first - off[i], -origin);
        const int32_t j1 = std::min(last - off[i], limit - origin);
        for (int32_t j = j0; j <= j1; ++j)
            if ((vertical ? Px(img, origin + j, pos) : Px(img, pos, origin + j)) & mask) return true;
        return false;
    };
    int64_t total = 0;
    int32_t start = -1;
    for (int32_t i = 0; i < n; ++i) {
        if (on(i)) {
            if (start < 0) start = i;
            continue;
        }
        if (start >= 0 && i - start > L) total += i - start;
        start = -1;
    }
    // A run that reaches the last step has no gap after it to close it, so it is added here.
    if (start >= 0 && n - start > L) total += n - start;
    // The long runs must cover more than an eighth of the steps: with n = 800 a total of 100 is
    // not enough, 101 is.
    return 8 * total > n ? 1 : 0;
}

}  // namespace imva
