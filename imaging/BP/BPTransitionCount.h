/* The quadrant transition count, told once for colour (3 bytes a pixel)
 * and gray (1 byte) pages: the quadrant is sampled along vertical and
 * horizontal lines that grow denser level by level; around every sampled
 * pixel outside the background band a block is examined, and a block whose
 * share of transitions (pixels clearly brighter than a neighbour outside
 * the band) reaches the limit marks content. */
#ifndef BP_TRANSITION_COUNT_H
#define BP_TRANSITION_COUNT_H

#include "BPContent.h"
#include "BPLog.h"
#include "BPState.h"
#include "Imva/ImvaBuffers.h"

namespace imva {

/* The parts in which the two members differ: source name, log texts and
 * their source lines. */
struct TransitionStyle {
    // The name printed inside the brackets of the log lines, in front of the line number.
    const char* src;
    const char* name;
    // Line numbers are data here, since both members share one body and __LINE__ could not tell
    // them apart in the log.
    int entryLine, argsLine;
    const char* argsFormat;
    const char* releaseOut;
    const char* memoryOut;
    // The index is the scan number given to Content: 0 and 1 come from Vertical (down, up), 2 and
    // 3 from Horizontal (right, left).
    const char* contentOut[4]; /* 1&2, 3&4, 1&4, 2&3 */
    const char* endOut;
    int contentLines[4][3]; /* out, time, counts */
    int endLines[3];        /* level time, out, time */
};

// kBytes is the size of a pixel in bytes, and a pixel test looks at that many channels. An object
// serves one quadrant call; what must last from one quadrant to the next sits in the row table
// behind rows_.
template <int kBytes>
class TransitionCount {
public:
    // Arguments, style and row table are held by reference, so they must outlive the object. The
    // table pointer belongs to the caller, which is how a table built for quadrant 1 is still
    // there for quadrants 2 to 4.
    TransitionCount(const QuadrantArgs& a, const TransitionStyle& s, uint8_t**& rows) : a_(a), s_(s), rows_(rows) {}

    // Returns 0 when a block marked content, 1 when none did or after a release call, 2 when the
    // row table could not be built. Quadrant 1 must come first because it builds the table the
    // others read.
    int Run() {
        const uint64_t start = BPTick();
        const char* in = kBPIndent8;
        BP_LOG(4, in, s_.src, s_.entryLine, "-->[%s:%d] %s in\n", s_.name);
        BP_LOG(7, in, s_.src, s_.argsLine, s_.argsFormat, BPByte128(a_.vec, a_.width * a_.high * kBytes), in,
               long(a_.width), in, long(a_.high), in, a_.background, in, int(a_.limitPoint), in, int(a_.point), in,
               a_.cordMode, in, a_.userDefine, in, a_.noCheck, in, int(a_.back), in, a_.line, in, long(a_.hRef), in,
               long(a_.wRef), in, long(a_.area), in, a_.jump, in, long(a_.istr), in, long(a_.iend), in,
               long(a_.jstr), in, long(a_.jend), in, a_.release);
        // A release call samples nothing. It frees the table a page leaves behind when it ended
        // early on content.
        if (a_.release == 1) {
            ImvaFreeMatrix8u(&rows_);
            BP_LOG(4, in, s_.src, 77, s_.releaseOut, s_.name);
            BP_TIME(in, s_.src, 81, start);
            return 1;
        }
        // The old table goes first: a page that stopped on content never reached the free of
        // quadrant 4. Rows are taken as width * kBytes apart, so 100 colour pixels make a stride
        // of 300 with no padding.
        if (a_.cordMode == 1) {
            ImvaFreeMatrix8u(&rows_);
            const uint64_t stride = a_.width * kBytes;
            if (!ImvaRowView8u(a_.vec, a_.high, stride, &rows_, a_.high, stride, 0, 0, 0)) {
                BP_LOG(4, in, s_.src, 92, s_.memoryOut, s_.name);
                BP_TIME(in, s_.src, 96, start);
                return 2;
            }
        }
        if (!rows_) return 1; /* a later quadrant without its first: nothing to sample */
        start_ = start;
        const int r = Levels();
        // Leaves before the free below, so after content the table is kept until a release call or
        // the next quadrant 1.
        if (r == 0) return 0;
        if (a_.cordMode == 4) ImvaFreeMatrix8u(&rows_);
        BP_LOG(4, in, s_.src, s_.endLines[1], s_.endOut, s_.name);
        BP_TIME(in, s_.src, s_.endLines[2], start);
        return 1;
    }

private:
    // The column counts pixels, not bytes. Nothing is checked here; callers keep row and column
    // inside the page.
    const uint8_t* Px(int64_t row, int64_t col) const { return rows_[row] + col * kBytes; }
    int Sum(const uint8_t* p) const {
        int s = 0;
        for (int c = 0; c < kBytes; ++c) s += p[c];
        return s;
    }
    // One channel above limitPoint is enough. The four End functions use this to find where a line
    // starts or stops near the page edge.
    bool Bright(const uint8_t* p) const {
        for (int c = 0; c < kBytes; ++c)
            if (p[c] > a_.limitPoint) return true;
        return false;
    }
    // The band includes both limits, and one channel outside it is enough. With a background of
    // 200 the band is 150 to 250, so a pixel of 160, 160, 140 lies outside.
    bool OutsideBand(const uint8_t* p) const {
        for (int c = 0; c < kBytes; ++c)
            if (p[c] < lo_ || p[c] > hi_) return true;
        return false;
    }
    // Feeds the second count of the vertical scans, which is logged but takes no part in the
    // decision.
    bool Dark(const uint8_t* p) const {
        for (int c = 0; c < kBytes; ++c)
            if (p[c] < a_.back) return true;
        return false;
    }
    // Keeps a pixel inside the noCheck margin, the content bounds and the page. With noCheck 0 the
    // margin test would still let r equal the height, so the last two comparisons are what protect
    // the row table.
    bool Countable(int64_t r, int64_t c) const {
        const int64_t n = a_.noCheck;
        return r >= 0 && c >= 0 && r >= n && r <= int64_t(a_.high) - n && r >= a_.istr && r <= a_.iend && c >= n &&
               c <= int64_t(a_.width) - n && c >= a_.jstr && c <= a_.jend && r < int64_t(a_.high) &&
               c < int64_t(a_.width);
    }
    /* A transition at X toward the pixel `dx` columns away (not read when it
     * lies outside the page). */
    bool Transition(int64_t r, int64_t c, int64_t dx) const {
        const int64_t yc = c + dx;
        if (yc < 0 || yc >= int64_t(a_.width)) return false;
        const uint8_t* y = Px(r, yc);
        // The difference is taken over the sum of the channels, so point is not a per-channel
        // value: grays of 150 and 120 differ by 90 in colour and by 30 in gray. A neighbour of
        // background colour never counts.
        return Sum(Px(r, c)) > Sum(y) + a_.point && OutsideBand(y);
    }
    // A share in 1/65536 units, comparable with intLine_: 5 transitions in an area of 100 give
    // 3276. The divisor is the full area even when part of the block was not countable, and an
    // area of 0 gives 0.
    uint64_t Ratio(uint64_t count) const { return a_.area > 0 ? (count << 16) / uint64_t(a_.area) : 0; }

    /* Returns 0 when a block marked content (after its log lines). */
    int Content(int scan, uint64_t trCount, uint64_t trCount2, uint64_t trVar) {
        const char* in = kBPIndent8;
        BP_LOG(4, in, s_.src, s_.contentLines[scan][0], s_.contentOut[scan], s_.name);
        BP_TIME(in, s_.src, s_.contentLines[scan][1], start_);
        static const char* kCounts[4] = {"[%s:%d] 1&2: tr_count=%d,tr_count2=%d,tr_var=%d,Intline=%d\n",
                                         "[%s:%d] 3&4: tr_count=%d,tr_count2=%d,tr_var=%d,Intline=%d\n",
                                         "[%s:%d] 1&4: tr_count=%d,tr_var=%d,Intline=%d\n",
                                         "[%s:%d] 2&3: tr_count=%d,tr_var=%d,Intline=%d\n"};
        if (scan < 2)
            BP_LOG(10, in, s_.src, s_.contentLines[scan][2], kCounts[scan], int(trCount), int(trCount2), int(trVar),
                   intLine_);
        else
            BP_LOG(10, in, s_.src, s_.contentLines[scan][2], kCounts[scan], int(trCount), int(trVar), intLine_);
        return 0;
    }

    // Walks column k between top and bottom, down in quadrants 1 and 2 and up in 3 and 4.
    // Background pixels are passed one by one; at any other pixel a block is examined and then
    // jumped over. Returns 0 on content, otherwise 1.
    int Vertical(int64_t top, int64_t bottom, int64_t k) {
        const bool down = a_.cordMode <= 2;
        // True when a block beside this column would reach past the side of the sampled area. It
        // depends on k alone, so one test serves the whole walk.
        const bool crosses = (a_.cordMode == 1 || a_.cordMode == 4) ? k + a_.hRef > v_ : k < a_.hRef;
        int64_t q = down ? top : bottom;
        while (down ? q < bottom : q > top) {
            if (!OutsideBand(Px(q, k))) {
                q += down ? 1 : -1;
                continue;
            }
            uint64_t tr = 0, tr2 = 0;
            const bool examined = down ? q + a_.hRef <= u_ : q >= a_.hRef;
            if (examined && !crosses) {
                // The block lies ahead of the walker: going down it starts at q, going up it ends
                // there. Its columns start hRef left of the line, so hRef 8, wRef 16 and k 100
                // cover columns 92 to 107.
                const int64_t r0 = down ? q : q - a_.hRef + 1;
                for (int64_t r = r0; r < r0 + a_.hRef; ++r)
                    for (int64_t c = k - a_.hRef; c < k - a_.hRef + a_.wRef; ++c) {
                        if (!Countable(r, c)) continue;
                        if (Transition(r, c, a_.jump)) ++tr;
                        if (Dark(Px(r, c))) ++tr2;
                    }
            }
            const uint64_t trVar = examined ? Ratio(tr) : 0;
            // The limit itself counts as reached. When line is below 1/65536, intLine_ is 0 and
            // the first pixel outside the band marks content without any transition.
            if (int64_t(trVar) >= intLine_) return Content(down ? 0 : 1, tr, tr2, trVar);
            if (down) {
                // Jumps the block and one more row: from row 50 with hRef 8 the block ends at 57
                // and the walk resumes at 59.
                q += a_.hRef + 1;
            } else {
                q -= a_.hRef + 1;
                if (q <= a_.hRef) break;
            }
        }
        return 1;
    }

    // The counterpart of Vertical along row j, from o to p in the right half and from p to o in
    // the left. The block is centred on the row by g_, and transitions are looked for in the
    // walking direction.
    int Horizontal(int64_t o, int64_t p, int64_t j) {
        const bool right = a_.cordMode == 1 || a_.cordMode == 4;
        const bool rowsOut = a_.cordMode <= 2 ? j + g_ > u_ : j < g_;
        int64_t x = right ? o : p;
        while (right ? x < p : x > o) {
            if (!OutsideBand(Px(j, x))) {
                x += right ? 1 : -1;
                continue;
            }
            uint64_t tr = 0;
            const bool counted = right ? x + a_.wRef <= v_ : x > a_.wRef;
            if (counted && !rowsOut) {
                const int64_t c0 = right ? x : x - a_.wRef + 1;
                // Columns beyond the segment o to p are left out, so a block near its end counts
                // fewer pixels against the same area.
                for (int64_t r = j - g_; r < j - g_ + a_.hRef; ++r)
                    for (int64_t c = c0; c < c0 + a_.wRef; ++c)
                        if (c >= o && c <= p && Countable(r, c) && Transition(r, c, right ? a_.jump : -a_.jump))
                            ++tr;
            }
            const uint64_t trVar = Ratio(tr);
            if (int64_t(trVar) >= intLine_) return Content(right ? 2 : 3, tr, 0, trVar);
            if (right) {
                x += a_.wRef + 1;
            } else {
                x -= a_.wRef + 1;
                if (x <= a_.wRef) break;
            }
        }
        return 1;
    }

    // Looks for the first bright pixel in the top hRef rows, so that a dark rim is not sampled.
    // Without one the walk starts at row hRef.
    int64_t TopEnd(int64_t k) const {
        for (int64_t r = 0; r < a_.hRef && r <= u_; ++r)
            if (Bright(Px(r, k))) return r;
        return a_.hRef;
    }
    // Searches upwards from u_, the end of the sampled area, not from the last row of the page.
    int64_t BottomEnd(int64_t k) const {
        for (int64_t r = u_; r > u_ - a_.hRef && r >= 0; --r)
            if (Bright(Px(r, k))) return r;
        return u_ - a_.hRef;
    }
    // As TopEnd, but along a row and over wRef columns.
    int64_t LeftEnd(int64_t j) const {
        for (int64_t c = 0; c < a_.wRef && c <= v_; ++c)
            if (Bright(Px(j, c))) return c;
        return a_.wRef;
    }
    int64_t RightEnd(int64_t j) const {
        for (int64_t c = v_; c > v_ - a_.wRef && c >= 0; --c)
            if (Bright(Px(j, c))) return c;
        return v_ - a_.wRef;
    }

    // Sets the limits the walkers and End functions depend on, then runs the levels. Lines move
    // from the middle of the page towards the quadrant's outer corner, and the first block with
    // content ends the search with 0.
    int Levels() {
        // The sampled area is smaller than the page: 1000 rows by 800 columns with wRef 16 give u_
        // 984 and v_ 768.
        u_ = int64_t(a_.high) - a_.wRef;
        v_ = int64_t(a_.width) - 2 * a_.wRef;
        g_ = a_.hRef >> 1;
        intLine_ = int64_t(int(a_.line * 65536));
        const int b = a_.background;
        // The band is 50 levels either side, cut to the byte range: a background of 30 gives 0 to
        // 80, one of 230 gives 180 to 255.
        if (b <= 204) {
            hi_ = uint8_t(b + 50);
            lo_ = b > 50 ? uint8_t(b - 50) : 0;
        } else {
            hi_ = 255;
            lo_ = uint8_t(b - 50);
        }
        const uint64_t tick = BPTick();
        const int mode = a_.cordMode;
        if (u_ <= 0 || v_ <= 0 || mode < 1 || mode > 4) { /* no level runs */
            BP_TIME(kBPIndent8, s_.src, s_.endLines[0], tick);
            return 1;
        }
        // The doubled factor gives quadrant 1 one level more than the others: its level 2 runs the
        // middle row and column across the whole area, and its level 3 matches level 2 of the
        // other quadrants.
        const int64_t hf = mode == 1 ? 4 : 2;
        int64_t j = mode == 1 ? u_ >> 1 : mode == 2 ? (3 * u_) >> 2 : u_ >> 2;
        int64_t k = mode == 1 ? v_ >> 1 : mode == 4 ? (3 * v_) >> 2 : v_ >> 2;
        for (int level = 2;; ++level) {
            // Tests the lines of the level before (at first the seeds above) and stops once they
            // are within a block of the outer edge.
            const bool go = mode == 1   ? u_ - j > a_.hRef && v_ - k > a_.wRef
                            : mode == 2 ? u_ - j > a_.hRef && k > a_.wRef
                            : mode == 3 ? j > a_.hRef && k > a_.wRef
                                        : j > a_.hRef && v_ - k > a_.wRef;
            // Keeps s at 63 or less, as a 64-bit value must not be shifted by 64.
            if (!go || level > 62) break;
            const int s = level + 1;
            // Equals 1 on a single level per quadrant, level 3 in quadrant 1 and level 2
            // elsewhere; that level draws the userDefine columns.
            const int64_t d = hf >> (level - 1);
            // Segment lengths halve from level to level. In quadrant 1 with u_ 800, av is 800,
            // 400, 200 while row j moves to 400, 600, 700.
            const int64_t av = (2 * hf * u_) >> s, bv = (2 * hf * v_) >> s;
            const bool bottomHalf = mode <= 2;
            j = bottomHalf ? u_ - ((hf * u_) >> s) : (hf * u_) >> s;
            const bool rightHalf = mode == 1 || mode == 4;
            // On the userDefine level a negative value draws no columns and 0 is treated as one;
            // the row scan below still runs.
            const int lines = d != 1 ? 1 : (a_.userDefine < 0 ? 0 : (a_.userDefine == 0 ? 1 : a_.userDefine));
            for (int i = 1; i <= lines; ++i) {
                if (d != 1) {
                    k = rightHalf ? v_ - ((hf * v_) >> s) : (hf * v_) >> s;
                } else {
                    // Spreads the columns evenly over the half: with v_ 800 and userDefine 3 the
                    // right half gets 500, 600 and 700, the left half 100, 200 and 300.
                    const int64_t n = int64_t(a_.userDefine) + 1;
                    k = rightHalf ? ((i * v_) / n + v_) >> 1 : ((i * v_) / n) >> 1;
                }
                if (k >= v_) break;
                int64_t top, bottom;
                if (bottomHalf) {
                    // av equals u_ on quadrant 1's first level, where the column spans the whole
                    // area and its top must be searched; later segments begin inside the page.
                    top = av == u_ ? TopEnd(k) : u_ - av;
                    bottom = BottomEnd(k);
                } else {
                    top = TopEnd(k);
                    bottom = av == u_ ? BottomEnd(k) : av;
                }
                // An empty or reversed segment, possible when the ends meet on a small page, is
                // skipped.
                if (top < bottom && Vertical(top, bottom, k) == 0) return 0;
            }
            int64_t o, p;
            if (rightHalf) {
                o = bv == v_ ? LeftEnd(j) : v_ - bv;
                p = RightEnd(j);
            } else {
                o = LeftEnd(j);
                p = bv == v_ ? RightEnd(j) : bv;
            }
            if (o < p && Horizontal(o, p, j) == 0) return 0;
        }
        BP_TIME(kBPIndent8, s_.src, s_.endLines[0], tick);
        return 1;
    }

    const QuadrantArgs& a_;
    const TransitionStyle& s_;
    uint8_t**& rows_;
    uint64_t start_ = 0;
    // Set at the start of Levels, before any walker runs. intLine_ is the limit in the 1/65536
    // units of Ratio.
    int64_t u_ = 0, v_ = 0, g_ = 0, intLine_ = 0;
    uint8_t lo_ = 0, hi_ = 0;
};

}  // namespace imva

#endif
