/*
 * Visits the interior pixels row by row and, for each channel that is a pixel's largest, lets
 * Accept judge from the neighbours whether the colour is a fringe. An accepted pixel becomes gray,
 * and CleanUpLeft then looks again at the pixel diagonally above it. The tests read the source but
 * also output pixels already decided, so the result depends on the raster order and the rows
 * cannot simply be shared among threads. The work goes into a separate buffer that is handed over
 * at the end, so the source stays unchanged during the pass.
 */
#include "ColorRegistration.h"

#include <cstdlib>
#include <cstring>

#include "core/ImvaDebug.h"
#include "core/ImvaMemory.h"

namespace imva {
namespace {

#define CR_LOG(fmt, ...) \
    ::imva::MDBG(0x80000001u, "", "", "%d : [%s:%d]" fmt, 0, "ColorRegistration", __LINE__, ##__VA_ARGS__)

using Px = const uint8_t*;

bool All(Px p, bool (*f)(int)) { return f(p[0]) && f(p[1]) && f(p[2]); }
// These tests need all three channels to meet the bound, so a pure blue (0, 0, 200) is neither
// dark nor bright. The dark classes nest, and so do the bright ones.
bool Black(Px p) { return All(p, [](int v) { return v <= 31; }); }
bool VeryDark(Px p) { return All(p, [](int v) { return v <= 47; }); }
bool Dark(Px p) { return All(p, [](int v) { return v <= 63; }); }
bool Bright(Px p) { return All(p, [](int v) { return v >= 148; }); }
bool VeryBright(Px p) { return All(p, [](int v) { return v >= 165; }); }
// The weights add up to 8, so a neutral pixel keeps its value and the result fits a byte; (200,
// 100, 80) gives 980 / 8 = 122.
uint8_t Gray(Px p) { return uint8_t((2 * p[0] + 5 * p[1] + p[2]) / 8); }

/* The terms of the test for dominant channel k against the centre c. */
struct Terms {
    // j and m are the other two channels in index order; mid and low are the same two ranked by
    // their values in the centre pixel.
    int k, j, m, mid, low;
    Px c;
    bool Lead(Px x) const { return x[k] > x[j] + 25 && x[k] > x[m] + 25; }
    // One stronger channel is enough here, while Lead needs k to beat both, so a pixel can fail
    // both tests.
    bool TrailBy(Px x, int d) const { return x[j] > x[k] + d || x[m] > x[k] + d; }
    bool Trail(Px x) const { return TrailBy(x, 25); }
    bool SameOrder(Px x) const { return x[k] >= x[mid] && x[mid] >= x[low]; }
    // Looser than SameOrder: low may exceed mid by up to 10, so values of 150, 100 and 108 for k,
    // mid and low still pass.
    bool KeepsOrder(Px x) const { return x[k] >= x[mid] && x[k] >= x[low] && x[mid] + 10 >= x[low]; }
    static bool Flat(Px x) { return x[0] - x[1] <= 25 && x[0] - x[2] <= 25 && x[1] - x[2] <= 25; }
    bool Near(Px x) const {
        return std::abs(x[k] - c[k]) <= 25 && std::abs(x[j] - c[j]) <= 26 && std::abs(x[m] - c[m]) <= 26;
    }
};

// The field order must match the brace initialiser in ColorRegistrationMain, since a swap would
// still compile.
struct Neighbours {
    Px c, a, b, l, r, dl, dr; /* source */
    Px uo, ulo, uro, lo;      /* output, already written */
};

// The tests form a cascade in which the first to return decides, so their order is part of the
// result.
bool Accept(int k, const Neighbours& n) {
    Terms t;
    t.k = k;
    t.j = k == 0 ? 1 : 0;
    t.m = k == 2 ? 1 : 2;
    t.c = n.c;
    if (n.c[t.j] < n.c[t.m]) t.mid = t.m, t.low = t.j;
    else t.mid = t.j, t.low = t.m;
    // When the pixel above or below leads in the same channel, the colour continues vertically and
    // only the left and right sides decide. Each path in this block returns, so the later tests
    // see no such pixel.
    if (t.Lead(n.a) || t.Lead(n.b)) {
        if (VeryDark(n.l)) return VeryDark(n.r) || VeryBright(n.r) || t.TrailBy(n.r, 10);
        if (VeryDark(n.r)) return VeryBright(n.l) || t.TrailBy(n.l, 10);
        if (VeryBright(n.l) && VeryBright(n.r)) return true;
        return (Black(n.lo) || Black(n.r)) && n.c[0] < 128 && n.c[1] < 128 && n.c[2] < 128;
    }
    if ((t.Trail(n.a) || t.Trail(n.b)) && (Bright(n.uo) || Dark(n.uo))) {
        // A quiet surrounding does not reject the pixel; it only passes the decision on to the
        // tests below.
        const bool quiet = !Bright(n.b) && !Dark(n.b) && !Dark(n.ulo) && !Dark(n.uro) && !Dark(n.l) && !Dark(n.r) &&
                           !Dark(n.dl) && !Dark(n.dr);
        if (!quiet) return true;
    }
    if (Bright(n.l) || Dark(n.l) || t.TrailBy(n.l, 48)) {
        const bool quiet = !Bright(n.r) && !Dark(n.r) && !Dark(n.ulo) && !Dark(n.uo) && !Dark(n.uro) &&
                           !Dark(n.dl) && !Dark(n.b) && !Dark(n.dr);
        if (!quiet) return true;
    }
    if ((t.Trail(n.a) || Dark(n.a) || VeryBright(n.a)) && (t.Trail(n.b) || Dark(n.b) || VeryBright(n.b)))
        return true;
    if (t.TrailBy(n.l, 48) && !(t.Near(n.l) && t.Near(n.r)) && t.TrailBy(n.r, 48)) return true;
    const Px flat[4] = {n.a, n.b, n.l, n.r};
    // Unlike the flatness test, the darkness test takes the upper neighbour from the output.
    const Px darkOf[4] = {n.uo, n.b, n.l, n.r};
    for (int i = 0; i < 4; ++i)
        if (Terms::Flat(flat[i]) && (!t.SameOrder(flat[i]) || Dark(darkOf[i]))) return true;
    // A neighbour above or below with a similar channel order, or within 20 in channel k, suggests
    // a real coloured area, so the pixel keeps its colour. What remains is accepted.
    if (t.KeepsOrder(n.a) || std::abs(n.a[k] - n.c[k]) <= 20 || t.KeepsOrder(n.b) || std::abs(n.b[k] - n.c[k]) <= 20)
        return false;
    return true;
}

/* Neutralises the output pixel up and to the left when three or more of
 * its written neighbours are neutral and below 147. */
void CleanUpLeft(uint8_t* out, int64_t stride, int32_t x, int32_t y) {
    uint8_t* p = out + (y - 1) * stride + int64_t(x - 1) * 3;
    if (p[0] == p[1] || p[0] == p[2]) return;
    // Seven of the eight neighbours; the eighth is the pixel at x, y, which the caller has just
    // made gray and which would count itself as support.
    const int at[7][2] = {{x - 1, y - 2}, {x, y - 2}, {x + 1, y - 2}, {x - 2, y - 1}, {x, y - 1}, {x - 2, y}, {x - 1, y}};
    int count = 0;
    for (const auto& q : at) {
        const uint8_t* n = out + q[1] * stride + int64_t(q[0]) * 3;
        count += n[0] == n[1] && n[1] == n[2] && n[0] < 147;
    }
    if (count >= 3) p[0] = p[1] = p[2] = Gray(p);
}

}  // namespace

long ColorRegistrationMain(const uint8_t* pSrc, uint8_t** ppDes, NIDATA* pNi, void* /*pExtra*/, long* pStatus) {
    CR_LOG(" ColorRegistration in\n");
    CR_LOG("\t\t*pDes=%p\n", (void*)*ppDes);
    const auto& in = pNi->InImage;
    const int32_t w = int32_t(in.Pixel), h = int32_t(in.Line);
    const int64_t stride = in.BytesPerLine, size = stride * h;
    auto* out = static_cast<uint8_t*>(size <= int64_t(UINT32_MAX) ? AllocateMemory(nullptr, uint32_t(size ? size : 1), 0)
                                                                   : nullptr);
    if (out == nullptr) {
        *pStatus = -1012;
        CR_LOG(" ColorRegistration out - SS_LOWMEMORY\n");
        return -4001;
    }
    /* The frame and the padding are copied; the interior is written below. */
    std::memcpy(out, pSrc, size_t(size));
    // The tests reach one pixel out and CleanUpLeft two up and left, so a margin of two keeps them
    // inside the page. Smaller pages come out as plain copies.
    if (w >= 5 && h >= 5) {
        for (int32_t y = 2; y <= h - 3; ++y)
            for (int32_t x = 2; x <= w - 3; ++x) {
                auto src = [&](int32_t xx, int32_t yy) { return pSrc + yy * stride + int64_t(xx) * 3; };
                auto dst = [&](int32_t xx, int32_t yy) { return out + yy * stride + int64_t(xx) * 3; };
                const Neighbours n{src(x, y),      src(x, y - 1),     src(x, y + 1),     src(x - 1, y),
                                   src(x + 1, y),  src(x - 1, y + 1), src(x + 1, y + 1), dst(x, y - 1),
                                   dst(x - 1, y - 1), dst(x + 1, y - 1), dst(x - 1, y)};
                uint8_t* o = out + y * stride + int64_t(x) * 3;
                const Px c = n.c;
                o[0] = c[0], o[1] = c[1], o[2] = c[2];
                // Ties let more than one channel through. Each round reads the source pixel c, not
                // o, so a second acceptance writes the same gray.
                for (int k = 0; k < 3; ++k) {
                    if (c[k] < c[(k + 1) % 3] || c[k] < c[(k + 2) % 3]) continue;
                    if (!Accept(k, n)) continue;
                    o[0] = o[1] = o[2] = Gray(c);
                    CleanUpLeft(out, stride, x, y);
                }
            }
    }
    pNi->OutImage.ImageWidth = in.Pixel;
    pNi->OutImage.ImageHeight = in.Line;
    // A buffer given by the caller must hold BytesPerLine x Line bytes, as the padding is copied
    // too.
    if (*ppDes != nullptr) {
        std::memcpy(*ppDes, out, size_t(size));
        FreeMemoryBlock(out);
    } else {
        *ppDes = out;
    }
    CR_LOG(" ColorRegistration out - Success\n");
    MDBG_IMG(0, *ppDes, w, h, int32_t(stride), kImgColor, in.XRes, in.YRes, "colorregistration.tif");
    return 0;
}

}  // namespace imva
