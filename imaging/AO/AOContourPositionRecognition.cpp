/* The contour-position recogniser. Every candidate contour is turned by the
 * line direction d and tried as a template character, upright (a vote for
 * t) and turned by 180 degrees (a vote for u); the descriptor's side
 * profiles pick the templates worth walking. MICR digits are set aside and
 * vote together at the end, only when there are more than three of them
 * and their weights pass the limit. Finding the matches depends on the
 * candidates alone; only voting them reads the votes gathered so far. */
#include <initializer_list>
#include <cmath>

#include "AOContourPositionRecognition.h"

namespace imva {
namespace {

using Profile = AOContourProfile;
using Condition = bool (*)(const Profile&);

// An upper bound on the contour length that is tried. MatchCandidate compares with greater-than,
// so a contour of exactly 1000 points is still tried and one of 1001 is skipped.
constexpr int32_t kMaxPoints = 1000;

/* Template indices in block order. */
enum : int32_t {
    // These values index the templates array directly, so the order here has to follow the order
    // of the blocks there. The five sans digits take 0 to 4, the five serif digits 5 to 9 and the
    // MICR digits 10 to 18, which is why the capitals start at 19.
    kNum2A = 0, kNum3A, kNum4A, kNum5A, kNum7A, kNum2T, kNum3T, kNum4T, kNum5T, kNum7T,
    kMicr1, kMicr2, kMicr3, kMicr4, kMicr5, kMicr6, kMicr7, kMicr8, kMicr9,
    // The starts of the letter blocks are written out by hand and depend on the block lengths: 19
    // plus 12 capitals gives 31, plus 12 gives 43, plus 9 small letters gives 52. The last index
    // used is kSmallT + ky = 60, so the templates array needs at least 61 entries. A letter added
    // to a block shifts the blocks after it.
    kCapsA = 19,  /* A C E F G J K L M R T W in the sans face */
    kCapsT = 31,  /* the same in the serif face */
    kSmallA = 43, /* a e f h k m r t y in the sans face */
    kSmallT = 52, /* the same in the serif face */
};
// Offsets to be added to kCapsA or kCapsT, not indices by themselves: kCapsT + kG is 31 + 4 = 35.
enum : int32_t { kA, kC, kE, kF, kG, kJ, kK, kL, kM, kR, kT, kW };
// Offsets within the small letter blocks, added to kSmallA or kSmallT, so kSmallA + kh is 43 + 3 =
// 46.
enum : int32_t { ka, ke, kf, kh, kk, km, kr, kt, ky };

// These two values serve as the index into a template's sets and as the direction of the vote, so
// they must stay 0 and 1 in step with the layout of sets.
constexpr int32_t kUpright = 0;
constexpr int32_t kTurned = 1;

// Rows come in pairs, upright then turned. The turned row swaps top with bottom and left with
// right and keeps the sample index, so bottom[5] < bottom[0] becomes top[5] < top[0]. A change to
// one row of a pair needs the mirrored change in the other.
struct DirectRow {
    Condition condition;
    int32_t sans, serif, set;
};
// Unlike a direct row this names a single template, and a match is stored with its weight instead
// of being voted at once.
struct DeferredRow {
    Condition condition;
    int32_t micr, set;
};

bool Peak(int32_t code) { return code == AO_EDGE_PEAK; }
bool Dip(int32_t code) { return code == AO_EDGE_DIP; }
bool Flat(int32_t code) { return code == AO_EDGE_FLAT; }
// A bit test where the three helpers above compare the whole code, so a code passes as soon as it
// shares a bit with AO_EDGE_NEARLY_FLAT, whatever other bits it has.
bool FlatLike(int32_t code) { return (code & AO_EDGE_NEARLY_FLAT) != 0; }
// Both comparisons are strict, so a plateau breaks the chain: 4, 12, 30 passes and 4, 4, 30 does
// not.
bool Chain(int32_t a, int32_t b, int32_t c) { return a < b && b < c; }

/* Inner count 0, direct steps. */
const DirectRow kTable1[] = {
    {[](const Profile& f) { return Flat(f.bottomCode) && Peak(f.topCode); }, kNum2A, kNum2T, kUpright},
    {[](const Profile& f) { return Flat(f.topCode) && Peak(f.bottomCode); }, kNum2A, kNum2T, kTurned},
    {[](const Profile& f) { return Peak(f.topCode) && f.bottom[5] < f.bottom[0]; }, kNum3A, kNum3T, kUpright},
    {[](const Profile& f) { return Peak(f.bottomCode) && f.top[5] < f.top[0]; }, kNum3A, kNum3T, kTurned},
    {[](const Profile& f) {
         // The cheap profile comparisons stand first, so short-circuiting keeps the landmark test,
         // which needs the whole path, for contours that already pass them. The row goes on only
         // when that test returns 0.
         return f.top[5] <= 9 && f.bottom[5] < f.bottom[0] && f.left[8] <= 19 && f.right[8] <= 19 &&
                AOLandmarkTestUpright(f.pathX, f.pathY, f.pathCount) == 0;
     },
     kNum5A, kNum5T, kUpright},
    {[](const Profile& f) {
         // The path itself is not turned for this row. The same points go to the turned variant of
         // the landmark test, while the profile comparisons swap their sides.
         return f.bottom[5] <= 9 && f.top[5] < f.top[0] && f.right[8] <= 19 && f.left[8] <= 19 &&
                AOLandmarkTestTurned(f.pathX, f.pathY, f.pathCount) == 0;
     },
     kNum5A, kNum5T, kTurned},
    {[](const Profile& f) {
         // A flat top alone is the whole condition of the upright T row further down, so this
         // narrower test has to come before it to get the first try at such a contour.
         return Flat(f.topCode) && f.left[0] < f.left[6] && Chain(f.right[1], f.right[4], f.right[9]);
     },
     kNum7A, kNum7T, kUpright},
    {[](const Profile& f) {
         return Flat(f.bottomCode) && f.right[0] < f.right[6] && Chain(f.left[1], f.left[4], f.left[9]);
     },
     kNum7A, kNum7T, kTurned},
    {[](const Profile& f) {
         // The upright G row below asks for the same things except the dip on the right. A contour
         // that passes here therefore passes there too, and the order of the rows decides which
         // template is tried first.
         return Dip(f.rightCode) && Peak(f.leftCode) && f.top[5] < f.top[0] && f.bottom[5] < f.bottom[10];
     },
     kCapsA + kC, kCapsT + kC, kUpright},
    {[](const Profile& f) {
         return Dip(f.leftCode) && Peak(f.rightCode) && f.bottom[5] < f.bottom[0] && f.top[5] < f.top[10];
     },
     kCapsA + kC, kCapsT + kC, kTurned},
    {[](const Profile& f) { return Flat(f.topCode) && Flat(f.bottomCode) && FlatLike(f.leftCode); }, kCapsA + kE,
     kCapsT + kE, kUpright},
    {[](const Profile& f) { return Flat(f.topCode) && Flat(f.bottomCode) && FlatLike(f.rightCode); }, kCapsA + kE,
     kCapsT + kE, kTurned},
    {[](const Profile& f) { return Flat(f.topCode) && FlatLike(f.leftCode); }, kCapsA + kF, kCapsT + kF, kUpright},
    {[](const Profile& f) { return Flat(f.bottomCode) && FlatLike(f.rightCode); }, kCapsA + kF, kCapsT + kF,
     kTurned},
    {[](const Profile& f) { return Peak(f.leftCode) && f.top[5] < f.top[0] && f.bottom[5] < f.bottom[10]; },
     kCapsA + kG, kCapsT + kG, kUpright},
    {[](const Profile& f) { return Peak(f.rightCode) && f.bottom[5] < f.bottom[0] && f.top[5] < f.top[10]; },
     kCapsA + kG, kCapsT + kG, kTurned},
    {[](const Profile& f) { return f.left[0] < f.left[5]; }, kCapsA + kJ, kCapsT + kJ, kUpright},
    {[](const Profile& f) { return f.right[0] < f.right[5]; }, kCapsA + kJ, kCapsT + kJ, kTurned},
    {[](const Profile& f) { return Dip(f.rightCode) && FlatLike(f.leftCode); }, kCapsA + kK, kCapsT + kK, kUpright},
    {[](const Profile& f) { return Dip(f.leftCode) && FlatLike(f.rightCode); }, kCapsA + kK, kCapsT + kK, kTurned},
    {[](const Profile& f) { return Flat(f.bottomCode) && FlatLike(f.leftCode); }, kCapsA + kL, kCapsT + kL,
     kUpright},
    {[](const Profile& f) { return Flat(f.topCode) && FlatLike(f.rightCode); }, kCapsA + kL, kCapsT + kL, kTurned},
    {[](const Profile& f) { return Dip(f.topCode) && FlatLike(f.leftCode) && FlatLike(f.rightCode); }, kCapsA + kM,
     kCapsT + kM, kUpright},
    {[](const Profile& f) { return Dip(f.bottomCode) && FlatLike(f.leftCode) && FlatLike(f.rightCode); },
     kCapsA + kM, kCapsT + kM, kTurned},
    {[](const Profile& f) { return Flat(f.topCode); }, kCapsA + kT, kCapsT + kT, kUpright},
    {[](const Profile& f) { return Flat(f.bottomCode); }, kCapsA + kT, kCapsT + kT, kTurned},
    {[](const Profile& f) {
         // The right profile has to grow along its samples while the left one shrinks: right
         // values 2, 10, 18 at samples 1, 5, 10 with left values 20, 9, 3 at samples 0, 5, 9 pass.
         return Chain(f.right[1], f.right[5], f.right[10]) && Chain(f.left[9], f.left[5], f.left[0]);
     },
     kCapsA + kW, kCapsT + kW, kUpright},
    {[](const Profile& f) {
         // This is the same condition as the upright A row in kTable3. The two do not compete,
         // because the inner count sends a contour to one table or the other.
         return Chain(f.left[1], f.left[5], f.left[10]) && Chain(f.right[9], f.right[5], f.right[0]);
     },
     kCapsA + kW, kCapsT + kW, kTurned},
    {[](const Profile& f) { return f.right[0] < f.right[6]; }, kSmallA + kf, kSmallT + kf, kUpright},
    {[](const Profile& f) { return f.left[0] < f.left[6]; }, kSmallA + kf, kSmallT + kf, kTurned},
    {[](const Profile& f) { return FlatLike(f.leftCode) && f.right[6] < f.right[0] && f.right[9] < f.right[0]; },
     kSmallA + kh, kSmallT + kh, kUpright},
    {[](const Profile& f) { return FlatLike(f.rightCode) && f.left[6] < f.left[0] && f.left[9] < f.left[0]; },
     kSmallA + kh, kSmallT + kh, kTurned},
    {[](const Profile& f) { return FlatLike(f.leftCode) && f.right[5] < f.right[0] && f.right[9] < f.right[0]; },
     kSmallA + kk, kSmallT + kk, kUpright},
    {[](const Profile& f) { return FlatLike(f.rightCode) && f.left[5] < f.left[0] && f.left[9] < f.left[0]; },
     kSmallA + kk, kSmallT + kk, kTurned},
    {[](const Profile& f) { return FlatLike(f.leftCode) && FlatLike(f.rightCode) && f.bottom[5] <= 9; },
     kSmallA + km, kSmallT + km, kUpright},
    {[](const Profile& f) { return FlatLike(f.leftCode) && FlatLike(f.rightCode) && f.top[5] <= 9; }, kSmallA + km,
     kSmallT + km, kTurned},
    {[](const Profile& f) { return f.right[0] < f.right[5]; }, kSmallA + kr, kSmallT + kr, kUpright},
    {[](const Profile& f) { return f.left[0] < f.left[5]; }, kSmallA + kr, kSmallT + kr, kTurned},
    {[](const Profile& f) { return f.bottom[10] > 50; }, kSmallA + kt, kSmallT + kt, kUpright},
    {[](const Profile& f) { return f.top[10] > 50; }, kSmallA + kt, kSmallT + kt, kTurned},
    {[](const Profile& f) { return Chain(f.right[1], f.right[5], f.right[10]) && f.left[10] < f.left[5]; },
     kSmallA + ky, kSmallT + ky, kUpright},
    {[](const Profile& f) { return Chain(f.left[1], f.left[5], f.left[10]) && f.right[10] < f.right[5]; },
     kSmallA + ky, kSmallT + ky, kTurned},
};

/* Inner count 0, deferred MICR steps. */
const DeferredRow kTable2[] = {
    {[](const Profile& f) { return f.bottom[5] <= 9 && f.right[9] < f.right[0]; }, kMicr1, kUpright},
    {[](const Profile& f) { return f.top[5] <= 9 && f.left[9] < f.left[0]; }, kMicr1, kTurned},
    {[](const Profile& f) {
         // Swapping the sides leaves this condition unchanged, so the turned row below repeats it
         // word for word. The profile cannot tell the two directions apart here; the template set
         // that matches decides, and if both match, both are stored.
         return f.top[5] <= 9 && f.bottom[5] <= 9 && f.right[2] < f.right[8] && f.left[2] < f.left[8];
     },
     kMicr2, kUpright},
    {[](const Profile& f) {
         return f.top[5] <= 9 && f.bottom[5] <= 9 && f.right[2] < f.right[8] && f.left[2] < f.left[8];
     },
     kMicr2, kTurned},
    {[](const Profile& f) { return f.top[5] <= 9 && f.bottom[5] <= 9 && f.right[8] <= 9; }, kMicr3, kUpright},
    {[](const Profile& f) { return f.top[5] <= 9 && f.bottom[5] <= 9 && f.left[8] <= 9; }, kMicr3, kTurned},
    {[](const Profile& f) { return f.right[10] < f.right[0] && f.left[10] < f.left[0]; }, kMicr4, kUpright},
    {[](const Profile& f) { return f.right[10] < f.right[0] && f.left[10] < f.left[0]; }, kMicr4, kTurned},
    {[](const Profile& f) {
         // The comparisons of the kMicr2 rows with the left and right inequalities reversed, so no
         // contour passes both. This condition too is its own mirror image, and the direction
         // comes from the template set.
         return f.top[5] <= 9 && f.bottom[5] <= 9 && f.right[8] < f.right[2] && f.left[8] < f.left[2];
     },
     kMicr5, kUpright},
    {[](const Profile& f) {
         return f.top[5] <= 9 && f.bottom[5] <= 9 && f.right[8] < f.right[2] && f.left[8] < f.left[2];
     },
     kMicr5, kTurned},
    {[](const Profile& f) { return f.top[5] <= 9 && f.right[1] < f.right[10] && f.left[9] < f.left[0]; }, kMicr7,
     kUpright},
    {[](const Profile& f) { return f.bottom[5] <= 9 && f.left[1] < f.left[10] && f.right[9] < f.right[0]; }, kMicr7,
     kTurned},
};

/* Inner count 1, direct steps. */
const DirectRow kTable3[] = {
    {[](const Profile& f) {
         // Six top samples must fall strictly from index 0 to 5: 50, 40, 30, 20, 10, 0 passes, and
         // one repeated value rejects the contour.
         for (int i = 0; i < 5; ++i)
             if (!(f.top[i] > f.top[i + 1])) return false;
         // The left side is checked over its second half alone, samples 5 to 10, and must rise
         // strictly. The last step reads left[10], so a profile needs eleven samples.
         for (int i = 5; i < 10; ++i)
             if (!(f.left[i] < f.left[i + 1])) return false;
         return true;
     },
     kNum4A, kNum4T, kUpright},
    {[](const Profile& f) {
         for (int i = 0; i < 5; ++i)
             if (!(f.bottom[i] > f.bottom[i + 1])) return false;
         for (int i = 5; i < 10; ++i)
             if (!(f.right[i] < f.right[i + 1])) return false;
         return true;
     },
     kNum4A, kNum4T, kTurned},
    {[](const Profile& f) {
         // Here the profiles narrow in the opposite sense to the upright W row: the right one
         // shrinks from sample 0 to 9 and the left one grows from sample 1 to 10.
         return Chain(f.right[9], f.right[5], f.right[0]) && Chain(f.left[1], f.left[5], f.left[10]);
     },
     kCapsA + kA, kCapsT + kA, kUpright},
    {[](const Profile& f) {
         return Chain(f.left[9], f.left[5], f.left[0]) && Chain(f.right[1], f.right[5], f.right[10]);
     },
     kCapsA + kA, kCapsT + kA, kTurned},
    {[](const Profile& f) {
         // Sample 0 is left out and the test stops at sample 4, so nothing is asked of the corner
         // or of the far half of the top.
         return FlatLike(f.leftCode) && f.top[1] <= 9 && f.top[2] <= 9 && f.top[3] <= 9 && f.top[4] <= 9;
     },
     kCapsA + kR, kCapsT + kR, kUpright},
    {[](const Profile& f) {
         return FlatLike(f.rightCode) && f.bottom[1] <= 9 && f.bottom[2] <= 9 && f.bottom[3] <= 9 &&
                f.bottom[4] <= 9;
     },
     kCapsA + kR, kCapsT + kR, kTurned},
    {[](const Profile& f) {
         // Either a small bottom[0] or a small right[10] is enough, so one of them may be large as
         // long as the other is below 20.
         if (!(f.top[5] <= 9 && f.top[10] > 50 && (f.bottom[0] < 20 || f.right[10] < 20))) return false;
         // Samples 9 and 10 are left out on purpose of the rule above: right[10] may be the small
         // value that let the contour through, and checking it here could reject it again.
         for (int i = 0; i <= 8; ++i)
             if (!(f.right[i] > 10)) return false;
         return true;
     },
     kSmallA + ka, kSmallT + ka, kUpright},
    {[](const Profile& f) {
         if (!(f.bottom[5] <= 9 && f.bottom[10] > 50 && (f.top[0] < 20 || f.left[10] < 20))) return false;
         for (int i = 0; i <= 8; ++i)
             if (!(f.left[i] > 10)) return false;
         return true;
     },
     kSmallA + ka, kSmallT + ka, kTurned},
    {[](const Profile& f) {
         // Three sides must peak and the right side is not looked at, which is what separates this
         // row from its turned partner, where the left side is the free one.
         return Peak(f.topCode) && Peak(f.bottomCode) && Peak(f.leftCode) && f.bottom[10] < 80;
     },
     kSmallA + ke, kSmallT + ke, kUpright},
    {[](const Profile& f) {
         return Peak(f.topCode) && Peak(f.bottomCode) && Peak(f.rightCode) && f.top[10] < 80;
     },
     kSmallA + ke, kSmallT + ke, kTurned},
};

/* Inner count 1, deferred MICR steps. */
const DeferredRow kTable4[] = {
    {[](const Profile& f) { return f.bottom[5] <= 9 && f.left[5] <= 9 && f.right[9] < f.right[3]; }, kMicr6,
     kUpright},
    {[](const Profile& f) { return f.top[5] <= 9 && f.right[5] <= 9 && f.left[9] < f.left[3]; }, kMicr6, kTurned},
    {[](const Profile& f) { return f.top[5] <= 9 && f.right[5] <= 9 && f.left[9] < f.left[0]; }, kMicr9, kUpright},
    {[](const Profile& f) { return f.bottom[5] <= 9 && f.left[5] <= 9 && f.right[9] < f.right[0]; }, kMicr9,
     kTurned},
};

/* Inner count 2 (top[5] and bottom[5] at most 9), deferred MICR steps. */
const DeferredRow kTable5[] = {
    {[](const Profile& f) { return f.right[9] < f.right[0] && f.left[1] < f.left[10]; }, kMicr8, kUpright},
    {[](const Profile& f) { return f.left[9] < f.left[0] && f.right[1] < f.right[10]; }, kMicr8, kTurned},
};

// The set picks which of the template's two directions is walked over the path, and any non-zero
// result counts as a match.
bool Matches(const Profile& f, const AOPositionTemplate& record, int32_t set) {
    return AOMatchPositionTemplate(f.pathX, f.pathY, f.pathCount, record.sets[set]) != 0;
}

// Taking the table by reference to an array keeps its length in the type, so the loop covers a
// table of any size without a separate count. The result points into templates and is not a copy,
// and *set is written only when a match is returned.
template <size_t N>
const AOPositionTemplate* FirstDirect(const DirectRow (&table)[N], const Profile& f,
                                      const AOPositionTemplate* templates, int32_t* set) {
    // The first match ends the search, so row order is priority. Overlapping rows rely on it: a
    // contour that fits the upright E row also fits the F and T rows, and E is tried first.
    for (const DirectRow& row : table) {
        if (!row.condition(f)) continue;
        // Sans goes before serif. When neither matches, the search moves on to the next row, so
        // passing a condition does not commit the contour to that character.
        for (const int32_t index : {row.sans, row.serif}) {
            if (Matches(f, templates[index], row.set)) {
                *set = row.set;
                return &templates[index];
            }
        }
    }
    return nullptr;
}

// This does not stop at the first match as FirstDirect does: one contour can add several entries,
// even one for each direction. The count runs on across candidates, so the caller sets it to zero
// once before the first.
template <size_t N>
void AddDeferred(const DeferredRow (&table)[N], const Profile& f, const AOPositionTemplate* templates,
                 AOPositionMatch* deferred, int32_t* count) {
    for (const DeferredRow& row : table) {
        // The capacity is tested before anything else, so a full array costs no more matching and
        // is never written past its end; further matches are dropped. The array passed in must
        // hold kAODeferredCapacity entries.
        if (*count >= kAODeferredCapacity || !row.condition(f)) continue;
        if (Matches(f, templates[row.micr], row.set))
            deferred[(*count)++] = AOPositionMatch{row.set == kTurned, templates[row.micr].weight};
    }
}

/* The rotation factors of the line direction d. */
struct Rotation {
    // Fixed-point factors in which 1024 stands for 1, as the profile builder takes integers.
    int32_t c, s;
    explicit Rotation(int32_t d) {
        const double radians = d * 3.141592653589793 / 180;
        // The cast cuts towards zero and does not round: 45 degrees gives 724.08 and so 724, and
        // 135 degrees gives a cosine factor of -724, not -725.
        c = int32_t(std::cos(radians) * 1024);
        s = int32_t(std::sin(radians) * 1024);
    }
};

/* Tries one candidate: true with its direct match in *direct, or false
 * after its MICR matches were set aside in `deferred`. */
bool MatchCandidate(const AOPositionCandidate& candidate, Rotation r, int32_t* pathX, int32_t* pathY,
                    int32_t* rotatedX, int32_t* rotatedY, const AOPositionTemplate* templates, AOPositionMatch* direct,
                    AOPositionMatch* deferred, int32_t* deferredCount) {
    const AOContour& contour = *candidate.contour;
    // This comes before the profile is built, so an overlong contour never reaches the work
    // buffers.
    if (contour.pointCount > kMaxPoints) return false;
    // The profile borrows the caller's four buffers, and every candidate reuses them. Nothing may
    // point into them after this call, which is why a match keeps just a direction and a weight.
    Profile f{};
    f.rotatedX = rotatedX;
    f.rotatedY = rotatedY;
    f.pathX = pathX;
    f.pathY = pathY;
    // The order matters: the point count is tested before the builder runs, and the path count is
    // read only after the builder has succeeded. An empty path leaves nothing to walk.
    if (contour.pointCount < 1 || !AOBuildContourProfile(contour.points, contour.pointCount, r.c, r.s, &f) ||
        f.pathCount == 0)
        return false;
    const int32_t inner = candidate.innerCount;
    const AOPositionTemplate* matched = nullptr;
    int32_t set = kUpright;
    // A contour with two or more inner contours has no direct table, so matched stays null and
    // only the deferred step below can still use it.
    if (inner == 0)
        matched = FirstDirect(kTable1, f, templates, &set);
    else if (inner == 1)
        matched = FirstDirect(kTable3, f, templates, &set);
    // A direct match returns before the deferred tables are reached, so a contour never counts
    // both as a letter or plain digit and as a MICR digit.
    if (matched) {
        *direct = AOPositionMatch{set == kTurned, matched->weight};
        return true;
    }
    // The two limits for an inner count of 2 hold for both rows of kTable5 and are therefore
    // tested once here. Higher inner counts match nothing.
    if (inner == 0)
        AddDeferred(kTable2, f, templates, deferred, deferredCount);
    else if (inner == 1)
        AddDeferred(kTable4, f, templates, deferred, deferredCount);
    else if (inner == 2 && f.top[5] <= 9 && f.bottom[5] <= 9)
        AddDeferred(kTable5, f, templates, deferred, deferredCount);
    return false;
}

/* Votes a direct match; true once either angle passes the limit. */
bool VoteDirect(AOPositionMatch m, int32_t t, int32_t u, int32_t limit, int32_t* votes) {
    // The weight is added to what the slot already holds, so votes from earlier calls count
    // towards the limit.
    votes[m.turned ? u : t] += m.weight;
    // The limit must be exceeded: with a limit of 100, a slot at 90 that gains 10 does not pass,
    // and one that gains 11 does.
    return votes[t] > limit || votes[u] > limit;
}

/* Votes the MICR digits set aside when more than three of them pass the
 * limit together: 0 then, else `result`. */
int32_t VoteDeferred(const AOPositionMatch* deferred, int32_t count, int32_t t, int32_t u, int32_t limit,
                     int32_t* votes, int32_t result) {
    // Summed in 64 bits so that many large 32-bit weights cannot overflow before the comparison.
    int64_t weights = 0;
    for (int32_t i = 0; i < count; ++i) weights += deferred[i].weight;
    // Both directions are pooled for this test, and it counts stored matches, not contours. With a
    // limit of 100, four weights of 25 add up to exactly 100 and are discarded, while four of 26
    // are voted. A discarded group leaves the votes untouched.
    if (count <= 3 || weights <= limit) return result;
    for (int32_t i = 0; i < count; ++i) votes[deferred[i].turned ? u : t] += deferred[i].weight;
    return 0;
}

}  // namespace

void AOFindPositionMatches(int32_t d, const AOPositionCandidate* candidates, int32_t count, int32_t* pathX,
                           int32_t* pathY, int32_t* rotatedX, int32_t* rotatedY, const AOPositionTemplate* templates,
                           AOPositionMatches* found) {
    // Both counts are cleared before the early return, so an empty candidate list still leaves a
    // result that can be voted.
    found->directCount = found->deferredCount = 0;
    if (count <= 0) return;
    const Rotation r(d);
    // Each call is offered the next free direct slot, and the slot is kept only by raising the
    // count on success. The direct array needs room for every candidate that matches directly.
    for (int32_t e = 0; e < count; ++e)
        if (MatchCandidate(candidates[e], r, pathX, pathY, rotatedX, rotatedY, templates,
                           &found->direct[found->directCount], found->deferred, &found->deferredCount))
            ++found->directCount;
}

// Replays stored matches in candidate order. It returns at the first vote that takes a slot past
// the limit, so later direct matches and all the deferred ones then add nothing.
int32_t AOVotePositionMatches(const AOPositionMatches& found, int32_t t, int32_t u, int32_t limit, int32_t* votes) {
    for (int32_t i = 0; i < found.directCount; ++i)
        if (VoteDirect(found.direct[i], t, u, limit, votes)) return 0;
    return VoteDeferred(found.deferred, found.deferredCount, t, u, limit, votes, found.directCount > 0 ? 0 : 1);
}

// Returns 0 once something has been voted and 1 when nothing was. The matches may be handed in
// through found or worked out here, and both ways give the same votes.
int32_t AOContourPositionRecognize(int32_t d, int32_t t, int32_t u, int32_t /*t270*/, int32_t /*t90*/,
                                   const AOPositionCandidate* candidates, int32_t count, int32_t limit,
                                   int32_t* pathX, int32_t* pathY, int32_t* rotatedX, int32_t* rotatedY,
                                   const AOPositionTemplate* templates, int32_t* votes,
                                   const AOPositionMatches* found) {
    if (count <= 0) return 1;
    // With stored matches d, the candidates and the templates are not read again, so found must
    // have been made from the same ones.
    if (found) return AOVotePositionMatches(*found, t, u, limit, votes);
    const Rotation r(d);
    int32_t result = 1;
    AOPositionMatch deferred[kAODeferredCapacity];
    int32_t deferredCount = 0;
    // Matching and voting alternate here, so passing the limit early saves the work on the
    // remaining candidates.
    for (int32_t e = 0; e < count; ++e) {
        AOPositionMatch direct;
        if (!MatchCandidate(candidates[e], r, pathX, pathY, rotatedX, rotatedY, templates, &direct, deferred,
                            &deferredCount))
            continue;
        // Returning here skips the deferred digits as well, just as the replay of stored matches
        // does.
        if (VoteDirect(direct, t, u, limit, votes)) return 0;
        result = 0;
    }
    // The MICR digits have to wait for the end of the loop, since their number and total weight
    // are known only after the last candidate.
    return VoteDeferred(deferred, deferredCount, t, u, limit, votes, result);
}

}  // namespace imva
