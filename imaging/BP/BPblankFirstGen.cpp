/* The first-generation decision of the brand behaviour: the Group 4 size
 * road, or the content road (strips and quadrants, confirmed by the block
 * statistics on a copy reduced to about 200 dpi). Small pages are decided
 * by their minority pixels. */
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

constexpr const char* kSrc = "BPblankmain";
constexpr const char* kIn = kBPIndent3;

// One object judges one page. Run checks the input, sets the window and the reference sizes, then
// hands over to one of three roads. The answers are 1 for blank, 0 for not blank, 2 for lack of
// memory, 3 for a refused depth and -4007 for refused geometry.
class FirstGeneration {
public:
    FirstGeneration(const BlankInput& in, double user, double gamma) : in_(in), user_(user), gamma_(gamma) {}
    // The early returns in Run and its helpers leave both copies to this destructor, so a new exit
    // path need not free them. The two buffers come from different allocators and keep different
    // release calls.
    ~FirstGeneration() {
        ImvaFreeBytes(&gray_);
        FreeMemoryBlock(rgb_);
    }
    int Run();

private:
    // Passes `answer` through unchanged, so an exit can log and return in one statement. `out`
    // must hold %s, %d and %s in that order, for the source, the line and "blank_page". The time
    // is taken from start_, which Run sets first.
    int Exit(const char* out, int answer) {
        BP_LOG(2, kIn, kSrc, __LINE__, out, "blank_page");
        BP_TIME(kIn, kSrc, __LINE__, start_);
        return answer;
    }
    int SmallPage();
    int ContentRoad();
    int Confirm();

    // Held by value: Run writes the call counter into it, and that counter later names the debug
    // images.
    BlankInput in_;
    double user_, gamma_;
    uint64_t start_ = 0;
    uint8_t* gray_ = nullptr; /* the gray copy of a 1-bit page */
    uint8_t* rgb_ = nullptr;  /* the colour copy of a 32-bit page */
    int noCheck_ = 0;
    int64_t hRef_ = 0, wRef_ = 0, area_ = 0;
};

/* A small page: its minority count against a share of the page that grows
 * with `user`. */
int FirstGeneration::SmallPage() {
    // Working on a copy lets image and depth point at the 24-bit samples while in_ goes on
    // describing the page as it was delivered.
    BlankInput counted = in_;
    if (rgb_) {
        counted.image = rgb_;
        counted.bpp = 24;
    }
    const int answer = BPSmallPageCount(counted);
    if (answer == 2) return Exit("<=[%s:%d] %s out(OutofMemory)\n", 2);
    if (answer == 0) return Exit("<=[%s:%d] %s out(Not blank Page)\n", 0);
    return Exit("<=[%s:%d] %s out(Blank Page)\n", 1);
}

/* The content road: the strip and quadrant test, confirmed by the block
 * statistics. */
int FirstGeneration::ContentRoad() {
    const BPModuleState& st = BPState();
    const bool search = st.backgroundValue != 255;
    const uint64_t w = uint64_t(in_.width), h = uint64_t(in_.height);
    const int res = in_.resolution;
    // A `user` of 0.005 or less replaces the caller's gamma with 2.2; above that, gamma_ is passed
    // on as given.
    const double gammaUsed = user_ <= 0.005 ? 2.2 : gamma_;
    int answer;
    if (in_.bpp == 1) {
        // The gray copy stays in gray_ after this method, because Confirm runs its block
        // statistics on the same pixels.
        if (!ImvaBWToGray(in_.image, uint64_t(in_.bytesPerLine), &gray_, in_.width, in_.height))
            return Exit("<=[%s:%d] %s out(OutofMemory)\n", 2);
        char name[64];
        snprintf(name, sizeof name, "%s_%d.tif", "BPBW2Gray", in_.counter);
        MDBG_IMG(0, gray_, in_.width, in_.height, in_.width, kImgGray, res, res, name);
        if (search && crop(gray_, w, h, res, 8, 30) == 2) return Exit("<=[%s:%d] %s out(OutofMemory)\n", 2);
        BP_LOG(8, kIn, kSrc, __LINE__, "[%s:%d] area=%d\n", int(area_));
        answer = gray(gray_, w, h, uint32_t(res), 8, user_, gammaUsed, noCheck_, hRef_, wRef_, area_, st.defThreshold);
    } else {
        const uint8_t* page = rgb_ ? rgb_ : in_.image;
        // A 32-bit page has its colour copy in rgb_ by now, so everything that is not 8-bit goes
        // through the 24-bit branch.
        const uint16_t mode = in_.bpp == 8 ? 8 : 24;
        if (search && crop(page, w, h, res, mode, 30) == 2) return Exit("<=[%s:%d] %s out(OutofMemory)\n", 2);
        BP_LOG(8, kIn, kSrc, __LINE__, "[%s:%d] area=%d\n", int(area_));
        answer = mode == 8 ? gray(page, w, h, uint32_t(res), 8, user_, gammaUsed, noCheck_, hRef_, wRef_, area_,
                                  st.defThreshold)
                           : color(page, w, h, uint32_t(res), 24, user_, gammaUsed, noCheck_, hRef_, wRef_, area_,
                                   st.defThreshold);
    }
    BP_LOG(8, kIn, kSrc, __LINE__, "[%s:%d] ISblank=%d\n", answer);
    if (answer == 2) return Exit("<=[%s:%d] %s out(OutofMemory)\n", 2);
    // A 0 is final here, while a positive first test still has to pass Confirm. This road
    // therefore reports blank when both tests agree.
    if (answer == 0) return Exit("<=[%s:%d] %s out\n", 0);
    return Confirm();
}

/* The block statistics, above 200 dpi on a copy reduced by an integer
 * factor. */
int FirstGeneration::Confirm() {
    const int res = in_.resolution;
    const uint8_t* page = rgb_ ? rgb_ : in_.image;
    // True for 24-bit and 32-bit pages alike; `page` is then three bytes per pixel and has to
    // become gray before the statistics.
    const bool colour = in_.bpp != 1 && in_.bpp != 8;
    int64_t w = in_.width, h = in_.height;
    int answer;
    if (res <= 200) {
        if (colour) {
            uint8_t* g = nullptr;
            if (!ImvaColorToGray(page, &g, in_.width, in_.height)) return Exit("<=[%s:%d] %s out(OutofMemory)\n", 2);
            char name[64];
            snprintf(name, sizeof name, "%s_%d.tif", "BPColor2Gray", in_.counter);
            MDBG_IMG(0, g, in_.width, in_.height, in_.width, kImgGray, res, res, name);
            answer = statistics(g, &w, &h, res, 24);
            BP_LOG(8, kIn, kSrc, __LINE__, "[%s:%d] statistics: ISblank=%d\n", answer);
            ImvaFreeBytes(&g);
        } else {
            answer = statistics(in_.bpp == 1 ? gray_ : page, &w, &h, res, 8);
        }
    } else {
        // Up to 1200 dpi the factor brings the copy to 200 dpi or less: 300 / 2 = 150, 600 / 3 =
        // 200, 1200 / 6 = 200.
        const int time = res <= 400 ? 2 : res <= 600 ? 3 : res <= 800 ? 4 : res <= 1000 ? 5 : res <= 1200 ? 6 : 1;
        int64_t rew = w / time, reh = h / time;
        BP_LOG(8, kIn, kSrc, __LINE__, "[%s:%d] time=%d,rew=%d,reh=%d\n", time, int(rew), int(reh));
        uint8_t* reduced = nullptr;
        uint64_t rw = 0, rh = 0;
        const char* prefix;
        int made;
        if (colour) {
            prefix = "BPColorScale2Gray";
            made = ImvaScaleDownColorToGray(page, &reduced, uint64_t(w), uint64_t(h), &rw, &rh, time);
        } else {
            prefix = in_.bpp == 1 ? "BPBWScaleGray" : "BPScaleGray";
            // This reducer takes and returns height before width, the reverse of the colour one
            // above. Swapping the pairs would still compile.
            made = ImvaScaleDownGray(in_.bpp == 1 ? gray_ : page, uint64_t(h), uint64_t(w), &reduced, &rh, &rw, time);
        }
        if (made != 1) return Exit("<=[%s:%d] %s out(OutofMemory)\n", 2);
        char name[64];
        snprintf(name, sizeof name, "%s_%d.tif", prefix, in_.counter);
        MDBG_IMG(0, reduced, int32_t(rew), int32_t(reh), int32_t(rew), kImgGray, res, res, name);
        // The mode stays 24 for a colour page although the reduced copy is gray, and `res` is the
        // resolution of the page before reduction.
        answer = statistics(reduced, &rew, &reh, res, colour ? 24 : 8);
        BP_LOG(8, kIn, kSrc, __LINE__, "[%s:%d] statistics: ISblank=%d\n", answer);
        BP_TIME(kIn, kSrc, __LINE__, start_);
        ImvaFreeBytes(&reduced);
    }
    if (answer == 2) return Exit("<=[%s:%d] %s out(OutofMemory)\n", 2);
    return Exit("<=[%s:%d] %s out\n", answer == 0 ? 0 : 1);
}

int FirstGeneration::Run() {
    start_ = BPTick();
    BPModuleState& st = BPState();
    // The counter lives in the module state and grows with each call, refused pages included, so
    // the first page is number 1.
    in_.counter = ++st.blankPageCalls;
    BPDumpInput(in_, "BPInput");
    MDBG(2, "", kIn, "Page: %d\n", in_.counter);
    BP_LOG(2, kIn, kSrc, __LINE__, "=>[%s:%d] %s in\n", "blank_page");
    const char* k22 = "                      ";
    BP_LOG(5, kIn, kSrc, __LINE__,
           "[%s:%d] vec[128]=%d\n%22swidth=%ld\n%22shigh=%ld\n%18s    resolution=%d\n%22smode=%d\n%22suser=%f\n"
           "%22sgamma=%f\n",
           BPByte128(in_.image, uint64_t(in_.bytesPerLine) * uint64_t(in_.height > 0 ? in_.height : 0)), k22,
           long(in_.width), k22, long(in_.height), k22, in_.resolution, k22, int(in_.bpp), k22, user_, k22, gamma_);
    if (!BPGeometryFits(in_.width, in_.height, in_.bytesPerLine, in_.bpp, in_.resolution))
        return Exit("<=[%s:%d] %s out(Fail-illegal size)\n", -4007);
    /* 24-bit pages are read as R, G, B whatever the scan mode says. */
    if (in_.bpp != 24 && !BPDepthTaken(in_.bpp, in_.ni)) return Exit("<=[%s:%d] %s out(Mode Err)\n", 3);
    // The window limits are inclusive and live in module state that outlasts the call. They are
    // set back to the whole page here so that limits left by an earlier page do not apply to this
    // one.
    st.istr = 0;
    st.iend = in_.height - 1;
    st.jstr = 0;
    st.jend = in_.width - 1;
    const int res = in_.resolution;
    // Integer division makes this grow in steps: 300 dpi gives 30, 600 dpi gives 90, and below 200
    // dpi the zero is replaced by 10.
    noCheck_ = (res / 200) * 30;
    if (noCheck_ == 0) noCheck_ = 10;
    // At 300 dpi both references are 128, so area_ is 16384; at 600 dpi they are 256. Below 200
    // dpi the fixed 20 by 40 gives 800.
    hRef_ = res < 200 ? 20 : res * 128 / 300;
    wRef_ = res < 200 ? 40 : res * 128 / 300;
    area_ = hRef_ * wRef_;
    if (in_.bpp == 32) {
        /* A 32-bit page is judged on its colour samples, as a 24-bit page. */
        const uint32_t scanMode = in_.ni->InImage.ScanMode == 16 ? 16 : 8;
        // Here 0 means success, unlike the other image helpers in this class. The result lands in
        // rgb_, and from then on the roads read it instead of the 4-byte page.
        if (ImvaScaleImage(in_.image, uint32_t(in_.width), in_.height, in_.width * 4, scanMode, &rgb_,
                           uint32_t(in_.width), in_.height, in_.width * 3, 4, 32, 1) != 0)
            return Exit("<=[%s:%d] %s out(OutofMemory)\n", 2);
    }
    BP_LOG(8, kIn, kSrc, __LINE__, "[%s:%d] Do transitionCount\n");
    // The small-page test comes first, so a small page is decided by its pixel count whatever
    // RefBlankSize says.
    if (BPSmallPage(in_)) return SmallPage();
    if (in_.ni->OutImage.RefBlankSize == 0) return ContentRoad();
    BlankInput measured = in_;
    if (rgb_) {
        measured.image = rgb_;
        measured.bpp = 24;
    }
    const int answer = BPG4SizeMeasure(measured);
    if (answer == 2) return Exit("<=[%s:%d] %s out(OutofMemory)\n", 2);
    if (answer == 0) return Exit("<=[%s:%d] %s out\n", 0);
    BPBlankDump(in_, "blank_page");
    return Exit("<=[%s:%d] %s out\n", 1);
}

}  // namespace

int blank_page(const uint8_t* vec, uint64_t bytesPerLine, uint64_t width, uint64_t high, uint16_t resolution,
               uint8_t mode, double user, double gamma, NIDATA* ni) {
    // A value beyond the int range becomes -1 instead of wrapping: 4294967396 would otherwise turn
    // into a plausible 100.
    auto narrow = [](uint64_t v) { return v > uint64_t(INT32_MAX) ? -1 : int(v); };
    BlankInput in{vec, narrow(bytesPerLine), narrow(width), narrow(high), resolution, mode, ni, user, 0, 0,
                  nullptr, 0, 0};
    return FirstGeneration(in, user, gamma).Run();
}

}  // namespace imva
