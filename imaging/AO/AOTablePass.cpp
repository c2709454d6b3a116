/* Table-mode passes over the windows on all threads. In table mode a
 * window's only effect on the run is what it adds to the vote table: every
 * addition is a non-negative weight, and the votes it gathered so far
 * matter to a window only once one of them passes the limit. So each
 * window is recognised on its own buffers into a table of its own, and the
 * tables are added in window order while the sum stays within the limit:
 * no comparison inside those windows could then have come out otherwise.
 * From the first window whose table would pass it (or that could not be
 * run), the windows are recognised one after another on the run's own
 * context, as a plain pass does. The windows of consecutive passes are
 * handed out together, so that no thread waits at the end of one pass
 * while windows of the next are left; a window recognises the same on a
 * copy of the context taken before an earlier pass as after it, since
 * such a pass changes the context only by its votes. */
#include <omp.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "AOPixels.h"
#include "AOPreprocess.h"
#include "AOSpareThread.h"
#include "core/ImvaHot.h"
#include "core/ImvaMemory.h"
#include "Zek/Zek.h"

namespace imva {
namespace {

constexpr int32_t kAngles = 360;
/* Pages of fewer windows, and planes of fewer pixels, are worked on one
 * thread: a thread team would cost more than it saves, the more so on a
 * busy machine, where each team waits for its threads. */
constexpr int32_t kThreadedWindows = 8;
constexpr int64_t kThreadedPixels = 1 << 20;
/* Rows of the gray plane a thread takes at a time. */
constexpr int32_t kBand = 16;

/* AOLuminance of a row of three-byte and of four-byte pixels (from the
 * first colour byte): the weighted sum is never negative, so the division
 * by 32 is a shift. */
IMVA_HOT void LuminanceRow3(const uint8_t* row, int32_t width, uint8_t* out) {
    for (int32_t x = 0; x < width; ++x) {
        const uint8_t* p = row + 3 * x;
        out[x] = uint8_t((10u * p[0] + 19u * p[1] + 3u * p[2]) >> 5);
    }
}

IMVA_HOT void LuminanceRow4(const uint8_t* row, int32_t width, uint8_t* out) {
    for (int32_t x = 0; x < width; ++x) {
        const uint8_t* p = row + 4 * x;
        out[x] = uint8_t((10u * p[0] + 19u * p[1] + 3u * p[2]) >> 5);
    }
}

/* The working buffers one thread recognises windows with. */
class WindowBuffers {
public:
    explicit WindowBuffers(AOPContext& ctx) : ctx_(ctx) {
        ok_ = Obtain(&raster_, kAORasterBytes) && Obtain(&trace_, kAORasterBytes) &&
              Obtain(&points_.points, kAOPointCapacity, 0) && Obtain(&outer_.contours, kAOContourCapacity) &&
              Obtain(&inner_.contours, kAOContourCapacity) && Obtain(&projections_, kAOCandidateCapacity) &&
              Obtain(&profile_, kAOProfileLength) && Obtain(&positions_, kAOCandidateCapacity) &&
              Obtain(&rotatedX_, kAORotatedCapacity) && Obtain(&rotatedY_, kAORotatedCapacity) &&
              Obtain(&pathX_, kAOPathCapacity) && Obtain(&pathY_, kAOPathCapacity) &&
              Obtain(&signatures_, kAOCandidateCapacity);
        ctx_.raster = raster_;
        ctx_.trace = trace_;
        ctx_.points = &points_;
        ctx_.outer = &outer_;
        ctx_.inner = &inner_;
        ctx_.projections = projections_;
        ctx_.profile = profile_;
        ctx_.positionCandidates = positions_;
        ctx_.rotatedX = rotatedX_;
        ctx_.rotatedY = rotatedY_;
        ctx_.pathX = pathX_;
        ctx_.pathY = pathY_;
        ctx_.signatureCandidates = signatures_;
        ctx_.result = &result_;
        ctx_.successMark = &mark_;
    }
    ~WindowBuffers() {
        for (void* b : {static_cast<void*>(raster_), static_cast<void*>(trace_), static_cast<void*>(points_.points),
                        static_cast<void*>(outer_.contours), static_cast<void*>(inner_.contours),
                        static_cast<void*>(projections_), static_cast<void*>(profile_), static_cast<void*>(positions_),
                        static_cast<void*>(rotatedX_), static_cast<void*>(rotatedY_), static_cast<void*>(pathX_),
                        static_cast<void*>(pathY_), static_cast<void*>(signatures_)})
            FreeMemoryBlock(b);
    }
    WindowBuffers(const WindowBuffers&) = delete;
    WindowBuffers& operator=(const WindowBuffers&) = delete;
    bool ok() const { return ok_; }

private:
    /* Cleared as the run's own blocks are, the point store not either. */
    template <typename T>
    static bool Obtain(T** block, uint32_t count, uint16_t flags = kAllocZero) {
        *block = static_cast<T*>(AllocateMemory(nullptr, count * uint32_t(sizeof(T)), flags));
        return *block != nullptr;
    }

    AOPContext& ctx_;
    bool ok_ = false;
    uint8_t* raster_ = nullptr;
    uint8_t* trace_ = nullptr;
    AOPointList points_{nullptr, 0, kAOPointCapacity};
    AOContourList outer_{nullptr, 0, kAOContourCapacity}, inner_{nullptr, 0, kAOContourCapacity};
    int32_t* projections_ = nullptr;
    int32_t* profile_ = nullptr;
    AOPositionCandidate* positions_ = nullptr;
    int32_t *rotatedX_ = nullptr, *rotatedY_ = nullptr, *pathX_ = nullptr, *pathY_ = nullptr;
    AOSignatureCandidate* signatures_ = nullptr;
    double result_ = 0.0;
    int32_t mark_ = 0;
};

/* The window's histogram and foreground range (AOPWindowThreshold). */
void FindRange(const AOPContext& ctx, int32_t i) {
    AOPWindow& w = ctx.windows[i];
    AOPWindowThreshold(ctx.image, ctx.width, ctx.height, ctx.XRes, ctx.pixelCode, ctx.bytesPerLine, ctx.step, w.left,
                       w.top, w.right, w.bottom, w.histogram, &w.rangeLow, &w.rangeHigh);
}

void SetRange(AOPContext& ctx, int32_t i, const AOPTableRange& r) {
    ctx.windowIndex = i;
    ctx.rangeLow = r.ownRange ? ctx.windows[i].rangeLow : r.low;
    ctx.rangeHigh = r.ownRange ? ctx.windows[i].rangeHigh : r.high;
    ctx.invert = r.invert;
}

}  // namespace

uint8_t* AOPLuminanceBlock(int32_t width, int32_t height, int32_t pixelCode) {
    const uint64_t pixels = uint64_t(width > 0 ? width : 0) * uint64_t(height > 0 ? height : 0);
    if (AOBytesPerPixel(pixelCode) < 3 || pixels == 0 || pixels > UINT32_MAX) return nullptr;
    return static_cast<uint8_t*>(AllocateMemory(nullptr, uint32_t(pixels), kAllocKeep));
}

void AOPLuminanceRows(const uint8_t* image, int32_t width, int32_t pixelCode, uint8_t* plane, int32_t top,
                      int32_t bottom) {
    const int32_t bpp = AOBytesPerPixel(pixelCode), first = pixelCode == kAOPixelXRGB ? 1 : 0;
    for (int32_t y = top; y < bottom; ++y) {
        const uint8_t* row = image + int64_t(y) * width * bpp;
        uint8_t* out = plane + int64_t(y) * width;
        if (bpp == 3)
            LuminanceRow3(row, width, out);
        else
            LuminanceRow4(row + first, width, out);
    }
}

bool AOPTablePasses(AOPContext& ctx, int32_t windows, const AOPTableRange* ranges, int32_t count,
                    const AOPTableStart& start) {
    const bool findRanges = start.ranges;
    uint8_t* const plane = start.colour ? const_cast<uint8_t*>(ctx.image) : nullptr;
    const int32_t bands = plane ? (ctx.height + kBand - 1) / kBand : 0;
    const int32_t tasks = windows > 0 ? windows * count : 0;
    std::vector<int32_t> tables(size_t(tasks) * kAngles, 0);
    std::vector<uint8_t> done(size_t(tasks), 0);
    /* The calling thread, which recognises no window, and a helper for
     * each thread the run may use, at most one a window; the passes'
     * windows are handed out in order, the first pass's first. */
    const int32_t team = std::min(omp_get_max_threads() + 1, tasks + 1);
    const bool threaded = windows >= kThreadedWindows && team > 2;
    if (!threaded) {
#pragma omp parallel for schedule(static) if (int64_t(ctx.width) * ctx.height >= kThreadedPixels)
        for (int32_t b = 0; b < bands; ++b)
            AOPLuminanceRows(start.colour, ctx.width, start.colourCode, plane, b * kBand,
                             std::min(ctx.height, (b + 1) * kBand));
        for (int32_t i = 0; findRanges && i < windows; ++i) FindRange(ctx, i);
    } else {
        /* The plane and the ranges are made in the same team, ahead of the
         * windows' recognition: a team of their own would cost its start
         * and its wait at the end once more. */
        std::atomic<int32_t> next{0}, nextRange{findRanges ? 0 : windows}, nextBand{0}, filled{0};
        std::unique_ptr<std::atomic<bool>[]> found(new std::atomic<bool>[size_t(windows)]);
        for (int32_t i = 0; i < windows; ++i) found[i].store(!findRanges, std::memory_order_relaxed);
        /* Every thread takes bands of the plane, then ranges, while
         * there are any left; what it took is made before it goes on. A
         * window is read once the whole plane is there. The windows it
         * recognised. */
        const auto work = [&](bool recognises) {
            int32_t recognised = 0;
            for (int32_t b = nextBand++; b < bands; b = nextBand++) {
                AOPLuminanceRows(start.colour, ctx.width, start.colourCode, plane, b * kBand,
                                 std::min(ctx.height, (b + 1) * kBand));
                filled.fetch_add(1, std::memory_order_release);
            }
            while (filled.load(std::memory_order_acquire) < bands) std::this_thread::yield();
            for (int32_t i = nextRange++; i < windows; i = nextRange++) {
                FindRange(ctx, i);
                found[i].store(true, std::memory_order_release);
            }
            int32_t t = 0;
            if (recognises && (t = next++) < tasks) {
                AOPContext local = ctx;
                const WindowBuffers buffers(local);
                for (; buffers.ok() && t < tasks; t = next++) {
                    /* A histogram another thread is still finding: the
                     * window's binarization reads it whatever the range. */
                    while (!found[t % windows].load(std::memory_order_acquire)) std::this_thread::yield();
                    SetRange(local, t % windows, ranges[t / windows]);
                    local.votes = &tables[size_t(t) * kAngles];
                    AOPRecognizeWindow(&local);
                    done[size_t(t)] = 1;
                    ++recognised;
                }
            }
            return recognised;
        };
        /* The signature matching keeps tracked blocks in a record per
         * thread, which stays until the thread lets it go. The helper
         * threads (and a spare thread that joins) take the windows and let
         * theirs go at the end; the calling thread recognises none, so that
         * its record is as a plain pass leaves it. */
        const std::function<int32_t()> spareWork = [&] {
            const int32_t recognised = work(true);
            ZekFreeGroup(kZekModuleOrientation, kZekThisThread);
            return recognised;
        };
        AOSpareThread* const spare = AOSpareThread::Here();
        if (spare) spare->Offer(spareWork);
        std::mutex through;
        std::condition_variable lastThrough;
        int32_t helpersThrough = 0;
#pragma omp parallel num_threads(team)
        {
            const int32_t helpers = omp_get_num_threads() - 1;
            const bool helper = omp_get_thread_num() != 0;
            work(helper || helpers == 0);
            if (helper) {
                ZekFreeGroup(kZekModuleOrientation, kZekThisThread);
                const std::lock_guard<std::mutex> locked(through);
                if (++helpersThrough == helpers) lastThrough.notify_one();
            } else if (helpers > 0) {
                /* The calling thread sleeps until the helpers are through,
                 * rather than spin in the team's closing barrier on a
                 * processor that they (or the spare thread) could use. */
                std::unique_lock<std::mutex> locked(through);
                lastThrough.wait(locked, [&] { return helpersThrough == helpers; });
            }
        }
        if (spare) spare->Withdraw();
    }
    for (int32_t p = 0; p < count; ++p) {
        const size_t first = size_t(p) * size_t(windows);
        int32_t i = 0;
        for (; i < windows && done[first + size_t(i)]; ++i) {
            const int32_t* t = &tables[(first + size_t(i)) * kAngles];
            bool within = true;
            for (int32_t a = 0; a < kAngles && within; ++a) within = int64_t(ctx.votes[a]) + t[a] <= ctx.voteLimit;
            if (!within) break;
            for (int32_t a = 0; a < kAngles; ++a) ctx.votes[a] += t[a];
        }
        for (; i < windows; ++i) {
            SetRange(ctx, i, ranges[p]);
            if (AOPRecognizeWindow(&ctx) == 0) return true;
        }
    }
    return false;
}

bool AOPTablePass(AOPContext& ctx, int32_t windows, bool ownRange, int32_t low, int32_t high, uint8_t invert) {
    const AOPTableRange range{ownRange, low, high, invert};
    return AOPTablePasses(ctx, windows, &range, 1, AOPTableStart{nullptr, 0, false});
}

}  // namespace imva
