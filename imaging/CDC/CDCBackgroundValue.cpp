/* The background's value, its side values, noise levels and colour cast, and
 * the black-background test, measured on background lines. */
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "CDCCommon.h"
#include "CDCEdgeProcessing.h"
#include "CDCGetBackground.h"
#include "CDCInfoSettings.h"
#include "CDCResizeImage.h"

namespace imva {
namespace {

// Works out what the background looks like from image lines that show it. cdcGetWBPoint yields a
// Cb and a Cr step, the pair cdcGetBackgroundValue takes for its chrominance pass. That routine
// reduces the lines to a resolution of 100, averages them and then raises an edge threshold until
// the result looks flat. cdcGetBackgroundValueSide only averages the two side bands, and
// cdcCheckBlackBackground tests a frame of the unreduced image for black. ScaledBackground owns
// the two work blocks of the main routine, which swaps them between its luminance and chrominance
// halves.
constexpr const char* kSrc = "CDCGetBackground.c";

inline int Clamp255(int v) { return v < 0 ? 0 : v > 255 ? 255 : v; }

/* The histogram block of the white-balance point: the Cb and the Cr bins. */
constexpr uint64_t kHistBytes = 2304;

/* The reduced background and its edge map, released with their log lines. */
struct ScaledBackground {
    // Logged in place of __func__, which in here would name Release or Allocate.
    const char* function;
    uint8_t* scaled = nullptr;
    uint8_t* edge = nullptr;
    void Release() {
        if (scaled)
            IMVA_LOG_AS(kCdcL9, kSrc, function, "In: Free memory-pBackgroundScaled=%p\n", static_cast<void*>(scaled));
        cdcFree(scaled);
        if (edge) IMVA_LOG_AS(kCdcL9, kSrc, function, "In: Free memory-pBGEdge=%p\n", static_cast<void*>(edge));
        cdcFree(edge);
    }
    /* Both blocks of `bytes`, or false with the error logged. */
    bool Allocate(uint64_t bytes) {
        // If the second block fails, the first stays in place and the caller's Release gives it
        // back.
        scaled = static_cast<uint8_t*>(cdcBackgroundWorkBlock(function, bytes));
        if (scaled) edge = static_cast<uint8_t*>(cdcBackgroundWorkBlock(function, bytes));
        return scaled && edge;
    }
};

/* Index of the bin whose 5-bin mean is largest (the first wins; 128 when empty). */
int Peak(const int* hist) {
    int best = 0, peak = 128;
    for (int k = 0; k < 256; ++k) {
        int sum = 0, n = 0;
        // At the ends the window shrinks to 3 or 4 bins and n follows, so the mean stays
        // comparable. The division drops fractions: four pixels in a full window give 0 and cannot
        // move the peak from 128.
        for (int j = std::max(0, k - 2); j <= std::min(255, k + 2); ++j, ++n) sum += hist[j];
        if (sum / n > best) {
            best = sum / n;
            peak = k;
        }
    }
    return peak;
}

/* The exit line under the calling routine's name. */
int Out(const char* function, int status) {
    IMVA_LOG_AS(kCdcL5, kSrc, function, "MSGOut: %d\n", status);
    return status;
}

/* Edge pixels of a map outside the columns [b0, b1). */
int CountEdges(const uint8_t* map, int W, int H, int b0, int b1) {
    int c = 0;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            if ((x < b0 || x >= b1) && map[size_t(y) * W + x] >= 16) ++c;
    return c;
}

}  // namespace

int cdcGetWBPoint(const uint8_t* image, int depth, int channels, int sequence, int width, int lines, int stride,
                  int resX, int resY, int* cbStep, int* crStep) {
    IMVA_LOG(kCdcL5, kSrc, "In\n");
    if (width < 1 || lines < 1 || stride < 1 || resX < 1 || resY < 1) {
        IMVA_LOG(kCdcL1, kSrc, "Error!! Wrong parameters.\n");
        return Out(__func__, kCdcWrongParams);
    }
    if (!image || !cbStep || !crStep) {
        IMVA_LOG(kCdcL1, kSrc, "Error!! Wrong parameters - Null pointers.\n");
        return Out(__func__, kCdcWrongParams);
    }
    *cbStep = *crStep = 0;
    // Both steps are already 0 here, so a gray image or another depth succeeds with no colour
    // offset.
    if (depth != 8 || channels == 1) return Out(__func__, kCdcOk);
    int pos[4];
    const int r = cdcGetRGBChannelSequence(channels, sequence, pos);
    if (r < 1) return Out(__func__, r);
    int* hist = static_cast<int*>(cdcBackgroundWorkBlock(__func__, kHistBytes));
    if (!hist) return Out(__func__, kCdcNoMemory);
    std::fill(hist, hist + 512, 0);
    int* cb = hist;
    int* cr = hist + 256;
    // A middle strip half of resX wide is left out: width 2550 at 300 skips columns 1200 to 1349.
    // A width of 100 is skipped whole, which leaves the bins empty and both steps 0.
    const int v = CdcRound(0.5 * resX), start = width / 2 - v / 2;
    for (int y = 0; y < lines; ++y) {
        const uint8_t* row = image + size_t(y) * stride;
        for (int x = 0; x < width; ++x) {
            if (x >= start && x < start + v) continue;
            const uint8_t* p = row + size_t(x) * channels;
            const int R = p[pos[0]], G = p[pos[1]], B = p[pos[2]];
            // The weights are in units of 1/1024 and add up to 0 for Cb and 1 for Cr, so equal R,
            // G and B land in bin 128 both times. A Cb peak at 131 then gives the step 128 - 131 =
            // -3.
            ++cb[size_t(Clamp255(((-172 * R - 338 * G + 510 * B) >> 10) + 128))];
            ++cr[size_t(Clamp255(((512 * R - 429 * G - 82 * B) >> 10) + 128))];
        }
    }
    *cbStep = 128 - Peak(cb);
    *crStep = 128 - Peak(cr);
    IMVA_LOG(kCdcL9, kSrc, "In: Free memory-pHistMem=%p\n", static_cast<void*>(hist));
    FreeMemoryInternal(hist);
    IMVA_LOG(kCdcL5, kSrc, "backgroundWB: CbStep=%d, CrStep=%d\n", *cbStep, *crStep);
    return Out(__func__, kCdcOk);
}

int cdcGetBackgroundValue(int sideMarking, int chrFlag, int sidesFlag, int cbStep, int crStep, const uint8_t* chrSrc,
                          const uint8_t* lumSrc, const uint16_t* map, int depth, int channels, int sequence,
                          int chrWidth, int chrStride, int lumWidth, int lumStride, int lines, int resX, int resY,
                          CdcBgValue* out) {
    IMVA_LOG(kCdcL5, kSrc, "In\n");
    int userDefined = 0;
    const int def = cdcDefaultBackgroundColor(0, 0, 0, 0, 0, 0, nullptr, &userDefined, nullptr);
    const int defDiff = cdcDefaultBackgroundLumDiff(0, 0, 0, 0);
    *out = CdcBgValue{1, 0, def, def, def, defDiff, defDiff, 128, 0.0f};
    const float sx = resX / 100.0f, sy = resY / 100.0f;
    int W = 0, H = 0;
    // Kept for the lambdas, where __func__ would name their call operator.
    const char* const kFn = __func__;
    ScaledBackground work{kFn};
    // Each later return goes through finish, which releases the work blocks before the status is
    // logged.
    auto finish = [&](int result) {
        work.Release();
        return Out(kFn, result);
    };
    int status = cdcGetResizeInfo(lumWidth, lines, lines, 0, &W, &H, nullptr, nullptr, sx, sy);
    if (status < 1) return finish(status);
    // An empty reduced image is no error; the defaults already in out stand.
    if (W < 1 || H < 1) return finish(kCdcOk);
    if (!work.Allocate(uint64_t(W) * uint64_t(H))) return finish(kCdcNoMemory);
    const uint8_t* img = work.scaled;
    IMVA_LOG(kCdcL6, kSrc, "cdcResize\n");
    status = cdcResize(lumSrc, map, work.scaled, depth, channels, sequence, lumWidth, lines, lumStride, W, H, W, 100,
                       sx, sy);
    if (status < 1) return finish(status);
    const int A = W * H;
    // The edge count limits grow with the area and have floors for small strips: 850 by 40 gives A
    // = 34000, Ta = 54, Tc = 95 and Tm = 17.
    const int Ta = std::max(20, CdcRound(0.0016 * A)), Tc = std::max(40, CdcRound(0.0028 * A));
    const int Tm = std::max(4, CdcRound(0.0005 * A));
    const int n = sidesFlag ? std::min(W, 20) : 0;
    long sum = 0;
    for (int i = 0; i < A; ++i) sum += img[size_t(i)];
    const float M = float(sum) / float(A);
    out->value = static_cast<int>(M + 0.5f);
    // For a darker mean only the pixels within 38 of it are averaged again, which keeps strays
    // out. Half the pixels at 0 and half at 150 give a mean of 75 with nothing near it, and that
    // counts as no background.
    if (M < 161) {
        long kept = 0, count = 0;
        for (int i = 0; i < A; ++i)
            if (std::fabs(img[size_t(i)] - M) <= 38) {
                kept += img[size_t(i)];
                ++count;
            }
        if (count == 0) {
            out->value = def;
            IMVA_LOG(kCdcL1, kSrc, "Warning!! No background!\n");
            return finish(kCdcNoBackground);
        }
        out->value = static_cast<int>(float(kept) / float(count) + 0.5f);
    }
    // A user-defined colour serves as a check: a measured value more than 31 away from it is
    // dropped for the default.
    if (userDefined && std::abs(out->value - def) > 31) {
        out->value = def;
        IMVA_LOG(kCdcL1, kSrc,
                 "Warning!! No background! BackgroundVal=%d, UserDefinedBGColor=%d, InitBackgroundVal=%d\n", def,
                 userDefined, def);
        return finish(kCdcNoBackground);
    }
    // Set before the noise search, so a failure there still leaves the measured value marked
    // valid.
    out->valid = 1;
    if (n > 0) {
        long l = 0, r = 0;
        for (int y = 0; y < H; ++y)
            for (int k = 0; k < n; ++k) {
                l += img[size_t(y) * W + k];
                r += img[size_t(y) * W + W - 1 - k];
            }
        // With W = 850 and n = 20 the two bands cover 40 / 850, about 0.047 of the width.
        out->sideFraction = 2.0f * n / W;
        out->valueL = static_cast<int>(float(l) / float(n * H) + 0.5f);
        out->valueR = static_cast<int>(float(r) / float(n * H) + 0.5f);
    } else {
        out->valueL = out->valueR = out->value;
    }
    /* Noise level: the smallest threshold at which the background shows
     * (almost) no edges. */
    const int Hh = H < 5 ? 1 : H - 4;
    // For 850 by 40 the inner area is 36 * 842 = 30312, so Tb is 2425 and Td 1516. The floor of 20
    // also covers widths below 8, where the product turns negative.
    const int Tb = std::max(20, CdcRound(Hh * (W - 8) * 0.08)), Td = std::max(20, CdcRound(Hh * (W - 8) * 0.05));
    // The 44 columns around the middle are ignored when edges are counted.
    const int b0 = std::max(0, W / 2 - 22), b1 = std::min(W, W / 2 + 22);
    auto edgeCount = [&](int vertical, int s) {
        // Cleared for each threshold so that marks of the previous call do not add to the count.
        std::fill(work.edge, work.edge + A, 0);
        IMVA_LOG_AS(kCdcL6, kSrc, kFn, "cdcGetEdges\n");
        cdcGetEdges(sideMarking, vertical, img, work.edge, W, H, W, W, s, out->valueL, out->valueR);
        return CountEdges(work.edge, W, H, b0, b1);
    };
    // s is the threshold being tried, m the mode (1 runs both edge passes, 0 only the second), i
    // the number of raises so far, and P1 and P0 the counts before the last raise.
    int s = 8, m = 1, i = 0, P1 = 0, P0 = 0, d = 0;
    bool lowered = false, accepted = false;
    status = kCdcOk;
    while (true) {
        const int c1 = m == 1 ? edgeCount(1, s) : 0;
        const int c0 = edgeCount(0, s);
        bool next = false;
        // On a background of 96 or darker, far more edges in the vertical pass than in the other
        // switch the search to mode 0. It never switches back, and from then on c0 alone decides.
        if (m == 0 || (out->value <= 96 && (c1 - c0 > Tb || (c1 - c0 > Td && c0 <= Tm)))) {
            // The search is done when few edges are left, or when a raise no longer removes at
            // least 5; that second test needs an earlier count, hence i > 0.
            if (c0 <= Ta || (i > 0 && P0 - c0 < 5)) {
                d = s + 3;
                out->edgeMode = 0;
                if (d > 30) {
                    IMVA_LOG(kCdcL1, kSrc, "Warning!! Detect Lum background difference failed!\n");
                    status = kCdcNoBackground;
                } else {
                    accepted = true;
                }
                break;
            }
            m = 0;
            next = true;
        } else if (i == 0 && !lowered && c0 == 0 && c1 <= Td) {
            // Threshold 8 is already quiet, so 7 is tried as well. lowered allows this only once;
            // otherwise the loop could keep stepping down.
            s -= 1;
            lowered = true;
            m = 1;
            continue;
        } else if (c1 <= Ta || (i > 0 && P1 - c1 <= 4)) {
            const int v = out->value;
            // Darker backgrounds get a wider margin: s = 12 gives 18 at value 60, 17 at 90, 15 at
            // 150 and 13 at 230.
            d = v < 65 ? s + 6 : v <= 96 ? s + 5 : v <= 160 ? s + 3 : s + 1;
            if (d > 32) {
                P1 = c1;
                next = true;
            } else {
                out->edgeMode = 1;
                accepted = true;
                break;
            }
        } else {
            m = 1;
            P1 = c1;
            next = true;
        }
        if (next) {
            s += 2;
            ++i;
            P0 = c0;
            // Each raise adds 2, so this limit is what ends the loop when no threshold is
            // accepted.
            if (s > 32) {
                out->edgeMode = m;
                IMVA_LOG(kCdcL1, kSrc, "Warning!! Detect Lum background difference failed!\n");
                status = kCdcNoBackground;
                break;
            }
        }
    }
    if (accepted) {
        // Without side values the difference is widened by 2, up to 32: d = 15 gives 17, and
        // lumVDiff is 18 either way. If nothing was accepted, the defaults from the start remain.
        out->lumDiff = sidesFlag ? d : std::min(d + 2, 32);
        out->lumVDiff = d + 3;
    }
    if (chrFlag && (channels == 3 || channels == 4)) {
        int W2 = 0, H2 = 0;
        int r = cdcGetResizeInfo(chrWidth, lines, lines, 0, &W2, &H2, nullptr, nullptr, sx, sy);
        if (r < 1) return finish(r);
        /* the chrominance plane and its map take the luminance blocks' place */
        work.Release();
        // img still holds the address of the released luminance block, so neither it nor edgeCount
        // may be used from here on.
        const uint64_t plane = uint64_t(W2) * uint64_t(H2);
        if (!work.Allocate(plane)) return finish(kCdcNoMemory);
        uint8_t* chr = work.scaled;
        uint8_t* map2 = work.edge;
        IMVA_LOG(kCdcL6, kSrc, "cdcResizeChrominance\n");
        r = cdcResizeChrominance(chrSrc, map, chr, cbStep, crStep, depth, channels, sequence, chrWidth, 0,
                                 chrStride, W2, H2, W2, 100, sx, sy);
        if (r < 1) return finish(r);
        int Pc = 0;
        // A threshold needs both a low count and a fall of less than 5 from the one before, so 6
        // only supplies the first count. Counts of 300, 120, 60 and 58 with Tc = 95 are accepted
        // at t = 9, which gives chrDiff 12 on a value above 96.
        int t = 6;
        for (; t <= 21; ++t) {
            std::fill(map2, map2 + plane, 0);
            IMVA_LOG(kCdcL6, kSrc, "cdcGetEdgesChrominance\n");
            r = cdcGetEdgesChrominance(chr, map2, W2, H2, W2, W2, t);
            int c = 0;
            for (uint64_t k = 0; k < plane; ++k) c += (map2[k] & kColour) != 0;
            if (t > 6 && c <= Tc && Pc - c < 5) {
                const int v = out->value;
                out->chrDiff = v < 65 ? t + 11 : v <= 96 ? t + 7 : t + 3;
                status = r;
                break;
            }
            Pc = c;
        }
        // t reaches 22 only when the loop ran out without a break.
        if (t == 22) {
            IMVA_LOG(kCdcL1, kSrc, "Warning!! Detect Chr background difference failed!\n");
            status = kCdcNoBackground;
        }
    }
    return finish(status);
}

// Averages up to 20 columns at each edge of the reduced lines, then takes the mean absolute
// distance from the rounded average as the deviation: levels 100 and 104 in equal parts give 102
// and 2. If reducing the lines fails, valid stays 0 and both sides keep defaultValue.
int cdcGetBackgroundValueSide(const uint8_t* image, const uint16_t* map, int depth, int channels, int sequence,
                              int width, int stride, int lines, int resX, int resY, int defaultValue, int* valid,
                              int* left, int* leftDev, int* right, int* rightDev) {
    IMVA_LOG(kCdcL5, kSrc, "In\n");
    *valid = 0;
    *left = *right = defaultValue;
    *leftDev = *rightDev = 0;
    const float sx = resX / 100.0f, sy = resY / 100.0f;
    int W = 0, H = 0;
    int r = cdcGetResizeInfo(width, lines, lines, 0, &W, &H, nullptr, nullptr, sx, sy);
    if (r < 1) return Out(__func__, r);
    uint8_t* img = static_cast<uint8_t*>(cdcBackgroundWorkBlock(__func__, uint64_t(W) * uint64_t(H)));
    if (!img) return Out(__func__, kCdcNoMemory);
    const char* const kFn = __func__;
    auto finish = [&](int result) {
        IMVA_LOG_AS(kCdcL9, kSrc, kFn, "In: Free memory-pBackgroundScaled=%p\n", static_cast<void*>(img));
        FreeMemoryInternal(img);
        return Out(kFn, result);
    };
    IMVA_LOG(kCdcL6, kSrc, "cdcResize\n");
    r = cdcResize(image, map, img, depth, channels, sequence, width, lines, stride, W, H, W, 100, sx, sy);
    if (r < 1) return finish(r);
    const int n = std::min(W, 20);
    long l = 0, rr = 0;
    for (int y = 0; y < H; ++y)
        for (int k = 0; k < n; ++k) {
            l += img[size_t(y) * W + k];
            rr += img[size_t(y) * W + W - 1 - k];
        }
    *left = static_cast<int>(float(l) / float(n * H) + 0.5f);
    *right = static_cast<int>(float(rr) / float(n * H) + 0.5f);
    *valid = 1;
    // A second pass is needed because the distances are taken from the finished averages.
    long dl = 0, dr = 0;
    for (int y = 0; y < H; ++y)
        for (int k = 0; k < n; ++k) {
            dl += std::abs(*left - img[size_t(y) * W + k]);
            dr += std::abs(*right - img[size_t(y) * W + W - 1 - k]);
        }
    *leftDev = static_cast<int>(float(dl) / float(n * H) + 0.5f);
    *rightDev = static_cast<int>(float(dr) / float(n * H) + 0.5f);
    return finish(kCdcOk);
}

// Collects the dark pixels of a frame along the four edges and calls the background black when
// there are enough of them and their mean is low. The three value outputs are written only in that
// case; otherwise they keep what the caller put there.
int cdcCheckBlackBackground(const uint8_t* image, int depth, int channels, int sequence, int width, int lines,
                            int stride, int resX, int resY, int* getBackground, int* value, int* valueL,
                            int* valueR, int blackLevel, int margin, double band, double share) {
    IMVA_LOG(kCdcL5, kSrc, "In\n");
    if (width < 1 || lines < 1 || stride < 1 || resX < 50 || resY < 50) {
        IMVA_LOG(kCdcL1, kSrc, "Error!! Wrong parameters.\n");
        return Out(__func__, kCdcWrongParams);
    }
    if (!image || !getBackground || !value || !valueL || !valueR) {
        IMVA_LOG(kCdcL1, kSrc, "Error!! Wrong parameters - Null pointers.\n");
        return Out(__func__, kCdcWrongParams);
    }
    *getBackground = 0;
    if (depth != 8 || (channels != 1 && channels != 3 && channels != 4)) return Out(__func__, kCdcOk);
    int pos[4] = {0, 0, 0, 0};
    if (channels != 1) {
        const int r = cdcGetRGBChannelSequence(channels, sequence, pos);
        if (r < 1) return Out(__func__, r);
    }
    auto Y10 = [&](int x, int y) {
        const uint8_t* p = image + size_t(y) * stride + size_t(x) * channels;
        // The weights add up to 1023 of 1024, so a white pixel of 255 comes out as 254.
        return channels == 1 ? p[0] : (306 * p[pos[0]] + 601 * p[pos[1]] + 116 * p[pos[2]]) >> 10;
    };
    const int n = std::min(width, CdcRound(band * resX)), k = std::min(lines, CdcRound(band * resY));
    long count = 0, sum = 0;
    auto take = [&](int v) {
        // Lighter pixels are left out of both count and mean. With blackLevel 40 and margin 10,
        // levels up to 50 are taken, yet their mean must still be 40 or less.
        if (v <= blackLevel + margin) {
            ++count;
            sum += v;
        }
    };
    for (int y = 0; y < lines; ++y) {
        const bool full = y < k || y >= lines - k;
        for (int x = 0; x < width; ++x) {
            // A corner pixel lies in a row strip and a column strip and is taken twice, in line
            // with N below: 1000 by 500 with n = k = 50 gives 2 * (500 * 50 + 1000 * 50) = 150000.
            const int times = (full ? 1 : 0) + (x < n ? 1 : 0) + (x >= width - n ? 1 : 0);
            if (!times) continue;
            const int v = Y10(x, y);
            for (int t = 0; t < times; ++t) take(v);
        }
    }
    const long N = 2L * (long(lines) * n + long(width) * k);
    int mean = count ? Clamp255(int((sum + count / 2) / count)) : 0;
    bool black = count > CdcRound(share * N) && mean <= blackLevel;
    int status = kCdcOk;
    int userDefined = 0;
    const int def = cdcDefaultBackgroundColor(0, 0, 0, 0, 0, 0, nullptr, &userDefined, nullptr);
    // A black result must also lie within 31 of a user-defined colour; otherwise it is withdrawn
    // and reported as no background.
    if (black && userDefined && std::abs(mean - def) > 31) {
        IMVA_LOG(kCdcL1, kSrc, "Warning!! No background!\n");
        black = false;
        status = kCdcNoBackground;
    }
    *getBackground = black;
    IMVA_LOG(kCdcL5, kSrc, "pnDoGetBackground[0]=%d\n", *getBackground);
    if (black) {
        *value = *valueL = *valueR = mean;
        IMVA_LOG(kCdcL5, kSrc, "pnBackgroundVal[0]=%d\n", *value);
        IMVA_LOG(kCdcL5, kSrc, "pnBackgroundValL[0]=%d\n", *valueL);
        IMVA_LOG(kCdcL5, kSrc, "pnBackgroundValR[0]=%d\n", *valueR);
    }
    IMVA_LOG(kCdcL5, kSrc, "MSGOut: %d\n", status);
    return status;
}

}  // namespace imva
