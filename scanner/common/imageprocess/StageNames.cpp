/* The display names of the stage ids, as the stage dumps print them. */
#include "CImageProcessParameters.h"

namespace ovrshared {

namespace {

// Ties an id to a string literal, so the pointer stays valid for the whole run and nobody frees
// it.
struct StageName {
    uint32_t id;
    const char* name;
};

// The ids run from 1 to 35 and then jump to 0xFFFE, so an id is not a position: id 1 sits at index
// 0 and 0xFFFE at index 35. Look names up by id.
constexpr StageName kStageNames[] = {
    {1, "Color 48 to Color 24"},
    {2, "Color 48 to Gray 16"},
    {3, "Color 48 to Gray 8"},
    {4, "Color 24 to Color 48"},
    {5, "Color 24 to Gray 16"},
    {6, "Color 24 to Gray 8"},
    {7, "Gray 16 to Color 48"},
    {8, "Gray 16 to Color 24"},
    {9, "Gray 16 to Gray 8"},
    {10, "Gray 8 to Color 48"},
    {11, "Gray 8 to Color 24"},
    {12, "Gray 8 to Gray 16"},
    {13, "Gray 8 to Lineart"},
    {14, "Gray 8 to Halftone"},
    {15, "Gray 8 to Error Diffusion"},
    {16, "Kv9 YCC to Color 24"},
    {17, "Color 24 to Kv9 YCC"},
    {18, "QX771 Color Pack"},
    {19, "Bilinear Scale"},
    {20, "Nearest Scale"},
    {21, "High Quality Scale up"},
    {22, "Cut Image"},
    {23, "Line Difference"},
    {24, "Kt120 Duplex to Face Down"},
    {25, "Kt120 Duplex to Face Up"},
    {26, "Background Color Unpack"},
    {27, "Kv9 Shift bug"},
    {28, "Software gamma"},
    {29, "Brakk YCC422 to C24"},
    {30, "Brakk YCC422 to TrueGray"},
    {31, "Brakk Cis Pack"},
    {32, "Wq120 RGB Cis Pack"},
    {33, "Horizontal Mirror"},
    {34, "Left Right Padding"},
    {35, "Modify Width"},
    {0xFFFE, "No Processing"},
};

}  // namespace

// Scans from the top and returns the first match, so a second row with the same id would never be
// reached. The result is never null: 0 or 36, which have no row, give "?".
const char* ImageProcessStageName(uint32_t id) {
    for (const StageName& s : kStageNames)
        if (s.id == id) return s.name;
    return "?";
}

}  // namespace ovrshared
