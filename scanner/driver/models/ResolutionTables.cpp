#include <initializer_list>

#include "ModelSpec.h"

namespace ovrdrv {

namespace {

struct Snap {
    uint16_t x, y;
};

Snap Snapped(ResolutionTable table, uint16_t r, bool* kept) {
    *kept = false;
    auto keep = [&](std::initializer_list<uint16_t> values) {
        for (uint16_t v : values) *kept = *kept || v == r;
        return *kept;
    };
    switch (table) {
    case ResolutionTable::T1:
        if (keep({200, 300, 600})) break;
        return r < 200 ? Snap{200, 200} : r < 300 ? Snap{300, 300} : Snap{600, 600};
    case ResolutionTable::T2:
        if (keep({300, 600, 1200})) break;
        return r <= 200 ? Snap{300, 200} : r < 300 ? Snap{300, 300} : r < 600 ? Snap{600, 600} : Snap{1200, 1200};
    case ResolutionTable::T3:
        if (keep({300, 600})) break;
        return r <= 200 ? Snap{200, 200} : r < 300 ? Snap{300, 300} : Snap{600, 600};
    case ResolutionTable::T4:
        if (keep({300, 600, 1200})) break;
        return r < 300 ? Snap{300, 300} : r < 600 ? Snap{600, 600} : Snap{1200, 1200};
    case ResolutionTable::T5:
        if (keep({200, 600})) break;
        return r <= 300 ? Snap{200, 200} : Snap{600, 600};
    case ResolutionTable::T6:
        if (keep({200, 600, 1200})) break;
        return r <= 300 ? Snap{300, 200} : r < 600 ? Snap{600, 600} : Snap{1200, 1200};
    case ResolutionTable::T7:
        if (keep({300, 600})) break;
        return r < 300 ? Snap{300, 300} : Snap{600, 600};
    case ResolutionTable::None:
        *kept = true;
        break;
    }
    return Snap{r, r};
}

}  // namespace

bool SnapResolution(ResolutionTable table, uint16_t* xres, uint16_t* yres) {
    bool kept = true;
    const Snap s = Snapped(table, *xres, &kept);
    if (kept) return false;
    *xres = s.x;
    *yres = s.y;
    return true;
}

}  // namespace ovrdrv
