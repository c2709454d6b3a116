/* The background calibration line: a bright stripe near the middle of the
 * scan line on a dark background. Its columns are marked bad so that the
 * reductions read good neighbours, and when it stays visible the output is
 * attenuated there through a row table and a column table. */
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "CDCCommon.h"
#include "CDCResizeImage.h"

namespace imva {
namespace {

constexpr const char* kSrc = "CDCResizeImage.c";

int Round(double v) { return static_cast<int>(v + 0.5); }

}  // namespace

// Averages a band of rows into one reference line, searches it from the centre outwards for a
// bright peak and follows the peak down to both stripe edges. Those columns are cleared in `flags`
// and redirected in `map`. Only when the stripe also shows across enough uniform rows are the two
// attenuation tables written. Each early return leaves flags, map and tables unchanged and *found
// at 0.
void cdcDetectBGCalibrationLine(int fromTop, int fill, const uint8_t* prior, const uint8_t* const* lines,
                                uint8_t* flags, uint16_t* map, uint8_t* rowTable, uint8_t* colTable, int bits,
                                int channels, int sequence, int width, int height, int priorLines, int priorStride,
                                int resX, int resY, int background, int lumDiff, int* found) {
    IMVA_LOG(kCdcL5, kSrc, "In\n");
    if (found) *found = 0;
    if (!prior || priorLines < 0) priorLines = 0;
    // Distances scale with the resolution: resX 300 gives c01 = 3, c04 = 12, c12 = 36, c20 = 60
    // and c40 = 120 columns.
    const int c01 = Round(0.01 * resX), c04 = Round(0.04 * resX), c12 = Round(0.12 * resX);
    const int c20 = Round(0.2 * resX), c40 = Round(0.4 * resX);
    const int N0 = Round(0.12 * resY), centre = width >> 1;
    int pos[4] = {0, 1, 2, 3};
    // The centre conditions keep the search, its contrast probes and the walk to the stripe edges
    // inside the line. N0 below height lets the averaging band fit into the new lines.
    if (!lines || !flags || !map || width < 1 || height < 1 || priorStride < 1 || (bits == 1 && channels == 1) ||
        lumDiff + 16 <= 7 || c12 >= centre || c40 + c20 + c04 >= centre || N0 >= height ||
        width < static_cast<int>(resX * 0.8f + 0.5f) || height < static_cast<int>(resY * 0.8f + 0.5f) ||
        (channels != 1 && channels != 3 && channels != 4) ||
        (channels != 1 && cdcGetRGBChannelSequence(channels, sequence, pos) < 1)) {
        IMVA_LOG(kCdcL5, kSrc, "Out: nDoGetCalibrationLine=%d\n", 0);
        return;
    }
    const int K = priorLines + height;
    // Rows are numbered through: the prior lines come first, then the lines of this call, K in
    // all.
    auto line = [&](int i) { return i < priorLines ? prior + size_t(i) * priorStride : lines[i - priorLines]; };
    auto Y = [&](const uint8_t* p) {
        // The weights add up to 1023, so a pixel with 255 in all three colours yields 254.
        return channels == 1 ? int(p[0]) : (306 * p[pos[0]] + 601 * p[pos[1]] + 116 * p[pos[2]]) >> 10;
    };
    IMVA_LOG(kCdcL6, kSrc, "Get background value.\n");
    // The line has c04 + 2 spare entries at each end, which pads() fills with the end values, so
    // indexes from -(c04 + 2) to width + c04 + 1 are valid.
    std::vector<int> refMem(static_cast<size_t>(width + 2 * c04 + 4), 0);
    int* ref = refMem.data() + c04 + 2;
    // Either way the band lies wholly in this call's lines, because N0 is smaller than height;
    // prior lines never enter the reference.
    const int first = fromTop ? priorLines : K - N0;
    for (int x = 0; x < width; ++x) {
        int sum = 0;
        for (int i = 0; i < N0; ++i) sum += Y(line(first + i) + size_t(x) * channels);
        ref[x] = (sum + N0 / 2) / N0;
    }
    auto pads = [&] {
        for (int k = 1; k <= c04 + 2; ++k) ref[-k] = ref[0], ref[width - 1 + k] = ref[width - 1];
    };
    pads();
    /* the reference line is released on every return from here on */
    auto released = [&] {
        IMVA_LOG_AS(kCdcL9, kSrc, "cdcDetectBGCalibrationLine", "In: Free memory-pnBgLineMem=%p\n",
                    static_cast<void*>(refMem.data()));
    };
    IMVA_LOG(kCdcL6, kSrc, "Detect calibration line.\n");
    // With background 20 and lumDiff 14 a peak must reach 50 and differ by 30 or more from the
    // column c04 away on at least one side. The stripe then extends while the reference stays at
    // 31 or above (Te below).
    const int Tb = background + lumDiff + 16, Td = lumDiff + 16;
    int P = -1;
    for (int k = 0; k < c40 && P < 0; ++k)
        for (int x : {centre - k, centre + k})
            if (ref[x] >= Tb && (std::abs(ref[x] - ref[x - c04]) >= Td || std::abs(ref[x] - ref[x + c04]) >= Td)) {
                P = x;
                break;
            }
    const int margin = c12 + c01 + c04;
    // This also catches P = -1, when no column passed the search.
    if (P < margin || P >= width - margin) {
        released();
        IMVA_LOG(kCdcL5, kSrc, "Out: nDoGetCalibrationLine=%d\n", 0);
        return;
    }
    const int Te = background + Round(0.8 * lumDiff);
    int L = -1, R = -1;
    // The edge is the last column before the reference falls below Te: with P = 500 and the first
    // low value at 496, L becomes 497. Without a fall within c20 columns the edge stays -1 and the
    // stripe is rejected.
    for (int i = 1; i <= c20 && L < 0; ++i)
        if (P - i >= 0 && ref[P - i] < Te) L = P - i + 1;
    for (int i = 1; i <= c20 && R < 0; ++i)
        if (P + i < width && ref[P + i] < Te) R = P + i - 1;
    if (L < 0 || R < 0 || L < centre - c20 || R >= centre + c20 || R - L + 1 >= 2 * c12) {
        released();
        IMVA_LOG(kCdcL5, kSrc, "Out: nDoGetCalibrationLine=%d\n", 0);
        return;
    }
    // Zero marks a column bad. All of them are cleared before any is mapped, so that no column is
    // sent to one that is itself about to be marked.
    for (int x = std::max(L - c01, 0); x <= std::min(R + c01, width - 1); ++x) flags[x] = 0;
    IMVA_LOG(kCdcL6, kSrc, "Check POIPos.\n");
    for (int x = std::max(L - c01, 0); x <= std::min(R + c01, width - 1); ++x) {
        if (flags[x]) continue;
        bool done = false;
        // The nearest good column wins, the right one on a tie. With columns 494 to 506 bad, 499
        // maps to 493 and 500 maps to 507.
        for (int i = 1; i < c12 + c04 && !done; ++i) {
            if (x + i < width && flags[x + i]) map[x] = uint16_t(x + i), done = true;
            else if (x - i >= 0 && flags[x - i]) map[x] = uint16_t(x - i), done = true;
        }
        // Without a good column in reach the left neighbour's target is taken over; it is already
        // settled because x runs upwards.
        if (!done && x > 0) map[x] = map[x - 1];
    }
    if (found) *found = 1;
    /* Correction tables where the stripe stays visible in the lines. */
    if (R - L + 1 >= Round(0.02 * resX) && fill && L - c12 >= 0 && R + 1 + c12 < width && Round(1.6 * resY) <= K &&
        rowTable && colTable) {
        const int x0 = L - c12, x1 = R + c12, Wr = x1 - x0 + 1;
        std::vector<int> loi(static_cast<size_t>(K), 0), sumY(static_cast<size_t>(Wr), 0);
        int n = 0;
        for (int i = 0; i < K; ++i) {
            const uint8_t* l = line(i);
            long sy = 0, sb = 0, sr = 0;
            for (int x = x0; x <= x1; ++x) {
                const uint8_t* p = l + size_t(x) * channels;
                sy += Y(p);
                if (channels != 1) {
                    sb += (-172 * p[pos[0]] - 338 * p[pos[1]] + 510 * p[pos[2]]) >> 10;
                    sr += (512 * p[pos[0]] - 429 * p[pos[1]] - 82 * p[pos[2]]) >> 10;
                }
            }
            const int my = int((sy + Wr / 2) / Wr), mb = int((sb + Wr / 2) / Wr), mr = int((sr + Wr / 2) / Wr);
            // A row counts only if its mean around the stripe is a middle tone and nearly grey,
            // and if about 85 percent of its pixels lie close to that mean. With 79 columns that
            // means at least 67.
            if (my < 80 || my > 223 || std::abs(mb) > 47 || std::abs(mr) > 47) continue;
            int close = 0;
            for (int x = x0; x <= x1; ++x) {
                const uint8_t* p = l + size_t(x) * channels;
                bool ok = std::abs(Y(p) - my) <= 31;
                if (ok && channels != 1) {
                    const int b = (-172 * p[pos[0]] - 338 * p[pos[1]] + 510 * p[pos[2]]) >> 10;
                    const int r = (512 * p[pos[0]] - 429 * p[pos[1]] - 82 * p[pos[2]]) >> 10;
                    ok = std::abs(b - mb) <= 15 && std::abs(r - mr) <= 15;
                }
                close += ok;
            }
            if (close < Round(0.85 * Wr)) continue;
            loi[size_t(i)] = 1;
            ++n;
            for (int x = x0; x <= x1; ++x) sumY[size_t(x - x0)] += Y(l + size_t(x) * channels);
        }
        const int pct = n * 100 / K;
        if (n > Round(1.6 * resY) && pct >= 30) {
            // From here on ref holds, for columns x0 to x1, the mean over the accepted rows
            // instead of the background band.
            for (int x = x0; x <= x1; ++x) ref[x] = (sumY[size_t(x - x0)] + n / 2) / n;
            auto mean = [&](int a, int b) {
                long s = 0;
                for (int x = a; x <= b; ++x) s += ref[x];
                // An empty range gives -1, which blocks the correction below: a stripe of 6
                // columns with c01 = 3 has no inner columns left.
                return b >= a ? int((s + (b - a + 1) / 2) / (b - a + 1)) : -1;
            };
            const int Min = mean(L + c01, R - c01), Ml = mean(L - c12, L - 1), Mr = mean(R + 1, R + c12);
            const int g = std::max(1, bits >> 3);
            int level = -1;
            // Both sides must agree within 19 and the stripe must be at least 8 brighter than
            // each. For bits = 8 (g = 1), differences of 10 and 9 give level 5, 15 and 15 give 4,
            // and 25 and 25 give 3.
            if (Min >= 0 && Ml >= 0 && Mr >= 0 && std::abs(Ml - Mr) <= 19) {
                const int d3 = Min - Ml, d4 = Min - Mr;
                if (d3 >= 8 && d3 <= 11)
                    level = d4 >= 8 ? g + 4 : -1;
                else if (d3 >= 12)
                    level = d4 <= 7 ? -1 : d4 <= 11 ? g + 4 : (d3 > 19 && d4 > 19 ? 4 - g : 4);
            }
            if (level >= 0) {
                // rowTable points at the first new line, so the caller must provide priorLines
                // entries in front of it.
                uint8_t* rows = rowTable - priorLines;
                if (pct >= 80) {
                    std::fill(rows, rows + K, uint8_t(128));
                } else {
                    level = std::min(bits, level + g);
                    for (int i = 0; i < K; ++i) rows[i] = loi[size_t(i)] ? 128 : 0;
                    std::vector<uint8_t> before(static_cast<size_t>(K));
                    // Each round widens the active rows by one at both ends. Reading from the copy
                    // keeps a value from running through the whole table in a single round.
                    for (int round = 0; round < Round(0.01 * resY); ++round) {
                        std::copy(rows, rows + K, before.begin());
                        for (int i = 0; i < K; ++i)
                            if (!before[size_t(i)] && ((i > 0 && before[size_t(i - 1)] == 128) ||
                                                       (i + 1 < K && before[size_t(i + 1)] == 128)))
                                rows[i] = 128;
                    }
                    // Builds a ramp next to the active rows: bit 7 marks a row as active and the
                    // low seven bits grow with the distance. With g = 1 and resY 600, two rounds
                    // write 129 and then 130 beside a row of 128.
                    for (int round = 0; round < std::max(1, Round(0.004 * resY)); ++round) {
                        std::copy(rows, rows + K, before.begin());
                        for (int i = 0; i < K; ++i) {
                            if (before[size_t(i)]) continue;
                            const uint8_t l = i > 0 ? before[size_t(i - 1)] : 0, r = i + 1 < K ? before[size_t(i + 1)] : 0;
                            if (!(l & 0x80) && !(r & 0x80)) continue;
                            const int m1 = (l & 0x80) ? l & 127 : 0, m2 = (r & 0x80) ? r & 127 : 0;
                            const int v = (i == 0 || i == K - 1) ? g + (i == 0 ? m2 : m1) : g + ((m1 + m2 + 1) >> 1);
                            if (v < bits) rows[i] = uint8_t(128 + v);
                        }
                    }
                }
                for (int x = L + c01; x <= R - c01; ++x) colTable[x] = uint8_t(level);
                // Outside the core each band of c01 columns is one higher, up to bits - 1. For L =
                // 497, R = 503 and c01 = 3, column 500 has the level itself, while 497 to 499 and
                // 501 to 503 have level + 1.
                for (int band = 1; c01 > 0 && level + band < bits; ++band)
                    for (int k = 0; k < c01; ++k) {
                        const int xl = L + c01 - band * c01 + k, xr = R - c01 + (band - 1) * c01 + k + 1;
                        if (xl >= 0 && xl < width) colTable[xl] = uint8_t(level + band);
                        if (xr >= 0 && xr < width) colTable[xr] = uint8_t(level + band);
                    }
            }
        }
        IMVA_LOG(kCdcL9, kSrc, "In: Free memory-pnLOI=%p\n", static_cast<void*>(loi.data()));
    }
    released();
    IMVA_LOG(kCdcL5, kSrc, "Out: nDoGetCalibrationLine=%d\n", 1);
}

}  // namespace imva
