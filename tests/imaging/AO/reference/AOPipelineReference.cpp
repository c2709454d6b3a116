/* The orientation pipeline's window recognition and pass loop as they
 * were written first, in one thread: the reference that the faster
 * routines must match exactly, on the first versions of the recognisers'
 * candidate loops (AORecognizerReference.h). The stages it shares with the
 * library (window layout and threshold, line direction, what a single
 * candidate matches, the signature lists' vote, the vote decision) are the
 * library's. */
#include <cstring>
#include <initializer_list>

#include "AO/AOContourPositionRecognition.h"
#include "AO/AOLock.h"
#include "AO/AOLog.h"
#include "AO/AOPixels.h"
#include "AO/AOPreprocess.h"
#include "AOPipelineReference.h"
#include "AORecognizerReference.h"
#include "AO/AOanalysis.h"
#include "core/ImvaMemory.h"

namespace imva_reference {

using namespace imva;


namespace {

// These constants go to AO_LOG as its line argument, so the logged number does not follow the
// position of the call in this file. Decide also picks its message by comparing with two of them,
// so the three recognition values must stay distinct.
constexpr int kLineUpright = 2168;
constexpr int kLineTurned = 2183;
constexpr int kLineSignature = 2308;
constexpr int32_t kNotDecided = -4005;
// Raster coordinate of the seam, used for x and y alike in Usable.
constexpr int32_t kSeam = 300;

// Edges are inclusive, so a contour whose box equals the outer one counts as inside it.
bool BoxInside(const AOContour& inner, const AOContour& outer) {
    return inner.minX >= outer.minX && inner.minY >= outer.minY && inner.maxX <= outer.maxX && inner.maxY <= outer.maxY;
}

/* The border and seam conditions both candidate lists share. */
bool Usable(const AOContour& c, int32_t seam) {
    // A box that reaches the column or row one in from the raster's edge is dropped, since its
    // shape may go on beyond the window.
    if (c.minX == 1 || c.maxX == kAORaster - 2 || c.minY == 1 || c.maxY == kAORaster - 2) return false;
    switch (seam) {
        case 1:
            // The box has to touch the band 298 to 302 around a vertical seam. One spanning x 290
            // to 298 passes, one spanning 290 to 297 does not.
            return c.minX <= kSeam + 2 && c.maxX >= kSeam - 2;
        case 2:
            return c.minY <= kSeam + 2 && c.maxY >= kSeam - 2;
        case 3:
            // Where both seams cross there is no tolerance: the box must contain the point (300,
            // 300) itself.
            return c.minX <= kSeam && c.maxX >= kSeam && c.minY <= kSeam && c.maxY >= kSeam;
        default:
            return true;
    }
}

/* Inner contours inside the box, counted up to one past the limit and
 * stored in `inside` while there is room. */
int32_t InnerInside(const AOContour& outer, const AOContourList& inner, AOContour** inside) {
    int32_t n = 0;
    // The loop ends once n is kAOMaxInner + 1, so that return value means "too many" and not an
    // exact count. Callers test for it with > kAOMaxInner.
    for (int32_t i = 0; i < inner.count && n <= kAOMaxInner; ++i) {
        if (!BoxInside(inner.contours[i], outer)) continue;
        // The extra contour past the limit is counted but not stored, which keeps writes within
        // the kAOMaxInner entries. A null `inside` asks for the count alone.
        if (inside && n < kAOMaxInner) inside[n] = &inner.contours[i];
        ++n;
    }
    return n;
}

// Stores the answer through the context's pointers, which FirstPipeline aims at its own degree and
// successMark. The 0 returned here is what the pass loops take as "decided"; a window that gives
// no answer returns kNotDecided instead.
int32_t Decide(AOPContext* ctx, int32_t angle, int32_t mark, int line) {
    AO_LOG(kAOSrcPreprocess, line, "Recognition success. %s\n",
           line == kLineUpright  ? "#QGDSUJNYYGPZODJE"
           : line == kLineTurned ? "#EOJDKSNJUGXPLWUF"
                                 : "#FTJHSKMUHSTRKSBVKSPK");
    *ctx->result = angle;
    *ctx->successMark = mark;
    return 0;
}

}  // namespace

// Tries one window with the range and inversion set in the context. Contours of the binarized
// raster first go through position recognition, which needs a line direction. If that gives no
// clear winner, the same contours are tried against the glyph signatures.
int32_t FirstRecognizeWindow(AOPContext* ctx) {
    const AOPWindow& w = ctx->windows[ctx->windowIndex];
    if (w.windowClass == kAOWindowOutside) return kNotDecided;
    if (imva_reference::AOPBinarizeWindow(ctx->image, ctx->width, ctx->height, ctx->pixelCode, ctx->bytesPerLine, ctx->step, w.left,
                            w.top, w.right, w.bottom, ctx->raster, ctx->rangeLow, ctx->rangeHigh, w.histogram,
                            ctx->invert) == 3)
        return kNotDecided;
    // The lists and the trace map are shared by all windows and passes, so they are emptied before
    // contours are collected; otherwise contours of the previous window would be taken for this
    // one's.
    ctx->points->count = 0;
    ctx->outer->count = 0;
    ctx->inner->count = 0;
    memset(ctx->trace, 0, kAORasterBytes);
    if (w.windowClass == kAOWindowWhole)
        imva_reference::AOPCollectContours(ctx->raster, ctx->XRes, ctx->offsets, ctx->trace, ctx->points, ctx->outer, ctx->inner);
    else
        imva_reference::AOPCollectContoursInArea(ctx->raster, ctx->XRes, ctx->offsets, ctx->trace, w.left, w.top, ctx->step,
                                   AOArea{ctx->workLeft, ctx->workTop, ctx->workRight, ctx->workBottom},
                                   AOArea{ctx->exclLeft, ctx->exclTop, ctx->exclRight, ctx->exclBottom}, ctx->points,
                                   ctx->outer, ctx->inner);
    const AOContourList& outer = *ctx->outer;
    int32_t positions = 0;
    for (int32_t i = 0; i < outer.count; ++i) {
        AOContour& c = outer.contours[i];
        // Only position candidates are limited in size; the signature loop further down takes
        // contours of any size.
        if (c.width < ctx->minSize || c.width > ctx->maxSize || c.height < ctx->minSize || c.height > ctx->maxSize)
            continue;
        if (!Usable(c, w.seam)) continue;
        const int32_t inner = InnerInside(c, *ctx->inner, nullptr);
        if (inner > kAOMaxInner) continue;
        ctx->positionCandidates[positions++] =
            AOPositionCandidate{&c, inner, c.width, c.height, c.minX, c.maxX, c.minY, c.maxY, c.centreX, c.centreY};
    }
    // -1 stands for "no direction" and replaces the value left by the previous window. 0 is a
    // valid direction, hence the d >= 0 tests below.
    ctx->lineDirection = -1;
    AOPEstimateLineDirection(ctx->positionCandidates, positions, ctx->projections, ctx->profile, ctx->profileLength,
                             &ctx->lineDirection);
    const int32_t d = ctx->lineDirection;
    if (positions > 0 && d >= 0) {
        // The text may be upright or upside down along the line, so two opposite angles are
        // considered. Direction 30 gives t = 330 and u = 150; direction 0 gives 0 and 180. The
        // modulo keeps both usable as indexes into the 360 votes.
        const int32_t t = (360 - d) % 360, u = (t + 180) % 360;
        if (FirstContourPositionRecognize(d, t, u, ctx->positionCandidates, positions, ctx->voteLimit, ctx->pathX,
                                          ctx->pathY, ctx->rotatedX, ctx->rotatedY, ctx->templates, ctx->votes) == 0) {
            int32_t winner = -1;
            AOPPickAngle(ctx->votes, &winner);
            // Passing the limit is not enough: the angle must also be the overall winner of the
            // votes. If neither t nor u meets both conditions, control goes on to the signatures.
            if (ctx->votes[t] > ctx->voteLimit && winner == t)
                return Decide(ctx, t, kAODecidedByPosition, kLineUpright);
            if (ctx->votes[u] > ctx->voteLimit && winner == u) return Decide(ctx, u, kAODecidedByPosition, kLineTurned);
        }
    }
    int32_t signatures = 0;
    for (int32_t i = 0; i < outer.count; ++i) {
        AOContour& c = outer.contours[i];
        if (!Usable(c, w.seam)) continue;
        // The slot is filled before the candidate is accepted. When there are too many inner
        // contours, `signatures` does not advance and the next contour overwrites the slot.
        AOSignatureCandidate& s = ctx->signatureCandidates[signatures];
        s.contour = &c;
        s.innerCount = InnerInside(c, *ctx->inner, s.inner);
        if (s.innerCount > kAOMaxInner) continue;
        ++signatures;
    }
    FirstMatchGlyphSignatures(AOSignatureSet, ctx->signatureCandidates, signatures, 10, 32, ctx->votes,
                              ctx->voteLimit, d >= 0 ? double(d) : -1.0);
    // Under FirstPipeline this extra vote belongs to runs without kAOModeTable, which use the
    // limit kAOVoteLimit.
    if (ctx->voteLimit == kAOVoteLimit) AOVoteSignatureMatches(AOSignatureSet, ctx->votes);
    int32_t angle = -1;
    if (AOPPickAngle(ctx->votes, &angle) > ctx->voteLimit)
        return Decide(ctx, angle, kAODecidedBySignature, kLineSignature);
    return kNotDecided;
}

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
    // All pointers start as null so that the destructor can run after any allocation step has
    // failed. The windows block comes from the layout functions, the others from Obtain.
    uint8_t* raster = nullptr;
    uint8_t* trace = nullptr;
    AOPoint* points = nullptr;
    AOContour* outer = nullptr;
    AOContour* inner = nullptr;
    int32_t* projections = nullptr;
    int32_t* profile = nullptr;
    AOPWindow* windows = nullptr;
    AOPositionCandidate* positions = nullptr;
    int32_t* rotatedX = nullptr;
    int32_t* rotatedY = nullptr;
    int32_t* pathX = nullptr;
    int32_t* pathY = nullptr;
    AOSignatureCandidate* signatures = nullptr;

    ~RunBuffers() {
        // A block added to the struct must be listed here too, or it leaks. The struct must not be
        // copied, because both copies would free the same blocks.
        for (void* b : {static_cast<void*>(raster), static_cast<void*>(trace), static_cast<void*>(points),
                        static_cast<void*>(outer), static_cast<void*>(inner), static_cast<void*>(projections),
                        static_cast<void*>(profile), static_cast<void*>(windows), static_cast<void*>(positions),
                        static_cast<void*>(rotatedX), static_cast<void*>(rotatedY), static_cast<void*>(pathX),
                        static_cast<void*>(pathY), static_cast<void*>(signatures)})
            FreeMemoryBlock(b);
    }
};

// `count` is in elements, and the byte size is computed in 32 bits. No constructor runs, so T must
// be usable as plain zeroed memory.
template <typename T>
bool Obtain(T** block, uint32_t count) {
    *block = static_cast<T*>(AllocateMemory(nullptr, count * uint32_t(sizeof(T)), kAllocZero));
    return *block != nullptr;
}

/* Tries every window with one range setting; true once a window decided. */
bool Pass(AOPContext& ctx, int32_t windows, bool ownRange, int32_t low, int32_t high, uint8_t invert) {
    for (int32_t i = 0; i < windows; ++i) {
        ctx.windowIndex = i;
        // With ownRange set, low and high are ignored and the thresholds stored in the window are
        // used. The first loop in FirstPipeline must therefore have filled them for every window.
        ctx.rangeLow = ownRange ? ctx.windows[i].rangeLow : low;
        ctx.rangeHigh = ownRange ? ctx.windows[i].rangeHigh : high;
        ctx.invert = invert;
        if (FirstRecognizeWindow(&ctx) == 0) return true;
    }
    return false;
}

}  // namespace

// Returns 0 for a completed run even when no orientation was found, in which case degree is -1.0.
// On failure it returns -4001 and degree stays 0.0. The lock is held until the return.
int32_t FirstPipeline(const uint8_t* image, int32_t width, int32_t height, int32_t XRes, int32_t pixelCode,
                      int32_t bytesPerLine, int32_t reserved, uint32_t mode, AOArea work, AOArea excluded,
                      double* degree) {
    std::lock_guard<std::recursive_mutex> guard(AOEngineLock());
    int32_t votes[360] = {};
    // Limits of about 1 mm and 15 mm in pixels, cut to whole numbers: at 300 dpi they are 11 and
    // 177.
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
        // This inner scope frees the buffers before the closing log lines are written.
        RunBuffers b;
        AOPointList points{nullptr, 0, kAOPointCapacity};
        AOContourList outer{nullptr, 0, kAOContourCapacity}, inner{nullptr, 0, kAOContourCapacity};
        int32_t step = 1, windows = 0;
        const AOPositionTemplate* templates = nullptr;
        // The conditions run in order and stop at the first failure, leaving later blocks null.
        // Each branch logs its own line number but gives the same result code.
        if (!Obtain(&b.raster, kAORasterBytes) || !Obtain(&b.trace, kAORasterBytes) ||
            !Obtain(&b.points, kAOPointCapacity) || !Obtain(&b.outer, kAOContourCapacity) ||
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
            AO_LOG(kAOSrcPreprocess, kLineRecognisers, "Allocate memory failed.\n");
            result = -4001;
        } else if (!Obtain(&b.signatures, kAOCandidateCapacity)) {
            AO_LOG(kAOSrcPreprocess, kLineSignatures, "Allocate memory failed.\n");
            result = -4001;
        } else {
            points.points = b.points;
            outer.contours = b.outer;
            inner.contours = b.inner;
            // The call takes no argument, so the matches it clears live outside this run's
            // context. It is made once per run, not per window.
            AOPClearSignatureMatches();
            AOPContext ctx{};
            ctx.image = image;
            ctx.width = width;
            ctx.height = height;
            ctx.bytesPerLine = bytesPerLine;
            ctx.XRes = XRes;
            ctx.pixelCode = pixelCode;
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
            bool decided = false;
            // Thresholds are computed just before each window is tried, so an early decision
            // spares the work for the remaining windows.
            for (int32_t i = 0; i < windows && !decided; ++i) {
                AOPWindow& w = b.windows[i];
                AOPWindowThreshold(image, width, height, XRes, pixelCode, bytesPerLine, step, w.left, w.top, w.right,
                                   w.bottom, w.histogram, &w.rangeLow, &w.rangeHigh);
                ctx.windowIndex = i;
                ctx.rangeLow = w.rangeLow;
                ctx.rangeHigh = w.rangeHigh;
                ctx.invert = 0;
                decided = FirstRecognizeWindow(&ctx) == 0;
            }
            // Second attempt on all windows, with the thresholds already stored but inverted.
            if (!decided) decided = Pass(ctx, windows, true, 0, 0, 1);
            if (!decided && (mode & kAOModeSweep) && pixelCode != kAOPixel1) {
                const bool fine = XRes > 299;
                // The upper bound rises while the lower stays at -1: 8, 16 up to 208 from 300 dpi
                // on, otherwise 6, 11 up to 256. Each step is a full pass over the windows.
                for (int32_t high = fine ? 8 : 6; !decided && high <= (fine ? 208 : 256); high += fine ? 8 : 5)
                    decided = Pass(ctx, windows, false, -1, high, 0);
                // Then the lower bound falls while the upper stays at 256: 212, 204 down to 12, or
                // 247, 242 down to 2 at lower resolutions.
                for (int32_t low = fine ? 212 : 247; !decided && low >= (fine ? 12 : 2); low -= fine ? 8 : 5)
                    decided = Pass(ctx, windows, false, low, 256, 0);
            }
            if (!decided) AO_LOG(kAOSrcPreprocess, kLineAllDone, "All process done. #NEIFJSOFKUEJFHDL\n");
            // No window decided, so the leading angle in the votes is taken without applying the
            // vote limit. A zero from AOPPickAngle gives -1.0.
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

}  // namespace imva_reference
