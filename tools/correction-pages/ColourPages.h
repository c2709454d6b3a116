/* Colour pages whose three channels are shifted against each other by known
 * offsets, as a scanner with mis-registered sensor rows gives them: dark
 * strokes and rules on paper, each channel sampled at its own offset. */
#ifndef VEXO_COLOUR_PAGES_H
#define VEXO_COLOUR_PAGES_H

#include <cstdint>
#include <vector>

namespace corrpages {

struct ColourPageSpec {
    int width = 320;
    int height = 240;
    int bytesPerLine = 0;             /* 0: 3 x width */
    double shift[3][2] = {{0, 0}, {0, 0}, {0, 0}}; /* per channel (x, y) in pixels */
    bool neutralOnly = false;         /* gray levels only: every pixel neutral */
    uint32_t seed = 1;
};

std::vector<uint8_t> RenderColourPage(const ColourPageSpec& spec);

/* Pixels whose channels spread by more than `limit` (coloured pixels). */
int64_t CountColoured(const uint8_t* page, int width, int height, int bytesPerLine, int limit);

}  // namespace corrpages

#endif
