/*
 * Judges a page by how densely brightness steps occur near its margins and then in its quadrants.
 * Run derives the limits from the background level, and Strip and Pass measure against them; the
 * first stage that finds content ends the test with 0, and 1 needs every stage to find none. The
 * content bounds come from the shared module state and must be set before Run. The bottom strip
 * has to go first, because its passes can hand their start columns to the top strip.
 */
#include "BPContentTest.h"

namespace imva {
namespace {

const char* kIn = kBPIndent6;
const char* const kPassNames[4] = {"base_left", "base_right", "top_left", "top_right"};

}  // namespace

int ContentTest::Run() {
    start_ = BPTick();
    BPModuleState& st = BPState();
    BP_LOG(3, kIn, s_.src, s_.entry, "->[%s:%d] %s in\n", s_.name);
    BP_LOG(6, kIn, s_.src, s_.args, s_.argsFormat, BPByte128(vec_, w_ * h_ * s_.bytes), kIn, long(w_), kIn, long(h_),
           kIn, int(res_), kIn, int(mode_), kIn, user_, kIn, gamma_, kIn, noCheck_, kIn, long(hRef_), kIn, long(wRef_),
           kIn, long(area_), kIn, threshold_);
    uint64_t pageHeight = h_;
    uint8_t spread = 58; /* a peak width the search did not measure counts as wide */
    st.pageBackground = find_ground(vec_, w_, h_, mode_, &pageHeight, &spread);
    // Needs the results of find_ground, so the search must come before this call.
    k_ = s_.constants(res_, gamma_, threshold_, st.pageBackground, spread);
    // The limit in 1/65536 units, the scale of tr_var in Pass: 0.02 becomes 1310.
    intLine2_ = int64_t(int(k_.line2 * 65536));
    nb_ = res_ > 299 ? 2 : 1;
    BP_LOG(9, kIn, s_.src, s_.lines, "[%s:%d] line=%f  line2=%f\n", k_.line, k_.line2);

    const bool byHeight = st.backgroundValue != 0;
    // With hRef 10, noCheck 5 and an end of 1000, the bottom strip covers rows 985 to 994. The top
    // strip leaves out the first hRef rows and, with a background value set, covers rows 10 to 19.
    const int64_t end = byHeight ? int64_t(pageHeight) : st.iend;
    int r = Strip(false, end - hRef_ - noCheck_);
    if (r != 1) return r;
    r = Strip(true, byHeight ? hRef_ : st.istr + hRef_);
    if (r != 1) return r;

    // Turns a share into the ratio of the rest to it: 0.25 gives 3. A share of 0 would divide by
    // zero and takes half the page width instead.
    const double userDefine = user_ != 0 ? double(RoundToInt((1 - user_) / user_)) : double(w_ >> 1);
    BP_LOG(9, kIn, s_.src, s_.userDefine, "[%s:%d] user_define=%f\n", userDefine);
    static const char* const kLabels[4] = {"[%s:%d] 4Q : iTransitionReturn=%d\n", "[%s:%d] 3Q : iTransitionReturn=%d\n",
                                           "[%s:%d] 2Q : iTransitionReturn=%d\n", "[%s:%d] 1Q : iTransitionReturn=%d\n"};
    QuadrantArgs q{vec_,        w_,     h_,      st.pageBackground, k_.limitPoint, k_.point, 1,
                   int(userDefine), noCheck_, k_.back, k_.line,          hRef_,         wRef_,    area_,
                   nb_,         st.istr, st.iend, st.jstr,           st.jend,       0};
    for (int mode = 1; mode <= 4; ++mode) {
        q.cordMode = mode;
        q.release = 0;
        const int answer = s_.quadrantCount(q);
        const int* lines = s_.quadrant[mode - 1];
        BP_LOG(9, kIn, s_.src, lines[0], kLabels[mode - 1], answer);
        // Leaving before the fourth quadrant takes one more call with release set, whose answer is
        // ignored. An answer of 2 ends the test without that call.
        if (answer == 0) {
            q.release = 1;
            s_.quadrantCount(q);
            BP_LOG(3, kIn, s_.src, lines[1], "<-[%s:%d] %s out(false)\n", s_.name);
            BP_TIME(kIn, s_.src, lines[1] + 4, start_);
            return 0;
        }
        if (answer == 2) {
            BP_LOG(3, kIn, s_.src, lines[2], "<-[%s:%d] %s out(OutofMemory)\n", s_.name);
            BP_TIME(kIn, s_.src, lines[2] + 4, start_);
            return 2;
        }
    }
    BP_LOG(3, kIn, s_.src, s_.final[0], "<-[%s:%d] %s out(true)\n", s_.name);
    BP_TIME(kIn, s_.src, s_.final[1], start_);
    BP_LOG(9, kIn, s_.src, s_.final[2], s_.blankLine);
    return 1;
}

/* One strip of hRef rows from `first`: its left and right passes. A strip
 * that would leave the page (short pages) is not tested. */
int ContentTest::Strip(bool top, int64_t first) {
    // Returning 1 lets Run go on, so a page too short for the strips is decided by the quadrant
    // counts.
    if (hRef_ < 1 || first < 0 || first + hRef_ > int64_t(h_)) return 1;
    const BPModuleState& st = BPState();
    uint8_t** rows = nullptr;
    const uint64_t stride = w_ * uint64_t(s_.bytes);
    if (!ImvaRowView8u(vec_, h_, stride, &rows, uint64_t(hRef_), stride, 0, uint64_t(first), 0)) {
        const int line = s_.tableFail[top ? 1 : 0][st.backgroundValue != 0 ? 0 : 1];
        const bool spaced = top && st.backgroundValue != 0 && s_.bytes == 3;
        BP_LOG(3, kIn, s_.src, line, spaced ? "<-[%s:%d] %s out(OutofMemory) \n\n" : "<-[%s:%d] %s out(OutofMemory)\n",
               s_.name);
        BP_TIME(kIn, s_.src, line + 4, start_);
        return 2;
    }
    // The right pass runs only if the left one found nothing; either way the row table is freed
    // below.
    int r = Pass(rows, top, true, &carryLeft_);
    if (r == 1) r = Pass(rows, top, false, &carryRight_);
    ImvaFreeMatrix8u(&rows);
    return r;
}

int ContentTest::Pass(uint8_t* const* rows, bool top, bool left, int64_t* carried) {
    const BPModuleState& st = BPState();
    const uint64_t tick = BPTick();
    const int which = (top ? 2 : 0) + (left ? 0 : 1);
    const int64_t middle = int64_t(w_ >> 1);
    const int64_t w = int64_t(w_);
    // The carried column is -1 when the bottom strip was not tested or found no start, which means
    // no column yet.
    int64_t j = top && s_.carryStart ? *carried : -1;
    uint64_t trVar = 0;
    for (int64_t r = 0; r < hRef_; ++r) {
        const uint8_t* row = rows[r];
        int64_t found = -1;
        if (left) {
            // Looks inward from the content bound for the first pixel with a channel above the
            // limit, and stops short of the middle.
            for (int64_t c = st.jstr < 0 ? 0 : st.jstr; c < middle && found < 0; ++c)
                if (Bright(Px(row, c))) found = c;
        } else {
            for (int64_t c = st.jend < w ? st.jend : w - 1; c > middle && found < 0; --c)
                if (Bright(Px(row, c))) found = c;
        }
        // A row without a bright pixel keeps the column of the row before it.
        if (found >= 0) j = found;
        if (j < 0) {
            if (s_.skipWithoutStart) continue;
            j = left ? (top ? st.jstr : 0) : st.jend;
        }
        // The count starts again for each row r. Since a block covers all strip rows anyway, r
        // only changes where the anchors lie, and one row's anchors must reach the limit alone.
        uint64_t count = 0;
        /* Counts the block of one anchor over all strip rows: pixels brighter
         * than their neighbour nb columns nearer the middle. */
        auto block = [&](int64_t a) {
            if (a < 0 || a >= w || !NotWhite(Px(row, a))) return;
            // With wRef 10 and an anchor at 50, a left block spans columns 50 to 59 and a right
            // block 41 to 49.
            const int64_t c0 = left ? a : a - wRef_ + 1, c1 = left ? a + wRef_ - 1 : a - 1;
            const int64_t dy = left ? nb_ : -nb_;
            for (int64_t rr = 0; rr < hRef_; ++rr)
                for (int64_t c = c0; c <= c1; ++c) {
                    // Skips pixels whose neighbour would lie outside the row, so no read crosses
                    // into another row.
                    if (c < 0 || c >= w || c + dy < 0 || c + dy >= w) continue;
                    // For colour the three channels are summed before comparing: 300 against 270
                    // counts with a point of 29, but not with 30.
                    if (Sum(Px(rows[rr], c)) > Sum(Px(rows[rr], c + dy)) + k_.point) ++count;
                }
        };
        if (left) {
            // The step of wRef + 1 leaves one column between blocks: from 5 with wRef 10 the
            // anchors are 5, 16, 27.
            for (int64_t a = j; a < middle; a += wRef_ + 1) block(a);
        } else {
            for (int64_t a = s_.rightStartsEarly && !top ? j - 1 : j; a > middle; a -= wRef_ + 1) {
                block(a);
                if (s_.inclusiveStop ? a <= wRef_ : a < wRef_) break;
            }
        }
        // The share of the area in 1/65536 units: 3 points in an area of 100 give 1966, which
        // reaches a limit of 1310. An area of 0 or less gives 0.
        trVar = area_ > 0 ? (count << 16) / uint64_t(area_) : 0;
        if (trVar >= uint64_t(intLine2_)) {
            const int* lines = s_.pass[which];
            BP_LOG(3, kIn, s_.src, lines[0], "<-[%s:%d] %s out(false)\n", s_.name);
            BP_TIME(kIn, s_.src, lines[1], start_);
            char format[96];
            // The doubled percent signs survive as single ones, because the result is itself the
            // format of the log call below.
            snprintf(format, sizeof format, "[%%s:%%d] %s(R): %s=%%d tr_var=%%d Intline2=%%d\n", kPassNames[which],
                     s_.columnNames[left ? 0 : 1]);
            // For three-byte pixels the column is logged as a byte offset: 40 appears as 120.
            BP_LOG(9, kIn, s_.src, lines[2], format, int(s_.bytes == 3 ? 3 * j : j), int(trVar), int(intLine2_));
            return 0;
        }
    }
    const int* lines = s_.pass[which];
    BP_TIME(kIn, s_.src, lines[3], tick);
    char format[96];
    snprintf(format, sizeof format, "[%%s:%%d] %s: %s=%%d tr_var=%%d Intline2=%%d\n", kPassNames[which],
             s_.columnNames[left ? 0 : 1]);
    BP_LOG(9, kIn, s_.src, lines[4], format, int(s_.bytes == 3 ? 3 * j : j), int(trVar), int(intLine2_));
    *carried = j;
    return 1;
}

}  // namespace imva
