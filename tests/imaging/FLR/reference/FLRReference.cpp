/* The first versions of the form-line routines that run per pixel of an
 * object's box, held here for the equality tests. */
#include "FLRReference.h"

#include <algorithm>
#include <cstring>

#include "FLR/FLRLineObject.h"
#include "FLR/FLRRecords.h"
#include "Imva/ImvaNumeric.h"
#include "Zek/Zek.h"
#include "Zek/ZekLines.h"

namespace imva_reference {

using namespace imva;

namespace {

/* n int32 values, cleared. */
int Size(zek_s_Buf* b, int32_t n, bool contacts) {
    // A negative count is treated as 0, which still asks for the 4 spare bytes below and clears
    // nothing.
    n = std::max(n, 0);
    zek_s_Buf& buf = *b;
    const int32_t mode = buf.iAllocMode;
    // Contact buffers grow in plain mode unless they are tracked. The change covers this one call:
    // the old mode is put back before the status is looked at, so a failed growth leaves it as it
    // was too.
    if (contacts && mode != kZekTracked) buf.iAllocMode = kZekPlain;
    const int s = FLRGrowBuffer(&buf, uint32_t(n) * 4 + 4);
    buf.iAllocMode = mode;
    if (s != Zek_SUCCESS) return s;
    // The callers add to these values with ++, so counts left from an earlier use have to go. The
    // spare 4 bytes at the end are not cleared.
    std::memset(buf.cpBuf, 0, size_t(n) * 4);
    buf.iDataNumber = n;
    return Zek_SUCCESS;
}

// Rounds the signed drift e to whole bins and picks the offset the first line starts from. A drift
// of 2.6 gives spread 3 and base 3, with offsets counting down from 3; -2.6 gives spread 3 and
// base 0, with offsets counting up.
void Spread(double e, int32_t* spread, int32_t* base) {
    if (e < 0) {
        *spread = int32_t(0.5 - e);
        *base = 0;
    } else {
        *spread = *base = int32_t(e + 0.5);
    }
}

/* A pixel labelled as line that touches a pixel of the colour. */
bool Touches(const zek_s_Image* img, int32_t x, int32_t y, uint8_t colour) {
    const uint8_t v = img->cpData[int64_t(y) * img->iBytesPerLine + x];
    if (v != kFLRKeptLine && v != kFLRRemovedLine) return false;
    const uint8_t* p = img->cpData + int64_t(y) * img->iBytesPerLine + x;
    // The limits are those of the image, not of the projected rectangle, so a neighbour just
    // outside the rectangle counts. Each limit is tested before its read, which keeps edge pixels
    // from reading past the image.
    return (x > 0 && p[-1] == colour) || (x < img->iWidth - 1 && p[1] == colour) ||
           (y > 0 && p[-img->iBytesPerLine] == colour) || (y < img->iHeight - 1 && p[img->iBytesPerLine] == colour);
}

// The edges are inclusive, so a box of one pixel passes, while one with left beyond right fails.
bool Inside(const zek_s_Image* img, const FLRObject* b) {
    return b->iLeft <= b->iRight && b->iTop <= b->iBottom && b->iLeft >= 0 && b->iTop >= 0 &&
           b->iRight < img->iWidth && b->iBottom < img->iHeight;
}

}  // namespace

// Counts pixels of the colour along two perpendicular directions, and in separate arrays the line
// pixels that touch the colour. Each row or column is shifted by its own offset, so pixels along
// the slanted direction fall into one bin. The angle is in thousandths of a degree, and `which`
// selects the steep part, the flat part or both.
int FLRProjectWithLineContacts(const zek_s_Image* image, const zek_s_Rect* rect, int32_t angle, uint8_t colour,
                               zek_s_Buf* steep, zek_s_Buf* lineOffsets, zek_s_Buf* steepContacts, zek_s_Buf* flat,
                               zek_s_Buf* columnOffsets, zek_s_Buf* flatContacts, int which) {
    const int32_t a = ZekNormalizeAngle(angle);
    int32_t t1, t2;
    // One direction goes to the steep part and its perpendicular to the flat one: 100000 gives t1
    // = 100000 and t2 = 10000, while 30000 gives t1 = 120000 and t2 = 30000.
    if (a >= 45000 && a < 135000) {
        t1 = a, t2 = (a + 90000) % 180000;
    } else {
        t2 = a, t1 = (a + 90000) % 180000;
    }
    const int32_t left = rect->iLeft, top = rect->iTop;
    // Both edges belong to the rectangle: left 10 and right 19 make a width of 10.
    const int32_t w = rect->iRight - left + 1, h = rect->iBottom - top + 1;
    const int64_t stride = image->iBytesPerLine;
    if (which & kZekProjectSteep) {
        if (!steep || !lineOffsets || !steepContacts) return Zek_PARAERROR;
        int32_t spread = 0, base = 0;
        // An upright direction has no usable tangent. Its 0.0 is never divided by, as the spread
        // and the step both test for 90000 first.
        const double tan1 = t1 != 90000 ? ImvaTanDeg(t1 / 1000.0) : 0.0;
        if (t1 != 90000) Spread(h / tan1, &spread, &base);
        int s = Size(steep, w + spread, false);
        if (s == Zek_SUCCESS) s = Size(lineOffsets, h, false);
        if (s == Zek_SUCCESS) s = Size(steepContacts, w + spread, true);
        // The first failure skips the remaining sizes, but buffers handled before it have already
        // been resized and cleared.
        if (s != Zek_SUCCESS) return s;
        int32_t* count = static_cast<int32_t*>(steep->cpBuf);
        int32_t* touch = static_cast<int32_t*>(steepContacts->cpBuf);
        int32_t* offset = static_cast<int32_t*>(lineOffsets->cpBuf);
        // The size of the sideways drift per row, in units of 1/100000 pixel; the sign is handled
        // where the offset is formed. For t1 = 120000 the tangent is about -1.732, so the step is
        // 57735.
        const int64_t step = t1 == 90000 ? 0 : t1 < 90000 ? int64_t(100000 / tan1) : int64_t(100000 / -tan1);
        for (int32_t r = 0; r < h; ++r) {
            const int32_t o =
                t1 == 90000 ? 0 : t1 < 90000 ? base - ZekStepOffset(r, step) : base + ZekStepOffset(r, step);
            offset[r] = o;
            const uint8_t* row = image->cpData + (top + r) * stride + left;
            for (int32_t x = 0; x < w; ++x) {
                if (row[x] == colour) ++count[o + x];
                else if (Touches(image, left + x, top + r, colour)) ++touch[o + x];
            }
        }
    }
    if (which & kZekProjectFlat) {
        // Tested only after the steep part has run, so its results may already be written when
        // this returns an error.
        if (!flat || !columnOffsets || !flatContacts) return Zek_PARAERROR;
        int32_t spread = 0, base = 0;
        // No test for 90000 is needed here, since the steep part has taken the directions around
        // it.
        const double tan2 = ImvaTanDeg(t2 / 1000.0);
        Spread(w * tan2, &spread, &base);
        int s = Size(flat, h + spread, false);
        if (s == Zek_SUCCESS) s = Size(columnOffsets, w, false);
        if (s == Zek_SUCCESS) s = Size(flatContacts, h + spread, true);
        if (s != Zek_SUCCESS) return s;
        int32_t* count = static_cast<int32_t*>(flat->cpBuf);
        int32_t* touch = static_cast<int32_t*>(flatContacts->cpBuf);
        int32_t* offset = static_cast<int32_t*>(columnOffsets->cpBuf);
        const int64_t step = t2 == 0 ? 0 : t2 < 45000 ? int64_t(100000 * tan2) : int64_t(-100000 * tan2);
        // The shift depends on the column alone, so it is worked out once before the rows are
        // walked.
        for (int32_t c = 0; c < w; ++c)
            offset[c] = t2 == 0 ? 0 : t2 < 45000 ? base - ZekStepOffset(c, step) : base + ZekStepOffset(c, step);
        for (int32_t r = 0; r < h; ++r) {
            const uint8_t* row = image->cpData + (top + r) * stride + left;
            for (int32_t x = 0; x < w; ++x) {
                if (row[x] == colour) ++count[offset[x] + r];
                else if (Touches(image, left + x, top + r, colour)) ++touch[offset[x] + r];
            }
        }
    }
    return Zek_SUCCESS;
}

// Sets to `value` the visited pixels that share at least one bit with the mask: with mask 6 a
// pixel of 2 changes and one of 1 stays. A mask of 0 changes nothing.
int FLRRelabelObject(zek_s_Image* img, const FLRObject* b, uint8_t mask, uint8_t value) {
    // A box that is partly outside is refused as a whole, before a pixel is written.
    if (!Inside(img, b)) return Zek_PARAERROR;
    for (int32_t y = b->iTop; y <= b->iBottom; ++y) {
        uint8_t* row = img->cpData + int64_t(y) * img->iWidth;
        for (int32_t x = b->iLeft; x <= b->iRight; ++x)
            if (row[x] & mask) row[x] = value;
    }
    return Zek_SUCCESS;
}

}  // namespace imva_reference
