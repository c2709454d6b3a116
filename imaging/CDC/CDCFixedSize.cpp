/* Fixed-size documents: the laminator sizes, the search of a document of a
 * caller's size by its straight edges, and the laminator cut that returns
 * the document's box or writes the cut page. */
#include <algorithm>
#include <cstring>
#include <vector>

#include "CDCCommon.h"
#include "CDCEdgeProcessing.h"
#include "CDCIdCard.h"
#include "CDCPageEntry.h"
#include "CDCPageFix.h"
#include "CDCResizeImage.h"

namespace imva {
namespace {

// Finds a document of known size on a page image and either returns its box or writes the cut
// page. Both page-level functions go through FoundBox, which calls ImvaLaminatorFixedSize; that
// one picks the straight-edge search or cdcTaiwanIDCard by type, and FoundBox turns its status
// into a pair and a box. The edge search works on a grid of 100 samples per unit of length and
// scales its result back, so boxes passed between the functions are in page pixels. Nothing is
// kept between calls, and a core status other than kCdcOk comes with the whole page as its box.
constexpr const char* kDoc = "CDCDocProcess.c";
constexpr const char* kCore = "CDCCropDeskewContLib.c";
constexpr const char* kEntry = "CDCCropDeskewCont.c";

struct Box {
    long x, y, w, h;
};

/* Work blocks of the library allocator, zeroed, freed with the holder. */
struct Blocks {
    std::vector<void*> taken;
    // Runs on every way out of the owning function, so an early break needs no cleanup of its own.
    // A holder must not be copied: the copy would hold the same pointers and free them a second
    // time.
    ~Blocks() {
        for (void* b : taken) FreeMemoryInternal(b);
    }
    // Returns null and sets *status to kCdcNoMemory on failure, and leaves *status alone on
    // success. No constructor runs, so T has to be a plain type for which all-zero bytes are a
    // valid value.
    template <typename T>
    T* Take(uint64_t count, int* status) {
        void* b = cdcAllocateMemoryInternal(nullptr, count * sizeof(T));
        if (!b) {
            IMVA_LOG(kCdcL1, kDoc, "Error!! - Memory allocated. AllocatedSize=%u\n", unsigned(count * sizeof(T)));
            *status = kCdcNoMemory;
            return nullptr;
        }
        memset(b, 0, count * sizeof(T));
        taken.push_back(b);
        return static_cast<T*>(b);
    }
};

/* Writes the box (x, y, w, h) of the source into *dst (a new block when
 * null) in the output's channel order, row by row from the top and pixel by
 * pixel from the left, each pixel read whole before it is written: a cut
 * into the source itself is sound when its pixels and rows are no wider
 * than the source's, and refused otherwise. */
CdcStatusPair Cut(const uint8_t* src, uint8_t** dst, long srcBpp, long srcSeq, long srcStride, long dstSeq,
                  long doSetStride, long setStride, long x, long y, long w, long h) {
    // The output pixel size follows from the sequence alone: 0 gives one byte, 1 and 3 give three,
    // and anything else gives four. Without a caller's stride the rows are packed, so 942 pixels
    // of sequence 1 take 2826 bytes with no padding.
    const long dstBpp = dstSeq == 0 ? 1 : dstSeq == 1 || dstSeq == 3 ? 3 : 4;
    const long stride = doSetStride ? setStride : dstBpp * w;
    const bool self = *dst == src;
    if (self && (dstBpp > srcBpp || stride > srcStride)) {
        IMVA_LOG(kCdcL1, kEntry, "Error!! Wrong parameters.\n");
        return {-1007, -4003};
    }
    bool allocated = false;
    if (!*dst) {
        // The block has a full stride for every row, the last one included. With a caller's stride
        // wider than the pixels, the bytes after each row's last pixel are not written here.
        const uint64_t size = uint64_t(stride) * uint64_t(h);
        *dst = static_cast<uint8_t*>(cdcAllocateMemory(nullptr, size));
        if (!*dst) {
            IMVA_LOG(kCdcL1, kEntry, "Error!! - Memory allocated. AllocatedSize=%u\n", unsigned(size));
            return {-1012, -4001};
        }
        allocated = true;
    }
    const uint8_t* from = src + y * srcStride + x * srcBpp;
    // The fast path needs the same layout on both sides and two different buffers. A cut into the
    // source itself goes through the loops below even when the layouts match, because its rows may
    // overlap and memcpy does not allow that.
    if (!self && srcSeq == dstSeq && srcBpp == dstBpp) {
        for (long r = 0; r < h; ++r) memcpy(*dst + r * stride, from + r * srcStride, size_t(w * dstBpp));
        return {0, 0};
    }
    int sp[4], dp[4];
    if (cdcGetRGBChannelSequence(int(srcBpp), int(srcSeq), sp) < 1 ||
        cdcGetRGBChannelSequence(int(dstBpp), int(dstSeq), dp) < 1) {
        IMVA_LOG(kCdcL1, kEntry, "Error!! Wrong parameters.\n");
        // Only a block made by this call is freed, and *dst goes back to null so the caller never
        // sees a dangling pointer. A buffer that the caller supplied stays the caller's.
        if (allocated) {
            IMVA_LOG(kCdcL9, kEntry, "In: Free memory-*pDst=%p\n", static_cast<void*>(*dst));
            FreeMemoryBlock(*dst);
            *dst = nullptr;
        }
        return {-1007, -4003};
    }
    for (long r = 0; r < h; ++r) {
        const uint8_t* s = from + r * srcStride;
        uint8_t* o = *dst + r * stride;
        if (dstBpp == 1) {
            // In a cut into the source itself the two rows can share bytes, for instance when the
            // box starts a few pixels from the left in row 0, so this has to be memmove.
            memmove(o, s, size_t(w));
            continue;
        }
        for (long c = 0; c < w; ++c, s += srcBpp, o += dstBpp) {
            // All four values are read before any is written, since o can point into the same
            // pixel as s. The fourth channel is stored first: should dp[3] name the same byte as a
            // colour, the colour written after it stays.
            const uint8_t a = s[sp[3]], R = s[sp[0]], G = s[sp[1]], B = s[sp[2]];
            o[dp[3]] = a, o[dp[0]] = R, o[dp[1]] = G, o[dp[2]] = B;
        }
    }
    return {0, 0};
}

/* The laminator core's box on a caller's page, cut to the page: the whole
 * page when nothing was found (status -1024 when the core left the page
 * unprocessed); after a failure the pair to report and an empty box. */
CdcStatusPair FoundBox(const uint8_t* src, long srcBpp, long srcSeq, long width, long height, long stride, long resX,
                       long resY, long type, double docLong, double docShort, double borderL, double borderS,
                       long* found, long box[4]) {
    CdcStatusPair pair{0, 0};
    long x = 0, y = 0, w = 0, h = 0;
    // Only the low two bits of type count, and just 1 and 3 select the ID card. Type 2 becomes 0,
    // the search by the caller's size, and type 5 becomes 1.
    const long lfs = (type & 3) == 1 || (type & 3) == 3 ? type & 3 : 0;
    // The check of the box is switched off here (checkBox 0), so an ID card's box can come back
    // reaching past the page. The lines below bring it inside before anyone reads pixels with it.
    const int core = ImvaLaminatorFixedSize(src, 8, srcBpp, srcSeq, width, height, stride, resX, resY, 0, found,
                                            nullptr, &x, &y, &w, &h, 0, lfs, docLong, docShort, borderL, borderS);
    if (core == kCdcOk && w > 0 && h > 0) {
        x = std::max(x, 0L), y = std::max(y, 0L);
    } else if (core == 106) {
        // 106 means that the page does not suit the document's size or that the checked box was
        // unusable. It is reported as plain success with the whole page, without the warning of
        // the next branch.
        x = y = 0, w = width, h = height;
    } else if (core >= 0 || core == -kCdcNoEdge) {
        // Also reached when the core reports kCdcOk with an empty box, as the first branch
        // requires a positive width and height.
        IMVA_LOG(kCdcL1, kEntry, "Warning!! Unprocessed\n");
        pair = {-1024, 0};
        x = y = 0, w = width, h = height;
    } else {
        pair = cdcPageStatus(core);
        x = y = w = h = 0;
    }
    // Cuts the far sides to the page. With x = 30, w = 942 and a page 960 wide, the right end 972
    // becomes 960 and w becomes 930.
    if (pair.result == 0) w = std::min(x + w, width) - x, h = std::min(y + h, height) - y;
    box[0] = x, box[1] = y, box[2] = w, box[3] = h;
    return pair;
}

}  // namespace

// Types 1 and 3 ignore the caller's numbers and use the built-in size; types 0 and 2 take the
// caller's, with both sides at least 1.0. On failure no output is written, so the status must be
// looked at before the sizes are used. As type is unsigned, a negative value arrives as a huge one
// and fails the check against 3.
int cdcGetLFSDocSize(unsigned type, int* patternCount, double* docLong, double* docShort, double* borderL,
                     double* borderS, double callerLong, double callerShort, double callerBorderL,
                     double callerBorderS) {
    IMVA_LOG(kCdcL4, kDoc, "In\n");
    int status = kCdcOk;
    if (!docLong || !docShort || !borderL || !borderS) {
        IMVA_LOG(kCdcL1, kDoc, "Error!! Wrong arg.\n");
        status = kCdcWrongParams;
    } else if (type > 3) {
        IMVA_LOG(kCdcL1, kDoc, "Error!! Wrong parameters.\n");
        status = kCdcWrongParams;
    } else if (type == 1 || type == 3) {
        if (patternCount) *patternCount = 1;
        *docLong = 3.14, *docShort = 1.89, *borderL = 0.32, *borderS = 0.32;
    } else if (callerLong < 1.0 || callerShort < 1.0) {
        IMVA_LOG(kCdcL1, kDoc, "Error!! Wrong parameters.\n");
        status = kCdcUnsupported;
    } else {
        // A border below 0.04 is less than 4 samples on the search grid and is turned into 0. A
        // zero border switches off the search for that axis and the upper limit on the page's size
        // there, so the document is then reported as not found.
        if (patternCount) *patternCount = 1;
        *docLong = callerLong, *docShort = callerShort;
        *borderL = callerBorderL < 0.04 ? 0.0 : callerBorderL;
        *borderS = callerBorderS < 0.04 ? 0.0 : callerBorderS;
    }
    IMVA_LOG(kCdcL4, kDoc, "MSGOut: %d\n", status);
    return status;
}

// Scales the page to the grid, marks edges, counts strong edge samples per column and per row, and
// looks for a pair of opposite sides near the page's borders on each axis. Both axes must succeed
// for *doGetDoc to be 1. Finding nothing is no error: the status stays kCdcOk and the box is the
// whole page.
int cdcBoundaryRemoveFixedSize(unsigned type, const uint8_t* src, int channels, int sequence, int width, int height,
                               int stride, int resX, int resY, int* doGetDoc, int* outX, int* outY, int* sizeX,
                               int* sizeY, double docLong, double docShort, double borderL, double borderS) {
    IMVA_LOG(kCdcL4, kDoc, "In\n");
    int status = kCdcOk;
    Box box{0, 0, width, height};
    int found = 0;
    Blocks blocks;
    do {
        if (sequence < 0 || sequence > 5 || type > 3) {
            IMVA_LOG(kCdcL1, kDoc, "Error!! Wrong parameters.\n");
            status = kCdcUnsupported;
            break;
        }
        if ((channels != 1 && channels != 3 && channels != 4) || !cdcSequenceFits(channels, sequence)) {
            IMVA_LOG(kCdcL1, kDoc, "Error!! Not support.\n");
            status = kCdcUnsupported;
            break;
        }
        if (!src || width < 1 || height < 1 || stride < 1 || !doGetDoc || !outX || !outY || !sizeX || !sizeY) {
            IMVA_LOG(kCdcL1, kDoc, "Error!! Wrong parameters.\n");
            status = kCdcWrongParams;
            break;
        }
        if (resX < 50 || resY < 50) {
            IMVA_LOG(kCdcL1, kDoc, "Error!! Not support.\n");
            status = kCdcUnsupported;
            break;
        }
        double dl = 0, ds = 0, bl = 0, bs = 0;
        status = cdcGetLFSDocSize(type, nullptr, &dl, &ds, &bl, &bs, docLong, docShort, borderL, borderS);
        if (status < 1) break;
        // The document is expected to lie the same way round as the page: its long side runs along
        // x when the page has at least as many columns as rows. A square page counts as wide. The
        // borders swap along with the sides.
        const bool wide = width >= height;
        const int X = CdcRound((wide ? dl : ds) * 100), Y = CdcRound((wide ? ds : dl) * 100);
        const double bx = wide ? bl : bs, by = wide ? bs : bl;
        const int BX = CdcRound(bx * 100), BY = CdcRound(by * 100);
        // The margin around the grid is a multiple of 8 plus 4 and at least 12 samples more than
        // both borders together. Borders of 0.32 and 0.32 give 64, then (64 + 15) & ~7 = 72, then
        // 76.
        const int m = ((CdcRound((bx + by) * 100) + 15) & ~7) + 4;
        const float fx = resX / 100.0f, fy = resY / 100.0f;
        int W = 0, H = 0, H2 = 0, origin = 0;
        status = cdcGetResizeInfo(width, height, height, 0, &W, &H, &H2, &origin, fx, fy);
        if (status < 1) break;
        const int S = W + 2 * m;
        // Widened to 64 bits before multiplying, so a large page cannot overflow int here.
        const uint64_t plane = uint64_t(S) * uint64_t(H + 2 * m);
        // Each block is requested only if the one before it succeeded, so a null rows stands for a
        // failure anywhere in the chain, and the first failure has already set the status.
        uint8_t* lum = blocks.Take<uint8_t>(plane, &status);
        uint8_t* chr = lum ? blocks.Take<uint8_t>(plane, &status) : nullptr;
        uint8_t* edge = chr ? blocks.Take<uint8_t>(plane, &status) : nullptr;
        uint8_t* org = edge ? blocks.Take<uint8_t>(uint64_t(S) * H, &status) : nullptr;
        int* cols = org ? blocks.Take<int>(uint64_t(W), &status) : nullptr;
        int* rows = cols ? blocks.Take<int>(uint64_t(H), &status) : nullptr;
        if (!rows) break;
        IMVA_LOG(kCdcL5, kDoc, "pScaledImageLum=%p\n", static_cast<void*>(lum));
        IMVA_LOG(kCdcL5, kDoc, "pScaledImageChr=%p\n", static_cast<void*>(chr));
        // Index of the page's first sample inside the margins. Positions up to m samples outside
        // the page, on any side, still fall inside the lum, chr and edge blocks; org has no rows
        // above or below the page.
        const size_t at = size_t(m) * S + m;
        CdcTwoInputs two{};
        two.chrominance = channels != 1;
        two.block = src;
        two.org = org;
        two.lum = lum + at;
        two.chr = chr + at;
        cdcGetFixedSize(&two.cbStep, &two.crStep);
        two.channels = channels, two.sequence = sequence, two.width = width, two.lines_ = height;
        two.stride = stride, two.outWidth = W, two.outHeight = H, two.outStride = S;
        two.scaleX = fx, two.scaleY = fy;
        status = cdcResizeFromTwoInputs(two);
        if (status < 1) break;
        MDBG_IMG(5, lum, S, H + 2 * m, S, kImgGray, 100, 100, "ImvaCDC_LFS_ScaledImageLum.tif");
        MDBG_IMG(5, chr, S, H + 2 * m, S, kImgGray, 100, 100, "ImvaCDC_LFS_ScaledImageChr.tif");
        // Refuses a page that cannot be this document plus its borders. For a wide page and the
        // built-in size, X = 314, Y = 189 and both borders are 32, so W must be 310 to 385 and H
        // 185 to 260. The slack of 4 samples allows for scaling and scan tolerance. With a zero
        // border only the lower limit remains.
        if (W < X - 4 || (BX > 0 && W >= X + 2 * (BX + 4)) || H < Y - 4 || (BY > 0 && H >= Y + 2 * (BY + 4))) {
            status = 106;
            break;
        }
        IMVA_LOG(kCdcL5, kDoc, "pEdgeImage=%p\n", static_cast<void*>(edge));
        status = cdcGetDocEdges(0, 1, 0, 0, lum + at, W, H, S, edge + at, W, H, S, 0, 0, 56, 56, 0, 0, 0, nullptr,
                                nullptr);
        // Works on the same edge map as the luminance pass, so the count below sees one combined
        // result. A one-channel page has no colour planes and skips this pass.
        if (status >= 1 && channels != 1) status = cdcGetDocEdgesChrominance(chr + at, W, H, S, edge + at, W, H, S, 12);
        if (status < 1) break;
        MDBG_IMG(5, edge, S, H + 2 * m, S, kImgGray, 100, 100, "ImvaCDC_LFS_edge.tif");
        for (int y = 0; y < H; ++y) {
            const uint8_t* e = edge + at + size_t(y) * S;
            // Projects the edge map on both axes: a straight vertical side piles up in a few
            // columns and a horizontal one in a few rows. The counters rely on Take having zeroed
            // them.
            for (int x = 0; x < W; ++x)
                if (e[x] & kStrongEdge) ++cols[x], ++rows[y];
        }
        /* A side edge covers 70 % of the side it runs along: a column is
         * compared with the document's height, a row with its width. */
        auto search = [](const int* count, int n, int border, int extent, int threshold, int* first, int* size) {
            // With no border there is no band to search, so the axis fails and the whole page is
            // returned.
            if (border <= 0) return false;
            int a = -1, b = -1;
            for (int i = 0; i < std::min(border, n) && a < 0; ++i)
                if (count[i] >= threshold) a = i;
            for (int i = n - 1; i >= std::max(n - border, 0) && b < 0; --i)
                if (count[i] >= threshold) b = i;
            if (a < 0 || b < 0) return false;
            // Both end lines belong to the document: a = 10 and b = 323 give 314. The size may
            // differ from the expected one by about 10 %, so an extent of 314 accepts 283 to 344.
            // This rejects a pair in which one line is something other than the document's side.
            const int d = b - a + 1;
            if (d < CdcRound(0.9 * extent) || d >= CdcRound(1.1 * extent)) return false;
            *first = a, *size = d;
            return true;
        };
        int left = 0, w = 0, top = 0, h = 0;
        if (search(cols, W, BX, X, CdcRound(0.7 * Y), &left, &w) && search(rows, H, BY, Y, CdcRound(0.7 * X), &top, &h)) {
            // Back to page pixels, rounded to the nearest. At a resolution of 300 fx is 3, so left
            // = 10 and w = 314 become x0 = 30 and sx = 942. Rounding can carry the far side past
            // the page, hence the cuts that follow.
            long x0 = long(fx * left + 0.5f), sx = long(fx * w + 0.5f);
            long y0 = long(fy * top + 0.5f), sy = long(fy * h + 0.5f);
            if (x0 < 0) sx += x0, x0 = 0;
            if (x0 + sx > width) sx = width - x0;
            if (y0 < 0) sy += y0, y0 = 0;
            if (y0 + sy > height) sy = height - y0;
            box = {x0, y0, sx, sy};
            found = 1;
        }
    } while (false);
    // The steps above stop only on a status below 1. A positive status other than kCdcOk can
    // therefore get through the search, and its box is dropped here.
    if (status != kCdcOk) box = {0, 0, width, height}, found = 0;
    // The refusal of null pointers also ends up here, so each output is tested again before it is
    // written.
    if (doGetDoc) *doGetDoc = found;
    if (outX) *outX = int(box.x);
    if (outY) *outY = int(box.y);
    if (sizeX) *sizeX = int(box.w);
    if (sizeY) *sizeY = int(box.h);
    IMVA_LOG(kCdcL4, kDoc, "Out: DoGetDoc=%d\n", found);
    IMVA_LOG(kCdcL4, kDoc, "Out: X=%d\n", int(box.x));
    IMVA_LOG(kCdcL4, kDoc, "Out: Y=%d\n", int(box.y));
    IMVA_LOG(kCdcL4, kDoc, "Out: SizeX=%d\n", int(box.w));
    IMVA_LOG(kCdcL4, kDoc, "Out: SizeY=%d\n", int(box.h));
    IMVA_LOG(kCdcL4, kDoc, "MSGOut: %d\n", status);
    return status;
}

// Checks the page, runs the detector chosen by lfsType and writes the outputs, on failure too. The
// unnamed parameter is ignored. lfsType 2 passes the checks but selects no detector: it returns
// kCdcOk with the whole page and nothing found.
int ImvaLaminatorFixedSize(const uint8_t* src, long bitsPerSample, long channels, long sequence, long width,
                           long height, long stride, long resX, long resY, long, long* doGetDoc, long* docType,
                           long* outX, long* outY, long* sizeX, long* sizeY, long checkBox, long lfsType,
                           double docLong, double docShort, double borderL, double borderS) {
    IMVA_LOG(kCdcL3, kCore, "In\n");
    int status = kCdcOk;
    int found = 0, type = 0;
    Box box{0, 0, width, height};
    if (bitsPerSample != 8 || sequence < 0 || sequence > 5) {
        IMVA_LOG(kCdcL1, kCore, "Error!! Wrong parameters.\n");
        status = kCdcUnsupported;
    } else if ((channels != 1 && channels != 3 && channels != 4) || !cdcSequenceFits(channels, sequence)) {
        IMVA_LOG(kCdcL1, kCore, "Error!! Not support.\n");
        status = kCdcUnsupported;
    } else if (!src || width < 1 || height < 1 || stride < 1 || !doGetDoc || !outX || !outY || !sizeX || !sizeY) {
        IMVA_LOG(kCdcL1, kCore, "Error!! Wrong parameters.\n");
        status = kCdcWrongParams;
    } else if (resX < 50 || resY < 50) {
        IMVA_LOG(kCdcL1, kCore, "Error!! Not support.\n");
        status = kCdcUnsupported;
    } else if (lfsType < 0 || lfsType > 3) {
        IMVA_LOG(kCdcL1, kCore, "Error!! Wrong parameters.\n");
        status = kCdcWrongParams;
    } else if (lfsType == 0 || lfsType == 1 || lfsType == 3) {
        int x = 0, y = 0, w = 0, h = 0, kind = 0;
        if (lfsType == 0)
            status = cdcBoundaryRemoveFixedSize(0, src, int(channels), int(sequence), int(width), int(height),
                                                int(stride), int(resX), int(resY), &found, &x, &y, &w, &h, docLong,
                                                docShort, borderL, borderS);
        else
            status = cdcTaiwanIDCard(src, int(channels), int(sequence), int(width), int(height), int(stride),
                                     int(resX), int(resY), lfsType == 3, &found, &kind, &x, &y, &w, &h);
        box = {x, y, w, h};
        type = kind;
        /* The ID card's box may reach past the page (its widened border):
         * the callers cut it, unless asked to check it as a found document's. */
        if (status >= 1 && (lfsType == 0 || checkBox)) {
            // Both corners are moved inside the page as inclusive pixel positions and the size is
            // taken again from them. For x = -5, w = 330 and a page 320 wide, x0 = 0, x1 =
            // min(324, 319) = 319 and the width is 320.
            const long x0 = std::min(std::max(box.x, 0L), width - 1), y0 = std::min(std::max(box.y, 0L), height - 1);
            const long x1 = std::min(std::max(box.x + box.w - 1, 0L), width - 1);
            const long y1 = std::min(std::max(box.y + box.h - 1, 0L), height - 1);
            box = {x0, y0, x1 - x0 + 1, y1 - y0 + 1};
            // An empty box can end up here: x = 10 with w = 0 gives x1 = 9 and a width of 0. It
            // becomes 106, and the box is then replaced by the whole page.
            if (box.w <= 0 || box.h <= 0 || box.w > width || box.h > height) {
                IMVA_LOG(kCdcL1, kCore, "Warning!!Wrong image size, msg=%d\n", 106);
                status = 106;
            }
        }
    }
    if (status != kCdcOk) box = {0, 0, width, height};
    if (doGetDoc) *doGetDoc = found;
    if (docType) *docType = type;
    if (outX) *outX = box.x;
    if (outY) *outY = box.y;
    if (sizeX) *sizeX = box.w;
    if (sizeY) *sizeY = box.h;
    IMVA_LOG(kCdcL4, kCore, "Out: DoGetDoc=%d\n", found);
    if (docType) IMVA_LOG(kCdcL4, kCore, "Out: DocType=%d\n", type);
    IMVA_LOG(kCdcL4, kCore, "Out: X=%d\n", int(box.x));
    IMVA_LOG(kCdcL4, kCore, "Out: Y=%d\n", int(box.y));
    IMVA_LOG(kCdcL4, kCore, "Out: SizeX=%d\n", int(box.w));
    IMVA_LOG(kCdcL4, kCore, "Out: SizeY=%d\n", int(box.h));
    IMVA_LOG(kCdcL3, kCore, "MSGOut: %d\n", status);
    return status;
}

// Checks the page, finds the box, optionally swaps it for one of the caller's size, and cuts. When
// *dst is null on entry, Cut allocates the output and the caller owns it on success.
long cdcLaminatorFixedSize(const uint8_t* src, uint8_t** dst, long srcBitsPerPixel, long srcSeq, long srcWidth,
                           long srcHeight, long srcBytesPerLine, long dstSeq, long doSetDstBytesPerLine,
                           long setDstBytesPerLine, long* dstWidth, long* dstHeight, long resX, long resY,
                           long type, long doSetSize, long setWidth, long setHeight, double docLong,
                           double docShort, double borderL, double borderS, long* status) {
    IMVA_LOG(kCdcL2, kEntry, "In\n");
    IMVA_LOG(kCdcL2, kEntry, "In: pSrc=%p\n", static_cast<const void*>(src));
    IMVA_LOG(kCdcL2, kEntry, "In: pDst=%p\n", static_cast<void*>(dst));
    IMVA_LOG(kCdcL2, kEntry, "In: lSrcBitsPerPixel=%d\n", int(srcBitsPerPixel));
    IMVA_LOG(kCdcL2, kEntry, "In: lSrcChannelSeq=%d\n", int(srcSeq));
    IMVA_LOG(kCdcL2, kEntry, "In: lSrcWidth=%d\n", int(srcWidth));
    IMVA_LOG(kCdcL2, kEntry, "In: lSrcHeight=%d\n", int(srcHeight));
    IMVA_LOG(kCdcL2, kEntry, "In: lSrcBytesPerLine=%d\n", int(srcBytesPerLine));
    IMVA_LOG(kCdcL2, kEntry, "In: lDstChannelSeq=%d\n", int(dstSeq));
    IMVA_LOG(kCdcL2, kEntry, "In: lDoSetDstBytesPerLine=%d\n", int(doSetDstBytesPerLine));
    IMVA_LOG(kCdcL2, kEntry, "In: lSetDstBytesPerLine=%d\n", int(setDstBytesPerLine));
    IMVA_LOG(kCdcL2, kEntry, "In: plDstWidth=%p\n", static_cast<void*>(dstWidth));
    IMVA_LOG(kCdcL2, kEntry, "In: plDstHeight=%p\n", static_cast<void*>(dstHeight));
    IMVA_LOG(kCdcL2, kEntry, "In: lResolutionX=%d\n", int(resX));
    IMVA_LOG(kCdcL2, kEntry, "In: lResolutionY=%d\n", int(resY));
    IMVA_LOG(kCdcL2, kEntry, "In: lType=%d\n", int(type));
    IMVA_LOG(kCdcL2, kEntry, "In: lDoSetSize=%d\n", int(doSetSize));
    IMVA_LOG(kCdcL2, kEntry, "In: lSetWidth=%d\n", int(setWidth));
    IMVA_LOG(kCdcL2, kEntry, "In: lSetHeight=%d\n", int(setHeight));
    IMVA_LOG(kCdcL2, kEntry, "In: dDocLong=%f\n", docLong);
    IMVA_LOG(kCdcL2, kEntry, "In: dDocShort=%f\n", docShort);
    IMVA_LOG(kCdcL2, kEntry, "In: dDetectBorderL=%f\n", borderL);
    IMVA_LOG(kCdcL2, kEntry, "In: dDetectBorderS=%f\n", borderS);
    IMVA_LOG(kCdcL2, kEntry, "In: plStatus=%p\n", static_cast<void*>(status));
    // With nowhere to store the status, the call ends before touching any other output.
    if (!status) return -4003;
    CdcStatusPair pair{0, 0};
    // The source's size is what gets reported when the parameter checks fail. A failure in finding
    // or cutting reports 0 by 0 instead.
    long outW = srcWidth, outH = srcHeight;
    const CdcPageIn in{src, nullptr, dst, srcBitsPerPixel, srcSeq, dstSeq, srcWidth, srcHeight, srcBytesPerLine,
                       doSetDstBytesPerLine, setDstBytesPerLine, resX, resY};
    if (!dstWidth || !dstHeight) {
        IMVA_LOG(kCdcL1, kEntry, "Error!! Wrong parameters.\n");
        pair = {-1013, -4003};
    } else {
        pair = cdcCheckPageImage(in);
    }
    if (pair.result == 0) {
        // An unusable set size is not an error; the call goes on with the found box. The checks
        // also guarantee that the set size fits the page at least at origin 0.
        if (doSetSize && (setWidth < 1 || setHeight < 1 || setWidth > srcWidth || setHeight > srcHeight)) {
            IMVA_LOG(kCdcL1, kEntry, "Warning!! Wrong size. Disable the mode to set size.\n");
            doSetSize = 0;
        }
        const long srcBpp = (srcBitsPerPixel + 7) >> 3;
        long found = 0, box[4];
        pair = FoundBox(src, srcBpp, srcSeq, srcWidth, srcHeight, srcBytesPerLine, resX, resY, type, docLong,
                        docShort, borderL, borderS, &found, box);
        long x = box[0], y = box[1], w = box[2], h = box[3];
        if (pair.result != 0) outW = outH = 0;
        if (pair.result == 0) {
            if (doSetSize) {
                // Centres the set size on the found box. With x = 30, w = 942 and a set width of
                // 1000, nx = 30 - 29 = 1. A box that would start before the page is moved to 0.
                const long nx = std::max(x - (setWidth - w) / 2, 0L), ny = std::max(y - (setHeight - h) / 2, 0L);
                // An overrun on the right or at the bottom is not shifted back: the found box is
                // kept on both axes. In the example above, a page 1000 wide is overrun by one
                // pixel, since 1 + 1000 = 1001.
                if (nx + setWidth > srcWidth || ny + setHeight > srcHeight)
                    IMVA_LOG(kCdcL1, kEntry, "Warning!! Wrong size. Disable the mode to set size.\n");
                else
                    x = nx, y = ny, w = setWidth, h = setHeight;
            }
            pair = Cut(src, dst, srcBpp, srcSeq, srcBytesPerLine, dstSeq, doSetDstBytesPerLine, setDstBytesPerLine,
                       x, y, w, h);
            if (pair.result == 0) outW = w, outH = h;
            else outW = outH = 0;
        }
    }
    if (dstWidth) *dstWidth = outW;
    if (dstHeight) *dstHeight = outH;
    *status = pair.status;
    if (pair.result != 0 && dst) IMVA_LOG(kCdcL2, kEntry, "Out: *pDst=%p\n", static_cast<void*>(*dst));
    IMVA_LOG(kCdcL2, kEntry, "Out: *plStatus=%d\n", int(pair.status));
    IMVA_LOG(kCdcL2, kEntry, "MSGOut: %d\n", int(pair.result));
    return pair.result;
}

// Same detection as cdcLaminatorFixedSize, but only the box is returned and no pixels are written.
// It makes its own parameter checks, having no output image to describe to cdcCheckPageImage.
long cdcGetLaminatorFixedSize(const uint8_t* src, long srcBitsPerPixel, long srcSeq, long srcWidth, long srcHeight,
                              long srcBytesPerLine, long* doGetDoc, long* dstX, long* dstY, long* dstSizeX,
                              long* dstSizeY, long resX, long resY, long type, double docLong, double docShort,
                              double borderL, double borderS, long* status) {
    IMVA_LOG(kCdcL2, kEntry, "In\n");
    IMVA_LOG(kCdcL2, kEntry, "In: pSrc=%p\n", static_cast<const void*>(src));
    IMVA_LOG(kCdcL2, kEntry, "In: lSrcBitsPerPixel=%d\n", int(srcBitsPerPixel));
    IMVA_LOG(kCdcL2, kEntry, "In: lSrcChannelSeq=%d\n", int(srcSeq));
    IMVA_LOG(kCdcL2, kEntry, "In: lSrcWidth=%d\n", int(srcWidth));
    IMVA_LOG(kCdcL2, kEntry, "In: lSrcHeight=%d\n", int(srcHeight));
    IMVA_LOG(kCdcL2, kEntry, "In: lSrcBytesPerLine=%d\n", int(srcBytesPerLine));
    IMVA_LOG(kCdcL2, kEntry, "In: lResolutionX=%d\n", int(resX));
    IMVA_LOG(kCdcL2, kEntry, "In: lResolutionY=%d\n", int(resY));
    IMVA_LOG(kCdcL2, kEntry, "In: lType=%d\n", int(type));
    IMVA_LOG(kCdcL2, kEntry, "In: dDocLong=%f\n", docLong);
    IMVA_LOG(kCdcL2, kEntry, "In: dDocShort=%f\n", docShort);
    IMVA_LOG(kCdcL2, kEntry, "In: dDetectBorderL=%f\n", borderL);
    IMVA_LOG(kCdcL2, kEntry, "In: dDetectBorderS=%f\n", borderS);
    if (!status) return -4003;
    CdcStatusPair pair{0, 0};
    // Starts as the whole page, which is what a refused parameter reports. Once FoundBox runs it
    // overwrites all four values, with zeros if detection fails.
    long found = 0, box[4] = {0, 0, srcWidth, srcHeight};
    // The fewest bytes a row can take; a shorter stride is refused below, as rows would overlap.
    const long row = (srcBitsPerPixel * srcWidth + 7) / 8;
    if (!src || !doGetDoc || !dstX || !dstY || !dstSizeX || !dstSizeY) {
        IMVA_LOG(kCdcL1, kEntry, "Error!! Wrong parameters.\n");
        pair = {-1013, -4003};
    } else if ((srcBitsPerPixel != 8 && srcBitsPerPixel != 24 && srcBitsPerPixel != 32) || srcSeq < 0 || srcSeq > 5) {
        IMVA_LOG(kCdcL1, kEntry, "Error!! Wrong parameters.\n");
        pair = {-1006, -4002};
    } else if (srcWidth < 1 || srcHeight < 1 || resX < 1 || resY < 1 || srcBytesPerLine < row) {
        IMVA_LOG(kCdcL1, kEntry, "Error!! Wrong parameters.\n");
        pair = {-1007, -4003};
    } else {
        // Resolutions from 1 to 49 get this far. ImvaLaminatorFixedSize refuses them, and FoundBox
        // turns that status into the reported pair.
        pair = FoundBox(src, srcBitsPerPixel / 8, srcSeq, srcWidth, srcHeight, srcBytesPerLine, resX, resY, type,
                        docLong, docShort, borderL, borderS, &found, box);
    }
    if (doGetDoc) *doGetDoc = found;
    if (dstX) *dstX = box[0];
    if (dstY) *dstY = box[1];
    if (dstSizeX) *dstSizeX = box[2];
    if (dstSizeY) *dstSizeY = box[3];
    *status = pair.status;
    IMVA_LOG(kCdcL2, kEntry, "Out: *plStatus=%d\n", int(pair.status));
    IMVA_LOG(kCdcL2, kEntry, "MSGOut: %d\n", int(pair.result));
    return pair.result;
}

}  // namespace imva
