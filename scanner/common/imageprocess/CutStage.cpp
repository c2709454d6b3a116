/* The cut: the kept part of each line, and the page's top lines dropped or,
 * with the delayed cut, the output held back by as many lines. */
#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "StageFunctions.h"

namespace ovrshared {
namespace stages {

namespace {

// pageLine counts input lines over all strips of a page. The two ring positions are line slots,
// not bytes.
struct CutState : StagePrivate {
    uint64_t pageLine = 0;
    std::vector<uint8_t> ring;  // dwCutTop kept lines
    uint32_t ringWrite = 0;
    uint32_t ringRead = 0;
};

struct CutGeometry {
    uint32_t line, skip, kept;
};

CutGeometry Geometry(const CImageProcess_Parameter_CutImage& r) {
    const uint32_t bpp = r.blColor ? 3 : 1;
    const uint32_t cut = r.dwCutLeft + r.dwCutRight;
    return {r.Pixel * bpp, r.dwCutLeft * bpp, cut < r.Pixel ? (r.Pixel - cut) * bpp : 0};
}

// A top cut of zero counts as not delayed, which also keeps the ring's modulo from dividing by
// zero.
bool Delayed(const CImageProcess_Parameter_CutImage& r) { return r.blDelayCutTop && r.dwCutTop > 0; }

}  // namespace

void InitCutImage(CImageProcess_StageInformation& s) {
    const auto& r = s.Parameter<CImageProcess_Parameter_CutImage>();
    auto* c = new (std::nothrow) CutState();
    if (!c) return s.Fail(kStatusMemory, kLongMemory);
    s.pPrivateData.reset(c);
    if (!Delayed(r)) return;
    try {
        c->ring.resize(size_t(r.dwCutTop) * Geometry(r).kept);
    } catch (const std::bad_alloc&) {
        s.Fail(kStatusMemory, kLongMemory);
    }
}

// The ring bytes may stay: a slot is read only after the new page has written it.
void ResetCutImage(CImageProcess_StageInformation& s) {
    CutState& c = s.Private<CutState>();
    c.pageLine = 0;
    c.ringWrite = c.ringRead = 0;
}

void DoCutImage(CImageProcess_StageInformation& s) {
    const auto& r = s.Parameter<CImageProcess_Parameter_CutImage>();
    CutState& c = s.Private<CutState>();
    const CutGeometry g = Geometry(r);
    const uint32_t lines = g.line ? s.dwInputSize / g.line : 0;
    if (!Output(s, lines * g.kept)) return;
    if (!g.kept) return;  // cuts of the whole line keep nothing, and hold nothing back
    uint32_t out = 0;
    for (uint32_t l = 0; l < lines; ++l, ++c.pageLine) {
        const uint8_t* kept = s.pInput + size_t(l) * g.line + g.skip;
        if (!Delayed(r)) {
            if (c.pageLine >= r.dwCutTop) std::memcpy(s.pOutput + size_t(out++) * g.kept, kept, g.kept);
            continue;
        }
        if (c.pageLine >= r.dwCutTop) {
            std::memcpy(s.pOutput + size_t(out++) * g.kept, c.ring.data() + size_t(c.ringRead) * g.kept, g.kept);
            c.ringRead = (c.ringRead + 1) % r.dwCutTop;
        }
        std::memcpy(c.ring.data() + size_t(c.ringWrite) * g.kept, kept, g.kept);
        c.ringWrite = (c.ringWrite + 1) % r.dwCutTop;
    }
    // Room was asked for all lines of the strip; only now is the number really written known.
    s.dwOutputSize = out * g.kept;
}

}  // namespace stages
}  // namespace ovrshared
