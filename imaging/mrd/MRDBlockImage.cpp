/*
 * Finds the two or three text lines of a strip and fills in the caller's lines with boxes that fit
 * the straightened strip. A row profile yields peaks, from which Choose picks the best set of
 * bands; the gap map of those bands then feeds the template search, and Finish straightens the
 * strips on the boxes found. Two-line strips are first straightened on their column boxes and
 * aligned across the lines, which three-line strips skip. The steps share the buffers of one Work
 * and rewrite bin and gray in place, so their order matters: several of them overwrite the smeared
 * image and the profile.
 */
#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/ImvaDebug.h"
#include "core/ImvaMemory.h"
#include "MRDAlign.h"
#include "MRDBlockImage.h"
#include "MRDGeometry.h"
#include "MRDTemplate.h"

namespace imva {
namespace {

constexpr uint32_t kLog = 0x80000001;
// Must equal the value in MRDAlign.cpp, which reads this map and writes it anew.
constexpr uint8_t kGap = 128;
#define MRD_LOG(fmt, ...) ::imva::MDBG(kLog, "", "", "[%s:%d] " fmt, "MRDMain", __LINE__, ##__VA_ARGS__)

// The scratch memory of one call. Pointers start null and Allocate carries on after a failure, so
// the destructor is the single place that frees, whatever was obtained. Pass it by reference: a
// copy would free the same blocks again.
struct Work {
    uint8_t *gap = nullptr, *smeared = nullptr, *grayCopy = nullptr;
    uint32_t *profile = nullptr, *scratch = nullptr;
    int32_t* peaks = nullptr;
    double* candidates = nullptr; /* H x 9: top, peak, bottom of each line; score apart */
    double* scores = nullptr;
    MRDCharBox* columns[2] = {};
    double* curves[3] = {};
    bool Allocate(int32_t w, int32_t h) {
        const uint32_t n = uint32_t(size_t(w) * h);
        gap = static_cast<uint8_t*>(AllocateMemory(nullptr, n, 0));
        smeared = static_cast<uint8_t*>(AllocateMemory(nullptr, n, 0));
        grayCopy = static_cast<uint8_t*>(AllocateMemory(nullptr, n, 0));
        profile = static_cast<uint32_t*>(AllocateMemory(nullptr, uint32_t(h * 4), 0));
        scratch = static_cast<uint32_t*>(AllocateMemory(nullptr, uint32_t(h * 4), 0));
        peaks = static_cast<int32_t*>(AllocateMemory(nullptr, uint32_t(h * 4), 0));
        candidates = static_cast<double*>(AllocateMemory(nullptr, uint32_t(h * 9 * sizeof(double)), 0));
        scores = static_cast<double*>(AllocateMemory(nullptr, uint32_t(h * sizeof(double)), 0));
        bool ok = gap && smeared && grayCopy && profile && scratch && peaks && candidates && scores;
        for (auto& c : columns)
            ok &= (c = static_cast<MRDCharBox*>(AllocateMemory(nullptr, uint32_t(w * sizeof(MRDCharBox)), kAllocZero))) !=
                  nullptr;
        for (auto& c : curves)
            ok &= (c = static_cast<double*>(AllocateMemory(nullptr, uint32_t(w * sizeof(double)), 0))) != nullptr;
        return ok;
    }
    ~Work() {
        for (void* p : {(void*)gap, (void*)smeared, (void*)grayCopy, (void*)profile, (void*)scratch, (void*)peaks,
                        (void*)candidates, (void*)scores, (void*)columns[0], (void*)columns[1], (void*)curves[0],
                        (void*)curves[1], (void*)curves[2]})
            FreeMemoryBlock(p);
    }
};

// Rows t to b inclusive, without clamping, so the band must lie inside the strip.
bool ColumnInked(const uint8_t* bin, int32_t w, int32_t x, int32_t t, int32_t b) {
    for (int32_t y = t; y <= b; ++y)
        if (bin[size_t(y) * w + x]) return true;
    return false;
}

void MarkGap(uint8_t* gap, int32_t w, int32_t x, int32_t t, int32_t b) {
    for (int32_t y = t; y <= b; ++y) gap[size_t(y) * w + x] = kGap;
}

/* The gap map of a band: every column without ink in it. */
void MarkBand(const uint8_t* bin, uint8_t* gap, int32_t w, int32_t t, int32_t b) {
    for (int32_t x = 0; x < w; ++x)
        if (!ColumnInked(bin, w, x, t, b)) MarkGap(gap, w, x, t, b);
}

/* The runs of inked columns of a band as boxes; marks the band's gaps. */
int32_t ColumnBoxes(const uint8_t* bin, uint8_t* gap, int32_t w, int32_t t, int32_t b, MRDCharBox* boxes) {
    const double m = (t + b) / 2.0;
    int32_t count = 0, n = 0;
    for (int32_t x = 0; x < w; ++x) {
        if (ColumnInked(bin, w, x, t, b)) {
            ++n;
            continue;
        }
        MarkGap(gap, w, x, t, b);
        // A box is closed by the first blank column after it, so ink that reaches the last column
        // gives no box. Boxes come out from left to right, which MatchColumns relies on.
        if (n > 0) {
            MRDCharBox& box = boxes[count++];
            box = MRDCharBox{};
            box.left = x - n, box.right = x - 1, box.width = n;
            box.top = t, box.bottom = b, box.height = b - t + 1;
            box.centreX = (box.left + box.right) / 2.0;
            // 1 is a box narrower than the band is high, 0 a wide one; Run later sets 2 for paired
            // boxes.
            box.kind = n < box.height ? 1 : 0;
            box.matchFirst = box.matchLast = -1;
            auto rowInked = [&](int32_t y) {
                for (int32_t c = box.left; c <= box.right; ++c)
                    if (bin[size_t(y) * w + c]) return true;
                return false;
            };
            int32_t rTop = t, rBot = b;
            while (rTop < b && !rowInked(rTop)) ++rTop;
            while (rBot > t && !rowInked(rBot)) --rBot;
            // An offset counts only while the ink starts or ends within the outer three quarters
            // of its half of the band. For rows 10 to 29 the middle is 19.5 and the upper limit
            // 17.125: ink from 14 to 29 gives offsets -4 and 0, and centreY 23.5. Ink lower than
            // half the band says little about the line's position, so it leaves the centre at the
            // middle.
            box.inkTopOffset = rTop <= 0.25 * t + 0.75 * m ? t - rTop : 0;
            box.inkBottomOffset = rBot >= 0.25 * b + 0.75 * m ? b - rBot : 0;
            if (rBot - rTop + 1 < 0.5 * box.height) box.inkTopOffset = box.inkBottomOffset = 0;
            box.centreY = m - (box.inkTopOffset + box.inkBottomOffset);
        }
        n = 0;
    }
    return count;
}

/* Each box of a whose centre range holds the centres of boxes of b. */
void MatchColumns(MRDCharBox* a, int32_t na, const MRDCharBox* b, int32_t nb) {
    // The inner loop may stop at the first centre beyond the box, as the centres of b ascend. A
    // box with a single partner ends with matchFirst equal to matchLast.
    for (int32_t i = 0; i < na; ++i)
        for (int32_t j = 0; j < nb && b[j].centreX < a[i].right; ++j)
            if (a[i].left < b[j].centreX) {
                if (a[i].matchFirst < 0) a[i].matchFirst = j;
                a[i].matchLast = j;
            }
}

/* A wide unpaired box over two narrow boxes of the other line is cut
 * between them in the gap map. */
void SplitWide(const MRDCharBox* a, int32_t na, const MRDCharBox* b, uint8_t* gap, int32_t w) {
    for (int32_t i = 0; i < na; ++i) {
        // Only boxes still of kind 0 with at least two partners qualify; boxes paired one to one
        // have kind 2 by now and drop out on both sides.
        if (a[i].kind != 0 || !(-1 < a[i].matchFirst && a[i].matchFirst < a[i].matchLast)) continue;
        for (int32_t j = a[i].matchFirst; j < a[i].matchLast; ++j)
            if (b[j].kind == 1 && b[j + 1].kind == 1) {
                // Centres 40.5 and 61 cut at column 50. The cut is one column wide and goes into
                // the gap map only, where MRDAlignColumns then sees two ink runs; the ink itself
                // stays.
                const int32_t x = int32_t((b[j].centreX + b[j + 1].centreX) / 2);
                if (x >= 0 && x < w) MarkGap(gap, w, x, a[i].top, a[i].bottom);
            }
    }
}

int32_t Choose(Work& k, int32_t w, int32_t h, int32_t b, bool three, int32_t bands[3][3]) {
    const int32_t peaks = MRDFindProfilePeaks(k.profile, h, k.peaks);
    if (peaks < 2) return -4002;
    int32_t count = 0;
    const int lines = three ? 3 : 2;
    const double share = three ? 0.7 : 0.5;
    auto add = [&](const int32_t* p) {
        // The candidate and score arrays have room for h entries; later candidates are dropped.
        if (count >= h) return;
        double* c = k.candidates + size_t(count) * 9;
        // The score starts at h and loses each band's deviation from height b and each peak
        // distance's deviation from 2b. With h = 100, b = 20, bands of 20 and 18 rows and peaks at
        // 30 and 68 it is 100 - 0 - 2 - 1 = 97.
        double score = h;
        for (int l = 0; l < lines; ++l) {
            int32_t top, bottom;
            MRDPeakBand(k.profile, h, p[l], b, &top, &bottom);
            c[3 * l] = top, c[3 * l + 1] = p[l], c[3 * l + 2] = bottom;
            score -= std::fabs(double(b) - (bottom - top + 1));
        }
        for (int l = 1; l < lines; ++l) score -= std::fabs(2.0 * b - (p[l] - p[l - 1] + 1));
        k.scores[count++] = score;
    };
    for (int32_t i = 0; i < peaks; ++i)
        for (int32_t j = i + 1; j < peaks; ++j) {
            const int32_t pi = k.peaks[i], pj = k.peaks[j];
            // A line must fill its row well: the profile at each peak has to exceed half the
            // strip's width, or 0.7 of it for three lines.
            if (!(k.profile[pi] > share * w) || !(k.profile[pj] > share * w)) continue;
            if (!three) {
                const int32_t span = pj - pi + 1;
                if (span > b && span < 3.25 * b) {
                    const int32_t p[2] = {pi, pj};
                    add(p);
                }
                continue;
            }
            for (int32_t q = j + 1; q < peaks; ++q) {
                // The span runs from the first to the third peak: for b = 20 it has to be 41 to 79
                // rows.
                const int32_t pk = k.peaks[q], span = pk - pi + 1;
                if (!(k.profile[pk] > share * w) || !(span > 2 * b && span < 4 * b)) continue;
                const int32_t p[3] = {pi, pj, pk};
                add(p);
            }
        }
    if (count == 0) return 1; /* no candidate: the lines stay unfound */
    int32_t best = 0;
    // Only a score above 0 and above the earlier ones replaces the choice, so ties, and a list
    // without a positive score, keep the first candidate found.
    double most = 0.0;
    for (int32_t c = 0; c < count; ++c)
        if (k.scores[c] > most) most = k.scores[c], best = c;
    const double* c = k.candidates + size_t(best) * 9;
    for (int l = 0; l < lines; ++l)
        for (int e = 0; e < 3; ++e) bands[l][e] = int32_t(c[3 * l + e]);
    return 0;
}

/* Template search with the centre rows and bands of the lines found. */
int32_t Template(Work& k, const uint8_t* gray, int32_t w, int32_t h, int32_t bands[3][3], MRDLine* lines,
                 bool three, uint8_t kind, int32_t startColumn) {
    MRD_LOG("MRD method Template start.\n");
    MRDTemplateSet set;
    int32_t status = MRDTemplateCreate(&set);
    if (status == 0) {
        int32_t rows[3] = {0, 0, 0}, limits[3][2] = {{0, 0}, {0, 0}, {0, 0}};
        for (int l = 0; l < (three ? 3 : 2); ++l) {
            // The search gets the middle of each band, not its peak; with two lines the third row
            // and its limits stay 0.
            rows[l] = (bands[l][0] + bands[l][2]) >> 1;
            limits[l][0] = bands[l][0], limits[l][1] = bands[l][2];
        }
        status = MRDTemplateMethod(k.gap, gray, w, h, rows, limits, &set, lines, three, kind, startColumn);
        if (status == 0) MRD_LOG("MRD method Template end.\n");
    }
    // Reached on every path, also after a failed create or search.
    MRDTemplateFree(&set);
    return status;
}

/* Tightens the boxes to their ink, straightens the strips on the lines'
 * curves and gives the boxes the rows of the straightened lines. */
void Finish(Work& k, uint8_t* bin, uint8_t* gray, int32_t w, int32_t h, int32_t b, int32_t charWidth,
            MRDLine* lines, int n, int32_t out[12]) {
    double means[3];
    // All curves are needed before the strips are straightened, because one call moves all the
    // lines together.
    for (int l = 0; l < n; ++l) {
        MRDRefineBoxes(bin, w, h, &lines[l]);
        MRDLineCurve(&lines[l], w, h, k.curves[l], &means[l], out + 4 * l);
    }
    const double* curves[3] = {k.curves[0], k.curves[1], k.curves[2]};
    MRDStraighten(bin, gray, w, h, curves, means, n, k.smeared, k.grayCopy);
    // To be copied back before the profile is taken: MRDRowProfile is handed the same smeared
    // buffer.
    memcpy(bin, k.smeared, size_t(w) * h);
    memcpy(gray, k.grayCopy, size_t(w) * h);
    MRDRowProfile(bin, w, h, 2 * charWidth, k.smeared, k.profile, k.scratch);
    for (int l = 0; l < n; ++l) {
        // The mean becomes a row index into the profile, so it is held within the strip. The bands
        // are looked up again because straightening has moved the lines away from the rows Choose
        // found.
        const int32_t centre = std::clamp(int32_t(means[l]), 0, h - 1);
        int32_t t, bt;
        MRDPeakBand(k.profile, h, centre, b, &t, &bt);
        // Works on the smeared image of the profile just taken, so nothing may overwrite that
        // buffer in between.
        const int32_t mean = MRDBoxRowsFromBands(k.smeared, w, h, &lines[l], t, bt, centre);
        MRDResetBoxRows(&lines[l], t, bt, mean, n == 2);
    }
    if (n == 2) {
        MRDRecentreWideBoxes(&lines[0], &lines[1], w);
        MRDRecentreWideBoxes(&lines[1], &lines[0], w);
    }
}

int32_t Run(Work& k, uint8_t* bin, uint8_t* gray, int32_t w, int32_t h, int32_t charWidth, int32_t b,
            MRDLine* lines, int32_t out[12], bool three) {
    const size_t n = size_t(w) * h;
    MRDRowProfile(bin, w, h, 2 * charWidth, k.smeared, k.profile, k.scratch);
    // Allocate does not clear the map, and marking only ever sets gap columns.
    memset(k.gap, 0, n);
    int32_t bands[3][3] = {};
    const int32_t chosen = Choose(k, w, h, b, three, bands);
    // Without a candidate Choose gives 1, which becomes 0 here with lines as the caller passed
    // them. A result of 0 therefore does not prove that lines were found; the caller's values in
    // lines have to show it.
    if (chosen != 0) return chosen < 0 ? chosen : 0;
    if (three) {
        for (auto& band : bands) MarkBand(bin, k.gap, w, band[0], band[2]);
        const int32_t status = Template(k, gray, w, h, bands, lines, true, kMRDFirstNone, -1);
        if (status != 0) return status;
        // A search can succeed and still leave a line without a first or last box; that counts as
        // no zone.
        for (int l = 0; l < 3; ++l)
            if (lines[l].first < 0 || lines[l].last < 0) return -4002;
        Finish(k, bin, gray, w, h, b, charWidth, lines, 3, out);
        return 0;
    }
    /* two lines: column boxes, straightened on their curves */
    int32_t counts[2];
    double middles[2];
    // The boxes, and with them the curves, come from the strip as it arrived, so both lines are
    // measured before MRDStraighten rewrites it.
    for (int l = 0; l < 2; ++l) {
        counts[l] = ColumnBoxes(bin, k.gap, w, bands[l][0], bands[l][2], k.columns[l]);
        middles[l] = (bands[l][0] + bands[l][2]) / 2.0;
        MRDRunCurve(k.columns[l], counts[l], middles[l], w, k.curves[l]);
    }
    const double* curves[3] = {k.curves[0], k.curves[1], nullptr};
    MRDStraighten(bin, gray, w, h, curves, middles, 2, k.smeared, k.grayCopy);
    memcpy(bin, k.smeared, n);
    memcpy(gray, k.grayCopy, n);
    MRDCharBox *c1 = k.columns[0], *c2 = k.columns[1];
    MatchColumns(c1, counts[0], c2, counts[1]);
    MatchColumns(c2, counts[1], c1, counts[0]);
    for (int32_t i = 0; i < counts[0]; ++i) {
        const int32_t j = c1[i].matchFirst;
        // Two boxes that match only each other are a settled pair. Kind 2 has to be set before
        // SplitWide, which would otherwise take them for wide or narrow boxes.
        if (j >= 0 && c1[i].matchLast == j && c2[j].matchFirst == i && c2[j].matchLast == i) c1[i].kind = c2[j].kind = 2;
    }
    SplitWide(c1, counts[0], c2, k.gap, w);
    SplitWide(c2, counts[1], c1, k.gap, w);
    /* the document letter: the first P or V among the first line's boxes */
    uint8_t kind = kMRDFirstNone;
    int32_t start = -1;
    // This has to come before MRDAlignColumns, which moves columns: up to there the boxes still
    // fit the gray strip. Without a P or V start stays -1.
    for (int32_t i = 0; i < counts[0]; ++i) {
        MRDFirstCharKind(gray, w, h, c1[i].left, c1[i].top, c1[i].right, c1[i].bottom, &kind);
        if (kind == kMRDFirstP || kind == kMRDFirstV) {
            start = int32_t(c1[i].centreX);
            break;
        }
    }
    // A failure here leaves the three images untouched, so the search simply goes on with the
    // unaligned strip and the cuts SplitWide made.
    MRDAlignColumns(k.gap, gray, bin, w, h, bands[0][0], bands[0][2], bands[1][0], bands[1][2]);
    const int32_t status = Template(k, gray, w, h, bands, lines, false, kind, start);
    if (status != 0) return status;
    for (int l = 0; l < 2; ++l)
        if (lines[l].first < 0 || lines[l].last < 0) return -4002;
    // Replaces the columns found above: Finish works from the boxes of the template search and
    // reuses the curves, the profile and the smeared image.
    Finish(k, bin, gray, w, h, b, charWidth, lines, 2, out);
    return 0;
}

}  // namespace

int32_t MRDBlockImagePreprocess(uint8_t* bin, uint8_t* gray, int32_t w, int32_t h, int32_t charWidth,
                                int32_t charHeight, MRDLine* lines, int32_t out[12], bool threeLine) {
    MRD_LOG("MRD Block image preprocess start.\n");
    int32_t action;
    {
        // The inner block releases the scratch memory before the closing log lines. A negative
        // action can come after the strips have been straightened or aligned, so the caller cannot
        // count on bin and gray being unchanged then.
        Work k;
        if (!k.Allocate(w, h)) {
            MRD_LOG("Error! Allocate memory fail.\n");
            action = -4001;
        } else {
            action = Run(k, bin, gray, w, h, charWidth, charHeight, lines, out, threeLine);
        }
    }
    MRD_LOG("MRD Block image preprocess action is %d.\n", action);
    MRD_LOG("MRD Block image preprocess end.\n");
    return action;
}

}  // namespace imva
