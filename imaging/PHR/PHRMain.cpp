/*
 * Provides three entry points over the detection and repair stages: removal in one call, detection
 * that returns the boxes, and repair from such boxes. Detect leaves its lists in working-grid
 * units, and MapLists must turn them into image pixels once before they are repaired or returned.
 * In the removal and detection entries, failures after the argument check run on to a common end
 * where work and lists are released. PHRRepairMain takes image pixels and does no detection; after
 * success it frees the caller's arrays, after failure it leaves them.
 */
#include "PHRMain.h"

#include <cstring>

#include "core/ImvaDebug.h"
#include "core/ImvaMemory.h"
#include "PHRHoleDetect.h"
#include "PHRHoleRepair.h"
#include "PHRPreprocess.h"
#include "PHRTemplates.h"

namespace imva {
namespace {

constexpr uint32_t kLog = 0x80000001;
constexpr const char* kSrc = "PHRMain.c";

// Supplies the file name and line for the first two fields, so each format must open with [%s:%d]
// and the arguments given fill just the later ones.
#define PHR_LOG(fmt, ...) MDBG(kLog, "", "", fmt, kSrc, __LINE__, ##__VA_ARGS__)

void LogArguments(const char* start, int32_t width, int32_t height, uint16_t resolution, uint8_t mode, uint8_t r,
                  uint8_t g, uint8_t b, int32_t sensitivity) {
    PHR_LOG(start);
    PHR_LOG("[%s:%d] ImageWidth = %d\n", width);
    PHR_LOG("[%s:%d] ImageHeight = %d\n", height);
    PHR_LOG("[%s:%d] Resolution = %d\n", int(resolution));
    PHR_LOG("[%s:%d] SrcColorMode = %d\n", int(mode));
    PHR_LOG("[%s:%d] BGColorR = %d\n", int(r));
    PHR_LOG("[%s:%d] BGColorG = %d\n", int(g));
    PHR_LOG("[%s:%d] BGColorB = %d\n", int(b));
    PHR_LOG("[%s:%d] SensitiveLevel = %d\n", sensitivity);
}

/* The image's byte size, or 0 when a size is not positive or too large. */
uint64_t ImageBytes(int32_t width, int32_t height, int32_t bpp) {
    // The product is formed in 64 bits and capped so that callers can pass it on as uint32_t:
    // 65536 x 65536 at one byte is one past the cap and gives 0.
    if (width <= 0 || height <= 0) return 0;
    const uint64_t bytes = uint64_t(width) * uint64_t(height) * uint64_t(bpp);
    return bytes > 0xFFFFFFFFull ? 0 : bytes;
}

/* Copies count (at most 384) boxes of four int32 into a working list with
 * the score 0; returns the number copied. */
int32_t CopyBoxes(const int32_t* src, int32_t count, PHRHoleBox* out) {
    // A negative count copies nothing and returns 0.
    int32_t n = 0;
    for (; n < count; ++n, src += 4) out[n] = {src[0], src[1], src[2], src[3], 0};
    return n;
}

/* Refusals shared by removal and detection, before any work. */
int CheckArguments(const uint8_t* source, int32_t width, int32_t height, uint16_t resolution, uint8_t mode,
                   const void* out) {
    if (PHRBytesPerPixel(mode) == 0) {
        PHR_LOG("[%s:%d] Error! Bad value of source image color mode.\n");
        return -4003;
    }
    /* The resolution divides the working size: zero is refused. */
    if (!source || !out || resolution == 0 || ImageBytes(width, height, PHRBytesPerPixel(mode)) == 0) {
        PHR_LOG("[%s:%d] Error! Bad value of input parameter.\n");
        return -4003;
    }
    return 0;
}

/* The stages both entries share: working images, templates, detection. The
 * lists hold working-grid boxes on success. */
int Detect(const uint8_t* source, int32_t width, int32_t height, uint16_t resolution, uint8_t mode, uint8_t r,
           uint8_t g, uint8_t b, int32_t sensitivity, PHRWork* work, PHRHoleLists* lists) {
    // Runs before the first stage that can fail, since both callers hand work to PHRReleaseWork
    // whatever this returns.
    PHRInitWork(work, width, height, resolution, mode, r, g, b);
    PHR_LOG("[%s:%d] Preprocess start.\n");
    if (int s = PHRPreprocess(source, width, height, mode, work)) return s;
    PHR_LOG("[%s:%d] Create buffer start.\n");
    PHRTemplateTable* table = static_cast<PHRTemplateTable*>(AllocateMemory(nullptr, sizeof(PHRTemplateTable), 0));
    if (!table || PHRBuildTemplates(table, work->width) != 0) {
        if (!table) PHR_LOG("[%s:%d] Error! Allocate memory fail.\n");
        FreeMemoryBlock(table);
        return -4001;
    }
    PHR_LOG("[%s:%d] Create buffer end.\n");
    PHR_LOG("[%s:%d] Hole detection start.\n");
    const int s = PHRDetectHoles(work, table, sensitivity, lists);
    // The table's contents go before the block that holds them, and both go whether or not
    // detection succeeded.
    PHRFreeTemplates(table);
    FreeMemoryBlock(table);
    if (s != 0) {
        PHR_LOG("[%s:%d] Error! Hole detection memory no enough.\n");
        return s;
    }
    if (lists->nSquares) PHR_LOG("[%s:%d] Detected %d SquareHole.\n", lists->nSquares);
    if (lists->nCircles) PHR_LOG("[%s:%d] Detected %d CircleHole.\n", lists->nCircles);
    if (lists->nEllipses) PHR_LOG("[%s:%d] Detected %d EllipseHole.\n", lists->nEllipses);
    if (lists->nDoubles) PHR_LOG("[%s:%d] Detected %d DoublePunchHole.\n", lists->nDoubles);
    PHR_LOG("[%s:%d] Hole detection end.\n");
    // The callers still read work->masks.BGGray after this for the margin, and call PHRReleaseWork
    // themselves.
    PHRReleaseImages(work);
    return 0;
}

// v points at the first of four adjacent words x0, y0, x1, y1; the margin pushes each side
// outwards. Nothing is clipped here, so a box near the edge can get negative corners; the repair
// clips them in Grow.
void ToImage(int32_t* v, uint16_t resolution, int32_t margin) {
    v[0] = PHRToImage(v[0], resolution) - margin;
    v[1] = PHRToImage(v[1], resolution) - margin;
    v[2] = PHRToImage(v[2], resolution) + margin;
    v[3] = PHRToImage(v[3], resolution) + margin;
}

/* The working lists mapped to image pixels in place. */
void MapLists(PHRHoleLists* l, uint16_t resolution, int32_t margin) {
    // The lists are overwritten, so a second call would scale and widen them again.
    for (int32_t i = 0; i < l->nCircles; ++i) ToImage(&l->circles[i].x0, resolution, margin);
    for (int32_t i = 0; i < l->nSquares; ++i) ToImage(&l->squares[i].x0, resolution, margin);
    for (int32_t i = 0; i < l->nEllipses; ++i) ToImage(&l->ellipses[i].x0, resolution, margin);
    for (int32_t i = 0; i < l->nDoubles; ++i) {
        ToImage(&l->doubles[i].ax0, resolution, margin);
        ToImage(&l->doubles[i].bx0, resolution, margin);
    }
}

/* A heap block for the lists: too large for a caller's stack. */
PHRHoleLists* NewLists() {
    return static_cast<PHRHoleLists*>(AllocateMemory(nullptr, sizeof(PHRHoleLists), kAllocZero));
}

}  // namespace

int32_t PHRMargin(uint16_t resolution, uint8_t backgroundGray) {
    // 0.5 mm on a dark backing, 1.2 mm otherwise, rounded down: 300 dots per inch give 5 or 14
    // pixels. At 100 on a dark backing the result is 1, raised to 3. The repair adds its own 2
    // pixels on top.
    const double k = backgroundGray <= kPHRDarkBackground ? 0.5 : 1.2;
    const int32_t m = static_cast<int32_t>(resolution * k / 25.4);
    return m < 3 ? 3 : m;
}

int PHRRemovalMain(const uint8_t* source, int32_t width, int32_t height, uint16_t resolution, uint8_t mode,
                   uint8_t bgR, uint8_t bgG, uint8_t bgB, int32_t sensitivity, uint8_t** output) {
    LogArguments("[%s:%d] Punch Hole Removel start.\n", width, height, resolution, mode, bgR, bgG, bgB, sensitivity);
    if (int s = CheckArguments(source, width, height, resolution, mode, output)) return s;
    PHRWork work;
    PHRHoleLists* lists = NewLists();
    int status = lists ? Detect(source, width, height, resolution, mode, bgR, bgG, bgB, sensitivity, &work, lists)
                       : -4001;
    if (!lists) {
        PHR_LOG("[%s:%d] Error! Allocate memory fail.\n");
        // Detect has not run, so work holds indeterminate bytes; zeroing gives PHRReleaseWork at
        // the end a defined state.
        memset(&work, 0, sizeof work);
    }
    if (status == 0) {
        PHR_LOG("[%s:%d] Hole repair start.\n");
        const uint64_t bytes = ImageBytes(width, height, PHRBytesPerPixel(mode));
        // Records who owns the buffer: a null *output asks for a new one, otherwise the caller's
        // buffer must hold width x height x bytes per pixel. A failed repair frees just a block
        // allocated here.
        const bool allocated = *output == nullptr;
        uint8_t* out = allocated ? static_cast<uint8_t*>(AllocateMemory(nullptr, uint32_t(bytes), 0)) : *output;
        if (!out) {
            PHR_LOG("[%s:%d] Error! Allocate memory fail.\n");
            status = -4001;
        } else {
            // Output and source may be the same buffer; memcpy must not be given overlapping
            // ranges.
            if (out != source) memcpy(out, source, bytes);
            MapLists(lists, resolution, PHRMargin(resolution, work.masks.BGGray));
            /* A repair that cannot run leaves holes in the page: that is
             * reported, not passed off as success. */
            status = PHRHoleRepair(out, width, height, resolution, mode, lists->circles, lists->nCircles,
                                   lists->squares, lists->nSquares, lists->doubles, lists->nDoubles, lists->ellipses,
                                   lists->nEllipses, PHRColor{bgR, bgG, bgB});
            // *output is set after success alone, so a failure leaves the caller's pointer as it
            // was.
            if (status == 0) {
                *output = out;
                PHR_LOG("[%s:%d] Hole repair end.\n");
            } else if (allocated) {
                FreeMemoryBlock(out);
            }
        }
    }
    PHRReleaseWork(&work);
    FreeMemoryBlock(lists);
    PHR_LOG("[%s:%d] Punch Hole Removal End.\n");
    return status;
}

int PHRDetectionMain(const uint8_t* source, int32_t width, int32_t height, uint16_t resolution, uint8_t mode,
                     uint8_t bgR, uint8_t bgG, uint8_t bgB, int32_t sensitivity, PHRHoleBoxList* boxes) {
    LogArguments("[%s:%d] Punch Hole Detection start.\n", width, height, resolution, mode, bgR, bgG, bgB,
                 sensitivity);
    if (int s = CheckArguments(source, width, height, resolution, mode, boxes)) return s;
    PHRWork work;
    PHRHoleLists* lists = NewLists();
    int status = lists ? Detect(source, width, height, resolution, mode, bgR, bgG, bgB, sensitivity, &work, lists)
                       : -4001;
    if (!lists) {
        PHR_LOG("[%s:%d] Error! Allocate memory fail.\n");
        memset(&work, 0, sizeof work);
    }
    if (status == 0) {
        PHR_LOG("[%s:%d] Hole repair change start.\n");
        // From here on a failed allocation leaves the caller null arrays and zero counts; an
        // earlier failure leaves *boxes untouched.
        memset(boxes, 0, sizeof *boxes);
        int32_t* arrays[4];
        // Each array gets its full 384 entries, 6144 bytes or 12288 for doubles, even when nothing
        // was found, because PHRRepairMain refuses a null array.
        for (int k = 0; k < 4; ++k)
            arrays[k] = static_cast<int32_t*>(AllocateMemory(nullptr, kPHRListRoom * (k == 3 ? 32u : 16u), 0));
        if (!arrays[0] || !arrays[1] || !arrays[2] || !arrays[3]) {
            PHR_LOG("[%s:%d] Error! Allocate memory fail.\n");
            for (int32_t* a : arrays) FreeMemoryBlock(a);
            status = -4001;
        } else {
            // The margin is part of the returned boxes, so PHRRepairMain adds none.
            MapLists(lists, resolution, PHRMargin(resolution, work.masks.BGGray));
            // Drops the score word: the caller's arrays hold four words per box.
            auto copy = [](const PHRHoleBox* from, int32_t n, int32_t* to) {
                for (int32_t i = 0; i < n; ++i, to += 4) to[0] = from[i].x0, to[1] = from[i].y0, to[2] = from[i].x1, to[3] = from[i].y1;
            };
            copy(lists->squares, lists->nSquares, arrays[0]);
            copy(lists->circles, lists->nCircles, arrays[1]);
            copy(lists->ellipses, lists->nEllipses, arrays[2]);
            // Copies eight words, both boxes, from ax0 on; entry i starts at word 8 * i.
            for (int32_t i = 0; i < lists->nDoubles; ++i) memcpy(arrays[3] + 8 * i, &lists->doubles[i].ax0, 32);
            // Ownership passes to the caller, until PHRRepairMain frees the arrays after a
            // successful repair.
            boxes->pSquareHoles = arrays[0], boxes->pCircleHoles = arrays[1];
            boxes->pEllipseHoles = arrays[2], boxes->pDoublePunchHoles = arrays[3];
            boxes->nSquareHoles = lists->nSquares, boxes->nCircleHoles = lists->nCircles;
            boxes->nEllipseHoles = lists->nEllipses, boxes->nDoublePunchHoles = lists->nDoubles;
            PHR_LOG("[%s:%d] Hole repair change end.\n");
        }
    }
    PHRReleaseWork(&work);
    FreeMemoryBlock(lists);
    PHR_LOG("[%s:%d] Punch Hole Detection End.\n");
    return status;
}

int PHRRepairMain(const uint8_t* source, int32_t width, int32_t height, uint16_t resolution, uint8_t mode,
                  uint8_t bgR, uint8_t bgG, uint8_t bgB, int32_t sensitivity, PHRHoleBoxList* boxes,
                  uint8_t** output) {
    LogArguments("[%s:%d] Punch Hole Detection start.\n", width, height, resolution, mode, bgR, bgG, bgB,
                 sensitivity);
    // All four arrays must exist even where their count is 0.
    if (boxes == nullptr || boxes->pSquareHoles == nullptr || boxes->pCircleHoles == nullptr ||
        boxes->pEllipseHoles == nullptr || boxes->pDoublePunchHoles == nullptr) {
        PHR_LOG("[%s:%d] Error! Box Buffer is NULL.\n");
        return -4005;
    }
    const int32_t bpp = PHRBytesPerPixel(mode);
    if (bpp == 0) {
        PHR_LOG("[%s:%d] Error! Bad value of source image color mode.\n");
        return -4003;
    }
    /* The caller's counts and page are checked before anything is copied:
     * the arrays hold 384 entries each, and the repair divides by nothing
     * but sizes its work area from the resolution. */
    const uint64_t bytes = ImageBytes(width, height, bpp);
    if (source == nullptr || output == nullptr || bytes == 0 || resolution == 0 ||
        boxes->nSquareHoles > kPHRListRoom || boxes->nCircleHoles > kPHRListRoom ||
        boxes->nEllipseHoles > kPHRListRoom || boxes->nDoublePunchHoles > kPHRListRoom) {
        PHR_LOG("[%s:%d] Error! Bad value of input parameter.\n");
        return -4003;
    }
    const bool allocated = *output == nullptr;
    // Here *output is set before the repair, unlike in PHRRemovalMain, so the failure branch has
    // to put it back to null.
    if (allocated) *output = static_cast<uint8_t*>(AllocateMemory(nullptr, static_cast<uint32_t>(bytes), 0));
    if (*output == nullptr) {
        PHR_LOG("[%s:%d] Error! Allocate memory fail.\n");
        return -4001;
    }
    if (*output != source) memcpy(*output, source, bytes);
    // Local copies are needed because the working types carry a score after the coordinates, so
    // their stride differs from the caller's packed words.
    PHRHoleBox squares[kPHRListRoom], circles[kPHRListRoom], ellipses[kPHRListRoom];
    PHRDoubleHoleBox doubles[kPHRListRoom];
    const int32_t nSquares = CopyBoxes(boxes->pSquareHoles, boxes->nSquareHoles, squares);
    const int32_t nCircles = CopyBoxes(boxes->pCircleHoles, boxes->nCircleHoles, circles);
    const int32_t nEllipses = CopyBoxes(boxes->pEllipseHoles, boxes->nEllipseHoles, ellipses);
    int32_t nDoubles = 0;
    const int32_t* d = boxes->pDoublePunchHoles;
    for (; nDoubles < boxes->nDoublePunchHoles; ++nDoubles, d += 8)
        doubles[nDoubles] = {d[0], d[1], d[2], d[3], d[4], d[5], d[6], d[7], 0};
    const int status = PHRHoleRepair(*output, width, height, resolution, mode, circles, nCircles, squares, nSquares,
                                     doubles, nDoubles, ellipses, nEllipses, PHRColor{bgR, bgG, bgB});
    if (status != 0) {
        /* An unrepaired page is no success: the caller gets the failure and
         * keeps its box arrays. */
        if (allocated) {
            // A buffer of the caller stays with the caller, still holding the copy of the source.
            FreeMemoryBlock(*output);
            *output = nullptr;
        }
        return status;
    }
    PHR_LOG("[%s:%d] Punch Hole Detection End.\n");
    // Reached after success alone. The arrays must have come from AllocateMemory, as those of
    // PHRDetectionMain do, and the caller must not use them afterwards.
    FreeMemoryBlock(boxes->pSquareHoles);
    FreeMemoryBlock(boxes->pCircleHoles);
    FreeMemoryBlock(boxes->pEllipseHoles);
    FreeMemoryBlock(boxes->pDoublePunchHoles);
    return 0;
}

}  // namespace imva
