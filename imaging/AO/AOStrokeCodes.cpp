/* Code records of stroke pairs: where the junction point of a rising
 * stroke and its vertical partner lies against each of the two, or the
 * fixed code of a falling stroke that continues another; and the vote of
 * the one code the orientation test looks for. */
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "AOLog.h"
#include "AOStroke.h"
#include "Imva/ImvaBuffers.h"

namespace imva {

namespace {

constexpr const char* kSrc = "AOstroke";
constexpr uint8_t kFreshOri = 255;
constexpr uint8_t kCrossCode = 98;
constexpr uint8_t kContinuationCode = 208;

int32_t MidRow(const Stroke& s) { return (s.max_x + s.min_x) >> 1; }
int32_t MidCol(const Stroke& s) { return (s.max_y + s.min_y) >> 1; }
/* Points of a record that can be read; 0 for a count outside 1..200. */
int32_t Points(const Stroke& s) { return s.point_count >= 1 && s.point_count <= kStrokePoints ? s.point_count : 0; }
int32_t LastRow(const Stroke& s) { return s.list_x[Points(s) - 1]; }
int32_t LastCol(const Stroke& s) { return s.list_y[Points(s) - 1]; }

/* Truncation toward zero that saturates where the value leaves 32 bits. */
int32_t Trunc(double v) {
    if (std::isnan(v)) return 0;
    if (v >= 2147483647.0) return INT32_MAX;
    if (v <= -2147483648.0) return INT32_MIN;
    return int32_t(v);
}

uint8_t PositionBits(int32_t x, int32_t y, int32_t maxX, int32_t maxY, int32_t minX, int32_t minY, int32_t ori) {
    switch (ori) {
        case kStrokeHorizontal: return y <= minY ? 1 : y >= maxY ? 16 : 17;
        case kStrokeVertical: return x <= minX ? 64 : x >= maxX ? 4 : 68;
        case kStrokeRising:
            if (minX == maxX) return y > minY ? 32 : 2;
            return x <= minX ? 32 : x >= maxX ? 2 : 34;
        case kStrokeFalling:
            if (minX == maxX) return y > minY ? 128 : 8;
            return x <= minX ? 128 : x >= maxX ? 8 : 136;
        default: return 0;
    }
}

/* A record without bits first takes the bits of the point against its own
 * box in its own ori (an inner application, which never nests further). */
void ApplyCodeOri(int32_t x, int32_t y, int32_t maxX, int32_t maxY, int32_t minX, int32_t minY, AOCode* code,
                  int32_t ori, bool inner) {
    MDBG(kAOLevelTrace, "", "", "[%s:%d] %s in \n", kSrc, __LINE__, "AssignCodeOri");
    if (code->code == 0 && !inner)
        ApplyCodeOri(x, y, code->box_max_x, code->box_max_y, code->box_min_x, code->box_min_y, code, code->cur_ori,
                     true);
    code->code |= PositionBits(x, y, maxX, maxY, minX, minY, ori);
    MDBG(kAOLevelTrace, "", "", "[%s:%d] %s out\n", kSrc, __LINE__, "AssignCodeOri");
}

/* Mean column-run lengths of the two halves of a rising stroke, as the
 * sums and counts of its runs. */
struct Runs {
    int64_t sumA = 0, cntA = 0, sumB = 0, cntB = 0;
};

Runs ColumnRuns(const Stroke& A) {
    const int32_t n = Points(A), half = n >> 1;
    const uint8_t* Y = A.list_y;
    Runs runs;
    int64_t run = 1;
    for (int32_t i = 1; i < half; ++i) {
        if (Y[i] == Y[i - 1]) {
            ++run;
        } else {
            runs.sumA += run, ++runs.cntA;
            run = 1;
        }
    }
    if (half >= 1) { /* the first half closes at point half */
        if (Y[half] == Y[half - 1]) ++run;
        runs.sumA += run, ++runs.cntA;
    }
    run = 1; /* point half + 1 starts the second half */
    for (int32_t i = half + 2; i < n; ++i) {
        const bool same = Y[i] == Y[i - 1];
        if (i == n - 1) {
            runs.sumB += same ? run + 1 : run, ++runs.cntB;
        } else if (same) {
            ++run;
        } else {
            runs.sumB += run, ++runs.cntB;
            run = 1;
        }
    }
    return runs;
}

int32_t RisingPartner(const Stroke& A, const Stroke* strokes, int32_t count, const Stroke** partner) {
    const int32_t n = Points(A);
    if (n <= 1) return 0;
    const Runs runs = ColumnRuns(A);
    if (!(runs.sumA * runs.cntB > runs.sumB * runs.cntA)) return 0;
    if (LastCol(A) != A.min_y) return 0;
    const Stroke *r = nullptr, *s = nullptr;
    for (int32_t k = 0; k < count; ++k) {
        const Stroke& B = strokes[k];
        if (B.stroke_no == A.stroke_no || Points(B) == 0) continue;
        if (B.ori == kStrokeVertical) {
            if (!(A.min_y < MidCol(B) && MidCol(B) < A.max_y && A.min_x < B.min_x && A.max_x < B.max_x)) continue;
            if (!r) {
                if (LastRow(B) > MidRow(B)) r = &B;
            } else if (LastRow(*r) < LastRow(B) && r->list_y[0] > B.list_y[0]) {
                r = &B;
            }
        } else if (B.ori == kStrokeFalling && !s) {
            if (B.min_y >= A.max_y && A.min_x < MidRow(B) && MidRow(B) < A.max_x) s = &B;
        }
    }
    MDBG(2, "", "", "[%s:%d] %s out \n", kSrc, __LINE__, "FindClassType");
    if (r && s) {
        if (r->list_y[0] >= s->list_y[0]) return *partner = s, 3;
        if (double(std::abs(r->list_x[0] - LastRow(A))) / double(r->point_count) < 0.3) return *partner = r, 1;
        return *partner = s, 3;
    }
    if (s) return *partner = s, 3;
    if (r) return *partner = r, 1;
    return 0;
}

int32_t FallingPartner(const Stroke& A, const Stroke* strokes, int32_t count, const Stroke** partner) {
    int32_t result = 0;
    if (Points(A) > 0)
        for (int32_t k = 0; k < count; ++k) {
            const Stroke& B = strokes[k];
            if (B.stroke_no == A.stroke_no || Points(B) == 0) continue;
            if (B.list_x[0] < LastRow(B) && B.list_y[0] > LastCol(B) && LastRow(B) + 1 == LastRow(A) &&
                LastCol(B) == LastCol(A) + 1) {
                *partner = &B;
                result = 5;
                break;
            }
        }
    MDBG(2, "", "", "[%s:%d] %s out \n", kSrc, __LINE__, "FindClassType");
    return result;
}

/* Whether a stroke r stands in the way of the code of rising q and its
 * vertical partner p. */
bool Blocks(const Stroke& r, const Stroke& q, const Stroke& p) {
    if (r.ori == kStrokeFalling) {
        if (r.min_x >= q.max_x &&
            ((q.min_y < MidCol(r) && MidCol(r) < q.max_y) || (r.min_y < MidCol(q) && MidCol(q) < r.max_y)))
            return true;
        if (p.min_y >= r.max_y && p.min_x < MidRow(r) && MidRow(r) < p.max_x) return true;
        if (q.min_x <= MidRow(r) && MidRow(r) <= q.max_x && MidCol(r) < p.max_y) return true;
    } else if (r.ori == kStrokeVertical && r.stroke_no != p.stroke_no) {
        if (p.min_y <= MidCol(r) && MidCol(r) <= p.max_y) return true;
    }
    return std::abs(r.list_x[0] - LastRow(q)) <= 1 && std::abs(r.list_y[0] - LastCol(q)) <= 1;
}

int32_t PairScore(const AOCode& c, int32_t height) {
    const int32_t span = c.box_max_x - c.box_min_x + 1;
    if (c.box_min_y > 6) return 30;
    if (c.box_min_y >= 4) return span < height - 9 ? 30 : 40;
    return span < height - 9 ? 30 : span < height - 6 ? 40 : 50;
}

/* The integration shared by both drivers; `scored` fills the pair's box
 * and score. */
void Integrate(Stroke* strokes, int32_t count, AOCode* codes, int32_t* codeCount, int32_t width, int32_t height,
               bool scored) {
    int32_t made = 0;
    codes[0].cur_ori = kFreshOri;
    for (int32_t i = 0; i < count; ++i) {
        const Stroke& q = strokes[i];
        if (q.point_count <= 5) continue;
        AOCode& c = codes[made];
        const Stroke* p = nullptr;
        if (q.ori == kStrokeFalling) {
            if (q.list_x[0] < (height >> 1) || FindClassType(&q, strokes, count, &p) != 5) continue;
            c.code = kContinuationCode;
            c.x = c.y = 0;
            c.paired = 0;
        } else if (q.ori == kStrokeRising) {
            if (FindClassType(&q, strokes, count, &p) != 1 || TakePStrokeCheck(&q, width, height) != 1) continue;
            bool blocked = false;
            for (int32_t k = 0; k < count && !blocked; ++k) blocked = Blocks(strokes[k], q, *p);
            if (blocked) continue;
            int32_t x = (p->list_x[0] + MidRow(q)) / 2;
            for (int32_t j = 0; j < q.point_count; ++j)
                if (q.list_y[j] == p->list_y[0]) {
                    x = (q.list_x[j] + p->list_x[0]) / 2;
                    break;
                }
            c.x = uint8_t(x);
            c.y = p->list_y[0];
            c.code = 0;
            c.paired = 1;
            if (scored) {
                c.box_max_x = std::max(q.max_x, p->max_x), c.box_max_y = std::max(q.max_y, p->max_y);
                c.box_min_x = std::min(q.min_x, p->min_x), c.box_min_y = std::min(q.min_y, p->min_y);
                c.score = PairScore(c, height);
            }
            AssignCodeOri(c.x, c.y, q.max_x, q.max_y, q.min_x, q.min_y, &c, q.ori);
            c.cur_ori = 0;
            AssignCodeOri(c.x, c.y, p->max_x, p->max_y, p->min_x, p->min_y, &c, p->ori);
        } else {
            continue;
        }
        ++made;
        codes[made].cur_ori = kFreshOri;
    }
    *codeCount = made;
}

}  // namespace

void AssignCodeOri(int32_t x, int32_t y, int32_t maxX, int32_t maxY, int32_t minX, int32_t minY, AOCode* code,
                   int32_t ori) {
    ApplyCodeOri(x, y, maxX, maxY, minX, minY, code, ori, false);
}

int32_t FindClassType(const Stroke* A, const Stroke* strokes, int32_t count, const Stroke** partner) {
    MDBG(2, "", "", "[%s:%d] %s in \n", kSrc, __LINE__, __func__);
    int32_t result = 0;
    if (A->ori == kStrokeFalling) result = FallingPartner(*A, strokes, count, partner);
    else if (A->ori == kStrokeRising) result = RisingPartner(*A, strokes, count, partner);
    MDBG(kAOLevelTrace, "", "", "[%s:%d] %s out\n", kSrc, __LINE__, __func__);
    return result;
}

int32_t TakePStrokeCheck(const Stroke* stroke, int32_t width, int32_t height) {
    MDBG(2, "", "", "[%s:%d] %s in \n", kSrc, __LINE__, __func__);
    MDBG(2, "", "", "[%s:%d] width=%d, height=%d,list_x=%d,list_y=%d,ori=%d,slant=%f\n", kSrc, __LINE__, width,
         height, stroke->list_x[0], stroke->list_y[0], stroke->ori, stroke->slant);
    const int32_t result = [&]() -> int32_t {
        const int32_t n = Points(*stroke);
        if (stroke->ori != kStrokeRising || MidCol(*stroke) >= width / 2 || n == 0) return 0;
        const double k = stroke->slant == 0.0 ? 1000.0 : 1.0 / stroke->slant;
        const int32_t m = n / 2;
        const double xm = stroke->list_x[m], ym = stroke->list_y[m];
        const int32_t ntmp = Trunc(ym - xm * k);
        MDBG(2, "", "", "[%s:%d] nMidSize=%d, x=%d,y=%d,ntmp=%d , slatn=%f \n", kSrc, __LINE__, m, int32_t(xm),
             int32_t(ym), ntmp, k);
        int32_t starx = 0;
        if (ntmp < 0 || ntmp > width) {
            starx = Trunc(((width - 1 - ym) + xm * k) / k);
            if (starx < 0 || starx >= height) starx = -1;
        }
        const double d = (xm * k - ym) / k;
        int32_t endy = 0;
        if (!(d >= 0.0 && d <= height)) {
            endy = Trunc(k * (height - 1) + ym - xm * k);
            if (endy < 0 || endy >= width) {
                MDBG(2, "", "", "[%s:%d] starx=%d, endy=%d in \n", kSrc, __LINE__, starx, -1);
                return 0;
            }
        }
        MDBG(2, "", "", "[%s:%d] starx=%d, endy=%d in \n", kSrc, __LINE__, starx, endy);
        return starx == 0 && endy == 0 ? 1 : 0;
    }();
    MDBG(2, "", "", "[%s:%d] %s out \n", kSrc, __LINE__, __func__);
    return result;
}

void OnlyStrokeIntegrate(Stroke* strokes, int32_t* count, AOCode* codes, int32_t* codeCount, int32_t width,
                         int32_t height) {
    Integrate(strokes, *count, codes, codeCount, width, height, true);
    MDBG(kAOLevelTrace, "", "", "[%s:%d] %s out \n", kSrc, __LINE__, __func__);
}

void StrokeIntegrate(int32_t unused, const uint8_t* gray, Stroke* strokes, int32_t* count, AOCode* codes,
                     int32_t* codeCount, int32_t width, int32_t height) {
    (void)unused;
    uint8_t* map = nullptr;
    const uint64_t bytes = width > 0 && height > 0 ? uint64_t(width) * uint64_t(height) : 0;
    const int allocated = bytes > 0 && bytes <= UINT32_MAX ? ImvaAllocBytes(uint32_t(bytes), &map) : 0;
    MDBG(2, "", "", "[%s:%d] width=%d, height=%d \n", kSrc, __LINE__, width, height);
    MDBG(2, "", "", "[%s:%d] low memory(value=0)-- value=%d \n", kSrc, __LINE__, allocated);
    Integrate(strokes, *count, codes, codeCount, width, height, false);
    /* The section picture needs the map; the codes do not. */
    if (allocated) DrawStrokeSection(gray, map, width, height, width);
    ImvaFreeBytes(&map);
    MDBG(kAOLevelTrace, "", "", "[%s:%d] %s out \n", kSrc, __LINE__, __func__);
}

int32_t CrossTemplate(const AOCode* codes, int32_t count, int32_t voteIndex, int32_t* votes) {
    MDBG(kAOLevelTrace, "", "", "[%s:%d] %s in \n", kSrc, __LINE__, __func__);
    int32_t nHit = 0;
    for (int32_t i = 0; i < count; ++i)
        if (codes[i].code == kCrossCode) {
            votes[voteIndex] += codes[i].score;
            nHit = 1;
            break;
        }
    MDBG(2, "", "", "[%s:%d] nHit=%d\n", kSrc, __LINE__, nHit);
    MDBG(kAOLevelTrace, "", "", "[%s:%d] %s out\n", kSrc, __LINE__, __func__);
    return nHit;
}

}  // namespace imva
