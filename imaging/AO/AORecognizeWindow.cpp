/* One analysis window: drawn with the current foreground range, its
 * contours collected and its candidates listed, then the text-line
 * direction estimated and both recognisers run; the window settles the
 * page when the votes gathered so far are decisive. Everything but the
 * votes depends on the page and the window alone: a window drawn ahead on
 * another thread has its line direction and the recognisers' matches
 * found there, and the recognisers then only vote them. Otherwise they
 * match candidate after candidate, ending where the votes or a full match
 * list end them. The vote table's decision is AOPPickAngle. */
#include <algorithm>
#include <cstring>

#include "AOContourPositionRecognition.h"
#include "AOLog.h"
#include "AOPreprocess.h"
#include "AOanalysis.h"

namespace imva {
namespace {

constexpr int kLineUpright = 2168;
constexpr int kLineTurned = 2183;
constexpr int kLineSignature = 2308;
constexpr int32_t kNotDecided = -4005;
constexpr int32_t kSeam = 300;

bool BoxInside(const AOContour& inner, const AOContour& outer) {
    return inner.minX >= outer.minX && inner.minY >= outer.minY && inner.maxX <= outer.maxX &&
           inner.maxY <= outer.maxY;
}

/* The border and seam conditions both candidate lists share. */
bool Usable(const AOContour& c, int32_t seam) {
    if (c.minX == 1 || c.maxX == kAORaster - 2 || c.minY == 1 || c.maxY == kAORaster - 2) return false;
    switch (seam) {
        case 1: return c.minX <= kSeam + 2 && c.maxX >= kSeam - 2;
        case 2: return c.minY <= kSeam + 2 && c.maxY >= kSeam - 2;
        case 3: return c.minX <= kSeam && c.maxX >= kSeam && c.minY <= kSeam && c.maxY >= kSeam;
        default: return true;
    }
}

/* Inner contours inside the box, counted up to one past the limit and
 * stored in `inside` while there is room. The collection stores contours
 * in the order of their start pixels' rows, and a contour inside the box
 * starts on one of its rows: only that stretch of the list is looked at. */
int32_t InnerInside(const AOContour& outer, const AOContourList& inner, AOContour** inside) {
    const AOContour* first = std::lower_bound(inner.contours, inner.contours + inner.count, outer.minY,
                                              [](const AOContour& c, int32_t y) { return c.points[0].y < y; });
    int32_t n = 0;
    for (int32_t i = int32_t(first - inner.contours); i < inner.count && n <= kAOMaxInner; ++i) {
        if (inner.contours[i].points[0].y > outer.maxY) break;
        if (!BoxInside(inner.contours[i], outer)) continue;
        if (inside && n < kAOMaxInner) inside[n] = &inner.contours[i];
        ++n;
    }
    return n;
}

int32_t Decide(AOPContext* ctx, int32_t angle, int32_t mark, int line) {
    AO_LOG(kAOSrcPreprocess, line, "Recognition success. %s\n",
           line == kLineUpright ? "#QGDSUJNYYGPZODJE" : line == kLineTurned ? "#EOJDKSNJUGXPLWUF"
                                                                               : "#FTJHSKMUHSTRKSBVKSPK");
    *ctx->result = angle;
    *ctx->successMark = mark;
    return 0;
}

void EstimateDirection(const AOPDrawnWindow& drawn) {
    AOPContext* ctx = drawn.context;
    ctx->lineDirection = -1;
    AOPEstimateLineDirection(ctx->positionCandidates, drawn.positions, ctx->projections, ctx->profile,
                             ctx->profileLength, &ctx->lineDirection);
}

/* The line direction as the signature recogniser takes it. */
double LineDirection(const AOPContext& ctx) { return ctx.lineDirection >= 0 ? double(ctx.lineDirection) : -1.0; }

}  // namespace

int32_t AOPPickAngle(const int32_t* v, int32_t* angle) {
    struct Entry {
        int32_t angle, count, sum;
    };
    Entry best{-1, 0, 0}, second{-1, 0, 0};
    int64_t total = 0;
    for (int32_t a = 0; a < 360; ++a) {
        if (v[a] == 0) continue;
        total += v[a];
        int32_t sum = 0;
        for (int32_t k = -3; k <= 3; ++k) sum += v[(a + k + 360) % 360];
        if (sum < best.sum) continue;
        if (v[a] > best.count)
            best = Entry{a, v[a], sum};
        else if (v[a] > second.count && sum >= second.sum)
            second = Entry{a, v[a], sum};
    }
    *angle = best.angle;
    if (best.count > 0.4 * double(total) && best.count > 2 * int64_t(second.count) && total != 0 &&
        second.count != 0)
        return best.count;
    if (second.angle < 0) return best.count;
    const int32_t diff = best.angle > second.angle ? best.angle - second.angle : second.angle - best.angle;
    if (diff <= 6 || 360 - diff <= 6) return best.count;
    if (second.sum > best.sum && second.count >= 60) {
        *angle = second.angle;
        return second.count == 60 ? 61 : second.count;
    }
    return best.count;
}

AOPDrawnWindow AOPDrawWindow(AOPContext* ctx) {
    AOPDrawnWindow d{ctx, false, false, 0, 0};
    const AOPWindow& w = ctx->windows[ctx->windowIndex];
    if (w.windowClass == kAOWindowOutside) return d;
    if (AOPBinarizeWindow(ctx->image, ctx->width, ctx->height, ctx->pixelCode, ctx->bytesPerLine, ctx->step, w.left,
                          w.top, w.right, w.bottom, ctx->raster, ctx->rangeLow, ctx->rangeHigh, w.histogram,
                          ctx->invert) == 3)
        return d;
    ctx->points->count = 0;
    ctx->outer->count = 0;
    ctx->inner->count = 0;
    const AOArea work{ctx->workLeft, ctx->workTop, ctx->workRight, ctx->workBottom};
    const AOArea excluded{ctx->exclLeft, ctx->exclTop, ctx->exclRight, ctx->exclBottom};
    const bool whole = w.windowClass == kAOWindowWhole;
    AOPCollectWindowContours(ctx->raster, ctx->trace, whole ? nullptr : &work, whole ? nullptr : &excluded, w.left,
                             w.top, ctx->step, ctx->points, ctx->outer, ctx->inner);
    /* Both candidate lists take the usable contours with at most 20 holes,
     * in list order; the position list only those of character size. */
    const AOContourList& outer = *ctx->outer;
    for (int32_t i = 0; i < outer.count; ++i) {
        AOContour& c = outer.contours[i];
        if (!Usable(c, w.seam)) continue;
        AOSignatureCandidate& s = ctx->signatureCandidates[d.signatures];
        s.contour = &c;
        s.innerCount = InnerInside(c, *ctx->inner, s.inner);
        if (s.innerCount > kAOMaxInner) continue;
        ++d.signatures;
        if (c.width < ctx->minSize || c.width > ctx->maxSize || c.height < ctx->minSize || c.height > ctx->maxSize)
            continue;
        ctx->positionCandidates[d.positions++] = AOPositionCandidate{
            &c, s.innerCount, c.width, c.height, c.minX, c.maxX, c.minY, c.maxY, c.centreX, c.centreY};
    }
    d.drawn = true;
    return d;
}

void AOPFindWindowMatches(AOPDrawnWindow* drawn) {
    if (!drawn->drawn) return;
    AOPContext* ctx = drawn->context;
    EstimateDirection(*drawn);
    if (drawn->positions > 0 && ctx->lineDirection >= 0)
        AOFindPositionMatches(ctx->lineDirection, ctx->positionCandidates, drawn->positions, ctx->pathX, ctx->pathY,
                              ctx->rotatedX, ctx->rotatedY, ctx->templates, ctx->positionMatches);
    AOFindGlyphMatches(AOSignatureSet, ctx->signatureCandidates, drawn->signatures, kAOGlyphMaxInner,
                       kAOGlyphMinPoints, LineDirection(*ctx), ctx->glyphMatches);
    drawn->found = true;
}

int32_t AOPRecognizeDrawnWindow(const AOPDrawnWindow& drawn) {
    if (!drawn.drawn) return kNotDecided;
    AOPContext* ctx = drawn.context;
    const AOPWindow& w = ctx->windows[ctx->windowIndex];
    if (!drawn.found) EstimateDirection(drawn);
    const int32_t d = ctx->lineDirection;
    if (drawn.positions > 0 && d >= 0) {
        const int32_t t = (360 - d) % 360, u = (t + 180) % 360;
        if (AOContourPositionRecognize(d, t, u, (t + 270) % 360, (t + 90) % 360, ctx->positionCandidates,
                                       drawn.positions, ctx->voteLimit, ctx->pathX, ctx->pathY, ctx->rotatedX,
                                       ctx->rotatedY, ctx->templates, ctx->votes,
                                       drawn.found ? ctx->positionMatches : nullptr) == 0) {
            int32_t winner = -1;
            AOPPickAngle(ctx->votes, &winner);
            if (ctx->votes[t] > ctx->voteLimit && winner == t)
                return Decide(ctx, t, kAODecidedByPosition, kLineUpright);
            if (ctx->votes[u] > ctx->voteLimit && winner == u)
                return Decide(ctx, u, kAODecidedByPosition, kLineTurned);
        }
    }
    const int32_t right = w.right < ctx->width - 1 ? w.right : ctx->width - 1;
    const int32_t bottom = w.bottom < ctx->height - 1 ? w.bottom : ctx->height - 1;
    AORecognizeBySignature(0, ctx->width, ctx->height, ctx->XRes, 8, w.left / ctx->step, right / ctx->step,
                           w.top / ctx->step, bottom / ctx->step, ctx->reserved, ctx->signatureCandidates,
                           drawn.signatures, ctx->votes, ctx->voteLimit, LineDirection(*ctx),
                           drawn.found ? ctx->glyphMatches : nullptr);
    int32_t angle = -1;
    if (AOPPickAngle(ctx->votes, &angle) > ctx->voteLimit) return Decide(ctx, angle, kAODecidedBySignature,
                                                                         kLineSignature);
    return kNotDecided;
}

int32_t AOPRecognizeWindow(AOPContext* ctx) { return AOPRecognizeDrawnWindow(AOPDrawWindow(ctx)); }

}  // namespace imva
