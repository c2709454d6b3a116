/* The stroke direction map: per pixel the run lengths through it in four
 * directions, and a mark for the direction that wins. */
#include "AOLog.h"
#include "AOStroke.h"
#include "Imva/ImvaBuffers.h"

namespace imva {

void StrokeAnalysis(const uint8_t* glyph, uint8_t* marks, int32_t width, int32_t height, int32_t bytesPerLine) {
    MDBG(1, "", "", "[%s:%d] %s in \n", "AOstroke", __LINE__, "StrokeAnalysis");
    if (width <= 2 || height <= 2 || bytesPerLine < width) {
        MDBG(1, "", "", "[%s:%d] %s out\n", "AOstroke", __LINE__, "StrokeAnalysis");
        return;
    }
    const uint32_t bytes = uint32_t(bytesPerLine) * uint32_t(height);
    uint8_t *V = nullptr, *H = nullptr, *UR = nullptr, *UL = nullptr;
    if (ImvaAllocBytes(bytes, &V) && ImvaAllocBytes(bytes, &H) && ImvaAllocBytes(bytes, &UR) &&
        ImvaAllocBytes(bytes, &UL)) {
        auto at = [bytesPerLine](int32_t r, int32_t c) { return int64_t(r) * bytesPerLine + c; };
        auto white = [&](int32_t r, int32_t c) { return glyph[at(r, c)] == 255; };
        /* The run from (r, c) along (dr, dc) up to the first pixel that is not
         * 255; 0 (nothing stored) when it reaches the image's edge first. */
        auto count = [&](int32_t r, int32_t c, int32_t dr, int32_t dc) -> uint8_t {
            int32_t n = 0;
            for (;; r += dr, c += dc) {
                if (r < 0 || c < 0 || c >= width) return 0;
                if (!white(r, c)) return uint8_t(n);
                ++n;
            }
        };
        for (int32_t r = 1; r < height - 1; ++r)
            for (int32_t c = 1; c < width - 1; ++c) {
                const int64_t p = at(r, c);
                if (white(r, c)) {
                    H[p] = H[at(r, c - 1)] ? H[at(r, c - 1)] : count(r, c, 0, 1);
                    V[p] = V[at(r - 1, c)] ? uint8_t(V[at(r - 1, c)] + 1) : count(r, c, -1, 0);
                    UR[p] = UR[at(r - 1, c + 1)] ? uint8_t(UR[at(r - 1, c + 1)] + 1) : count(r, c, -1, 1);
                    UL[p] = UL[at(r - 1, c - 1)] ? uint8_t(UL[at(r - 1, c - 1)] + 1) : count(r, c, -1, -1);
                }
                const int32_t v = V[p], h = H[p], ur = UR[p], ul = UL[p];
                int32_t mark = -1, value = 0;
                if (v > 3 && v > h && v > ur && v > ul) mark = v > 8 ? 30 : 0, value = 30;
                else if (h > 3 && h > v && h > ur && h > ul) mark = h > 8 ? 60 : 0, value = 60;
                else if (ur > 3 && ur > v && ur > h && ur > ul) mark = ur > 4 ? 90 : 0, value = 90;
                else if (ul > 3 && ul > v && ul > h && ul > ur) mark = ul > 4 ? 120 : 0, value = 120;
                if (value == 0) continue;
                /* a winner short of its mark takes column 1's mark of the row */
                marks[p] = mark ? uint8_t(mark) : marks[at(r, 1)];
            }
    }
    ImvaFreeBytes(&V);
    ImvaFreeBytes(&H);
    ImvaFreeBytes(&UR);
    ImvaFreeBytes(&UL);
    MDBG(1, "", "", "[%s:%d] %s out\n", "AOstroke", __LINE__, "StrokeAnalysis");
}

}  // namespace imva
