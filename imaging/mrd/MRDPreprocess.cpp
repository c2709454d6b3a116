/*
 * Turns a page image into a grey and a binary window holding the foot of the page, with the text
 * zone brought there and levelled, and has the character boxes of its lines located. The page is
 * thresholded, cleaned and split into objects; pairs of similar objects near the four edges then
 * vote for the zone's side, character size and skew. Both images are turned and rotated by that
 * result before the last rows are cut out. The steps share scratch buffers that are released at a
 * single exit, while the windows and boxes pass to the caller on success.
 */
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "core/ImvaDebug.h"
#include "core/ImvaMemory.h"
#include "MRDBlockImage.h"
#include "MRDFloodFill.h"
#include "MRDPreprocess.h"
#include "MRDRotate.h"
#include "MRDScale.h"

namespace imva {
namespace {

constexpr uint32_t kLog = 0x80000001;
#define MRD_LOG(fmt, ...) ::imva::MDBG(kLog, "", "", "[%s:%d] " fmt, "MRDMain", __LINE__, ##__VA_ARGS__)

/* An object of an edge band with its centre. */
struct Item {
    // Points into the flood fill's object array, so an item is usable only until that context is
    // destroyed.
    const MRDObject* o;
    int32_t cx, cy;
};

/* Two objects of a band overlap across its reading direction; along it
 * they lie gap pixels apart (the nearer edges, plus one). */
bool Overlap(const Item& a, const Item& b, bool across) {
    // One centre must lie strictly inside the other's extent: a centre at row 20 overlaps an
    // object spanning rows 10 to 30, a centre at row 30 does not.
    if (across)
        return (a.cy > b.o->top && a.cy < b.o->bottom) || (b.cy > a.o->top && b.cy < a.o->bottom);
    return (a.cx > b.o->left && a.cx < b.o->right) || (b.cx > a.o->left && b.cx < a.o->right);
}
int32_t Gap(const Item& a, const Item& b, bool horizontal) {
    // The objects are ordered by centre first, so the arguments may come either way round. The
    // result is zero or negative when the extents overlap by a pixel or more.
    if (horizontal) {
        const Item &l = a.cx <= b.cx ? a : b, &r = a.cx <= b.cx ? b : a;
        return r.o->left - l.o->right + 1;
    }
    const Item &u = a.cy <= b.cy ? a : b, &d = a.cy <= b.cy ? b : a;
    return d.o->top - u.o->bottom + 1;
}

// The votes of one page edge: 0 top, 1 left, 2 bottom, 3 right. Angles fall into bins of one
// degree, with their sums kept so that the winning bin can give a finer mean. The size histograms
// are indexed by pixels, which the limit of 99 on character size keeps in range.
struct Band {
    std::vector<Item> items;
    int32_t angleCount[180] = {};
    double angleSum[180] = {};
    int32_t widths[100] = {}, heights[100] = {};
    int32_t score = 0;
};

/* The size with the highest sum over three neighbouring bins. */
int32_t Mode3(const int32_t* h) {
    // Only a strictly larger sum replaces the best, so ties go to the smaller size: a lone peak at
    // 20 gives 19, while counts 2, 3, 1 at 20, 21, 22 give 21. An empty histogram gives 1.
    int32_t best = 0, most = -1;
    for (int32_t k = 1; k <= 98; ++k) {
        const int32_t s = h[k - 1] + h[k] + h[k + 1];
        if (s > most) most = s, best = k;
    }
    return best;
}

/* The band of the zone, its character size and its skew; objects that are
 * too small to be characters are erased from the page. */
void VoteBands(const MRDFloodFillContext& ff, uint8_t* bin, int32_t w, int32_t h, int* side, int32_t* cw,
               int32_t* ch, double* angle) {
    Band bands[4];
    // Object numbers start at 1.
    for (int32_t k = 1; k <= ff.objectCount; ++k) {
        const MRDObject& o = ff.objects[k];
        const bool charLike = o.width >= 6 && o.width <= 99 && o.height >= 6 && o.height <= 99;
        if (!charLike) {
            // Only specks under 25 pixels are erased, and by label, so that another object
            // reaching into the same box survives. Larger shapes stay in the image but take no
            // part in the vote.
            if (o.count < 25)
                for (int32_t y = o.top; y <= o.bottom; ++y)
                    for (int32_t x = o.left; x <= o.right; ++x)
                        if (ff.labels[size_t(y) * w + x] == o.id) bin[size_t(y) * w + x] = 0;
            continue;
        }
        const Item it{&o, (o.left + o.right) >> 1, (o.top + o.bottom) >> 1};
        int band = -1;
        // Upright characters are taller than wide, so tall objects vote for the top or bottom edge
        // and wide ones, characters lying on their side, for the left or right. Square objects
        // join no band. On a page under 400 pixels the strips overlap, and the top or left one is
        // tried first.
        if (o.width < o.height) {
            if (it.cy > 0 && it.cy < 200) band = 0;
            else if (it.cy > h - 200 && it.cy < h) band = 2;
        } else if (o.width > o.height) {
            if (it.cx > 0 && it.cx < 200) band = 1;
            else if (it.cx > w - 200 && it.cx < w) band = 3;
        }
        if (band >= 0) bands[band].items.push_back(it);
    }
    for (int b = 0; b < 4; ++b) {
        Band& band = bands[b];
        const bool horizontal = b == 0 || b == 2;
        std::vector<Item>& v = band.items;
        /* touching characters take no part in the estimates */
        std::vector<bool> drop(v.size(), false);
        // Marks are collected before anything is removed, so in a chain of three touching
        // characters the middle one still rules out both neighbours. An edge distance of 2 gives a
        // gap of 3 and drops the pair; 3 gives 4 and keeps it.
        for (size_t i = 0; i < v.size(); ++i)
            for (size_t j = i + 1; j < v.size(); ++j)
                if (Overlap(v[i], v[j], horizontal) && Gap(v[i], v[j], horizontal) < 4) drop[i] = drop[j] = true;
        std::vector<Item> kept;
        for (size_t i = 0; i < v.size(); ++i)
            if (!drop[i]) kept.push_back(v[i]);
        v.swap(kept);
        int32_t samples = 0, stacked = 0;
        for (size_t i = 0; i < v.size(); ++i) {
            for (size_t j = i + 1; j < v.size(); ++j) {
                const double rw = double(v[i].o->width) / v[j].o->width, rh = double(v[i].o->height) / v[j].o->height;
                // 0.8 is 1 / 1.25, so the test does not depend on which object comes first.
                if (!(rw > 0.8 && rw < 1.25 && rh > 0.8 && rh < 1.25)) continue;
                if (Overlap(v[i], v[j], horizontal)) {
                    // The centres are whole numbers, so the small offset keeps the divisor from
                    // ever being zero. A pair 100 apart in x and 2 in y gives about 1.15 degrees,
                    // bin 1; with the slope reversed, -1.15 becomes 178.85, bin 178. The cap at
                    // 179 catches a tiny negative angle that rounds up to 180.
                    double a = std::atan(double(v[i].cy - v[j].cy) / (v[i].cx - v[j].cx + 0.00001)) * 180.0 / M_PI;
                    if (a < 0) a += 180;
                    const int bin = std::min(int(a), 179);
                    ++band.angleCount[bin];
                    band.angleSum[bin] += a;
                    ++samples;
                } else if (Overlap(v[i], v[j], !horizontal)) {
                    // Pairs lying in different lines say nothing about the skew, but they raise
                    // the score, which favours a zone of several lines.
                    ++stacked;
                }
            }
            ++band.widths[v[i].o->width];
            ++band.heights[v[i].o->height];
        }
        band.score = samples + stacked;
    }
    // Ties keep the lower number, so a page without any votes is treated as side 0.
    int best = 0;
    for (int b = 1; b < 4; ++b)
        if (bands[b].score > bands[best].score) best = b;
    const Band& z = bands[best];
    *side = best;
    *cw = Mode3(z.widths);
    *ch = Mode3(z.heights);
    int32_t top = 0;
    for (int k = 1; k < 180; ++k)
        if (z.angleCount[k] > z.angleCount[top]) top = k;
    // The mean inside the fullest bin; with no pairs the page counts as level.
    double a = z.angleCount[top] ? z.angleSum[top] / z.angleCount[top] : 0.0;
    // Text on the left or right edge runs near 90 degrees, and the added 90 expresses the skew as
    // it will be after Turn: 92 becomes 182, then 2. On a horizontal band 178.85 becomes -1.15.
    // The result lies between -90 and 90.
    if (best == 1 || best == 3) a += 90;
    if (a > 90) a -= 180;
    *angle = a;
}

/* Step 11: the zone side to the foot (bands 1 and 3 swap width and height). */
void Turn(const uint8_t* in, uint8_t* out, int32_t w, int32_t h, int side) {
    // in and out must be separate buffers, since pixels are still read after others have been
    // written.
    const size_t n = size_t(w) * h;
    switch (side) {
        case 0:
            // Reversing the pixel order is a half turn, which brings the top edge to the foot.
            for (size_t k = 0; k < n; ++k) out[k] = in[n - 1 - k];
            break;
        case 1: /* width and height swap: out is h wide */
            // A quarter turn counterclockwise: the left column, c = 0, lands in the last row, w -
            // 1.
            for (int32_t r = 0; r < h; ++r)
                for (int32_t c = 0; c < w; ++c) out[size_t(w - 1 - c) * h + r] = in[size_t(r) * w + c];
            break;
        case 3:
            // A quarter turn clockwise: the right column, c = w - 1, lands in the last row.
            for (int32_t r = 0; r < h; ++r)
                for (int32_t c = 0; c < w; ++c) out[size_t(c) * h + r] = in[size_t(h - 1 - r) * w + c];
            break;
        default:
            memcpy(out, in, n);
    }
}

/* Cross-shaped opening inside the border: erode, then dilate a fresh copy. */
void Open(uint8_t* bin, uint8_t* copy, int32_t w, int32_t h) {
    if (h < 3) return;
    const size_t n = size_t(w) * h;
    for (int pass = 0; pass < 2; ++pass) {
        // Neighbours are read from the copy, so a pixel changed in this pass cannot set off the
        // next one. The second pass needs a new copy because it must grow what the first left
        // over.
        memcpy(copy, bin, n);
        const uint8_t from = pass == 0 ? 255 : 0;
        for (int32_t y = 1; y < h - 1; ++y)
            for (int32_t x = 1; x < w - 1; ++x) {
                const size_t i = size_t(y) * w + x;
                if (copy[i] != from) continue;
                // Pass 0 clears ink that has a background neighbour, pass 1 inks background that
                // has an ink neighbour. A stroke two pixels wide vanishes, while one three wide
                // keeps its middle and regains its sides. Border pixels are compared but never
                // changed.
                if (copy[i - 1] != from || copy[i + 1] != from || copy[i - w] != from || copy[i + w] != from)
                    bin[i] = 255 - from;
            }
    }
}

}  // namespace

// scaled must hold w * h bytes in mode 2 and three times as many in mode 4. A return of 0 does not
// by itself mean that a zone was found: a page without objects also gives 0, with cleared windows
// and the lines untouched, so callers must look at the windows as well.
int32_t MRDPreprocessImage(const uint8_t* scaled, int32_t w, int32_t h, uint8_t mode, bool threeLine,
                           MRDContext* c, MRDZoneWindows* out) {
    MRD_LOG("MRD preprocess image start.\n");
    *out = MRDZoneWindows{};
    const uint32_t n = uint32_t(size_t(w) * h);
    auto* grey = static_cast<uint8_t*>(AllocateMemory(nullptr, n, 0));
    auto* bin = static_cast<uint8_t*>(AllocateMemory(nullptr, n, 0));
    auto* copy = static_cast<uint8_t*>(AllocateMemory(nullptr, n, 0));
    auto* turned = static_cast<uint8_t*>(AllocateMemory(nullptr, n, 0));
    uint8_t *rotBin = nullptr, *rotGrey = nullptr;
    MRDFloodFillContext ff{};
    int32_t status = 0;
    // Only records the status; each use needs a break after it to reach the common release code.
    auto fail = [&](int32_t s) { status = s; };
    do {
        if (!grey || !bin || !copy || !turned) {
            MRD_LOG("Error! Allocate memory fail.\n");
            fail(-4001);
            break;
        }
        if (mode == 2) {
            memcpy(grey, scaled, n);
        } else if (mode == 4) {
            for (uint32_t k = 0; k < n; ++k)
                grey[k] = uint8_t(0.1 * scaled[3 * k] + 0.6 * scaled[3 * k + 1] + 0.3 * scaled[3 * k + 2]);
        } else {
            MRD_LOG("MRD Not support image mode.\n");
            fail(-4002);
            break;
        }
        if (const int32_t t = MRDAdaptiveThreshold(grey, bin, w, h); t != 0) {
            MRD_LOG("MRD BW preprocess fail.\n");
            fail(t);
            break;
        }
        /* a page larger than a card keeps ink only along its edges */
        if (!threeLine && h >= 401 && w > 400)
            for (int32_t y = 200; y <= h - 201; ++y) memset(bin + size_t(y) * w + 200, 0, size_t(w - 400));
        // Runs before the flood fill, so that specks and thin bridges do not become objects or
        // join two characters into one.
        Open(bin, copy, w, h);
        if (const int32_t t = MRDFloodFillCreate(&ff, w, h); t != 0) {
            MRD_LOG("MRD Flood fill create buffer fail.\n");
            fail(t);
            break;
        }
        MRDFloodFillDetect(&ff, bin, w, h, 255);
        if (ff.objectCount == 0) {
            MRD_LOG("MRD Flood fill detect object fail.\n");
            break;
        }
        int side = 0;
        int32_t cw = 0, ch = 0;
        double angle = 0;
        VoteBands(ff, bin, w, h, &side, &cw, &ch, &angle);
        // The vote was the last user of the objects. The call after the loop runs on this path
        // too, so destroying a context twice must stay harmless.
        MRDFloodFillDestroy(&ff);
        int32_t tw = w, th = h;
        // The character size was measured on the unturned page, so a quarter turn swaps it along
        // with the page size.
        if (side == 1 || side == 3) std::swap(tw, th), std::swap(cw, ch);
        Turn(bin, turned, w, h, side);
        // The swap makes the old buffer the scratch space for the next turn. The four pointers
        // still name the same four blocks, so the release at the end needs no special case.
        std::swap(bin, turned);
        Turn(grey, turned, w, h, side);
        std::swap(grey, turned);
        MRD_LOG("MRD method Rotate Image.\n");
        int32_t rw = 0, rh = 0, gw = 0, gh = 0;
        if (const int32_t t = MRDRotateImage(bin, &rotBin, tw, th, &rw, &rh, angle); t != 0) {
            MRD_LOG("MRD Rotate src image fail is %d.\n", t);
            fail(t);
            break;
        }
        // Brings the rotated image back to two values: 128 becomes 0 and 129 becomes 255.
        for (size_t k = 0; k < size_t(rw) * rh; ++k) rotBin[k] = rotBin[k] < 129 ? 0 : 255;
        if (const int32_t t = MRDRotateImage(grey, &rotGrey, tw, th, &gw, &gh, angle); t != 0) {
            MRD_LOG("MRD Rotate gray image fail is %d.\n", t);
            fail(t);
            break;
        }
        /* a turned page shorter than a window has no zone */
        if (rh < kMRDWindowRows) {
            fail(-4002);
            break;
        }
        const uint32_t wn = uint32_t(size_t(rw) * kMRDWindowRows);
        out->binary = static_cast<uint8_t*>(AllocateMemory(nullptr, wn, 0));
        out->gray = static_cast<uint8_t*>(AllocateMemory(nullptr, wn, 0));
        if (!out->binary || !out->gray) {
            MRD_LOG("Error! Allocate memory fail.\n");
            fail(-4001);
            break;
        }
        // The row test above keeps this offset from going below zero. The grey copy uses rw and rh
        // too, which relies on both rotations giving one size for the same input size and angle.
        memcpy(out->binary, rotBin + size_t(rh - kMRDWindowRows) * rw, wn);
        memcpy(out->gray, rotGrey + size_t(rh - kMRDWindowRows) * rw, wn);
        out->width = rw;
        out->height = kMRDWindowRows;
        MRD_LOG("MRD method Find goal seat.\n");
        bool boxes = true;
        // One box per column of the window, with -1 for a line that has no characters. The loop
        // goes on after a failed allocation, so every line has a defined pointer and range when
        // the failure path releases them.
        for (MRDLine& line : c->lines) {
            line.boxes = static_cast<MRDCharBox*>(AllocateMemory(nullptr, uint32_t(rw * sizeof(MRDCharBox)), kAllocZero));
            line.first = line.last = -1;
            boxes &= line.boxes != nullptr;
        }
        if (!boxes) {
            MRD_LOG("Error! Allocate memory fail.\n");
            fail(-4001);
            break;
        }
        int32_t extents[12];
        if (const int32_t t = MRDBlockImagePreprocess(out->binary, out->gray, rw, kMRDWindowRows, cw, ch, c->lines,
                                                      extents, threeLine);
            t != 0) {
            MRD_LOG("MRD Block image fail is %d.\n", t);
            fail(t);
            break;
        }
    } while (false);
    MRDFloodFillDestroy(&ff);
    // rotBin and rotGrey start as null and may still be null here.
    for (uint8_t* p : {grey, bin, copy, turned, rotBin, rotGrey}) FreeMemoryBlock(p);
    if (status != 0) {
        FreeMemoryBlock(out->binary);
        FreeMemoryBlock(out->gray);
        *out = MRDZoneWindows{};
        // This also runs when the failure came before the boxes were allocated, so on entry each
        // line must hold null or a block that may be released.
        for (MRDLine& line : c->lines) {
            FreeMemoryBlock(line.boxes);
            line.boxes = nullptr;
            line.first = line.last = -1;
        }
        MRD_LOG("MRD preprocess image fail.\n");
    }
    MRD_LOG("MRD preprocess image end.\n");
    return status;
}

}  // namespace imva
