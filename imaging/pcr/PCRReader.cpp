/* Reading a patch code: page-size tests, background threshold, the layout
 * of the vertical strips, the parallel reading of the strip groups and the
 * vote; and the wrapper that checks the caller's values. */
#include <omp.h>

#include <cstring>

#include "bgp/BGP.h"
#include "core/ImvaDebug.h"
#include "core/ImvaMemory.h"
#include "PCR.h"

namespace imva {
namespace {

constexpr uint32_t kL1 = 0x80000001;
constexpr uint32_t kL2 = 0x80000002;
constexpr uint32_t kL4 = 0x80000004;
constexpr uint32_t kL5 = 0x80000005;
constexpr const char* kSrc = "PCRPatchCodeReader.c";

// Counted in samples at the target resolution, so 120 samples at 200 an inch keep 0.6 inch of the
// strip before its first edge.
constexpr int32_t kLookBack = 120;
constexpr int32_t kTargetResolution = 200;
constexpr int32_t kEdgeThreshold = 24;

/* What all workers of one reading share; the vote fields and the failure
 * record change under one lock. */
struct Reading {
    PCRVote vote;
    bool failed = false;
    int32_t failure = 1;
};

// The first failure is kept and later ones are dropped. The critical section has the same name as
// those around the vote and in Decided, so all of them exclude one another.
void RecordFailure(Reading* reading, int32_t result) {
#pragma omp critical(pcr_vote)
    {
        if (!reading->failed) {
            reading->failed = true;
            reading->failure = result;
        }
    }
}

bool Decided(Reading* reading) {
    bool done;
#pragma omp critical(pcr_vote)
    // Other workers may be writing these fields, so even this read takes the lock.
    done = reading->vote.found != 0 || reading->failed;
    return done;
}

}  // namespace

// Returns 1 when the page was read, with pattern 0 if no type won the vote, 2 when it is too
// small, and a negative code on failure. The pattern is written for results 1 and 2 but left alone
// on failure.
int32_t ImvaPCRPatchCodeReader(uint32_t* pPattern, const uint8_t* pSrc, int32_t lBitsPerSample, int32_t lChannels,
                               int32_t lChannelSeq, int32_t lWidth, int32_t lHeight, int32_t lBytesPerLine,
                               int32_t lXResolution, int32_t lYResolution) {
    IMVA_LOG(kL4, kSrc, "In\n");
    if (!pSrc || !pPattern) {
        IMVA_LOG(kL1, kSrc, "Error!! Wrong parameters!!\n");
        return -10;
    }
    if ((lBitsPerSample != 1 && lBitsPerSample != 8) || (lChannels != 1 && lChannels != 3 && lChannels != 4) ||
        lChannelSeq < 0 || lChannelSeq > 5 || lXResolution < 50 || lYResolution < 50) {
        IMVA_LOG(kL1, kSrc, "Error!! Not support!!\n");
        return -4;
    }
    if (lHeight < 1 || lBytesPerLine < 1 || lWidth < 1) {
        IMVA_LOG(kL1, kSrc, "Error!! Wrong parameters!!\n");
        return -2;
    }
    if (lWidth < lXResolution || lHeight < lYResolution) {
        *pPattern = 0;
        return 2;
    }
    const int32_t margin = int32_t(lXResolution * 0.6 + 0.5);
    const int32_t band = int32_t(lXResolution * 0.4 + 0.5);
    // The count of bands between the margins is rounded up to whole groups of four, then one group
    // is dropped if the strips would not end inside the page. At 200 dpi and width 1700, 1460 / 80
    // = 18 becomes 20; 120 + 20 * 80 = 1720 passes the width, so 16 remain. Below 441 pixels none
    // remain at that resolution.
    int32_t strips = ((lWidth - 2 * margin) / band + 3) / 4 * 4;
    if (lWidth <= margin + int64_t(band) * strips) strips -= 4;
    if (strips <= 0) {
        *pPattern = 0;
        return 2;
    }
    int32_t threshold = 80;
    // Pages of one bit and one channel skip this, as their strips are read straight from the bits
    // without a threshold.
    if (!(lBitsPerSample == 1 && lChannels == 1)) {
        int32_t found = 0, value = 80;
        const int32_t r = ImvaBGPAutoThreshold(pSrc, lBitsPerSample, lChannels, lChannelSeq, lWidth, lHeight,
                                               lBytesPerLine, lXResolution, lYResolution, 0, 0, &found, &value);
        if (r < 1) return r;
        if (found == 1 && value >= 0) {
            const int32_t top = (1 << lBitsPerSample) - 1;
            if (value > top) value = top;
            // A measured threshold counts only within 65 to 136; 100 would be used, while 200
            // leaves the default of 80.
            if (value >= 65 && value <= 136) {
                threshold = value;
                IMVA_LOG(kL5, kSrc, "Set background threshold of ImvaPCRPatchCodeReader, BGThreshold=%d.\n", value);
            }
        }
    }
    const int32_t groups = strips / 4;
    // Each group has a run list of its own, so workers never write to the same one.
    const uint32_t bytes = uint32_t(groups + 1) * kPCRRunEntries * 4;
    auto* buffers = static_cast<int32_t*>(AllocateMemoryInternal(nullptr, bytes, 0));
    if (!buffers) {
        /* A page that could not be read is no page without a patch code. */
        IMVA_LOG(kL1, kSrc, "Error!! - Memory allocated failed. AllocatedSize=%u\n", bytes);
        return -9;
    }
    // The middle of band k, moved left to the first pixel of a byte. At 150 dpi band 1 gives 90 +
    // 60 + 30 = 180, hence 176.
    auto column = [&](int32_t k) { return (margin + k * band + band / 2) & ~7; };
    Reading reading;
    /* No more workers than groups: an idle worker only waits at the end. */
    const int team = groups < omp_get_max_threads() ? groups : omp_get_max_threads();
#pragma omp parallel num_threads(team)
    {
        // The runtime may grant fewer threads than asked for, so the split uses the real team
        // size. Five groups for two workers become 0 to 2 and 3 to 4.
        const int32_t workers = omp_get_num_threads(), me = omp_get_thread_num();
        const int32_t share = groups / workers, extra = groups % workers;
        const int32_t begin = me * share + (me < extra ? me : extra);
        const int32_t end = begin + share + (me < extra ? 1 : 0);
        for (int32_t g = begin; g < end; ++g) {
            int32_t* runs = buffers + int64_t(g) * kPCRRunEntries;
            bool typed = false;
            for (int32_t j = 0; j < 4; ++j) {
                // This leaves only the current group. A parallel region cannot be left by a
                // return, so the remaining groups are run through, each stopping at this same
                // test.
                if (Decided(&reading)) break;
                memset(runs, 0, kPCRRunEntries * 4);
                int32_t r = pcrGetLineProjectData(column(4 * g + j), runs, kPCRRunEntries, kLookBack, pSrc,
                                                  lBitsPerSample, lChannels, lChannelSeq, lWidth, lHeight,
                                                  lBytesPerLine, lYResolution, kTargetResolution, kEdgeThreshold,
                                                  threshold);
                if (r <= 0) {
                    RecordFailure(&reading, r);
                    continue;
                }
                // 601 means that the strip showed no edge, so there are no bars to look for.
                if (r == 601) continue;
                uint32_t pattern = 0;
                // The limits are in samples at 200 an inch, where the creator's narrow bar of 1/16
                // inch is 12.5 and its wide bar 25. They must change together with
                // kTargetResolution.
                r = pcrCheckPatchCode(&pattern, runs, kPCRRunEntries, kTargetResolution, 10, 15, 6, 12);
                if (r <= 0) {
                    RecordFailure(&reading, r);
                    continue;
                }
                if (r == 2) continue;
                pattern &= 15;
                if (!PCRIsType(pattern)) {
                    // A group is given up when its second strip shows no type and the first gave
                    // none either. A second strip without an edge never gets here, so the last two
                    // strips are still tried.
                    if (j == 1 && !typed) break;
                    continue;
                }
                typed = true;
#pragma omp critical(pcr_vote)
                // A type wins with two votes in succession or four in all. Votes from all groups
                // mix in order of arrival, so the succession is one of time, not of place on the
                // page.
                PCRVoteReading(&reading.vote, pattern);
            }
        }
    }
    FreeMemoryInternal(buffers);
    // All workers have finished, so no lock is needed. A failure in one strip outweighs a type
    // found in others.
    if (reading.failed) return reading.failure;
    *pPattern = reading.vote.found;
    IMVA_LOG(kL4, kSrc, "Patch Code Type: %d\n", int(reading.vote.found));
    IMVA_LOG(kL4, kSrc, "MSGOut: %d\n", 1);
    return 1;
}

// On success the return value is 0 and pStatus holds the type number, -1025 to -1034, or 0 when no
// patch code was found. Errors put a reason in pStatus and a general code in the return value.
int32_t pcrPatchCodeReader(const uint8_t* pSrc, int32_t lBitsPerPixel, int32_t lChannelSeq, int32_t lWidth,
                           int32_t lHeight, int32_t lBytesPerLine, int32_t lXResolution, int32_t lYResolution,
                           int32_t* pStatus) {
    IMVA_LOG(kL2, kSrc, "In\n");
    IMVA_LOG(kL2, kSrc, "In: pSrc=%p\n", (const void*)pSrc);
    IMVA_LOG(kL2, kSrc, "In: lBitsPerPixel=%d\n", lBitsPerPixel);
    IMVA_LOG(kL2, kSrc, "In: lChannelSeq=%d\n", lChannelSeq);
    IMVA_LOG(kL2, kSrc, "In: lWidth=%d\n", lWidth);
    IMVA_LOG(kL2, kSrc, "In: lHeight=%d\n", lHeight);
    IMVA_LOG(kL2, kSrc, "In: lBytesPerLine=%d\n", lBytesPerLine);
    IMVA_LOG(kL2, kSrc, "In: lXResolution=%d\n", lXResolution);
    IMVA_LOG(kL2, kSrc, "In: lYResolution=%d\n", lYResolution);
    IMVA_LOG(kL2, kSrc, "In: pStatus=%p\n", (void*)pStatus);
    // Without pStatus there is nowhere to put the type, so nothing is read.
    if (!pStatus) {
        IMVA_LOG(kL2, kSrc, "MSGOut: %d\n", -4003);
        return -4003;
    }
    int32_t status = 0, msg = 0;
    if (!pSrc) {
        status = -1013, msg = -4003;
    } else if (lBitsPerPixel != 1 && lBitsPerPixel != 8 && lBitsPerPixel != 24 && lBitsPerPixel != 32) {
        // A row may be longer than its pixels need but not shorter: 1701 pixels of one bit need at
        // least 213 bytes.
        status = -1006, msg = -4002;
    } else if (lWidth < 1 || lHeight < 1 || int64_t(lBytesPerLine) < (int64_t(lBitsPerPixel) * lWidth + 7) / 8) {
        status = -1007, msg = -4003;
    } else {
        if (lXResolution <= 0) lXResolution = 200;
        if (lYResolution <= 0) lYResolution = 200;
        if (lChannelSeq < 0 || lChannelSeq > 5) {
            status = -1006, msg = -4002;
        } else {
            const int32_t bits = lBitsPerPixel == 1 ? 1 : 8;
            const int32_t channels = lBitsPerPixel == 1 ? 1 : lBitsPerPixel / 8;
            // Starts at 0 because the reader does not set it on every path.
            uint32_t pattern = 0;
            const int32_t r = ImvaPCRPatchCodeReader(&pattern, pSrc, bits, channels, lChannelSeq, lWidth, lHeight,
                                                     lBytesPerLine, lXResolution, lYResolution);
            switch (r) {
                // A page that is too small is no error: msg stays 0 and only the status tells it
                // from a page without a patch code.
                case 2: status = -1024; break;
                case -10: status = -1013, msg = -4003; break;
                case -9: status = -1012, msg = -4001; break;
                case -4: status = -1014, msg = -4002; break;
                case -3: status = -1015, msg = -4004; break;
                case -2: status = -1007, msg = -4003; break;
                default:
                    if (r < 0)
                        status = -1007, msg = -4000;
                    else
                        status = PCRTypeNumber(pattern);
            }
        }
    }
    *pStatus = status;
    IMVA_LOG(kL2, kSrc, "Out: *pStatus=%d\n", status);
    IMVA_LOG(kL2, kSrc, "MSGOut: %d\n", msg);
    return msg;
}

}  // namespace imva
