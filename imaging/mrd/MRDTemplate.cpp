/*
 * Finds the character cells of a text zone by sliding fixed grids over the gap image and keeping
 * the grid whose boundaries fall on gaps and whose centres fall on ink. The templates are built
 * once by MRDTemplateCreate and then only read. MRDTemplateMethod estimates the character pitch to
 * narrow the templates, lets Search score them and confirm the first letter through the networks,
 * and has Fill write the winning grid into the lines' boxes.
 */
#include <algorithm>
#include <cstring>

#include "core/ImvaMemory.h"
#include "MRDNetwork.h"
#include "MRDRead.h"
#include "MRDTemplate.h"

namespace imva {
namespace {

constexpr uint8_t kGap = 128;
constexpr const char* kLetters = "?ABCDEFGHIJKLMNOPQRSTUVWXYZ<";

struct Group {
    int32_t cells, templates, firstWidth;
};
constexpr Group kGroups[3] = {{44, 88, 724}, {36, 72, 596}, {30, 60, 500}};

void Fill(MRDLine* line, const MRDTemplate& t, int32_t x0, const uint8_t* gap, int32_t w, int32_t top,
          int32_t bottom) {
    // The first 10 boundaries are the left margin, so cell k lies between cb[k] and cb[k + 1], and
    // neighbouring cells share a boundary.
    const int32_t* cb = t.boundaries + 10;
    // The band's top row alone decides how the sides settle.
    const uint8_t* row = gap + size_t(top) * w;
    auto onGap = [&](int32_t x) { return x >= 0 && x < w && row[x] == kGap; };
    /* a side on ink moves one column onto a gap beside it, when only one
       side has one */
    auto settle = [&](int32_t x) {
        if (onGap(x)) return x;
        if (onGap(x + 1) && !onGap(x - 1)) return x + 1;
        if (onGap(x - 1) && !onGap(x + 1)) return x - 1;
        return x;
    };
    for (int32_t k = 0; k < t.cells; ++k) {
        MRDCharBox& b = line->boxes[k];
        b.left = settle(x0 + cb[k]);
        b.right = settle(x0 + cb[k + 1]);
        b.top = top, b.bottom = bottom;
        b.width = b.right - b.left + 1, b.height = bottom - top + 1;
        b.centreX = (b.left + b.right) / 2.0, b.centreY = (top + bottom) / 2.0;
        b.kind = 5 < b.width && b.width < b.height ? 1 : 0;
    }
    line->count = t.cells;
    line->first = 0;
    line->last = t.cells - 1;
}

struct Best {
    // A t of -1 means that no template was accepted; starting from score 0, only a positive score
    // can win.
    int32_t score = 0, t = -1, x0 = 0;
};

/* The best accepted offset of one group's templates. */
Best Search(const uint8_t* gap, const uint8_t* gray, int32_t w, int32_t h, const int32_t* rows, int nRows,
            int32_t top1, int32_t bottom1, const MRDTemplate* group, int32_t count, int32_t pitch, int32_t startX,
            const char* accepted) {
    Best best;
    for (int32_t ti = 0; ti < count; ++ti) {
        const MRDTemplate& t = group[ti];
        if (t.pitch < pitch - 2 || t.pitch > pitch + 2 || !(startX < w - t.lineWidth)) continue;
        // The grid has cells + 1 boundaries and 10 margin columns on either side, hence cells +
        // 21.
        const int32_t nb = t.cells + 21;
        for (int32_t x0 = startX; x0 < w - t.lineWidth; ++x0) {
            int32_t u = 0, n = 0;
            for (int r = 0; r < nRows; ++r) {
                const uint8_t* row = gap + size_t(rows[r]) * w + x0;
                // A read that fits adds 1 and one that does not takes 1 away, so u and n measure
                // how far the hits outnumber the misses.
                for (int32_t k = 0; k < nb; ++k) u += row[t.boundaries[k]] == kGap ? 1 : -1;
                for (int32_t k = 0; k < t.cells; ++k) n += row[t.centres[k]] != kGap ? 1 : -1;
            }
            const int32_t firstX = x0 + t.centres[0];
            // The cheap tests come first because reading the letter runs the networks. The first
            // cell's centre must also be on ink in the first row.
            if (u + n <= best.score || gap[size_t(rows[0]) * w + firstX] == kGap || u <= 0 || n <= 0) continue;
            // The divisor assumes two rows. A 44-cell grid makes 130 boundary reads and needs u of
            // at least 65, so 98 must fit; with three rows of a 30-cell grid, 102 of 153 are
            // enough.
            if (double(u) / (2.0 * nb) < 0.5 || double(n) / (2.0 * t.cells) < 0.5) continue;
            const char letter = MRDReadLetter(gray, w, h, firstX - (t.pitch >> 1), top1, firstX + (t.pitch >> 1),
                                              bottom1);
            // An offset whose letter is refused does not raise the best score, so a lower-scoring
            // one can still win later.
            if (letter != '?' && strchr(accepted, letter)) best = Best{u + n, ti, x0};
        }
    }
    return best;
}

}  // namespace

// A failure returns at once and leaves the set partly built. The group and its count are recorded
// before the inner arrays are allocated, so MRDTemplateFree can reach what exists.
int32_t MRDTemplateCreate(MRDTemplateSet* set) {
    memset(set, 0, sizeof *set);
    for (int g = 0; g < 3; ++g) {
        const Group& group = kGroups[g];
        auto* ts = static_cast<MRDTemplate*>(
            AllocateMemory(nullptr, uint32_t(group.templates * sizeof(MRDTemplate)), kAllocZero));
        if (!ts) return -4001;
        set->groups[g] = ts;
        set->counts[g] = group.templates;
        for (int32_t t = 0; t < group.templates; ++t) {
            MRDTemplate& tp = ts[t];
            tp.cells = group.cells;
            // Widths grow in steps of 4, so the 44-cell group runs from 724 to 724 + 4 * 87 =
            // 1072.
            tp.lineWidth = group.firstWidth + 4 * t;
            const double pitchD = double(tp.lineWidth - 20) / tp.cells;
            tp.pitch = int32_t(pitchD);
            tp.boundaries = static_cast<int32_t*>(AllocateMemory(nullptr, uint32_t((tp.cells + 21) * 4), 0));
            tp.centres = static_cast<int32_t*>(AllocateMemory(nullptr, uint32_t(tp.cells * 4), 0));
            if (!tp.boundaries || !tp.centres) return -4001;
            for (int32_t i = 0; i < 10; ++i) tp.boundaries[i] = i;
            // Multiplying the fractional pitch keeps rounding from adding up. At width 728 the
            // pitch is 708 / 44, about 16.09, so boundary 12 is at 193 + 10 = 203, where whole
            // steps of 16 would give 202.
            for (int32_t i = 0; i <= tp.cells; ++i) tp.boundaries[10 + i] = int32_t(i * pitchD) + 10;
            for (int32_t i = 0; i < 10; ++i) tp.boundaries[tp.cells + 11 + i] = tp.lineWidth - 10 + i;
            for (int32_t k = 0; k < tp.cells; ++k)
                tp.centres[k] = (tp.boundaries[10 + k] + tp.boundaries[11 + k]) >> 1;
        }
    }
    return 0;
}

void MRDTemplateFree(MRDTemplateSet* set) {
    for (int g = 0; g < 3; ++g) {
        if (!set->groups[g]) continue;
        for (int32_t t = 0; t < set->counts[g]; ++t) {
            FreeMemoryBlock(set->groups[g][t].boundaries);
            FreeMemoryBlock(set->groups[g][t].centres);
        }
        FreeMemoryBlock(set->groups[g]);
    }
    memset(set, 0, sizeof *set);
}

int32_t MRDEstimatePitch(const uint8_t* gap, int32_t w, int32_t, int32_t row1, int32_t row2, int32_t row3) {
    double centres[1000];
    int32_t count = 0;
    for (const int32_t row : {row1, row2, row3}) {
        // A negative row stands for an absent line and is passed over.
        if (row < 0) continue;
        const uint8_t* p = gap + size_t(row) * w;
        int32_t length = 0;
        for (int32_t x = 0; x < w; ++x) {
            if (x > 0 && (p[x] == kGap) != (p[x - 1] == kGap)) {
                // A change between gap and ink ends a run, whose centre is recorded; the run
                // reaching the right edge is not.
                if (count < 1000) centres[count++] = x - length / 2.0;
                length = 0;
            }
            ++length;
        }
    }
    int32_t bins[50] = {};
    for (int32_t i = 0; i + 2 < count; ++i) {
        // Two entries apart means the next run of the same kind, ink to ink or gap to gap. A jump
        // back to the left at the start of another row gives a negative distance and is dropped.
        const int32_t d = int32_t(centres[i + 2] - centres[i] + 1.0);
        if (d >= 0) ++bins[std::min(d, 49)];
    }
    int32_t pitch = 0, most = 0;
    for (int32_t k = 1; k <= 48; ++k) {
        const int32_t sum = bins[k - 1] + bins[k] + bins[k + 1];
        // The strict comparison takes the lowest of equal sums, which offsets the 1 added above.
        // Runs 16 apart fill bin 17, and k = 16 is the first whose three bins include it. Without
        // any distance the result is 0.
        if (sum > most) most = sum, pitch = k;
    }
    return pitch;
}

char MRDReadLetter(const uint8_t* gray, int32_t w, int32_t h, int32_t left, int32_t top, int32_t right,
                   int32_t bottom) {
    MRDNetwork* const* table = MRDNetworkTable();
    if (!table) return '?';
    uint32_t cls = 0, classes[5] = {}, counts[5] = {}, distinct = 0;
    double conf = 0, shares[5] = {};
    MRDClassifyCharacter(gray, w, h, left, top, right, bottom, &cls, &conf, classes, shares, counts, &distinct,
                         MRDSingleLetterNetwork(), table, kMRDModeLetter);
    return cls < strlen(kLetters) ? kLetters[cls] : '?';
}

// Any other letter, or an unreadable one, leaves kind unchanged, so the caller must set it
// beforehand.
void MRDFirstCharKind(const uint8_t* gray, int32_t w, int32_t h, int32_t left, int32_t top, int32_t right,
                      int32_t bottom, uint8_t* kind) {
    const char c = MRDReadLetter(gray, w, h, left, top, right, bottom);
    if (c == 'P') *kind = kMRDFirstP;
    else if (c == 'V') *kind = kMRDFirstV;
    else if (c == 'A' || c == 'C' || c == 'I') *kind = kMRDFirstCard;
}

int32_t MRDTemplateMethod(const uint8_t* gap, const uint8_t* gray, int32_t w, int32_t h, const int32_t rows[3],
                          const int32_t bands[3][2], const MRDTemplateSet* set, MRDLine* lines, bool threeLine,
                          uint8_t kind, int32_t startColumn) {
    const int32_t pitch = MRDEstimatePitch(gap, w, h, rows[0], rows[1], rows[2]);
    // The search starts one pitch and the 10 margin columns before the start column, but not left
    // of the image.
    const int32_t startX = std::max(0, startColumn - (pitch + 10));
    if (threeLine) {
        const Best b = Search(gap, gray, w, h, rows, 3, bands[0][0], bands[0][1], set->groups[2], set->counts[2],
                              pitch, startX, "ACI");
        if (b.t < 0) return -4002;
        // One template and offset serve all three lines; only the top and bottom differ.
        for (int l = 0; l < 3; ++l) Fill(&lines[l], set->groups[2][b.t], b.x0, gap, w, bands[l][0], bands[l][1]);
        return 0;
    }
    const Best b44 = Search(gap, gray, w, h, rows, 2, bands[0][0], bands[0][1], set->groups[0], set->counts[0], pitch,
                            startX, "PV");
    // A first letter already known as P admits only the 44-cell grid, so its failure is final.
    if (b44.t < 0 && kind == kMRDFirstP) return -4002;
    Best b36;
    if (kind != kMRDFirstP)
        b36 = Search(gap, gray, w, h, rows, 2, bands[0][0], bands[0][1], set->groups[1], set->counts[1], pitch,
                     startX, "V");
    if (b44.t < 0 && b36.t < 0) return -4002;
    /* the share of the grid's reads that fit, out of all it made */
    auto ratio = [](const Best& b, int32_t cells) {
        // Raw scores of different grids do not compare, since the 44-cell grid makes 218 reads and
        // the 36-cell grid 186. A score of 150 is about 0.69 of the first and 0.81 of the second.
        return b.t < 0 ? 0.0 : b.score / (2.0 * ((cells + 21) + cells));
    };
    for (int l = 0; l < 3; ++l) lines[l].first = lines[l].last = -1;
    // A tie goes to the 36-cell grid. A grid that was not found has ratio 0 and loses to the one
    // that was, so its t of -1 is not used as an index.
    const bool use36 = ratio(b36, 36) >= ratio(b44, 44);
    const MRDTemplate& t = use36 ? set->groups[1][b36.t] : set->groups[0][b44.t];
    const int32_t x0 = use36 ? b36.x0 : b44.x0;
    for (int l = 0; l < 2; ++l) Fill(&lines[l], t, x0, gap, w, bands[l][0], bands[l][1]);
    return 0;
}

}  // namespace imva
