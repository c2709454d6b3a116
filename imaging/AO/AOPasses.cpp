/* The pipeline's passes over the windows. Drawing a window, listing its
 * candidates and finding their matches depends on the page, the window and
 * the range alone, so the windows next in line are drawn ahead on all
 * threads, each into a slot of its own, while one thread votes the drawn
 * windows' matches in order; the first decisive window ends the run,
 * exactly as one window after the other would. The threads join only a
 * run that the first windows have not settled, since starting them costs
 * more than a window on a busy machine. */
#include <omp.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "AOPreprocess.h"
#include "core/ImvaMemory.h"
#include "Zek/Zek.h"

namespace imva {
namespace {

/* Threads at most: the recognisers run on one of them. */
constexpr int32_t kMaxThreads = 8;
/* Windows drawn ahead at most, a thread. */
constexpr int32_t kSlotsPerThread = 4;
/* Windows drawn on the caller's thread alone before the others join in. */
constexpr int32_t kAloneDrawn = 16;

struct Job {
    int32_t window;
    bool ownRange;     /* the window's range (passes 1 and 2), else low and high */
    bool threshold;    /* pass 1: the window's histogram and range are found first */
    int32_t low, high;
    uint8_t invert;
};

std::vector<Job> Jobs(int32_t windows, bool sweep, int32_t XRes) {
    std::vector<Job> jobs;
    for (int32_t i = 0; i < windows; ++i) jobs.push_back(Job{i, true, true, 0, 0, 0});
    for (int32_t i = 0; i < windows; ++i) jobs.push_back(Job{i, true, false, 0, 0, 1});
    if (!sweep) return jobs;
    const bool fine = XRes > 299;
    for (int32_t high = fine ? 8 : 6; high <= (fine ? 208 : 256); high += fine ? 8 : 5)
        for (int32_t i = 0; i < windows; ++i) jobs.push_back(Job{i, false, false, -1, high, 0});
    for (int32_t low = fine ? 212 : 247; low >= (fine ? 12 : 2); low -= fine ? 8 : 5)
        for (int32_t i = 0; i < windows; ++i) jobs.push_back(Job{i, false, false, low, 256, 0});
    return jobs;
}

/* A context for drawing windows ahead: the run's context with buffers of
 * its own for the recognisers' matches, and, but for the run's own slot,
 * for drawing and for the recognisers' working data. */
struct Slot {
    AOPContext context;
    AOPointList points;
    AOContourList outer, inner;
    std::vector<void*> blocks;

    Slot() = default;
    Slot(const Slot&) = delete;
    Slot& operator=(const Slot&) = delete;

    /* false when memory is short (what was obtained is freed later). */
    bool Obtain(const AOPContext& run, bool own) {
        context = run;
        if (!Take(&context.positionMatches, 1) || !Take(&context.glyphMatches, kAOCandidateCapacity)) return false;
        if (!own) return true;
        points = AOPointList{nullptr, 0, kAOPointCapacity};
        outer = AOContourList{nullptr, 0, kAOContourCapacity};
        inner = AOContourList{nullptr, 0, kAOContourCapacity};
        context.points = &points;
        context.outer = &outer;
        context.inner = &inner;
        return Take(&context.raster, kAORasterBytes) && Take(&context.trace, kAORasterBytes) &&
               Take(&points.points, kAOPointCapacity) && Take(&outer.contours, kAOContourCapacity) &&
               Take(&inner.contours, kAOContourCapacity) && Take(&context.positionCandidates, kAOCandidateCapacity) &&
               Take(&context.signatureCandidates, kAOCandidateCapacity) &&
               Take(&context.projections, kAOCandidateCapacity) && Take(&context.profile, kAOProfileLength) &&
               Take(&context.pathX, kAOPathCapacity) && Take(&context.pathY, kAOPathCapacity) &&
               Take(&context.rotatedX, kAORotatedCapacity) && Take(&context.rotatedY, kAORotatedCapacity);
    }
    ~Slot() {
        for (void* b : blocks) FreeMemoryBlock(b);
    }

private:
    template <typename T>
    bool Take(T** block, uint32_t count) {
        *block = static_cast<T*>(AllocateMemory(nullptr, count * uint32_t(sizeof(T)), kAllocZero));
        if (*block) blocks.push_back(*block);
        return *block != nullptr;
    }
};

}  // namespace

bool AOPRunPasses(AOPContext& ctx, int32_t windows, bool sweep) {
    const std::vector<Job> jobs = Jobs(windows, sweep, ctx.XRes);
    const int64_t total = int64_t(jobs.size());
    /* Sets up the context for job j and draws it there. */
    auto draw = [&](AOPContext& s, int64_t j) {
        const Job& job = jobs[size_t(j)];
        AOPWindow& w = ctx.windows[job.window];
        if (job.threshold)
            AOPWindowThreshold(ctx.image, ctx.width, ctx.height, ctx.XRes, ctx.pixelCode, ctx.bytesPerLine, ctx.step,
                               w.left, w.top, w.right, w.bottom, w.histogram, &w.rangeLow, &w.rangeHigh);
        s.windowIndex = job.window;
        s.rangeLow = job.ownRange ? w.rangeLow : job.low;
        s.rangeHigh = job.ownRange ? w.rangeHigh : job.high;
        s.invert = job.invert;
        return AOPDrawWindow(&s);
    };
    /* Most pages are settled by their first windows, or have nothing to
     * draw: the run starts on the caller's thread alone. */
    int64_t start = 0;
    for (int32_t drawnSoFar = 0; start < total && drawnSoFar < kAloneDrawn; ++start) {
        const AOPDrawnWindow d = draw(ctx, start);
        if (AOPRecognizeDrawnWindow(d) == 0) return true;
        drawnSoFar += d.drawn;
    }
    if (start == total) return false;

    /* Slot 0 draws into the run's own buffers, which the run does not use
     * meanwhile; more slots while memory lasts, kSlotsPerThread a thread,
     * so that the threads go on drawing past a window that takes long to
     * draw while the votes wait for it. No more slots than windows:
     * a window's second pass then starts only after its first pass has
     * been recognised, and with it its range found. Without a second slot
     * the windows are recognised one after another. */
    const int32_t threads = omp_get_max_threads() < kMaxThreads ? omp_get_max_threads() : kMaxThreads;
    const int32_t wanted =
        threads < 2 ? 1 : kSlotsPerThread * threads < windows ? kSlotsPerThread * threads : windows;
    std::vector<Slot> store(size_t(wanted > 1 ? wanted : 0));
    std::vector<AOPContext*> slots;
    for (size_t i = 0; i < store.size() && store[i].Obtain(ctx, i > 0); ++i) slots.push_back(&store[i].context);
    if (slots.size() < 2) {
        for (; start < total; ++start)
            if (AOPRecognizeDrawnWindow(draw(ctx, start)) == 0) return true;
        return false;
    }
    const int64_t count = int64_t(slots.size());
    std::vector<AOPDrawnWindow> drawn(slots.size());
    std::unique_ptr<std::atomic<int64_t>[]> ready(new std::atomic<int64_t>[slots.size()]);
    for (int64_t i = 0; i < count; ++i) ready[i] = -1;
    std::atomic<int64_t> claimed{start}, recognised{start};
    std::atomic<bool> stop{false};
    bool decided = false;
    /* Draws job j, taken from `claimed`, into slot j mod count, with its matches. */
    auto drawInSlot = [&](int64_t j) {
        AOPDrawnWindow d = draw(*slots[size_t(j % count)], j);
        AOPFindWindowMatches(&d);
        drawn[size_t(j % count)] = d;
        ready[j % count].store(j);
    };
    /* Takes the next job when its slot is free. */
    auto claim = [&] {
        int64_t j = claimed.load();
        while (j < total && j < recognised.load() + count)
            if (claimed.compare_exchange_weak(j, j + 1)) return j;
        return int64_t(-1);
    };
#pragma omp parallel num_threads(int(count < threads ? count : threads))
    {
        if (omp_get_thread_num() == 0) {
            /* The votes, in job order; while the next job is not drawn,
             * this thread draws as the others do (that job first, when
             * nobody has taken it yet). */
            for (int64_t n = start; n < total && !decided; ++n) {
                while (ready[n % count].load() != n) {
                    const int64_t j = claim();
                    if (j >= 0)
                        drawInSlot(j);
                    else
                        std::this_thread::yield();
                }
                decided = AOPRecognizeDrawnWindow(drawn[size_t(n % count)]) == 0;
                recognised.store(n + 1);
            }
            stop.store(true);
        } else {
            while (!stop.load() && claimed.load() < total) {
                const int64_t j = claim();
                if (j >= 0)
                    drawInSlot(j);
                else
                    std::this_thread::yield();
            }
            /* The signature matching keeps tracked blocks in a record per
             * thread; the helpers let theirs go. */
            ZekFreeGroup(kZekModuleOrientation, kZekThisThread);
        }
    }
    return decided;
}

}  // namespace imva
