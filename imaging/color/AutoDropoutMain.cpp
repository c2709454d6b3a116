/* The automatic colour dropout: a reduced copy of the page, the document's
 * column range (from the infrared page when there is one), the background
 * estimate, the choice of the drop colours, and the output by one drop pass
 * or two merged ones, or a gray stretch below the background when the
 * automatic mode finds no colour to drop. */
#include <algorithm>
#include <cmath>
#include <cstring>

#include "AutoDropout.h"
#include "Imva/ImvaColorLevel.h"
#include "core/ImvaDebug.h"
#include "core/ImvaMemory.h"
#include "Imva/ImvaMorphology.h"
#include "Imva/ImvaScale.h"
#include "lThreshold/lThreshold.h"

namespace imva {
namespace {

constexpr const char* kSrc = "AutoColorDropout";

#define ACD_LOG(fmt, ...) MDBG(1, "", "", fmt, kSrc, __LINE__, ##__VA_ARGS__)

uint8_t* Alloc(uint64_t n, uint16_t flags = kAllocZero) {
    if (flags & kAllocZero) return AutoColorDropout_ZeroedBuffer(n);
    return n && n <= UINT32_MAX ? static_cast<uint8_t*>(AllocateMemory(nullptr, uint32_t(n), flags)) : nullptr;
}

uint64_t Ticks() {
    uint64_t t = 0;
    MGetTickCount(&t);
    return t;
}

/* A black-and-white line holds the whole bytes of the width, the rows a
 * caller sizes its buffer for: a width that is not a multiple of 8 loses its
 * last pixels. */
uint32_t BWLine(int32_t iW) { return iW > 0 ? uint32_t(iW) / 8 : 0; }

void DumpBW(const uint8_t* bw, int32_t iW, int32_t iH, uint16_t usR, const char* name) {
    MDBG_IMG(0, bw, int32_t(8 * BWLine(iW)), iH, int32_t(BWLine(iW)), kImgBW, usR, usR, name);
}

/* Binarises an 8-bit page iW pixels wide with the dynamic threshold. */
long Binarise(uint8_t* out, const uint8_t* gray, int32_t iW, NIDATA* pNi, long* pStatus) {
    auto& in = pNi->InImage;
    in.BitsPerPixel = 8, in.ScanMode = 2, in.SamplePerPixel = 1, in.BytesPerLine = uint32_t(iW);
    pNi->OutImage.BW.Mode = 1, pNi->OutImage.BW.BytesPerLine = uint16_t(BWLine(iW));
    /* The threshold writes a 64-bit status; long has 32 bits on i386. */
    int64_t status = *pStatus;
    const int64_t r = DoScanEye(out, gray, pNi, int32_t(in.Line), &status, 0);
    *pStatus = long(status);
    return r < 0 ? long(r) : 0;
}

struct Work {
    const uint8_t* pSrc;
    int32_t iW, iH, i50W, i50H;
    uint16_t usR;
    int32_t mode, Darken;
    int32_t bg[3];
    uint8_t* reduced;
    NIDATA* pNi;
    long* pStatus;
    uint64_t t[7];
};

void Timing(const Work& w) {
    MDBG(0x80000000, "", "", "\n\t%ld\t%ld\t%ld\t%ld\t%ld\t%ld\t\n", long(w.t[1] - w.t[0]), long(w.t[2] - w.t[1]),
         long(w.t[3] - w.t[2]), long(w.t[4] - w.t[3]), long(w.t[5] - w.t[4]), long(w.t[6] - w.t[5]));
}

long DropInto(Work& w, ACDDropSet& set, DropColorEntry* list, int32_t count, uint8_t** target) {
    return DoDropColor(w.pSrc, w.iW, w.iH, w.usR, w.mode, set.mask, set.keepLabel, list, count, w.bg[0], w.bg[1],
                       w.bg[2], set.keep[0], set.keep[1], set.keep[2], w.Darken, target, w.pNi, w.pStatus);
}

long ChosenColoursOutput(Work& w, ACDDropSet& set, uint8_t** ppOut) {
    w.t[3] = w.t[4] = Ticks();
    DropColorEntry list[5];
    std::copy(set.colours, set.colours + set.count, list);
    w.t[5] = Ticks();
    auto& out = w.pNi->OutImage;
    if (!set.quality) {
        const long r = DropInto(w, set, list, set.count, ppOut);
        if (r != 0) return r;
        w.t[6] = Ticks();
        Timing(w);
        return 0;
    }
    /* The drop passes and the merge write every byte of their buffers. */
    const uint64_t n = uint64_t(w.iW) * w.iH;
    const bool bw = out.OutMode == 1;
    /* The two drop images are only kept apart to be dumped. */
    const bool apart = (ImvaDebugWord() & kDebugImages) != 0;
    uint8_t* A = apart ? Alloc(n, 0) : nullptr;
    uint8_t* B = apart ? Alloc(n, 0) : nullptr;
    uint8_t* C = nullptr;
    long r = !apart || (A && B) ? 0 : -4001;
    /* The second pass takes the fixed shades of the chosen colour, or for
     * another colour the first pass's colours again. */
    DropColorEntry second[5];
    int32_t secondCount = set.count;
    const int32_t cls = w.mode == kDropoutAuto ? set.colourClass : kAcdRed + w.mode - 1;
    if (cls >= kAcdRed && cls <= kAcdBlue) {
        const uint8_t(*fixed)[3] = AutoColorDropout_FixedSet(cls);
        for (int k = 0; k < 5; ++k) second[k] = DropColorEntry{fixed[k][0], fixed[k][1], fixed[k][2], 0, 0, 0, 0};
        secondCount = 5;
    } else {
        std::copy(list, list + set.count, second);
    }
    if (r == 0 && !apart) {
        if (bw) C = Alloc(n, 0);
        uint8_t* merged = bw ? C : *ppOut;
        if (!merged) r = -4001;
        if (bw) out.OutMode = 2;
        if (r == 0)
            r = AutoColorDropout_DropTwoLighter(w.pSrc, w.iW, w.iH, w.mode, set.mask, set.keepLabel, list, set.count, second,
                                                secondCount, w.bg[0], w.bg[1], w.bg[2], set.keep[0], set.keep[1],
                                                set.keep[2], w.Darken, merged, w.pNi);
        if (bw) out.OutMode = 1;
    } else if (r == 0) {
        if (bw) out.OutMode = 2;
        r = DropInto(w, set, list, set.count, &A);
        if (r == 0) MDBG_IMG(0, A, w.iW, w.iH, w.iW, kImgGray, w.usR, w.usR, "AutoColorDropout_ucpDropImage0.tif");
        if (r == 0) r = DropInto(w, set, second, secondCount, &B);
        if (r == 0) MDBG_IMG(0, B, w.iW, w.iH, w.iW, kImgGray, w.usR, w.usR, "AutoColorDropout_ucpDropImage1.tif");
        if (bw) out.OutMode = 1;
        if (r == 0 && !bw) {
            r = AutoColorDropout_MergeLighter(A, w.iW, w.iH, B, ppOut);
        } else if (r == 0) {
            C = Alloc(n, 0);
            if (!C) r = -4001;
            if (r == 0) AutoColorDropout_MergeLighter(A, w.iW, w.iH, B, &C);
        }
    }
    if (r == 0 && bw) {
        MDBG_IMG(0, C, w.iW, w.iH, w.iW, kImgGray, w.usR, w.usR, "AutoColorDropout_beforeDynamic.tif");
        r = Binarise(*ppOut, C, w.iW, w.pNi, w.pStatus);
        if (r == 0) DumpBW(*ppOut, w.iW, w.iH, w.usR, "AutoColorDropout_afterDynamic.tif");
    }
    FreeMemoryBlock(A);
    FreeMemoryBlock(B);
    FreeMemoryBlock(C);
    if (r != 0) return r;
    w.t[6] = Ticks();
    Timing(w);
    return 0;
}

/* The three uses of the gray stretch: the automatic mode with nothing to
 * drop, the custom mode with only gray colours, and the custom mode whose
 * every drop colour was the background. */
enum class Stretch { Automatic, Custom, Fallback };

/* The page's gray below the background's brightest channel less 20 is
 * stretched to full range. */
long AutoColorDropout_GrayStretch(Work& w, uint8_t** ppOut, Stretch variant) {
    auto& in = w.pNi->InImage;
    auto& out = w.pNi->OutImage;
    const bool custom = variant == Stretch::Custom;
    uint8_t* small = Alloc(uint64_t(w.i50W) * w.i50H);
    if (!small) return -4001;
    out.Gray.ColorFilter = 0;
    in.Pixel = uint32_t(w.i50W), in.Line = uint32_t(w.i50H);
    if (custom) ACD_LOG("[%s:%d] i50dpiH=%d i50dpiW=%d in: \n", int(w.i50H), int(w.i50W));
    long r = AutoColorDropout_Color2Gray(small, w.reduced, 3, 6, 1, w.pNi);
    if (custom) ACD_LOG("[%s:%d] %s in: \n", "4");
    int32_t hist[256] = {};
    for (uint64_t i = 0; r == 0 && i < uint64_t(w.i50W) * w.i50H; ++i) ++hist[small[i]];
    if (custom) {
        for (int32_t v = 253; v >= 0; --v)
            if (hist[v + 1] && hist[v + 2] && hist[v + 2] < hist[v + 1] && hist[v + 1] - hist[v + 2] > 2000)
                hist[v + 1] = (hist[v + 2] + hist[v]) >> 1;
        ImvaSmoothHistogram(hist);
    }
    const int32_t P = std::max({w.bg[0], w.bg[1], w.bg[2]});
    const int32_t T = P - 20;
    /* The fall and peak below the background only go to the log. */
    const int32_t peakLevel = custom ? 100 : 1000;
    int32_t THPoint = 0;
    bool fall = false, peak = false;
    for (int32_t v = std::min(P, 255); r == 0 && v >= 1 && !(fall && peak); --v) {
        const int32_t h = hist[v], h1 = v < 255 ? hist[v + 1] : 0, h0 = hist[v - 1];
        ACD_LOG("[%s:%d] GrayLevelHistogram[%d]=%d in: \n", int(v), int(h));
        if (!fall && h < h1 && h1 - h >= 71 && h1 - h <= 219 && h >= 101 && h <= 999 && h1 >= 101)
            fall = true, THPoint = v;
        if (h > h1 && h > h0 && h > peakLevel) peak = true;
    }
    ACD_LOG("[%s:%d] THPoint=%d in: \n", int(THPoint));
    ACD_LOG("[%s:%d] THPoint=background_peak-20=%d in: \n", int(T));
    FreeMemoryBlock(small);
    FreeMemoryBlock(w.reduced);
    w.reduced = nullptr;
    in.Pixel = uint32_t(w.iW), in.Line = uint32_t(w.iH);
    out.ImageWidth = uint32_t(w.iW), out.ImageHeight = uint32_t(w.iH);
    if (r != 0) return r;
    const uint64_t n = uint64_t(w.iW) * w.iH;
    uint8_t* gray = Alloc(n);
    if (!gray) return -4001;
    r = AutoColorDropout_Color2Gray(gray, w.pSrc, 3, 6, 1, w.pNi);
    if (r == 0 && custom) MDBG_IMG(0, gray, w.iW, w.iH, w.iW, kImgGray, w.usR, w.usR, "AutoColorDropout_TempImage.tif");
    if (r == 0) {
        AutoColorDropout_Stretch(gray, int64_t(n), T);
        if (custom) {
            ACD_LOG("[%s:%d] %s in: \n", "5");
            ACD_LOG("[%s:%d] THPoint=%d in: \n", int(T));
            MDBG_IMG(0, gray, w.iW, w.iH, w.iW, kImgGray, w.usR, w.usR, "AutoColorDropout_ucpTempImg2.tif");
        }
        if (out.OutMode == 2) {
            std::memcpy(*ppOut, gray, n);
        } else {
            r = Binarise(*ppOut, gray, w.iW, w.pNi, w.pStatus);
            if (custom) DumpBW(*ppOut, w.iW, w.iH, w.usR, "AutoColorDropout_ucppDesImg.tif");
        }
        if (custom) MDBG(1, "", "", "[%s:%d] %s in: %d\n", kSrc, __LINE__, "6", int(r));
    }
    FreeMemoryBlock(gray);
    if (variant == Stretch::Automatic) {
        w.t[3] = Ticks();
        MDBG(0x80000000, "", "", "\n\t%ld\t%ld\t%ld\t\n", long(w.t[1] - w.t[0]), long(w.t[2] - w.t[1]),
             long(w.t[3] - w.t[2]));
    }
    return r;
}

/* The custom mode's output: one drop pass for a single group (the gray
 * stretch when every colour is the background, or when only gray colours
 * were given), else one gray drop image per group, each merged into the
 * running result by the lighter of the two. */
long CustomGroupsOutput(Work& w, ACDDropSet& set, uint8_t** ppOut) {
    w.t[3] = w.t[4] = Ticks();
    ACD_LOG("[%s:%d] %s in: \n", "2");
    ACDCustomGroups& cg = set.custom;
    /* The groups in list order: red, green, blue, then every other colour on its own. */
    DropColorEntry list[5];
    int32_t sizes[5] = {}, g = 0, n = 0;
    for (int k = 0; k < 4; ++k)
        for (int32_t i = 0; i < cg.count[k]; ++i) {
            list[n++] = cg.group[k][i];
            if (k == 3 || i == 0) ++g;
            sizes[g - 1]++;
        }
    const bool red = cg.count[0] > 0, green = cg.count[1] > 0, blue = cg.count[2] > 0;
    if (g < 2) {
        ACD_LOG("[%s:%d] %s in: \n", "3");
        if (g == 0 || (cg.gray && !red && !green && !blue))
            return AutoColorDropout_GrayStretch(w, ppOut, Stretch::Custom);
        ACD_LOG("[%s:%d] %s in: \n", "3-1");
    } else {
        cg.gray = false;
    }
    w.t[5] = Ticks();
    ACD_LOG("[%s:%d] %s in: \n", "7");
    auto& out = w.pNi->OutImage;
    const bool bw = out.OutMode == 1;
    set.keep[0] = set.keep[1] = set.keep[2] = 0;
    long r = 0;
    if (g == 1) {
        ACD_LOG("[%s:%d] %s in: \n", "8");
        MDBG_IMG(0, w.pSrc, w.iW, w.iH, 3 * w.iW, kImgColor, w.usR, w.usR, "AutoColorDropout_ucpSrcImg.tif");
        if (blue) set.keep[0] = 10, set.keep[1] = 30;
        else if (green) set.keep[0] = 10, set.keep[2] = 30;
        r = DropInto(w, set, list, n, ppOut);
        if (r == 0 && !bw)
            MDBG_IMG(0, *ppOut, w.iW, w.iH, w.iW, kImgGray, w.usR, w.usR, "AutoColorDropout_ucppDesImg.tif");
        ACD_LOG("[%s:%d] %s in: \n", "10");
        if (r == 1) return AutoColorDropout_GrayStretch(w, ppOut, Stretch::Fallback);
        if (r != 0) return r;
    } else {
        FreeMemoryBlock(w.reduced);
        w.reduced = nullptr;
        const uint64_t px = uint64_t(w.iW) * w.iH;
        uint8_t* buf[3] = {Alloc(px), Alloc(px), g >= 3 || bw ? Alloc(px) : nullptr};
        if (!buf[0] || !buf[1] || ((g >= 3 || bw) && !buf[2])) r = -4001;
        /* Each drop or merge writes the next buffer in turn. */
        int32_t next = 0, waiting = -1, first = 0;
        for (int32_t k = 0; r == 0 && k < g; ++k) {
            uint8_t* drop = buf[next];
            next = (next + 1) % 3;
            if (bw) out.OutMode = 2;
            r = DropInto(w, set, list + first, sizes[k], &drop);
            if (bw) out.OutMode = 1;
            first += sizes[k];
            if (r != 0) break;
            MDBG_IMG(0, drop, w.iW, w.iH, w.iW, kImgGray, w.usR, w.usR, "AutoColorDropout_ucpDropImage.tif");
            if (waiting < 0) {
                waiting = (next + 2) % 3;
                continue;
            }
            const bool last = k == g - 1;
            uint8_t* target = last && !bw ? *ppOut : buf[next];
            AutoColorDropout_MergeLighter(buf[waiting], w.iW, w.iH, drop, &target);
            waiting = next;
            next = (next + 1) % 3;
            if (last && bw) r = Binarise(*ppOut, target, w.iW, w.pNi, w.pStatus);
        }
        for (uint8_t* b : buf) FreeMemoryBlock(b);
    }
    if (r != 0) return r;
    w.t[6] = Ticks();
    Timing(w);
    return 0;
}

/* The output of modes 1 to 5: the chosen colours' drop passes, or in the
 * custom mode its groups'. */
long AutoColorDropout_BuildOutput(Work& w, ACDDropSet& set, uint8_t** ppOut) {
    if (w.mode == kDropoutCustom) return CustomGroupsOutput(w, set, ppOut);
    /* Only the custom mode's stretches read the reduced copy. */
    FreeMemoryBlock(w.reduced);
    w.reduced = nullptr;
    return ChosenColoursOutput(w, set, ppOut);
}

/* The IR copy's pixels outside the document become 255; the column range
 * comes from what is left. */
void IRRange(uint8_t* ir, int32_t w, int32_t h, int32_t* xs, int32_t* xe, uint16_t usR) {
    int64_t hist[256] = {};
    const uint64_t n = uint64_t(w) * h;
    for (uint64_t i = 0; i < n; ++i) ++hist[ir[i]];
    const int32_t T = AutoColorDropout_IRLevel(hist);
    for (uint64_t i = 0; i < n; ++i)
        if (ir[i] > T) ir[i] = 255;
    MDBG_IMG(0, ir, w, h, w, kImgGray, usR, usR, "AutoColorDropout_ucpScalingImg_IR_Binary.tif");
    AutoColorDropout_SimpleCropGray(ir, w, h, xs, xe);
    ACD_LOG("[%s:%d] It's preview mode and custom mode!!\n");
}

bool Level(int32_t v) { return v >= 0 && v <= 255; }

}  // namespace

uint8_t* AutoColorDropout_ZeroedBuffer(uint64_t n) {
    if (!n || n > UINT32_MAX) return nullptr;
    constexpr uint64_t kBlock = uint64_t(1) << 16, kAlone = uint64_t(1) << 20;
    if (n <= kAlone) return static_cast<uint8_t*>(AllocateMemory(nullptr, uint32_t(n), kAllocZero));
    auto* p = static_cast<uint8_t*>(AllocateMemory(nullptr, uint32_t(n), 0));
    if (!p) return nullptr;
    /* A page's worth of zeros is written over the threads, which also share
     * out the first touch of its memory. */
    const int64_t blocks = int64_t((n + kBlock - 1) / kBlock);
#pragma omp parallel for schedule(static)
    for (int64_t b = 0; b < blocks; ++b) std::memset(p + b * kBlock, 0, size_t(std::min(kBlock, n - b * kBlock)));
    return p;
}

void AutoColorDropout_Stretch(uint8_t* g, int64_t n, int32_t T) {
    if (T <= 0) {
        std::memset(g, 255, size_t(n));
        return;
    }
    const int64_t k = int64_t(255.0 / double(T) * 1024.0);
    for (int64_t i = 0; i < n; ++i) g[i] = g[i] > T ? 255 : uint8_t(255 - ((int64_t(T - g[i]) * k) >> 10));
}

long AutoColorDropoutMain(const uint8_t* pSrc, int32_t iW, int32_t iH, const uint8_t* pIR, uint16_t usR, int32_t mode,
                          int32_t SpeedMode, const uint8_t* pExtra, uint8_t** ppOut, uint32_t* piOutWidth,
                          uint32_t* piOutHeight, NIDATA* pNi, long* pStatus) {
    Work w{};
    w.t[0] = Ticks();
    ACD_LOG("[%s:%d] %s in: \n", kSrc);
    auto& in = pNi->InImage;
    auto& out = pNi->OutImage;
    out.BW.BWThreshold = 128;
    if (mode < 1 || mode > 5) return -4002;
    const int32_t channel = (out.OutMode == 2) ? ((out.Gray.AdvDrop & 0x05) == 0x05   ? 0
                                                  : (out.Gray.AdvDrop & 0x09) == 0x09 ? 1
                                                  : (out.Gray.AdvDrop & 0x11) == 0x11 ? 2
                                                                                      : -1)
                                               : -1;
    const bool allocated = !*ppOut;
    auto release = [&](long r) {
        if (allocated) {
            FreeMemoryBlock(*ppOut);
            *ppOut = nullptr;
        }
        return r;
    };
    if (channel >= 0) {
        if (!*ppOut) *ppOut = Alloc(uint64_t(iW) * iH);
        if (!*ppOut) return -4001;
        const uint8_t filter = out.Gray.ColorFilter;
        out.Gray.ColorFilter = 0;
        const long r = AutoColorDropout_Color2Gray(*ppOut, pSrc, channel == 0, channel == 1, channel == 2, pNi);
        out.Gray.ColorFilter = filter;
        static const char* const names[] = {"AutoColorDropout_Get_R_channelonly.tif",
                                            "AutoColorDropout_Get_G_channelonly.tif",
                                            "AutoColorDropout_Get_B_channelonly.tif"};
        MDBG_IMG(0, *ppOut, iW, iH, iW, kImgGray, usR, usR, names[channel]);
        out.OutMode = 2, out.ImageWidth = uint32_t(iW), out.ImageHeight = uint32_t(iH);
        ACD_LOG("[%s:%d] %s out: \n", kSrc);
        return r;
    }
    const int32_t bpp = (in.ScanMode & 0x7F) == 4 ? 3 : ((in.ScanMode & 0x7F) == 8 || (in.ScanMode & 0x7F) == 16) ? 4 : 0;
    int32_t stored = 0, dy = 0;
    if (out.OutMode == 1) {
        out.BW.BytesPerLine = uint16_t(BWLine(iW));
        /* A page narrower than 8 pixels has empty lines: its buffer is one byte. */
        if (!*ppOut) *ppOut = Alloc(std::max<uint64_t>(uint64_t(BWLine(iW)) * iH, 1));
        w.Darken = AutoColorDropout_DropThreshold(out.BW.DropThreshold, &stored, &dy);
        out.BW.DropThreshold = uint8_t(stored);
    } else if (out.OutMode == 2) {
        /* Every way to a gray page writes each of its bytes; one that fails
         * frees it. */
        if (!*ppOut) *ppOut = Alloc(std::max<uint64_t>(uint64_t(iW) * iH, 1), 0);
        w.Darken = AutoColorDropout_DropThreshold(out.Gray.DropThreshold, &stored, &dy);
        out.Gray.DropThreshold = uint8_t(stored);
    } else {
        return -4002;
    }
    out.BW.DyThreshold = uint8_t(dy);
    if (!*ppOut) return -4001;
    /* The callers point these at the packed record's size fields. */
    const uint32_t outW = uint32_t(iW), outH = uint32_t(iH);
    std::memcpy(piOutWidth, &outW, sizeof outW);
    std::memcpy(piOutHeight, &outH, sizeof outH);
    if (iW <= 0 || iH <= 0) return release(-4007);
    ACD_LOG("[%s:%d] iH=%d iW=%d in: \n", int(iH), int(iW));
    ACD_LOG("[%s:%d] usR=%d in: \n", int(usR));
    const int32_t k = AutoColorDropout_ReductionFactor(iW, iH);
    w.pSrc = pSrc, w.iW = iW, w.iH = iH, w.i50W = iW / k, w.i50H = iH / k, w.usR = usR, w.mode = mode;
    w.pNi = pNi, w.pStatus = pStatus;
    ACD_LOG("[%s:%d] i50dpiH=%d i50dpiW=%d in: \n", int(w.i50H), int(w.i50W));
    const uint64_t small = uint64_t(w.i50W) * w.i50H;
    uint8_t* ir = nullptr;
    ACDDropSet set{};
    auto fail = [&](long r) {
        FreeMemoryBlock(w.reduced);
        FreeMemoryBlock(ir);
        FreeMemoryBlock(set.mask);
        return release(r);
    };
    w.reduced = Alloc(3 * small);
    if (!w.reduced) return fail(-4001);
    int32_t r = ImvaScaleImage(pSrc, uint32_t(iW), iH, iW * bpp, in.ScanMode, &w.reduced, uint32_t(w.i50W), w.i50H,
                               3 * w.i50W, 4, 8 * bpp, kScaleBilinear);
    MDBG_IMG(0, w.reduced, w.i50W, w.i50H, 3 * w.i50W, kImgColor, 50, 50, "AutoColorDropout_ScalingImg.tif");
    if (pIR && r == 0) {
        ir = Alloc(small);
        if (!ir) return fail(-4001);
        r = ImvaScaleImage(pIR, uint32_t(iW), iH, iW, 2, &ir, uint32_t(w.i50W), w.i50H, w.i50W, 4, 8, kScaleBilinear);
        MDBG_IMG(0, ir, w.i50W, w.i50H, w.i50W, kImgGray, 50, 50, "AutoColorDropout_ScalingImg_IR.tif");
    }
    if (r != 0) return fail(r);
    int32_t xs = 0, xe = w.i50W - 1;
    ACD_LOG("[%s:%d] pNi->OutImage.AutoCrop=%d ,mode=%d  in: \n", int(out.AutoCrop), int(mode));
    if (mode == kDropoutCustom && (out.AutoCrop & 1)) {
        AutoColorDropout_SimpleCrop(w.reduced, w.i50W, w.i50H, &xs, &xe, pNi);
        ACD_LOG("[%s:%d] It's preview mode and custom mode!!\n");
    }
    if (ir) IRRange(ir, w.i50W, w.i50H, &xs, &xe, 50);
    ACD_LOG("[%s:%d] OutRange_XStr=%d ,OutRange_XEnd=%d  , pNi->InImage.BackgroundColor=%d in: \n", int(xs), int(xe),
            int(in.BackgroundColor));
    int32_t R = 0, G = 0, B = 0;
    ACD_LOG("[%s:%d] BackGround_R_temp=%d ,BackGround_G_temp=%d  ,BackGround_B_temp=%d in: \n", int(R), int(G), int(B));
    ACD_LOG("[%s:%d] BackGround_R=%d ,BackGround_G=%d  ,BackGround_B=%d in: \n", 0, 0, 0);
    r = ImvaColorLevelAnalysis(w.reduced, w.i50W, w.i50H, &R, &G, &B, xs, xe, ir, ir ? 1 : 0);
    /* An infrared page that marks every pixel leaves no level: estimate on
     * the whole range without it. A level that is still no colour fails. */
    if (r == 0 && ir && !(Level(R) && Level(G) && Level(B))) {
        ACD_LOG("[%s:%d] Warning!! No background level inside the infrared range: estimated without it.\n");
        xs = 0, xe = w.i50W - 1;
        r = ImvaColorLevelAnalysis(w.reduced, w.i50W, w.i50H, &R, &G, &B, xs, xe, nullptr, 0);
    }
    if (r != 0 || !(Level(R) && Level(G) && Level(B))) return fail(-4005);
    ACD_LOG("[%s:%d] BackGround_R_temp=%d ,BackGround_G_temp=%d  ,BackGround_B_temp=%d in: \n", int(R), int(G), int(B));
    ACD_LOG("[%s:%d] BackGround_R=%d ,BackGround_G=%d  ,BackGround_B=%d in: \n", int(R), int(G), int(B));
    FreeMemoryBlock(ir);
    ir = nullptr;
    w.bg[0] = R, w.bg[1] = G, w.bg[2] = B;
    ACDBackground bg = AutoColorDropout_Background(R, G, B);
    w.t[1] = Ticks();
    long s = mode == kDropoutCustom
                 ? AutoColorDropout_CustomColors(pExtra, pNi, &bg, &set)
                 : AutoColorDropout_ChooseDropColors(pSrc, pNi, mode, SpeedMode, w.Darken, &bg, pStatus, &set);
    w.t[2] = Ticks();
    if (s != 0) return fail(s);
    s = set.nothingToDrop ? AutoColorDropout_GrayStretch(w, ppOut, Stretch::Automatic)
                          : AutoColorDropout_BuildOutput(w, set, ppOut);
    if (s != 0) return fail(s);
    FreeMemoryBlock(w.reduced);
    FreeMemoryBlock(set.mask);
    out.ImageWidth = out.OutMode == 1 ? 8 * BWLine(iW) : uint32_t(iW), out.ImageHeight = uint32_t(iH);
    return 0;
}

}  // namespace imva
