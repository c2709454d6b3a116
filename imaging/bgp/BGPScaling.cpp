/* A page brought to the working and detection resolutions of the background
 * module: the working image (nearest pixel or 3 x 3 mean, which smooths
 * hatch and screen patterns away) and the six colour planes R, G, B, L, C1,
 * C2 with the page's mask on the same grid. */
#include <algorithm>
#include <cstring>
#include <omp.h>

#include "BGP.h"
#include "BGPLog.h"
#include "filter/Filter.h"
#include "core/ImvaMemory.h"

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
// Elsewhere the name stays undefined, which #if takes as 0, and the plain loop in PlaneLine does
// all the work.
#define IMVA_SCALE_GATHER 1
#endif

namespace imva {
namespace {

constexpr const char* kSrc = "BGPInfoSettings.c";
// Guard entries on each side of a position table. It is also the largest search radius allowed, so
// that i - r and i + r never leave a table and the search needs no bounds test.
constexpr int32_t kGuard = 8;

/* For each of n destination positions at resolution rd, the source position
 * under it (12 fraction bits, rounded) of a source of m positions at rs;
 * every entry is kept inside the source, so a destination that reaches
 * further than the source repeats its last position. tab addresses entry 0
 * and owns kGuard guard entries on each side. */
void Positions(int32_t* tab, int32_t n, int32_t rd, int32_t rs, int32_t m) {
    // The step is cut to 12 fraction bits. From 300 to 200 it is 6144, so with the start of 2048
    // the entries run 0, 2, 3, 5.
    const int64_t step = int64_t(rs) * 4096 / rd;
    int64_t acc = 2048;
    // The minimum is taken in 64 bits before narrowing. Entries never decrease for positive
    // resolutions, which ColourGathered relies on when it tests only the last column of eight.
    for (int32_t i = 0; i < n; ++i, acc += step) tab[i] = int32_t(std::min<int64_t>(acc >> 12, m - 1));
    // Guards repeat the first and last entry, so a search past an edge meets the edge position
    // again.
    for (int32_t k = 1; k <= kGuard; ++k) tab[-k] = tab[0], tab[n - 1 + k] = tab[n - 1];
}

#if IMVA_SCALE_GATHER
/* Eight uint32 lanes of bytes to eight bytes at p. */
__attribute__((target("avx2"))) inline void StoreBytes(uint8_t* p, __m256i v) {
    // Packing works within each 128-bit half, so four of the bytes end up at the bottom of each
    // half and have to be joined below. Lanes must hold 0..255, otherwise the packing would
    // saturate them.
    const __m256i w = _mm256_packus_epi16(_mm256_packus_epi32(v, v), _mm256_setzero_si256());
    const uint32_t lo = uint32_t(_mm_cvtsi128_si32(_mm256_castsi256_si128(w)));
    const uint32_t hi = uint32_t(_mm_cvtsi128_si32(_mm256_extracti128_si256(w, 1)));
    // The lower half goes into the low bits, which are stored first on this platform, so the
    // pixels keep their order.
    const uint64_t eight = uint64_t(lo) | (uint64_t(hi) << 32);
    std::memcpy(p, &eight, 8);
}

/* PlaneLine's colour pixels eight at a time while the four bytes read from
 * each pixel lie inside its line (the pixel's column at most `last`): each
 * pixel is read as one word through the processor's gathers. The sums of
 * three channels (at most 765) are divided by 3 exactly as a multiply by
 * (2^17 + 1) / 3 and a shift. Returns the first pixel it left. */
__attribute__((target("avx2"))) int32_t ColourGathered(uint8_t* const planes[6], const uint8_t* line,
                                                      const int32_t* cols, int32_t n, int32_t spp, int32_t s0,
                                                      int32_t s1, int32_t s2, int32_t last) {
    const __m256i step = _mm256_set1_epi32(spp), low = _mm256_set1_epi32(255), mid = _mm256_set1_epi32(128);
    // The largest sum, 765, gives 765 * 43691 = 33423615, which fits a lane and shifts down to
    // 255; 764 gives 254, as the truncating division does.
    const __m256i third = _mm256_set1_epi32(43691);
    // A channel's byte offset in the pixel becomes a bit shift of the little-endian word: offset 2
    // is shifted by 16.
    const __m128i at0 = _mm_cvtsi32_si128(8 * s0), at1 = _mm_cvtsi32_si128(8 * s1), at2 = _mm_cvtsi32_si128(8 * s2);
    int32_t i = 0;
    // Columns are in rising order, so the eighth one bounds the whole group. For 3-byte pixels and
    // a width of 100, last is 98: that pixel's word covers bytes 294 to 297 of 300, while column
    // 99 would read byte 300, one past the line.
    for (; i + 8 <= n && cols[i + 7] <= last; i += 8) {
        const __m256i at = _mm256_mullo_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(cols + i)), step);
        // The scale is 1 because the offsets are already in bytes, multiplied by the pixel size
        // above.
        const __m256i w = _mm256_i32gather_epi32(reinterpret_cast<const int*>(line), at, 1);
        const __m256i R = _mm256_and_si256(_mm256_srl_epi32(w, at0), low);
        const __m256i G = _mm256_and_si256(_mm256_srl_epi32(w, at1), low);
        const __m256i B = _mm256_and_si256(_mm256_srl_epi32(w, at2), low);
        const __m256i L = _mm256_srli_epi32(_mm256_mullo_epi32(_mm256_add_epi32(_mm256_add_epi32(R, G), B), third), 17);
        // The arithmetic shift rounds down, also for negative differences. R - B of -255 becomes
        // -128 and ends at 0, +255 becomes 127 and ends at 255, so the result always fits the byte
        // that StoreBytes writes.
        const __m256i C1 = _mm256_add_epi32(_mm256_srai_epi32(_mm256_sub_epi32(R, B), 1), mid);
        const __m256i C2 =
            _mm256_add_epi32(_mm256_srai_epi32(_mm256_sub_epi32(_mm256_sub_epi32(_mm256_add_epi32(G, G), R), B), 2), mid);
        StoreBytes(planes[0] + i, R), StoreBytes(planes[1] + i, G), StoreBytes(planes[2] + i, B);
        StoreBytes(planes[3] + i, L), StoreBytes(planes[4] + i, C1), StoreBytes(planes[5] + i, C2);
    }
    // A multiple of eight; the caller continues from here with its own loop.
    return i;
}
#endif

/* One line of the planes and their mask without the neighbour search: the
 * pixel under each position, its LCC, and its mask byte; returns how many
 * mask bytes are 255. Its own function, so that the loop keeps its values in
 * registers across the byte stores. */
int64_t PlaneLine(uint8_t* const planes[6], uint8_t* __restrict dstMask, const uint8_t* line, const uint8_t* maskLine,
                  const int32_t* cols, const int32_t* maskCols, int32_t n, int32_t spp, int32_t s0, int32_t s1,
                  int32_t s2, bool gray, int32_t srcWidth) {
    // __restrict promises that these lines and dstMask do not overlap, so the caller's planes must
    // be separate memory.
    uint8_t* __restrict r = planes[0];
    uint8_t* __restrict g = planes[1];
    uint8_t* __restrict b = planes[2];
    uint8_t* __restrict l = planes[3];
    uint8_t* __restrict c1 = planes[4];
    uint8_t* __restrict c2 = planes[5];
    // Only R and L are written for gray. bgpScaleToRGBLCC fills the other four planes at its end,
    // after any filtering.
    if (gray) {
        for (int32_t i = 0; i < n; ++i) r[i] = l[i] = line[int64_t(cols[i]) * spp];
    } else {
        // Shared by both loops: the gathered part moves it forward and the plain loop finishes the
        // line, or does all of it when there is no AVX2.
        int32_t i = 0;
#if IMVA_SCALE_GATHER
        // Static, so the processor is asked once and not for each line.
        static const bool gather = __builtin_cpu_supports("avx2");
        /* A three-byte pixel's word takes the next pixel's first byte. */
        if (gather) i = ColourGathered(planes, line, cols, n, spp, s0, s1, s2, srcWidth - (spp == 3 ? 2 : 1));
#endif
        for (; i < n; ++i) {
            const uint8_t* p = line + int64_t(cols[i]) * spp;
            const int32_t rgb[3] = {p[s0], p[s1], p[s2]};
            int32_t lcc[3];
            bgpRGBToLCC(rgb, lcc);
            r[i] = uint8_t(rgb[0]), g[i] = uint8_t(rgb[1]), b[i] = uint8_t(rgb[2]);
            l[i] = uint8_t(lcc[0]), c1[i] = uint8_t(lcc[1]), c2[i] = uint8_t(lcc[2]);
        }
    }
    int64_t marked = 0;
    for (int32_t i = 0; i < n; ++i) {
        const uint8_t m = maskLine[maskCols[i]];
        dstMask[i] = m;
        // Adds the comparison as 0 or 1 instead of branching on each mask byte.
        marked += m == 255;
    }
    return marked;
}

// Allocates a block of 4-byte words. The allocator takes a 32-bit size, so a larger request gives
// null here instead of being cut short. The caller reports the null and frees the block with
// FreeMemoryInternal.
int32_t* Tables(uint64_t words) {
    return words * 4 <= UINT32_MAX ? static_cast<int32_t*>(bgpAllocateMemoryInternal(nullptr, uint32_t(words * 4)))
                                   : nullptr;
}

// Return paths go through here so that the "In" log line gets its matching result line.
int32_t Out(int32_t result) {
    BGP_LOG(kBgpLogResult, "MSGOut: %d\n", result);
    return result;
}

int32_t Wrong() {
    BGP_WRONG_PARAM();
    return Out(kBgpWrongParam);
}

}  // namespace

// Builds one table of source columns and one of source rows, then fills the destination lines in
// parallel by one of three ways: nearest pixel, nine direct reads, or shared column sums. The last
// two give the same values and differ only in cost. Source and destination must not overlap,
// because lines are written while other threads still read.
int32_t bgpScaleRGB(const uint8_t* pSrc, uint8_t* pDst, int32_t lBitsPerSample, int32_t lSamplesPerPixel,
                    int32_t lChannelSeq, int32_t lSrcWidth, int32_t lSrcHeight, int32_t lSrcBytesPerLine,
                    int32_t lSrcXResolution, int32_t lSrcYResolution, int32_t lDstSamplesPerPixel,
                    int32_t lDstChannelSeq, int32_t lDstWidth, int32_t lDstHeight, int32_t lDstBytesPerLine,
                    int32_t lDstResolution, int32_t lNearest) {
    BGP_LOG(kBgpLogResult, "In\n");
    if (!pSrc || !pDst) return Wrong();
    if (lBitsPerSample != 8 || (lSamplesPerPixel != 1 && lSamplesPerPixel != 3 && lSamplesPerPixel != 4) ||
        lChannelSeq < 0 || lChannelSeq > 5 || (lDstSamplesPerPixel != 1 && lDstSamplesPerPixel != 3) ||
        lDstChannelSeq < 0 || lDstChannelSeq > 1)
        return Wrong();
    if (lSrcWidth < 1 || lSrcHeight < 1 || lSrcBytesPerLine < 1) return Wrong();
    if (lDstWidth < 1 || lDstHeight < 1 || lDstBytesPerLine < 1 || lDstResolution < 50) return Wrong();
    /* Beyond the checks of the format: the rows must hold their pixels, a
     * colour source needs a colour destination, and the resolutions divide. */
    const int32_t c = lSamplesPerPixel == 1 ? 1 : 3;
    // c follows the source alone: a gray source writes one byte per destination pixel whatever
    // lDstSamplesPerPixel says, and the line length is tested against that.
    if (int64_t(lSrcBytesPerLine) < int64_t(lSrcWidth) * lSamplesPerPixel ||
        int64_t(lDstBytesPerLine) < int64_t(lDstWidth) * c || (c == 3 && lDstSamplesPerPixel != 3) ||
        lSrcXResolution < 1 || lSrcYResolution < 1)
        return Wrong();
    // seq[ch] is the byte offset of channel ch in a source pixel, dseq[ch] the one in a
    // destination pixel; reading by one and writing by the other reorders the channels.
    int32_t seq[4] = {0, 0, 0, 0}, dseq[4] = {0, 0, 0, 0};
    int32_t result = bgpGetRGBChannelSequence(lSamplesPerPixel, lChannelSeq, seq);
    if (result <= 0) return Out(result);
    result = bgpGetRGBChannelSequence(lDstSamplesPerPixel, lDstChannelSeq, dseq);
    if (result <= 0) return Out(result);
    // About half the reduction factor, in whole numbers: 600 to 150 gives 4 / 2 = 2, so columns X
    // - 2, X and X + 2 are averaged. 300 to 200 gives 0, raised to 1 so that the samples stay
    // apart. The same k serves lines and columns.
    const int32_t k = std::clamp((lSrcXResolution / lDstResolution) / 2, 1, 8);
    const int32_t spp = lSamplesPerPixel;
    /* The mean of the 3 x 3 samples k apart. Where the destination's columns
     * lie close together (at most 1.5 source columns apart on average) each
     * row's three source lines are first summed column by column, once per
     * thread, so that neighbouring pixels share the sums; further apart the
     * sums would cost more than they save. */
    const int64_t rowBytes = int64_t(lSrcWidth) * spp;
    // For a source 3000 wide, a destination of 2000 still uses the sums (6000 >= 6000), one of
    // 1000 does not.
    const bool columnSums = !lNearest && int64_t(lDstWidth) * 3 >= int64_t(lSrcWidth) * 2;
    // Fixed here because the work block holds one line of sums per thread; the parallel loop must
    // ask for the same number, or a thread could index past the block.
    const int32_t threads = columnSums ? std::max(omp_get_max_threads(), 1) : 0;
    // Sums take 16 bits, two to a word, rounded up: 3 threads with 301 entries need 903, which is
    // 452 words.
    const uint64_t sumWords = (uint64_t(threads) * uint64_t(rowBytes + 1) + 1) / 2;
    const uint64_t words = uint64_t(lDstWidth) + lDstHeight + 4 * kGuard + sumWords;
    int32_t* work = Tables(words);
    if (!work) {
        BGP_NO_MEMORY(words * 4);
        return Out(kBgpNoMemory);
    }
    // The block holds cols, rows and sums in that order, each table with guards at both ends. The
    // guards are not read in this function, but Positions writes them, so their space has to be
    // there.
    int32_t* cols = work + kGuard;
    int32_t* rows = cols + lDstWidth + 2 * kGuard;
    uint16_t* sums = reinterpret_cast<uint16_t*>(rows + lDstHeight + kGuard);
    Positions(cols, lDstWidth, lDstResolution, lSrcXResolution, lSrcWidth);
    Positions(rows, lDstHeight, lDstResolution, lSrcYResolution, lSrcHeight);
#pragma omp parallel for schedule(static) num_threads(threads ? threads : omp_get_max_threads())
    for (int32_t j = 0; j < lDstHeight; ++j) {
        const int32_t Y = rows[j];
        uint8_t* d = pDst + int64_t(j) * lDstBytesPerLine;
        const uint8_t* lines[3] = {pSrc + int64_t(std::max(Y - k, 0)) * lSrcBytesPerLine,
                                   pSrc + int64_t(Y) * lSrcBytesPerLine,
                                   pSrc + int64_t(std::min(Y + k, lSrcHeight - 1)) * lSrcBytesPerLine};
        if (columnSums) {
            // Each thread has its own stretch, so no locking is needed.
            uint16_t* v = sums + int64_t(omp_get_thread_num()) * (rowBytes + 1);
            // A sum is at most 3 * 255 = 765, well inside 16 bits. Samples stay interleaved as in
            // the source, so a byte offset into the line is also the index of its sum.
            for (int64_t x = 0; x < rowBytes; ++x) v[x] = uint16_t(lines[0][x] + lines[1][x] + lines[2][x]);
            for (int32_t i = 0; i < lDstWidth; ++i) {
                const int32_t X = cols[i];
                // Columns past either side fall back to the edge column, as the lines do.
                const int64_t x0 = int64_t(std::max(X - k, 0)) * spp, x1 = int64_t(X) * spp,
                              x2 = int64_t(std::min(X + k, lSrcWidth - 1)) * spp;
                if (c == 1) {
                    // Nine samples are at most 2295, and 2295 / 9 is 255, so the narrowing loses
                    // nothing.
                    d[i] = uint8_t((v[x0] + v[x1] + v[x2]) / 9);
                    continue;
                }
                for (int ch = 0; ch < 3; ++ch) {
                    const int64_t s = seq[ch];
                    d[int64_t(i) * 3 + dseq[ch]] = uint8_t((v[x0 + s] + v[x1 + s] + v[x2 + s]) / 9);
                }
            }
            continue;
        }
        for (int32_t i = 0; i < lDstWidth; ++i) {
            const int32_t X = cols[i];
            if (lNearest) {
                // The nearest pixel uses just the middle line; k plays no part.
                const uint8_t* p = lines[1] + int64_t(X) * spp;
                if (c == 1)
                    d[i] = p[0];
                else
                    for (int ch = 0; ch < 3; ++ch) d[int64_t(i) * 3 + dseq[ch]] = p[seq[ch]];
                continue;
            }
            const int64_t xs[3] = {int64_t(std::max(X - k, 0)) * spp, int64_t(X) * spp,
                                   int64_t(std::min(X + k, lSrcWidth - 1)) * spp};
            for (int ch = 0; ch < c; ++ch) {
                int32_t sum = 0;
                // The same nine samples and truncating division as with the column sums; a change
                // to one way must be made in the other, or the result would depend on the
                // destination's width.
                for (const uint8_t* l : lines)
                    for (int64_t x : xs) sum += l[x + seq[ch]];
                if (c == 1)
                    d[i] = uint8_t(sum / 9);
                else
                    d[int64_t(i) * 3 + dseq[ch]] = uint8_t(sum / 9);
            }
        }
    }
    FreeMemoryInternal(work);
    return Out(kBgpOk);
}

// Gives callers the same positions that bgpScaleToRGBLCC computes for its planes, without the
// guards. An empty vector means that n, rd or m was below 1; rs is not tested.
std::vector<int32_t> bgpPlanePositions(int32_t n, int32_t rd, int32_t rs, int32_t m) {
    if (n < 1 || rd < 1 || m < 1) return {};
    // Room for the guards is needed even though they are dropped on return, since Positions writes
    // on both sides of entry 0.
    std::vector<int32_t> tab(size_t(n) + 2 * kGuard);
    Positions(tab.data() + kGuard, n, rd, rs, m);
    return std::vector<int32_t>(tab.begin() + kGuard, tab.begin() + kGuard + n);
}

// Works in three stages whose order matters: planes and mask are sampled from the page, the planes
// are filtered in place if lAmount is positive, and for a gray page the remaining planes are
// filled from the finished ones. With lTakeNeighbour set, a position whose mask byte is not 255
// takes its colour from a marked position nearby.
int32_t bgpScaleToRGBLCC(const uint8_t* pSrc, const uint8_t* pMask, uint8_t* const* ppRGB, uint8_t* const* ppLCC,
                         uint8_t* pDstMask, int32_t* plMarkedCount, int32_t lBitsPerSample, int32_t lSamplesPerPixel,
                         int32_t lChannelSeq, int32_t lSrcWidth, int32_t lSrcHeight, int32_t lSrcBytesPerLine,
                         int32_t lSrcXResolution, int32_t lSrcYResolution, int32_t lMaskWidth, int32_t lMaskHeight,
                         int32_t lMaskBytesPerLine, int32_t lMaskResolution, int32_t lPlaneWidth,
                         int32_t lPlaneHeight, int32_t lPlaneBytesPerLine, int32_t lDstMaskBytesPerLine,
                         int32_t lPlaneResolution, int32_t lTakeNeighbour, int32_t lSearchRadius,
                         int32_t lFilterType, int32_t lRadius, int32_t lAmount) {
    BGP_LOG(kBgpLogResult, "In\n");
    // Cleared before the checks, so a call that fails early leaves 0 and not an old count.
    if (plMarkedCount) *plMarkedCount = 0;
    if (!pSrc || !pMask || !ppRGB || !ppLCC || !pDstMask || !plMarkedCount) return Wrong();
    for (int c = 0; c < 3; ++c)
        if (!ppRGB[c] || !ppLCC[c]) return Wrong();
    if (lBitsPerSample != 8 || (lSamplesPerPixel != 1 && lSamplesPerPixel != 3 && lSamplesPerPixel != 4) ||
        lChannelSeq < 0 || lChannelSeq > 5)
        return Wrong();
    if (lSrcHeight < 1 || lSrcBytesPerLine < 1 || lSrcWidth < 1) return Wrong();
    if (lMaskWidth < 1 || lMaskHeight < 1 || lMaskBytesPerLine < 1 || lMaskResolution < 50) return Wrong();
    if (lPlaneWidth < 1 || lPlaneHeight < 1 || lPlaneBytesPerLine < 1 || lDstMaskBytesPerLine < 1 ||
        lPlaneResolution < 50)
        return Wrong();
    // A radius above kGuard would index the position tables beyond their guards.
    if (int64_t(lSrcBytesPerLine) < int64_t(lSrcWidth) * lSamplesPerPixel || lMaskBytesPerLine < lMaskWidth ||
        lPlaneBytesPerLine < lPlaneWidth || lDstMaskBytesPerLine < lPlaneWidth || lSrcXResolution < 1 ||
        lSrcYResolution < 1 || lSearchRadius > kGuard)
        return Wrong();
    int32_t seq[4] = {0, 0, 0, 0};
    int32_t result = bgpGetRGBChannelSequence(lSamplesPerPixel, lChannelSeq, seq);
    if (result <= 0) return Out(result);
    // Two tables of plane width and two of plane height; the 32 is the four guard strips of one
    // such pair.
    const uint64_t words = (uint64_t(lPlaneWidth) + lPlaneHeight + 32) * 2;
    int32_t* work = Tables(words);
    if (!work) {
        BGP_NO_MEMORY(words * 4);
        return Out(kBgpNoMemory);
    }
    const int32_t span = lPlaneWidth + 2 * kGuard, vspan = lPlaneHeight + 2 * kGuard;
    int32_t* srcCols = work + kGuard;
    // A span includes both guard strips, so each pointer again lands on its table's entry 0. With
    // a width of 100, maskCols starts at word 124 and its front guards at 116.
    int32_t* maskCols = srcCols + span;
    int32_t* srcRows = maskCols + span;
    int32_t* maskRows = srcRows + vspan;
    // Page and mask have their own resolutions and sizes; the shared plane index is what ties a
    // source position to its mask position.
    Positions(srcCols, lPlaneWidth, lPlaneResolution, lSrcXResolution, lSrcWidth);
    Positions(maskCols, lPlaneWidth, lPlaneResolution, lMaskResolution, lMaskWidth);
    Positions(srcRows, lPlaneHeight, lPlaneResolution, lSrcYResolution, lSrcHeight);
    Positions(maskRows, lPlaneHeight, lPlaneResolution, lMaskResolution, lMaskHeight);
    const bool gray = lSamplesPerPixel == 1;
    const int32_t spp = lSamplesPerPixel;
    // A negative radius counts as 0, which selects the faster PlaneLine path below.
    const int32_t radius = lTakeNeighbour ? std::max(lSearchRadius, 0) : 0;
    int64_t marked = 0;
    // Smaller planes are done by the calling thread alone.
    const bool team = int64_t(lPlaneWidth) * lPlaneHeight > kBgpTeamPixels;
    /* The planes' pointers are held apart from the stores, which could
     * otherwise reach them, so that each pixel costs no reloads. */
    uint8_t* const R0 = ppRGB[0];
    uint8_t* const R1 = ppRGB[1];
    uint8_t* const R2 = ppRGB[2];
    uint8_t* const L0 = ppLCC[0];
    uint8_t* const L1 = ppLCC[1];
    uint8_t* const L2 = ppLCC[2];
    const int32_t s0 = seq[0], s1 = seq[1], s2 = seq[2];
#pragma omp parallel for schedule(static) reduction(+ : marked) if (team)
    // Each pass writes only its own line of the planes and mask; the count is the one shared
    // value, summed by the reduction.
    for (int32_t j = 0; j < lPlaneHeight; ++j) {
        const int64_t o = int64_t(j) * lPlaneBytesPerLine;
        const int32_t w = srcRows[j], q = maskRows[j];
        const uint8_t* const line = pSrc + int64_t(w) * lSrcBytesPerLine;
        const uint8_t* const maskLine = pMask + int64_t(q) * lMaskBytesPerLine;
        uint8_t* const dstMask = pDstMask + int64_t(j) * lDstMaskBytesPerLine;
        // Writes the source pixel at p to plane position i. The search may call it a second time
        // for the same i, and the later colour replaces the first.
        auto put = [&](int32_t i, const uint8_t* p) {
            if (gray) {
                R0[o + i] = L0[o + i] = p[0];
                return;
            }
            const int32_t rgb[3] = {p[s0], p[s1], p[s2]};
            int32_t lcc[3];
            bgpRGBToLCC(rgb, lcc);
            R0[o + i] = uint8_t(rgb[0]), R1[o + i] = uint8_t(rgb[1]), R2[o + i] = uint8_t(rgb[2]);
            L0[o + i] = uint8_t(lcc[0]), L1[o + i] = uint8_t(lcc[1]), L2[o + i] = uint8_t(lcc[2]);
        };
        auto at = [&](int32_t u, int32_t row) { return pSrc + int64_t(row) * lSrcBytesPerLine + int64_t(u) * spp; };
        auto maskAt = [&](int32_t col, int32_t row) { return pMask[int64_t(row) * lMaskBytesPerLine + col]; };
        if (radius == 0) {
            uint8_t* const planes[6] = {R0 + o, R1 + o, R2 + o, L0 + o, L1 + o, L2 + o};
            marked += PlaneLine(planes, dstMask, line, maskLine, srcCols, maskCols, lPlaneWidth, spp, s0, s1, s2, gray,
                                lSrcWidth);
            continue;
        }
        for (int32_t i = 0; i < lPlaneWidth; ++i) {
            const int32_t u = srcCols[i], p = maskCols[i];
            // The position's own colour goes in first and stays if the search finds nothing.
            put(i, line + int64_t(u) * spp);
            const uint8_t m = maskLine[p];
            // The mask keeps its own byte even when the colour is borrowed, so the count covers
            // only positions marked themselves.
            dstMask[i] = m;
            if (m == 255) {
                ++marked;
                continue;
            }
            // Looks left, right, up and down at growing distance in plane steps, never diagonally,
            // and the first hit wins. A marked position one below is taken before one two to the
            // left, because all four directions are tried at r = 1 first.
            for (int32_t r = 1; r <= radius; ++r) {
                // Near the left edge i - r is negative and reads a guard, which repeats column 0.
                // Mask and source tables are indexed alike, so the colour comes from the position
                // whose mask was tested.
                if (maskAt(maskCols[i - r], q) == 255) {
                    put(i, at(srcCols[i - r], w));
                    break;
                }
                if (maskAt(maskCols[i + r], q) == 255) {
                    put(i, at(srcCols[i + r], w));
                    break;
                }
                if (maskAt(p, maskRows[j - r]) == 255) {
                    put(i, at(u, srcRows[j - r]));
                    break;
                }
                if (maskAt(p, maskRows[j + r]) == 255) {
                    put(i, at(u, srcRows[j + r]));
                    break;
                }
            }
        }
    }
    *plMarkedCount = int32_t(std::min<int64_t>(marked, INT32_MAX));
    FreeMemoryInternal(work);
    if (lAmount > 0) {
        // A gray page has only its first RGB and LCC planes filled so far, so only those are
        // filtered. The loop stops at the first result that is not positive.
        for (int c = 0; c < (gray ? 1 : 3) && result > 0; ++c) {
            result = ImvaFBlur_8u_C1(ppRGB[c], ppRGB[c], 0, 8, 1, lPlaneWidth, lPlaneHeight, lPlaneBytesPerLine,
                                     lPlaneBytesPerLine, lFilterType, lRadius, lAmount);
            if (result > 0)
                result = ImvaFBlur_8u_C1(ppLCC[c], ppLCC[c], 0, 8, 1, lPlaneWidth, lPlaneHeight, lPlaneBytesPerLine,
                                         lPlaneBytesPerLine, lFilterType, lRadius, lAmount);
        }
        // On this path the planes may be partly filtered and the gray copies are not made, but the
        // mask and the count are complete.
        if (result <= 0) return Out(result);
    }
    // Done after the filter so that the copies carry the filtered values. 128 is the middle value
    // of C1 and C2, which equal channels give.
    if (gray) {
#pragma omp parallel for schedule(static) if (team)
        for (int32_t j = 0; j < lPlaneHeight; ++j) {
            const int64_t o = int64_t(j) * lPlaneBytesPerLine;
            std::memcpy(ppRGB[1] + o, ppRGB[0] + o, size_t(lPlaneWidth));
            std::memcpy(ppRGB[2] + o, ppRGB[0] + o, size_t(lPlaneWidth));
            std::memset(ppLCC[1] + o, 128, size_t(lPlaneWidth));
            std::memset(ppLCC[2] + o, 128, size_t(lPlaneWidth));
        }
    }
    // Without filtering this is still the positive value from bgpGetRGBChannelSequence, otherwise
    // that of the last ImvaFBlur_8u_C1 call.
    return Out(result);
}

}  // namespace imva
