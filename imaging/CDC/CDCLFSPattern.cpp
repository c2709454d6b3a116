/* The projection-histogram pattern matcher of the laminator sizes: the edge
 * counts a document of the size is expected to give at its two edges, and
 * the shift at which a histogram shows them best. */
#include <algorithm>

#include "CDCCommon.h"
#include "CDCPageFix.h"

namespace imva {
namespace {

// Builds the projection profile expected of a document of known size and finds where a histogram
// matches it. The pattern is zero except at its two ends, where the document's edges should pile
// up counts. The search slides it along the histogram and compares just those two end values,
// taking the shift whose edges gather the most counts.
constexpr const char* kSrc = "CDCDocProcess.c";

// Rounds to nearest only from zero up; the argument checks keep negative values out.
int Rounded(double v) { return int(v + 0.5); }

}  // namespace

int cdcSetLFSDocPattern(unsigned type, int /*index*/, int* patternA, int lengthA, int* patternB, int lengthB,
                        int minCount, double ratio) {
    IMVA_LOG(kCdcL4, kSrc, "In\n");
    int status = kCdcOk;
    if (!patternA || !patternB || lengthA <= 0 || lengthB <= 0 || minCount < 50 || ratio < 0) {
        IMVA_LOG(kCdcL1, kSrc, "Error!! Wrong arg.\n");
        status = kCdcWrongParams;
    } else if (type > 3) {
        IMVA_LOG(kCdcL1, kSrc, "Error!! Wrong parameters.\n");
        status = kCdcWrongParams;
    } else {
        std::fill(patternA, patternA + lengthA, 0);
        std::fill(patternB, patternB + lengthB, 0);
        // An edge that shows as one bin along A runs along B, so its count scales with lengthB,
        // and the other way round. With ratio 0.5 and minCount 50, a lengthB of 600 gives 300,
        // while 80 gives 40 and is raised to 50.
        patternA[0] = patternA[lengthA - 1] = std::max(Rounded(ratio * lengthB), minCount);
        patternB[0] = patternB[lengthB - 1] = std::max(Rounded(ratio * lengthA), minCount);
    }
    IMVA_LOG(kCdcL4, kSrc, "MSGOut: %d\n", status);
    return status;
}

// A seq of 1 reads forwards and -1 backwards, with pos then counted from the last bin. A seq of 0
// reads forwards and, if nothing is found, calls itself once with -1, whose results overwrite the
// first ones.
int cdcDetectHistPosition(const int* hist, const int* hist2, int histLength, int seq, const int* pattern,
                          int patternLength, int maxShift, int pad, int resolution, int* doFind, int* seqOut,
                          int* pos, int* size) {
    IMVA_LOG(kCdcL4, kSrc, "In\n");
    int status = kCdcOk, found = 0, foundSeq = 0, best = 0;
    if (!hist || histLength < patternLength - pad || seq < -1 || seq > 1 || !pattern || patternLength < 1 ||
        maxShift < 0 || pad < 0 || resolution < 50 || !doFind || !seqOut || !pos || !size) {
        IMVA_LOG(kCdcL1, kSrc, "Error!! Wrong arg.\n");
        status = kCdcWrongParams;
    } else {
        // The minimum resolution of 50 keeps h at 1 or more, so the summing window is never empty;
        // at 200 it covers four bins.
        const int h = Rounded(resolution * 0.01);
        const int limit = histLength - patternLength + 2 * pad + resolution;
        // A maxShift of 0, or one beyond the limit, means the full limit.
        const int shifts = maxShift > 0 && maxShift <= limit ? maxShift : limit;
        /* Both histograms added, in the reading direction; bins beyond the
         * ends are empty. */
        const uint64_t bytes = uint64_t(std::max(histLength, 1)) * sizeof(int);
        int* bins = static_cast<int*>(cdcAllocateMemoryInternal(nullptr, bytes));
        if (!bins) {
            IMVA_LOG(kCdcL1, kSrc, "Error!! - Memory allocated. AllocatedSize=%u\n", unsigned(bytes));
            status = kCdcNoMemory;
        } else {
            for (int i = 0; i < histLength; ++i) {
                const int at = seq == -1 ? histLength - 1 - i : i;
                bins[i] = hist[at] + (hist2 ? hist2[at] : 0);
            }
            const auto bin = [&](long i) { return i >= 0 && i < histLength ? bins[i] : 0; };
            const auto window = [&](long c) {
                long sum = 0;
                for (long i = c - h; i < c + h; ++i) sum += bin(i);
                return sum;
            };
            // One edge is enough for a score: an end outside the histogram or below its threshold
            // adds nothing.
            const auto score = [&](int s) {
                long total = 0;
                if (s >= 0 && bin(s) >= pattern[0]) total += window(s);
                const long last = long(patternLength) - 1 + s;
                if (last < histLength && bin(last) >= pattern[patternLength - 1]) total += window(last);
                return total;
            };
            long top = score(0);
            found = top > 0;
            // Shifts are tried outwards from 0 and only a strictly better score wins, so a tie
            // goes to the smaller shift, and to j before -j.
            for (int j = 1; j < shifts; ++j)
                for (int s : {j, -j}) {
                    const long v = score(s);
                    if (v > top) top = v, best = s, found = 1;
                }
            if (found) foundSeq = seq == -1 ? -1 : 1;
            else best = 0;
            cdcFree(bins);
        }
    }
    // Reached after rejected arguments too, hence the null checks.
    if (doFind) *doFind = found;
    if (seqOut) *seqOut = foundSeq;
    if (pos) *pos = best;
    if (size) *size = patternLength;
    IMVA_LOG(kCdcL4, kSrc, "DoFind: %d\n", found);
    IMVA_LOG(kCdcL4, kSrc, "Seq: %d\n", foundSeq);
    IMVA_LOG(kCdcL4, kSrc, "Pos: %d\n", best);
    IMVA_LOG(kCdcL4, kSrc, "Size: %d\n", patternLength);
    IMVA_LOG(kCdcL4, kSrc, "MSGOut: %d\n", status);
    /* Nothing in order: once more from the last bin to the first. */
    if (status == kCdcOk && !found && seq == 0)
        return cdcDetectHistPosition(hist, hist2, histLength, -1, pattern, patternLength, maxShift, pad, resolution,
                                     doFind, seqOut, pos, size);
    return status;
}

}  // namespace imva
