/* The first version of the outline tracing and boxing of boundary
 * following, held here as the faster one is checked against it. */
#include <cstdlib>
#include <cstring>

#include "MCD/MCDBoundary.h"
#include "McdReference.h"

namespace imva_reference {

using namespace imva;

namespace {

constexpr const char* kSrc = "MCDBoundaryFollowingAlgorithm.c";
// Labels run from 1 to 254, so each fits a byte and 255 stays free to mean "no label".
constexpr int kMaxOutlines = 254;
/* The eight neighbours in their cyclic order: right, down-right, down,
 * down-left, left, up-left, up, up-right. */
constexpr int kDx[8] = {1, 1, 0, -1, -1, -1, 0, 1};
constexpr int kDy[8] = {0, 1, 1, 1, 0, -1, -1, -1};

// The inverse of kDx and kDy. The tracer passes the difference of two cyclically adjacent
// neighbours, which is a single step along one axis, so the loop finds it there; the final 4
// (left) answers any offset outside the tables.
int DirectionOf(int dx, int dy) {
    for (int d = 0; d < 8; ++d)
        if (kDx[d] == dx && kDy[d] == dy) return d;
    return 4;
}

struct Box {
    int x0, y0, x1, y1;
};

/* The limits of the ID-card rules of one variant. */
struct CardLimits {
    int sideMax, perimeterMin, perimeterMax;    /* ID-card size of a box (option 20) */
    // singleSideMax is exclusive, unlike sideMax: on a dark background a side of 433 stays and 434
    // is dropped. singlePerimeter is inclusive.
    int singleSideMax, singlePerimeter;        /* single-document reduction of an ID card */
};
constexpr CardLimits kDarkLimits{432, 977, 1613, 434, 1614};
constexpr CardLimits kWhiteLimits{865, 977, 3227, 867, 3228};

void LogDocs(const char* what, int n) {
    MCDLOG(2, "\n [%s:%d] \n %s \n (*area_num): %d\n", kSrc, __LINE__, what, n);
}

// The way out of every unsuccessful exit of MCDFindCandidates: the work buffers and the candidate
// arrays are released and the count is zeroed, whatever stage was reached. Status 1 means no
// document was found and is the only one logged.
int Fail(MCDCandidates& c, uint8_t** contour, int** flag2, int status) {
    MCDFreeByteBuffer(contour);
    MCDFreeIntBuffer(flag2);
    MCDReleaseCandidates(c);
    c.count = 0;
    if (status == 1) MCDLOG(1, "\n [%s:%d] \n %s \n ", kSrc, __LINE__, "Didn't find out any doc!:");
    return status;
}

/* Whether scale_image is dark (40 or less) all along row y from column x0 to
 * x1, or column x from row y0 to y1 (inclusive); an empty run counts as dark. */
bool DarkRun(const MCDBoundaryInputs& in, int x0, int y0, int x1, int y1) {
    for (int y = y0; y <= y1; ++y) {
        for (int x = x0; x <= x1; ++x) {
            // Positions outside scale_image are passed over, so a run lying wholly outside it
            // counts as dark too.
            if (x < 0 || y < 0 || x >= in.scale_width || y >= in.scale_height) continue;
            if (in.scale_image[size_t(y) * size_t(in.scale_width) + size_t(x)] > 40) return false;
        }
    }
    return true;
}

}  // namespace

// Traces outlines in the erosion image, boxes them through the label image, then thins the boxes
// out in a fixed order: nested ones, dark ones at the border, specks, and last the reduction to
// one document. It returns 0, 1 when no outline was accepted, or kMcdNoMemory. The label image is
// overwritten, and entry and step are restarted here for the time logs.
int MCDFindCandidates(const MCDBoundaryInputs& in, MCDCandidates& c, bool white, MCDTimer& entry, MCDTimer& step) {
    entry = MCDTimer();
    const int W = in.label_width, H = in.label_height;
    const uint8_t* E = in.erosion;
    uint8_t* label = in.label_image;
    const int bg = in.ni ? in.ni->InImage.BackgroundColor : 0;
    const CardLimits& card = white ? kWhiteLimits : kDarkLimits;
    int starts_x[256] = {}, starts_y[256] = {}, values[256] = {};
    int* flag2 = nullptr;

    /* 1. Entry. */
    const long limit = 12L * (W + H);
    // A trace takes at most limit steps and stores at most one pixel per step besides its start,
    // so limit + 1 entries can be used and the 10 spare ones cover that.
    uint8_t* contourBytes = MCDAlloc<uint8_t>(uint64_t(limit + 10) * sizeof(int));
    MCDProgress("Boundary in");
    MCDLOG(2, "\n =>In %s <MCDBFA> \n [%s:%d]  \n", white ? "MCDBoundaryFollowingAlgorithm_ForWhiteBackground"
                                                          : "MCDBoundaryFollowingAlgorithm", kSrc, __LINE__);
    if (!contourBytes) return Fail(c, &contourBytes, &flag2, kMcdNoMemory);
    if (in.memory) {
        *in.memory += (limit + 10) * long(sizeof(int));
        if (in.max_memory && *in.memory > *in.max_memory) *in.max_memory = *in.memory;
    }
    int* contour = reinterpret_cast<int*>(contourBytes);
    // 255 marks a pixel without a label; the start test and the tracing both depend on it.
    memset(label, 255, size_t(W) * size_t(H));

    /* 2. Minimum outline length. */
    long L = in.ratio_x == 1.0 ? 5L * in.resolution_x : 500;
    if (in.single_doc == 1) L = (in.option == 20 && bg >= 200) ? 15 : 30;
    // The later assignment wins: with angle_only on a dark background 700 replaces the 15 or 30 of
    // a single document as well.
    if (in.angle_only == 1 && !white) L = 700;

    /* 3 to 5. Start points, tracing and acceptance. */
    const auto document = [&](int x, int y) { return x >= 0 && y >= 0 && x < W && y < H && E[y * W + x] == 255; };
    // value stays accepted + 1, as both advance together, so the label of a rejected outline is
    // used again for the next one.
    int accepted = 0, value = 1;
    bool haveAcceptedBox = false;
    Box acceptedBox{0, 0, 0, 0};
    for (int y = 0; y < H && W > 4; ++y) {
        for (int x = 1; x <= W - 4; ++x) {
            const int start = y * W + x;
            // A start is an unlabelled document pixel with background directly to its left; x
            // begins at 1 so that E[start - 1] stays in the row. Labelled pixels are refused,
            // which keeps an accepted outline from being traced again from another of its left
            // edges.
            if (accepted >= kMaxOutlines || E[start] != 255 || E[start - 1] != 0 || label[start] != 255) continue;
            // The white variant keeps one box around everything accepted so far, seeded with the
            // first start pixel even if that outline is then rejected. An outline that doesn't
            // enlarge this box is refused later.
            if (white && !haveAcceptedBox) acceptedBox = {x, y, x, y}, haveAcceptedBox = true;
            Box running = acceptedBox;
            bool grew = false;
            int stored = 0;
            label[start] = uint8_t(value);
            contour[stored++] = start;
            // The left neighbour is known to be background from the start test, so the search
            // begins there.
            int cx = x, cy = y, back = 4;
            long m = 0;
            bool closed = false;
            for (;;) {
                int found = -1;
                // Looks round the current pixel clockwise on the screen, beginning at the
                // background neighbour, so that the trace keeps to the edge of the shape. Pixels
                // outside the image count as background.
                for (int k = 0; k < 8 && found < 0; ++k) {
                    const int d = (back + k) & 7;
                    if (document(cx + kDx[d], cy + kDy[d])) found = d;
                }
                ++m;
                if (found >= 0) {
                    // The neighbour examined just before the hit is background and becomes the new
                    // point to search from, expressed relative to the new pixel. With found = 0
                    // (right), prev is 7 (up-right); seen from the new pixel that is offset (0,
                    // -1), so back becomes 6 (up).
                    const int prev = (found + 7) & 7;
                    const int bx = cx + kDx[prev], by = cy + kDy[prev];
                    cx += kDx[found];
                    cy += kDy[found];
                    back = DirectionOf(bx - cx, by - cy);
                    uint8_t& l = label[cy * W + cx];
                    // Only unlabelled pixels are marked and stored. Pixels shared with an accepted
                    // outline keep their label, and undoing this trace can't erase them.
                    if (l == 255) {
                        l = uint8_t(value);
                        contour[stored++] = cy * W + cx;
                    }
                    if (white) {
                        if (cx < running.x0) running.x0 = cx, grew = true;
                        if (cx > running.x1) running.x1 = cx, grew = true;
                        if (cy < running.y0) running.y0 = cy, grew = true;
                        if (cy > running.y1) running.y1 = cy, grew = true;
                    }
                }
                // The trace ends on the first return to the start. An isolated pixel finds no
                // neighbour, never moves, and so closes after one step.
                if (cx == x && cy == y) {
                    closed = true;
                    break;
                }
                if (m >= limit) break;
            }
            // m counts steps, not distinct pixels: a line one pixel wide is counted on the way out
            // and back. The outline must be longer than L and must have closed before the limit.
            if (closed && m < limit && m > L && (!white || grew)) {
                starts_x[accepted] = x;
                starts_y[accepted] = y;
                values[accepted] = value;
                ++accepted;
                ++value;
                // running began as a copy of acceptedBox, so this stores the union of the old box
                // and the new outline.
                if (white) acceptedBox = running;
            } else {
                // Clears the rejected trace, so that its pixels can still start or join a later
                // outline.
                for (int k = 0; k < stored; ++k) label[contour[k]] = 255;
            }
        }
    }

    /* 6. Count. */
    int n = accepted;
    c.count = n;
    MCDLOG(2, "\n [%s:%d] \n (*area_num): %d\n", kSrc, __LINE__, n);
    if (!white) MCDLOG(kMcdTiming, "\n[%s:%d] Time(1)=%ld ms\n", kSrc, __LINE__, entry.Elapsed());
    step = MCDTimer();
    if (in.debug > 1)
        for (int i = 0; i < n; ++i)
            MCDLOG(2, "\n [%s:%d] \n start_point_x: %d\n start_point_y: %d\n", kSrc, __LINE__, starts_x[i],
                   starts_y[i]);
    if (n == 0) return Fail(c, &contourBytes, &flag2, 1);

    /* 7. The label values and the boxes. */
    MCDFreeByteBuffer(&contourBytes);
    // Arrays already present in the record are reused and must then hold at least n entries.
    if (!c.area_color) c.area_color = MCDAlloc<int>(uint64_t(n));
    if (!c.max_x) c.max_x = MCDAlloc<int>(uint64_t(n));
    if (!c.max_y) c.max_y = MCDAlloc<int>(uint64_t(n));
    if (!c.min_x) c.min_x = MCDAlloc<int>(uint64_t(n));
    if (!c.min_y) c.min_y = MCDAlloc<int>(uint64_t(n));
    flag2 = MCDAlloc<int>(uint64_t(n));
    if (!c.area_color || !c.max_x || !c.max_y || !c.min_x || !c.min_y || !flag2)
        return Fail(c, &contourBytes, &flag2, kMcdNoMemory);
    for (int i = 0; i < n; ++i) {
        c.area_color[i] = values[i];
        c.max_x[i] = c.max_y[i] = c.min_x[i] = c.min_y[i] = flag2[i] = 0;
    }

    /* 8. Bounding boxes; a pixel of no accepted outline carries no label. */
    int indexOf[256];
    for (int v = 0; v < 256; ++v) indexOf[v] = -1;
    // Labels are 1 to n here, so label 1 leads to candidate 0; unused labels keep -1.
    for (int i = 0; i < n; ++i) indexOf[values[i]] = i;
    for (int y = 0; y < H; ++y) {
        for (int x = 0; x < W; ++x) {
            uint8_t& l = label[y * W + x];
            if (l == 255) continue;
            const int i = indexOf[l];
            if (i < 0) {
                l = 255;
                continue;
            }
            // The first pixel met sets the box to the start point; growing from the zeros set
            // above would pin min_x and min_y at 0.
            if (!flag2[i]) {
                c.max_x[i] = c.min_x[i] = starts_x[i];
                c.max_y[i] = c.min_y[i] = starts_y[i];
                flag2[i] = 1;
            }
            if (x > c.max_x[i]) c.max_x[i] = x;
            if (y > c.max_y[i]) c.max_y[i] = y;
            if (x < c.min_x[i]) c.min_x[i] = x;
            if (y < c.min_y[i]) c.min_y[i] = y;
        }
    }
    if (in.debug > 1)
        for (int i = 0; i < n; ++i)
            MCDLOG(2, "\n [%s:%d] \n flag2: %d\n min_x: %d\n min_y: %d\n max_x: %d\n max_y: %d\n", kSrc, __LINE__,
                   flag2[i], c.min_x[i], c.min_y[i], c.max_x[i], c.max_y[i]);
    for (int i = 0; i < n; ++i) flag2[i] = 0;

    /* 9. Containment pass 1: boxes inside others, within one pixel. */
    for (int i = 1; i < n;) {
        bool removed = false;
        for (int j = 0; j < i; ++j) {
            // A box may stick out by one pixel and still count as inside: 9 to 101 lies within 10
            // to 100. Of two equal boxes the later one goes, because this test comes first.
            if (c.max_x[i] <= c.max_x[j] + 1 && c.max_y[i] <= c.max_y[j] + 1 && c.min_x[i] >= c.min_x[j] - 1 &&
                c.min_y[i] >= c.min_y[j] - 1) {
                n = MCDRemoveCandidate(c, i, n, kMoveBoxes | kMoveArea);
                removed = true;
            } else if (c.max_x[i] >= c.max_x[j] - 1 && c.max_y[i] >= c.max_y[j] - 1 && c.min_x[i] <= c.min_x[j] + 1 &&
                       c.min_y[i] <= c.min_y[j] + 1) {
                n = MCDRemoveCandidate(c, j, n, kMoveBoxes | kMoveArea);
                removed = true;
            }
            if (removed) break;
        }
        // After a removal i stays put, as the records have been renumbered and n is smaller.
        if (!removed) ++i;
    }
    c.count = n;
    LogDocs("Find doc cantain to another 1 :", n);
    if (n == 0) return Fail(c, &contourBytes, &flag2, 1);

    /* 10. The rest of the record. */
    if (!c.theta) c.theta = MCDAlloc<double>(uint64_t(n));
    if (!c.slope) c.slope = MCDAlloc<double>(4 * uint64_t(n));
    if (!c.intercept) c.intercept = MCDAlloc<double>(4 * uint64_t(n));
    if (!c.point_x) c.point_x = MCDAlloc<double>(4 * uint64_t(n));
    if (!c.point_y) c.point_y = MCDAlloc<double>(4 * uint64_t(n));
    if (!c.str_x) c.str_x = MCDAlloc<int>(uint64_t(n));
    if (!c.str_y) c.str_y = MCDAlloc<int>(uint64_t(n));
    if (!c.end_x) c.end_x = MCDAlloc<int>(uint64_t(n));
    if (!c.end_y) c.end_y = MCDAlloc<int>(uint64_t(n));
    // These arrays are sized by the n left after the containment pass, with four slots per
    // candidate for slopes, intercepts and points. The steps below only lower n.
    if (!c.theta || !c.slope || !c.intercept || !c.point_x || !c.point_y || !c.str_x || !c.str_y || !c.end_x ||
        !c.end_y)
        return Fail(c, &contourBytes, &flag2, kMcdNoMemory);

    /* 11. Dark boxes lying in a 7-mm strip along the border. */
    const int mx = int(in.resolution_x * 7 / 25.4 / in.ratio_x);
    // 7 mm in label pixels, rounded down: resolution 200 with ratio 2 gives 200 * 7 / 25.4 / 2 =
    // 27.56, so 27.
    const int my = int(in.resolution_y * 7 / 25.4 / in.ratio_y);
    const int rx = W - 1 - mx, by = H - 1 - my;
    const int ox = int(in.margin_left), oy = int(in.margin_top);
    for (int i = 0; i < n;) {
        // Both opposite edges must lie in the same strip; a box reaching further into the page is
        // kept without a look at its brightness.
        const bool strip = (c.min_x[i] < mx && c.max_x[i] < mx) || (c.min_x[i] > rx && c.max_x[i] > rx) ||
                           (c.min_y[i] < my && c.max_y[i] < my) || (c.min_y[i] > by && c.max_y[i] > by);
        if (strip) {
            // The centre row and column of the box, moved from label to scale_image coordinates by
            // taking off 1 and adding the margin. For rows 10 to 20 and no top margin this is row
            // 14. The box goes only if both centre lines are dark.
            const int row = (c.min_y[i] + c.max_y[i]) / 2 - 1 + oy;
            const int col = (c.min_x[i] + c.max_x[i]) / 2 - 1 + ox;
            const bool rowDark =
                c.min_x[i] >= c.max_x[i] || DarkRun(in, c.min_x[i] - 1 + ox, row, c.max_x[i] - 2 + ox, row);
            const bool colDark =
                c.min_y[i] >= c.max_y[i] || DarkRun(in, col, c.min_y[i] - 1 + oy, col, c.max_y[i] - 2 + oy);
            if (rowDark && colDark) {
                n = MCDRemoveCandidate(c, i, n, kMoveBoxes | kMoveArea);
                continue;
            }
        }
        ++i;
    }

    /* 12. Specks beside an ID card (option 20, dark background). */
    if (in.option == 20 && bg < 200) {
        bool cardSize = false;
        for (int i = 0; i < n && !cardSize; ++i) {
            const int w = abs(c.max_x[i] - c.min_x[i]), h = abs(c.max_y[i] - c.min_y[i]);
            const int perimeter = 2 * (w + h);
            // Both sides must reach 182 and one of them 308. A box of 200 by 320 has perimeter
            // 1040 and passes; 200 by 300 has an allowed perimeter of 1000 but fails on its sides.
            cardSize = w <= card.sideMax && h <= card.sideMax && w >= 182 && perimeter >= card.perimeterMin &&
                       perimeter <= card.perimeterMax && (h >= 308 || (h >= 182 && w >= 308));
        }
        // Boxes of at most 26 by 26 are dropped only when a card-sized box is there, so small
        // boxes on their own survive.
        if (cardSize) {
            for (int i = 0; i < n;) {
                if (abs(c.max_x[i] - c.min_x[i]) <= 26 && abs(c.max_y[i] - c.min_y[i]) <= 26)
                    n = MCDRemoveCandidate(c, i, n, kMoveBoxes | kMoveArea);
                else
                    ++i;
            }
        }
    }

    /* 13. One document wanted. */
    if (in.single_doc != 0 && n > 0) {
        // Without the ID-card flag all boxes are united into slot 0.
        if (in.is_id_card == 0) {
            for (int i = 1; i < n; ++i) {
                if (c.min_x[i] < c.min_x[0]) c.min_x[0] = c.min_x[i];
                if (c.max_x[i] > c.max_x[0]) c.max_x[0] = c.max_x[i];
                if (c.min_y[i] < c.min_y[0]) c.min_y[0] = c.min_y[i];
                if (c.max_y[i] > c.max_y[0]) c.max_y[0] = c.max_y[i];
            }
            n = 1;
        } else if (n >= 2) {
            for (int i = 0; i < n;) {
                if (abs(c.max_x[i] - c.min_x[i]) >= card.singleSideMax ||
                    abs(c.max_y[i] - c.min_y[i]) >= card.singleSideMax)
                    n = MCDRemoveCandidate(c, i, n, kMoveBoxes | kMoveArea);
                else
                    ++i;
            }
            if (n >= 2) {
                const auto perimeterOf = [](const Box& b) { return 2 * (abs(b.x1 - b.x0) + abs(b.y1 - b.y0)); };
                const auto boxOf = [&](int k) { return Box{c.min_x[k], c.min_y[k], c.max_x[k], c.max_y[k]}; };
                // Only the first box is tested: if its perimeter is too large, box 1 becomes the
                // reference and box 0 is left out.
                const int ref = perimeterOf(boxOf(0)) > card.singlePerimeter ? 1 : 0;
                const int P0 = perimeterOf(boxOf(ref));
                Box current = boxOf(ref);
                for (int k = ref; k < n; ++k) {
                    const Box b = boxOf(k);
                    const Box u{current.x0 < b.x0 ? current.x0 : b.x0, current.y0 < b.y0 ? current.y0 : b.y0,
                                current.x1 > b.x1 ? current.x1 : b.x1, current.y1 > b.y1 ? current.y1 : b.y1};
                    // Boxes are joined greedily while the union still has the perimeter of a card.
                    // With reference (0, 0, 300, 200) and limit 1614, box (320, 50, 420, 100)
                    // gives a union of perimeter 1240 and is joined. Box (0, 700, 320, 950) would
                    // make 2740, but its own 1140 exceeds the reference's 1000, so it replaces the
                    // current box.
                    if (perimeterOf(u) <= card.singlePerimeter)
                        current = u;
                    else if (perimeterOf(b) > P0)
                        current = b;
                }
                c.min_x[0] = current.x0, c.min_y[0] = current.y0, c.max_x[0] = current.x1, c.max_y[0] = current.y1;
                n = 1;
            }
        }
    }
    // Steps 11 to 13 can remove the last candidate and 0 is still returned, so callers have to
    // look at count as well.
    c.count = n;

    /* 14. */
    if (!white) MCDLOG(kMcdTiming, "\n[%s:%d] Time(2)=%ld ms\n", kSrc, __LINE__, step.Elapsed());
    MCDFreeIntBuffer(&flag2);
    return 0;
}

}  // namespace imva_reference
