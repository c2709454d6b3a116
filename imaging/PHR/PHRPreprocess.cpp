/*
 * Turns a page image into the 200 dpi working images and the list of contours that could be hole
 * rims. PHRInitWork must run first, as it sets the grid size and backing values that PHRPreprocess
 * reads. PHRPreprocess then resamples, builds the gray image and masks, marks edge pixels, traces
 * them and drops contours outside the page's border band. All results live in the work record. A
 * failure leaves what was allocated there, so the caller ends with PHRReleaseWork in either case.
 */
#include "PHRPreprocess.h"

#include <cstring>

#include "primitives/ImvaBorderMorphology.h"
#include "primitives/ImvaColorModes.h"
#include "core/ImvaDebug.h"
#include "core/ImvaMemory.h"
#include "primitives/ImvaResize.h"

namespace imva {
namespace {

constexpr uint32_t kLog = 0x80000001;
constexpr const char* kSrc = "PHRMain.c";
// Relative to the most frequent energy. On a flat page (mode 0) a straight vertical step of 18
// gray levels gives 72 squared = 5184 and is marked; one of 17 gives 4624 and is not.
constexpr int64_t kEdgeEnergy = 5000;
// Covers every possible energy: each Sobel sum is at most 4 x 255 = 1020, so the energy is at most
// 2080800 and can index the histogram directly.
constexpr uint32_t kHistogramBins = 2097152;

void* Block(uint64_t bytes, bool zero) {
    // The allocator takes a 32-bit size, so larger requests fail here instead of being cut short.
    // An empty request becomes 1 byte, so a null result always means failure.
    if (bytes > UINT32_MAX) return nullptr;
    return AllocateMemory(nullptr, static_cast<uint32_t>(bytes ? bytes : 1), zero ? kAllocZero : 0);
}

int Fail() {
    MDBG(kLog, "", "", "[%s:%d] Error! Allocate memory fail.\n", kSrc, __LINE__);
    return -4001;
}

/* Sobel energies of the gray image, their most frequent value, and the
 * candidate mask of pixels whose energy stands out (or, on a dark backing,
 * that are brighter than it). */
int MarkEdges(PHRWork* w) {
    const int32_t W = w->width, H = w->height;
    const size_t n = size_t(W) * H;
    int32_t* energy = static_cast<int32_t*>(Block(n * 4, true));
    int32_t* histogram = static_cast<int32_t*>(Block(uint64_t(kHistogramBins) * 4, true));
    if (!energy || !histogram) {
        FreeMemoryBlock(energy);
        FreeMemoryBlock(histogram);
        return Fail();
    }
    const uint8_t* p = w->gray;
    // The outermost rows and columns keep energy 0 and stay out of the histogram.
    for (int32_t y = 1; y + 1 < H; ++y)
        for (int32_t x = 1; x + 1 < W; ++x) {
            auto at = [&](int32_t xx, int32_t yy) { return int32_t(p[size_t(yy) * W + xx]); };
            const int32_t gx = (at(x + 1, y - 1) + 2 * at(x + 1, y) + at(x + 1, y + 1)) -
                               (at(x - 1, y - 1) + 2 * at(x - 1, y) + at(x - 1, y + 1));
            const int32_t gy = (at(x - 1, y + 1) + 2 * at(x, y + 1) + at(x + 1, y + 1)) -
                               (at(x - 1, y - 1) + 2 * at(x, y - 1) + at(x + 1, y - 1));
            const int32_t e = gx * gx + gy * gy;
            energy[size_t(y) * W + x] = e;
            ++histogram[e];
        }
    int64_t mode = 0;
    // Among equally frequent values the lowest energy wins.
    for (uint32_t i = 1; i < kHistogramBins; ++i)
        if (histogram[i] > histogram[mode]) mode = i;
    const bool dark = w->masks.BGGray <= kPHRDarkBackground;
    // The brightness test also reaches the border pixels, whose energy is always 0.
    for (size_t i = 0; i < n; ++i)
        if (energy[i] - mode > kEdgeEnergy || (dark && p[i] > kPHRDarkBackground)) w->candidates[i] = 1;
    FreeMemoryBlock(energy);
    FreeMemoryBlock(histogram);
    const PHRMaskSet& m = w->masks;
    /* A closing that cannot run would change what is found: a failure. */
    if (ImvaDilateOutsideRect(w->candidates, W, H, 1, 1, 1, nullptr, m.InnerTop, m.InnerBottom, m.InnerLeft,
                              m.InnerRight) != 0 ||
        ImvaErodeOutsideRect(w->candidates, W, H, 1, 1, 1, nullptr, m.InnerTop, m.InnerBottom, m.InnerLeft,
                             m.InnerRight) != 0)
        return Fail();
    return 0;
}

/* The contours a hole rim can make: 70 .. 600 points, 20 .. 120 pixels
 * each way, in the band. */
SCTraceFilter HoleFilter(const PHRWork* w) {
    SCTraceFilter f{};
    f.minPoints = 70, f.maxPoints = 600;
    // At the grid's 200 dpi, 20 .. 120 pixels are about 2.5 .. 15 mm.
    f.minOuterWidth = f.minOuterHeight = f.minInnerWidth = f.minInnerHeight = 20;
    f.maxOuterWidth = f.maxOuterHeight = f.maxInnerWidth = f.maxInnerHeight = 120;
    f.windowFirstRow = 0, f.windowLastRow = w->height, f.windowFirstColumn = 0, f.windowLastColumn = w->width;
    f.excludeFirstRow = kPHRBand, f.excludeLastRow = w->height - kPHRBand;
    f.excludeFirstColumn = kPHRBand, f.excludeLastColumn = w->width - kPHRBand;
    return f;
}

void FilterList(PHRWork* w, uint8_t kind) {
    SCContourSet& s = w->contours;
    SCContour* list = kind == kSCOuter ? s.outer : s.inner;
    // A reference into the set, so that the loop sees the list shrink. After a removal i stays,
    // because another contour may now hold that place.
    int64_t& count = kind == kSCOuter ? s.numOuter : s.numInner;
    const int64_t W = w->width, H = w->height;
    for (int64_t i = 0; i < count;) {
        const SCContour& c = list[i];
        // True when the contour's box reaches into the page's inner rectangle. Only contours lying
        // wholly within the border band survive.
        const bool overlaps = c.left < W - kPHRBand && c.right > kPHRBand && c.top < H - kPHRBand && c.bottom > kPHRBand;
        if (overlaps || PHRIsIrregularContour(&c))
            SCRemoveContour(kind, i, nullptr, &s);
        else
            ++i;
    }
}

}  // namespace

void PHRInitWork(PHRWork* w, int32_t imageWidth, int32_t imageHeight, uint16_t resolution, uint8_t mode, uint8_t r,
                 uint8_t g, uint8_t b) {
    // Drops pointers without freeing them, so the record must not own memory at this point. The
    // nulls mark what has not been allocated yet.
    memset(w, 0, sizeof *w);
    // Rounds down: 2550 pixels at 300 dpi become 1700. The resolution must not be 0.
    w->width = int32_t(uint32_t(imageWidth) * 200u / resolution);
    w->height = int32_t(uint32_t(imageHeight) * 200u / resolution);
    PHRMaskSet& m = w->masks;
    m.SrcColorMode = mode;
    m.BGGray = PHRBackgroundGray(r, g, b);
    m.BGColorR = r, m.BGColorG = g, m.BGColorB = b;
    // Only exact 255, 255, 255 counts as white; a backing of 254 already turns on the mask tests
    // of the interior checks.
    m.bNonWhiteBackground = (r == 255 && g == 255 && b == 255) ? 0 : 1;
    m.InnerTop = kPHRBand, m.InnerBottom = w->height - kPHRBand;
    m.InnerLeft = kPHRBand, m.InnerRight = w->width - kPHRBand;
}

int PHRPreprocess(const uint8_t* source, int32_t imageWidth, int32_t imageHeight, uint8_t mode, PHRWork* w) {
    const int32_t W = w->width, H = w->height;
    const size_t n = size_t(W) * H;
    PHRMaskSet& m = w->masks;
    m.pBackgroundMask = static_cast<uint8_t*>(Block(n, true));
    m.pColorMask = static_cast<uint8_t*>(Block(n, true));
    m.pBridgedMask = static_cast<uint8_t*>(Block(n, true));
    if (!m.pBackgroundMask || !m.pColorMask || !m.pBridgedMask) return Fail();
    w->gray = static_cast<uint8_t*>(Block(n, false));
    w->candidates = static_cast<uint8_t*>(Block(n, true));
    if (!w->gray || !w->candidates) return Fail();
    /* The statuses of the resampling and conversions are checked: a working
     * image left unwritten would give random holes. */
    if (mode == kImvaModeGray) {
        if (ImvaResizeNearest(source, imageWidth, imageHeight, mode, W, H, kImvaModeGray, &w->gray) != 0) return Fail();
        PHRMakeBackgroundMask(w->gray, W, H, mode, m);
    } else {
        uint8_t* colour = nullptr;
        if (ImvaResizeNearest(source, imageWidth, imageHeight, mode, W, H, kImvaModeRGB, &colour) != 0) return Fail();
        PHRMakeBackgroundMask(colour, W, H, mode, m);
        // On a dark backing plain gray is enough; otherwise the colour mask is made in the same
        // pass as the gray image.
        const int s = m.BGGray <= kPHRDarkBackground ? ImvaRGBToGray(colour, W, H, &w->gray)
                                                     : PHRMakeGrayAndColorMask(colour, W, H, &w->gray, m);
        // The colour image is local to this branch and is freed before the status is looked at, so
        // a failed conversion does not leak it.
        FreeMemoryBlock(colour);
        if (s != 0) return Fail();
    }
    if (MarkEdges(w) != 0) return -4001;
    // Medium backings, above the dark limit and below 180, get a second mask. The tracing below
    // uses the same condition, and the two must stay equal.
    if (m.BGGray > kPHRDarkBackground && m.BGGray < 180) PHRBridgeBackgroundToEdges(w->candidates, W, H, m);
    MDBG(kLog, "", "", "[%s:%d] Preprocess end\n", kSrc, __LINE__);
    if (SCCreateContours(&w->contours, int64_t(n ? n : 1), 1024, 1024) != 0) return -4001;
    /* A grid of fewer than three rows or columns has no rim to trace. */
    if (W < 3 || H < 3) return 0;
    /* A tracing that runs out of memory would leave holes unseen and the
     * page reported as clean: a failure. */
    const SCTraceFilter f = HoleFilter(w);
    // Only -4001 stops the work; with another status the contours gathered so far are used.
    if (SCTraceContoursEx(w->candidates, W, H, 0, &w->contours, f) == -4001) return -4001;
    if (m.BGGray > kPHRDarkBackground && m.BGGray < 180 &&
        SCTraceContoursEx(m.pBridgedMask, W, H, 0, &w->contours, f) == -4001)
        return -4001;
    // Filtering waits until both masks have been traced, as they share one contour set.
    FilterList(w, kSCOuter);
    FilterList(w, kSCInner);
    return 0;
}

// Frees the images but keeps the contours, so the large buffers can go early. Setting the pointers
// to null prevents a second free when PHRReleaseWork follows.
void PHRReleaseImages(PHRWork* w) {
    FreeMemoryBlock(w->gray);
    FreeMemoryBlock(w->candidates);
    FreeMemoryBlock(w->masks.pBackgroundMask);
    FreeMemoryBlock(w->masks.pColorMask);
    FreeMemoryBlock(w->masks.pBridgedMask);
    w->gray = w->candidates = nullptr;
    w->masks.pBackgroundMask = w->masks.pColorMask = w->masks.pBridgedMask = nullptr;
}

void PHRReleaseWork(PHRWork* w) {
    PHRReleaseImages(w);
    SCFreeContours(&w->contours);
}

}  // namespace imva
