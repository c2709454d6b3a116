/* Rendering of the deskewed and cropped page: every output pixel is mapped
 * back into the source strip (with the carried lines above and below it) in
 * 11-bit fixed point and interpolated bilinearly through the column map. */
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "bgp/BGP.h"
#include "CDCBgSwitch.h"
#include "CDCCommon.h"
#include "CDCLeanRun.h"
#include "CDCPageFix.h"
#include "CDCReadData.h"
#include "core/ImvaHot.h"

namespace imva {
namespace {

constexpr const char* kSrc = "CDCReadData.c";
constexpr const char* kFn = "cdcGetOutputImage";
constexpr const char* kBgFn = "cdcGetOutputImageWithBgSwitch";

struct Placement {
    int rotate, W, H;
    void At(int u, int v, int* col, int* row) const {
        switch (rotate) {
            case 90: *col = W - 1 - v, *row = u; break;
            case 180: *col = W - 1 - u, *row = H - 1 - v; break;
            case 270: *col = v, *row = H - 1 - u; break;
            default: *col = u, *row = v; break;
        }
    }
};

/* The pixels k of [0, n) whose source position (posX + k C, posY + k S),
 * in 11-bit fixed point, falls inside the source: each coordinate moves
 * monotonically along the row, so each bound holds on an interval of k,
 * found by bisection, and the pixels inside are their common run
 * [*first, *end), or none (both n). */
void InsideRun(int posX, int posY, int C, int S, int n, int W, int Top, int End, int* first, int* end) {
    if (n <= 0) {
        *first = 0, *end = n;
        return;
    }
    /* The first k of [0, n) at which a monotone test turns, n when it never does. */
    auto turn = [n](auto test) {
        int lo = 0, hi = n;
        while (lo < hi) {
            const int mid = lo + (hi - lo) / 2;
            if (test(mid)) hi = mid;
            else lo = mid + 1;
        }
        return lo;
    };
    auto span = [&](int pos, int step, int low, int high, int* a, int* b) {
        auto at = [&](int k) { return (pos + k * step) >> 11; };
        if (step >= 0) {
            *a = turn([&](int k) { return at(k) >= low; });
            *b = turn([&](int k) { return at(k) >= high; });
        } else {
            *a = turn([&](int k) { return at(k) < high; });
            *b = turn([&](int k) { return at(k) < low; });
        }
    };
    int xa, xb, ya, yb;
    span(posX, C, 0, W, &xa, &xb);
    span(posY, S, -Top, End, &ya, &yb);
    *first = std::max(xa, ya), *end = std::min(xb, yb);
    if (*first >= *end) *first = *end = n;
}

/* One row of the deskewed plane for N-byte pixels copied byte for byte (the
 * same channel order in and out, no attenuation, infrared or mask): the same
 * interpolation as the general loop with the channel count fixed. */
template <int N>
void PlainRow(const uint8_t* const* rows, const uint16_t* map, int Top, int End, int W, int x0, int x1, int posX,
              int posY, int C, int S, uint8_t* o, long colStep, const uint8_t* pad) {
    for (int X = x0; X < x1; ++X, posX += C, posY += S, o += colStep) {
        const int cx = posX >> 11, cy = posY >> 11;
        if (cx < 0 || cx >= W || cy < -Top || cy >= End) {
            for (int k = 0; k < N; ++k) o[k] = pad[k];
            continue;
        }
        const int fx = (posX >> 4) - 128 * cx, fy = (posY >> 4) - 128 * cy;
        const int w00 = (128 - fy) * (128 - fx), w01 = (128 - fy) * fx, w10 = fy * (128 - fx), w11 = fy * fx;
        const uint8_t* r0 = rows[cy + Top];
        const uint8_t* r1 = rows[cy + 1 + Top];
        const int c0 = map[cx] * N, c1 = map[cx + 1] * N;
        for (int k = 0; k < N; ++k)
            o[k] = uint8_t((w00 * r0[c0 + k] + w01 * r0[c1 + k] + w10 * r1[c0 + k] + w11 * r1[c1 + k]) >> 14);
    }
}

/* One row of the deskewed plane in every other case: channel reordering, a
 * gray or colour output from either source, the calibration line's
 * attenuation, the infrared plane, the output mask and the switched
 * background. The row's settings are the renderer's own copy, so that none
 * of them is read again from memory after each output byte. */
struct GeneralRow {
    const uint8_t* const* rows;
    const uint8_t* const* irRows;
    const uint16_t* map;
    bool identityMap;
    int Top, End, W, x0, x1, C, S, sc, dc;
    int sp[3], dp[4];
    uint8_t pad[3];
    bool switched;
    CdcBgSwitch bgSwitch;
    const uint8_t *calRows, *calCols;
    int calBefore, calAfter;
    bool darkMode, infrared;
    int bgVal, bgDiff;
    long colStep, maskColStep, irColStep;
    const uint8_t* padLine; /* the padded pixel, once for every pixel of a row; null when pixels differ */

    /* The row with the source's channel count, the calibration tables and
     * the mask fixed. */
    void Row(int posX, int posY, uint8_t* o, uint8_t* m, uint8_t* irp) const {
        using Fn = void (GeneralRow::*)(int, int, uint8_t*, uint8_t*, uint8_t*) const;
        static constexpr Fn kRows[8] = {&GeneralRow::Row<false, false, false>, &GeneralRow::Row<false, false, true>,
                                        &GeneralRow::Row<false, true, false>,  &GeneralRow::Row<false, true, true>,
                                        &GeneralRow::Row<true, false, false>,  &GeneralRow::Row<true, false, true>,
                                        &GeneralRow::Row<true, true, false>,   &GeneralRow::Row<true, true, true>};
        (this->*kRows[(sc == 1) * 4 + (calRows != nullptr) * 2 + (m != nullptr)])(posX, posY, o, m, irp);
    }

    void Pad(uint8_t* o) const {
        if (dc == 1) {
            o[0] = pad[0];
        } else {
            if (dc == 4) o[dp[3]] = 0;
            o[dp[0]] = pad[0], o[dp[1]] = pad[1], o[dp[2]] = pad[2];
        }
    }

    /* Pixels from..to of a row (o is its first) padded: pixels that lie
     * side by side take the prepared line's bytes at once. */
    void PadRun(uint8_t* o, int from, int to) const {
        if (to <= from) return;
        if (padLine && colStep == dc)
            memcpy(o + long(from) * dc, padLine, size_t(to - from) * dc);
        else if (padLine && colStep == -dc)
            memcpy(o - long(to - 1) * dc, padLine, size_t(to - from) * dc);
        else
            for (int k = from; k < to; ++k) Pad(o + k * colStep);
    }

    /* Along a row the source position moves on a line, so the pixels that
     * fall inside the source are one run: the pixels before and after it are
     * padded, and only the run is read from the source. */
    template <bool GraySource, bool Calibrated, bool Masked>
    void Row(int posX, int posY, uint8_t* o, uint8_t* m, uint8_t* irp) const {
        const GeneralRow g = *this;
        const int n = g.x1 - g.x0;
        int first, end;
        InsideRun(posX, posY, g.C, g.S, n, g.W, g.Top, g.End, &first, &end);
        g.PadRun(o, 0, first);
        g.PadRun(o, end, n);
        posX += first * g.C, posY += first * g.S, o += first * g.colStep;
        if (Masked) m += first * g.maskColStep;
        if (irp) irp += first * g.irColStep;
        const int count = end - first;
        if (Calibrated && CalibrationOnRun(posY, count))
            Run<GraySource, true, Masked>(posX, posY, o, m, irp, count);
        else if (!g.switched && !irp && !(Masked && g.darkMode && g.infrared) && g.dc == (GraySource ? 1 : 3))
            LeanRun<GraySource, Masked>(posX, posY, o, m, count);
        else
            Run<GraySource, false, Masked>(posX, posY, o, m, irp, count);
    }

    /* One pixel of a row, as its row would draw it: the interpolation of
     * the run, or the pad outside the source. */
    void Pixel(int posX, int posY, uint8_t* o, uint8_t* m) const {
        const int cx = posX >> 11, cy = posY >> 11;
        if (cx < 0 || cx >= W || cy < -Top || cy >= End) return Pad(o);
        const bool cal = calRows && CalibrationOnRun(posY, 1);
        if (sc == 1) {
            if (cal) m ? Run<true, true, true>(posX, posY, o, m, nullptr, 1) : Run<true, true, false>(posX, posY, o, m, nullptr, 1);
            else m ? Run<true, false, true>(posX, posY, o, m, nullptr, 1) : Run<true, false, false>(posX, posY, o, m, nullptr, 1);
        } else {
            if (cal) m ? Run<false, true, true>(posX, posY, o, m, nullptr, 1) : Run<false, true, false>(posX, posY, o, m, nullptr, 1);
            else m ? Run<false, false, true>(posX, posY, o, m, nullptr, 1) : Run<false, false, false>(posX, posY, o, m, nullptr, 1);
        }
    }

    /* A run with nothing but the interpolation, gray to gray or colour to
     * three-byte colour: no attenuation, switched background or infrared
     * plane. A masked pixel is marked 255, or on a dark background 1 where
     * its level is the background's. */
    template <bool GraySource, bool Masked>
    void LeanRun(int posX, int posY, uint8_t* o, uint8_t* m, int count) const {
        const CdcLeanRun run{rows + Top, map, identityMap, W, C, S, colStep, maskColStep, bgVal, bgDiff};
        if (GraySource)
            cdcLeanGrayRun(run, posX, posY, o, m, Masked && darkMode, count);
        else
            cdcLeanColourRun(run, sc, sp, dp, posX, posY, o, m, Masked && darkMode, count);
    }

    /* Whether a calibration line attenuates any pixel of a run of `count`
     * pixels from source row position posY: the row the attenuation reads
     * moves monotonically along the run, so its first and last pixel bound
     * the table rows it meets. Most rows of a page meet none, and their run
     * is rendered without the attenuation. */
    bool CalibrationOnRun(int posY, int count) const {
        if (count < 1) return false;
        auto tableRow = [&](int y) { return std::min(std::max((y + 1024) >> 11, -Top), End - 1); };
        const int a = tableRow(posY), b = tableRow(posY + (count - 1) * S);
        const int lo = std::max(std::min(a, b), -calBefore), hi = std::min(std::max(a, b), calAfter - 1);
        for (int y = lo; y <= hi; ++y)
            if (calRows[y]) return true;
        return false;
    }

    /* The run of a row that lies inside the source. */
    template <bool GraySource, bool Calibrated, bool Masked>
    void Run(int posX, int posY, uint8_t* o, uint8_t* m, uint8_t* irp, int count) const {
        const GeneralRow g = *this;
        for (int k = 0; k < count; ++k, posX += g.C, posY += g.S, o += g.colStep) {
            const int cx = posX >> 11, cy = posY >> 11;
            if (g.switched && g.bgSwitch.IsBackground(cx, cy, g.rows[size_t(cy + g.Top)], g.map)) {
                if (irp) {
                    const uint8_t* ir = g.irRows[size_t(cy + g.Top)];
                    *irp = ir ? ir[cx] : 255;
                    irp += g.irColStep;
                }
                g.Pad(o);
                if (Masked) m += g.maskColStep;
                continue;
            }
            const int fx = (posX >> 4) - 128 * cx, fy = (posY >> 4) - 128 * cy;
            const int w00 = (128 - fy) * (128 - fx), w01 = (128 - fy) * fx, w10 = fy * (128 - fx), w11 = fy * fx;
            const uint8_t* r0 = g.rows[size_t(cy + g.Top)];
            const uint8_t* r1 = g.rows[size_t(cy + 1 + g.Top)];
            const int c0 = g.map[cx] * (GraySource ? 1 : g.sc), c1 = g.map[cx + 1] * (GraySource ? 1 : g.sc);
            auto sample = [&](int k) {
                return (w00 * r0[c0 + k] + w01 * r0[c1 + k] + w10 * r1[c0 + k] + w11 * r1[c1 + k]) >> 14;
            };
            /* Attenuation of a calibration line that stays visible. */
            int att = 8;
            if (Calibrated) {
                const int rY = std::min(std::max((posY + 1024) >> 11, -g.Top), g.End - 1);
                const int ra = rY >= -g.calBefore && rY < g.calAfter ? g.calRows[rY] : 0;
                if (ra) {
                    const int cb = g.calCols[g.map[std::min((posX + 1024) >> 11, g.W)]];
                    if (cb) att = (ra & 0x80) ? std::min(cb + (ra & 127), 8) : cb;
                }
            }
            int level;
            if (GraySource) {
                int v = sample(0);
                if (att < 8) v -= v >> att;
                level = v;
                if (g.dc == 1) {
                    o[0] = uint8_t(v);
                } else {
                    if (g.dc == 4) o[g.dp[3]] = 0;
                    o[g.dp[0]] = o[g.dp[1]] = o[g.dp[2]] = uint8_t(v);
                }
            } else {
                int R = sample(g.sp[0]), G = sample(g.sp[1]), B = sample(g.sp[2]);
                if (att < 8) {
                    const int d = ((612 * R + 1202 * G + 233 * B) >> 11) >> att;
                    R = std::max(R - d, 0), G = std::max(G - d, 0), B = std::max(B - d, 0);
                }
                level = g.dc == 1 || Masked ? (612 * R + 1202 * G + 233 * B) >> 11 : 0;
                if (g.dc == 1) {
                    o[0] = uint8_t(level);
                } else {
                    if (g.dc == 4) o[g.dp[3]] = 0;
                    o[g.dp[0]] = uint8_t(R), o[g.dp[1]] = uint8_t(G), o[g.dp[2]] = uint8_t(B);
                }
            }
            if (irp) {
                const uint8_t* ir = g.irRows[size_t(cy + g.Top)];
                *irp = ir ? ir[cx] : 255;
                irp += g.irColStep;
            }
            if (Masked) {
                uint8_t v = 255;
                if (g.darkMode) {
                    const uint8_t* ir = g.infrared ? g.irRows[size_t(cy + g.Top)] : nullptr;
                    v = (ir && ir[cx] > 175) || std::abs(level - g.bgVal) < g.bgDiff ? 1 : 255;
                }
                *m = v;
                m += g.maskColStep;
            }
        }
    }
};

/* Where the document's own background is to show around it: each channel
 * of every padded pixel gets the colour plus noise of -noise to +noise
 * levels from the library's shared generator, clamped, in row order. A
 * pixel is padded where it falls outside the source, or with a switched
 * background where the mask says so (byte 0). */
struct PaperFill {
    const uint8_t* colour; /* R, G, B; gray output: the first */
    int channels;
    const int* positions; /* of R, G, B in an output pixel */
    int noise;
    void Paint(uint8_t* o) const {
        for (int k = 0; k < (channels == 1 ? 1 : 3); ++k) {
            const int v = (noise > 0 ? std::rand() % (2 * noise + 1) - noise : 0) + colour[k];
            o[channels == 1 ? 0 : positions[k]] = uint8_t(std::min(std::max(v, 0), 255));
        }
    }
};

/* One render of the output page: the records, the call's buffers and what
 * each step hands on to the next, one member function a step. */
struct OutputRender {
    CDC_BACKGROUND_INFO* bg;
    CDC_INPUT_INFO* in;
    CDC_INFO* info;
    CDC_DOC_INFO* doc;
    CDC_OUTPUT_INFO* out;
    const CdcRender& r;
    /* the name the render logs under: the switched output's own with it */
    const char* const fn = r.bgSwitch ? kBgFn : kFn;

    const int s;
    const bool darkMode;
    uint8_t pad[4];
    int status = kCdcOk;
    int padDoc = 0;
    /* the strip's rows (none without a row table), the carried rows above
     * it and the rows that follow it */
    const int Rows, Top, Next, End;
    bool irOut = false;
    int sp[4] = {0, 1, 2, 3}, dp[4] = {0, 1, 2, 3};

    /* the rotation in 11-bit fixed point, the quarter turn and the crop box
     * in the deskewed plane */
    int C = 0, S = 0;
    Placement place{};
    int y0 = 0, y1 = 0, x0 = 0, x1 = 0, W = 0;
    bool cropped = false, docFill = false, gridMask = false;
    const CdcPageWindow* win = nullptr;
    std::vector<const uint8_t*> rows, irRows;
    std::vector<uint16_t> identity, fillMap;
    const uint16_t* map = nullptr;
    bool identityMap = true;
    std::vector<uint8_t> aside, irAside;
    uint8_t* dst = nullptr;
    int sc = 0, dc = 0;
    uint8_t* mask = nullptr;
    int maskStep = 0;
    bool plain = false, whole = false;
    uint8_t padBytes[3] = {0, 0, 0};
    long step = 0, colStep = 0, maskColStep = 0, irColStep = 0;
    std::vector<uint8_t> padLine;
    GeneralRow general{};
    std::vector<int32_t> gridCols;
    std::vector<uint8_t> gridRow;

    OutputRender(CDC_BACKGROUND_INFO* b, CDC_INPUT_INFO* i, CDC_INFO* c, CDC_DOC_INFO* d, CDC_OUTPUT_INFO* o,
                 const CdcRender& render)
        : bg(b), in(i), info(c), doc(d), out(o), r(render), s(i->IsRearSide != 0),
          darkMode(b->nDoGetBackground[s] && b->backgroundVal[s] <= 64),
          pad{b->PaddedColorR, b->PaddedColorG, b->PaddedColorB, 0},
          Rows(render.src && render.srcHeight > 0 ? render.srcHeight : 0),
          Top(i->pTopExImage[s] ? i->nTopExImageRows[s] : 0), Next(i->pTopImageNext[s] ? i->nTopImageNextRows[s] : 0),
          End(Rows + Next) {}

    void Fail(int code, const char* text) {
        IMVA_LOG_AS(kCdcL1, kSrc, fn, "%s", text);
        info->nCropFailed[s] = 1;
        status = code;
    }

    void Validate() {
        const char* text = nullptr;
        const int code = cdcOutputImageRefusal(in, info, out, r, &text);
        if (code != kCdcOk) Fail(code, text);
    }

    /* The channel positions of source and output; a gray output's pad is
     * the pad colour's luminance. */
    void ChannelPositions() {
        irOut = status == kCdcOk && in->nHasIRImage[s] && r.irDst && r.irDstBytesPerLine > 0;
        if (status == kCdcOk && !(r.srcChannels == 1 && r.dstChannels == 1)) {
            int c = cdcGetRGBChannelSequence(r.srcChannels, r.srcSequence, sp);
            if (c >= 1) c = cdcGetRGBChannelSequence(r.dstChannels, r.dstSequence, dp);
            if (c < 1) {
                info->nCropFailed[s] = 1;
                status = c;
            }
        }
        if (r.dstChannels == 1) {
            const int g = static_cast<int>(0.587 * pad[1] + 0.299 * pad[0] + 0.114 * pad[2] + 0.5);
            pad[0] = pad[1] = pad[2] = uint8_t(std::min(std::max(g, 0), 255));
        }
    }

    /* The previous mask freed, the pad of the measured background, the
     * rotation and the crop box. */
    void Geometry() {
        cdcFree(out->pbyOutMaskROI);
        out->nOutMaskROIStep = 0;
        if (bg->DoPadColor == 0 && bg->nDoGetBackground[s]) pad[0] = pad[1] = pad[2] = uint8_t(bg->backgroundVal[s]);
        const double a = out->dOutAngle[s];
        C = static_cast<int>(std::cos(a * kDegToRad) * 2048);
        S = static_cast<int>(std::sin(-a * kDegToRad) * 2048);
        place = Placement{out->nOutRotate, out->OutWidth, out->OutHeight};
        const bool turned = place.rotate == 90 || place.rotate == 270;
        const int Hp = turned ? out->OutWidth : out->OutHeight, Wp = turned ? out->OutHeight : out->OutWidth;
        y0 = out->CropPosY_Beg, y1 = std::min(out->CropPosY_Beg + Hp, out->CropPosY_End);
        x0 = out->CropPosX_Beg, x1 = std::min(out->CropPosX_Beg + Wp, out->CropPosX_End);
        W = r.srcWidth;
    }

    /* Whether the box reaches past the source: the source is a rectangle,
     * so one of the box's corners does then. */
    bool Outside(int X, int Y) const {
        const int cx = (X * C - Y * S) >> 11, cy = (X * S + Y * C) >> 11;
        return cx < 0 || cx >= W || cy < -Top || cy >= End;
    }

    /* The page's own paper where the page shows no document: asked for by
     * pad mode 2, and taken by a page cropped to its document with the plain
     * pad colour that reaches past the scanned image (the corners of a
     * turned sheet wider than the scan are the document's, not the pad's). */
    void ChoosePaperFill() {
        const bool past = Outside(x0, y0) || Outside(x1 - 1, y0) || Outside(x0, y1 - 1) || Outside(x1 - 1, y1 - 1);
        const bool erode = info->DoErodeDarkBorder == 1 || info->DoErodeDarkBorder == 2 || info->DoErodeDarkBorder == 5;
        const bool fixedSize = info->DetectDocType != 0 || (info->DetectDocLong > 0 && info->DetectDocShort > 0);
        cropped = bg->DoPadColor == 1 && info->DoCrop && !fixedSize && past;
        /* With a switched background the random padding is the page's paper
         * in every dark-border mode. */
        docFill = (bg->DoPadColor == 2 && (r.bgSwitch || !erode)) || (cropped && !erode);
        /* With the caller's window on an unturned page whose paper is
         * painted flat (no generator numbers) or not at all, only the
         * window is drawn, and outside it the pixels the paper-colour
         * detection reads: every other pixel is neither read nor kept. */
        win = r.window && place.rotate == 0 && !r.bgSwitch && !irOut && !(Rows && r.dst == r.src[0]) &&
                      !info->doDetectDocCutCorners && (!docFill || cropped) && r.window->x0 >= 0 &&
                      r.window->x1 <= x1 - x0 && r.window->y0 >= 0 && r.window->y1 <= y1 - y0 &&
                      r.window->x0 < r.window->x1 && r.window->y0 < r.window->y1
                  ? r.window
                  : nullptr;
        /* Where the paper-colour detection is the mask's only reader (no
         * switched background or cut-corner test reads it, on an unturned
         * page), only the rows the detection reads are marked. */
        gridMask = docFill && !r.bgSwitch && !info->doDetectDocCutCorners && place.rotate == 0;
    }

    void AllocateMask() {
        if (!(docFill || info->doDetectDocCutCorners)) return;
        const uint64_t size = uint64_t(out->OutWidth) * uint64_t(out->OutHeight);
        out->pbyOutMaskROI = static_cast<uint8_t*>(cdcAllocateMemoryInternal(nullptr, size));
        if (out->pbyOutMaskROI) {
            /* Only the detection's rows of such a mask are read: they are
             * cleared as they are drawn, the others never set. */
            if (!gridMask) FillBlock(out->pbyOutMaskROI, 0, size);
            out->nOutMaskROIStep = out->OutWidth;
        } else {
            IMVA_LOG_AS(kCdcL1, kSrc, fn,
                        "Warning!! - CDCOut.pbyOutMaskROI Memory allocated failed. AllocatedSize=%llu\n",
                        (unsigned long long)size);
        }
    }

    /* Row tables from -Top to End (End repeats End - 1). */
    void RowTables() {
        /* An infrared output written over its own source reads a copy. */
        const uint8_t* irSrc = r.irSrc;
        if (irOut && Rows && r.irDst == r.irSrc) {
            irAside.assign(r.irSrc, r.irSrc + size_t(r.irSrcBytesPerLine) * Rows);
            irSrc = irAside.data();
        }
        rows.assign(static_cast<size_t>(Top + End + 1), nullptr);
        irRows.assign(static_cast<size_t>(Top + End + 1), nullptr);
        for (int i = -Top; i < 0; ++i) {
            rows[size_t(i + Top)] = in->pTopExImage[s] + size_t(i + Top) * r.srcBytesPerLine;
            if (in->nHasIRImage[s] && in->pTopExIRImage[s])
                irRows[size_t(i + Top)] = in->pTopExIRImage[s] + size_t(i + Top) * r.irSrcBytesPerLine;
        }
        for (int i = 0; i < Rows; ++i) {
            rows[size_t(i + Top)] = r.src[i];
            if (in->nHasIRImage[s]) irRows[size_t(i + Top)] = irSrc + size_t(i) * r.irSrcBytesPerLine;
        }
        for (int i = Rows; i < End; ++i) {
            rows[size_t(i + Top)] = in->pTopImageNext[s] + size_t(i - Rows) * r.srcBytesPerLine;
            if (in->nHasIRImage[s] && in->pTopIRImageNext[s])
                irRows[size_t(i + Top)] = in->pTopIRImageNext[s] + size_t(i - Rows) * r.irSrcBytesPerLine;
        }
        rows[size_t(Top + End)] = rows[size_t(Top + End - 1)];
        irRows[size_t(Top + End)] = irRows[size_t(Top + End - 1)];
    }

    /* Column map: the bad-column replacement when filling, else identity.
     * Index width stands for the last column. */
    void ColumnMap() {
        identity.resize(static_cast<size_t>(W) + 1);
        for (int i = 0; i < W; ++i) identity[size_t(i)] = uint16_t(i);
        identity[size_t(W)] = uint16_t(W - 1);
        const bool small = doc->dDocAngle > -0.5 && doc->dDocAngle < 0.5 &&
                           (doc->nDocHeight <= 0 ||
                            std::abs(r.srcHeight - doc->nDocHeight) < static_cast<int>(in->YResolution * 0.5 + 0.5));
        map = identity.data();
        if (!small && in->pPOIColMap && info->DoFillBadPixels && in->nPOIWidth == W) {
            fillMap.assign(in->pPOIColMap, in->pPOIColMap + W);
            fillMap.push_back(fillMap.back());
            map = fillMap.data();
        }
        /* A bad-column map that moves no column reads as the identity. */
        identityMap = true;
        for (int i = 0; i < W && identityMap; ++i) identityMap = map[i] == i;
    }

    /* The infrared output starts white; an output that is the source's
     * first line is built aside. */
    void PrepareOutput() {
        if (irOut)
            for (int i = 0; i < out->OutHeight; ++i)
                memset(r.irDst + size_t(i) * r.irDstBytesPerLine, 255, size_t(out->OutWidth));
        dst = r.dst;
        if (Rows && r.dst == r.src[0]) {
            aside.assign(size_t(r.dstBytesPerLine) * out->OutHeight, 0);
            dst = aside.data();
        }
    }

    /* The row kernels' settings: the byte-for-byte kernel where it serves,
     * the pad bytes, where a row lands in the output, the pad line. */
    void PrepareKernels() {
        sc = r.srcChannels, dc = r.dstChannels;
        const bool calTables = in->pCalLLOI && in->pCalRows && in->pCalCols && in->nPOIWidth == W;
        const uint8_t* calRows = calTables ? in->pCalRows : nullptr;
        const uint8_t* calCols = calTables ? in->pCalCols : nullptr;
        const int calBefore = in->nCalRowsBefore, calAfter = in->nCalRowsAfter;
        const int bgVal = bg->backgroundVal[s], bgDiff = bg->backgroundLumDiff[s];
        mask = out->pbyOutMaskROI;
        maskStep = out->nOutMaskROIStep;
        /* Gray to gray, or three-byte colour in the same order: byte for byte. */
        const bool sameOrder = sc == 1 || (sp[0] == dp[0] && sp[1] == dp[1] && sp[2] == dp[2]);
        plain = sc == dc && sc != 4 && sameOrder && !calRows && !irOut && !mask && !r.bgSwitch;
        for (int k = 0; k < 3; ++k) padBytes[k] = sc == 1 ? pad[0] : pad[k == dp[0] ? 0 : k == dp[1] ? 1 : 2];
        /* Where a row of the deskewed plane lands in the output: the first
         * pixel and the step from one column to the next. */
        step = r.dstBytesPerLine;
        switch (place.rotate) {
            case 90: colStep = step, maskColStep = maskStep, irColStep = r.irDstBytesPerLine; break;
            case 180: colStep = -dc, maskColStep = -1, irColStep = -1; break;
            case 270: colStep = -step, maskColStep = -maskStep, irColStep = -r.irDstBytesPerLine; break;
            default: colStep = dc, maskColStep = 1, irColStep = 1; break;
        }
        /* Whether the output positions of the channels cover every byte of
         * a pixel: a padded pixel is then the same bytes whatever it held. */
        whole = dc == 1;
        if (dc > 1) {
            unsigned bytes = 0;
            for (int k = 0; k < (dc == 4 ? 4 : 3); ++k) bytes |= dp[k] >= 0 && dp[k] < dc ? 1u << dp[k] : 0;
            whole = bytes == (1u << dc) - 1;
        }
        padLine.assign(whole ? size_t(std::max(x1 - x0, 0)) * dc : 0, 0);
        if (whole) {
            uint8_t px[4] = {0, 0, 0, 0};
            if (dc == 1) {
                px[0] = pad[0];
            } else {
                if (dc == 4) px[dp[3]] = 0;
                px[dp[0]] = pad[0], px[dp[1]] = pad[1], px[dp[2]] = pad[2];
            }
            for (size_t i = 0; i < padLine.size(); i += size_t(dc)) memcpy(&padLine[i], px, size_t(dc));
        }
        general = GeneralRow{rows.data(), irRows.data(), map, identityMap, Top, End, W, x0, x1, C, S, sc, dc,
                             {sp[0], sp[1], sp[2]}, {dp[0], dp[1], dp[2], dp[3]}, {pad[0], pad[1], pad[2]},
                             r.bgSwitch != nullptr, r.bgSwitch ? *r.bgSwitch : CdcBgSwitch{}, calRows, calCols,
                             calBefore, calAfter, darkMode, in->nHasIRImage[s] != 0, bgVal, bgDiff, colStep,
                             maskColStep, irColStep, whole ? padLine.data() : nullptr};
    }

    /* The output rows and columns the paper-colour detection reads, when
     * only those are drawn or marked. */
    void DetectionGrid() {
        if (!(docFill && (win || (gridMask && mask)))) return;
        constexpr int kDetect = 50; /* the detection's resolution */
        const int xr = int(in->XResolution), yr = int(in->YResolution);
        const int32_t sw = int32_t(int64_t(out->OutWidth) * kDetect / std::max(xr, 1));
        const int32_t sh = int32_t(int64_t(out->OutHeight) * kDetect / std::max(yr, 1));
        gridCols = bgpPlanePositions(sw, kDetect, xr, out->OutWidth);
        gridRow.assign(size_t(out->OutHeight), 0);
        for (const int32_t v : bgpPlanePositions(sh, kDetect, yr, out->OutHeight)) gridRow[size_t(v)] = 1;
        for (const int32_t v : bgpPlanePositions(sh, kDetect, xr, out->OutHeight)) gridRow[size_t(v)] = 1;
        /* the detection's mask rows below the drawn rows */
        if (mask)
            for (int row = std::max(y1 - y0, 0); row < out->OutHeight; ++row)
                if (gridRow[size_t(row)]) memset(mask + long(row) * maskStep, 0, size_t(maskStep));
    }

    /* Columns a..b of a row (output pixels from the row's first). */
    void DrawCols(int posX, int posY, uint8_t* o, uint8_t* m, uint8_t* irp, int a, int b) const {
        if (b <= a) return;
        posX += a * C, posY += a * S, o += long(a) * colStep;
        if (m) m += long(a) * maskColStep;
        if (plain) {
            if (sc == 1)
                PlainRow<1>(rows.data(), map, Top, End, W, 0, b - a, posX, posY, C, S, o, colStep, padBytes);
            else
                PlainRow<3>(rows.data(), map, Top, End, W, 0, b - a, posX, posY, C, S, o, colStep, padBytes);
        } else {
            GeneralRow part = general;
            part.x0 = 0, part.x1 = b - a;
            part.Row(posX, posY, o, m, irp);
        }
    }

    /* One row of the deskewed plane: the caller's window and the pixels the
     * detection reads outside it, or the whole row. */
    void DrawRow(int Y) const {
        int col, row;
        place.At(0, Y - y0, &col, &row);
        uint8_t* o = dst + row * step + long(col) * dc;
        uint8_t* m = mask ? mask + long(row) * maskStep + col : nullptr;
        uint8_t* irp = irOut ? r.irDst + long(row) * r.irDstBytesPerLine + col : nullptr;
        const int posX = x0 * C - Y * S, posY = x0 * S + Y * C;
        if (win) {
            const bool inside = row >= win->y0 && row < win->y1, grid = !gridRow.empty() && gridRow[size_t(row)];
            /* The detection reads the mask on its rows only: the other rows
             * are drawn without marking it. */
            if (m && grid) memset(mask + long(row) * maskStep, 0, size_t(maskStep));
            if (inside) DrawCols(posX, posY, o, grid ? m : nullptr, irp, win->x0, win->x1);
            if (grid)
                for (const int32_t c : gridCols) {
                    if (c >= x1 - x0 || (inside && c >= win->x0 && c < win->x1)) continue;
                    if (plain)
                        DrawCols(posX, posY, o, m, irp, c, c + 1);
                    else
                        general.Pixel(posX + c * C, posY + c * S, o + long(c) * colStep,
                                      m ? m + long(c) * maskColStep : nullptr);
                }
            return;
        }
        if (m && gridMask) {
            if (gridRow[size_t(row)])
                memset(mask + long(row) * maskStep, 0, size_t(maskStep));
            else
                m = nullptr;
        }
        if (plain) {
            if (sc == 1)
                PlainRow<1>(rows.data(), map, Top, End, W, x0, x1, posX, posY, C, S, o, colStep, padBytes);
            else
                PlainRow<3>(rows.data(), map, Top, End, W, x0, x1, posX, posY, C, S, o, colStep, padBytes);
        } else {
            general.Row(posX, posY, o, m, irp);
        }
    }

    void DrawRows() const {
#pragma omp parallel for schedule(static)
        for (int Y = y0; Y < y1; ++Y) DrawRow(Y);
    }

    /* The page's own background colour, measured on the document (the
     * mask's marked pixels); false when none was found. */
    bool DetectPaper() {
        BGPParam param;
        std::memset(&param, 0, sizeof param);
        param.Mode = 3;
        param.PerformanceMode = 2;
        BGPColorEntry found[1];
        std::memset(found, 0, sizeof found);
        int32_t count = 0;
        const int d = ImvaBGPColorDetection(&param, &count, 1, found, dst, 8, dc, r.dstSequence, out->OutWidth,
                                            out->OutHeight, int(step), int(in->XResolution), int(in->YResolution),
                                            50, 1, mask, mask ? maskStep : 0, 0, nullptr, 0);
        /* a cropped page's own paper is measured anew for every page */
        if (cropped) bg->nDocColorValid = 0;
        if (d < 1 || d == 2 || count < 1) {
            IMVA_LOG_AS(kCdcL1, kSrc, fn, "Warning!! - Detect document background failed!\n");
            return false;
        }
        for (int k = 0; k < 3; ++k) bg->byDocColor[k] = uint8_t(found[0].RGB[k]);
        bg->nDocColorValid = 1;
        return true;
    }

    /* The padded pixels of one row painted with the paper: those before
     * the run of pixels inside the source and those after it, in row order
     * (within the caller's window only). */
    void PaintPaperRow(int Y, const PaperFill& fill, const uint8_t* paperLine, bool lined) const {
        const int n = x1 - x0;
        const bool flat = fill.noise == 0;
        int col, row;
        place.At(0, Y - y0, &col, &row);
        uint8_t* o = dst + row * step + long(col) * dc;
        const int posX = x0 * C - Y * S, posY = x0 * S + Y * C;
        const uint8_t f0 = fill.colour[0], f1 = fill.colour[1], f2 = fill.colour[2];
        const int q0 = dc == 1 ? 0 : dp[0], q1 = dp[1], q2 = dp[2];
        const bool one = dc == 1;
        auto paint = [&](uint8_t* q) {
            if (!flat) {
                fill.Paint(q);
            } else {
                q[q0] = f0;
                if (!one) q[q1] = f1, q[q2] = f2;
            }
        };
        auto paintRun = [&](int from, int to) {
            if (to <= from) return;
            if (lined)
                memcpy(colStep > 0 ? o + long(from) * dc : o - long(to - 1) * dc, paperLine, size_t(to - from) * dc);
            else
                for (int k = from; k < to; ++k) paint(o + long(k) * colStep);
        };
        int first, end;
        InsideRun(posX, posY, C, S, n, W, Top, End, &first, &end);
        if (win) {
            if (row < win->y0 || row >= win->y1) return;
            paintRun(win->x0, std::min(first, win->x1));
            paintRun(std::max(end, win->x0), win->x1);
            return;
        }
        paintRun(0, first);
        paintRun(end, n);
    }

    /* The paper painted wherever the page was padded: with noise unless the
     * page was cropped to its document, which keeps the pad colour its
     * caller gave for what lies around it (a fixed page size). */
    void PaintPaper() {
        uint8_t paper[3] = {bg->byDocColor[0], bg->byDocColor[1], bg->byDocColor[2]};
        if (dc == 1) {
            const int g = static_cast<int>(0.587 * paper[1] + 0.299 * paper[0] + 0.114 * paper[2] + 0.5);
            paper[0] = paper[1] = paper[2] = uint8_t(std::min(std::max(g, 0), 255));
        }
        if (!cropped) {
            std::memcpy(pad, paper, 3);
            padDoc = 1;
        }
        const PaperFill fill{paper, dc, dp, cropped ? 0 : 6};
        if (r.bgSwitch) {
            if (mask)
                for (int row = 0; row < out->OutHeight; ++row)
                    for (int col = 0; col < out->OutWidth; ++col)
                        if (!mask[long(row) * maskStep + col]) fill.Paint(dst + row * step + long(col) * dc);
            return;
        }
        /* Along a row the source position moves on a line, so the pixels
         * inside the source are one run. Without noise every painted pixel
         * takes the same bytes: pixels side by side take a prepared line's. */
        const int n = x1 - x0;
        const bool flat = fill.noise == 0;
        std::vector<uint8_t> paperLine;
        if (flat && dc != 4 && whole) {
            uint8_t px[3] = {0, 0, 0};
            px[dc == 1 ? 0 : dp[0]] = paper[0];
            if (dc != 1) px[dp[1]] = paper[1], px[dp[2]] = paper[2];
            paperLine.resize(size_t(std::max(n, 0)) * dc);
            for (size_t i = 0; i < paperLine.size(); i += size_t(dc)) memcpy(&paperLine[i], px, size_t(dc));
        }
        const bool lined = !paperLine.empty() && (colStep == dc || colStep == -dc);
        /* Without noise the paint takes no numbers from the generator, so
         * the rows need not go in order. */
#pragma omp parallel for schedule(static) if (flat)
        for (int Y = y0; Y < y1; ++Y) PaintPaperRow(Y, fill, paperLine.data(), lined);
    }

    /* The output built aside goes to the caller's buffer. */
    void CopyBack() {
        if (aside.empty()) return;
        const size_t n = std::min(size_t(dc) * out->OutWidth, size_t(r.dstBytesPerLine));
        for (int i = 0; i < out->OutHeight; ++i)
            memcpy(r.dst + size_t(i) * r.dstBytesPerLine, aside.data() + size_t(i) * r.dstBytesPerLine, n);
    }

    void Draw() {
        Geometry();
        ChoosePaperFill();
        AllocateMask();
        RowTables();
        ColumnMap();
        PrepareOutput();
        PrepareKernels();
        DetectionGrid();
        DrawRows();
        if (docFill) {
            if (DetectPaper()) PaintPaper();
            status = kCdcOk;
        }
        CopyBack();
        info->nCropFailed[s] = 0;
    }

    /* The pad outputs and the bottom positions of the next strip, on every
     * path. */
    int Outputs() {
        if (r.padDocColour) {
            IMVA_LOG_AS(kCdcL4, kSrc, fn, "Out: Has outImage Pad color pnDoPadDocBGColor[0]=%d\n", *r.padDocColour);
            *r.padDocColour = padDoc;
        } else {
            IMVA_LOG_AS(kCdcL4, kSrc, fn, "Out: Has outImage Pad color pnDoPadDocBGColor: Invalid pointer\n");
        }
        if (r.padColour) {
            IMVA_LOG_AS(kCdcL4, kSrc, fn, "Out: OutImage Pad color pbyDstImagePadVal-[0]=%d, [1]=%d, [2]=%d\n", pad[0],
                        pad[1], pad[2]);
            memcpy(r.padColour, pad, 3);
        } else {
            IMVA_LOG_AS(kCdcL4, kSrc, fn, "Out: OutImage Pad color pbyDstImagePadVal: Invalid pointer\n");
        }
        if (r.irPad) {
            IMVA_LOG_AS(kCdcL4, kSrc, fn, "Out: OutImage Pad IR color pbyIRDstImagePadVal-%d\n", 255);
            *r.irPad = 255;
        } else {
            IMVA_LOG_AS(kCdcL4, kSrc, fn, "Out: OutImage Pad IR color pbyIRDstImagePadVal: Invalid pointer\n");
        }
        /* the working tables are released on return */
        if (int* comp = r.bgSwitch ? r.bgSwitch->ownComp : nullptr) {
            IMVA_LOG_AS(kCdcL9, kSrc, fn, "In: Free memory-pnBgPixelComp=%p\n",
                        static_cast<void*>(comp));
            cdcFree(comp);
        }
        if (const uint8_t** roiLine = r.bgSwitch ? r.bgSwitch->ownRoiLine : nullptr) {
            IMVA_LOG_AS(kCdcL9, kSrc, fn, "In: Free memory-pROILine=%p\n",
                        static_cast<void*>(roiLine));
            cdcFree(roiLine);
        }
        if (!identity.empty())
            IMVA_LOG_AS(kCdcL9, kSrc, fn, "In: Free memory-pPOIPos=%p\n", static_cast<void*>(identity.data()));
        if (in->pTopImageNext[s] && Next > 0) {
            info->nLastImageBottomLeftPos[s] -= Next;
            info->nLastImageBottomPos[s] -= Next;
        }
        if (!aside.empty())
            IMVA_LOG_AS(kCdcL9, kSrc, fn, "In: Free memory-pTmpDstImage=%p\n", static_cast<void*>(aside.data()));
        if (!irAside.empty())
            IMVA_LOG_AS(kCdcL9, kSrc, fn, "In: Free memory-pTmpIRImage=%p\n", static_cast<void*>(irAside.data()));
        if (!rows.empty())
            IMVA_LOG_AS(kCdcL9, kSrc, fn, "In: Free memory-pSrcLine=%p\n", static_cast<void*>(rows.data()));
        IMVA_LOG_AS(kCdcL4, kSrc, fn, "Out: pInfo->nLastImageBottomLeftPos=%d\n", info->nLastImageBottomLeftPos[s]);
        IMVA_LOG_AS(kCdcL4, kSrc, fn, "Out: pInfo->nLastImageBottomPos=%d\n", info->nLastImageBottomPos[s]);
        IMVA_LOG_AS(kCdcL4, kSrc, fn, "MSGOut: %d\n", status);
        return status;
    }
};

}  // namespace

int cdcOutputImageRefusal(const CDC_INPUT_INFO* in, const CDC_INFO* info, const CDC_OUTPUT_INFO* out,
                          const CdcRender& r, const char** text) {
    const int s = in->IsRearSide != 0;
    const int rows = r.src && r.srcHeight > 0 ? r.srcHeight : 0;
    const int top = in->pTopExImage[s] ? in->nTopExImageRows[s] : 0;
    const int next = in->pTopImageNext[s] ? in->nTopImageNextRows[s] : 0;
    const auto refuse = [text](int code, const char* message) {
        *text = message;
        return code;
    };
    if (info->IsNoOutput) return refuse(kCdcNoOutput, "Error!! No output image.\n");
    if (r.srcWidth < 1) return refuse(kCdcWrongParams, "Error!! Wrong parameters.\n");
    if (out->OutWidth < 1 || out->OutHeight < 1) return refuse(kCdcEmptyOutput, "Error!! No output image.\n");
    if (!r.dst || r.dstBytesPerLine < 1) return refuse(kCdcWrongParams, "Error!! Bad output image.\n");
    if ((r.irSrc != nullptr) != (r.irSrcBytesPerLine > 0)) return refuse(kCdcWrongParams, "Error!! Bad IR image.\n");
    if ((in->nHasIRImage[s] != 0) != (r.irSrc != nullptr))
        return refuse(kCdcWrongParams, "Error!! Wrong parameters.\n");
    if ((r.irDst != nullptr) != (r.irDstBytesPerLine > 0)) return refuse(kCdcWrongParams, "Error!! Bad IR image.\n");
    /* no strip rows and none carried: nothing to read */
    if (top + rows + next < 1) return refuse(kCdcWrongParams, "Error!! Wrong parameters.\n");
    *text = nullptr;
    return kCdcOk;
}

int cdcGetOutputImage(CDC_BACKGROUND_INFO* bg, CDC_INPUT_INFO* in, CDC_INFO* info, CDC_DOC_INFO* doc,
                      CDC_OUTPUT_INFO* out, const CdcRender& r) {
    IMVA_LOG_AS(kCdcL4, kSrc, r.bgSwitch ? kBgFn : kFn, "In\n");
    OutputRender o(bg, in, info, doc, out, r);
    o.Validate();
    if (o.status == kCdcOk && r.bgSwitch && r.bgSwitch->status != kCdcOk) {
        info->nCropFailed[in->IsRearSide != 0] = 1;
        o.status = r.bgSwitch->status;
    }
    o.ChannelPositions();
    if (o.status == kCdcOk) o.Draw();
    return o.Outputs();
}

}  // namespace imva
