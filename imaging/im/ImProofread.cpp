/* Chart proofreading: the seat search, the line counting, the grid points
 * and the writing of the measured chart. */
#include "ImProofread.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

#include "ImReference.h"
#include "core/ImvaDebug.h"

namespace imva {
namespace {

// Finds the lines of a scanned chart and turns them into reference files. From a preset seat it
// looks for the first vertical and the first horizontal line, follows the others block by block,
// and crosses the two lists into a row-by-row array of grid points. The points are marked in a
// copy of the image, which ComputeBlockVariationData measures before the results are written. The
// steps share gState and gImage, so their order matters and two runs must not overlap.
constexpr const char* kSrc = "IMProofread";
#define PR_LOG(fmt, ...) ::imva::MDBG(0x80000001u, "", "", fmt "\n", kSrc, __LINE__, ##__VA_ARGS__)

ProofreadState gState;
// Borrowed from the caller for one Proofread_Main run and set back to null at its end; Pix reads
// through it.
const uint8_t* gImage = nullptr;

bool Supported(int32_t r) { return r == 150 || r == 200 || r == 300 || r == 400 || r == 600; }

/* Pixels outside the image read as 255: no line there. */
int Pix(int64_t x, int64_t y) {
    if (x < 0 || y < 0 || x >= gState.width || y >= gState.height) return 255;
    return gImage[y * gState.width + x];
}

/* The leftmost (topmost) darkest pixel below 255 of a row (column) stretch,
 * or -1 when there is none. */
int32_t Darkest(bool alongRow, int64_t fixed, int64_t from, int64_t to) {
    int best = 255;
    int32_t at = -1;
    for (int64_t i = std::max<int64_t>(from, 0); i <= to && i < (alongRow ? gState.width : gState.height); ++i) {
        const int v = alongRow ? Pix(i, fixed) : Pix(fixed, i);
        // The strict comparison keeps the first of equal values: 200, 90, 90 at positions 10 to 12
        // gives 11. Starting from 255 makes a wholly white stretch return -1.
        if (v < best) {
            best = v;
            at = int32_t(i);
        }
    }
    return at;
}

// The masks are odd, so the window centres on its column: 5 at 300 dpi gives R = 2 in the block
// measurement. An unsupported resolution leaves the previous value in place.
int32_t SetLocalSearchMask() {
    PR_LOG("[%s:%d] SetLocalSearchMask start");
    switch (gState.resolution) {
        case 150: case 200: gState.searchMask = 3; break;
        case 300: gState.searchMask = 5; break;
        case 400: gState.searchMask = 7; break;
        case 600: gState.searchMask = 9; break;
        default: PR_LOG("[%s:%d] no support dpi!"); return -4002;
    }
    PR_LOG("[%s:%d] SetLocalSearchMask end");
    return 0;
}

int32_t SetInitSeat(int32_t* x0, int32_t* y0, int32_t resolution, uint8_t chartType) {
    PR_LOG("[%s:%d] SetInitSeat start");
    // A row holds the resolution, then x and y for chart type 1, then x and y for chart type 2. At
    // 300 dpi, type 2 starts at 204, 227.
    static const int32_t seats[5][5] = {{150, 80, 100, 96, 110},   {200, 108, 136, 128, 153},
                                        {300, 134, 213, 204, 227}, {400, 186, 285, 256, 293},
                                        {600, 302, 428, 420, 481}};
    if (chartType != 1 && chartType != 2) {
        PR_LOG("[%s:%d] no chart tpye error!");
        return -4002;
    }
    for (const auto& s : seats) {
        if (s[0] != resolution) continue;
        *x0 = s[chartType == 1 ? 1 : 3];
        *y0 = s[chartType == 1 ? 2 : 4];
        PR_LOG("[%s:%d] SetInitSeat end");
        return 0;
    }
    PR_LOG("[%s:%d] no support dpi!");
    return -4002;
}

// Returns 0 in every case. When no line is found or the resolution is unsupported, foundX and
// foundY keep the 0 set by Proofread_Main.
int32_t InitPreprocess() {
    PR_LOG("[%s:%d] InitPreprocess start");
    int32_t x0 = 0, y0 = 0;
    const bool mask = SetLocalSearchMask() == 0;
    const bool seat = SetInitSeat(&x0, &y0, gState.resolution, gState.chartType) == 0;
    if (mask && seat) {
        const int32_t m = gState.searchMask;
        const int32_t half = int32_t(gState.resolution / 25.4 * gState.pitch) / 2;
        // The searched row lies half a block below the seat, to stay clear of the horizontal line
        // near it. At 300 dpi and type 1, half is 141, so row 354 is searched from column 134 to
        // 278.
        const int32_t fx = Darkest(true, y0 + half, x0, int64_t(x0) + half + m - 2);
        if (fx >= 0) gState.foundX = fx;
        // The same for the first horizontal line: column 275, rows 213 to 357 in that example.
        const int32_t fy = Darkest(false, x0 + half, y0, int64_t(y0) + half + m - 2);
        if (fy >= 0) gState.foundY = fy;
    }
    PR_LOG("[%s:%d] InitPreprocess end");
    return 0;
}

void ComputeStandardData(double pitch) {
    PR_LOG("[%s:%d] ComputeStandardData start");
    // Rounds up: 300 dpi and 24 mm give 283.46, hence 284. FollowLines takes its window and step
    // from this, so it must be set before the lines are counted.
    gState.blockSize = int32_t(std::ceil(gState.resolution / 25.4 * pitch));
    PR_LOG("[%s:%d] ComputeStandardData end");
}

/* Follows the lines from the first one: each window starts half a block
 * beyond the last line and spans one block. A window without any line ends
 * the count, so a chart with a missing line yields the lines before it. */
std::vector<int32_t> FollowLines(bool alongRow, int32_t first, int32_t* edge) {
    const int64_t h = gState.blockSize / 2, S = gState.blockSize;
    // Half a block past the first crossing line, the scan runs between the lines of the other
    // direction instead of along one of them.
    const int64_t fixed = alongRow ? int64_t(gState.foundY) + h : int64_t(gState.foundX) + h;
    const int64_t limit = alongRow ? gState.width : gState.height;
    std::vector<int32_t> lines;
    int64_t o = int64_t(first) + h;
    // With the first line at 200 and a block size of 284, the first window covers 342 to 626,
    // centred on the expected 484. A line found there moves the next window to 626 to 910. A hit
    // lies at or beyond o, so the search moves on by at least h.
    while (o + S < limit) {
        const int32_t p = Darkest(alongRow, fixed, o, o + S);
        if (p < 0) break;
        lines.push_back(p);
        o = int64_t(p) + h;
    }
    // The darkest pixel of what remains up to the image border becomes the edge. If nothing there
    // is below 255, edge keeps the caller's value.
    if (o < limit) {
        const int32_t e = Darkest(alongRow, fixed, o, limit - 1);
        if (e >= 0) *edge = e;
    }
    return lines;
}

int32_t ComputeStandardBlockCnt() {
    PR_LOG("[%s:%d] ComputeStandardBlockCnt start");
    if (!Supported(gState.resolution)) {
        PR_LOG("[%s:%d] no support dpi!");
        return -4002;
    }
    int32_t unused = 0;
    // Two are added for the image edge at 0 and the first line: 7 followed lines give 9. The edges
    // found here are dropped; SettingStandardBlockCnt takes them.
    gState.xLineCount = int32_t(FollowLines(true, gState.foundX, &unused).size()) + 2;
    gState.yLineCount = int32_t(FollowLines(false, gState.foundY, &unused).size()) + 2;
    gState.blockCount = gState.xLineCount * gState.yLineCount;
    PR_LOG("[%s:%d] ComputeStandardBlockCnt end");
    return 0;
}

int32_t Creat_Memory() {
    PR_LOG("[%s:%d] Creat_Memory start");
    if (!Supported(gState.resolution)) {
        PR_LOG("[%s:%d] no support dpi!");
        return -4002;
    }
    try {
        // All three sets get blockCount zeros, so whichever channel is current has room, and
        // blocks whose point is not stored read as 0.
        for (auto& set : gState.sets)
            for (auto* a : {&set.pointX, &set.pointY, &set.width, &set.height, &set.widthVar, &set.heightVar})
                a->assign(size_t(gState.blockCount), 0);
    } catch (const std::bad_alloc&) {
        // Gives up the arrays already assigned, so no set stays partly sized.
        for (auto& set : gState.sets) set = ProofreadResultSet();
        PR_LOG("[%s:%d] allocate memory failed!");
        return -4001;
    }
    PR_LOG("[%s:%d] Creat_Memory end");
    return 0;
}

/* Line positions: the image edge, the first line, then the lines followed
 * (the same windows as when they were counted, so they fill the array). */
void FillLines(ImArray<int32_t>* lines, int32_t first, const std::vector<int32_t>& followed) {
    // Entry 0 keeps its initial 0, the image edge. The size tests keep the writes inside the
    // array.
    if (lines->size() > 1) (*lines)[1] = first;
    for (size_t i = 0; i < followed.size() && i + 2 < lines->size(); ++i) (*lines)[i + 2] = followed[i];
}

void SettingStandardBlockCnt(ImArray<int32_t>* pointX, ImArray<int32_t>* pointY) {
    PR_LOG("[%s:%d] SettingStandardBlockCnt start");
    auto& s = gState;
    // Repeats the counting search with the same inputs, this time keeping the positions and the
    // edges that the block measurement uses to tell the last column and row.
    FillLines(&s.xLines, s.foundX, FollowLines(true, s.foundX, &s.rightEdgeX));
    FillLines(&s.yLines, s.foundY, FollowLines(false, s.foundY, &s.bottomEdgeY));
    for (size_t j = 0; j < s.yLines.size(); ++j)
        for (size_t k = 0; k < s.xLines.size(); ++k) {
            // Points run row by row: with 9 vertical lines, j = 2 and k = 3 give 21.
            // ComputeBlockVariationData relies on this when it takes i + 1 as the point to the
            // right.
            const size_t b = j * s.xLines.size() + k;
            (*pointX)[b] = s.xLines[k];
            (*pointY)[b] = s.yLines[j];
        }
    PR_LOG("[%s:%d] SettingStandardBlockCnt end");
}

void PrintPointData(const uint8_t* image, ImArray<uint8_t>* print, const ImArray<int32_t>& pointX,
                    const ImArray<int32_t>& pointY) {
    PR_LOG("[%s:%d] PrintPointData start");
    memcpy(print->data(), image, print->size());
    for (size_t b = 0; b < pointX.size(); ++b) {
        // Coordinates are 0 or come from Darkest, so they lie inside any non-empty image; the test
        // stops the marking when width or height is 0.
        if (pointY[b] >= gState.height || pointX[b] >= gState.width) break;
        (*print)[size_t(pointY[b]) * size_t(gState.width) + size_t(pointX[b])] = 0;
    }
    PR_LOG("[%s:%d] PrintPointData end");
}

void PrintGridLine(ImArray<uint8_t>* copy) {
    const int64_t W = gState.width, H = gState.height;
    auto put = [&](int64_t x, int64_t y) {
        if (x >= 0 && y >= 0 && x < W && y < H) (*copy)[size_t(y * W + x)] = 255;
    };
    int64_t yPrev = 0;
    for (int32_t yj : gState.yLines) {
        int64_t xPrev = 0;
        for (size_t k = 0; k < gState.xLines.size(); ++k) {
            const int64_t xk = gState.xLines[k];
            // Each step draws the stretch from the previous line to this one, so the grid builds
            // up block by block. The last column also carries its row on to the right border.
            if (yPrev <= yj) for (int64_t y = yPrev; y <= yj && y < H; ++y) put(xk, y);
            if (xPrev <= xk) for (int64_t x = xPrev; x <= xk && x < W; ++x) put(x, yj);
            xPrev = xk;
            if (k + 1 == gState.xLines.size() && xk < W) for (int64_t x = xk; x < W; ++x) put(x, yj);
        }
        yPrev = yj;
    }
    // Below the last row only the last vertical line is carried on to the bottom.
    if (!gState.xLines.empty() && yPrev < H)
        for (int64_t y = yPrev; y < H; ++y) put(gState.xLines.back(), y);
}

/* Nothing is written for a channel that has no result set. */
int32_t WriteIMPData(int32_t resolution, int32_t channel, const ProofreadOutput* out) {
    PR_LOG("[%s:%d] WriteIMPData start");
    bool ok = true;
    if (out && channel >= 1 && channel <= 3) {
        const ImChartCounts counts{gState.xLineCount, gState.yLineCount, gState.standardWidth,
                                   gState.standardHeight, gState.blockCount};
        ok = ImWriteGeneralFile(out->folder, out->flatbed, resolution, counts);
    }
    PR_LOG("[%s:%d] WriteIMPData end");
    return ok ? 0 : -4005;
}

int32_t WriteIMVData(int32_t resolution, int32_t channel, const ProofreadOutput* out) {
    PR_LOG("[%s:%d] WriteIMVData start");
    bool ok = true;
    if (out && channel >= 1 && channel <= 3) {
        const ProofreadResultSet& set = gState.sets[channel - 1];
        try {
            ImBlockData d;
            d.BIX.assign(set.pointX.begin(), set.pointX.end());
            d.BIY.assign(set.pointY.begin(), set.pointY.end());
            // HVD and VVD take the deviations in width and height, BWX and BHY the sizes
            // themselves. One index means the same block in all six arrays.
            d.HVD.assign(set.widthVar.begin(), set.widthVar.end());
            d.VVD.assign(set.heightVar.begin(), set.heightVar.end());
            d.BWX.assign(set.width.begin(), set.width.end());
            d.BHY.assign(set.height.begin(), set.height.end());
            ok = ImWriteBlockFile(out->folder, out->flatbed, resolution, d);
        } catch (const std::bad_alloc&) {
            ok = false; /* the data could not be gathered: nothing written */
        }
    }
    PR_LOG("[%s:%d] WriteIMVData end");
    return ok ? 0 : -4005;
}

}  // namespace

// Gives the block measurement the same state this run fills. The arrays in it are emptied when
// Proofread_Main ends.
ProofreadState& ProofreadModuleState() { return gState; }

int32_t Proofread_Main(const uint8_t* image, int32_t width, int32_t height, int32_t imageChannel,
                       int32_t resolution, uint8_t chartType, const ProofreadOutput* out) {
    PR_LOG("[%s:%d] Proofread_Main start");
    // Tested before gState is touched, so a wrong chart type leaves the values of the earlier run
    // as they were.
    if (chartType != 1 && chartType != 2) {
        PR_LOG("[%s:%d] no chart tpye error!");
        return -4002;
    }
    auto& s = gState;
    s.chartType = chartType;
    s.pitch = 24.0;
    s.height = height > 0 ? height : 0;
    s.width = width > 0 ? width : 0;
    s.resolution = resolution;
    s.imageChannel = imageChannel;
    /* Positions of an earlier page may lie outside this one. */
    s.foundX = s.foundY = s.rightEdgeX = s.bottomEdgeY = 0;
    gImage = image;

    // The results of these first steps are not looked at: Creat_Memory repeats the resolution
    // test, and its failure ends the run with -4001. The line count needs the found lines and the
    // block size, and the allocation needs the count.
    InitPreprocess();
    ComputeStandardData(s.pitch);
    ComputeStandardBlockCnt();
    const int32_t memory = Creat_Memory();

    int32_t result = 0;
    ImArray<int32_t> pointX, pointY;
    ImArray<uint8_t> print;
    bool allocated = memory == 0;
    if (allocated) {
        try {
            pointX.assign(size_t(s.blockCount), 0);
            pointY.assign(size_t(s.blockCount), 0);
            s.xLines.assign(size_t(s.xLineCount), 0);
            s.yLines.assign(size_t(s.yLineCount), 0);
            print.assign(size_t(s.width) * size_t(s.height), 0);
        } catch (const std::bad_alloc&) {
            allocated = false;
        }
    }
    if (!allocated) {
        PR_LOG("[%s:%d] allocate memory failed!");
        result = -4001;
    } else {
        SettingStandardBlockCnt(&pointX, &pointY);
        PrintPointData(image, &print, pointX, pointY);

        char name[260];
        snprintf(name, sizeof name, "PrintPointImage%d.tif", resolution);
        try {
            // Drawn on a copy because the white grid lines would run over the 0 marks that the
            // measurement below looks for.
            ImArray<uint8_t> copy(print);
            PrintGridLine(&copy);
            MDBG_IMG(0, copy.data(), s.width, s.height, s.width, 2, resolution, resolution, name);
        } catch (const std::bad_alloc&) {
            /* No debug image without memory for its copy. */
        }
        ComputeBlockVariationData(print.data(), pointX, pointY, s.pitch);
        // Both files are attempted even if the first fails, and either failure gives -4005.
        const int32_t imp = WriteIMPData(resolution, imageChannel, out);
        const int32_t imv = WriteIMVData(resolution, imageChannel, out);
        if (imp != 0 || imv != 0) {
            PR_LOG("[%s:%d] write chart data failed!");
            result = -4005;
        }
    }
    // Frees the arrays on success and failure alike, while scalars such as blockCount and
    // standardWidth stay readable through ProofreadModuleState.
    for (auto& set : s.sets) set = ProofreadResultSet();
    s.xLines = ImArray<int32_t>();
    s.yLines = ImArray<int32_t>();
    gImage = nullptr;
    PR_LOG("[%s:%d] Proofread_Main end");
    return result;
}

}  // namespace imva
