/*
 * Resets one side's records at the start of a page and works out the backing's colour and the
 * difference thresholds. Lines from the top or bottom edge are copied into a Copy, searched for a
 * background zone over the full width and then in two narrower windows, and the columns found go
 * to cdcFindBackgroundColor. Paper reaching into a full-width zone narrows it to the backing
 * beside the document. Where no colour is found, cdcSetPaddingInfo takes over, and the thresholds
 * are then stepped, floored and adjusted in that order.
 */
#include "CDCPageStart.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "CDCCommon.h"
#include "CDCGetBackground.h"
#include "CDCInfoSettings.h"

namespace imva {
namespace {

constexpr const char* kSrc = "CDCCropDeskewContLib.c";
/* Levels between neighbouring column groups of the background zone that
 * tell the paper of a document from the backing beside it. */
constexpr int kPaperStep = 8;

/* Lines copied for the background attempts: the upper half holds the copied
 * lines, the lower half the background zone found in them. */
struct Copy {
    // Holds two halves of lines * stride bytes only for the zone search; for line pairs just the
    // upper half is allocated, and Lower() would point at its end.
    std::vector<uint8_t> buffer;
    int lines = 0, stride = 0;
    uint8_t* Upper() { return buffer.data(); }
    uint8_t* Lower() { return buffer.data() + size_t(lines) * stride; }
};

void CopyTop(Copy& c, const CdcPageStart& p, int z) {
    for (int i = 0; i < z; ++i) memcpy(c.Upper() + size_t(i) * p.stride, p.lines[p.top + i], size_t(p.stride));
}

// Row 0 takes the last line, p.bottom - 1, so the search meets the page's edge first, as it does
// at the top.
void CopyBottomReversed(Copy& c, const CdcPageStart& p, int z) {
    for (int i = 0; i < z; ++i) memcpy(c.Upper() + size_t(i) * p.stride, p.lines[p.bottom - 1 - i], size_t(p.stride));
}

// The calls here pass a limit one above the floor, so a value equal to the floor is also reported:
// with 9 and 8, both 5 and 8 end as 8.
void Floor(int* value, int below, int floor, const char* what, int side) {
    if (*value < below) {
        *value = floor;
        IMVA_LOG(kCdcL1, kSrc,
                 "Warning!!%s is too small. Set with the default minimum vlaue. IsRearSide=%d, BackgroundLumDiff=%d\n",
                 what, side, floor);
    }
}

/* A document whose top edge is the page's first line shows its paper in the
 * zone of full lines, between the backing at its sides: the columns of the
 * zone step from one level to another there. Gives the wider run of columns
 * outside the first and the last step, where the zone holds the backing
 * alone; false when the zone shows no such step or no backing beside it. */
bool BackingBesideDocument(const uint8_t* zone, int lines, int width, int channels, int sequence, int stride,
                           int xRes, int step, int* from, int* columns) {
    int pos[4] = {0, 1, 2, 3};
    if (lines < 1 || width < 8 || (channels > 1 && cdcGetRGBChannelSequence(channels, sequence, pos) < 1)) return false;
    // Running sums of the column means: the mean of k columns is then one subtraction and one
    // division, whatever k is.
    std::vector<double> sum(size_t(width) + 1, 0.0);
    for (int x = 0; x < width; ++x) {
        long column = 0;
        for (int y = 0; y < lines; ++y) {
            const uint8_t* px = zone + size_t(y) * stride + size_t(x) * channels;
            // The weights add up to 256, so the shift by 8 gives a luminance of 0 to 255.
            column += channels == 1 ? px[0] : (77 * px[pos[0]] + 150 * px[pos[1]] + 29 * px[pos[2]]) >> 8;
        }
        sum[size_t(x) + 1] = sum[size_t(x)] + double(column) / lines;
    }
    // Groups of 0.02 inch, 6 columns at 300 dpi, dampen single odd columns that would otherwise
    // count as a step.
    const int k = std::max(2, CdcRound(0.02 * xRes));
    int first = -1, last = -1;
    for (int x = k; x + k <= width; ++x) {
        const double before = (sum[size_t(x)] - sum[size_t(x - k)]) / k;
        const double after = (sum[size_t(x + k)] - sum[size_t(x)]) / k;
        if (std::abs(after - before) > step) {
            if (first < 0) first = x;
            last = x;
        }
    }
    if (first < 0) return false;
    // The k columns next to a step are given up, as its groups may reach into the paper. With k 6,
    // width 2550, first 400 and last 2100, 394 columns remain at the left and 444 at the right, so
    // *from is 2106 and *columns 444.
    const int left = first - k, right = width - (last + k);
    if (std::max(left, right) < k) return false;
    *from = left >= right ? 0 : last + k;
    *columns = std::max(left, right);
    return true;
}

}  // namespace

// The return value differs by mode: with linePairsMode it is the result of the colour search, else
// kCdcOk even when no background was found. Values below 1 from the search calls end the start at
// once.
int cdcPageStart(CdcPageStart& p, CDC_BACKGROUND_INFO* bg, CDC_INPUT_INFO* in, CDC_INFO* info, CDC_DOC_INFO* doc,
                 CDC_OUTPUT_INFO* out) {
    const int s = p.side;
    if (cdcGetKeepState(s)) {
        IMVA_LOG(kCdcL1, kSrc, "Error!! Wrong calling procedure.\n");
        return kCdcWrongProcedure;
    }
    IMVA_LOG(kCdcL4, kSrc, "cdcCheckModelBg\n");
    cdcCheckModelBg(p.internal, p.vid, p.pid, p.series, &p.useLum, &p.useChr);
    IMVA_LOG(kCdcL4, kSrc, "cdcResetInfo\n");
    in->IsRearSide = s;
    cdcResetInfo(s, bg, in, info, doc, out);
    cdcResetPageBackground();
    cdcResetFixedSize();
    const int n = p.bottom - p.top;
    const int m = std::min(n, CdcRound(0.3 * p.yRes));
    // The search gets up to 64 lines beyond the 0.3 inch wanted: at 300 dpi a 3300-line strip
    // gives m 90 and z 154.
    const int z = std::min(n, m + 64);
    int isLinePair = 0;
    IMVA_LOG(kCdcL4, kSrc, "cdcIsLinePairsBGImage\n");
    int r = cdcIsLinePairsBGImage(p.lines + p.top, 8, p.channels, p.sequence, p.width, p.linePairsMode ? n : m,
                                  p.stride, p.xRes, p.yRes, &isLinePair);
    if (r < 1) return r;
    Copy c;
    c.stride = p.stride;
    int bgLines = 0, fullLine = 1, first = 0, used = p.width, blackDoc = 0;
    const uint8_t* background = nullptr;
    const uint8_t* work = nullptr;
    if (p.linePairsMode) {
        /* every line of the strip is the background, its own work area */
        if (r != kCdcNoBackground && n > 0) {
            c.lines = n;
            c.buffer.resize(size_t(n) * p.stride);
            CopyTop(c, p, n);
            bgLines = n;
            background = work = c.Upper();
        }
    } else if (isLinePair) {
        c.lines = m;
        c.buffer.resize(size_t(m) * p.stride);
        CopyTop(c, p, m);
        bgLines = m;
        background = work = c.Upper();
    } else if (z > 0) {
        const int lumThreshold = cdcDefaultBackgroundLumDiff(0, 0, 0, 0);
        c.lines = z;
        c.buffer.resize(size_t(2 * z) * p.stride);
        // Starts as not found, so that bottomOnly goes straight to the bottom lines.
        r = kCdcNoBackground;
        // Both halves are shifted by the same columns while the stride stays that of a full line,
        // so their rows still line up.
        auto attempt = [&](int offsetColumns, int width, int wanted, int* black) {
            const size_t offset = size_t(offsetColumns) * p.channels;
            return cdcGetBackground(c.Upper() + offset, c.Lower() + offset, width, z, 8, p.channels, p.sequence,
                                    p.stride, p.xRes, p.yRes, wanted, p.stride, lumThreshold, 12, &bgLines, black);
        };
        if (!p.bottomOnly) {
            CopyTop(c, p, z);
            IMVA_LOG(kCdcL4, kSrc, "cdcGetBackground : Full line - Top\n");
            r = attempt(0, p.width, m, &blackDoc);
            if (r < 1) return r;
        }
        if (r == kCdcNoBackground) {
            CopyBottomReversed(c, p, z);
            IMVA_LOG(kCdcL4, kSrc, "cdcGetBackground : Full line - Bottom\n");
            r = attempt(0, p.width, m, &blackDoc);
            if (r < 1) return r;
        }
        if (r == kCdcNoBackground) {
            // The bottom attempt has overwritten the upper half, so the top lines must be copied
            // again.
            if (p.bottomOnly)
                CopyBottomReversed(c, p, z);
            else
                CopyTop(c, p, z);
            const int half = CdcRound(0.5 * p.xRes);
            // Two windows of at most 1 inch lie on either side of a half-inch gap in the middle.
            // At 300 dpi and a width of 2550 they are 300 wide and start at 900 and 1350.
            const int w = std::min(p.xRes, (p.width - half) / 2);
            const int lines = std::min({CdcRound(0.04 * p.yRes), n, z});
            const int starts[2] = {p.width / 2 - half / 2 - w, p.width / 2 - half / 2 + half};
            for (int k = 0; k < 2 && r == kCdcNoBackground && w > 0; ++k) {
                IMVA_LOG(kCdcL4, kSrc, "cdcGetBackground : Partial line - %s\n", k == 0 ? "Top-left" : "Top-right");
                if (starts[k] < 0 || starts[k] + w > p.width) continue;
                r = attempt(starts[k], w, lines, nullptr);
                if (r < 1) return r;
                if (r != kCdcNoBackground) first = starts[k], used = w, fullLine = 0;
            }
        }
        int from = 0, columns = 0;
        // Only a full-width zone is tested, since a partial window has its columns already.
        // Without this, paper would be measured together with the backing.
        if (r != kCdcNoBackground && fullLine &&
            BackingBesideDocument(c.Lower(), bgLines, p.width, p.channels, p.sequence, p.stride, p.xRes,
                                  kPaperStep, &from, &columns)) {
            IMVA_LOG(kCdcL3, kSrc, "The document reaches into the background lines: columns %d to %d measured\n",
                     from, from + columns);
            first = from, used = columns, fullLine = 0;
        }
        if (r != kCdcNoBackground) {
            background = c.Upper() + size_t(first) * p.channels;
            work = c.Lower() + size_t(first) * p.channels;
        }
    }
    // Still null when the strip is empty or no attempt succeeded; line pairs then fail, while the
    // other modes set the padding alone.
    if (background && work && bgLines > 0) {
        IMVA_LOG(kCdcL4, kSrc, "cdcFindBackgroundColor\n");
        r = cdcFindBackgroundColor(bg, in, used == p.width, s, p.useLum, p.useChr, fullLine, isLinePair, background,
                                   work, 8, p.channels, p.sequence, p.width, p.stride, used, p.stride, bgLines, p.xRes,
                                   p.yRes, p.padMode, p.fill);
        if (r < 1) {
            cdcDeleteInputInfo(in);
            cdcDeleteCDCInfo(info);
            cdcDeleteDocInfo(doc);
            cdcDeleteOutputInfo(out);
            return r;
        }
        if (r == kCdcNoBackground) {
            IMVA_LOG(kCdcL4, kSrc, "cdcSetPaddingInfo\n");
            cdcSetPaddingInfo(bg, p.padMode, uint8_t(p.fill[0]), uint8_t(p.fill[1]), uint8_t(p.fill[2]));
        }
    } else if (p.linePairsMode) {
        IMVA_LOG(kCdcL1, kSrc, "Error!! No background image.\n");
        return kCdcWrongParams;
    } else {
        IMVA_LOG(kCdcL4, kSrc, "cdcSetPaddingInfo\n");
        cdcSetPaddingInfo(bg, p.padMode, uint8_t(p.fill[0]), uint8_t(p.fill[1]), uint8_t(p.fill[2]));
    }
    const int colourSearch = r;
    /* The per-side difference steps, then their floors. */
    int steps[5];
    cdcGetBgSteps(s, steps);
    // steps[2] and steps[3] serve a measured backing darker than 65, steps[0] and steps[1] the
    // rest, a missing background included.
    if (bg->nDoGetBackground[s] && bg->backgroundVal[s] < 65) {
        bg->backgroundLumDiff[s] += steps[2];
        bg->backgroundLumVDiff[s] += steps[3];
    } else {
        bg->backgroundLumDiff[s] += steps[0];
        bg->backgroundLumVDiff[s] += steps[1];
    }
    bg->backgroundChrDiff[s] += steps[4];
    // The floors follow the steps because a negative step could undercut them: 10 with a step of
    // -4 gives 6 and is raised to 8.
    Floor(&bg->backgroundLumDiff[s], 9, 8, "BackgroundLumDiff", s);
    Floor(&bg->backgroundLumVDiff[s], 11, 10, "BackgroundLumVDiff", s);
    Floor(&bg->backgroundChrDiff[s], 7, 6, "BackgroundChrDiff", s);
    if (p.sideRange > 0.06) {
        bg->nDoDetectSideDiff[s] = 0;
        IMVA_LOG(kCdcL1, kSrc,
                 "Warning!!dDetectSideRange is bigger than default value. Set not to detect SideDiff. "
                 "IsRearSide=%d\n",
                 s);
    }
    IMVA_LOG(kCdcL4, kSrc, "cdcCheckModelBgAdjust\n");
    // Runs after the floors, so what it sets isn't floored again.
    cdcCheckModelBgAdjust(s, p.internal, p.vid, p.pid, p.series, int(p.roughCrop), int(p.roughCropForCS), bg);
    const int v = p.defaultColour;
    // Falls back on the default colour when none was measured: with enable, below 24 for a black
    // document, a user-defined colour or nonuniformBlack, and from 240 up only for a user-defined
    // colour without nonuniformBlack. A level of 128 leaves the background unset.
    if (!bg->nDoGetBackground[s] && (blackDoc || p.userDefined || p.nonuniformBlack) &&
        ((p.enable && v < 24) || (p.userDefined && !p.nonuniformBlack && p.enable && v >= 240))) {
        bg->nDoGetBackground[s] = 1;
        bg->backgroundVal[s] = bg->backgroundValL[s] = bg->backgroundValR[s] = v;
    }
    IMVA_LOG(kCdcL3, kSrc, "Background information: IsRearSide=%d, nDoGetBackground=%d\n", s,
             bg->nDoGetBackground[s]);
    IMVA_LOG(kCdcL3, kSrc, "nDoUseBackgroundLum=%d, nDoUseBackgroundChr=%d\n", bg->nDoUseBackgroundLum,
             bg->nDoUseBackgroundChr);
    IMVA_LOG(kCdcL3, kSrc, "nDoGetBackground=%d, backgroundValL=%d, backgroundValR=%d\n", bg->nDoGetBackground[s],
             bg->backgroundValL[s], bg->backgroundValR[s]);
    IMVA_LOG(kCdcL3, kSrc, "backgroundLumDiff=%d, backgroundLumVDiff=%d, backgroundChrDiff=%d\n",
             bg->backgroundLumDiff[s], bg->backgroundLumVDiff[s], bg->backgroundChrDiff[s]);
    IMVA_LOG(kCdcL3, kSrc, "backgroundWBCbStep=%d, backgroundWBCrStep=%d\n", bg->backgroundWBCbStep[s],
             bg->backgroundWBCrStep[s]);
    IMVA_LOG(kCdcL3, kSrc, "nDoDetectHorizontal=%d, nDoDetectSide=%d, nDoDetectSideDiff=%d\n",
             bg->nDoDetectHorizontal[s], bg->nDoDetectSide[s], bg->nDoDetectSideDiff[s]);
    return p.linePairsMode ? colourSearch : kCdcOk;
}

}  // namespace imva
