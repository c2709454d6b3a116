/* The orientation analysis pipeline: the page is cut into windows, each
 * window is recognised with its own foreground range, then inverted, then
 * (mode bit 3, pages other than 1-bit) with swept gray ranges; the first
 * decisive window settles the page, otherwise the vote table's winner. */
#include "AOPreprocess.h"

#include <initializer_list>
#include <cstring>

#include "AOContourPositionRecognition.h"
#include "AOLock.h"
#include "AOLog.h"
#include "AOanalysis.h"
#include "core/ImvaMemory.h"

namespace imva {
namespace {

constexpr int kLineStart = 2572;
constexpr int kLineMode = 2573;
constexpr int kLineBuffers = 2671;
constexpr int kLineSeamLayout = 2686;
constexpr int kLinePlainLayout = 2695;
constexpr int kLineRecognisers = 2710;
constexpr int kLineSignatures = 2735;
constexpr int kLineAllDone = 2917;
constexpr int kLineDegree = 2991;
constexpr int kLineEnd = 2992;

/* Every block of a run, freed together at its end. */
struct RunBuffers {
    // Null until obtained: when one Obtain in the chain fails, the later members stay null and are
    // still handed to FreeMemoryBlock.
    uint8_t* raster = nullptr;
    uint8_t* trace = nullptr;
    AOPoint* points = nullptr;
    AOContour* outer = nullptr;
    AOContour* inner = nullptr;
    int32_t* projections = nullptr;
    int32_t* profile = nullptr;
    // Filled by the layout functions, not by Obtain, yet owned and freed here like the rest.
    AOPWindow* windows = nullptr;
    AOPositionCandidate* positions = nullptr;
    int32_t* rotatedX = nullptr;
    int32_t* rotatedY = nullptr;
    int32_t* pathX = nullptr;
    int32_t* pathY = nullptr;
    AOSignatureCandidate* signatures = nullptr;
    // Set only in table mode, and only when AOPLuminanceBlock returned a block.
    uint8_t* luminance = nullptr;

    // The list is written out by hand, so a member added above has to be added here too, or its
    // block leaks at the end of a run.
    ~RunBuffers() {
        for (void* b : {static_cast<void*>(raster), static_cast<void*>(trace), static_cast<void*>(points),
                        static_cast<void*>(outer), static_cast<void*>(inner), static_cast<void*>(projections),
                        static_cast<void*>(profile), static_cast<void*>(windows), static_cast<void*>(positions),
                        static_cast<void*>(rotatedX), static_cast<void*>(rotatedY), static_cast<void*>(pathX),
                        static_cast<void*>(pathY), static_cast<void*>(signatures), static_cast<void*>(luminance)})
            FreeMemoryBlock(b);
    }
};

/* Blocks come cleared, but for the point store (`flags` 0): each trace
 * writes its points there before any of them is read, and a window's
 * contours point only at its own traces. */
template <typename T>
bool Obtain(T** block, uint32_t count, uint16_t flags = kAllocZero) {
    *block = static_cast<T*>(AllocateMemory(nullptr, count * uint32_t(sizeof(T)), flags));
    // The size above is formed in 32 bits, so count times the element size has to stay below 4
    // GiB.
    return *block != nullptr;
}

}  // namespace

// Each axis is settled on its own, first the order of its edges, then their place on the page. An
// edge off the page goes to its own default, not to the nearest border: on a page 1000 wide, left
// 1200 and right 1500 become 0 and 999.
AOArea AOPWorkingArea(uint32_t mode, AOArea a, int32_t width, int32_t height) {
    if (!(mode & kAOModeArea)) return AOArea{0, 0, width - 1, height - 1};
    // Equal edges count as unset, so an area one pixel wide is widened to the full page width.
    if (!(a.left < a.right)) {
        a.left = 0;
        a.right = width - 1;
    }
    if (!(a.top < a.bottom)) {
        a.top = 0;
        a.bottom = height - 1;
    }
    if (a.left < 0 || a.left > width - 1) a.left = 0;
    if (a.right < 0 || a.right > width - 1) a.right = width - 1;
    if (a.top < 0 || a.top > height - 1) a.top = 0;
    if (a.bottom < 0 || a.bottom > height - 1) a.bottom = height - 1;
    return a;
}

// Unlike in the working area, equal edges are kept. An axis in reverse order collapses to 0 while
// the other axis keeps its values.
AOArea AOPExcludedArea(uint32_t mode, AOArea e) {
    if (!(mode & kAOModeExclude)) return AOArea{0, 0, 0, 0};
    if (e.left > e.right) e.left = e.right = 0;
    if (e.top > e.bottom) e.top = e.bottom = 0;
    return e;
}

// AOSignatureSet outlives a run, so matches of the previous page would otherwise mix with this
// one's. The clearing belongs before the first window, not between windows, whose matches add up
// over the run.
void AOPClearSignatureMatches() {
    for (AOScriptBlock& b : AOSignatureSet) {
        b.matchCount = 0;
        b.votedCount = 0;
        // sizeof covers the whole list only while these members are arrays; turned into pointers,
        // they would be cleared by the size of a pointer.
        memset(b.matchCodePoints, 0, sizeof b.matchCodePoints);
        memset(b.matchNames, 0, sizeof b.matchNames);
        memset(b.matchAngles, 0, sizeof b.matchAngles);
    }
}

// The angle arrives in one of two ways: a deciding window writes it through ctx.result and sets
// successMark, or, with the mark still 0, it is read from the accumulated votes at the end.
int32_t AOP_Main(const uint8_t* image, int32_t width, int32_t height, int32_t XRes, int32_t pixelCode,
                 int32_t bytesPerLine, int32_t reserved, uint32_t mode, AOArea work, AOArea excluded,
                 double* degree) {
    // Held until the return, because the match lists in AOSignatureSet are shared by all runs.
    std::lock_guard<std::recursive_mutex> guard(AOEngineLock());
    // One count per whole degree, indexed by the angle itself; it grows over all windows and
    // passes of the run.
    int32_t votes[360] = {};
    // 1 mm and 15 mm in pixels, truncated: 11 and 177 at an XRes of 300. A contour outside these
    // bounds in width or height is no position candidate but can still be a signature candidate.
    const int32_t minSize = int32_t(XRes / 25.4), maxSize = int32_t((XRes * 15) / 25.4);
    AO_LOG(kAOSrcPreprocess, kLineStart, "AOP Start.\n");
    AO_LOG(kAOSrcPreprocess, kLineMode, "AOP mode: %d\n", int(mode));
    int32_t successMark = 0;
    *degree = 0.0;
    const int32_t voteLimit = (mode & kAOModeTable) ? kAOVoteLimitTable : kAOVoteLimit;
    work = AOPWorkingArea(mode, work, width, height);
    excluded = AOPExcludedArea(mode, excluded);
    int32_t result = 0;
    {
        // The scope ends before the closing log lines, so the blocks are already freed there;
        // nothing after it may use them.
        RunBuffers b;
        AOPointList points{nullptr, 0, kAOPointCapacity};
        AOContourList outer{nullptr, 0, kAOContourCapacity}, inner{nullptr, 0, kAOContourCapacity};
        int32_t step = 1, windows = 0;
        const AOPositionTemplate* templates = nullptr;
        // Each condition of this chain obtains what the next stage needs and stops at the first
        // failure. All failures give -4001 and leave *degree at 0.0, which sets them apart from
        // -1.0, a finished run without an orientation.
        if (!Obtain(&b.raster, kAORasterBytes) || !Obtain(&b.trace, kAORasterBytes) ||
            !Obtain(&b.points, kAOPointCapacity, 0) || !Obtain(&b.outer, kAOContourCapacity) ||
            !Obtain(&b.inner, kAOContourCapacity) || !Obtain(&b.projections, kAOCandidateCapacity) ||
            !Obtain(&b.profile, kAOProfileLength)) {
            AO_LOG(kAOSrcPreprocess, kLineBuffers, "Allocate memory failed.\n");
            result = -4001;
        } else if ((mode & (kAOModeTable | kAOModeSweep))
                       ? AOPLayoutSeamWindows(width, height, XRes, work, excluded, &step, &b.windows, &windows)
                       : AOPLayoutWindows(width, height, XRes, work, excluded, &step, &b.windows, &windows)) {
            AO_LOG(kAOSrcPreprocess, (mode & (kAOModeTable | kAOModeSweep)) ? kLineSeamLayout : kLinePlainLayout,
                   "Allocate memory failed.\n");
            result = -4001;
        } else if (!(templates = AOGetTemplateData(0)) || !Obtain(&b.positions, kAOCandidateCapacity) ||
                   !Obtain(&b.rotatedX, kAORotatedCapacity) || !Obtain(&b.rotatedY, kAORotatedCapacity) ||
                   !Obtain(&b.pathX, kAOPathCapacity) || !Obtain(&b.pathY, kAOPathCapacity)) {
            // Also reached when AOGetTemplateData returns null, not only when a block is refused.
            AO_LOG(kAOSrcPreprocess, kLineRecognisers, "Allocate memory failed.\n");
            result = -4001;
        } else if (!Obtain(&b.signatures, kAOCandidateCapacity)) {
            AO_LOG(kAOSrcPreprocess, kLineSignatures, "Allocate memory failed.\n");
            result = -4001;
        } else {
            points.points = b.points;
            outer.contours = b.outer;
            inner.contours = b.inner;
            AOPClearSignatureMatches();
            AOPContext ctx{};
            ctx.image = image;
            ctx.width = width;
            ctx.height = height;
            ctx.bytesPerLine = bytesPerLine;
            ctx.XRes = XRes;
            ctx.pixelCode = pixelCode;
            // Chosen by the layout: page coordinates are divided by it to get raster coordinates.
            ctx.step = step;
            ctx.workLeft = work.left;
            ctx.workTop = work.top;
            ctx.workRight = work.right;
            ctx.workBottom = work.bottom;
            ctx.exclLeft = excluded.left;
            ctx.exclTop = excluded.top;
            ctx.exclRight = excluded.right;
            ctx.exclBottom = excluded.bottom;
            ctx.minSize = minSize;
            ctx.maxSize = maxSize;
            ctx.voteLimit = voteLimit;
            // The context points at locals of this block, so it must not outlive it.
            ctx.points = &points;
            ctx.outer = &outer;
            ctx.inner = &inner;
            ctx.trace = b.trace;
            ctx.offsets = kAONeighbourOffsets;
            ctx.raster = b.raster;
            ctx.lineDirection = -1;
            ctx.positionCandidates = b.positions;
            ctx.projections = b.projections;
            ctx.profile = b.profile;
            ctx.profileLength = kAOProfileLength;
            ctx.templates = templates;
            ctx.pathX = b.pathX;
            ctx.pathY = b.pathY;
            ctx.rotatedX = b.rotatedX;
            ctx.rotatedY = b.rotatedY;
            ctx.signatureCandidates = b.signatures;
            ctx.votes = votes;
            ctx.result = degree;
            ctx.successMark = &successMark;
            ctx.reserved = reserved < 0 ? 0 : reserved;
            ctx.windows = b.windows;
            const bool sweep = (mode & kAOModeSweep) && pixelCode != kAOPixel1;
            bool decided = false;
            // The limit stands in for the table bit of the mode; the two branches stay apart only
            // while kAOVoteLimitTable and kAOVoteLimit differ.
            if (voteLimit == kAOVoteLimitTable) {
                /* Every window is recognised in table mode, most pixels
                 * in four windows and twice: a colour page's values are
                 * taken once into a gray plane, which then stands for the
                 * page. The plane comes first, then the ranges, then the
                 * windows of the first two passes, all side by side. */
                AOPTableStart start{nullptr, 0, true};
                // Null for codes without a colour plane and also when memory runs out; the run
                // then reads the page itself instead of failing.
                if ((b.luminance = AOPLuminanceBlock(width, height, pixelCode))) {
                    start.colour = image;
                    start.colourCode = pixelCode;
                    // The plane is still unfilled at this point. AOPTablePasses fills it from
                    // start.colour before the windows are read, so the context must not be used
                    // for drawing before that call.
                    ctx.image = b.luminance;
                    ctx.pixelCode = kAOPixel8;
                }
                // The plain setting comes before the inverted one, and the outcome is as if they
                // ran in that order, so a decision in the first makes the second irrelevant.
                const AOPTableRange own[2] = {{true, 0, 0, 0}, {true, 0, 0, 1}};
                decided = AOPTablePasses(ctx, windows, own, 2, start);
                const bool fine = XRes > 299;
                // Dark foreground with a rising upper bound. Bounds are exclusive, so low -1 and
                // high 8 select values 0 to 7. From 300 up, high runs 8, 16 to 208 in 26 passes;
                // below that 6, 11 to 256 in 51.
                for (int32_t high = fine ? 8 : 6; sweep && !decided && high <= (fine ? 208 : 256); high += fine ? 8 : 5)
                    decided = AOPTablePass(ctx, windows, false, -1, high, 0);
                // Light foreground with a falling lower bound: low 212 and high 256 select 213 to
                // 255. There are 26 passes down to 12, or 50 from 247 down to 2.
                for (int32_t low = fine ? 212 : 247; sweep && !decided && low >= (fine ? 12 : 2); low -= fine ? 8 : 5)
                    decided = AOPTablePass(ctx, windows, false, low, 256, 0);
            } else {
                /* The first decisive window ends the run; the windows next
                 * in line are drawn ahead on the threads. */
                decided = AOPRunPasses(ctx, windows, sweep);
            }
            // Not a failure: the votes gathered may still give an angle below.
            if (!decided) AO_LOG(kAOSrcPreprocess, kLineAllDone, "All process done. #NEIFJSOFKUEJFHDL\n");
            // No vote limit applies here, so even a single vote yields its angle; only an empty
            // table gives -1.0. After a decision this must be skipped, or it could replace the
            // angle the window wrote.
            if (successMark == 0) {
                int32_t angle = -1;
                *degree = AOPPickAngle(votes, &angle) != 0 ? double(angle) : -1.0;
            }
        }
    }
    AO_LOG(kAOSrcPreprocess, kLineDegree, "AODegree = %f\n", *degree);
    AO_LOG(kAOSrcPreprocess, kLineEnd, "AOP End.\n\n");
    return result;
}

}  // namespace imva
