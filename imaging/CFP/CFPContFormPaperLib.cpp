/* The form-paper engine: one row buffer per side, strips appended to it, the
 * paper's top, sides, sprocket holes and end found in it, and one page cut
 * out per call at the hole pitch or at a row with little print. */
#include "CFPContFormPaperLib.h"

#include <algorithm>
#include <cstring>

#include "COM/COMCommon.h"
#include "core/ImvaDebug.h"
#include "core/ImvaMemory.h"

namespace imva {
namespace {

// Each call of ImvaCFPContFormPaper appends a strip to its side's state in g_side, moves the
// paper's top to row 0 once it is found, and returns without a page until enough rows are
// buffered. It then measures the side edges, looks for holes or the paper's end, picks a cut row,
// copies the page and shifts the rows after the cut up to row 0. To end a document the caller sets
// nIsFinished and goes on calling without rows until no page comes back; that last call resets the
// side. A failed call also resets it, so its buffered rows are lost.
const char* const kSrc = "CFPContFormPaperLib";
/* the engine's name, in the lines its steps log */
const char* const kEngine = "ImvaCFPContFormPaper";
constexpr uint32_t kL3 = 0x80000003u, kL4 = 0x80000004u, kL6 = 0x80000006u, kL1 = 0x80000001u;

// Indexed by nSide. pImage points nTopRoom rows into pBuffer, so rows -nRowsAbove to nRows - 1 can
// be addressed; negative rows are the tail of what was shifted out and serve as the next page's
// top overlap.
CFPSideState g_side[2];

/* Lengths of the engine, in rows (Y) or columns (X) of this call. */
struct Units {
    // Rounds to the nearest whole row or column: 0.02 inch at 300 is 6. A short length can round
    // to 0, hence the max with 1 at many uses.
    double resX, resY;
    int InY(double inch) const { return int(inch * resY + 0.5); }
    int InX(double inch) const { return int(inch * resX + 0.5); }
};

// Gives count zeroed 32-bit entries. A failure is reported through *soft as -9, apart from the
// return codes, so that the caller can carry on with a default position.
int32_t* NewProfile(int count, int* soft) {
    const int64_t bytes = int64_t(count) * 4;
    void* p = bytes > 0 && bytes <= UINT32_MAX ? comAllocateMemoryInternal(nullptr, uint32_t(bytes)) : nullptr;
    if (!p) {
        IMVA_LOG_AS(kL1, kSrc, kEngine, "Error!! - Memory allocated. AllocatedSize=%u\n", unsigned(bytes));
        *soft = -9;
        return nullptr;
    }
    std::memset(p, 0, size_t(bytes));
    return static_cast<int32_t*>(p);
}

/* n guard entries before and after a profile, halving away from its ends. */
void HalvingGuards(int32_t* profile, int count, int n) {
    for (int k = 0; k < n; ++k) {
        // The entry next to the profile keeps the full end value: 40 at the end gives 40, 20, 10
        // going outward. The caller must have allocated n entries on both sides.
        profile[-1 - k] = profile[0] >> k;
        profile[count + k] = profile[count - 1] >> k;
    }
}

/* Paper rows (or columns) of a region: the windowed first and last. */
int PaperSpan(const CFPSideState& s, int firstRow, int rows, bool columns, int n, int threshold, int minSpan,
              int* found, int* start, int* end, int* soft) {
    *found = 0;
    // For columns the profile is as long as the width, and rows only limits how many rows are
    // counted into it.
    const int count = columns ? s.nWidth : rows;
    // When this fails the return value is 0, which callers otherwise treat as an error, so they
    // have to test *soft before the message.
    int32_t* buf = NewProfile(count + 2 * n, soft);
    if (!buf) return 0;
    // prof starts n entries into the block, which makes indexes -n to count + n - 1 valid.
    // Positions found are relative to firstRow, not to the buffer's row 0.
    int32_t* prof = buf + n;
    int msg = cfpPositionHistogram(s.pImage + int64_t(firstRow) * s.nWidthStep, 8, s.nChannels, s.nColorSeq,
                                   s.nWidth, rows, s.nWidthStep, columns ? prof : nullptr, columns ? nullptr : prof);
    if (msg > 0) {
        HalvingGuards(prof, count, n);
        msg = cfpGetPosition(prof, count, n, threshold, minSpan, found, start, end);
    }
    FreeMemoryInternal(buf);
    return msg;
}

void Reset(int side) {
    if (g_side[side].pBuffer) FreeMemoryInternal(g_side[side].pBuffer);
    // Puts the side back to its initial state, with nImageStatus 0, so the next strip starts a new
    // document and sets the layout afresh.
    g_side[side] = CFPSideState{};
}

uint8_t* NewBuffer(int64_t bytes) {
    // The allocator takes a 32-bit size. Callers may pass a negative count to mean too large, and
    // it ends here as null. The block is not cleared.
    void* p = bytes > 0 && bytes <= UINT32_MAX ? comAllocateMemoryInternal(nullptr, uint32_t(bytes)) : nullptr;
    if (!p) IMVA_LOG_AS(kL1, kSrc, kEngine, "Error!! - Memory allocated. AllocatedSize=%u\n", unsigned(bytes));
    return static_cast<uint8_t*>(p);
}

/* The quiet row nearest the middle of rows lo..hi-1: the one whose windowed
 * print count is lowest, taken at once below the quiet threshold. */
int QuietRow(const CFPSideState& s, const Units& u, int left, int w, int lo, int hi, int* cut, int* soft) {
    const int gap = std::max(1, u.InX(0.01));
    // Half an inch is left out at both sides, where the sprocket holes would disturb the count,
    // and at least gap columns remain between the range and the ends of the row.
    const int colStart = std::max(gap, left + u.InX(0.5));
    const int colEnd = std::min(left + w - u.InX(0.5), s.nWidth - gap);
    if (colEnd - colStart < u.InX(1)) {
        IMVA_LOG_AS(kL3, kSrc, kEngine, "Warning!!The width is too small, disable cutting!!\n");
        // Returns success without touching *cut, so the caller's default cut stands.
        return 1;
    }
    const int reserve = u.InY(2), guard = std::max(0, reserve - 1);
    const int rows = hi - lo;
    int32_t* buf = NewProfile(rows + 2 * guard, soft);
    if (!buf) {
        IMVA_LOG_AS(kL3, kSrc, kEngine, "Warning!!Cutting failed! Use the default position. nMsg=%d\n", -9);
        return 1;
    }
    int32_t* prof = buf + guard;
    const int msg = cfpEdgeHistogram(s.pImage + int64_t(lo) * s.nWidthStep + int64_t(colStart) * s.nChannels, 8,
                                     s.nChannels, s.nColorSeq, colEnd - colStart, rows, s.nWidthStep, 64,
                                     u.InX(0.1), gap, 24, 24, prof);
    if (msg > 0) {
        // The end values are repeated outward. With zeros there, windows near lo and hi would sum
        // to less and those rows would look quiet without being so.
        for (int k = 1; k <= guard; ++k) {
            prof[-k] = prof[0];
            prof[rows - 1 + k] = prof[rows - 1];
        }
        // The window covers 2m - 1 rows, 11 of them at 300 rows per inch. Keeping m within reserve
        // keeps S inside the guard entries.
        const int m = std::min(std::max(1, u.InY(0.02)), reserve);
        auto S = [&](int i) {
            int64_t sum = 0;
            for (int k = i - m + 1; k <= i + m - 1; ++k) sum += prof[k];
            return sum;
        };
        // A windowed sum under this ends the search: 24 at 300 columns per inch.
        const int quiet = int(u.resX * 0.08 + 0.5);
        const int mid = rows >> 1;
        int index = mid;
        int64_t best = S(mid);
        // The middle is tried first, then the rows at distance 1, 2 and so on, below the index
        // before above it. Only a strictly smaller sum replaces the best, so among equal rows the
        // one nearest the middle stays. If no row is quiet enough, the lowest sum wins.
        if (!(best < quiet || mid <= 0)) {
            for (int d = 1; d <= mid; ++d) {
                const int below = mid - d;
                const int64_t a = S(below);
                if (a < best) {
                    best = a;
                    index = below;
                    if (a < quiet) break;
                }
                const int above = mid + d;
                // With an even count the upper half is one row shorter: for 4 rows mid is 2, and
                // distance 2 reaches row 0 but not a row 4.
                if (above < rows) {
                    const int64_t b = S(above);
                    if (b < best) {
                        best = b;
                        index = above;
                        if (b < quiet) break;
                    }
                }
            }
        }
        *cut = lo + index;
    }
    FreeMemoryInternal(buf);
    return msg;
}

struct Holes {
    int found = 0, position = 0, size = 0;
};

/* The sprocket holes along both sides: the series nearer the nominal length
 * (the right one on a tie). */
int FindHoles(const CFPSideState& s, const CFPInfo& info, const Units& u, int left, int w, Holes* out, int* soft) {
    const int margin = u.InY(0.12);
    const int shortest = std::max(1, u.InY(0.08));
    // Rows from one hole to the next: 3300 rows with 22 holes give 150. The caller has made sure
    // that nHolesNum is at least 5.
    const int pitch = int(double(info.nPaperLength) / info.nHolesNum + 0.5);
    // The pitch must hold the shortest hole and a margin on both sides of it. At 300 that is 24 +
    // 72 = 96 rows, so a pitch of 150 passes and one of 66 turns detection off. Returning 0 means
    // not searched, which is no error.
    if (pitch <= shortest + 2 * margin) {
        IMVA_LOG_AS(kL3, kSrc, kEngine,
                 "Warning!!The value of hole number or paper length is unreasonable, disable hole detection!!\n");
        return 0;
    }
    const int band = u.InX(0.6), right = left + w;
    // Each band reaches 0.6 inch to both sides of its paper edge, clipped to the image and kept
    // clear of the other edge's inner band. With left 100, w 2550 and band 180, the left band is 0
    // to 280 and the right one starts at 2470.
    const int l0 = std::max(0, left - band), l1 = std::min(left + band, right - band);
    const int r0 = std::max(left + band, right - band), r1 = std::min(right + band, s.nWidth);
    if (l1 - l0 < band || r1 - r0 < band) {
        IMVA_LOG_AS(kL3, kSrc, kEngine, "Warning!!The width is too small, disable hole detection!!\n");
        return 0;
    }
    const int reserve = u.InY(2);
    const int span = s.nRows + 2 * reserve;
    int32_t* buf = NewProfile(2 * span, soft);
    if (!buf) return -9;
    int32_t* prof[2] = {buf, buf + span};
    const int wMin = std::max(1, u.InX(0.08)), wMax = u.InX(0.32);
    int msg = cfpHolesHistogram(s.pImage + int64_t(l0) * s.nChannels, 8, s.nChannels, s.nColorSeq, l1 - l0, s.nRows,
                                s.nWidthStep, 1, band, 64, 48, 12, wMin, wMax, prof[0]);
    // The right side starts at its last column and steps by -1, so both scans run from the outside
    // inwards and can share the same limits.
    if (msg > 0)
        msg = cfpHolesHistogram(s.pImage + int64_t(r1 - 1) * s.nChannels, 8, s.nChannels, s.nColorSeq, r1 - r0,
                                s.nRows, s.nWidthStep, -1, band, 64, 48, 12, wMin, wMax, prof[1]);
    Holes h[2];
    // A hole may not use up the margins within the pitch: with pitch 150 and margin 36 the limit
    // is 78, not the 96 rows of 0.32 inch. The pitch test above keeps this larger than shortest.
    const int longest = std::min(u.InY(0.32), pitch - 2 * margin);
    const int limit = int(1.2 * info.nPaperLength + 0.5);
    for (int k = 0; k < 2 && msg > 0; ++k) {
        msg = cfpSeekHolePos(prof[k], s.nRows, info.nHolesNum, 1, shortest, longest, &h[k].found, &h[k].position,
                             &h[k].size);
        // A series placed 1.2 paper lengths down or further is dropped as if not found, leaving
        // the other side to decide.
        if (h[k].position >= limit) h[k] = Holes{};
    }
    FreeMemoryInternal(buf);
    if (msg <= 0) return msg;
    // For a length of 3300, positions 3290 on the left and 3315 on the right are 10 and 15 rows
    // off, so the left one is taken. If neither side has holes, the result has found at 0.
    if (h[0].found && h[1].found)
        *out = std::abs(h[0].position - info.nPaperLength) < std::abs(h[1].position - info.nPaperLength) ? h[0] : h[1];
    else
        *out = h[0].found ? h[0] : h[1];
    return 1;
}

/* Copies buffer rows -top .. cut + bottom - 1 into the page, reordering the
 * channels when the page's order differs. */
int CopyPage(const CFPSideState& s, int seqDes, int left, int w, int top, int height, uint8_t* page, int rowLen) {
    const int channels = seqDes == 0 ? 1 : (seqDes == 1 || seqDes == 3) ? 3 : 4;
    int sm[4] = {0, 0, 0, 0}, dm[4] = {0, 0, 0, 0};
    // The two maps are needed only when the orders differ. Gray is paired with gray alone, so in
    // calls from the engine it takes the plain row copy.
    if (seqDes != s.nColorSeq) {
        int msg = s.nChannels == 1 ? 1 : comGetRGBChannelSequence(s.nChannels, unsigned(s.nColorSeq), sm);
        if (msg > 0 && channels != 1) msg = comGetRGBChannelSequence(channels, unsigned(seqDes), dm);
        if (msg <= 0) return msg;
    }
    for (int r = 0; r < height; ++r) {
        // Page row r is buffer row r - top, so the first rows come from above the origin. The
        // caller limits top to nRowsAbove and the end to nRows.
        const uint8_t* src = s.pImage + int64_t(r - top) * s.nWidthStep + int64_t(left) * s.nChannels;
        uint8_t* dst = page + int64_t(r) * rowLen;
        if (seqDes == s.nColorSeq) {
            std::memcpy(dst, src, size_t(rowLen));
            continue;
        }
        for (int x = 0; x < w; ++x) {
            const uint8_t* p = src + x * s.nChannels;
            uint8_t* q = dst + x * channels;
            // Entry 3 goes first. If an order of three channels leaves it at its initial 0, this
            // write lands on channel 0 and the colour loop then puts the right value there; the
            // other way round it would spoil a colour.
            q[dm[3]] = p[sm[3]];
            for (int c = 0; c < 3; ++c) q[dm[c]] = p[sm[c]];
        }
    }
    return 1;
}

void WriteOutputs(int* ready, int* width, int* height, int* step, int r, int w, int h, int st) {
    // Each pointer is tested, because the engine also calls this to report that one of them was
    // null.
    if (ready) *ready = r, IMVA_LOG_AS(kL3, kSrc, kEngine, "pnDoGetDesImage[0]=%d\n", r);
    if (width) *width = w, IMVA_LOG_AS(kL3, kSrc, kEngine, "pnDesWidth[0]=%d\n", w);
    if (height) *height = h, IMVA_LOG_AS(kL3, kSrc, kEngine, "pnDesHeight[0]=%d\n", h);
    if (step) *step = st, IMVA_LOG_AS(kL3, kSrc, kEngine, "pnDesWidthStep[0]=%d\n", st);
}

}  // namespace

int ImvaCFPReset(int nSide) {
    IMVA_LOG(kL3, kSrc, "In\n");
    IMVA_LOG(kL6, kSrc, "In: nSide=%d\n", nSide);
    int msg = -2;
    if (nSide == 0 || nSide == 1) {
        Reset(nSide);
        msg = 1;
    }
    IMVA_LOG(kL3, kSrc, "MSGOut: %d\n", msg);
    return msg;
}

int ImvaCFPCheckImage(int nSide) {
    if (nSide != 0 && nSide != 1) {
        IMVA_LOG(kL1, kSrc, "Error!! Wrong parameters.\n");
        return 0;
    }
    const int status = g_side[nSide].nImageStatus;
    IMVA_LOG(kL3, kSrc, "ImvaCFPCheckImage - Side=%d, ImageStatus=%d\n", nSide, status);
    return status != 0 ? 1 : 0;
}

// Renumbers the rows so that row shift becomes row 0. A positive shift moves rows up and keeps at
// most T of those passing the origin; a negative one brings rows from above the origin back down.
int cfpImageShift(CFPSideState* state, const CFPInfo* info, int shift) {
    IMVA_LOG(kL4, kSrc, "In\n");
    if (shift == 0) return 1;
    if (!state || !info || !state->pImage || state->nWidth <= 0 || state->nRowsAbove + state->nRows <= 0 ||
        state->nWidthStep <= 0) {
        IMVA_LOG(kL4, kSrc, "MSGOut: %d\n", -2);
        return -2;
    }
    /* The buffer has room above the origin for the first strip's overlap
     * only, whatever a later call asks. */
    const int T = std::max(0, std::min(info->nOverlappedT, state->nKeepAbove));
    CFPSideState& s = *state;
    auto row = [&](int i) { return s.pImage + int64_t(i) * s.nWidthStep; };
    if (shift > 0) {
        const int sh = std::min(shift, s.nRows);
        // Goes upwards through the rows so that a row is read before another is written over it.
        // With shift 3300, 4200 rows and T 30, rows 3270 to 4199 move to -30 to 899, leaving 30
        // rows above and 900 below.
        for (int i = -s.nRowsAbove; i < s.nRows; ++i)
            if (i - sh >= -T) std::memmove(row(i - sh), row(i), size_t(s.nWidthStep));
        s.nRowsAbove = std::min(s.nRowsAbove + sh, T);
        s.nRows = std::max(s.nRows - sh, 0);
    } else {
        // sh is negative here, so subtracting it adds rows below the origin and adding it takes
        // them from those above.
        const int sh = std::max(shift, -T);
        // Goes from the last row back, since the rows now move towards higher indexes; rows that
        // would land past the capacity are dropped.
        for (int i = s.nRows - 1; i >= -s.nRowsAbove; --i)
            if (i - sh < s.nCapacity) std::memmove(row(i - sh), row(i), size_t(s.nWidthStep));
        s.nRowsAbove = std::max(s.nRowsAbove + sh, 0);
        s.nRows = std::min(s.nRows - sh, s.nCapacity);
    }
    IMVA_LOG(kL4, kSrc, "MSGOut: %d\n", 1);
    return 1;
}

int ImvaCFPContFormPaper(CFPInfo* pInfo, const uint8_t* pSrc, int nDepth, int nChannels, int nColorSeq, int nWidth,
                         int nHeight, int nWidthStep, int nResolutionX, int nResolutionY, int nColorSeqDes,
                         int* pnDoGetDesImage, uint8_t** pDes, int* pnDesWidth, int* pnDesHeight,
                         int* pnDesWidthStep) {
    IMVA_LOG(kL3, kSrc, "In\n");
    IMVA_LOG(kL3, kSrc, "In: pInfo=%p\n", (void*)pInfo);
    if (pInfo) {
        IMVA_LOG(kL3, kSrc, "In: nSide=%d, nIsFinished=%d\n", pInfo->nSide, pInfo->nIsFinished);
        IMVA_LOG(kL3, kSrc, "In: nPaperLength=%d, nHolesNum=%d, nOverlappedT=%d, nOverlappedB=%d\n",
                 pInfo->nPaperLength, pInfo->nHolesNum, pInfo->nOverlappedT, pInfo->nOverlappedB);
        IMVA_LOG(kL3, kSrc, "In: nDoCrop=%d, nDisableCutting=%d\n", pInfo->nDoCrop, pInfo->nDisableCutting);
    }
    IMVA_LOG(kL3, kSrc, "In: pSrc=%p\n", (const void*)pSrc);
    IMVA_LOG(kL3, kSrc, "In: nDepth=%d, nChannels=%d, nColorSeq=%d, nColorSeqDes=%d\n", nDepth, nChannels, nColorSeq,
             nColorSeqDes);
    IMVA_LOG(kL3, kSrc, "In: nWidth=%d, nHeight=%d, nWidthStep=%d\n", nWidth, nHeight, nWidthStep);
    IMVA_LOG(kL3, kSrc, "In: nResolutionX=%d, nResolutionY=%d\n", nResolutionX, nResolutionY);
    IMVA_LOG(kL3, kSrc, "In: pnDoGetDesImage=%p\n", (void*)pnDoGetDesImage);
    IMVA_LOG(kL3, kSrc, "In: pDes=%p, pDes[0]=%p\n", (void*)pDes, pDes ? (void*)*pDes : nullptr);
    IMVA_LOG(kL3, kSrc, "In: pnDesWidth=%p, pnDesHeight=%p, pnDesWidthStep=%p\n", (void*)pnDesWidth,
             (void*)pnDesHeight, (void*)pnDesWidthStep);

    // Holds the latest step's outcome. A failed work allocation leaves -9 here, which is returned
    // only if the call ends without a page; a page reports 1.
    int result = 1;
    bool page = false;
    int outW = 0, outH = 0, outStep = 0;
    // Every exit after the null test of pInfo goes through here, which keeps the outputs and the
    // side's state in step with the result.
    auto finish = [&](int res) {
        // Wrong parameters count as failures too, so a bad call in the middle of a document
        // discards the rows collected so far.
        if (res <= 0) {
            if (pInfo && (pInfo->nSide == 0 || pInfo->nSide == 1)) {
                ImvaCFPReset(pInfo->nSide);
                IMVA_LOG(kL3, kSrc, "Error!! Reset the %d side.\n", pInfo->nSide);
            }
            WriteOutputs(pnDoGetDesImage, pnDesWidth, pnDesHeight, pnDesWidthStep, 0, 0, 0, 0);
        } else if (page) {
            WriteOutputs(pnDoGetDesImage, pnDesWidth, pnDesHeight, pnDesWidthStep, 1, outW, outH, outStep);
        } else {
            // The document is over only when a finishing call brought no rows and gave no page.
            // While pages still come out the side is kept, because more of them may be buffered.
            if (pInfo->nIsFinished == 1 && (!pSrc || nHeight == 0)) {
                ImvaCFPReset(pInfo->nSide);
                IMVA_LOG(kL3, kSrc, "Finished!! Reset the %d side.\n", pInfo->nSide);
            }
            WriteOutputs(pnDoGetDesImage, pnDesWidth, pnDesHeight, pnDesWidthStep, 0, 0, 0, 0);
        }
        IMVA_LOG(kL3, kSrc, "MSGOut: %d\n", res);
        return res;
    };

    if (!pInfo) {
        /* no side to reset */
        WriteOutputs(pnDoGetDesImage, pnDesWidth, pnDesHeight, pnDesWidthStep, 0, 0, 0, 0);
        IMVA_LOG(kL3, kSrc, "MSGOut: %d\n", -2);
        return -2;
    }
    if (!pDes || !pnDoGetDesImage || !pnDesWidth || !pnDesHeight || !pnDesWidthStep || nHeight < 0 ||
        (pInfo->nSide != 0 && pInfo->nSide != 1))
        return finish(-2);
    auto channelsOf = [](int code) { return code == 0 ? 1 : (code == 1 || code == 3) ? 3 : 4; };
    const int desChannels = channelsOf(nColorSeqDes);
    // These tests also hold for a call without rows, which still has to pass a valid format,
    // width, step and resolution.
    if (nDepth != 8 || (nChannels != 1 && nChannels != 3 && nChannels != 4) || nColorSeq < 0 || nColorSeq > 5 ||
        nColorSeqDes < 0 || nColorSeqDes > 5 || ((nColorSeq == 0) != (nColorSeqDes == 0)) ||
        (nColorSeq >= 0 && nColorSeq <= 5 && channelsOf(nColorSeq) != nChannels) || nWidth <= 0 || int64_t(nWidthStep) < int64_t(nChannels) * nWidth ||
        nResolutionX < 50 || nResolutionY < 50) {
        IMVA_LOG(kL3, kSrc, "Error!! Not support mode.\n");
        return finish(-4);
    }
    const Units u{double(nResolutionX), double(nResolutionY)};
    const int oneInch = u.InY(1), reserve = u.InY(2), lookAhead = u.InY(3);
    for (int32_t* overlap : {&pInfo->nOverlappedT, &pInfo->nOverlappedB}) {
        // The clamped value is written back to the caller's structure, where cfpImageShift reads
        // it again.
        const int v = *overlap < 0 ? 0 : *overlap >= oneInch ? oneInch : *overlap;
        if (v != *overlap) {
            *overlap = v;
            IMVA_LOG(kL3, kSrc, "Warning!! Reset the parameter.\n");
        }
    }
    const CFPInfo& info = *pInfo;
    if (info.nPaperLength < oneInch || info.nPaperLength > u.InY(14) ||
        info.nPaperLength + info.nOverlappedT + info.nOverlappedB > u.InY(14) + 2 * oneInch)
        return finish(-2);
    // Short paper or a hole count out of range is no error; the cut is then placed by paper length
    // and paper end alone.
    bool holesOn = info.nPaperLength >= u.InY(2.5) && info.nHolesNum >= 5 && info.nHolesNum <= 50;
    if (!holesOn) IMVA_LOG(kL3, kSrc, "Disable hole detection, pInfo->nHolesNum=%d\n", info.nHolesNum);

    CFPSideState& s = g_side[info.nSide];
    // The first strip fixes width, step, channels and order until the side is reset.
    if (s.nImageStatus == 0) {
        ImvaCFPReset(info.nSide);
        if (nWidth < u.InX(1)) return finish(-2);
        s.nWidth = nWidth;
        s.nWidthStep = nWidthStep;
        s.nChannels = nChannels;
        s.nColorSeq = nColorSeq;
        // Room for a page, its overlaps, 3 inches of look-ahead and 2 of reserve: 11-inch paper at
        // 300 without overlaps gives 3300 + 900 + 600 = 4800 rows, or more if the strip itself is
        // taller.
        s.nCapacity = std::max(nHeight, lookAhead + info.nPaperLength + info.nOverlappedT + info.nOverlappedB + reserve);
        s.nKeepAbove = info.nOverlappedT;
        s.nTopRoom = reserve + info.nOverlappedT;
        const int64_t bytes = int64_t(nWidthStep) * (int64_t(s.nCapacity) + s.nTopRoom);
        s.pBuffer = NewBuffer(bytes);
        if (!s.pBuffer) return finish(-9);
        std::memset(s.pBuffer, 0, size_t(bytes));
        s.pImage = s.pBuffer + int64_t(s.nTopRoom) * nWidthStep;
        s.nImageStatus = 1;
    } else if (s.nChannels != nChannels || s.nColorSeq != nColorSeq) {
        /* A later strip of another pixel format would be read with the
         * first strip's layout. */
        IMVA_LOG(kL3, kSrc, "Error!! Not support mode.\n");
        return finish(-4);
    } else if (int64_t(s.nRows) + nHeight > int64_t(s.nCapacity) - s.nKeepAbove) {
        const int64_t grown = int64_t(s.nRows) + nHeight + lookAhead + s.nKeepAbove + info.nOverlappedB + reserve;
        const int64_t oldBytes = int64_t(s.nWidthStep) * (int64_t(s.nCapacity) + s.nTopRoom);
        // A row count beyond 32 bits becomes -1, which NewBuffer refuses, so the call ends with
        // -9.
        const int64_t bytes = grown > INT32_MAX ? -1 : int64_t(s.nWidthStep) * (grown + s.nTopRoom);
        uint8_t* buf = NewBuffer(bytes);
        if (!buf) return finish(-9);
        // The whole old block is copied, room above the origin included. As nTopRoom does not
        // change, negative rows keep their numbers, and the origin only has to be set again in the
        // new block.
        std::memcpy(buf, s.pBuffer, size_t(oldBytes));
        std::memset(buf + oldBytes, 0, size_t(bytes - oldBytes));
        FreeMemoryInternal(s.pBuffer);
        s.pBuffer = buf;
        s.pImage = buf + int64_t(s.nTopRoom) * s.nWidthStep;
        s.nCapacity = int(grown);
    }
    if (s.nWidth < u.InX(1.6))
        IMVA_LOG(kL3, kSrc, "Warning!!Too small document. Disable cropping left/right sides.\n");
    if (pSrc && nHeight > 0) {
        const int copy = std::min(nWidthStep, s.nWidthStep);
        for (int r = 0; r < nHeight; ++r) {
            uint8_t* dst = s.pImage + int64_t(s.nRows + r) * s.nWidthStep;
            std::memcpy(dst, pSrc + int64_t(r) * nWidthStep, size_t(copy));
            /* A narrower strip leaves no rows of an earlier page behind. */
            std::memset(dst + copy, 0, size_t(s.nWidthStep - copy));
        }
        s.nRows += nHeight;
    }
    // Until an end is found, the buffer's last row stands in for it; endFound tells the two apart.
    int paperEnd = s.nRows;
    bool endFound = false;
    // Less than an inch is not searched. On a finishing call without rows this ends the document,
    // so a remainder of 299 rows at 300 is dropped.
    if (s.nRows < oneInch) return finish(result);

    const int n = std::max(1, u.InY(0.02)), nX = std::max(1, u.InX(0.02));
    // Scales with the window: 0.48 inch of columns for each of the n rows, or 144 * 6 = 864 at
    // 300.
    const int rowThreshold = int(u.resX * 0.48 * n + 0.5), colThreshold = int(u.resY * 0.48 * nX + 0.5);
    int soft = 0;
    if (!s.nTopFound) {
        int found = 0, start = 0, end = 0;
        // Rows above the origin are searched too. They exist here when an earlier page was cut
        // without a top having been found.
        const int msg = PaperSpan(s, -s.nRowsAbove, s.nRowsAbove + s.nRows, false, n, rowThreshold, 0, &found, &start,
                                  &end, &soft);
        if (soft) {
            result = soft;
            IMVA_LOG(kL3, kSrc, "Warning!!Cropping Top failed! Use the default position. nMsg=%d\n", soft);
        } else if (msg <= 0) {
            IMVA_LOG(kL3, kSrc, "Error!!Failed: nMsg=%d\n", msg);
            return finish(msg);
        }
        if (msg > 0) result = msg;
        if (found) {
            s.nTopFound = 1;
            // start counts from the first row searched. With 30 rows above the origin, start 10
            // gives -20 and the rows move down by 20.
            const int top = start - s.nRowsAbove;
            const int msgShift = cfpImageShift(&s, pInfo, top);
            if (msgShift <= 0) return finish(msgShift);
            /* The paper end, counted from the new origin. */
            paperEnd = end - start;
            endFound = true;
        } else if (!info.nIsFinished) {
            // More strips may still bring the top. A finishing call goes on instead, taking row 0
            // as the top.
            return finish(result);
        }
    }
    // Before the end of the document a page waits for its length and 3 more inches, 4200 rows for
    // 11 inches at 300, so the default cut range and the bottom overlap are already buffered.
    if (!(info.nIsFinished || (s.nTopFound && s.nRows >= info.nPaperLength + lookAhead))) return finish(result);
    if (s.nRows <= 0) return finish(result);

    /* Left and right edges from the rows of about one page. */
    int left = 0, w = s.nWidth;
    {
        // Stops half an inch short of the page's nominal end but takes at least one inch: 3300
        // rows at 300 give 3150.
        const int rows = std::min(
            s.nRows, int(std::max(1.0, info.nPaperLength / u.resY - 0.5) * u.resY + 0.5));
        int found = 0, start = 0, end = 0, sf = 0;
        const int msg = PaperSpan(s, 0, rows, true, nX, colThreshold, u.InX(1.6), &found, &start, &end, &sf);
        if (sf) {
            soft = result = sf;
            IMVA_LOG(kL3, kSrc, "Warning!!Cropping Left and Right failed! Use the original width. nMsg=%d\n", sf);
        } else if (msg <= 0) {
            IMVA_LOG(kL3, kSrc, "Error!!Failed: nMsg=%d\n", msg);
            return finish(msg);
        } else if (found) {
            result = msg;
            left = start;
            w = std::min(end, s.nWidth) - start;
            // FindHoles needs a band of 0.6 inch at each edge, so 1.2 inches is the least width
            // that holds both.
            if (w / u.resX < 1.2) {
                holesOn = false;
                IMVA_LOG(kL3, kSrc, "Warning!!Cropping width is too small! Disable hole detection.\n");
            }
        } else {
            result = msg;
            // Without paper edges there is nothing to place the hole bands by; left and w keep the
            // full image width.
            holesOn = false;
            IMVA_LOG(kL3, kSrc, "Warning!!Cropping left and Right failed! Disable hole detection.\n");
        }
    }
    const int cutRange = u.InY(0.24);
    // The default range lies 0.24 inch to either side of the nominal length: 3228 to 3372 for 3300
    // rows at 300.
    int lo = std::max(0, info.nPaperLength - cutRange), hi = std::min(info.nPaperLength + cutRange, s.nRows);
    Holes holes;
    if (holesOn) {
        int sf = 0;
        const int msg = FindHoles(s, info, u, left, w, &holes, &sf);
        if (sf) {
            result = sf;
            IMVA_LOG(kL3, kSrc, "Warning!!Detect hole failed! Use the default position. nMsg=%d\n", sf);
        } else if (msg < 0) {
            IMVA_LOG(kL3, kSrc, "Error!!Failed: nMsg=%d\n", msg);
            return finish(msg);
        } else if (msg > 0) {
            result = msg;
        } else if (result == -9) {
            IMVA_LOG(kL3, kSrc, "Warning!!Detect hole failed! Use the default position. nMsg=%d\n", result);
        }
    }
    if (holes.found) {
        const int margin = u.InY(0.12);
        const int pitch = int(double(info.nPaperLength) / info.nHolesNum + 0.5);
        // What the pitch leaves after the hole and its margins is the play around the found
        // position. Pitch 150, hole 48 and margins of 36 give 30, so position 3310 allows cuts
        // from 3280 to 3340. At 0 the range is empty and no quiet row is sought.
        const int d = std::max(0, pitch - holes.size - 2 * margin);
        lo = std::max(margin, holes.position - d);
        hi = std::min(holes.position + d, s.nRows - margin);
    } else {
        int found = 0, start = 0, end = 0, sf = 0;
        // The paper end is searched again only without holes; with them it stays as the top search
        // left it, or at nRows.
        const int msg = PaperSpan(s, 0, s.nRows, false, n, rowThreshold, 0, &found, &start, &end, &sf);
        if (sf) {
            result = sf;
            IMVA_LOG(kL3, kSrc, "Warning!!Cropping Bottom failed! Use the default position. nMsg=%d\n", sf);
        } else if (msg <= 0) {
            IMVA_LOG(kL3, kSrc, "Error!!Failed: nMsg=%d\n", msg);
            return finish(msg);
        } else {
            result = msg;
            if (found) {
                paperEnd = end;
                endFound = true;
            }
        }
    }
    // The middle of the range is the default, unless the paper ends sooner.
    int cut = std::min(paperEnd, (lo + hi) >> 1);
    const int slack = u.InY(0.2);
    // A quiet row is sought only if the paper runs more than 0.2 inch beyond the range. Otherwise
    // the sheet ends about here and needs no cut through print.
    if (!info.nDisableCutting && paperEnd > hi + slack && hi > lo) {
        int sf = 0;
        const int msg = QuietRow(s, u, left, w, lo, hi, &cut, &sf);
        if (sf) {
            result = sf;
        } else if (msg <= 0) {
            IMVA_LOG(kL3, kSrc, "Error!!Failed: nMsg=%d\n", msg);
            return finish(msg);
        } else {
            result = msg;
        }
    }
    // Avoids a last page of a few rows: with cut 3300 and slack 60, an end at 3340 moves the cut
    // to 3340, while one at 3400 leaves the rest for another page. An end that was merely assumed
    // does not count.
    if (info.nIsFinished && endFound && cut < paperEnd && paperEnd <= cut + slack) cut = paperEnd;
    if (cut <= 0 || (info.nDoCrop == 1 && w <= 0)) return finish(result);

    // Must come after the hole and quiet row searches, which need the measured edges even if the
    // page keeps its full width.
    if (info.nDoCrop != 1) {
        left = 0;
        w = s.nWidth;
    }
    cut = std::min(cut, s.nRows);
    // Overlaps are limited to the rows that exist, so a page with nothing above it, or the last
    // one, can be shorter than length plus both overlaps.
    const int top = std::min(info.nOverlappedT, s.nRowsAbove);
    const int bottom = std::min(info.nOverlappedB, s.nRows - cut);
    const int height = top + cut + bottom;
    // Page rows are packed without padding, and this length is also the step reported to the
    // caller.
    const int rowLen = desChannels * w;
    // A block supplied by the caller must hold height * rowLen bytes, as its size is not passed
    // in.
    const bool allocated = *pDes == nullptr;
    if (allocated) {
        const int64_t bytes = int64_t(height) * rowLen;
        *pDes = static_cast<uint8_t*>(bytes > 0 && bytes <= UINT32_MAX ? comAllocateMemory(nullptr, uint32_t(bytes))
                                                                      : nullptr);
        if (!*pDes) {
            IMVA_LOG(kL1, kSrc, "Error!! - Memory allocated. AllocatedSize=%u\n", unsigned(bytes));
            return finish(-9);
        }
    }
    int msg = CopyPage(s, nColorSeqDes, left, w, top, height, *pDes, rowLen);
    // Must follow the copy, because it overwrites the page's rows. It shifts by cut without
    // bottom, so the overlap rows are also the first rows of the next page, and this page's last
    // rows become that page's top overlap.
    if (msg > 0) msg = cfpImageShift(&s, pInfo, cut);
    if (msg <= 0) {
        // Only a block allocated in this call is freed; the caller's own stays, with whatever was
        // already copied into it.
        if (allocated) {
            FreeMemoryBlock(*pDes);
            *pDes = nullptr;
        }
        IMVA_LOG(kL3, kSrc, "Error!!Failed: nMsg=%d\n", msg);
        return finish(msg);
    }
    // Has to be set before finish runs, as finish reads page and the sizes by reference.
    page = true;
    outW = w;
    outH = height;
    outStep = rowLen;
    return finish(1);
}

}  // namespace imva
