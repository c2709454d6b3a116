/* Line-pair backgrounds: backings striped along the feed, kept as one
 * background value per column. */
#include <algorithm>
#include <cstdlib>

#include "CDCCommon.h"
#include "CDCGetBackground.h"

namespace imva {
namespace {

constexpr const char* kSrc = "CDCGetBackground.c";

/* |(S1 - S2) >> 2| with S = R + 2G + B, or the plain difference for gray. */
inline int StripeDiff(const uint8_t* a, const uint8_t* b, int channels, const int pos[4]) {
    if (channels == 1) return std::abs(int(a[0]) - int(b[0]));
    const int s1 = a[pos[0]] + 2 * a[pos[1]] + a[pos[2]];
    const int s2 = b[pos[0]] + 2 * b[pos[1]] + b[pos[2]];
    return std::abs((s1 - s2) >> 2);
}

/* The exit line under the calling routine's name. */
int Out(const char* function, int status) {
    IMVA_LOG_AS(kCdcL5, kSrc, function, "MSGOut: %d\n", status);
    return status;
}

}  // namespace

void* cdcBackgroundWorkBlock(const char* function, uint64_t bytes) {
    void* block = cdcAllocateMemoryInternal(nullptr, bytes);
    if (!block)
        IMVA_LOG_AS(kCdcL1, kSrc, function, "Error!! - Memory allocated. AllocatedSize=%u\n",
                    static_cast<unsigned>(bytes));
    return block;
}

int cdcLinePairMode(int depth, int channels, int sequence, int pos[4]) {
    if (depth != 8 || (channels != 1 && channels != 3 && channels != 4) || sequence < 0 || sequence > 5) {
        IMVA_LOG(kCdcL1, kSrc, "Error!! Unsopported mode.\n");
        return kCdcUnsupported;
    }
    if (channels == 1) {
        pos[0] = pos[1] = pos[2] = 0;
        return kCdcOk;
    }
    return cdcGetRGBChannelSequence(channels, sequence, pos);
}

int cdcPixelY(const uint8_t* p, int channels, const int pos[4]) {
    if (channels == 1) return p[0];
    return (77 * p[pos[0]] + 150 * p[pos[1]] + 29 * p[pos[2]] + 128) >> 8;
}

int cdcIsLinePairsBGImage(const uint8_t* const* lines, int depth, int channels, int sequence, int width, int count,
                          int stride, int /*resX*/, int resY, int* isLinePair) {
    IMVA_LOG(kCdcL5, kSrc, "In\n");
    if (isLinePair) *isLinePair = 0;
    int pos[4];
    const int mode = cdcLinePairMode(depth, channels, sequence, pos);
    if (mode < 1) return Out(__func__, mode);
    if (!lines || width < 2 || channels * width > stride || !isLinePair) {
        IMVA_LOG(kCdcL1, kSrc, "Error!! Wrong parameters.\n");
        return Out(__func__, kCdcWrongParams);
    }
    if (count < std::max(2, CdcRound(0.04 * resY))) {
        IMVA_LOG(kCdcL1, kSrc, "Warning!! No background.\n");
        return Out(__func__, kCdcNoBackground);
    }
    int* lineMem = static_cast<int*>(cdcBackgroundWorkBlock(__func__, 2ull * uint64_t(width) * sizeof(int)));
    if (!lineMem) return Out(__func__, kCdcNoMemory);
    int* H = lineMem;
    int* V = lineMem + width;
    std::fill(lineMem, lineMem + 2 * size_t(width), 0);
    for (int x = 1; x < width; ++x) H[size_t(x)] += StripeDiff(lines[0] + x * channels, lines[0] + (x - 1) * channels, channels, pos);
    for (int y = 1; y < count; ++y) {
        const uint8_t* line = lines[y];
        V[0] += StripeDiff(line, line - stride, channels, pos);
        for (int x = 1; x < width; ++x) {
            const uint8_t* p = line + x * channels;
            H[size_t(x)] += StripeDiff(p, p - channels, channels, pos);
            V[size_t(x)] += StripeDiff(p, p - stride, channels, pos);
        }
    }
    const int half = count / 2;
    int striped = 0, steady = 0;
    for (int x = 0; x < width; ++x) {
        const int h = (H[size_t(x)] + half) / count, v = (V[size_t(x)] + half) / (count - 1);
        striped += h >= 14;
        steady += v <= 10;
    }
    *isLinePair = striped >= CdcRound(0.4 * width) && steady >= CdcRound(0.9 * width);
    IMVA_LOG(kCdcL9, kSrc, "In: Free memory-pnLineMem=%p\n", static_cast<void*>(lineMem));
    FreeMemoryInternal(lineMem);
    IMVA_LOG(kCdcL5, kSrc, "MSGOut: %d\n", 1);
    return kCdcOk;
}

int cdcGetLinePairsBackground(int* line, int width, const uint8_t* const* lines, int depth, int channels,
                              int sequence, int count, int stride, int /*resX*/, int resY, int first, int length) {
    IMVA_LOG(kCdcL5, kSrc, "In\n");
    int pos[4];
    const int mode = cdcLinePairMode(depth, channels, sequence, pos);
    if (mode < 1) return Out(__func__, mode);
    if (!lines || !line || width < 1 || count < 1 || resY < 50 || channels * width > stride) {
        IMVA_LOG(kCdcL1, kSrc, "Error!! Wrong parameters.\n");
        return Out(__func__, kCdcWrongParams);
    }
    const int end = std::min(count, first + length);
    const int n = end - first;
    if (n < CdcRound(0.04 * resY) || n < 1) {
        IMVA_LOG(kCdcL1, kSrc, "Warning!! No background.\n");
        return Out(__func__, kCdcNoBackground);
    }
    for (int y = first; y < end; ++y)
        for (int x = 0; x < width; ++x) line[x] += cdcPixelY(lines[y] + x * channels, channels, pos);
    for (int x = 0; x < width; ++x) line[x] = std::min(std::max((line[x] + n / 2) / n, 0), 255);
    IMVA_LOG(kCdcL5, kSrc, "MSGOut: %d\n", 1);
    return kCdcOk;
}

int cdcCompensateLinePairsBg(const int* oldLine, int* newLine, const uint8_t* const* lines, int depth, int channels,
                             int sequence, int width, int count, int stride, int resX, int resY, int maxBand,
                             int threshold) {
    IMVA_LOG(kCdcL5, kSrc, "In\n");
    if (!oldLine || !newLine || count < maxBand) {
        IMVA_LOG(kCdcL1, kSrc, "Warning!! No background.\n");
        return Out(__func__, kCdcNoBackground);
    }
    if (!lines || (channels != 1 && channels != 3 && channels != 4) || depth != 8 || width < 1 ||
        channels * width > stride || resX < 50 || resY < 50) {
        IMVA_LOG(kCdcL1, kSrc, "Error!! Wrong parameters.\n");
        return Out(__func__, kCdcWrongParams);
    }
    int pos[4];
    const int mode = cdcLinePairMode(depth, channels, sequence, pos);
    if (mode < 1) return Out(__func__, mode);
    std::copy(oldLine, oldLine + width, newLine);
    const int t = static_cast<int>(0.2 * resY);
    const int Ht = CdcRound(0.2 * resY), Hm = CdcRound(0.14 * resY), s = CdcRound(0.06 * resY);
    const int Kc = CdcRound(0.4 * resX), Tr = CdcRound(0.1 * width);
    /* q per column, then t zero entries and n per line */
    const size_t words = size_t(width) + size_t(count) + 4 * size_t(t);
    int* lineMem = static_cast<int*>(cdcBackgroundWorkBlock(__func__, uint64_t(words) * sizeof(int)));
    if (!lineMem) return Out(__func__, kCdcNoMemory);
    std::fill(lineMem, lineMem + words, 0);
    int* q = lineMem;
    int* n = lineMem + width + t;
    bool started = false, taken = false;
    int window = 0, bandStart = 0, Hb = 0;
    for (int y = 0; y + 1 < count; ++y) {
        for (int x = 0; x < width; ++x) {
            if (q[size_t(x)] >= 3) continue;
            const int a = cdcPixelY(lines[y] + x * channels, channels, pos);
            const int b = cdcPixelY(lines[y + 1] + x * channels, channels, pos);
            if (std::abs(b - a) < threshold && std::abs(oldLine[x] - a) >= threshold) ++n[y];
            if (std::abs(b - a) >= threshold) ++q[size_t(x)];
        }
        int k = 0;
        for (int x = 0; x < width; ++x) k += q[size_t(x)] >= 1;
        if (k >= Kc) {
            taken = started && Hb >= Hm;
            break;
        }
        if (!started) {
            window += n[y] - n[y - t];
            if (window < Tr) continue;
            if (channels == 1) {
                bandStart = y;
                Hb = 2;
            } else {
                bandStart = y + s;
                Hb = 2 - s;
            }
        } else {
            Hb += 1;
        }
        if (Hb >= Ht) {
            taken = true;
            break;
        }
        started = true;
        if (y + 2 >= count) taken = true;
    }
    int status = kCdcOk;
    if (taken && Hb > 0) {
        /* the column counters are done with: the band is averaged there */
        std::fill(q, q + width, 0);
        status = cdcGetLinePairsBackground(q, width, lines, depth, channels, sequence, count, stride, resX, resY,
                                           bandStart, std::min(Hb, maxBand));
        if (status == kCdcOk) std::copy(q, q + width, newLine);
    }
    IMVA_LOG(kCdcL9, kSrc, "In: Free memory-pnLineMem=%p\n", static_cast<void*>(lineMem));
    FreeMemoryInternal(lineMem);
    IMVA_LOG(kCdcL5, kSrc, "MSGOut: %d\n", status);
    return status;
}

}  // namespace imva
