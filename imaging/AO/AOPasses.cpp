/* The pipeline's passes over the windows. Drawing a window and listing its
 * candidates depends on the page, the window and the range alone, so the
 * windows next in line are drawn ahead on the other threads, each into a
 * slot of its own, while one thread takes the drawn windows to the
 * recognisers in order; the first decisive window ends the run, exactly
 * as one window after the other would. The threads join only a run that
 * the first windows have not settled, since starting them costs more than
 * a window on a busy machine. */
#include <omp.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "AOPreprocess.h"
#include "ImvaMemory.h"

namespace imva {
namespace {

/* Threads at most: the recognisers run on one of them. */
constexpr int32_t kMaxThreads = 8;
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

/* A context drawing into buffers of its own. */
struct Slot {
    AOPContext context;
    AOPointList points;
    AOContourList outer, inner;
    uint8_t* blocks[7] = {};

    Slot() = default;
    Slot(const Slot&) = delete;
    Slot& operator=(const Slot&) = delete;

    /* false when memory is short (what was obtained is freed later). */
    bool Obtain(const AOPContext& run) {
        const uint32_t sizes[7] = {uint32_t(kAORasterBytes), uint32_t(kAORasterBytes),
                                   uint32_t(kAOPointCapacity * sizeof(AOPoint)),
                                   uint32_t(kAOContourCapacity * sizeof(AOContour)),
                                   uint32_t(kAOContourCapacity * sizeof(AOContour)),
                                   uint32_t(kAOCandidateCapacity * sizeof(AOPositionCandidate)),
                                   uint32_t(kAOCandidateCapacity * sizeof(AOSignatureCandidate))};
        for (int i = 0; i < 7; ++i)
            if (!(blocks[i] = static_cast<uint8_t*>(AllocateMemory(nullptr, sizes[i], kAllocZero)))) return false;
        context = run;
        context.raster = blocks[0];
        context.trace = blocks[1];
        points = AOPointList{reinterpret_cast<AOPoint*>(blocks[2]), 0, kAOPointCapacity};
        outer = AOContourList{reinterpret_cast<AOContour*>(blocks[3]), 0, kAOContourCapacity};
        inner = AOContourList{reinterpret_cast<AOContour*>(blocks[4]), 0, kAOContourCapacity};
        context.points = &points;
        context.outer = &outer;
        context.inner = &inner;
        context.positionCandidates = reinterpret_cast<AOPositionCandidate*>(blocks[5]);
        context.signatureCandidates = reinterpret_cast<AOSignatureCandidate*>(blocks[6]);
        return true;
    }
    ~Slot() {
        for (uint8_t* b : blocks) FreeMemoryBlock(b);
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

    /* Slot 0 is the run's own context; more while memory lasts. No more
     * slots than windows: a window's second pass then starts only after its
     * first pass has been recognised, and with it its range found. */
    const int32_t threads = omp_get_max_threads() < kMaxThreads ? omp_get_max_threads() : kMaxThreads;
    const int32_t wanted = threads < 2 ? 1 : 2 * threads < windows ? 2 * threads : windows;
    std::vector<Slot> extra(size_t(wanted > 1 ? wanted - 1 : 0));
    std::vector<AOPContext*> slots{&ctx};
    for (Slot& s : extra) {
        if (!s.Obtain(ctx)) break;
        slots.push_back(&s.context);
    }
    const int64_t count = int64_t(slots.size());
    std::vector<AOPDrawnWindow> drawn(slots.size());
    std::unique_ptr<std::atomic<int64_t>[]> ready(new std::atomic<int64_t>[slots.size()]);
    for (int64_t i = 0; i < count; ++i) ready[i] = -1;
    std::atomic<int64_t> claimed{start}, recognised{start};
    std::atomic<bool> stop{false};
    bool decided = false;
    /* Draws job j, taken from `claimed`, into slot j mod count. */
    auto drawInSlot = [&](int64_t j) {
        drawn[size_t(j % count)] = draw(*slots[size_t(j % count)], j);
        ready[j % count].store(j);
    };
    /* Takes the next job when it is `want` (any job for -1) and its slot is free. */
    auto claim = [&](int64_t want) {
        int64_t j = claimed.load();
        while (j < total && (want < 0 || j == want) && j < recognised.load() + count)
            if (claimed.compare_exchange_weak(j, j + 1)) return j;
        return int64_t(-1);
    };
#pragma omp parallel num_threads(int(count < threads ? count : threads)) if (count > 1)
    {
        if (omp_get_thread_num() == 0) {
            /* The recognisers, in job order; a job nobody has taken yet is
             * drawn here. */
            for (int64_t n = start; n < total && !decided; ++n) {
                if (claim(n) == n) drawInSlot(n);
                while (ready[n % count].load() != n) std::this_thread::yield();
                decided = AOPRecognizeDrawnWindow(drawn[size_t(n % count)]) == 0;
                recognised.store(n + 1);
            }
            stop.store(true);
        } else {
            while (!stop.load() && claimed.load() < total) {
                const int64_t j = claim(-1);
                if (j >= 0)
                    drawInSlot(j);
                else
                    std::this_thread::yield();
            }
        }
    }
    return decided;
}

}  // namespace imva
