/* The standard page decisions, blank_page2 and blank_page_IR: entry,
 * arguments, and the Group 4 size route; the histogram route lives in
 * BPHistogramRoute. */
#include <cstdio>

#include "BPBlank.h"
#include "BPContent.h"
#include "BPG4.h"
#include "BPLog.h"
#include "BPState.h"
#include "Imva/ImvaBuffers.h"
#include "core/ImvaMemory.h"
#include "Imva/ImvaReduce.h"
#include "Imva/ImvaScale.h"

namespace imva {
namespace {

// Decides whether a scanned page is blank. Both public decisions pack their arguments into a
// BlankInput and pass it to Decide, which rounds the background, numbers the call, checks geometry
// and depth, and picks a route: a nonzero RefBlankSize leads to the size route, zero to
// HistogramRoute. In the size route a small page is counted pixel by pixel; a larger one goes to
// statistics2, after crop has left its bounds in the shared BPState() if a search is wanted.
// Answers are 1 blank, 0 not blank, 2 out of memory, with 3 for a refused depth and -4007 for
// refused geometry.
constexpr const char* kSrc = "BPblankmain";
constexpr const char* kIn = kBPIndent3;

/* A background colour of 60 or less is black, 180 or more white. */
int RoundBackground(NIDATA* ni) {
    BP_LOG(1, kIn, kSrc, __LINE__, "[%s:%d] pNi->InImage.BackgroundColor(Input) = %d\n",
           int(ni->InImage.BackgroundColor));
    // A reference, so the rounding is written back into the caller's NIDATA. Values from 61 to 179
    // stay as they are, and 0 and 255 map to themselves, so a second call with the same NIDATA
    // changes nothing.
    uint8_t& bg = ni->InImage.BackgroundColor;
    if (bg <= 60) bg = 0;
    if (bg >= 180) bg = 255;
    BP_LOG(1, kIn, kSrc, __LINE__, "[%s:%d] pNi->InImage.BackgroundColor(Modify) = %d\n", int(bg));
    BP_LOG(1, kIn, kSrc, __LINE__, "[%s:%d] %s in: \n", "5");
    return bg;
}

/* Every answer of the size route ends with the clock reading itself. */
void SizeRouteTime() { MDBG(kBPTime, "", kIn, "[%s:%d] Time= %ld ms \n", kSrc, __LINE__, long(BPTick())); }

/* The Group 4 size route: a page smaller than 200 x 100 pixels is judged by
 * its minority count, a larger one by its code size. */
int G4SizeRoute(const BlankInput& in, const char* name) {
    BP_LOG(8, kIn, kSrc, __LINE__, "[%s:%d] Do transitionCount\n");
    const bool small = BPSmallPage(in);
    const int answer = small ? BPSmallPageCount(in) : BPG4SizeMeasure(in);
    // The 2 is tested first because it is nonzero and would otherwise select the blank text for a
    // small page. A larger page gets the neutral text for both 0 and 1.
    const char* out = answer == 2 ? "<=[%s:%d] %s out(OutofMemory)\n"
                      : !small    ? "<=[%s:%d] %s out\n"
                      : answer    ? "<=[%s:%d] %s out(Blank Page)\n"
                                  : "<=[%s:%d] %s out(Not blank Page)\n";
    if (answer == 1 && !small) BPBlankDump(in, "blank_page");
    BP_LOG(2, kIn, kSrc, __LINE__, out, name);
    SizeRouteTime();
    return answer;
}

/* The entry shared by both decisions: background colour, input dump,
 * argument checks and the choice of route. */
int Decide(BlankInput in, const char* name, int* counter) {
    // `in` is this call's own copy, so bg and counter reach the routes through it without touching
    // the caller's BlankInput.
    in.bg = RoundBackground(in.ni);
    in.counter = ++*counter;
    BPDumpInput(in, "BPInput");
    // Must come before both routes, whose buffers and loops are sized from these numbers. An
    // unknown depth passes here if the rest fits, and is then refused below with 3.
    if (!BPGeometryFits(in.width, in.height, in.bytesPerLine, in.bpp, in.resolution)) return -4007;
    if (!BPDepthTaken(in.bpp, in.ni)) {
        BP_LOG(2, kIn, kSrc, __LINE__, "<=[%s:%d] %s out(Mode Err)\n", name);
        if (in.ni->OutImage.RefBlankSize != 0) SizeRouteTime();
        return 3;
    }
    if (in.ni->OutImage.RefBlankSize != 0) return G4SizeRoute(in, name);
    return HistogramRoute(in).Run();
}

}  // namespace

bool BPGeometryFits(int64_t width, int64_t height, int64_t bytesPerLine, int bpp, int resolution) {
    if (width <= 0 || height <= 0 || resolution < 50) return false;
    // Keeps four bytes per pixel within 32 bits: the limit is 1073741823 pixels, so 32768 x 32768
    // is refused by a single pixel.
    if (uint64_t(width) * uint64_t(height) > UINT32_MAX / 4) return false;
    // The least bytes a row needs; a 1-bit row is rounded up, so 10 pixels take 2 bytes. An
    // unknown depth gives 0.
    const int64_t row = bpp == 1 ? (width + 7) / 8 : bpp == 8 ? width : bpp == 24 ? 3 * width : bpp == 32 ? 4 * width : 0;
    return bytesPerLine >= row;
}

bool BPDepthTaken(int bpp, const NIDATA* ni) {
    const uint8_t mode = ni->InImage.ScanMode;
    return bpp == 1 || bpp == 8 || (bpp == 24 && mode == 4) || (bpp == 32 && (mode == 8 || mode == 16));
}

// One short side is enough: 199 x 5000 is small, 200 x 100 is not.
bool BPSmallPage(const BlankInput& in) { return in.width < 200 || in.height < 100; }

int BPSmallPageCount(const BlankInput& in) {
    const uint64_t w = uint64_t(in.width), h = uint64_t(in.height);
    const double product = 2.0 * in.t * double(w) * double(h);
    // Twice t is the percentage of pixels the minority may reach: with t = 0.5 a 100 x 100 page
    // allows 100. A t of exactly 1.0 allows the whole page, and since a minority is at most half,
    // any page that gets counted is then blank. A t of zero or less allows 0, so only a page of
    // one single colour passes.
    const uint64_t rthreshold = in.t == 1.0 ? w * h : (product > 0 ? uint64_t(product) : 0) / 100;
    BP_LOG(8, kIn, kSrc, __LINE__, "[%s:%d] SmallSize: rthreshold=%d\n", int(rthreshold));
    uint8_t** m = nullptr;
    int made = 0;
    if (in.bpp == 1) {
        made = ImvaScaleDownBWToBits(in.image, uint64_t(in.bytesPerLine), &m, w, h, 1, 1);
    } else if (in.bpp == 8) {
        made = ImvaScaleDownGrayToBits(in.image, &m, w, h, 128, 1, 1);
    } else if (in.bpp == 24) {
        made = ImvaScaleDownColorToBits(in.image, &m, w, h, 128, 1, 1);
    } else {
        /* The 32-bit layouts are counted on their colour samples. */
        uint8_t* rgb = nullptr;
        const uint32_t scanMode = in.ni->InImage.ScanMode == 16 ? 16 : 8;
        // Here 0 means success, unlike the reducers, which return nonzero. On failure `made` stays
        // 0 and the function answers 2 after rgb is released.
        if (ImvaScaleImage(in.image, uint32_t(w), in.height, in.width * 4, scanMode, &rgb, uint32_t(w), in.height,
                           in.width * 3, 4, 32, 1) == 0)
            made = ImvaScaleDownColorToBits(rgb, &m, w, h, 128, 1, 1);
        FreeMemoryBlock(rgb);
    }
    if (!made) return 2;
    char name[64];
    snprintf(name, sizeof name, "%s_%d.tif", "BPBWGray2", in.counter);
    MDBG_IMG_2D(0, m, int32_t(w), int32_t(h), int32_t(w), kImgGray, in.resolution, in.resolution, name);
    const uint64_t tick = BPTick();
    uint64_t count = 0;
    for (uint64_t y = 0; y < h; ++y)
        for (uint64_t x = 0; x < w; ++x) count += m[y][x];
    BP_TIME(kIn, kSrc, __LINE__, tick);
    BP_LOG(8, kIn, kSrc, __LINE__, "[%s:%d] count=%d\n", int(count));
    ImvaFreeMatrix8u(&m);
    // Holds because each cell of the matrix counts as 0 or 1, so the rest of the page is the other
    // colour. Taking the smaller share makes a full black page as blank as a full white one: count
    // 10000 of 10000 leaves a minority of 0.
    const uint64_t other = w * h - count;
    const uint64_t minority = other < count ? other : count;
    return minority <= rthreshold ? 1 : 0;
}

void BPDumpInput(const BlankInput& in, const char* prefix) {
    if (!(ImvaDebugWord() & kDebugImages)) return;
    char name[96];
    snprintf(name, sizeof name, "%s_%d.tif", prefix, in.counter);
    const int bits = in.bpp == 1 || in.bpp == 8 ? in.bpp : 24;
    const int kind = bits == 1 ? kImgBW : bits == 8 ? kImgGray : kImgColor;
    const int row = bits == 1 ? in.bytesPerLine : in.width * bits / 8;
    MDBG_IMG(0, in.image, in.width, in.height, row, kind, in.resolution, in.resolution, name);
}

void BPBlankDump(const BlankInput& in, const char* decision) {
    if (!(ImvaDebugWord() & kDebugImages)) return;
    BPDumpInput(in, "BPInput_blank");
    BP_LOG(1, kIn, kSrc, __LINE__, "[%s:%d] %s out BPInput_blank_%d.tif \n", decision, in.counter);
}

int BPG4SizeMeasure(const BlankInput& in) {
    const int64_t w = in.width, h = in.height;
    const int res = in.resolution;
    // With a backgroundValue of 255 crop is not called, and the bounds in BPState() are not
    // updated by this page.
    const bool search = BPState().backgroundValue != 255;
    // Used for the log lines only. Each factor is cut to an integer before the product: 300 dpi
    // gives 64 * 128 = 8192, 200 dpi gives 42 * 85 = 3570.
    const int area = (res * 64 / 300) * (res * 128 / 300);
    if (in.bpp == 1) {
        /* The gray copy serves the content-area search and the dump; it is
         * held until the page itself has been measured. */
        uint8_t* gray = nullptr;
        if (!ImvaBWToGray(in.image, uint64_t(in.bytesPerLine), &gray, in.width, in.height)) return 2;
        char name[64];
        snprintf(name, sizeof name, "%s_%d.tif", "BPBW2Gray", in.counter);
        MDBG_IMG(0, gray, in.width, in.height, in.width, kImgGray, res, res, name);
        // Mode 8 is passed because crop reads the gray copy; it does not scan 1-bit data. Its 2
        // means a failed allocation, so the gray copy is released before leaving.
        if (search && crop(gray, uint64_t(w), uint64_t(h), res, 8, 30) == 2) {
            ImvaFreeBytes(&gray);
            return 2;
        }
        BP_LOG(8, kIn, kSrc, __LINE__, "[%s:%d] area=%d\n", area);
        // The original 1-bit page is measured, not the gray copy. w and h go by address, but they
        // are local copies, so `in` keeps the page size.
        const int answer = statistics2(in.image, &w, &h, res, 1, in.ni);
        ImvaFreeBytes(&gray);
        return answer;
    }
    if (search && crop(in.image, uint64_t(w), uint64_t(h), res, in.bpp, 30) == 2) return 2;
    BP_LOG(8, kIn, kSrc, __LINE__, "[%s:%d] area=%d\n", area);
    if (in.bpp == 8) return statistics2(in.image, &w, &h, res, 8, in.ni);
    /* Colour pages are measured on their gray copy; the 32-bit layouts by
     * the samples InImage.ScanMode names. */
    uint8_t* gray = nullptr;
    uint64_t gw = 0, gh = 0;
    const int made = in.bpp == 24 ? ImvaColorToGray(in.image, &gray, in.width, in.height)
                                  : ImvaScaleDownScanModeToGray(in.image, &gray, uint64_t(w), uint64_t(h), &gw, &gh, 1,
                                                                in.ni);
    if (made != 1) return 2;
    char name[64];
    snprintf(name, sizeof name, "%s_%d.tif", "BPColor2Gray", in.counter);
    MDBG_IMG(0, gray, in.width, in.height, in.width, kImgGray, res, res, name);
    // The buffer holds one gray byte per pixel, yet the mode argument remains the page's own
    // depth, 24 or 32.
    const int answer = statistics2(gray, &w, &h, res, in.bpp, in.ni);
    BP_LOG(8, kIn, kSrc, __LINE__, "[%s:%d] statistics: ISblank=%d\n", answer);
    ImvaFreeBytes(&gray);
    return answer;
}

int blank_page2(const uint8_t* image, int bytesPerLine, int width, int height, int resolution, uint8_t bpp,
                NIDATA* ni, double t, double /*unused*/) {
    // Filled by position, so the order must follow the fields of BlankInput. Decide sets bg and
    // counter itself, and the null pointer with two zeros says there is no infrared image.
    const BlankInput in{image, bytesPerLine, width, height, resolution, bpp, ni, t, 0, 0, nullptr, 0, 0};
    return Decide(in, "blank_page2", &BPState().blankPage2Calls);
}

int blank_page_IR(const uint8_t* image, int bytesPerLine, int width, int height, const uint8_t* irImage,
                  int /*irBytesPerLine*/, int irWidth, int irHeight, int resolution, uint8_t bpp, NIDATA* ni,
                  double t, double /*unused*/) {
    const BlankInput in{image, bytesPerLine, width, height, resolution, bpp, ni, t, 0, 0, irImage, irWidth, irHeight};
    // Each decision has its own call counter, which numbers its dump files. The size route makes
    // no use of the infrared image.
    return Decide(in, "blank_page_IR", &BPState().blankPageIRCalls);
}

}  // namespace imva
