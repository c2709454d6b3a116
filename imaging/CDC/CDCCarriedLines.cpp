/* Lines that survive into the next call: the seam of a strip (for the next
 * strip's analysis) and the lines below a page (the top of the next page). */
#include <algorithm>
#include <cstring>

#include "CDCCommon.h"
#include "CDCFindBoundary.h"

namespace imva {
namespace {

constexpr const char* kSrc = "CDCFindBoundary.c";

/* Copies count lines starting at lines[from] into one new block. */
uint8_t* CopyLines(uint8_t* const* lines, int from, int count, int bytesPerLine, bool contiguous) {
    const uint64_t size = uint64_t(count) * uint64_t(bytesPerLine);
    auto* block = static_cast<uint8_t*>(cdcAllocateMemoryInternal(nullptr, size));
    if (!block) {
        IMVA_LOG(kCdcL1, kSrc, "Error!! - Memory allocated. AllocatedSize=%llu\n", (unsigned long long)size);
        return nullptr;
    }
    if (contiguous)
        memcpy(block, lines[from], size);
    else
        for (int i = 0; i < count; ++i) memcpy(block + size_t(i) * bytesPerLine, lines[from + i], size_t(bytesPerLine));
    return block;
}

/* Frees one kind of a side's carried lines (the seam or the lines below). */
void Release(CDC_INPUT_INFO* in, int s, bool seam) {
    uint8_t*& image = seam ? in->pTopExImageNext[s] : in->pTopImageNext[s];
    uint8_t*& irImage = seam ? in->pTopExIRImageNext[s] : in->pTopIRImageNext[s];
    const char* const side = s ? "B" : "A";
    if (image)
        IMVA_LOG(kCdcL9, kSrc, "In: Free memory-pIn->%s%sNext=%p\n", seam ? "pTopExImage" : "pTopImage", side,
                 static_cast<void*>(image));
    if (irImage)
        IMVA_LOG(kCdcL9, kSrc, "In: Free memory-pIn->%s%sNext=%p\n", seam ? "pTopExIRImage" : "pTopIRImage", side,
                 static_cast<void*>(irImage));
    cdcFree(image);
    cdcFree(irImage);
    (seam ? in->nTopExImageNextRows[s] : in->nTopImageNextRows[s]) = 0;
}

bool SameLayout(const CdcLineLayout& a, const CdcLineLayout& b) {
    return a.width == b.width && a.channels == b.channels && a.bytesPerLine == b.bytesPerLine &&
           a.irBytesPerLine == b.irBytesPerLine;
}

// Swaps one kind of carried lines for a new copy. The old lines are released before anything is
// checked, so an empty, refused or failed call leaves no lines of this kind behind. The two public
// setters differ only in the range they pass and in the `seam` choice.
int Replace(CDC_INPUT_INFO* in, uint8_t* const* lines, int from, int count, int bytesPerLine, const uint8_t* ir,
            int irBytesPerLine, bool seam) {
    const int s = in->IsRearSide != 0;
    uint8_t*& image = seam ? in->pTopExImageNext[s] : in->pTopImageNext[s];
    uint8_t*& irImage = seam ? in->pTopExIRImageNext[s] : in->pTopIRImageNext[s];
    int& rows = seam ? in->nTopExImageNextRows[s] : in->nTopImageNextRows[s];
    Release(in, s, seam);
    // A seam is kept only between strips; in page mode it is dropped and the call still succeeds.
    if (!lines || (seam && in->IsPageMode) || count < 1) return kCdcOk;
    if (in->nHasIRImage[s] && !ir) {
        IMVA_LOG(kCdcL1, kSrc, "Error!! Wrong parameters.\n");
        return kCdcWrongParams;
    }
    /* Both kinds are read at one pitch: lines of the other kind kept at
     * another one go. */
    CdcLineLayout& layout = in->carried[s];
    const int irPitch = in->nHasIRImage[s] ? irBytesPerLine : 0;
    // If lines below a page were kept at 2400 bytes per line and a seam arrives at 2448, the lines
    // below are released, because the one shared layout could no longer describe them.
    if (layout.bytesPerLine != bytesPerLine || layout.irBytesPerLine != irPitch) {
        Release(in, s, !seam);
        layout.bytesPerLine = bytesPerLine;
        layout.irBytesPerLine = irPitch;
    }
    image = CopyLines(lines, from, count, bytesPerLine, seam);
    if (!image) return kCdcNoMemory;
    if (in->nHasIRImage[s]) {
        const uint64_t size = uint64_t(count) * uint64_t(irBytesPerLine);
        irImage = static_cast<uint8_t*>(cdcAllocateMemoryInternal(nullptr, size));
        if (!irImage) {
            IMVA_LOG(kCdcL1, kSrc, "Error!! - Memory allocated. AllocatedSize=%llu\n", (unsigned long long)size);
            // The image copy is given up too, so that a side with infrared never carries an image
            // without its infrared lines.
            cdcFree(image);
            return kCdcNoMemory;
        }
        memcpy(irImage, ir + size_t(from) * irBytesPerLine, size);
    }
    // The count is set last, once all the copies exist.
    rows = count;
    return kCdcOk;
}

}  // namespace

int cdcSetTopExImageNext(CDC_INPUT_INFO* in, uint8_t* const* lines, int width, int count, int bytesPerLine,
                         const uint8_t* ir, int irBytesPerLine) {
    IMVA_LOG(kCdcL4, kSrc, "In\n");
    const int e = std::min(count, static_cast<int>(width * 0.25));
    const int r = Replace(in, lines, count - e, e, bytesPerLine, ir, irBytesPerLine, true);
    IMVA_LOG(kCdcL4, kSrc, "MSGOut: %d\n", r);
    return r;
}

int cdcSetTopImageNext(CDC_INPUT_INFO* in, uint8_t* const* lines, int count, int bytesPerLine, const uint8_t* ir,
                       int irBytesPerLine) {
    IMVA_LOG(kCdcL4, kSrc, "In\n");
    const int r = Replace(in, lines, 0, count, bytesPerLine, ir, irBytesPerLine, false);
    IMVA_LOG(kCdcL4, kSrc, "MSGOut: %d\n", r);
    return r;
}

// Must run before the carried lines are joined to a new strip: lines whose width, channels or
// pitches differ are dropped, both kinds together. Replace() updates only the pitches, so width
// and channels are set from here or from cdcPutCarriedLines().
void cdcTakeCarriedLayout(CDC_INPUT_INFO* in, int side, const CdcLineLayout& layout) {
    const int s = side != 0;
    CdcLineLayout& carried = in->carried[s];
    if ((in->pTopImageNext[s] || in->pTopExImageNext[s]) && !SameLayout(carried, layout)) {
        IMVA_LOG(kCdcL1, kSrc,
                 "Warning!! Carried lines of another layout dropped: width=%d, channels=%d, bytes per line=%d "
                 "(this strip: %d, %d, %d).\n",
                 carried.width, carried.channels, carried.bytesPerLine, layout.width, layout.channels,
                 layout.bytesPerLine);
        Release(in, s, false);
        Release(in, s, true);
    }
    carried = layout;
}

// Copies a side's carried lines into vectors that do not depend on the engine's blocks. The
// getters work on the selected record set, so `set` is selected for the copy and the former choice
// is put back at the end.
void cdcKeepCarriedLines(int set, int side, CdcCarriedLines* kept) {
    const int current = cdcGetRecordSet();
    cdcSetRearSide(set);
    const CDC_INPUT_INFO* in = cdcGetInputInfo();
    const int s = side != 0;
    *kept = CdcCarriedLines{};
    kept->layout = in->carried[s];
    const long bytesPerLine = kept->layout.bytesPerLine;
    // Infrared lines are not copied. A side that has them is reported as incomplete and only its
    // layout is kept.
    kept->complete = !in->nHasIRImage[s];
    auto keep = [&](const uint8_t* block, int rows, std::vector<uint8_t>* copy, int* keptRows) {
        if (!block || rows < 1 || bytesPerLine < 1) return;
        copy->assign(block, block + size_t(rows) * size_t(bytesPerLine));
        *keptRows = rows;
    };
    if (kept->complete) {
        keep(in->pTopImageNext[s], in->nTopImageNextRows[s], &kept->below, &kept->belowRows);
        keep(in->pTopExImageNext[s], in->nTopExImageNextRows[s], &kept->seam, &kept->seamRows);
    }
    cdcSetRearSide(current);
}

// Counterpart of cdcKeepCarriedLines(): replaces whatever the side carries with new blocks made
// from the copy. The seam already handed to the current call is dropped as well, because it
// belongs to the state being replaced.
int cdcPutCarriedLines(int set, int side, const CdcCarriedLines& kept) {
    const int current = cdcGetRecordSet();
    cdcSetRearSide(set);
    CDC_INPUT_INFO* in = cdcGetInputInfo();
    const int s = side != 0;
    cdcFree(in->pTopExImage[s]);
    cdcFree(in->pTopExIRImage[s]);
    in->nTopExImageRows[s] = 0;
    auto put = [&](const std::vector<uint8_t>& copy, int rows, uint8_t*& block, uint8_t*& irBlock, int& count) {
        cdcFree(block);
        cdcFree(irBlock);
        count = 0;
        // Zero rows is a success that only clears, which the failure path below uses.
        if (rows < 1) return true;
        block = static_cast<uint8_t*>(cdcAllocateMemoryInternal(nullptr, copy.size()));
        if (!block) {
            IMVA_LOG(kCdcL1, kSrc, "Error!! - Memory allocated. AllocatedSize=%llu\n",
                     (unsigned long long)copy.size());
            return false;
        }
        memcpy(block, copy.data(), copy.size());
        count = rows;
        return true;
    };
    in->carried[s] = kept.layout;
    const bool done = put(kept.below, kept.belowRows, in->pTopImageNext[s], in->pTopIRImageNext[s],
                          in->nTopImageNextRows[s]) &&
                      put(kept.seam, kept.seamRows, in->pTopExImageNext[s], in->pTopExIRImageNext[s],
                          in->nTopExImageNextRows[s]);
    // If the second block cannot be had, the first is released again, so the side has either
    // everything that was kept or nothing.
    if (!done) {
        put({}, 0, in->pTopImageNext[s], in->pTopIRImageNext[s], in->nTopImageNextRows[s]);
        put({}, 0, in->pTopExImageNext[s], in->pTopExIRImageNext[s], in->nTopExImageNextRows[s]);
    }
    cdcSetRearSide(current);
    return done ? kCdcOk : kCdcNoMemory;
}

}  // namespace imva
